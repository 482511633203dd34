/*
 * Shows a raised, framed label holding the caption, and passes a new recordset or a refresh
 * request on as a signal.
 */
#include "platform/forms/DataControl.h"

#include "platform/db/RecordsetModel.h"

#include <QLabel>

namespace forms {

DataControl::DataControl(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), etichetta_(new QLabel)
{
    etichetta_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    etichetta_->setTextFormat(Qt::PlainText);
    impostaWidget(etichetta_);
}

void DataControl::setRecordset(db::RecordsetModel* rs)
{
    // Stored before the signal, which goes out even when the same pointer is set again.
    recordset_ = rs;
    emit recordsetCambiato();
}

QString DataControl::Caption() const { return etichetta_->text(); }
void DataControl::setCaption(const QString& c) { etichetta_->setText(c); }

void DataControl::Refresh() { emit aggiornato(); }

void DataControl::applicaDisegno(const Disegno& d)
{
    Control::applicaDisegno(d);
    setCaption(d.Caption);
}

} // namespace forms
