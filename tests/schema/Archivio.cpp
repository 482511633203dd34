/*
 * Opens a SQLite file under a connection name of its own and runs the tests' queries on it. The
 * object keeps only that name: the methods look the connection up again when they need it, and the
 * destructor closes and unregisters it. A failed query gives false, an invalid value or an empty
 * list, so only esegui tells an error from a result without rows.
 */
#include "Archivio.h"

#include "platform/db/public/ConnessioneQt.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// The random name lets several archives be open at once without replacing one another's
// connection.
Archivio::Archivio(const QString& percorso)
    : nome_(QStringLiteral("test_schema_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome_);
    db.setDatabaseName(percorso);
    // The program's files declare its collation: read them as the program does.
    if (db.open())
        db::PreparaConnessioneQt(db.driver()->handle(), false);
}

Archivio::~Archivio()
{
    {
        // This copy must be gone before removeDatabase, hence the inner block; `false` avoids
        // reopening the file.
        QSqlDatabase db = QSqlDatabase::database(nome_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome_);
}

QSqlDatabase Archivio::db() const
{
    return QSqlDatabase::database(nome_, false);
}

bool Archivio::esegui(const QString& sql, QString* errore) const
{
    QSqlQuery query(db());
    const bool ok = query.exec(sql);
    if (!ok && errore)
        *errore = query.lastError().text();
    return ok;
}

QVariant Archivio::valore(const QString& sql) const
{
    QSqlQuery query(db());
    if (!query.exec(sql) || !query.next())
        return {};
    return query.value(0);
}

QStringList Archivio::colonna(const QString& sql) const
{
    QStringList valori;
    QSqlQuery query(db());
    if (!query.exec(sql))
        return valori;
    while (query.next())
        valori << query.value(0).toString();
    return valori;
}

QStringList Archivio::tabelle() const
{
    return colonna(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
}

QList<Archivio::InfoColonna> Archivio::colonne(const QString& tabella) const
{
    QList<InfoColonna> elenco;
    QSqlQuery query(db());
    // The name comes from sqlite_master or from the test's own lists, never from outside.
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(tabella)))
        return elenco;
    while (query.next()) {
        InfoColonna c;
        // table_info gives name, type, not-null flag, default and key position in columns 1 to 5;
        // with PRIMARY KEY (A, B), `chiave` is 1 for A and 2 for B.
        c.nome = query.value(1).toString();
        c.tipo = query.value(2).toString();
        c.nonNulla = query.value(3).toInt() != 0;
        c.predefinito = query.value(4).isNull() ? QString() : query.value(4).toString();
        c.chiave = query.value(5).toInt();
        elenco << c;
    }
    return elenco;
}
