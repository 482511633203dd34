/*
 * Shows the pages of a running print job one at a time, with arrows to page through them and
 * scroll bars for pages larger than the window. ogStampa attaches a job and gives it a fresh page
 * archive; Continua then holds its caller in short event loops until the user asks for a page
 * beyond the newest, exits or closes the window. Before leaving the newest page, the arrow handler
 * stores its image, so earlier pages are reloaded instead of printed again. The page counters live
 * in the job and are shared with it. Unloading is refused while a print is active; otherwise it
 * empties the archives and detaches the job.
 */
#include "printing/FrmVStampa.h"

#include "common/AiutoContestuale.h"
#include "common/FunVarie.h"
#include "common/RisVid.h"
#include "common/StampaAttiva.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Chiusura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QEventLoop>
#include <QTimer>
#include <QTime>
#include <new>

namespace {

// The QPointer turns null by itself when the window is destroyed, so Programma and Esistente
// cannot hand out a dangling pointer.
QPointer<FrmVStampa>& istanza()
{
    static QPointer<FrmVStampa> f;
    return f;
}

// Arrow i (1 first, 2 previous, 3 next, 4 last), enabled or greyed.
QPixmap freccia(int i, bool attiva)
{
    QPixmap pm(33, 33);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colore = attiva ? QColor(0x00, 0x33, 0x99) : QColor(0x99, 0x99, 0x99);
    p.setPen(Qt::NoPen);
    p.setBrush(colore);
    const bool sinistra = i <= 2;
    auto triangolo = [&](double x0) {
        QPainterPath t;
        if (sinistra) {
            t.moveTo(x0 + 12, 6);
            t.lineTo(x0, 16.5);
            t.lineTo(x0 + 12, 27);
        } else {
            t.moveTo(x0, 6);
            t.lineTo(x0 + 12, 16.5);
            t.lineTo(x0, 27);
        }
        t.closeSubpath();
        p.drawPath(t);
    };
    // The first and last arrows get a bar on the side they point to. For i = 1 the bar spans x 6
    // to 9 and the triangle 11 to 23; for i = 4 the triangle spans 10 to 22 and the bar 24 to 27.
    if (i == 1 || i == 4) {
        p.drawRect(QRectF(sinistra ? 6 : 24, 6, 3, 21));
        triangolo(sinistra ? 11 : 10);
    } else {
        triangolo(10);
    }
    return pm;
}

// Pads but does not cut: 7 gives "007" and 1234 stays "1234".
QString treCifre(int n) { return QString::number(n).rightJustified(3, QLatin1Char('0')); }

// The window's error box: "Errore <description> in <where> ( <number>)".
void erroreAVideo(const vb::ErroreVb& e, const QString& dove)
{
    forms::MsgBox(QStringLiteral("Errore ") + e.descrizione() + QStringLiteral(" in ") + dove + QStringLiteral(" ( ") +
                      QString::number(e.numero()) + QStringLiteral(")"),
                  forms::vbOKOnly);
}

} // namespace

