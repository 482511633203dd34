/*
 * Lets the user select received invoices by document type, reference, dates, number and supplier,
 * then posts them in one batch or only marks them as posted. Form_Load fills the defaults and
 * calls the lost-focus handler by hand, so that descriptions and the kind of the cash account are
 * decoded before the user touches a field. The button leads to esegui, which checks the ranges,
 * copies the fields into the batch options and hands them to ContabilizzaLotto. Progress comes
 * back through AvanzamentoForm, and mbInElaborazione keeps the form open until the run has ended.
 */
#include "posting_followups/frmFEContab.h"

#include "common/CampoCodice.h"
#include "common/ConnessioneDitta.h"
#include "common/DecodificaCampi.h"
#include "common/FunVarie.h"
#include "common/GestioneForm.h"
#include "common/PannelloFatture.h"
#include "common/RicercheAiuto.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <exception>

using namespace forms;

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr long ContestoAiuto = 31520;

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
bool vuoto(const QString& testo) { return ug().EVuoto(testo, 8); }

// Runs the body of an event handler and shows what it throws, so that no standard exception leaves
// the handler. The VB error has its own branch, placed first, to be shown as it is; other standard
// exceptions are converted before they are shown. A return inside the lambda leaves only the
// lambda.
template <class F>
void intercetta(F&& f)
{
    try {
        f();
    } catch (const vb::ErroreVb& e) {
        frmMsgCom::MsgErrfrm(e);
    } catch (const std::exception& e) {
        frmMsgCom::MsgErrfrm(vb::ErroreDaEccezione(e));
    }
}

// Receives the progress of the batch and writes it on the form's panel. It keeps a reference, so
// it must not outlive the form; esegui creates it on the stack for one run.
class AvanzamentoForm : public ContFatPas::AvanzamentoLotto {
public:
    explicit AvanzamentoForm(frmFEContab& form) : form_(form) {}
    void Totale(long n) override
    {
        // The panel stays hidden until the batch reports its total; the destructor of
        // InElaborazione hides it again.
        form_.picElab->setVisible(true);
        form_.txtDaFare->setText(ug().FormattaConMaschera(n, QStringLiteral("#,##0")));
    }
    void Fatti(long n) override
    {
        form_.txtFatti->setText(ug().FormattaConMaschera(n, QStringLiteral("#,##0")));
        forms::Ridisegna();  // the panel repaints once per invoice; the user's input waits for the run's end
    }

private:
    frmFEContab& form_;
};

} // namespace

frmFEContab::frmFEContab() : Form(QStringLiteral("frmFEContab"))
{
    setCaption(QStringLiteral("Contabilizzazione Fatture Passive"));
    setBorderStyle(vbFixedSingle);
    setMaxButton(false);
    setStartUpPosition(vbStartUpScreen);
    Move(0, 0, 10080, 7770);
    // The controls come before the handlers: ComOk and ComChiudi are plain pointers without a
    // value until creaControlli sets them, and the lines below dereference them.
    creaControlli();

    // One handler serves the whole array and tells the fields apart by Index.
    txt.eventi().GotFocus = [this](int Index) { txt_GotFocus(Index); };
    txt.eventi().LostFocus = [this](int Index) { txt_LostFocus(Index); };
    txt.eventi().KeyUp = [this](int Index, int& KeyCode, int Shift) { txt_KeyUp(Index, KeyCode, Shift); };
    ComHlp.eventi().Click = [this](int Index) { ComHlp_Click(Index); };
    ComOk->eventi().Click = [this](int) { ComOk_Click(); };
    ComChiudi->eventi().Click = [this](int) { ComChiudi_Click(); };
}

