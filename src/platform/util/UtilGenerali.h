#pragma once

#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"
#include "platform/vb/Variant.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

namespace db {
class RecordsetModel;
}
namespace forms {
class CommonDialog;
class Control;
class DataGrid;
class Form;
}

namespace util {

// The suite's utility object: SQL literals, emptiness test, conversions, rounding, text and
// path helpers, INI reads, launch switches. One program-wide instance (Globale()); the
// transaction helpers keep a private one. Members are stateless but for the line iterator
// of RigaTestoSuccessiva.
//
// Numbers in text are read as the Italian locale writes them ("1.234,5"), whatever the
// process locale is (vb::LeggiDouble); SQL literals are written with "." and no grouping.
// Errors are vb::ErroreVb: 13 type mismatch, 6 overflow, 5 invalid argument, 75 path access.
class UtilGenerali {
public:
    static UtilGenerali& Globale();

    // ---- values and text ----

    // The plain text of a number ("3059", "12,5"); Null gives "".
    QString NumeroInTesto(const vb::Variant& numero) const;
    // Splits at every `separatore`; `parti` is filled from index 1 (index 0 is an unused "").
    // Parts are not trimmed; an empty text gives no parts. Answers the number of parts.
    int Dividi(const QString& testo, const QString& separatore, QStringList& parti) const;
    // Every `cerca` replaced by `nuovo`, exactly.
    QString SostituisciTesto(const QString& testo, const QString& cerca, const QString& nuovo) const;
    // Pairs find, new, find, new ... applied in order.
    QString SostituisciTesto(const QString& testo, const QStringList& coppieCercaNuovo) const;
    // From `inizio` (the text before it is kept); `confronto` 1 ignores case, 0 is exact.
    QString SostituisciTesto(int inizio, const QString& testo, const QString& cerca, const QString& nuovo,
                             int confronto) const;
    // Last 1-based position of `cerca`, 0 when absent (or when `cerca` is empty).
    int UltimaPosizione(const QString& testo, const QString& cerca, int confronto = 0) const;
    // The greatest / smallest of the values, unchanged (the type is kept); Empty for no values.
    vb::Variant Massimo(std::initializer_list<vb::Variant> valori) const;
    vb::Variant Minimo(std::initializer_list<vb::Variant> valori) const;
    // `testo` padded with the first character of `riempi` to `lunghezza`: "D" aligns it to the
    // right (fill on the left), anything else to the left. A longer text is kept whole.
    QString Riempi(const QString& testo, int lunghezza, const QString& riempi, const QString& allinea = {}) const;
    // True when empty for the type: 8 (text) Null, Empty or only blanks; 7 (date) the same or the
    // no-date value 01/01/100; 2, 3, 5, 6 Null, Empty or only blanks. The last two arguments are
    // accepted for the callers' sake and play no part.
    bool EVuoto(const vb::Variant& valore, int tipo = 8, int = 1, bool = false) const;

    // Readers of numbers from text or values. Empty (Null, "", blanks) gives 0. Text that is not a
    // number raises 13 when the first flag is given False and the second is not True; otherwise
    // (no flags, first True, or second True) it gives 0. Out of range raises 6. Whole numbers are
    // rounded half to even, as the language's conversions do.
    std::int32_t ValoreLungo(const vb::Variant& valore, std::optional<bool> flag1 = {},
                             std::optional<bool> flag2 = {}) const;
    std::int16_t ValoreIntero(const vb::Variant& valore, std::optional<bool> flag1 = {},
                              std::optional<bool> flag2 = {}) const;
    // With the flag False a text that is not a number raises 13; with True it gives 0.
    float ValoreSingolo(const vb::Variant& valore, bool flag = true) const;
    double ValoreDoppio(const vb::Variant& valore, bool flag = true) const;
    vb::Currency ValoreValuta(const vb::Variant& valore, bool flag = true) const;
    // "yyyy-mm-dd[ hh:mm:ss]", "dd/mm/yyyy[ hh:mm[:ss]]", a bare time "hh:mm[:ss]" (a date of
    // serial 0 plus the time, to be added to a date); empty gives the no-date value 01/01/100.
    // Anything else raises 13, whatever the flag.
    vb::Date ValoreData(const vb::Variant& valore, bool flag = true) const;
    // Value of the switch "/" + `lettera` in a command-line text: from after the letters (blanks
    // skipped) to the next " /" followed by a letter, or to the end; trimmed. Letters compare
    // without regard to case; "" when the switch is absent. "RO" answers "/RO" when present.
    QString ValoreSwitch(const QString& testo, const QString& lettera) const;

    // `valore` rounded to a multiple of `unita` × 10^`esponente` (no exponent: 0): "A" nearest
    // (half away from zero), "S" up, "I" down, "T" toward zero; an empty mode is "A". The
    // arithmetic is decimal. Null gives Null; Currency stays Currency, whole numbers stay whole
    // when they fit, anything else gives a Double. A unit of 0 leaves the value as it is.
    // Raises 5 for an unknown mode, 13 for a value that is not a number.
    vb::Variant Arrotonda(const vb::Variant& valore, const QString& modo, const vb::Variant& unita = 1,
                          std::optional<int> esponente = {}) const;

