/*
 * Gives the print tests a fixture in which a job runs against two fake printers and a recording
 * queue. SetUp installs both before it ties the job to its options, caller and font; TearDown
 * removes them, because they are installed outside the fixture object and would otherwise reach
 * the next test. A test that drives the job itself sets the options, then calls apri,
 * IniziaDocumento, scrivi and the closing calls in that order.
 */
#pragma once

#include "platform/print/CodaStampa.h"
#include "platform/print/MotoreStampa.h"
#include "platform/print/Stampanti.h"
#include "support/CodaStampaFinta.h"
#include "support/TestKit.h"

#include <QProcess>
#include <gtest/gtest.h>

// A job on fake printers and a recording queue, with the caller's flag visible to the test.
struct ChiamanteProva : stampa::ChiamanteStampa {
    // Starts at 1 so that a 0 read after a print shows that the job wrote it.
    std::int16_t flag = 1;
    std::int16_t oiStaAtt() const override { return flag; }
    void oiStaAtt(std::int16_t v) override { flag = v; }
};

class StampaProva : public ::testing::Test {
protected:
    void SetUp() override
    {
        registro = std::make_shared<stampa::RegistroStampantiFinto>(QList<stampa::CodaCups>{
            {QStringLiteral("Laser"), true, {QStringLiteral("Tray1/Cassetto 1"), QStringLiteral("Tray2/Cassetto 2")},
             {QStringLiteral("A4/A4"), QStringLiteral("A3/A3")}, 1},
            {QStringLiteral("Etichette"), false, {}, {QStringLiteral("Label/Etichetta")}, 1}});
        stampa::ImpostaRegistro(registro);
        coda = std::make_shared<testkit::CodaStampaFinta>();
        stampa::ImpostaCoda(coda);
        stampa::MotoreStampa::ConservaPagine(true);
        job.ogOpzSta = &opzioni;
        job.Chiamante = &chiamante;
        job.CartellaTemp = cartella.percorso() + QStringLiteral("/");
        job.AggiungiFont(stampa::DescrittoreFont(QFont(QStringLiteral("Arial"), 10)), QStringLiteral("Corpo"));
        job.SelezionaFont(QStringLiteral("Corpo"));
    }
    void TearDown() override
    {
        stampa::ImpostaRegistro(nullptr);
        stampa::ImpostaCoda(nullptr);
        stampa::MotoreStampa::ConservaPagine(false);
    }

    // The text of a PDF as pdftotext reads it (layout kept).
    static QString testoPdf(const QString& file)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        // A failed run, or one over 20 seconds, gives a text holding none of the expected strings,
        // so a search in it fails.
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return QStringLiteral("<pdftotext non disponibile>");
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    void scrivi(double y, const QString& testo)
    {
        job.XInizioCampo = 0;
        job.XFineCampo = 150;
        job.PosizioneY = float(y);
        job.StampaTesto(0, testo);
    }

    std::int16_t apri()
    {
        // 99 remains if ApriStampa leaves r alone, so a check for 0 cannot pass by accident.
        std::int16_t r = 99;
        job.ApriStampa(0, r);
        return r;
    }

    testkit::CartellaTemp cartella;
    std::shared_ptr<stampa::RegistroStampantiFinto> registro;
    std::shared_ptr<testkit::CodaStampaFinta> coda;
    // The job keeps plain pointers to opzioni and chiamante, so both are declared before it and
    // destroyed after it.
    stampa::OpzioniStampa opzioni;
    ChiamanteProva chiamante;
    stampa::MotoreStampa job;
};
