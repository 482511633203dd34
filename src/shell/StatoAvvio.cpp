/*
 * Holds the run's single start-up state, built on first use.
 */
#include "shell/StatoAvvio.h"

StatoAvvio& StatoAvvio::Programma()
{
    static StatoAvvio stato;
    return stato;
}
