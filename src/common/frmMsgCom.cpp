#include "common/frmMsgCom.h"
#include "common/AiutoContestuale.h"
#include "common/RisVid.h"
#include "common/SorgenteErrore.h"
#include "common/Windll.h"
#include "shell/ImpostazioniAvvio.h"

#include "common/SuonoAvviso.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/ServerInAttesa.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"

#include <QGuiApplication>
#include <QPointer>
#include <QList>
#include <algorithm>
#include <functional>
#include <utility>
#include <exception>
#include <new>

using namespace forms;

namespace {

// The dialog showing now; a question asked meanwhile is not shown.
QPointer<frmMsgCom>& inMostra()
{
    static QPointer<frmMsgCom> f;
    return f;
}
bool domandaInCorso = false;

// Why an error box is held back instead of shown, and told later, each text once, as posted work.
// While the program waits for the database server nothing but the wait shows: a box would hold the
// wait's own loop until answered. While a question shows a box would answer 0 unseen, as questions
// do not nest.
enum class Rinvio {
    AttesaServer,  // told once the wait is over; its caller is answered 1, as the box's button
    Domanda,       // told once the question is answered; its caller is answered 0, as the question
};

struct Rinviato {
    Rinvio perche;
    QString testo;
    std::function<void()> di;
};

QList<Rinviato>& rinviati()
{
    static QList<Rinviato> l;
    return l;
}

// Tells, one after the other in the order they were raised, the boxes held back for `perche`.
void diRinviati(Rinvio perche)
{
    QList<Rinviato> detti, restano;
    for (Rinviato& r : rinviati())
        (r.perche == perche ? detti : restano).append(std::move(r));
    rinviati() = std::move(restano);
    if (detti.isEmpty())
        return;
    Posticipa([detti = std::move(detti)] {
        for (const Rinviato& r : detti)
            Intercetta(r.di);
    });
}

// Holds `di` back for `perche` (a text held already is not held twice); what its caller is answered.
int rinvia(Rinvio perche, const QString& testo, std::function<void()> di)
{
    const auto per = [&](const Rinviato& r) { return r.perche == perche; };
    if (std::none_of(rinviati().cbegin(), rinviati().cend(), [&](const Rinviato& r) { return per(r) && r.testo == testo; })) {
        if (perche == Rinvio::AttesaServer && std::none_of(rinviati().cbegin(), rinviati().cend(), per))
            DopoLAttesaDelServer(nullptr, [] { diRinviati(Rinvio::AttesaServer); });
        rinviati().append({perche, testo, std::move(di)});
    }
    return perche == Rinvio::AttesaServer ? 1 : 0;
}

struct ErroreCorrente {
    QString numero;
    QString descrizione;  // with " - " and the source when there is one
};

ErroreCorrente daErrore(const vb::ErroreVb& e)
{
    return {QString::number(e.numero()), SorgenteErrore::DescrizioneConSorgente(e)};
}

// The error being handled: the exception of the catch block the call is made from.
std::optional<vb::ErroreVb> erroreInCorso()
{
    const std::exception_ptr p = std::current_exception();
    if (!p)
        return std::nullopt;
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        return vb::ErroreDaEccezione(e);
    } catch (...) {
        return vb::ErroreVb(51, vb::DescrizioneErrore(51));
    }
}

ErroreCorrente erroreCorrente()
{
    const std::optional<vb::ErroreVb> e = erroreInCorso();
    return e ? daErrore(*e) : ErroreCorrente{QStringLiteral("0"), {}};
}

// The error a box tells by number: the one being handled, with where it comes from, when it has
// that number.
vb::ErroreVb erroreDetto(const std::optional<QString>& pverr)
{
    std::optional<vb::ErroreVb> e = erroreInCorso();
    if (pverr && (!e || QString::number(e->numero()) != *pverr))
        e = vb::ErroreVb(pverr->toLong(), {});
    return e ? *e : vb::ErroreVb(0, {});
}

