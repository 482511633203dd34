#include "editors/RegistraEditori.h"

#include "editors/ApriEditore.h"
#include "editors/frmFEPassDett.h"

void RegistraEditoriFattura()
{
    RegistraEditore(TipoEditore::Righe, [] { return new frmFEPassDett; });
}
