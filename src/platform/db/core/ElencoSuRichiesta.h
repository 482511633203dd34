#pragma once

#include "platform/db/core/SessioneMotore.h"
#include "platform/db/core/TipiColonna.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

namespace db::interno {

class DatabaseAperto;

// A read-only list read on demand, alike on SQLite and PostgreSQL: the first screen by the
// statement's own order and a limit, then windows of rows reached from the rows already read
// by their sort values and key (keyset), forward or in the reversed order. A far jump (a scroll
// bar dragged to the middle) is read once by offset. The count is read only when asked for.
// Every read is one statement closed at once: nothing stays open between two reads.
// Positions are 0-based here.
// Rows read stay as read. A count tells the rows the list held when it was counted: more than
// the rows the list reaches when rows beyond those read left it since, fewer when rows among
// those read left it before. The reads put it right: a read that finds the end sets it to the
// rows reached, and the last row of a count that no read has met is read past.
class ElencoSuRichiesta {
public:
    // The statement's columns; the sort values, then the key.
    using Riga = RigaOrdinata;

    // nullptr when the statement cannot be read this way (no simple SELECT, a statement LIMIT,
    // a first table without primary key, an ambiguous output name). A sort term may end with
    // COLLATE and NULLS FIRST/LAST; without the latter, Null sorts where the engine puts it. `nomi` are
    // the statement's columns as the engine names them (the server folds unquoted names).
    static std::unique_ptr<ElencoSuRichiesta> crea(DatabaseAperto& d, const QString& sql, const QStringList& nomi,
                                                   const QVector<TipoColonna>& tipi);

    void primaSchermata();
    long note() const;                       // rows known to exist from the top
    std::optional<long> totaleNoto() const;  // the count once known
    long totale();                           // counts when not known yet
    // The statement that counts the list, for a connection of its own; its answer through impostaTotale.
    QString testoConteggio() const;
    void impostaTotale(long n);  // a count read elsewhere; nothing once the count is known
    // nullptr past the end. Reading may find that another station added or deleted rows before
    // those read: the positions then move by that number (spostamento), and `posizione`, given
    // before the move, answers the row it meant.
    const Riga* riga(long posizione);
    // The row at `posizione` when it is among the rows read, with no statement; nullptr otherwise.
    const Riga* letta(long posizione) const;
    const Riga* ultima();                    // the last row by the reversed order; nullptr when none
    void cima();                             // reads the rows now at the top; row 0 is the first
    // How far the positions moved since the first screen (rows found added or deleted before those read).
    long spostamento() const { return spostamento_; }
    long righeLette() const { return lette_; }
    const QStringList& nomiChiave() const { return nomiChiave_; }
    // The position of the row whose key has `valori` (key order), -1 when not listed.
    long posizioneDi(const QVector<vb::Variant>& valori);
    // The first row after (`avanti`) or before position `da` (-1 and note() are the two ends)
    // that meets `condizione` ("{c}" for the column `colonna`, "?" for each of `valori`); -1 none.
    long cerca(int colonna, const QString& condizione, const QVector<vb::Variant>& valori, long da, bool avanti);

private:
    struct Termine {
        QString riferimento;  // the sort value in the outer statement, with its COLLATE
        int indice;           // where it sits in a row read
        bool discendente;
        bool nullPrima;       // Null before every value, in the term's own direction
    };
    struct Condizione {
        QString sql;
        QVector<vb::Variant> valori;
        // Rows that follow all those of `sql`, where the engine sorts Null after every value:
        // read apart, so that the range of `sql` can run over an index.
        QString coda;
        QVector<vb::Variant> valoriCoda;
    };
    ElencoSuRichiesta() = default;
    DatabaseAperto& db() const;
    // Rows after (`indietro`: before) `tupla`, in the list's order or the reversed one.
    Condizione dopo(const QVector<vb::Variant>& tupla, bool indietro, bool inclusa) const;
    QVector<Riga> leggi(const Condizione& c, bool indietro, long quante, long salta = 0);
    QVector<Riga> leggiParte(const QString& dove, const QVector<vb::Variant>& valori, bool indietro, long quante,
                             long salta);
    long contaParte(const QString& dove, const QVector<vb::Variant>& valori);
    long contaDove(const Condizione& c);
    void imposta(QVector<Riga> righe, long inizio);
    // The end met by a read: the list holds `righe` rows, whatever a count said.
    void fineTrovata(long righe);
    // Reads up to `quante` rows after the window's last one into the window; true when fewer
    // came, at the end.
    bool leggiOltre(long quante);
    // Reads the rows before the window down to `p` and a block beyond. Where that reaches the top
    // and finds more or fewer rows before the window than its position says, the positions move.
    void leggiPrima(long p);
    void sposta(long righe);
    void taglia(long vicino);
    void rivedi();

    QString idDb_;
    bool server_ = false;
    QString interno_;  // the statement without order, with the sort values and key as columns
    QVector<Termine> termini_;
    int chiavi_ = 0;  // the last `chiavi_` terms are the key
    QVector<TipoColonna> tipiChiave_;
    QStringList nomiChiave_;
    QVector<TipoColonna> tipi_;  // of every column read
    QStringList nomi_;
    int visibili_ = 0;
    QVector<Riga> finestra_;
    long inizio_ = 0;
    long totale_ = -1;
    long note_ = 0;
    bool fineLetta_ = false;  // the last of totale_'s rows was the last a read found
    long lette_ = 0;
    long spostamento_ = 0;
};

} // namespace db::interno
