/*
 * Edits an invoice's VAT summary rows and works out the number of each new row. A toolbar command
 * or F10 reaches ButtonComando, which records the target position in numeroIns_; the engine then
 * calls back through PersVorPri, where RicUltNum checks the row, makes room and writes the number
 * in hidden field 5. Deletion works in two halves: Prima remembers the row's number, and Dopo
 * closes the gap once the engine reports success. Esigibilita is held in hidden field 80 and shown
 * by option buttons, so the two must be kept in step in both directions.
 */
#include "editors/frmFEPassIva.h"

#include "common/DecodificaCampi.h"
#include "common/FormatiGriglia.h"
#include "common/FunVarie.h"
#include "common/GestioneForm.h"
#include "common/Intercetta.h"
#include "common/RicercheAiuto.h"
#include "editors/CampoCodificato.h"
#include "editors/NumeriRiepilogoIva.h"
#include "platform/engines/ImmaginiMotori.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"

using namespace forms;

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

ImpostazioniAvvio& impostazioni()
{
    return ImpostazioniAvvio::Programma();
}

// Command keys are compared without regard to case, so "salva" and "Salva" take the same branch.
bool uguale(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString Tabella = QStringLiteral("FatXmlIva");
const QString Inserisci = QStringLiteral("Inserisci");
// The position is the option button's index: 0 is I, 1 is D, 2 is S. The click handler and
// AggNonText both rely on this order, and so do the captions in creaPagine.
const QStringList Esigibilita{QStringLiteral("I"), QStringLiteral("D"), QStringLiteral("S")};
const QString OltreLimite = QStringLiteral("Numero di riga del riepilogo Iva oltre 9999");

EditoreRighe::Impostazioni impostazioniIva()
{
    EditoreRighe::Impostazioni i;
    i.tipo = TipoEditore::RiepilogoIva;
    i.tabella = Tabella;
    i.contestoAiuto = 31874;
    i.pagine = {{QStringLiteral("(&1) Riepiloghi Iva"), QStringLiteral("Iva"), QStringLiteral("(1) - Riepiloghi Iva della fattura"), 30}};
    i.nascostiAlPrimoTic = {QStringLiteral("Duplica")};
    i.campoNuovo = 10;
    i.campoAnnullaIns = 10;
    i.testiRicordati = false;
    i.uscitaSempre = true;
    i.filtraTastiGriglia = true;
    i.schedaSpostaFuoco = false;
    return i;
}

using Codice = CampoCodificato;
// Fields that hold a code with a lookup. Display, search and leaving a field all go through this
// table, so a new coded field needs an entry here as well as its text box and label.
constexpr Codice Codici[] = {{10, "Iva", ""}, {30, "Decodifiche", "FENatura"}, {100, "Decodifiche", "AFEIvaEse"}};

// Gives null for a field without an entry; Ricerca and Uscita use that to tell coded fields from
// plain ones.
const Codice* codice(int campo) { return CercaCampoCodificato(Codici, campo); }

constexpr const char* ColonneSql[] = {"XmlAnno", "XmlNumRif", "XmlRigDet", "Iva", "AliquotaIVA", "Natura", "ImponibileImporto",
                                      "Imposta", "Arrotondamento", "SpeseAccessorie", "EsigibilitaIVA",
                                      "RiferimentoNormativo", "AFEIvaEse"};

constexpr int CampiNumerici[] = {20, 40, 50, 60, 70};

} // namespace

frmFEPassIva::frmFEPassIva()
    : EditoreRighe(QStringLiteral("frmFEPassIva"), QStringLiteral("Fatture Passive - Dati Iva"), impostazioniIva())
{
    tolVorten->AddButton(Inserisci).setToolTipText(QStringLiteral("(F10) Inserisci riga"));
    creaPagine();
    // The options are not bound to a column; a click writes the letter to field 80, which is.
    // Clicking index 1 stores "D".
    OptEsigibilitaIVA.eventi().Click = [this](int i) { Intercetta([&] { txt(80).setText(Esigibilita.value(i)); }); };
    // While a new row is entered the grid may still mark where it goes; a click on that row,
    // which moves nothing in the grid, shows it as a click on any other row does.
    dbgRiga->eventi().Click = [this](int) {
        if (Motore() && Motore()->LeggiStato() == 2 && dbgRiga->Bookmark().isValid())
            dbgRiga_RowColChange(dbgRiga->Bookmark(), dbgRiga->Col());
    };
}

