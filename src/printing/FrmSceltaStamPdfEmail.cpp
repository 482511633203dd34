// The PDF and e-mail page of the destination dialog, the printer page's automatic PDF switches
// and the request for the e-mail data of a running print.

#include "printing/FrmSceltaStam.h"

#include "common/FunVarie.h"
#include "common/Intercetta.h"
#include "common/frmMsgCom.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "printing/UtilStampe.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <QFileInfo>
#include <algorithm>

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

// Blanks and case do not matter, so " s " counts as yes; an empty value or any other text counts
// as no.
bool eS(const vb::Variant& v) { return v.toString().trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0; }
QString sn(const forms::CheckBox& c) { return c.Value() == 1 ? QStringLiteral("S") : QStringLiteral("N"); }

QString par(const QString& chiave) { return UtilStampe::LeggiParPdfEmail(chiave).toString(); }

// A stored truth value ("True", "-1", "Vero" ...); anything else is false.
bool vero(const QString& testo)
{
    // The conversion raises an error on text that is no truth value; catching it here lets one bad
    // parameter show as an unticked box instead of stopping the filling of the page.
    try {
        return !testo.trimmed().isEmpty() && vb::Variant(testo.trimmed()).toBool();
    } catch (const vb::ErroreVb&) {
        return false;
    }
}

// A number shown with the format "#": 0 shows empty.
QString numero(const QString& testo)
{
    // Read as 32 bits, so a port such as 40000 survives, which a 16-bit value could not hold.
    const std::int32_t n = ug().ValoreLungo(testo, true, true);
    return n == 0 ? QString() : QString::number(n);
}

// Sending types: code and option index in configuration 1 (+ 5 per configuration), in the
// order the options stand in their frame.
struct TipoInvio {
    const char* didascalia;
    const char* codice;
    int indice;
};
// The index does not follow the position: "See" stands second but has index 3. Reading, writing
// and the SSL check all go by the index, so reordering the rows only moves the buttons on screen.
// The last row has an empty code, which is also what a missing parameter looks like.
const TipoInvio kTipi[5] = {{"Sendmail", "S", 0}, {"See", "E", 3}, {"CDO", "C", 1}, {"Outlook", "O", 2}, {"Non usato", "", 4}};
const int kLeftTipi1[4] = {180, 1440, 2460, 3360};
const int kLeftTipi23[5] = {60, 1260, 2100, 3000, 4020};

// Text fields of a configuration's panel: parameter number, save box, field, label.
struct CampoPannello {
    int n;
    int boxLeft, boxTop;
    int left, top, width;
    int etichetta, etLeft, etTop, etWidth;
    const char* didascalia;
};
// One row creates three controls in each panel. For the first row configuration 1 gets box 19,
// field 1019 and label 20, and configuration 2 gets 119, 1119 and 120. The label numbers are
// unrelated to the parameter numbers.
const CampoPannello kCampi[] = {{19, 5580, 180, 5820, 120, 495, 20, 6420, 180, 1560, "Numero porta SMTP"},
                                {17, 8040, 180, 8280, 120, 495, 17, 8880, 180, 1700, "Numero testo da usare"},
                                {11, 0, 600, 240, 540, 2775, 6, 3060, 600, 2460, "Server SMTP"},
                                {10, 5580, 600, 5820, 540, 495, 14, 6420, 600, 2400, "Tipo server (Solo per CDO)"},
                                {14, 0, 960, 240, 900, 2775, 7, 3060, 960, 2460, "Login Email"},
                                {15, 5580, 960, 5820, 900, 2775, 8, 8640, 960, 1990, "Pwd Email"},
                                {8, 0, 1320, 240, 1260, 2775, 9, 3060, 1320, 2460, "Indirizzo email di chi invia"},
                                {12, 5580, 1320, 5820, 1260, 2775, 12, 8640, 1320, 1990, "Indirizzo di replay"},
                                {9, 0, 1680, 240, 1620, 2775, 15, 3060, 1680, 2460, "Descriz. email di invio(centro)"},
                                {18, 5580, 1680, 5820, 1620, 2775, 10, 8640, 1620, 1990, "Descriz. per l'oggetto email"}};
// The one caption of the panel that stands higher, on two lines.
constexpr int kEtichettaDueRighe = 10;

// Keys of the per-configuration parameters read and written as text, in number order.
struct ChiaveTesto {
    int n;
    const char* chiave;
};
// MostraIniPE and AggIniPE both walk this table, so a parameter added here is read and written
// alike. It also needs a control at 1000 plus its number in all three panels; number 20 is the
// exception, being a check box.
const ChiaveTesto kTestiConf[] = {{8, "EmailInd"},        {9, "EmailCentro"},       {10, "EmailSMTPtipo"}, {11, "EmailServerSMTP"},
                                  {12, "EmailReplay"},     {14, "EmailLogin"},       {15, "EmailPwd"},      {17, "EmailNumTesto"},
                                  {18, "EmailPersOggetto"}, {19, "EmailNumPorta"},   {20, "EmailUsaSSL"},   {21, "EmailDirStunnel"}};

// Configuration 2 reads "EmailLogin2" when several are in use; with a single configuration the key
// stays "EmailLogin".
QString suffisso(bool multi, int configurazione) { return multi ? QString::number(configurazione) : QString(); }

} // namespace

