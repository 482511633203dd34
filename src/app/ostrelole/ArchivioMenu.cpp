#include "ArchivioMenu.h"

#include "ParametriPdfEmail.h"
#include "SegretiMenu.h"
#include "platform/db/public/ConnessioneQt.h"
#include "platform/menu/MenuClient.h"
#include "platform/menu/ProtocolloMenu.h"
#include "platform/vb/ErroreVb.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <array>

namespace {

const QString kSorgente = QStringLiteral("Ostrelole");

// A text is stored as it is, so the set-up can be written by hand; any other value (a number,
// a date, an array) as its typed JSON form, which a stored text never starts with.
const QString kPrefissoTipato = QStringLiteral("{\"valore\":");

QString codificaValore(const vb::Variant& valore)
{
    if (valore.tipo() == vb::TipoVar::String && !valore.toString().startsWith(kPrefissoTipato))
        return valore.toString();
    QJsonObject o{{QStringLiteral("valore"), menu::protocollo::codifica(valore)}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<vb::Variant> decodificaValore(const QString& testo)
{
    if (!testo.startsWith(kPrefissoTipato))
        return vb::Variant(testo);
    const QJsonDocument d = QJsonDocument::fromJson(testo.toUtf8());
    if (!d.isObject())
        return std::nullopt;
    try {
        return menu::protocollo::decodifica(d.object().value(QStringLiteral("valore")));
    } catch (const vb::ErroreVb&) {  // 13: a damaged row is left out, the others still load
        return std::nullopt;
    }
}

// A connection to the common file that Qt's driver could not open, in the layer's words.
QString aperturaFallita(const QString& fileComune, const QSqlDatabase& db)
{
    return QStringLiteral("Impossibile aprire il database comune '%1': %2")
        .arg(fileComune, db::TestoAperturaQt(db.lastError().nativeErrorCode(), db.lastError().text()));
}

[[noreturn]] void erroreDb(const QString& testo)
{
    throw vb::ErroreVb(3146, QStringLiteral("Errore del database comune: %1").arg(testo), kSorgente);
}

// Runs `chiamata`, one call of Qt's driver on `handle`'s connection answering whether it succeeded;
// its failure raises in the layer's words (`errore` the driver's), judged by the call's own system
// error, and the engine's words go to the log only.
template <class F, class E>
void esegui(const QVariant& handle, F chiamata, E errore)
{
    db::ChiamataQt c(handle);
    if (!c.Esegui(chiamata))
        erroreDb(db::TestoErroreQt(c, errore().text()));
}

// The query's statement: `sql`, or the one prepared when empty.
void esegui(QSqlQuery& q, const QString& sql = {})
{
    esegui(q.driver()->handle(), [&] { return sql.isEmpty() ? q.exec() : q.exec(sql); }, [&] { return q.lastError(); });
}

// Runs `scrivi` in one transaction on `db`. The first statement of `scrivi` that fails, or a
// failed commit, rolls everything back and raises its error, told before the rollback clears it.
template <class F>
void inTransazione(QSqlDatabase db, F scrivi)
{
    const QVariant handle = db.driver()->handle();
    esegui(handle, [&] { return db.transaction(); }, [&] { return db.lastError(); });
    try {
        QSqlQuery q(db);
        scrivi(q);
        esegui(handle, [&] { return db.commit(); }, [&] { return db.lastError(); });
    } catch (...) {
        db.rollback();
        throw;
    }
}

std::optional<int> intero(const vb::Variant& v)
{
    if (v.IsEmpty() || v.IsNull() || v.IsArray())
        return std::nullopt;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

ArchivioMenu::ArchivioMenu(QObject* parent)
    : QObject(parent),
      connessione_(QStringLiteral("ostrelole-") + QUuid::createUuid().toString(QUuid::Id128)),
      connessioneLettura_(connessione_ + QStringLiteral("-lettura"))
{
}

ArchivioMenu::~ArchivioMenu()
{
    for (const QString& nome : {connessione_, connessioneLettura_}) {
        if (QSqlDatabase::contains(nome)) {
            QSqlDatabase::database(nome, false).close();
            QSqlDatabase::removeDatabase(nome);
        }
    }
}

bool ArchivioMenu::Apri(const QString& fileComune, const QString& terminale, QString* errore)
{
    try {
        // Before anything is made or opened: on a network disk, or through a view of another
        // folder, its locks do not hold.
        db::VerificaDiscoLocaleComune(fileComune);
    } catch (const vb::ErroreVb& e) {
        if (errore)
            *errore = e.descrizione();
        return false;
    }
    file_ = fileComune;
    terminale_ = terminale;
    segreti_ = std::make_unique<SegretiMenu>(fileComune);
    const bool nuovo = !QFile::exists(fileComune);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connessione_);
    db.setDatabaseName(fileComune);
    if (!db.open()) {
        if (errore)
            *errore = aperturaFallita(fileComune, db);
        return false;
    }
    if (nuovo)
        QFile::setPermissions(fileComune, QFile::ReadOwner | QFile::WriteOwner);
    // The keys compare by the program's collation, as on the program's own connections.
    if (const QString rifiuto = db::PreparaConnessioneQt(db.driver()->handle(), true); !rifiuto.isEmpty()) {
        if (errore)
            *errore = rifiuto;
        return false;
    }
    QSqlQuery q(db);
    const char* ddl[] = {
        "CREATE TABLE IF NOT EXISTS ParametriMenu (Ambito VARCHAR(40) NOT NULL, "
        "Chiave VARCHAR(255) NOT NULL COLLATE PLIMOR_NOCASE, Valore TEXT NOT NULL, "
        "PRIMARY KEY (Ambito, Chiave))",
        "CREATE TABLE IF NOT EXISTS MenuDett (Chiave VARCHAR(30) NOT NULL COLLATE PLIMOR_NOCASE, "
        "ChiaveSec VARCHAR(30) NOT NULL COLLATE PLIMOR_NOCASE, Caption VARCHAR(80), "
        "DescPrg VARCHAR(255), PRIMARY KEY (Chiave, ChiaveSec))",
    };
    for (const char* s : ddl) {
        db::ChiamataQt chiamata(db.driver()->handle());
        if (!chiamata.Esegui([&] { return q.exec(QString::fromLatin1(s)); })) {
            if (errore)
                *errore = db::TestoErroreQt(chiamata, q.lastError().text());
            return false;
        }
    }
    // The menu-database queries of the program run on a connection that cannot write.
    QSqlDatabase lettura = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connessioneLettura_);
    lettura.setDatabaseName(fileComune);
    lettura.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!lettura.open()) {
        if (errore)
            *errore = aperturaFallita(fileComune, lettura);
        return false;
    }
    if (const QString rifiuto = db::PreparaConnessioneQt(lettura.driver()->handle(), false); !rifiuto.isEmpty()) {
        if (errore)
            *errore = rifiuto;
        return false;
    }
    valori_.svuota();
    const QString rifiuto = segreti_->Rifiuto();
    if (!rifiuto.isEmpty()) {
        if (errore)
            *errore = QStringLiteral("Chiave dei segreti rifiutata: %1 (%2)").arg(rifiuto, segreti_->FileChiave());
        return false;
    }
    try {
        if (!nuovaChiave_ && segretiSenzaChiave()) {
            if (errore)
                *errore = QStringLiteral("Chiave dei segreti mancante: i segreti salvati non si possono leggere (%1)")
                              .arg(segreti_->FileChiave());
            return false;
        }
        cifraSegretiInChiaro();
        carica(QString(), false);
        carica(QStringLiteral("g"), false);
        carica(ambitoTerminale(), false);
    } catch (const vb::ErroreVb& e) {
        if (errore)
            *errore = e.descrizione();
        return false;
    }
    return true;
}

// A store written before a key was counted secret holds it in clear: read as it is, it is
// stored encrypted from now on (secure_delete leaves no trace of the clear text in the file).
void ArchivioMenu::cifraSegretiInChiaro()
{
    QSqlDatabase db = QSqlDatabase::database(connessione_, false);
    QSqlQuery q(db);
    esegui(q, QStringLiteral("SELECT Ambito, Chiave, Valore FROM ParametriMenu"));
    QList<std::array<QString, 3>> daCifrare;
    while (q.next()) {
        const QString chiave = q.value(1).toString();
        const QString testo = q.value(2).toString();
        if (!SegretiMenu::ESegreta(chiave) || SegretiMenu::ECifrato(testo))
            continue;
        const std::optional<vb::Variant> v = decodificaValore(testo);
        if (v && v->tipo() == vb::TipoVar::String && !v->toString().isEmpty())
            daCifrare.append({q.value(0).toString(), chiave, codifica(chiave, *v)});
    }
    q.finish();
    if (daCifrare.isEmpty())
        return;
    inTransazione(db, [&](QSqlQuery& u) {
        esegui(u, QStringLiteral("PRAGMA secure_delete = ON"));
        for (const auto& [ambito, chiave, cifrato] : daCifrare) {
            u.prepare(QStringLiteral("UPDATE ParametriMenu SET Valore = ? WHERE Ambito = ? AND Chiave = ?"));
            u.addBindValue(cifrato);
            u.addBindValue(ambito);
            u.addBindValue(chiave);
            esegui(u);
        }
    });
}

// A new key would leave every stored secret unreadable for good: only on request.
bool ArchivioMenu::segretiSenzaChiave()
{
    if (segreti_->ChiavePresente())
        return false;
    QSqlQuery q(QSqlDatabase::database(connessione_, false));
    esegui(q, QStringLiteral("SELECT Chiave, Valore FROM ParametriMenu"));
    while (q.next())
        if (SegretiMenu::ESegreta(q.value(0).toString()) && SegretiMenu::ECifrato(q.value(1).toString()))
            return true;
    return false;
}

QString ArchivioMenu::ambitoTerminale() const
{
    return QStringLiteral("p:") + terminale_;
}

void ArchivioMenu::carica(const QString& ambito, bool soloPdfEmail)
{
    QSqlQuery q(QSqlDatabase::database(connessione_, false));
    // The set-up's scope is the empty text, never Null.
    q.prepare(QStringLiteral("SELECT Chiave, Valore FROM ParametriMenu WHERE Ambito = COALESCE(?, '')"));
    q.addBindValue(ambito);
    esegui(q);
    const QStringList pdfEmail = soloPdfEmail ? ParametriPdfEmail::TutteLeChiavi() : QStringList();
    while (q.next()) {
        const QString chiave = q.value(0).toString();
        if (soloPdfEmail && !pdfEmail.contains(chiave, Qt::CaseInsensitive))
            continue;
        if (const auto v = decodifica(chiave, q.value(1).toString()))
            valori_.scrivi(chiave, *v);
    }
}

vb::Variant ArchivioMenu::Leggi(const QString& chiave, const QString& predefinito)
{
    QString select, campi;
    if (menu::ArchivioParametri::EInterrogazione(chiave, &select, &campi))
        return interroga(select, campi);
    // An unsuffixed key of the e-mail configurations answers the active configuration's.
    if (ParametriPdfEmail::PerConfigurazione(chiave)) {
        const auto n = intero(valori_.leggi(QStringLiteral("EmailTipoNum")));
        const QString suffissata = chiave + QString::number(n.value_or(0));
        if (n && *n >= 1 && *n <= 3 && valori_.contiene(suffissata))
            return valori_.leggi(suffissata);
    }
    return valori_.leggi(chiave, predefinito);
}

vb::Variant ArchivioMenu::LeggiTipizzato(const QString& nome) const
{
    return valori_.contiene(nome) ? valori_.leggi(nome) : vb::Variant();
}

void ArchivioMenu::Scrivi(const QString& chiave, const vb::Variant& valore)
{
    if (chiave.compare(QStringLiteral("ScriviIniComuni"), Qt::CaseInsensitive) == 0) {
        applicaMaschera(valore.IsArray() ? QString() : valore.toString());
        return;
    }
    if (chiave.compare(QStringLiteral("LeggiIniComuni"), Qt::CaseInsensitive) == 0) {
        ricaricaPdfEmail();
        return;
    }
    if (chiave.compare(QStringLiteral("FeHubIdCedente"), Qt::CaseInsensitive) == 0) {
        // The company's Hub id is looked up on the Hub only while unknown: it stays for later runs.
        scriviPredefiniti({{QStringLiteral("FeHubIdCedente"), valore}}, true);
        return;
    }
    valori_.scrivi(chiave, valore);
    if (chiave.compare(QStringLiteral("FEAppo"), Qt::CaseInsensitive) == 0)
        emit RispostaLavoro(valore);
}

QString ArchivioMenu::codifica(const QString& chiave, const vb::Variant& valore)
{
    if (SegretiMenu::ESegreta(chiave) && segreti_ && valore.tipo() == vb::TipoVar::String && !valore.toString().isEmpty())
        return segreti_->Cifra(valore.toString());
    return codificaValore(valore);
}

std::optional<vb::Variant> ArchivioMenu::decodifica(const QString& chiave, const QString& testo)
{
    if (SegretiMenu::ESegreta(chiave) && SegretiMenu::ECifrato(testo)) {
        // A value the key cannot open reads as empty: the Hub then counts as not configured.
        const std::optional<QString> chiaro = segreti_ ? segreti_->Decifra(testo) : std::nullopt;
        return vb::Variant(chiaro.value_or(QString()));
    }
    return decodificaValore(testo);
}

void ArchivioMenu::applicaMaschera(const QString& testo)
{
    const auto maschera = ParametriPdfEmail::LeggiMaschera(testo);
    if (!maschera)
        throw vb::ErroreVb(5, QStringLiteral("Maschera dei parametri da salvare non valida"), kSorgente);
    const QString ambito = maschera->comune ? QStringLiteral("g") : ambitoTerminale();
    inTransazione(QSqlDatabase::database(connessione_, false), [&](QSqlQuery& q) {
        for (const QString& chiave : maschera->chiavi) {
            if (maschera->salva) {
                if (!valori_.contiene(chiave))
                    continue;
                q.prepare(QStringLiteral("INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES (?, ?, ?) "
                                         "ON CONFLICT (Ambito, Chiave) DO UPDATE SET Valore = excluded.Valore"));
                q.addBindValue(ambito);
                q.addBindValue(chiave);
                q.addBindValue(codifica(chiave, valori_.leggi(chiave)));
            } else {
                q.prepare(QStringLiteral("DELETE FROM ParametriMenu WHERE Ambito = ? AND Chiave = ?"));
                q.addBindValue(ambito);
                q.addBindValue(chiave);
            }
            esegui(q);
        }
    });
}

void ArchivioMenu::ricaricaPdfEmail()
{
    const QStringList chiavi = ParametriPdfEmail::TutteLeChiavi();
    // Keep the rest of the run's values; the PDF/e-mail ones come back as stored.
    menu::ArchivioParametri precedenti = valori_;
    try {
        for (const QString& k : chiavi)
            valori_.rimuovi(k);
        carica(QString(), true);
        carica(QStringLiteral("g"), true);
        carica(ambitoTerminale(), true);
    } catch (const vb::ErroreVb&) {
        valori_ = precedenti;
        throw;
    }
}

vb::Variant ArchivioMenu::interroga(const QString& select, const QString& campi) const
{
    static const QRegularExpression nomeCampo(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QStringList nomi = campi.split(u',');
    for (const QString& n : nomi)
        if (!nomeCampo.match(n.trimmed()).hasMatch())
            throw vb::ErroreVb(5, QStringLiteral("Campi richiesti non validi"), kSorgente);
    // The one query the program sends: a menu entry by its two keys. Anything else is refused,
    // so the store is no SQL channel into the menu's database.
    static const QRegularExpression voceMenu(
        QStringLiteral("^\\s*SELECT \\* From MenuDett WHERE Chiave=('(?:[^']|'')*') AND ChiaveSec=('(?:[^']|'')*')\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = voceMenu.match(select);
    if (!m.hasMatch())
        throw vb::ErroreVb(5, QStringLiteral("Interrogazione non ammessa"), kSorgente);
    auto letterale = [](QString t) { return t.mid(1, t.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")); };

    QSqlQuery q(QSqlDatabase::database(connessioneLettura_, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM MenuDett WHERE Chiave = ? AND ChiaveSec = ?"));
    q.addBindValue(letterale(m.captured(1)));
    q.addBindValue(letterale(m.captured(2)));
    esegui(q);
    if (!q.next())
        return {};
    vb::Variant::Array risultato;
    risultato.append(vb::Variant());
    for (const QString& n : nomi) {
        const int i = q.record().indexOf(n.trimmed());
        if (i < 0)
            throw vb::ErroreVb(3265, QStringLiteral("Campo %1 non trovato").arg(n.trimmed()), kSorgente);
        const QVariant v = q.value(i);
        risultato.append(v.isNull() ? vb::Variant::Null() : vb::Variant(v.toString()));
    }
    return vb::Variant(risultato);
}

QString ArchivioMenu::RispostaTastoCtrl(const vb::Variant& codice) const
{
    const auto n = intero(codice);
    if (!n)
        return {};
    const vb::Variant elenco = valori_.leggi(QStringLiteral("Personal.Tutti.§TastiCtrl"));
    if (elenco.IsArray() || elenco.IsNull() || menu::EMarcatoreAssente(elenco))
        return {};
    const QStringList voci = elenco.toString().split(u';', Qt::SkipEmptyParts);
    for (const QString& voce : voci) {
        const qsizetype uguale = voce.indexOf(u'=');
        if (uguale <= 0)
            continue;
        bool ok = false;
        const int c = voce.left(uguale).trimmed().toInt(&ok);
        if (ok && c == *n)
            return QStringLiteral("D") + voce.mid(uguale + 1);
    }
    return {};
}

void ArchivioMenu::ImpostaPredefinito(const QString& chiave, const vb::Variant& valore)
{
    ImpostaPredefiniti({{chiave, valore}});
}

void ArchivioMenu::ImpostaPredefiniti(const QList<QPair<QString, vb::Variant>>& valori)
{
    scriviPredefiniti(valori, true);
}

void ArchivioMenu::AggiungiPredefinitiMancanti(const QList<QPair<QString, vb::Variant>>& valori)
{
    scriviPredefiniti(valori, false);
}

void ArchivioMenu::scriviPredefiniti(const QList<QPair<QString, vb::Variant>>& valori, bool sostituisci)
{
    // Encrypted before the transaction: a refused key file writes nothing.
    QStringList testi;
    for (const auto& [chiave, valore] : valori)
        testi.append(codifica(chiave, valore));
    int i = 0;
    inTransazione(QSqlDatabase::database(connessione_, false), [&](QSqlQuery& q) {
        for (const auto& [chiave, valore] : valori) {
            q.prepare(sostituisci
                          ? QStringLiteral("INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', ?, ?) "
                                           "ON CONFLICT (Ambito, Chiave) DO UPDATE SET Valore = excluded.Valore")
                          : QStringLiteral("INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', ?, ?) "
                                           "ON CONFLICT (Ambito, Chiave) DO NOTHING"));
            q.addBindValue(chiave);
            q.addBindValue(testi.at(i++));
            esegui(q);
        }
    });
    for (const auto& [chiave, valore] : valori)
        if (sostituisci || !valori_.contiene(chiave))
            valori_.scrivi(chiave, valore);
}

void ArchivioMenu::ImpostaVoceMenu(const QString& chiave, const QString& chiaveSec, const QString& caption,
                                   const QString& descrizione)
{
    QSqlQuery q(QSqlDatabase::database(connessione_, false));
    q.prepare(QStringLiteral("INSERT INTO MenuDett (Chiave, ChiaveSec, Caption, DescPrg) VALUES (?, ?, ?, ?) "
                             "ON CONFLICT (Chiave, ChiaveSec) DO UPDATE SET Caption = excluded.Caption, "
                             "DescPrg = excluded.DescPrg"));
    q.addBindValue(chiave);
    q.addBindValue(chiaveSec);
    q.addBindValue(caption);
    q.addBindValue(descrizione);
    esegui(q);
}