FrmVStampa::FrmVStampa()
    : Form(QStringLiteral("FrmVStampa"))
{
    setCaption(QStringLiteral("Visualizzazione Stampa"));
    setBackColor(0x808080);
    Move(0, 0, 11835, 8220);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    setFont(f);

    PicTasti = Aggiungi<forms::PictureBox>(QStringLiteral("PicTasti"), {0, 0, 11835, 495});
    PicTasti->setAlign(1);
    PicTasti->setBackColor(0xC0C0C0);
    PicTasti->setBorderStyle(0);
    ComEsci_ = Aggiungi<forms::CommandButton>(QStringLiteral("ComEsci"),
                                              {60, 30, 975, 435, QStringLiteral("&Esci"), 0, PicTasti});
    ComEsci_->setEnabled(false);
    // Left edges of the arrows; entry 0 is a filler so that the arrow numbers 1 to 4 index the
    // array directly.
    const int sinistra[] = {0, 1095, 1650, 4080, 4635};
    for (int i = 1; i <= 4; ++i) {
        forms::Image* im = imaMuovi_.Crea(i, {sinistra[i], 0, 495, 495, {}, -1, PicTasti});
        im->setStretch(true);
    }
    labPage_ = Aggiungi<forms::Label>(QStringLiteral("labPage"), {2205, 30, 1815, 435, QStringLiteral("Pag.000"), -1, PicTasti});
    QFont fp(QStringLiteral("Arial"));
    fp.setPointSizeF(17.25);
    fp.setBold(true);
    labPage_->setFont(fp);
    labPage_->setAlignment(2);
    labPage_->setBackStyle(0);
    LabMsg_ = Aggiungi<forms::Label>(QStringLiteral("LabMsg"), {5250, 30, 3735, 435, {}, -1, PicTasti});
    QFont fm(QStringLiteral("MS Sans Serif"));
    fm.setPointSizeF(18);
    fm.setBold(true);
    LabMsg_->setFont(fm);
    LabMsg_->setBackStyle(0);

    PicPrinc = Aggiungi<forms::PictureBox>(QStringLiteral("PicPrinc"), {0, 495, 11835, 7000});
    PicPrinc->setBackColor(0x808080);
    PicPrinc->setBorderStyle(0);
    PicSec_ = Aggiungi<forms::PictureBox>(QStringLiteral("PicSec"), {0, 0, 3000, 3000, {}, -1, PicPrinc});
    PicSec_->setBackColor(0xFFFFFF);
    // imaMuovi_Click reads the page back through Image(); in Visual Basic terms that needs the
    // persistent bitmap AutoRedraw keeps, not just what is on screen.
    PicSec_->setAutoRedraw(true);
    PicSec_->setBorderStyle(0);
    hscPosOri = Aggiungi<forms::HScrollBar>(QStringLiteral("hscPosOri"), {0, 7500, 11500, 255});
    vscPosVert = Aggiungi<forms::VScrollBar>(QStringLiteral("vscPosVert"), {11500, 495, 255, 7000});
    ImlFrecce = Aggiungi<forms::ImageList>(QStringLiteral("ImlFrecce"));
    ImlFrecce->setImageWidth(33);
    ImlFrecce->setImageHeight(33);
    // Fills the list in a fixed order: items 1 to 4 are the enabled arrows, 5 to 8 the grey ones.
    // SistImgFrecce depends on this offset of 4.
    for (int stato = 0; stato < 2; ++stato)
        for (int i = 1; i <= 4; ++i)
            ImlFrecce->Add(freccia(i, stato == 0));

    ComEsci_->eventi().Click = [this](int) { ComEsci_Click(); };
    imaMuovi_.eventi().Click = [this](int Index) { imaMuovi_Click(Index); };
    // Change and Scroll share one handler, so the page also follows while the thumb is being
    // dragged.
    hscPosOri->eventi().Change = hscPosOri->eventi().Scroll = [this](int) { scorri(); };
    vscPosVert->eventi().Change = vscPosVert->eventi().Scroll = [this](int) { scorri(); };
}

// Creates the window on first use and again after it has been closed. Esistente is the way to ask
// for it without creating it.
FrmVStampa& FrmVStampa::Programma()
{
    if (!istanza())
        istanza() = new FrmVStampa();
    return *istanza();
}

FrmVStampa* FrmVStampa::Esistente() { return istanza().data(); }

