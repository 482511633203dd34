#pragma once

#include "platform/xml/XmlNode.h"

#include <iterator>
#include <memory>
#include <vector>

namespace xml {

// An ordered list of nodes (child nodes, search results, attributes), taken when it is
// asked for: later changes of the document do not show in it.
class XmlNodeList {
public:
    XmlNodeList() = default;

    long length() const { return long(nodi_.size()); }
    // 0-based; a position outside the list gives the null node.
    XmlNode item(long indice) const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = XmlNode;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = XmlNode;

        const_iterator(const XmlNodeList* lista, long i) : lista_(lista), i_(i) {}
        XmlNode operator*() const { return lista_->item(i_); }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { auto t = *this; ++i_; return t; }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const XmlNodeList* lista_;
        long i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, length()}; }

private:
    XmlNodeList(std::shared_ptr<detail::Documento> doc, std::vector<_xmlNode*> nodi)
        : doc_(std::move(doc)), nodi_(std::move(nodi)) {}

    std::shared_ptr<detail::Documento> doc_;
    std::vector<_xmlNode*> nodi_;

    friend class XmlNode;
};

} // namespace xml
