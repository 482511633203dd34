#include "posting/supporto/FatturaProva.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/vb/ErroreVb.h"
#include "posting/RigheLette.h"

using namespace provaposting;

namespace {

// The posting reads a column of the invoice's row tables only when its list declares it for that
// table: any other is refused (5), naming it, though the recordset holds it.
TEST(ColonneDichiarate, UnaColonnaDelleRigheNonDichiarataERifiutata)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    scriviConRata(a, 1);
    a.esegui("UPDATE FatXmlPag SET IBAN = 'IT60X0542811101000000123456', Banca = 'B1'");
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(a.conn(), a.id(), QString(), s("Select * from FatXmlPag"), false,
                                       db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    EXPECT_EQ(ContFatPas::LeggiRiga(ad, h, s("fatxmlpag"), s("iban")).toString(), s("IT60X0542811101000000123456"));
    EXPECT_EQ(ContFatPas::ValoreRiga(ad, h, s("FatXmlPag"), s("ImportoPagamento")).toCurrency(), vb::Currency(122));

    const std::pair<const char*, const char*> rifiutate[] = {{"FatXmlPag", "Banca"}, {"FatXmlDett", "IBAN"}};
    for (const auto& [tabella, colonna] : rifiutate) {
        SCOPED_TRACE(colonna);
        for (const auto& leggi : {&ContFatPas::LeggiRiga, &ContFatPas::ValoreRiga}) {
            try {
                leggi(ad, h, s(tabella), s(colonna));
                ADD_FAILURE() << "letta";
            } catch (const vb::ErroreVb& e) {
                EXPECT_EQ(e.numero(), 5);
                EXPECT_EQ(e.descrizione(), s("Colonna non dichiarata: %1.%2").arg(s(tabella), s(colonna)));
            }
        }
    }
}

} // namespace
