#pragma once

#include "import/TabelleFatXml.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"
#include "platform/vb/ErroreVb.h"
#include "platform/xml/XmlNode.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>
#include <functional>

namespace db {
class ConnessioneDb;
}

// What the import needs of the program around it: the connection and the company database,
// and the standard error box. Left unset, each member is the run's own: the shared connection
// and company database id that the start-up opened (ConnessioneDitta). Tests set their own.
// The invoices' lock rows are read by the program's lock module, on the run's company database:
// a load into a database of its own makes it the run's company (ConnessioneDitta::IdDb) first.
// The menu client is the program's (ggMenuClient, read through Parametri).
struct AmbienteImport {
    db::ConnessioneDb* connessione = nullptr;  // nullptr: the run's shared connection
    QString idDb;                              // empty: the run's company database
    // The standard error box (frmMsgCom.MsgErrfrm) for the routines that show their own
    // failure and go on (the deletion of a replaced document, the matchers), reached through
    // ContestoCaricamento::MostraErrore. The start-up installs the dialog; left empty, the
    // failure is shown nowhere and the caller's result still says it failed.
    std::function<void(const vb::ErroreVb&)> mostraErrore;

    db::ConnessioneDb& Connessione() const;
    QString IdDb() const;
    void MostraErrore(const vb::ErroreVb& errore) const;

    static AmbienteImport& Programma();
};

// Columns of CombinazioniIva: the VAT combinations met in the lines and cassa rows of one
// document (rate text, natura, pairing number, Assosoftware exemption code, the VAT code as
// resolved, with its default-pair mark, and "N" / "L" once a summary row took it).
enum ColonnaCombinazioneIva : int {
    CombAliquota = 0,
    CombNatura = 1,
    CombNumIvaDoppia = 2,
    CombAFEIvaEse = 3,
    CombCodice = 4,
    CombStato = 5,
};
using RigaCombinazioneIva = std::array<QString, 6>;

// The other-data kinds of FatXmlDatiGen (the index into TipiDatiGen).
inline constexpr int NumeroTipiDatiGen = 14;

// The one record of the document being loaded, shared by the load and every block reader and
// matcher: the load's parameters, the document and its key, the open recordsets, the counters,
// the values of the matched supplier, what the readers gather for the whole document and the
// values of the line being read.
//
// The context outlives a load: what a load leaves in it is seen by the next one until that
// load clears it (AzzeraPerDocumento and the clearings of the load's steps). The posting of a
// received invoice calls the supplier match outside any load and uses the supplier fields.
// One load runs at a time; the context is not re-entrant.
//
// Arrays numbered from 1 in the documents (IvaDef, CodiciAswDoc ...) keep index 0 unused so
// that the readers index them as the documents number them.
class ContestoCaricamento {
public:
    explicit ContestoCaricamento(AmbienteImport& ambiente = AmbienteImport::Programma());

    // The program-wide context: the loading form, the Hub download and the posting share it.
    static ContestoCaricamento& Programma();

    AmbienteImport* ambiente;

    // ---- parameters and arguments kept for the block readers (set per document) ----
    QString CodStatoDef;   // "Clienti" / "CodStatoDef": country of a supplier the load creates
    QString ContoPrior;    // "XML" / "ContoPrior", default "F": "F" the supplier's counter-account first
    bool RigaZeroDescr = true;  // Plimor / "RigaZeroDescr" is "S": a line without values is descriptive
    QString GruppoAcq, MastroAcq, ContoAcq;  // CauCon.GruppoAcq ...: default purchase account
    QString CausaleDef;    // the load's default causale
    std::array<QString, 4> IvaDef;      // [1..3] the three default VAT codes
    std::array<QString, 4> NaturaDef;   // [1..3] the natura each stands for
    std::array<QString, 4> FENaturaIvaDef;       // [1..3] natura of the default code (TabIva)
    std::array<vb::Currency, 4> AliquotaIvaDef;  // [1..3] its rate
    std::array<QString, 4> AFEIvaEseIvaDef;      // [1..3] its Assosoftware exemption code
    QString PercorsoFile;  // the path given to the load
    QString CartellaFile;  // its folder: attachments are written there
    QString NomeFileXml;   // its file name: NomeFile, the duplicate check, the messages