// Attaches a job and resets its page counters to page 1 with nothing stored. Passing null just
// detaches: archives already made stay until the window unloads.
void FrmVStampa::ogStampa(stampa::MotoreStampa* job)
{
    ogStampa_ = job;
    if (!job)
        return;
    QString cartella = job->CartellaTemp;
    if (!cartella.isEmpty() && !cartella.endsWith(QLatin1Char('/')))
        cartella += QLatin1Char('/');
    avvisoLunghezza_ = false;
    // Minutes and seconds are appended so that a later job with the same name gets other files: at
    // 10:05:09 the suffix is "0509".
    prefisso_ = cartella + job->NomeFilePagine() + QTime::currentTime().toString(QStringLiteral("mmss"));
    // The previous job's archive is set aside rather than destroyed, because Form_Unload still has
    // to delete its page files.
    if (archivio_)
        archiviPrecedenti_.push_back(std::move(archivio_));
    archivio_ = fabbrica_ ? fabbrica_(prefisso_) : std::make_unique<stampa::ArchivioPagineFile>(prefisso_);
    job->UltimaPagMemorizzata = 0;
    job->PaginaVideo = 1;
    job->UltimaPagina = 1;
    labPage_->setCaption(QStringLiteral("Pag.") + treCifre(job->PaginaVideo));
    primaPagina_ = 0;
    if (job->ogOpzSta) {
        try {
            // First page of the requested range, used as the lower limit for going back. An
            // unreadable option counts as 0, meaning no limit beyond page 1.
            primaPagina_ = util::UtilGenerali::Globale().ValoreIntero(job->ogOpzSta->LeggiOpzione(QStringLiteral("PaginaDa"), 12));
        } catch (const vb::ErroreVb&) {
            primaPagina_ = 0;
        }
    }
}

void FrmVStampa::Mostra()
{
    Show();
}

// Has to be called after changing an arrow's enabled state, since the picture does not follow by
// itself. A disabled arrow 3, for instance, gets item 7.
void FrmVStampa::SistImgFrecce()
{
    for (int i = 1; i <= 4; ++i)
        imaMuovi_(i).setPicture(ImlFrecce->Item(imaMuovi_(i).Enabled() ? i : i + 4));
}

// Blocks the caller until prossima_ or esci_ is set, or the window is unloaded or destroyed. esci_
// is deliberately not cleared on entry: an exit pressed before the call ends the wait at once, and
// the flag is consumed on the way out.
void FrmVStampa::Continua()
{
    // Events handled inside the loop can destroy this window, so members are touched after a turn
    // only once io has been found non-null.
    QPointer<FrmVStampa> io(this);
    // A request left from the previous page would otherwise end the wait after one turn.
    prossima_ = 0;
    attende_ = true;
    while (io && obAttivo) {
        if (esci_ != 0)
            break;
        // One short turn of a real event loop: it sleeps until an event (a click, an expose of a
        // window shown meanwhile) instead of spinning.
        QEventLoop giro;
        // The timer ends each turn after 15 ms, so the flags are tested again even if no event
        // quits the loop.
        QTimer::singleShot(15, &giro, &QEventLoop::quit);
        giro.exec();
        if (!io || prossima_ != 0)
            break;
    }
    if (io) {
        esci_ = 0;
        attende_ = false;
    }
}

void FrmVStampa::Form_Load()
{
    setKeyPreview(true);
    esci_ = 0;
    // Continua returns at once while this is false; Form_Unload clears it to release a waiting
    // caller.
    obAttivo = true;
    for (int i = 1; i <= 4; ++i)
        imaMuovi_(i).setEnabled(false);
    SistImgFrecce();
    PicSec_->setAutoSize(false);
    PicSec_->Move(0, 0);
    DisponiPagina();
    LabMsg_->setCaption({});
    osRisVidKey = QStringLiteral("StaVid");
    double fattore = -2;
    RisVid::AdattaRisoluzione(*this, false, fattore);
}

void FrmVStampa::Form_Activate()
{
    DisponiPagina();
    SistImgFrecce();
}

void FrmVStampa::Form_Resize() { DisponiPagina(); }

void FrmVStampa::Form_KeyDown(int& KeyCode, int Shift) { AiutoContestuale::TastoHelp(KeyCode, Shift, *this, -1); }

// Converts bar values to twips with the steps set by DisponiPagina. The sign is reversed because
// scrolling down moves the page up; a value of -100 at step 1 leaves a 100-twip margin before the
// page.
void FrmVStampa::scorri()
{
    PicSec_->setLeft(-double(hscPosOri->Value()) * passoOri_);
    PicSec_->setTop(-double(vscPosVert->Value()) * passoVert_);
}

