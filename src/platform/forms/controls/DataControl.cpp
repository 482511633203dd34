/*
 * Hands a recordset to the bound grids through signals, and closes the cells being edited before
 * rows are written or read back. Saving goes from the cells to the recordset's submit, undoing
 * from the cells to its revert. Data errors travel the other way: from the recordset's signal to
 * the program's handler, then to a connected slot or a message box.
 */
#include "platform/forms/controls/DataControl.h"

#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QLabel>
#include <QMetaMethod>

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
    // Asked before anything changes, so a refusal leaves this control's pointer and connections as
    // they were.
    if (recordset_ && !recordset_->LasciaViste())
        vb::SollevaErrore(db::errore::AnnullataDaOggettoAssociato, Name());
    if (recordset_ && recordset_ != rs)
        disconnect(recordset_, nullptr, this, nullptr);
    recordset_ = rs;
    // Assigning the recordset already held skips the disconnect above; UniqueConnection then
    // prevents a second connection, which would report each error twice.
    if (rs)
        connect(rs, &db::RecordsetModel::ErroreDati, this, &DataControl::erroreDati, Qt::UniqueConnection);
    emit recordsetCambiato();
}

void DataControl::LegaGriglia(QObject* griglia, std::function<bool(bool)> chiudi)
{
    griglie_.lega(griglia, std::move(chiudi));
}

void DataControl::SciogliGriglia(QObject* griglia) { griglie_.sciogli(griglia); }

bool DataControl::chiudiCelle(bool tieni)
{
    // Every grid is asked, whatever another answered.
    bool chiuse = true;
    griglie_.chiedi([&](const std::function<bool(bool)>& chiudi) {
        // The call stands to the left of &&: with chiuse first, one refusal would skip the calls
        // that follow.
        chiuse = chiudi(tieni) && chiuse;
        return true;
    });
    return chiuse;
}

bool DataControl::UpdateRecord()
{
    // Cells close first so that submit sees what was typed. Without a recordset the answer is
    // true.
    if (!chiudiCelle(true))
        return false;
    return !recordset_ || recordset_->submit();
}

void DataControl::UpdateControls()
{
    chiudiCelle(false);
    if (recordset_)
        recordset_->revert();
}

void DataControl::erroreDati(long numero, const QString& descrizione)
{
    int risposta = 1;
    if (Error)
        Intercetta([&] { Error(int(numero), risposta); });
    if (risposta == 0)
        return;
    // With no slot connected nobody would show the error, so the message box is the last resort.
    if (isSignalConnected(QMetaMethod::fromSignal(&DataControl::erroreNonGestito)))
        emit erroreNonGestito(numero, descrizione);
    else
        MsgBox(descrizione, vbExclamation);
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
