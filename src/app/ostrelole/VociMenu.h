#pragma once

#include <QList>
#include <QString>

// The program's entries in the menu: the eight forms it can open.
struct VoceMenu {
    QString chiaveSec;    // the entry's key, the window key of the form it opens
    QString nomeForm;
    QString caption;
    QString descrizione;
};

namespace VociMenu {

// The program's key in the menu (first word of switch P).
QString ChiaveProgramma();
// The menu's own key, as the launcher of the background jobs it runs itself.
QString ChiaveMenu();
const QList<VoceMenu>& Tutte();
const VoceMenu* PerForm(const QString& nomeForm);

} // namespace VociMenu
