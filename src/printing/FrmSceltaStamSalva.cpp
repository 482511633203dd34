// The saved option sets of the destination dialog and its "Stampante predefinita" button.

#include "printing/FrmSceltaStam.h"

#include "common/frmMsgCom.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/print/Stampanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "printing/UtilStampe.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
const QString kCrLf = QStringLiteral("\r\n");

// One saved option: the caption beside its check box and the key it gets in the INI section. Its
// position in kVoci is its identity elsewhere: the same number indexes Che, testi and rimuovi.
struct Voce {
    const char* didascalia;
    const char* chiave;
};

// The order is shared with kRighe, MettiValOpz and the two 25-entry arrays in ComOk_Click. Moving
// or inserting an entry means changing them together, otherwise a value ends up under another
// option's key. Captions are decoded as UTF-8 but keys as Latin-1, so keys should stay plain
// ASCII.
const Voce kVoci[25] = {{"Dove stampare:", "StaVid"},
                        {"Forza verticale:", "ForzaVert"},
                        {"File di stampa per stampe su file:", "FileName"},
                        {"Formato di stampa per stampe su file:", "FileForm"},
                        {"Path di default:", "PathDefault"},
                        {"Separatore campi per stampe su file:", "SepCampi"},
                        {"Qualificatore testo per stampe su file:", "DelimStr"},
                        {"Tolgo il formato nei campi numerici  per stampe su file:", "NumNoForm"},
                        {"Fattore di visualizzazione:", "Fatt"},
                        {"Memorizza pagine per stampa a video:", "MemVid"},
                        {"Nome file per stampa fissa:", "FisFileName"},
                        {"Stampa fissa su:", "FisStampante"},
                        {"Righe vuote in alto per stampa fissa:", "FisMrAlt"},
                        {"Righe vuote in basso per stampa fissa:", "FisMrBas"},
                        {"Numero di colonne per stampa fissa:", "FisColonne"},
                        {"Righe per pagina per stampa fissa:", "FisRighe"},
                        {"Sequenza inizio compresso:", "FisCodIniComp"},
                        {"Sequenza fine compresso:", "FisCodFinComp"},
                        {"Stampa in compresso per stampa fissa:", "FisUtilComp"},
                        {"Nome stampante:", "NomeStampante"},
                        {"Porta stampante:", "NomePorta"},
                        {"Cassetto:", "Cassetto"},
                        {"Nome file Pdf autom.", "PdfNomeAutom"},
                        {"Invia per Email", "InviaEmail"},
                        {"Tipo carta:", "TipoCarta"}};

// Rows of the page: left box | right box, -1 for none.
const int kRighe[13][2] = {{0, 1}, {19, 20}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13},
                           {14, 15}, {16, 17}, {18, 21}, {22, 23}, {-1, 24}};

QString siNo(bool v) { return v ? QStringLiteral("Sì") : QStringLiteral("No"); }
// Booleans go into the file as Visual Basic numbers, -1 for True and 0 for False.
QString vf(bool v) { return v ? QStringLiteral("-1") : QStringLiteral("0"); }

} // namespace

