#pragma once

#include <cstdint>

// The row numbers (XmlRigDet) of one invoice's VAT summary rows: the highest stored, the
// shift that makes room or closes a gap, the renumbering 1, 2, 3 ... Every statement runs on
// the company connection, so it joins the transaction of the operation that calls it.
namespace NumeriRiepilogoIva {

// Numbers stay below this offset, which the shift moves rows through.
inline constexpr std::int32_t Spostamento = 10000;
inline constexpr std::int32_t Massimo = Spostamento - 1;

// The highest row number of the invoice, 0 when it has none.
std::int32_t UltimoNumero(std::int16_t anno, std::int32_t numero);

// The rows numbered `da` and above move by `passo` (+1 to make room at `da`, -1 to close the
// gap left at `da`), through numbers at the offset and above so that no two share one.
void SpostaRighe(std::int16_t anno, std::int32_t numero, std::int32_t da, std::int32_t passo);

// Numbers the rows 1, 2, 3 ... in their order, on a selection of its own.
void RenumRighe(std::int16_t anno, std::int32_t numero);

} // namespace NumeriRiepilogoIva