    // Account codes ("conto"): edit shape group+ledger+account with no separators; display shape
    // "GG-MM-account". A code already holding "-" is split at its dashes. Other kinds give the
    // text unchanged; CodiceVisualizzato with a numeric mask ("#,###.^^") formats the number.
    QString CodiceInModifica(const vb::Variant& valore, const QString& tipo) const;
    QString CodiceVisualizzato(const vb::Variant& valore, const QString& tipoOMaschera) const;

    // Display masks. With `comeMaschera` True it answers the mask: `mascheraIntera`, then, when
    // `decimali` > 0, "." and `decimali` times `carattereDecimale` ("0" always shown, "^" shown
    // when needed): 2, "#,##0", "0" gives "#,##0.00". Otherwise it answers `valore` formatted with
    // that mask, Italian style ("1.234,50"). Null gives "", a text that is no number itself.
    QString FormattaNumero(const vb::Variant& valore, int decimali, const vb::Variant& = {},
                           bool comeMaschera = false, const QString& mascheraIntera = QStringLiteral("#,##0"),
                           const vb::Variant& = {}, const QString& = {},
                           const QString& carattereDecimale = QStringLiteral("0")) const;
    // A number formatted with a display mask: "," groups thousands, "." starts the decimals,
    // "0" is a digit always shown, "#" and "^" digits shown when needed (a whole part shows at
    // least "0"). Rounds half away from zero.
    QString FormattaConMaschera(const vb::Variant& valore, const QString& maschera) const;

    // The SQL literal of a value for the type code: 8 text (quotes doubled, "*" kept as data),
    // 2/3 whole number (no 16-bit cut), 4/5 Double, 6 Currency (C-locale digits, no grouping),
    // 7 date ('yyyy-mm-dd', or 'yyyy-mm-dd hh:mm:ss' with a time of day). Null, Empty or blanks
    // give '' for type 8 and Null for the others, as does the no-date value for type 7. Raises
    // 13 for a value that is not of the type (never pasting raw text), 6 out of range, 5 for an
    // unknown type code.
    QString FormattaSql(const vb::Variant& valore, int tipo) const;

    vb::Date DataDa(int giorno, int mese, int anno) const;
    vb::Date FineMese(const vb::Date& data) const;

    // ---- paths, files, system ----
    // Every path answered is a Linux path (ini::PercorsoLinux).

    // `cartella` under `base` (a drive "X:" or a folder, usually [Base] "DriveDb"); an empty
    // folder gives the base, an absolute folder is kept.
    QString CompletaPercorso(const QString& vuoto, const QString& base, const QString& cartella) const;
    // Folder part without the last separator ("" for a bare name, "/" for a file at the root).
    QString CartellaDi(const QString& percorso) const;
    QString NomeFileDi(const QString& percorso) const;
    // A working folder of this user only (vb::CartellaPrivata, created with mode 0700), ending
    // with "/". Raises 75 when there is none (the reason goes to the log).
    QString CartellaTemp() const;
    // Where the suite's shared configuration lives ("/etc/zubarno").
    QString CartellaSistema() const;
    // -1 when a file (not a folder) exists at the path, 0 otherwise.
    int EsisteFile(const QString& percorso) const;
    // The start name of a file dialog for a folder: the folder, "/" and the pattern.
    QString PercorsoFiltro(const QString& testo, const QString& modello) const;
    // The Italian separators, whatever the process locale.
    QString SeparatoreDecimali() const { return QStringLiteral(","); }
    QString SeparatoreMigliaia() const { return QStringLiteral("."); }

    // INI reads. `valore` receives the value, the result is its length. One file: the value when
    // the key is present (even empty), else `predefinito`. Main and second file: the main file's
    // value when not empty, else the second file's when not empty, else `predefinito`.
    int LeggiValoreIni(const QString& sezione, const QString& chiave, const QString& predefinito,
                       QString& valore, const QString& file) const;
    int LeggiValoreIniPers(const QString& sezione, const QString& chiave, const QString& predefinito,
                           QString& valore, const QString& filePrincipale, const QString& fileSecondo) const;

    // Stateful: called again and again with the same text it gives the text's lines (breaks CR LF,
    // LF or CR) one after another; the call after the last sets `fine` (and empties `riga`). A
    // different text, or a call after the end, starts again from the first line.
    void RigaTestoSuccessiva(const QString& testo, QString& riga, bool& fine);

    // Checks a database that failed to open: 0 when it now opens and its integrity check
    // passes (the open may be tried again), non-zero otherwise. The file is not changed: an
    // SQLite file that is damaged cannot be mended in place, only restored from a copy.
    int RiparaDatabase(const QString& nome) const;

