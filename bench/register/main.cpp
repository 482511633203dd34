// bench_register [invoices]
//
// A demo company with N headers (default 10,000), 20 lines and 3 instalments each; the card
// opened through the dispatcher; 500 "Successivo" from invoice 10 and 500 from invoice N - 1,000,
// each step timed; then the same keys read with plain Qt SQL (header, lines, instalments).
#include "SchedaBench.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ConnessioneQt.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "register/frmFEPassTest.h"
#include "shell/ImpostazioniAvvio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <cstdio>

namespace {

// Both loops divide by this count, so the card's figure and the plain SQL figure are means over
// the same number of steps.
constexpr int Passi = 500;

// Each INSERT numbers its rows with a recursive series that starts at 1 and stops at the count
// given, so even a count of 0 yields one row. Keys are derived from that number alone, which makes
// every run fill the same data.
void riempi(const QString& idDb, int fatture)
{
    db::ConnessioneDb& c = ConnessioneDitta::ggConnessioneDb();
    const QString serie = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    c.EseguiSql(idDb, serie.arg(fatture)
                          + QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, "
                                           "GruppoFor, MastroFor, ContoFor, Moneta) "
                                           "SELECT 2024, i, 'f' || i || '.xml', 'N' || i, '2024-03-01', '40', '01', '0001', "
                                           "'Euro' FROM n"));
    c.EseguiSql(idDb, serie.arg(fatture * 20)
                          + QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, "
                                           "Quantita, PrezzoUnitario, PrezzoTotale) "
                                           "SELECT 2024, (i - 1) / 20 + 1, (i - 1) % 20 + 1, (i - 1) % 20 + 1, 'Riga ' || i, "
                                           "1, 10.5, 10.5 FROM n"));
    // XmlRigDet stays 1 and NumCond tells the three instalments apart: i = 7 gives invoice 3,
    // instalment 1.
    c.EseguiSql(idDb, serie.arg(fatture * 3)
                          + QStringLiteral("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, ImportoPagamento, "
                                           "DataScadenzaPagamento) SELECT 2024, (i - 1) / 3 + 1, 1, (i - 1) % 3 + 1, 100, "
                                           "'2024-04-01' FROM n"));
}

// Mean milliseconds of one "Successivo" over Passi steps from invoice `da`.
double passiScheda(frmFEPassTest& f, int da)
{
    // The second measurement finds the card where the first left it, so a state other than 0 gets
    // a "Ricerca" before the key boxes are written. The "Ricerca" after them is the one that uses
    // the new key.
    if (f.ogTirsel()->LeggiStato() != 0)
        f.ButtonComando(QStringLiteral("Ricerca"));
    f.txt(20).setText(QStringLiteral("2024"));
    f.txt(10).setText(QString::number(da));
    f.ButtonComando(QStringLiteral("Ricerca"));
    // The clock starts once the card is on its first invoice, so finding that invoice is not
    // counted.
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Passi; ++i) {
        f.ButtonComando(QStringLiteral("Successivo"));
        // Events queued by a step are handled inside its own time instead of piling up until the
        // end.
        QCoreApplication::processEvents();
    }
    return double(t.nsecsElapsed()) / 1e6 / Passi;
}

// The reference walks the keys as the card does: from 10 the first header read is 11, and the
// number found becomes the next key. The statements are prepared before the clock starts.
double passiQt(QSqlDatabase& db, int da)
{
    QSqlQuery testata(db), righe(db), rate(db);
    testata.prepare(QStringLiteral("SELECT * FROM FatXmlTest WHERE XmlAnno = 2024 AND XmlNumRif > ? ORDER BY XmlNumRif LIMIT 1"));
    righe.prepare(QStringLiteral("SELECT * FROM FatXmlDett WHERE XmlAnno = 2024 AND XmlNumRif = ? ORDER BY XmlRigDet"));
    rate.prepare(QStringLiteral("SELECT * FROM FatXmlPag WHERE XmlAnno = 2024 AND XmlNumRif = ? ORDER BY XmlRigDet, NumCond"));
    QElapsedTimer t;
    t.start();
    int numero = da;
    for (int i = 0; i < Passi; ++i) {
        testata.addBindValue(numero);
        testata.exec();
        // Past the last header the number stays as it is, and the same invoice's rows are read
        // again.
        if (testata.next())
            numero = testata.value(QStringLiteral("XmlNumRif")).toInt();
        for (QSqlQuery* q : {&righe, &rate}) {
            q->addBindValue(numero);
            q->exec();
            // SQLite produces rows as they are fetched, so the result is walked to its end to
            // count the whole read.
            while (q->next()) {
            }
        }
    }
    return double(t.nsecsElapsed()) / 1e6 / Passi;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is built, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int fatture = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    SchedaBench banco;
    if (!banco.Prepara([&](const QString& idDb) { riempi(idDb, fatture); }))
        return 1;
    const QString ditta = banco.ditta;
    // A reference, so that messages counted during the steps show in the final check.
    const int& messaggi = banco.messaggi;
    frmFEPassTest* f = banco.scheda;
    // With the default 10,000 this is 9,000, leaving room for the 500 steps. Up to 1,010 invoices
    // it is 10, and both measurements start at the same place.
    const int tardi = std::max(10, fatture - 1000);
    const double inizio = passiScheda(*f, 10);
    const double fine = passiScheda(*f, tardi);

    QSqlDatabase qt = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    qt.setDatabaseName(ditta);
    qt.open();
    db::PreparaConnessioneQt(qt.driver()->handle(), false);  // the file declares the program's collation
    const double qtInizio = passiQt(qt, 10);
    const double qtFine = passiQt(qt, tardi);
    std::printf("%d fatture, %d passi \"Successivo\"\n", fatture, Passi);
    // A ratio near 1 means a step costs the same late in the archive as early: 2 ms and 3 ms would
    // print 1.50.
    std::printf("scheda:   %.2f ms/passo dalla 10, %.2f ms/passo dalla %d (rapporto %.2f)\n", inizio, fine, tardi,
                fine / inizio);
    if (messaggi > 0)
        std::printf("attenzione: %d messaggi durante la misura\n", messaggi);
    std::printf("Qt SQL:   %.2f ms/passo dalla 10, %.2f ms/passo dalla %d\n", qtInizio, qtFine, tardi);
    return 0;
}
