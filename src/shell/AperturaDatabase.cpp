/*
 * Works out which INI files apply, then opens the company database and the menu's common database.
 * ApriDatabaseDitta settles both INI files and opens through ApriDbConLogin; ApriDbComune takes
 * its name from the "Menu" section and ends in the same function. The two share StatoAvvio and
 * gsFileIni, and the company opening comes first because it stores gsPwdDbMenu, which the common
 * one uses. A thrown error is handled by apriConRecupero and gives -1, while an open refused
 * inside ApriDbConLogin comes back as an empty id or "Err: " and a number, with 0 still returned.
 */
#include "shell/AperturaDatabase.h"

#include "common/ColonneDitta.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ConnessioneQt.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/ini/PercorsoLinux.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"
#include "shell/OggettiProgramma.h"
#include "shell/InterfacciaShell.h"
#include "shell/Parametri.h"
#include "shell/StatoAvvio.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace AperturaDatabase {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kLf = QStringLiteral("\n");

const util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

// Goes through VB concatenation with an empty string, so the conversion to text follows that
// operator's rules.
QString testo(const vb::Variant& v) { return vb::Variant::concat(QString(), v).toString(); }

QString parametro(const QString& chiave) { return testo(Parametri::LeggiParametro(chiave)); }

QString leggiIni(const QString& file, const QString& sezione, const QString& chiave)
{
    // The default handed over is an empty string, so callers test isEmpty() to recognise a key
    // without a value.
    QString valore;
    ug().LeggiValoreIni(sezione, chiave, QString(), valore, file);
    return valore;
}

QString iniMenu(const QString& chiave)
{
    QString valore;
    Parametri::LeggiIni(QStringLiteral("Menu"), chiave, QString(), valore);
    return valore;
}

// EsisteFile answers in VB style: exactly -1 (True) counts as existing, and another value counts
// as absent.
bool esiste(const QString& percorso) { return ug().EsisteFile(percorso) == -1; }

// The second INI: chosen from the list "Lista File Ini" when the INI has one, else
// "Parametri Generali"/"OrdIniDBase". False when that key is missing (already reported).
bool sceltaSecondoIni(QString& secondo)
{
    // `secondo` is both input and output: it arrives with the choice of an earlier pass, or empty
    // on the first, and is left untouched when false is returned.
    InterfacciaShell& ui = InterfacciaShell::Programma();
    const int numIni = ug().ValoreLungo(leggiIni(gsFileIni, QStringLiteral("Parametri Generali"), QStringLiteral("NumIni")),
                                        true);
    // Zero stands for the default INI, so when NumIni is zero or less the question is skipped and
    // the fallback below is taken.
    int numero = 0;
    QString valore;
    if (numIni > 0) {
        QString domanda = QStringLiteral("Numero di ini scelto") + kCrLf + QStringLiteral("(da 0 a ")
                          + QString::number(numIni) + QStringLiteral(")");
        // Entries are numbered from 1: with NumIni = 2 the question shows "1 -> " and "2 -> "
        // followed by the values of OrdIniDBase1 and OrdIniDBase2.
        for (int i = 1; i <= numIni; ++i)
            domanda += kCrLf + QString::number(i) + QStringLiteral(" -> ")
                       + leggiIni(gsFileIni, QStringLiteral("Lista File Ini"), QStringLiteral("OrdIniDBase") + QString::number(i));
        // Asks again just for a negative number with no earlier choice. A number above NumIni
        // leaves the loop too and is settled by the lookup that follows.
        for (;;) {
            const QString risposta = ui.InputBox(domanda, QStringLiteral("Scelta dell'INI"), QStringLiteral("0"));
            numero = ug().ValoreIntero(risposta, true, true);
            // A negative number keeps an earlier pass's choice; with none it would run with no
            // second INI at all.
            if (numero >= 0 || !secondo.isEmpty())
                break;
            ui.MsgBox(QStringLiteral("Numero di ini non valido: ") + risposta + kCrLf
                          + QStringLiteral("Indicare un numero da 0 a ") + QString::number(numIni),
                      forms::vbExclamation);
        }
        // An entry without a value falls back to the default. With NumIni = 3, the answer 9 reads
        // OrdIniDBase9; if that is empty, `numero` becomes 0 and "Parametri Generali" is used.
        if (numero > 0) {
            valore = leggiIni(gsFileIni, QStringLiteral("Lista File Ini"), QStringLiteral("OrdIniDBase") + QString::number(numero));
            if (valore.isEmpty())
                numero = 0;
        }
    }
    if (numero == 0) {
        valore = leggiIni(gsFileIni, QStringLiteral("Parametri Generali"), QStringLiteral("OrdIniDBase"));
        if (valore.isEmpty()) {
            ui.MsgBox(QStringLiteral("File di inizializzazione non trovato") + kLf
                          + QStringLiteral("o con informazioni non corrette.") + kLf
                          + QStringLiteral("Correggere e rieseguire il programma."),
                      forms::vbCritical);
            return false;
        }
        secondo = valore;
    } else if (numero > 0) {
        // Here `valore` cannot be empty, because an empty list entry has already turned `numero`
        // into 0.
        secondo = valore;
    }
    // A negative number keeps the choice of the previous pass.
    return true;
}

