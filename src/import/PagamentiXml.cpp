#include "import/PagamentiXml.h"

namespace PagamentiXml {

void LeggiDatiPagamento(ContestoCaricamento&, const xml::XmlNode&)
{
}

void CercaBancaXml(ContestoCaricamento&)
{
}

} // namespace PagamentiXml
