/*
 * Turns a ModelloHub into JSON files and back. Loading reads the index into the account and
 * companies, then rebuilds both document lists from one file per document. Saving goes the other
 * way, led by the model's change marks: a marked key whose document is still held is written, one
 * whose document is gone has its file removed. Each key written on one side is read by name on the
 * other, so the two must change together. Binary fields travel as Base64 and dates as ISO text.
 */
#include "Persistenza.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace hublocale {

namespace {

// Ids come from outside: the file name is their digest, never the id itself.
QString nomeFileDi(const QString& id)
{
    // Forty hex digits are the first 20 bytes of the digest. Salva works the name out again to
    // overwrite or remove a document's file, so a change here would leave the files under the old
    // names behind, and leggiDocumenti would go on loading them.
    return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
}

QString b64(const QByteArray& d) { return QString::fromLatin1(d.toBase64()); }
// A missing key or a value that is not a string gives an empty array, which is also how an empty
// field comes back.
QByteArray da64(const QJsonValue& v) { return QByteArray::fromBase64(v.toString().toLatin1()); }
// An invalid time is stored as an empty string, which aDt reads back as an invalid one. This
// format has no milliseconds, so a time that had them comes back cut to the second.
QString dt(const QDateTime& t) { return t.isValid() ? t.toString(Qt::ISODate) : QString(); }
QDateTime aDt(const QJsonValue& v) { return QDateTime::fromString(v.toString(), Qt::ISODate); }

// The two overloads are a pair: this one, given the list, writes it; the one given a JSON value
// reads it back in the same order.
QJsonArray allegati(const QList<Allegato>& elenco)
{
    QJsonArray a;
    for (const Allegato& x : elenco)
        a.append(QJsonObject{{QStringLiteral("nome"), x.nome}, {QStringLiteral("dati"), b64(x.dati)}});
    return a;
}

// A value that is missing or not an array gives an empty list, not an error.
QList<Allegato> allegati(const QJsonValue& v)
{
    QList<Allegato> elenco;
    for (const QJsonValue& x : v.toArray())
        elenco.append({x[QLatin1String("nome")].toString(), da64(x[QLatin1String("dati")])});
    return elenco;
}

// The bytes go to a temporary file that takes the final name only at commit, so on a failed write
// the earlier file is still there whole. The folder must exist already: QSaveFile does not create
// it.
bool scrivi(const QString& percorso, const QJsonObject& o, QString& errore)
{
    QSaveFile f(percorso);
    if (!f.open(QIODevice::WriteOnly)) {
        errore = f.errorString();
        return false;
    }
    // Owner only, and set before the content is written: the index holds the password's hash and
    // salt, the documents whole invoices.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write (a full disk) is no error to QSaveFile: the count tells it.
    const QByteArray dati = QJsonDocument(o).toJson(QJsonDocument::Compact);
    if (f.write(dati) != dati.size()) {
        errore = QStringLiteral("scrittura incompleta");
        // After cancelWriting, commit drops the temporary file instead of renaming it over the
        // good one.
        f.cancelWriting();
        f.commit();
        return false;
    }
    if (!f.commit()) {
        errore = f.errorString();
        return false;
    }
    return true;
}

// The renames of a save reach the disk with the folder's own sync.
bool sincronizzaCartella(const QString& cartella, QString& errore)
{
    const int fd = ::open(QFile::encodeName(cartella).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The error text is taken before the close, which could change errno. The descriptor is closed
    // only if the open succeeded; a failed fsync reaches here with it still open.
    if (fd < 0 || ::fsync(fd) != 0) {
        errore = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// A file that is missing, unreadable or not a JSON object gives an empty object, with no error.
// Callers take empty to mean "nothing there".
QJsonObject leggi(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

// Fails only when the folder cannot be created. The index and the documents are looked at
// separately: either one is enough for a load, and with documents but no index the account and
// companies stay as the model had them.
bool Persistenza::Carica(ModelloHub& m, QString& errore)
{
    QDir dir(cartella_);
    if (!dir.exists() && !QDir().mkpath(cartella_)) {
        errore = QStringLiteral("Cartella non creabile: ") + cartella_;
        return false;
    }
    // Applied at each load, so a folder that already existed with wider permissions is narrowed
    // too.
    QFile::setPermissions(cartella_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Salva writes into this folder without creating it, so it has to be there from the first load
    // on.
    dir.mkpath(QStringLiteral("documenti"));
    const QJsonObject indice = leggi(dir.filePath(QStringLiteral("indice.json")));
    const bool documenti = !QDir(dir.filePath(QStringLiteral("documenti"))).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty();
    // A new folder leaves the model as it is (the demo seeds it then).
    if (indice.isEmpty() && !documenti)
        return true;
    if (!indice.isEmpty())
        caricaIndice(m, indice);
    leggiDocumenti(m, dir, indice);
    return true;
}

// Replaces the account's fields and the whole company list. A key missing from the file gives an
// empty, zero or false value, not the struct's default: without "master" a company loads as false,
// though Azienda starts as true.
void Persistenza::caricaIndice(ModelloHub& m, const QJsonObject& indice)
{
    const QJsonObject a = indice.value(QLatin1String("account")).toObject();
    Account& acc = m.account();
    acc.utente = a.value(QLatin1String("utente")).toString();
    acc.sale = da64(a.value(QLatin1String("sale")));
    acc.hashPassword = da64(a.value(QLatin1String("hash")));
    acc.codiceInstallazione = a.value(QLatin1String("codice")).toString();
    acc.ragioneSociale = a.value(QLatin1String("ragioneSociale")).toString();
    acc.fattureAcquistate = a.value(QLatin1String("acquistate")).toInt();
    acc.fattureUtilizzate = a.value(QLatin1String("utilizzate")).toInt();
    acc.dataInizio = QDate::fromString(a.value(QLatin1String("dataInizio")).toString(), Qt::ISODate);
    acc.dataFine = QDate::fromString(a.value(QLatin1String("dataFine")).toString(), Qt::ISODate);
    // The model may already hold entries, and the loops below only append: without the two clears
    // a load would double them.
    acc.servizi.clear();
    for (const QJsonValue& s : a.value(QLatin1String("servizi")).toArray())
        acc.servizi.append({s[QLatin1String("codice")].toString(), s[QLatin1String("descrizione")].toString()});
    m.aziende().clear();
    for (const QJsonValue& v : indice.value(QLatin1String("aziende")).toArray()) {
        Azienda z;
        z.partitaIva = v[QLatin1String("partitaIva")].toString();
        z.id = v[QLatin1String("id")].toString();
        z.codiceFiscale = v[QLatin1String("codiceFiscale")].toString();
        z.denominazione = v[QLatin1String("denominazione")].toString();
        z.progressivoInvio = v[QLatin1String("progressivoInvio")].toString();
        z.attivazione = QDate::fromString(v[QLatin1String("attivazione")].toString(), Qt::ISODate);
        z.scadenza = QDate::fromString(v[QLatin1String("scadenza")].toString(), Qt::ISODate);
        z.master = v[QLatin1String("master")].toBool();
        // The years are stored as an array of objects and become map keys again here; if a year
        // appeared twice, the later entry would win.
        for (const QJsonValue& k : v[QLatin1String("consumi")].toArray())
            z.consumi[k[QLatin1String("anno")].toInt()] = {k[QLatin1String("acquistati")].toInt(), k[QLatin1String("utilizzati")].toInt()};
        m.aziende().append(z);
    }
}

void Persistenza::leggiDocumenti(ModelloHub& m, const QDir& dir, const QJsonObject& indice)
{
    m.ricevuti().clear();
    m.emessi().clear();
    // Every file of the folder, in the order the documents came; an index of an earlier
    // version listed them itself.
    QStringList elencati;
    // The list holds names without their extension; it is added here so that they compare equal to
    // the folder's own listing.
    for (const QJsonValue& v : indice.value(QLatin1String("documenti")).toArray())
        elencati.append(v.toString() + QStringLiteral(".json"));
    QList<QPair<qint64, QJsonObject>> letti;
    const QDir cartellaDocumenti(dir.filePath(QStringLiteral("documenti")));
    for (const QString& nome : cartellaDocumenti.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QJsonObject o = leggi(cartellaDocumenti.filePath(nome));
        // A file that gives no object is passed over and stays on disk; the other documents still
        // load.
        if (o.isEmpty())
            continue;
        // Listed files get negative positions, ahead of files that have a sequence number. With
        // three listed, indexes 0, 1 and 2 become -3, -2 and -1, while an unlisted file with
        // "sequenza" 5 stays at 5 and one without it gets 0.
        const qint64 posizione = elencati.indexOf(nome);
        letti.append({posizione >= 0 ? posizione - elencati.size() : o.value(QLatin1String("sequenza")).toInteger(), o});
    }
    // Stable, so that files with equal positions stay in the order of the folder's listing.
    std::stable_sort(letti.begin(), letti.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    sequenza_.clear();
    ultimaSequenza_ = 0;
    for (const auto& [posizione, o] : letti) {
        const bool ricevuto = o.value(QLatin1String("tipo")).toString() == QLatin1String("ricevuto");
        const QString id = o.value(QLatin1String("id")).toString();
        sequenza_.insert(ricevuto ? ModelloHub::ChiaveRicevuto(id) : ModelloHub::ChiaveEmesso(id), ++ultimaSequenza_);
        // Only the exact text "ricevuto" makes a received document; any other type, or none, is
        // read as an issued one.
        if (o.value(QLatin1String("tipo")).toString() == QLatin1String("ricevuto")) {
            DocumentoRicevuto d;
            d.id = o.value(QLatin1String("id")).toString();
            d.partitaIvaAzienda = o.value(QLatin1String("azienda")).toString();
            d.nomeFile = o.value(QLatin1String("nomeFile")).toString();
            d.xml = da64(o.value(QLatin1String("xml")));
            d.firmato = da64(o.value(QLatin1String("firmato")));
            d.allegati = allegati(o.value(QLatin1String("allegati")));
            d.ricezioneSdi = aDt(o.value(QLatin1String("ricezioneSdi")));
            d.stato = o.value(QLatin1String("stato")).toString();
            d.storicizzato = o.value(QLatin1String("storicizzato")).toBool();
            d.identificativoSdi = o.value(QLatin1String("sdi")).toString();
            d.scaricato = o.value(QLatin1String("scaricato")).toBool();
            d.utenteScarico = o.value(QLatin1String("utente")).toString();
            // The invoice's fields are not stored but read again from the document, from the
            // signed envelope when there is one. The result is ignored on purpose of keeping the
            // document: one that cannot be read still enters the list. False asks for the
            // supplier's side.
            ModelloHub::LeggiFattura(d.firmato.isEmpty() ? d.xml : d.firmato, false, d.dati, nullptr);
            m.ricevuti().append(d);
        } else {
            DocumentoEmesso d;
            d.id = o.value(QLatin1String("id")).toString();
            d.partitaIvaAzienda = o.value(QLatin1String("azienda")).toString();
            d.nomeHub = o.value(QLatin1String("nomeHub")).toString();
            d.contenuto = da64(o.value(QLatin1String("contenuto")));
            d.stato = o.value(QLatin1String("stato")).toString();
            d.creazione = aDt(o.value(QLatin1String("creazione")));
            d.modifica = aDt(o.value(QLatin1String("modifica")));
            d.inStatoDN = aDt(o.value(QLatin1String("inStatoDN")));
            d.ricezioneSdi = aDt(o.value(QLatin1String("ricezioneSdi")));
            d.consegna = aDt(o.value(QLatin1String("consegna")));
            d.identificativoSdi = o.value(QLatin1String("sdi")).toString();
            d.allegati = allegati(o.value(QLatin1String("allegati")));
            for (const QJsonValue& n : o.value(QLatin1String("notifiche")).toArray())
                d.notifiche.append({n[QLatin1String("tipo")].toString(), aDt(n[QLatin1String("dataOra")]),
                                    n[QLatin1String("nomeFile")].toString(), da64(n[QLatin1String("dati")])});
            // True asks for the customer's side, the other party of an issued invoice.
            ModelloHub::LeggiFattura(d.contenuto, true, d.dati, nullptr);
            m.emessi().append(d);
        }
    }
    // Marks made before the load speak of lists that have just been replaced. Left in place, a
    // marked key that is no longer in the model would make Salva remove its file.
    m.documentiModificati.clear();
    m.indiceModificato = false;
    // An index of an earlier version is written again without its list.
    if (!elencati.isEmpty()) {
        // The documents are marked along with the index because their place was known from the
        // list alone: rewriting each file puts its "sequenza" in it, which the next load sorts by.
        for (const QString& chiave : sequenza_.keys())
            m.documentiModificati.insert(chiave);
        m.indiceModificato = true;
    }
}

namespace {

// The counterpart of caricaIndice, with the same key names. The model is not const only because
// its accessors are not.
QJsonObject indiceDi(ModelloHub& m)
{
    const Account& acc = m.account();
    QJsonArray servizi;
    for (const auto& [codice, descrizione] : acc.servizi)
        servizi.append(QJsonObject{{QStringLiteral("codice"), codice}, {QStringLiteral("descrizione"), descrizione}});
    QJsonObject indice;
    indice.insert(QStringLiteral("account"),
                  QJsonObject{{QStringLiteral("utente"), acc.utente}, {QStringLiteral("sale"), b64(acc.sale)},
                              {QStringLiteral("hash"), b64(acc.hashPassword)}, {QStringLiteral("codice"), acc.codiceInstallazione},
                              {QStringLiteral("ragioneSociale"), acc.ragioneSociale},
                              {QStringLiteral("acquistate"), acc.fattureAcquistate}, {QStringLiteral("utilizzate"), acc.fattureUtilizzate},
                              {QStringLiteral("dataInizio"), acc.dataInizio.toString(Qt::ISODate)},
                              {QStringLiteral("dataFine"), acc.dataFine.toString(Qt::ISODate)}, {QStringLiteral("servizi"), servizi}});
    QJsonArray aziende;
    for (const Azienda& z : m.aziende()) {
        QJsonArray consumi;
        // JSON keys are text, so each year goes in as a number inside its own object.
        for (auto it = z.consumi.begin(); it != z.consumi.end(); ++it)
            consumi.append(QJsonObject{{QStringLiteral("anno"), it.key()}, {QStringLiteral("acquistati"), it->acquistati},
                                       {QStringLiteral("utilizzati"), it->utilizzati}});
        aziende.append(QJsonObject{{QStringLiteral("partitaIva"), z.partitaIva}, {QStringLiteral("id"), z.id},
                                   {QStringLiteral("codiceFiscale"), z.codiceFiscale}, {QStringLiteral("denominazione"), z.denominazione},
                                   {QStringLiteral("progressivoInvio"), z.progressivoInvio},
                                   {QStringLiteral("attivazione"), z.attivazione.toString(Qt::ISODate)},
                                   {QStringLiteral("scadenza"), z.scadenza.toString(Qt::ISODate)}, {QStringLiteral("master"), z.master},
                                   {QStringLiteral("consumi"), consumi}});
    }
    indice.insert(QStringLiteral("aziende"), aziende);
    return indice;
}

// The fields in `dati` are left out, since loading reads them from the invoice again. "tipo" tells
// leggiDocumenti which list the document belongs to.
QJsonObject documentoDi(const DocumentoRicevuto& d)
{
    return {{QStringLiteral("tipo"), QStringLiteral("ricevuto")}, {QStringLiteral("id"), d.id},
            {QStringLiteral("azienda"), d.partitaIvaAzienda}, {QStringLiteral("nomeFile"), d.nomeFile},
            {QStringLiteral("xml"), b64(d.xml)}, {QStringLiteral("firmato"), b64(d.firmato)},
            {QStringLiteral("allegati"), allegati(d.allegati)}, {QStringLiteral("ricezioneSdi"), dt(d.ricezioneSdi)},
            {QStringLiteral("stato"), d.stato}, {QStringLiteral("storicizzato"), d.storicizzato},
            {QStringLiteral("sdi"), d.identificativoSdi}, {QStringLiteral("scaricato"), d.scaricato},
            {QStringLiteral("utente"), d.utenteScarico}};
}

QJsonObject documentoDi(const DocumentoEmesso& d)
{
    QJsonArray notifiche;
    for (const Notifica& n : d.notifiche)
        notifiche.append(QJsonObject{{QStringLiteral("tipo"), n.tipo}, {QStringLiteral("dataOra"), dt(n.dataOra)},
                                     {QStringLiteral("nomeFile"), n.nomeFile}, {QStringLiteral("dati"), b64(n.dati)}});
    return {{QStringLiteral("tipo"), QStringLiteral("emesso")}, {QStringLiteral("id"), d.id},
            {QStringLiteral("azienda"), d.partitaIvaAzienda}, {QStringLiteral("nomeHub"), d.nomeHub},
            {QStringLiteral("contenuto"), b64(d.contenuto)}, {QStringLiteral("stato"), d.stato},
            {QStringLiteral("creazione"), dt(d.creazione)}, {QStringLiteral("modifica"), dt(d.modifica)},
            {QStringLiteral("inStatoDN"), dt(d.inStatoDN)}, {QStringLiteral("ricezioneSdi"), dt(d.ricezioneSdi)},
            {QStringLiteral("consegna"), dt(d.consegna)}, {QStringLiteral("sdi"), d.identificativoSdi},
            {QStringLiteral("allegati"), allegati(d.allegati)}, {QStringLiteral("notifiche"), notifiche}};
}

// The document of that key as its file's object; empty when it is no longer on the Hub.
QJsonObject documentoDi(ModelloHub& m, const QString& chiave)
{
    // The "r-" and "e-" prefixes keep the two lists apart, so a received and an issued document
    // with the same id do not get mixed up. A document found never gives an empty object, as
    // "tipo" is always set; Salva relies on this to recognise a removal.
    for (const DocumentoRicevuto& d : m.ricevuti())
        if (ModelloHub::ChiaveRicevuto(d.id) == chiave)
            return documentoDi(d);
    for (const DocumentoEmesso& d : m.emessi())
        if (ModelloHub::ChiaveEmesso(d.id) == chiave)
            return documentoDi(d);
    return {};
}

} // namespace

// Writes the index first, then the marked documents, and syncs the folders last. A failed write or
// removal returns at once, with the marks of that file and of those not reached still set, so the
// next call tries them again.
bool Persistenza::Salva(ModelloHub& m, QString& errore)
{
    if (!m.Modificato())
        return true;
    QDir dir(cartella_);
    // Both answers are kept aside because the marks are cleared along the way, while the syncs at
    // the end still need to know what changed.
    const bool indice = m.indiceModificato;
    const bool documentiCambiati = !m.documentiModificati.isEmpty();
    if (indice) {
        if (!scrivi(dir.filePath(QStringLiteral("indice.json")), indiceDi(m), errore))
            return false;
        m.indiceModificato = false;
    }
    const QString documenti = dir.filePath(QStringLiteral("documenti"));
    // A copy, because the loop below removes keys from the model's set while going through this
    // one.
    const QSet<QString> modificati = m.documentiModificati;
    // New documents take their place in the order the model holds them.
    const auto numera = [&](const QString& chiave) {
        // Only a marked document without a number gets one; a document saved again keeps its own.
        // Received ones are numbered before issued ones, which does not matter on loading, as they
        // go to separate lists.
        if (modificati.contains(chiave) && !sequenza_.contains(chiave))
            sequenza_.insert(chiave, ++ultimaSequenza_);
    };
    for (const DocumentoRicevuto& d : m.ricevuti())
        numera(ModelloHub::ChiaveRicevuto(d.id));
    for (const DocumentoEmesso& d : m.emessi())
        numera(ModelloHub::ChiaveEmesso(d.id));
    // A key splits after its two-character prefix: "r-abc" becomes "r-", the digest of "abc" and
    // ".json". Prefixes of another length would break this split.
    for (const QString& chiave : modificati) {
        // Ids come from outside: the file name is their digest, never the id itself.
        const QString percorso = documenti + QLatin1Char('/') + chiave.left(2) + nomeFileDi(chiave.mid(2)) + QStringLiteral(".json");
        QJsonObject o = documentoDi(m, chiave);
        if (o.isEmpty()) {
            // A document added and removed between two saves never had a file, and remove fails
            // for it too. Only a file that is still there afterwards is an error.
            if (!QFile::remove(percorso) && QFile::exists(percorso)) {
                errore = QStringLiteral("File non rimovibile: ") + percorso;
                return false;
            }
            sequenza_.remove(chiave);
        } else {
            // Added here because documentoDi knows only the document. The number exists: a marked
            // document still in the model has been through numera above.
            o.insert(QStringLiteral("sequenza"), sequenza_.value(chiave));
            if (!scrivi(percorso, o, errore))
                return false;
        }
        // Cleared one key at a time, only once its file is written or gone.
        m.documentiModificati.remove(chiave);
    }
    // Only the folders touched are synced: a change to a company alone syncs the main folder and
    // not the documents' one. Removals count as changes to the documents' folder, since they too
    // are entries in it.
    return (!documentiCambiati || sincronizzaCartella(documenti, errore)) && (!indice || sincronizzaCartella(cartella_, errore));
}

} // namespace hublocale
