/*
 * Looks up banks in Banche and substitute VAT codes in Tabiva, over the company's connection. A
 * bank is searched by ABI and CAB, given or cut out of the IBAN, and with an IBAN at hand the rows
 * found are rebuilt into full IBANs and compared with it. A VAT code takes two reads: one for its
 * substitute, one for the substitute's own row. Both lookups have a path that lets errors reach
 * the caller and one that shows them in the error box.
 */
#include "common/BancheIban.h"

#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"

namespace BancheIban {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

QString cercaBanca(const QString& iban, const QString& abi,
                   const QString& cab, QString& conto)
{
    // Set before the first return, so the caller gets the account even when no bank is found.
    // Positions count from 1 and expect an Italian IBAN without blanks:
    // IT60X0542811101000000123456 gives ABI 05428 (from 6), CAB 11101 (from 11) and account
    // 000000123456 (from 16).
    conto = ug().EVuoto(iban, 8) ? QString() : vb::Mid(iban, 16);
    QString codiceAbi = abi;
    QString codiceCab = cab;
    // One blank code is enough to take both from the IBAN; the other one, even if given, is then
    // dropped.
    if (ug().EVuoto(abi, 8) || ug().EVuoto(cab, 8)) {
        if (ug().EVuoto(iban, 8))
            return QString();
        codiceAbi = vb::Mid(iban, 6, 5);
        codiceCab = vb::Mid(iban, 11, 5);
    }

    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                       QStringLiteral("Select * from Banche Where Abi = ") + ug().FormattaSql(codiceAbi, 8)
                                           + QStringLiteral(" and Cab = ") + ug().FormattaSql(codiceCab, 8),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    const bool ibanVuoto = ug().EVuoto(iban, 8);
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        const QString contoRiga = ad.LeggiCampo(h, QStringLiteral("CCorrente")).toString();
        if (ibanVuoto)
            conto = contoRiga;
        // A row whose IBAN cannot be built gives "", which matches no IBAN, so the loop passes on
        // to the next row. Without an IBAN the first row wins.
        const QString composto = ComponiIban(ad.LeggiCampo(h, QStringLiteral("CodContrIban")).toString(),
                                             ad.LeggiCampo(h, QStringLiteral("Cin")).toString(), codiceAbi, codiceCab,
                                             contoRiga);
        // Only the bank of this IBAN: another account at the same branch is not its bank.
        if (ibanVuoto || composto.compare(iban, Qt::CaseInsensitive) == 0)
            return ad.LeggiCampo(h, QStringLiteral("Banca")).toString();
    }
    return QString();
}

} // namespace

QString LeggiBanca(const QString& iban, const QString& abi,
                   const QString& cab, QString& conto, std::int16_t intercettaErrori)
{
    if (intercettaErrori == 0)
        return cercaBanca(iban, abi, cab, conto);
    try {
        return cercaBanca(iban, abi, cab, conto);
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
        return ErroreLettura;
    }
}

QString ComponiIban(const QString& testa, const QString& cin, const QString& abi, const QString& cab,
                    const QString& conto)
{
    if (ug().EVuoto(testa, 8))
        return QString();
    // Blanks go before the length is measured, so padded columns do not spoil the count of 27.
    // Other countries' IBANs pass at any length.
    const QString iban = ug().SostituisciTesto(testa + cin + abi + cab + conto, QStringLiteral(" "), QString());
    if (iban.startsWith(QLatin1String("IT"), Qt::CaseInsensitive) && iban.size() != 27)
        return QString();
    return iban;
}

QString IvaSostitutivaOErrore(const QString& codiceIva, std::int16_t& flag)
{
    flag = -1;
    db::AccessoDati ad;
    QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                 QStringLiteral("Select CodSostScorp from Tabiva Where iva = ")
                                     + ug().FormattaSql(codiceIva, 8),
                                 false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    if (ad.NessunRecord(h))
        return codiceIva;
    const QString sostituto = ad.LeggiCampo(h, QStringLiteral("CodSostScorp")).toString();
    if (ug().EVuoto(sostituto, 8))
        return codiceIva;
    h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), h,
                         QStringLiteral("Select TipoIva from Tabiva Where iva = ") + ug().FormattaSql(sostituto, 8),
                         false, db::AccessoDati::Snapshot);
    // A substitute without a row of its own is not used: the original code stays, with flag -1.
    if (ad.NessunRecord(h))
        return codiceIva;
    // Flag 0 comes only with a substitute; -1 does not tell whether the code was replaced.
    if (ad.LeggiCampo(h, QStringLiteral("TipoIva")).toString() != QLatin1String("1"))
        flag = 0;
    return sostituto;
}

QString IvaSostitutiva(const QString& codiceIva,
                       std::int16_t& flag)
{
    flag = -1;
    try {
        return IvaSostitutivaOErrore(codiceIva, flag);
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
    }
    // After an error flag is still -1, because 0 is stored only once the last read has succeeded.
    return codiceIva;
}

} // namespace BancheIban