// Panel 0 is the strip with the row's main fields, panel 1 the page below it. Fields that the user
// must not edit directly, 5 and 80, are still created, because the engine binds columns to them,
// but are hidden.
void frmFEPassIva::creaPagine()
{
    Control* striscia = &PicDati(0);
    Campo(5, QString(), striscia, 11000, 60, 0, 300).setVisible(false);
    Campo(10, QStringLiteral("Codice Iva:"), striscia, 60, 60, 1300, 900, true, 3000);
    ComHlp(10).setCaption(QStringLiteral("..."));
    Campo(20, QStringLiteral("Aliquota:"), striscia, 6000, 60, 1000, 900);

    constexpr int passo = 345;
    Control* p1 = &PicDati(1);
    int r = 0;
    // Each call takes the next line of the page: field 30 sits at 60, field 40 at 405, and field
    // 100, the sixth, at 1785. The order of the calls is therefore the order on screen.
    auto campo = [&](int c, const QString& caption, int larghezza = 1500, bool ricerca = false) {
        Campo(c, caption, p1, 60, 60 + passo * r++, 2600, larghezza, ricerca, ricerca ? 3500 : 0);
    };
    campo(30, QStringLiteral("Natura:"), 800, true);
    campo(40, QStringLiteral("Imponibile:"));
    campo(50, QStringLiteral("Imposta:"));
    campo(60, QStringLiteral("Arrotondamento:"));
    campo(70, QStringLiteral("Spese Accessorie:"));
    campo(100, QStringLiteral("Cod.Assosoftware (esenti)"), 800, true);
    ComHlp(100).setCaption(QStringLiteral("..."));
    // Placed by hand because it is two lines high: r is 6 here, so it starts at 2130 and is 630
    // tall. A field added below it must skip two steps.
    TextBox& rif = Campo(90, QStringLiteral("Riferimento Normativo:"), p1, 60, 60 + passo * r, 2600, 4500);
    rif.setMultiLine(true);
    rif.setScrollBars(2);
    rif.setHeight(passo * 2 - 60);
    Campo(80, QString(), p1, 0, 0, 0, 300).setVisible(false);
    fraEsigibilita = Aggiungi<Frame>(QStringLiteral("fraEsigibilita"), {7400, 60, 3800, 1200, QStringLiteral("Esigibilita IVA"), -1, p1});
    const char* didascalie[] = {"Immediata", "Differita", "Scissione dei pagamenti (Split)"};
    // Each as wide as its caption: a click beside the caption does not select the option.
    const int larghezze[] = {1400, 1400, 3500};
    for (int i = 0; i < 3; ++i)
        OptEsigibilitaIVA.Crea(i, {120, 260 + i * 300, larghezze[i], 255, QString::fromLatin1(didascalie[i]), -1, fraEsigibilita});
}

