#pragma once

// The writes of a received invoice's rows that src/ spells, found by reading the source: the part of
// the check that needs no run. The suite runs with the database layer refusing every write of the
// five tables outside a write scope (db::ScritturaAmmessa, support/ScrittureSorvegliate.h); this
// reader covers the roads no test runs. It finds the SQL statements that insert into, update or
// delete from one of the five tables, the recordset writes (NuovoRecord, ModificaRecord,
// CancellaRecord, AggiornaRecord) on a recordset opened on one of them or elsewhere in a file that
// names them, and, as writes it cannot vouch for, every statement whose table the code gives (joined
// by '+', or a "%1" template), every recordset write on a handle a function answers, and every
// model cell written by code (setData); in .cpp and .h files alike, a table named by a macro read as
// named. A write inside a door's call (`...Porta...Scrivi(...)`) or after a write scope declared in
// its function passes; every other one is named in the list of src/common/README.md, one line a
// write, with its reason.

#include <QByteArray>
#include <QList>
#include <QString>

namespace scritturefattura {

struct Scrittura {
    QString file;      // as given
    QString funzione;  // the enclosing function, qualified as its definition spells it ("" at file level)
    int riga = 0;
    QString cosa;      // the statement's start, or the recordset call
    bool allaPorta = false;  // inside a door's call or a write scope of its function
};

// The writes of one source file.
QList<Scrittura> Trova(const QByteArray& sorgente, const QString& file);

// Every write of src/**/*.cpp and *.h under `cartellaSrc` (the database layer aside), files named
// relative to it ("import/CaricaXml.cpp").
QList<Scrittura> TrovaInSrc(const QString& cartellaSrc);

struct Eccezione {
    QString file;
    QString funzione;
    QString cosa;  // the write as Scrittura::cosa names it
    QString motivo;
};

// The list between <!-- scritture-fattura --> and <!-- /scritture-fattura -->, one line each
// "- `file` `function` `write`: reason"; empty with `errore` set when the list is missing or empty, or a
// line is written otherwise.
QList<Eccezione> Eccezioni(const QString& readme, QString* errore);

// What the check finds wrong: each write outside a door or scope that no line of the list names (a
// line names one write: a second one in the same function needs its own), and each line that names
// no such write (a stale line would let a new write through unseen).
QStringList Controlla(const QList<Scrittura>& scritture, const QList<Eccezione>& eccezioni);

} // namespace scritturefattura
