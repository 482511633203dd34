// The test kit's watch: a window that waits for its user while a level of the transaction is open
// fails the test, except the boxes the program's rules name.
#include "common/frmMsgCom.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Form.h"
#include "support/DomandeInTransazione.h"
#include "support/FormsKit.h"
#include "support/RispostaMessaggio.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

namespace {

using testkit::s;

void chiedi()
{
    testkit::RisposteModali risposte;
    risposte.form(testkit::rispondi(nullptr, 0));
    frmMsgCom::msgCom(s("Confermi?"), s("&Ok"), s("Annulla"));
}

void mostraMsgBox()
{
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    forms::MsgBox(s("Fatto"), forms::vbOKOnly);
}

class SceltaDiProva : public forms::Form {
public:
    SceltaDiProva() : Form(QStringLiteral("SceltaDiProva")) { setCaption(QStringLiteral("Scegli il conto")); }
};

void mostraForm()
{
    testkit::RisposteModali risposte;
    risposte.form([](forms::Form& f) { f.Hide(); });
    SceltaDiProva f;
    f.Show(forms::vbModal);
    f.Unload();
}

TEST(DomandaInTransazione, UnaFinestraCheAttendeConUnLivelloApertoFallisce)
{
    chiedi();  // no level: nothing to say
    mostraMsgBox();
    mostraForm();
    db::Transazione::Avvia();
    const char* attesa = "a window waiting for its user shows while a transaction is open (level 1): ";
    EXPECT_NONFATAL_FAILURE(chiedi(), std::string(attesa) + "Confermi?");
    EXPECT_NONFATAL_FAILURE(mostraMsgBox(), std::string(attesa) + "Fatto");
    EXPECT_NONFATAL_FAILURE(mostraForm(), std::string(attesa) + "Scegli il conto");
    db::Transazione::Ripristina();
    chiedi();
    mostraForm();
}

// The list is read from its marks, one exception a line, each a window's whole text; a list that
// reads as empty, a line written otherwise, or an exception that is only a part of a text of the
// program (it would let every window that starts so through) is an error rather than a watch that
// lets something through unnoticed.
TEST(DomandaInTransazione, ElencoDelleEccezioniLettoOppureRifiutato)
{
    const QString inizio = QStringLiteral("Testo\n<!-- domande-in-transazione -->\n");
    const QString fine = QStringLiteral("<!-- /domande-in-transazione -->\nAltro\n");
    const QSet<QString> programma{s("Primo?"), s("Secondo testo"), s("Selezione del conto: confermi?")};
    const struct {
        QString readme;
        QStringList ammesse;
        const char* errore;  // the start of the error, "" none
    } casi[] = {
        {inizio + s("- `Primo?`: perché\n\n- `Secondo testo`: perché\n") + fine, {s("Primo?"), s("Secondo testo")}, ""},
        {inizio + s("- `Sel`: perché\n") + fine, {}, "domanda ammessa che non è un testo intero del programma: Sel"},
        {inizio + s("- `Selezione del conto: confermi\\?`: perché\n") + fine, {}, "domanda ammessa che non è un testo"},
        {inizio + s("- `Secondo .*`: perché\n") + fine, {}, "domanda ammessa che non è un testo"},
        {inizio + s("* `Primo?`: perché\n") + fine, {}, "riga dell'elenco"},
        {inizio + s("- `Primo?`: perché\n- Secondo: perché\n") + fine, {}, "riga dell'elenco"},
        {inizio + s("\n") + fine, {}, "elenco delle domande ammesse in una transazione vuoto"},
        {s("- `Primo?`: perché\n"), {}, "elenco delle domande ammesse in una transazione non trovato"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.readme.toStdString());
        QString errore;
        EXPECT_EQ(testkit::DomandeAmmesseInTransazione(c.readme, &errore, &programma), c.ammesse);
        const QString atteso = QString::fromUtf8(c.errore);
        EXPECT_EQ(errore.left(atteso.size()), atteso);
        EXPECT_EQ(errore.isEmpty(), atteso.isEmpty()) << errore.toStdString();
    }
}

// The texts of the program are its literals whole: escapes read, adjacent literals joined, what
// comments and character literals hold left out.
TEST(DomandaInTransazione, ITestiDelProgrammaSonoLetteraliInteri)
{
    const QByteArray sorgente = R"cpp(
        msgCom(QStringLiteral("Tabella numeratore in uso: riprovo?"), u'"', '\'', 1'000);
        // "in un commento"
        /* "in un altro" */ setCaption("Scegli " /* a capo */ "il conto");
        MsgBox(QStringLiteral("Riga \"uno\"\r\ndue \u00e8 \x41"), R"x(grezzo "(tra)" )x");
    )cpp";
    EXPECT_EQ(testkit::TestiLetterali(sorgente),
              (QStringList{s("Tabella numeratore in uso: riprovo?"), s("Scegli il conto"),
                           s("Riga \"uno\"\r\ndue è A"), s("grezzo \"(tra)\" ")}));
}

// Each exception the program names is a whole text that its code still shows.
TEST(DomandaInTransazione, LeEccezioniSonoTestiDelProgramma)
{
    const QSet<QString> programma = testkit::TestiDelProgramma();
    ASSERT_FALSE(programma.isEmpty()) << "src non letta in " << testkit::cartellaSorgenti().toStdString();
    QString errore;
    const QString readme = QString::fromUtf8(testkit::leggiFile(testkit::cartellaSorgenti() + s("/src/common/README.md")));
    EXPECT_FALSE(testkit::DomandeAmmesseInTransazione(readme, &errore, &programma).isEmpty());
    EXPECT_TRUE(errore.isEmpty()) << errore.toStdString();
}

} // namespace
