#include "import/CaricaXml.h"

#include "common/BloccoFattura.h"
#include "common/ComLock.h"
#include "common/SorgenteErrore.h"
#include "common/TestoXml.h"
#include "common/Transazioni.h"
#include "import/AllegatiXml.h"
#include "import/CausaleMonetaXml.h"
#include "import/ConversioniXml.h"
#include "import/DatiGenXml.h"
#include "import/DoppioniXml.h"
#include "import/EsitoCaricamento.h"
#include "import/FornitoreXml.h"
#include "import/IvaXml.h"
#include "import/LetturaBlocchi.h"
#include "import/PagamentiXml.h"
#include "import/RigheXml.h"
#include "import/TestataCedente.h"
#include "import/TestataSoggetti.h"
#include "import/TrasportoVeicoli.h"
#include "import/DatiGeneraliXml.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"
#include "platform/vb/Testo.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNodeList.h"
#include "shell/Parametri.h"

#include <QStringList>
#include <QTemporaryFile>
#include <QUuid>
#include <new>
#include <optional>
#include <utility>

namespace CaricaXml {

namespace {

using TabelleFatXml::Tabella;

const QString CrLf = QStringLiteral("\r\n");
const QString SezioneProgramma = QStringLiteral("Plimor");

const QString PrefissoConfermaSenzaRisposta = QStringLiteral(
    "La connessione con il server del database si è interrotta durante la conferma del caricamento: ");

// After the duplicate check, at most this many further numbers are tried.
constexpr int TentativiChiaveDoppia = 20;
// Lock waits for the year's numbering before the load gives up.
constexpr int AtteseNumerazione = 5;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

struct Argomenti {
    QString percorso;
    bool sovrascrivi = false;
    QString idHub;
    QString dataRicSdi;
    QString idSdi;
    QString causale;
    std::array<QString, 4> iva;
    std::array<QString, 4> natura;
    bool estraiAllegati = false;
    QString gruppoFor;
    QString mastroFor;
    bool creaFornitore = false;
};

// The year's numbering is held from the start of a document's transaction to its commit, so
// that stations loading at once never take the same number; on the file database the whole
// load then runs in one write transaction. A station that keeps it past the lock wait (a busy
// machine, a question on its screen) is waited for a few times more before the load gives up
// with 3260. Asked again while held, nothing happens.
void bloccaNumerazione(ContestoCaricamento& ctx, std::int16_t anno)
{
    for (int tentativo = 1;; ++tentativo) {
        try {
            ctx.ambiente->Connessione().BloccaProgressivo(ctx.ambiente->IdDb(), QStringLiteral("FatXmlTest"),
                                                          QStringLiteral("XmlNumRif"), {QString::number(anno)});
            return;
        } catch (const vb::ErroreVb& e) {
            if (e.numero() != db::errore::Bloccato || tentativo >= AtteseNumerazione)
                throw;
        }
    }
}

// The five recordsets and the transaction of one document. Whatever way the load leaves
// without committing (a refused commit included), the handles are closed and the transaction is
// rolled back; after a commit the context keeps the handles for the next document.
class Scrittura {
public:
    explicit Scrittura(ContestoCaricamento& ctx)
        : ctx_(ctx), transazione_(Transazioni::Operazioni(&ctx.ambiente->Connessione(), false, ctx.ambiente->IdDb()))
    {
    }
    Scrittura(const Scrittura&) = delete;
    Scrittura& operator=(const Scrittura&) = delete;
    ~Scrittura()
    {
        // The handles first: the guard, destroyed after, rolls back.
        if (avviata_ && !confermata_)
            ctx_.ChiudiRecordset();
    }

    void avvia()
    {
        transazione_.Avvia();
        avviata_ = true;
        bloccaNumerazione(ctx_, std::int16_t(ctx_.DataFattura.year()));
    }

    void apriRecordset()
    {
        if (ctx_.RiusaRecordset())
            return;
        db::ConnessioneDb& conn = ctx_.ambiente->Connessione();
        const QString id = ctx_.ambiente->IdDb();
        auto apri = [&](Tabella t) {
            return ctx_.AccessoXml.ApriRecordset(conn, id, QString(), TabelleFatXml::SelezioneVuota(t), false,
                                                db::AccessoDati::Dynaset);
        };
        ctx_.RsTest = apri(Tabella::Test);
        ctx_.RsDett = apri(Tabella::Dett);
        ctx_.RsDatiGen = apri(Tabella::DatiGen);
        ctx_.RsIva = apri(Tabella::Iva);
        ctx_.RsPag = apri(Tabella::Pag);
        ctx_.TieniRecordset();
    }

    // The invoice being replaced, held by a lock row of the load's own until the COMMIT.
    ComLock::RigaTenuta& tenuta() { return tenuta_; }

    void conferma()
    {
        ComLock::LasciaNellaTransazione(tenuta_);
        transazione_.Consolida();
        confermata_ = true;
    }