// Builds the page once and leaves it hidden. It must run after ComParIniPE, ChePdfAutom and
// CheInviaEmail have been created, because it also attaches their Click handlers.
void FrmSceltaStam::creaPaginaPdfEmail()
{
    PicPdfEmail = Aggiungi<forms::PictureBox>(QStringLiteral("PicPdfEmail"), {0, 0, 10815, 5955});
    PicPdfEmail->setBorderStyle(0);
    forms::PictureBox* p = PicPdfEmail;
    auto box = [this](int n, int left, int top, forms::Control* dove) {
        return ChePdfEmailSalva.Crea(n, {left, top, 195, 255, {}, -1, dove});
    };
    // Labels taller than 300 wrap onto a second line; the usual height of 255 keeps them on one.
    auto etichetta = [this](int i, int left, int top, int width, int height, const char* testo, forms::Control* dove) {
        forms::Label* l = Label7.Crea(i, {left, top, width, height, QString::fromUtf8(testo), -1, dove});
        l->setWordWrap(height > 300);
        return l;
    };

    Label8 = Aggiungi<forms::Label>(QStringLiteral("Label8"), {60, 0, 9615, 255, QStringLiteral("Parametri per stampe pdf ed email"), -1, p});
    Label8->setAlignment(2);
    // 30 twips shorter than 495: its bottom border ran across the "Salvare" below the frame,
    // which has no room to move down (the check boxes follow).
    FraPEDove = Aggiungi<forms::Frame>(QStringLiteral("FraPEDove"), {1500, 180, 7155, 465, QStringLiteral("Dove salvare"), -1, p});
    OptPEDove.Crea(0, {1380, 180, 2835, 195, QStringLiteral("Parametri di questo terminale"), -1, FraPEDove});
    OptPEDove.Crea(1, {4320, 180, 2715, 195, QStringLiteral("Parametri comuni a tutti i terminali"), -1, FraPEDove});
    OptPEDove(0).setValue(true);
    Label9 = Aggiungi<forms::Label>(QStringLiteral("Label9"), {60, 600, 675, 255, QStringLiteral("Salvare"), -1, p});
    Label10 = Aggiungi<forms::Label>(QStringLiteral("Label10"), {5160, 660, 675, 255, QStringLiteral("Salvare"), -1, p});
    Label10->setAlignment(1);
    box(1, 60, 840, p);
    ChePdfEmailVal.Crea(1, {360, 840, 1635, 255, QStringLiteral("Usa PdfCreator"), -1, p});
    box(2, 5640, 840, p);
    ChePdfEmailVal.Crea(2, {5880, 840, 1635, 255, QStringLiteral("Usa Pdf995"), -1, p});
    box(3, 60, 1140, p);
    txt.Crea(1003, {360, 1140, 3195, 285, {}, -1, p});
    ComCerca.Crea(1003, {3600, 1080, 735, 315, QStringLiteral("Cerca"), -1, p});
    etichetta(5, 4380, 1020, 930, 435, "Percorso file per pdf", p);
    box(4, 5640, 1200, p);
    ChePdfEmailVal.Crea(4, {5880, 1200, 4335, 255, QStringLiteral("Apertura automatica file pdf dopo la stampa"), -1, p});
    box(22, 60, 1500, p);
    CboEmailTipoNum = Aggiungi<forms::ComboBox>(QStringLiteral("CboEmailTipoNum"), {360, 1500, 1545, 315, {}, -1, p});
    // Style 2 is the drop-down list without typing, so the handlers can rely on ListIndex alone.
    CboEmailTipoNum->setStyle(2);
    for (int c = 1; c <= 3; ++c)
        CboEmailTipoNum->AddItem(QStringLiteral("Scelta ") + QString::number(c));
    etichetta(19, 1980, 1560, 3000, 255, "Configurazione di invio email Attiva", p);

    // One panel per sending configuration, all in the place of the first.
    for (int c = 0; c < 3; ++c) {
        // Added to the control numbers of the panel, so the three panels keep separate indices in
        // the shared arrays.
        const int o = 100 * c;
        forms::PictureBox* pan = PicEmailAttiva.Crea(c, {60, 1800, 10635, 2295, {}, -1, p});
        pan->setBorderStyle(0);
        box(6 + o, 0, 180, pan);
        forms::Frame* fra = FraTipoInvio.Crea(c, {240, 0, c == 0 ? 4515 : 5175, 495, QStringLiteral("Tipo Invio"), -1, pan});
        // Configuration 1 has no "Non usato" button. Code that goes through all five types must
        // therefore test whether the element exists.
        const int quanti = c == 0 ? 4 : 5;
        for (int i = 0; i < quanti; ++i) {
            const int left = c == 0 ? kLeftTipi1[i] : kLeftTipi23[i];
            // Each button reaches up to the next one, less 30, and the last up to 60 before the
            // frame's edge. In the first frame the button at 180 has its neighbour at 1440 and is
            // 1230 wide; the last goes from 3360 to 4455 and is 1065 wide.
            const int right = i + 1 < quanti ? (c == 0 ? kLeftTipi1[i + 1] : kLeftTipi23[i + 1]) : fra->Width() - 60;
            OptPETipoInvio.Crea(kTipi[i].indice + 5 * c, {left, 180, right - left - 30, 255, QString::fromLatin1(kTipi[i].didascalia), -1, fra});
        }
        // Starts each group on Sendmail, so one option is chosen even before the parameters are
        // read.
        OptPETipoInvio(5 * c).setValue(true);
        for (const CampoPannello& k : kCampi) {
            box(k.n + o, k.boxLeft, k.boxTop, pan);
            txt.Crea(1000 + k.n + o, {k.left, k.top, k.width, 285, {}, -1, pan});
            etichetta(k.etichetta + o, k.etLeft, k.etTop, k.etWidth, k.etichetta == kEtichettaDueRighe ? 375 : 255, k.didascalia, pan);
        }
        txt(1015 + o).setPasswordChar(QStringLiteral("*"));
        box(20 + o, 0, 1980, pan);
        ChePdfEmailVal.Crea(20 + o, {240, 1980, 3195, 255, QStringLiteral("Usa SSL per l'invio dell'email"), -1, pan});
        box(21 + o, 5580, 2040, pan);
        txt.Crea(1021 + o, {5820, 1980, 2775, 285, {}, -1, pan});
        ComCerca.Crea(1021 + o, {9960, 1920, 615, 315, QStringLiteral("Cerca"), -1, pan});
        etichetta(21 + o, 8640, 1980, 1275, 255, "Directory stunnel", pan);
        // The panels lie on top of each other; only one may be visible, and MostraEmailTipoCor
        // keeps it so later on.
        pan->setVisible(c == 0);
    }

    box(5, 60, 4260, p);
    CboEmailToNum = Aggiungi<forms::ComboBox>(QStringLiteral("CboEmailToNum"), {300, 4200, 585, 315, {}, -1, p});
    CboEmailToNum->setStyle(2);
    for (int n = 1; n <= 3; ++n)
        CboEmailToNum->AddItem(QString::number(n));
    // The three recipients share one place and differ only in visibility, which follows the number
    // chosen in CboEmailToNum.
    for (int i : {1005, 1505, 1515})
        txt.Crea(i, {900, 4200, 2775, 285, {}, -1, p})->setVisible(i == 1005);
    etichetta(11, 3720, 4260, 1800, 255, "Indir. Email a cui si invia", p);
    ComHlp.Crea(1520, {5580, 4200, 255, 315, QStringLiteral("..."), -1, p});
    txt.Crea(1520, {5880, 4200, 2775, 285, {}, -1, p});
    etichetta(16, 8700, 4140, 1005, 435, "Indir. temporaneo", p);
    // The account lookup's description label of the temporary recipient's row.
    Lab.Crea(1019, {9720, 4200, 1000, 255, QStringLiteral("DecodEmail"), -1, p})->setVisible(false);
    box(13, 60, 4500, p);
    ChePdfEmailVal.Crea(13, {300, 4500, 2895, 255, QStringLiteral("Richiedere notifica email ricevuta "), -1, p});
    box(16, 5640, 4500, p);
    ChePdfEmailVal.Crea(16, {5880, 4500, 3435, 255, QStringLiteral("Abilitare opzione richiesta invio email"), -1, p});
    box(7, 60, 4800, p);
    txt.Crea(1007, {300, 4800, 6855, 285, {}, -1, p});
    ComCerca.Crea(1007, {7200, 4800, 735, 315, QStringLiteral("Cerca"), -1, p});
    etichetta(13, 7980, 4860, 1500, 255, "File di log email", p);
    ComPEOk = Aggiungi<forms::CommandButton>(QStringLiteral("ComPEOk"), {3000, 5100, 915, 615, QStringLiteral("&Ok"), -1, p});
    ComPEAnnulla = Aggiungi<forms::CommandButton>(QStringLiteral("ComPEAnnulla"), {4080, 5100, 915, 615, QStringLiteral("&Annulla"), -1, p});
    ComPESalva = Aggiungi<forms::CommandButton>(QStringLiteral("ComPESalva"), {5100, 5220, 1335, 315, QStringLiteral("&Salva su file Ini"), -1, p});
    ComPeDatiCor = Aggiungi<forms::CommandButton>(QStringLiteral("ComPeDatiCor"), {6540, 5100, 1635, 315, QStringLiteral("Ri&leggi dati correnti"), -1, p});
    ComPERileggi = Aggiungi<forms::CommandButton>(QStringLiteral("ComPERileggi"), {6660, 5460, 1395, 315, QStringLiteral("&Rileggi da file Ini"), -1, p});
    ComPECanc = Aggiungi<forms::CommandButton>(QStringLiteral("ComPECanc"), {8220, 5220, 1575, 315, QStringLiteral("&Cancella su file Ini"), -1, p});
    ComPESel = Aggiungi<forms::CommandButton>(QStringLiteral("ComPESel"), {540, 5160, 1635, 315, QStringLiteral("S&eleziona tutto"), -1, p});
    ComPEDesel = Aggiungi<forms::CommandButton>(QStringLiteral("ComPEDesel"), {540, 5520, 1635, 315, QStringLiteral("&Deseleziona tutto"), -1, p});
    CodFilePdfEmail = Aggiungi<forms::CommonDialog>(QStringLiteral("CodFilePdfEmail"));
    PicPdfEmail->setVisible(false);

    // Wraps an action without arguments as a Click handler; the index that the event passes is of
    // no use for a single button.
    auto clic = [](forms::CommandButton* b, auto azione) {
        b->eventi().Click = [azione](int) { Intercetta(azione); };
    };
    clic(ComParIniPE, [this] { ComParIniPE_Click(); });
    clic(ComPEOk, [this] { ComPEOk_Click(); });
    clic(ComPEAnnulla, [this] { ComPEAnnulla_Click(); });
    clic(ComPESalva, [this] { ComPESalva_Click(); });
    clic(ComPECanc, [this] { ComPECanc_Click(); });
    clic(ComPERileggi, [this] { ComPERileggi_Click(); });
    clic(ComPeDatiCor, [this] { ComPeDatiCor_Click(); });
    clic(ComPESel, [this] { PESelDeselSalOpz(true); });
    clic(ComPEDesel, [this] { PESelDeselSalOpz(false); });
    ComCerca.eventi().Click = [this](int i) { Intercetta([this, i] { ComCerca_Click(i); }); };
    ComHlp.eventi().Click = [this](int i) { Intercetta([this, i] { ComHlp_Click(i); }); };
    CboEmailTipoNum->eventi().Click = [this](int) { CboEmailTipoNum_Click(); };
    CboEmailToNum->eventi().Click = [this](int) { CboEmailToNum_Click(); };
    ChePdfAutom->eventi().Click = [this](int) { Intercetta([this] { ChePdfAutom_Click(); }); };
    CheInviaEmail->eventi().Click = [this](int) { CheInviaEmail_Click(); };
    txt.eventi().KeyUp = [this](int i, int& KeyCode, int Shift) {
        // Answers F2 to F5 without Shift, Ctrl or Alt, and only in the temporary recipient's
        // field; the other text fields of the array also arrive here and are passed over.
        if (i == 1520 && Shift == 0 && KeyCode >= forms::vbKeyF2 && KeyCode <= forms::vbKeyF2 + 3) {
            // KeyCode is a reference belonging to the event, so the inner lambda takes a copy of
            // its value.
            const int tasto = KeyCode;
            Intercetta([this, tasto] { UtilStampe::IndirizziEmailConto(*this, 1520, tasto, QStringLiteral("x1")); });
        }
    };
}

