#include "common/AiutoContestuale.h"

#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/ini/PercorsoLinux.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/AvvioProcesso.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"
#include "shell/StatoAvvio.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace AiutoContestuale {

namespace {

const QString estensione = QStringLiteral(".chm");

// The parts of a viewer path: file[>window][::/topic].
struct Percorso {
    QString file;
    QString argomento;
};

Percorso dividi(const QString& percorso)
{
    Percorso p;
    QString resto = percorso;
    const qsizetype argomento = resto.indexOf(QStringLiteral("::/"));
    if (argomento >= 0) {
        p.argomento = resto.mid(argomento + 3);
        resto = resto.left(argomento);
    }
    const qsizetype finestra = resto.lastIndexOf(QLatin1Char('>'));
    p.file = finestra >= 0 ? resto.left(finestra) : resto;
    return p;
}

// The desktop's browser. The contents and the page of an id are asked one after the other:
// only the last page asked before the event loop runs again is opened, so F1 opens one page.
// A help file that is no help folder is never handed to the desktop (it would open whatever
// program the file's type names): the user is told it was not found, once. The page goes to the
// desktop's opener (xdg-open) started as every child of the program is (vb::AvviaStaccato).
class VisoreDesktop : public VisoreAiuto {
public:
    void HtmlHelp(forms::Form*, const QString& percorso, int comando, const vb::Variant& dato) override
    {
        const QUrl url = PaginaAiuto(percorso, comando, dato);
        const QString file = dividi(percorso).file;
        if (url.isEmpty() && file.trimmed().isEmpty())
            return;
        static QUrl inAttesa;
        static QString mancante;
        static bool programmata = false;
        inAttesa = url;
        mancante = file;
        if (programmata)
            return;
        programmata = true;
        forms::Posticipa([] {
            programmata = false;
            if (inAttesa.isEmpty())
                forms::MsgBox(TestoGuidaNonTrovata(mancante), forms::vbExclamation + forms::vbOKOnly);
            else if (!vb::AvviaStaccato(QStringLiteral("xdg-open"), {inAttesa.toString(QUrl::FullyEncoded)}))
                QDesktopServices::openUrl(inAttesa);  // no xdg-open: Qt's own search for a browser
        });
    }
};

std::unique_ptr<VisoreAiuto>& visore()
{
    static std::unique_ptr<VisoreAiuto> v = std::make_unique<VisoreDesktop>();
    return v;
}

QString primaEsistente(const QDir& cartella, std::initializer_list<const char*> nomi)
{
    for (const char* nome : nomi) {
        const QString f = cartella.filePath(QString::fromLatin1(nome));
        if (QFileInfo(f).isFile())
            return f;
    }
    return {};
}

// A page of the help folder: only an HTML page inside it; anything else is refused ("").
QUrl paginaInterna(const QDir& cartella, const QString& pagina)
{
    const QString nome = pagina.section(QLatin1Char('#'), 0, 0).trimmed();
    const QString frammento = pagina.section(QLatin1Char('#'), 1);
    if (nome.isEmpty())
        return {};
    const QFileInfo fi(cartella.filePath(nome));
    const QString radice = cartella.canonicalPath() + QLatin1Char('/');
    const QString vero = fi.canonicalFilePath();
    const QString suffisso = fi.suffix().toLower();
    if (vero.isEmpty() || !vero.startsWith(radice) || !fi.isFile()
        || (suffisso != QLatin1String("html") && suffisso != QLatin1String("htm")))
        return {};
    QUrl url = QUrl::fromLocalFile(vero);
    if (!frammento.isEmpty())
        url.setFragment(frammento);
    return url;
}

// The page of a context id in the folder's map, "" when it has none.
QString paginaContesto(const QDir& cartella, long id)
{
    const vb::FileInLettura mappa = vb::FileInLettura::Leggi(cartella.filePath(QStringLiteral("contesti.txt")), 1024 * 1024);
    if (mappa.esito() != vb::FileInLettura::Esito::Letto)
        return {};
    for (const QByteArray& linea : mappa.dati().split('\n')) {
        const QString riga = QString::fromUtf8(linea).trimmed();
        if (riga.isEmpty() || riga.startsWith(QLatin1Char('#')) || riga.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype uguale = riga.indexOf(QLatin1Char('='));
        if (uguale <= 0)
            continue;
        bool ok = false;
        const long chiave = riga.left(uguale).trimmed().toLong(&ok);
        if (ok && chiave == id)
            return riga.mid(uguale + 1).trimmed();
    }
    return {};
}

void chiama(forms::Form* proprietario, const QString& percorso, int comando, const vb::Variant& dato)
{
    Visore().HtmlHelp(proprietario, percorso, comando, dato);
}

QString conFinestra(const QString& file, const QString& finestra)
{
    return finestra.isEmpty() ? file : file + QLatin1Char('>') + finestra;
}

} // namespace

QString TestoGuidaNonTrovata(const QString& file)
{
    return QStringLiteral("Impossibile trovare la guida ") + file;
}

VisoreAiuto& Visore() { return *visore(); }

void ImpostaVisore(std::unique_ptr<VisoreAiuto> v)
{
    visore() = v ? std::move(v) : std::make_unique<VisoreDesktop>();
}

QUrl PaginaAiuto(const QString& percorso, int comando, const vb::Variant& dato)
{
    const Percorso p = dividi(percorso);
    if (p.file.trimmed().isEmpty())
        return {};
    const QFileInfo fi(p.file);
    // Only the help folder: any other file named by the launch data is no help of ours.
    if (!fi.isDir())
        return {};

    const QDir cartella(fi.absoluteFilePath());
    const QString indice = primaEsistente(cartella, {"index.html", "index.htm"});
    const QUrl contenuto = indice.isEmpty() ? QUrl::fromLocalFile(cartella.absolutePath()) : QUrl::fromLocalFile(indice);

    QUrl pagina;
    switch (comando) {
    case HH_DISPLAY_TOC:
        if (!p.argomento.trimmed().isEmpty())
            pagina = paginaInterna(cartella, p.argomento);
        break;
    case HH_DISPLAY_INDEX:
        if (const QString f = primaEsistente(cartella, {"indice.html", "indice.htm"}); !f.isEmpty())
            pagina = QUrl::fromLocalFile(f);
        break;
    case HH_HELP_CONTEXT: {
        long id = 0;
        try {
            id = dato.toLong();
        } catch (const vb::ErroreVb&) {
            // 13: an id that is no number has no page; the contents show.
        }
        if (const QString nome = paginaContesto(cartella, id); !nome.isEmpty())
            pagina = paginaInterna(cartella, nome);
        break;
    }
    default:
        break;
    }
    return pagina.isEmpty() ? contenuto : pagina;
}

bool TastoHelp(int& KeyCode, int Shift, forms::Form& form, long contesto)
{
    if (KeyCode != forms::vbKeyF1)
        return false;
    const QString file = FileHelpChm();
    if (util::UtilGenerali::Globale().EVuoto(file, 8, 1, false))
        return false;
    if (Shift == forms::vbCtrlMask) {
        ApriArgomentoHelp(&form, file);
    } else if (Shift == forms::vbAltMask) {
        HelpIndice(&form, file);
    } else {
        const long id = contesto > -1 ? contesto : ContestoHelpControllo(form);
        HelpContesto(&form, file, id);
    }
    KeyCode = 0;
    return true;
}

QString FileHelpChm()
{
    QString file = StatoAvvio::Programma().gsFileHelp;
    if (file.isEmpty())
        return file;
    file = ini::PercorsoLinux(file);
    if (file.right(4).compare(estensione, Qt::CaseInsensitive) == 0)
        return file;
    // A name too short to hold an extension keeps all of it.
    file = (file.size() > 4 ? file.left(file.size() - 4) : file) + estensione;
    return QFileInfo::exists(file) ? file : QString();
}

long ContestoHelpControllo(forms::Form& form)
{
    try {
        const forms::Control* attivo = forms::Screen::ActiveControl();
        if (!attivo)
            return form.HelpContextID();
        long id = attivo->HelpContextID();
        if (id <= 0) {
            id = ContestoHelpContenitore(*attivo);
            if (id == 0)
                id = form.HelpContextID();
        }
        return id;
    } catch (const vb::ErroreVb&) {
        // Any error on the way gives the form's page.
        return form.HelpContextID();
    }
}

long ContestoHelpContenitore(const forms::Control& controllo)
{
    const forms::Control* contenitore = controllo.Container();
    if (!contenitore) {
        // The form holds the control; the form itself has no container.
        const long id = controllo.Parent().HelpContextID();
        return id > 0 ? id : 0;
    }
    const long id = contenitore->HelpContextID();
    return id > 0 ? id : ContestoHelpContenitore(*contenitore);
}

void ApriArgomentoHelp(forms::Form* proprietario, const QString& file, const QString& argomento,
                       const QString& finestra)
{
    const QString percorso = conFinestra(file, finestra);
    if (argomento.trimmed().isEmpty())
        chiama(proprietario, percorso, HH_DISPLAY_TOC, vb::Variant(0));
    else
        chiama(proprietario, percorso + QStringLiteral("::/") + argomento, HH_DISPLAY_TOC, vb::Variant(0));
}

void HelpContesto(forms::Form* proprietario, const QString& file, long id, const QString& finestra)
{
    const QString percorso = conFinestra(file, finestra);
    ApriArgomentoHelp(proprietario, file, {}, finestra);
    chiama(proprietario, percorso, HH_HELP_CONTEXT, vb::Variant(id));
}

void HelpIndice(forms::Form* proprietario, const QString& file, const QString& parolaChiave)
{
    if (parolaChiave.isEmpty())
        chiama(proprietario, file, HH_DISPLAY_INDEX, vb::Variant(0));
    else
        chiama(proprietario, file, HH_DISPLAY_INDEX, vb::Variant(parolaChiave.left(254)));
}

} // namespace AiutoContestuale
