/*
 * Shows the rows of a ModelloRicerca in a window with a search box, a sortable table, a row count
 * and, on request, a picture for the current row. Typing in the box changes the model's search and
 * returns to the first row, and a change of the current cell refreshes the picture. Choosing and
 * cancelling record the outcome and hide the window, so the code that showed it modally can read
 * the choice before unloading it. The layout is worked out in twips, and only the plain Qt widgets
 * need it turned into pixels.
 */
#include "platform/help/FinestraRicerca.h"

#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Image.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/CodiciTasto.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/help/ModelloRicerca.h"
#include "platform/vb/ErroreVb.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTableView>
#include <algorithm>

namespace help {

namespace {

// These sizes are in twips; at 96 dpi they are 8, 21, 81 and 25 pixels.
constexpr int Margine = 120;
constexpr int AltezzaRiga = 315;
constexpr int LarghezzaPulsante = 1215;
constexpr int AltezzaPulsante = 375;

} // namespace

FinestraRicerca::FinestraRicerca(const QString& titolo, ModelloRicerca* modello, const QString& codiceIniziale,
                                 long coloreRicerca, Immagine immagine)
    : forms::Form(QStringLiteral("frmRicerca")), modello_(modello), immagine_(std::move(immagine))
{
    setCaption(titolo);
    setBorderStyle(forms::vbSizable);
    setMinButton(false);
    setKeyPreview(false);
    const bool sopraSotto = immagine_.dove == QLatin1String("A") || immagine_.dove == QLatin1String("B");
    // The window grows by the picture's room, so the list gives up only the margin between them:
    // 1500 twips at the side make the width 11100 and leave the height at 6600.
    setWidth(9600 + (immagine_.mostra && !sopraSotto ? immagine_.spazio : 0));
    setHeight(6600 + (immagine_.mostra && sopraSotto ? immagine_.spazio : 0));

    lblCerca = Aggiungi<forms::Label>(QStringLiteral("lblCerca"), {Margine, Margine + 45, 795, AltezzaRiga, QStringLiteral("Cerca:")});
    txtCerca = Aggiungi<forms::TextBox>(QStringLiteral("txtCerca"), {Margine + 840, Margine, 4000, AltezzaRiga, QString(), 0});
    lblRighe = Aggiungi<forms::Label>(QStringLiteral("lblRighe"), {Margine, 0, 4000, AltezzaRiga, QString()});
    cmdOk = Aggiungi<forms::CommandButton>(QStringLiteral("cmdOk"), {0, 0, LarghezzaPulsante, AltezzaPulsante, QStringLiteral("&Ok"), 1});
    cmdAnnulla = Aggiungi<forms::CommandButton>(QStringLiteral("cmdAnnulla"), {0, 0, LarghezzaPulsante, AltezzaPulsante, QStringLiteral("&Annulla"), 2});
    // Enter and Esc press these two buttons while the search box has the focus; on the list
    // eventFilter handles both keys.
    cmdOk->setDefault(true);
    cmdAnnulla->setCancel(true);
    txtCerca->setBackColor(coloreRicerca);
    // Filled before the Change handler is attached below, so the opening text does not start a
    // second search.
    txtCerca->setText(modello_->Ricerca());

    elenco_ = new QTableView(finestra());
    elenco_->setObjectName(QStringLiteral("grdElenco"));
    // setModel does not take ownership, so the model is made a child of the table and is destroyed
    // with it.
    modello_->setParent(elenco_);
    elenco_->setModel(modello_);
    elenco_->setSelectionBehavior(QAbstractItemView::SelectRows);
    elenco_->setSelectionMode(QAbstractItemView::SingleSelection);
    elenco_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    elenco_->setAlternatingRowColors(true);
    elenco_->setWordWrap(false);
    elenco_->verticalHeader()->hide();
    elenco_->verticalHeader()->setDefaultSectionSize(forms::PixelDaTwipsY(285));
    elenco_->horizontalHeader()->setHighlightSections(false);
    elenco_->horizontalHeader()->setStretchLastSection(true);
    elenco_->horizontalHeader()->setSortIndicatorShown(true);
    elenco_->horizontalHeader()->setSectionsClickable(true);
    // Set before sortIndicatorChanged is connected, so showing the opening order does not sort the
    // model again.
    elenco_->horizontalHeader()->setSortIndicator(modello_->ColonnaOrdine(),
                                                   modello_->Discendente() ? Qt::DescendingOrder : Qt::AscendingOrder);
    elenco_->installEventFilter(this);
    elenco_->viewport()->installEventFilter(this);

    if (immagine_.mostra) {
        immagineWidget_ = new QLabel(finestra());
        immagineWidget_->setObjectName(QStringLiteral("imgArticolo"));
        immagineWidget_->setAlignment(Qt::AlignCenter);
        immagineWidget_->setFrameShape(QFrame::StyledPanel);
    }

    // The header sorts through the model; the sort restarts the list from its first row.
    connect(elenco_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int colonna, Qt::SortOrder ordine) {
                modello_->sort(colonna, ordine);
                vaiARiga(0);
                aggiornaStato();
            });
    // setModel gives the table a new selection model, so this connection has to come after it.
    connect(elenco_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { aggiornaImmagine(); });
    connect(elenco_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) {
            elenco_->setCurrentIndex(i);
            Scegli();
        }
    });
    connect(modello_, &ModelloRicerca::ErroreLettura, this, &FinestraRicerca::erroreLettura);

    txtCerca->eventi().Change = [this](int) { txtCerca_Change(); };
    txtCerca->eventi().KeyDown = [this](int, int& k, int s) { txtCerca_KeyDown(k, s); };
    cmdOk->eventi().Click = [this](int) { Scegli(); };
    cmdAnnulla->eventi().Click = [this](int) { Annulla(); };

    elenco_->resizeColumnsToContents();
    // Columns fit their contents plus 12 pixels, up to this cap, which is 267 pixels at 96 dpi;
    // one long text cannot push the others out of sight.
    const int massima = forms::PixelDaTwipsX(4000);
    for (int c = 0; c < modello_->columnCount(); ++c)
        elenco_->setColumnWidth(c, std::min(elenco_->columnWidth(c) + 12, massima));

    // The list opens on the field's code if the model finds it, otherwise on the first row; with
    // no rows vaiARiga leaves nothing current.
    const int riga = modello_->RigaDelCodice(codiceIniziale);
    vaiARiga(riga >= 0 ? riga : 0);
    aggiornaStato();
}

