#pragma once

#include <QString>
#include <cstdint>

namespace db {
class AccessoDati;
}

// What ties a document or a folder to the company: the identifier of an issued invoice
// announced to the Hub, the split of a long company name into fixed-width fields, and the
// company's own sub-folder of a configured folder.
namespace ChiaveDocCartelle {

// "ZubPc" + company VAT number + 2-digit year + "NV" for a credit note (when "Ditta.NumNCSepar"
// is "S") + prefix + (customer account when the prefix is "§") + number on at least 5 digits,
// from the current row of a recordset joining FatTest and FattDocumenti. Does not move it.
QString ChiaveDocAttivo(db::AccessoDati& accesso, const QString& handle);

// The first `larghezzaTotale` characters into `intera`; when the name is longer, two parts of
// at most `larghezzaParte` characters each, cut at the last blank or "." when the rest fits.
void DividiDenominazione(const QString& nome, QString& intera, QString& parte1, QString& parte2,
                         std::int16_t larghezzaTotale, std::int16_t larghezzaParte);

// The company's sub-folder of `cartella` named by the personal option "DirPerAzie" of the key
// (else of "Tutte"), with "§CodiceAzie§" and "§IdAzienda§" replaced by the company's code and
// id; `cartella` itself when there is no option or the sub-folder does not exist.
QString CartellaAzienda(const QString& cartella, const QString& chiaveIni);

// The folder of the downloaded e-invoices: [Base] "DirFeScar", else "DirFe", else "DirCarica",
// under "DriveDb" when it is relative, in the company's own sub-folder when one is configured,
// with a trailing separator (empty when nothing is configured).
QString CartellaFeScaricate();

} // namespace ChiaveDocCartelle
