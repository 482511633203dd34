/*
 * Checks the functions of StFatPas that turn the fields of a received invoice into printed text,
 * without a database or a print run. The tests are tables of input beside expected output, walked
 * by a loop that adds input of the failing row to the message. The rows state exact spacing, so a
 * doubled blank in an expected text is part of the result. The supplier and customer blocks read
 * their fields through a callback, which a hash stands in for here.
 */
#include "ProvaPagina.h"

#include <QHash>

using provacont::s;

namespace {

TEST(StFatPasTabelle, SignificantDecimalsOfANumberText)
{
    // Trailing zeros don't count, so "12.500" gives 1 and "12.000" gives 0. A text without a
    // point, even an empty one, gives 2, while a bare point as in "12." gives 0.
    const struct { const char* testo; int decimali; } casi[] = {
        {"5", 2}, {"5.10", 1}, {"5.0", 0}, {"12.500", 1}, {"12.000", 0}, {"12.", 0}, {"0.125", 3}, {"", 2}, {"100.00", 0},
    };
    for (const auto& c : casi)
        EXPECT_EQ(StFatPas::XmlCalcNumDec(s(c.testo)), c.decimali) << c.testo;
}

TEST(StFatPasTabelle, DisplayOfANumberTextWithItalianSeparators)
{
    // With -1 the count comes from the text itself: "12" shows two decimals, "12.3456" four.
    // Surplus digits don't push the last one up: "-12.75" at one decimal is "-12,7" and "0.125" at
    // two is "0,12".
    const struct { const char* testo; int decimali; const char* atteso; } casi[] = {
        {"234.5", 2, "234,50"},   {"1234", 3, "1.234,000"}, {"12", -1, "12,00"},       {"12.3456", -1, "12,3456"},
        {"7.25", 0, "7"},         {"-0.5", 2, "-0,50"},     {"1234567", 0, "1.234.567"}, {"-12.75", 1, "-12,7"},
        {"10.5", -1, "10,5"},     {"0.125", 2, "0,12"},     {"1234567.8", 2, "1.234.567,80"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(StFatPas::XmlAllinStr(s(c.testo), std::int16_t(c.decimali)), s(c.atteso)) << c.testo << " " << c.decimali;
}

TEST(StFatPasTabelle, BankTextOfAnInstalment)
{
    // MP05, in either case, shows the IBAN and ignores the bank codes; MP01 does the reverse, so a
    // row with only an IBAN gives an empty text. The dash needs both codes, and with neither the
    // blank before the institute remains.
    const struct { const char* modalita, *iban, *abi, *cab, *istituto, *atteso; } casi[] = {
        {"MP05", "N", "A", "K", "I", "Iban: N I"},
        {"mp05", "N", "A", "K", "", "Iban: N"},
        {"MP01", "N", "A", "K", "I", "Banca A-K I"},
        {"MP01", "", "", "K", "", "Banca K"},
        {"MP01", "", "", "", "I", "Banca  I"},
        {"MP01", "N", "", "", "", ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(StFatPas::TestoBanca(s(c.modalita), s(c.iban), s(c.abi), s(c.cab), s(c.istituto)), s(c.atteso))
            << c.modalita << " " << c.abi << " " << c.cab << " " << c.istituto;
}

TEST(StFatPasTabelle, PaymentTypeTextSplitsIntoCodeAndDescription)
{
    // The last character is dropped, the four before it are the code and the trimmed rest is the
    // description: "ABCDEFGHIJ" loses J, then splits into ABCDE and FGHI.
    const struct { const char* testo, *codice, *descrizione; } casi[] = {
        {"ABCDEFGHIJ", "FGHI", "ABCDE"},
        {"ABCDE", "ABCD", ""},
        {" Bonifico  MP05X", "MP05", "Bonifico"},
        // Too short to split: the whole text, trimmed, is the code.
        {"ABC", "ABC", ""},
        {" AB ", "AB", ""},
        {"", "", ""},
    };
    for (const auto& c : casi) {
        // Both outputs start as "x", so one that the call leaves unwritten fails even where an
        // empty text is expected.
        QString codice = s("x"), descrizione = s("x");
        StFatPas::DividiTipoPag(s(c.testo), codice, descrizione);
        EXPECT_EQ(codice, s(c.codice)) << c.testo;
        EXPECT_EQ(descrizione, s(c.descrizione)) << c.testo;
    }
}

TEST(StFatPasTabelle, OtherDataTextsOfALine)
{
    const vb::Variant nulla = vb::Variant::Null();
    const vb::Variant data = vb::Date(2024, 3, 3);
    // Types match in any case, and Null leaves out its line. An unlisted type falls back to
    // "type:text" plus number and date. ASWRIFRIGA is dropped for "Riga sconto 10%" but printed
    // for "RIGA 3".
    const struct { const char* tipo, *testo; vb::Variant numero, data; const char* atteso; bool lordo; } casi[] = {
        {"AswSpSanit", "TK01", nulla, nulla, "Spese sanitarie: TK01", false},
        {"ASWLOTTSCA", "L1", 2.5, data, "Lotto:L1\r\nQuantità: 2,5\r\nData scadenza: 03/03/2024", false},
        {"AswLottSca", "L1", nulla, nulla, "Lotto:L1", false},
        {"AswSconMag", "x", 1, data, "", false},
        {"AswTRiga", "x", nulla, nulla, "", false},
        {"AswCodIVA", "x", nulla, nulla, "", false},
        {"AswRelStd", "x", nulla, nulla, "", false},
        {"AswSwHouse", "x", nulla, nulla, "", false},
        {"AswPrLordo", "", 60.5, nulla, "Prezzo lordo", true},
        {"AswTratSco", "10%", nulla, nulla, "Sconti di testata: 10%", false},
        {"AswTipoPag", "MP05", 2, nulla, "Scadenza 2: MP05", false},
        {"ASWRIFRIGA", "Riga sconto 10%", nulla, nulla, "", false},
        {"ASWRIFRIGA", "RIGA 3", nulla, nulla, "ASWRIFRIGA:RIGA 3", false},
        {"XYZ", "abc", 5, data, "XYZ:abc\r\nNumero: 5\r\nData: 03/03/2024", false},
        {"XYZ", "abc", 1234.5, nulla, "XYZ:abc\r\nNumero: 1.234,5", false},
    };
    for (const auto& c : casi) {
        // Starts as the opposite of the expected flag, so the call must set it to false as well as
        // to true.
        bool lordo = !c.lordo;
        EXPECT_EQ(StFatPas::TestoAltroDato(s(c.tipo), s(c.testo), c.numero, c.data, lordo), s(c.atteso)) << c.tipo;
        EXPECT_EQ(lordo, c.lordo) << c.tipo;
    }
}

TEST(StFatPasTabelle, SupplierBlockLines)
{
    struct Caso {
        QHash<QString, QString> campi;
        QStringList atteso;  // name, address, postcode line, phone, tax, e-mail, status, reference
    };
    // Tax codes that differ only in case, or are both empty, share the "C. F. e P.IVA" label; 123
    // against RSSMRA gives "P.IVA 123". Status codes also match in any case, and "SM" adds no
    // words. Empty parts keep their place in the list.
    const QList<Caso> casi = {
        {{{s("CP_DA_Anagrafica_Titolo"), s("Dott.")}, {s("CP_DA_Anagrafica_Nome"), s("Mario")},
          {s("CP_DA_Anagrafica_Cognome"), s("Rossi")}, {s("CP_Contatti_Telefono"), s("02 1234")},
          {s("CP_Contatti_Fax"), s("02 5678")}, {s("CP_DA_IdFiscaleIVA_IdCodice"), s("123")},
          {s("CP_DA_CodiceFiscale"), s("RSSMRA")}, {s("CP_REA_Ufficio"), s("MI")}, {s("CP_REA_NumeroREA"), s("456")},
          {s("CP_REA_SocioUnico"), s("su")}, {s("CP_REA_StatoLiquidazione"), s("ls")}},
         {s("Dott. Mario Rossi"), s(""), s(""), s("Tel. 02 1234 Fax02 5678"), s("P.IVA 123 R.E.A. MI 456"), s(""),
          s("Socio Unico In Liquidazione"), s("")}},
        {{{s("CP_DA_Anagrafica_Cognome"), s("Rossi")}, {s("CP_DA_IdFiscaleIVA_IdCodice"), s("abc")},
          {s("CP_DA_CodiceFiscale"), s("ABC")}, {s("CP_REA_StatoLiquidazione"), s("LS")},
          {s("CP_Contatti_Email"), s("a@b.it")}, {s("CP_Sede_Indirizzo"), s("Via Po")}, {s("CP_Sede_CAP"), s("10100")},
          {s("CP_Sede_Provincia"), s("TO")}},
         {s("Rossi"), s("Via Po"), s("10100  TO"), s("Tel.  Fax"), s("C. F. e P.IVA abc"), s("email: a@b.it"),
          s("In Liquidazione"), s("")}},
        {{{s("CP_DA_Anagrafica_Titolo"), s("Dott.")}, {s("CP_DA_Anagrafica_Cognome"), s("Rossi")},
          {s("CP_DA_Anagrafica_Denominazione"), s("")}, {s("CP_REA_SocioUnico"), s("SM")},
          {s("CP_RiferimentoAmministrazione"), s("R1")}},
         {s("Dott.  Rossi"), s(""), s(""), s("Tel.  Fax"), s("C. F. e P.IVA "), s(""), s(""), s("R1")}},
    };
    for (const Caso& c : casi) {
        // A field missing from the hash reads as an empty string, so rows list only the fields
        // they need.
        const QStringList righe = StFatPas::RigheFornitore([&](const char* campo) { return c.campi.value(s(campo)); });
        EXPECT_EQ(righe, c.atteso) << righe.join(s("|")).toStdString();
    }
    const QHash<QString, QString> cliente = {{s("CC_DA_Anagrafica_Denominazione"), s("BETA SPA")},
                                             {s("CC_Sede_Comune"), s("Roma")}, {s("Ufficio"), s(" Acquisti ")}};
    EXPECT_EQ(StFatPas::RigheCliente([&](const char* campo) { return cliente.value(s(campo)); }),
              (QStringList{s("BETA SPA"), s(""), s("Roma"), s("Acquisti")}));
}

} // namespace