    // Raises the rollback's own error, as the routine that rolls back does.
    void annulla()
    {
        ctx_.ChiudiRecordset();
        avviata_ = false;
        if (const std::optional<vb::ErroreVb> e = transazione_.Annulla())
            throw *e;
    }

private:
    ContestoCaricamento& ctx_;
    // Every row of the load is its own new document's, inserted inside its transaction; its header
    // is completed under a scope of its own (completaTestata), a stored document deleted under
    // its own after its holder's check (DoppioniXml::CancellaFatturaXml).
    const db::ScritturaAmmessa ammessa_ = ScritturaDelCaricamento();
    db::GuardiaTransazione transazione_;
    bool avviata_ = false;
    bool confermata_ = false;
    ComLock::RigaTenuta tenuta_;
};

// "&#128;" (the euro's Windows-1252 code) made "&#8364;", byte by byte so that the text keeps
// the file's own encoding. False when the text holds none.
bool correggiEuro(QByteArray& dati)
{
    if (!dati.contains("&#128;"))
        return false;
    dati.replace("&#128;", "&#8364;");
    return true;
}

// The file read once, within the load's limit: its bytes, or the refusal (after "File: " +
// path). A file gone since it was chosen raises 53, the error of a missing file.
QString leggiFile(const QString& percorso, QByteArray& dati)
{
    vb::FileInLettura file = vb::FileInLettura::Leggi(percorso, DimensioneMassimaFile);
    switch (file.esito()) {
    case vb::FileInLettura::Esito::Letto:
        dati = file.dati();
        return QString();
    case vb::FileInLettura::Esito::Cartella:
        return QStringLiteral(" Il percorso indicato è una cartella, non un file: non caricato");
    // A pipe or a device would block the read or never end.
    case vb::FileInLettura::Esito::NonOrdinario:
        return QStringLiteral(" Il percorso indicato non è un file ordinario: non caricato");
    case vb::FileInLettura::Esito::NonLeggibile:
        return QStringLiteral(" File non leggibile (permessi insufficienti): non caricato");
    case vb::FileInLettura::Esito::DelDatabase:
        return QStringLiteral(" Il file appartiene al database aperto: non caricato");
    case vb::FileInLettura::Esito::TroppoGrande:
        return QStringLiteral(" File troppo grande (oltre 50 MB): non caricato");
    case vb::FileInLettura::Esito::ErroreLettura:
        vb::SollevaErrore(57, QStringLiteral("CaricaFileXml"), QStringLiteral("Errore di lettura del file: ") + percorso);
    case vb::FileInLettura::Esito::Mancante:
    case vb::FileInLettura::Esito::Aperto:
        break;
    }
    vb::SollevaErrore(53, QStringLiteral("CaricaFileXml"), QStringLiteral("File non trovato: ") + percorso);
}

enum class EsitoSalvataggio { Salvato, Saltato, Fallito };

class Caricamento {
public:
    Caricamento(ContestoCaricamento& ctx, const Argomenti& a) : ctx_(ctx), a_(a) {}

    bool esegui(QString& psMessaggio, QString& psPartitaIva, std::int32_t& plXmlNumRif, QString* psNota);

private:
    bool carica(QString& psMessaggio, QString& psPartitaIva, std::int32_t& plXmlNumRif, QString* psNota);
    static void annotaCaricato(QString& psMessaggio, QString* psNota, const QStringList& note);
    void leggiParametri();
    QString leggiDocumento();
    QString rigaDellEccezione() const;
    void preparaDocumento();
    QString trovaRadice();
    QString leggiDataNumero();
    void iniziaTestata();
    EsitoSalvataggio primoSalvataggio(Scrittura& scrittura);
    QString sostituzioneInAttesa(const vb::ErroreVb& e);
    void scriviColonneControllo();
    void leggiBlocchiTestata();
    void leggiBlocchiCorpo();
    void invertiNotaCredito();
    void scriviPrefisso();
    void cercaCausale();
    void completaTestata();
    void controllaDestinatario();

    vb::Variant campoTestata(const QString& colonna)
    {
        return ctx_.AccessoXml.LeggiCampo(ctx_.RsTest, colonna);
    }
    void scriviTestata(const QString& colonna, const vb::Variant& valore)
    {
        ctx_.AccessoXml.ScriviCampo(ctx_.RsTest, colonna, valore);
    }

