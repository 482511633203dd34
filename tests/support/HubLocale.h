#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

namespace hublocale {
class ModelloHub;
class ServerHub;
} // namespace hublocale

namespace testkit {

// The stand-in Hub run inside the test on a free loopback port, stopped when it goes. It
// starts with the account "utente" / "segreta" (installation "001") and the demo company
// "09876543210" with Hub id "HUB-DEMO-0001"; `demo` seeds the demo documents too.
class HubLocale {
public:
    static const QString Utente;
    static const QString Password;
    static const QString IdAzienda;

    explicit HubLocale(bool demo = false);
    ~HubLocale();

    QString indirizzo() const;
    hublocale::ModelloHub& modello();
    hublocale::ServerHub& server();
    // A control command over HTTP with the secret header; the answer's JSON (a failed
    // command is a test failure).
    QJsonObject controllo(const QString& comando, const QJsonObject& corpo = {});
    // GET /controllo/stato.
    QJsonObject stato();
    // The next call of `operazione` is answered after `ms` (a day: held).
    void rallenta(const QString& operazione, int ms = 24 * 3600 * 1000);
    // That slowed call has reached the Hub (its fault taken with it).
    bool presa(const QString& operazione);
    // A raw POST to `percorso` with optional control header; answers the HTTP status.
    int posta(const QString& percorso, const QByteArray& corpo, bool conSegreto, QByteArray* risposta = nullptr);

private:
    std::unique_ptr<hublocale::ModelloHub> modello_;
    std::unique_ptr<hublocale::ServerHub> server_;
};

} // namespace testkit
