/*
 * Supplies the pictures of toolbar buttons by button key and assigns them. Immagine looks for an
 * icon of the current Qt style first and falls back to a small drawn badge with a letter, so a key
 * gets a picture even when neither table lists it. Prepara fills an image list in the order of the
 * keys and then gives matching buttons the position of their key.
 */
#include "platform/engines/ImmaginiMotori.h"

#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/Toolbar.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStyle>

namespace motori {

namespace {

// Side in pixels of both the style icons and the drawn badges, so that the two kinds match within
// one image list.
constexpr int Lato = 16;

// Keys with a standard icon of the style.
const QHash<QString, QStyle::StandardPixmap>& standard()
{
    static const QHash<QString, QStyle::StandardPixmap> h{
        {QStringLiteral("Ricerca"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("Salva"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("Cancella"), QStyle::SP_TrashIcon},
        {QStringLiteral("Annulla"), QStyle::SP_DialogCancelButton},
        {QStringLiteral("Lista"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("ListaInd"), QStyle::SP_ArrowUp},
        {QStringLiteral("ListaAvanti"), QStyle::SP_ArrowDown},
        {QStringLiteral("Inizio"), QStyle::SP_MediaSkipBackward},
        {QStringLiteral("Precedente"), QStyle::SP_MediaSeekBackward},
        {QStringLiteral("Successivo"), QStyle::SP_MediaSeekForward},
        {QStringLiteral("Successiva"), QStyle::SP_MediaSeekForward},
        {QStringLiteral("Fine"), QStyle::SP_MediaSkipForward},
        {QStringLiteral("Chiudi"), QStyle::SP_DialogCloseButton},
        {QStringLiteral("Menu"), QStyle::SP_DesktopIcon},
        {QStringLiteral("Nuovo"), QStyle::SP_FileIcon},
        {QStringLiteral("Aggiorna"), QStyle::SP_BrowserReload},
        {QStringLiteral("Torna"), QStyle::SP_ArrowBack},
        {QStringLiteral("Seleziona"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("AzzSel"), QStyle::SP_DialogResetButton},
        {QStringLiteral("Allegati"), QStyle::SP_DirOpenIcon},
    };
    return h;
}

// Keys drawn as a letter, with the letter they show.
const QHash<QString, QString>& glifi()
{
    static const QHash<QString, QString> h{
        {QStringLiteral("Duplica"), QStringLiteral("D")},  {QStringLiteral("VarKey"), QStringLiteral("K")},
        {QStringLiteral("Punta"), QStringLiteral("*")},    {QStringLiteral("VaiA"), QStringLiteral(">")},
        {QStringLiteral("Trova"), QStringLiteral("?")},    {QStringLiteral("Stampa"), QStringLiteral("T")},
        {QStringLiteral("Dettaglio"), QStringLiteral("E")}, {QStringLiteral("DettPagam"), QStringLiteral("G")},
        {QStringLiteral("DettIva"), QStringLiteral("%")},  {QStringLiteral("AltriDati"), QStringLiteral("O")},
        {QStringLiteral("DeStampa"), QStringLiteral("N")}, {QStringLiteral("Contabil"), QStringLiteral("C")},
        {QStringLiteral("DeContab"), QStringLiteral("B")}, {QStringLiteral("Magaz"), QStringLiteral("W")},
        {QStringLiteral("Inserisci"), QStringLiteral("+")},
    };
    return h;
}

QPixmap glifo(const QString& lettera)
{
    // A new pixmap has undefined content, so it is cleared to transparent before painting;
    // otherwise the corners outside the rounded frame could show garbage.
    QPixmap p(Lato, Lato);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(40, 70, 140));
    g.setBrush(QColor(225, 232, 248));
    // The half-pixel offset centres the one-pixel outline on the pixel grid: the frame runs from
    // 0.5 to 15.5 and stays wholly inside the 16 pixels.
    g.drawRoundedRect(QRectF(0.5, 0.5, Lato - 1, Lato - 1), 3, 3);
    QFont f = g.font();
    f.setPixelSize(11);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(0, 0, Lato, Lato), Qt::AlignCenter, lettera);
    return p;
}

} // namespace

QPixmap ImmaginiMotori::Immagine(const QString& chiave)
{
    // The style is asked only when an application object exists. A style that has no picture for
    // the icon gives a null pixmap, and the key then goes on to the badge: "Salva" would show S.
    if (const auto it = standard().constFind(chiave); it != standard().constEnd() && qApp) {
        const QPixmap p = QApplication::style()->standardIcon(*it).pixmap(Lato, Lato);
        if (!p.isNull())
            return p;
    }
    // A key without an entry shows its own first letter in upper case, while a listed one shows
    // the table's: "Trova" gives "?".
    const QString lettera = glifi().value(chiave, chiave.left(1).toUpper());
    return glifo(lettera);
}

void ImmaginiMotori::Prepara(forms::Toolbar& barra, forms::ImageList& lista, const QStringList& chiavi)
{
    // A list that already holds pictures is left as it is, so its pictures must already follow the
    // order of the keys, since the numbers below rely on it.
    if (lista.Count() == 0)
        for (const QString& k : chiavi)
            lista.Add(Immagine(k));
    barra.setImageList(&lista);
    // Image numbers start at 1, hence the added one: the first key gets image 1. Keys are compared
    // exactly, several buttons with the same key all receive the picture, and a button whose key
    // is not listed keeps its image number.
    for (qsizetype i = 0; i < chiavi.size(); ++i)
        for (int b = 1; b <= barra.Buttons().Count(); ++b)
            if (barra.Buttons(b).Key() == chiavi[i])
                barra.Buttons(b).setImage(int(i) + 1);
}

} // namespace motori