// Ties field numbers to table columns. 800 and 810 identify the invoice and 5 the row within it; 5
// and 10 are passed as required, which is why RicUltNum has to fill 5 before the check.
void frmFEPassIva::DefinisciCampi()
{
    const vb::Variant no;
    const ImpostazioniAvvio& imp = impostazioni();
    const vb::Variant importo = Picture(QStringLiteral("-14"), imp.giNumDec);
    Definisci(800, QStringLiteral("XmlNumRif"), no, no, no, 1, -1, 2);
    Definisci(810, QStringLiteral("XmlAnno"), no, no, no, 1, -1, 2);
    Definisci(5, QStringLiteral("XmlRigDet"), no, no, no, 1, -1, 0, 0, true);
    Definisci(10, QStringLiteral("Iva"), no, no, no, 0, -1, 0, 0, true);
    Definisci(20, QStringLiteral("AliquotaIVA"), no, no, QStringLiteral("Aliquota"), 0, -1, 0, 6.2, no, QStringLiteral("###.^^"),
              QStringLiteral("###.00"));
    Definisci(30, QStringLiteral("Natura"));
    // The four amounts share the picture and mask from the program settings, so the number of
    // decimals is changed there and not here.
    for (const auto& [c, colonna] : {std::pair{40, "ImponibileImporto"}, std::pair{50, "Imposta"}, std::pair{60, "Arrotondamento"},
                                     std::pair{70, "SpeseAccessorie"}})
        Definisci(c, QString::fromLatin1(colonna), no, no, no, 0, 7, 0, importo, no, imp.gsMascheraImporto,
                  vb::Variant(imp.gsMascheraImporto));
    Definisci(80, QStringLiteral("EsigibilitaIVA"));
    Definisci(90, QStringLiteral("RiferimentoNormativo"));
    Definisci(100, QStringLiteral("AFEIvaEse"), no, no, QStringLiteral("Cod. Assosoftware: Tipo esenzione Per Fattura Elettronica"));
    // The buttons only reflect field 80, so they are registered as mirrors and get no column of
    // their own.
    for (int i : OptEsigibilitaIVA.Indici())
        Motore()->DefinisciSpecchio(OptEsigibilitaIVA(i));
}

// Added before the engine's pictures, it would take the first place and shift theirs.
void frmFEPassIva::DopoImmagini()
{
    ImagePiccole->Add(motori::ImmaginiMotori::Immagine(Inserisci), Inserisci);
    // The image was just appended, so the list's count is its index. Adding another image between
    // these two lines would give the button the wrong picture.
    tolVorten->Buttons(Inserisci).setImage(ImagePiccole->Count());
    tolVorten->Buttons(Inserisci).setEnabled(true);
}

bool frmFEPassIva::Numerico(int campo) const
{
    return std::find(std::begin(CampiNumerici), std::end(CampiNumerici), campo) != std::end(CampiNumerici);
}

QString frmFEPassIva::PrepSql()
{
    QStringList colonne;
    for (const char* c : ColonneSql)
        colonne << Tabella + QLatin1Char('.') + QString::fromLatin1(c);
    return SelezioneRighe(Tabella, colonne, {QStringLiteral("XmlRigDet")});
}

void frmFEPassIva::PersColonne()
{
    if (!Motore())
        return;
    motori::MotoreRighe& m = *Motore();
    const QString formato = FormatiGriglia::Numero(impostazioni().giNumDec);
    const std::tuple<const char*, int, bool> colonne[] = {
        {"Iva", 1000, false},         {"AliquotaIVA", 800, false},     {"Natura", 600, false},
        {"ImponibileImporto", 1100, true}, {"Imposta", 1100, true},    {"Arrotondamento", 1100, true},
        {"SpeseAccessorie", 1100, true},   {"EsigibilitaIVA", 600, false}, {"RiferimentoNormativo", 2000, false},
    };
    // Each column has its own try, so one that cannot be formatted is skipped and the rest still
    // get their width and format.
    for (const auto& [nome, larghezza, importo] : colonne) {
        try {
            m.FormattaColonna(QString::fromLatin1(nome), larghezza, importo ? formato : QString());
        } catch (...) {
        }
    }
    try {
        m.IntestaColonna(QStringLiteral("AFEIvaEse"), QStringLiteral("Cod.AssoSoftware"));
    } catch (...) {
    }
    try {
        m.FormattaColonna(QStringLiteral("AFEIvaEse"), 1100);
    } catch (...) {
    }
}

void frmFEPassIva::AggNonText()
{
    // The reverse of the option click: the text is trimmed and upper-cased first, so " d " selects
    // index 1. An empty or unknown value gives -1 and clears the whole group, so that no choice of
    // the previous row stays visible.
    const int scelta = int(Esigibilita.indexOf(txt(80).Text().trimmed().toUpper()));
    if (scelta < 0)
        FunVarie::AzzeraOpzioni(OptEsigibilitaIVA);
    else
        OptEsigibilitaIVA(scelta).setValue(true);
}