// ---- the printer page's switches

void FrmSceltaStam::ChePdfAutom_Click()
{
    if (caricamento_ || !ogOpzSta_)
        return;
    const bool attivo = ChePdfAutom->Value() == 1;
    // The option follows the box both ways, or a ticked box would print no automatic PDF.
    ogOpzSta_->ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, attivo);
    // Without an automatic PDF there is nothing to send, so the e-mail box is cleared and locked.
    // The option is also written here directly, which keeps it right even if the box was already
    // empty and raises no Click.
    if (!attivo) {
        CheInviaEmail->setValue(0);
        CheInviaEmail->setEnabled(false);
        ogOpzSta_->ImpostaOpzione(QStringLiteral("EmailInvia"), 12, false);
    }
    ImpostaPdfAutom();
}

void FrmSceltaStam::CheInviaEmail_Click()
{
    if (!caricamento_ && ogOpzSta_)
        ogOpzSta_->ImpostaOpzione(QStringLiteral("EmailInvia"), 12, CheInviaEmail->Value() == 1);
}

// Brings printer and options into line with the switch. Turning it off still goes through the
// printer step, but leaves the PDF file name and the parameter array as they were.
void FrmSceltaStam::ImpostaPdfAutom()
{
    if (!ogOpzSta_)
        return;
    stampa::OpzioniStampa& o = *ogOpzSta_;
    const bool attivo = ChePdfAutom->Value() == 1;
    // PDFCreator wins when both programs are marked as used. With neither marked the name stays
    // empty and the printer is not touched.
    const QString pdf = eS(par(QStringLiteral("UsaPdfCreator"))) ? QStringLiteral("PDFCreator")
                        : eS(par(QStringLiteral("UsaPdf995"))) ? QStringLiteral("PDF995")
                                                               : QString();
    if (!pdf.isEmpty()) {
        // Remembered because the call below works on the options themselves; comparing the names
        // afterwards shows whether the displayed printer must be refreshed.
        const QString prima = o.osNomeStampante;
        QString nome = pdf;
        UtilStampe::ImpostaStampanteSalvata(nome, o, !attivo);
        if (o.osNomeStampante != prima)
            VisStaAttuale();
    }
    if (!attivo)
        return;
    // The box only becomes available: whether to send the e-mail remains the user's choice, since
    // its value is not changed.
    CheInviaEmail->setEnabled(true);
    o.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, par(QStringLiteral("PdfNomeFile")));
    // The five values are told apart by position alone, so their order is part of the agreement
    // with whoever reads this option.
    o.ImpostaOpzione(QStringLiteral("PdfAutomImpPar"), 12,
                     vb::Variant::Array{gsFileIni, gsFileIniDBase, par(QStringLiteral("UsaPdfCreator")),
                                        par(QStringLiteral("CreatorAutosaveStart")), par(QStringLiteral("UsaPdf995"))});
}

