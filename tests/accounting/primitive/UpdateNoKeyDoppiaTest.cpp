/*
 * Checks how UpdateNoKeyDoppia saves a new record whose number may be taken: it raises the number
 * by one, tries again and hands back the number last tried. The fixture prepares pending headers
 * and occupies numbers with plain inserts, so collisions come from the table's real key.
 */
#include "Registrazioni.h"
#include "accounting/UtilCont.h"

using namespace provacont;

namespace {

class NumeroDoppio : public ::testing::Test {
protected:
    // A pending new holding header numbered `numero`.
    QString nuovaTestata(std::int32_t numero)
    {
        // The condition is never true: the recordset opens empty and serves only to add a record.
        h = ad.ApriRecordset(azienda.conn(), azienda.id(), h, s("Select * from MovPnTesFatt where 1 = 0"));
        ad.NuovoRecord(h);
        ad.ScriviCampo(h, s("Anno"), std::int16_t(2017));
        ad.ScriviCampo(h, s("NumReg"), numero);
        return h;
    }
    void occupa(int da, int a)
    {
        for (int n = da; n <= a; ++n)
            azienda.esegui(s("INSERT INTO MovPnTesFatt (Anno, NumReg) VALUES (2017, %1)").arg(n));
    }

    AziendaDemo azienda;
    db::AccessoDati ad;
    QString h;
    // Declared last so that it is destroyed first, while the accessor and the company still exist.
    db::ChiusuraRecordset chiusura{ad, h};
};

TEST_F(NumeroDoppio, KeepsAFreeNumberAndMovesPastTakenOnes)
{
    std::int32_t numero = 0;
    UtilCont::UpdateNoKeyDoppia(ad, nuovaTestata(3), s("NumReg"), numero);
    EXPECT_EQ(numero, 3);
    occupa(4, 6);
    UtilCont::UpdateNoKeyDoppia(ad, nuovaTestata(4), s("NumReg"), numero);
    EXPECT_EQ(numero, 7);
    EXPECT_EQ(azienda.conta(s("MovPnTesFatt"), s("NumReg = 7")), 1);
}

TEST_F(NumeroDoppio, GivesUpAfterTenRetriesAndNeverRetriesOtherErrors)
{
    // Eleven numbers are taken: the first attempt uses 5 and the ten retries 6 to 15, so 16,
    // though free, is never reached.
    occupa(5, 15);
    std::int32_t numero = 0;
    try {
        UtilCont::UpdateNoKeyDoppia(ad, nuovaTestata(5), s("NumReg"), numero);
        FAIL() << "nessun errore";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), testkit::NumeroChiaveDuplicata());
        EXPECT_EQ(e.sorgente(), s("UpdateNoKeyDoppia"));
    }
    EXPECT_EQ(numero, 15);
    EXPECT_EQ(ad.LeggiCampo(h, s("NumReg")).toLong(), 15);  // still pending with the last number

    nuovaTestata(50);
    ad.ScriviCampo(h, s("Anno"), vb::Variant::Null());  // a required column missing
    try {
        UtilCont::UpdateNoKeyDoppia(ad, h, s("NumReg"), numero);
        FAIL() << "nessun errore";
    } catch (const vb::ErroreVb& e) {
        EXPECT_NE(e.numero(), testkit::NumeroChiaveDuplicata());
        EXPECT_EQ(e.sorgente(), s("UpdateNoKeyDoppia"));
    }
    // Still the number first tried: raising it cannot cure a missing column, so no retry took
    // place.
    EXPECT_EQ(numero, 50);

}

} // namespace
