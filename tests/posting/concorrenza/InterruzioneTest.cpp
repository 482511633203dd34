#include "posting/supporto/FatturaProva.h"

#include "common/ComLock.h"
#include "common/frmMsgCom.h"
#include "support/FormsKit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

using namespace provaposting;

namespace {

const char* const VarDatabase = "PLIMOR_PROVA_INTERRUZIONE_DB";
const char* const VarPunto = "PLIMOR_PROVA_INTERRUZIONE_PUNTO";

// Kills its own process at the n-th statement that starts with the given text.
class ConnessioneCheMuore : public db::ConnessioneDb {
public:
    QString inizio;
    int volta = 1;
    void EseguiSql(const QString& idDb, const QString& sql, int opzioni) override
    {
        if (sql.startsWith(inizio, Qt::CaseInsensitive) && --volta == 0)
            std::raise(SIGKILL);
        db::ConnessioneDb::EseguiSql(idDb, sql, opzioni);
    }
};

TEST(InterruzioneFiglio, Contabilizza)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    auto* connessione = new ConnessioneCheMuore;
    if (qEnvironmentVariable(VarPunto) == s("iva")) {
        connessione->inizio = s("INSERT INTO MovPnIvaFatt");
        connessione->volta = 2;
    } else {
        connessione->inizio = s("Delete from MovPnDettFatt");
    }
    AmbientePosting ambiente(std::unique_ptr<db::ConnessioneDb>(connessione), percorso);
    ambiente.contabilizza();
    ADD_FAILURE() << "il processo doveva interrompersi";
}

// Runs a child that dies at `punto`.
void interrompi(const QString& percorso, const char* punto)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(VarDatabase), percorso);
    env.insert(QString::fromLatin1(VarPunto), QString::fromLatin1(punto));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {s("--gtest_filter=InterruzioneFiglio.*")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << p.readAll().toStdString();
}

// The company of `ambiente` for the next processes of the test: on SQLite a copy in `cartella`
// (the file itself is removed with `ambiente`), on the server the database itself.
QString conserva(AmbientePosting& ambiente, const testkit::CartellaTemp& cartella)
{
    if (testkit::SuPostgres())
        return ambiente.azienda.percorso;
    const QString percorso = cartella.file(s("ditta.db"));
    ambiente.azienda.esegui(s("VACUUM INTO '%1'").arg(percorso));
    return percorso;
}

Fattura dueCodici()
{
    Fattura f;
    f.linee = {Linea{"100"}, Linea{"50", "10"}};
    f.riepilogo = {{"22", "22"}, {"10", "5"}};
    return f;
}

TEST(Interruzione, AKilledPostingLeavesNothingAndCanBeDoneAgain)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    QString percorso;
    QString prima;
    testkit::CartellaTemp cartella;
    {
        AmbientePosting ambiente;
        scriviFattura(ambiente.azienda, dueCodici());
        prima = ambiente.azienda.istantanea() + ambiente.azienda.righe(s("FatXmlTest"));
        percorso = conserva(ambiente, cartella);
    }
    interrompi(percorso, "iva");
    AmbientePosting ambiente({}, percorso);
    auto& a = ambiente.azienda;
    // Only the dead process's invoice lock is left, and it died with the process (on the server a
    // moment later, once the server ends the killed program's session): the posting takes it over.
    EXPECT_EQ(a.conta(s("LockGest"), s("Tipo = 'FX'")), 1);
    const QString blocco = s("== LockGest\n") + a.righe(s("LockGest"));
    QString dopo = a.istantanea() + a.righe(s("FatXmlTest"));
    EXPECT_EQ(dopo.replace(blocco, s("== LockGest\n")), prima);
    ASSERT_TRUE(testkit::attendiFinche([] { return !ComLock::RecordBloccato(2017, 1, s("FX")); }));
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.errori, QString());
    EXPECT_EQ(a.conta(s("MovPnTes")), 1);
    EXPECT_EQ(a.conta(s("LockGest")), 0);
}

TEST(Interruzione, AKilledTransferLeavesTheRegistrationHeldAndALockThatDiedWithIt)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    QString percorso;
    testkit::CartellaTemp cartella;
    {
        AmbientePosting ambiente;
        scriviFattura(ambiente.azienda, dueCodici());
        percorso = conserva(ambiente, cartella);
    }
    interrompi(percorso, "trasferimento");
    AmbientePosting ambiente({}, percorso);
    auto& a = ambiente.azienda;
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("S"));
    EXPECT_EQ(a.conta(s("MovPnTesFatt")), 1);
    EXPECT_EQ(a.conta(s("MovPnDettFatt")), 4);
    EXPECT_EQ(a.conta(s("MovPnIvaFatt")), 2);
    EXPECT_EQ(a.conta(s("MovPnTes")) + a.conta(s("MovPnDett")) + a.conta(s("PdcProg")), 0);
    EXPECT_EQ(a.conta(s("LockGest"), s("Tipo = 'T'")), 1);
    EXPECT_EQ(a.conta(s("LockGest"), s("Tipo = 'FX'")), 1);

    // The next transfer takes the dead process's lock over, without a question, and moves the
    // registration.
    ASSERT_TRUE(testkit::attendiFinche([] { return !ComLock::RecordBloccato(2017, 1, s("T")); }));
    testkit::RisposteModali nessunaDomanda;
    ContestoContabilizzazione ctx;
    ctx.miAnno = 2017;
    std::int16_t errori = 0, annoPn = 0;
    std::int32_t numRegPn = 0;
    QString dettaglio, messaggi;
    EXPECT_TRUE(ContFatPas::TrasferisciInPrimaNota(ctx, 1, errori, dettaglio, messaggi, annoPn, numRegPn));
    EXPECT_EQ(messaggi, QString());
    EXPECT_EQ(a.conta(s("MovPnTesFatt")), 0);
    EXPECT_EQ(a.conta(s("MovPnTes")), 1);
    EXPECT_EQ(a.conta(s("LockGest"), s("Tipo = 'T'")), 0);
}

} // namespace
