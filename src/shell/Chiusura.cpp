#include "shell/Chiusura.h"

#include "common/ComLock.h"
#include "platform/forms/controls/Timer.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/help/FormAiuto.h"
#include "platform/menu/MenuClient.h"
#include "platform/vb/ErroreVb.h"
#include "shell/InterfacciaShell.h"
#include "shell/OggettiProgramma.h"
#include "shell/StatoAvvio.h"
#include "shell/frmPrincipale.h"

#include <QPointer>

namespace Chiusura {

namespace {

const QString kMascheraModal = QStringLiteral("Maschera Modal");
const QString kElaborazioniInCorso = QStringLiteral("Ci sono elaborazioni in corso");
const QString kCaptionPrincipale = QStringLiteral("Form Principale del programma");

QPointer<frmPrincipale>& principale()
{
    static QPointer<frmPrincipale> f;
    return f;
}

std::function<void()>& fineEsecuzione()
{
    static std::function<void()> f;
    return f;
}

bool& chiusuraInCorso()
{
    static bool inCorso = false;
    return inCorso;
}

// The form that stopped the last pass of ChiudiTutteLeForm.
QPointer<forms::Form>& rifiuto()
{
    static QPointer<forms::Form> f;
    return f;
}

// A close that stops leaves no "Chiusura in corso" window behind: the program goes on.
void chiusuraFermata(frmPrincipale* f)
{
    if (f && f->Caricata())
        f->Hide();
}

bool eAiuto(const forms::Form* f) { return f->Caption().compare(QLatin1String("Aiuto"), Qt::CaseInsensitive) == 0; }

// The help forms asked to close themselves; false (and that form shown) when one stays.
bool chiudiFormAiuto()
{
    const QList<forms::Form*> forme = forms::Forms();
    for (forms::Form* f : forme) {
        if (!eAiuto(f))
            continue;
        auto* aiuto = dynamic_cast<help::FormAiuto*>(f);
        if (!aiuto)
            vb::SollevaErrore(438, f->Name());
        const auto prima = forms::Forms().size();
        aiuto->ChiudiAiuto();
        if (forms::Forms().size() == prima) {
            f->Show();
            return false;
        }
    }
    return true;
}

} // namespace

frmPrincipale& FormPrincipale()
{
    QPointer<frmPrincipale>& f = principale();
    if (!f) {
        f = new frmPrincipale();
        // Once unloaded the form is released: the next use makes and loads a new one.
        QObject::connect(f.data(), &forms::Form::scaricata, [] { principale() = nullptr; });
    }
    if (!f->Caricata())
        f->Load();
    return *f;
}

frmPrincipale* FormPrincipaleCaricata()
{
    frmPrincipale* f = principale();
    return f && f->Caricata() ? f : nullptr;
}

bool AvviaChiusura()
{
    frmPrincipale& f = FormPrincipale();
    f.oiChiudi = 0;
    f.timChiudi->setEnabled(true);
    return true;
}

void RichiediChiusura(std::int16_t flag) { RichiestaChiusura(flag); }

void RichiestaChiusura(std::int16_t flag)
{
    try {
        if (flag == -1) {
            std::int16_t modo = 1;
            TentaChiusura(modo);
            return;
        }
        const bool ricaricata = !FormPrincipaleCaricata();
        frmPrincipale& f = FormPrincipale();
        f.oiChiudi = 1;
        f.oiTmpAttesa = 100;
        // A main form loaded again by this request keeps its load's 3000 ms: one retry, then idle.
        if (ricaricata)
            f.oiTmpAttesa = 3000;
        f.timChiudi->setEnabled(false);
        f.timChiudi->setInterval(1);
        f.timChiudi->setEnabled(true);
    } catch (const vb::ErroreVb&) {
        InterfacciaShell::Programma().MsgBox(QStringLiteral("Non riesco a chiudere il programma"));
    }
}

bool TentaChiusura(std::int16_t& modo)
{
    try {
        if (modo == 0) {
            ChiudiProgramma();
            return true;
        }
        const bool tiene = ChiudiForms();
        modo = 0;
        if (!tiene) {
            ChiudiProgramma();
            return true;
        }
        return false;
    } catch (const vb::ErroreVb&) {
        ChiudiProgramma();
        modo = 0;
        return true;
    }
}

bool ChiudiProgramma()
{
    // One close at a time: a "fine" or a tick of the close timer that comes while this close
    // lets events run leaves the work to it and answers False.
    if (chiusuraInCorso())
        return false;
    chiusuraInCorso() = true;
    struct Fine {
        ~Fine() { chiusuraInCorso() = false; }
    } fine;
    forms::DoEvents();
    QPointer<frmPrincipale> f;
    try {
        f = &FormPrincipale();
        f->Show();
    } catch (const vb::ErroreVb& e) {
        if (e.numero() == 401) {
            StatoAvvio::Programma().gsMotivoNoChiusura = kMascheraModal;
            return false;
        }
        // Any other number: the window is only the sign of the close, which goes on.
    }
    if (!ChiudiTutteLeForm(f ? f->Caption() : kCaptionPrincipale)) {
        chiusuraFermata(f);
        return false;
    }
    // Documents this program still marks in use go before the database closes, or are named.
    ComLock::RilasciaSospesiAllaFine();
    try {
        OggettiProgramma::RilasciaOggetti();
        if (f)
            f->Unload();
    } catch (const vb::ErroreVb& e) {
        chiusuraFermata(f);
        InterfacciaShell::Programma().MsgErrore(e);
        return false;
    }
    if (fineEsecuzione())
        fineEsecuzione()();
    return true;
}

bool ChiudiTutteLeForm(const QString& captionDaTenere)
{
    bool risultato = true;
    rifiuto() = nullptr;
    try {
        int passate = 0;
        int daMostrare = -1;
        bool aiutoVisto = false;
        while (forms::Forms().size() > passate) {
            forms::Form* f = forms::Forms().at(forms::Forms().size() - 1 - passate);
            if (f->Caption().compare(captionDaTenere, Qt::CaseInsensitive) == 0) {
                ++passate;
                continue;
            }
            if (eAiuto(f)) {
                aiutoVisto = true;
                ++passate;
                continue;
            }
            const auto prima = forms::Forms().size();
            f->Unload();
            if (forms::Forms().size() == prima) {
                rifiuto() = f;
                daMostrare = int(prima) - 1;
                break;
            }
        }
        if (forms::Forms().size() > passate) {
            // A form refused: the close stops there.
            risultato = false;
            if (daMostrare > 0)
                forms::Forms().at(daMostrare)->Show();
            return risultato;
        }
        if (aiutoVisto && !chiudiFormAiuto())
            risultato = false;
    } catch (const vb::ErroreVb&) {  // any number: the pass stops with what it has decided so far
    }
    return risultato;
}

bool ChiudiForms()
{
    for (const forms::Form* f : forms::Forms()) {
        if (dynamic_cast<const frmPrincipale*>(f) || f->Name().compare(QLatin1String("frmConn"), Qt::CaseInsensitive) == 0
            || eAiuto(f))
            continue;
        return true;
    }
    return false;
}

bool ChiusuraInCorso() { return chiusuraInCorso(); }

forms::Form* FormCheNonSiChiude()
{
    forms::Form* f = rifiuto();
    return f && f->Caricata() ? f : nullptr;
}

QString MotivoNoChiusura()
{
    QString& motivo = StatoAvvio::Programma().gsMotivoNoChiusura;
    // The modal window or the operation that refused an earlier close is gone: its reason no
    // longer holds.
    if ((motivo == kMascheraModal && forms::Modali::istanza().finestre().isEmpty())
        || (motivo == kElaborazioniInCorso && !menu::MenuClient::ComandiTrattenuti::Attivi()))
        motivo.clear();
    return motivo;
}

bool RifiutaDuranteLOperazione()
{
    if (!menu::MenuClient::ComandiTrattenuti::Attivi())
        return false;
    StatoAvvio::Programma().gsMotivoNoChiusura = kElaborazioniInCorso;
    return true;
}

void ImpostaFineEsecuzione(std::function<void()> fine) { fineEsecuzione() = std::move(fine); }

} // namespace Chiusura