// ---- the page

void FrmSceltaStam::ComParIniPE_Click()
{
    PicPdfEmail->setVisible(true);
    PicPdfEmail->ZOrder(0);
    // Runs each time the page opens, so ticks set during an earlier visit do not carry over.
    PESelDeselSalOpz(true);
    MostraIniPE();
}

// During an e-mail request the page is all the user has to work with, so it stays open after
// saving or deleting and only "&Ok" or "&Annulla" ends it.
void FrmSceltaStam::chiudiPaginaPE()
{
    if (!richiestaEmail())
        PicPdfEmail->setVisible(false);
}

// Fills the page from the parameters in use, dropping whatever was typed but not yet written. The
// save boxes are left as they are.
void FrmSceltaStam::MostraIniPE()
{
    ChePdfEmailVal(1).setValue(eS(par(QStringLiteral("UsaPdfCreator"))) ? 1 : 0);
    ChePdfEmailVal(2).setValue(eS(par(QStringLiteral("UsaPdf995"))) ? 1 : 0);
    txt(1003).setText(par(QStringLiteral("PdfNomeFile")));
    ChePdfEmailVal(4).setValue(eS(par(QStringLiteral("CreatorAutosaveStart"))) ? 1 : 0);
    txt(1005).setText(par(QStringLiteral("EmailTo1")));
    txt(1505).setText(par(QStringLiteral("EmailTo2")));
    txt(1515).setText(par(QStringLiteral("EmailTo3")));

    // Numbers above 3 have no page of their own: the last one shows.
    miEmailTo = std::int16_t(std::clamp<int>(ug().ValoreIntero(par(QStringLiteral("EmailToNum")), true, true), 1, 3));
    // miEmailTo must already be set. Choosing the list entry may raise Click, whose handler stores
    // the same number again and asks for no list update, so the two do not call each other
    // endlessly.
    MostraEmailToCor(true);

    // No active configuration stored: one more read, then the single configuration.
    int conf = ug().ValoreIntero(par(QStringLiteral("EmailTipoNum")), true, true);
    if (conf <= 0)
        conf = ug().ValoreIntero(par(QStringLiteral("EmailTipoNum")), true, true);
    mbMultiConf = conf > 0;
    // A stored 7 opens configuration 3, while 0 or an empty value opens configuration 1.
    miConfEmail = std::int16_t(std::clamp(conf, 1, 3));
    MostraEmailTipoCor(true);

    // With a single configuration the controls of the other two panels are not refilled.
    for (int c = 1; c <= (mbMultiConf ? 3 : 1); ++c) {
        const QString s = suffisso(mbMultiConf, c);
        const int o = 100 * (c - 1);
        QString tipo = par(QStringLiteral("EmailTipoInvio") + s).trimmed().toUpper();
        if (c == 1 && mbMultiConf && tipo.isEmpty())
            tipo = par(QStringLiteral("EmailTipoInvio")).trimmed().toUpper();
        // An unknown code falls back to Sendmail. For configuration 2 the code "E" gives 3 + 5 =
        // option 8 and an empty code gives 4 + 5 = option 9, "Non usato". For configuration 1 the
        // empty code is skipped, as option 4 does not exist, and Sendmail is chosen.
        int indice = 0;
        for (const TipoInvio& t : kTipi)
            if (tipo == QLatin1String(t.codice) && (t.indice != 4 || c > 1))
                indice = t.indice;
        OptPETipoInvio(indice + 5 * (c - 1)).setValue(true);
        for (const ChiaveTesto& k : kTestiConf) {
            // The addresses as stored, without the display name put in front of them.
            auto leggi = [&k](const QString& chiave) {
                return k.n == 8 || k.n == 12 ? Parametri::LeggiParametro(chiave).toString() : par(chiave);
            };
            QString v = leggi(QString::fromLatin1(k.chiave) + s);
            // Writing the single configuration stores "EmailTipoNum" too, so the next filling
            // reads configuration 1 under its own keys: until it has them, it shows the values
            // of the single configuration, which the next "&Ok" would otherwise wipe.
            if (c == 1 && mbMultiConf && v.isEmpty())
                v = leggi(QString::fromLatin1(k.chiave));
            if (k.n == 20)
                ChePdfEmailVal(20 + o).setValue(eS(v) ? 1 : 0);
            else
                txt(1000 + k.n + o).setText(k.n == 17 || k.n == 19 ? numero(v) : v);
        }
    }
    txt(1007).setText(par(QStringLiteral("EmailFileLog")));
    ChePdfEmailVal(13).setValue(vero(par(QStringLiteral("EmailFlagNotifica"))) ? 1 : 0);
    ChePdfEmailVal(16).setValue(eS(par(QStringLiteral("StampeEmail"))) ? 1 : 0);
    txt(1017).setBackColor(ImpostazioniAvvio::Programma().ColoreSfondo);
    // The temporary recipient belongs to this print only, so it comes from the options and not
    // from the parameters.
    if (ogOpzSta_)
        txt(1520).setText(ogOpzSta_->LeggiOpzione(QStringLiteral("EmailToTemp")).toString());
}