// One line per control, top to bottom, in tab order.
void frmFEContab::creaControlli()
{
    label1.Crea(3, {120, 120, 9720, 375, QStringLiteral("Contabilizzazione fatture passive")});
    // The first argument is the field's key everywhere else: Filtri, the range table in esegui and
    // the switches of the field events all address it by this number, so a renumbering must be
    // made in all of them.
    campo(10, QStringLiteral("Tipo Doc. Fatt. Elettronica:"), 120, 660, 2400, 855, true, 5700);
    campo(30, QStringLiteral("Riferimento:  Anno da:"), 120, 1080, 2400, 735, false);
    campo(40, QStringLiteral("al:"), 3360, 1080, 420, 735, false);
    campo(50, QStringLiteral("Numero dal:"), 4680, 1080, 1200, 1095, false);
    campo(60, QStringLiteral("al:"), 7080, 1080, 420, 1095, false);
    campo(70, QStringLiteral("Documento:  data dal:"), 120, 1500, 2400, 1215, false);
    campo(80, QStringLiteral("al:"), 3840, 1500, 420, 1215, false);
    campo(100, QStringLiteral("Numero:"), 5640, 1500, 900, 2400, false);
    campo(110, QStringLiteral("Data ricezione  dal:"), 120, 1920, 2400, 1215, false);
    campo(120, QStringLiteral("al:"), 3840, 1920, 420, 1215, false);
    campo(140, QStringLiteral("Partita Iva:"), 120, 2340, 2400, 1695, true, 5040);
    campo(150, QStringLiteral("Codice fiscale:"), 120, 2760, 2400, 2295, false);
    CheCreaForn = Aggiungi<CheckBox>(QStringLiteral("CheCreaForn"),
                                     {120, 3240, 9600, 285, QStringLiteral("Crea il fornitore se mancante")});
    CheNoContab = Aggiungi<CheckBox>(
        QStringLiteral("CheNoContab"),
        {120, 3600, 9600, 285,
         QStringLiteral("Segna la fattura come contabilizzata senza creare la registrazione in prima nota")});
    fraPagamento = Aggiungi<Frame>(QStringLiteral("fraPagamento"),
                                   {120, 4020, 9720, 1260, QStringLiteral("Dati per pagamento automatico")});
    // The frame must exist already, since it is passed as the container; the positions of these
    // two fields count from its corner and not from the form's.
    campo(160, QStringLiteral("Causale:"), 120, 300, 1200, 855, true, 5700, fraPagamento);
    campo(170, QStringLiteral("Conto:"), 120, 720, 1200, 1455, true, 5100, fraPagamento);
    picElab = Aggiungi<PictureBox>(QStringLiteral("picElab"), {120, 5400, 9720, 495});
    labElab = Aggiungi<Label>(QStringLiteral("labElab"), {60, 120, 1700, 255, QStringLiteral("In elaborazione:"), -1, picElab});
    txtFatti = Aggiungi<TextBox>(QStringLiteral("txtFatti"), {1800, 90, 1095, 315, QString(), -1, picElab});
    labDi = Aggiungi<Label>(QStringLiteral("labDi"), {3000, 120, 300, 255, QStringLiteral("di"), -1, picElab});
    txtDaFare = Aggiungi<TextBox>(QStringLiteral("txtDaFare"), {3360, 90, 1095, 315, QString(), -1, picElab});
    ComOk = Aggiungi<CommandButton>(QStringLiteral("ComOk"), {2640, 6240, 1815, 495, QStringLiteral("&Contabilizza")});
    ComChiudi = Aggiungi<CommandButton>(QStringLiteral("ComChiudi"), {5640, 6240, 1815, 495, QStringLiteral("&Esci")});

    label1(3).setAlignment(vbCenter);
    QFont titolo(QStringLiteral("MS Sans Serif"));
    titolo.setPointSizeF(13.5);
    label1(3).setFont(titolo);
    for (int i : {10, 140}) {
        QFont grassetto = Lab(i).Font();
        grassetto.setBold(true);
        Lab(i).setFont(grassetto);
    }
    // A missing supplier is created unless the user clears the box; esegui passes the choice on as
    // creaFornitore.
    CheCreaForn->setValue(vbChecked);
    // These two boxes only display the progress, so they refuse typing and are skipped by the Tab
    // key.
    for (TextBox* t : {txtFatti, txtDaFare}) {
        t->setLocked(true);
        t->setTabStop(false);
    }
    picElab->setBorderStyle(0);
    picElab->setVisible(false);
}

