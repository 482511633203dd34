#pragma once

#include "platform/db/public/Database.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <cstdint>

namespace db {
class ConnessioneDb;
}

// Finding the INI files of this terminal and opening the company database and the menu's
// common database. Every failure is shown here (message boxes, the question dialog, the
// standard error box through InterfacciaShell) and gives up through TerminaConnessioni.
// Passwords are never shown: texts that may carry them go through MascheraPassword.
namespace AperturaDatabase {

// Where the INI is looked for when neither the menu nor the user names one.
struct LuoghiIni {
    QString rigaComando;        // its switch I names the INI
    QString iniInstallazione;   // "Setup"/"IniPrincipale" names the INI
    QString cartellaSistema;    // the suite's shared configuration folder
    QString cartellaProgramma;  // the folder of the executable

    // The places of this installation, for the program's command line.
    static LuoghiIni DelProgramma(const QString& rigaComando);
};

// The INI of this terminal: switch I when it names an existing file, else the installation
// INI's "IniPrincipale" when it names one, else the first of the system folder, the program's
// "main" folder and the program's folder that holds `nomeFile`. The current folder is never
// searched: a file planted there would choose the company database. "" when none is found.
QString CercaFileIni(const QString& nomeFile, const LuoghiIni& luoghi);

// Finds the INI when gsFileIni is blank, lets the user choose the second INI (gsFileIniDBase)
// when the INI lists several, shows the summary when "VisParam" asks for it, and opens the
// company database named by gsNomeDbAzie and gsConnectDbAzie into `idDb`. 0 when the open
// was attempted (`idDb` may then hold "Err: ..." or be empty), -1 when it gave up. A company
// opened that lacks a column of a later version gets it there (ColonneDitta::Completa); a change
// the database refuses is told (TestoColonneNonAggiunte) and the opening goes on.
std::int16_t ApriDatabaseDitta(const QString& nomeFileIni, db::ConnessioneDb& connessione, QString& idDb,
                               const LuoghiIni& luoghi);

// What the opening tells of columns it could not add (`mancanti`, "Tabella.Colonna"), `motivo`
// being the layer's words for the refusal.
QString TestoColonneNonAggiunte(const QStringList& mancanti, const QString& motivo);

// Opens a database with the menu's SQL login (a data source name) or the Access password:
// the id, "" when the user gave up a refused SQL login, or "Err: " + the error number.
QString ApriDbConLogin(db::ConnessioneDb& connessione, const QString& nome, const QString& pwdAccess,
                       const QString& connect, const vb::Variant& opzioneApertura = vb::Variant());

// True for an "ODBC;" connect string, a ".dsn" file or a name without ".".
bool DbOdbc(const QString& nome);

// How a DAO open is made of a name and its credentials.
struct DatiDao {
    QString nomeDatabase;  // the file, or "" for an ODBC connection
    QString connessione;   // the ODBC connect string, or ""
};
DatiDao DatiAperturaDao(const QString& nome, const QString& utente, const QString& password);
// The DAO database of a name (a file is opened in the workspace, shared and read-write).
db::Database ApriDatabaseDao(db::ConnessioneDb& connessione, const QString& nome, const QString& utente,
                             const QString& password);

// Opens the menu's common database named in the INI section "Menu" (gsNomeDbMenu,
// gsIdDbMenu) through the run's connection; 0 when the open was attempted, -1 on failure.
std::int16_t ApriDbComune();
std::int16_t ApriDbComune(db::ConnessioneDb& connessione);

// The text with the values of "PWD=" and "PASSWORD=" replaced by asterisks.
QString MascheraPassword(const QString& testo);

} // namespace AperturaDatabase
