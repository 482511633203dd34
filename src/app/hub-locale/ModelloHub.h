#pragma once

#include "platform/hub/HubServizio.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>

// The stand-in Hub's data and operations, without transport: one account, its companies,
// sessions, received and issued documents. Every operation answers as the real Hub's client
// contract expects (status, error text, XML answer text, token).
namespace hublocale {

struct Consumo {
    int acquistati = 0;
    int utilizzati = 0;
};

struct Azienda {
    QString partitaIva;
    QString id;
    QString codiceFiscale;
    QString denominazione;
    QString progressivoInvio;
    QDate attivazione;
    QDate scadenza;
    bool master = true;
    QMap<int, Consumo> consumi;  // by year
};

struct Account {
    QString utente;
    QByteArray sale;
    QByteArray hashPassword;  // PBKDF2-HMAC-SHA256
    QString codiceInstallazione = QStringLiteral("001");
    QString ragioneSociale;
    int fattureAcquistate = 0;
    int fattureUtilizzate = 0;
    QDate dataInizio;
    QDate dataFine;
    QList<QPair<QString, QString>> servizi;  // code, description
};

// What the Hub reads from a FatturaPA document.
struct DatiFattura {
    QString denominazione;  // the other party
    QString idPaese;
    QString idCodice;
    QString codiceFiscale;
    QString numero;
    QString data;  // yyyy-mm-dd
    QString totale;
    QString tipo;
    QString divisa;
    QString destinatario;
};

struct Allegato {
    QString nome;
    QByteArray dati;
};

struct Notifica {
    QString tipo;
    QDateTime dataOra;
    QString nomeFile;
    QByteArray dati;
};

struct DocumentoRicevuto {
    QString id;
    QString partitaIvaAzienda;  // the receiving company
    QString nomeFile;           // "IT..._xxx.xml"
    QByteArray xml;
    QByteArray firmato;         // the signed envelope, empty when not signed
    QList<Allegato> allegati;
    QDateTime ricezioneSdi;
    QString stato = QStringLiteral("RV");
    bool storicizzato = false;
    QString identificativoSdi;
    bool scaricato = false;
    QString utenteScarico;
    DatiFattura dati;  // the supplier (cedente)
};

struct DocumentoEmesso {
    QString id;
    QString partitaIvaAzienda;  // the issuing company
    QString nomeHub;
    QByteArray contenuto;
    QString stato;
    QDateTime creazione;
    QDateTime modifica;
    QDateTime inStatoDN;   // when it was handed to the SdI stand-in
    QDateTime ricezioneSdi;
    QDateTime consegna;
    QString identificativoSdi;
    bool storicizzato = false;
    QList<Notifica> notifiche;
    QList<Allegato> allegati;
    DatiFattura dati;  // the customer (cessionario)
};

struct Sessione {
    QDateTime ultimoUso;
};

// A fault planned by the tests for one operation.
struct Guasto {
    QString operazione;
    int dopo = 0;   // calls let through first
    int volte = 1;  // then this many faulty answers
    QString tipo;   // stato, vuoto, malformato, sha256, base64vuoto, ritardo, chiudi, http, scaduta,
                    // inverti (children reversed), nonbusta (a body that is not the envelope)
    int codice = 0;
    QString testo;
    int ritardoMs = 0;
};

class ModelloHub {
public:
    ModelloHub();

    // ---- settings
    int scadenzaSessioneSec = 1200;
    int ritardoSdiSec = 30;
    // The clock (tests move it).
    std::function<QDateTime()> adesso = [] { return QDateTime::currentDateTime(); };

    // ---- the operations: `campi` is the request's JSON object. With `documento`, a download
    // leaves its document out of the text, so that a large one is never held there whole: the
    // text keeps PostoBase64 and PostoSha256 for InnestaDocumento or the transport to fill, and
    // `documento` has the bytes (left empty when there are none to place).
    hub::HubRisposta Esegui(const QString& operazione, const QJsonObject& campi, QByteArray* documento = nullptr);

    // The login with the password's hash already worked out (off the serving thread) with
    // `sale`; a salt changed meanwhile refuses it.
    hub::HubRisposta Accedi(const QJsonObject& campi, const QByteArray& hashPassword, const QByteArray& sale);

