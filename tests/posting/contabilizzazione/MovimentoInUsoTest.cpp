// A holding registration in use stops the posting, and the text says who holds it and where, or,
// for a row that no session ends (another program's), how the administrator removes it: with the
// README's statement for the engine, after which the posting goes through.
#include "posting/supporto/FatturaProva.h"

#include "support/FormsKit.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;

namespace {

const QString Rifiuto = s("\r\nErrore in contabilizzazione numero registrazione temp.: 1");
const QString ComeLiberarlo =
    s("\r\nIl blocco (LockGest: Tipo T, Anno 2017, NumReg 1) è di un altro programma o di una versione precedente di "
      "questo: se il documento non è in uso, l'amministratore lo cancella come spiega il README del programma "
      "nel capitolo \"Documenti in uso\".");

TEST(MovimentoInUso, IlRifiutoNominaChiLoTieneOComeSiLibera)
{
    enum class Riga { ConSessione, SenzaSessione, NelloStessoIstante };
    const struct {
        const char* nome;
        Riga riga;
        QString errori;
    } casi[] = {
        {"held by a station of the program", Riga::ConSessione,
         s("\r\nIl Movimento 1/2017 in uso da LUIGI sul terminale POSTAZIONE2") + Rifiuto},
        {"left by another program", Riga::SenzaSessione,
         s("\r\nIl Movimento 1/2017 in uso da LUIGI") + ComeLiberarlo + Rifiuto},
        // Another station's row went with the statement that refused ours (a trigger plays it).
        {"taken at the same instant and let go", Riga::NelloStessoIstante,
         s("\r\nIl Movimento 1/2017 era in uso un momento fa: riprovare.") + Rifiuto},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        auto& a = ambiente.azienda;
        scriviFattura(a, Fattura{});
        const QString sessione = a.conn().ContrassegnoSessione(a.id());  // a session that lives
        switch (c.riga) {
        case Riga::ConSessione:
            a.esegui(s("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) VALUES "
                       "('T', 2017, 1, 'LUIGI', '0', '%1', 'POSTAZIONE2')")
                         .arg(sessione));
            break;
        case Riga::SenzaSessione:
            a.esegui("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('T', 2017, 1, 'LUIGI', '0')");
            break;
        case Riga::NelloStessoIstante:
            for (const QString& sql : testkit::SqlTrigger(
                     s("Concorrente"), s("INSERT"), s("LockGest"), s("NEW.Tipo = 'T' AND NEW.Utente = 'PROVA'"),
                     s("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) VALUES "
                       "(NEW.Tipo, NEW.Anno, NEW.NumReg, 'LUIGI', '0', '%1', 'POSTAZIONE2')")
                         .arg(sessione)))
                a.esegui(sql);
            break;
        }
        const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
        const auto e = [&] {
            testkit::RisposteModali nessunaDomanda;  // a question inside the posting's transaction fails
            return ambiente.contabilizza();
        }();
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
        EXPECT_EQ(e.errori, c.errori + s("\r\nFattura non contabilizzata"));
        EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
    }
}

// The statements of the README's "Documents in use" that the administrator runs, one line each
// after "$ ", by the program they start.
QStringList statementiDelReadme()
{
    const QStringList righe =
        QString::fromUtf8(testkit::leggiFile(testkit::cartellaSorgenti() + s("/README.md"))).split(u'\n');
    QStringList comandi;
    const qsizetype inizio = righe.indexOf(s("## Documents in use (Documenti in uso)"));
    for (qsizetype i = inizio + 1; inizio >= 0 && i < righe.size() && !righe[i].startsWith(s("## ")); ++i)
        if (righe[i].startsWith(s("    $ ")))
            comandi << righe[i].mid(6);
    return comandi;
}

// The row another program left is removed as the README says, on the engine of the test: on a file
// with SQLite's shell and the program's extension, from the company's folder; on the server with
// psql through the service the README names. Nothing else changes, and the posting goes through.
TEST(MovimentoInUso, LIstruzioneDelReadmeLiberaLaRigaEPoiLaFatturaSiContabilizza)
{
    const QStringList comandi = statementiDelReadme();
    ASSERT_EQ(comandi.size(), 2) << comandi.join(u'\n').toStdString();
    ASSERT_TRUE(comandi[0].startsWith(s("sqlite3 "))) << comandi[0].toStdString();
    ASSERT_TRUE(comandi[1].startsWith(s("psql "))) << comandi[1].toStdString();

    testkit::CartellaTemp cartella;
    QProcessEnvironment ambienteShell = QProcessEnvironment::systemEnvironment();
    QString esistente;
    if (!testkit::SuPostgres()) {
        esistente = cartella.file(s("azienda.db"));
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(esistente, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
        // As "Looking after the company file" sets it: the extension's path without ".so".
        ambienteShell.insert(s("PLIMOR_SQLITE"), s(PLIMOR_ESTENSIONE_SQLITE).chopped(3));
    }
    AmbientePosting ambiente({}, esistente);
    auto& a = ambiente.azienda;
    if (testkit::SuPostgres()) {
        // The service the README names, pointing at the test's database as the program's role.
        const testkit::ServerPostgres* server = testkit::ServerDiProva();
        ASSERT_NE(server, nullptr);
        const QString database = a.percorso.section(s("DATABASE="), 1).section(u';', 0, 0);
        const QString servizi = cartella.file(s("pg_service.conf"));
        ASSERT_TRUE(testkit::scriviFile(servizi, s("[ditta01]\nhost=%1\nport=%2\ndbname=%3\nuser=%4\n")
                                                     .arg(server->cartellaSocket())
                                                     .arg(server->porta())
                                                     .arg(database, testkit::ServerPostgres::utente())
                                                     .toUtf8()));
        ambienteShell.insert(s("PGSERVICEFILE"), servizi);
        const QString psql = QFileInfo(server->comandoPsql(database).first()).absolutePath();
        ambienteShell.insert(s("PATH"), psql + u':' + ambienteShell.value(s("PATH")));
    }
    scriviFattura(a, Fattura{});
    a.esegui("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('T', 2017, 1, 'LUIGI', '0')");
    a.esegui("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('T', 2017, 2, 'LUIGI', '0')");
    {
        testkit::RisposteModali nessunaDomanda;
        const auto e = ambiente.contabilizza();
        ASSERT_EQ(e.esito, EsitoContabilizzazione::Annullata);
        ASSERT_TRUE(e.errori.contains(ComeLiberarlo)) << e.errori.toStdString();
    }
    ASSERT_TRUE(QString::fromUtf8(testkit::leggiFile(testkit::cartellaSorgenti() + s("/README.md")))
                    .contains(s("\n## Documents in use (Documenti in uso)\n")))
        << "the chapter the message points to, by its Italian name";

    QProcess shell;
    shell.setWorkingDirectory(cartella.percorso());
    shell.setProcessEnvironment(ambienteShell);
    const QString comando = comandi[testkit::SuPostgres() ? 1 : 0];
    shell.start(s("bash"), {s("-ec"), comando});
    ASSERT_TRUE(shell.waitForFinished(120000)) << comando.toStdString();
    EXPECT_EQ(shell.exitCode(), 0) << comando.toStdString() << shell.readAllStandardError().toStdString();
    EXPECT_EQ(a.elenco("Select NumReg from LockGest", ","), s("2")) << "the row named, and no other";

    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.errori, QString());
    EXPECT_EQ(e.esito, EsitoContabilizzazione::Registrata);
    EXPECT_EQ(a.conta(s("MovPnTesFatt")), 0);
}

} // namespace