// The name the connection is given: a server's as written, a file's as a path of this system.
QString nomeDaAprire(const QString& nome) { return DbOdbc(nome) ? nome : ini::PercorsoLinux(nome.trimmed()); }

// An open refused: the standard error box (passwords hidden), and "Err: " with the number.
QString erroreApertura(const vb::ErroreVb& e)
{
    // The error is rebuilt with the same number but masked texts, since a description or source
    // may repeat the connect string with its password.
    InterfacciaShell::Programma().MsgErrfrm(
        vb::ErroreVb(e.numero(), MascheraPassword(e.descrizione()), MascheraPassword(e.sorgente())));
    // Error 3044, for example, becomes "Err: 3044". Callers recognise a failure by the first four
    // characters, so the prefix must stay as it is.
    return QStringLiteral("Err: ") + ug().NumeroInTesto(vb::Variant(e.numero()));
}

// The common database by the login's road, refused first in its own words on a network disk
// (the layer's refusal at the open speaks of the company's file), and told as its open would be.
QString apriComune(db::ConnessioneDb& connessione, const QString& nome, const QString& pwd, const QString& connect)
{
    // The trap covers the disk check alone; ApriDbConLogin catches the errors of the open itself
    // and reports them in the same form.
    try {
        db::VerificaDiscoLocaleComune(nomeDaAprire(nome), db::UsoComune::Apertura);
    } catch (const vb::ErroreVb& e) {
        return erroreApertura(e);
    }
    return ApriDbConLogin(connessione, nome, pwd, connect);
}

// One attempt of an open under the error trap of the database opening: 3343 offers the
// repair and runs the open again when the database is then sound.
template <class Apertura>
bool apriConRecupero(const QString& nome, Apertura apertura)
{
    // True means that `apertura` threw no ErroreVb, not that a database is open: a refusal
    // returned as "Err: ..." passes through as true. On false the connections have already been
    // ended, so callers just return.
    InterfacciaShell& ui = InterfacciaShell::Programma();
    for (;;) {
        try {
            apertura();
            return true;
        } catch (const vb::ErroreVb& e) {
            if (e.numero() == 3343) {
                const int r = ui.MsgBox(QStringLiteral("Errore nell'apertura del database ") + MascheraPassword(nome)
                                            + kCrLf + QStringLiteral("Vuoi tentare di recuperarlo"),
                                        forms::vbOKCancel + forms::vbQuestion);
                // The repair runs only after OK, and a result of 0 leads to another attempt.
                // Cancel or a failed repair drops to the closing below without a second message.
                if (r == forms::vbOK && ug().RiparaDatabase(nome) == 0)
                    continue;
            } else {
                ui.MsgBox(QStringLiteral("Errore ") + ug().NumeroInTesto(vb::Variant(e.numero()))
                              + QStringLiteral(" nell'apertura del database.") + kLf
                              + QStringLiteral("Correggere e riprovare. (") + MascheraPassword(e.descrizione())
                              + QStringLiteral(") "),
                          forms::vbCritical);
            }
            // Reached from both branches: after a declined or failed repair, and after the message
            // for any other number.
            OggettiProgramma::TerminaConnessioni(-1);
            return false;
        }
    }
}

