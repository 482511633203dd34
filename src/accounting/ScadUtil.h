#pragma once

#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <QVector>
#include <cstdint>

// Instalments of an amount from the payment terms (Pagamenti) and the excluded months of a
// customer or supplier account (PianoConti).
namespace ScadUtil {

// The extra charge added to the instalments. Only mode 0 (none) is handled: every caller
// passes it; any other mode raises 5.
struct Addebito {
    std::int16_t Modo = 0;
    vb::Currency PercAddebito;
    vb::Variant Addebiti;
    vb::Currency UnitaArrotAddebito;
    QString TipoArrotAddebito;
    double AddebitoMinimo = 0;
    double AddebitoMassimo = 0;
};

// Splits net + VAT into instalments. The lists are indexed 0..NumRate (element 0 unused,
// unfilled elements hold 0 and the zero date). Problems are collected in the error list
// (NumErrori, TestoErrori), never raised; a payment code without terms computes nothing; a
// negative NumScad comes back as NumRate.
void CalcolaScadenze(const vb::Date& DataDocumento, vb::Currency ImportoNetto, vb::Currency ImportoIva,
                     const QString& Pagamento, const QString& Gruppo, const QString& Mastro, const QString& Conto,
                     std::int16_t NumDecimali, QVector<vb::Date>& DateScadenze, QVector<vb::Currency>& ImportiScadenze,
                     std::int16_t& NumRate, std::int16_t& NumErrori, QString& TestoErrori, Addebito& modo,
                     vb::Date& DataDecorrenza);

// Appends "Errore n°<n> : <text> in Calcolo scadenze" + CR LF while fewer than 30 are listed,
// ".............." once for the 31st, nothing later; every call counts.
void AccodaErroreScadenze(long numero, const QString& testo);

// The list as it stands (the last computation's, plus what was queued since).
std::int16_t NumeroErroriScadenze();
QString TestoErroriScadenze();

// The amount held within minimum and maximum (each used only when above 0).
vb::Currency LimitaImporto(vb::Currency minimo, vb::Currency massimo, vb::Currency importo);

} // namespace ScadUtil
