#pragma once

#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <optional>

namespace db {
class AccessoDati;
}

// The journal routines shared by the posting and its follow-ups: table sets and running
// balances, the numbered save, the transfer of registrations into the journal, the VAT-register
// protocol numerator and the deletion of a registration.
namespace UtilCont {

// The three copies of the journal tables; table names are never taken as free text.
enum class InsiemePrimaNota { PrimaNota, Appoggio, Terza };
enum class TabellaPrimaNota { Testate, Righe, Iva };

// "MovPnTes", "MovPnDettFatt", "MovPnIvaFitt" ...
QString NomeTabella(InsiemePrimaNota insieme, TabellaPrimaNota tabella);
// The destination letters "N" journal, "A" holding set, "F" third set, compared case-blind;
// nothing for any other text.
std::optional<InsiemePrimaNota> InsiemeDaLettera(const QString& lettera);

// One row entering the journal moves the running balance of its account and year in PdcProg:
// "AP" causali the initial balance, the others the debit or credit total; each new value
// rounded to the company decimals; UltAgg raised to a later registration date. The row is
// created on the first move. Raises database errors. `segno` +1 moves, -1 takes the move back
// (UltAgg is then left alone, as is a missing balance row).
struct RigaSaldo {
    std::int16_t anno = 0;
    QString tipoPartita;
    QString gruppo;
    QString mastro;
    QString conto;
    QString dareAvere;
    vb::Currency importo;
};
void MuoviSaldo(db::AccessoDati& accesso, const RigaSaldo& riga, const QString& tipoCausale,
                const vb::Date& dataReg);

// Saves the pending row of `psHnd`; on a duplicate key (3022, 3146) raises the row's own
// `psCampo` by one and saves again, at most 10 times. `plNumero` receives the number saved.
// Any other error, and the eleventh duplicate, is raised again with its number and description
// and the source "UpdateNoKeyDoppia"; the row stays pending.
void UpdateNoKeyDoppia(db::AccessoDati& pgAccessoDati, const QString& psHnd, const QString& psCampo,
                       std::int32_t& plNumero);

// The causale's TipoCausale ("" for a causale that does not exist).
QString TipoCausale(const QString& causale);

// Arguments of the transfer of registrations from one set of journal tables into another.
// Each registration gets a new number in the destination, moves the balances when the
// destination is the journal and leaves the source, in one transaction of its own; or, with
// `transazioneChiamante`, inside the caller's, which the transfer neither commits nor rolls
// back: it stops at its first error, and the caller rolls back.
struct ParametriContabMovPn {
    InsiemePrimaNota origine = InsiemePrimaNota::Appoggio;
    bool transazioneChiamante = false;
    std::int16_t piScadenze = -1;
    std::int16_t piAnno = 0;
    std::int32_t plNumRegDa = 0;  // 0 or less: no bound
    std::int32_t plNumRegA = 0;
    std::int16_t piForzaScadenze = 0;
    std::optional<vb::Variant> pvBanca;
    std::optional<vb::Variant> pvRagRB;
    QString psDocOrig = QStringLiteral("X");
    std::int16_t pbDocOrig = 0;
    // Mode arguments of the due-date computation, handed on unchanged.
    std::int16_t modo = 0;
    vb::Currency percAddebito;
    vb::Variant addebiti;
    vb::Currency unitaArrotAddebito;
    QString tipoArrotAddebito;
    double addebitoMinimo = 0;
    double addebitoMassimo = 0;
    InsiemePrimaNota destinazione = InsiemePrimaNota::PrimaNota;