    // ---- control
    void ImpostaPassword(const QString& utente, const QString& password);
    Account& account() { return account_; }
    QList<Azienda>& aziende() { return aziende_; }
    QList<DocumentoRicevuto>& ricevuti() { return ricevuti_; }
    QList<DocumentoEmesso>& emessi() { return emessi_; }
    QList<Guasto>& guasti() { return guasti_; }
    // Adds a received document read from its bytes; the answer is its id ("" with `errore`).
    QString AggiungiRicevuto(DocumentoRicevuto doc, QString* errore = nullptr);
    // Adds an issued document in a state; the answer is its id.
    QString AggiungiEmesso(DocumentoEmesso doc, QString* errore = nullptr);
    void ScadiSessioni() { sessioni_.clear(); }
    // Moves the SdI stand-in on `passi` steps at once (DN -> IC -> CO).
    void AvanzaSdi(int passi);
    void Azzera();
    QJsonObject Stato() const;
    int accessi = 0;
    int uscite = 0;
    QMap<QString, int> chiamate;

    // The next fault for this call of `operazione`, if one is planned (counts the call).
    std::optional<Guasto> GuastoPer(const QString& operazione);

    // Reads the FatturaPA fields of an invoice (or of a signed envelope holding it).
    static bool LeggiFattura(const QByteArray& dati, bool cessionario, DatiFattura& esito, QString* errore);
    static QByteArray FatturaInBusta(const QByteArray& dati);
    static QString NuovoId();

    // What changed since the last save, so that a save writes that only: the documents (by
    // ChiaveRicevuto/ChiaveEmesso; one that is gone is removed) and the index (account, companies).
    QSet<QString> documentiModificati;
    bool indiceModificato = false;
    static QString ChiaveRicevuto(const QString& id) { return QStringLiteral("r-") + id; }
    static QString ChiaveEmesso(const QString& id) { return QStringLiteral("e-") + id; }
    void SegnaRicevuto(const QString& id) { documentiModificati.insert(ChiaveRicevuto(id)); }
    void SegnaEmesso(const QString& id) { documentiModificati.insert(ChiaveEmesso(id)); }
    bool Modificato() const { return indiceModificato || !documentiModificati.isEmpty(); }

private:
    hub::HubRisposta accedi(const QJsonObject& c, const QByteArray& hashPassword);
    bool sessioneValida(const QString& token);
    hub::HubRisposta leggiAzienda(const QJsonObject& c);
    hub::HubRisposta leggiAccount();
    hub::HubRisposta consumi(const QJsonObject& c);
    hub::HubRisposta invia(const QJsonObject& c);
    hub::HubRisposta elencoAttive(const QJsonObject& c);
    hub::HubRisposta dateDocumenti(const QJsonObject& c);
    hub::HubRisposta scaricaEmesso(const QJsonObject& c, bool conAllegati, QByteArray* fuori);
    hub::HubRisposta cancella(const QJsonObject& c);
    hub::HubRisposta cambiaStato(const QJsonObject& c, const QStringList& da, const QString& a);
    hub::HubRisposta elencoPassive(const QJsonObject& c);
    hub::HubRisposta scaricaRicevuto(const QJsonObject& c, int modo, QByteArray* fuori);
    hub::HubRisposta infoDocumenti(const QJsonObject& c);

    void aggiornaSdi();
    void passoSdi(DocumentoEmesso& d, const QDateTime& quando);
    Azienda* azienda(const QString& partitaIva);
    DocumentoEmesso* emesso(const QString& id);
    DocumentoRicevuto* ricevuto(const QString& id);

    Account account_;
    QList<Azienda> aziende_;
    QMap<QString, Sessione> sessioni_;
    QList<DocumentoRicevuto> ricevuti_;
    QList<DocumentoEmesso> emessi_;
    QList<Guasto> guasti_;
    int prossimoSdi_ = 1;
};

// Where a download's text takes its document's Base64 and digest.
inline constexpr char PostoBase64[] = "<base64/>";
inline constexpr char PostoSha256[] = "<sha256/>";
// The document's digest, in Base64, as a download gives it.
QByteArray Sha256Base64(const QByteArray& dati);
// The text with the document's Base64 and digest in their places.
QString InnestaDocumento(QString testo, const QByteArray& dati);

// Whether the two byte arrays are equal, in time that does not depend on where they differ.
bool UgualiTempoCostante(const QByteArray& a, const QByteArray& b);
QByteArray HashPassword(const QString& password, const QByteArray& sale);
// A ZIP archive of stored entries.
QByteArray CreaZip(const QList<Allegato>& voci);

} // namespace hublocale
