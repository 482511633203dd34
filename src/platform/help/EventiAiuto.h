#pragma once

#include "platform/vb/Variant.h"

#include <QObject>
#include <QString>

namespace help {

// The events AiutoDecod raises towards the program. Handlers run on the raising thread (the
// user-interface thread) before emit returns, so the by-reference arguments carry the
// program's answer back.
class EventiAiuto : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The user asked the help form for the menu.
    void ClsMainMenuFrm();
    // The library asks the program to prepare a decoding of its own, for a kind it does not
    // know. `ritorno` True means the program has none.
    void ClsPrepDecod(const QString& psId, const QString& psKeyBase, const QString& psCampo, vb::Variant& pvValore,
                      vb::Variant& pvSoloDecod, vb::Variant& pvSqlNoFiltro, vb::Variant& pvRitorno);
    // Launch keys chosen on the help form.
    void LanciaKeyPrim(const QString& chiave);
    void LanciaKeySec(const QString& chiave);
};

} // namespace help
