/*
 * Turns the codes held by fields into descriptions and opens the modal list from which the user
 * picks a code. A lookup goes from the kind's name to its definition in RegistroTipi, then to a
 * query builder joined with the table's definition, then to leggiRiga, which returns the row as a
 * hash keyed by lower-case column name. The description and the caller's extra fields are taken
 * from that row. Inizializza has to run before a query, since it supplies the connection and
 * database id the queries share, along with the field colours.
 */
#include "platform/help/AiutoDecod.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/help/FinestraRicerca.h"
#include "platform/help/InterrogazioneAiuto.h"
#include "platform/help/ModelloRicerca.h"
#include "platform/help/OggettoAusiliario.h"
#include "platform/help/RegistroTipi.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>
#include <QFileInfo>

namespace help {

namespace {

const QString Sorgente = QStringLiteral("AiutoDecod");

bool vuoto(const QString& testo)
{
    return util::UtilGenerali::Globale().EVuoto(testo, 8);
}

std::int16_t intero(const vb::Variant& v)
{
    try {
        return v.IsNull() ? std::int16_t(0) : v.toInt();
    } catch (const vb::ErroreVb&) {
        // 13/6: an option that is no whole number counts as not set.
        return 0;
    }
}

bool vero(const vb::Variant& v)
{
    try {
        // Null and Empty are answered before toBool is tried, so a property that was never set
        // reads as False.
        return !v.IsNull() && !v.IsEmpty() && v.toBool();
    } catch (const vb::ErroreVb&) {
        // 13: a text that is no truth value counts as False.
        return false;
    }
}

// The field's error colour goes when its code is right (or empty).
void togliColoreErrore(forms::Control& campo, long coloreErrore, long coloreSfondo)
{
    try {
        // Only a field still showing the error colour is repainted, so a colour given to it for
        // another reason stays.
        if (campo.BackColor() == coloreErrore)
            campo.setBackColor(coloreSfondo);
    } catch (const vb::ErroreVb& e) {
        // 438: a control without a back colour is left as it is.
        if (e.numero() != 438)
            throw;
    }
}

void coloraErrore(forms::Control& campo, long coloreErrore)
{
    try {
        campo.setBackColor(coloreErrore);
    } catch (const vb::ErroreVb& e) {
        // 438: a control without a back colour is left as it is.
        if (e.numero() != 438)
            throw;
    }
}

// A picture named by an article: only its plain file name counts, inside the pictures' folder.
QString percorsoImmagine(const QString& cartella, const QString& nome)
{
    QString n = nome.trimmed();
    // Outside Windows QFileInfo does not take a backslash as a separator, so it is turned first:
    // "img\a.jpg" becomes "img/a.jpg" and leaves "a.jpg".
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    n = QFileInfo(n).fileName();
    // A name ending in a slash leaves no file name, and "." or ".." would name a folder; these
    // give no picture.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || cartella.trimmed().isEmpty())
        return QString();
    const QString percorso = QDir(cartella).filePath(n);
    return QFileInfo(percorso).isFile() ? percorso : QString();
}

} // namespace

AiutoDecod::AiutoDecod() : eventi_(std::make_unique<EventiAiuto>()) {}

AiutoDecod::~AiutoDecod()
{
    // The QPointer reads null if the form has already been destroyed elsewhere, so it is not
    // deleted twice. A loaded form leaves through Unload, one never loaded is deleted directly.
    if (formAiuto_) {
        if (formAiuto_->Caricata())
            formAiuto_->Unload();
        else
            delete formAiuto_.data();
    }
}

help::FormAiuto* AiutoDecod::FormAiuto()
{
    // Created at the first request, and again if the earlier form has been destroyed. ApriRicerca
    // tests formAiuto_ directly, so opening a list does not create the help form.
    if (!formAiuto_)
        formAiuto_ = new help::FormAiuto();
    return formAiuto_;
}

void AiutoDecod::Inizializza(forms::Form*& principale, menu::MenuClient*& menuClient, OggettoAusiliario*& ausiliario,
                             db::ConnessioneDb*& connessione, QString& idDb, db::Database& dbAzienda,
                             long& coloreSfondo, long& coloreErrore, QString& tipoImmagini, QString& formatoData)
{
    (void)principale;
    (void)menuClient;
    (void)dbAzienda;
    if (ausiliario)
        ausiliario->ImpostaAiuto(this);
    // Only the pointer is kept and this class does not delete it: the connection must outlive the
    // lookups.
    connessione_ = connessione;
    idDb_ = idDb;
    coloreSfondo_ = coloreSfondo;
    coloreErrore_ = coloreErrore;
    tipoImmagini_ = tipoImmagini;
    // A blank format leaves the one already held, dd/mm/yyyy at the start.
    if (!formatoData.trimmed().isEmpty())
        formatoData_ = formatoData;
    // The flag alone is not enough for a query: interrogazione tests the connection too, so a null
    // one still raises 91.
    inizializzato_ = true;
}

void AiutoDecod::ImpostaProprieta(const QString& nome, int tipo, const vb::Variant& valore)
{
    (void)tipo;
    // Setting a name again replaces its value; "MostraImg" and "mostraimg" share one entry.
    proprieta_.insert(nome.toLower(), valore);
}

vb::Variant AiutoDecod::LeggiProprieta(const QString& nome) const
{
    // A name never set gives a default Variant, not an error.
    return proprieta_.value(nome.toLower());
}

// Returns the registry's own definition by reference. For an unknown kind the event goes out and
// then error 5 is raised, so callers need no test for a missing definition.
const DefinizioneTipo& AiutoDecod::definizione(const QString& tipo, const QString& codice, bool soloDecodifica)
{
    if (const DefinizioneTipo* d = RegistroTipi::Trova(tipo))
        return *d;
    // A kind of its own: the program may decode it. This program has none and answers True.
    vb::Variant valore = codice;
    // The signal takes its last four arguments by non-const reference, hence the named variables.
    vb::Variant soloDecod = soloDecodifica;
    vb::Variant sqlNoFiltro;
    vb::Variant ritorno;
    emit eventi_->ClsPrepDecod(idDb_, tipo, codice, valore, soloDecod, sqlNoFiltro, ritorno);
    vb::SollevaErrore(5, Sorgente, QStringLiteral("Tipo di campo sconosciuto per la ricerca: ") + tipo);
}

InterrogazioneAiuto AiutoDecod::interrogazione(const DefinizioneTipo& def) const
{
    // Tested here because both the lists and the decodings pass through this method before they
    // use the connection.
    if (!inizializzato_ || !connessione_)
        vb::SollevaErrore(91, Sorgente);
    // The table's definition travels with the builder, so leggiRiga can walk the columns through
    // Tabella().
    return InterrogazioneAiuto(def, db::Database(idDb_).TableDefs(def.tabella));
}

// Reads only the record on which the snapshot opens, without moving further. An empty hash is the
// sign of an unknown code that both decoding methods test.
QHash<QString, vb::Variant> AiutoDecod::leggiRiga(const InterrogazioneAiuto& q, const QString& codice,
                                                  const OpzioneAiuto& opzione, const QString& filtro) const
{
    QHash<QString, vb::Variant> riga;
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(*connessione_, idDb_, QString(), q.SqlDecodifica(codice, opzione, filtro),
                                       false, db::AccessoDati::Snapshot);
    // Declared after `ad` so that it is destroyed before it, on the early return and on an
    // exception as well.
    db::ChiusuraRecordset chiusura{ad, h};
    if (ad.NessunRecord(h))
        return riga;
    // The table's columns, as "SELECT *" reads them: a grid model asked for here would live on
    // until the event loop returns, one per decoding of a long print.
    for (const db::Field& campo : q.Tabella().Fields())
        riga.insert(campo.Name().toLower(), ad.LeggiCampo(h, campo.Name()));
    return riga;
}

long AiutoDecod::contaRighe(const InterrogazioneAiuto& q, const QString& condizione) const
{
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(*connessione_, idDb_, QString(), q.SqlConteggio(condizione), false,
                                       db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    // The statement from SqlConteggio has to name its count "Righe", the column read here.
    return ad.LeggiCampo(h, QStringLiteral("Righe")).toLong();
}

QString AiutoDecod::valoreColonna(const QHash<QString, vb::Variant>& riga, const QString& colonna) const
{
    // A table prefix is cut at the first dot and the rest put in lower case, to match the keys
    // leggiRiga writes: "T.Nome" is looked up as "nome". A missing column is an error, while a
    // Null value is just an empty text.
    QString nome = colonna.trimmed();
    const int punto = nome.indexOf(QLatin1Char('.'));
    if (punto >= 0)
        nome = nome.mid(punto + 1);
    const auto it = riga.constFind(nome.toLower());
    if (it == riga.cend())
        vb::SollevaErrore(3265, Sorgente);
    return it->IsNull() ? QString() : it->toString();
}

// Works in place: `campi` comes in holding column names and leaves holding values, so a caller
// must put the names back before using it for another lookup.
void AiutoDecod::riempiCampi(vb::Variant& campi, const QHash<QString, vb::Variant>* riga) const
{
    auto valore = [riga](const vb::Variant& nome) -> vb::Variant {
        // A null `riga` means that there is no row: each name becomes Empty without being checked
        // against the table.
        if (nome.IsNull() || nome.IsEmpty() || !riga)
            return {};
        QString n = nome.toString().trimmed();
        const int punto = n.indexOf(QLatin1Char('.'));
        if (punto >= 0)
            n = n.mid(punto + 1);
        if (n.isEmpty())
            return {};
        const auto it = riga->constFind(n.toLower());
        if (it == riga->cend())
            vb::SollevaErrore(3265, Sorgente);
        // A Null column is passed on as Null here, whereas valoreColonna turns it into an empty
        // text.
        return *it;
    };
    if (campi.IsArray()) {
        vb::Variant::Array valori = campi.toArray();
        // Elements are replaced one by one in their own positions; a blank name in the array gives
        // Empty and does not shift the others.
        for (vb::Variant& v : valori)
            v = valore(v);
        campi = valori;
    } else if (campi.tipo() == vb::TipoVar::String && !campi.toString().trimmed().isEmpty()) {
        // A single name is replaced only when it is a non-blank string; an Empty `campi`, from a
        // caller that wants no fields, is left alone.
        campi = valore(campi);
    }
}

vb::Variant AiutoDecod::ApriRicerca(const QString& tipo, forms::Control& codice, forms::Control& descrizione,
                                    int codiceTasto, forms::Form* sopra, const OpzioneAiuto& opzione, int& scelto,
                                    int flagRicerca, const QString& colonne, const QString& filtro)
{
    (void)flagRicerca;
    // Tested before anything is reset: with Enter (13) the answer is Empty, and `scelto` and the
    // results of the last lookup stay as they were.
    if (codiceTasto >= 0 && (codiceTasto < forms::vbKeyF2 || codiceTasto > forms::vbKeyF12))
        return {};
    scelto = 0;
    // The previous results are wiped before the steps that can fail or be cancelled, so an old
    // cell or row cannot be taken for the new choice.
    ricerca_.setOvLeggiPar(QStringLiteral("RetField"), QString());
    ricerca_.setOvLeggiPar(QStringLiteral("Text"), QString());
    ricerca_.ImpostaRigaScelta({});

    const QString testoCampo = codice.ProprietaPredefinita().toString().trimmed();
    const DefinizioneTipo& def = definizione(tipo, testoCampo, false);
    const InterrogazioneAiuto q = interrogazione(def);

    QStringList elenco = q.ColonneDaElenco(colonne);
    // When the caller's list yields no column, the kind's default columns go through the same
    // check.
    if (elenco.isEmpty())
        elenco = q.ColonneDaElenco(def.colonnePredefinite.join(QLatin1Char(',')));
    QStringList intestazioni;
    for (const QString& c : elenco)
        intestazioni.append(opzioni_.IntestazioneColonna(c));

    // F2/F3 show the whole list on the field's code; the other keys and the lookup after a code
    // that does not exist search for the field's text.
    const bool ritornaSeVuoto = intero(ricerca_.ovLeggiPar(QStringLiteral("RetZeroRec"))) == 1;
    // F2 and F3 give false unless "RetZeroRec" is 1; F4 (115) or -1 gives true.
    const bool cercaTesto = ritornaSeVuoto || codiceTasto < 0 || codiceTasto > forms::vbKeyF3;
    const QString base = q.CondizioneBase(opzione, filtro);
    if (ritornaSeVuoto) {
        // Asked after a code that does not exist: F2 looks for codes beginning with the text,
        // F3 for descriptions holding it; none found answers 1, so the caller tries the other.
        const auto dove = codiceTasto == forms::vbKeyF2   ? InterrogazioneAiuto::Ricerca::Codice
                          : codiceTasto == forms::vbKeyF3 ? InterrogazioneAiuto::Ricerca::Descrizione
                                                          : InterrogazioneAiuto::Ricerca::Tutto;
        const QString ricerca = q.CondizioneRicerca(testoCampo, elenco, dove);
        // With one condition empty, the plain join is just the other one. No brackets are added
        // around either part, so each must already hold together when joined by AND.
        if (contaRighe(q, ricerca.isEmpty() || base.isEmpty() ? base + ricerca : base + QStringLiteral(" AND ") + ricerca) == 0) {
            descrizione.setProprietaPredefinita(Inesistente);
            // The answer 1 differs from 0, a list left without a choice; `scelto` stays 0 in both
            // cases.
            return std::int16_t(1);
        }
    }
    // Held by the unique_ptr until release() hands it to the window, so an error in the steps
    // between frees the model.
    auto modello = std::make_unique<ModelloRicerca>(*connessione_, idDb_, q, elenco, intestazioni, base, formatoData_);
    modello->Apri(cercaTesto ? testoCampo : QString(), codiceTasto == forms::vbKeyF3 ? 1 : 0, false);

    FinestraRicerca::Immagine immagine;
    // The picture needs both a switch, from the named property or from the lookup parameter, and a
    // column name that is not empty after NomeColonna.
    const QString colonnaImmagine = q.NomeColonna(LeggiProprieta(QStringLiteral("NomeColImg")).toString());
    if ((vero(LeggiProprieta(QStringLiteral("MostraImg"))) || vero(ricerca_.ovLeggiPar(QStringLiteral("MostraImg"))))
        && !colonnaImmagine.isEmpty()) {
        immagine.mostra = true;
        immagine.dove = LeggiProprieta(QStringLiteral("DoveMostraImg")).toString().trimmed().toUpper();
        // A position other than A, B or S, the empty one included, takes the right margin; the
        // window likewise puts such a picture on the right.
        const QString margine = immagine.dove == QLatin1String("A")   ? QStringLiteral("MargSopra")
                                : immagine.dove == QLatin1String("B") ? QStringLiteral("MargSotto")
                                : immagine.dove == QLatin1String("S") ? QStringLiteral("MargSin")
                                                                      : QStringLiteral("MargDestra");
        // An option that is unset or not a number reads as 0 and so becomes 1500 twips, 100 pixels
        // at 96 dpi.
        immagine.spazio = std::max<int>(intero(ricerca_.ogParsel().ovLeggiPar(margine)), 1500);
        immagine.dimensioniReali = vero(LeggiProprieta(QStringLiteral("ImgDimReali")));
        const QString cartella = LeggiProprieta(QStringLiteral("DirImgArt")).toString();
        // The query, option, filter and folder are captured by value, so the window's callback
        // does not depend on this method's locals. Each call runs a query for the row's code.
        immagine.percorso = [this, q, opzione, filtro, colonnaImmagine, cartella](const QString& c) {
            const QHash<QString, vb::Variant> riga = leggiRiga(q, c, opzione, filtro);
            return percorsoImmagine(cartella, riga.value(colonnaImmagine.toLower()).toString());
        };
    }

    auto* finestra = new FinestraRicerca(QStringLiteral("Ricerca - ") + def.titolo, modello.release(), testoCampo,
                                         opzioni_.olColBackOk(), immagine);
    // Loading and showing the window run event handlers that may destroy it; the guard then reads
    // null, and it is tested before each further use.
    QPointer<FinestraRicerca> guardia(finestra);
    // The screen factor of the help lists (set on the help form at start-up) sizes the window.
    if (formAiuto_ && formAiuto_->odRisVid > 0 && formAiuto_->odRisVid != 1) {
        // Done before Load and PosizionaSopra, so the window is centred by its final size: a
        // factor of 1.25 turns a width of 9600 into 12000.
        finestra->setWidth(finestra->Width() * formAiuto_->odRisVid);
        finestra->setHeight(finestra->Height() * formAiuto_->odRisVid);
    }
    finestra->Load();
    if (guardia)
        finestra->PosizionaSopra(sopra);
    // Ok and Annulla only hide the window, which ends the modal wait and leaves the object there
    // to be asked for its choice.
    if (guardia)
        finestra->Show(forms::vbModal);
    if (!guardia || !guardia->Caricata())
        return std::int16_t(0);  // closed without a choice

    // The choice is copied into locals before Unload, because the window and the model it owns are
    // not to be used after that.
    bool sceltaFatta = finestra->Scelto();
    QString codiceScelto, descrizioneScelta, colonnaScelta, testoScelto;
    if (sceltaFatta) {
        const ModelloRicerca& m = finestra->Modello();
        codiceScelto = m.Codice(finestra->RigaScelta());
        descrizioneScelta = m.Descrizione(finestra->RigaScelta());
        colonnaScelta = m.ColonnaTabella(finestra->ColonnaScelta());
        testoScelto = m.TestoCella(finestra->RigaScelta(), finestra->ColonnaScelta());
    }
    finestra->Unload();
    if (!sceltaFatta)
        return std::int16_t(0);

    // The e-mail lookup ("x...") leaves the field to the caller, which writes the address.
    const bool soloRiga = def.opzione == UsoOpzione::TipoConto
                          && opzione.Testo().trimmed().startsWith(QLatin1Char('x'), Qt::CaseInsensitive);
    if (!soloRiga)
        codice.setProprietaPredefinita(codiceScelto);
    descrizione.setProprietaPredefinita(descrizioneScelta);
    // Read again by code with the same option and filter, so the record holds the table's columns
    // and not just those shown in the list.
    ricerca_.ImpostaRigaScelta(leggiRiga(q, codiceScelto, opzione, filtro));
    ricerca_.setOvLeggiPar(QStringLiteral("RetField"), colonnaScelta);
    ricerca_.setOvLeggiPar(QStringLiteral("Text"), testoScelto);
    // Set only after the row has been read, so a database error on the way leaves `scelto` at 0.
    scelto = -1;
    return std::int16_t(-1);
}

vb::Variant AiutoDecod::DecodificaCodice(const QString& tipo, forms::Control& codice, forms::Control& descrizione,
                                         const OpzioneAiuto& opzione, int silenzioso,
                                         const QString& colonnaDescrizione, int passThrough, vb::Variant& campi,
                                         const QString& filtro)
{
    (void)passThrough;
    const QString testoCodice = codice.ProprietaPredefinita().toString().trimmed();
    // An empty code is settled before the kind and the connection are looked at, so it raises
    // neither 5 nor 91.
    if (vuoto(testoCodice)) {
        descrizione.setProprietaPredefinita(QString());
        riempiCampi(campi, nullptr);
        togliColoreErrore(codice, coloreErrore_, coloreSfondo_);
        return std::int16_t(0);
    }
    const DefinizioneTipo& def = definizione(tipo, testoCodice, true);
    const InterrogazioneAiuto q = interrogazione(def);
    const QHash<QString, vb::Variant> riga = leggiRiga(q, testoCodice, opzione, filtro);
    if (riga.isEmpty()) {
        descrizione.setProprietaPredefinita(Inesistente);
        riempiCampi(campi, nullptr);
        // `silenzioso` holds back only the colour; the description shows Inesistente either way.
        if (silenzioso == 0)
            coloraErrore(codice, coloreErrore_);
        // An empty code also answers 0, so the caller tells the two apart by the description.
        return std::int16_t(0);
    }
    const QString colonna = colonnaDescrizione.trimmed().isEmpty() ? def.colonnaDescrizione : colonnaDescrizione;
    // The column and the caller's fields are read before the controls are written: a wrong name
    // raises 3265 with the description and the field's colour unchanged.
    const QString testoDescrizione = valoreColonna(riga, colonna);
    riempiCampi(campi, &riga);
    descrizione.setProprietaPredefinita(testoDescrizione);
    togliColoreErrore(codice, coloreErrore_, coloreSfondo_);
    // -1 is Visual Basic's True.
    return std::int16_t(-1);
}

vb::Variant AiutoDecod::DecodificaEstesa(const QString& tipo, const vb::Variant& codice, QString& descrizione,
                                         const OpzioneAiuto& opzione, int riservato, int passThrough1,
                                         int passThrough2, const QString& passThrough3, int passThrough4,
                                         vb::Variant& campi, const QString& filtro)
{
    (void)riservato;
    (void)passThrough1;
    (void)passThrough2;
    (void)passThrough3;
    (void)passThrough4;
    // Null and Empty count as an empty code and are sorted out before the text conversion.
    const QString testoCodice = (codice.IsNull() || codice.IsEmpty()) ? QString() : codice.toString().trimmed();
    // Cleared at once, so that after an error the caller does not keep the description of the code
    // before.
    descrizione.clear();
    // As in DecodificaCodice, an empty code needs neither a known kind nor a connection.
    if (vuoto(testoCodice)) {
        riempiCampi(campi, nullptr);
        return std::int16_t(0);
    }
    const DefinizioneTipo& def = definizione(tipo, testoCodice, true);
    const InterrogazioneAiuto q = interrogazione(def);
    const QHash<QString, vb::Variant> riga = leggiRiga(q, testoCodice, opzione, filtro);
    if (riga.isEmpty()) {
        riempiCampi(campi, nullptr);
        return std::int16_t(0);
    }
    // The kind's own description column is used here, with no choice for the caller. Working on
    // values only, this method touches no control and no colour.
    descrizione = valoreColonna(riga, def.colonnaDescrizione);
    riempiCampi(campi, &riga);
    return std::int16_t(-1);
}

} // namespace help
