#pragma once

// The model invoice of the load benchmarks and its numbered copies, shared by bench/import and
// bench/hub so that both load the very same documents.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <utility>

namespace copiefattura {

// The published example, from shared/ beside the project (or the folder
// PLIMOR_CAMPIONI_FATTURAPA). Missing, the import tests' own small invoice stands in, except
// under CI=true, where the measure must be of the published one.
inline QString FatturaPredefinita(const QString& sorgenti)
{
    QString cartella = qEnvironmentVariable("PLIMOR_CAMPIONI_FATTURAPA");
    if (cartella.isEmpty())
        cartella = QDir::cleanPath(sorgenti + QStringLiteral("/../shared/samples/fatturapa"));
    const QString esempio = cartella + QStringLiteral("/IT01234567890_FPR01.xml");
    if (QFile::exists(esempio))
        return esempio;
    if (qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        std::fprintf(stderr, "esempio pubblicato non trovato: %s\n", qPrintable(esempio));
        return QString();
    }
    return sorgenti + QStringLiteral("/tests/import/fixtures/fattura_semplice.xml");
}

// The byte range of the text of DatiGeneraliDocumento/Numero, or {-1, -1}.
inline std::pair<qsizetype, qsizetype> PosizioneNumero(const QByteArray& dati)
{
    const qsizetype blocco = dati.indexOf("<DatiGeneraliDocumento>");
    const qsizetype fineBlocco = dati.indexOf("</DatiGeneraliDocumento>", blocco);
    if (blocco < 0 || fineBlocco < 0)
        return {-1, -1};
    const qsizetype inizio = dati.indexOf("<Numero>", blocco);
    const qsizetype fine = dati.indexOf("</Numero>", inizio);
    if (inizio < 0 || fine < 0 || fine > fineBlocco)
        return {-1, -1};
    return {inizio + qsizetype(sizeof("<Numero>") - 1), fine};
}

// Copy i (from 1) carries the invoice number "B" + i. The bytes are edited, so that each copy
// keeps the model's own encoding.
inline QByteArray Copia(const QByteArray& dati, std::pair<qsizetype, qsizetype> numero, int i)
{
    QByteArray copia = dati;
    copia.replace(numero.first, numero.second - numero.first, "B" + QByteArray::number(i));
    return copia;
}

// N copies written into `cartella`; the paths, empty on failure.
inline QStringList ScriviCopie(const QString& modello, const QString& cartella, int n)
{
    QFile f(modello);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray dati = f.readAll();
    const auto numero = PosizioneNumero(dati);
    if (numero.first < 0) {
        std::fprintf(stderr, "DatiGeneraliDocumento/Numero non trovato in %s\n", qPrintable(modello));
        return {};
    }
    QStringList file;
    for (int i = 1; i <= n; ++i) {
        const QByteArray copia = Copia(dati, numero, i);
        const QString percorso = cartella + QStringLiteral("/fattura_%1.xml").arg(i, 6, 10, QLatin1Char('0'));
        QFile out(percorso);
        if (!out.open(QIODevice::WriteOnly) || out.write(copia) != copia.size())
            return {};
        file << percorso;
    }
    return file;
}

} // namespace copiefattura
