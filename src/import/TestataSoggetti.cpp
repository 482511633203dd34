#include "import/TestataSoggetti.h"

namespace TestataSoggetti {

void LeggiCessionarioCommittente(ContestoCaricamento&, const xml::XmlNode&)
{
}

void LeggiTerzoIntermediario(ContestoCaricamento&, const xml::XmlNode&)
{
}

void LeggiSoggettoEmittente(ContestoCaricamento&, const xml::XmlNode&)
{
}

void LeggiRappresentanteFiscale(ContestoCaricamento&, const xml::XmlNode&)
{
}

} // namespace TestataSoggetti
