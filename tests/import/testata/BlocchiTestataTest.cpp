/*
 * Feeds small hand-written fragments of an invoice header to the readers of TestataCedente and
 * TestataSoggetti, and compares the header columns they leave behind. Each test wraps its fragment
 * with blocco, runs one or more readers on the shared ctx and then checks columns by name through
 * verifica or colonna. In those checks "Null" means the column holds no value, while an empty
 * string means empty text was written, and much of what is tested rests on that difference. Input
 * that cannot be stored shows up in one of two ways: as lines added to ctx.Messaggio, or as a
 * vb::ErroreVb that stops the read.
 */
#include "import/testata/Supporto.h"

#include "import/TestataCedente.h"
#include "import/TestataSoggetti.h"
#include "platform/db/public/ErroriDb.h"

using provatestata::TestataInSospeso;

namespace {

// Stands between the lines of ctx.Messaggio, not after the last one.
const QString CrLf = QStringLiteral("\r\n");

using BlocchiTestata = TestataInSospeso;

// Two ways of reading a group are pinned here. A fixed read writes empty text for a missing child:
// ContattiTrasmittente with only Email gives Telefono "". A group copy touches only the children
// present: Contatti with only Email leaves Telefono and Fax Null.
TEST_F(BlocchiTestata, LettureFisseScrivonoTestiVuotiCopieDiGruppoSoloIFigliPresenti)
{
    TestataCedente::LeggiDatiTrasmissione(
        ctx, blocco(QStringLiteral("<DatiTrasmissione><ProgressivoInvio>7</ProgressivoInvio>"
                                   "<ContattiTrasmittente><Email>a@b.it</Email></ContattiTrasmittente>"
                                   "</DatiTrasmissione>")));
    TestataCedente::LeggiCedentePrestatore(
        ctx, blocco(QStringLiteral("<CedentePrestatore><DatiAnagrafici>"
                                   "<Anagrafica><Denominazione>Alfa</Denominazione></Anagrafica>"
                                   "</DatiAnagrafici><Contatti><Email>x@y.it</Email></Contatti></CedentePrestatore>")));
    // A fixed read fills in blanks only when its group exists: Anagrafica is there with
    // Denominazione alone, so its other four columns become "", while the absent IdFiscaleIVA
    // leaves its columns Null.
    verifica({
        {"DT_ProgressivoInvio", "7"},
        {"DT_ContattiTrasmittente_Email", "a@b.it"},
        {"DT_ContattiTrasmittente_Telefono", ""},
        {"DT_IdTrasmittente_IdPaese", "Null"},  // no IdTrasmittente: nothing written
        {"CP_DA_Anagrafica_Denominazione", "Alfa"},
        {"CP_DA_Anagrafica_Nome", ""},
        {"CP_DA_Anagrafica_Cognome", ""},
        {"CP_DA_Anagrafica_Titolo", ""},
        {"CP_DA_Anagrafica_CodEORI", ""},
        {"CP_DA_IdFiscaleIVA_IdCodice", "Null"},
        {"CP_Contatti_Email", "x@y.it"},
        {"CP_Contatti_Telefono", "Null"},
        {"CP_Contatti_Fax", "Null"},
    });
}

// In the simplified layout the supplier's data sit directly under CedentePrestatore, with no
// DatiAnagrafici, yet must reach the same CP_DA_ columns. A missing Denominazione stays Null here,
// unlike in the ordinary layout, where it would become "".
TEST_F(BlocchiTestata, LayoutSemplificatoDelCedenteEDateFuoriDaDatiAnagrafici)
{
    TestataCedente::LeggiCedentePrestatore(
        ctx, blocco(QStringLiteral("<CedentePrestatore>"
                                   "<IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>123</IdCodice></IdFiscaleIVA>"
                                   "<CodiceFiscale>CF1</CodiceFiscale><Nome>Ugo</Nome><Cognome>Neri</Cognome>"
                                   "<DataIscrizioneAlbo>2010-05-06</DataIscrizioneAlbo>"
                                   "<RappresentanteFiscale><IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>9</IdCodice>"
                                   "</IdFiscaleIVA><Denominazione>Rapp</Denominazione></RappresentanteFiscale>"
                                   "<RegimeFiscale>RF02</RegimeFiscale></CedentePrestatore>")));
    // The representative goes into a single column, its parts joined with no separator: "IT" + "9"
    // + "Rapp" gives "IT9Rapp". Its nested IdFiscaleIVA and Denominazione must not leak into the
    // supplier's own columns, which keep 123 and Null.
    verifica({
        {"CP_DA_IdFiscaleIVA_IdPaese", "IT"},
        {"CP_DA_IdFiscaleIVA_IdCodice", "123"},
        {"CP_DA_CodiceFiscale", "CF1"},
        {"CP_DA_Anagrafica_Nome", "Ugo"},
        {"CP_DA_Anagrafica_Cognome", "Neri"},
        {"CP_DA_Anagrafica_Denominazione", "Null"},
        {"CP_DA_DataIscrizioneAlbo", "2010-05-06"},
        {"CP_DA_RegimeFiscale", "RF02"},
        {"CP_RappresentanteFiscale", "IT9Rapp"},
    });
}

// An unreadable date or amount does not stop the read: its column ends up Null, a message line
// names that column, and the elements after it are still stored, as Ufficio shows by following the
// bad date.
TEST_F(BlocchiTestata, ValoriIllegibiliDiventanoNullConLaRigaDelMessaggio)
{
    // Text already present must survive, since the readers append to the message rather than
    // replace it.
    ctx.Messaggio = QStringLiteral("Prima");
    TestataCedente::LeggiCedentePrestatore(
        ctx, blocco(QStringLiteral("<CedentePrestatore><DatiAnagrafici><DataIscrizioneAlbo>ieri</DataIscrizioneAlbo>"
                                   "</DatiAnagrafici><IscrizioneREA><Ufficio>RM</Ufficio>"
                                   "<CapitaleSociale>abc</CapitaleSociale></IscrizioneREA></CedentePrestatore>")));
    verifica({{"CP_DA_DataIscrizioneAlbo", "Null"}, {"CP_REA_CapitaleSociale", "Null"}, {"CP_REA_Ufficio", "RM"}});
    // The whole text is compared, so the wording, the column names and the order count; the lines
    // follow the order of the elements in the fragment.
    EXPECT_EQ(ctx.Messaggio, QStringLiteral("Prima") + CrLf
                                 + QStringLiteral("Tag CP_DA_DataIscrizioneAlbo con data non valida") + CrLf
                                 + QStringLiteral("Tag CP_REA_CapitaleSociale con valore di tipo valuta non valida"));
}

TEST_F(BlocchiTestata, UnGruppoRipetutoScriveDueVolteEVinceIlSecondo)
{
    // The second Contatti has no Fax, so it overwrites Telefono (1 becomes 3) but leaves the Fax
    // value 2 from the first. The two groups end up merged child by child, not swapped as a whole.
    TestataCedente::LeggiCedentePrestatore(
        ctx, blocco(QStringLiteral("<CedentePrestatore><Contatti><Telefono>1</Telefono><Fax>2</Fax></Contatti>"
                                   "<Contatti><Telefono>3</Telefono></Contatti></CedentePrestatore>")));
    verifica({{"CP_Contatti_Telefono", "3"}, {"CP_Contatti_Fax", "2"}});
}

// Names count letter case: "sede" is no Sede group, and the table has no column for it.
TEST_F(BlocchiTestata, UnNomeFuoriStandardFermaLaLetturaNominandoLElemento)
{
    try {
        TestataCedente::LeggiCedentePrestatore(
            ctx, blocco(QStringLiteral("<CedentePrestatore><sede><Comune>Roma</Comune></sede></CedentePrestatore>")));
        // Reached only when the read returns normally, which would mean the unknown name had been
        // silently dropped.
        FAIL() << "nessun errore";
    } catch (const vb::ErroreVb& e) {
        // The name looked up is the CP_ prefix plus the element name as spelled in the XML, so the
        // error carries "CP_sede" and tells the user which element is at fault.
        EXPECT_EQ(e.numero(), db::errore::ElementoNonTrovato);
        EXPECT_TRUE(e.descrizione().contains(QStringLiteral("CP_sede"))) << e.descrizione().toStdString();
    }
    EXPECT_EQ(colonna(QStringLiteral("CP_Sede_Comune")), QStringLiteral("Null"));
}

TEST_F(BlocchiTestata, CessionarioOrdinario)
{
    // Comune and IdCodice each occur twice at different depths, with different values, so a mix-up
    // between the customer's own columns and the CC_SO_ or CC_RF_ ones would show.
    TestataSoggetti::LeggiCessionarioCommittente(
        ctx, blocco(QStringLiteral("<CessionarioCommittente><DatiAnagrafici>"
                                   "<IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>555</IdCodice></IdFiscaleIVA>"
                                   "<CodiceFiscale>CF5</CodiceFiscale>"
                                   "<Anagrafica><Denominazione>Beta</Denominazione></Anagrafica></DatiAnagrafici>"
                                   "<Sede><Indirizzo>Via A</Indirizzo><Comune>Roma</Comune></Sede>"
                                   "<StabileOrganizzazione><Comune>Bari</Comune></StabileOrganizzazione>"
                                   "<RappresentanteFiscale><IdFiscaleIVA><IdPaese>DE</IdPaese>"
                                   "<IdCodice>D1</IdCodice></IdFiscaleIVA><Nome>Hans</Nome></RappresentanteFiscale>"
                                   "</CessionarioCommittente>")));
    verifica({
        {"CC_DA_IdFiscaleIVA_IdPaese", "IT"},
        {"CC_DA_IdFiscaleIVA_IdCodice", "555"},
        {"CC_DA_CodiceFiscale", "CF5"},
        {"CC_DA_Anagrafica_Denominazione", "Beta"},
        {"CC_DA_Anagrafica_Nome", ""},
        {"CC_DA_Anagrafica_CodEORI", ""},
        {"CC_Sede_Indirizzo", "Via A"},
        {"CC_Sede_Comune", "Roma"},
        {"CC_Sede_CAP", "Null"},
        {"CC_SO_Comune", "Bari"},
        {"CC_RF_IdFiscaleIVA_IdPaese", "DE"},
        {"CC_RF_IdFiscaleIVA_IdCodice", "D1"},
        {"CC_RF_Nome", "Hans"},
        {"CC_RF_Denominazione", "Null"},
    });
}

// The simplified customer fills the same columns; its names are its own, never those of its
// fiscal representative.
TEST_F(BlocchiTestata, CessionarioSemplificato)
{
    // The customer has no Denominazione of its own while its representative does; a search that
    // went below the direct children would put "Rapp Spa" in the customer's column.
    TestataSoggetti::LeggiCessionarioCommittente(
        ctx, blocco(QStringLiteral("<CessionarioCommittente><IdentificativiFiscali>"
                                   "<IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>555</IdCodice></IdFiscaleIVA>"
                                   "<CodiceFiscale>CF5</CodiceFiscale></IdentificativiFiscali>"
                                   "<AltriDatiIdentificativi><Nome>Ada</Nome><Cognome>Blu</Cognome>"
                                   "<Sede><Comune>Roma</Comune></Sede>"
                                   "<StabileOrganizzazione><Comune>Bari</Comune></StabileOrganizzazione>"
                                   "<RappresentanteFiscale><Denominazione>Rapp Spa</Denominazione>"
                                   "</RappresentanteFiscale></AltriDatiIdentificativi></CessionarioCommittente>")));
    // Nome, Cognome and Denominazione are written even when missing, hence the "" for
    // Denominazione. Titolo and CodEORI are not touched in this layout and stay Null, whereas the
    // ordinary one writes CodEORI as "".
    verifica({
        {"CC_DA_IdFiscaleIVA_IdPaese", "IT"},
        {"CC_DA_IdFiscaleIVA_IdCodice", "555"},
        {"CC_DA_CodiceFiscale", "CF5"},
        {"CC_DA_Anagrafica_Nome", "Ada"},
        {"CC_DA_Anagrafica_Cognome", "Blu"},
        {"CC_DA_Anagrafica_Denominazione", ""},
        {"CC_DA_Anagrafica_Titolo", "Null"},
        {"CC_DA_Anagrafica_CodEORI", "Null"},
        {"CC_Sede_Comune", "Roma"},
        {"CC_SO_Comune", "Bari"},
        {"CC_RF_Denominazione", "Rapp Spa"},
    });
}

TEST_F(BlocchiTestata, IntermediarioEmittenteERappresentanteFiscale)
{
    // One arg call replaces every %1, so arg(1) yields code 1, CF1 and "Soggetto 1". The differing
    // numbers show which fragment reached which columns.
    const QString datiAnagrafici = QStringLiteral(
        "<DatiAnagrafici><IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>%1</IdCodice></IdFiscaleIVA>"
        "<CodiceFiscale>CF%1</CodiceFiscale><Anagrafica><Denominazione>Soggetto %1</Denominazione></Anagrafica>"
        "</DatiAnagrafici>");
    // The extra Altro element must be passed over without an error, unlike the unknown "sede" in
    // the supplier's block.
    TestataSoggetti::LeggiTerzoIntermediario(
        ctx, blocco(QStringLiteral("<TerzoIntermediarioOSoggettoEmittente>") + datiAnagrafici.arg(1)
                    + QStringLiteral("<Altro>x</Altro></TerzoIntermediarioOSoggettoEmittente>")));
    TestataSoggetti::LeggiRappresentanteFiscale(
        ctx, blocco(QStringLiteral("<RappresentanteFiscale>") + datiAnagrafici.arg(2)
                    + QStringLiteral("</RappresentanteFiscale>")));
    // This element holds its text directly, with no children, and its column has no prefix.
    TestataSoggetti::LeggiSoggettoEmittente(ctx, blocco(QStringLiteral("<SoggettoEmittente>TZ</SoggettoEmittente>")));
    verifica({
        {"TISE_DA_IdFiscaleIVA_IdPaese", "IT"},
        {"TISE_DA_IdFiscaleIVA_IdCodice", "1"},
        {"TISE_DA_CodiceFiscale", "CF1"},
        {"TISE_DA_Anagrafica_Denominazione", "Soggetto 1"},
        {"TISE_DA_Anagrafica_Nome", ""},
        {"TISE_DA_Anagrafica_Titolo", ""},
        {"RF_DA_IdFiscaleIVA_IdCodice", "2"},
        {"RF_DA_CodiceFiscale", "CF2"},
        {"RF_DA_Anagrafica_Denominazione", "Soggetto 2"},
        {"RF_DA_Anagrafica_Cognome", ""},
        {"SoggettoEmittente", "TZ"},
    });
}

// Without DatiAnagrafici even the fixed read of the names is skipped, so Denominazione must be
// Null and not "".
TEST_F(BlocchiTestata, RappresentanteSenzaDatiAnagraficiNonScriveNulla)
{
    TestataSoggetti::LeggiRappresentanteFiscale(
        ctx, blocco(QStringLiteral("<RappresentanteFiscale><Altro>x</Altro></RappresentanteFiscale>")));
    verifica({{"RF_DA_IdFiscaleIVA_IdPaese", "Null"}, {"RF_DA_Anagrafica_Denominazione", "Null"}});
}

} // namespace