    // Outputs.
    std::int16_t piAnnoPn = 0;
    std::int32_t plNumRegPn = 0;  // 0 when the registration's transaction was rolled back
    QString psMsg;
    std::int16_t piNumErrori = 0;
    QString psErrori;  // appended to
};
void ContabMovPn(ParametriContabMovPn& p);

// ---- VAT-register protocol numerator ----

enum class SequenzaLibroIva { Fatture, NoteCredito, Nessuna };
// Which counter a registration of the register type and main-row sign advances: with
// "Ditta.NumNcSepar" not "S" always the invoice sequence; else "V": D invoices, A credit
// notes; "A": D credit notes, A invoices; "C" invoices; anything else none. Case-blind.
SequenzaLibroIva SequenzaNumeratore(const QString& tipoReg, const QString& segno);

enum class EsitoNumeratore { Numero, NessunaSequenza, Rinuncia, Errore };

// The next protocol number of the register row (year of `dataReg`, `tipoReg`, `pref`), made
// inside the caller's transaction under the lock "LibriIva|year|type|PREFIX". `dataProt` is
// raised to the sequence's last date. 0 when no number was given: `esito` says why, and
// `errore` holds "Errore(n): description" for EsitoNumeratore::Errore. The only dialog is the
// question after the fifth failed attempt to have the lock; with `puoChiedere` false (a caller
// holding other locks, whose question would keep every other station waiting) that fifth
// failure answers EsitoNumeratore::Errore with "Tabella numeratore in uso" instead.
std::int32_t NumeratoreLibroIva(const vb::Date& dataReg, const QString& tipoReg, const QString& pref,
                                const QString& segno, vb::Date& dataProt, const QString& trasportatori,
                                QString& attivita, QString& ivaPerCassaDa, QString& ivaPerCassaA,
                                EsitoNumeratore& esito, QString& errore, bool puoChiedere = true);

// The lock name of a register row.
QString RisorsaLibroIva(std::int16_t anno, const QString& tipoReg, const QString& pref);

// `predefinito` when `valore` is empty for the type code (UtilGenerali::EVuoto), else `valore`.
vb::Variant ValoreSeVuoto(const vb::Variant& valore, const vb::Variant& predefinito, int tipo);

// ---- deletion ----

// Deletes one registration of the destination set ("N", "A", "F", case-blind); for the
// journal the balances are taken back first. Own transaction unless the caller holds one.
// False with the error's number and text on failure; nothing is shown.
bool CancellaRegistrazione(std::int16_t anno, std::int32_t numReg, long& numeroErrore, QString& testoErrore,
                           bool transazioneChiamante, bool testata, const QString& destinazione);
// Deletes the rows of one table of a registration; a failure rolls back the transaction when
// `transazionePropria`. True also when nothing matched.
bool CancellaRigheRegistrazione(InsiemePrimaNota insieme, TabellaPrimaNota tabella, std::int16_t anno,
                                std::int32_t numReg, long& numeroErrore, QString& testoErrore,
                                bool transazionePropria);

// ---- due dates of a registration ----

// The values of the due-date rows of one registration (the arguments of the writer, by name).
struct ParametriScadenze {
    std::int16_t piAnno = 0;
    std::int16_t piAnnoReg = 0;
    vb::Currency pdImportoRate;  // to spread, VAT included
    vb::Currency pdImportoIva;
    vb::Currency pdImportoFatt;
    QString psPagamento;
    QString psPagTipo;
    vb::Variant pvTipo;
    QString psGruppoScad, psMastroScad, psContoScad;
    QString psBancaCF;
    QString psCCorrente;
    QString psSegno = QStringLiteral("+");
    QString psPrefisso, psNumDoc;
    vb::Variant pvDataDoc;
    QString psPrefissoOrig, psNumDocOrig;
    vb::Variant pvDataDocOrig;
    QString psPreProt, psNumProt;
    vb::Variant pvDataProt;
    QString psCausale;
    QString psRagRB;
    QString psMoneta;
    std::int16_t piNumDec = 2;
    QString psOperCambio;
    QString psCIG, psCUP;
    double pdCambio = 0;
    QString psDocOrig;
    bool pbDocOrig = false;
    bool pbSenzaIva = false;
    std::int32_t plNumReg = 0;
    std::int16_t modo = 0;  // only 0 is handled
    vb::Currency percAddebito;
    vb::Variant addebiti;
    vb::Currency unitaArrotAddebito;
    QString tipoArrotAddebito;
    double addebitoMinimo = 0;
    double addebitoMassimo = 0;
    bool pbInsoluto = false;
    std::int16_t piAnnoFat = 0;
    std::int32_t plNumRifFat = 0;
    QString psScadValuta;
};

// Writes one Scadenze row per instalment whose amount is not 0: the invoice's stored due
// dates (FatScadenze) when it has any, else the ones computed from the payment terms. Errors
// of the computation are added to `piNumErrori` and to `psTestoErrori` (after "Errori nel
// calcolo scadenze: " + CR LF) and nothing is written; nothing is shown. Database errors are
// raised.
void CreaScadenzeRegistrazione(const ParametriScadenze& p, std::int16_t& piNumErrori, QString& psTestoErrori);

// The stored due dates of an issued invoice: true, with the lists (indexed 1..NumRate) and the
// count replaced, when it has any. The amount is ImportoEuro when `psScadValuta` is "N", else
// Importo. Raises database errors, leaving the lists untouched.
bool LeggiScadenzeFattura(std::int16_t piAnnoFat, std::int32_t plNumRifFat, QVector<vb::Date>& DateScadenze,
                          QVector<vb::Currency>& ImportiScadenze, QStringList& TipiPagamento, std::int16_t& NumRate,
                          const QString& psScadValuta);

// True when the account's BeneServizio is "C". Raises database errors.
bool LeggiBeneServizio(const QString& gruppo, const QString& mastro, const QString& conto);

// For a causale in Causali: piNonVendita -1 when its type is not "V", piSenzaGruppo -1 when it
// has no counter-account group; both 0 otherwise. Answers piNonVendita != 0.
bool LeggiTipoCausale(const QString& causale, std::int16_t& piNonVendita, std::int16_t& piSenzaGruppo);

// Points the due dates of a protocol at a new registration number.
void AggiornaNumRegScadenze(std::int16_t anno, const QString& preProt, std::int32_t numProt,
                            const vb::Variant& dataProt, std::int32_t numReg);

} // namespace UtilCont
