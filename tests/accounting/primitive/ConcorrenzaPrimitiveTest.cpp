// Two processes numbering the same register and moving registrations into the journal at once:
// no number twice, no balance move lost.

#include "Registrazioni.h"
#include "accounting/UtilCont.h"
#include "common/Transazioni.h"
#include "support/FormsKit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

using namespace provacont;

namespace {

// Set only for the child processes: its presence tells a child from the parent, and its value is
// the database both children open.
const char* const VarDatabase = "PLIMOR_PROVA_PRIMITIVE_DB";
// The first registration number of the child's own range.
const char* const VarDa = "PLIMOR_PROVA_PRIMITIVE_DA";
constexpr int PerProcesso = 10;

// Run by each child: its own holding registrations into the journal, one protocol number each.
TEST(ConcorrenzaPrimitiveFiglio, NumeraETrasferisce)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    const int da = qEnvironmentVariable(VarDa).toInt();
    AziendaDemo azienda({}, percorso);
    testkit::RisposteModali nessunaDomanda;  // a dialog here fails the test instead of hanging
    for (int n = da; n < da + PerProcesso; ++n) {
        // The numbering needs an open transaction. It is committed before the transfer starts, so
        // the number and the journal move are separate units of work, and the other process can
        // come in between them.
        Transazioni::IniziaTransazione();
        vb::Date dataProt(2017, 3, 10);
        QString attivita, ivaDa, ivaA, errore;
        UtilCont::EsitoNumeratore esito{};
        const std::int32_t numero = UtilCont::NumeratoreLibroIva(vb::Date(2017, 3, 10), s("A"), s("A"), s("A"), dataProt,
                                                                 QString(), attivita, ivaDa, ivaA, esito, errore);
        Transazioni::ConfermaTransazione();
        EXPECT_GT(numero, 0) << errore.toStdString();

        UtilCont::ParametriContabMovPn p;
        p.piAnno = 2017;
        // One registration for each call, which gives the two processes many chances to
        // interleave.
        p.plNumRegDa = n;
        p.plNumRegA = n;
        UtilCont::ContabMovPn(p);
        EXPECT_EQ(p.piNumErrori, 0) << p.psErrori.toStdString();
        EXPECT_GT(p.plNumRegPn, 0);
    }
}

TEST(ConcorrenzaPrimitive, TwoProcessesNumberAndTransferWithoutClashing)
{
    // With the variable set this process is itself a child and must not start children of its own.
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    AziendaDemo azienda;
    // The holding registrations are all written before the children start, so the children compete
    // only on numbering and transfer.
    for (int n = 1; n <= 2 * PerProcesso; ++n)
        acquisto(azienda, s("Fatt"), 2017, n);
    QList<QProcess*> figli;
    // The ranges do not overlap: the first child takes 1 to 10, the second 11 to 20.
    for (int da : {1, PerProcesso + 1}) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(VarDatabase), azienda.percorso);
        env.insert(QString::fromLatin1(VarDa), QString::number(da));
        p->setProcessEnvironment(env);
        // Merged output lets a failing child's whole report appear in the message below.
        p->setProcessChannelMode(QProcess::MergedChannels);
        // The child is this same test program, limited by the filter to the child's test.
        p->start(QCoreApplication::applicationFilePath(), {s("--gtest_filter=ConcorrenzaPrimitiveFiglio.*")});
        figli << p;
    }
    // Both children are started before the first wait, so that they run at the same time; each
    // wait ends after at most five minutes.
    for (QProcess* p : figli) {
        EXPECT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }
    const int tutte = 2 * PerProcesso;
    EXPECT_EQ(azienda.conta(s("MovPnTesFatt")), 0);
    EXPECT_EQ(azienda.conta(s("MovPnTes")), tutte);
    // Twenty rows with twenty distinct numbers and a highest of 20 mean 1 to 20 without a gap or a
    // repeat.
    EXPECT_EQ(azienda.valore("Select count(distinct NumReg) as v from MovPnTes").toLong(), tutte);
    EXPECT_EQ(azienda.valore("Select max(NumReg) as v from MovPnTes").toLong(), tutte);
    EXPECT_EQ(azienda.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toLong(),
              tutte);
    // 20 registrations of 122 make 2440, and of 100 make 2000 on the other account; an update
    // overwritten by the other process would leave less.
    EXPECT_EQ(azienda.valore("Select ProgrAvere as v from PdcProg where Anno = 2017 and CoPartGruppo = '40'").toCurrency(),
              vb::Currency(122 * tutte));
    EXPECT_EQ(azienda.valore("Select ProgrDare as v from PdcProg where Anno = 2017 and CoPartGruppo = '60'").toCurrency(),
              vb::Currency(100 * tutte));
}

} // namespace
