/*
 * Equips a print job with its windows, printer, folders and options, then builds its fonts in
 * layers: the standard ones set in code, changed in place by the customisations read from the ini
 * sections. The order matters, because a customisation applies only to a font already in the job,
 * and because the header step changes an option that the initial set-up gives another value.
 * Failures while reading a customisation are absorbed, so the font concerned keeps what it had.
 * The e-mail request at the end works on the current print, not on a job passed in.
 */
#include "printing/UtilStampe.h"

#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "printing/FrmVStampa.h"
#include "printing/SceltaStampa.h"
#include "printing/ZubOpenDbMenu.h"
#include "printing/frmStampaInCorso.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

namespace UtilStampe {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

const QString kOpzioniStampa = QStringLiteral("Opzioni Stampa");

QString leggi(const QString& sezione, const QString& chiave, const QString& predefinito = {})
{
    QString valore;
    Parametri::LeggiIni(sezione, chiave, predefinito, valore);
    return valore;
}

// Changes the caller's descriptor and adds it under the given name. Only family, weight and size
// are set, so italic, underline or strike-out already in the descriptor carry over to the next
// font.
void imposta(stampa::MotoreStampa& job, stampa::DescrittoreFont& font, const QString& nome, const QString& faccia,
             double punti, bool grassetto)
{
    font.Font.setFamily(faccia);
    font.Font.setBold(grassetto);
    font.Font.setPointSizeF(punti);
    job.AggiungiFont(font, nome);
}

} // namespace

void InizializzaStampa(stampa::MotoreStampa& job)
{
    job.ofrmVStampa = &FrmVStampa::Programma();
    job.ofrmStampaInCorso = &frmStampaInCorso::Programma();
    job.ofrmVStaPar = RegistroFormStampa::ZoomAnteprima();
    job.ogPrtStam = stampa::Printer();
    QString terminale;
    // The terminal name is optional: with no menu client, or when asking for it raises an error,
    // the job gets an empty name and the set-up goes on.
    try {
        if (ggMenuClient)
            terminale = ggMenuClient->NomeTerminale();
    } catch (const vb::ErroreVb&) {
    }
    job.ImpostaTerminale(terminale);
    job.CartellaTemp = ug().CartellaTemp();
    job.CartellaPdf = CartellaPdf();
    job.obMsgErrori = true;
    // These are only names; the fonts behind them are added by DefinisciFontCorpo.
    job.FontLabPredef = QStringLiteral("CorpoLab");
    job.FontCampoPredef = QStringLiteral("CorpoCampo");
    job.ImpostaOpzione(QStringLiteral("UltRigaGrigia"), 12, true);
    job.ImpostaOpzione(QStringLiteral("AttendiPdfNoStampa"), 12, std::int16_t(-1));
    job.ImpostaOpzione(QStringLiteral("DirImgEmail"), 12, ImpostazioniAvvio::Programma().gsDirImgEmail);
    ZubOpenDbMenu::CaricaFontPersonali(job);
}

QString CartellaPdf()
{
    const QString cartella = leggi(QStringLiteral("Base"), QStringLiteral("DirPdf")).trimmed();
    // Tested after trimming, so a value of blanks counts as not set. Without this return the empty
    // folder would still be completed with the drive.
    if (cartella.isEmpty())
        return {};
    return ug().CompletaPercorso(QString(), leggi(QStringLiteral("Base"), QStringLiteral("DriveDb")), cartella);
}

void DefinisciFontTestata(stampa::MotoreStampa& job, stampa::DescrittoreFont& font)
{
    const QString arial = QStringLiteral("arial");
    imposta(job, font, QStringLiteral("TestaAzienda"), arial, 9, false);
    imposta(job, font, QStringLiteral("Titolo"), arial, 9, true);
    imposta(job, font, QStringLiteral("TestaData"), arial, 10, false);
    imposta(job, font, QStringLiteral("TestaTitolo"), arial, 12, true);
    // Runs after the four fonts are added, since codes not yet in the job are skipped.
    CaricaFontPersStampa(job, QStringLiteral("FontPersTes"));
    // Replaces the -1 set by InizializzaStampa, which therefore has to run first; called later it
    // would put -1 back.
    job.ImpostaOpzione(QStringLiteral("AttendiPdfNoStampa"), 12, std::int16_t(0));
}

void DefinisciFontCorpo(stampa::MotoreStampa& job, stampa::DescrittoreFont& font)
{
    const QString arial = QStringLiteral("arial");
    imposta(job, font, QStringLiteral("CorpoLab"), arial, 8, true);
    imposta(job, font, QStringLiteral("CorpoLab2"), arial, 10, false);
    // Assigns a whole QFont, so attributes left in the descriptor by the caller are dropped here
    // and the fonts set after this one start from it.
    font.Font = FontCampoPredefinito();
    job.AggiungiFont(font, QStringLiteral("CorpoCampo"));
    imposta(job, font, QStringLiteral("CorpoLabComp"), arial, 7, true);
    imposta(job, font, QStringLiteral("CorpoCampoComp"), arial, 7, false);
    imposta(job, font, QStringLiteral("LarghezzaFissa"), QStringLiteral("Courier New"), 8, false);
    CaricaFontPersStampa(job, QStringLiteral("FontPersCor"));
}

