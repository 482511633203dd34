#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// A connection to a test database for the checks of these tests, closed when it goes.
class Archivio {
public:
    explicit Archivio(const QString& percorso);
    ~Archivio();
    Archivio(const Archivio&) = delete;
    Archivio& operator=(const Archivio&) = delete;

    QSqlDatabase db() const;
    // Runs a statement; false, with the driver's message in `errore`, when it fails.
    bool esegui(const QString& sql, QString* errore = nullptr) const;
    // First value of the first row; an invalid QVariant when there is no row or on error.
    QVariant valore(const QString& sql) const;
    // First column of every row.
    QStringList colonna(const QString& sql) const;
    // The tables, by name as created.
    QStringList tabelle() const;

    struct InfoColonna {
        QString nome;
        QString tipo;
        bool nonNulla = false;
        QString predefinito;
        int chiave = 0;   // position in the primary key, 0 = not in it
    };
    QList<InfoColonna> colonne(const QString& tabella) const;

private:
    QString nome_;
};
