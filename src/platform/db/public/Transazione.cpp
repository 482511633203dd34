#include "platform/db/public/Transazione.h"

#include "platform/db/core/Registro.h"

namespace db {

void Transazione::Avvia() { interno::Registro::istanza().avvia(); }
void Transazione::Consolida() { interno::Registro::istanza().consolida(); }
void Transazione::Ripristina() { interno::Registro::istanza().ripristina(); }
int Transazione::Livello() { return interno::Registro::istanza().livello(); }

} // namespace db
