/*
 * Ties four invoice editor kinds to functions that each build the matching form with new, so every
 * call of such a function yields a fresh form.
 */
#include "editors/RegistraEditori.h"

#include "editors/ApriEditore.h"
#include "editors/frmFEPassDatiGen.h"
#include "editors/frmFEPassDett.h"
#include "editors/frmFEPassIva.h"
#include "editors/frmFEPassPagam.h"

void RegistraEditoriFattura()
{
    RegistraEditore(TipoEditore::Righe, [] { return new frmFEPassDett; });
    RegistraEditore(TipoEditore::Pagamenti, [] { return new frmFEPassPagam; });
    RegistraEditore(TipoEditore::RiepilogoIva, [] { return new frmFEPassIva; });
    RegistraEditore(TipoEditore::AltriDati, [] { return new frmFEPassDatiGen; });
}
