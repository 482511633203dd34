#pragma once

#include "common/ParametriForm.h"
#include "platform/engines/PortaScrittura.h"
#include "platform/forms/runtime/Form.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

// The one base of the four detail editor forms: the launch members the opener sets before
// the load (ApriEditore), and the level it sets after.
class EditoreFattura : public forms::Form, public ParametriForm {
public:
    explicit EditoreFattura(const QString& nome) : forms::Form(nome) {}

    // The caller whose return routine the editor calls (ChiamanteEditori); empty when it is
    // gone, or when the opener dropped it because the load failed: then no callback.
    QPointer<forms::Form> ofrmChiamante;
    QString osXmlNumRif;
    QString osXmlAnno;
    QString osFornCodice;
    QString osFornDescr;
    QString osFattNum;
    QString osFattData;
    QString osKeySec;
    // Other-data viewer only.
    QString osFileXml;
    bool obAltreRit = false;
    // Told once a row editor's save is committed (DatiEditore::avvisoDopoSalvataggio).
    std::function<QString(const QString& tabella, const QList<std::pair<QString, QString>>& campi)>
        ofAvvisoDopoSalvataggio;

    // The read-write level, after the load (0 read only). An editor also hands it to its
    // engine and refreshes its row counter.
    virtual void ImpostaAbilRW(std::int16_t livello) { oiAbilRW = livello; }

protected:
    // The check at the write door of an editor that writes the invoice: while the editor holds the
    // invoice's lock, another station that took it (this program's server session lost meanwhile)
    // refuses the write, named, and the door turns the editor read only.
    motori::RifiutoScrittura controlloScrittura() const;
    // " (sola lettura)" in the caption, once.
    void segnaSolaLettura();

    bool bloccata_ = false;  // the editor holds the invoice's lock
};
