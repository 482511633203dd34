#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/dialogs/CommonDialog.h"
#include "platform/forms/runtime/Form.h"
#include "platform/vb/ErroreVb.h"
#include "support/AltroProcesso.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

using namespace forms;

namespace {

// The kinds the open file dialog's list shows, by name, for the folder it shows now.
QMap<QString, QString> tipiMostrati()
{
    QMap<QString, QString> tipi;
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* vista = d ? d->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
    if (!vista || !vista->model())
        return tipi;
    const QAbstractItemModel* elenco = vista->model();
    const QModelIndex radice = vista->rootIndex();
    for (int r = 0; r < elenco->rowCount(radice); ++r)
        tipi.insert(elenco->index(r, 0, radice).data().toString(), elenco->index(r, 2, radice).data().toString());
    return tipi;
}

class DialogoFileDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = new Form(QStringLiteral("frmDialogo"));
        cod = f->Aggiungi<CommonDialog>(QStringLiteral("codFile"));
    }
    void TearDown() override
    {
        if (f)
            f->Unload();
        testkit::eseguiEventi();
    }

    // Shows the chooser in `cartella` and ends it once its list names the kind of each of `nomi`.
    void scegliDopoAverLetto(const QString& cartella, const QStringList& nomi, bool salva)
    {
        cod->setInitDir(cartella);
        testkit::Quando letti(
            [&] {
                const QMap<QString, QString> tipi = tipiMostrati();
                for (const QString& nome : nomi)
                    if (tipi.value(nome).isEmpty())
                        return false;
                return true;
            },
            [] { qobject_cast<QFileDialog*>(QApplication::activeModalWidget())->reject(); });
        salva ? cod->ShowSave() : cod->ShowOpen();
        EXPECT_TRUE(letti.eseguita()) << "the dialog never named the kinds of " << nomi.join(QLatin1Char(' ')).toStdString();
    }

    QPointer<Form> f;
    CommonDialog* cod = nullptr;
};

