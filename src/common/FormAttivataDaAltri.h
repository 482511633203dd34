#pragma once

#include <QString>
#include <cstdint>

// A form that another form hands one invoice to once it is open: the received-invoice print
// form takes the invoice the record card showed.
class FormAttivataDaAltri {
public:
    virtual ~FormAttivataDaAltri() = default;
    virtual void AttivatoDaAltri(QString& partitaIva, QString& numDoc, std::int16_t& anno, std::int32_t& numRif) = 0;
};
