/*
 * Answers the operations of an invoice hub from data kept in memory, each with a status code and
 * an XML text. Esegui counts the call, checks the session, lets due documents advance and hands
 * the request to a private method, which builds its text with Testo and wraps it with risposta.
 * Invoices come in through AggiungiRicevuto, AggiungiEmesso or invia, and LeggiFattura must accept
 * the content before anything is stored. Issued documents move from DN to IC to CO through
 * passoSdi. Code that changes a document calls SegnaRicevuto or SegnaEmesso; changes to account or
 * companies set indiceModificato.
 */
#include "ModelloHub.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlNodeList.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace hublocale {

namespace {

const QString FormatoDataOra = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
// Changing this count makes the stored password hash useless, since the same password would then
// give another key.
constexpr int IterazioniPbkdf2 = 100000;

// Status 0 is success. The codes in use are 1 credentials, 2 malformed VAT number, 3 unknown
// company, 4 bad date, 5 unknown operation, 6 deletion refused, 7 document not found, and 100
// session expired. The private methods behind Esegui pass an empty token, which Esegui fills in.
hub::HubRisposta risposta(const QString& token, const QString& testo, int stato = 0, const QString& errore = {})
{
    hub::HubRisposta r;
    r.CodiceStato = stato;
    r.DescrizioneErrore = errore;
    r.TestoRisposta = testo;
    r.Token = token;
    return r;
}

// Builds an answer text: the declaration and one root element, no blank text between elements.
class Testo {
public:
    Testo() : w_(&testo_) { w_.writeStartDocument(); }
    void apri(const QString& nome) { w_.writeStartElement(nome); }
    void attributo(const QString& nome, const QString& valore) { w_.writeAttribute(nome, valore); }
    void chiudi() { w_.writeEndElement(); }
    void elemento(const QString& nome, const QString& valore)
    {
        // An empty value becomes a self-closed element. documentoScaricato relies on this: its
        // empty base64 and sha256 elements are the places InnestaDocumento looks for.
        if (valore.isEmpty())
            w_.writeEmptyElement(nome);
        else
            w_.writeTextElement(nome, valore);
    }
    QString fine()
    {
        // Ending the document also closes elements still open, so nothing may be written after
        // this call.
        w_.writeEndDocument();
        return testo_;
    }

private:
    // The writer holds a pointer to this string, so it must be declared first: it is then built
    // before the writer and destroyed after it.
    QString testo_;
    QXmlStreamWriter w_;
};

QString dataOra(const QDateTime& t)
{
    return t.isValid() ? t.toString(FormatoDataOra) : QString();
}

// "dd/mm/yyyy", "yyyy-mm-dd" or empty (no bound); false for anything else.
bool leggiData(const QString& testo, std::optional<QDate>& data)
{
    data.reset();
    if (testo.isEmpty())
        return true;
    // The separators keep the two forms apart. A day that does not exist, such as 31/02/2017,
    // fails both and the answer is false.
    QDate d = QDate::fromString(testo, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(testo, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    data = d;
    return true;
}

QStringList ids(const QJsonObject& c)
{
    // An absent field or one that is not an array gives an empty list. An entry that is not a text
    // becomes an empty id, which emesso matches with no document.
    QStringList elenco;
    for (const QJsonValue& v : c.value(QLatin1String("ids")).toArray())
        elenco.append(v.toString());
    return elenco;
}

QString testo(const xml::XmlNode& radice, const QString& xpath)
{
    try {
        const xml::XmlNode n = radice.selectSingleNode(xpath);
        return n.isNull() ? QString() : n.text();
    } catch (...) {  // a malformed document reads as empty values
        return QString();
    }
}

QString decodifica(const QByteArray& dati)
{
    // The XML parser is given decoded text, so the encoding has to be found beforehand, in the
    // first 200 bytes and whatever the case of its name. Content that names neither of the two
    // encodings, or has no declaration, is read as UTF-8.
    const QByteArray inizio = dati.left(200).toLower();
    if (inizio.contains("iso-8859-1") || inizio.contains("windows-1252"))
        return QString::fromLatin1(dati);
    return QString::fromUtf8(dati);
}

QString documentoCodice(const DocumentoEmesso& d)
{
    return d.id;
}

// Writes whichever party LeggiFattura was told to read: the customer for issued documents, the
// supplier for received ones. Without a VAT number the partitaIva element is left out, while
// codiceFiscale is written even when empty.
void datiParte(Testo& t, const QString& nome, const DatiFattura& f)
{
    t.apri(nome);
    t.elemento(QStringLiteral("denominazione"), f.denominazione);
    if (!f.idCodice.isEmpty()) {
        t.apri(QStringLiteral("partitaIva"));
        t.elemento(QStringLiteral("idPaese"), f.idPaese);
        t.elemento(QStringLiteral("idCodice"), f.idCodice);
        t.chiudi();
    }
    t.elemento(QStringLiteral("codiceFiscale"), f.codiceFiscale);
    t.chiudi();
}

// One entry for each requested id; an entry without an errore element means success.
void esiti(Testo& t, const QList<QPair<QString, QString>>& risultati)
{
    t.apri(QStringLiteral("esiti"));
    for (const auto& [id, errore] : risultati) {
        t.apri(QStringLiteral("documento"));
        t.attributo(QStringLiteral("id"), id);
        if (!errore.isEmpty())
            t.elemento(QStringLiteral("errore"), errore);
        t.chiudi();
    }
    t.chiudi();
}

// With `fuori`, a document that is not empty stays out of the text: see Esegui.
QString documentoScaricato(const QString& nome, const QByteArray& dati, QByteArray* fuori)
{
    Testo t;
    t.apri(QStringLiteral("documento"));
    t.elemento(QStringLiteral("nome"), nome);
    // Both elements are left empty on purpose, as places to be filled later with the content and
    // its digest.
    t.elemento(QStringLiteral("base64"), QString());
    t.elemento(QStringLiteral("sha256"), QString());
    t.chiudi();
    // When the bytes go out through fuori, the receiver has to complete the text with
    // InnestaDocumento. An empty document leaves fuori untouched and its text is completed below,
    // so an empty fuori means the text is already whole.
    if (fuori && !dati.isEmpty()) {
        *fuori = dati;
        return t.fine();
    }
    return InnestaDocumento(t.fine(), dati);
}

// Download of an unknown id is answered with status 0 and this document: an empty name and no
// base64 element.
QString documentoSconosciuto()
{
    Testo t;
    t.apri(QStringLiteral("documento"));
    t.elemento(QStringLiteral("nome"), QString());
    t.chiudi();
    return t.fine();
}

QString senzaEstensione(const QString& nome)
{
    const int punto = nome.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not count as an extension, so ".xml" stays whole. Only the last
    // extension goes: "a.xml.p7m" becomes "a.xml".
    return punto > 0 ? nome.left(punto) : nome;
}

} // namespace

// ---- helpers

QByteArray Sha256Base64(const QByteArray& dati)
{
    return QCryptographicHash::hash(dati, QCryptographicHash::Sha256).toBase64();
}

QString InnestaDocumento(QString testo, const QByteArray& dati)
{
    // The digest is taken over the raw bytes, not over their Base64 text. It goes in first, while
    // the text is still short; after the content it would mean searching the whole of it.
    testo.replace(QLatin1String(PostoSha256), QLatin1String("<sha256>") + QLatin1String(Sha256Base64(dati)) + QLatin1String("</sha256>"));
    // Base64 needs no escaping: it goes in as it is, not through the writer a character at a
    // time, which costs a second for a large document.
    const QByteArray base64 = dati.toBase64();
    // For empty data the base64 element stays empty, while sha256 still carries the digest of zero
    // bytes.
    if (!base64.isEmpty())
        testo.replace(QLatin1String(PostoBase64), QLatin1String("<base64>") + QLatin1String(base64) + QLatin1String("</base64>"));
    return testo;
}

bool UgualiTempoCostante(const QByteArray& a, const QByteArray& b)
{
    // Lengths are no secret here (fixed for digests); the content is compared in full.
    if (a.size() != b.size())
        return false;
    // A differing pair leaves at least one bit set, for example 0x41 and 0x43 give 0x02, and the
    // OR never clears it. There is no early exit, so the time does not tell where the first
    // difference lies.
    unsigned char diversi = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diversi |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diversi == 0;
}

QByteArray HashPassword(const QString& password, const QByteArray& sale)
{
    // The key is 32 bytes long and depends on the salt, so a hash can be compared only with one
    // derived from the same salt.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), sale, IterazioniPbkdf2, 32);
}

QString ModelloHub::NuovoId()
{
    // Twelve random bytes give an id of 24 hexadecimal digits.
    QByteArray casuale(12, Qt::Uninitialized);
    QRandomGenerator::system()->generate(casuale.begin(), casuale.end());
    return QString::fromLatin1(casuale.toHex());
}

QByteArray ModelloHub::FatturaInBusta(const QByteArray& dati)
{
    // A signed envelope holds the FatturaPA document verbatim between its own bytes.
    const int inizio = dati.indexOf("<?xml");
    const int radice = dati.indexOf("FatturaElettronica");
    if (radice < 0)
        return QByteArray();
    // The text starts at the XML declaration when one precedes the root, otherwise at the "<" that
    // opens the root tag. The backward search steps over a namespace prefix: in
    // "<p:FatturaElettronica" it finds the "<" three characters before the name.
    const int da = inizio >= 0 && inizio < radice ? inizio : dati.lastIndexOf('<', radice);
    const QByteArray chiusura = "FatturaElettronica>";
    // The last closing tag is wanted, with or without a prefix, since whatever follows it belongs
    // to the envelope. In the signed demo invoice the 14 bytes in front, the newline after the
    // root and the two closing bytes all fall away.
    const int fine = dati.lastIndexOf(chiusura);
    if (da < 0 || fine < radice)
        return QByteArray();
    return dati.mid(da, fine + chiusura.size() - da);
}

// Reads the fields of one party, the customer with cessionario and the supplier without, plus the
// general data. On false, f may already be partly filled, because number and date are checked
// last; callers must discard it. errore may be null.
bool ModelloHub::LeggiFattura(const QByteArray& dati, bool cessionario, DatiFattura& f, QString* errore)
{
    const QByteArray fattura = FatturaInBusta(dati);
    xml::XmlDocument doc;
    if (fattura.isEmpty() || !doc.loadXML(decodifica(fattura))) {
        if (errore)
            *errore = QStringLiteral("Contenuto non valido: non è un documento FatturaPA");
        return false;
    }
    const xml::XmlNode radice = doc.documentElement();
    // baseName ignores the namespace prefix, so "p:FatturaElettronica" and the bare name are both
    // accepted.
    if (radice.isNull() || radice.baseName() != QLatin1String("FatturaElettronica")) {
        if (errore)
            *errore = QStringLiteral("Contenuto non valido: non è un documento FatturaPA");
        return false;
    }
    const QString parte = cessionario ? QStringLiteral("//CessionarioCommittente/DatiAnagrafici/")
                                      : QStringLiteral("//CedentePrestatore/DatiAnagrafici/");
    f.denominazione = testo(radice, parte + QStringLiteral("Anagrafica/Denominazione"));
    // A natural person has Nome and Cognome in place of Denominazione. Trimming removes the
    // joining space when one or both are absent.
    if (f.denominazione.isEmpty())
        f.denominazione = (testo(radice, parte + QStringLiteral("Anagrafica/Nome")) + QLatin1Char(' ')
                           + testo(radice, parte + QStringLiteral("Anagrafica/Cognome"))).trimmed();
    f.idPaese = testo(radice, parte + QStringLiteral("IdFiscaleIVA/IdPaese"));
    f.idCodice = testo(radice, parte + QStringLiteral("IdFiscaleIVA/IdCodice"));
    f.codiceFiscale = testo(radice, parte + QStringLiteral("CodiceFiscale"));
    // The parentheses take the first body of the whole document, so a file with several invoices
    // is known by the number, date and total of its first one.
    const QString generali = QStringLiteral("(//FatturaElettronicaBody)[1]/DatiGenerali/DatiGeneraliDocumento/");
    f.numero = testo(radice, generali + QStringLiteral("Numero"));
    f.data = testo(radice, generali + QStringLiteral("Data"));
    f.totale = testo(radice, generali + QStringLiteral("ImportoTotaleDocumento"));
    f.tipo = testo(radice, generali + QStringLiteral("TipoDocumento"));
    f.divisa = testo(radice, generali + QStringLiteral("Divisa"));
    f.destinatario = testo(radice, QStringLiteral("//DatiTrasmissione/CodiceDestinatario"));
    // Only number and date are required; any other field that is absent stays empty.
    if (f.numero.isEmpty() || f.data.isEmpty()) {
        if (errore)
            *errore = QStringLiteral("Contenuto non valido: numero o data mancanti");
        return false;
    }
    return true;
}

// A ZIP of stored entries with their CRC-32.
QByteArray CreaZip(const QList<Allegato>& voci)
{
    // The CRC-32 table is built once, at the first call. Each entry takes its index through eight
    // right shifts, combining with the polynomial whenever a 1 falls out: index 128 becomes 1
    // after seven shifts, and the eighth leaves the polynomial itself, 0xEDB88320.
    static const auto tabella = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto crc32 = [](const QByteArray& d) {
        // The register starts with all bits set and is inverted at the end, as the ZIP format
        // expects; empty data therefore gives 0.
        quint32 c = 0xFFFFFFFFu;
        for (char b : d)
            c = tabella[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
        return c ^ 0xFFFFFFFFu;
    };
    QByteArray zip, centrale;
    // ZIP numbers are stored low byte first, so 0x0102 is written as 02 01; u32 keeps that order
    // by writing the low half first.
    const auto u16 = [](QByteArray& o, quint16 v) { o.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](QByteArray& o, quint32 v) { u16(o, quint16(v & 0xFFFF)); u16(o, quint16(v >> 16)); };
    for (const Allegato& v : voci) {
        const QByteArray nome = v.nome.toUtf8();
        const quint32 crc = crc32(v.dati);
        // The central directory has to point at this entry's local header, so the offset is taken
        // before any of it is written.
        const quint32 posizione = quint32(zip.size());
        // The flag 0x0800 declares the name as UTF-8, matching toUtf8 above. Method 0 means
        // stored, which is why the two sizes that follow are equal. The date 0x21 is 1 January
        // 1980, the earliest the format can express, so equal input gives an equal archive.
        u32(zip, 0x04034b50); u16(zip, 20); u16(zip, 0x0800); u16(zip, 0); u16(zip, 0); u16(zip, 0x21);
        u32(zip, crc); u32(zip, quint32(v.dati.size())); u32(zip, quint32(v.dati.size()));
        u16(zip, quint16(nome.size())); u16(zip, 0);
        zip.append(nome).append(v.dati);
        // The central record must repeat the flags, CRC, sizes and name of the local header, and
        // ends with that header's offset.
        u32(centrale, 0x02014b50); u16(centrale, 20); u16(centrale, 20); u16(centrale, 0x0800); u16(centrale, 0);
        u16(centrale, 0); u16(centrale, 0x21); u32(centrale, crc); u32(centrale, quint32(v.dati.size()));
        u32(centrale, quint32(v.dati.size())); u16(centrale, quint16(nome.size())); u16(centrale, 0); u16(centrale, 0);
        u16(centrale, 0); u16(centrale, 0); u32(centrale, 0); u32(centrale, posizione);
        centrale.append(nome);
    }
    // Taken before the directory is appended: the closing record needs the place where it starts.
    // The counts and name lengths have 16 bits and the sizes and offsets 32, so the entries must
    // stay within those limits.
    const quint32 inizioCentrale = quint32(zip.size());
    zip.append(centrale);
    u32(zip, 0x06054b50); u16(zip, 0); u16(zip, 0); u16(zip, quint16(voci.size())); u16(zip, quint16(voci.size()));
    u32(zip, quint32(centrale.size())); u32(zip, inizioCentrale); u16(zip, 0);
    return zip;
}

// ---- the model

ModelloHub::ModelloHub() = default;

void ModelloHub::ImpostaPassword(const QString& utente, const QString& password)
{
    account_.utente = utente;
    // A fresh salt at each call means that a hash derived earlier, even from the same password, no
    // longer matches; Accedi checks the salt for this reason.
    account_.sale = QByteArray(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(account_.sale.begin(), account_.sale.end());
    account_.hashPassword = HashPassword(password, account_.sale);
    indiceModificato = true;
}

void ModelloHub::Azzera()
{
    // The login and the settings stay; the data go.
    for (const DocumentoRicevuto& d : ricevuti_)
        SegnaRicevuto(d.id);
    // Marking needs the ids, so it has to come before the lists are cleared.
    for (const DocumentoEmesso& d : emessi_)
        SegnaEmesso(d.id);
    // Of the account only user, salt and hash are carried over; the installation code is not, and
    // accedi compares it too, so it has to be set again before the next login.
    Account vuoto;
    vuoto.utente = account_.utente;
    vuoto.sale = account_.sale;
    vuoto.hashPassword = account_.hashPassword;
    account_ = vuoto;
    aziende_.clear();
    // Open tokens stop working at once: the next call with one of them gets status 100.
    sessioni_.clear();
    ricevuti_.clear();
    emessi_.clear();
    guasti_.clear();
    // The call counters start again, but prossimoSdi_ does not, so the SdI numbers handed out
    // continue from where they were.
    accessi = 0;
    uscite = 0;
    chiamate.clear();
    indiceModificato = true;
}

Azienda* ModelloHub::azienda(const QString& partitaIva)
{
    for (Azienda& a : aziende_)
        if (a.partitaIva.compare(partitaIva, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

// The pointer leads into emessi_ and is good only until a document is added or removed. An empty
// id finds nothing, even if a stored document had one.
DocumentoEmesso* ModelloHub::emesso(const QString& id)
{
    for (DocumentoEmesso& d : emessi_)
        if (!id.isEmpty() && d.id == id)
            return &d;
    return nullptr;
}

DocumentoRicevuto* ModelloHub::ricevuto(const QString& id)
{
    for (DocumentoRicevuto& d : ricevuti_)
        if (!id.isEmpty() && d.id == id)
            return &d;
    return nullptr;
}

std::optional<Guasto> ModelloHub::GuastoPer(const QString& operazione)
{
    for (int i = 0; i < guasti_.size(); ++i) {
        // The first entry for the operation decides, and a later one waits until it is used up.
        // With dopo 2 and volte 1, two calls pass, the third gets the fault and the entry is
        // removed.
        Guasto& g = guasti_[i];
        if (g.operazione != operazione)
            continue;
        if (g.dopo > 0) {
            --g.dopo;
            return std::nullopt;
        }
        // The copy is needed because g refers into the list and removeAt may destroy it before the
        // return. A volte of 0 or less still yields the fault once.
        const Guasto scelto = g;
        if (--g.volte <= 0)
            guasti_.removeAt(i);
        return scelto;
    }
    return std::nullopt;
}

QString ModelloHub::AggiungiRicevuto(DocumentoRicevuto doc, QString* errore)
{
    // When both forms are present the signed one is read; the plain XML is cut out of the envelope
    // only when it was not supplied.
    const QByteArray contenuto = doc.firmato.isEmpty() ? doc.xml : doc.firmato;
    if (!LeggiFattura(contenuto, false, doc.dati, errore))
        return QString();
    if (doc.xml.isEmpty())
        doc.xml = FatturaInBusta(doc.firmato);
    if (doc.id.isEmpty())
        doc.id = NuovoId();
    // Received and issued documents draw on the same counter from different bases, 100000 here and
    // 500000 in passoSdi.
    if (doc.identificativoSdi.isEmpty())
        doc.identificativoSdi = QString::number(100000 + prossimoSdi_++);
    if (!doc.ricezioneSdi.isValid())
        doc.ricezioneSdi = adesso();
    // A typical result is "IT01234567890_" followed by the first five characters of the id and
    // ".xml".
    if (doc.nomeFile.isEmpty())
        doc.nomeFile = doc.dati.idPaese + doc.dati.idCodice + QStringLiteral("_") + doc.id.left(5) + QStringLiteral(".xml");
    if (doc.partitaIvaAzienda.isEmpty() && !aziende_.isEmpty())
        doc.partitaIvaAzienda = aziende_.first().partitaIva;
    ricevuti_.append(doc);
    SegnaRicevuto(doc.id);
    return doc.id;
}

QString ModelloHub::AggiungiEmesso(DocumentoEmesso doc, QString* errore)
{
    if (!LeggiFattura(doc.contenuto, true, doc.dati, errore))
        return QString();
    if (doc.id.isEmpty())
        doc.id = NuovoId();
    // Without a state the document counts as ready for SdI and will advance by itself.
    if (doc.stato.isEmpty())
        doc.stato = QStringLiteral("DN");
    const QDateTime ora = adesso();
    if (!doc.creazione.isValid())
        doc.creazione = ora;
    doc.modifica = ora;
    // This moment starts the clock of aggiornaSdi. A document added directly in IC has none, so
    // only AvanzaSdi moves it on.
    if (doc.stato == QLatin1String("DN"))
        doc.inStatoDN = ora;
    if (doc.nomeHub.isEmpty())
        doc.nomeHub = doc.id + QStringLiteral(".xml");
    if (doc.partitaIvaAzienda.isEmpty() && !aziende_.isEmpty())
        doc.partitaIvaAzienda = aziende_.first().partitaIva;
    emessi_.append(doc);
    SegnaEmesso(doc.id);
    return doc.id;
}

// Moves a document one step, DN to IC or IC to CO, and leaves its state alone otherwise. The time
// written is quando, which may lie before the present when aggiornaSdi catches up.
void ModelloHub::passoSdi(DocumentoEmesso& d, const QDateTime& quando)
{
    if (d.stato == QLatin1String("DN")) {
        d.stato = QStringLiteral("IC");
        d.ricezioneSdi = quando;
        d.identificativoSdi = QString::number(500000 + prossimoSdi_++);
        d.modifica = quando;
    } else if (d.stato == QLatin1String("IC")) {
        d.stato = QStringLiteral("CO");
        d.consegna = quando;
        d.modifica = quando;
        Notifica rc;
        rc.tipo = QStringLiteral("RC");
        rc.dataOra = quando;
        // The receipt is named after the document: "X.xml" gives "X_RC_001.xml".
        rc.nomeFile = senzaEstensione(d.nomeHub) + QStringLiteral("_RC_001.xml");
        rc.dati = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><RicevutaConsegna><IdentificativoSdI>%1</IdentificativoSdI>"
                                 "<DataOraConsegna>%2</DataOraConsegna></RicevutaConsegna>")
                      .arg(d.identificativoSdi, dataOra(quando))
                      .toUtf8();
        d.notifiche.append(rc);
    }
    SegnaEmesso(d.id);
}

// No timer is at work: Esegui calls this before each operation, and steps that fell due in the
// meantime are made up for with the times at which they were due.
void ModelloHub::aggiornaSdi()
{
    const QDateTime ora = adesso();
    for (DocumentoEmesso& d : emessi_) {
        if (!d.inStatoDN.isValid())
            continue;
        // Both times count from the entry into DN. With a delay of 60 seconds and DN at 10:00:00,
        // IC falls at 10:01:00 and CO at 10:02:00. A call at 10:05:00 makes both steps, because
        // the second test is a separate if and sees the state the first one set.
        const QDateTime ic = d.inStatoDN.addSecs(ritardoSdiSec);
        const QDateTime co = d.inStatoDN.addSecs(2LL * ritardoSdiSec);
        if (d.stato == QLatin1String("DN") && ic <= ora)
            passoSdi(d, ic);
        if (d.stato == QLatin1String("IC") && co <= ora)
            passoSdi(d, co);
    }
}

void ModelloHub::AvanzaSdi(int passi)
{
    const QDateTime ora = adesso();
    // Advances at once, without waiting for the delay. Each round moves every waiting document one
    // step, so two rounds bring a document from DN to CO.
    for (int i = 0; i < passi; ++i)
        for (DocumentoEmesso& d : emessi_)
            if (d.stato == QLatin1String("DN") || d.stato == QLatin1String("IC"))
                passoSdi(d, ora);
}

bool ModelloHub::sessioneValida(const QString& token)
{
    auto s = sessioni_.find(token);
    if (token.isEmpty() || s == sessioni_.end())
        return false;
    const QDateTime ora = adesso();
    // The limit runs from the last use, since each accepted call renews it; a pause of exactly the
    // limit still passes. An expired session is removed only when its token turns up again.
    if (s->ultimoUso.secsTo(ora) > scadenzaSessioneSec) {
        sessioni_.erase(s);
        return false;
    }
    s->ultimoUso = ora;
    return true;
}

hub::HubRisposta ModelloHub::Esegui(const QString& operazione, const QJsonObject& c, QByteArray* documento)
{
    // Counted before any check, so refused and unknown operations are included.
    chiamate[operazione] += 1;
    // Login comes before the session check because it is the call that creates the token.
    if (operazione == QLatin1String("Accedi"))
        return accedi(c, HashPassword(c.value(QLatin1String("password")).toString(), account_.sale));
    const QString token = c.value(QLatin1String("token")).toString();
    if (!sessioneValida(token))
        return risposta(token, QString(), 100, QStringLiteral("Sessione scaduta"));
    // Must run before the operation, so that lists, downloads and state changes work on the states
    // as they stand now.
    aggiornaSdi();
    if (operazione == QLatin1String("Disconnetti")) {
        sessioni_.remove(token);
        ++uscite;
        Testo t;
        t.elemento(QStringLiteral("esito"), QStringLiteral("OK"));
        return risposta(token, t.fine());
    }
    // Signing and confirming are all cambiaStato with other states: DI or DV to DF, DF to DC, DC
    // to DN, or DF straight to DN with FirmaConfermaDocumenti. The last argument of the download
    // methods lets large content travel outside the text. An unknown name returns at once with
    // status 5.
    hub::HubRisposta r;
    if (operazione == QLatin1String("LeggiAzienda"))
        r = leggiAzienda(c);
    else if (operazione == QLatin1String("LeggiAccount"))
        r = leggiAccount();
    else if (operazione == QLatin1String("getConsumi"))
        r = consumi(c);
    else if (operazione == QLatin1String("InviaDocumento"))
        r = invia(c);
    else if (operazione == QLatin1String("ElencoFattureAttive"))
        r = elencoAttive(c);
    else if (operazione == QLatin1String("LeggiDateDocumenti"))
        r = dateDocumenti(c);
    else if (operazione == QLatin1String("ScaricaDocumento"))
        r = scaricaEmesso(c, false, documento);
    else if (operazione == QLatin1String("ScaricaDocumentoAllegati"))
        r = scaricaEmesso(c, true, documento);
    else if (operazione == QLatin1String("CancellaDocumento"))
        r = cancella(c);
    else if (operazione == QLatin1String("ValidaDocumenti"))
        r = cambiaStato(c, {QStringLiteral("DI"), QStringLiteral("DV")}, QStringLiteral("DF"));
    else if (operazione == QLatin1String("FirmaDocumenti"))
        r = cambiaStato(c, {QStringLiteral("DF")}, QStringLiteral("DC"));
    else if (operazione == QLatin1String("FirmaConfermaDocumenti"))
        r = cambiaStato(c, {QStringLiteral("DF")}, QStringLiteral("DN"));
    else if (operazione == QLatin1String("ConfermaDocumenti"))
        r = cambiaStato(c, {QStringLiteral("DC")}, QStringLiteral("DN"));
    else if (operazione == QLatin1String("ElencoFatturePassive"))
        r = elencoPassive(c);
    else if (operazione == QLatin1String("ScaricaFatturaPassiva"))
        r = scaricaRicevuto(c, 0, documento);
    else if (operazione == QLatin1String("ScaricaFileFatturaPassiva"))
        r = scaricaRicevuto(c, 1, documento);
    else if (operazione == QLatin1String("ScaricaZipFatturaPassiva"))
        r = scaricaRicevuto(c, 2, documento);
    else if (operazione == QLatin1String("LeggiInfoDocumenti"))
        r = infoDocumenti(c);
    else
        return risposta(token, QString(), 5, QStringLiteral("Operazione sconosciuta"));
    // Put on here for refused operations too, so the caller gets its token back with the error.
    r.Token = token;
    return r;
}

hub::HubRisposta ModelloHub::Accedi(const QJsonObject& campi, const QByteArray& hashPassword, const QByteArray& sale)
{
    chiamate[QStringLiteral("Accedi")] += 1;
    // The caller derived the hash beforehand with the salt it passes. If the salt has changed
    // since then, an empty hash takes its place, and accedi refuses it.
    return accedi(campi, sale == account_.sale ? hashPassword : QByteArray());
}

hub::HubRisposta ModelloHub::accedi(const QJsonObject& c, const QByteArray& hashPassword)
{
    const QString utente = c.value(QLatin1String("utente")).toString();
    const QString codice = c.value(QLatin1String("azienda")).toString();
    // Every check runs, so that a wrong field cannot be told from the time taken.
    bool ok = !account_.hashPassword.isEmpty();
    // The operator &= evaluates its right side even when ok is already false, which && would not
    // do. The test for a stored hash on the line above is needed because two empty hashes would
    // compare as equal.
    ok &= UgualiTempoCostante(hashPassword, account_.hashPassword);
    ok &= UgualiTempoCostante(utente.toUtf8(), account_.utente.toUtf8());
    ok &= UgualiTempoCostante(codice.toUtf8(), account_.codiceInstallazione.toUtf8());
    if (!ok)
        return risposta(QString(), QString(), 1, QStringLiteral("Credenziali non valide"));
    // Thirty-two random bytes become a token of 43 characters from the URL-safe alphabet, without
    // the closing "=".
    QByteArray casuale(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(casuale.begin(), casuale.end());
    const QString token = QString::fromLatin1(casuale.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    sessioni_.insert(token, Sessione{adesso()});
    ++accessi;
    Testo t;
    t.elemento(QStringLiteral("esito"), QStringLiteral("OK"));
    return risposta(token, t.fine());
}

hub::HubRisposta ModelloHub::leggiAzienda(const QJsonObject& c)
{
    const QString paese = c.value(QLatin1String("paese")).toString();
    const QString piva = c.value(QLatin1String("partitaIva")).toString();
    static const QRegularExpression undiciCifre(QStringLiteral("^[0-9]{11}$"));
    // The rule of eleven digits holds for Italy only; a number from another country goes straight
    // to the search.
    if (paese.compare(QLatin1String("IT"), Qt::CaseInsensitive) == 0 && !undiciCifre.match(piva).hasMatch())
        return risposta(QString(), QString(), 2, QStringLiteral("Identificativo fiscale non valido"));
    Testo t;
    // An unknown company is not an error: the status is 0 and the text has no azienda element.
    if (const Azienda* a = azienda(piva)) {
        t.apri(QStringLiteral("azienda"));
        t.elemento(QStringLiteral("id"), a->id);
        t.elemento(QStringLiteral("progressivoInvio"), a->progressivoInvio);
        t.elemento(QStringLiteral("codiceFiscale"), a->codiceFiscale);
        const QDate oggi = adesso().date();
        // Both end days count as active. Without an expiry date the company stays active, without
        // an activation date it never is.
        const bool attiva = a->attivazione.isValid() && a->attivazione <= oggi && (!a->scadenza.isValid() || oggi <= a->scadenza);
        t.elemento(QStringLiteral("attivo"), attiva ? QStringLiteral("S") : QStringLiteral("N"));
        t.elemento(QStringLiteral("dataAttivazione"), a->attivazione.toString(Qt::ISODate));
        t.elemento(QStringLiteral("dataScadenza"), a->scadenza.toString(Qt::ISODate));
        t.chiudi();
    }
    return risposta(QString(), t.fine());
}

hub::HubRisposta ModelloHub::leggiAccount()
{
    Testo t;
    t.apri(QStringLiteral("account"));
    t.elemento(QStringLiteral("ragioneSociale"), account_.ragioneSociale);
    t.elemento(QStringLiteral("fattureAcquistate"), QString::number(account_.fattureAcquistate));
    t.elemento(QStringLiteral("fattureUtilizzate"), QString::number(account_.fattureUtilizzate));
    const QDate oggi = adesso().date();
    const bool attivo = account_.dataInizio.isValid() && account_.dataInizio <= oggi
                        && (!account_.dataFine.isValid() || oggi <= account_.dataFine);
    t.elemento(QStringLiteral("attivo"), attivo ? QStringLiteral("S") : QStringLiteral("N"));
    t.elemento(QStringLiteral("dataInizio"), account_.dataInizio.toString(Qt::ISODate));
    t.elemento(QStringLiteral("dataFine"), account_.dataFine.toString(Qt::ISODate));
    t.apri(QStringLiteral("servizi"));
    for (const auto& [codice, descrizione] : account_.servizi) {
        t.apri(QStringLiteral("servizio"));
        t.elemento(QStringLiteral("codice"), codice);
        t.elemento(QStringLiteral("descrizione"), descrizione);
        t.chiudi();
    }
    t.chiudi();
    t.chiudi();
    return risposta(QString(), t.fine());
}

hub::HubRisposta ModelloHub::consumi(const QJsonObject& c)
{
    const QString piva = c.value(QLatin1String("partitaIva")).toString();
    // The VAT number only opens the door: the answer then lists every company, not just this one.
    if (!azienda(piva))
        return risposta(QString(), QString(), 3, QStringLiteral("Azienda non abilitata"));
    // The year is expected as a JSON text; anything that does not read as a number counts as 0.
    const int anno = c.value(QLatin1String("anno")).toString().toInt();
    Testo t;
    t.apri(QStringLiteral("consumi"));
    for (const Azienda& a : aziende_) {
        t.apri(QStringLiteral("azienda"));
        t.attributo(QStringLiteral("tipo"), a.master ? QStringLiteral("M") : QStringLiteral("S"));
        t.elemento(QStringLiteral("denominazione"), a.denominazione);
        t.elemento(QStringLiteral("idFiscale"), QStringLiteral("IT") + a.partitaIva);
        t.elemento(QStringLiteral("anno"), QString::number(anno));
        // value leaves the map alone and gives a default Consumo for a year without an entry.
        const Consumo k = a.consumi.value(anno);
        t.elemento(QStringLiteral("acquistati"), QString::number(k.acquistati));
        t.elemento(QStringLiteral("utilizzati"), QString::number(k.utilizzati));
        t.chiudi();
    }
    t.chiudi();
    return risposta(QString(), t.fine());
}

hub::HubRisposta ModelloHub::invia(const QJsonObject& c)
{
    // Every outcome of a send travels in the text with status 0: esito is OK when errore is empty,
    // otherwise KO.
    const auto esito = [](const QString& id, const QString& errore) {
        Testo t;
        t.apri(QStringLiteral("invio"));
        t.apri(QStringLiteral("documento"));
        t.elemento(QStringLiteral("esito"), errore.isEmpty() ? QStringLiteral("OK") : QStringLiteral("KO"));
        t.elemento(QStringLiteral("errore"), errore);
        t.elemento(QStringLiteral("id"), id);
        t.chiudi();
        t.chiudi();
        return risposta(QString(), t.fine());
    };
    xml::XmlDocument descrizione;
    QString id, stato, info;
    // The description is itself an XML text, whose root "document" carries id and state as
    // attributes.
    if (!descrizione.loadXML(c.value(QLatin1String("descrizione")).toString()) || descrizione.documentElement().isNull()
        || descrizione.documentElement().nodeName() != QLatin1String("document"))
        return esito(QString(), QStringLiteral("Descrizione del documento non valida"));
    const auto attributo = [&](const QString& nome) {
        const xml::XmlNode a = descrizione.documentElement().getAttributeNode(nome);
        return a.isNull() ? QString() : a.nodeValue().toString();
    };
    id = attributo(QStringLiteral("id"));
    stato = attributo(QStringLiteral("state")).toUpper();
    info = attributo(QStringLiteral("info"));
    if (id.isEmpty())
        return esito(QString(), QStringLiteral("Descrizione del documento senza id"));
    const QByteArray contenuto = QByteArray::fromBase64(c.value(QLatin1String("contenuto")).toString().toLatin1());
    // The new invoice is read into a separate object, so a stored document with the same id stays
    // as it was when the content is refused.
    DocumentoEmesso nuovo;
    QString errore;
    if (contenuto.isEmpty() || !LeggiFattura(contenuto, true, nuovo.dati, &errore))
        return esito(id, errore.isEmpty() ? QStringLiteral("Contenuto vuoto") : errore);
    const QDateTime ora = adesso();
    DocumentoEmesso* esistente = emesso(id);
    // In IC or CO the document is already with SdI and may no longer change; in another state a
    // send with the same id replaces it.
    if (esistente && (esistente->stato == QLatin1String("CO") || esistente->stato == QLatin1String("IC")))
        return esito(id, QStringLiteral("Il documento ") + id + QStringLiteral(" con stato [") + esistente->stato
                             + QStringLiteral("] non può essere aggiornato!"));
    // Comes after all the checks, because emplace_back already adds the document to the list. The
    // reference holds as long as emessi_ does not grow or shrink, as is the case down to the end
    // of this method.
    DocumentoEmesso& d = esistente ? *esistente : emessi_.emplace_back();
    d.id = id;
    d.nomeHub = c.value(QLatin1String("nomeFile")).toString();
    d.contenuto = contenuto;
    d.dati = nuovo.dati;
    d.stato = stato.isEmpty() ? QStringLiteral("DN") : stato;
    if (!esistente)
        d.creazione = ora;
    d.modifica = ora;
    // Sending again in DN restarts the delay; another state clears the time, so aggiornaSdi leaves
    // the document alone.
    d.inStatoDN = d.stato == QLatin1String("DN") ? ora : QDateTime();
    if (d.partitaIvaAzienda.isEmpty() && !aziende_.isEmpty())
        d.partitaIvaAzienda = aziende_.first().partitaIva;
    Q_UNUSED(info);
    // Each accepted send counts, a replacement included, and the company's figure for the year and
    // the account's total rise together.
    if (Azienda* a = azienda(d.partitaIvaAzienda))
        a->consumi[ora.date().year()].utilizzati += 1;
    account_.fattureUtilizzate += 1;
    SegnaEmesso(id);
    indiceModificato = true;
    return esito(id, QString());
}

hub::HubRisposta ModelloHub::elencoAttive(const QJsonObject& c)
{
    std::optional<QDate> da, a;
    // One loop fills both bounds through pointers; an absent or empty field leaves its bound open.
    for (const auto& [campo, data] : {std::pair{QLatin1String("dataDa"), &da}, std::pair{QLatin1String("dataA"), &a}}) {
        const QString valore = c.value(campo).toString();
        if (!leggiData(valore, *data))
            return risposta(QString(), QString(), 4, QStringLiteral("Data non valida: ") + valore);
    }
    const QString piva = c.value(QLatin1String("partitaIva")).toString();
    if (!azienda(piva))
        return risposta(QString(), QString(), 3, QStringLiteral("Azienda non abilitata"));
    const QString stato = c.value(QLatin1String("stato")).toString();
    Testo t;
    t.apri(QStringLiteral("documenti"));
    for (const DocumentoEmesso& d : emessi_) {
        // The bounds apply to the date on the invoice, both days included, whereas elencoPassive
        // compares the day of reception by SdI.
        const QDate data = QDate::fromString(d.dati.data, Qt::ISODate);
        if (d.partitaIvaAzienda.compare(piva, Qt::CaseInsensitive) != 0 || (da && data < *da) || (a && data > *a)
            || (!stato.isEmpty() && d.stato.compare(stato, Qt::CaseInsensitive) != 0))
            continue;
        t.apri(QStringLiteral("documento"));
        t.attributo(QStringLiteral("id"), documentoCodice(d));
        t.elemento(QStringLiteral("numero"), d.dati.numero);
        t.elemento(QStringLiteral("data"), d.dati.data);
        t.elemento(QStringLiteral("totale"), d.dati.totale);
        t.elemento(QStringLiteral("tipo"), d.dati.tipo);
        t.elemento(QStringLiteral("stato"), d.stato);
        t.elemento(QStringLiteral("attachment"), d.allegati.isEmpty() ? QStringLiteral("N") : QStringLiteral("S"));
        t.elemento(QStringLiteral("storicizzato"), d.storicizzato ? QStringLiteral("S") : QStringLiteral("N"));
        datiParte(t, QStringLiteral("cessionario"), d.dati);
        // The element is written even before SdI has the document; its children appear as each
        // step is reached.
        t.apri(QStringLiteral("ricevutaConsegna"));
        if (d.ricezioneSdi.isValid())
            t.elemento(QStringLiteral("dataOraRicezione"), dataOra(d.ricezioneSdi));
        if (d.consegna.isValid())
            t.elemento(QStringLiteral("dataOraConsegna"), dataOra(d.consegna));
        t.chiudi();
        t.elemento(QStringLiteral("identificativoSdi"), d.identificativoSdi);
        t.chiudi();
    }
    t.chiudi();
    return risposta(QString(), t.fine());
}

hub::HubRisposta ModelloHub::dateDocumenti(const QJsonObject& c)
{
    Testo t;
    t.apri(QStringLiteral("date"));
    for (const QString& id : ids(c)) {
        // An unknown id still gets its entry, with empty dates, so the answer matches the request
        // one for one; infoDocumenti leaves such ids out.
        const DocumentoEmesso* d = emesso(id);
        t.apri(QStringLiteral("documento"));
        t.attributo(QStringLiteral("id"), id);
        t.elemento(QStringLiteral("dataCreazione"), d ? dataOra(d->creazione) : QString());
        t.elemento(QStringLiteral("dataModifica"), d ? dataOra(d->modifica) : QString());
        t.chiudi();
    }
    t.chiudi();
    return risposta(QString(), t.fine());
}

hub::HubRisposta ModelloHub::scaricaEmesso(const QJsonObject& c, bool conAllegati, QByteArray* fuori)
{
    const DocumentoEmesso* d = emesso(c.value(QLatin1String("id")).toString());
    if (!d)
        return risposta(QString(), documentoSconosciuto());
    if (!conAllegati)
        return risposta(QString(), documentoScaricato(d->nomeHub, d->contenuto, fuori));
    // The archive holds the invoice first, then its attachments, then the notifications received
    // so far.
    QList<Allegato> voci{{d->nomeHub, d->contenuto}};
    voci += d->allegati;
    for (const Notifica& n : d->notifiche)
        voci.append({n.nomeFile, n.dati});
    return risposta(QString(), documentoScaricato(senzaEstensione(d->nomeHub) + QStringLiteral(".zip"), CreaZip(voci), fuori));
}

hub::HubRisposta ModelloHub::cancella(const QJsonObject& c)
{
    const QString id = c.value(QLatin1String("id")).toString();
    const DocumentoEmesso* d = emesso(id);
    if (!d)
        return risposta(QString(), QString(), 7, QStringLiteral("Documento inesistente"));
    // These are the states before the handover to SdI; DN and every other state are refused with
    // status 6.
    static const QStringList cancellabili{QStringLiteral("DF"), QStringLiteral("DI"), QStringLiteral("DV"), QStringLiteral("DC")};
    if (!cancellabili.contains(d->stato))
        return risposta(QString(), QString(), 6, QStringLiteral("Cancellazione non consentita nello stato ") + d->stato);
    // After this d points at a document that no longer exists and must not be used; id is a copy
    // of its own and stays good for the marking.
    emessi_.removeIf([&](const DocumentoEmesso& x) { return x.id == id; });
    SegnaEmesso(id);
    Testo t;
    t.elemento(QStringLiteral("esito"), QStringLiteral("OK"));
    return risposta(QString(), t.fine());
}

hub::HubRisposta ModelloHub::cambiaStato(const QJsonObject& c, const QStringList& da, const QString& a)
{
    QList<QPair<QString, QString>> risultati;
    const QDateTime ora = adesso();
    for (const QString& id : ids(c)) {
        // Each id is judged alone, and a failure does not hold back the others. An id listed twice
        // succeeds the first time and fails the second: when signing a DF document, the repeat
        // finds it in DC.
        DocumentoEmesso* d = emesso(id);
        if (!d) {
            risultati.append({id, QStringLiteral("Documento inesistente")});
        } else if (!da.contains(d->stato)) {
            risultati.append({id, QStringLiteral("Stato ") + d->stato + QStringLiteral(" non valido per l'operazione")});
        } else {
            d->stato = a;
            d->modifica = ora;
            if (a == QLatin1String("DN"))
                d->inStatoDN = ora;
            SegnaEmesso(id);
            risultati.append({id, QString()});
        }
    }
    Testo t;
    esiti(t, risultati);
    return risposta(QString(), t.fine());
}

hub::HubRisposta ModelloHub::elencoPassive(const QJsonObject& c)
{
    std::optional<QDate> da, a;
    for (const auto& [campo, data] : {std::pair{QLatin1String("dataDa"), &da}, std::pair{QLatin1String("dataA"), &a}}) {
        const QString valore = c.value(campo).toString();
        if (!leggiData(valore, *data))
            return risposta(QString(), QString(), 4, QStringLiteral("Data non valida: ") + valore);
    }
    // Here the company is named by its id on the hub, not by its VAT number, and an empty id finds
    // none.
    const QString idAzienda = c.value(QLatin1String("idAzienda")).toString();
    const Azienda* trovata = nullptr;
    for (const Azienda& x : aziende_)
        if (!idAzienda.isEmpty() && x.id == idAzienda)
            trovata = &x;
    if (!trovata)
        return risposta(QString(), QString(), 3, QStringLiteral("Azienda non abilitata"));
    // Without this flag the list holds only invoices not yet downloaded, so each download in mode
    // 0 shortens the next list.
    const bool inclusiScaricati = c.value(QLatin1String("inclusiScaricati")).toBool();
    Testo t;
    t.apri(QStringLiteral("documenti"));
    for (const DocumentoRicevuto& d : ricevuti_) {
        const QDate data = d.ricezioneSdi.date();
        if (d.partitaIvaAzienda.compare(trovata->partitaIva, Qt::CaseInsensitive) != 0 || (da && data < *da)
            || (a && data > *a) || (!inclusiScaricati && d.scaricato))
            continue;
        t.apri(QStringLiteral("documento"));
        t.attributo(QStringLiteral("id"), d.id);
        datiParte(t, QStringLiteral("cedente"), d.dati);
        t.apri(QStringLiteral("fatture"));
        t.elemento(QStringLiteral("numero"), d.dati.numero);
        t.elemento(QStringLiteral("data"), d.dati.data);
        t.elemento(QStringLiteral("totale"), d.dati.totale);
        t.elemento(QStringLiteral("stato"), d.stato);
        t.elemento(QStringLiteral("divisa"), d.dati.divisa);
        t.elemento(QStringLiteral("attachment"), d.allegati.isEmpty() ? QStringLiteral("N") : QStringLiteral("S"));
        t.elemento(QStringLiteral("destinatario"), d.dati.destinatario);
        t.chiudi();
        t.elemento(QStringLiteral("tipo"), d.dati.tipo);
        t.elemento(QStringLiteral("dataRicezione"), dataOra(d.ricezioneSdi));
        t.elemento(QStringLiteral("storicizzato"), d.storicizzato ? QStringLiteral("S") : QStringLiteral("N"));
        t.elemento(QStringLiteral("identificativoSdi"), d.identificativoSdi);
        t.chiudi();
    }
    t.chiudi();
    return risposta(QString(), t.fine());
}

hub::HubRisposta ModelloHub::scaricaRicevuto(const QJsonObject& c, int modo, QByteArray* fuori)
{
    DocumentoRicevuto* d = ricevuto(c.value(QLatin1String("id")).toString());
    if (!d)
        return risposta(QString(), documentoSconosciuto());
    const bool togliFirma = c.value(QLatin1String("togliFirma")).toBool();
    // The envelope is handed out only if there is one and the caller has not asked for it to be
    // taken off.
    const bool firmato = !d->firmato.isEmpty() && !togliFirma;
    const QString nomeXml = d->nomeFile;
    // Mode 0 is the download that marks the invoice as taken and records the user. Modes 1, the
    // file, and 2, the ZIP, leave the mark alone.
    if (modo == 0) {
        d->scaricato = true;
        d->utenteScarico = c.value(QLatin1String("utente")).toString();
        SegnaRicevuto(d->id);
    }
    if (modo == 2) {
        // A signed file gets ".p7m" after its name: in the demo, IT01234567890_A-104.xml.p7m
        // inside IT01234567890_A-104.zip.
        QList<Allegato> voci{{firmato ? nomeXml + QStringLiteral(".p7m") : nomeXml, firmato ? d->firmato : d->xml}};
        voci += d->allegati;
        return risposta(QString(), documentoScaricato(senzaEstensione(nomeXml) + QStringLiteral(".zip"), CreaZip(voci), fuori));
    }
    if (firmato)
        return risposta(QString(), documentoScaricato(nomeXml + QStringLiteral(".p7m"), d->firmato, fuori));
    return risposta(QString(), documentoScaricato(nomeXml, d->xml, fuori));
}

hub::HubRisposta ModelloHub::infoDocumenti(const QJsonObject& c)
{
    static const QMap<QString, QString> descrizioni{
        {QStringLiteral("DF"), QStringLiteral("Da firmare")},   {QStringLiteral("DI"), QStringLiteral("Da integrare")},
        {QStringLiteral("DV"), QStringLiteral("Da validare")},  {QStringLiteral("DC"), QStringLiteral("Da confermare")},
        {QStringLiteral("DN"), QStringLiteral("Da inviare a SdI")}, {QStringLiteral("IC"), QStringLiteral("In attesa di consegna")},
        {QStringLiteral("CO"), QStringLiteral("Consegnato")},   {QStringLiteral("MC"), QStringLiteral("Mancata consegna")},
        {QStringLiteral("SC"), QStringLiteral("Scartato")},     {QStringLiteral("RI"), QStringLiteral("Rifiutato")},
    };
    Testo t;
    t.apri(QStringLiteral("documenti"));
    for (const QString& id : ids(c)) {
        const DocumentoEmesso* d = emesso(id);
        if (!d)
            continue;
        t.apri(QStringLiteral("documento"));
        t.attributo(QStringLiteral("id"), id);
        t.elemento(QStringLiteral("stato"), d->stato);
        // A code without a description is shown as it is, which matters because invia stores
        // whatever state the sender names.
        t.elemento(QStringLiteral("descrizioneStato"), descrizioni.value(d->stato, d->stato));
        t.elemento(QStringLiteral("identificativoSdi"), d->identificativoSdi);
        t.elemento(QStringLiteral("dataCreazione"), dataOra(d->creazione));
        t.elemento(QStringLiteral("dataModifica"), dataOra(d->modifica));
        t.apri(QStringLiteral("notifiche"));
        for (const Notifica& n : d->notifiche) {
            t.apri(QStringLiteral("notifica"));
            t.elemento(QStringLiteral("tipo"), n.tipo);
            t.elemento(QStringLiteral("dataOra"), dataOra(n.dataOra));
            t.elemento(QStringLiteral("nomeFile"), n.nomeFile);
            t.chiudi();
        }
        t.chiudi();
        t.chiudi();
    }
    t.chiudi();
    return risposta(QString(), t.fine());
}

// A snapshot that changes nothing: it does not call aggiornaSdi, so states are those of the last
// advance, and the session count includes expired ones not yet removed.
QJsonObject ModelloHub::Stato() const
{
    QJsonObject stato;
    stato.insert(QStringLiteral("accessi"), accessi);
    stato.insert(QStringLiteral("uscite"), uscite);
    stato.insert(QStringLiteral("sessioniAperte"), int(sessioni_.size()));
    QJsonObject perOperazione;
    for (auto it = chiamate.begin(); it != chiamate.end(); ++it)
        perOperazione.insert(it.key(), it.value());
    stato.insert(QStringLiteral("chiamate"), perOperazione);
    QJsonArray ricevuti;
    for (const DocumentoRicevuto& d : ricevuti_)
        ricevuti.append(QJsonObject{{QStringLiteral("id"), d.id}, {QStringLiteral("numero"), d.dati.numero},
                                    {QStringLiteral("stato"), d.stato}, {QStringLiteral("scaricato"), d.scaricato},
                                    {QStringLiteral("utente"), d.utenteScarico}});
    stato.insert(QStringLiteral("ricevuti"), ricevuti);
    QJsonArray emessi;
    for (const DocumentoEmesso& d : emessi_)
        emessi.append(QJsonObject{{QStringLiteral("id"), d.id}, {QStringLiteral("numero"), d.dati.numero},
                                  {QStringLiteral("stato"), d.stato}, {QStringLiteral("nomeHub"), d.nomeHub}});
    stato.insert(QStringLiteral("emessi"), emessi);
    return stato;
}

} // namespace hublocale