// The company database held open as the program holds it, a file chooser that lists its folder
// (asked for, or the one a dialog starts in: the process's last folder, or the one Qt's settings
// saved): the process still holds the engine's locks on the database afterwards, as another
// process finds them, and the program's connection goes on reading and writing.
TEST_F(DialogoFileDatabaseTest, LaSceltaDelFileLasciaAlDatabaseISuoiBlocchi)
{
    enum class Prima { Niente, DialogoNellaCartella, CartellaSalvataDaQt };
    const struct {
        const char* nome;
        Prima prima;
        bool nellaCartellaDelDatabase;
        bool salva;
    } casi[] = {
        {"salvataggio nella cartella del database", Prima::Niente, true, true},
        {"apertura nella cartella del database", Prima::Niente, true, false},
        {"ultima cartella del processo", Prima::DialogoNellaCartella, false, false},
        {"cartella salvata nelle impostazioni di Qt", Prima::CartellaSalvataDaQt, false, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        testkit::CartellaTemp dati, altra;
        const QString ditta = dati.file(QStringLiteral("azienda.db"));
        ASSERT_TRUE(testkit::scriviFile(ditta, {}));
        ASSERT_TRUE(testkit::scriviFile(altra.file(QStringLiteral("nota.txt")), "x"));

        if (c.prima == Prima::DialogoNellaCartella)
            scegliDopoAverLetto(dati.percorso(), {QStringLiteral("azienda.db")}, false);
        if (c.prima == Prima::CartellaSalvataDaQt) {
            // A process whose first file dialog is to come: Qt remembers no folder of its own,
            // and its settings saved the database's.
            QFileDialog().setDirectory(QString());
            QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
            qt.setValue(QStringLiteral("FileDialog/lastVisited"), QUrl::fromLocalFile(dati.percorso()).toString());
            qt.sync();
        }

        db::ConnessioneDb connessione;
        const QString id = connessione.ApriDatabase(ditta);
        connessione.EseguiSql(id, QStringLiteral("CREATE TABLE Prova (N INTEGER PRIMARY KEY)"));
        connessione.EseguiSql(id, QStringLiteral("INSERT INTO Prova VALUES (1)"));
        ASSERT_TRUE(QFileInfo::exists(ditta + QStringLiteral("-wal")) && QFileInfo::exists(ditta + QStringLiteral("-shm")));
        const testkit::VistaDaAltroProcesso primaDelDialogo = testkit::vistaDaAltroProcesso(ditta);
        ASSERT_TRUE(primaDelDialogo.esclusivoNegato && primaDelDialogo.logRimasto) << primaDelDialogo.resoconto.toStdString();

        if (c.nellaCartellaDelDatabase)
            scegliDopoAverLetto(dati.percorso(),
                                {QStringLiteral("azienda.db"), QStringLiteral("azienda.db-wal"), QStringLiteral("azienda.db-shm")},
                                c.salva);
        else  // what a new dialog lists first is listed before the folder asked for
            scegliDopoAverLetto(altra.percorso(), {QStringLiteral("nota.txt")}, c.salva);

        const testkit::VistaDaAltroProcesso fuori = testkit::vistaDaAltroProcesso(ditta);
        EXPECT_TRUE(fuori.esclusivoNegato) << fuori.resoconto.toStdString();
        EXPECT_TRUE(fuori.logRimasto) << fuori.resoconto.toStdString();
        try {
            connessione.EseguiSql(id, QStringLiteral("INSERT INTO Prova VALUES (2)"));
            db::AccessoDati accesso;
            const QString h = accesso.ApriRecordset(connessione, id, {}, QStringLiteral("SELECT count(*) AS Righe FROM Prova"));
            EXPECT_EQ(accesso.ValoreCampo(h, QStringLiteral("Righe")).toLong(), 2);
            accesso.ChiudiRecordset(h);
        } catch (const vb::ErroreVb& e) {
            ADD_FAILURE() << "the program's connection after the dialog: " << e.what();
        }
        connessione.ChiudiDatabase(id);
    }
}

// Qt's own settings file, which every Qt program of the user shares, is left as it is by the
// program's file dialogs, whether the user has one or not: another process, set up as the
// program sets Qt up, with the test's folder as the user's, shows the open and the save dialog.
TEST(ImpostazioniQtDellUtente, IDialoghiDelProgrammaNonLeToccano)
{
    const QByteArray proprie = "[FileDialog]\nlastVisited=file:///home/utente/documenti\nshortcuts=file:///home/utente\n";
    for (const bool esistente : {true, false}) {
        SCOPED_TRACE(esistente ? "the user has Qt settings" : "the user has none");
        testkit::CartellaTemp casa;
        const QString configurazione = casa.file(QStringLiteral("config"));
        ASSERT_TRUE(QDir().mkpath(configurazione));
        const QString file = configurazione + QStringLiteral("/QtProject.conf");
        if (esistente) {
            ASSERT_TRUE(testkit::scriviFile(file, proprie));
            ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        }
        const QDateTime modificato = QFileInfo(file).lastModified();

        QProcess altro;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("HOME"), casa.percorso());
        ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), configurazione);
        altro.setProcessEnvironment(ambiente);
        altro.start(QStringLiteral(PROVA_DIALOGO_ALTRO_PROCESSO), {});
        ASSERT_TRUE(altro.waitForFinished(120000)) << altro.errorString().toStdString();
        ASSERT_EQ(altro.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(altro.exitCode(), 0) << altro.readAllStandardError().toStdString();

        EXPECT_EQ(QDir(configurazione).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u' ').toStdString(),
                  esistente ? "QtProject.conf" : "");
        if (esistente) {
            EXPECT_EQ(testkit::leggiFile(file).toStdString(), proprie.toStdString());
            EXPECT_EQ(QFileInfo(file).lastModified(), modificato) << "the file was written again";
        }
    }
}

} // namespace
