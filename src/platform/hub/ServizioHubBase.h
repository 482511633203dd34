/*
 * Sits between the Hub interface and its implementations: it overrides the named operations and
 * passes them all through one protected pure virtual, Chiama. Interrompi and InCorso stay abstract
 * too, so a concrete client supplies these three. Callers keep working with HubServizio's typed
 * signatures and get failures inside the HubRisposta, as that interface requires. A new operation
 * needs a declaration there, an override here and an entry in the protocol table.
 */
#pragma once

#include "platform/hub/HubServizio.h"

#include <QVariantList>

namespace hub {

// Routes every operation to one call by name with its arguments in the protocol's order, so
// that a transport (or a fake) implements a single member.
class ServizioHubBase : public HubServizio {
public:
    // The only operation called without a token; a new one comes back in the answer's Token field.
    HubRisposta Accedi(const QString& utente, const QString& password, const QString& azienda) override;
    HubRisposta Disconnetti(const QString& token) override;
    HubRisposta LeggiAzienda(const QString& token, const QString& paese, const QString& partitaIva) override;
    HubRisposta LeggiAccount(const QString& token) override;
    HubRisposta getConsumi(const QString& token, const QString& anno, const QString& paese,
                           const QString& partitaIva) override;
    // percorsoLocale is a path on this machine, while nomeFileHub is the name sent in the request.
    HubRisposta InviaDocumento(const QString& token, const QString& nomeFileHub, const QString& percorsoLocale,
                               const QString& descrizione) override;
    HubRisposta ElencoFattureAttive(const QString& token, const QString& dataDa, const QString& dataA,
                                    const QString& vuoto1, const QString& partitaIva, const QString& vuoto2,
                                    const QString& stato) override;
    // An empty ids is not filtered out: the call is still made, with an empty array as its field.
    HubRisposta LeggiDateDocumenti(const QString& token, const QStringList& ids) override;
    HubRisposta ScaricaDocumento(const QString& token, const QString& id) override;
    HubRisposta ScaricaDocumentoAllegati(const QString& token, const QString& id) override;
    HubRisposta CancellaDocumento(const QString& token, const QString& id) override;
    HubRisposta ValidaDocumenti(const QString& token, const QStringList& ids) override;
    HubRisposta FirmaDocumenti(const QString& token, const QStringList& ids) override;
    HubRisposta FirmaConfermaDocumenti(const QString& token, const QStringList& ids) override;
    HubRisposta ConfermaDocumenti(const QString& token, const QStringList& ids) override;
    HubRisposta ElencoFatturePassive(const QString& token, bool inclusiScaricati, const QString& dataDa,
                                     const QString& dataA, const QString& idAzienda) override;
    // togliFirma is only a flag of the request; nothing is removed from the answer at this level.
    HubRisposta ScaricaFatturaPassiva(const QString& token, const QString& id, const QString& utente,
                                      bool togliFirma) override;
    HubRisposta ScaricaFileFatturaPassiva(const QString& token, const QString& id, const QString& utente,
                                          bool togliFirma) override;
    HubRisposta ScaricaZipFatturaPassiva(const QString& token, const QString& id, const QString& utente,
                                         bool togliFirma) override;
    // As with the other operations on ids, one call covers the whole list and gives a single
    // HubRisposta, so there is one CodiceStato for all the documents.
    HubRisposta LeggiInfoDocumenti(const QString& token, const QStringList& ids) override;

protected:
    // `token` is absent for Accedi. For InviaDocumento the second argument is the local path.
    virtual HubRisposta Chiama(const QString& operazione, const std::optional<QString>& token,
                               const QVariantList& argomenti) = 0;
};

} // namespace hub