// A company made before a column this version relies on gets it now (ColonneDitta); a refusal is
// told once here, and the program goes on with the card writing no stored invoice.
void completaColonne(db::ConnessioneDb& connessione, const QString& idDb)
{
    // An empty id or an "Err: ..." text names no open database, so there is nothing to complete;
    // the refusal was dealt with where it arose.
    if (ug().EVuoto(idDb, 8) || vb::Left(idDb, 4).compare(QLatin1String("Err:"), Qt::CaseInsensitive) == 0)
        return;
    const ColonneDitta::Esito esito = ColonneDitta::Completa(connessione, idDb);
    switch (esito.stato) {
    case ColonneDitta::Esito::Stato::Presenti:
    case ColonneDitta::Esito::Stato::Aggiunte:
        return;
    case ColonneDitta::Esito::Stato::NonAggiunte:
        InterfacciaShell::Programma().MsgBox(TestoColonneNonAggiunte(esito.mancanti, esito.descrizione),
                                             forms::vbExclamation);
        return;
    }
}

} // namespace

// The wording follows the number of columns: one entry gives "la colonna A.x.", two give "le
// colonne A.x, B.y.". `motivo` comes from the database layer and is masked before it is shown.
QString TestoColonneNonAggiunte(const QStringList& mancanti, const QString& motivo)
{
    return QStringLiteral("L'archivio della ditta non è stato aggiornato: non è stato possibile aggiungere ")
           + (mancanti.size() == 1 ? QStringLiteral("la colonna ") : QStringLiteral("le colonne "))
           + mancanti.join(QStringLiteral(", ")) + QStringLiteral(".") + kCrLf + MascheraPassword(motivo) + kCrLf + kCrLf
           + QStringLiteral("Finché manca, la scheda delle fatture ricevute non salva, non cancella, non segna e non "
                            "contabilizza una fattura: non saprebbe riconoscere un documento sostituito nel frattempo "
                            "da un nuovo caricamento. L'aggiornamento sarà ritentato alla prossima apertura del programma.");
}

LuoghiIni LuoghiIni::DelProgramma(const QString& rigaComando)
{
    LuoghiIni l;
    l.rigaComando = rigaComando;
    // Must be set before the next step, which passes it to PercorsoLinux to translate the drive
    // path of the installation INI.
    l.cartellaSistema = ug().CartellaSistema();
    l.iniInstallazione = ini::PercorsoLinux(QStringLiteral("C:\\ZubarnoInst.ini"), l.cartellaSistema);
    l.cartellaProgramma = QCoreApplication::applicationDirPath();
    return l;
}

QString CercaFileIni(const QString& nomeFile, const LuoghiIni& luoghi)
{
    // A path given by the switch that does not exist is dropped without a message, and the search
    // goes on with the next source.
    QString percorso = ug().ValoreSwitch(luoghi.rigaComando, QStringLiteral("I")).trimmed();
    if (!percorso.isEmpty() && !esiste(percorso))
        percorso.clear();
    if (!percorso.isEmpty())
        return percorso;

    percorso = leggiIni(luoghi.iniInstallazione, QStringLiteral("Setup"), QStringLiteral("IniPrincipale")).trimmed();
    if (!percorso.isEmpty() && esiste(percorso))
        return percorso;

    // The order of the array is the order of preference, as the first existing file wins.
    const QString candidati[] = {
        luoghi.cartellaSistema + QLatin1Char('/') + nomeFile,
        luoghi.cartellaProgramma + QStringLiteral("/main/") + nomeFile,
        luoghi.cartellaProgramma + QLatin1Char('/') + nomeFile,
    };
    for (const QString& c : candidati) {
        if (esiste(c))
            return c;
    }
    return QString();
}

