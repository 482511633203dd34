#pragma once

#include "common/frmMsgCom.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QString>
#include <exception>
#include <new>

// The run-time error of an exception caught at a handler's edge: its own number and text, 7
// for memory, 51 for anything else.
inline vb::ErroreVb ComeErroreVb(const std::exception& e)
{
    return vb::ErroreDaEccezione(e);
}

// The program's standard error box for an error that reached the edge of an event handler,
// timer tick or engine hook; the program and the test kit make it the runtime's error handler,
// so the runtime's trap and Intercetta show errors alike.
inline void MostraEccezione(const std::exception& e) { frmMsgCom::MsgErrfrm(ComeErroreVb(e)); }

// Runs a piece of code under the runtime's trap (forms::Intercetta): whatever it raises shows
// in the error box.
using forms::Intercetta;
