#include "platform/db/server/SessioneServer.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/PorteScrittura.h"
#include "platform/db/server/Postgres.h"
#include "platform/vb/ErroreVb.h"

#include <algorithm>
#include <optional>

namespace db::interno {
namespace {

QVector<ConnessionePg::Colonna> colonneDi(const QVector<TipoColonna>& tipi)
{
    QVector<ConnessionePg::Colonna> colonne;
    colonne.reserve(tipi.size());
    for (const TipoColonna& t : tipi)
        colonne << ConnessionePg::Colonna{{}, {}, {}, t};
    return colonne;
}

class SessioneServer final : public SessioneMotore {
public:
    explicit SessioneServer(std::unique_ptr<ConnessionePg> pg) : pg_(std::move(pg)) {}

    bool server() const override { return true; }
    QString descrizione() const override { return pg_->descrizione(); }
    void ascolta(Ascolto a) override
    {
        pg_->alCambioSchema(std::move(a.cambioSchema));
        pg_->impostaSessione({std::move(a.riapribile), std::move(a.persa), std::move(a.riaperta), std::move(a.aParte)});
    }

    bool autocommit() const override { return !pg_->inTransazione(); }
    bool sessioneAperta() override { return pg_->sessioneAperta(); }
    bool riapribileOra() const override { return pg_->riapribileOra(); }
    bool persa() const override { return pg_->persa(); }
    [[noreturn]] void sollevaPersa(const QString& sorgente) override { pg_->sollevaPersa({}, sorgente); }

    void comando(const char* sql, const QString& sorgente) override { pg_->comando(QString::fromLatin1(sql), sorgente); }
    // The server reads committed data only and takes row locks as it writes.
    void avviaScrittura(const QString& sorgente) override { comando("BEGIN", sorgente); }
    void bloccaRisorsa(const QString& nome, const QString& sorgente) override { pg_->bloccaRisorsa(nome, sorgente); }
    QString contrassegno(const QString& sorgente) override { return pg_->contrassegno(sorgente); }
    bool sessioneFinita(const QString& contrassegno, const QString& sorgente) override
    {
        return pg_->sessioneFinita(contrassegno, sorgente);
    }

    // The server answers the columns with the rows.
    Descrizione descrivi(const QString& sql, const QVector<vb::Variant>& valori, const QString& senzaRighe,
                         const QString& sorgente) override
    {
        const ConnessionePg::Lettura lettura(*pg_);
        ConnessionePg::Risultato letto = pg_->esegui(senzaRighe.isEmpty() ? sql : senzaRighe, valori, sorgente);
        Descrizione d;
        if (senzaRighe.isEmpty())
            d.righe = std::move(letto.righe);
        for (const ConnessionePg::Colonna& c : std::as_const(letto.colonne))
            d.colonne << ColonnaDescritta{c.nome, c.tabella, c.origine, c.tipo};
        return d;
    }

    QVector<QVector<vb::Variant>> leggi(const QString& sql, const QVector<vb::Variant>& valori,
                                        const QVector<TipoColonna>&, const QString& sorgente) override
    {
        const ConnessionePg::Lettura lettura(*pg_);
        return pg_->esegui(sql, valori, sorgente).righe;
    }

    std::optional<QVector<vb::Variant>> rileggi(const QString& sql, const QVector<vb::Variant>& chiave,
                                                const QVector<TipoColonna>& tipi, bool perAggiornare,
                                                const QString& sorgente) override
    {
        const QVector<ConnessionePg::Colonna> colonne = colonneDi(tipi);
        std::optional<ConnessionePg::Lettura> lettura;
        if (!perAggiornare)
            lettura.emplace(*pg_);
        ConnessionePg::Risultato r =
            pg_->esegui(perAggiornare ? sql + QStringLiteral(" FOR UPDATE") : sql, chiave, sorgente, &colonne);
        if (r.righe.isEmpty())
            return std::nullopt;
        return std::move(r.righe[0]);
    }

    // The stored row comes back with the insert: the key the server numbered and the defaults,
    // without reading the row again.
    Inserita inserisci(const QString& sql, const QVector<vb::Variant>& valori, const QStringList& restituite,
                       const QVector<TipoColonna>& tipi, const QString& sorgente) override
    {
        const QVector<ConnessionePg::Colonna> colonne = colonneDi(tipi);
        const ConnessionePg::Scrittura scrittura(*pg_);
        ConnessionePg::Risultato r = pg_->esegui(
            restituite.isEmpty() ? sql : sql + QStringLiteral(" RETURNING ") + restituite.join(u','), valori, sorgente,
            &colonne);
        Inserita esito;
        if (!restituite.isEmpty() && !r.righe.isEmpty())
            esito.riga = std::move(r.righe[0]);
        return esito;
    }

