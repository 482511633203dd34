#pragma once

#include <QString>
#include <QStringList>

namespace db {
class ConnessioneDb;
}

// The columns this version relies on that a company made before them lacks: FatXmlTest's load
// mark (IdCaricamento), by which the invoice card tells a document loaded over the one it shows
// from that one. The program's start adds them right after it opens the company
// (AperturaDatabase::ApriDatabaseDitta), once a run, outside any transaction: a file and a server
// database alike, with no default (the load writes the mark; a row loaded before keeps Null,
// which no load writes).
//
// The change may be refused: a file that another program keeps writing (the write lock, or a lock
// on the table on the server, waited for ConnessioneDb::AttesaBreveMs at most, so that the start
// never stalls on it), a file the program may not write, a server role that may not alter the
// table. The opening goes on all the same; its caller tells the refusal once, the log has the
// engine's words, and while a column is missing the card writes no stored invoice (its write
// door refuses: register/DirittoScrittura.h). The next start tries again.
namespace ColonneDitta {

// What became of the columns at an opening.
struct Esito {
    enum class Stato {
        Presenti,     // every column was there: nothing done
        Aggiunte,     // the missing ones added now
        NonAggiunte,  // still missing (`mancanti`): the database refused the change (`numero`, `descrizione`)
    };
    Stato stato = Stato::Presenti;
    QStringList mancanti;  // "Tabella.Colonna", still missing
    long numero = 0;       // the refusal's error number (3260 when another program or station held the lock)
    QString descrizione;   // the refusal in the layer's Italian words
};

// Adds the missing columns to the company database `idDb`. Outside a transaction only (5 inside
// one: a change of schema is no part of a business operation). Raises only what reading the
// catalogue raises (3151 a server lost); a refused change is the answer's.
Esito Completa(db::ConnessioneDb& connessione, const QString& idDb);

} // namespace ColonneDitta
