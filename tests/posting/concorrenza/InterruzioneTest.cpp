#include "posting/supporto/FatturaProva.h"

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
    // The dead process's invoice lock stays, as every lock of the suite, until it is removed.
    EXPECT_EQ(ambiente.contabilizza().errori, s("\r\nLa fattura 1/2017 è in uso da PROVA"));
    EXPECT_EQ(a.conta(s("LockGest"), s("Tipo = 'FX'")), 1);
    a.esegui("DELETE FROM LockGest");
    EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.errori, QString());
    EXPECT_EQ(a.conta(s("MovPnTes")), 1);
}

TEST(Interruzione, AKilledTransferLeavesTheRegistrationHeldAndItsLock)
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

    // The next transfer finds the dead process's lock and asks (after the silent wait for a
    // transfer, shortened here).
    const int attesa = ContFatPas::ImpostaAttesaTrasferimentoMs(50);
    QString domanda;
    testkit::RisposteModali risposte;
    risposte.form([&](forms::Form& f) {
        domanda = static_cast<frmMsgCom&>(f).LabMessaggio->Caption();
        testkit::premiPulsante(s("ComEsegui"), 1)(f);  // "Esci"
    });
    ContestoContabilizzazione ctx;
    ctx.miAnno = 2017;
    std::int16_t errori = 0, annoPn = 0;
    std::int32_t numRegPn = 0;
    QString dettaglio, messaggi;
    EXPECT_FALSE(ContFatPas::TrasferisciInPrimaNota(ctx, 1, errori, dettaglio, messaggi, annoPn, numRegPn));
    ContFatPas::ImpostaAttesaTrasferimentoMs(attesa);
    EXPECT_TRUE(domanda.startsWith(s("Il Movimento 1 in uso da "))) << domanda.toStdString();
}

} // namespace