QTableView* FinestraRicerca::Elenco() const
{
    return elenco_;
}

void FinestraRicerca::PosizionaSopra(forms::Form* sopra)
{
    // The window is centred on the screen unless there is a visible form to centre it over: on a
    // screen 28800 twips wide, a window of 9600 starts at 9600.
    int left = (forms::Screen::Width() - Width()) / 2;
    int top = (forms::Screen::Height() - Height()) / 2;
    if (sopra && sopra->Visible()) {
        left = sopra->Left() + (sopra->Width() - Width()) / 2;
        top = sopra->Top() + (sopra->Height() - Height()) / 2;
    }
    // std::clamp needs an upper bound not below the lower one, hence the inner max; a window wider
    // than the screen starts at 0.
    left = std::clamp(left, 0, std::max(0, forms::Screen::Width() - Width()));
    top = std::clamp(top, 0, std::max(0, forms::Screen::Height() - Height()));
    Move(left, top);
}

void FinestraRicerca::Scegli()
{
    const QModelIndex i = elenco_ ? elenco_->currentIndex() : QModelIndex();
    // With no current row, as in an empty list, Ok does nothing and the window stays open.
    if (!i.isValid())
        return;
    // The outcome is stored before Hide, since hiding lets the modal caller go on and read it.
    scelto_ = true;
    rigaScelta_ = i.row();
    colonnaScelta_ = i.column();
    Hide();
}

void FinestraRicerca::Annulla()
{
    scelto_ = false;
    Hide();
}

void FinestraRicerca::Form_Load()
{
    // The whole text is selected, so the first key typed replaces it.
    txtCerca->setSelStart(0);
    txtCerca->setSelLength(txtCerca->Text().size());
}

