/*
 * Keeps one shared set of routine entries, created at first use.
 */
#include "register/EntrateRegistro.h"

EntrateRegistro& EntrateRegistro::Programma()
{
    static EntrateRegistro entrate;
    return entrate;
}