QFont FontCampoPredefinito()
{
    QFont f(QStringLiteral("arial"));
    f.setPointSizeF(8);
    f.setBold(false);
    return f;
}

void CaricaFontPersStampa(stampa::MotoreStampa& job, const QString& chiave)
{
    QString sezione = job.CodSta;
    std::int16_t quanti = ug().ValoreIntero(leggi(sezione, chiave, QStringLiteral("0")));
    // The general section is used only when the print's own count is zero or less; the two are not
    // merged. With 2 in the print's section and 5 in the general one, just the print's 2 entries
    // are applied.
    if (quanti <= 0) {
        sezione = kOpzioniStampa;
        quanti = ug().ValoreIntero(leggi(sezione, chiave, QStringLiteral("0")));
        if (quanti <= 0)
            return;
    }
    ApplicaFontPersonali(job, sezione, quanti);
}

// Walks CodiceFontCor1 up to CodiceFontCor<quanti>, whichever key gave the count. An empty or
// unreadable entry is skipped but still uses up its number, so with a count of 3 and entry 2
// empty, entries 1 and 3 are applied.
void ApplicaFontPersonali(stampa::MotoreStampa& job, const QString& sezione, std::int16_t quanti)
{
    for (int i = 1; i <= quanti; ++i) {
        QString codice;
        try {
            codice = leggi(sezione, QStringLiteral("CodiceFontCor") + QString::number(i));
        } catch (const vb::ErroreVb&) {
        }
        if (codice.isEmpty())
            continue;
        try {
            if (!job.Font(codice).Esiste)
                continue;
        } catch (const vb::ErroreVb&) {
            continue;
        }
        // A stored font named by the _Progr key wins over the single _Name, _Size and _Bold keys,
        // which are read only if it is not set, does not exist or raises an error.
        try {
            const QString p = leggi(sezione, codice + QStringLiteral("_Progr"));
            if (!p.isEmpty()) {
                const std::int16_t n = ug().ValoreIntero(p);
                // The number is padded to 2 digits up to 99 and to 4 beyond: 7 gives "07", 42
                // stays "42", 150 gives "0150".
                const QString memorizzato =
                    QStringLiteral("FFPers-§-") + QString::number(n).rightJustified(n > 99 ? 4 : 2, QLatin1Char('0'));
                const stampa::DescrittoreFont& origine = job.Font(memorizzato);
                if (origine.Esiste) {
                    QFont& f = job.Font(codice).Font;
                    f.setFamily(origine.Font.family());
                    f.setPointSizeF(origine.Font.pointSizeF());
                    f.setBold(origine.Font.bold());
                    f.setItalic(origine.Font.italic());
                    f.setStrikeOut(origine.Font.strikeOut());
                    f.setUnderline(origine.Font.underline());
                    continue;
                }
            }
        } catch (const vb::ErroreVb&) {
        }
        // Each key has its own try, so an unreadable name does not stop the size and weight from
        // being applied.
        try {
            const QString nome = leggi(sezione, codice + QStringLiteral("_Name"));
            if (!nome.isEmpty())
                job.Font(codice).Font.setFamily(nome);
        } catch (const vb::ErroreVb&) {
        }
        try {
            const QString size = leggi(sezione, codice + QStringLiteral("_Size"));
            if (!size.isEmpty()) {
                const double punti = vb::Variant(size).toDouble();
                // Qt accepts only point sizes above zero, so 0 or a negative value leaves the
                // current size.
                if (punti > 0)
                    job.Font(codice).Font.setPointSizeF(punti);
            }
        } catch (const vb::ErroreVb&) {
        }
        try {
            const QString grassetto = leggi(sezione, codice + QStringLiteral("_Bold"));
            // A missing value keeps the current weight, while a value other than the three
            // accepted ones turns bold off: " S " gives bold, "1" does not.
            if (grassetto.isEmpty())
                continue;
            const QString g = grassetto.trimmed().toLower();
            job.Font(codice).Font.setBold(g == QLatin1String("s") || g == QLatin1String("true") || g == QLatin1String("vero"));
        } catch (const vb::ErroreVb&) {
        }
    }
}

bool RichiediDatiEmail()
{
    SceltaStampa* dialogo = RegistroFormStampa::NuovaSceltaStampa();
    if (!dialogo)
        return false;
    // Guards against the form being destroyed while the dialog runs: the pointer then becomes null
    // and Unload is skipped. The answer is taken before unloading, and dialogo is not touched
    // afterwards.
    QPointer<forms::Form> finestra(&dialogo->Finestra());
    dialogo->ogOpzSta(StampaCorrente ? StampaCorrente->ogOpzSta.data() : nullptr);
    dialogo->oiRichDatiEmail(1000);
    const bool dati = dialogo->RichDatiEmail();
    if (finestra)
        finestra->Unload();
    if (!dati)
        return false;
    // An error while preparing the mail gives the caller the same false as a cancelled dialog.
    try {
        PreparaInvioEmail();
        return true;
    } catch (const vb::ErroreVb&) {
        return false;
    }
}

} // namespace UtilStampe
