#pragma once

#include "platform/forms/runtime/Control.h"

#include <QPixmap>
#include <QStringList>

namespace forms {

// The ImageList of the common controls: pictures kept by 1-based index and optional key,
// for toolbars and arrows. It has no window. Item(i) with an index outside 1..Count, or a
// key it does not hold, raises 35600 / 35601.
class ImageList : public Control {
    Q_OBJECT

public:
    ImageList(Form& form, const QString& nome, int indice, Control* contenitore);
    QString TypeName() const override { return QStringLiteral("ImageList"); }

    // Adds a picture at `indice` (1-based; none = at the end); answers its index.
    int Add(const QPixmap& immagine, const QString& chiave = {}, std::optional<int> indice = {});
    // Adds the picture of a file; 53 when missing, 481 when not a picture.
    int AddFile(const QString& percorso, const QString& chiave = {});
    void Remove(int indice);
    void Clear();
    int Count() const { return int(immagini_.size()); }
    QPixmap Item(int indice) const;
    QPixmap Item(const QString& chiave) const;
    int IndexOf(const QString& chiave) const;  // 0 when no such key
    int ImageWidth() const { return larghezza_; }
    int ImageHeight() const { return altezza_; }
    void setImageWidth(int px) { larghezza_ = px; }
    void setImageHeight(int px) { altezza_ = px; }

    bool Enabled() const override { nonSupportato(); }
    void setEnabled(bool) override { nonSupportato(); }

private:
    QList<QPixmap> immagini_;
    QStringList chiavi_;
    int larghezza_ = 16;
    int altezza_ = 16;
};

} // namespace forms
