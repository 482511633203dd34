#pragma once

#include "platform/help/AiutoDecod.h"
#include "platform/vb/Variant.h"

#include <QObject>
#include <optional>

// The program's owner of the help/lookup object: made once at start-up, it answers the
// object's four events for the whole run; the help object goes with it.
class scZubUtilPrg : public QObject {
    Q_OBJECT

public:
    scZubUtilPrg();
    ~scZubUtilPrg() override;

    // The help/lookup object.
    help::AiutoDecod& ogZubAiuto() { return ogZubAiuti; }

    // The user asked the help form for the menu.
    void ClsMainMenuFrm();
    // This program has no decodings of its own: always answers True; an Empty (missing)
    // `pvSqlNoFiltro` comes back as the 32-bit 113.
    void ClsPrepDecod(const QString& psId, const QString& psKeyBase, const QString& psCampo, vb::Variant& pvValore,
                      vb::Variant& pvSoloDecod, vb::Variant& pvSqlNoFiltro, vb::Variant& pvRitorno);
    void LanciaKeyPrim(const QString& psLanciaKeyPrim);
    void LanciaKeySec(const QString& psLanciaKeySec);

private:
    help::AiutoDecod ogZubAiuti;
};

// The program's own decodings: none. A missing `pvSqlNoFiltro` becomes the 32-bit 113, a
// missing sixth argument 1; the answer is True.
vb::Variant PrepDecodProgramma(const QString& psKeyBase, const QString& psCampo, vb::Variant& pvValore,
                               vb::Variant& pvSoloDecod, std::optional<vb::Variant>& pvSqlNoFiltro,
                               std::optional<vb::Variant>& pvSesto, bool pbFlag);