// Writes the whole page into the parameters in use, whatever the save boxes say; those only decide
// what SalvaCancIniPE marks. Callers run CtrlTxtValidi first, since nothing is checked here.
void FrmSceltaStam::AggIniPE()
{
    using Parametri::ScriviParametro;
    ScriviParametro(QStringLiteral("UsaPdfCreator"), sn(ChePdfEmailVal(1)));
    ScriviParametro(QStringLiteral("UsaPdf995"), sn(ChePdfEmailVal(2)));
    ScriviParametro(QStringLiteral("PdfNomeFile"), txt(1003).Text());
    ScriviParametro(QStringLiteral("CreatorAutosaveStart"), sn(ChePdfEmailVal(4)));
    ScriviParametro(QStringLiteral("EmailTo1"), txt(1005).Text());
    ScriviParametro(QStringLiteral("EmailTo2"), txt(1505).Text());
    ScriviParametro(QStringLiteral("EmailTo3"), txt(1515).Text());
    ScriviParametro(QStringLiteral("EmailToNum"), miEmailTo);
    // The chosen address is also stored under a key of its own, so a reader needs no knowledge of
    // the three recipients. With recipient 2 chosen, "EmailTo" receives the text of field 1505.
    ScriviParametro(QStringLiteral("EmailTo"), txt(miEmailTo == 1 ? 1005 : miEmailTo == 2 ? 1505 : 1515).Text());
    for (int c = 1; c <= (mbMultiConf ? 3 : 1); ++c) {
        const QString s = suffisso(mbMultiConf, c);
        const int o = 100 * (c - 1);
        QString tipo = QStringLiteral("S");
        // Existence is tested first because configuration 1 has no option 4. "Non usato" yields an
        // empty code, which MostraIniPE turns back into the same option.
        for (const TipoInvio& t : kTipi)
            if (OptPETipoInvio.Esiste(t.indice + 5 * (c - 1)) && OptPETipoInvio(t.indice + 5 * (c - 1)).Value())
                tipo = QString::fromLatin1(t.codice);
        ScriviParametro(QStringLiteral("EmailTipoInvio") + s, tipo);
        for (const ChiaveTesto& k : kTestiConf) {
            const QString chiave = QString::fromLatin1(k.chiave) + s;
            // SSL switched off is stored as an empty value, not as "N"; eS reads both as no.
            if (k.n == 20)
                ScriviParametro(chiave, ChePdfEmailVal(20 + o).Value() == 1 ? QStringLiteral("S") : QString());
            else if (k.n == 17 || k.n == 19)
                // A long, so that a port above 32767 is written as typed.
                ScriviParametro(chiave, ug().ValoreLungo(txt(1000 + k.n + o).Text(), true, true));
            else
                ScriviParametro(chiave, txt(1000 + k.n + o).Text());
        }
    }
    ScriviParametro(QStringLiteral("EmailFileLog"), txt(1007).Text());
    // Stored as a truth value and not as "S" or "N", which is why MostraIniPE reads it through
    // vero and not eS.
    ScriviParametro(QStringLiteral("EmailFlagNotifica"), ChePdfEmailVal(13).Value() == 1);
    ScriviParametro(QStringLiteral("StampeEmail"), sn(ChePdfEmailVal(16)));
    if (ogOpzSta_)
        ogOpzSta_->ImpostaOpzione(QStringLiteral("EmailToTemp"), 12, txt(1520).Text());
    ScriviParametro(QStringLiteral("EmailTipoNum"), miConfEmail);
}

