#pragma once

#include <QString>

class ArchivioMenu;

// The demo company in a folder of its own: the program's INI ("zubarno.ini"), the company
// database ("azienda.db"), the menu's common database ("comune.db") with the menu's set-up,
// and the working folders the INI names. What exists already is kept.
namespace AziendaDemo {

QString CartellaPredefinita();
QString FileComune(const QString& cartella);
QString FileIni(const QString& cartella);
QString FileAzienda(const QString& cartella);

// Creates what is missing; `archivio` must not be open yet and is opened on the common
// database. A new company gets a few issued invoices queued for the Hub, most under the code
// `utente`. A non-empty `dittaServer` ("ODBC;..." or a service name, or another station's company
// file) is the company database in place of the folder's file: when it has no tables yet it gets
// the demo company there. False with the reason when something cannot be created or opened (a
// company file refused by the opening is told in the opening's words).
bool Prepara(const QString& cartella, ArchivioMenu& archivio, const QString& terminale, const QString& utente,
             QString* errore, const QString& dittaServer = {});

} // namespace AziendaDemo