// A field with its caption and, for a code, its lookup button and description label.
void frmFEContab::campo(int indice, const QString& didascalia, int left, int top, int larghezzaDidascalia, int larghezza,
                        bool lookup, int larghezzaDescr, Control* contenitore)
{
    // Both kinds of field share this placement. The description width stays 0 for the plain
    // fields, whose calls leave it out, and a null container leaves the field on the form itself.
    const CampoCodice::Posto posto{left, top, larghezzaDidascalia, larghezza, larghezzaDescr, contenitore};
    if (lookup)
        CampoCodice::CreaCodice({labCampo, txt, ComHlp, Lab}, indice, didascalia, posto);
    else
        CampoCodice::CreaCampo({labCampo, txt, ComHlp, Lab}, indice, didascalia, posto);
}

void frmFEContab::PassaA()
{
    // The pointer is dereferenced just below, so its absence is raised as error 91, the Visual
    // Basic number for an object that is not set.
    if (!ggMenuClient)
        vb::SollevaErrore(91, Name() + QStringLiteral(".PassaA"));
    ggMenuClient->AggiungiFinestra(QStringLiteral("Contabilizzazione Fattura Passiva"), QStringLiteral("frmFEContab"),
                                   osKeySec());
}

// Shows a text with a single button. The answer of the box is returned, but the callers here need
// none.
int frmFEContab::messaggio(const QString& testo)
{
    return frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600);
}

ContFatPas::FiltriLotto frmFEContab::Filtri()
{
    // The values are matched by position with the members of FiltriLotto. They are all strings, so
    // two swapped entries would still compile and would filter on the wrong field. Fields 160 and
    // 170 are left out: they describe the payment and travel in OpzioniLotto.
    return {txt(10).Text(), txt(30).Text(), txt(40).Text(), txt(50).Text(),  txt(60).Text(),  txt(70).Text(),
            txt(80).Text(), txt(100).Text(), txt(110).Text(), txt(120).Text(), txt(140).Text(), txt(150).Text()};
}

// ---- load and unload

void frmFEContab::Form_Load()
{
    setHelpContextID(ContestoAiuto);
    msCaption = Caption();
    // Stays at -1 until the last step of the load has succeeded; Form_Unload reads it to know
    // whether there is a completed load to close.
    oiLoadOk = -1;
    try {
        GestioneForm::PreparaForm(*this, {.controlloSolaLettura = true, .adattaRisoluzione = true});
        // Both ends of the reference range start from the year of the working date: with a date in
        // 2017 the form proposes from 2017 to 2017.
        const QString anno = QString::number(ImpostazioniAvvio::Programma().gtDataLavoro.year());
        txt(30).setText(anno);
        txt(40).setText(anno);
        txt(160).setText(Parametri::LeggiParametro(QStringLiteral("CauCon.SaldaCauPagamenti")).toString());
        // Decodes the causale just written from the parameters. msCausaleIniz is still empty on a
        // first load, so a causale found here counts as new and may propose its own account in
        // field 170.
        txt_LostFocus(160);
        // Written after the causale has been decoded, so the account of the parameters replaces
        // the one the causale may have proposed. Group, mastro and conto are joined without
        // separators.
        txt(170).setText(Parametri::LeggiParametro(QStringLiteral("CauCon.GruppoCassaCont")).toString()
                         + Parametri::LeggiParametro(QStringLiteral("CauCon.MastroCassaCont")).toString()
                         + Parametri::LeggiParametro(QStringLiteral("CauCon.ContoCassaCont")).toString());
        // Besides the description, this call sets msTipoConto, which a run needs even when the
        // user never enters the field.
        txt_LostFocus(170);
        GestioneForm::CompletaForm(*this, {.adattaRisoluzione = true});
        abilitaComandi(true);
        oiLoadOk = 1;
    } catch (const std::exception& e) {
        // Keeps a VB error with its own number and text, and converts any other exception, because
        // SegnalaErrore takes a VB error.
        const vb::ErroreVb errore = [&] {
            if (const auto* v = dynamic_cast<const vb::ErroreVb*>(&e))
                return *v;
            return vb::ErroreDaEccezione(e);
        }();
        DispatcherForm::SegnalaErrore(std::nullopt, std::nullopt, msCaption + CrLf, QString(), &errore);
        // A failed load marks the whole program as closing, not just this form.
        ImpostazioniAvvio::Programma().gbInChiusura = true;
        oiLoadOk = -1;
    }
}