    // ---- the document and its key ----
    xml::XmlNode NodoHeader;  // FatturaElettronicaHeader
    xml::XmlNode NodoBody;    // FatturaElettronicaBody
    bool Semplificata = false;  // TD07, TD08, TD09
    vb::Date DataFattura;       // DatiGeneraliDocumento/Data of the body
    QString NumeroFattura;      // DatiGeneraliDocumento/Numero, empty when missing
    std::int16_t XmlAnno = 0;   // received-invoice key: year of DataFattura ...
    std::int32_t XmlNumRif = 0; // ... and number within the year
    // A credit note whose negative total was turned positive: lines, VAT rows and payments
    // turn their signs too.
    bool NotaCredInvertita = false;
    // The message of the load: the caller's text plus one line per problem, each line
    // starting with CR LF.
    QString Messaggio;

    // ---- recordsets: updatable, opened by the load on an empty selection ----
    QString RsTest;     // FatXmlTest: the header row being written
    QString RsDett;     // FatXmlDett
    QString RsIva;      // FatXmlIva
    QString RsPag;      // FatXmlPag
    QString RsDatiGen;  // FatXmlDatiGen
    db::AccessoDati AccessoXml;  // through which the load and the readers use these handles

    // The handle of a table's recordset.
    const QString& Recordset(TabelleFatXml::Tabella tabella) const;

    // The load keeps the five open from a committed document to the next: opening them costs
    // as much as a document's lookups. RiusaRecordset answers whether the handles above are
    // still those kept, open, and holding fewer than RigheTenute rows written through them
    // (each keeps its rows' keys); when not, the kept ones are closed and the load opens new
    // ones and keeps them (TieniRecordset). They are closed after a document not committed
    // (ChiudiRecordset, which closes the five above too) and when the database or its schema
    // changes (VerificaColonne).
    static constexpr long RigheTenute = 10000;
    bool RiusaRecordset();
    void TieniRecordset();
    void ChiudiRecordset();

    // ---- counters ----
    std::int32_t NumRigaDett = 0;  // last XmlRigDet of a line row
    std::int32_t NumRigaIva = 0;   // last XmlRigDet of a VAT summary row
    std::int16_t NumBloccoPag = 0; // current DatiPagamento block
    std::int16_t NumCondPag = 0;   // last NumCond, over the whole document
    std::array<std::int16_t, NumeroTipiDatiGen> NumEleDatiGen{};  // last XmlNumEle per kind

    // ---- the matched supplier (set by the supplier match) ----
    QString GruppoFor, MastroFor, ContoFor;                 // the supplier account
    QString GruppoContrFor, MastroContrFor, ContoContrFor;  // its default counter-account
    QString IvaFor, FENaturaFor;     // its VAT code and that code's natura ...
    vb::Currency AliquotaFor;        // ... and rate
    QString BancaFor, PagamentoFor;  // its bank and payment terms
    QString FETipPagFor, PagTipoFor, AFETipPagFor;  // payment types of its payment terms
    QString ContoPriorFor;           // its own counter-account priority
    // 0 not compared, 1 the document's payment mode equals FETipPagFor, -1 it differs.
    std::int16_t PagTipoConcorde = 0;
    // Why the match took no supplier, when it has a reason to tell ("Fornitore non assegnato: "
    // ...), without CR LF; empty otherwise. The load tells it on the document's line.
    QString SenzaFornitore;

    // ---- gathered by the block readers for the whole document ----
    std::array<QString, 4> CodiciAswDoc;  // [1..3] AswTipoDoc, AswCarDoc, AswTratFis
    QString AFETipPagDoc;        // the document's Assosoftware payment type
    QStringList AFETipPagRate;   // the same by instalment number, from index 0
    QString AbiPag, CabPag;      // bank coordinates kept for the header's bank
    QString ModalitaPagBanca;    // the payment mode that came with them
    QString Ufficio;             // office code, for FatXmlTest.Ufficio
    QString Ivata;               // "S" / "N", for FatXmlTest.Ivata
    bool ConNaturaN6 = false;    // a VAT summary row with values has a natura N6...
    bool ConAltreNature = false; // ... or another natura / a rate
    QString GruppoCassaPrev, MastroCassaPrev, ContoCassaPrev;  // account of the cassa previdenziale
    QVector<RigaCombinazioneIva> CombinazioniIva;  // from row 0, which stays empty

