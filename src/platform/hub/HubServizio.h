#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace hub {

// The answer of every Hub operation. CodiceStato 0 = done, 100 = session expired, -1 = the
// client's own failure (text in DescrizioneErrore); any other value is the Hub's own status.
struct HubRisposta {
    std::int32_t CodiceStato = 0;
    QString DescrizioneErrore;
    QString TestoRisposta;  // XML text exactly as the Hub sent it, declaration included
    QString Token;
};

// Whose the Hub calls made while it lives are (a form, a job), so that a stop reaches those
// only. Scopes nest; a client's wait clears it, so that what runs meanwhile (a timer, another
// window) belongs to nobody until it says whose it is.
class AmbitoChiamate {
public:
    explicit AmbitoChiamate(const void* proprietario) : precedente_(corrente()) { corrente() = proprietario; }
    ~AmbitoChiamate() { corrente() = precedente_; }
    AmbitoChiamate(const AmbitoChiamate&) = delete;
    AmbitoChiamate& operator=(const AmbitoChiamate&) = delete;

    static const void* Corrente() { return corrente(); }

private:
    static const void*& corrente()
    {
        static const void* attuale = nullptr;
        return attuale;
    }
    const void* precedente_;
};

// The Hub's operations. None throws for a Hub or transport failure: a failure is an answer,
// and a -1 answer carries back the token it was called with.
class HubServizio {
public:
    virtual ~HubServizio() = default;

    virtual HubRisposta Accedi(const QString& utente, const QString& password, const QString& azienda) = 0;
    virtual HubRisposta Disconnetti(const QString& token) = 0;
    virtual HubRisposta LeggiAzienda(const QString& token, const QString& paese, const QString& partitaIva) = 0;
    virtual HubRisposta LeggiAccount(const QString& token) = 0;
    virtual HubRisposta getConsumi(const QString& token, const QString& anno, const QString& paese,
                                   const QString& partitaIva) = 0;
    virtual HubRisposta InviaDocumento(const QString& token, const QString& nomeFileHub, const QString& percorsoLocale,
                                       const QString& descrizione) = 0;
    virtual HubRisposta ElencoFattureAttive(const QString& token, const QString& dataDa, const QString& dataA,
                                            const QString& vuoto1, const QString& partitaIva, const QString& vuoto2,
                                            const QString& stato) = 0;
    virtual HubRisposta LeggiDateDocumenti(const QString& token, const QStringList& ids) = 0;
    virtual HubRisposta ScaricaDocumento(const QString& token, const QString& id) = 0;
    virtual HubRisposta ScaricaDocumentoAllegati(const QString& token, const QString& id) = 0;
    virtual HubRisposta CancellaDocumento(const QString& token, const QString& id) = 0;
    virtual HubRisposta ValidaDocumenti(const QString& token, const QStringList& ids) = 0;
    virtual HubRisposta FirmaDocumenti(const QString& token, const QStringList& ids) = 0;
    virtual HubRisposta FirmaConfermaDocumenti(const QString& token, const QStringList& ids) = 0;
    virtual HubRisposta ConfermaDocumenti(const QString& token, const QStringList& ids) = 0;
    virtual HubRisposta ElencoFatturePassive(const QString& token, bool inclusiScaricati, const QString& dataDa,
                                             const QString& dataA, const QString& idAzienda) = 0;
    virtual HubRisposta ScaricaFatturaPassiva(const QString& token, const QString& id, const QString& utente,
                                              bool togliFirma) = 0;
    virtual HubRisposta ScaricaFileFatturaPassiva(const QString& token, const QString& id, const QString& utente,
                                                  bool togliFirma) = 0;
    virtual HubRisposta ScaricaZipFatturaPassiva(const QString& token, const QString& id, const QString& utente,
                                                 bool togliFirma) = 0;
    virtual HubRisposta LeggiInfoDocumenti(const QString& token, const QStringList& ids) = 0;

    // Aborts the calls in progress made for `proprietario` (see AmbitoChiamate): each answers
    // -1 "Operazione interrotta". The calls of anyone else go on.
    virtual void Interrompi(const void* proprietario) = 0;
    virtual bool InCorso() const = 0;
};

} // namespace hub
