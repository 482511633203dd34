#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

namespace forms {
class Form;
}
class EditoreFattura;

// Opening a detail editor on an invoice: the editors register a factory per kind at start,
// the record card opens one by kind.
enum class TipoEditore { Righe, Pagamenti, RiepilogoIva, AltriDati };

// What the opener hands the editor before its load.
struct DatiEditore {
    QString osParam;
    QString osXmlNumRif;
    QString osXmlAnno;
    QString osFornCodice;
    QString osFornDescr;
    QString osFattNum;
    QString osFattData;
    QString osKeySec;
    QString osFileXml;
    bool obAltreRit = false;
    // What a row editor's save is followed by: it gives its table and the columns the save changed,
    // each with the field's name as the editor shows it; "" nothing (EditoreFattura).
    std::function<QString(const QString& tabella, const QList<std::pair<QString, QString>>& campi)> avvisoDopoSalvataggio;
};

// The factory of a kind (an empty function removes it).
void RegistraEditore(TipoEditore tipo, std::function<EditoreFattura*()> crea);

// Creates the editor of the kind, sets its members (`osKeySec` last), loads it, sets its
// level, disables the caller and shows the editor modeless; true when it shows. A kind with
// no editor: "Impossibile aprire il programma richiesto", false. An error while it loads or
// shows: the standard error box, the editor unloaded without its callback, the caller left
// enabled, false.
bool ApriEditore(TipoEditore tipo, forms::Form& chiamante, const DatiEditore& valori, std::int16_t livello);