void frmFEPassIva::mostraLivello()
{
    // Inserting changes data, so the button is shown only when the access level allows writing.
    tolVorten->Buttons(Inserisci).setVisible(oiAbilRW != 0);
    EditoreRighe::mostraLivello();
}

std::int16_t frmFEPassIva::anno() const
{
    // The key part is converted on each call, so it follows the invoice the form is on. A text
    // that is not a number gives 0.
    return std::int16_t(osXmlAnno.toInt());
}

std::int32_t frmFEPassIva::numero() const
{
    return osXmlNumRif.toInt();
}

void frmFEPassIva::annullaNumero()
{
    // Zero makes RicUltNum append after the last row; the flag is cleared with it so that a later
    // save does not take the row for a positional insert.
    numeroIns_ = 0;
    inserimentoPendente_ = false;
}

// ---- commands

QString frmFEPassIva::ButtonComando(const QString& chiave, const QString& testo)
{
    // The state is read once, before any command runs, and the branches below depend on that
    // earlier value: 1 is an existing row, 2 a new row being entered.
    motori::MotoreRighe* m = Motore();
    const std::int16_t stato = m ? m->LeggiStato() : std::int16_t(0);
    QString comando = chiave;
    // Saving a new row takes the insert path, which stores it and then opens the next new row.
    if (uguale(comando, QStringLiteral("Salva")) && stato == 2)
        comando = Inserisci;
    if (!uguale(comando, Inserisci)) {
        // The user's own "Nuovo" goes after the last row, whatever an earlier insert left.
        if (uguale(comando, QStringLiteral("Nuovo")))
            annullaNumero();
        const QString risposta = EditoreRighe::ButtonComando(comando, testo);
        // The base may have changed the flag while running the command, so the pending copy is
        // refreshed from it.
        inserimentoPendente_ = inserisciInPosizione_;
        if (stato == 2 && Motore() && Motore()->LeggiStato() != 2)
            annullaNumero();  // the new row was dropped
        return risposta;
    }
    QString risposta;
    inserisciInPosizione_ = false;
    try {
        // Moving the focus to the grid and letting events run gives the field being edited its
        // leaving code before its value is checked and saved.
        if (dbgRiga->PuoRicevereFuoco())
            dbgRiga->SetFocus();
        DoEvents();
        if (!m || !Caricata())
            return {};  // closed meanwhile: nothing is saved or inserted into a form that is gone
        // Reads field 5 at the moment of the call, not here, so a call placed after a save sees
        // what the save left in it.
        const auto numeroCampo5 = [&] { return std::int32_t(ug().ValoreIntero(txt(5).Text(), false, true)); };
        if (stato == 1) {
            const QString a = m->VerificaModifiche(true);
            // An empty answer, "-1" or "-2" skips the save. With other answers the current row is
            // saved first, and a message from the save stops the insert with the row still open.
            if (a != QStringLiteral("-1") && a != QStringLiteral("-2") && !a.isEmpty()) {
                const QString s = m->SalvaModifiche();
                if (!s.isEmpty())
                    return s;
                m->ConfermaModifiche();
            }
            inserimentoPendente_ = inserisciInPosizione_ = true;
            // The new row takes the current row's place: with row 3 selected it becomes 3 and the
            // old 3 moves to 4.
            numeroIns_ = numeroCampo5();
        } else if (stato == 2) {
            // The flag was cleared above, so the pending copy must be put back before the save.
            inserisciInPosizione_ = inserimentoPendente_;
            const QString s = m->EseguiComando(QStringLiteral("Salva"));
            if (!s.isEmpty())
                return s;
            // A positional insert goes on at the number read from field 5, while an append goes on
            // after it: 5 stays 5 in the first case and gives 6 in the second.
            numeroIns_ = inserisciInPosizione_ ? numeroCampo5() : numeroCampo5() + 1;
        } else {
            inserimentoPendente_ = inserisciInPosizione_ = true;
            numeroIns_ = numeroCampo5();
        }
        risposta = m->EseguiComando(Inserisci);
        inserimentoPendente_ = inserisciInPosizione_;
    } catch (const std::exception& e) {
        // The error is shown and also returned as text, so the caller does not take the empty
        // answer of success.
        MostraEccezione(e);
        risposta = vb::ErroreDaEccezione(e).descrizione();
    }
    return risposta;
}

