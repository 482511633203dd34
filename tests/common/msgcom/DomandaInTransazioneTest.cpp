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

#include <QDirIterator>
#include <QRegularExpression>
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

// The list is read from its marks, one exception a line; a list that reads as empty, or a line
// written otherwise, is an error rather than a watch that lets nothing through unnoticed.
TEST(DomandaInTransazione, ElencoDelleEccezioniLettoOppureRifiutato)
{
    const QString inizio = QStringLiteral("Testo\n<!-- domande-in-transazione -->\n");
    const QString fine = QStringLiteral("<!-- /domande-in-transazione -->\nAltro\n");
    const struct {
        QString readme;
        QStringList ammesse;
        const char* errore;  // the start of the error, "" none
    } casi[] = {
        {inizio + QStringLiteral("- `Primo\\?`: perché\n\n- `Secondo .*`: perché\n") + fine,
         {QStringLiteral("Primo\\?"), QStringLiteral("Secondo .*")}, ""},
        {inizio + QStringLiteral("* `Primo`: perché\n") + fine, {}, "riga dell'elenco"},
        {inizio + QStringLiteral("- `Primo`: perché\n- Secondo: perché\n") + fine, {}, "riga dell'elenco"},
        {inizio + QStringLiteral("\n") + fine, {}, "elenco delle domande ammesse in una transazione vuoto"},
        {QStringLiteral("- `Primo`: perché\n"), {}, "elenco delle domande ammesse in una transazione non trovato"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.readme.toStdString());
        QString errore;
        EXPECT_EQ(testkit::DomandeAmmesseInTransazione(c.readme, &errore), c.ammesse);
        const QString atteso = QString::fromUtf8(c.errore);
        EXPECT_EQ(errore.left(atteso.size()), atteso);
        EXPECT_EQ(errore.isEmpty(), atteso.isEmpty()) << errore.toStdString();
    }
}

// Each exception the program names is a text that its code still shows.
TEST(DomandaInTransazione, LeEccezioniSonoTestiDelProgramma)
{
    QString errore;
    const QStringList ammesse = testkit::DomandeAmmesseInTransazione(&errore);
    ASSERT_TRUE(errore.isEmpty()) << errore.toStdString();
    QStringList sorgenti;
    QDirIterator it(testkit::cartellaSorgenti() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        sorgenti << QString::fromUtf8(testkit::leggiFile(it.next()));
    ASSERT_FALSE(sorgenti.isEmpty()) << "src non trovata in " << testkit::cartellaSorgenti().toStdString();
    for (const QString& a : ammesse) {
        const QRegularExpression modello(a);
        ASSERT_TRUE(modello.isValid()) << a.toStdString();
        const bool nelProgramma =
            std::any_of(sorgenti.cbegin(), sorgenti.cend(), [&](const QString& t) { return modello.match(t).hasMatch(); });
        EXPECT_TRUE(nelProgramma) << "eccezione che nessun testo di src/ mostra: " << a.toStdString();
    }
}

} // namespace
