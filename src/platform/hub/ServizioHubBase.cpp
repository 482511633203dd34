/*
 * Turns typed calls into one uniform form: the operation's name, an optional token and a list of
 * QVariant values, handed to the virtual Chiama, whose answer is returned unchanged. The name must
 * match the protocol table's entry exactly and the values must follow that entry's fields, because
 * Richiesta pairs them by position; two swapped strings would still compile. No state is kept and
 * no argument is checked here, so an empty or wrong value reaches Chiama as it is.
 */
#include "platform/hub/ServizioHubBase.h"

namespace hub {

HubRisposta ServizioHubBase::Accedi(const QString& utente, const QString& password, const QString& azienda)
{
    // nullopt, unlike an empty string, keeps the token field out of the body Richiesta builds. The
    // password must stay second, since HubServizioFinto reads and masks index 1.
    return Chiama(QStringLiteral("Accedi"), std::nullopt, {utente, password, azienda});
}
HubRisposta ServizioHubBase::Disconnetti(const QString& token)
{
    return Chiama(QStringLiteral("Disconnetti"), token, {});
}
HubRisposta ServizioHubBase::LeggiAzienda(const QString& token, const QString& paese, const QString& partitaIva)
{
    return Chiama(QStringLiteral("LeggiAzienda"), token, {paese, partitaIva});
}
HubRisposta ServizioHubBase::LeggiAccount(const QString& token)
{
    return Chiama(QStringLiteral("LeggiAccount"), token, {});
}
HubRisposta ServizioHubBase::getConsumi(const QString& token, const QString& anno, const QString& paese,
                                        const QString& partitaIva)
{
    return Chiama(QStringLiteral("getConsumi"), token, {anno, paese, partitaIva});
}
HubRisposta ServizioHubBase::InviaDocumento(const QString& token, const QString& nomeFileHub,
                                            const QString& percorsoLocale, const QString& descrizione)
{
    // percorsoLocale sits where the protocol table has contenuto, and no file is opened here.
    // Richiesta copies the string it finds there, so the path has to be exchanged for the content
    // before the body is built.
    return Chiama(QStringLiteral("InviaDocumento"), token, {nomeFileHub, percorsoLocale, descrizione});
}
HubRisposta ServizioHubBase::ElencoFattureAttive(const QString& token, const QString& dataDa, const QString& dataA,
                                                 const QString& vuoto1, const QString& partitaIva,
                                                 const QString& vuoto2, const QString& stato)
{
    // vuoto1 and vuoto2 are passed on even when empty because they hold positions: without vuoto1,
    // partitaIva would land in its field and the later values would shift by one.
    return Chiama(QStringLiteral("ElencoFattureAttive"), token, {dataDa, dataA, vuoto1, partitaIva, vuoto2, stato});
}
HubRisposta ServizioHubBase::LeggiDateDocumenti(const QString& token, const QStringList& ids)
{
    // The braces wrap the whole QStringList in one QVariant: for ids "7" and "9" the argument list
    // has one element, which Richiesta writes as ["7","9"]. With one value per id, only the first
    // would reach the request, as the operation has a single field.
    return Chiama(QStringLiteral("LeggiDateDocumenti"), token, {ids});
}
HubRisposta ServizioHubBase::ScaricaDocumento(const QString& token, const QString& id)
{
    return Chiama(QStringLiteral("ScaricaDocumento"), token, {id});
}
HubRisposta ServizioHubBase::ScaricaDocumentoAllegati(const QString& token, const QString& id)
{
    return Chiama(QStringLiteral("ScaricaDocumentoAllegati"), token, {id});
}
HubRisposta ServizioHubBase::CancellaDocumento(const QString& token, const QString& id)
{
    return Chiama(QStringLiteral("CancellaDocumento"), token, {id});
}
HubRisposta ServizioHubBase::ValidaDocumenti(const QString& token, const QStringList& ids)
{
    return Chiama(QStringLiteral("ValidaDocumenti"), token, {ids});
}
HubRisposta ServizioHubBase::FirmaDocumenti(const QString& token, const QStringList& ids)
{
    return Chiama(QStringLiteral("FirmaDocumenti"), token, {ids});
}
HubRisposta ServizioHubBase::FirmaConfermaDocumenti(const QString& token, const QStringList& ids)
{
    return Chiama(QStringLiteral("FirmaConfermaDocumenti"), token, {ids});
}
HubRisposta ServizioHubBase::ConfermaDocumenti(const QString& token, const QStringList& ids)
{
    return Chiama(QStringLiteral("ConfermaDocumenti"), token, {ids});
}
HubRisposta ServizioHubBase::ElencoFatturePassive(const QString& token, bool inclusiScaricati, const QString& dataDa,
                                                  const QString& dataA, const QString& idAzienda)
{
    // The flag comes before the dates here, as in the table. It travels as a bool and becomes a
    // JSON true or false, not text.
    return Chiama(QStringLiteral("ElencoFatturePassive"), token, {inclusiScaricati, dataDa, dataA, idAzienda});
}
HubRisposta ServizioHubBase::ScaricaFatturaPassiva(const QString& token, const QString& id, const QString& utente,
                                                   bool togliFirma)
{
    // The three ScaricaXxxFatturaPassiva calls build the same argument list; only the operation
    // name tells them apart.
    return Chiama(QStringLiteral("ScaricaFatturaPassiva"), token, {id, utente, togliFirma});
}
HubRisposta ServizioHubBase::ScaricaFileFatturaPassiva(const QString& token, const QString& id, const QString& utente,
                                                       bool togliFirma)
{
    return Chiama(QStringLiteral("ScaricaFileFatturaPassiva"), token, {id, utente, togliFirma});
}
HubRisposta ServizioHubBase::ScaricaZipFatturaPassiva(const QString& token, const QString& id, const QString& utente,
                                                      bool togliFirma)
{
    return Chiama(QStringLiteral("ScaricaZipFatturaPassiva"), token, {id, utente, togliFirma});
}
HubRisposta ServizioHubBase::LeggiInfoDocumenti(const QString& token, const QStringList& ids)
{
    return Chiama(QStringLiteral("LeggiInfoDocumenti"), token, {ids});
}

} // namespace hub