void FinestraRicerca::Form_Resize()
{
    const int w = ScaleWidth();
    const int h = ScaleHeight();
    lblCerca->Move(Margine, Margine + 45);
    // The minimum widths in this method keep a very small window from giving negative sizes.
    txtCerca->Move(Margine + 840, Margine, std::max(600, w - 2 * Margine - 840), AltezzaRiga);

    // The list fills the room between the search row and the buttons, less the picture's side.
    int left = Margine;
    int top = Margine + AltezzaRiga + Margine;
    int right = w - Margine;
    int bottom = h - 2 * Margine - AltezzaPulsante;
    if (immagineWidget_) {
        const int s = immagine_.spazio;
        // The picture starts from the list's full area; each case then gives it a strip and takes
        // that strip plus a margin from the list. With "A" and 1500 the picture stays at 555, and
        // the list's top moves from 555 to 2175.
        int il = left, it = top, iw = s, ih = bottom - top;
        if (immagine_.dove == QLatin1String("A")) {
            iw = right - left;
            ih = s;
            top += s + Margine;
        } else if (immagine_.dove == QLatin1String("B")) {
            iw = right - left;
            ih = s;
            // The list's bottom is raised first, because the picture's top is measured from it.
            bottom -= s + Margine;
            it = bottom + Margine;
        } else if (immagine_.dove == QLatin1String("S")) {
            left += s + Margine;
        } else {
            // The right side also serves an empty or unknown position.
            right -= s + Margine;
            il = right + Margine;
        }
        immagineWidget_->setGeometry(forms::PixelDaTwipsX(il), forms::PixelDaTwipsY(it),
                                     forms::PixelDaTwipsX(std::max(0, iw)), forms::PixelDaTwipsY(std::max(0, ih)));
    }
    if (elenco_)
        elenco_->setGeometry(forms::PixelDaTwipsX(left), forms::PixelDaTwipsY(top),
                             forms::PixelDaTwipsX(std::max(600, right - left)),
                             forms::PixelDaTwipsY(std::max(600, bottom - top)));

    const int topPulsanti = h - Margine - AltezzaPulsante;
    lblRighe->Move(Margine, topPulsanti + 60, std::max(600, w - 4 * Margine - 2 * LarghezzaPulsante), AltezzaRiga);
    cmdAnnulla->Move(w - Margine - LarghezzaPulsante, topPulsanti);
    // For a width of 9600 Annulla starts at 8265 and Ok at 6930; Ok ends at 8145, one margin
    // before Annulla.
    cmdOk->Move(w - 2 * (Margine + LarghezzaPulsante), topPulsanti);
    // The picture is scaled to its label, so it is drawn again once the label has its new size.
    aggiornaImmagine();
}

void FinestraRicerca::Form_QueryUnload(int& Cancel, int UnloadMode)
{
    // The window's close box leaves the list without a choice.
    (void)Cancel;
    // Limited to the close box, so an Unload from code after a choice does not erase it.
    if (UnloadMode == forms::vbFormControlMenu)
        scelto_ = false;
}

bool FinestraRicerca::eventFilter(QObject* o, QEvent* e)
{
    // Only keys pressed on the list are taken here; those of the search box arrive through
    // txtCerca_KeyDown. Returning true keeps the table from handling the key as well.
    if (elenco_ && o == elenco_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Scegli();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            Annulla();
            return true;
        }
        // Typing on the list goes on in the search box.
        const QString t = k->text();
        // Combinations with Ctrl or Alt stay with the table, as do keys that give no printable
        // text, such as the arrows.
        if (!t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            txtCerca->SetFocus();
            // The caret goes to the end first, so the letter is added to the text: "ros" and "s"
            // give "ross".
            txtCerca->setSelStart(txtCerca->Text().size());
            txtCerca->setSelText(t);
            return true;
        }
    }
    return forms::Form::eventFilter(o, e);
}

void FinestraRicerca::txtCerca_Change()
{
    // Text equal to the model's search needs no reading, and returning here keeps the current row.
    if (!modello_ || txtCerca->Text() == modello_->Ricerca())
        return;
    // The old message goes before the new attempt; otherwise it would keep hiding the row count
    // after a search that works.
    errore_.clear();
    try {
        modello_->ImpostaRicerca(txtCerca->Text());
    } catch (const vb::ErroreVb& e) {
        // The error becomes text for the status label, because an exception must not leave an
        // event handler through Qt's event loop.
        errore_ = QStringLiteral("Errore(") + QString::number(e.numero()) + QStringLiteral("): ") + e.descrizione();
    }
    vaiARiga(0);
    aggiornaStato();
}

void FinestraRicerca::txtCerca_KeyDown(int& KeyCode, int Shift)
{
    // Code 0 tells the text box that the key has been used. Home and End without Ctrl are not
    // taken by muovi, so they still move the caret in the text.
    if (muovi(KeyCode, Shift))
        KeyCode = 0;
}