// The number a button wrote; anything else is 0.
int valoreIntero(const QString& testo)
{
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

frmMsgCom::frmMsgCom() : Form(QStringLiteral("frmMsgCom"))
{
    setCaption(QStringLiteral("Richiesta Comando"));
    setBorderStyle(vbFixedSingle);
    setControlBox(false);
    setMinButton(false);
    setMaxButton(false);
    setStartUpPosition(vbStartUpScreen);
    setKeyPreview(true);

    LabMessaggio = Aggiungi<Label>(QStringLiteral("LabMessaggio"), {.Left = 120, .Top = 180, .Width = 1000, .Height = 195});
    LabMessaggio->setAlignment(vbCenter);
    LabMessaggio->setAutoSize(true);
    txtMessaggio = Aggiungi<TextBox>(QStringLiteral("txtMessaggio"), {.Left = 0, .Top = 120, .Width = 1000, .Height = 600});
    txtMessaggio->setVisible(false);
    txtMessaggio->setMultiLine(true);
    txtMessaggio->setScrollBars(vbVertical);
    txtMessaggio->setAlignment(vbCenter);
    txtMessaggio->setLocked(true);
    ComEsegui.Crea(0, {.Left = 120, .Top = 600, .Width = 1515, .Height = 435});
    txtComRit = Aggiungi<TextBox>(QStringLiteral("txtComRit"));
    txtComRit->setVisible(false);

    ComEsegui.eventi().Click = [this](int Index) { ComEsegui_Click(Index); };
}

void frmMsgCom::Form_Load()
{
    setKeyPreview(true);
    // The factor finally used goes back to the settings: later dialogs start from it.
    RisVid::AdattaRisoluzione(*this, false, ImpostazioniAvvio::Programma().gdRisVidMsgCom);
}

void frmMsgCom::Form_KeyDown(int& KeyCode, int Shift)
{
    AiutoContestuale::TastoHelp(KeyCode, Shift, *this, -1);
}

void frmMsgCom::ComEsegui_Click(int Index)
{
    txtComRit->setText(QString::number(Index + 1));
    Hide();
}

bool frmMsgCom::InMostra() { return domandaInCorso || (inMostra() && inMostra()->Visible()); }

void frmMsgCom::Ritira()
{
    if (inMostra() && inMostra()->Visible())
        inMostra()->Hide();
}

int frmMsgCom::msgCom(const QString& psLabel, const QString& psCom1, const std::optional<QString>& pvCom2,
                      const std::optional<QString>& pvCom3, const std::optional<QString>& pvTitolo, int piLargForm,
                      bool pbSuona, int piLatiForm, std::optional<double> pvFontSize, int piComDefault,
                      std::optional<int> pvWidthCom, bool pbSempreTxt)
{
    if (InMostra())
        return 0;
    domandaInCorso = true;
    QPointer<frmMsgCom> f(new frmMsgCom);
    inMostra() = f;
    int risposta = 0;
    try {
        f->Load();
        risposta = f->domanda(psLabel, psCom1, pvCom2, pvCom3, pvTitolo, piLargForm, pbSuona, piLatiForm, pvFontSize,
                              piComDefault, pvWidthCom, pbSempreTxt);
    } catch (...) {
        domandaInCorso = false;
        if (f)
            f->Unload();
        diRinviati(Rinvio::Domanda);
        throw;
    }
    domandaInCorso = false;
    if (f)
        f->Unload();
    diRinviati(Rinvio::Domanda);
    return risposta;
}

int frmMsgCom::domanda(const QString& psLabel, const QString& psCom1, const std::optional<QString>& pvCom2,
                       const std::optional<QString>& pvCom3, const std::optional<QString>& pvTitolo, int piLargForm,
                       bool pbSuona, int piLatiForm, std::optional<double> pvFontSize, int piComDefault,
                       std::optional<int> pvWidthCom, bool pbSempreTxt)
{
    QPointer<frmMsgCom> io(this);
    setCaption(pvTitolo ? *pvTitolo : App::Title());
    CommandButton& primo = ComEsegui(0);
    if (pvWidthCom)
        primo.setWidth(*pvWidthCom);

    // Width: the buttons' room against the widest line of the message.
    setWidth(double(Screen::Width()) * piLargForm / 100);
    const int bordi = Width() - ScaleWidth();
    primo.setCaption(psCom1);
    const int w = primo.Width();
    int spazioPulsanti = w + 400;
    int n = 1;
    if (pvCom2) {
        ComEsegui.Load(1)->setCaption(*pvCom2);
        spazioPulsanti += w + 400;
        n = 2;
        if (pvCom3) {
            ComEsegui.Load(2)->setCaption(*pvCom3);
            spazioPulsanti += w + 400;
            n = 3;
        }
    }
    if (!pvCom3) {
        primo.setDefault(true);
        if (pvCom2)
            ComEsegui(1).setCancel(true);
    }
    if (pvFontSize) {
        LabMessaggio->setFontSize(*pvFontSize);
        txtMessaggio->setFontSize(*pvFontSize);
    }
    LabMessaggio->setWordWrap(false);
    LabMessaggio->setCaption(psLabel);
    const int riga = LabMessaggio->Width();
    const bool decidonoPulsanti = spazioPulsanti > riga + piLatiForm;
    if (decidonoPulsanti) {
        setWidth(spazioPulsanti + bordi);
    } else if (riga + piLatiForm > ScaleWidth()) {
        // Too wide: the label wraps at the inner width and grows downwards.
        LabMessaggio->setCaption({});
        LabMessaggio->setWidth(ScaleWidth());
        LabMessaggio->setWordWrap(true);
        LabMessaggio->setCaption(psLabel);
    } else {
        setWidth(riga + piLatiForm + bordi);
    }

    // Height: the label over the buttons, or the scrolling box when the screen is too short.
    const int titoloEBordi = Height() - ScaleHeight();
    const int voluta = titoloEBordi + LabMessaggio->Top() + LabMessaggio->Height() + 290 + primo.Height() + 150;
    setHeight(voluta);
    if (Height() < voluta || pbSempreTxt) {
        setHeight(int(Windll::AltezzaSchermoUtile()));
        LabMessaggio->setVisible(false);
        txtMessaggio->setVisible(true);
        for (CommandButton* b : ComEsegui.Elementi()) {
            b->setTop(ScaleHeight() - b->Height() - 290);
            b->setVisible(true);
        }
        txtMessaggio->setWidth(ScaleWidth());
        txtMessaggio->setHeight(primo.Top() - txtMessaggio->Top() - 290);
        txtMessaggio->setLeft((ScaleWidth() - txtMessaggio->Width()) / 2);
        txtMessaggio->setText(psLabel);
    } else {
        for (CommandButton* b : ComEsegui.Elementi()) {
            b->setTop(LabMessaggio->Top() + LabMessaggio->Height() + 290);
            b->setVisible(true);
        }
        setHeight(Height() - ScaleHeight() + primo.Top() + primo.Height() + 150);
        LabMessaggio->setLeft((ScaleWidth() - LabMessaggio->Width()) / 2);
    }

    // Buttons across, evenly spread and centred.
    const int spazio = decidonoPulsanti ? 400 : (ScaleWidth() - n * w) / n;
    primo.setLeft(spazio / 2);
    for (int k = 1; k < n; ++k)
        ComEsegui(k).setLeft(ComEsegui(k - 1).Left() + ComEsegui(k - 1).Width() + spazio);

    if (pbSuona)
        SuonoAvviso::SuonaAvviso();
    const int puntatore = Screen::MousePointer();
    if (puntatore != vbDefault)
        Screen::setMousePointer(vbDefault);
    if (piComDefault >= 1 && piComDefault <= n)
        ComEsegui(piComDefault - 1).setTabIndex(0);

    inMostra() = this;
    try {
        Show(vbModal);
    } catch (...) {
        if (puntatore != vbDefault)
            Screen::setMousePointer(puntatore);
        throw;
    }
    if (puntatore != vbDefault)
        Screen::setMousePointer(puntatore);
    // Closed by its close box: no button was chosen.
    return io && Caricata() ? valoreIntero(txtComRit->Text()) : 0;
}

QString frmMsgCom::TestoErrore(const std::optional<QString>& pvError, const std::optional<QString>& pverr,
                               const QString& psMsgAggPri, const QString& psMsgAggDop)
{
    ErroreCorrente corrente;
    if (!pvError || !pverr)
        corrente = erroreCorrente();
    return psMsgAggPri + QStringLiteral("Errore(") + (pverr ? *pverr : corrente.numero) + QStringLiteral("): ")
           + (pvError ? *pvError : corrente.descrizione) + psMsgAggDop;
}

QString frmMsgCom::TestoErrore(const vb::ErroreVb& errore, const QString& psMsgAggPri, const QString& psMsgAggDop)
{
    const ErroreCorrente e = daErrore(errore);
    return TestoErrore(e.descrizione, e.numero, psMsgAggPri, psMsgAggDop);
}

namespace {

// The depth of waits (forms::ProfonditaAttese) of each ErroriAlChiamante living now.
QList<int>& erroriAlChiamante()
{
    static QList<int> profondita;
    return profondita;
}

// The box's error raised instead of shown in the code an ErroriAlChiamante's maker calls: at the
// depth it was made at, not in a handler that a wait of that code runs (a timer of another form
// while a question shows). `descrizione` replaces the error's own when the caller gave one.
void sollevaSeAlChiamante(const vb::ErroreVb& errore, const std::optional<QString>& descrizione = std::nullopt)
{
    if (erroriAlChiamante().contains(ProfonditaAttese()))
        throw errore.conDescrizione(descrizione ? *descrizione : errore.descrizione());
}

// The error box with `testo`, unless `errore` was told already in this action (then 1, as its
// button); asked while a question shows, it answers 0 at once, as a question would, and shows once
// the question is answered.
int boxErrore(const vb::ErroreVb& errore, const QString& testo, const std::optional<QString>& pvTitolo)
{
    if (ServerInAttesa() || frmMsgCom::InMostra())
        return rinvia(ServerInAttesa() ? Rinvio::AttesaServer : Rinvio::Domanda, testo,
                      [errore, testo, pvTitolo] { boxErrore(errore, testo, pvTitolo); });
    int risposta = 1;
    DiciUnaVoltaPerAzione(errore, [&] {
        const bool mostrata = !frmMsgCom::InMostra();
        risposta = frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), std::nullopt, std::nullopt, pvTitolo, 80, false, 600,
                                     std::nullopt, 1, std::nullopt, false);
        return mostrata;
    });
    return risposta;
}

