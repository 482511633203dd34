/*
 * Checks which invoices StFatPas::PrepSql selects and in what order, by running the SQL it writes
 * against a few seeded rows. Each table case sets filters on a new StFatPas, and scelte() turns
 * the resulting recordset into a string of reference numbers, so one comparison covers both choice
 * and order. The last test expects a malformed year to raise an error while the SQL is being
 * prepared.
 */
#include "ProvaStampa.h"

#include "platform/vb/ErroreVb.h"

using namespace provastampa;

namespace {

class Selezione : public ProvaStampa {
protected:
    void SetUp() override
    {
        // Must come first: it also sets the user code PROVA, which the list rows below are matched
        // against.
        ProvaStampa::SetUp();
        // The reference numbers don't repeat across the years, so the number alone identifies a
        // row in the expected strings. Stampato covers null, both cases of S, and N; invoice 2 has
        // only surname and first name.
        const char* righe[] = {
            "2024, 1, NULL, '2024-03-10 18:30:00', '222', 'Zeta', NULL, NULL",
            "2024, 2, 's', '2024-03-11 08:00:00', '111', NULL, 'Bianchi', 'Anna'",
            "2024, 3, 'S', '2024-03-09 00:00:00', '333', 'Alfa', NULL, NULL",
            "2024, 4, 'N', '2024-03-12 00:00:00', '444', 'Beta', NULL, NULL",
            "2023, 5, NULL, '2023-12-30 10:00:00', '555', 'Gamma', NULL, NULL",
        };
        int file = 0;
        for (const char* r : righe)
            esegui(s("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, Stampato, DataRicSdi, CP_DA_IdFiscaleIVA_IdCodice, "
                     "CP_DA_Anagrafica_Denominazione, CP_DA_Anagrafica_Cognome, CP_DA_Anagrafica_Nome, NomeFile) VALUES (") +
                   s(r) + s(", 'f%1.xml')").arg(++file));
        // Only the first two rows match both user and program; the others differ in one of them,
        // so the list case must give 2,4.
        for (const char* r : {"'PROVA', 'PRG', 2024, 2", "'PROVA', 'PRG', 2024, 4", "'ALTRO', 'PRG', 2024, 1", "'PROVA', 'ALTRO', 2024, 3"})
            esegui(s("INSERT INTO DocDaElab (Utente, Programma, Anno, NumReg) VALUES (") + s(r) + s(")"));
    }

    // The reference numbers the selection picks, in its order.
    QString scelte(StFatPas& sel)
    {
        QString sql;
        sel.PrepSql(sql);
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(), sql, false, db::AccessoDati::Snapshot);
        // Declared after ad, so it is destroyed before the object it refers to.
        db::ChiusuraRecordset chiusura{ad, h};
        QStringList n;
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            n << ad.LeggiCampo(h, s("XmlNumRif")).toString();
        return n.join(u',');
    }
};

struct Caso {
    const char* descrizione;
    std::function<void(StFatPas&)> imposta;
    const char* attese;
};

TEST_F(Selezione, FiltriModiEOrdini)
{
    // An end date takes in its whole day: up to 10 March keeps invoice 1, received at 18:30, and
    // drops invoice 2 of the next morning. In supplier order "Bianchi Anna" stands in for the
    // missing company name, between Beta and Gamma, hence 3,4,2,5,1.
    const Caso casi[] = {
        {"nessun filtro", [](StFatPas&) {}, "1,2,3,4,5"},
        {"solo non stampate: Null e diverse da S in ogni forma", [](StFatPas& x) { x.obNonStamp = true; }, "1,4,5"},
        {"non stampate e date di ricezione", [](StFatPas& x) { x.obNonStamp = true; x.otDataRiceDa = vb::Date(2024, 1, 1); }, "1,4"},
        {"ricezione fino all'ultimo secondo del giorno", [](StFatPas& x) { x.otDataRiceA = vb::Date(2024, 3, 10); }, "1,3,5"},
        {"codice fiscale uguale alla partita iva: nessuna condizione",
         [](StFatPas& x) { x.osPartIva = s("111"); x.osCodFisc = s("111"); }, "2"},
        {"numeri 0 senza limite", [](StFatPas& x) { x.olNumRifDa = 0; x.olNumRifA = 3; }, "1,2,3"},
        {"anni di riferimento", [](StFatPas& x) { x.osAnnoRifDa = s("2024"); x.osAnnoRifA = s("2024"); }, "1,2,3,4"},
        {"una fattura: i filtri non contano",
         [](StFatPas& x) { x.obSelLocale = true; x.oiXMLAnno = 2024; x.olXMLNumRif = 3; x.obNonStamp = true; }, "3"},
        {"elenco: solo utente e programma, i filtri non contano",
         [](StFatPas& x) { x.obSelDaFile = true; x.osProgramma = s("PRG"); x.olNumRifA = 1; }, "2,4"},
        {"ordine per partita iva", [](StFatPas& x) { x.oiOrdine = 1; }, "2,1,3,4,5"},
        {"ordine per fornitore, cognome e nome senza denominazione", [](StFatPas& x) { x.oiOrdine = 2; }, "3,4,2,5,1"},
    };
    for (const Caso& c : casi) {
        StFatPas sel;
        c.imposta(sel);
        EXPECT_EQ(scelte(sel), s(c.attese)) << c.descrizione;
    }
}

TEST_F(Selezione, AnnoNonNumericoNonArrivaAllSql)
{
    StFatPas sel;
    // The second character is the letter O, not a zero.
    sel.osAnnoRifDa = s("2O24");
    QString sql;
    try {
        sel.PrepSql(sql);
        ADD_FAILURE() << "atteso l'errore 13";
    } catch (const vb::ErroreVb& e) {
        // 13 is Visual Basic's type mismatch error.
        EXPECT_EQ(e.numero(), 13);
    }
}

} // namespace
