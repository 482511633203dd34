/*
 * Hands out nodes that share ownership of the list's document.
 */
#include "platform/xml/XmlNodeList.h"

namespace xml {

XmlNode XmlNodeList::item(long indice) const
{
    if (indice < 0 || indice >= length())
        return XmlNode();
    // The range check keeps -1 from becoming a huge index.
    return XmlNode(doc_, nodi_[std::size_t(indice)]);
}

} // namespace xml
