#include "Persistenza.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace hublocale {

namespace {

// Ids come from outside: the file name is their digest, never the id itself.
QString nomeFileDi(const QString& id)
{
    return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
}

QString b64(const QByteArray& d) { return QString::fromLatin1(d.toBase64()); }
QByteArray da64(const QJsonValue& v) { return QByteArray::fromBase64(v.toString().toLatin1()); }
QString dt(const QDateTime& t) { return t.isValid() ? t.toString(Qt::ISODate) : QString(); }
QDateTime aDt(const QJsonValue& v) { return QDateTime::fromString(v.toString(), Qt::ISODate); }

QJsonArray allegati(const QList<Allegato>& elenco)
{
    QJsonArray a;
    for (const Allegato& x : elenco)
        a.append(QJsonObject{{QStringLiteral("nome"), x.nome}, {QStringLiteral("dati"), b64(x.dati)}});
    return a;
}

QList<Allegato> allegati(const QJsonValue& v)
{
    QList<Allegato> elenco;
    for (const QJsonValue& x : v.toArray())
        elenco.append({x[QLatin1String("nome")].toString(), da64(x[QLatin1String("dati")])});
    return elenco;
}

bool scrivi(const QString& percorso, const QJsonObject& o, QString& errore)
{
    QSaveFile f(percorso);
    if (!f.open(QIODevice::WriteOnly)) {
        errore = f.errorString();
        return false;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (!f.commit()) {
        errore = f.errorString();
        return false;
    }
    return true;
}

QJsonObject leggi(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

bool Persistenza::Carica(ModelloHub& m, QString& errore)
{
    QDir dir(cartella_);
    if (!dir.exists() && !QDir().mkpath(cartella_)) {
        errore = QStringLiteral("Cartella non creabile: ") + cartella_;
        return false;
    }
    QFile::setPermissions(cartella_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    dir.mkpath(QStringLiteral("documenti"));
    const QJsonObject indice = leggi(dir.filePath(QStringLiteral("indice.json")));
    if (indice.isEmpty())
        return true;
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
        for (const QJsonValue& k : v[QLatin1String("consumi")].toArray())
            z.consumi[k[QLatin1String("anno")].toInt()] = {k[QLatin1String("acquistati")].toInt(), k[QLatin1String("utilizzati")].toInt()};
        m.aziende().append(z);
    }
    m.ricevuti().clear();
    m.emessi().clear();
    for (const QJsonValue& v : indice.value(QLatin1String("documenti")).toArray()) {
        const QJsonObject o = leggi(dir.filePath(QStringLiteral("documenti/") + v.toString() + QStringLiteral(".json")));
        if (o.isEmpty())
            continue;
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
            ModelloHub::LeggiFattura(d.contenuto, true, d.dati, nullptr);
            m.emessi().append(d);
        }
    }
    m.modificato = false;
    return true;
}

bool Persistenza::Salva(ModelloHub& m, QString& errore)
{
    QDir dir(cartella_);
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
    QJsonArray documenti;
    QStringList nomi;
    for (const DocumentoRicevuto& d : m.ricevuti()) {
        const QString nome = QStringLiteral("r-") + nomeFileDi(d.id);
        const QJsonObject o{{QStringLiteral("tipo"), QStringLiteral("ricevuto")}, {QStringLiteral("id"), d.id},
                            {QStringLiteral("azienda"), d.partitaIvaAzienda}, {QStringLiteral("nomeFile"), d.nomeFile},
                            {QStringLiteral("xml"), b64(d.xml)}, {QStringLiteral("firmato"), b64(d.firmato)},
                            {QStringLiteral("allegati"), allegati(d.allegati)}, {QStringLiteral("ricezioneSdi"), dt(d.ricezioneSdi)},
                            {QStringLiteral("stato"), d.stato}, {QStringLiteral("storicizzato"), d.storicizzato},
                            {QStringLiteral("sdi"), d.identificativoSdi}, {QStringLiteral("scaricato"), d.scaricato},
                            {QStringLiteral("utente"), d.utenteScarico}};
        if (!scrivi(dir.filePath(QStringLiteral("documenti/") + nome + QStringLiteral(".json")), o, errore))
            return false;
        documenti.append(nome);
        nomi.append(nome + QStringLiteral(".json"));
    }
    for (const DocumentoEmesso& d : m.emessi()) {
        const QString nome = QStringLiteral("e-") + nomeFileDi(d.id);
        QJsonArray notifiche;
        for (const Notifica& n : d.notifiche)
            notifiche.append(QJsonObject{{QStringLiteral("tipo"), n.tipo}, {QStringLiteral("dataOra"), dt(n.dataOra)},
                                         {QStringLiteral("nomeFile"), n.nomeFile}, {QStringLiteral("dati"), b64(n.dati)}});
        const QJsonObject o{{QStringLiteral("tipo"), QStringLiteral("emesso")}, {QStringLiteral("id"), d.id},
                            {QStringLiteral("azienda"), d.partitaIvaAzienda}, {QStringLiteral("nomeHub"), d.nomeHub},
                            {QStringLiteral("contenuto"), b64(d.contenuto)}, {QStringLiteral("stato"), d.stato},
                            {QStringLiteral("creazione"), dt(d.creazione)}, {QStringLiteral("modifica"), dt(d.modifica)},
                            {QStringLiteral("inStatoDN"), dt(d.inStatoDN)}, {QStringLiteral("ricezioneSdi"), dt(d.ricezioneSdi)},
                            {QStringLiteral("consegna"), dt(d.consegna)}, {QStringLiteral("sdi"), d.identificativoSdi},
                            {QStringLiteral("allegati"), allegati(d.allegati)}, {QStringLiteral("notifiche"), notifiche}};
        if (!scrivi(dir.filePath(QStringLiteral("documenti/") + nome + QStringLiteral(".json")), o, errore))
            return false;
        documenti.append(nome);
        nomi.append(nome + QStringLiteral(".json"));
    }
    indice.insert(QStringLiteral("documenti"), documenti);
    if (!scrivi(dir.filePath(QStringLiteral("indice.json")), indice, errore))
        return false;
    // Documents no longer on the Hub.
    QDir cartellaDocumenti(dir.filePath(QStringLiteral("documenti")));
    for (const QString& f : cartellaDocumenti.entryList(QDir::Files))
        if (!nomi.contains(f))
            cartellaDocumenti.remove(f);
    m.modificato = false;
    return true;
}

} // namespace hublocale