namespace {

constexpr long Massimo16 = 32767;

// Twips per unit so that `escursione` (the farthest value, in twips) fits the 16-bit range.
int passoPer(long escursione) { return int(std::max(1L, (escursione + Massimo16 - 1) / Massimo16)); }

// The range -100 .. page - viewport + 100 twips in units of `passo`, rounded outwards so that
// both ends of the page can be reached; the steps are a tenth and a hundredth of the excess.
void imposta(forms::ScrollBar& barra, long eccesso, int passo)
{
    // With an excess of 5000 and step 1 the range is -100 to 5100, with steps of 501 and 51. At
    // step 3 the minimum becomes -34, that is 102 twips, slightly past the margin rather than
    // short of it.
    barra.setMin(-((100 + passo - 1) / passo));
    barra.setMax(std::max(0L, (eccesso + 100 + passo - 1) / passo));
    barra.setLargeChange(std::max(1L, (eccesso / 10 + 1) / passo));
    barra.setSmallChange(std::max(1L, (eccesso / 100 + 1) / passo));
}

} // namespace

// Fits the viewport under the toolbar and sets up the bars for the current page size. It runs on
// load, activation, resize and after a stored page is shown, so it must preserve the scroll
// position.
void FrmVStampa::DisponiPagina()
{
    if (WindowState() == forms::vbMinimized)
        return;
    const int barra = PicTasti->Height();
    int largh = ScaleWidth();
    int alt = std::max(0, ScaleHeight() - barra);
    PicPrinc->Move(0, barra, largh, alt);
    const int pw = PicSec_->Width(), ph = PicSec_->Height();
    if (ph <= alt && pw <= largh) {
        hscPosOri->setVisible(false);
        hscPosOri->setEnabled(false);
        vscPosVert->setVisible(false);
        passoOri_ = passoVert_ = 1;
        PicSec_->Move(0, 0);
        return;
    }
    // The vertical bar takes width first, which can make the page too wide. With a 10000 by 6000
    // area, a 9900 by 8000 page and 255-twip bars, the width drops to 9745, so the horizontal bar
    // appears too and the height becomes 5745.
    if (ph > alt)
        largh = std::max(0, largh - vscPosVert->Width());
    if (pw > largh)
        alt = std::max(0, alt - hscPosOri->Height());
    PicPrinc->Move(0, barra, largh, alt);
    hscPosOri->Move(0, alt + barra, largh);
    vscPosVert->Move(largh, barra, std::nullopt, alt);
    const bool oriz = pw > largh, vert = ph > alt;
    const long eccessoO = std::max(0L, long(pw) - largh), eccessoV = std::max(0L, long(ph) - alt);
    // Once per job, when the vertical range passes the bars' 16-bit range; the bars then count
    // in coarser steps, so the whole page stays reachable.
    if (eccessoV + 100 > Massimo16 && !avvisoLunghezza_) {
        avvisoLunghezza_ = true;
        forms::MsgBox(QStringLiteral("La lunghezza del foglio può essere al massimo di 32.666 mmm. (vedi parametri stampante selezionata)"),
                      forms::vbOKOnly, QStringLiteral("Stampa a video"));
    }
    // Positions are taken in twips before the steps change, because a bar value means nothing
    // without its step: 3000 at step 1 must become 1500 at step 2.
    const int vecchioO = passoOri_, vecchioV = passoVert_;
    const double sinistra = double(hscPosOri->Value()) * vecchioO, alto = double(vscPosVert->Value()) * vecchioV;
    passoOri_ = passoPer(eccessoO + 100);
    passoVert_ = passoPer(eccessoV + 100);
    // The new ranges have to be set before the values below, which are clamped to them.
    imposta(*hscPosOri, eccessoO, passoOri_);
    imposta(*vscPosVert, eccessoV, passoVert_);
    // The same spot of the page stays in view when the step changes.
    if (passoOri_ != vecchioO)
        hscPosOri->setValue(std::clamp(long(sinistra / passoOri_), long(hscPosOri->Min()), long(hscPosOri->Max())));
    if (passoVert_ != vecchioV)
        vscPosVert->setValue(std::clamp(long(alto / passoVert_), long(vscPosVert->Min()), long(vscPosVert->Max())));
    hscPosOri->setEnabled(oriz);
    hscPosOri->setVisible(oriz);
    vscPosVert->setEnabled(vert);
    vscPosVert->setVisible(vert);
    // Needed even if no bar value changed, since the page must be placed again from the current
    // steps.
    scorri();
}