// Builds the page and leaves it hidden; apriPaginaSalvataggio fills it and brings it up. The boxes
// and labels are control arrays indexed by option number, so the other methods can loop over them
// without knowing the layout.
void FrmSceltaStam::creaPaginaSalvataggio()
{
    // From the top, as the PDF and e-mail page: 120 twips lower it left a sliver of the current
    // printer line showing above it.
    PicSalPar = Aggiungi<forms::PictureBox>(QStringLiteral("PicSalPar"), {0, 0, 10815, 5955});
    PicSalPar->setBorderStyle(0);
    PicSalPar->setBackColor(0xE0E0E0);
    FraQualeIni = Aggiungi<forms::Frame>(QStringLiteral("FraQualeIni"), {1680, 60, 7155, 495, QStringLiteral("Dove salvare"), -1, PicSalPar});
    OptIniPers = Aggiungi<forms::OptionButton>(QStringLiteral("OptIniPers"),
                                               {1380, 180, 2900, 255, QStringLiteral("Parametri di questo terminale"), -1, FraQualeIni});
    OptIniStd = Aggiungi<forms::OptionButton>(QStringLiteral("OptIniStd"),
                                              {4320, 180, 2800, 255, QStringLiteral("Parametri comuni a tutti i terminali"), -1, FraQualeIni});
    OptIniPers->setValue(true);
    // The second pair of option buttons has its own frame because option buttons exclude one
    // another within their container: choosing a section must not undo the choice of file.
    FraDoveSalva = Aggiungi<forms::Frame>(QStringLiteral("FraDoveSalva"), {1680, 600, 7155, 495, QStringLiteral("In quale zona parametri"), -1, PicSalPar});
    OptSalInStamp = Aggiungi<forms::OptionButton>(QStringLiteral("OptSalInStamp"),
                                                  {1380, 180, 2900, 255, QStringLiteral("Solo per questa stampa"), -1, FraDoveSalva});
    OptSalInDef = Aggiungi<forms::OptionButton>(QStringLiteral("OptSalInDef"),
                                                {4320, 180, 2800, 255, QStringLiteral("Nei valori di default"), -1, FraDoveSalva});
    OptSalInStamp->setValue(true);
    for (int r = 0; r < 13; ++r) {
        for (int lato = 0; lato < 2; ++lato) {
            const int i = kRighe[r][lato];
            if (i < 0)
                continue;
            // Rows are 240 twips apart. The last one, r = 12, starts at 1140 + 2880 = 4020 and
            // ends at 4245, just above the buttons at 4440; one more row would run into them.
            const int y = 1140 + 240 * r;
            const int x = lato == 0 ? 120 : 4980;
            Che.Crea(i, {x, y, 195, 195, {}, -1, PicSalPar});
            forms::Label* l = LabDaSalvare.Crea(i, {x + 300, y, 2900, 225, QString::fromUtf8(kVoci[i].didascalia), -1, PicSalPar});
            l->setBackStyle(0);
            // Options 22 and 23 have a box and a caption but no value label, so LabValParam has no
            // entries for them under their own numbers.
            if (i == 22 || i == 23)
                continue;
            // The value label of option 24 takes the free number 22, which keeps LabValParam
            // continuous from 0 to 22. MettiValOpz relies on this when it writes the paper type to
            // label 22.
            forms::Label* v = LabValParam.Crea(i == 24 ? 22 : i, {x + 3240, y, 1500, 225, {}, -1, PicSalPar});
            v->setBackStyle(0);
            v->setForeColor(0xFF0000);
        }
    }
    ComSelTutto = Aggiungi<forms::CommandButton>(QStringLiteral("ComSelTutto"), {1200, 4440, 2415, 435, QStringLiteral("Seleziona &tutto"), -1, PicSalPar});
    ComDeSelTutto = Aggiungi<forms::CommandButton>(QStringLiteral("ComDeSelTutto"), {6180, 4440, 2415, 435, QStringLiteral("Deseleziona t&utto"), -1, PicSalPar});
    ComOk = Aggiungi<forms::CommandButton>(QStringLiteral("ComOk"), {1800, 4920, 1155, 795, QStringLiteral("Sal&va"), -1, PicSalPar});
    ComAnnulla = Aggiungi<forms::CommandButton>(QStringLiteral("ComAnnulla"), {6780, 4920, 1155, 795, QStringLiteral("Annu&lla"), -1, PicSalPar});
    PicSalPar->setVisible(false);
    ComSelTutto->eventi().Click = [this](int) { SelDeselSalOpz(true); };
    ComDeSelTutto->eventi().Click = [this](int) { SelDeselSalOpz(false); };
    ComOk->eventi().Click = [this](int) { ComOk_Click(); };
    ComAnnulla->eventi().Click = [this](int) { ComAnnulla_Click(); };
}

