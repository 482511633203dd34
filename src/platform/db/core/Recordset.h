#pragma once

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/Field.h"
#include "platform/db/core/TipiColonna.h"
#include "platform/db/core/VistaRecordset.h"
#include "platform/vb/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vb {
class ErroreVb;
}

namespace db::interno {

class DatabaseAperto;
class ElencoSuRichiesta;
class Registro;
struct StrutturaRecordset;

// A row of a recordset.
struct RigaRecordset {
    quint64 id;
    QVector<vb::Variant> valori;  // every column; a saved new row kept by key holds its key alone
    bool soloChiave = false;
    // The write transaction (its number's low bits; 0 none) in which this recordset of one table
    // inserted or updated the row: until it ends no other connection can change the row.
    quint32 scrittaIn = 0;
};

// One open recordset: the rows of its query read into memory, the current row, the pending
// new or edited row, and what is needed to write rows back (for each table of the FROM
// clause, where its primary key sits in the row).
class Recordset : public std::enable_shared_from_this<Recordset> {
public:
    Recordset(QString idDb, QString sql, bool aggiornabile);
    ~Recordset();
    // Runs the query; first row current. Read again, the views bound to its model leave what is
    // typed in them first (3426 when one refuses, and nothing changes).
    void carica();
    // Before carica: a read-only list over a simple SELECT whose first table has a primary key
    // is read on demand (ElencoSuRichiesta); other statements are read whole.
    void impostaElenco() { elenco_ = true; }
    long righeLette() const;
    // Rows on demand: the count once known, without reading (nothing while unknown).
    std::optional<long> contaNota() const;
    // The rows the model shows; with rows on demand the rows known so far.
    long righeModello() const;
    bool altreDaLeggere() const;  // rows on demand beyond the model's rows
    // Rows on demand whose count is not known: counts on the database's counting thread and,
    // on this thread, runs `quandoNoto` once the count is known or could not be read there (the
    // caller then counts here); never for a recordset read again or closed meanwhile. False
    // when the count cannot be read apart (the window's own transaction holds rows only it sees).
    bool contaInSottofondo(std::function<void()> quandoNoto);
    void leggiAltre();
    // The database's lost session was replaced: the rows shown blank for want of it are shown again.
    void sessioneRiaperta() const;
    // Rows on demand: the 1-based position of the row whose primary key (`colonne`, in any
    // case) has `valori`, 0 when none; nothing when the recordset is read whole.
    std::optional<long> posizioneChiave(const QStringList& colonne, const QVector<vb::Variant>& valori);
    // Rows on demand: the 1-based position of the first row after (`avanti`) or before `da`
    // where column `indice` meets `condizione` ("{c}" for the column, "?" for each of `valori`),
    // 0 when none; nothing when the recordset is read whole.
    std::optional<long> cercaPosizione(int indice, const QString& condizione, const QVector<vb::Variant>& valori,
                                       long da, bool avanti);
    void chiudi();  // drops everything; the model is emptied and released
    // Before the handle's close: raises 3426 when a view bound to the model refuses to leave
    // what is typed in it (RecordsetModel::LasciaViste).
    void lasciaViste();

    const QString& idDb() const { return idDb_; }
    bool chiuso() const { return chiuso_; }

    bool nessunRecord() const;
    bool inizio() const { return bof_; }
    bool fine() const { return eof_; }
    void primo();
    void ultimo();
    void successivo();
    void precedente();
    long conta() const;
    long posizione() const;  // 1-based; 0 when there is no current row
    void vaiA(long posizione);
    void vaiUltimoModificato();

    int visibili() const { return visibili_; }
    int indice(const QString& campo) const;  // raises 3265
    Field campo(int indice) const;
    vb::Variant valore(int indice) const;  // current (or pending) row, Null kept
    vb::Variant leggi(int indice) const;   // never Null
    vb::Variant valoreRiga(int riga, int indice) const;
    bool colonnaAggiornabile(int indice) const;
    // A row of a recordset read whole, for a model whose writer may roll back: its values as held
    // now, given back by ripristinaRiga when the write they preceded was rolled back (the next
    // write then checks the database against them again); rileggiRiga reads it from its tables
    // (a row gone stays as it was read).
    QVector<vb::Variant> valoriRiga(long riga) const;
    // The tables its rows are written back to, as stored.
    QStringList tabelleScritte() const;
    void ripristinaRiga(long riga, const QVector<vb::Variant>& valori);
    void rileggiRiga(long riga);

