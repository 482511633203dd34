#pragma once

#include "platform/engines/RichiamiScheda.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>

namespace motori {

class CampoFiltro;

// What the list engine and its selection panel call on the list form.
class RichiamiElenco : public ElencoCollegato {
public:
    // The SELECT of the list for a condition (without the word "where"; "" = every row).
    virtual QString PrepSql(const QString& psWhere) = 0;
    // False refuses the selection ("Selezione non valida").
    virtual bool VerSelez() = 0;
    // Opens the statement (the form hands it to MotoreElenco::ApriElenco).
    virtual void SettaRecordset(QString& psSql, const vb::Variant& pvFaiSql = {}) = 0;
    virtual void PersColonne() = 0;
    virtual void DatRefresh() = 0;
    // A property of a grid column ("type", "sourcetable", "sourcefield" ...).
    virtual vb::Variant ovField(int col, const QString& proprieta) = 0;
    // The row-set name of a grid column.
    virtual QString ColToSourceField(int col) = 0;
    virtual void ChiudiFrm() = 0;
    virtual void MenuFrm() = 0;
    virtual QString osSql() const = 0;
    virtual vb::Variant ovfrmBookmark() const = 0;
    virtual void ovfrmBookmark(const vb::Variant& valore) = 0;
    // 1 while a print of the list runs.
    virtual std::int16_t oiStaAtt() const = 0;
    virtual void oiStaAtt(std::int16_t valore) = 0;
    virtual QString osListaOrdin() const = 0;
    // A personalised criterion: the condition part for the typed value (pvParam(1)); "" = none.
    virtual QString PersListaVarie(std::int16_t tipo, CampoFiltro& campo, vb::Variant& pvParam) = 0;
    // False refuses "Seleziona" (rit: the message, "" = none).
    virtual bool PersListaKey(vb::Variant& rit) = 0;
    virtual void CompilaKey() = 0;
    // After each change of the current row.
    virtual void ListaKey() = 0;
};

} // namespace motori
