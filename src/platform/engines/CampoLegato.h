#pragma once

#include "platform/forms/controls/TextBox.h"
#include "platform/vb/LetturaDigitata.h"
#include "platform/vb/Variant.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <optional>

namespace db {
class TableDef;
}

namespace motori {

// A numeric picture: -14.2 is signed, 14 integer digits, 2 decimals; 6.2; 4 (no decimals).
struct Picture {
    bool presente = false;
    bool segno = true;
    int interi = 0;
    int decimali = 0;
    // From a number (-14.2) or its text ("-14,2", "-14.2"); Empty, Null and 0 give none.
    static Picture Da(const vb::Variant& valore);
};

// A text box bound to one column of an engine's table, or to a composite of columns written
// "|" + separator + "|" + columns ("|-|GruppoFor|MastroFor|ContoFor"). It knows how the
// stored values are shown, how typed text is read back, and whether the box holds a change:
// a change is a parsed box value that differs from the stored one, found by comparison, so
// filling the box to show a record is never a change.
class CampoLegato {
public:
    enum class Genere { Testo, Intero, Decimale, Data, Composto };
    using Valori = QVector<vb::Variant>;  // one per column

    // Raises 3265 naming a column the table lacks, 5 for a malformed composite.
    CampoLegato(const QString& nome, forms::TextBox* casella, const db::TableDef& tabella);

    const QString& Nome() const { return nome_; }
    forms::TextBox* Casella() const { return casella_; }
    const QStringList& Colonne() const { return colonne_; }
    Genere genere() const { return genere_; }
    int TipoColonna(int i = 0) const { return tipi_.value(i); }
    // The field as the user knows it: the description given, else what the form tells of the box
    // (its tooltip: a card shows it for the field with the focus); "" when neither is.
    QString NomeMostrato() const;
    // The field in messages that must name one: NomeMostrato, else the column's name.
    QString Descrizione() const;

    // Settings of the binding.
    QString descrizione;
    Picture picture;
    QString maschera;                              // display mask of numbers; a fraction shows two decimals at least
    QString formatoData = QStringLiteral("dd/mm/yyyy");
    QString osFormato;                             // display format override, "" = default
    std::int16_t oiKeyFisso = 0;                   // 2 = held fixed by navigation

    // Display and edit forms of values.
    QString TestoMostrato(const Valori& v) const;
    QString TestoModifica(const Valori& v) const;
    // The values of a typed text; nothing when it does not read, and then why in `motivo`.
    std::optional<Valori> Leggi(const QString& testo, QString* motivo = nullptr) const;
    static bool Uguali(const vb::Variant& a, const vb::Variant& b);

    // With the box.
    const Valori& Memorizzati() const { return memorizzati_; }
    void Mostra(const Valori& memorizzati);  // stored values, the box in display form
    // The stored values read again after another writer changed the record: a box the user
    // changed keeps what was typed (a change against them), any other shows them.
    void Rileggi(const Valori& memorizzati);
    void Svuota();                           // every stored value Null, the box ""
    std::optional<Valori> ValoriCasella() const;
    // The box holds text that differs from the stored values (invalid text counts).
    bool Modificato() const;
    bool ColonnaModificata(int i) const;
    // Focus in: numbers and account codes go to their edit form.
    void EntraModifica();
    // Focus out: invalid = error colour; valid = display form and normal colour. Answers validity.
    bool EsciModifica(long coloreErrore, long coloreSfondo);
    bool Valido() const { return ValoriCasella().has_value(); }
    // The message refusing what the box holds: "Valore non valido: " + the description, and why;
    // "" when it reads.
    QString Rifiuto() const;

private:
    vb::LetturaDigitata leggiSemplice(const QString& testo, int colonna) const;
    QString fuoriPicture(const vb::Variant& numero) const;
    QString mostraSemplice(const vb::Variant& v, bool modifica) const;

    QString nome_;
    QPointer<forms::TextBox> casella_;
    QStringList colonne_;
    QVector<int> tipi_;
    QVector<long> dimensioni_;
    QVector<int> decimali_;   // of the columns' numbers (db::Field::Decimals)
    QVector<bool> soloData_;  // date columns without the time of day
    QString separatore_;
    Genere genere_ = Genere::Testo;
    Valori memorizzati_;
};

} // namespace motori
