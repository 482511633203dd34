#include "platform/db/server/SessioneServer.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/PorteScrittura.h"
#include "platform/db/server/Postgres.h"
#include "platform/vb/ErroreVb.h"

#include <QSet>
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
        pg_->alCambioSchema([this, f = std::move(a.cambioSchema)] {
            illeggibili_.reset();
            if (f)
                f();
        });
        pg_->impostaSessione({std::move(a.riapribile), std::move(a.persa), [this, f = std::move(a.riaperta)] {
                                  illeggibili_.reset();
                                  if (f)
                                      f();
                              },
                              std::move(a.aParte)});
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
        if (SorveglianzaAttiva())
            sorvegliaLettura(sql, sorgente);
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
        if (SorveglianzaAttiva())
            sorvegliaLettura(sql, sorgente);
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
        if (SorveglianzaAttiva())
            sorvegliaIstruzione(sql, sorgente);
        std::optional<ConnessionePg::Scrittura> scrittura;
        if (!IstruzioneDiLettura(sql))
            scrittura.emplace(*pg_);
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
        if (SorveglianzaAttiva())
            sorvegliaLettura(sql, sorgente);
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
        if (SorveglianzaAttiva())
            sorvegliaLettura(sql, sorgente);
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
    void schemaCambiato() override
    {
        illeggibili_.reset();
        pg_->schemaCambiato();
    }
    // The server keeps no version of its schema: its catalogue is read again after each change
    // made here, and after a statement found a table changed by another process.
    std::optional<int> versioneSchema(int) override { return std::nullopt; }

    ConteggioSottofondo::Apertura aperturaConteggio(int) const override
    {
        return [p = pg_->parametri()](const std::atomic_bool& fermata) { return ConnessioneConteggioServer(p, fermata); };
    }

private:
    // What the watch over the writes (PorteScrittura.h) cannot read in a text, by name: the
    // functions that may write (outside pg_catalog: any but the program's own of SchemaServer, and
    // a volatile one there; an aggregate by its steps), and the relations the session finds whose
    // writes land where a text does not say (a view, a foreign table, a table with rules). Read
    // when first needed, again after a change of schema and in a new session.
    struct Illeggibili {
        QSet<QString> funzioni;
        QSet<QString> relazioni;
    };
    const Illeggibili& illeggibili(const QString& sorgente)
    {
        if (illeggibili_)
            return *illeggibili_;
        const ConnessionePg::Lettura lettura(*pg_);
        Illeggibili letti;
        const ConnessionePg::Risultato funzioni = pg_->esegui(
            QStringLiteral(
                "SELECT DISTINCT pg_catalog.lower(p.proname::pg_catalog.text) FROM pg_catalog.pg_proc p "
                "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) p.pronamespace "
                "WHERE n.nspname OPERATOR(pg_catalog.<>) 'pg_catalog' "
                "AND n.nspname OPERATOR(pg_catalog.<>) 'information_schema' "
                "AND (n.nspname OPERATOR(pg_catalog.<>) $1::pg_catalog.name OR p.provolatile OPERATOR(pg_catalog.=) 'v' "
                "OR EXISTS (SELECT FROM pg_catalog.pg_aggregate a JOIN pg_catalog.pg_proc f ON f.oid "
                "OPERATOR(pg_catalog.=) ANY (ARRAY[a.aggtransfn, a.aggfinalfn, a.aggmtransfn, a.aggmfinalfn]::pg_catalog.oid[]) "
                "WHERE a.aggfnoid OPERATOR(pg_catalog.=) p.oid AND f.provolatile OPERATOR(pg_catalog.=) 'v'))"),
            {vb::Variant(QString::fromLatin1(SchemaServer))}, sorgente);
        for (const auto& r : funzioni.righe)
            letti.funzioni.insert(r.value(0).toString());
        const ConnessionePg::Risultato relazioni = pg_->esegui(
            QStringLiteral(
                "SELECT DISTINCT pg_catalog.lower(c.relname::pg_catalog.text) FROM pg_catalog.pg_class c "
                "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
                "WHERE n.nspname OPERATOR(pg_catalog.=) ANY (pg_catalog.current_schemas(true)) "
                "AND n.nspname OPERATOR(pg_catalog.<>) 'pg_catalog' "
                "AND (c.relkind OPERATOR(pg_catalog.=) ANY ('{v,m,f}'::pg_catalog.\"char\"[]) OR c.relhasrules)"),
            {}, sorgente);
        for (const auto& r : relazioni.righe)
            letti.relazioni.insert(r.value(0).toString());
        illeggibili_ = std::move(letti);
        return *illeggibili_;
    }

    // A read (a recordset, a list, a count) that is not a SELECT, or calls a function that may
    // write, is refused: whatever it writes, the text does not show.
    void sorvegliaLettura(const QString& sql, const QString& sorgente)
    {
        if (PrimaParola(sql).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0)
            RifiutaIlleggibile(QStringLiteral("una lettura che non è una SELECT"), sql, sorgente);
        sorvegliaChiamate(sql, sorgente);
    }

    // A statement: what its text writes, and what it may write that the text does not show.
    void sorvegliaIstruzione(const QString& sql, const QString& sorgente)
    {
        const QStringView prima = PrimaParola(sql);
        for (const char* parola : {"CALL", "COPY", "DO", "EXECUTE"})
            if (prima.compare(QLatin1String(parola), Qt::CaseInsensitive) == 0)
                RifiutaIlleggibile(QStringLiteral("%1, che scrive righe che il testo non nomina").arg(prima.toString().toUpper()),
                                   sql, sorgente);
        // No trigger runs on the program's tables here: what the text names is what it writes.
        const QList<TabellaScritta> scritte = TabelleScritte(sql);
        ControllaScrittura(scritte, sql, sorgente);
        for (const TabellaScritta& t : scritte)
            if (illeggibili(sorgente).relazioni.contains(t.tabella.toLower()))
                RifiutaIlleggibile(QStringLiteral("%1, che non è una tabella semplice: le sue righe si scrivono dove il "
                                                  "testo non dice")
                                       .arg(t.tabella),
                                   sql, sorgente);
        sorvegliaChiamate(sql, sorgente);
    }

    void sorvegliaChiamate(const QString& sql, const QString& sorgente)
    {
        const QStringList chiamati = NomiChiamati(sql);
        if (chiamati.isEmpty())
            return;
        const QSet<QString>& funzioni = illeggibili(sorgente).funzioni;
        for (const QString& nome : chiamati)
            if (funzioni.contains(nome.toLower()))
                RifiutaIlleggibile(QStringLiteral("la funzione %1, che può scrivere").arg(nome), sql, sorgente);
    }

    const std::unique_ptr<ConnessionePg> pg_;
    std::optional<Illeggibili> illeggibili_;
};

} // namespace

std::unique_ptr<SessioneMotore> ApriServer(const QString& nome, const QString& uid, const QString& pwd,
                                           int attesaBlocco)
{
    return std::make_unique<SessioneServer>(ConnessionePg::apri(nome, uid, pwd, attesaBlocco));
}

} // namespace db::interno