// Parameter n of configuration c stands at position n + 22 * (c - 1), counting the destination
// letter as position 0. The port, number 19, is therefore at 19, 41 and 63. "S" marks a ticked
// box, "N" an empty one and "X" a position that does not apply.
QString FrmSceltaStam::SalvaCancIniPE()
{
    QString maschera = OptPEDove(1).Value() ? QStringLiteral("g") : QStringLiteral("p");
    for (int c = 1; c <= 3; ++c) {
        for (int n = 1; n <= 21; ++n) {
            // Must come before the box is read: parameters such as the PDF file name exist once
            // only, so configurations 2 and 3 have no box for them.
            if (c > 1 && !IndInVet(n))
                maschera += QLatin1Char('X');
            else
                maschera += sn(ChePdfEmailSalva(n + 100 * (c - 1)));
        }
        // The last position of each block belongs to the active configuration's number, which is
        // common to all three and so counts only in the first block, at position 22.
        maschera += c == 1 ? sn(ChePdfEmailSalva(22)) : QStringLiteral("X");
    }
    return maschera;
}

// Entries of the array that were never filled are 0; they match nothing, because the numbers asked
// for start at 1.
bool FrmSceltaStam::IndInVet(int piNumPar) const
{
    return std::find(maParConf.begin(), maParConf.end(), piNumPar) != maParConf.end();
}

