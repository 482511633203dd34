// Posts N copies of one received invoice into a new demo company, timing each posting alone
// (payments off), then writes the same rows with plain Qt SQL prepared statements into a second
// demo company, with as many commits per invoice as the posting makes.
//
//   bench_posting [N] [invoice.xml]
//
// The invoice defaults to the published example IT01234567890_FPA02.xml from the shared folder
// next to the source tree (PLIMOR_CAMPIONI_FATTURAPA overrides the folder).
#include "common/ConnessioneDitta.h"
#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ConnessioneQt.h"
#include "platform/menu/MenuClientFinto.h"
#include "posting/ContFatPas.h"
#include "schema/CreaDatabase.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

QString fatturaPredefinita()
{
    QString cartella = qEnvironmentVariable("PLIMOR_CAMPIONI_FATTURAPA");
    // A variable that is set but empty counts as unset. PLIMOR_SORGENTI must expand to a string
    // literal, because it is joined to the relative path at compile time.
    if (cartella.isEmpty())
        cartella = QStringLiteral(PLIMOR_SORGENTI "/../shared/samples/fatturapa");
    return cartella + QStringLiteral("/IT01234567890_FPA02.xml");
}

// Returns the paths of the copies in order 1 to n, or an empty list as soon as the model cannot be
// read or a copy cannot be opened. The caller detects failure by comparing the list size with n,
// which works because main keeps n at 1 or more.
QStringList scriviCopie(const QString& modello, const QString& cartella, int n)
{
    QFile f(modello);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString testo = QString::fromUtf8(f.readAll());
    const QRegularExpression numero(QStringLiteral("<Numero>[^<]*</Numero>"));
    QStringList file;
    for (int i = 1; i <= n; ++i) {
        QString copia = testo;
        // Each copy starts from the untouched text and only its first Numero element is rewritten,
        // giving B1, B2 and so on, so the copies differ in nothing else. A model without that
        // element is copied unchanged.
        const QRegularExpressionMatch m = numero.match(copia);
        if (m.hasMatch())
            copia.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("<Numero>B%1</Numero>").arg(i));
        // Zero padding to six digits keeps name order equal to number order: copy 12 becomes
        // fattura_000012.xml.
        const QString percorso = cartella + QStringLiteral("/fattura_%1.xml").arg(i, 6, 10, QLatin1Char('0'));
        QFile out(percorso);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(copia.toUtf8());
        file << percorso;
    }
    return file;
}

void caricaParametriDemo(menu::MenuClientFinto& menu)
{
    // Matches three quoted SQL literals. Inside a literal a doubled quote is part of the text, so
    // the match does not stop there; the captures keep it doubled, and the replace calls below
    // turn L''Aquila into L'Aquila.
    static const QRegularExpression valori(
        QStringLiteral("VALUES\\s*\\('((?:[^']|'')*)',\\s*'((?:[^']|'')*)',\\s*'((?:[^']|'')*)'\\)"));
    for (const QString& istruzione : schema::IstruzioniSql(schema::TestoScript(QStringLiteral("demo/common.sql")))) {
        const QRegularExpressionMatch m = valori.match(istruzione);
        if (istruzione.contains(QStringLiteral("ParametriMenu")) && m.hasMatch() && m.captured(1).isEmpty())
            menu.ImpostaParametro(m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'")),
                                  m.captured(3).replace(QStringLiteral("''"), QStringLiteral("'")));
    }
}

