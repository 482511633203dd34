/*
 * Wraps small database chores: reading named fields of the current row, clearing such a list,
 * checking how many rows a statement touched and testing that a table or field exists. Functions
 * that take a database id pass it through idOppureDitta, so an empty one becomes the company
 * database. The message of a failed row check goes through one replaceable function shared by the
 * whole program.
 */
#include "common/RecordETabelle.h"

#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Database.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

namespace RecordETabelle {
namespace {

const QString PrefissoNull = QStringLiteral("Null_");

// Returns a reference to the stored function, so ImpostaMostraMessaggio can replace it by
// assigning to the result.
std::function<void(const QString&)>& mostraMessaggio()
{
    static std::function<void(const QString&)> mostra = [](const QString& messaggio) {
        frmMsgCom::msgCom(messaggio, QStringLiteral("&Ok"));
    };
    return mostra;
}

QString idOppureDitta(const QString& idDb)
{
    return util::UtilGenerali::Globale().EVuoto(vb::Variant(idDb), 8) ? ConnessioneDitta::IdDb() : idDb;
}

} // namespace

// The values overwrite the names, so the names must be put back before the same list is used on
// another row.
void LeggiCampiRs(vb::Variant& campi, db::AccessoDati& accesso, const QString& h, const QString& prefissoTabella)
{
    if (campi.IsArray()) {
        for (vb::Variant& elemento : campi.toArray()) {
            if (elemento.IsEmpty())
                continue;  // a missing value
            QString nome = elemento.toString();
            // "Null_" is looked for before the prefix is put in front, so that the two can
            // be used together.
            const bool grezzo = nome.startsWith(PrefissoNull, Qt::CaseInsensitive);
            if (grezzo)
                nome = nome.mid(PrefissoNull.size());
            // With prefix "T.", "Null_Importo" has become "Importo" by now and is read as
            // "T.Importo" with Null kept; "A.Importo" has a dot and stays as it is.
            if (!prefissoTabella.isEmpty() && !nome.contains(u'.'))
                nome = prefissoTabella + nome;
            elemento = grezzo ? accesso.ValoreCampo(h, nome) : accesso.LeggiCampo(h, nome);
        }
        return;
    }
    if (campi.IsNull() || campi.IsEmpty())
        return;
    // A single name gets neither the "Null_" handling nor the table prefix.
    const QString nome = campi.toString();
    if (!nome.isEmpty())
        campi = accesso.LeggiCampo(h, nome);
}

void PulisciArray(vb::Variant& lista)
{
    if (lista.IsArray()) {
        // The elements become empty text, not Empty, so LeggiCampiRs would not skip them: a
        // cleared list needs its names again first.
        for (vb::Variant& elemento : lista.toArray())
            elemento = QString();
        return;
    }
    lista = QString();
}

bool EseguiSqlControllo(db::ConnessioneDb& connessione, const QString& idDb, const QString& messaggio, long attesi)
{
    // The count belongs to the last statement run on this database, so nothing else may be
    // executed on it in between. With `attesi` 1, a count of 0 shows the message and 1 passes.
    const long toccate = connessione.DatabaseDao(idOppureDitta(idDb)).RecordsAffected();
    if (toccate < attesi) {
        mostraMessaggio()(messaggio);
        return false;
    }
    return true;
}

bool EsisteCampo(const QString& tabella, const QString& campo, const QString& idDb)
{
    try {
        const db::Database dao = ConnessioneDitta::ggConnessioneDb().DatabaseDao(idOppureDitta(idDb));
        // The field found is not used: looking it up by name is the test, since a missing one
        // raises an error.
        dao.TableDefs(tabella).Fields(campo);
        return true;
    } catch (const vb::ErroreVb&) {  // 3265 no such table or field, 3420 no such database: not there
        return false;
    }
}

bool EsisteTabella(const QString& tabella, const QString& idDb)
{
    try {
        ConnessioneDitta::ggConnessioneDb().DatabaseDao(idOppureDitta(idDb)).TableDefs(tabella);
        return true;
    } catch (const vb::ErroreVb&) {  // 3265 no such table, 3420 no such database: not there
        return false;
    }
}

void ImpostaMostraMessaggio(std::function<void(const QString&)> mostra) { mostraMessaggio() = std::move(mostra); }

} // namespace RecordETabelle
