#pragma once

#include "posting/ColonneContabilizzate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// What a save of a received invoice is told about the invoice's posting: a posted (or printed)
// mark that changed under the card, and the fields whose old value the registration and the due
// dates keep after a save of a posted invoice. Texts only: the card and the editors decide when.
namespace AvvisiContabilizzata {

// What a save is told when, after the card read the invoice, it was posted (`colonna`
// "Contabilizzato", `fatto` true) or its posting undone, printed ("Stampato") or its printed
// mark cleared: the engine's state columns.
QString CambiatoNelFrattempo(const QString& colonna, bool fatto);

// The text for fields (as named to the user) and what the posting did with each; "" for none.
QString TestoValoriPrecedenti(const QList<std::pair<QString, ContFatPas::UsoColonna>>& campi);

// After a save of a posted invoice that changed the header's `colonne`: the text for those the
// posting reads (EntrateRegistro's list), each named by `nome`; "" for none or without the list.
QString RegistrazioneInvariata(const QStringList& colonne, const std::function<QString(const QString&)>& nome);

// The same after a detail editor saved rows of `tabella` (FatXmlDett ...) changing `campi`
// (column, field as the editor names it).
QString RigheInvariate(const QString& tabella, const QList<std::pair<QString, QString>>& campi);

} // namespace AvvisiContabilizzata
