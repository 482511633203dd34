#pragma once

#include "platform/vb/Variant.h"

#include <QHash>
#include <QString>
#include <exception>
#include <functional>
#include <vector>

namespace forms {
class DataGrid;
class Toolbar;
class PulsanteToolbar;
}

// What the four engines share besides the field binding: the Alt key of a toolbar button, the
// named options, the transaction level of an operation, the report of a failure.
namespace motori {

// The key of the first button of `barra` (toolbar order, whatever its visible or enabled
// state) whose tooltip starts with the bracketed letter of `keyCode`: "(R) Ricerca" is Alt+R,
// "(E - F10) ..." Alt+E, "(+)" and "(-)" the plus and minus keys of keypad and keyboard.
// "" when none.
QString TastoDaTooltip(forms::Toolbar& barra, int keyCode);

// An engine's grid: read-only (no add, delete, update), the whole current row highlighted,
// record selectors shown.
void PreparaGriglia(forms::DataGrid& griglia);

// Enabled of a button of the toolbar, when it has that key.
void Abilita(forms::Toolbar* barra, const QString& chiave, bool abilitato);

// The named options of an engine: "RisVid" reads 1.0 until set (never Empty or 0).
class ParametriMotore {
public:
    vb::Variant Leggi(const QString& nome) const;
    void Scrivi(const QString& nome, const vb::Variant& valore);
    double RisVid() const;

private:
    QHash<QString, vb::Variant> valori_;  // by lower-case name
};

// An error caught at an engine's boundary: its number and description, and where it comes from.
struct ErroreCatturato {
    long numero = 0;
    QString descrizione;
    QString sorgente;
    QString database;
    bool esitoIgnoto = false;  // a COMMIT left without answer: what it wrote may yet be stored (db::errore::EsitoIgnoto)
};
// `nomeCampo` names the field of a column as the form shows it ("" when it has none): a value the
// database refuses for a column (a Null, a text too long, an amount: db::errore::RifiutoDiColonna)
// is then said of that field.
ErroreCatturato DaEccezione(std::exception_ptr e, const std::function<QString(const QString& colonna)>& nomeCampo = {});
// The field bound to `colonna` as the user knows it (CampoLegato::NomeMostrato); "" when none is.
template <class Legame>
QString DescrizioneColonna(const std::vector<Legame>& legami, const QString& colonna)
{
    for (const Legame& l : legami)
        if (l.campo && l.campo->Colonne().contains(colonna, Qt::CaseInsensitive))
            return l.campo->NomeMostrato();
    return {};
}
// "Errore(n): description" shown (a lost connection once per action, forms::DiciUnaVoltaPerAzione).
void MostraErrore(const ErroreCatturato& e);

} // namespace motori
