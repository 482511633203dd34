/*
 * Drives FrmParselStampa through one refused and one accepted print. A fake list plays the caller:
 * it owns the print engine and stores the font, orientation and columns it is handed, so the
 * outcome is read from its fields. Both forms are reached through Programma(), which is why the
 * test unloads them at the end.
 */
#include "printing/FrmParselStampa.h"

#include "common/StampaAttiva.h"
#include "platform/forms/runtime/Costanti.h"
#include "printing/FrmVStampa.h"
#include "support/FormsKit.h"

#include <gtest/gtest.h>

namespace {

struct ElencoFinto : ElencoStampabile {
    stampa::MotoreStampa job;
    int stampe = 0;
    std::int16_t orientamento = 0;
    QString colonne;
    QFont font;
    stampa::MotoreStampa& ogSta() override { return job; }
    void AvviaStampa(QFont& f, std::int16_t o, const QString& c) override
    {
        ++stampe;
        font = f;
        orientamento = o;
        colonne = c;
    }
};

TEST(FrmParselStampa, StampaConOrientamentoColonneEFinestreDelLavoro)
{
    FrmParselStampa& f = FrmParselStampa::Programma();
    ElencoFinto elenco;
    f.ogParsel(&elenco);
    testkit::mostra(f);
    EXPECT_EQ(f.labStaAttuale->Caption().left(18), QStringLiteral("Stampante attuale:"));
    testkit::fotografa(f, QStringLiteral("FrmParselStampa.png"));
    {
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        // A value of 1 plays a print already running: the click may only show the warning, and
        // stampe stays 0. It goes back to 0 so that the later click is accepted.
        StampaAttiva = 1;
        testkit::clic(*f.CmdStampa);
        StampaAttiva = 0;
        EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Si può lanciare solo una stampa alla volta")});
        EXPECT_EQ(elenco.stampe, 0);
    }
    // The option index is not the value passed on: with option 0 chosen in both groups the list
    // receives orientation 2 and columns "V".
    testkit::clic(f.OptOrientamento(0));
    testkit::clic(f.OptTipsta(0));
    testkit::clic(*f.CmdStampa);
    ASSERT_EQ(elenco.stampe, 1);
    EXPECT_EQ(elenco.orientamento, 2);
    EXPECT_EQ(elenco.colonne, QStringLiteral("V"));
    EXPECT_EQ(elenco.font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(elenco.font.pointSizeF(), 10);
    EXPECT_EQ(elenco.job.ofrmVStampa.get(), static_cast<stampa::FinestraAnteprima*>(&FrmVStampa::Programma()));
    EXPECT_EQ(elenco.job.ogOpzSta.data(), &f.Opzioni());
    // The engine is handed over: no second print until the engine sets itself again.
    EXPECT_EQ(f.ogParsel(), nullptr);
    EXPECT_FALSE(f.CmdStampa->Enabled());
    FrmVStampa::Programma().Unload();
    f.Unload();
}

} // namespace
