#pragma once

#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>

namespace motori {

// What the line-grid engine calls on its editor form. The hooks run before (Pri) and after
// (Dop) every operation; a before-hook answering non-zero stops the operations that may stop,
// its message in pvRit.
class RichiamiRighe {
public:
    virtual ~RichiamiRighe() = default;
    virtual void ChiudiFrm() = 0;
    virtual void MenuFrm() = 0;
    virtual void DatRefresh() = 0;
    virtual vb::Variant ovField(std::int16_t& col, const QString& attributo) = 0;
    virtual vb::Variant ovfrmBookmark() const = 0;
    virtual void ovfrmBookmark(const vb::Variant& valore) = 0;
    virtual std::int16_t PersVorPri(std::int16_t op, vb::Variant& pvRit, vb::Variant& pvArray) = 0;
    virtual std::int16_t PersVorDop(std::int16_t op, vb::Variant& pvRit, vb::Variant& pvArray) = 0;
    virtual QString PrepSql() = 0;
    virtual void PersColonne() = 0;
    virtual void AggNonText() = 0;
    virtual void CompletaInserisci(QString& chiave) = 0;
};

} // namespace motori
