#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <functional>

namespace db {
class AccessoDati;
class ConnessioneDb;
}

// Small helpers around the database library: read a list of fields of the current row,
// clear such a list, check the rows the last statement touched, test that a table or a
// field exists. An empty database id means the company database (IdDb).
namespace RecordETabelle {

// Replaces each field name of `campi` (one name, or an array of names) with the value of
// that field in the current row of `h`. An array element named "Null_" + name (any case)
// gets the value as stored, Null kept; any other name is read never Null. With a
// `prefissoTabella`, array names without "." are read as prefix + name. Empty elements (a
// missing value) and an empty single name are left alone. Failures reach the caller.
void LeggiCampiRs(vb::Variant& campi, db::AccessoDati& accesso, const QString& h, const QString& prefissoTabella = {});

// Every element of an array becomes ""; anything else becomes "".
void PulisciArray(vb::Variant& lista);

// True when the statement just executed on the database touched at least `attesi` rows;
// otherwise shows `messaggio` and answers False. Failures reach the caller.
bool EseguiSqlControllo(db::ConnessioneDb& connessione, const QString& idDb, const QString& messaggio, long attesi);

// True when the table exists (and has the field), names compared without regard to case,
// on the shared connection. Never fails: any failure answers False.
bool EsisteCampo(const QString& tabella, const QString& campo, const QString& idDb = {});
bool EsisteTabella(const QString& tabella, const QString& idDb = {});

// How EseguiSqlControllo shows its message: the question dialog with the single button "&Ok"
// unless a test records it instead.
void ImpostaMostraMessaggio(std::function<void(const QString&)> mostra);

} // namespace RecordETabelle