QString FrmSceltaStam::testoFatt() const
{
    const double fattore = ImpostazioniAvvio::Programma().gdRisVidStaVid;
    double v = ogOpzSta_->Fatt;
    if (fattore > 0)
        v = ug().Arrotonda(v / fattore, QStringLiteral("A"), 1, -2).toDouble();
    // Written with the Italian decimal comma, as the reader expects.
    return QString::number(v, 'g', 7).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Copies the current options into the value labels, by option number except for the paper type. It
// dereferences ogOpzSta_ unchecked, so apriPaginaSalvataggio tests the pointer before calling.
void FrmSceltaStam::MettiValOpz()
{
    const stampa::OpzioniStampa& o = *ogOpzSta_;
    const QStringList dest{QStringLiteral("Stampante"), QStringLiteral("Video"), QStringLiteral("File"), QStringLiteral("Fissa")};
    // The test keeps the index inside the four names of dest; with a destination outside 0 to 3
    // the label keeps its previous caption.
    if (o.oiStaVid >= 0 && o.oiStaVid <= 3)
        LabValParam(0).setCaption(dest[o.oiStaVid]);
    // ForzaVert is a number here, and just -1 counts as yes: a value of 1 would show "No".
    // ComOk_Click applies the same test when saving.
    LabValParam(1).setCaption(siNo(o.ForzaVert == -1));
    LabValParam(2).setCaption(o.FileName);
    LabValParam(3).setCaption(stampa::OpzioniStampa::DescrizioneFormato(o.FileForm));
    LabValParam(4).setCaption(cartellaScelta_.isEmpty() ? o.PathDefault : cartellaScelta_);
    // Tab and space would be invisible in a label, so they are shown by name; other separators
    // appear as they are.
    LabValParam(5).setCaption(o.SepCampi == QLatin1String("\t") ? QStringLiteral("Tab")
                              : o.SepCampi == QLatin1String(" ") ? QStringLiteral("Spazio")
                                                                  : o.SepCampi);
    LabValParam(6).setCaption(o.DelimStr);
    LabValParam(7).setCaption(siNo(o.NumNoForm));
    LabValParam(8).setCaption(testoFatt());
    LabValParam(9).setCaption(QString::number(o.MemVid));
    LabValParam(10).setCaption(o.FisFileName);
    LabValParam(11).setCaption(o.FisStampante ? QStringLiteral("Vero") : QStringLiteral("Falso"));
    LabValParam(12).setCaption(QString::number(o.FisMrAlt));
    LabValParam(13).setCaption(QString::number(o.FisMrBas));
    LabValParam(14).setCaption(QString::number(o.FisColonne));
    LabValParam(15).setCaption(QString::number(o.FisRighe));
    LabValParam(16).setCaption(o.FisCodIniComp);
    LabValParam(17).setCaption(o.FisCodFinComp);
    LabValParam(18).setCaption(siNo(o.FisUtilComp));
    LabValParam(19).setCaption(o.osNomeStampante);
    LabValParam(20).setCaption(o.NomePorta);
    // Tray and paper type are read as named options rather than fields. Zero or less is shown as
    // "Default"; on saving, zero removes the key instead of writing a number.
    const int cassetto = o.LeggiOpzione(QStringLiteral("NumCassetto")).toInt();
    const int carta = o.LeggiOpzione(QStringLiteral("NumTipoCarta")).toInt();
    LabValParam(21).setCaption(cassetto > 0 ? QString::number(cassetto) : QStringLiteral("Default"));
    LabValParam(22).setCaption(carta > 0 ? QString::number(carta) : QStringLiteral("Default"));
}

// Touches boxes 0 to 24 without a check, which holds because kRighe places each of the 25 numbers
// exactly once.
void FrmSceltaStam::SelDeselSalOpz(bool pbSelez)
{
    for (int i = 0; i < 25; ++i)
        Che(i).setValue(pbSelez ? 1 : 0);
}

// Opens one page for two jobs, saving and deleting. The flag stored in mbCancOpz decides what
// ComOk_Click does later, while the captions set here tell the user which job is active. Values
// are reread and the boxes ticked again at each opening, so earlier deselections do not carry
// over.
void FrmSceltaStam::apriPaginaSalvataggio(bool cancella)
{
    if (!ogOpzSta_)
        return;
    MettiValOpz();
    SelDeselSalOpz(true);
    // No common INI configured: this terminal's file is the only choice.
    OptIniStd->setEnabled(!gsFileIniDBase.isEmpty());
    // Disabling OptIniStd does not unselect it. Without this line a choice left from before could
    // stay in force and ComOk_Click would take the empty common file name.
    if (gsFileIniDBase.isEmpty())
        OptIniPers->setValue(true);
    PicSalPar->setVisible(true);
    // The page covers the rest of the dialog, so it has to be raised above its sibling controls as
    // well as made visible.
    PicSalPar->ZOrder(0);
    mbCancOpz = cancella;
    FraQualeIni->setCaption(cancella ? QStringLiteral("Dove cancellare") : QStringLiteral("Dove salvare"));
    ComOk->setCaption(cancella ? QStringLiteral("&Cancellare") : QStringLiteral("&Salvare"));
}

void FrmSceltaStam::ComSalOpz_Click() { apriPaginaSalvataggio(false); }

void FrmSceltaStam::ComCancOpz_Click() { apriPaginaSalvataggio(true); }

void FrmSceltaStam::ComAnnulla_Click() { PicSalPar->setVisible(false); }

// Writes or removes the ticked options in the chosen file and section, then hides the page. Texts
// and removal flags are prepared for all 25 options first, so the loop needs just the option
// number.
void FrmSceltaStam::ComOk_Click()
{
    if (!ogOpzSta_)
        return;
    const stampa::OpzioniStampa& o = *ogOpzSta_;
    const QString file = OptIniPers->Value() ? gsFileIni : gsFileIniDBase;
    // The default values share one fixed section; otherwise the section is named after the print's
    // own code, CodSta.
    const QString sezione = OptSalInDef->Value() ? QStringLiteral("Opzioni Stampa") : o.CodSta;
    bool tutti = true;
    for (int i = 0; i < 25; ++i)
        tutti = tutti && Che(i).Value() == 1;
    bool fallito = false;
    // With every box ticked, deletion in this terminal's file drops the section in one call,
    // including keys that are not in kVoci. In the common file the same request goes through the
    // loop below and removes just the listed keys.
    if (OptIniPers->Value() && mbCancOpz && tutti) {
        fallito = !Parametri::ScriviIni(sezione, QString(), QString(), false, true, 1, -1, 0, file);
    } else {
        auto vuoto = [](const QString& t) { return util::UtilGenerali::Globale().EVuoto(t, 8); };
        const int cassetto = o.LeggiOpzione(QStringLiteral("NumCassetto")).toInt();
        const int carta = o.LeggiOpzione(QStringLiteral("NumTipoCarta")).toInt();
        const vb::Variant pdf = o.LeggiOpzione(QStringLiteral("PdfAutomAbil"));
        const vb::Variant email = o.LeggiOpzione(QStringLiteral("EmailInvia"));
        // One text per option, in kVoci order. The separator and the text qualifier are stored as
        // the code of their first character, so a tab becomes "9" and a semicolon "59". An empty
        // qualifier is written as "-1", which keeps "none" distinct from a missing key.
        const QString testi[25] = {
            QString::number(o.oiStaVid), vf(o.ForzaVert == -1), o.FileName, QString::number(o.FileForm), o.PathDefault,
            o.SepCampi.isEmpty() ? QString() : QString::number(o.SepCampi.at(0).unicode()),
            o.DelimStr.isEmpty() ? QStringLiteral("-1") : QString::number(o.DelimStr.at(0).unicode()), vf(o.NumNoForm), testoFatt(),
            QString::number(o.MemVid), o.FisFileName, vf(o.FisStampante), QString::number(o.FisMrAlt), QString::number(o.FisMrBas),
            QString::number(o.FisColonne), QString::number(o.FisRighe), o.FisCodIniComp, o.FisCodFinComp, vf(o.FisUtilComp),
            UtilStampe::NomeStampanteGenerico(o.osNomeStampante), o.NomePorta, QString::number(cassetto),
            !pdf.IsEmpty() && pdf.toBool() ? QStringLiteral("S") : QStringLiteral("N"),
            !email.IsEmpty() && email.toBool() ? QStringLiteral("S") : QStringLiteral("N"), QString::number(carta)};
        // Options whose key is removed even when saving, because they have no value: empty texts,
        // and tray or paper type 0. An old value in the file would otherwise survive the save.
        const bool rimuovi[25] = {false, false, vuoto(o.FileName), false, vuoto(o.PathDefault), o.SepCampi.isEmpty(), false, false,
                                  false, false, vuoto(o.FisFileName), false, false, false, false, false, vuoto(o.FisCodIniComp),
                                  vuoto(o.FisCodFinComp), false, vuoto(o.osNomeStampante), vuoto(o.NomePorta), cassetto == 0,
                                  false, false, carta == 0};
        QList<int> ordine;
        for (int i = 0; i <= 21; ++i)
            ordine << i;
        // The paper type is written ahead of 22 and 23, so the writing order differs from the
        // numbering at the end.
        ordine << 24 << 22 << 23;
        for (int i : ordine) {
            if (Che(i).Value() != 1)
                continue;
            // Removal passes an empty text together with -1 as the argument before the file name;
            // a normal write passes the text and 0. Both must change together.
            const bool cancellaChiave = mbCancOpz || rimuovi[i];
            if (!Parametri::ScriviIni(sezione, QString::fromLatin1(kVoci[i].chiave), cancellaChiave ? QString() : testi[i], false, true, 1,
                                      0, cancellaChiave ? -1 : 0, file))
                fallito = true;
        }
    }
    // A failed key does not stop the others from being written. The user gets one message at the
    // end, and the page closes either way.
    if (fallito)
        forms::MsgBox(QStringLiteral("Impossibile aggiornare il file delle opzioni di stampa: ") + file, forms::vbOKOnly);
    PicSalPar->setVisible(false);
}

// Goes back to the system default printer, for destination 0 (printer) or 3 (fixed print); with
// the other destinations the button does nothing.
void FrmSceltaStam::ComUsaDef_Click()
{
    if (!ogOpzSta_)
        return;
    stampa::OpzioniStampa& o = *ogOpzSta_;
    auto altraSessione = [](const QString& n) {
        frmMsgCom::msgCom(QStringLiteral("La stampante (") + n + QStringLiteral(") predefinita appartiene ad un'altra sessione") + kCrLf +
                              QStringLiteral("Scegliere una stampante o cambiare la stampante predefinita"),
                          QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false);
    };
    if (OptStampaSu(0).Value()) {
        // While the automatic PDF is ticked, the first press just clears it and leaves the printer
        // as it is; a second press goes on to the default printer.
        if (ChePdfAutom->Value() == 1) {
            ChePdfAutom->setValue(0);
            return;
        }
        QString nome, mancante, porta;
        bool errore = false;
        // The restore runs just when the program has changed the default printer. Otherwise nome
        // stays empty and the branch below is entered with mancante empty too.
        if (UtilStampe::StampanteCambiata == 1) {
            try {
                UtilStampe::RipristinaStampantePredefinita(nome, mancante, porta);
            } catch (const vb::ErroreVb&) {
                // A failed restore is handled like an empty name; mancante may still hold the
                // printer that was looked for.
                errore = true;
            }
        }
        if (nome.isEmpty() || errore) {
            if (UtilStampe::StampanteAltraSessione(mancante, UtilStampe::glNumSessione)) {
                altraSessione(mancante);
                return;
            }
            // An empty name is an error just when a restore was due. If the default printer had
            // not been changed, control falls through to ScegliStampante.
            if (UtilStampe::StampanteCambiata == 1) {
                UtilStampe::AvvisoPredefinitaMancante(QStringLiteral("NomeStampante"), mancante, o.CodSta);
                return;
            }
        } else if (UtilStampe::StampanteAltraSessione(nome, UtilStampe::glNumSessione)) {
            altraSessione(nome);
            return;
        }
        ScegliStampante(true);
    } else if (OptStampaSu(3).Value()) {
        QString nome, mancante, porta;
        const std::optional<stampa::Stampante> p = UtilStampe::LeggiStampantePredefinita(nome, mancante, porta);
        if (!p) {
            UtilStampe::AvvisoPredefinitaMancante(QStringLiteral("FisFileName"), mancante, o.CodSta);
            return;
        }
        // For a fixed print the output target is a name to open: the device name for a network
        // printer, the port for a local one. FisStampante then marks that target as a printer
        // rather than an ordinary file.
        o.FisFileName = UtilStampe::StampanteDiRete(*p) ? p->DeviceName : p->Port;
        LabFileStampaFis->setCaption(o.FisFileName);
        o.FisStampante = true;
        VisStaAttuale();
    }
}
