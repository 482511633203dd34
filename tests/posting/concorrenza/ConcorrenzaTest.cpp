/*
 * Checks that two processes posting invoices into one database at the same time get distinct,
 * gapless protocol numbers. The parent test writes the invoices, then starts its own executable
 * twice with a filter that selects the child test, passing the database and the first invoice
 * number through environment variables. Each child posts its own range and then tries the one
 * invoice they share, printing a marker if it is refused. The parent counts the markers and reads
 * the registers, totals and locks back from the database.
 */
#include "posting/supporto/FatturaProva.h"

#include "support/FormsKit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

using namespace provaposting;

namespace {

const char* const VarDatabase = "PLIMOR_PROVA_POSTING_DB";
const char* const VarDa = "PLIMOR_PROVA_POSTING_DA";
constexpr int PerProcesso = 10;
// 2 * 10 + 1 = 21, the first number after the two children's ranges, 1-10 and 11-20.
constexpr int Condivisa = 2 * PerProcesso + 1;

// Run by the two child processes: posts its own invoices, then the shared one, which the
// other station has either posted already or holds at this moment.
TEST(ConcorrenzaFiglio, ContabilizzaLeSueFatture)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    const int da = qEnvironmentVariable(VarDa).toInt();
    AmbientePosting ambiente({}, percorso);
    testkit::RisposteModali nessunaDomanda;  // a dialog here fails the test instead of hanging
    QList<int> numeri;
    for (int i = da; i < da + PerProcesso; ++i)
        numeri << i;
    numeri << Condivisa;
    for (int n : numeri) {
        const auto e = ambiente.contabilizza(2017, n);
        // Which refusal comes back depends on timing, so each of the three texts is accepted. With
        // none of them the shared invoice must pass the same checks as the others below.
        if (n == Condivisa
            && (e.errori == s("\r\nFattura già contabilizzata")
                // the processes share the user and the terminal: another window of the program here
                || e.errori
                       == s("\r\nLa fattura %1/2017 è in uso in un'altra finestra del programma su questa postazione")
                              .arg(Condivisa)
                // both stations inserted the lock row at the same instant, and the winner posted it and
                // let it go before the loser read it
                || e.errori == s("\r\nLa fattura %1/2017 era in uso un momento fa e ora è contabilizzata.").arg(Condivisa))) {
            EXPECT_NE(e.esito, ContFatPas::EsitoContabilizzazione::Registrata);
            // The parent counts this text in the output; the child still exits with 0, since
            // losing the shared invoice is no failure.
            std::printf("NON-CONTABILIZZATA\n");
            continue;
        }
        EXPECT_EQ(e.errori, QString()) << n;
        EXPECT_EQ(e.esito, ContFatPas::EsitoContabilizzazione::Registrata) << n;
    }
}

TEST(Concorrenza, TwoStationsPostingAtOnceNeverShareANumber)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    for (int n = 1; n <= Condivisa; ++n) {
        Fattura f;
        f.numero = n;
        // Odd numbers are dated the 18th and even ones the 19th, so the two stations interleave
        // dates.
        f.data = n % 2 ? "2017-01-18" : "2017-01-19";
        f.linee = {Linea{"100"}, Linea{"10.05", "10"}};
        // 10.05 at 10% is 1.005, entered here as 1.01.
        f.riepilogo = {{"22", "22"}, {"10", "1.01"}};
        scriviFattura(a, f);
    }
    const QString percorso = a.percorso;
    QList<QProcess*> figli;
    for (int da : {1, PerProcesso + 1}) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(VarDatabase), percorso);
        env.insert(QString::fromLatin1(VarDa), QString::number(da));
        p->setProcessEnvironment(env);
        // One channel carries both the marker and any failure text, so a single read gets them.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {s("--gtest_filter=ConcorrenzaFiglio.*")});
        figli << p;
    }
    int nonContabilizzata = 0;
    for (QProcess* p : figli) {
        // Both children are already running, so waiting for them in turn does not serialise their
        // postings.
        ASSERT_TRUE(p->waitForFinished(300000));
        const QByteArray uscita = p->readAll();
        EXPECT_EQ(p->exitCode(), 0) << uscita.toStdString();
        nonContabilizzata += uscita.count("NON-CONTABILIZZATA");
        delete p;
    }
    // 0 would mean that both stations posted the shared invoice, 2 that neither did.
    EXPECT_EQ(nonContabilizzata, 1);
    EXPECT_EQ(a.conta(s("FatXmlTest"), s("Contabilizzato = 'S'")), Condivisa);
    EXPECT_EQ(a.conta(s("MovPnTes")), Condivisa);
    // 21 rows with 21 distinct numbers rule out a shared one; a highest number of 21 also rules
    // out a gap.
    EXPECT_EQ(a.valore("Select count(distinct NumProt) as v from MovPnTes").toLong(), Condivisa);
    EXPECT_EQ(a.valore("Select max(NumProt) as v from MovPnTes").toLong(), Condivisa);
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toLong(),
              Condivisa);
    EXPECT_EQ(a.valore("Select DataUltDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toDate(),
              vb::Date(2017, 1, 19));
    EXPECT_EQ(a.conta(s("MovPnTesFatt")) + a.conta(s("MovPnDettFatt")) + a.conta(s("MovPnIvaFatt")), 0);
    EXPECT_EQ(a.conta(s("LockGest")), 0);
    for (int n = 1; n <= Condivisa; ++n)
        EXPECT_EQ(sbilancio(a, n), vb::Currency()) << n;
    // Counts accounts whose stored debit or credit total differs from the sum of their journal
    // lines, as an update lost between the stations would leave it. Coalesce makes an account
    // without movements compare as 0.
    EXPECT_EQ(a.valore("Select count(*) as v from PdcProg where coalesce(ProgrDare, 0) <> (Select coalesce(sum(Importo), "
                       "0) from MovPnDett where DareAvere = 'D' and GruppoPartita = PdcProg.CoPartGruppo and "
                       "MastroPartita = PdcProg.CoPartMastro and ContoPartita = PdcProg.CoPartConto) or "
                       "coalesce(ProgrAvere, 0) <> (Select coalesce(sum(Importo), 0) from MovPnDett where DareAvere = 'A' "
                       "and GruppoPartita = PdcProg.CoPartGruppo and MastroPartita = PdcProg.CoPartMastro and "
                       "ContoPartita = PdcProg.CoPartConto)")
                  .toLong(),
              0);
}

} // namespace