bool FinestraRicerca::muovi(int codiceTasto, int shift)
{
    // With no rows there is nowhere to go, and the final clamp would get an upper bound of -1.
    if (!elenco_ || modello_->rowCount() == 0)
        return false;
    const int corrente = std::max(0, elenco_->currentIndex().row());
    // A page is the rows that fit less one, so one row stays in sight: 380 pixels with rows of 19
    // give 20 - 1 = 19. The inner max avoids a division by zero, the outer one makes a page move
    // at least one row.
    const int pagina = std::max(1, elenco_->viewport()->height() / std::max(1, elenco_->verticalHeader()->defaultSectionSize()) - 1);
    const bool ctrl = (shift & forms::vbCtrlMask) != 0;
    int riga = corrente;
    switch (codiceTasto) {
    case forms::vbKeyUp:
        riga = corrente - 1;
        break;
    case forms::vbKeyDown:
        riga = corrente + 1;
        break;
    case forms::vbKeyPageUp:
        riga = corrente - pagina;
        break;
    case forms::vbKeyPageDown:
        riga = corrente + pagina;
        break;
    case forms::vbKeyHome:
        if (!ctrl)
            return false;
        riga = 0;
        break;
    case forms::vbKeyEnd:
        if (!ctrl)
            return false;
        // The model hands out its rows in portions, so all of them are fetched before the last one
        // can be known.
        while (modello_->canFetchMore({}))
            modello_->fetchMore({});
        riga = modello_->rowCount() - 1;
        break;
    default:
        return false;
    }
    // A move beyond the rows loaded so far fetches more until the target exists or the model has
    // no more to give.
    while (riga >= modello_->rowCount() && modello_->canFetchMore({}))
        modello_->fetchMore({});
    // A target outside the list stops at its edge: Up on row 0 asks for -1 and stays on 0. The key
    // still counts as used.
    vaiARiga(std::clamp(riga, 0, modello_->rowCount() - 1));
    return true;
}

void FinestraRicerca::vaiARiga(int riga)
{
    if (!elenco_)
        return;
    if (riga < 0 || riga >= modello_->rowCount()) {
        // An invalid index leaves no current row, so Scegli has nothing to take.
        elenco_->setCurrentIndex({});
        return;
    }
    // With nothing current the column is -1, and column 0 is used in its place.
    const int colonna = std::max(0, elenco_->currentIndex().column());
    elenco_->setCurrentIndex(modello_->index(riga, colonna));
    elenco_->selectRow(riga);
    elenco_->scrollTo(modello_->index(riga, colonna));
}

void FinestraRicerca::aggiornaStato()
{
    // An error takes the place of the count until the next search clears it, even if the list is
    // sorted meanwhile.
    if (!errore_.isEmpty()) {
        lblRighe->setCaption(errore_);
        return;
    }
    const long n = modello_->RigheTotali();
    if (n == 0)
        lblRighe->setCaption(QStringLiteral("Nessuna riga trovata"));
    else if (n == 1)
        lblRighe->setCaption(QStringLiteral("1 riga"));
    else
        lblRighe->setCaption(QString::number(n) + QStringLiteral(" righe"));
}

void FinestraRicerca::aggiornaImmagine()
{
    if (!immagineWidget_ || !immagine_.percorso)
        return;
    // Cleared first, so that the early returns below leave an empty frame and not the picture of
    // the row before.
    immagineWidget_->clear();
    const int riga = elenco_->currentIndex().row();
    if (riga < 0)
        return;
    QString percorso;
    try {
        percorso = immagine_.percorso(modello_->Codice(riga));
    } catch (const vb::ErroreVb&) {
        // Any read error: the list stays usable without its picture.
        return;
    }
    QPixmap figura = percorso.isEmpty() ? QPixmap() : QPixmap::fromImage(forms::ImmagineDaFile(percorso));
    if (figura.isNull())
        return;
    // With real sizes a picture is only ever shrunk, and only if it exceeds the label; otherwise
    // it is scaled either way to fit. A 400 x 200 picture in a 100 x 100 label becomes 100 x 50.
    if (!immagine_.dimensioniReali || figura.width() > immagineWidget_->width() || figura.height() > immagineWidget_->height())
        figura = figura.scaled(immagineWidget_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    immagineWidget_->setPixmap(figura);
}

void FinestraRicerca::erroreLettura(long numero, const QString& descrizione)
{
    // Errors signalled by the model share errore_ with those caught in txtCerca_Change, so the
    // latest one is shown.
    errore_ = QStringLiteral("Errore(") + QString::number(numero) + QStringLiteral("): ") + descrizione;
    aggiornaStato();
}

} // namespace help