// Tells the user about the first problem found and returns false, so the callers only have to
// stop. Fields marked as wrong come first, then the SSL settings.
bool FrmSceltaStam::CtrlTxtValidi()
{
    QString nome;
    int indice = -1;
    bool trovato = false;
    ug().CercaCampoErrato(*this, ImpostazioniAvvio::Programma().ColoreErrore, nome, indice, trovato);
    if (trovato) {
        frmMsgCom::msgCom(QStringLiteral("ci sono dei dati non validi"));
        if (nome.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
            // A field on a hidden page or panel cannot take the focus and raises an error. The
            // message has already been shown, so failing to move there is not worth a second one.
            try {
                txt(indice).SetFocus();
            } catch (const vb::ErroreVb&) {
            }
        }
        return false;
    }
    // All three panels are checked, including those not on screen, so the message may concern a
    // configuration other than the visible one.
    for (int c = 0; c < 3; ++c) {
        const int o = 100 * c;
        if (ChePdfEmailVal(20 + o).Value() != 1)
            continue;
        QString errore;
        const QString cartella = txt(1021 + o).Text();
        // Option 3 of the group is "See": 3, 8 or 13 depending on the panel. The tests go from the
        // general to the particular, so a missing folder name is reported as missing and not as a
        // folder that does not exist.
        if (!OptPETipoInvio(3 + 5 * c).Value())
            errore = QStringLiteral("L'uso di SSL è possibile solo usando tipo invio 'See'");
        else if (ug().EVuoto(cartella, 8))
            errore = QStringLiteral("Con l'uso di SSL è obbligatorio inserire la directory stunnel");
        else if (!QFileInfo(cartella).isDir())
            errore = QStringLiteral("La directory stunnel è inesistente");
        if (!errore.isEmpty()) {
            frmMsgCom::msgCom(errore);
            return false;
        }
    }
    return true;
}

// Numbers 15, 115 and 215 are the passwords: they end up unticked even with "select all", so
// saving a password takes a deliberate click on its own box.
void FrmSceltaStam::PESelDeselSalOpz(bool pbSelez)
{
    for (forms::CheckBox* c : ChePdfEmailSalva.Elementi())
        c->setValue(pbSelez && c->Index() % 100 != 15 ? 1 : 0);
}

void FrmSceltaStam::MostraEmailTipoCor(bool pbAggLista)
{
    for (int c = 0; c < 3; ++c)
        PicEmailAttiva(c).setVisible(c == miConfEmail - 1);
    // The list is touched only when it differs, and only when the change did not come from the
    // list itself.
    if (pbAggLista && CboEmailTipoNum->ListIndex() != miConfEmail - 1)
        CboEmailTipoNum->setListIndex(miConfEmail - 1);
}

void FrmSceltaStam::MostraEmailToCor(bool pbAggLista)
{
    txt(1005).setVisible(miEmailTo == 1);
    txt(1505).setVisible(miEmailTo == 2);
    txt(1515).setVisible(miEmailTo == 3);
    if (pbAggLista && CboEmailToNum->ListIndex() != miEmailTo - 1)
        CboEmailToNum->setListIndex(miEmailTo - 1);
}

void FrmSceltaStam::CboEmailTipoNum_Click()
{
    // -1 means that no entry is chosen; going on would give configuration 0, which has no panel.
    if (CboEmailTipoNum->ListIndex() < 0)
        return;
    miConfEmail = std::int16_t(CboEmailTipoNum->ListIndex() + 1);
    MostraEmailTipoCor(false);
}

void FrmSceltaStam::CboEmailToNum_Click()
{
    if (CboEmailToNum->ListIndex() < 0)
        return;
    miEmailTo = std::int16_t(CboEmailToNum->ListIndex() + 1);
    MostraEmailToCor(false);
}

// In normal use this writes the parameters and closes the page. During an e-mail request it also
// demands the data needed to send, and hides the whole form only when they are complete.
void FrmSceltaStam::ComPEOk_Click()
{
    if (!CtrlTxtValidi())
        return;
    AggIniPE();
    if (!richiestaEmail()) {
        PicPdfEmail->setVisible(false);
        return;
    }
    // Picks the panel the sending will use: with configuration 3 active the fields are 1214, 1215
    // and 1211. With a single configuration it is always the first panel, the only one that was
    // filled and written.
    const int o = mbMultiConf ? 100 * (miConfEmail - 1) : 0;
    // Login, password and server are required, and one recipient of the two: the temporary one or
    // the stored "EmailTo". AggIniPE has just written the latter, so the test sees the address now
    // on the page.
    const bool manca = ug().EVuoto(txt(1014 + o), 8) || ug().EVuoto(txt(1015 + o), 8) || ug().EVuoto(txt(1011 + o), 8) ||
                       (ug().EVuoto(txt(1520), 8) && ug().EVuoto(Parametri::LeggiParametro(QStringLiteral("EmailTo")), 8));
    if (manca) {
        frmMsgCom::msgCom(QStringLiteral("mancano dati obbligatori per l'invio dell'email"));
        return;
    }
    // Hiding, not unloading, hands control back to RichDatiEmail, which still has to read the
    // outcome from this object.
    Hide();
}

void FrmSceltaStam::ComPEAnnulla_Click()
{
    if (richiestaEmail()) {
        if (frmMsgCom::msgCom(QStringLiteral("Confermi annullamento invio email"), QStringLiteral("&Sì"), QStringLiteral("&No")) == 1) {
            // RichDatiEmail takes this code as a refusal. It also means that the form no longer
            // counts as being in a request.
            oiRichDatiEmail_ = 200;
            Hide();
        }
        return;
    }
    // Closing the page is enough to discard the typed values, because it is filled again from the
    // parameters the next time it opens.
    if (frmMsgCom::msgCom(QStringLiteral("Confermi uscita senza salvataggio"), QStringLiteral("&Sì"), QStringLiteral("&No")) == 1)
        PicPdfEmail->setVisible(false);
}