    // ---- the line in progress (cleared by the line reader at each line) ----
    QString ArticoloRiga;                      // article found for the line
    QString GruppoRiga, MastroRiga, ContoRiga; // the line's counter-account (article or expense)
    bool RigaConValori = true;                 // false: a descriptive line
    QString TipoRiga;                          // "DE", "ID" or a management code
    QString KitPadreFiglio;                    // "P" kit parent, "F" kit child
    std::int32_t KitRifRiga = 0;               // the line a kit child refers to
    QString SpesaTrasporto = QStringLiteral("N");  // "S" for a transport expense line
    QString SpesaBollo = QStringLiteral("N");      // "S" for a stamp duty line
    QString SpesaIncasso = QStringLiteral("N");    // "S" for a collection expense line
    QString TipoSpesaRiga;                     // expense type of the line
    std::int16_t NumIvaDoppia = 0;             // pairs the line with its VAT summary row
    QString SM_Percentuale;                    // discount / mark-up percentages of the line
    QString AliquotaIvaRiga;                   // VAT rate as written
    vb::Currency AliquotaRiga;                 // the same as an amount (-999: none stated)
    QString NaturaRiga;                        // natura of the line or cassa entry
    QString AFEIvaEseRiga;                     // Assosoftware exemption code of the line
    QString OmaggioAsw = QStringLiteral("N");  // free goods from the management data
    QString OmaggioDescr = QStringLiteral("N");  // free goods from the description

    // ---- the error box of the matchers ----
    // A routine that shows its own failure and goes on (the matchers, the deletion of a
    // replaced document) shows it here: the standard error box of the environment, or, while an
    // ErroriRinviati of this context lives, nothing yet.
    void MostraErrore(const vb::ErroreVb& errore);

    // While one lives, MostraErrore keeps the errors instead of showing them. The load holds
    // one over its transaction, where a box would keep what the transaction wrote (a company
    // file's write lock, the rows on the server) for as long as it shows, and tells them with
    // Mostra once the transaction has ended: in the order they came, each text once. Holds
    // nest (Mostra hands the errors to the hold around it); errors of a hold that ends without
    // Mostra are dropped.
    class ErroriRinviati {
    public:
        explicit ErroriRinviati(ContestoCaricamento& ctx);
        ~ErroriRinviati();
        ErroriRinviati(const ErroriRinviati&) = delete;
        ErroriRinviati& operator=(const ErroriRinviati&) = delete;

        void Mostra();
        // The errors kept so far, before Mostra.
        const QList<vb::ErroreVb>& Errori() const { return errori_; }

    private:
        ContestoCaricamento& ctx_;
        QList<vb::ErroreVb>* esterna_;
        QList<vb::ErroreVb> errori_;
        bool attiva_ = true;
    };

    // ---- clearings ----
    // Clears what the load clears for each document before it examines it (the parameters
    // are read again by the load itself): key, document nodes, counters, supplier values,
    // document-wide values, CombinazioniIva back to its single empty row, ArticoloRiga. The
    // column lists of the tables stay (VerificaColonne).
    void AzzeraPerDocumento();
    // The supplier values, as before a match.
    void AzzeraFornitore();
    // The line values, as the line reader resets them at the start of each line (also the
    // other-data counters of kinds 10, 11 and 12).
    void AzzeraValoriRiga();

    // ---- the columns of the five tables ----
    // Lower-case names of the columns of `tabella` that copy the document: the table's
    // columns minus its key, control and derived columns.
    const QSet<QString>& ColonneDocumento(TabelleFatXml::Tabella tabella);
    // True when `colonna`, in any case, is one of them.
    bool HaColonnaDocumento(TabelleFatXml::Tabella tabella, const QString& colonna);
    // True when the table has the column (older company databases lack some).
    bool HaColonna(TabelleFatXml::Tabella tabella, const QString& colonna);
    // Both are read from the company database once and kept for its connection: read again
    // when the load runs on another connection or database, or the schema has changed since
    // (VerificaColonne, which the load calls once per document).
    void VerificaColonne();

private:
    struct ColonneTabella {
        QSet<QString> documento;
        QSet<QString> tutte;
        // The readers name each column the same way at every document: the answer by the
        // name as written spares lowering it each time.
        QHash<QString, bool> documentoPerNome;
    };
    ColonneTabella& colonne(TabelleFatXml::Tabella tabella);

    void chiudiTenuti();

    QList<vb::ErroreVb>* erroriRinviati_ = nullptr;  // the innermost ErroriRinviati's, or none
    QStringList recordsetTenuti_;
    QHash<int, ColonneTabella> colonne_;
    const db::ConnessioneDb* colonneConnessione_ = nullptr;
    QString colonneIdDb_;
    long colonneVersione_ = -1;
};
