#pragma once

#include "platform/db/core/ConteggioSottofondo.h"
#include "platform/db/core/TipiColonna.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

// What the workspace, the recordsets and the lists ask of an engine: one session of an open
// database, on the file (sqlite/) or on the server (server/). Each engine makes its own; the
// shared part sees only this.
namespace db::interno {

struct InfoColonnaTabella {
    QString nome;
    TipoColonna tipo;
    bool haPredefinito = false;
};

struct InfoTabella {
    QString nome;  // as stored
    QVector<InfoColonnaTabella> colonne;
    QStringList chiave;      // primary key columns in key order
    bool autoNumero = false; // the key is one INTEGER column numbered by the engine
    bool haPredefiniti = false;
    int indice(const QString& colonna) const;
};

// A column of a query as the engine describes it.
struct ColonnaDescritta {
    QString nome;      // as the engine names it
    QString tabella;   // as stored; empty when computed
    QString origine;   // the table's column
    TipoColonna tipo;
};

struct Descrizione {
    QVector<ColonnaDescritta> colonne;
    // The rows, when the engine ran the statement to describe it.
    std::optional<QVector<QVector<vb::Variant>>> righe;
};

// A row of a list read in key order: its columns, then the values it sorts by as the engine holds
// them (bound back as parameters, they compare as the sort does).
struct RigaOrdinata {
    QVector<vb::Variant> valori;
    QVector<vb::Variant> ordine;
};

class SessioneMotore {
public:
    // What the workspace hears about the server's sessions and decides for them.
    struct Ascolto {
        std::function<bool()> riapribile;    // a lost session may be replaced now
        std::function<void()> persa;         // the lost-connection error was raised
        std::function<void()> riaperta;      // a new session replaced the lost one
        std::function<void()> cambioSchema;  // another process changed a table under a statement
        // A one-value statement on the counting thread's connection (ConteggioSottofondo::chiedi):
        // what a statement's wait asks of the server while its own session is busy.
        std::function<void(QString, QVector<vb::Variant>, std::shared_ptr<const std::atomic_bool>,
                           ConteggioSottofondo::Risposta)>
            aParte;
    };

    virtual ~SessioneMotore() = default;

    // The server's dialect ("$n" parameters, Null sorted last, unquoted names folded ...).
    virtual bool server() const = 0;
    // The file, or "database@server:port" (never a password).
    virtual QString descrizione() const = 0;
    virtual void ascolta(Ascolto) {}

    // No transaction of the engine is open (autocommit), or the server connection is lost.
    virtual bool autocommit() const = 0;
    // A statement would go out on the session open now (always on a file).
    virtual bool sessioneAperta() { return true; }
    // The session is lost and the next statement would try a new one now.
    virtual bool riapribileOra() const { return false; }
    // The session was found ended and no new one has been opened since.
    virtual bool persa() const { return false; }
    [[noreturn]] virtual void sollevaPersa(const QString& sorgente) = 0;

    // BEGIN, COMMIT, SAVEPOINT ... with no result.
    virtual void comando(const char* sql, const QString& sorgente) = 0;
    // Opens the write transaction of the workspace.
    virtual void avviaScrittura(const QString& sorgente) = 0;
    // A named lock held to the end of the transaction, which must be open.
    virtual void bloccaRisorsa(const QString& nome, const QString& sorgente) = 0;
    // ConnessioneDb::ContrassegnoSessione and ConnessioneDb::SessioneFinita.
    virtual QString contrassegno(const QString& sorgente) = 0;
    virtual bool sessioneFinita(const QString& contrassegno, const QString& sorgente) = 0;

    // The columns of a query. An engine that learns them by running it runs `senzaRighe` when
    // given (the same columns and no row), otherwise `sql`, and answers its rows too.
    virtual Descrizione descrivi(const QString& sql, const QVector<vb::Variant>& valori, const QString& senzaRighe,
                                 const QString& sorgente) = 0;
    // Every row of a query, the values typed by `tipi` on a file (the server types its own);
    // a file raises when the query has other columns than `tipi`.
    virtual QVector<QVector<vb::Variant>> leggi(const QString& sql, const QVector<vb::Variant>& valori,
                                                const QVector<TipoColonna>& tipi, const QString& sorgente) = 0;
    // The one row of a key, nothing when none; `perAggiornare` locks it to the end of the
    // transaction where the engine locks rows.
    virtual std::optional<QVector<vb::Variant>> rileggi(const QString& sql, const QVector<vb::Variant>& chiave,
                                                        const QVector<TipoColonna>& tipi, bool perAggiornare,
                                                        const QString& sorgente) = 0;
    // An INSERT. On the server, `restituite` (columns, typed by `tipi`) come back from the stored
    // row; a file gives the key it numbered (Null when it numbered none).
    struct Inserita {
        std::optional<QVector<vb::Variant>> riga;
        vb::Variant chiaveNumerata;
    };
    virtual Inserita inserisci(const QString& sql, const QVector<vb::Variant>& valori, const QStringList& restituite,
                               const QVector<TipoColonna>& tipi, const QString& sorgente) = 0;
    // An UPDATE or DELETE: the rows it changed.
    virtual long modifica(const QString& sql, const QVector<vb::Variant>& valori, const QString& sorgente) = 0;
    // Literal SQL from the program (ConnessioneDb::EseguiSql), not kept prepared: the rows it changed.
    virtual long eseguiTesto(const QString& sql, const QString& sorgente) = 0;
    // The same outside a transaction, waiting `attesaMs` at most for another connection's lock (0:
    // not at all), then raising 3260 (ConnessioneDb::AttesaBreve, SenzaAttesa).
    virtual long eseguiTestoConAttesa(const QString& sql, int attesaMs, const QString& sorgente) = 0;
    // The one value of a COUNT.
    virtual long conta(const QString& sql, const QVector<vb::Variant>& valori, const QString& sorgente) = 0;
    // A list's rows: `tipi` its columns, of which the first `visibili` are the statement's and the
    // rest the key; `ordine` where each sort value sits. On the server the statement repeats the
    // visible sort values after every column (the server's text of each).
    virtual QVector<RigaOrdinata> leggiOrdinate(const QString& sql, const QVector<vb::Variant>& valori,
                                                const QVector<TipoColonna>& tipi, int visibili,
                                                const QVector<int>& ordine, const QString& sorgente) = 0;

    // The catalogue: a table's definition (nullptr when none), the tables' names.
    virtual std::shared_ptr<InfoTabella> tabella(const QString& nome) = 0;
    virtual QStringList nomiTabelle() = 0;
    // A change of schema made through this session.
    virtual void schemaCambiato() {}
    // The schema's version as the file keeps it; when it is not `nota`, the statements prepared
    // on the old schema go. Nothing where the engine keeps none.
    virtual std::optional<int> versioneSchema(int nota) = 0;

    // The counting thread's connection to the same database.
    virtual ConteggioSottofondo::Apertura aperturaConteggio(int attesaBlocco) const = 0;
};

} // namespace db::interno