void frmFEPassIva::AnnullaIns()
{
    // A row whose field 10 is filled in is left alone; only an untouched new row is dropped, and
    // its reserved position with it.
    if (!ug().EVuoto(txt(10), 8, 1, false))
        return;
    EditoreRighe::AnnullaIns();
    annullaNumero();
}

void frmFEPassIva::Form_KeyDown(int& KeyCode, int Shift)
{
    // F10 with a modifier key is left to the base, like every other key.
    if (Shift != 0 || KeyCode != vbKeyF10) {
        EditoreRighe::Form_KeyDown(KeyCode, Shift);
        return;
    }
    // F10 inserts; on an empty new row it drops it and closes.
    KeyCode = 0;
    Intercetta([&] {
        QString comando = Inserisci;
        if (Motore() && Motore()->LeggiStato() == 2 && ug().EVuoto(txt(10), 8, 1, false)) {
            AnnullaIns();
            comando = QStringLiteral("Chiudi");
        }
        // The key obeys the toolbar: a command whose button is hidden or disabled is not run,
        // which keeps F10 within the user's access level.
        PulsanteToolbar& b = tolVorten->Buttons(comando);
        if (b.Visible() && b.Enabled())
            ButtonComando(comando);
    });
}

// ---- hooks

std::int16_t frmFEPassIva::PersVorPri(std::int16_t op, vb::Variant& pvRit, vb::Variant& pvArray)
{
    // Numbering and deletion go straight to Prima, with no catch on the way; the other operations
    // keep the base's handling.
    if (op == 10 || op == 17)
        return Prima(op, pvRit);
    return EditoreRighe::PersVorPri(op, pvRit, pvArray);
}

std::int16_t frmFEPassIva::PersVorDop(std::int16_t op, vb::Variant& pvRit, vb::Variant& pvArray)
{
    if (op == 17) {
        Dopo(op, pvRit);
        return 0;
    }
    return EditoreRighe::PersVorDop(op, pvRit, pvArray);
}

QString frmFEPassIva::oltreLimite()
{
    // Tests the last number in use before one more is added: when it has reached the maximum, the
    // message is shown and also returned so that the caller stops.
    if (NumeriRiepilogoIva::UltimoNumero(anno(), numero()) < NumeriRiepilogoIva::Massimo)
        return {};
    Messaggio(OltreLimite);
    return OltreLimite;
}

QString frmFEPassIva::RicUltNum()
{
    motori::MotoreRighe& m = *Motore();
    const QString prima = txt(5).Text();
    // Field 5 is required but has no number yet, so a 1 stands in during the check. The old text
    // is put back before the result is looked at, so a rejected row still counts as unnumbered.
    txt(5).setText(QStringLiteral("1"));
    QString messaggio;
    const QString esito = m.ControllaCampi(true, &messaggio);
    txt(5).setText(prima);
    if (!esito.isEmpty())
        return esito;
    if (const QString limite = oltreLimite(); !limite.isEmpty())
        return limite;
    // With no position set, a last number of 4 gives 5. With position 3 the rows from 3 on are
    // first moved up by one, and the new row then takes the free 3; assigning before moving would
    // give two rows the same number.
    if (numeroIns_ <= 0) {
        txt(5).setText(QString::number(NumeriRiepilogoIva::UltimoNumero(anno(), numero()) + 1));
    } else {
        NumeriRiepilogoIva::SpostaRighe(anno(), numero(), numeroIns_, 1);
        txt(5).setText(QString::number(numeroIns_));
    }
    return {};
}