// The caller must have filled gsNomeDbAzie and gsConnectDbAzie in StatoAvvio beforehand, because
// they are read here and not set. Each path that returns -1 has already called TerminaConnessioni.
std::int16_t ApriDatabaseDitta(const QString& nomeFileIni, db::ConnessioneDb& connessione, QString& idDb,
                               const LuoghiIni& luoghi)
{
    StatoAvvio& stato = StatoAvvio::Programma();
    InterfacciaShell& ui = InterfacciaShell::Programma();
    const QString pwdDbAzie = parametro(QStringLiteral("PwdDbAzie"));
    stato.gsSepDecimali = ug().SeparatoreDecimali();
    stato.gsSepMigliaia = ug().SeparatoreMigliaia();

    // A name already supplied, such as the one the menu gives at start-up, is taken without
    // checking that the file exists.
    if (gsFileIni.trimmed().isEmpty()) {
        const QString trovato = CercaFileIni(nomeFileIni, luoghi);
        if (trovato.isEmpty()) {
            ui.MsgBox(QStringLiteral("File ini non trovato") + kCrLf + QStringLiteral("Sistemare e rieseguire"),
                      forms::vbCritical);
            OggettiProgramma::TerminaConnessioni(-1);
            return -1;
        }
        gsFileIni = trovato;
    }

    // Declared outside the loop so that a choice survives a "No" in the summary: a negative answer
    // on the next pass then keeps it.
    QString secondo;
    for (;;) {
        if (!sceltaSecondoIni(secondo)) {
            OggettiProgramma::TerminaConnessioni(-1);
            return -1;
        }
        gsFileIniDBase = secondo;

        const QString visParam =
            leggiIni(gsFileIni, QStringLiteral("Parametri Generali"), QStringLiteral("VisParam")).toUpper();
        // The summary appears for TUTTO or DB1, in upper or lower case. Yes opens, No goes back to
        // the choice of the INI, Cancel gives up.
        if (visParam == QLatin1String("TUTTO") || visParam == QLatin1String("DB1")) {
            const QString riepilogo = QStringLiteral("Parametri letti:") + kCrLf + QStringLiteral("File dei parametri: ")
                                      + gsFileIniDBase + kCrLf + QStringLiteral("Database: ")
                                      + MascheraPassword(stato.gsNomeDbAzie) + kCrLf + QStringLiteral("Tipo Connessione: ")
                                      + MascheraPassword(stato.gsConnectDbAzie) + kCrLf;
            const int r = ui.MsgBox(riepilogo, forms::vbYesNoCancel + forms::vbQuestion);
            if (r == forms::vbCancel) {
                OggettiProgramma::TerminaConnessioni(-1);
                return -1;
            }
            if (r == forms::vbNo)
                continue;
        }

        // The whole sequence sits inside the trap, so an ErroreVb thrown while adding columns is
        // handled like one of the opening, and a repeat after a repair writes `idDb` again.
        const bool aperto = apriConRecupero(stato.gsNomeDbAzie, [&] {
            ui.MostraConnessione(QStringLiteral("Connessione primaria al database"));
            idDb = ApriDbConLogin(connessione, stato.gsNomeDbAzie, pwdDbAzie, stato.gsConnectDbAzie);
            completaColonne(connessione, idDb);
        });
        if (!aperto)
            return -1;
        break;
    }
    // Stored after the company opening because ApriDbComune needs it as the Access password of the
    // common database.
    stato.gsPwdDbMenu = parametro(QStringLiteral("AccMenuPwd"));
    return 0;
}

