#include "ProvaScheda.h"

using namespace provascheda;

namespace {

class Scheda : public ProvaScheda {};

TEST_F(Scheda, SiApreDalMenuEMostraUnaFattura)
{
    fattura(2024, 1, QStringLiteral(", DataRicSdi = '2024-03-02 10:11:12', Stampato = 's'"));
    riga(2024, 1, 1, QStringLiteral("Prima"));
    riga(2024, 1, 2, QStringLiteral("Seconda"));
    rata(2024, 1, 1, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Caption().startsWith(QStringLiteral("Gestione archivio trasferimento fatture elettroniche passive")));
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 0);
    EXPECT_EQ(f->txt(20).Text(), QStringLiteral("2024"));
    mostraFattura(*f, 2024, 1);
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 1);
    EXPECT_EQ(f->txt(40).Text(), QStringLiteral("N1"));
    EXPECT_EQ(f->txt(62).Text(), QStringLiteral("02/03/2024"));
    EXPECT_EQ(f->txt(64).Text(), QStringLiteral("10:11:12"));
    EXPECT_TRUE(f->Lab(70).Visible());
    EXPECT_FALSE(f->Lab(80).Visible());
    EXPECT_EQ(f->txt(120).Text(), QStringLiteral("40-01-0001"));
    EXPECT_EQ(f->Lab(30).Caption(), QStringLiteral("40-01-0001"));
    ASSERT_NE(f->DatDett->Recordset(), nullptr);
    EXPECT_EQ(f->DatDett->Recordset()->rowCount(), 2);
    testkit::fotografa(*f, QStringLiteral("frmFEPassTest.png"));
}

} // namespace
