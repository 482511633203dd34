// Loads N copies of one FatturaPA invoice (each with its own number and file name) into a new
// demo company, one load per file as the loading form does, and times it; then times
// `xmllint --noout` on the same files, the cost of parsing alone.
//
//   bench_import [N] [invoice.xml]
//
// The invoice defaults to the published example IT01234567890_FPR01.xml (folder from
// PLIMOR_CAMPIONI_FATTURAPA), else the import tests' own small invoice.
#include "common/ConnessioneDitta.h"
#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "platform/db/ConnessioneDb.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/Parametri.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QString fatturaPredefinita()
{
    QString cartella = qEnvironmentVariable("PLIMOR_CAMPIONI_FATTURAPA");
    if (cartella.isEmpty())
        cartella = QStringLiteral("/work/shared/samples/fatturapa");
    const QString esempio = cartella + QStringLiteral("/IT01234567890_FPR01.xml");
    if (QFile::exists(esempio))
        return esempio;
    return QStringLiteral(PLIMOR_SORGENTI "/tests/import/fixtures/fattura_semplice.xml");
}

// N copies, each with its own invoice number.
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
        const QRegularExpressionMatch m = numero.match(copia);
        if (m.hasMatch())
            copia.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("<Numero>B%1</Numero>").arg(i));
        const QString percorso = cartella + QStringLiteral("/fattura_%1.xml").arg(i, 6, 10, QLatin1Char('0'));
        QFile out(percorso);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(copia.toUtf8());
        file << percorso;
    }
    return file;
}

double tempoXmllint(const QStringList& file)
{
    const QString programma = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (programma.isEmpty())
        return -1;
    QElapsedTimer t;
    t.start();
    // In blocks, to stay below the length limit of a command line.
    for (qsizetype i = 0; i < file.size(); i += 500) {
        QProcess p;
        p.start(programma, QStringList{QStringLiteral("--noout")} + file.mid(i, 500));
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    const QString modello = argc > 2 ? QString::fromLocal8Bit(argv[2]) : fatturaPredefinita();

    QTemporaryDir dir;
    const QString ditta = dir.filePath(QStringLiteral("ditta.sqlite"));
    QString errore;
    if (!schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) {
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
    menu.ImpostaParametro(QStringLiteral("CauCon.GruppoAcq"), QStringLiteral("60"));
    menu.ImpostaParametro(QStringLiteral("CauCon.MastroAcq"), QStringLiteral("01"));
    menu.ImpostaParametro(QStringLiteral("CauCon.ContoAcq"), QStringLiteral("0001"));
    ggMenuClient = &menu;
    ConnessioneDitta::IdDb() = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);

    int caricate = 0;
    QElapsedTimer t;
    t.start();
    for (const QString& percorso : file) {
        QString messaggio, partitaIva;
        std::int32_t numero = 0;
        if (!CaricaXml::CaricaFileXml(percorso, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false,
                                      QStringLiteral("40"), QStringLiteral("01"), true, partitaIva, numero)) {
            std::fprintf(stderr, "%s:%s\n", qPrintable(percorso), qPrintable(messaggio));
            break;
        }
        ++caricate;
    }
    const double secondi = t.nsecsElapsed() / 1e9;
    const double xmllint = tempoXmllint(file);

    std::printf("%d documenti di %s\n", caricate, qPrintable(QFileInfo(modello).fileName()));
    std::printf("  caricamento (CaricaFileXml, un documento per transazione): %8.3f s  %8.1f documenti/s\n", secondi,
                caricate / secondi);
    if (xmllint >= 0)
        std::printf("  xmllint --noout sugli stessi file:                        %8.3f s  %8.1f documenti/s\n", xmllint,
                    n / xmllint);
    else
        std::printf("  xmllint non disponibile\n");
    ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(ConnessioneDitta::IdDb());
    ggMenuClient = nullptr;
    return caricate == n ? 0 : 1;
}