    void modifica();
    void nuovo();
    void scrivi(int indice, const vb::Variant& valore);
    void aggiorna();
    void cancella();
    void annullaPendente();
    void copiaDa(const Recordset& origine);

    VistaRecordset* vista() const { return vista_; }
    void impostaVista(VistaRecordset* v) { vista_ = v; }
    void staccaVista(const VistaRecordset* v)
    {
        if (vista_ == v)
            vista_ = nullptr;
    }

private:
    friend struct StrutturaRecordset;
    struct Colonna {
        QString nome;      // as the schema or the select list writes it
        QString nomeMotore;  // as the engine names it in the query's output (the server folds case)
        QString tabella;   // the table it comes from, as stored; empty when computed
        QString origine;   // its column in that table
        TipoColonna tipo;
        int base = -1;     // index into tabelle_ when rows can be written back through it
        bool autoNumero = false;
        QVector<int> gemelle;  // other columns of the row for the same column of the table
    };
    struct TabellaBase {
        QString nome;         // as stored
        QString riferimento;  // how the query names it (alias or name), as written
        QString alias;        // the same, unquoted, for qualified field names
        QVector<int> chiave;  // row indexes of the primary key columns
        QStringList nomiChiave;
        bool modificabile = false;
        bool inseribile = false;
        bool autoNumero = false;
        bool haPredefiniti = false;
    };
    using Riga = RigaRecordset;
    enum class Modo { Nessuno, Modifica, Nuovo };

    DatabaseAperto& db() const;
    // `riprova`: once more when another process changed the tables under the layout kept.
    void carica(bool riprova);
    // On the server the query's rows come with its columns: handed back in `righe` (set).
    std::shared_ptr<StrutturaRecordset> costruisciStruttura(DatabaseAperto& d, const FormaIstruzione& forma,
                                                            std::optional<QVector<QVector<vb::Variant>>>& righe) const;
    QString testoAggiornamento(int base, const QVector<int>& colonne) const;
    bool haCorrente() const { return !bof_ && !eof_ && !suCancellato_ && cur_ < righeEsistenti(); }
    long righeEsistenti() const;
    bool esiste(long riga) const;
    // Rows on demand: the row at `riga`, read when needed; nullptr past the end.
    const QVector<vb::Variant>* rigaSuRichiesta(long riga) const;
    // Rows another station added or deleted moved the list's positions (rows before those read)
    // or its end (a read found fewer or more rows than counted): the current row moves with the
    // positions; the model is told once the event in hand is over.
    void seguiLettura() const;
    void segnalaErrore(const vb::ErroreVb& e) const;  // once, through the model
    // Rows on demand for the model, which asks while a grid paints or scrolls: see the .cpp.
    const QVector<vb::Variant>* rigaPerModello(long riga) const;
    void rigaNonLetta(long riga, long numero, const QString& descrizione) const;
    void riprovaMancanti() const;
    void mostraMancanti() const;
    // Runs `f` once the event in hand is over (a grid may be painting), unless the recordset was
    // closed meanwhile.
    void dopoLEvento(std::function<void(const Recordset&)> f) const;
    void allineaModello() const;  // the model told of the rows now known
    const QVector<vb::Variant>* valoriCorrenti() const;  // pending or current; raises 3167
    // `perAggiornare`: on the server the row stays locked to others until the transaction ends.
    bool rileggi(QVector<vb::Variant>& valori, int base, bool perAggiornare = false) const;
    // Writes the edited columns of each table (by table: its row-set columns) of the current row.
    void scriviModifiche(DatabaseAperto& d, const QVector<std::pair<int, QVector<int>>>& scritture);
    void aggiornaTabella(DatabaseAperto& d, int base, const QVector<int>& colonne);
    // `nuova`: the row was inserted (a row of the same key, if one was shown, is another row).
    void raccontaScrittura(Registro& registro, int base, const QVector<int>& colonne, bool nuova = false) const;
    // Raises 3167 when the current row's row of table `base` is gone, 3197 when it no longer holds
    // what was read.
    void verificaInvariata(int base) const;
    // The other rows holding the row of table `base` that the current row held as `letta` get it
    // as written.
    void seguiScrittura(int base, const QVector<vb::Variant>& letta);
    // A row kept by its key gets its values from its table; false when the row no longer exists.
    bool completa(long riga) const;
    void inserisci(int base, const QVector<int>& colonne);
    int indiceSeEsiste(const QString& campo) const;
    int tabellaPerCancellare() const;
    // Raises 3027 read-only, 3167 deleted, 3021 no current row: what an edit or a delete needs.
    void controllaCorrenteScrivibile() const;
    // Drops the current row (deleted here or by another connection); it stays current as deleted.
    void togliCorrente();
    void notificaRiga(int riga);
    QString idDb_;
    QString sql_;
    bool aggiornabile_;
    bool chiuso_ = false;
    // Shared with the layout kept for the query: read through std::as_const in the members that
    // are not const, as a non-const access would copy them whole for this recordset.
    QVector<Colonna> colonne_;
    int visibili_ = 0;
    QVector<TabellaBase> tabelle_;
    // Every column comes from one table with a primary key: a saved new row is kept by its key
    // and read when asked for, as adding many rows would otherwise hold them all in memory.
    bool nuoveSoloChiave_ = false;
    mutable QVector<Riga> righe_;
    // The layout shared with every recordset of the same query on this connection; it also
    // keeps the field names asked and the INSERT texts built.
    std::shared_ptr<StrutturaRecordset> struttura_;
    mutable int cur_ = 0;  // a list on demand moves it when its positions move
    bool bof_ = true;
    bool eof_ = true;
    bool suCancellato_ = false;
    Modo modo_ = Modo::Nessuno;
    QVector<vb::Variant> pendente_;
    QVector<bool> scritto_;
    QVector<bool> giaInserita_;  // per base table, for a new row saved in more than one table
    QVector<QVector<int>> colonneNuove_;  // per base table, a new row's columns written (aggiorna)
    QVector<vb::Variant> valoriNuovi_;     // a new row's values for one table's INSERT (inserisci)
    quint64 prossimoId_ = 1;
    quint64 ultimoModificato_ = 0;
    VistaRecordset* vista_ = nullptr;