    // ---- recordsets ----
    // Declared size of a field of the recordset (the width of a text column); 91 without a
    // recordset, 3265 for an unknown field.
    long ValoreCampoRs(db::RecordsetModel* recordset, const QString& campo) const;
    // Rows of the recordset; 91 without a recordset.
    long NumeroRecord(db::RecordsetModel* recordset) const;

    // ---- transactions ----
    // Begin, commit, roll back the workspace transaction of the database layer (db::Transazione):
    // levels nest, only the outermost commit commits, a rollback undoes the whole transaction.
    // The level and the flag of the suite's signature play no part. Failures raise.
    void AvviaTransazione(const vb::Variant& livello = 0, bool flag = true);
    void ConsolidaTransazione(const vb::Variant& livello = 0, bool flag = true);
    void RipristinaTransazione(const vb::Variant& livello = 0, bool flag = true);

    // ---- forms, fields and grids ----

    // The members above, on a field: its text.
    bool EVuoto(const forms::Control& campo, int tipo = 8, int = 1, bool = false) const;
    QString FormattaSql(const forms::Control& campo, int tipo) const;
    QString CodiceInModifica(const forms::Control& campo, const QString& tipo) const;
    QString CodiceVisualizzato(const forms::Control& campo, const QString& tipoOMaschera) const;

    // Shows the form: `statoFinestra` -1 keeps the form's own window state; `modale` 1 shows it
    // modally and returns when it is hidden or unloaded. Answers 0, or -(100 + error number) when
    // the form could not be shown. The last argument plays no part.
    int MostraForm(forms::Form*& form, int statoFinestra, int modale, int = 0) const;
    // Gives the control the focus; a control that cannot take it now is left alone.
    void DaiFuoco(forms::Control& campo, bool = true) const;
    // Rewrites a box's text as a number: type 2/3 a whole number, 4/5/6 a decimal number. A
    // value of 0 shows "" with `riempi` "#" and "0" with "0" (any other `riempi`: "" for an
    // empty box, else "0"). Text that is no number counts as 0.
    void FormattaCampo(forms::Control& campo, int tipo, const QString& riempi) const;
    // Readies a date box for typing: its back colour, the whole text selected.
    void PreparaCampoData(forms::Control& campo, int tipo, const vb::Variant& = {}, const vb::Variant& = {},
                          long colore = 0x80000005L) const;
    // The first control of the form (creation order) whose back colour is `coloreErrore`. On
    // entry `nome` may hold "-" and the name of a control never to report (the red tab marker);
    // on return it holds the name found ("" when none), `indice` its index (-1 outside arrays).
    void CercaCampoErrato(forms::Form& form, long coloreErrore, QString& nome, int& indice, bool& trovato) const;
    // 1 when both fields hold a value of the type (2, 3, 5, 6 numbers; 7 dates, or years written
    // with up to four digits) and the first is greater than the second; otherwise 0. The options
    // the callers pass play no part; `risultato` receives the answer too.
    int VerificaDaA(const forms::Control& da, const forms::Control& a, int tipo,
                    const QList<vb::Variant>& opzioni = {}, int* risultato = nullptr) const;
    // Checks a date box. Empty: 0, nothing reported. A date (dd/mm/yyyy, dd/mm/yy, dd-mm-yyyy,
    // ddmmyy, ddmmyyyy, yyyy-mm-dd): the box is rewritten "dd/mm/yyyy" and the answer is the
    // date's serial. Otherwise -2, with the message "Data non valida" shown when `mostra` is True
    // and handed back in `messaggio`. The option plays no part.
    long VerificaData(forms::Control& campo, int opzione, bool& mostra, vb::Variant* messaggio = nullptr) const;
    // Checks a time box: -3 when empty, -2 when not a time, else the time to show in `formato`
    // ("hh:mm:ss"); "930", "9.30", "09:30:15", "093015" are read as times.
    vb::Variant VerificaOra(forms::Control& campo, const QString& formato, int = 0, int = 0, int = 0, int = 0) const;
    // Formats a grid bound to the recordset: date columns take `formatoData`, numeric columns are
    // right-aligned. Answers the recordset unchanged.
    db::RecordsetModel* FormattaGriglia(forms::Form& form, forms::DataGrid& griglia, db::RecordsetModel* recordset,
                                        const QString& handle, const QString&, const QString&,
                                        const QString& formatoData) const;
    // False when the program may close now: no loaded form keeps it open. A form keeps it open
    // while it is visible, except the main form, the connection window, the message dialog and
    // the help form.
    bool ChiudiForms(const QList<forms::Form*>& caricate) const;
    // The font chosen in the font dialog.
    QFont FontScelto(const forms::CommonDialog& dialogo) const;

    template <class Collezione>
    void SvuotaCollezione(Collezione& collezione) const
    {
        collezione.clear();
    }

private:
    QString righeTesto_;
    qsizetype righePosizione_ = 0;
    bool righeFinite_ = true;
};

} // namespace util
