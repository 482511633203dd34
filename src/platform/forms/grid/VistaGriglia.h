#pragma once

#include <QTableView>

namespace forms {

class DataGrid;
class EditoriCelle;

// The view: Delete removes the rows chosen with the record selectors when AllowDelete is on.
class VistaGriglia : public QTableView {
public:
    explicit VistaGriglia(DataGrid& g);

    // The gate (DataGrid::LasciaCella): the open cell's text handed to the model and the editor
    // closed; false, with the message and the editor left open, when the text is refused.
    bool lascia();

    // The open cell closed, its text dropped (the user's "Annulla").
    void abbandona();

    // An open cell holds a text its column cannot take.
    bool cellaRifiutata() const;

    bool cellaCambiata() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

    // The cell's own ways out (Tab, Enter) pass the gate; Esc drops what was typed.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

    // Whatever closes an editor, a text its column cannot take is never written.
    void commitData(QWidget* editor) override;

private:
    // Qt's close moves the focus and may move the cursor before it lets the editor go: by then
    // the gate no longer counts it as open.
    void chiudi(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);

    DataGrid& g_;
    EditoriCelle* editori_;
};

} // namespace forms