void frmFEContab::Form_QueryUnload(int& Cancel, int)
{
    // A run ends by itself; closing under it would lose its report.
    if (mbInElaborazione)
        Cancel = 1;
}

void frmFEContab::Form_Unload(int&)
{
    // A form whose load failed is not reported to the dispatcher as closed.
    if (oiLoadOk == 1)
        DispatcherForm::ChiusuraForm(*this, -1);
}

void frmFEContab::Form_KeyDown(int& KeyCode, int Shift)
{
    intercetta([&] {
        // A result above 0 means that the key has been dealt with, so it must not also move the
        // focus.
        if (GestioneForm::GestisciTasti(KeyCode, Shift, *this, false, true) > 0)
            return;
        QString primo, secondo;
        GestioneForm::TastiNavigazione(KeyCode, Shift, *this, {}, primo, secondo);
    });
}

void frmFEContab::Form_KeyPress(int& KeyAscii) { KeyAscii = GestioneForm::FiltraTasto(KeyAscii); }

// ---- fields

void frmFEContab::txt_GotFocus(int Index)
{
    intercetta([&] {
        // Remembers the causale as it was on entry; txt_LostFocus compares against it to tell a
        // real change from a mere passage through the field.
        if (Index == 160)
            msCausaleIniz = txt(160).Text();
        // The account is shown in one form and edited in another. The change comes before the
        // selection below, so that the selection is made on the editing text; txt_LostFocus
        // restores the display form.
        if (Index == 170)
            txt(170).setText(ug().CodiceInModifica(txt(170).Text(), QStringLiteral("Conto")));
        FunVarie::SelezionaTesto();
        GestioneForm::ColoreFuoco(txt(Index));
    });
}

