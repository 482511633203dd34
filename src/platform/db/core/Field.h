#pragma once

#include "platform/vb/LetturaDigitata.h"

#include <QString>
#include <cstdint>
#include <limits>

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

// How a text typed for a value of a column of DAO type `tipo` is read (vb::LeggiDigitato): a
// Boolean or an Integer in 16 bits, a Byte from 0 to 255, a Long in 32 bits; a Currency exact to
// its `decimali` (four at most), a Single or a Double to its own (-1 any); a date with its time of
// day when `conOra`; a text up to `caratteri` (a memo or a binary column as typed).
inline vb::FormaDigitata FormaDigitata(int tipo, int decimali = -1, long caratteri = 0, bool conOra = false)
{
    using F = vb::FormaDigitata;
    switch (tipo) {
    case dbBoolean:
    case dbInteger: return F::DiInteri(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
    case dbByte: return F::DiInteri(0, 255);
    case dbLong: return F::DiInteri(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case dbCurrency: return F::DiDecimali(true, decimali);
    case dbSingle:
    case dbDouble: return F::DiDecimali(false, decimali);
    case dbDate: return F::DiData(conOra);
    default: {
        F f;
        f.caratteri = tipo == dbText ? caratteri : 0;
        return f;
    }
    }
}

inline vb::FormaDigitata FormaDigitata(const Field& f)
{
    return FormaDigitata(f.Type(), f.Decimals(), f.Size(), !f.SoloData());
}

} // namespace db
