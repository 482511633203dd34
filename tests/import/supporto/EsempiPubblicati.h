#pragma once

// The examples published with the FatturaPA standard, kept in shared/ beside the project.
// Where they cannot be reached the end-to-end tests skip on a developer's machine, but fail
// under CI=true: a green run there must have loaded them.

#include "support/TestKit.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

namespace provaimport {

struct EsempiPubblicati {
    QString cartella;   // the folder, when it holds the examples
    QString mancanza;   // why not, else empty

    bool presenti() const { return mancanza.isEmpty(); }
    QString file(const QString& nome) const { return cartella + QLatin1Char('/') + nome; }
};

inline EsempiPubblicati esempiPubblicati()
{
    EsempiPubblicati e;
    const QString daAmbiente = qEnvironmentVariable("PLIMOR_CAMPIONI_FATTURAPA");
    e.cartella = daAmbiente.isEmpty()
        ? QDir::cleanPath(testkit::cartellaSorgenti() + QStringLiteral("/../shared/samples/fatturapa"))
        : daAmbiente;
    if (!QFileInfo(e.file(QStringLiteral("IT01234567890_FPA01.xml"))).isFile())
        e.mancanza = QStringLiteral("esempi FatturaPA pubblicati non trovati in ") + e.cartella;
    return e;
}

inline bool inCi()
{
    return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace provaimport

// Skips the test when the examples are missing, fails it instead under CI=true. Use at the
// top of a test body or SetUp.
#define RICHIEDI_ESEMPI_PUBBLICATI(esempi)                                                     \
    if (!(esempi).presenti()) {                                                                \
        if (provaimport::inCi())                                                               \
            FAIL() << (esempi).mancanza.toStdString();                                         \
        GTEST_SKIP() << (esempi).mancanza.toStdString();                                       \
    }