    bool elenco_ = false;
    std::unique_ptr<ElencoSuRichiesta> suRichiesta_;
    mutable long righeModello_ = 0;
    mutable long spostamentoVisto_ = 0;    // the list's move that cur_ follows
    mutable long spostamentoModello_ = 0;  // the list's move the model was told of
    mutable bool allineamentoInCoda_ = false;  // the model's rows are set once the event is over
    mutable bool erroreSegnalato_ = false;  // one report of failed reads until rows are read again
    mutable bool righeMancanti_ = false;    // rows the model asked for show blank, not read
    mutable long rigaMancante_ = 0;         // the last of them
    mutable bool tentativoInCoda_ = false;  // the server is tried again after the event in hand
    // Set when the rows are read again or closed: a count asked for the rows before is dropped.
    std::shared_ptr<std::atomic_bool> conteggioSuperato_ = std::make_shared<std::atomic_bool>(false);
};

// What a query's text and the schema decide about its recordsets: the columns, the tables they
// can be written back to, the text actually run (with the key columns it lacked). Kept per
// connection (DatabaseAperto::struttura) until the schema changes.
struct StrutturaRecordset {
    QVector<Recordset::Colonna> colonne;
    QVector<TipoColonna> tipi;  // of each column, as the engine reads them
    int visibili = 0;
    QVector<Recordset::TabellaBase> tabelle;
    QString sqlEffettivo;
    QHash<QString, int> nomi;  // field names as callers write them -> column index
    // The names last asked, known by their text's address: a caller names a field with one string
    // each time (a literal, a constant), which then costs no hashing. Each copy keeps its text
    // unchanged while held, as Qt's sharing promises.
    struct NomeRecente {
        QString nome;
        int indice = -1;
    };
    std::array<NomeRecente, 8> recenti;
    int prossimoRecente = 0;
    // INSERT and UPDATE texts already built, by table and written columns.
    QVector<std::pair<std::pair<int, QVector<int>>, QString>> sqlInserimento;
    QVector<std::pair<std::pair<int, QVector<int>>, QString>> sqlAggiornamento;
    // By table: the SELECT that reads its row again by key, the row's columns it reads and their types.
    struct Rilettura {
        QString sql;
        QVector<int> indici;
        QVector<TipoColonna> tipi;
    };
    QHash<int, Rilettura> rilettura;
};

} // namespace db::interno

// Rows grow by the hundred thousand: moved as bytes when the vector grows.
Q_DECLARE_TYPEINFO(db::interno::RigaRecordset, Q_RELOCATABLE_TYPE);