void FrmSceltaStam::ComPESalva_Click()
{
    if (!CtrlTxtValidi())
        return;
    // The values must be in the parameters before the mask is sent, as the mask only says which of
    // them to save and carries no contents.
    AggIniPE();
    QString maschera = SalvaCancIniPE();
    // The password stays out of the parameters that every terminal reads.
    if (OptPEDove(1).Value()) {
        bool password = false;
        // The password is number 15 in blocks of 22, after the destination letter: 15, 15 + 22 =
        // 37 and 15 + 44 = 59. These positions must move if the blocks of SalvaCancIniPE ever
        // change length.
        for (int i : {15, 37, 59}) {
            password = password || maschera.at(i) == u'S';
            maschera[i] = u'N';
        }
        if (password)
            frmMsgCom::msgCom(QStringLiteral("La password email non viene salvata nei parametri comuni a tutti i terminali"));
    }
    // The leading sign tells the two uses of the mask apart: "+" here for saving, "-" in
    // ComPECanc_Click for deleting.
    Parametri::ScriviParametro(QStringLiteral("ScriviIniComuni"), QStringLiteral("+") + maschera + QStringLiteral("V"));
    chiudiPaginaPE();
}

// Works from the save boxes alone: the fields are neither checked nor written, so unsaved typing
// does not reach the parameters.
void FrmSceltaStam::ComPECanc_Click()
{
    Parametri::ScriviParametro(QStringLiteral("ScriviIniComuni"), QStringLiteral("-") + SalvaCancIniPE() + QStringLiteral("V"));
    // Asks for the stored values again, since the ones in use may come from entries that have just
    // been deleted.
    Parametri::ScriviParametro(QStringLiteral("LeggiIniComuni"), std::int16_t(1));
    chiudiPaginaPE();
}

// Reads the stored values again before showing them, so they replace the parameters in use.
// ComPeDatiCor_Click leaves out that step and only brings the page back to the current parameters.
void FrmSceltaStam::ComPERileggi_Click()
{
    Parametri::ScriviParametro(QStringLiteral("LeggiIniComuni"), std::int16_t(1));
    MostraIniPE();
}

void FrmSceltaStam::ComPeDatiCor_Click() { MostraIniPE(); }

void FrmSceltaStam::ComCerca_Click(int Index)
{
    forms::TextBox& campo = txt(Index);
    forms::CommonDialog& d = *CodFilePdfEmail;
    // Fields 1021, 1121 and 1221 hold a folder; the other two searches, 1003 and 1007, ask for a
    // file name.
    if (Index % 100 == 21) {
        d.setDialogTitle(QStringLiteral("Directory per stunnel"));
        d.setFlags(526604);
        // With this on, cancelling arrives as an error and skips the assignment below, leaving the
        // field untouched.
        d.setCancelError(true);
        d.setFilter(QString());
        d.setFileName(ug().PercorsoFiltro(campo.Text(), QStringLiteral("*.*")));
        try {
            d.ShowOpen();
            // The dialog returns the path of a file, so only its folder part is kept.
            campo.setText(ug().CartellaDi(d.FileName()));
        } catch (const vb::ErroreVb& e) {
            // 32755: cancelled, the folder stays as it was; a chooser that cannot open says why.
            if (e.numero() != forms::cdlCancel)
                throw;
        }
        return;
    }
    d.setDialogTitle(Index == 1003 ? QStringLiteral("Nome del file per pdf") : QStringLiteral("Nome del file per log"));
    d.setFilter(Index == 1003 ? QString() : QStringLiteral("Testo|*.txt"));
    d.setFlags(34822);
    // Must be switched off again, because an earlier folder search on the same dialog may have
    // left it on, and no error is caught here.
    d.setCancelError(false);
    d.setFileName(campo.Text());
    d.ShowSave();
    campo.setText(d.FileName());
}

void FrmSceltaStam::ComHlp_Click(int Index)
{
    // Sends the user to the temporary recipient's field with F2, the key that its KeyUp handler
    // answers with the address lookup.
    if (Index == 1520)
        FunVarie::VaiACampo(*this, 1520, forms::vbKeyF2, 0);
}

// ---- the e-mail request of a running print

bool FrmSceltaStam::RichDatiEmail()
{
    // The form can be destroyed while it is on screen. This pointer then becomes null, which a
    // plain "this" could not show.
    QPointer<FrmSceltaStam> io(this);
    perRichiestaEmail_ = true;
    // The page's controls must exist before they are filled, and the caller may ask for the data
    // without ever having opened the dialog.
    if (!Caricata())
        Load();
    ComParIniPE_Click();
    frmMsgCom::msgCom(QStringLiteral("Login o password non valida per spedizione email"));
    forms::Form* f = this;
    ug().MostraForm(f, -1, 1, 0);
    // The order matters: Caricata() may be called only once the object is known to exist. A form
    // destroyed or unloaded in the meantime counts as not confirmed.
    if (!io || !Caricata())
        return false;
    const bool confermato = oiRichDatiEmail_ != 200;
    // Cleared after the outcome has been read, so that the next opening of the dialog is not taken
    // for a request.
    oiRichDatiEmail_ = 0;
    return confermato;
}
