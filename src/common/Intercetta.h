#pragma once

#include "common/frmMsgCom.h"
#include "platform/vb/ErroreVb.h"

#include <QString>
#include <exception>
#include <new>

// The edge of every event handler, timer tick and engine hook: runs `f` and shows whatever
// it raised in the standard error box, so that no error escapes into the event loop.
inline void MostraEccezione(const std::exception& e)
{
    if (const auto* errore = dynamic_cast<const vb::ErroreVb*>(&e))
        frmMsgCom::MsgErrfrm(*errore);
    else if (dynamic_cast<const std::bad_alloc*>(&e))
        frmMsgCom::MsgErrfrm(vb::ErroreVb(7, vb::DescrizioneErrore(7)));
    else
        frmMsgCom::MsgErrfrm(vb::ErroreVb(51, QString::fromLocal8Bit(e.what())));
}

template <class F>
void Intercetta(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        MostraEccezione(e);
    }
}
