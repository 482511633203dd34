#pragma once

#include <QString>
#include <functional>

namespace db::interno {

// What a recordset tells the model its views show it through (the program's RecordsetModel),
// in the terms of a table model: its rows reset, inserted, removed or changed, a data error, the
// views asked to leave what is typed in them. Lives until it calls Recordset::staccaVista.
class VistaRecordset {
public:
    virtual bool lasciaViste() = 0;  // false when a view refused
    virtual void inizioAzzeramento() = 0;
    virtual void fineAzzeramento() = 0;
    virtual void inizioInserimento(int prima, int ultima) = 0;
    virtual void fineInserimento() = 0;
    virtual void inizioRimozione(int prima, int ultima) = 0;
    virtual void fineRimozione() = 0;
    virtual void righeCambiate(int prima, int ultima, int colonne) = 0;
    virtual void erroreDati(long numero, const QString& descrizione) = 0;
    // Runs `f` on the model's thread once the event in hand is over.
    virtual void dopoLEvento(std::function<void()> f) = 0;
    virtual void rilascia() = 0;  // the recordset is closed: the model goes once the event is over

protected:
    ~VistaRecordset() = default;
};

} // namespace db::interno
