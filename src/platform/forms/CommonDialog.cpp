/*
 * Shows Qt's file, font and printer dialogs from stored settings and writes the user's choice back
 * to the same fields. Each of them runs through esegui, and a dialog not accepted goes to
 * annullato before any result is stored. ShowOpen and ShowSave share one routine, so the flags,
 * filters and starting folder are handled in one place.
 */
#include "platform/forms/CommonDialog.h"

#include "platform/forms/Applicazione.h"
#include "platform/forms/Costanti.h"
#include "platform/forms/Form.h"
#include "platform/forms/Modali.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeView>
#include <algorithm>

namespace forms {

namespace {

constexpr long cdlOFNOverwritePrompt = 0x2;
constexpr long cdlOFNNoValidate = 0x100;
constexpr long cdlOFNAllowMultiselect = 0x200;

// "Desc|*.a;*.b|All|*.*" -> {"Desc (*.a *.b)", "All (*.*)"}; a description that already
// shows its masks ("Xml (*.xml)|*.xml") keeps them once.
QStringList filtriQt(const QString& filtro)
{
    QStringList r;
    const QStringList parti = filtro.split(QLatin1Char('|'));
    // Pieces are taken in pairs, description then masks. A description left without masks is
    // dropped: "A|*.a|B" gives only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parti.size(); i += 2) {
        QString maschere = parti[i + 1].trimmed();
        maschere.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString tra = QStringLiteral("(%1)").arg(maschere);
        const QString descrizione = parti[i].trimmed();
        r << (descrizione.endsWith(tra) ? descrizione : QStringLiteral("%1 %2").arg(descrizione, tra));
    }
    return r;
}

// The dialog's list as an Italian reads it: Qt's model writes dates and sizes by the process
// locale; here they follow the program's (Italian, TraduzioniQt.h).
class ElencoFileItaliano : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& indice, int ruolo) const override
    {
        auto* file = qobject_cast<QFileSystemModel*>(sourceModel());
        // In QFileSystemModel column 1 is the size and column 3 the last change. Other columns and
        // roles keep the model's own answer.
        if (file && ruolo == Qt::DisplayRole && (indice.column() == 1 || indice.column() == 3)) {
            const QModelIndex origine = mapToSource(indice);
            if (indice.column() == 3)
                return QLocale().toString(file->lastModified(origine), QLocale::ShortFormat);
            // Folders fall through to the base answer. Sizes step by 1024, so 1536 bytes show as
            // 1.50 kB, with the locale's decimal sign.
            if (!file->isDir(origine))
                return QLocale().formattedDataSize(file->size(origine), 2, QLocale::DataSizeTraditionalFormat);
        }
        return QIdentityProxyModel::data(indice, ruolo);
    }
};

int esegui(QDialog& d)
{
    // The flags are passed again because setParent without them would make the dialog a plain
    // child widget inside the form.
    if (Form* f = Screen::ActiveForm(); f && f->Visible())
        d.setParent(f->finestra(), d.windowFlags());
    return Modali::istanza().esegui(d);
}

} // namespace

CommonDialog::CommonDialog(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore)
{
}

void CommonDialog::annullato()
{
    // With cancelError_ set, a cancel reaches the caller as error cdlCancel; without it the Show
    // call just returns, the earlier results unchanged.
    if (cancelError_)
        vb::SollevaErrore(cdlCancel, Name());
}

