#pragma once

// The decodings' lookup object over the open company, made the program-wide one as the
// program's start does it (white background, red errors, small images, Italian dates). Only
// for tests that link the common services.
#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClient.h"

namespace testkit {

inline void ImpostaAiutoDitta(help::AiutoDecod& aiuto, menu::MenuClient* menu, const QString& idDb)
{
    forms::Form* principale = nullptr;
    help::OggettoAusiliario* aux = nullptr;
    db::ConnessioneDb* conn = &ConnessioneDitta::ggConnessioneDb();
    QString id = idDb;
    db::Database dao(idDb);
    long sfondo = 0xFFFFFF;
    long errore = 255;
    QString immagini = QStringLiteral("p");
    QString formato = QStringLiteral("dd/mm/yyyy");
    aiuto.Inizializza(principale, menu, aux, conn, id, dao, sfondo, errore, immagini, formato);
    RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
    RicercheAiuto::ImpostazioniCorrenti().ggZubAiuto = &aiuto;
}

} // namespace testkit
