/*
 * Keeps the state that the steps of a document load share, and falls back to the run's own
 * connection and database id where the environment sets none. The five recordset handles can be
 * kept from one document to the next, and the list of kept ones decides whether they are reused or
 * closed. The column lists belong to one connection, database and schema version; when
 * VerificaColonne finds another, it drops the lists and the kept recordsets together. Errors pass
 * through a chain of holds, the innermost collecting them until it hands them outwards.
 */
#include "import/ContestoCaricamento.h"

#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/TableDef.h"
#include "platform/vb/ErroreVb.h"

#include <algorithm>
#include <utility>

AmbienteImport& AmbienteImport::Programma()
{
    static AmbienteImport ambiente;
    return ambiente;
}

db::ConnessioneDb& AmbienteImport::Connessione() const
{
    return connessione ? *connessione : ConnessioneDitta::ggConnessioneDb();
}

// The id and the connection fall back separately: setting one in the environment leaves the other
// at the run's own.
QString AmbienteImport::IdDb() const
{
    return idDb.isEmpty() ? ConnessioneDitta::IdDb() : idDb;
}

void AmbienteImport::MostraErrore(const vb::ErroreVb& errore) const
{
    // Calling an empty std::function throws, so an environment without a box must be tested for
    // first.
    if (mostraErrore)
        mostraErrore(errore);
}

ContestoCaricamento::ContestoCaricamento(AmbienteImport& amb) : ambiente(&amb)
{
    // Row 0 stays blank, so the first combination appended lands at index 1. AzzeraPerDocumento
    // must restore this same starting state.
    CombinazioniIva.append(RigaCombinazioneIva{});
    AFETipPagRate.append(QString());
}

ContestoCaricamento& ContestoCaricamento::Programma()
{
    static ContestoCaricamento contesto;
    return contesto;
}

void ContestoCaricamento::MostraErrore(const vb::ErroreVb& errore)
{
    if (erroriRinviati_)
        erroriRinviati_->append(errore);
    else
        ambiente->MostraErrore(errore);
}

ContestoCaricamento::ErroriRinviati::ErroriRinviati(ContestoCaricamento& ctx)
    : ctx_(ctx), esterna_(ctx.erroriRinviati_)
{
    // The previous hold is remembered before this one takes its place, so nested holds must end in
    // reverse order of their creation.
    ctx_.erroriRinviati_ = &errori_;
}

ContestoCaricamento::ErroriRinviati::~ErroriRinviati()
{
    // After Mostra the pointer is no longer this hold's to restore: writing it again could unhook
    // a hold opened since.
    if (attiva_)
        ctx_.erroriRinviati_ = esterna_;
}

void ContestoCaricamento::ErroriRinviati::Mostra()
{
    // Unhooked before the errors are told, otherwise MostraErrore would append them to this same
    // hold. With an outer hold they go there, without one to the box.
    if (attiva_)
        ctx_.erroriRinviati_ = esterna_;
    attiva_ = false;
    QList<vb::ErroreVb> detti;
    // Emptying the list makes a second call tell nothing.
    const QList<vb::ErroreVb> errori = std::exchange(errori_, {});
    for (const vb::ErroreVb& e : errori) {
        // Two errors are the same when number, description and source all match: A, B, A is told
        // as A, B.
        const bool giaDetto = std::any_of(detti.cbegin(), detti.cend(), [&e](const vb::ErroreVb& d) {
            return d.numero() == e.numero() && d.descrizione() == e.descrizione() && d.sorgente() == e.sorgente();
        });
        if (giaDetto)
            continue;
        detti.append(e);
        ctx_.MostraErrore(e);
    }
}

const QString& ContestoCaricamento::Recordset(TabelleFatXml::Tabella tabella) const
{
    using TabelleFatXml::Tabella;
    switch (tabella) {
    case Tabella::Test: return RsTest;
    case Tabella::Dett: return RsDett;
    case Tabella::Iva: return RsIva;
    case Tabella::Pag: return RsPag;
    case Tabella::DatiGen: return RsDatiGen;
    }
    return RsTest;
}

