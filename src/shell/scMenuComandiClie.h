#pragma once

#include "platform/menu/MenuClient.h"
#include "platform/vb/Variant.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

// The menu link: owns the menu client of the run and receives its commands. It keeps the
// last command and parameter, then hands the command to the program (PassaComando, by
// default the command dispatcher). It tells the client each time a question to the user (a
// modal window of the runtime) opens or closes, so that a command of the menu that waits for
// the user's answer (the close's "Salvare le modifiche?") is not taken by the menu for a
// program that does not answer.
class scMenuComandiClie : public QObject {
    Q_OBJECT

public:
    using GestoreComando = std::function<void(const QString& testo, const QString& chiave, const QString& comando,
                                              vb::Variant& parametro, vb::Variant& risposta)>;

    // A new link with the menu program over its socket.
    explicit scMenuComandiClie(QObject* parent = nullptr);
    // A link over a client of the caller (a test's fake menu); it stays the caller's.
    explicit scMenuComandiClie(menu::MenuClient* client, QObject* parent = nullptr);
    ~scMenuComandiClie() override;

    menu::MenuClient* ogMenuClient() const { return mgMenuClient_; }
    // Replaces the client; the new one stays the caller's.
    void ogMenuClient(menu::MenuClient* client);

    QString UltCom() const { return ultCom_; }
    void UltCom(const QString& valore) { ultCom_ = valore; }
    QString UltParam() const { return ultParam_; }
    void UltParam(const QString& valore) { ultParam_ = valore; }
    vb::Variant UltParamVar() const { return ultParamVar_; }
    void UltParamVar(const vb::Variant& valore) { ultParamVar_ = valore; }

    // The program's hook for the commands (PassaComando).
    void ImpostaPassaComando(GestoreComando gestore) { passaComando_ = std::move(gestore); }

private:
    void collega(menu::MenuClient* client);
    void mgMenuClient_EseguiComando(const QString& testo, const QString& chiave, const QString& comando,
                                    vb::Variant& parametro, vb::Variant& risposta);

    std::unique_ptr<menu::MenuClient> proprio_;
    QPointer<menu::MenuClient> mgMenuClient_;
    QMetaObject::Connection evento_;
    QMetaObject::Connection domandaAperta_;
    QMetaObject::Connection domandaChiusa_;
    QString ultCom_;
    QString ultParam_;
    vb::Variant ultParamVar_;
    GestoreComando passaComando_;
};