QString ApriDbConLogin(db::ConnessioneDb& connessione, const QString& nome, const QString& pwdAccess,
                       const QString& connect, const vb::Variant& opzioneApertura)
{
    InterfacciaShell& ui = InterfacciaShell::Programma();
    // True for a data source that needs a separate login: "Ditte" and "srv.dsn" qualify,
    // "ODBC;DSN=Ditte" does not, as it is already a full connect string, and neither does
    // "ditta.mdb".
    const bool sqlDaDsn = DbOdbc(nome) && !nome.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive);
    // The menu's login goes to the connection; "ChiediPwdSql" lets the menu ask the user for it.
    const auto credenzialiSql = [&](bool chiedi) {
        // Read for its effect, with the result ignored. It must come before SqlLogin and SqlPwd
        // are read, so that they give what the user has just entered.
        if (chiedi)
            Parametri::LeggiParametro(QStringLiteral("ChiediPwdSql"));
        connessione.ScriviImpostazione(QStringLiteral("DbSqlPubUID"), db::ConnessioneDb::TipoVariant,
                                       Parametri::LeggiParametro(QStringLiteral("SqlLogin")));
        connessione.ScriviImpostazione(QStringLiteral("DbSqlPubPWD"), db::ConnessioneDb::TipoVariant,
                                       Parametri::LeggiParametro(QStringLiteral("SqlPwd")));
    };
    if (sqlDaDsn) {
        // A password already held by the connection is reused without asking. Otherwise the menu's
        // login is copied, and the user is asked first if SqlLogin is empty.
        if (ug().EVuoto(connessione.LeggiImpostazione(QStringLiteral("DbSqlPubPWD")), 8))
            credenzialiSql(ug().EVuoto(Parametri::LeggiParametro(QStringLiteral("SqlLogin")), 8));
    } else {
        connessione.ScriviImpostazione(QStringLiteral("DbAccPWD"), db::ConnessioneDb::TipoVariant, pwdAccess);
    }

    const QString nomeDb = nomeDaAprire(nome);
    // An omitted argument arrives as an Empty variant and is replaced by False before the call.
    const vb::Variant opzione = opzioneApertura.IsEmpty() ? vb::Variant(false) : opzioneApertura;
    for (;;) {
        try {
            return connessione.ApriDatabase(nomeDb, 0, opzione, false, connect.trimmed());
        } catch (const vb::ErroreVb& e) {
            const QString numero = ug().NumeroInTesto(vb::Variant(e.numero()));
            // The retry is offered just for a data source login. Button 1 asks for the login again
            // and repeats the open; any other answer returns an empty id, which callers tell apart
            // from "Err: ...".
            if (numero == QLatin1String("3059") && sqlDaDsn) {
                if (ui.MsgCom(QStringLiteral("Utente o password non validi per SQL"),
                              {QStringLiteral("&Riprovare"), QStringLiteral("&Annulla")})
                    == 1) {
                    credenzialiSql(true);
                    continue;
                }
                return QString();
            }
            if (numero == QLatin1String("3031")) {
                ui.MsgCom(QStringLiteral("Password non valida per questo database"), {QStringLiteral("&Ok")});
                // Same form as erroreApertura's result, but with a message of its own in place of
                // the standard error box.
                return QStringLiteral("Err: 3031");
            }
            return erroreApertura(e);
        }
    }
}

// "Ditte" is ODBC because it has no dot, and "ditta.mdb" is a file. The dot counts anywhere in the
// text, so "/dati.old/ditta" is a file as well.
bool DbOdbc(const QString& nome)
{
    return nome.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive)
           || nome.endsWith(QLatin1String(".dsn"), Qt::CaseInsensitive) || !nome.contains(QLatin1Char('.'));
}

DatiDao DatiAperturaDao(const QString& nome, const QString& utente, const QString& password)
{
    QString credenziali;
    // A password without a user is left out. Blanks are trimmed for the test alone; the values are
    // written as received.
    if (!vb::Trim(utente).isEmpty()) {
        credenziali = QStringLiteral("UID=") + utente;
        if (!vb::Trim(password).isEmpty())
            credenziali += QStringLiteral(";PWD=") + password;
    }
    // A complete connect string passes unchanged, so the separate user and password are not added
    // to it.
    if (nome.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive))
        return {QString(), nome};
    // Has to precede the test for a dot, which a ".dsn" name would also satisfy and so be opened
    // as a database file.
    if (nome.endsWith(QLatin1String(".dsn"), Qt::CaseInsensitive))
        return {QString(), QStringLiteral("ODBC;FIleDSN=") + nome + QStringLiteral(";") + credenziali};
    if (nome.contains(QLatin1Char('.')))
        return {nome, QString()};
    // Name "Ditte" with user "anna" and no password gives "ODBC;DSN=Ditte;UID=anna"; without a
    // user the text ends at the semicolon.
    return {QString(), QStringLiteral("ODBC;DSN=") + nome + QStringLiteral(";") + credenziali};
}