// Decodes the field being left. Form_Load, txt_KeyUp and the causale branch also call it directly
// after they have changed a text, so it must not assume that the field really had the focus.
void frmFEContab::txt_LostFocus(int Index)
{
    intercetta([&] {
        TextBox& c = txt(Index);
        GestioneForm::ColorePerdiFuoco(c);
        switch (Index) {
        case 140:
        case 150:
            // VAT number and tax code are decoded together and share the label of field 140,
            // whichever of the two was left.
            Lab(140).setCaption(ContFatPas::DecodPartiva(txt(140).Text(), txt(150).Text()));
            break;
        case 160: {
            // The array goes in with the names of the wanted columns and is read back with their
            // values in the same positions. If it is no longer an array afterwards, there is
            // nothing to propose.
            vb::Variant campi = vb::Variant::Array{QStringLiteral("DescrAgg"), QStringLiteral("PartGruppo"),
                                                   QStringLiteral("PartMastro"), QStringLiteral("PartConto"),
                                                   QStringLiteral("CoPartGruppo"), QStringLiteral("CoPartMastro"),
                                                   QStringLiteral("CoPartConto")};
            DecodificaCampi::DecodificaCampo(QStringLiteral("Causale"), c, Lab(160), {}, 0, 0, QString(), &campi,
                                             QString(), 0, 0);
            // An unchanged causale, upper and lower case being equal, leaves the account alone;
            // otherwise just tabbing through the field would overwrite an account typed by the
            // user.
            if (c.Text().compare(msCausaleIniz, Qt::CaseInsensitive) == 0 || !campi.IsArray())
                break;
            // Reads a returned column by position and gives an empty text when it is absent, null
            // or empty, so that the tests below need no further checks.
            const auto v = [&](int i) {
                const vb::Variant::Array& a = campi.toArray();
                return i < a.size() && !a[i].IsNull() && !a[i].IsEmpty() ? a[i].toString() : QString();
            };
            // A new causale proposes its own account.
            if (!vuoto(v(1)))
                txt(170).setText(v(1) + v(2) + v(3));
            else if (!vuoto(v(4)))
                txt(170).setText(v(4) + v(5) + v(6));
            else
                break;
            // The new account needs its own description and kind. The nesting stops here, since
            // the branch for 170 calls no other field.
            txt_LostFocus(170);
            break;
        }
        case 170: {
            // Looks at the text before CodiceVisualizzato rewrites it below. A hyphen colours the
            // field and warns the user, and the decoding still follows.
            if (c.Text().contains(u'-')) {
                c.setBackColor(ImpostazioniAvvio::Programma().ColoreErrore);
                messaggio(QStringLiteral("Non usare - nel campo conto"));
            } else {
                c.setBackColor(ImpostazioniAvvio::Programma().ColoreSfondo);
            }
            c.setText(ug().CodiceVisualizzato(c.Text(), QStringLiteral("Conto")));
            vb::Variant campi = vb::Variant::Array{QStringLiteral("Tipo")};
            DecodificaCampi::DecodificaCampo(QStringLiteral("Conto"), c, Lab(170), {}, 0, 0, QString(), &campi, QString(),
                                             0, 0);
            // Replaced at each decoding, with an empty text when no kind comes back, so that the
            // kind of a previous account cannot reach the batch.
            msTipoConto = campi.IsArray() && !campi.toArray().isEmpty() && !campi.toArray().first().IsNull()
                ? campi.toArray().first().toString()
                : QString();
            break;
        }
        default:
            PannelloFatture::CampoPerso(c, Index, Lab(10));
            break;
        }
    });
}

void frmFEContab::txt_KeyUp(int Index, int& KeyCode, int Shift)
{
    intercetta([&] {
        // Only F2 to F5 pressed without Shift, Ctrl or Alt open a search; the key itself is passed
        // on to the search.
        if (KeyCode < vbKeyF2 || KeyCode > vbKeyF5 || Shift != 0)
            return;
        int scelto = 0;
        switch (Index) {
        case 10:
            RicercheAiuto::PreparaAiuto(QStringLiteral("Decodifiche"), txt(10), Lab(10), KeyCode, {}, scelto, QString(),
                                        0, PannelloFatture::FiltroTipoDocumento());
            break;
        case 140:
        case 150:
            // The choice may fill both supplier fields, so one decoding of field 140 afterwards
            // refreshes the label they share.
            if (PannelloFatture::ScegliFornitore(txt(Index), txt(140), txt(150), Lab(140), KeyCode))
                txt_LostFocus(140);
            break;
        case 160:
            RicercheAiuto::PreparaAiuto(QStringLiteral("Causale"), txt(160), Lab(160), KeyCode, {}, scelto, QString(), 0,
                                        QString());
            break;
        case 170:
            RicercheAiuto::PreparaAiuto(QStringLiteral("Conto"), txt(170), Lab(170), KeyCode, help::OpzioneAiuto("g0"),
                                        scelto, QString(), -1, QString());
            break;
        default:
            break;
        }
    });
}

void frmFEContab::ComHlp_Click(int Index)
{
    // The button has the same index as its field, so a click goes to that field with F2, a key
    // that txt_KeyUp answers with the search.
    intercetta([&] { FunVarie::VaiACampo(*this, Index, vbKeyF2, 0); });
}

// ---- the run

void frmFEContab::ComOk_Click()
{
    intercetta([&] { esegui(); });
}

