#pragma once

#include "platform/db/core/Field.h"

#include <QString>
#include <QVector>

namespace db {

// A DAO table definition: the table's name as stored and its fields in column order.
class TableDef {
public:
    TableDef() = default;
    TableDef(QString name, QVector<Field> fields) : name_(std::move(name)), fields_(std::move(fields)) {}

    const QString& Name() const { return name_; }
    // The field of that name, compared without regard to case; raises 3265 when missing.
    const Field& Fields(const QString& nome) const;
    const QVector<Field>& Fields() const { return fields_; }

private:
    QString name_;
    QVector<Field> fields_;
};

} // namespace db
