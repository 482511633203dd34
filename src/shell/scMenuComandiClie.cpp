/*
 * Ties a menu client to the program in both directions. The constructors and the client setter go
 * through collega, which drops the old connections before making the new ones. A command from the
 * client is remembered first and then passed to the hook; in the other direction, the opening or
 * closing of a modal window sends the client fresh counts.
 */
#include "shell/scMenuComandiClie.h"

#include "platform/forms/runtime/Modali.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/menu/MenuClientIpc.h"
#include "shell/ComandiMenu.h"

#include <QWidget>

scMenuComandiClie::scMenuComandiClie(QObject* parent)
    : QObject(parent), proprio_(std::make_unique<menu::MenuClientIpc>()), passaComando_(&ComandiMenu::EseguiComandoMenu)
{
    collega(proprio_.get());
}

scMenuComandiClie::scMenuComandiClie(menu::MenuClient* client, QObject* parent)
    : QObject(parent), passaComando_(&ComandiMenu::EseguiComandoMenu)
{
    collega(client);
}

scMenuComandiClie::~scMenuComandiClie()
{
    QObject::disconnect(evento_);
    // The context of these two connections is the client, not this object, so Qt would keep them
    // after this object is gone if the client is the caller's.
    QObject::disconnect(domandaAperta_);
    QObject::disconnect(domandaChiusa_);
}

void scMenuComandiClie::ogMenuClient(menu::MenuClient* client)
{
    collega(client);
}

void scMenuComandiClie::collega(menu::MenuClient* client)
{
    QObject::disconnect(evento_);
    QObject::disconnect(domandaAperta_);
    QObject::disconnect(domandaChiusa_);
    mgMenuClient_ = client;
    if (!client)
        return;
    // The direct connection runs the handler inside the emit, so the references stay valid and
    // risposta is filled when the emit returns.
    evento_ = connect(client, &menu::MenuClient::EseguiComando, this, &scMenuComandiClie::mgMenuClient_EseguiComando,
                      Qt::DirectConnection);
    forms::Modali& modali = forms::Modali::istanza();
    // The wait for the server asks nothing: the menu hears of it as such.
    const auto conta = [client] {
        const forms::Modali& m = forms::Modali::istanza();
        client->DomandeAperte(m.quante(forms::GenereModale::Domanda), m.quante(forms::GenereModale::AttesaServer));
    };
    domandaAperta_ = connect(&modali, &forms::Modali::aperta, client, conta, Qt::DirectConnection);
    domandaChiusa_ = connect(&modali, &forms::Modali::chiusa, client, conta, Qt::DirectConnection);
}

void scMenuComandiClie::mgMenuClient_EseguiComando(const QString& testo, const QString& chiave,
                                                   const QString& comando, vb::Variant& parametro,
                                                   vb::Variant& risposta)
{
    ultCom_ = comando;
    if (parametro.IsArray()) {
        // Of an array, element 1 is kept as text: {"x", "y"} gives "y", a single element gives an
        // empty text.
        const auto& a = parametro.toArray();
        ultParam_ = a.size() > 1 ? vb::Variant::concat(QString(), a[1]).toString() : QString();
    } else {
        ultParam_ = vb::Variant::concat(QString(), parametro).toString();
    }
    // Copied before the hook runs, since the hook can change parametro through its reference.
    ultParamVar_ = parametro;
    // Delivered from the menu link's socket, outside any form event: an error is shown here
    // and the program goes on, as after a form's handler.
    if (passaComando_)
        forms::Intercetta([&] { passaComando_(testo, chiave, comando, parametro, risposta); });
}