int messageBoxErrore(const vb::ErroreVb& errore, const QString& testo)
{
    if (ServerInAttesa())
        return rinvia(Rinvio::AttesaServer, testo, [errore, testo] { messageBoxErrore(errore, testo); });
    int risposta = vbOK;
    DiciUnaVoltaPerAzione(errore, [&] {
        risposta = MsgBox(testo, vbExclamation + vbOKOnly, App::Title());
        return true;
    });
    return risposta;
}

} // namespace

frmMsgCom::ErroriAlChiamante::ErroriAlChiamante() { erroriAlChiamante().append(ProfonditaAttese()); }
frmMsgCom::ErroriAlChiamante::~ErroriAlChiamante() { erroriAlChiamante().removeLast(); }

int frmMsgCom::MsgErrfrm(const std::optional<QString>& pvError, const std::optional<QString>& pverr,
                         const QString& psMsgAggPri, const QString& psMsgAggDop, const std::optional<QString>& pvTitolo)
{
    const vb::ErroreVb errore = erroreDetto(pverr);
    sollevaSeAlChiamante(errore, pvError);
    return boxErrore(errore, TestoErrore(pvError, pverr, psMsgAggPri, psMsgAggDop), pvTitolo);
}

int frmMsgCom::MsgErrfrm(const vb::ErroreVb& errore, const QString& psMsgAggPri, const QString& psMsgAggDop,
                         const std::optional<QString>& pvTitolo)
{
    sollevaSeAlChiamante(errore);
    return boxErrore(errore, TestoErrore(errore, psMsgAggPri, psMsgAggDop), pvTitolo);
}

int MsgErrore(const std::optional<QString>& pvError, const std::optional<QString>& pverr, const QString& psMsgAggPri,
              const QString& psMsgAggDop)
{
    const vb::ErroreVb errore = erroreDetto(pverr);
    sollevaSeAlChiamante(errore, pvError);
    return messageBoxErrore(errore, frmMsgCom::TestoErrore(pvError, pverr, psMsgAggPri, psMsgAggDop));
}

int MsgErrore(const vb::ErroreVb& errore, const QString& psMsgAggPri, const QString& psMsgAggDop)
{
    sollevaSeAlChiamante(errore);
    return messageBoxErrore(errore, frmMsgCom::TestoErrore(errore, psMsgAggPri, psMsgAggDop));
}
