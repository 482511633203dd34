#pragma once

#include "platform/vb/Variant.h"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

namespace help {
class AiutoDecod;
class FormAiuto;
class OggettoAusiliario;
}
namespace menu {
class MenuClient;
}
class scMenuComandiClie;
class scZubUtilPrg;

// The single objects of the run that the start-up creates and the close releases: the menu
// link (ggMenuComandiClie) with the menu client it owns, the owner of the help object
// (ggZubUtilPrg) and the auxiliary object (ggOggettoAusiliario). The client stays alive until the
// process ends, so that a call after the release answers "menu not there" (error 5) instead
// of reaching a deleted object; ggMenuClient (Parametri.h) points to it.
namespace OggettiProgramma {

// The link of the run, nullptr before the start-up made it and after the release.
scMenuComandiClie* MenuComandiClie();
// Makes the link over `client` (the real menu's or a test's fake, which stays the caller's
// when `proprio` is false) and points ggMenuClient to it.
scMenuComandiClie& CreaCollegamento(menu::MenuClient* client, bool proprio);

// The auxiliary object, created on first use.
help::OggettoAusiliario& OggettoAusiliario();
// The owner of the help object, made by the start-up (nullptr before).
scZubUtilPrg& CreaZubUtilPrg();
scZubUtilPrg* ZubUtilPrg();
// The help object (ggZubAiuto) and its form (ggFormAiuto); nullptr before the start-up made them.
help::AiutoDecod* ZubAiuto();
help::FormAiuto* FormAiuto();

// The release at the end of the run, every step ignoring its errors: the DAO handle and the
// databases of the run, the menu (Disconnetti) and the menu link.
void RilasciaOggetti();
// When `flag` is not 0, the program's release (RilasciaOggetti); errors ignored.
void RilasciaSeRichiesto(std::int16_t flag);
// The opening of the databases gave up: releases when `flag` is not 0; answers Empty.
vb::Variant TerminaConnessioni(std::int16_t flag);

// Forgets the objects of an earlier run (tests); the owned client is deleted.
void Azzera();

} // namespace OggettiProgramma
