#include "platform/forms/dialogs/CommonDialog.h"

#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/ImpostazioniQt.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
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
        if (file && ruolo == Qt::DisplayRole && (indice.column() == 1 || indice.column() == 3)) {
            const QModelIndex origine = mapToSource(indice);
            if (indice.column() == 3)
                return QLocale().toString(file->lastModified(origine), QLocale::ShortFormat);
            if (!file->isDir(origine))
                return QLocale().formattedDataSize(file->size(origine), 2, QLocale::DataSizeTraditionalFormat);
        }
        return QIdentityProxyModel::data(indice, ruolo);
    }
};

// Names each file's kind and icon by its name alone. Qt's own provider opens a file whose name no
// pattern knows (a database, its -wal and -shm) to read its kind, and closing it cancels every
// lock the process holds on that file, the database engine's included.
class TipiDaiNomi : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(info);
        const QMimeType tipo = tipoDalNome(info);
        QIcon icona = QIcon::fromTheme(tipo.iconName());
        if (icona.isNull())
            icona = QIcon::fromTheme(tipo.genericIconName());
        return icona.isNull() ? QFileIconProvider::icon(File) : icona;
    }

    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);  // a folder, a drive, a link to nothing: no file read
        const QMimeType tipo = tipoDalNome(info);
        return tipo.comment().isEmpty() ? tipo.name() : tipo.comment();
    }

private:
    QMimeType tipoDalNome(const QFileInfo& info) const
    {
        return mime_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase mime_;
};

// A subclass with its own meta-object is never replaced by the platform's native dialog, which
// would list folders with its own readers.
class DialogoFile : public QFileDialog {
    Q_OBJECT

public:
    using QFileDialog::QFileDialog;
};

// An empty folder of the run's own, where every file dialog starts: a new QFileDialog lists the
// folder set last in the process (or saved in Qt's settings) before it can be given an icon
// provider. Raises 75 when it cannot be made, or when Qt's settings were not kept apart from the
// user's at start (IsolaImpostazioniQt): a dialog would write the user's own.
QString cartellaNeutra()
{
    static const QTemporaryDir cartella(QDir::tempPath() + QStringLiteral("/plimor-dialoghi-XXXXXX"));
    if (!cartella.isValid() || !ImpostazioniQtIsolate())
        vb::SollevaErrore(75, QStringLiteral("CommonDialog"));
    return cartella.path();
}

// The folder a dialog showed last (Qt's own memory of it is kept on the neutral folder).
QString& ultimaCartella()
{
    static QString cartella;
    return cartella;
}

// When the dialog ends, however it ends: the process's next dialog starts in the neutral folder.
class RitornoNeutro {
public:
    RitornoNeutro(QFileDialog& d, QString neutra) : d_(d), neutra_(std::move(neutra)) {}
    RitornoNeutro(const RitornoNeutro&) = delete;
    RitornoNeutro& operator=(const RitornoNeutro&) = delete;
    ~RitornoNeutro()
    {
        ultimaCartella() = d_.directory().absolutePath();
        d_.setDirectory(neutra_);
    }

private:
    QFileDialog& d_;
    const QString neutra_;
};

int esegui(QDialog& d)
{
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
    if (cancelError_)
        vb::SollevaErrore(cdlCancel, Name());
}

void CommonDialog::file(bool salva)
{
    const QString neutra = cartellaNeutra();
    TipiDaiNomi tipi;  // outlives the dialog
    DialogoFile d(nullptr, QString(), neutra, QString());
    const RitornoNeutro ritorno(d, neutra);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setIconProvider(&tipi);
    d.setProxyModel(new ElencoFileItaliano(&d));
    // Qt sizes the list's columns for its English headings: "Dimensione" needs more than "Size".
    if (auto* vista = d.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int c = 1; c < vista->header()->count(); ++c)
            vista->header()->resizeSection(c, std::max(vista->header()->sectionSize(c), vista->header()->sectionSizeHint(c)));
    d.setWindowTitle(titolo_.isEmpty() ? (salva ? QStringLiteral("Salva con nome") : QStringLiteral("Apri")) : titolo_);
    d.setAcceptMode(salva ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (salva)
        d.setFileMode(QFileDialog::AnyFile);
    else if (flags_ & cdlOFNNoValidate)
        d.setFileMode(QFileDialog::AnyFile);
    else
        d.setFileMode((flags_ & cdlOFNAllowMultiselect) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    d.setOption(QFileDialog::DontConfirmOverwrite, !(flags_ & cdlOFNOverwritePrompt));
    const QStringList filtri = filtriQt(filtro_);
    if (!filtri.isEmpty()) {
        d.setNameFilters(filtri);
        d.selectNameFilter(filtri.value(std::clamp(indiceFiltro_, 1, int(filtri.size())) - 1));
    }
    if (!estensione_.isEmpty())
        d.setDefaultSuffix(estensione_);
    // The folder asked for, else the chosen file's (the first part of a choice of many), else the
    // one shown last, else the current one: the first that exists.
    const QFileInfo iniziale(fileName_);
    const QString cartellaFile = fileName_.contains(QChar(0)) ? fileName_.section(QChar(0), 0, 0)
                                 : !fileName_.isEmpty() && iniziale.isAbsolute() ? iniziale.absolutePath()
                                                                                 : QString();
    for (const QString& cartella : {cartella_, cartellaFile, ultimaCartella(), QDir::currentPath()}) {
        if (!cartella.isEmpty() && QFileInfo(cartella).isDir()) {
            d.setDirectory(cartella);
            break;
        }
    }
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
        QStringList parti{QDir::toNativeSeparators(QFileInfo(scelti.first()).absolutePath())};
        for (const QString& s : scelti)
            parti << QFileInfo(s).fileName();
        fileName_ = parti.join(QChar(0));
        fileTitle_ = QFileInfo(scelti.first()).fileName();
    }
    const QStringList filtriScelti = d.nameFilters();
    if (const qsizetype i = filtriScelti.indexOf(d.selectedNameFilter()); i >= 0)
        indiceFiltro_ = int(i) + 1;
}

void CommonDialog::ShowOpen() { file(false); }
void CommonDialog::ShowSave() { file(true); }

void CommonDialog::ShowFont()
{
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

#include "CommonDialog.moc"
