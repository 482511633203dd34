#include "import/TestataCedente.h"

namespace TestataCedente {

void LeggiDatiTrasmissione(ContestoCaricamento&, const xml::XmlNode&)
{
}

void LeggiCedentePrestatore(ContestoCaricamento&, const xml::XmlNode&)
{
}

} // namespace TestataCedente