// Loads the current page from the archive and lays it out. The hourglass is removed before an
// error is passed on, so imaMuovi_Click can report it with a normal pointer. The job and archive
// must exist.
void FrmVStampa::mostraPagina()
{
    stampa::MotoreStampa* job = ogStampa_;
    labPage_->setCaption(QStringLiteral("Pag.") + treCifre(job->PaginaVideo));
    FunVarie::Clessidra(true);
    try {
        PicSec_->setPicture(archivio_->Carica(job->PaginaVideo));
    } catch (...) {
        FunVarie::Clessidra(false);
        throw;
    }
    FunVarie::Clessidra(false);
    DisponiPagina();
}

// Handles the four arrows: the newest page is stored first if needed, then the job's page number
// moves. Errors from storing and loading end in the same handlers below.
void FrmVStampa::imaMuovi_Click(int Index)
{
    stampa::MotoreStampa* job = ogStampa_;
    if (!job)
        return;
    try {
        hscPosOri->setValue(0);
        vscPosVert->setValue(0);
    } catch (const vb::ErroreVb&) {
    }
    try {
        // Stores a page once, when it is the newest and about to be left. With page 3 shown, 3
        // newest and 2 stored, it is saved and the stored mark becomes 3, so another click does
        // not save it again.
        if (job->PaginaVideo == job->UltimaPagina && job->PaginaVideo > job->UltimaPagMemorizzata && job->obMemorizza) {
            FunVarie::Clessidra(true);
            try {
                archivio_->Salva(job->PaginaVideo, PicSec_->Image());
            } catch (...) {
                FunVarie::Clessidra(false);
                throw;
            }
            FunVarie::Clessidra(false);
            job->UltimaPagMemorizzata = job->PaginaVideo;
        }
        switch (Index) {
        case 1:
            // Goes to the start of the requested range: with primaPagina_ 5 and page 8 shown it
            // loads 5, with primaPagina_ 0 it loads 1.
            if (job->obMemorizza && job->PaginaVideo >= primaPagina_) {
                job->PaginaVideo = primaPagina_ > 0 ? primaPagina_ : 1;
                mostraPagina();
            }
            break;
        case 2:
            if (job->obMemorizza && job->PaginaVideo > std::max<int>(1, primaPagina_)) {
                job->PaginaVideo = std::int16_t(job->PaginaVideo - 1);
                mostraPagina();
            }
            break;
        case 3:
            // Raises Visual Basic's overflow error instead of letting the 16-bit page number wrap
            // to a negative one.
            if (job->PaginaVideo == 32767)
                vb::SollevaErrore(6);
            job->PaginaVideo = std::int16_t(job->PaginaVideo + 1);
            // The number has already been advanced. From page 3 of 5, page 4 comes from the
            // archive; from 5 of 5, page 6 does not exist yet, so the surface is cleared and
            // prossima_ releases Continua to let the job go on. If the print has ended, the
            // advance is undone.
            if (job->obMemorizza && job->PaginaVideo <= job->UltimaPagina) {
                mostraPagina();
            } else if (LabMsg_->Caption().compare(QLatin1String("Stampa Terminata"), Qt::CaseInsensitive) != 0) {
                labPage_->setCaption(QStringLiteral("Pag.") + treCifre(job->PaginaVideo));
                job->UltimaPagina = job->PaginaVideo;
                PicSec_->Cls();
                PicSec_->setPicture(QImage());
                prossima_ = 1;
            } else {
                job->PaginaVideo = std::int16_t(job->PaginaVideo - 1);
            }
            break;
        case 4:
            if (job->obMemorizza) {
                job->PaginaVideo = job->UltimaPagina;
                mostraPagina();
            }
            break;
        }
    } catch (const vb::ErroreVb& e) {
        // Error 7 is Visual Basic's "Out of memory"; it is treated like std::bad_alloc below.
        if (e.numero() == 7)
            memorizzazioneDisabilitata(*job);
        else
            erroreAVideo(e, QStringLiteral("gestione pagine a video"));
    } catch (const std::bad_alloc&) {
        memorizzazioneDisabilitata(*job);
    }
}