// Takes the vector by value, so sorting leaves the caller's samples in the order they were
// measured.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Rounds to the nearest rank, without interpolating. With 200 samples, p 0.9 gives 179.1 +
    // 0.5, hence index 179, and p 0.5 gives index 100, the upper of the two middle values. The min
    // keeps the index inside the vector.
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Copies every row of `tabella` of `numReg` from the posted company into the anchor company.
void copia(QSqlDatabase& da, QSqlDatabase& a, const QString& origine, const QString& destinazione, int numReg)
{
    QSqlQuery leggi(da);
    leggi.prepare(QStringLiteral("SELECT * FROM ") + origine + QStringLiteral(" WHERE NumReg = ?"));
    leggi.addBindValue(numReg);
    leggi.exec();
    QSqlQuery scrivi(a);
    bool preparata = false;
    while (leggi.next()) {
        const QSqlRecord r = leggi.record();
        // The column list comes from the first row read, so the destination must have every column
        // of the source, under the same names. The statement is prepared once per call and reused
        // for later rows; when no row matches, nothing is prepared or written.
        if (!preparata) {
            QStringList colonne, segnaposto;
            for (int i = 0; i < r.count(); ++i) {
                colonne << r.fieldName(i);
                segnaposto << QStringLiteral("?");
            }
            scrivi.prepare(QStringLiteral("INSERT INTO ") + destinazione + u'(' + colonne.join(u',')
                           + QStringLiteral(") VALUES (") + segnaposto.join(u',') + u')');
            preparata = true;
        }
        // Values are bound by position, which matches because the placeholders were built from the
        // same record layout.
        for (int i = 0; i < r.count(); ++i)
            scrivi.bindValue(i, r.value(i));
        scrivi.exec();
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication is constructed, since Qt picks its platform plugin there. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1; the default of 200 applies only
    // when the argument is absent.
    const int n = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    const QString modello = argc > 2 ? QString::fromLocal8Bit(argv[2]) : fatturaPredefinita();

    // The directory and everything in it, both databases and the XML copies, is deleted when main
    // returns.
    QTemporaryDir dir;
    const QString ditta = dir.filePath(QStringLiteral("ditta.sqlite"));
    const QString ancora = dir.filePath(QStringLiteral("ancora.sqlite"));
    QString errore;
    if (!schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)
        || !schema::CreaDatabaseDitta(ancora, schema::Contenuto::ConDemo, &errore)) {
        std::fprintf(stderr, "archivio non creato: %s\n", qPrintable(errore));
        return 1;
    }
    const QString cartellaFile = dir.filePath(QStringLiteral("xml"));
    QDir().mkpath(cartellaFile);
    const QStringList file = scriviCopie(modello, cartellaFile, n);
    if (file.size() != n) {
        std::fprintf(stderr, "fattura non leggibile: %s\n", qPrintable(modello));
        return 1;
    }
    menu::MenuClientFinto menu;
    caricaParametriDemo(menu);
    ggMenuClient = &menu;
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    imp.gsMoneta = QStringLiteral("Euro");
    imp.gsOperCambio = QStringLiteral("/");
    imp.giNumDec = imp.giNumDecEuro = 2;
    // The id is kept in shared state, and the key query and the final close below both read it
    // from there.
    ConnessioneDitta::IdDb() = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);

    // Loading stays outside the measurements; the first file that fails ends the run.
    for (const QString& percorso : file) {
        QString messaggio, partitaIva;
        std::int32_t numero = 0;
        if (!CaricaXml::CaricaFileXml(percorso, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false,
                                      QStringLiteral("40"), QStringLiteral("01"), true, partitaIva, numero)) {
            std::fprintf(stderr, "%s:%s\n", qPrintable(percorso), qPrintable(messaggio));
            return 1;
        }
    }
    // The keys are read back from the table, not taken from the numbers returned by the loader,
    // and the recordset is closed before posting starts.
    QList<QPair<std::int16_t, std::int32_t>> chiavi;
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                           QStringLiteral("Select XmlAnno, XmlNumRif from FatXmlTest order by 1, 2"),
                                           false, db::AccessoDati::Snapshot);
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            chiavi << qMakePair(ad.LeggiCampo(h, QStringLiteral("XmlAnno")).toInt(),
                                ad.LeggiCampo(h, QStringLiteral("XmlNumRif")).toLong());
        ad.ChiudiRecordset(h);
    }
    std::vector<double> tempi;
    for (const auto& [anno, numero] : chiavi) {
        QString errori, avvisi, riferimento;
        QElapsedTimer t;
        t.start();
        ContFatPas::ContabilizzaFattura(anno, numero, errori, avvisi, QString(), QString(), QString(), riferimento, false);
        // The time is taken before the errors are examined, and converted from nanoseconds to
        // milliseconds: 1,500,000 becomes 1.5.
        tempi.push_back(t.nsecsElapsed() / 1e6);
        if (!errori.isEmpty()) {
            std::fprintf(stderr, "fattura %d: %s\n", numero, qPrintable(errori));
            return 1;
        }
    }
    // The program's connection is closed before Qt opens the same file below.
    ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(ConnessioneDitta::IdDb());

    // The anchor: the same rows, holding then journal, in one commit as the posting makes.
    std::vector<double> tempiAncora;
    {
        // The inner block makes the connections and their queries go out of scope before
        // removeDatabase, which otherwise warns that the connection is still in use.
        QSqlDatabase da = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("da"));
        da.setDatabaseName(ditta);
        QSqlDatabase a = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("a"));
        a.setDatabaseName(ancora);
        if (!da.open() || !a.open())
            return 1;
        // The files declare the program's collation: Qt's connections get it as the program's do.
        db::PreparaConnessioneQt(da.driver()->handle(), false);
        db::PreparaConnessioneQt(a.driver()->handle(), false);
        QSqlQuery(a).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        QSqlQuery(a).exec(QStringLiteral("PRAGMA synchronous=FULL"));
        QSqlQuery registrazioni(da);
        registrazioni.exec(QStringLiteral("SELECT NumReg FROM MovPnTes ORDER BY NumReg"));
        while (registrazioni.next()) {
            const int numReg = registrazioni.value(0).toInt();
            QElapsedTimer t;
            // The measured span covers reading the rows from the posted company as well as
            // inserting them and committing.
            t.start();
            // Without an explicit transaction each insert would commit, and sync, by itself.
            a.transaction();
            copia(da, a, QStringLiteral("MovPnTes"), QStringLiteral("MovPnTesFatt"), numReg);
            copia(da, a, QStringLiteral("MovPnDett"), QStringLiteral("MovPnDettFatt"), numReg);
            copia(da, a, QStringLiteral("MovPnIva"), QStringLiteral("MovPnIvaFatt"), numReg);
            copia(da, a, QStringLiteral("MovPnTes"), QStringLiteral("MovPnTes"), numReg);
            copia(da, a, QStringLiteral("MovPnDett"), QStringLiteral("MovPnDett"), numReg);
            copia(da, a, QStringLiteral("MovPnIva"), QStringLiteral("MovPnIva"), numReg);
            a.commit();
            tempiAncora.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("da"));
    QSqlDatabase::removeDatabase(QStringLiteral("a"));

    const double mediana = percentile(tempi, 0.5);
    const double medianaAncora = percentile(tempiAncora, 0.5);
    std::printf("%d fatture contabilizzate\n", n);
    std::printf("  ContabilizzaFattura: mediana %7.2f ms  p90 %7.2f ms  massimo %7.2f ms\n", mediana,
                percentile(tempi, 0.9), percentile(tempi, 1.0));
    // With no samples the median is 0, and the ratio is printed as 0.0 instead of dividing by
    // zero. Medians of 12 ms and 3 ms give a ratio of 4.0, the posting being four times slower.
    std::printf("  stesse righe con Qt SQL: mediana %7.2f ms per fattura; rapporto %.1f\n", medianaAncora,
                medianaAncora > 0 ? mediana / medianaAncora : 0.0);
    // The global pointer refers to a local of main, so it is cleared before that object is
    // destroyed.
    ggMenuClient = nullptr;
    return 0;
}