// Returning 1 with a message in pvRit refuses the operation; 0 lets it go on.
std::int16_t frmFEPassIva::Prima(std::int16_t op, vb::Variant& pvRit)
{
    switch (op) {
    case 8:
        for (int c : {10, 30, 100})
            lab(c).setCaption(QString());
        break;
    case 10:
        // A row that already has a number keeps it, so numbering runs for unnumbered rows alone.
        if (ug().ValoreIntero(txt(5).Text(), false, true) == 0) {
            const QString m = RicUltNum();
            if (!m.isEmpty()) {
                pvRit = m;
                return 1;
            }
        }
        break;
    case 17: {
        if (const QString limite = oltreLimite(); !limite.isEmpty()) {
            pvRit = limite;
            return 1;
        }
        motori::MotoreRighe& m = *Motore();
        // Read now because the record will be gone when Dopo runs. With several rows selected a
        // single number is no use, and 0 asks for a full renumbering.
        numeroCanc_ = dbgRiga->SelBookmarksCount() > 1
                          ? 0
                          : std::int32_t(m.LeggiGestoreRecordset().LeggiCampo(m.LeggiChiaveRecordset(), QStringLiteral("XmlRigDet")).toLong());
        break;
    }
    default:
        break;
    }
    return 0;
}

void frmFEPassIva::Dopo(std::int16_t op, vb::Variant& pvRit)
{
    switch (op) {
    case 4:
        txt(5).setBackColor(impostazioni().ColoreSfondo);
        break;
    case 7:
        if (Motore()) {
            const std::int16_t s = Motore()->LeggiStato();
            // Inserting needs either a current row or a new one in progress, so the button follows
            // the engine's state.
            tolVorten->Buttons(Inserisci).setEnabled(s == 1 || s == 2);
        }
        break;
    case 8:
        AggNonText();
        break;
    case 16:
        // The codes and the option were loaded as raw values; the descriptions and buttons are
        // brought in line with the row now shown.
        AggNonText();
        for (const Codice& c : Codici)
            DecodificaCampi::DecodificaCampo(QString::fromLatin1(c.tipo), txt(c.campo), lab(c.campo), help::OpzioneAiuto(), 0, 0,
                                             QString(), nullptr, FiltroCampoCodificato(c), -1, 0);
        break;
    case 17:
        // Text in pvRit means the deletion failed, and the numbers must stay. After deleting row 3
        // of 5, rows 4 and 5 become 3 and 4.
        if (pvRit.toString().isEmpty()) {
            if (numeroCanc_ > 0)
                NumeriRiepilogoIva::SpostaRighe(anno(), numero(), numeroCanc_, -1);
            else
                NumeriRiepilogoIva::RenumRighe(anno(), numero());
        }
        // Cleared after failure too, so the next deletion does not start from an old number.
        numeroCanc_ = 0;
        break;
    default:
        break;
    }
}

// ---- fields

void frmFEPassIva::decodifica(int campo)
{
    // The field must be listed in Codici: outside field 10 the entry is used without a test, and
    // Uscita checks this before calling.
    const Codice* c = codice(campo);
    if (campo == 10)
        DecodificaCampi::DecodificaCampo(QStringLiteral("Iva"), txt(10), lab(10), help::OpzioneAiuto(), -1, -1, QString(), nullptr,
                                         QString(), 0, 0);
    else
        DecodificaCampi::DecodificaCampo(QString::fromLatin1(c->tipo), txt(campo), lab(campo), help::OpzioneAiuto(), 0, 0, QString(),
                                         nullptr, FiltroCampoCodificato(*c), -1, 0);
}

bool frmFEPassIva::Ricerca(int campo, int tasto)
{
    const Codice* c = codice(campo);
    // False tells the caller that the field has no lookup; true means the key was handled, whether
    // or not something was chosen.
    if (!c)
        return false;
    int scelto = 0;
    RicercheAiuto::PreparaAiuto(QString::fromLatin1(c->tipo), txt(campo), lab(campo), tasto, help::OpzioneAiuto(), scelto,
                                QString(), 0, FiltroCampoCodificato(*c));
    return true;
}

void frmFEPassIva::Uscita(int campo, bool)
{
    // Decodes even when the text did not change, since the second argument is ignored.
    if (codice(campo))
        decodifica(campo);
}
