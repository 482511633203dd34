#include "posting/supporto/FatturaProva.h"

#include "common/ComLock.h"
#include "posting_followups/ContabilizzazioneLotto.h"
#include "posting_followups/SeguitiFatturePassive.h"
#include "support/TestKit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

using namespace provaposting;

namespace {

const char* const VarDatabase = "PLIMOR_PROVA_INTERRUZIONE_DB";
const char* const VarPunto = "PLIMOR_PROVA_INTERRUZIONE_PUNTO";

// Kills its own process at the n-th statement, or named lock, that starts with the given text.
class ConnessioneCheMuore : public db::ConnessioneDb {
public:
    QString inizio;
    int volta = 1;
    void EseguiSql(const QString& idDb, const QString& sql, int opzioni) override
    {
        muoriA(sql);
        db::ConnessioneDb::EseguiSql(idDb, sql, opzioni);
    }
    void BloccaRisorsa(const QString& idDb, const QString& risorsa) override
    {
        muoriA(risorsa);
        db::ConnessioneDb::BloccaRisorsa(idDb, risorsa);
    }

private:
    void muoriA(const QString& testo)
    {
        if (testo.startsWith(inizio, Qt::CaseInsensitive) && --volta == 0)
            std::raise(SIGKILL);
    }
};

class NessunAvanzamento : public ContFatPas::AvanzamentoLotto {
    void Totale(long) override {}
    void Fatti(long) override {}
};

// The points of a posting where a child dies; "lotto" is a batch run over every invoice, killed in
// the transfer of the third.
void preparaPunto(ConnessioneCheMuore& c, const QString& punto)
{
    if (punto == s("iva")) {
        c.inizio = s("INSERT INTO MovPnIvaFatt");
        c.volta = 2;
    } else if (punto == s("scadenze")) {
        c.inizio = s("PROGRESSIVO|SCADENZE.");
    } else {
        c.inizio = s("Delete from MovPnDettFatt");
        c.volta = punto == s("lotto") ? 3 : 1;
    }
}

TEST(InterruzioneFiglio, Contabilizza)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    const QString punto = qEnvironmentVariable(VarPunto);
    auto* connessione = new ConnessioneCheMuore;
    preparaPunto(*connessione, punto);
    AmbientePosting ambiente(std::unique_ptr<db::ConnessioneDb>(connessione), percorso);
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
    if (punto == s("lotto")) {
        ContFatPas::OpzioniLotto o;
        o.sql = ContFatPas::PrepSql({});
        NessunAvanzamento avanzamento;
        ContFatPas::ContabilizzaLotto(o, avanzamento);
    } else {
        ambiente.contabilizza();
    }
    ADD_FAILURE() << "il processo doveva interrompersi";
}

// Runs a child that dies at `punto`.
void interrompi(const QString& percorso, const QString& punto)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(VarDatabase), percorso);
    env.insert(QString::fromLatin1(VarPunto), punto);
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

// An invoice on two VAT codes with one instalment, so that every step of a posting writes.
void scriviDueCodici(provacont::AziendaDemo& a, int numero)
{
    Fattura f;
    f.linee = {Linea{"100"}, Linea{"50", "10"}};
    f.riepilogo = {{"22", "22"}, {"10", "5"}};
    scriviConRata(a, numero, f, "177");
}

// A station killed anywhere inside its posting (its VAT rows, the move into the journal, the due
// dates) leaves no protocol taken and nothing written: the posting done again takes protocol 1.
TEST(Interruzione, AKilledPostingTakesNoProtocolAndLeavesNothing)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    for (const char* punto : {"iva", "trasferimento", "scadenze"}) {
        SCOPED_TRACE(punto);
        QString percorso;
        QString prima;
        testkit::CartellaTemp cartella;
        {
            AmbientePosting ambiente;
            scriviDueCodici(ambiente.azienda, 1);
            prima = ambiente.azienda.istantanea() + ambiente.azienda.righe(s("FatXmlTest"));
            percorso = conserva(ambiente, cartella);
        }
        interrompi(percorso, s(punto));
        AmbientePosting ambiente({}, percorso);
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
        auto& a = ambiente.azienda;
        // Only the dead station's invoice lock is left, and it died with the station: the posting
        // takes it over.
        EXPECT_EQ(a.conta(s("LockGest"), s("Tipo = 'FX'")), 1);
        const QString blocco = s("== LockGest\n") + a.righe(s("LockGest"));
        QString dopo = a.istantanea() + a.righe(s("FatXmlTest"));
        EXPECT_EQ(dopo.replace(blocco, s("== LockGest\n")), prima);
        ASSERT_TRUE(testkit::attendiFinche([] { return !ComLock::RecordBloccato(2017, 1, s("FX")); }));
        const auto e = ambiente.contabilizza();
        EXPECT_EQ(e.errori, QString());
        EXPECT_EQ(registroSenzaSalti(a), QString());
        EXPECT_EQ(a.conta(s("FatXmlTest"), s("Contabilizzato = 'S'")), 1);
        EXPECT_EQ(a.conta(s("LockGest")), 0);
    }
}

// Two stations: the first is killed in the middle of its batch, inside the third invoice's
// posting; the second then runs the batch. The register has no gap and every posted invoice its
// due dates, and the third is then posted by the second station, whole.
TEST(Interruzione, AStationKilledInItsBatchLeavesTheOtherNoGap)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    QString percorso;
    testkit::CartellaTemp cartella;
    {
        AmbientePosting ambiente;
        for (int numero = 1; numero <= 5; ++numero)
            scriviDueCodici(ambiente.azienda, numero);
        percorso = conserva(ambiente, cartella);
    }
    interrompi(percorso, s("lotto"));
    AmbientePosting ambiente({}, percorso);
    AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
    auto& a = ambiente.azienda;
    EXPECT_EQ(a.elenco("Select XmlNumRif from FatXmlTest where Contabilizzato = 'S' order by 1", " "), s("1 2"));
    EXPECT_EQ(registroSenzaSalti(a), QString());
    EXPECT_EQ(a.conta(s("LockGest"), s("Tipo = 'T'")), 0);

    // The dead station's lock of the third died with it: the batch takes it over and posts the
    // third too, whole.
    ASSERT_TRUE(testkit::attendiFinche([] { return !ComLock::RecordBloccato(2017, 3, s("FX")); }));
    ContFatPas::OpzioniLotto o;
    o.sql = ContFatPas::PrepSql({});
    NessunAvanzamento avanzamento;
    ContFatPas::ContabilizzaLotto(o, avanzamento);
    EXPECT_EQ(a.conta(s("FatXmlTest"), s("Contabilizzato = 'S'")), 5);
    EXPECT_EQ(registroSenzaSalti(a), QString());
    EXPECT_EQ(a.conta(s("LockGest")), 0);
}

} // namespace
