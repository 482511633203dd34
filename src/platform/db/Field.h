#pragma once

#include <QString>

namespace db {

// DAO type codes of a field, from the column's declared type.
enum TipoCampo : int {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbLongBinary = 11,
    dbMemo = 12,
};

// A DAO field: what a column is, not its value. Size is the declared width of a text
// column (VARCHAR(n)) or the byte size of a number; 0 for memo and binary columns. Decimals is
// how many decimals a number keeps (0 whole numbers, NUMERIC(p,s) s up to a Currency's 4), -1
// for floating point and for what is no number. SoloData: a date column that keeps no time of
// day (DATE, not TIMESTAMP).
class Field {
public:
    Field() = default;
    Field(QString name, int type, long size, QString sourceTable, QString sourceField, bool dataUpdatable,
          int decimals = -1, bool soloData = false)
        : name_(std::move(name)), type_(type), size_(size), sourceTable_(std::move(sourceTable)),
          sourceField_(std::move(sourceField)), dataUpdatable_(dataUpdatable), decimals_(decimals),
          soloData_(soloData)
    {
    }

    const QString& Name() const { return name_; }
    int Type() const { return type_; }
    long Size() const { return size_; }
    const QString& SourceTable() const { return sourceTable_; }
    const QString& SourceField() const { return sourceField_; }
    bool DataUpdatable() const { return dataUpdatable_; }
    int Decimals() const { return decimals_; }
    bool SoloData() const { return soloData_; }

private:
    QString name_;
    int type_ = dbText;
    long size_ = 0;
    QString sourceTable_;
    QString sourceField_;
    bool dataUpdatable_ = false;
    int decimals_ = -1;
    bool soloData_ = false;
};

} // namespace db