    long modifica(const QString& sql, const QVector<vb::Variant>& valori, const QString& sorgente) override
    {
        const ConnessionePg::Scrittura scrittura(*pg_);
        return pg_->esegui(sql, valori, sorgente).modificate;
    }

    long eseguiTesto(const QString& sql, const QString& sorgente) override
    {
        std::optional<ConnessionePg::Scrittura> scrittura;
        if (!IstruzioneDiLettura(sql))
            scrittura.emplace(*pg_);
        // No trigger runs on the program's tables here: what the text names is what it writes.
        if (scrittura && SorveglianzaAttiva())
            ControllaScrittura(TabelleScritte(sql), sql, sorgente);
        return pg_->esegui(sql, {}, sorgente).modificate;
    }

    // The session's lock_timeout at `attesaMs` for the statement, then its own again (RESET: the
    // value the connection started with). A session lost meanwhile takes it anew with the next one.
    // A lock_timeout of 0 would wait for ever: no wait is its least, a millisecond.
    long eseguiTestoConAttesa(const QString& sql, int attesaMs, const QString& sorgente) override
    {
        if (pg_->inTransazione())
            return eseguiTesto(sql, sorgente);
        pg_->comando(QStringLiteral("SET lock_timeout = %1").arg(std::max(attesaMs, 1)), sorgente);
        long modificate = 0;
        try {
            modificate = eseguiTesto(sql, sorgente);
        } catch (const vb::ErroreVb& e) {
            if (e.numero() != errore::ConnessioneOdbc)
                pg_->comando(QStringLiteral("RESET lock_timeout"), sorgente);
            throw;
        }
        pg_->comando(QStringLiteral("RESET lock_timeout"), sorgente);
        return modificate;
    }

    long conta(const QString& sql, const QVector<vb::Variant>& valori, const QString& sorgente) override
    {
        const ConnessionePg::Lettura lettura(*pg_);
        const ConnessionePg::Risultato r = pg_->esegui(sql, valori, sorgente);
        return r.righe.isEmpty() ? 0 : long(r.righe.first().value(0).toDouble());
    }

    // The sort values are read as the server's text, exactly as stored (a timestamp's fraction of
    // a second, a NUMERIC's decimals beyond a Currency's): those of the statement's own columns
    // from their copies after every column.
    QVector<RigaOrdinata> leggiOrdinate(const QString& sql, const QVector<vb::Variant>& valori,
                                        const QVector<TipoColonna>& tipi, int visibili, const QVector<int>& ordine,
                                        const QString& sorgente) override
    {
        const int nt = int(tipi.size());
        QVector<ConnessionePg::Colonna> colonne(nt);
        for (int i = 0; i < nt; ++i) {
            colonne[i].tipo = tipi[i];
            colonne[i].testo = i >= visibili;
        }
        for (int i : ordine)
            if (i < visibili)
                colonne << ConnessionePg::Colonna{{}, {}, {}, tipi[i], 0, true};
        const ConnessionePg::Lettura lettura(*pg_);
        ConnessionePg::Risultato r = pg_->esegui(sql, valori, sorgente, &colonne);
        QVector<RigaOrdinata> righe;
        righe.reserve(r.righe.size());
        for (QVector<vb::Variant>& tutti : r.righe) {
            if (tutti.size() != colonne.size())
                break;
            RigaOrdinata riga;
            int copia = nt;
            for (int i : ordine)
                riga.ordine << (i < visibili ? tutti[copia++] : tutti[i]);
            tutti.resize(visibili);
            riga.valori = std::move(tutti);
            righe << std::move(riga);
        }
        return righe;
    }

    std::shared_ptr<InfoTabella> tabella(const QString& nome) override
    {
        const ConnessionePg::Lettura lettura(*pg_);
        return pg_->tabella(nome);
    }
    QStringList nomiTabelle() override
    {
        const ConnessionePg::Lettura lettura(*pg_);
        return pg_->nomiTabelle();
    }
    void schemaCambiato() override { pg_->schemaCambiato(); }
    // The server keeps no version of its schema: its catalogue is read again after each change
    // made here, and after a statement found a table changed by another process.
    std::optional<int> versioneSchema(int) override { return std::nullopt; }

    ConteggioSottofondo::Apertura aperturaConteggio(int) const override
    {
        return [p = pg_->parametri()](const std::atomic_bool& fermata) { return ConnessioneConteggioServer(p, fermata); };
    }

private:
    const std::unique_ptr<ConnessionePg> pg_;
};

} // namespace

std::unique_ptr<SessioneMotore> ApriServer(const QString& nome, const QString& uid, const QString& pwd,
                                           int attesaBlocco)
{
    return std::make_unique<SessioneServer>(ConnessionePg::apri(nome, uid, pwd, attesaBlocco));
}

} // namespace db::interno
