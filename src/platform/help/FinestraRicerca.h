#pragma once

#include "platform/forms/runtime/Form.h"

#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QString>
#include <functional>


namespace forms {
class CommandButton;
class Label;
class TextBox;
}

namespace help {

class ModelloRicerca;

// The lookup list: a search box over a table of the kind's rows. Typing in the box searches
// (code beginning with the text, descriptions and text columns containing it); a click on a
// header sorts by that column (again: the other way); the arrows, Page Up/Down and
// Ctrl+Home/End move the current row from the box or the table; Enter or a double click
// chooses the current row, Esc leaves. Shown modally over the calling form.
class FinestraRicerca : public forms::Form {
    Q_OBJECT

public:
    // Where the article's picture stands beside the list: "A" above, "B" below, "S" left,
    // anything else right; `spazio` twips wide (or high).
    struct Immagine {
        bool mostra = false;
        QString dove;
        int spazio = 0;
        bool dimensioniReali = false;
        // The picture's file for a code, "" when there is none.
        std::function<QString(const QString& codice)> percorso;
    };

    // The model (read already) becomes the window's. `testoRicerca` starts the search box
    // (no search is run for it: the model holds it already); `codiceIniziale` positions the
    // list on that code when it is there.
    FinestraRicerca(const QString& titolo, ModelloRicerca* modello, const QString& codiceIniziale,
                    long coloreRicerca, Immagine immagine);

    // Places the window over the form (centred on it, inside the screen).
    void PosizionaSopra(forms::Form* sopra);

    // The outcome once the modal show returns.
    bool Scelto() const { return scelto_; }
    int RigaScelta() const { return rigaScelta_; }
    int ColonnaScelta() const { return colonnaScelta_; }
    ModelloRicerca& Modello() const { return *modello_; }

    // The controls, for the key handling and the tests.
    forms::TextBox* txtCerca = nullptr;
    forms::Label* lblCerca = nullptr;
    forms::Label* lblRighe = nullptr;
    forms::CommandButton* cmdOk = nullptr;
    forms::CommandButton* cmdAnnulla = nullptr;
    QTableView* Elenco() const;

    // Chooses the current row (nothing when the list is empty) / leaves without a choice.
    void Scegli();
    void Annulla();

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void txtCerca_Change();
    void txtCerca_KeyDown(int& KeyCode, int Shift);
    bool muovi(int codiceTasto, int shift);
    void vaiARiga(int riga);
    void aggiornaStato();
    void aggiornaImmagine();
    void erroreLettura(long numero, const QString& descrizione);

    ModelloRicerca* modello_;
    QPointer<QTableView> elenco_;
    QPointer<QLabel> immagineWidget_;
    Immagine immagine_;
    bool scelto_ = false;
    int rigaScelta_ = -1;
    int colonnaScelta_ = 0;
    QString errore_;
};

} // namespace help