db::Database ApriDatabaseDao(db::ConnessioneDb& connessione, const QString& nome, const QString& utente,
                             const QString& password)
{
    // One of the two fields is filled, and an empty `connessione` selects the file open. No error
    // is caught in this function, so a refused open reaches the caller as an exception.
    const DatiDao dati = DatiAperturaDao(nome, utente, password);
    // The workspace names an ODBC database by its connect string (none is configured here).
    const QString id = dati.connessione.isEmpty() ? connessione.ApriDatabase(ini::PercorsoLinux(dati.nomeDatabase.trimmed()))
                                                  : connessione.ApriDatabase(dati.connessione, 0, false, false, dati.connessione);
    return connessione.DatabaseDao(id);
}

std::int16_t ApriDbComune() { return ApriDbComune(ConnessioneDitta::ggConnessioneDb()); }

std::int16_t ApriDbComune(db::ConnessioneDb& connessione)
{
    StatoAvvio& stato = StatoAvvio::Programma();
    InterfacciaShell& ui = InterfacciaShell::Programma();
    // "DriveDB" is put in front as it stands, with no separator added: "C:\dati\" and "menu.mdb"
    // give "C:\dati\menu.mdb". The stored name is the completed one.
    stato.gsNomeDbMenu = iniMenu(QStringLiteral("NomeDB"));
    if (stato.gsNomeDbMenu.isEmpty()) {
        ui.MsgBox(QStringLiteral("File di inizializzazioni: ") + kLf + gsFileIni + kLf
                      + QStringLiteral(" non trovato  o con informazioni non corrette.") + kLf
                      + QStringLiteral("Correggere e rieseguire il programma."),
                  forms::vbCritical);
        OggettiProgramma::TerminaConnessioni(-1);
        return -1;
    }
    // A name with a drive, a share or (here) a Linux root needs no "DriveDB" in front.
    if (vb::Mid(stato.gsNomeDbMenu, 2, 1) != QLatin1String(":") && !stato.gsNomeDbMenu.startsWith(QLatin1String("\\\\"))
        && !stato.gsNomeDbMenu.startsWith(QLatin1Char('/')))
        stato.gsNomeDbMenu = iniMenu(QStringLiteral("DriveDB")) + stato.gsNomeDbMenu;
    const QString connect = iniMenu(QStringLiteral("Connect"));
    // gsIdDbMenu may end up holding "Err: ..." or an empty text. apriComune returns normally in
    // those cases, so ScaricaConnessione still runs.
    const bool aperto = apriConRecupero(stato.gsNomeDbMenu, [&] {
        ui.MostraConnessione(QStringLiteral("Connessione database Comune"));
        stato.gsIdDbMenu = apriComune(connessione, stato.gsNomeDbMenu, stato.gsPwdDbMenu, connect);
        ui.ScaricaConnessione();
    });
    return aperto ? 0 : -1;
}

QString MascheraPassword(const QString& t)
{
    // The value runs up to the next semicolon or the end of the text, line breaks included. The
    // word boundary keeps the pattern from matching inside a longer word such as "XPWD".
    static const QRegularExpression segreto(QStringLiteral("\\b(PWD|PASSWORD)(\\s*=\\s*)[^;]*"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString r = t;
    // Keyword and spacing are put back as written: "UID=anna;pwd = abc;DSN=x" becomes
    // "UID=anna;pwd = *****;DSN=x".
    r.replace(segreto, QStringLiteral("\\1\\2*****"));
    return r;
}

} // namespace AperturaDatabase