void ContestoCaricamento::AzzeraFornitore()
{
    // Only the matched supplier's values go; ContoPrior, a parameter of the load, stays.
    GruppoFor.clear();
    MastroFor.clear();
    ContoFor.clear();
    SenzaFornitore.clear();
    GruppoContrFor.clear();
    MastroContrFor.clear();
    ContoContrFor.clear();
    IvaFor.clear();
    FENaturaFor.clear();
    AliquotaFor = vb::Currency();
    BancaFor.clear();
    PagamentoFor.clear();
    FETipPagFor.clear();
    PagTipoFor.clear();
    AFETipPagFor.clear();
    ContoPriorFor.clear();
    PagTipoConcorde = 0;
}

void ContestoCaricamento::AzzeraPerDocumento()
{
    NodoHeader = xml::XmlNode();
    NodoBody = xml::XmlNode();
    Semplificata = false;
    DataFattura = vb::Date();
    NumeroFattura.clear();
    XmlAnno = 0;
    XmlNumRif = 0;
    NotaCredInvertita = false;

    NumRigaDett = 0;
    NumRigaIva = 0;
    NumBloccoPag = 0;
    NumCondPag = 0;
    NumEleDatiGen.fill(0);

    AzzeraFornitore();

    for (QString& codice : CodiciAswDoc)
        codice.clear();
    AFETipPagDoc.clear();
    // One blank entry for index 0, as the constructor leaves it.
    AFETipPagRate = QStringList{QString()};
    AbiPag.clear();
    CabPag.clear();
    ModalitaPagBanca.clear();
    Ufficio.clear();
    Ivata.clear();
    ConNaturaN6 = false;
    ConAltreNature = false;
    GruppoCassaPrev.clear();
    MastroCassaPrev.clear();
    ContoCassaPrev.clear();
    CombinazioniIva = QVector<RigaCombinazioneIva>{RigaCombinazioneIva{}};

    // The other line values keep what the last line left until AzzeraValoriRiga runs.
    ArticoloRiga.clear();
}

void ContestoCaricamento::AzzeraValoriRiga()
{
    // These three kinds count within a line; the other counters run on through the document.
    NumEleDatiGen[10] = 0;
    NumEleDatiGen[11] = 0;
    NumEleDatiGen[12] = 0;
    ArticoloRiga.clear();
    GruppoRiga.clear();
    MastroRiga.clear();
    ContoRiga.clear();
    TipoRiga.clear();
    KitPadreFiglio.clear();
    TipoSpesaRiga.clear();
    SM_Percentuale.clear();
    AliquotaIvaRiga.clear();
    NaturaRiga.clear();
    AFEIvaEseRiga.clear();
    KitRifRiga = 0;
    NumIvaDoppia = 0;
    // Zero is not the "none stated" mark, which is -999.
    AliquotaRiga = vb::Currency();
    SpesaTrasporto = QStringLiteral("N");
    SpesaBollo = QStringLiteral("N");
    SpesaIncasso = QStringLiteral("N");
    OmaggioAsw = QStringLiteral("N");
    OmaggioDescr = QStringLiteral("N");
    RigaConValori = true;
}

bool ContestoCaricamento::RiusaRecordset()
{
    if (recordsetTenuti_.isEmpty())
        return false;
    // Compared in the order TieniRecordset stores them: a handle replaced or blanked since then
    // ends the reuse.
    if (recordsetTenuti_ == QStringList{RsTest, RsDett, RsIva, RsPag, RsDatiGen}) {
        try {
            long righe = 0;
            for (const QString& rs : std::as_const(recordsetTenuti_))
                righe += AccessoXml.ContaRecord(rs);
            // The limit is on the five tables together: 9999 rows are still reused, 4000 lines
            // plus 6000 other rows are not.
            if (righe < RigheTenute)
                return true;
        } catch (const vb::ErroreVb&) {  // 3420: closed meanwhile (its database closed), opened again
        }
    }
    chiudiTenuti();
    return false;
}

void ContestoCaricamento::TieniRecordset()
{
    // Replaces the list without closing what it named, so earlier kept recordsets must be closed
    // first, as RiusaRecordset does when it answers false with a list present.
    recordsetTenuti_ = {RsTest, RsDett, RsIva, RsPag, RsDatiGen};
}

