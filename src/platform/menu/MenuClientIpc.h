#pragma once

#include "platform/menu/MenuClient.h"
#include "platform/menu/ProtocolloMenu.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

class QLocalSocket;

namespace menu {

// The link with the menu program over its local socket. Calls are synchronous: a call
// waits for the menu's answer without running the event loop, and commands that arrive in
// the meantime are delivered right after it, through the event loop, in their order.
// Commands that arrive while the event loop runs (also a modal dialog's) are delivered at
// once, on the thread that owns the client, without any guard against re-entry, except while
// a hold (MenuClient::ComandiTrattenuti) lives: then they wait, in order, for its end (all but
// the menu's close, which is delivered at once).
//
// Switch M names the menu and the launch: "<socket name>:<launch token>"; the socket name
// is a plain file name inside the socket folder (canale::CartellaSocket()).
class MenuClientIpc : public MenuClient {
    Q_OBJECT

public:
    // `cartellaSocket` empty: the user's socket folder.
    explicit MenuClientIpc(const QString& cartellaSocket = {}, QObject* parent = nullptr);
    ~MenuClientIpc() override;

    // How long a call waits for the menu before it gives up with error 5 (default 30 s).
    void ImpostaAttesaMassima(int millisecondi) { attesaMassima_ = millisecondi; }
    bool Collegato() const;

protected:
    void connetti(const QString& switchM, const QString& chiavePrg, const QString& chiaveSecPrg) override;
    void disconnetti() override;
    void mostraMenu(const QString& gruppo) override;
    void ritornaAlLanciatore(const QString& keyLancia, const QString& keySecLancia,
                             const QString& paramLancia) override;
    vb::Variant eseguiFunzione(const QString& servizio, const QString& gruppo,
                               const vb::Variant& parametro) override;
    void aggiungiFinestra(const QString& caption, const QString& nomeForm, const QString& keySec) override;
    vb::Date dataLavoro() override;
    QString nomeFileIni() override;
    menu::DatiLancio datiLancio() override;
    QString nomeTerminale() override;
    QString codiceUtente() override;
    vb::Variant leggiValoreTipizzato(const QString& nome, int tipo, bool flag) override;
    void caricaDatiLancio(const QString& chiave) override;
    void rilasciaChiave(const QString& keySec) override;
    void comandiRilasciati() override;
    vb::Variant leggiValoreParametro(const QString& chiave, const QString& predefinito) override;
    void scriviValoreParametro(const QString& chiave, const vb::Variant& valore) override;
    void inAttesa(qint64 id, const QString& comando, Attesa attesa) override;

private:
    vb::Variant chiama(const QString& membro, const QList<vb::Variant>& argomenti);
    void invia(const QJsonObject& messaggio);
    void leggi();
    void elabora();
    void consegnaInCoda();
    void eseguiComando(const QJsonObject& messaggio);
    void chiudi();
    static menu::DatiLancio datiDa(const vb::Variant& valore);
    static QString nomeComando(const QJsonObject& messaggio);

    QString cartella_;
    QLocalSocket* socket_ = nullptr;
    protocollo::Lettore lettore_;
    qint64 prossimoId_ = 1;
    QHash<qint64, QJsonObject> risposte_;
    QList<QJsonObject> comandiInCoda_;
    bool consegnaPrevista_ = false;
    int chiamateInCorso_ = 0;
    int attesaMassima_ = 30000;
    menu::DatiLancio dati_;
};

} // namespace menu