void CommonDialog::file(bool salva)
{
    QFileDialog d;
    d.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the proxy's parent, so the proxy is freed with it.
    d.setProxyModel(new ElencoFileItaliano(&d));
    // Qt sizes the list's columns for its English headings: "Dimensione" needs more than "Size".
    if (auto* vista = d.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int c = 1; c < vista->header()->count(); ++c)
            vista->header()->resizeSection(c, std::max(vista->header()->sectionSize(c), vista->header()->sectionSizeHint(c)));
    d.setWindowTitle(titolo_.isEmpty() ? (salva ? QStringLiteral("Salva con nome") : QStringLiteral("Apri")) : titolo_);
    d.setAcceptMode(salva ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet, and so does opening with cdlOFNNoValidate,
    // which is tested first and so wins over cdlOFNAllowMultiselect.
    if (salva)
        d.setFileMode(QFileDialog::AnyFile);
    else if (flags_ & cdlOFNNoValidate)
        d.setFileMode(QFileDialog::AnyFile);
    else
        d.setFileMode((flags_ & cdlOFNAllowMultiselect) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Qt's option is the reverse of the flag: with 0x2 set the overwrite question is asked.
    d.setOption(QFileDialog::DontConfirmOverwrite, !(flags_ & cdlOFNOverwritePrompt));
    const QStringList filtri = filtriQt(filtro_);
    if (!filtri.isEmpty()) {
        d.setNameFilters(filtri);
        // The filter index counts from 1 and is clamped to the list: with three filters, 0 selects
        // the first and 7 the third.
        d.selectNameFilter(filtri.value(std::clamp(indiceFiltro_, 1, int(filtri.size())) - 1));
    }
    if (!estensione_.isEmpty())
        d.setDefaultSuffix(estensione_);
    const QFileInfo iniziale(fileName_);
    QString cartella = cartella_;
    // A folder set explicitly wins; otherwise an absolute fileName_ supplies its own.
    if (cartella.isEmpty() && !fileName_.isEmpty() && iniziale.isAbsolute())
        cartella = iniziale.absolutePath();
    if (!cartella.isEmpty())
        d.setDirectory(cartella);
    // A null character marks the result of an earlier multiple choice, which is not one name to
    // preselect.
    if (!fileName_.isEmpty() && !fileName_.contains(QChar(0)))
        d.selectFile(iniziale.fileName());

    if (esegui(d) != QDialog::Accepted) {
        annullato();
        return;
    }
    const QStringList scelti = d.selectedFiles();
    if (scelti.isEmpty()) {
        annullato();
        return;
    }
    if (scelti.size() == 1) {
        fileName_ = QDir::toNativeSeparators(scelti.first());
        fileTitle_ = QFileInfo(scelti.first()).fileName();
    } else {
        // Several files become the folder followed by the bare names, separated by null
        // characters: a.txt and b.txt in one folder make three parts. A single choice is stored as
        // a full path instead.
        QStringList parti{QDir::toNativeSeparators(QFileInfo(scelti.first()).absolutePath())};
        for (const QString& s : scelti)
            parti << QFileInfo(s).fileName();
        fileName_ = parti.join(QChar(0));
        fileTitle_ = QFileInfo(scelti.first()).fileName();
    }
    const QStringList filtriScelti = d.nameFilters();
    // Stored from 1 again, so the next opening starts on the filter last used.
    if (const qsizetype i = filtriScelti.indexOf(d.selectedNameFilter()); i >= 0)
        indiceFiltro_ = int(i) + 1;
}

void CommonDialog::ShowOpen() { file(false); }
void CommonDialog::ShowSave() { file(true); }

void CommonDialog::ShowFont()
{
    // Starting from font_ offers the previous choice again.
    QFontDialog d(font_);
    d.setOption(QFontDialog::DontUseNativeDialog);
    if (!titolo_.isEmpty())
        d.setWindowTitle(titolo_);
    if (esegui(d) != QDialog::Accepted) {
        annullato();
        return;
    }
    font_ = d.selectedFont();
}

void CommonDialog::ShowPrinter()
{
    // The printer object lives only for this call, so the choices are copied out below; an earlier
    // call's copies and pages are not offered again.
    QPrinter stampante;
    QPrintDialog d(&stampante);
    if (!titolo_.isEmpty())
        d.setWindowTitle(titolo_);
    if (esegui(d) != QDialog::Accepted) {
        annullato();
        return;
    }
    stampante_ = stampante.printerName();
    copie_ = stampante.copyCount();
    daPagina_ = stampante.fromPage();
    aPagina_ = stampante.toPage();
}

} // namespace forms
