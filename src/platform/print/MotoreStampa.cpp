/*
 * Collects what a caller draws into pages and sends each closed page to the destination in the
 * options: 0 a PDF file or a printer queue, 1 the preview window, 2 a text file, 3 fixed-length
 * lines for a file or a printer. ApriStampa comes first and must answer 0; StampaTesto and Linea
 * then record operations on the current page, which NuovaPagina, FineDocumento or FineStampa
 * closes and chiudiPagina renders. Output files are built under a temporary name and concluded at
 * the end, with each outcome kept in esiti_. The stop flags fermato_, RichiestaStop and
 * obFineStampa are shared by the page, preview and closing steps, and concludi releases the
 * windows and the caller's flag.
 */
#include "platform/print/MotoreStampa.h"

#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Image.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/ini/Cp1252.h"
#include "platform/ini/PercorsoLinux.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/print/CodaStampa.h"
#include "platform/print/TrasportoEmail.h"
#include "platform/util/FileInAggiunta.h"
#include "platform/util/FileUscita.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QDateTime>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <optional>
#include <thread>
#include <cmath>
#include <sys/stat.h>

namespace stampa {

namespace {

// A name the job makes up and finds taken is numbered "_2", "_3" ..., as the automatic PDF names are.
constexpr int PrimoNumeroUscita = 2;

// One transport shared by all jobs of the process. It stays empty until ImpostaTrasporto sets one
// or the first e-mail installs the curl one.
std::shared_ptr<TrasportoEmail>& trasporto()
{
    static std::shared_ptr<TrasportoEmail> t;
    return t;
}

// Raised by each constructed job; together with the process id it keeps apart the temporary file
// names of jobs in one process.
int contatoreLavori = 0;
// Process-wide switch: while on, chiudiPagina also keeps a copy of each page within the range in
// prodotte_.
bool conservaPagine = false;

// An option that is missing, null or not convertible to a boolean counts as off instead of
// stopping the print with an error.
bool vero(const vb::Variant& v)
{
    try {
        return !v.IsEmpty() && !v.IsNull() && v.toBool();
    } catch (const vb::ErroreVb&) {
        return false;
    }
}

// The red component is in the lowest byte: 255 gives pure red, and 0xFF0000 gives pure blue.
QColor daVb(long colore)
{
    return QColor(int(colore & 0xFF), int((colore >> 8) & 0xFF), int((colore >> 16) & 0xFF));
}

// The ending is matched in any case, so "a.PDF" stays as it is, while "a.1" becomes "a.1.pdf"
// because another extension is not replaced.
QString conPdf(const QString& nome)
{
    return nome.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? nome : nome + QStringLiteral(".pdf");
}

// Device files and the kernel's trees are never an output target.
bool percorsoDiSistema(const QString& file)
{
    // Made absolute first, so that a relative name is compared by the place it leads to from the
    // current folder.
    const QString assoluto = QFileInfo(file).absoluteFilePath();
    // The closing slash keeps a folder such as "/devices" out of the match; chopped(1) adds the
    // bare "/dev", "/proc" and "/sys" themselves.
    for (const char* radice : {"/dev/", "/proc/", "/sys/"})
        if (assoluto.startsWith(QString::fromLatin1(radice)) || assoluto == QString::fromLatin1(radice).chopped(1))
            return true;
    return false;
}

// The compression sequences: decimal byte codes separated by blanks or commas, else the text.
QByteArray sequenza(const QString& testo)
{
    // The whole text must be codes of one to three digits: "27, 15" gives the two bytes 0x1B 0x0F,
    // while "27,A" goes out as the characters typed. Only the low byte of a code is kept, so 300
    // becomes 44.
    static const QRegularExpression codici(QStringLiteral("^\\s*\\d{1,3}([\\s,]+\\d{1,3})*\\s*$"));
    if (!codici.match(testo).hasMatch())
        return ini::ACp1252(testo);
    QByteArray b;
    for (const QString& n : testo.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
        b.append(char(n.toInt() & 0xFF));
    return b;
}

// A cell that reads as an Italian number ("1.234,50", "-3") is written unqualified.
bool numeroItaliano(const QString& t)
{
    // Dots are accepted only as complete groups of three digits: "1.234" and "1234,5" are numbers,
    // "1.23" and "1234.567" are text and will be delimited.
    static const QRegularExpression numero(QStringLiteral("^-?(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?$"));
    return numero.match(t.trimmed()).hasMatch();
}

bool cartellaScrivibile(const QString& file)
{
    // Tests the folder alone, since the file itself need not exist yet.
    const QFileInfo dir(QFileInfo(file).absolutePath());
    return dir.exists() && dir.isDir() && dir.isWritable();
}

// A regular file whose owner may not write it: the user's mark that it must stay as it is
// (a check of our own right to write would pass for the superuser).
bool solaLettura(const QString& file)
{
    struct stat st {};
    // lstat looks at the name itself and not at what a link points to, so a link is never reported
    // as read-only; neither is a missing file, for which the call fails.
    return ::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// Before the XML text of a document's identity in the PDF's metadata, after it.
const QByteArray ApreDocumento = "<dc:identifier>plimor-documento:";
// DocumentoDelPdf searches for these two markers byte by byte. Changing either one makes the
// identity in PDFs already on disk unreadable, and those files would then count as another
// document's.
const QByteArray ChiudeDocumento = "</dc:identifier>";
// Far above an invoice's PDF; a larger file is taken for another document's.
constexpr qint64 LetturaDocumento = 64LL * 1024 * 1024;

// The identity is escaped, so a "<" inside it cannot form the closing marker and cut the value
// short when it is read back.
QByteArray xmpDocumento(const QString& documento)
{
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
           ApreDocumento + documento.toHtmlEscaped().toUtf8() + ChiudeDocumento +
           "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"r\"?>";
}

} // namespace

// Finds the identity by a plain byte search, without parsing the PDF, so it relies on the metadata
// standing uncompressed in the file. The answer is "" when the file is not read or has no complete
// pair of markers.
QString MotoreStampa::DocumentoDelPdf(const QString& file)
{
    const vb::FileInLettura pdf = vb::FileInLettura::Leggi(file, LetturaDocumento);
    if (pdf.esito() != vb::FileInLettura::Esito::Letto)
        return {};
    const QByteArray& dati = pdf.dati();
    const qsizetype inizio = dati.indexOf(ApreDocumento);
    // The closing marker is looked for from the opening one on, so an earlier identical tag is not
    // paired with it.
    const qsizetype fine = inizio < 0 ? -1 : dati.indexOf(ChiudeDocumento, inizio);
    if (fine < 0)
        return {};
    const qsizetype da = inizio + ApreDocumento.size();
    // The text was written escaped; only what the escaping makes is undone.
    QString testo = QString::fromUtf8(dati.mid(da, fine - da));
    // The ampersand has to be undone last. An identity containing the literal text "&lt;" was
    // written as "&amp;lt;"; undoing "&amp;" first would leave "&lt;" for the next step to turn
    // into "<".
    testo.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return testo;
}

// The document being written to a PDF (automatic PDF, virtual PDF printer, printer queue).
struct MotoreStampa::Documento {
    // Starts as the name asked for or made up; chiudiDocumento replaces it with the name really
    // taken, which may be numbered.
    QString percorso;  // where the PDF ends
    // True for a PDF that exists only to be handed to a printer queue; it is removed after the
    // hand-over.
    bool temporaneo = false;
    // The order of file, writer and painter matters: members are destroyed in reverse, so the
    // painter goes before the writer it draws on, and the writer before the file it writes to.
    std::unique_ptr<util::FileUscita> file;
    std::unique_ptr<QPdfWriter> writer;
    QPainter pittore;
    // Pages drawn so far: above 0 the next one needs a newPage, and 0 at closing means that
    // nothing was drawn.
    int pagine = 0;
    // Set when the file or the painter could not be started. Pages are then skipped, and the
    // closing records the refusal.
    bool errore = false;
    QString protetto;  // a read-only file kept at the name asked for
};

// The text or fixed-length file being written, page by page, under a temporary name. The last
// line waits for the next one: a page break of the fixed-length output adds its form feed to it.
struct MotoreStampa::FileTesto {
    std::unique_ptr<util::FileUscita> file;
    // Unset until the first line arrives; a set but empty string is a real blank line still to be
    // written.
    std::optional<QString> sospesa;
};

MotoreStampa::MotoreStampa()
{
    ++contatoreLavori;
}

// Creates the folder at the first call and then keeps giving the same prefix, relative to the
// working folder: the folder's name followed by "/pag". When the folder cannot be made the answer
// is "" and nothing is remembered, so the next call tries again.
QString MotoreStampa::NomeFilePagine()
{
    // A folder of the job's own under the working folder: no other job's files share the prefix.
    if (nomeFilePagine_.isEmpty()) {
        QString base = CartellaTemp.isEmpty() ? QDir::tempPath() : CartellaTemp;
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        cartellaPagine_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("StaVid-XXXXXX"));
        if (!cartellaPagine_->isValid())
            return {};
        // The folder outlives the job object: destroying the QTemporaryDir leaves it and its files
        // on disk.
        cartellaPagine_->setAutoRemove(false);
        nomeFilePagine_ = QFileInfo(cartellaPagine_->path()).fileName() + QStringLiteral("/pag");
    }
    return nomeFilePagine_;
}

MotoreStampa::~MotoreStampa()
{
    // A job opened and never ended (an exception in the caller) still ends cleanly.
    if (aperto_ && !finito_) {
        try {
            // Marked as stopped first, so that concludi discards a half-written file instead of
            // giving it its name and does not draw the held preview page. Exceptions end here
            // because none may leave a destructor.
            fermato_ = true;
            concludi();
        } catch (...) {
        }
    }
}

void MotoreStampa::ConservaPagine(bool si)
{
    conservaPagine = si;
}

void MotoreStampa::ImpostaTrasporto(std::shared_ptr<TrasportoEmail> t)
{
    // Affects the e-mails of all jobs from now on; a sending under way keeps the transport it
    // started with, as inviaEmail holds its own reference.
    trasporto() = std::move(t);
}

// Without options from the caller the job creates one default object at first need and keeps it,
// so the reference stays good for the job's life and changes made through it are seen later. That
// creation is why the const method needs the cast.
OpzioniStampa& MotoreStampa::opzioni() const
{
    if (ogOpzSta)
        return *ogOpzSta;
    if (!opzioniVuote_)
        const_cast<MotoreStampa*>(this)->opzioniVuote_ = std::make_unique<OpzioniStampa>();
    return *opzioniVuote_;
}

QString MotoreStampa::nomeStampanteOpzioni() const
{
    const QString nome = opzioni().osNomeStampante;
    return nome.isEmpty() ? ogPrtStam.DeviceName : nome;
}

// All three must hold: the print goes to destination 0, the printer is a PDF one, and PdfAutomAbil
// is on. It is worked out again at each call, so changed options take effect during the job.
bool MotoreStampa::pdfAutomatico() const
{
    return opzioni().oiStaVid == 0 && EStampantePdf(nomeStampanteOpzioni()) &&
           vero(opzioni().LeggiOpzione(QStringLiteral("PdfAutomAbil")));
}

// ---------------------------------------------------------------- options

void MotoreStampa::ImpostaOpzione(const QString& nome, int tipo, const vb::Variant& valore)
{
    (void)tipo;
    // Stored in lower case, as LeggiOpzione looks names up, so the case of a name does not matter.
    opzioni_.insert(nome.toLower(), valore);
}

vb::Variant MotoreStampa::LeggiOpzione(const QString& nome, int tipo) const
{
    (void)tipo;
    const QString n = nome.toLower();
    // This name and the next are answered from the job's state: a value stored under them with
    // ImpostaOpzione is never returned.
    if (n == QLatin1String("attivapdfautom"))
        return std::int16_t(pdfAutomatico() ? -1 : 0);
    // 0 from the opening and from each new document, -1 once an automatic PDF has taken its name.
    if (n == QLatin1String("finepdfautom"))
        return finePdf_;
    return opzioni_.value(n);
}

// ---------------------------------------------------------------- fonts

void MotoreStampa::AggiungiFont(const DescrittoreFont& descrittore, const QString& nome)
{
    const QString k = nome.toLower();
    auto it = font_.find(k);
    if (it == font_.end()) {
        // The descriptor lives behind a shared pointer and a later call with the same name changes
        // it in place, so a reference obtained from Font() also sees the new font.
        font_.insert(k, std::make_shared<DescrittoreFont>(descrittore.Font, true));
        ordineFont_ << nome;
    } else {
        (*it)->Font = descrittore.Font;
        (*it)->Esiste = true;
    }
}

DescrittoreFont& MotoreStampa::Font(const QString& nome)
{
    auto it = font_.find(nome.toLower());
    if (it != font_.end())
        return **it;
    // An unknown name gets a scratch descriptor marked as not existing. It is rebuilt at each
    // miss, so changes to it never reach the font table and do not last.
    mancante_ = DescrittoreFont(QFont(), false);
    return mancante_;
}

void MotoreStampa::SelezionaFont(const QString& nome)
{
    if (!font_.contains(nome.toLower()))
        vb::SollevaErrore(5, QStringLiteral("MotoreStampa"));
    fontCorrente_ = nome.toLower();
}

QFont MotoreStampa::fontCorrente() const
{
    // Falls back from the selected font to the default field font, then to Arial 8, so text can be
    // measured and drawn even when no font was added.
    for (const QString& k : {fontCorrente_, FontCampoPredef.toLower()}) {
        auto it = font_.find(k);
        if (!k.isEmpty() && it != font_.end())
            return (*it)->Font;
    }
    return QFont(QStringLiteral("Arial"), 8);
}

// ---------------------------------------------------------------- geometry

double MotoreStampa::LarghezzaFoglio() const
{
    // Millimetres of an A4 sheet. Landscape needs Orientamento 2, and ForzaVert at -1 overrides it
    // to portrait; AltezzaFoglio must use the same condition or the sheet would lose its shape.
    return Orientamento == 2 && ForzaVert != -1 ? 297 : 210;
}

double MotoreStampa::AltezzaFoglio() const
{
    return Orientamento == 2 && ForzaVert != -1 ? 210 : 297;
}

QImage MotoreStampa::ImmaginePagina(const Pagina& pagina) const
{
    // Only the preview is zoomed: the options' factor, else the job's.
    const double zoom = ogOpzSta ? ogOpzSta->Fatt : Fatt;
    // At zoom 1 a portrait A4 sheet gives 794 x 1123 pixels (210 * 96 / 25.4 = 793.7). A zoom of
    // zero or below counts as 1, which keeps the image from being empty.
    const double dpi = 96.0 * (zoom > 0 ? zoom : 1);
    const QSize px(int(std::lround(pagina.larghezza * dpi / 25.4)), int(std::lround(pagina.altezza * dpi / 25.4)));
    QImage img(px, QImage::Format_RGB32);
    // The image carries the same resolution that is passed to DisegnaPagina, so sizes Qt derives
    // from the device, such as fonts in points, grow with the zoom like the coordinates.
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    DisegnaPagina(pagina, p, dpi);
    return img;
}

// ---------------------------------------------------------------- run

void MotoreStampa::messaggio(const QString& testo) const
{
    forms::MsgBox(testo, forms::vbOKOnly | forms::vbExclamation, QStringLiteral("Stampa"));
}

void MotoreStampa::ApriStampa(int n, std::int16_t& risposta)
{
    (void)n;
    // Failure is assumed until the last line: each early return leaves -1, and the caller may draw
    // only after a 0.
    risposta = -1;
    OpzioniStampa& o = opzioni();
    destinazione_ = o.oiStaVid;
    obMemorizza = o.MemVid != 0;
    fermato_ = false;
    finito_ = false;
    finePdf_ = 0;
    esiti_.clear();
    switch (destinazione_) {
    case 0: {
        const QString nome = nomeStampanteOpzioni();
        // A PDF printer needs no system queue, so just the other names have to be found.
        if (!EStampantePdf(nome) && !TrovaStampante(nome)) {
            messaggio(QStringLiteral("Stampante non disponibile: ") + nome);
            return;
        }
        break;
    }
    case 1:
        if (!ofrmVStampa) {
            messaggio(QStringLiteral("Finestra di anteprima non disponibile"));
            return;
        }
        // A window already tied to this job is not tied and shown a second time.
        if (ofrmVStampa->ogStampa() != this) {
            ofrmVStampa->ogStampa(this);
            ofrmVStampa->Mostra();
        }
        // A window left open by the print before still says that one ended: its next-page arrow
        // would take the new job's pages for pages past the end.
        ofrmVStampa->LabMsg().setCaption(QString());
        break;
    case 2:
        // Checked before anything is created, so an unusable name is reported at once and leaves
        // no file behind.
        if (o.FileName.trimmed().isEmpty() || percorsoDiSistema(o.FileName) || !cartellaScrivibile(o.FileName)) {
            messaggio(QStringLiteral("Impossibile scrivere il file di stampa: ") + o.FileName);
            return;
        }
        break;
    case 3:
        if (o.FisStampante) {
            const QString nome = o.FisFileName.trimmed();
            // The fixed-length output is sent to the queue as raw bytes, which a PDF printer is
            // not accepted for.
            if (EStampantePdf(nome) || !TrovaStampante(nome)) {
                messaggio(QStringLiteral("Stampante non disponibile per la stampa a lunghezza fissa: ") + nome);
                return;
            }
        } else if (o.FisFileName.trimmed().isEmpty() || percorsoDiSistema(o.FisFileName) || !cartellaScrivibile(o.FisFileName)) {
            messaggio(QStringLiteral("Impossibile scrivere il file a lunghezza fissa: ") + o.FisFileName);
            return;
        }
        // At least one line must remain between the margins: 66 lines with margins 3 and 3 leave
        // 60, while 6 lines with the same margins leave none and are refused.
        if (o.FisColonne < 1 || o.FisRighe <= o.FisMrAlt + o.FisMrBas) {
            messaggio(QStringLiteral("Colonne o righe della stampa a lunghezza fissa non valide"));
            return;
        }
        break;
    default:
        messaggio(QStringLiteral("Destinazione di stampa non valida"));
        return;
    }
    // The text file opens here, so a failure still reaches the caller as -1; a PDF opens later,
    // with its document.
    if ((destinazione_ == 2 || destinazione_ == 3) && !apriFileTesto())
        return;
    // From here on the destructor concludes a job left unfinished; for the preview this flag is
    // also what UscitaRiuscita answers.
    aperto_ = true;
    risposta = 0;
}

void MotoreStampa::IniziaDocumento()
{
    finePdf_ = 0;
    if (destinazione_ == 1 && inSospeso_) {
        // The last page of the previous document is not the last of the job.
        inSospeso_ = false;
        // Shown with a wait, because more pages follow; concludi shows a held page without one.
        mostraAnteprima(sospesa_, true);
    }
    if (destinazione_ == 0 && !documento_)
        apriDocumentoPdf();
    assicuraPagina();
}

std::int16_t MotoreStampa::VerificaInterruzione()
{
    // Pending events run before the flags are read, so a stop clicked while the caller was busy is
    // seen in this same call.
    forms::DoEvents();
    return fermato_ || RichiestaStop != 0 || obFineStampa ? -1 : 0;
}

// Opens a page on first need and numbers it. The sheet size is copied now, so an orientation
// changed while the page is open applies from the next page.
void MotoreStampa::assicuraPagina()
{
    if (paginaAperta_)
        return;
    corrente_ = Pagina{};
    corrente_.numero = ++numeroPagina_;
    corrente_.larghezza = LarghezzaFoglio();
    corrente_.altezza = AltezzaFoglio();
    paginaAperta_ = true;
}

void MotoreStampa::NuovaPagina()
{
    // A break with no page open still produces one, so two breaks in a row leave a blank page
    // between them.
    assicuraPagina();
    chiudiPagina(false);
    if (!fermato_)
        assicuraPagina();
}

void MotoreStampa::chiudiPagina(bool ultima)
{
    if (!paginaAperta_)
        return;
    // Cleared before the early returns below: a page dropped by a stop or by the range is gone and
    // is not closed again.
    paginaAperta_ = false;
    if (fermato_)
        return;
    const OpzioniStampa& o = opzioni();
    // Missing or 0 means no limit on that side. With 2 to 3, page 1 is dropped, 2 and 3 go out,
    // and page 3 raises obFineStampa, which VerificaInterruzione reports to the caller; a page 4
    // drawn all the same is dropped here.
    const int da = o.LeggiOpzione(QStringLiteral("PaginaDa")).IsEmpty() ? 0 : o.LeggiOpzione(QStringLiteral("PaginaDa")).toLong();
    const int a = o.LeggiOpzione(QStringLiteral("PaginaA")).IsEmpty() ? 0 : o.LeggiOpzione(QStringLiteral("PaginaA")).toLong();
    const int n = corrente_.numero;
    if (a > 0 && n > a) {
        obFineStampa = true;
        return;
    }
    if (da > 0 && n < da)
        return;
    if (conservaPagine)
        prodotte_ << corrente_;
    switch (destinazione_) {
    case 0:
        // Covers a caller that draws without IniziaDocumento, or that goes on after FineDocumento.
        if (!documento_)
            apriDocumentoPdf();
        if (documento_ && !documento_->errore && documento_->writer) {
            // The writer already stands on its first page once the painter has begun, so a break
            // is due only from the second page on; otherwise the PDF would open with a blank
            // sheet.
            if (documento_->pagine > 0)
                documento_->writer->newPage();
            DisegnaPagina(corrente_, documento_->pittore, documento_->writer->resolution());
            ++documento_->pagine;
        }
        break;
    case 1:
        // Whether this is also the job's last page is not known yet, so it is held until a new
        // document or the end of the job decides how it is shown.
        if (ultima) {
            sospesa_ = corrente_;
            inSospeso_ = true;
        } else {
            mostraAnteprima(corrente_, true);
        }
        break;
    case 2: {
        if (o.FileForm == 1) {
            scriviRighe(RighePagina(corrente_, o.FisColonne, o.FisRighe, false));
        } else {
            const QString sep = o.SepCampi.isEmpty() ? QStringLiteral(";") : o.SepCampi;
            QStringList righe;
            for (const QStringList& campi : CampiPagina(corrente_, o.FisRighe)) {
                QStringList fuori;
                for (QString c : campi) {
                    // Numbers go without delimiters. With NumNoForm their grouping dots are
                    // removed and the decimal comma stays: "1.234,50" becomes "1234,50".
                    if (numeroItaliano(c)) {
                        if (o.NumNoForm)
                            c.remove(QLatin1Char('.'));
                    } else if (!o.DelimStr.isEmpty()) {
                        // A delimiter inside the text is doubled, so that a reader can tell it
                        // from the closing one: with " as the delimiter, a"b becomes "a""b".
                        c = o.DelimStr + c.replace(o.DelimStr, o.DelimStr + o.DelimStr) + o.DelimStr;
                    }
                    fuori << c;
                }
                righe << fuori.join(sep);
            }
            scriviRighe(righe);
        }
        break;
    }
    case 3: {
        // A page is exactly FisRighe lines: the top margin, the grid, the bottom margin.
        const int utili = o.FisRighe - o.FisMrAlt - o.FisMrBas;
        QStringList righe;
        for (int i = 0; i < o.FisMrAlt; ++i)
            righe << QString();
        for (const QString& r : RighePagina(corrente_, o.FisColonne, utili, true))
            righe << r.left(o.FisColonne);
        for (int i = 0; i < o.FisMrBas; ++i)
            righe << QString();
        // The held line is still the last one of the page before, so the form feed ends that page.
        // It must be added before scriviRighe lets the line go; three pages get two form feeds,
        // and none follows the last.
        if (testo_ && testo_->sospesa)
            *testo_->sospesa += QLatin1Char('\f');
        scriviRighe(righe);
        break;
    }
    }
    // Raised as soon as the last wanted page is out, so the caller can stop without composing
    // another.
    if (a > 0 && n >= a)
        obFineStampa = true;
}

void MotoreStampa::mostraAnteprima(const Pagina& pagina, bool attendi)
{
    FinestraAnteprima* f = ofrmVStampa.get();
    if (!f)
        return;
    const QImage img = ImmaginePagina(pagina);
    forms::PictureBox& pic = f->PicSec();
    pic.Cls();
    pic.setPicture(img);
    // The control is sized in twips, 15 to a pixel at 96 dpi: an image 794 pixels wide gives
    // 11910.
    pic.setWidth(img.width() * 15.0);
    pic.setHeight(img.height() * 15.0);
    // The page fields are 16-bit, so higher numbers stay at 32767 instead of turning negative.
    const std::int16_t n = std::int16_t(std::min(pagina.numero, 32767));
    PaginaVideo = n;
    UltimaPagina = n;
    // Padded to three digits, as in "Pag.007"; longer numbers are shown whole.
    f->labPage().setCaption(QStringLiteral("Pag.") + QString::number(n).rightJustified(3, QLatin1Char('0')));
    f->ComEsci().setEnabled(true);
    f->imaMuovi(3).setEnabled(true);
    // These arrows depend on the pages being kept in memory (obMemorizza); arrow 3 works in any
    // case.
    for (int i : {1, 2, 4})
        f->imaMuovi(i).setEnabled(obMemorizza);
    f->SistImgFrecce();
    f->DisponiPagina();
    // The preview now shows the progress: the progress window would cover its buttons, also
    // over the last page, which the job shows without waiting.
    nascondiAvanzamento();
    if (!attendi)
        return;
    f->Continua();
    // A stop asked for during the wait in Continua becomes final here: later text and lines are
    // ignored and no further page is opened.
    if (obFineStampa || RichiestaStop != 0)
        fermato_ = true;
}

// ---------------------------------------------------------------- documents

QString MotoreStampa::CartellaNomiSemplici(const QString& cartellaPdf, const OpzioniStampa& o, bool* documenti)
{
    // The folder given wins; then DirPdf in the "Base" section of the first or second settings
    // file named by PdfAutomImpPar, whichever has it first; then the user's documents folder,
    // which is reported through `documenti` so that the caller may create it.
    QString cartella = cartellaPdf.trimmed();
    const vb::Variant par = o.LeggiOpzione(QStringLiteral("PdfAutomImpPar"));
    if (cartella.isEmpty() && par.IsArray())
        for (int i = 0; i < 2 && cartella.isEmpty() && i < par.toArray().size(); ++i)
            if (!par.toArray().at(i).toString().isEmpty())
                cartella = ini::PrivateProfile::GetString(QStringLiteral("Base"), QStringLiteral("DirPdf"), QString(),
                                                         ini::PercorsoLinux(par.toArray().at(i).toString()))
                               .trimmed();
    if (documenti)
        *documenti = cartella.isEmpty();
    if (cartella.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return ini::PercorsoLinux(cartella);
}

void MotoreStampa::apriDocumentoPdf()
{
    auto doc = std::make_unique<Documento>();
    const QString nome = nomeStampanteOpzioni();
    if (pdfAutomatico() || EStampantePdf(nome)) {
        // The name in the options counts only for an automatic PDF; otherwise, or when it is
        // blank, the name is made from the print's code and the current time.
        QString file = pdfAutomatico() ? opzioni().LeggiOpzione(QStringLiteral("PdfNomeFile")).toString() : QString();
        if (file.trimmed().isEmpty()) {
            const QString codice = CodSta.isEmpty() ? opzioni().CodSta : CodSta;
            file = (codice.isEmpty() ? QStringLiteral("stampa") : codice) + QLatin1Char('-') +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            // Must come before the test for a slash below: a code such as "A/B" would otherwise be
            // taken for a folder. It becomes "A_B".
            file.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
        }
        file = ini::PercorsoLinux(file);
        if (!file.contains(QLatin1Char('/'))) {
            // A folder the user set must exist; the documents folder is the program's own choice
            // and is made.
            bool documenti = false;
            const QString cartella = CartellaNomiSemplici(CartellaPdf, opzioni(), &documenti);
            if (documenti)
                QDir().mkpath(cartella);
            file = cartella + QLatin1Char('/') + file;
        }
        doc->percorso = conPdf(file);
    } else {
        QString cartella = CartellaTemp.isEmpty() ? QDir::tempPath() : CartellaTemp;
        if (!cartella.endsWith(QLatin1Char('/')))
            cartella += QLatin1Char('/');
        doc->percorso = cartella + QStringLiteral("StaCoda") + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                        QString::number(contatoreLavori) + QLatin1Char('-') + QString::number(++documentiCoda_) + QStringLiteral(".pdf");
        doc->temporaneo = true;
    }
    // A name the program made up never replaces a file; a name asked for replaces only a file,
    // and only its own document's when the job names the document: another one's is kept and
    // the new file numbered.
    // A file the user made read-only is never replaced: it is kept, the new one numbered and the
    // user told.
    const bool nomeInventato = !doc->temporaneo && !pdfAutomatico();
    const QString documento = pdfAutomatico() ? LeggiOpzione(QStringLiteral("PdfDocumento")).toString() : QString();
    util::FileUscita::Sostituibile suo;
    // The function below keeps this bare pointer. It stays good because the document owns the file
    // that holds the function, and moving the unique_ptr to documento_ does not move the object.
    Documento* d = doc.get();
    if (!documento.isEmpty())
        suo = [documento, d](const QString& percorso) {
            // Another document's file, or one without an identity, is kept without a word; only
            // this document's own read-only file is remembered for the message at the closing.
            if (DocumentoDelPdf(percorso) != documento)
                return false;
            if (!solaLettura(percorso))
                return true;
            d->protetto = percorso;
            return false;
        };
    else if (!doc->temporaneo && !nomeInventato && solaLettura(doc->percorso))
        d->protetto = doc->percorso;
    // Decides what happens when the name is taken. A plain automatic name replaces the file;
    // temporary, made-up and protected names are numbered; with a document identity the numbering
    // applies unless `suo` allows the replacement.
    const bool numera = doc->temporaneo || nomeInventato || !documento.isEmpty() || !d->protetto.isEmpty();
    doc->file = std::make_unique<util::FileUscita>(
        doc->percorso, numera ? util::FileUscita::Politica::Numera : util::FileUscita::Politica::SostituisciFile, suo, PrimoNumeroUscita);
    if (!doc->file->Apri()) {
        doc->errore = true;
        messaggio(QStringLiteral("Impossibile creare il file pdf: ") + doc->percorso);
    } else {
        doc->writer = std::make_unique<QPdfWriter>(&doc->file->Dispositivo());
        doc->writer->setResolution(600);
        doc->writer->setPageSize(QPageSize(QPageSize::A4));
        // Fixed here for the whole document from the orientation in force when it opens.
        doc->writer->setPageOrientation(LarghezzaFoglio() > AltezzaFoglio() ? QPageLayout::Landscape : QPageLayout::Portrait);
        // No margins on the writer: positions are measured from the edge of the sheet, and the
        // callers' own margins are already in them.
        doc->writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        doc->writer->setTitle(opzioni().LeggiOpzione(QStringLiteral("StampaCaption")).toString());
        doc->writer->setCreator(QStringLiteral("Plimor"));
        // Taken only before the first page: Qt writes it as the document opens.
        if (!documento.isEmpty())
            doc->writer->setDocumentXmpMetadata(xmpDocumento(documento));
        if (!doc->pittore.begin(doc->writer.get())) {
            doc->errore = true;
            // Without a writer chiudiPagina draws nothing and chiudiDocumento treats the document
            // as failed.
            doc->writer.reset();
        }
    }
    // Kept even after a failure: with documento_ empty, the next page would try to open the file
    // again and repeat the message.
    documento_ = std::move(doc);
}

void MotoreStampa::registra(EsitoUscita::Stato stato, const QString& destinazione, const QString& errore)
{
    esiti_ << EsitoUscita{stato, destinazione, errore};
    if (stato == EsitoUscita::Stato::Rifiutata)
        messaggio(errore);
}

bool MotoreStampa::UscitaRiuscita() const
{
    if (destinazione_ == 1)
        return aperto_;
    // Needed because all_of is true for an empty list: a job that recorded no outcome has not
    // succeeded.
    if (esiti_.isEmpty())
        return false;
    return std::all_of(esiti_.cbegin(), esiti_.cend(), [](const EsitoUscita& e) {
        return e.stato == EsitoUscita::Stato::Inviata || e.stato == EsitoUscita::Stato::Scritta;
    });
}

// obFineStampa is left out on purpose: reaching the end of the page range is a normal end, and the
// file must then be kept.
bool MotoreStampa::interrotto() const { return fermato_ || RichiestaStop != 0; }

void MotoreStampa::chiudiDocumento()
{
    if (!documento_)
        return;
    // Taken out of the job first, so the document is closed once and the next one starts with a
    // new file.
    std::unique_ptr<Documento> doc = std::move(documento_);
    bool ok = !doc->errore && doc->writer;
    if (doc->writer) {
        if (doc->pagine == 0)
            doc->pittore.fillRect(QRect(0, 0, 1, 1), Qt::white);  // an empty PDF still has its one page
        // The painter must end before its writer goes, and the writer must go before Concludi
        // below, because it completes the PDF in the file as it closes.
        doc->pittore.end();
        doc->writer.reset();
    }
    // A file stopped halfway never takes its name; a printer still gets what was drawn.
    if (ok && !doc->temporaneo && interrotto()) {
        doc->file->Annulla();
        esiti_ << EsitoUscita{EsitoUscita::Stato::Scartata, doc->percorso, {}};
        return;
    }
    if (!ok) {
        if (doc->file)
            doc->file->Annulla();
        // Added directly and not through registra, which would show a second message:
        // apriDocumentoPdf has already reported a file it could not create.
        esiti_ << EsitoUscita{EsitoUscita::Stato::Rifiutata, doc->percorso, QStringLiteral("Impossibile creare il file pdf: ") + doc->percorso};
        return;
    }
    if (!doc->file->Concludi()) {
        registra(EsitoUscita::Stato::Rifiutata, doc->percorso, doc->file->Errore());
        return;
    }
    doc->percorso = doc->file->Percorso();
    if (doc->temporaneo) {
        const QString nome = nomeStampanteOpzioni();
        const OpzioniStampa& o = opzioni();
        LavoroCoda l;
        l.Coda = nome;
        l.Titolo = o.LeggiOpzione(QStringLiteral("StampaCaption")).toString();
        if (l.Titolo.isEmpty())
            l.Titolo = QStringLiteral("Plimor");
        l.File = doc->percorso;
        l.Carta = ChiaveCarta(nome, o.LeggiOpzione(QStringLiteral("NumTipoCarta")).toInt());
        l.Cassetto = ChiaveCassetto(nome, o.LeggiOpzione(QStringLiteral("NumCassetto")).toInt());
        l.Orizzontale = LarghezzaFoglio() > AltezzaFoglio();
        inviaAllaCoda(l);
        // Removed whether the queue took it or not; Invia must be done with the file when it
        // returns.
        QFile::remove(doc->percorso);
        return;
    }
    fileScritti_ << doc->percorso;
    esiti_ << EsitoUscita{EsitoUscita::Stato::Scritta, doc->percorso, {}};
    // Told only when the new file really has another name and the read-only one was kept.
    if (!doc->protetto.isEmpty() && doc->protetto != doc->percorso)
        messaggio(QStringLiteral("Il file ") + doc->protetto +
                  QStringLiteral(" è in sola lettura e non è stato sostituito: il pdf è stato salvato in ") + doc->percorso);
    if (pdfAutomatico()) {
        // Set before the e-mail: the PDF exists at this point whatever becomes of the sending.
        finePdf_ = -1;
        if (vero(opzioni().LeggiOpzione(QStringLiteral("EmailInvia"))))
            inviaEmail(doc->percorso);
    }
}

void MotoreStampa::inviaAllaCoda(const LavoroCoda& lavoro)
{
    // An empty text means that the queue took the job; otherwise it is the reason, which registra
    // also shows to the user.
    const QString errore = Coda().Invia(lavoro);
    if (errore.isEmpty())
        registra(EsitoUscita::Stato::Inviata, lavoro.Coda, {});
    else
        registra(EsitoUscita::Stato::Rifiutata, lavoro.Coda,
                 QStringLiteral("Errore nell'invio alla stampante ") + lavoro.Coda + QStringLiteral(": ") + errore);
}

void MotoreStampa::FineDocumento()
{
    // A document on which nothing was drawn still gets one blank page, unless the job is stopped
    // or the page is out of range.
    assicuraPagina();
    chiudiPagina(true);
    // Every document is a queue job or a PDF file of its own, as a printer ends a document.
    if (destinazione_ == 0)
        chiudiDocumento();
}

void MotoreStampa::FineStampa()
{
    // A second call does nothing, so outputs are not closed twice.
    if (finito_)
        return;
    if (paginaAperta_) {
        // A page opened by a last NuovaPagina and never drawn on is no page.
        if (corrente_.operazioni.isEmpty() && numeroPagina_ > 1) {
            paginaAperta_ = false;
            // The number is given back, so the count covers real pages only. An empty first page
            // is not dropped: a print without content still gives one page.
            --numeroPagina_;
        } else {
            chiudiPagina(true);
        }
    }
    concludi();
}

bool MotoreStampa::apriFileTesto()
{
    const OpzioniStampa& o = opzioni();
    QString percorso;
    auto politica = util::FileUscita::Politica::Numera;
    if (destinazione_ == 3 && o.FisStampante) {
        QString cartella = CartellaTemp.isEmpty() ? QDir::tempPath() : CartellaTemp;
        if (!cartella.endsWith(QLatin1Char('/')))
            cartella += QLatin1Char('/');
        percorso = cartella + QStringLiteral("StaFissa") + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                   QString::number(contatoreLavori) + QStringLiteral(".txt");
    } else {
        // The user chose the name (the file dialog asked before replacing a file).
        percorso = destinazione_ == 2 ? o.FileName : o.FisFileName;
        // The temporary file for a printer instead keeps the numbering policy and so never
        // replaces a file already there.
        politica = util::FileUscita::Politica::SostituisciFile;
    }
    testo_ = std::make_unique<FileTesto>();
    testo_->file = std::make_unique<util::FileUscita>(percorso, politica, util::FileUscita::Sostituibile{}, PrimoNumeroUscita);
    if (!testo_->file->Apri()) {
        const QString errore = testo_->file->Errore();
        // The error is copied before this line because it belongs to the file being destroyed.
        testo_.reset();
        messaggio(errore);
        return false;
    }
    // Written straight to the file, ahead of the lines, which pass through the one held back.
    if (destinazione_ == 3 && o.FisUtilComp)
        scriviByte(sequenza(o.FisCodIniComp));
    return true;
}

void MotoreStampa::scriviByte(const QByteArray& byte)
{
    // A write the disk refuses is kept by the file, which then refuses to conclude and says why.
    if (testo_ && !byte.isEmpty())
        testo_->file->Dispositivo().write(byte);
}

// Writes the lines up to the last, which is held back for the next call. With "A" held, the lines
// B and C write A and B, each closed by CR LF, and leave C held; an empty list writes nothing.
void MotoreStampa::scriviRighe(const QStringList& righe)
{
    if (!testo_)
        return;
    QString fuori;
    for (const QString& r : righe) {
        if (testo_->sospesa)
            fuori += *testo_->sospesa + QStringLiteral("\r\n");
        testo_->sospesa = r;
    }
    scriviByte(ini::ACp1252(fuori));
}

void MotoreStampa::chiudiFileTesto()
{
    if (!testo_)
        return;
    const OpzioniStampa& o = opzioni();
    const bool stampante = destinazione_ == 3 && o.FisStampante;
    // A file stopped halfway never takes its name; a printer still gets what was drawn.
    if (interrotto() && !stampante) {
        // The outcome is recorded before the reset, which destroys the file without concluding it.
        esiti_ << EsitoUscita{EsitoUscita::Stato::Scartata, testo_->file->Percorso(), {}};
        testo_.reset();
        return;
    }
    // The last held line goes out here with its line end and no form feed, and has to precede the
    // closing sequence below.
    if (testo_->sospesa)
        scriviByte(ini::ACp1252(*testo_->sospesa + QStringLiteral("\r\n")));
    if (destinazione_ == 3 && o.FisUtilComp)
        scriviByte(sequenza(o.FisCodFinComp));
    const std::unique_ptr<FileTesto> t = std::move(testo_);
    util::FileUscita& f = *t->file;
    // A write refused on the way fails the conclusion too, with its reason (a full disk).
    if (!f.Concludi()) {
        registra(EsitoUscita::Stato::Rifiutata, f.Percorso(), f.Errore());
        return;
    }
    if (stampante) {
        LavoroCoda l;
        l.Coda = o.FisFileName.trimmed();
        l.Titolo = o.LeggiOpzione(QStringLiteral("StampaCaption")).toString();
        l.File = f.Percorso();
        // Marks the job as raw: its bytes, the opening and closing sequences included, are meant
        // for the printer as they are.
        l.Grezzo = true;
        inviaAllaCoda(l);
        QFile::remove(l.File);
        return;
    }
    fileScritti_ << f.Percorso();
    esiti_ << EsitoUscita{EsitoUscita::Stato::Scritta, f.Percorso(), {}};
}

void MotoreStampa::nascondiAvanzamento()
{
    if (ofrmStampaInCorso)
        ofrmStampaInCorso->Nascondi();
}

void MotoreStampa::concludi()
{
    // Set first because the steps below can show windows and run events: a second FineStampa then
    // returns at once, and text or lines drawn meanwhile are ignored.
    finito_ = true;
    switch (destinazione_) {
    case 0:
        chiudiDocumento();
        break;
    case 1:
        if (inSospeso_ && !fermato_) {
            inSospeso_ = false;
            mostraAnteprima(sospesa_, false);
        }
        if (ofrmVStampa) {
            ofrmVStampa->LabMsg().setCaption(QStringLiteral("Stampa Terminata"));
            // A job that showed no page (nothing in the range) leaves the window all the same.
            ofrmVStampa->ComEsci().setEnabled(true);
        }
        nascondiAvanzamento();
        break;
    case 2:
    case 3:
        chiudiFileTesto();
        break;
    }
    if (destinazione_ != 1 && ofrmStampaInCorso) {
        try {
            // An error in the window must not keep the lines below from clearing the caller's
            // print-running flag.
            ofrmStampaInCorso->Scarica();
        } catch (...) {
        }
    }
    // Runs for every destination, also for a stopped job: the caller would otherwise go on
    // believing that a print is running.
    if (ChiamanteStampa* c = Chiamante.get())
        c->oiStaAtt(0);
}

namespace {

// Sends on a worker thread while the window's event loop runs: the progress window repaints and
// its button answers during a slow server.
RisultatoEmail inviaInDisparte(TrasportoEmail& t, const MessaggioEmail& m)
{
    // Written by the worker and read only after the join, so it needs no lock. The references to
    // the transport and the message stay good because the function does not return before the
    // worker has ended.
    RisultatoEmail esito;
    QEventLoop attesa;
    std::thread filo([&] {
        try {
            esito = t.Invia(m);
        } catch (...) {
            // An exception leaving the thread would end the whole program, so it becomes an
            // ordinary failed result.
            esito = RisultatoEmail{};
            esito.errore = QStringLiteral("errore interno nell'invio");
        }
        // Queued to the loop's own thread: if the sending ends before exec() starts, the request
        // waits for it. A direct quit at that moment would be lost and the loop would never end.
        QMetaObject::invokeMethod(&attesa, &QEventLoop::quit, Qt::QueuedConnection);
    });
    attesa.exec();
    filo.join();
    return esito;
}

// One line per recipient in the log file of the settings: when, to whom, which file, the outcome
// ("inviata" only for an address the server took); when nothing went, one line for the recipients
// as written. Appended, never through a link; no credential goes in.
void scriviLogEmail(const QString& fileLog, const MessaggioEmail& m, const RisultatoEmail& r)
{
    if (fileLog.trimmed().isEmpty())
        return;
    const QString quando = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    auto riga = [&](const QString& chi, const QString& esito) {
        QString r = quando + QLatin1Char('\t') + chi + QLatin1Char('\t') + QFileInfo(m.Allegato).fileName() + QLatin1Char('\t') + esito;
        // Line breaks in a server's reply or in an address become blanks, so each record stays on
        // one line.
        return r.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QStringLiteral("\r\n");
    };
    QString righe;
    // A sending that failed gets one line with the whole list; the accepted and refused recipients
    // then add their own, so two accepted and one refused give three lines.
    if (r.esito != EsitoEmail::Inviata)
        righe = riga(m.Destinatari.join(QLatin1Char(';')), QStringLiteral("errore: ") + r.errore);
    for (const QString& a : r.accettati)
        righe += riga(a, QStringLiteral("inviata"));
    for (const DestinatarioRifiutato& d : r.rifiutati)
        righe += riga(d.indirizzo, QStringLiteral("errore: rifiutato dal server: ") + d.risposta);
    util::FileInAggiunta log(ini::PercorsoLinux(fileLog.trimmed()));
    // The log is a help, never a reason to fail the sending: a log that cannot be written is left.
    if (log.Apri())
        log.Scrivi(ini::ACp1252(righe));
}

} // namespace

void MotoreStampa::inviaEmail(const QString& pdf)
{
    if (!trasporto())
        trasporto() = std::make_shared<TrasportoCurl>();
    const std::shared_ptr<TrasportoEmail> t = trasporto();
    // Goes round again only after a refused login for which the user gave new data: three requests
    // at most, so four sendings. The options are read afresh each time, so that login data changed
    // in between is used.
    for (int tentativo = 0;; ++tentativo) {
        const OpzioniStampa& o = opzioni();
        auto testo = [&o](const char* nome) { return o.LeggiOpzione(QString::fromLatin1(nome)).toString(); };
        MessaggioEmail m;
        m.Server = testo("EmailServerSMTP");
        // A port that is missing or not a number goes to the transport as 0.
        m.Porta = o.LeggiOpzione(QStringLiteral("EmailNumPorta")).IsNumeric() ? o.LeggiOpzione(QStringLiteral("EmailNumPorta")).toLong() : 0;
        // The letter "S" is accepted as yes besides the values that convert to true.
        m.Ssl = vero(o.LeggiOpzione(QStringLiteral("EmailUsaSSL"))) ||
                testo("EmailUsaSSL").compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
        m.Login = testo("EmailLogin");
        m.Password = testo("EmailPwd");
        m.Mittente = testo("EmailInd");
        // The list as typed: the transport reads it as the mail standard writes it.
        if (!testo("EmailTo").trimmed().isEmpty())
            m.Destinatari << testo("EmailTo").trimmed();
        m.RispondiA = testo("EmailReplay");
        m.Oggetto = testo("EmailOggetto");
        m.Testo = testo("EmailTesto");
        m.Allegato = pdf;
        m.Notifica = vero(o.LeggiOpzione(QStringLiteral("EmailFlagNotifica")));
        const QString fileLog = testo("EmailFileLog");
        const RisultatoEmail esito = inviaInDisparte(*t, m);
        scriviLogEmail(fileLog, m, esito);
        if (esito.esito == EsitoEmail::Inviata) {
            // With some recipients refused the message has still gone to the others, so this is
            // only told and nothing is sent again.
            if (!esito.rifiutati.isEmpty())
                messaggio(QStringLiteral("Email non inviata a questi indirizzi, rifiutati dal server: ") + esito.IndirizziRifiutati());
            return;
        }
        if (esito.esito == EsitoEmail::AutenticazioneRifiutata && tentativo < 3 && ofrmStampaInCorso &&
            ofrmStampaInCorso->ChiediEmailLogPwd())
            continue;
        // The same failure for each PDF of one print is told once.
        forms::DiciUnaVoltaPerAzione(QStringLiteral("email|") + esito.errore, [&] {
            messaggio(QStringLiteral("Errore nell'invio dell'email: ") + esito.errore);
            return true;
        });
        return;
    }
}

// ---------------------------------------------------------------- drawing

Operazione MotoreStampa::testoOp(const QString& testo, double x, double y, double xCampo) const
{
    Operazione op;
    op.tipo = Operazione::Tipo::Testo;
    op.font = fontCorrente();
    op.testo = testo;
    op.x = x;
    op.y = y;
    op.xCampo = xCampo;
    // Measured now with the font in force; StampaTesto uses the width to align the text and to
    // move the cursor.
    op.larghezza = LarghezzaTesto(op.font, testo);
    return op;
}

// Records one piece of text on the current page, inside the field's box or from the cursor. When
// MultiRiga is 2 it takes one line and leaves the rest in TestoResiduo, which the caller prints
// with further calls until it is empty.
vb::Variant MotoreStampa::StampaTesto(int modo, const QString& testo, const vb::Variant& nonUsato)
{
    (void)modo;
    (void)nonUsato;
    TestoResiduo.clear();
    if (fermato_ || finito_)
        return {};
    assicuraPagina();
    const QFont font = fontCorrente();
    double x1 = XInizioCampo, x2 = XFineCampo;
    // With no field set, both ends being 0, the text starts at the cursor left by the text before.
    if (x1 == 0 && x2 == 0)
        x1 = PosizioneX;
    // Callers place texts on the sheet themselves (margins included); the job adds its offsets.
    x1 += Dx;
    // Without a valid right end the box reaches the right margin: on a 210 mm sheet with MrDes 10
    // and no offset it ends at 200.
    x2 = x2 > XInizioCampo ? x2 + Dx : LarghezzaFoglio() - MrDes + Dx;
    const double y = PosizioneY + Dy;
    const double larghezza = std::max(0.0, x2 - x1);

    QString riga = testo;
    if (MultiRiga == 2) {
        // One line: up to a line break, else what fits, broken at the last blank that fits.
        int fine = riga.indexOf(QLatin1Char('\n'));
        QString resto;
        if (fine >= 0) {
            resto = riga.mid(fine + 1);
            riga = riga.left(fine);
            if (riga.endsWith(QLatin1Char('\r')))
                riga.chop(1);
        }
        // The small tolerance keeps a text exactly as wide as the box from being broken by
        // rounding.
        if (LarghezzaTesto(font, riga) > larghezza + 1e-6) {
            // Binary search for the longest beginning that fits, which measures a few prefixes
            // instead of each one.
            int entra = 0;
            int lo = 1, hi = int(riga.size());
            while (lo <= hi) {
                const int m = (lo + hi) / 2;
                if (LarghezzaTesto(font, riga.left(m)) <= larghezza + 1e-6) {
                    entra = m;
                    lo = m + 1;
                } else {
                    hi = m - 1;
                }
            }
            // At least one character is taken even when none fits; otherwise a caller repeating
            // until TestoResiduo is empty would never finish.
            entra = std::max(1, entra);
            // Looks one character past the fit, so a blank just after it counts: in "ab cd" with
            // two characters fitting, the line is "ab" and the rest "cd". A blank at position 0 is
            // no break, as it would give an empty line; the word is then cut.
            const int spazio = riga.left(entra + 1).lastIndexOf(QLatin1Char(' '));
            QString dopo;
            if (spazio > 0) {
                dopo = riga.mid(spazio + 1);
                riga = riga.left(spazio);
            } else {
                dopo = riga.mid(entra);
                riga = riga.left(entra);
            }
            // The part cut off goes back in front of what followed the line break, with the break
            // restored: "aaa bbb\nccc" cut after "aaa" leaves "bbb\nccc".
            resto = resto.isEmpty() && fine < 0 ? dopo : dopo + (fine >= 0 ? QStringLiteral("\n") + resto : QString());
        }
        // The blanks at the break are dropped, so the next line starts at the edge of the box.
        while (resto.startsWith(QLatin1Char(' ')))
            resto.remove(0, 1);
        TestoResiduo = resto;
        ++ContaRighe;
    } else {
        // The pair is replaced before its single characters; otherwise one line break would leave
        // two blanks.
        riga.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        riga.replace(QLatin1Char('\n'), QLatin1Char(' '));
        riga.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }

    if (riga.contains(QLatin1Char('\t'))) {
        // Tab stops every 10 mm from the box's left edge.
        const double passo = 10;
        double x = x1;
        const QStringList parti = riga.split(QLatin1Char('\t'));
        for (int i = 0; i < parti.size(); ++i) {
            // Moves to the next stop strictly after the text: with the box at 20, text ending at
            // 33 or exactly at 30 continues at 40. The small addition keeps rounding from taking a
            // position on a stop for one just short of it.
            if (i > 0)
                x = x1 + (std::floor((x - x1) / passo + 1e-9) + 1) * passo;
            if (!parti[i].isEmpty()) {
                Operazione op = testoOp(parti[i], x, y, x1);
                x += op.larghezza;
                corrente_.operazioni << op;
            }
        }
        // The offset is taken off again because the next call adds it. Text with tabs returns
        // here, so Allineamento has no effect on it.
        PosizioneX = float(x - Dx);
        return {};
    }

    Operazione op = testoOp(riga, x1, y, x1);
    const QString al = Allineamento.trimmed().toUpper();
    // "D" sets the text against the right edge of the box and "C" centres it; any other value
    // leaves it at the left. A text wider than the box then sticks out at the left, or on both
    // sides when centred.
    if (al == QLatin1String("D"))
        op.x = x2 - op.larghezza;
    else if (al == QLatin1String("C"))
        op.x = x1 + (larghezza - op.larghezza) / 2;
    if (!riga.isEmpty())
        corrente_.operazioni << op;
    // The cursor moves even for an empty text, which records no operation.
    PosizioneX = float(op.x + op.larghezza - Dx);
    return {};
}

void MotoreStampa::Linea(double x1, double y1, double x2, double y2, std::optional<long> colore, const QString& modo)
{
    if (fermato_ || finito_)
        return;
    assicuraPagina();
    Operazione op;
    const QString m = modo.trimmed().toUpper();
    // "BF" gives a filled box, "B" an outlined one and anything else, the empty mode included, a
    // plain line between the two points.
    op.tipo = m == QLatin1String("BF") ? Operazione::Tipo::Riempimento
              : m == QLatin1String("B") ? Operazione::Tipo::Rettangolo
                                        : Operazione::Tipo::Linea;
    op.x = x1 + Dx;
    op.y = y1 + Dy;
    op.x2 = x2 + Dx;
    op.y2 = y2 + Dy;
    op.grigio = ModoDisegno == 10;
    // A colour given by the caller wins; without one, ModoDisegno 10 draws in light grey and the
    // other modes in black.
    op.colore = colore ? daVb(*colore) : (op.grigio ? QColor(0xD0, 0xD0, 0xD0) : QColor(Qt::black));
    // Thickness in steps of 0.1: 3 gives 0.3, while 0 or a negative value gives 0.1, so a line
    // never vanishes.
    op.spessore = std::max<int>(1, SpessoreLinea) * 0.1;
    corrente_.operazioni << op;
}

} // namespace stampa
