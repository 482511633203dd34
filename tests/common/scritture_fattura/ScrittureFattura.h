#pragma once

// The writes of a received invoice's rows that src/ spells, found by reading the source: the SQL
// statements that insert into, update or delete from one of the invoice's five tables (a table the
// statement names by code counts when its file names one of them), and the recordset writes
// (NuovoRecord, ModificaRecord, CancellaRecord, AggiornaRecord) on a recordset opened on one of them,
// or on one opened elsewhere in a file that names them. A write inside a call of a write door
// (`...Porta...Scrivi(...)`, motori::PortaScrittura) passes the holder's check; every other one is
// named, by file and enclosing function, in the list of src/common/README.md with its reason.

#include <QByteArray>
#include <QList>
#include <QString>

namespace scritturefattura {

struct Scrittura {
    QString file;      // as given
    QString funzione;  // the enclosing function, qualified as its definition spells it ("" at file level)
    int riga = 0;
    QString cosa;      // the statement's start, or the recordset call
    bool allaPorta = false;
};

// The writes of one source file.
QList<Scrittura> Trova(const QByteArray& sorgente, const QString& file);

// Every write of src/**/*.cpp under `cartellaSrc`, files named relative to it ("import/CaricaXml.cpp").
QList<Scrittura> TrovaInSrc(const QString& cartellaSrc);

struct Eccezione {
    QString file;
    QString funzione;
    QString motivo;
};

// The list between <!-- scritture-fattura --> and <!-- /scritture-fattura -->, one line each
// "- `file` `function`: reason"; empty with `errore` set when the list is missing or empty, or a
// line is written otherwise.
QList<Eccezione> Eccezioni(const QString& readme, QString* errore);

// What the check finds wrong: each write outside a door that the list does not name, and each line
// of the list that names no such write (a stale line would let a new write through unseen).
QStringList Controlla(const QList<Scrittura>& scritture, const QList<Eccezione>& eccezioni);

} // namespace scritturefattura
