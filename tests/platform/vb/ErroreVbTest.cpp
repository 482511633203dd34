#include "platform/vb/ErroreVb.h"

#include <gtest/gtest.h>

TEST(ErroreVb, SollevaConLaDescrizioneUsuale)
{
    try {
        vb::SollevaErrore(3022, QStringLiteral("Prova"));
        FAIL();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 3022);
        EXPECT_EQ(e.sorgente(), QStringLiteral("Prova"));
        EXPECT_FALSE(e.descrizione().isEmpty());
    }
}
