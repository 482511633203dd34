#include "platform/xml/XmlDocument.h"

#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"
#include "platform/xml/LimitiMarcatori.h"
#include "platform/xml/XmlDettagli.h"

#include <QFileInfo>
#include <QDebug>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace xml {

namespace {

// MSXML 6 refuses deeper documents by default; a bound also keeps the recursive walks safe.
constexpr int ProfonditaMassima = 256;

// Layout is a line break and an indent: far less than this.
constexpr std::size_t SpaziTrattenutiMassimi = 4096;

enum CodiceErrore : long {
    ErroreFileMancante = 1,
    ErroreTroppoGrande = 2,
    ErroreDtd = 3,
    ErroreProfondita = 4,
    ErroreSintassi = 5,
    ErroreAttributi = 6,
    ErroreSpaziNomi = 7,
    ErroreCodifica = 8,
    ErroreMemoria = 9,
    ErroreNomi = 10,
};

// The parser's first error: the later ones follow from it.
struct PrimoErrore {
    int codice = 0;
    long riga = 0;
    long colonna = 0;
    bool byteNonValidi = false;  // the input is not proper UTF-8 (the parser shows the bytes)
    bool allaFine = false;       // met where the input ends: the document is cut short
    std::string messaggio;
};

// The refusal that a SAX hook decided, read back once the parse returns.
struct StatoParse {
    long rifiuto = 0;
    int profondita = 0;
    // Blank text not yet made a node: layout when an element, comment or instruction follows it
    // in the same element, so most never cost a node made and freed. Past SpaziTrattenutiMassimi
    // it is made a node, which the walk after the parse drops if it is layout: a copy held here
    // would cost the memory of a long blank run once more.
    std::string spazi;
    // Blank text was placed before CDATA or a reference, or a long run of it as it came: the walk
    // after the parse decides it.
    bool spaziDaRivedere = false;
    PrimoErrore primo;
    // The parser met an error after which the document is refused: it is given no more input.
    bool erroreFatale = false;
};
thread_local StatoParse* statoCorrente = nullptr;

xmlParserInputPtr nessunaRisorsaEsterna(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

void inizializzaLibxml()
{
    static std::once_flag fatto;
    std::call_once(fatto, [] {
        xmlInitParser();
        // Nothing outside the input is ever read, whatever a document asks for.
        xmlSetExternalEntityLoader(&nessunaRisorsaEsterna);
    });
}

// Only noted here: the parser goes on after the call with pointers into its input, so it is not
// stopped from here (xmlStopParser resets that input under it); after a fatal error it is given
// no more of the document instead (leggiPezzo).
void notaErrore(void* ctx, xmlErrorPtr e) noexcept
{
    if (!statoCorrente || !e || e->level < XML_ERR_ERROR)
        return;
    if (e->level == XML_ERR_FATAL)
        statoCorrente->erroreFatale = true;
    if (statoCorrente->primo.codice != 0)
        return;
    PrimoErrore& p = statoCorrente->primo;
    p.codice = e->code ? e->code : int(ErroreSintassi);
    p.riga = e->line;
    p.colonna = e->int2;
    p.byteNonValidi = e->code == XML_ERR_INVALID_CHAR && e->str1 != nullptr;
    const xmlParserCtxtPtr c = static_cast<xmlParserCtxtPtr>(ctx);
    p.allaFine = c && c->input && c->input->cur >= c->input->end;
    try {
        p.messaggio = e->message ? e->message : "";
    } catch (...) {
        // No exception may cross libxml2: the error is refused by its code alone.
    }
}

// Called as the parse starts, just after the options are applied (which lift any bound on the
// dictionary and set which ids to register): the one place to bound the dictionary, and to keep
// the values of xml:id attributes out of a table of ids that nothing here reads (each entry would
// cost more than the attribute itself).
void preparaParse(void* ctx, xmlSAXLocatorPtr)
{
    const xmlParserCtxtPtr c = static_cast<xmlParserCtxtPtr>(ctx);
    if (c->dict)
        xmlDictSetLimit(c->dict, detail::DizionarioMassimo);
    c->loadsubset |= XML_SKIP_IDS;
}

void rifiutaDtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    if (statoCorrente)
        statoCorrente->rifiuto = ErroreDtd;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

bool soloSpazi(const xmlChar* s, int lunghezza)
{
    for (int i = 0; i < lunghezza; ++i) {
        if (s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n')
            return false;
    }
    return true;
}

bool haFigliNonTesto(xmlNodePtr n)
{
    for (xmlNodePtr f = n->children; f; f = f->next) {
        if (f->type != XML_TEXT_NODE && f->type != XML_CDATA_SECTION_NODE)
            return true;
    }
    return false;
}

// The blank text held back becomes a node of the current element, as the parser would have made it.
void poniSpazi(void* ctx)
{
    if (statoCorrente && !statoCorrente->spazi.empty()) {
        xmlSAX2Characters(ctx, reinterpret_cast<const xmlChar*>(statoCorrente->spazi.data()),
                          int(statoCorrente->spazi.size()));
        statoCorrente->spazi.clear();
    }
}

void lasciaSpazi()
{
    if (statoCorrente)
        statoCorrente->spazi.clear();
}

void caratteri(void* ctx, const xmlChar* ch, int len) noexcept
{
    const xmlNodePtr nodo = static_cast<xmlParserCtxtPtr>(ctx)->node;
    // Blank text that starts a text node is held back; text that follows it joins it.
    if (statoCorrente && nodo && soloSpazi(ch, len)
        && (!statoCorrente->spazi.empty() || !nodo->last || nodo->last->type != XML_TEXT_NODE)) {
        try {
            statoCorrente->spazi.append(reinterpret_cast<const char*>(ch), std::size_t(len));
        } catch (...) {
            // No exception may cross libxml2: the document is refused instead.
            statoCorrente->rifiuto = ErroreMemoria;
            xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
            return;
        }
        if (statoCorrente->spazi.size() > SpaziTrattenutiMassimi) {
            statoCorrente->spaziDaRivedere = true;
            poniSpazi(ctx);
        }
        return;
    }
    poniSpazi(ctx);
    xmlSAX2Characters(ctx, ch, len);
}

void sezioneCdata(void* ctx, const xmlChar* valore, int len)
{
    if (statoCorrente && !statoCorrente->spazi.empty())
        statoCorrente->spaziDaRivedere = true;
    poniSpazi(ctx);
    xmlSAX2CDataBlock(ctx, valore, len);
}

void riferimento(void* ctx, const xmlChar* nome)
{
    if (statoCorrente && !statoCorrente->spazi.empty())
        statoCorrente->spaziDaRivedere = true;
    poniSpazi(ctx);
    xmlSAX2Reference(ctx, nome);
}

void commento(void* ctx, const xmlChar* valore)
{
    lasciaSpazi();
    xmlSAX2Comment(ctx, valore);
}

void istruzione(void* ctx, const xmlChar* destinazione, const xmlChar* dati)
{
    lasciaSpazi();
    xmlSAX2ProcessingInstruction(ctx, destinazione, dati);
}

void inizioElemento(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                    const xmlChar** attributes)
{
    lasciaSpazi();
    if (statoCorrente && ++statoCorrente->profondita > ProfonditaMassima) {
        statoCorrente->rifiuto = ErroreProfondita;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        return;
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                          nbDefaulted, attributes);
}

void fineElemento(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    if (statoCorrente) {
        --statoCorrente->profondita;
        // Blank text alone in an element (or beside CDATA) is its value.
        const xmlNodePtr nodo = static_cast<xmlParserCtxtPtr>(ctx)->node;
        if (nodo && haFigliNonTesto(nodo))
            lasciaSpazi();
        else
            poniSpazi(ctx);
    }
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
}

// Blank text beside elements, comments or instructions is layout, not content: MSXML drops
// it by default. Blank text alone in an element (or beside CDATA) is the element's value.
void togliSpaziDiImpaginazione(xmlNodePtr n)
{
    const bool misto = haFigliNonTesto(n);
    for (xmlNodePtr f = n->children; f;) {
        xmlNodePtr prossimo = f->next;
        if (misto && f->type == XML_TEXT_NODE && (!f->content || soloSpazi(f->content, xmlStrlen(f->content)))) {
            xmlUnlinkNode(f);
            xmlFreeNode(f);
        } else if (f->type == XML_ELEMENT_NODE) {
            togliSpaziDiImpaginazione(f);
        }
        f = prossimo;
    }
}

// MSXML shows the XML declaration as the document's first child, an instruction named "xml".
void aggiungiDichiarazione(xmlDocPtr doc)
{
    if (doc->standalone == -1)  // the text had no declaration
        return;
    QByteArray testo = "version=\"";
    testo.append(doc->version ? reinterpret_cast<const char*>(doc->version) : "1.0").append('"');
    if (doc->encoding)
        testo.append(" encoding=\"").append(reinterpret_cast<const char*>(doc->encoding)).append('"');
    if (doc->standalone == 1)
        testo.append(" standalone=\"yes\"");
    else if (doc->standalone == 0)
        testo.append(" standalone=\"no\"");
    xmlNodePtr pi = xmlNewDocPI(doc, BAD_CAST "xml", BAD_CAST testo.constData());
    if (!pi)
        return;
    if (doc->children)
        xmlAddPrevSibling(doc->children, pi);
    else
        xmlAddChild(reinterpret_cast<xmlNodePtr>(doc), pi);
}

QString aRiga(long riga)
{
    return riga > 0 ? QStringLiteral(" (riga %1)").arg(riga) : QString();
}

// What the user reads of a parse that failed; the parser's own words go to the log.
XmlParseError erroreDelParser(const PrimoErrore& p, const QByteArray& dati, bool daTesto)
{
    qInfo().noquote() << QStringLiteral("XML rifiutato dal parser, errore %1 alla riga %2: %3")
                             .arg(p.codice)
                             .arg(p.riga)
                             .arg(QString::fromUtf8(p.messaggio.c_str()).trimmed());
    XmlParseError e{p.codice, QString(), p.riga, p.colonna};
    switch (p.codice) {
    case XML_ERR_DOCUMENT_EMPTY:
        e.reason = QStringLiteral("Il file non contiene un documento XML");
        e.nonXml = true;
        return e;
    case XML_ERR_INVALID_CHAR:
        if (p.byteNonValidi)
            e.reason = QStringLiteral("Il documento XML contiene caratteri non validi per la codifica UTF-8");
        else if (detail::ContieneNul(dati, daTesto))
            e.reason = QStringLiteral("Il documento XML contiene un carattere nullo (NUL), non consentito");
        else
            e.reason = QStringLiteral("Il documento XML contiene un carattere non consentito");
        break;
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_I18N_CONV_FAILED:
        e.reason = QStringLiteral("Il documento XML contiene caratteri non validi per la sua codifica");
        break;
    default:
        e.reason = p.allaFine || p.codice == XML_ERR_TAG_NOT_FINISHED ? QStringLiteral("Il documento XML è incompleto")
                                                                     : QStringLiteral("Il documento XML non è ben formato");
        break;
    }
    e.reason += aRiga(p.riga);
    return e;
}

// The document's bytes, given to the parser a piece at a time as a file's are: given the whole of
// them in memory, libxml2 2.9 first copies them (once more converted, in a one-byte encoding).
// After a fatal error the document is refused anyway, and the parser, which builds nothing more,
// would still read all the rest as markup (keeping every start tag's name, with no bound on
// depth): it reads then only the few kilobytes it holds already.
struct Lettura {
    const char* dati;
    qsizetype resto;
    const bool* fermo;
};

int leggiPezzo(void* contesto, char* buffer, int lunghezza)
{
    auto* l = static_cast<Lettura*>(contesto);
    if (*l->fermo)
        return 0;
    const auto n = std::min<qsizetype>(lunghezza, l->resto);
    std::memcpy(buffer, l->dati, std::size_t(n));
    l->dati += n;
    l->resto -= n;
    return int(n);
}

std::shared_ptr<detail::Documento> documentoVuoto()
{
    xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
    if (!d)
        vb::SollevaErrore(7, QStringLiteral("XmlDocument"));
    return std::make_shared<detail::Documento>(d);
}

} // namespace

XmlDocument::XmlDocument()
{
    inizializzaLibxml();
    svuota();
}

XmlDocument XmlDocument::create(const QString& progId)
{
    const QString id = progId.toLower();
    if (id != QLatin1String("msxml2.domdocument") && !id.startsWith(QLatin1String("msxml2.domdocument."))
        && id != QLatin1String("microsoft.xmldom")) {
        vb::SollevaErrore(429, QStringLiteral("XmlDocument"),
                          QStringLiteral("Impossibile creare l'oggetto %1").arg(progId));
    }
    return XmlDocument();
}

void XmlDocument::svuota()
{
    doc_ = documentoVuoto();
    node_ = reinterpret_cast<xmlNodePtr>(doc_->doc);
}

bool XmlDocument::load(const QString& percorso)
{
    errore_ = {};
    vb::FileInLettura file = vb::FileInLettura::Leggi(percorso, DimensioneMassima);
    switch (file.esito()) {
    case vb::FileInLettura::Esito::Letto:
        return carica(file.dati(), QFileInfo(percorso).absoluteFilePath(), false);
    case vb::FileInLettura::Esito::TroppoGrande:
        svuota();
        errore_ = {ErroreTroppoGrande, QStringLiteral("Il file XML supera la dimensione massima consentita"), 0, 0};
        return false;
    case vb::FileInLettura::Esito::NonLeggibile:
    case vb::FileInLettura::Esito::ErroreLettura:
    case vb::FileInLettura::Esito::DelDatabase:
        svuota();
        errore_ = {ErroreFileMancante, QStringLiteral("Impossibile leggere il file: %1").arg(percorso), 0, 0};
        return false;
    default:
        svuota();
        errore_ = {ErroreFileMancante, QStringLiteral("File non trovato: %1").arg(percorso), 0, 0};
        return false;
    }
}

bool XmlDocument::load(const QByteArray& dati)
{
    errore_ = {};
    return carica(dati, QString(), false);
}

bool XmlDocument::loadXML(const QString& testo)
{
    errore_ = {};
    return carica(testo.toUtf8(), QString(), true);
}

bool XmlDocument::carica(const QByteArray& dati, const QString& url, bool daTesto)
{
    svuota();
    if (dati.size() > DimensioneMassima) {
        errore_ = {ErroreTroppoGrande, QStringLiteral("Il documento XML supera la dimensione massima consentita"), 0, 0};
        return false;
    }
    const detail::EsitoMarcatori marcatori = detail::EsaminaMarcatori(dati, daTesto);
    switch (marcatori.rifiuto) {
    case detail::EsitoMarcatori::Rifiuto::Nessuno:
        break;
    case detail::EsitoMarcatori::Rifiuto::Attributi:
        errore_ = {ErroreAttributi,
                   QStringLiteral("Il documento XML contiene un elemento con più di %1 attributi, non consentito")
                           .arg(detail::AttributiMassimi)
                       + aRiga(marcatori.riga),
                   marcatori.riga, 0};
        return false;
    case detail::EsitoMarcatori::Rifiuto::SpaziNomi:
        errore_ = {ErroreSpaziNomi,
                   QStringLiteral("Il documento XML contiene più di %1 dichiarazioni di spazi dei nomi (xmlns), non consentite")
                           .arg(detail::DichiarazioniSpaziNomiMassime)
                       + aRiga(marcatori.riga),
                   marcatori.riga, 0};
        return false;
    case detail::EsitoMarcatori::Rifiuto::Memoria:
        errore_ = {ErroreMemoria,
                   QStringLiteral("Il documento XML richiederebbe troppa memoria (più di %1 volte la sua dimensione), "
                                  "non consentito")
                       .arg(detail::FattoreMemoria),
                   0, 0};
        return false;
    case detail::EsitoMarcatori::Rifiuto::Codifica:
        errore_ = {ErroreCodifica,
                   marcatori.codifica.isEmpty()
                       ? QStringLiteral("Il documento XML usa una codifica non consentita (sono ammesse UTF-8, UTF-16 e "
                                        "le codifiche a un byte)")
                       : QStringLiteral("Il documento XML usa la codifica %1, non consentita (sono ammesse UTF-8, UTF-16 "
                                        "e le codifiche a un byte)")
                             .arg(marcatori.codifica),
                   1, 0};
        return false;
    }

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        vb::SollevaErrore(7, QStringLiteral("XmlDocument"));
    ctxt->sax->setDocumentLocator = &preparaParse;
    ctxt->sax->internalSubset = &rifiutaDtd;
    ctxt->sax->startElementNs = &inizioElemento;
    ctxt->sax->endElementNs = &fineElemento;
    // One hook for both: the parser then never judges blank text by its own rules.
    ctxt->sax->characters = &caratteri;
    ctxt->sax->ignorableWhitespace = &caratteri;
    ctxt->sax->cdataBlock = &sezioneCdata;
    ctxt->sax->reference = &riferimento;
    ctxt->sax->comment = &commento;
    ctxt->sax->processingInstruction = &istruzione;
    ctxt->sax->serror = &notaErrore;

    // No XML_PARSE_NOENT and no XML_PARSE_DTDLOAD: entities are never fetched. HUGE lifts the
    // 10 MB cap on one text node (attachments); the size cap above bounds the whole input.
    int opzioni = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    if (daTesto)
        opzioni |= XML_PARSE_IGNORE_ENC;
    const QByteArray nomeUrl = url.toUtf8();

    StatoParse stato;
    statoCorrente = &stato;
    Lettura lettura{dati.constData(), dati.size(), &stato.erroreFatale};
    xmlDocPtr d = xmlCtxtReadIO(ctxt, &leggiPezzo, nullptr, &lettura, nomeUrl.isEmpty() ? nullptr : nomeUrl.constData(),
                                daTesto ? "UTF-8" : nullptr, opzioni);
    statoCorrente = nullptr;
    // Whether the dictionary's bound stopped the parse. A tree that loaded keeps the dictionary,
    // its bound lifted for what is done with the tree.
    const bool dizionarioPieno = stato.primo.codice == XML_ERR_NO_MEMORY && ctxt->dict
        && xmlDictGetUsage(ctxt->dict) > detail::DizionarioMassimo / 4;
    if (ctxt->dict)
        xmlDictSetLimit(ctxt->dict, 0);

    const bool riuscito = d && ctxt->wellFormed && stato.rifiuto == 0;
    if (!riuscito) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        const long riga = e ? e->line : 0;
        const long colonna = e ? e->int2 : 0;
        switch (stato.rifiuto) {
        case ErroreDtd:
            errore_ = {ErroreDtd, QStringLiteral("Il documento XML contiene una dichiarazione DOCTYPE, non consentita"),
                       riga, colonna};
            break;
        case ErroreMemoria:
            errore_ = {ErroreMemoria, QStringLiteral("Memoria insufficiente per leggere il documento XML"), riga, colonna};
            break;
        case ErroreProfondita:
            errore_ = {ErroreProfondita,
                       QStringLiteral("Il documento XML supera la profondità massima di %1 elementi").arg(ProfonditaMassima),
                       riga, colonna};
            break;
        default:
            if (dizionarioPieno) {
                errore_ = {ErroreNomi, QStringLiteral("Il documento XML contiene troppi nomi diversi, non consentito"),
                           riga, colonna};
                break;
            }
            if (stato.primo.codice == 0)
                stato.primo = {ErroreSintassi, riga, colonna, false, false, {}};
            errore_ = erroreDelParser(stato.primo, dati, daTesto);
        }
        if (d)
            xmlFreeDoc(d);
        xmlFreeParserCtxt(ctxt);
        return false;
    }
    xmlFreeParserCtxt(ctxt);

    if (stato.spaziDaRivedere)
        togliSpaziDiImpaginazione(reinterpret_cast<xmlNodePtr>(d));
    aggiungiDichiarazione(d);
    doc_ = std::make_shared<detail::Documento>(d);
    node_ = reinterpret_cast<xmlNodePtr>(d);
    return true;
}

XmlNode XmlDocument::documentElement() const
{
    xmlNodePtr radice = xmlDocGetRootElement(doc_->doc);
    return radice ? XmlNode(doc_, radice) : XmlNode();
}

} // namespace xml
