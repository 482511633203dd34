#pragma once

// The record card of received invoices as the tests drive it. Header only: for tests that link
// the register.
#include "register/frmFEPassTest.h"
#include "support/TestKit.h"

#include <QString>

namespace testkit {

// The key of the invoice `anno`/`numero` in the card's boxes and "Ricerca": the invoice shows.
inline void MostraFattura(frmFEPassTest& scheda, int anno, int numero)
{
    scheda.txt(20).setText(QString::number(anno));
    scheda.txt(10).setText(QString::number(numero));
    scheda.ButtonComando(QStringLiteral("Ricerca"));
    eseguiEventi();
}

} // namespace testkit
