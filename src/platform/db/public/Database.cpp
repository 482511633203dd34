/*
 * Answers questions about an open database by looking up its id in the shared Registro on every
 * call, so a Database holds nothing but the id. Methods that read the schema call verificaSchema
 * before they look anything up, then copy what they need into values of their own. Name and
 * RecordsAffected skip that step, since they read plain fields of the open database.
 */
#include "platform/db/public/Database.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/Registro.h"
#include "platform/vb/ErroreVb.h"

namespace db {
namespace {

TableDef definizione(const interno::InfoTabella& info)
{
    QVector<Field> campi;
    campi.reserve(info.colonne.size());
    // A column whose type code is 0 is presented as dbText, other codes pass unchanged; the column
    // name is given twice, as the field's own name and as its name in the table.
    for (const interno::InfoColonnaTabella& c : info.colonne)
        campi << Field(c.nome, c.tipo.tipo == 0 ? int(dbText) : c.tipo.tipo, c.tipo.dimensione, info.nome, c.nome,
                       true, c.tipo.decimali, c.tipo.soloData);
    return TableDef(info.nome, campi);
}

} // namespace

QString Database::Name() const { return interno::Registro::istanza().database(id_).percorso; }

TableDef Database::TableDefs(const QString& nome) const
{
    interno::DatabaseAperto& d = interno::Registro::istanza().database(id_);
    d.verificaSchema();
    // The pointer belongs to the open database; definizione copies from it, so the result does not
    // depend on it.
    if (const interno::InfoTabella* info = d.tabella(nome))
        return definizione(*info);
    throw vb::ErroreVb(errore::ElementoNonTrovato,
                       QStringLiteral("Elemento non trovato in questo insieme: '%1'.").arg(nome),
                       QStringLiteral("DAO.TableDefs"));
}

QVector<TableDef> Database::TableDefs() const
{
    interno::DatabaseAperto& d = interno::Registro::istanza().database(id_);
    d.verificaSchema();
    QVector<TableDef> tutte;
    // A name for which tabella finds nothing is skipped, not raised as in the lookup by name.
    for (const QString& nome : d.nomiTabelle())
        if (const interno::InfoTabella* info = d.tabella(nome))
            tutte << definizione(*info);
    return tutte;
}

long Database::VersioneSchema() const
{
    interno::DatabaseAperto& d = interno::Registro::istanza().database(id_);
    d.verificaSchema();
    // Read after the check, so a change found by it is already in the number.
    return d.versioneSchema();
}

QStringList Database::ChiavePrimaria(const QString& tabella) const
{
    interno::DatabaseAperto& d = interno::Registro::istanza().database(id_);
    d.verificaSchema();
    // A table without a key returns its empty list here; only a missing table reaches the throw.
    if (const interno::InfoTabella* info = d.tabella(tabella))
        return info->chiave;
    throw vb::ErroreVb(errore::ElementoNonTrovato,
                       QStringLiteral("Elemento non trovato in questo insieme: '%1'.").arg(tabella),
                       QStringLiteral("DAO.TableDefs"));
}

long Database::RecordsAffected() const { return interno::Registro::istanza().database(id_).recordsAffected; }

} // namespace db