void frmFEContab::esegui()
{
    // One row for each pair of fields: from, to, kind of comparison and message. The first pair
    // answered with 1 stops the run before anything is read; numbers from 20 to 10, for example,
    // would show the second message and return the focus to field 50.
    const struct {
        int da, a, tipo;
        const char* testo;
    } intervalli[] = {
        {30, 40, 7, "Si prega di inserire le date riferimento in ordine crescente"},
        {50, 60, 3, "Si prega di inserire i numeri riferimento in ordine crescente"},
        {70, 80, 7, "Si prega di inserire le date di Fattura in ordine crescente"},
        {110, 120, 7, "Si prega di inserire le date di Ricezione in ordine crescente"},
    };
    for (const auto& i : intervalli)
        if (ug().VerificaDaA(txt(i.da), txt(i.a), i.tipo) == 1) {
            messaggio(QString::fromUtf8(i.testo));
            txt(i.da).SetFocus();
            return;
        }
    const bool soloSegna = CheNoContab->Value() == vbChecked;
    // Marking without a registration has to be confirmed: answer 2, the second button, gives up
    // with nothing done.
    if (soloSegna
        && frmMsgCom::msgCom(QStringLiteral("Confermi che NON verrà creata nessuna registrazione in prima nota") + CrLf
                                 + QStringLiteral("e che le fatture selezionate risulteranno contabilizzate"),
                             QStringLiteral("&Ok"), QStringLiteral("&Annulla"), std::nullopt, std::nullopt, 80, true, 600,
                             std::nullopt, 2) == 2)
        return;
    if (!Caricata())  // closed while the question waited
        return;

    ContFatPas::OpzioniLotto o;
    // The options are copied before the run starts, so the batch works on the values present at
    // this moment and not on the controls.
    o.sql = ContFatPas::PrepSql(Filtri());
    o.soloSegna = soloSegna;
    o.causalePag = txt(160).Text();
    o.contoCassa = txt(170).Text();
    o.tipoContoCassa = msTipoConto;
    o.creaFornitore = CheCreaForn->Value() == vbChecked;
    // From here to the final message the run owns the form: no unload, no menu command.
    struct InElaborazione {
        frmFEContab& form;
        // As a member it is built before the constructor's body and destroyed after the
        // destructor's, so the menu commands are held back for longer than the form is disabled.
        menu::MenuClient::ComandiTrattenuti comandi;
        explicit InElaborazione(frmFEContab& f) : form(f)
        {
            form.abilitaComandi(false);
            form.mbInElaborazione = true;
        }
        // Also runs when the batch throws: the form is usable again by the time intercetta shows
        // the error.
        ~InElaborazione()
        {
            form.mbInElaborazione = false;
            form.picElab->setVisible(false);
            form.abilitaComandi(true);
        }
    } inElaborazione(*this);
    AvanzamentoForm avanzamento(*this);
    // The report is shown while inElaborazione is still alive, so the form cannot be closed or
    // restarted until the user has answered it.
    messaggio(ContFatPas::ContabilizzaLotto(o, avanzamento));
}

// Off during a run, so that no lookup or edit starts between two postings, and "&Esci" shows
// that the form cannot close meanwhile; "&Contabilizza" stays off for a read-only launch.
void frmFEContab::abilitaComandi(bool abilita)
{
    ComOk->setEnabled(abilita && oiAbilRW != 0);
    ComChiudi->setEnabled(abilita);
    CheCreaForn->setEnabled(abilita);
    CheNoContab->setEnabled(abilita);
    // The indices have gaps (10, 30, 40 and so on), so the array is asked for them instead of
    // being counted through.
    for (int i : txt.Indici())
        txt(i).setEnabled(abilita);
    for (int i : ComHlp.Indici())
        ComHlp(i).setEnabled(abilita);
}

void frmFEContab::ComChiudi_Click()
{
    intercetta([&] { Unload(); });
}
