// The card on invoice 745 with nothing typed, and its marks ("segna come contabilizzata" by the right
// button on "Contabil", "togli stampato") after the row changed under it. Where the mark does not
// write (this program's print marking the invoice printed, as the print's run does, by a statement
// on the program's connection; another station's print; another station's save), the mark goes
// through: the mark stored, what the others wrote kept, nothing told. Where the mark writes (the
// invoice posted meanwhile by another station), it is refused once in the mark's own words, the
// card then shows what is stored, and the next try goes through. Never a word about typing: there
// was none.

#include "DueStazioni.h"
#include "platform/db/public/Transazione.h"
#include "platform/engines/Messaggi.h"
#include "register/frmFEPassTest.h"
#include "support/FormsKit.h"

namespace {

using provaeditori::DueStazioni;
using provaeditori::Fattura;

enum class Segno { Contabilizzata, TogliStampato };
enum class Modifica { StampaDiQuestoProgramma, StampaAltrove, TelefonoAltrove, ContabilizzataAltrove };

struct Caso {
    const char* nome;
    Segno segno;
    Modifica modifica;
    bool rifiutato;  // refused once, then written by the next try
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class SegnoDopoUnaModifica : public DueStazioni, public ::testing::WithParamInterface<Caso> {
protected:
    // The invoice's marks and telephone as another connection reads them.
    QStringList stato()
    {
        return lettoAltrove({QStringLiteral("SELECT COALESCE(Contabilizzato, '') AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COALESCE(Stampato, '') AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COALESCE(CP_Contatti_Telefono, '') AS v FROM FatXmlTest WHERE ")});
    }

    // The mark asked for as the user asks, its `messaggi` messages answered "Ok": their texts, each
    // message pictured.
    QStringList segna(Segno segno, int messaggi)
    {
        QStringList testi;
        testkit::RisposteModali risposte;
        for (int volte = 0; volte < messaggi; ++volte)
            risposte.form([&](forms::Form& messaggio) {
                testkit::fotografa(messaggio, QStringLiteral("SegnoDopoUnaModifica-%1-%2.png")
                                                  .arg(QLatin1String(GetParam().nome))
                                                  .arg(++foto));
                testkit::rispondi(&testi, 0)(messaggio);
            });
        if (segno == Segno::TogliStampato) {
            testkit::clic(*scheda->tolTirsel, QStringLiteral("DeStampa"));
        } else {
            const forms::PulsanteToolbar& b = scheda->tolTirsel->Buttons(QStringLiteral("Contabil"));
            scheda->tolTirsel_MouseUp(forms::vbRightButton, 0, b.Left() + b.Width() / 2, b.Top() + b.Height() / 2);
        }
        testkit::eseguiEventi();
        return testi;
    }

    int foto = 0;
};

TEST_P(SegnoDopoUnaModifica, PassaSeLaModificaNonTiraInBalloIlSegno)
{
    const Caso& c = GetParam();
    const bool togli = c.segno == Segno::TogliStampato;
    esegui(QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'N', Stampato = '%1' WHERE ").arg(togli ? QStringLiteral("S") : QStringLiteral("N"))
           + Fattura);
    ASSERT_NE(apriScheda(), nullptr);
    const QString stampa = QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S' WHERE ") + Fattura;
    switch (c.modifica) {
    case Modifica::StampaDiQuestoProgramma:
        esegui(stampa);
        break;
    case Modifica::StampaAltrove:
        eseguiAltrove(stampa);
        break;
    case Modifica::TelefonoAltrove:
        salvaAltrove(QStringLiteral("SELECT * FROM FatXmlTest WHERE ") + Fattura, QStringLiteral("CP_Contatti_Telefono"),
                     QStringLiteral("333"));
        break;
    case Modifica::ContabilizzataAltrove:
        salvaAltrove(QStringLiteral("SELECT * FROM FatXmlTest WHERE ") + Fattura, QStringLiteral("Contabilizzato"),
                     QStringLiteral("S"));
        break;
    }
    const QStringList prima = stato();
    const QString domanda =
        togli ? QStringLiteral("Vuoi togliere la spunta di stampato da questa fattura")
              : QStringLiteral("Vuoi segnare questa fattura come contabilizzata senza creare movimento in prima nota");
    QStringList attesi{domanda};
    if (c.rifiutato)
        attesi << motori::testi::RecordModificato(QStringLiteral("la fattura non è stata segnata come contabilizzata."), false);

    const QStringList testi = segna(c.segno, int(attesi.size()));
    EXPECT_EQ(testi, attesi);
    for (const QString& t : testi) {
        EXPECT_FALSE(t.contains(QStringLiteral("digitat"))) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("modifiche"))) << t.toStdString();
    }
    if (c.rifiutato) {
        EXPECT_EQ(stato(), prima) << "written by the refused mark";
        EXPECT_TRUE(scheda->Lab(80).Visible()) << "the card does not show what is stored";
        // The card shows the row as stored: the next try writes onto it.
        EXPECT_EQ(segna(c.segno, 1), QStringList{domanda});
    }
    QStringList dopo = prima;
    dopo[togli ? 1 : 0] = togli ? QStringLiteral("N") : QStringLiteral("S");
    EXPECT_EQ(stato(), dopo);
    EXPECT_EQ(scheda->Lab(80).Visible(), dopo.value(0) == QLatin1String("S"));
    EXPECT_EQ(scheda->Lab(70).Visible(), dopo.value(1) == QLatin1String("S"));
    EXPECT_EQ(scheda->txt(290).Text(), dopo.value(2)) << "the card does not show what is stored";
    EXPECT_EQ(db::Transazione::Livello(), 0);
    EXPECT_EQ(valore(QStringLiteral("SELECT COUNT(*) AS v FROM LockGest WHERE Tipo = 'FX' AND NumReg = 745")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scheda, SegnoDopoUnaModifica,
    ::testing::Values(
        Caso{"contabilizzata_dopo_la_stampa_di_questo_programma", Segno::Contabilizzata, Modifica::StampaDiQuestoProgramma, false},
        Caso{"contabilizzata_dopo_la_stampa_di_un_altra_postazione", Segno::Contabilizzata, Modifica::StampaAltrove, false},
        Caso{"contabilizzata_dopo_un_salvataggio_altrove", Segno::Contabilizzata, Modifica::TelefonoAltrove, false},
        Caso{"togli_stampato_dopo_un_salvataggio_altrove", Segno::TogliStampato, Modifica::TelefonoAltrove, false},
        Caso{"togli_stampato_dopo_la_contabilizzazione_altrove", Segno::TogliStampato, Modifica::ContabilizzataAltrove, false},
        Caso{"contabilizzata_gia_contabilizzata_altrove", Segno::Contabilizzata, Modifica::ContabilizzataAltrove, true}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace
