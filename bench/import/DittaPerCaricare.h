#pragma once

#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/menu/MenuClientFinto.h"
#include "shell/Parametri.h"

#include <QString>

// The company `ditta` opened as the program's for a load of received files, with the menu
// stand-in `menu` (which must outlive the load) giving the purchases' account a load reads.
inline void ApriDittaPerCaricare(menu::MenuClientFinto& menu, const QString& ditta)
{
    menu.ImpostaParametro(QStringLiteral("CauCon.GruppoAcq"), QStringLiteral("60"));
    menu.ImpostaParametro(QStringLiteral("CauCon.MastroAcq"), QStringLiteral("01"));
    menu.ImpostaParametro(QStringLiteral("CauCon.ContoAcq"), QStringLiteral("0001"));
    ggMenuClient = &menu;
    ConnessioneDitta::IdDb() = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
}
