#pragma once

#include "platform/db/public/TableDef.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace db {

// The DAO database of an open id: its table definitions and the rows touched by the last
// statement run through ConnessioneDb::EseguiSql. A light value: it reads the workspace
// each time, so it never holds stale definitions; every member raises 3420 once the
// database is closed.
class Database {
public:
    Database() = default;
    explicit Database(QString idDb) : id_(std::move(idDb)) {}

    const QString& Id() const { return id_; }
    QString Name() const;  // the file
    // The table of that name, compared without regard to case; raises 3265 when missing.
    TableDef TableDefs(const QString& nome) const;
    QVector<TableDef> TableDefs() const;
    long RecordsAffected() const;
    // A number that changes whenever any connection changes the database's schema: callers
    // that keep column lists of their own compare it to know when to read them again.
    long VersioneSchema() const;
    // The primary key columns of a table, in key order; empty for a table without one.
    // Raises 3265 when the table is missing.
    QStringList ChiavePrimaria(const QString& tabella) const;

private:
    QString id_;
};

} // namespace db