// Out of memory while keeping or showing a page: from now on only forward paging, on the
// newest page.
void FrmVStampa::memorizzazioneDisabilitata(stampa::MotoreStampa& job)
{
    forms::MsgBox(QStringLiteral("Non c'è abbastanza memoria per memorizzare le pagine:\r\n"
                                 "Provare con una dimensione di caratteri minore.\r\nMEMORIZZAZIONE DISABILITATA"),
                  forms::vbOKOnly);
    // With this off, the handler neither stores nor reloads pages, and the next arrow can just ask
    // the job for a new one.
    job.obMemorizza = false;
    for (int i : {1, 2, 4})
        imaMuovi_(i).setEnabled(false);
    SistImgFrecce();
    if (forms::Screen::MousePointer() == forms::vbHourglass)
        FunVarie::Clessidra(false);
    // A failed load may have left the number on an older page; paging forward has to resume from
    // the newest.
    job.PaginaVideo = job.UltimaPagina;
    labPage_->setCaption(QStringLiteral("Pag.") + treCifre(job.PaginaVideo));
}

// Tells the job to finish, lets pending events run, then releases Continua through esci_. The job
// is tested again after DoEvents because those events can detach it. With a print still active the
// window stays open, as Form_Unload would refuse to close.
void FrmVStampa::ComEsci_Click()
{
    if (ogStampa_)
        ogStampa_->obFineStampa = true;
    forms::DoEvents();
    esci_ = 1;
    if (ogStampa_)
        ogStampa_->RichiestaStop = 2;
    if (StampaAttiva == 0)
        Unload();
}

void FrmVStampa::Form_Unload(int& Cancel)
{
    if (StampaAttiva == 1) {
        forms::MsgBox(QStringLiteral("Non si puo' uscire\r\nStampa ancora attiva"), forms::vbCritical,
                      QStringLiteral("Visualizzazione Stampe"));
        Cancel = 1;
        return;
    }
    obAttivo = false;
    // Exactly the pages saved, then the job's folder when it is left empty: never a wildcard.
    // A page file already gone is no error; one that stays is said, and the window still closes.
    QString rimasto;
    // The current archive joins the older ones so that a single loop empties them.
    if (archivio_)
        archiviPrecedenti_.push_back(std::move(archivio_));
    for (const auto& archivio : archiviPrecedenti_) {
        const QString file = archivio->Svuota();
        // Later archives are still emptied after a failure; the message names just the first file
        // that remained.
        if (rimasto.isEmpty())
            rimasto = file;
    }
    archiviPrecedenti_.clear();
    if (!rimasto.isEmpty())
        erroreAVideo(vb::ErroreVb(75, QStringLiteral("Impossibile cancellare il file ") + rimasto), QStringLiteral("chiusura stampa a video"));
    if (stampa::MotoreStampa* job = ogStampa_) {
        job->UltimaPagMemorizzata = 0;
        job->PaginaVideo = 1;
        job->UltimaPagina = 1;
        job->obFineStampa = true;
        job->RichiestaStop = 1;
        try {
            // The job's own form is closed too, and errors are swallowed so that the rest of the
            // shutdown still runs.
            if (job->ofrmStampaInCorso)
                job->ofrmStampaInCorso->Scarica();
        } catch (...) {
        }
        job->ofrmStampaInCorso = nullptr;
    }
    ogStampa_ = nullptr;
    // Cleared now rather than on destruction, so that Programma builds a new window instead of
    // returning the one being closed.
    if (istanza() == this)
        istanza() = nullptr;
    Chiusura::RichiediChiusura(0);
}
