#pragma once

#include "platform/db/public/TableDef.h"
#include "platform/help/OpzioneAiuto.h"
#include "platform/help/RegistroTipi.h"

#include <QString>
#include <QStringList>

namespace help {

// The SQL of the lookups and decodings of one kind over its table. Values that come from a
// field, the search box or the option go through the SQL literal formatter; column names that
// come from a caller's or the user's column list are checked against the table's own columns
// and dropped when unknown. The filter a caller passes is the program's own SQL condition
// (built with the literal formatter) and is added as it is, in brackets.
class InterrogazioneAiuto {
public:
    InterrogazioneAiuto(const DefinizioneTipo& tipo, db::TableDef tabella);

    const DefinizioneTipo& Tipo() const { return tipo_; }
    const db::TableDef& Tabella() const { return tabella_; }

    // The table's name of a column, compared without regard to case and with an optional table
    // prefix ("PianoConti.PartIva"); "" when the table has no such column.
    QString NomeColonna(const QString& nome) const;
    bool ColonnaTesto(const QString& nome) const;

    // The further columns of a list text ("§pri§,Email,Email2,§dop§,PartIva"): the known
    // columns in the order given, without the code and description columns and without repeats.
    // The markers "§pri§" and "§dop§" are dropped; a text like ",No," names no column.
    QStringList ColonneDaElenco(const QString& elenco) const;

    // Condition of a code as a field holds it. An account code is read in the display shape
    // ("40-01-0001") or the edit shape ("40010001"); a code of two characters or fewer is a
    // ledger alone, whose group and account the caller's filter names.
    QString CondizioneCodice(const QString& codice) const;
    // Condition of the option, "" when it restricts nothing.
    QString CondizioneOpzione(const OpzioneAiuto& opzione) const;
    // What a search text is matched against: the code (beginning with it), the description
    // (containing it), or both and the text columns of the list.
    enum class Ricerca { Tutto, Codice, Descrizione };
    // Rows that match a search text; "" for an empty text. Dashes are ignored in account codes.
    QString CondizioneRicerca(const QString& testo, const QStringList& colonne, Ricerca dove = Ricerca::Tutto) const;

    // The kind's rows under the option and the filter, joined with " AND ".
    QString CondizioneBase(const OpzioneAiuto& opzione, const QString& filtro) const;

    // Every column of the first row of the code.
    QString SqlDecodifica(const QString& codice, const OpzioneAiuto& opzione, const QString& filtro) const;
    // The list: the code columns, the description, then `colonne`, under the condition, sorted
    // by `ordine` (a column of the list; the code when empty) and then by the code; a block of
    // `limite` rows from `scarto`.
    QString SqlElenco(const QStringList& colonne, const QString& condizione, const QString& ordine, bool discendente,
                      int limite, int scarto) const;
    // The number of rows under the condition.
    QString SqlConteggio(const QString& condizione) const;

    // The code as the field shows it, from the values of the code columns ("40-01-0001").
    QString CodiceDaParti(const QStringList& parti) const;

private:
    QString espressioneCodice() const;
    QString ordinaCodice(bool discendente) const;

    const DefinizioneTipo& tipo_;
    db::TableDef tabella_;
};

} // namespace help
