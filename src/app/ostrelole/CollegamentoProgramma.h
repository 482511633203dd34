#pragma once

#include "platform/menu/MenuClient.h"
#include "platform/menu/ProtocolloMenu.h"
#include "platform/vb/Variant.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QLocalSocket;

// One program connected to the menu: its requests come in, the menu's commands go out and
// their answers come back whenever the program sends them.
class CollegamentoProgramma : public QObject {
    Q_OBJECT

public:
    // The answer to a command: the program's answer, or the error text when it failed.
    using Esito = std::function<void(const vb::Variant& risposta, const QString& errore)>;
    // While a command runs, the program tells when its answer waits for the user (a question
    // opened under it), for the database server (its wait window), and when no longer.
    using AttesaUtente = std::function<void(menu::Attesa attesa)>;
    // Serves one request; raises vb::ErroreVb to answer with an error.
    using Servitore = std::function<vb::Variant(CollegamentoProgramma& c, const QString& membro,
                                                const vb::Variant::Array& argomenti)>;

    CollegamentoProgramma(QLocalSocket* socket, quint64 id, Servitore servitore, QObject* parent = nullptr);
    ~CollegamentoProgramma() override;

    quint64 Id() const { return id_; }
    // True between the program's Connetti and its Disconnetti.
    bool collegato = false;
    QString chiavePrg;
    QString chiaveSec;

    void InviaComando(const QString& testo, const QString& chiave, const QString& comando,
                      const vb::Variant& parametro, Esito esito = {}, AttesaUtente attesaUtente = {});
    void Chiudi();

signals:
    void Chiuso(CollegamentoProgramma* collegamento);

private:
    void leggi();
    void gestisci(const QJsonObject& messaggio);
    void invia(const QJsonObject& messaggio);
    void terminaEsiti(const QString& errore);

    QLocalSocket* socket_;
    quint64 id_;
    Servitore servitore_;
    menu::protocollo::Lettore lettore_;
    qint64 prossimoId_ = 1;
    QHash<qint64, Esito> esiti_;
    QHash<qint64, AttesaUtente> atteseUtente_;
    bool chiuso_ = false;
};
