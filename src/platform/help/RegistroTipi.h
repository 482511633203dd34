#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace help {

// How a kind reads the option of a lookup or a decoding.
enum class UsoOpzione {
    Nessuno,          // the option plays no part
    TipoConto,        // the kind of account: "1" general, "2" suppliers, "3" customers; "0",
                      // "-4" and "x..." (the e-mail lookup) any; "g0", "c3", "-2" ... see TipoConto()
    GruppoDelMastro,  // the group's field (or code) of a ledger
};

// What a field kind ("Conto", "Iva" ...) looks up: its table, how its code and description are
// held, the columns its list shows by default and the rows of the table that belong to it.
struct DefinizioneTipo {
    QString nome;
    QString titolo;  // what the lookup window's caption calls the list
    QString tabella;
    // The code: one column, or the three parts group, ledger, account of an account code.
    QStringList colonneCodice;
    QString colonnaDescrizione;
    // Further columns of the list when neither the caller nor the user names any.
    QStringList colonnePredefinite;
    // The rows of the table that are of this kind (our own SQL; empty = every row).
    QString condizioneFissa;
    UsoOpzione opzione = UsoOpzione::Nessuno;

    bool CodiceConto() const { return colonneCodice.size() == 3; }
};

namespace RegistroTipi {

// The kind of that name, compared without regard to case; nullptr for a kind we do not know.
const DefinizioneTipo* Trova(const QString& nome);
const QVector<DefinizioneTipo>& Tutti();

// The account kind ("1", "2", "3") an account option selects, "" for any account. A leading
// "x" (the e-mail lookup) and "-4" mean any; "-n" means n; a letter "g", "c" or "f" before a
// digit is the kind the user is steered to, the digit the kind allowed ("g0" any account).
QString TipoConto(const QString& opzione);

} // namespace RegistroTipi

} // namespace help
