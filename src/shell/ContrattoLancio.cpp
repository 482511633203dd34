/*
 * Both defaults raise 438 with their own name until a form overrides them.
 */
#include "shell/ContrattoLancio.h"

#include "platform/vb/ErroreVb.h"

void ContrattoLancio::AttivatoDaAltri() { vb::SollevaErrore(438, QStringLiteral("AttivatoDaAltri")); }

void ContrattoLancio::MenuFrm() { vb::SollevaErrore(438, QStringLiteral("MenuFrm")); }