void ContestoCaricamento::ChiudiRecordset()
{
    chiudiTenuti();
    for (QString* rs : {&RsTest, &RsDett, &RsIva, &RsPag, &RsDatiGen}) {
        try {
            AccessoXml.ChiudiRecordset(*rs);
        } catch (const std::exception&) {  // a handle that will not close is dropped all the same
        }
        rs->clear();
    }
}

void ContestoCaricamento::chiudiTenuti()
{
    for (const QString& tenuto : std::as_const(recordsetTenuti_)) {
        try {
            AccessoXml.ChiudiRecordset(tenuto);
        } catch (const std::exception&) {  // a handle that will not close is dropped all the same
        }
        // Blanks whichever of the five names the closed recordset, so that none is left pointing
        // at it.
        for (QString* rs : {&RsTest, &RsDett, &RsIva, &RsPag, &RsDatiGen})
            if (*rs == tenuto)
                rs->clear();
    }
    recordsetTenuti_.clear();
}

void ContestoCaricamento::VerificaColonne()
{
    db::ConnessioneDb& connessione = ambiente->Connessione();
    const QString idDb = ambiente->IdDb();
    const long versione = connessione.DatabaseDao(idDb).VersioneSchema();
    // The connection is recognised by its address. When all three match, lists and kept recordsets
    // stay.
    if (&connessione == colonneConnessione_ && idDb == colonneIdDb_ && versione == colonneVersione_)
        return;
    // Recordsets laid out for another database or schema.
    chiudiTenuti();
    colonne_.clear();
    colonneConnessione_ = &connessione;
    colonneIdDb_ = idDb;
    colonneVersione_ = versione;
}

ContestoCaricamento::ColonneTabella& ContestoCaricamento::colonne(TabelleFatXml::Tabella tabella)
{
    // Bound to the connection the lists came from: a reader run outside a load checks here.
    if (&ambiente->Connessione() != colonneConnessione_ || ambiente->IdDb() != colonneIdDb_)
        VerificaColonne();
    const int chiave = int(tabella);
    auto it = colonne_.find(chiave);
    if (it == colonne_.end()) {
        ColonneTabella c;
        const QStringList documento =
            TabelleFatXml::ColonneDocumento(tabella, ambiente->Connessione(), ambiente->IdDb());
        c.documento = QSet<QString>(documento.begin(), documento.end());
        const db::TableDef definizione =
            ambiente->Connessione().DatabaseDao(ambiente->IdDb()).TableDefs(TabelleFatXml::Nome(tabella));
        for (const db::Field& campo : definizione.Fields())
            c.tutte.insert(campo.Name().toLower());
        // Stored only once both reads have succeeded, so an exception leaves no half-filled entry
        // behind.
        it = colonne_.insert(chiave, c);
    }
    return *it;
}

const QSet<QString>& ContestoCaricamento::ColonneDocumento(TabelleFatXml::Tabella tabella)
{
    return colonne(tabella).documento;
}

bool ContestoCaricamento::HaColonnaDocumento(TabelleFatXml::Tabella tabella, const QString& colonna)
{
    ColonneTabella& c = colonne(tabella);
    // Keyed by the spelling given: "Causale" and "CAUSALE" take two entries with the same answer.
    if (auto it = c.documentoPerNome.constFind(colonna); it != c.documentoPerNome.cend())
        return it.value();
    const bool presente = c.documento.contains(colonna.toLower());
    // Names come from the documents too (element names after a prefix): kept within a bound.
    constexpr qsizetype Massimo = 4096;
    // Emptying it loses no answer, since each can be worked out again from the column set.
    if (c.documentoPerNome.size() >= Massimo)
        c.documentoPerNome.clear();
    c.documentoPerNome.insert(colonna, presente);
    return presente;
}

bool ContestoCaricamento::HaColonna(TabelleFatXml::Tabella tabella, const QString& colonna)
{
    return colonne(tabella).tutte.contains(colonna.toLower());
}
