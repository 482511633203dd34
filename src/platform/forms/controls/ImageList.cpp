/*
 * Keeps pictures and their keys in two parallel lists, where the same position in both describes
 * one entry. Every insertion, removal and clearing must therefore touch both lists. Callers see
 * 1-based indexes, which leaves 0 free to mean "not found".
 */
#include "platform/forms/controls/ImageList.h"

#include "platform/vb/ErroreVb.h"

#include <QFileInfo>

namespace forms {

ImageList::ImageList(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore)
{
}

int ImageList::Add(const QPixmap& immagine, const QString& chiave, std::optional<int> indice)
{
    // Several pictures may have no key, but a key in use is refused, whatever its case.
    if (!chiave.isEmpty() && IndexOf(chiave) > 0)
        vb::SollevaErrore(35602, Name());
    qsizetype posizione = immagini_.size();
    if (indice) {
        // One past the end is allowed: with 3 pictures, 4 appends and 5 raises. Inserting earlier
        // raises the index of the pictures that follow.
        if (*indice < 1 || *indice > immagini_.size() + 1)
            vb::SollevaErrore(35600, Name());
        posizione = *indice - 1;
    }
    immagini_.insert(posizione, immagine);
    chiavi_.insert(posizione, chiave);
    return int(posizione) + 1;
}

int ImageList::AddFile(const QString& percorso, const QString& chiave)
{
    if (!QFileInfo::exists(percorso))
        vb::SollevaErrore(53, Name());
    QPixmap p(percorso);
    if (p.isNull())
        vb::SollevaErrore(481, Name());
    // The key is checked only here, after loading; a duplicate raises 35602 and adds nothing.
    return Add(p, chiave);
}

void ImageList::Remove(int indice)
{
    if (indice < 1 || indice > Count())
        vb::SollevaErrore(35600, Name());
    // Later pictures move down by one index.
    immagini_.removeAt(indice - 1);
    chiavi_.removeAt(indice - 1);
}

void ImageList::Clear()
{
    immagini_.clear();
    chiavi_.clear();
}

QPixmap ImageList::Item(int indice) const
{
    if (indice < 1 || indice > Count())
        vb::SollevaErrore(35600, Name());
    return immagini_[indice - 1];
}

QPixmap ImageList::Item(const QString& chiave) const
{
    const int i = IndexOf(chiave);
    if (i == 0)
        vb::SollevaErrore(35601, Name());
    return immagini_[i - 1];
}

int ImageList::IndexOf(const QString& chiave) const
{
    // Linear search ignoring case. An empty key matches nothing, so pictures without a key are
    // reached by index only.
    for (qsizetype i = 0; i < chiavi_.size(); ++i)
        if (!chiave.isEmpty() && chiavi_[i].compare(chiave, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    return 0;
}

} // namespace forms
