/*
 * Checks that a card opened read-only cannot change the archive, whichever way the user leaves it.
 * One parameterised test runs once per exit: it takes a text copy of the headers and lines, opens
 * the card, alters a box from code, performs the exit and closes the card if it is still open. It
 * then compares the messages seen and the archive text with what that exit should give.
 */
#include "ProvaScheda.h"

#include "platform/db/public/ConnessioneDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/runtime/Costanti.h"
#include "support/ElencoSql.h"
#include "support/FormsKit.h"
#include "support/RispostaMessaggio.h"

#include <functional>
#include <ostream>

using namespace provascheda;

namespace {

class SolaLetturaScheda : public ProvaScheda {
protected:
    // The invoices as stored, read on a connection of its own.
    QString archivio()
    {
        // A separate connection reads what the database holds, not what the card keeps in memory.
        // The fixed ordering makes two copies comparable as plain strings, with a -- line between
        // headers and detail lines.
        db::ConnessioneDb c;
        const QString id = c.ApriDatabase(nomeDitta);
        const QString r = testkit::ElencoSql(c, id, QStringLiteral("SELECT * FROM FatXmlTest ORDER BY 1, 2"), QStringLiteral("\n"))
                          + QStringLiteral("\n--\n")
                          + testkit::ElencoSql(c, id, QStringLiteral("SELECT * FROM FatXmlDett ORDER BY 1, 2, 3"), QStringLiteral("\n"));
        c.ChiudiDatabase(id);
        return r;
    }
};

struct UscitaScheda {
    const char* nome;
    std::function<void(frmFEPassTest&)> azione;
    bool detto;  // the engine tells the refusal
};

// GoogleTest finds this overload by argument type and prints the case name rather than the raw
// bytes of the struct.
void PrintTo(const UscitaScheda& u, std::ostream* os) { *os << u.nome; }

// The fixture already descends from the GoogleTest base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class SolaLetturaUscite : public SolaLetturaScheda, public ::testing::WithParamInterface<UscitaScheda> {};

// The card opened "/RO": its boxes take no typing; a save or delete that reaches the engine past
// the greyed toolbar (a box written by code) is refused at its door without a question; leaving
// the invoice or the card asks nothing; nothing is stored.
TEST_P(SolaLetturaUscite, NessunaStradaScrive)
{
    const UscitaScheda& c = GetParam();
    fattura(2024, 1);
    fattura(2024, 2);
    riga(2024, 1, 1, QStringLiteral("Prima"));
    // Taken after the inserts and before the card opens, so any later difference comes from the
    // card.
    const QString prima = archivio();
    QPointer<frmFEPassTest> f = apri(QStringLiteral("/RO"));
    ASSERT_TRUE(f);
    MostraFattura(*f, 2024, 1);
    ASSERT_EQ(f->ogTirsel()->LeggiStato(), 1);
    ASSERT_EQ(f->ogTirsel()->oiAbilRW(), 0);
    // Every queued reply is Yes, so a save or delete question that did appear would be accepted
    // and not quietly declined. Clearing the messages leaves only those raised from here on.
    risposteMotore = QList<int>(20, forms::vbYes);
    messaggiMotore.clear();
    QStringList mostrati = testkit::messaggi(
        [&] {
            testkit::digita(f->txt(40), QStringLiteral("X"));
            EXPECT_EQ(f->txt(40).Text(), QStringLiteral("N1"));
            // Typing was refused just above, so the text is set from code to give the card a
            // changed box to deal with.
            f->txt(40).setText(QStringLiteral("N1 cambiato dal codice"));
            c.azione(*f);
            testkit::eseguiEventi();
            // Chiudi and BoxDiChiusura may already have closed the card, and f may be null by now;
            // the other exits leave it open and are closed here.
            if (f && f->Caricata()) {
                testkit::boxDiChiusura(*f);
                testkit::eseguiEventi();
            }
        },
        {});
    EXPECT_TRUE(!f || !f->Caricata());
    mostrati << messaggiMotore;
    // For Salva and Cancella the list must hold exactly one refusal, which also shows that the
    // closing afterwards added no message. The other exits must leave it empty.
    if (c.detto)
        EXPECT_EQ(messaggiMotore, QStringList{motori::testi::SolaLettura()});
    else
        EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
    // mostrati joins the windows caught by the test kit with the engine's own messages, so a
    // question is found whichever way it was raised.
    for (const QString& domanda : {motori::testi::SalvareModifiche(), motori::testi::ConfermiCancellazione()})
        EXPECT_FALSE(mostrati.contains(domanda)) << mostrati.join('|').toStdString();
    EXPECT_EQ(archivio(), prima);
}

// Salva and Cancella call ButtonComando directly, while Successivo, Ricerca and Chiudi click the
// toolbar. The last argument turns each name into the test suffix, as in
// NessunaStradaScrive/Salva, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Uscite, SolaLetturaUscite,
    ::testing::Values(UscitaScheda{"Salva", [](frmFEPassTest& f) { f.ButtonComando(QStringLiteral("Salva")); }, true},
                      UscitaScheda{"Cancella", [](frmFEPassTest& f) { f.ButtonComando(QStringLiteral("Cancella")); }, true},
                      UscitaScheda{"Successivo",
                                   [](frmFEPassTest& f) { testkit::clic(*f.tolTirsel, QStringLiteral("Successivo")); }, false},
                      UscitaScheda{"Ricerca", [](frmFEPassTest& f) { testkit::clic(*f.tolTirsel, QStringLiteral("Ricerca")); },
                                   false},
                      UscitaScheda{"Chiudi", [](frmFEPassTest& f) { testkit::clic(*f.tolTirsel, QStringLiteral("Chiudi")); }, false},
                      UscitaScheda{"BoxDiChiusura", [](frmFEPassTest& f) { testkit::boxDiChiusura(f); }, false}),
    [](const ::testing::TestParamInfo<UscitaScheda>& i) { return std::string(i.param.nome); });

} // namespace