    ContestoCaricamento& ctx_;
    const Argomenti& a_;
    xml::XmlDocument documento_;
    std::optional<QByteArray> letti_;  // the file's bytes as first read, the euro corrected
    QStringList identificativiDitta_;  // the company's VAT number and tax code, as given
    FornitoreXml::SceltaFornitore sceltaFornitore_;  // the user's choice, asked outside the transaction
};

// Nobody is asked anything while the transaction holds what it wrote (the company file's write
// lock, the rows on the server): the boxes of the matchers wait for its end, and a document whose
// supplier the user must choose among several accounts is given up at the match, rolled back,
// asked for with nothing held, and loaded again from the start, from the bytes read the first
// time, with the answer: the account chosen while it still fits, else none.
bool Caricamento::esegui(QString& psMessaggio, QString& psPartitaIva, std::int32_t& plXmlNumRif, QString* psNota)
{
    leggiParametri();
    ContestoCaricamento::ErroriRinviati errori(ctx_);
    sceltaFornitore_ = {};
    bool esito = carica(psMessaggio, psPartitaIva, plXmlNumRif, psNota);
    if (sceltaFornitore_.daChiedere) {
        FornitoreXml::ChiediSceltaFornitore(ctx_, sceltaFornitore_);
        leggiParametri();
        esito = carica(psMessaggio, psPartitaIva, plXmlNumRif, psNota);
    }
    try {
        errori.Mostra();
    } catch (...) {
        // A box that fails once the load has ended leaves its answer as it is, and says so.
        psMessaggio += rigaDellEccezione();
    }
    return esito;
}

bool Caricamento::carica(QString& psMessaggio, QString& psPartitaIva, std::int32_t& plXmlNumRif, QString* psNota)
{
    ctx_.Messaggio = psMessaggio;
    const QString messaggioIniziale = psMessaggio;

    try {
        ctx_.PercorsoFile = a_.percorso;
        ctx_.CartellaFile = ug().CartellaDi(a_.percorso);
        ctx_.NomeFileXml = ug().NomeFileDi(a_.percorso);

        const QString rifiuto = leggiDocumento();
        if (!rifiuto.isEmpty()) {
            psMessaggio = messaggioIniziale + CrLf + QStringLiteral("File: ") + a_.percorso + rifiuto;
            return false;
        }

        ctx_.VerificaColonne();
        // The attachments are written before the transaction and named after the commit, so
        // that no other station waits on them; a load known not to have committed leaves none.
        AllegatiXml::AllegatiDelCaricamento allegati(ctx_);
        if (a_.estraiAllegati)
            allegati.Prepara(ctx_.NodoBody);
        Scrittura scrittura(ctx_);
        scrittura.avvia();
        scrittura.apriRecordset();
        iniziaTestata();

        switch (primoSalvataggio(scrittura)) {
        case EsitoSalvataggio::Salvato:
            break;
        case EsitoSalvataggio::Saltato:
            psMessaggio = ctx_.Messaggio;
            return true;
        case EsitoSalvataggio::Fallito:
            psMessaggio = ctx_.Messaggio;
            return false;
        }

        leggiBlocchiTestata();
        if (sceltaFornitore_.daChiedere)
            return false;  // the guard rolls back: the caller asks, then loads again
        controllaDestinatario();
        leggiBlocchiCorpo();
        scriviPrefisso();
        cercaCausale();
        CausaleMonetaXml::CercaMonetaXml(ctx_);
        PagamentiXml::CercaBancaXml(ctx_);
        completaTestata();

        const QString partitaIva = campoTestata(QStringLiteral("CP_DA_IdFiscaleIVA_IdCodice")).toString();
        try {
            scrittura.conferma();
        } catch (const db::errore::ConsolidaSenzaRisposta&) {
            // The server may have kept the document: its attachments stay unless it is known not to.
            const std::optional<bool> caricato =
                EsitoCaricamento::CaricatoDopoConferma(ctx_, ctx_.XmlAnno, ctx_.XmlNumRif, ctx_.NomeFileXml);
            if (caricato.value_or(true))
                allegati.Nomina();
            if (!caricato.value_or(false)) {
                psMessaggio = ctx_.Messaggio + CrLf + PrefissoConfermaSenzaRisposta
                    + (!caricato ? QStringLiteral("non è noto se il documento sia stato caricato; gli allegati "
                                                  "estratti restano nella cartella del file. Quando il server sarà "
                                                  "di nuovo raggiungibile, controllare il documento prima di "
                                                  "caricarlo di nuovo.")
                                 : QStringLiteral("il documento non risulta caricato."));
                return false;
            }
            psMessaggio = ctx_.Messaggio;
            annotaCaricato(psMessaggio, psNota,
                           {ctx_.SenzaFornitore,
                            PrefissoConfermaSenzaRisposta + QStringLiteral("il documento risulta caricato.")});
            plXmlNumRif = ctx_.XmlNumRif;
            psPartitaIva = partitaIva;
            return true;
        }
        allegati.Nomina();
        plXmlNumRif = ctx_.XmlNumRif;
        psPartitaIva = partitaIva;
        psMessaggio = ctx_.Messaggio;
        annotaCaricato(psMessaggio, psNota, {ctx_.SenzaFornitore});
        return true;
    } catch (...) {
        // The guards have rolled back.
        psMessaggio = ctx_.Messaggio + rigaDellEccezione();
        return false;
    }
}

// What a loaded document's line says beside its number (the supplier it was loaded without, a
// COMMIT found stored after its answer was lost): in `psNota` when the caller lists the document
// among the loaded (VoceCaricata), else each as a line of the message.
void Caricamento::annotaCaricato(QString& psMessaggio, QString* psNota, const QStringList& note)
{
    for (const QString& nota : note) {
        if (nota.isEmpty())
            continue;
        if (!psNota)
            psMessaggio += CrLf + nota;
        else
            *psNota += (psNota->isEmpty() ? QString() : QStringLiteral("; ")) + nota;
    }
}

// The message line of the exception being handled: a run-time error as the program names it;
// any other after the file's name, so that the callers without a guard of their own (the Hub
// download) still get one line naming the file.
QString Caricamento::rigaDellEccezione() const
{
    try {
        throw;
    } catch (const vb::ErroreVb& e) {
        return CrLf + QStringLiteral("Errore(") + ug().NumeroInTesto(vb::Variant(e.numero())) + QStringLiteral("): ")
            + SorgenteErrore::DescrizioneConSorgente(e);
    } catch (const std::bad_alloc&) {
        return CrLf + QStringLiteral("Errore(7): ") + vb::DescrizioneErrore(7);
    } catch (const std::exception& e) {
        return CrLf + QStringLiteral("File: ") + a_.percorso + QStringLiteral(" Errore(51): ")
            + vb::ErroreDaEccezione(e).descrizione();
    } catch (...) {
        return CrLf + QStringLiteral("File: ") + a_.percorso + QStringLiteral(" Errore(51): ") + vb::DescrizioneErrore(51);
    }
}

// Step 1: the parameters and the per-document clearings. Errors of the menu reach the caller.
void Caricamento::leggiParametri()
{
    const QString vuoto;
    ctx_.CodStatoDef = Parametri::LeggiParPers(QStringLiteral("Clienti"), QStringLiteral("CodStatoDef"), vuoto).toString();
    ctx_.ContoPrior = Parametri::LeggiParPers(QStringLiteral("XML"), QStringLiteral("ContoPrior"), QStringLiteral("F")).toString();
    ctx_.RigaZeroDescr =
        Parametri::LeggiParPers(SezioneProgramma, QStringLiteral("RigaZeroDescr"), QStringLiteral("S")).toString().toUpper()
        == QLatin1String("S");
    ctx_.GruppoAcq = Parametri::LeggiParametro(QStringLiteral("CauCon.GruppoAcq")).toString();
    ctx_.MastroAcq = Parametri::LeggiParametro(QStringLiteral("CauCon.MastroAcq")).toString();
    ctx_.ContoAcq = Parametri::LeggiParametro(QStringLiteral("CauCon.ContoAcq")).toString();
    identificativiDitta_.clear();
    for (const char* chiave : {"Ditta.PartIva", "Ditta.CodFisc"}) {
        const QString valore = Parametri::LeggiParametro(QString::fromLatin1(chiave)).toString().trimmed().toUpper();
        if (!valore.isEmpty())
            identificativiDitta_ << valore;
    }
    ctx_.AzzeraPerDocumento();
}

// Steps 3 to 8: the DOM document, its checks, the invoice date and number. Answers the text of
// a refusal (after "File: " + path), empty when the document can be written.
QString Caricamento::leggiDocumento()
{
    // Read once: the euro's correction and the DOM work on the same bytes, and the load again
    // after the supplier's choice on those too, so that a file changed or gone in between cannot
    // give them different documents.
    if (!letti_) {
        QByteArray dati;
        const QString illeggibile = leggiFile(a_.percorso, dati);
        if (!illeggibile.isEmpty())
            return illeggibile;
        correggiEuro(dati);
        letti_ = std::move(dati);
    }
    documento_ = xml::XmlDocument::create();
    const bool letto = documento_.load(*letti_);

    preparaDocumento();
    // A file the parser refused says why; one that holds no XML at all is simply not an
    // invoice, and the search of the document element says so.
    if (!letto && !documento_.parseError().nonXml)
        return QLatin1Char(' ') + documento_.parseError().reason + QStringLiteral(": non caricato");
    QString rifiuto = trovaRadice();
    if (rifiuto.isEmpty())
        rifiuto = leggiDataNumero();
    if (rifiuto.isEmpty())
        rifiuto = AllegatiXml::ControllaNumeroAllegati(ctx_.NodoBody);
    return rifiuto;
}

// Steps 4 and 5: simplified invoice, the load's defaults and the default VAT pairs.
void Caricamento::preparaDocumento()
{
    ctx_.NumRigaDett = 0;
    ctx_.Semplificata = false;
    bool trovato = false;
    const xml::XmlNode tipo = TestoXml::TrovaNodoXml(
        documento_, QStringLiteral("FatturaElettronicaBody/DatiGenerali/DatiGeneraliDocumento/TipoDocumento"), 0, -1, 0,
        trovato);
    if (trovato) {
        const QString td = tipo.text().toUpper();
        ctx_.Semplificata = td == QLatin1String("TD07") || td == QLatin1String("TD08") || td == QLatin1String("TD09");
    }

    ctx_.CausaleDef = a_.causale;
    for (int i = 1; i <= 3; ++i) {
        ctx_.IvaDef[i] = a_.iva[i];
        ctx_.NaturaDef[i] = a_.natura[i];
        ctx_.FENaturaIvaDef[i].clear();
        ctx_.AliquotaIvaDef[i] = vb::Currency();
        ctx_.AFEIvaEseIvaDef[i].clear();
        if (!ug().EVuoto(ctx_.IvaDef[i], 8))
            IvaXml::LeggiIvaDefault(ctx_, ctx_.IvaDef[i], std::int16_t(i));
    }
    ctx_.NotaCredInvertita = false;
}

// Step 6: the document element (its name holding "FatturaElettronica", any case, a namespace
// prefix allowed), its header and its body.
QString Caricamento::trovaRadice()
{
    const QString nonFattura = QStringLiteral(" File non di tipo FatturaElettronica");
    xml::XmlNode radice;
    for (const xml::XmlNode& nodo : documento_.childNodes()) {
        if (nodo.nodeName().contains(QLatin1String("FatturaElettronica"), Qt::CaseInsensitive)) {
            radice = nodo;
            break;
        }
    }
    for (QString& codice : ctx_.CodiciAswDoc)
        codice.clear();
    if (radice.isNull())
        return nonFattura;

    int corpi = 0;
    for (const xml::XmlNode& nodo : radice.childNodes()) {
        const QString nome = nodo.nodeName();
        if (nome.contains(QLatin1String("FatturaElettronicaHeader"), Qt::CaseInsensitive)) {
            ctx_.NodoHeader = nodo;
        } else if (nome.contains(QLatin1String("FatturaElettronicaBody"), Qt::CaseInsensitive)) {
            ctx_.NodoBody = nodo;
            ++corpi;
        }
    }
    // A lot holds several invoices; loading one of them would silently lose the others.
    if (corpi > 1)
        return QStringLiteral(" File con ") + QString::number(corpi)
            + QStringLiteral(" fatture (lotto con più FatturaElettronicaBody): non caricato, caricare una fattura per file");
    return QString();
}

// Steps 7 and 8.
QString Caricamento::leggiDataNumero()
{
    bool trovato = false;
    const xml::XmlNode data =
        TestoXml::TrovaNodoXml(ctx_.NodoBody, QStringLiteral("DatiGenerali/DatiGeneraliDocumento/Data"), 0, -1, 0, trovato);
    if (!trovato)
        return QStringLiteral(" Manca la Data Fattura");
    const vb::Variant valore = ConversioniXml::LeggiDataTag(data, QStringLiteral("DGD_Data"), ctx_.Messaggio, true);
    ctx_.DataFattura = valore.IsNull() ? vb::Date::NessunaData() : valore.toDate();
    if (ctx_.DataFattura.year() == 100)
        return QStringLiteral(" Manca la Data Fattura");

    const xml::XmlNode numero =
        TestoXml::TrovaNodoXml(ctx_.NodoBody, QStringLiteral("DatiGenerali/DatiGeneraliDocumento/Numero"), 0, -1, 0, trovato);
    ctx_.NumeroFattura = trovato ? numero.text() : QString();
    return QString();
}

// Step 9: the new header row and its key.
void Caricamento::iniziaTestata()
{
    ctx_.AccessoXml.NuovoRecord(ctx_.RsTest);
    NuovoNumRifXml(ctx_);
    static const QString nulle[] = {
        QStringLiteral("CP_REA_CapitaleSociale"), QStringLiteral("DGD_DR_ImportoRitenuta"),
        QStringLiteral("DGD_DR_AliquotaRitenuta"), QStringLiteral("DGD_DB_ImportoBollo"),
        QStringLiteral("DGD_ImportoTotaleDocumento"), QStringLiteral("DGD_DT_NumeroColli"),
        QStringLiteral("DGD_DT_PesoLordo"), QStringLiteral("DGD_DT_PesoNetto")};
    for (const QString& colonna : nulle)
        scriviTestata(colonna, vb::Variant::Null());
    scriviTestata(QStringLiteral("NomeFile"), ctx_.NomeFileXml);
}

void Caricamento::scriviColonneControllo()
{
    scriviTestata(QStringLiteral("XmlAnno"), vb::Variant(ctx_.XmlAnno));
    scriviTestata(QStringLiteral("XmlNumRif"), vb::Variant(ctx_.XmlNumRif));
    if (!ug().EVuoto(a_.dataRicSdi, 8))
        scriviTestata(QStringLiteral("DataRicSdi"), ug().ValoreData(a_.dataRicSdi, true));
    if (!ug().EVuoto(a_.idSdi, 8))
        scriviTestata(QStringLiteral("identificativoSdi"), a_.idSdi);
    if (!ug().EVuoto(a_.idHub, 8))
        scriviTestata(QStringLiteral("FEIDHub"), a_.idHub);
    scriviTestata(QStringLiteral("Stampato"), QStringLiteral("N"));
    scriviTestata(QStringLiteral("Contabilizzato"), QStringLiteral("N"));
    // A form still showing the document this load replaces tells it by this value, even where the
    // new document's header is the same. A company the opening could not add the column to loads
    // without it (common/ColonneDitta.h; the card then writes no stored invoice).
    if (ctx_.HaColonna(Tabella::Test, TabelleFatXml::ColonnaIdCaricamento))
        scriviTestata(TabelleFatXml::ColonnaIdCaricamento, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// On the server, a header whose key waits for another transaction on the stored document (3260):
// when that is an earlier session of this program that may still commit under the invoice's lock
// (a COMMIT left without answer), a replacement's line says so, as the forms do, and the run goes
// on; empty otherwise (the error stands).
QString Caricamento::sostituzioneInAttesa(const vb::ErroreVb& e)
{
    if (!a_.sovrascrivi || e.numero() != db::errore::Bloccato || db::errore::FileOccupato(e))
        return QString();
    QString testoErrore;
    if (DoppioniXml::VerificaFileCaricato(ctx_, ctx_.NomeFileXml, a_.idHub, true, testoErrore) != QLatin1String("S"))
        return QString();
    ComLock::RigaTenuta tenuta;  // a row written here goes with the transaction the error rolls back
    const BloccoFattura::Verifica rifiuto = DoppioniXml::SostituzioneRifiutata(ctx_, ctx_.XmlAnno, ctx_.XmlNumRif, tenuta);
    return rifiuto.esito == BloccoFattura::Verifica::Esito::InVerifica ? rifiuto.riga : QString();
}

// Steps 10 and 11, with the duplicate-key retry: the first save meets a key, a file name or a
// Hub id already stored. The first such refusal runs the duplicate check; later ones only
// raise the number.
EsitoSalvataggio Caricamento::primoSalvataggio(Scrittura& scrittura)
{
    int tentativi = 0;
    for (;;) {
        scriviColonneControllo();
        try {
            ctx_.AccessoXml.AggiornaRecord(ctx_.RsTest);
            break;
        } catch (const vb::ErroreVb& e) {
            if (db::errore::ChiaveDoppia(e.numero())) {
                // the duplicate check below
            } else if (const QString inVerifica = sostituzioneInAttesa(e); !inVerifica.isEmpty()) {
                ctx_.Messaggio += CrLf + inVerifica;
                scrittura.annulla();
                return EsitoSalvataggio::Saltato;
            } else {
                throw;
            }
        }

        if (tentativi == 0) {
            QString testoErrore;
            const QString codice =
                DoppioniXml::VerificaFileCaricato(ctx_, ctx_.NomeFileXml, a_.idHub, a_.sovrascrivi, testoErrore);
            tentativi = 1;
            if (codice.isEmpty()) {
                ++ctx_.XmlNumRif;
                continue;
            }
            if (codice == QLatin1String("S")) {
                // Another hold keeps the stored invoice as it is, and the run goes on.
                const BloccoFattura::Verifica rifiuto =
                    DoppioniXml::SostituzioneRifiutata(ctx_, ctx_.XmlAnno, ctx_.XmlNumRif, scrittura.tenuta());
                if (rifiuto.esito != BloccoFattura::Verifica::Esito::Libera) {
                    ctx_.Messaggio += CrLf + rifiuto.riga;
                    scrittura.annulla();
                    return EsitoSalvataggio::Saltato;
                }
                // The earlier document goes; the new one takes its key (set by the check).
                if (DoppioniXml::CancellaFatturaXml(ctx_, ctx_.XmlAnno, ctx_.XmlNumRif, true))
                    continue;
                scrittura.annulla();
                ctx_.Messaggio += CrLf + DoppioniXml::RigaDoppione(codice, ctx_.NomeFileXml, a_.idHub);
                return EsitoSalvataggio::Fallito;
            }
            ctx_.Messaggio += CrLf + DoppioniXml::RigaDoppione(codice, ctx_.NomeFileXml, a_.idHub) + testoErrore;
            scrittura.annulla();
            // A check that failed is a database fault, not a file already loaded: the run stops.
            return codice == QLatin1String("E") ? EsitoSalvataggio::Fallito : EsitoSalvataggio::Saltato;
        }
        if (tentativi < TentativiChiaveDoppia) {
            ++tentativi;
            ++ctx_.XmlNumRif;
            continue;
        }
        scrittura.annulla();
        ctx_.Messaggio += QStringLiteral(" ") + QStringLiteral("Superati 20 tentativi di chiave doppia");
        return EsitoSalvataggio::Fallito;
    }

    ctx_.Ufficio.clear();
    ctx_.SpesaTrasporto = QStringLiteral("N");
    ctx_.SpesaBollo = QStringLiteral("N");
    ctx_.Ivata = QStringLiteral("N");
    ctx_.AccessoXml.VaiUltimoModificato(ctx_.RsTest);
    ctx_.AccessoXml.ModificaRecord(ctx_.RsTest);
    return EsitoSalvataggio::Salvato;
}

// Step 12: the header blocks in document order; the supplier match right after its block.
void Caricamento::leggiBlocchiTestata()
{
    for (const xml::XmlNode& blocco : LetturaBlocchi::FigliElemento(ctx_.NodoHeader)) {
        const QString nome = blocco.nodeName();
        if (nome == QLatin1String("DatiTrasmissione")) {
            TestataCedente::LeggiDatiTrasmissione(ctx_, blocco);
        } else if (nome == QLatin1String("CedentePrestatore")) {
            TestataCedente::LeggiCedentePrestatore(ctx_, blocco);
            FornitoreXml::CercaFornitoreXml(ctx_, a_.creaFornitore, a_.gruppoFor, a_.mastroFor, ctx_.AccessoXml,
                                            ctx_.RsTest, false, &sceltaFornitore_);
            if (sceltaFornitore_.daChiedere)
                return;
        } else if (nome == QLatin1String("CessionarioCommittente")) {
            TestataSoggetti::LeggiCessionarioCommittente(ctx_, blocco);
        } else if (nome == QLatin1String("TerzoIntermediarioOSoggettoEmittente")) {
            TestataSoggetti::LeggiTerzoIntermediario(ctx_, blocco);
        } else if (nome == QLatin1String("SoggettoEmittente")) {
            TestataSoggetti::LeggiSoggettoEmittente(ctx_, blocco);
        } else if (nome == QLatin1String("RappresentanteFiscale")) {
            TestataSoggetti::LeggiRappresentanteFiscale(ctx_, blocco);
        }
    }
}

// A document addressed to another company still loads, but the report says so: the customer
// gives identifiers and none of them is the company's VAT number or tax code.
void Caricamento::controllaDestinatario()
{
    const QString partitaIva = campoTestata(QStringLiteral("CC_DA_IdFiscaleIVA_IdCodice")).toString().trimmed();
    const QString codiceFiscale = campoTestata(QStringLiteral("CC_DA_CodiceFiscale")).toString().trimmed();
    if (identificativiDitta_.isEmpty() || (partitaIva.isEmpty() && codiceFiscale.isEmpty()))
        return;
    for (const QString& identificativo : {partitaIva, codiceFiscale}) {
        if (!identificativo.isEmpty() && identificativiDitta_.contains(identificativo.toUpper()))
            return;
    }
    ctx_.Messaggio += CrLf + QStringLiteral("File ") + ctx_.NomeFileXml
        + QStringLiteral(" intestato ad altra ditta: cessionario con P.Iva ") + partitaIva
        + QStringLiteral(" e Cod.Fisc. ") + codiceFiscale + QStringLiteral(" diversi da quelli della ditta");
}

// Step 13: the body blocks in document order. DatiGenerali comes before the lines and the
// payments, so the credit-note inversion is settled before they are read.
void Caricamento::leggiBlocchiCorpo()
{
    ctx_.NumBloccoPag = 0;
    ctx_.NumCondPag = 0;
    for (const xml::XmlNode& blocco : LetturaBlocchi::FigliElemento(ctx_.NodoBody)) {
        const QString nome = blocco.nodeName();
        if (nome == QLatin1String("DatiGenerali")) {
            DatiGeneraliXml::LeggiDatiGenerali(ctx_, blocco);
            invertiNotaCredito();
        } else if (nome == QLatin1String("DatiBeniServizi")) {
            RigheXml::LeggiDatiBeniServizi(ctx_, blocco);
        } else if (nome == QLatin1String("DatiVeicoli")) {
            TrasportoVeicoli::LeggiDatiVeicoli(ctx_, blocco);
        } else if (nome == QLatin1String("DatiPagamento")) {
            PagamentiXml::LeggiDatiPagamento(ctx_, blocco);
        } else if (nome == QLatin1String("Allegati")) {
            QString codiceTipo;
            QString codiceValore;
            DatiGenXml::ScriviDatiGen(ctx_, blocco, 9, 0, codiceTipo, codiceValore, a_.estraiAllegati);
        }
    }
}

// Step 14: a credit note with a negative total is stored positive, when the user asks.
void Caricamento::invertiNotaCredito()
{
    const QString inverti =
        Parametri::LeggiParPers(SezioneProgramma, QStringLiteral("InvNotaCredNeg"), QStringLiteral("N")).toString();
    if (inverti.toUpper() != QLatin1String("S"))
        return;
    const QString tipo = campoTestata(QStringLiteral("DGD_TipoDocumento")).toString();
    if (tipo != QLatin1String("TD08") && tipo != QLatin1String("TD04"))
        return;
    const vb::Variant totale = campoTestata(QStringLiteral("DGD_ImportoTotaleDocumento"));
    if (totale.IsNull() || totale.IsEmpty() || totale.toCurrency() >= vb::Currency())
        return;
    ctx_.NotaCredInvertita = true;
    scriviTestata(QStringLiteral("DGD_ImportoTotaleDocumento"), -totale.toCurrency());
}

// Step 15: "123/A" and "A/123" give the prefix A; "1/2" gives 2.
void Caricamento::scriviPrefisso()
{
    const QString numero = campoTestata(QStringLiteral("DGD_Numero")).toString();
    auto barra = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    if (numero.size() > 2 && barra(numero.at(numero.size() - 2)))
        scriviTestata(QStringLiteral("PreDoc"), numero.right(1));
    else if (numero.size() >= 2 && barra(numero.at(1)))
        scriviTestata(QStringLiteral("PreDoc"), numero.left(1));
}

// Step 16: a simplified document without a causale of its own type tries the ordinary one.
void Caricamento::cercaCausale()
{
    const QString tipo = campoTestata(QStringLiteral("DGD_TipoDocumento")).toString();
    if (CausaleMonetaXml::CercaCausaleXml(ctx_, tipo))
        return;
    if (tipo == QLatin1String("TD07"))
        CausaleMonetaXml::CercaCausaleXml(ctx_, QStringLiteral("TD01"));
    else if (tipo == QLatin1String("TD08"))
        CausaleMonetaXml::CercaCausaleXml(ctx_, QStringLiteral("TD04"));
    else if (tipo == QLatin1String("TD09"))
        CausaleMonetaXml::CercaCausaleXml(ctx_, QStringLiteral("TD05"));
}

// Step 18: the closing columns, then the header is saved.
void Caricamento::completaTestata()
{
    if (!(ctx_.AFETipPagDoc == ctx_.AFETipPagFor && ctx_.PagTipoConcorde < 0))
        scriviTestata(QStringLiteral("Pagamento"), ctx_.PagamentoFor);
    scriviTestata(QStringLiteral("Ufficio"), ctx_.Ufficio);
    scriviTestata(QStringLiteral("Ivata"), ctx_.Ivata);
    if (!ug().EVuoto(ctx_.GruppoCassaPrev, 8)) {
        scriviTestata(QStringLiteral("GruppoCassaPrev"), ctx_.GruppoCassaPrev);
        scriviTestata(QStringLiteral("MastroCassaPrev"), ctx_.MastroCassaPrev);
        scriviTestata(QStringLiteral("ContoCassaPrev"), ctx_.ContoCassaPrev);
    }
    const db::ScritturaAmmessa ammessa(db::Modifiche, {"FatXmlTest"},
                                       "the load's own new header, completed inside the load's transaction");
    ctx_.AccessoXml.AggiornaRecord(ctx_.RsTest);
}

} // namespace

bool CaricaFileXml(ContestoCaricamento& ctx, const QString& psPercorso, QString& psMessaggio, bool pbSovrascrivi,
                   const QString& psFEIDHub, const QString& psDataRicSdi, const QString& psIdSdi,
                   const QString& psCausale, const QString& psIva1, const QString& psNatura1, const QString& psIva2,
                   const QString& psNatura2, const QString& psIva3, const QString& psNatura3,
                   bool pbEstraiAllegati, const QString& psGruppoFor, const QString& psMastroFor,
                   bool pbCreaFornitore, QString& psPartitaIva, std::int32_t& plXmlNumRif, QString* psNota)
{
    Argomenti a;
    a.percorso = psPercorso;
    a.sovrascrivi = pbSovrascrivi;
    a.idHub = psFEIDHub;
    a.dataRicSdi = psDataRicSdi;
    a.idSdi = psIdSdi;
    a.causale = psCausale;
    a.iva = {QString(), psIva1, psIva2, psIva3};
    a.natura = {QString(), psNatura1, psNatura2, psNatura3};
    a.estraiAllegati = pbEstraiAllegati;
    a.gruppoFor = psGruppoFor;
    a.mastroFor = psMastroFor;
    a.creaFornitore = pbCreaFornitore;
    Caricamento caricamento(ctx, a);
    return caricamento.esegui(psMessaggio, psPartitaIva, plXmlNumRif, psNota);
}

bool CaricaFileXml(const QString& psPercorso, QString& psMessaggio, bool pbSovrascrivi, const QString& psFEIDHub,
                   const QString& psDataRicSdi, const QString& psIdSdi, const QString& psCausale,
                   const QString& psIva1, const QString& psNatura1, const QString& psIva2, const QString& psNatura2,
                   const QString& psIva3, const QString& psNatura3, bool pbEstraiAllegati,
                   const QString& psGruppoFor, const QString& psMastroFor, bool pbCreaFornitore,
                   QString& psPartitaIva, std::int32_t& plXmlNumRif, QString* psNota)
{
    return CaricaFileXml(ContestoCaricamento::Programma(), psPercorso, psMessaggio, pbSovrascrivi, psFEIDHub,
                         psDataRicSdi, psIdSdi, psCausale, psIva1, psNatura1, psIva2, psNatura2, psIva3, psNatura3,
                         pbEstraiAllegati, psGruppoFor, psMastroFor, pbCreaFornitore, psPartitaIva, plXmlNumRif,
                         psNota);
}

QString VoceCaricata(const QString& psPartitaIva, const QString& psDocumento, std::int32_t plXmlNumRif,
                     const QString& psNota)
{
    return CrLf + psPartitaIva + QStringLiteral(" - ") + psDocumento + QStringLiteral(" - ") + QString::number(plXmlNumRif)
        + (psNota.isEmpty() ? QString() : QStringLiteral(" (") + psNota + u')');
}

void NuovoNumRifXml(ContestoCaricamento& ctx)
{
    ctx.XmlAnno = std::int16_t(ctx.DataFattura.year());
    bloccaNumerazione(ctx, ctx.XmlAnno);
    db::AccessoDati accesso;
    const QString rs = accesso.ApriRecordset(
        ctx.ambiente->Connessione(), ctx.ambiente->IdDb(), QString(),
        QStringLiteral("Select max(XmlNumRif) as Ultimo from FatXmlTest") + QStringLiteral(" Where XmlAnno = ")
            + ug().FormattaSql(vb::Variant(ctx.XmlAnno), 2),
        false, db::AccessoDati::Snapshot);
    try {
        const vb::Variant ultimo = accesso.ValoreCampo(rs, QStringLiteral("Ultimo"));
        ctx.XmlNumRif = (ultimo.IsNull() || ultimo.IsEmpty() ? 0 : ultimo.toLong()) + 1;
    } catch (...) {
        accesso.ChiudiRecordset(rs);
        throw;
    }
    accesso.ChiudiRecordset(rs);
}

bool CorreggiEuroXml(const QString& psPercorso, QString& psCopia)
{
    QByteArray dati;
    const QString illeggibile = leggiFile(psPercorso, dati);
    if (!illeggibile.isEmpty())
        vb::SollevaErrore(53, QStringLiteral("CorreggiEuroXml"), QStringLiteral("File: ") + psPercorso + illeggibile);
    if (!correggiEuro(dati))
        return false;

    QTemporaryFile copia(ug().CartellaTemp() + QStringLiteral("fattura-euro-XXXXXX.xml"));
    copia.setAutoRemove(false);
    if (!copia.open() || copia.write(dati) != dati.size() || !copia.flush()) {
        copia.remove();
        vb::SollevaErrore(75, QStringLiteral("CorreggiEuroXml"),
                          QStringLiteral("Impossibile scrivere la copia corretta di ") + psPercorso);
    }
    psCopia = copia.fileName();
    copia.close();
    return true;
}

} // namespace CaricaXml
