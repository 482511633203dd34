// Print parameters of a job: geometry, the automatic PDF name and the PDF e-mail options.

#include "printing/UtilStampe.h"

#include "common/GestioneForm.h"
#include "common/RicercheAiuto.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "printing/ZubOpenDbMenu.h"
#include "shell/AperturaDatabase.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/StatoAvvio.h"

namespace UtilStampe {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

// Holds the replaceable clock. While it is empty, adesso uses the system time; ImpostaOrologio
// fills it, and an empty function given there brings the system time back.
std::function<QDateTime()>& orologio()
{
    static std::function<QDateTime()> o;
    return o;
}

QDateTime adesso() { return orologio() ? orologio()() : QDateTime::currentDateTime(); }

// A missing menu client and a vb::ErroreVb both end as empty text, so callers see a parameter that
// cannot be read as one that is not set.
QString parametroMenu(const QString& nome)
{
    try {
        if (ggMenuClient)
            return ggMenuClient->LeggiValoreParametro(nome).toString();
    } catch (const vb::ErroreVb&) {
    }
    return {};
}

QString terminale()
{
    try {
        if (ggMenuClient)
            return ggMenuClient->NomeTerminale();
    } catch (const vb::ErroreVb&) {
    }
    return {};
}

// A value put into a file name: no folder separators, drive marks, control characters or a
// leading dot.
QString componente(QString v)
{
    for (QChar& c : v)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('_');
    if (v.startsWith(QLatin1Char('.')))
        v[0] = QLatin1Char('_');
    return v;
}

// Three numeric layouts are matched whole; other forms give day, month name and year with a slash
// or a space between. For 5 March 2024 "yyyymmdd" gives 20240305, and "dd mmm yyyy" gives 05, the
// short month name and 2024.
QString data(const QDate& d, const QString& forma)
{
    const QString gg = QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
    const QString mm = QString::number(d.month()).rightJustified(2, QLatin1Char('0'));
    const QString aaaa = QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
    if (forma == QLatin1String("ddmmyyyy"))
        return gg + mm + aaaa;
    if (forma == QLatin1String("yyyymmdd"))
        return aaaa + mm + gg;
    if (forma == QLatin1String("dd/mm/yyyy"))
        return gg + QLatin1Char('/') + mm + QLatin1Char('/') + aaaa;
    // "dd mmmm yyyy" contains "mmm " as well, so the four-letter form has to be ruled out again
    // before the short name is chosen.
    const bool abbreviato = forma.contains(QLatin1String("mmm ")) || forma.contains(QLatin1String("mmm/"));
    const QChar sep = forma.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char(' ');
    return gg + sep + vb::NomeMese(d.month(), abbreviato && !forma.contains(QLatin1String("mmmm"))) + sep + aaaa;
}

// The marks on both sides keep names apart that begin alike: replacing §Data§ does not touch
// §DataRov§.
QString sostituisci(const QString& testo, const QString& nome, const QString& valore)
{
    return ug().SostituisciTesto(1, testo, QStringLiteral("§") + nome + QStringLiteral("§"), valore, 1);
}

} // namespace

void ImpostaOrologio(std::function<QDateTime()> o) { orologio() = std::move(o); }

// Builds a file name by replacing the placeholders in modello one after another. The inserted
// names pass through componente, while modello itself does not, so it may name folders:
// "Pdf/§CodSta§_§DataRov§" with the code "VEN/01" on 5 March 2024 gives "Pdf/VEN_01_20240305".
QString NomePdfAutomatico(const QString& modello, const stampa::OpzioniStampa& opzioni, const QDateTime& ora)
{
    const QDate oggi = ora.date();
    const QList<QPair<QString, QString>> valori{
        {QStringLiteral("Terminale"), componente(terminale())},
        {QStringLiteral("Login"), componente(parametroMenu(QStringLiteral("Login")))},
        {QStringLiteral("Gruppo"), componente(parametroMenu(QStringLiteral("Gruppo")))},
        {QStringLiteral("DescAzie"), componente(parametroMenu(QStringLiteral("descazie")))},
        {QStringLiteral("CodiceAzie"), componente(parametroMenu(QStringLiteral("codiceazie")))},
        {QStringLiteral("IdAzienda"), componente(parametroMenu(QStringLiteral("idazienda")))},
        {QStringLiteral("DescPrg"), componente(opzioni.LeggiOpzione(QStringLiteral("StampaDescPrg")).toString())},
        {QStringLiteral("Titolo"), componente(opzioni.LeggiOpzione(QStringLiteral("StampaCaption")).toString())},
        {QStringLiteral("CodSta"), componente(opzioni.CodSta)},
        {QStringLiteral("Data"), data(oggi, QStringLiteral("ddmmyyyy"))},
        {QStringLiteral("DataRov"), data(oggi, QStringLiteral("yyyymmdd"))},
        {QStringLiteral("DataLong"), data(oggi, QStringLiteral("dd mmmm yyyy"))},
        {QStringLiteral("DataAbb"), data(oggi, QStringLiteral("dd mmm yyyy"))},
        {QStringLiteral("Ora"), ora.time().toString(QStringLiteral("HHmm"))}};
    QString testo = modello;
    for (const auto& [nome, valore] : valori)
        testo = sostituisci(testo, nome, valore);
    return testo;
}

// Stores in the options what the automatic PDF needs and, if an e-mail is to follow, its data too.
// An error raised by PreparaInvioEmail passes on to the caller.
void PreparaPdfAutomatico(stampa::MotoreStampa& job)
{
    // Must be set before PreparaInvioEmail, which takes no argument and finds its job here.
    StampaCorrente = &job;
    if (!job.ogOpzSta)
        return;
    stampa::OpzioniStampa& o = *job.ogOpzSta;
    o.ImpostaOpzione(QStringLiteral("PdfAutomImpPar"), 12,
                     vb::Variant::Array{gsFileIni, gsFileIniDBase, LeggiParPdfEmail(QStringLiteral("UsaPdfCreator")),
                                        LeggiParPdfEmail(QStringLiteral("CreatorAutosaveStart")),
                                        LeggiParPdfEmail(QStringLiteral("UsaPdf995"))});
    // Uses CodSta, StampaCaption and StampaDescPrg from the options, so IniOpzSta must have filled
    // them first.
    o.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12,
                     NomePdfAutomatico(LeggiParPdfEmail(QStringLiteral("PdfNomeFile")).toString(), o, adesso()));
    // AttivaPdfAutom comes from the job and must be exactly -1, VB's number for True; EmailInvia
    // comes from the print options.
    if (job.LeggiOpzione(QStringLiteral("AttivaPdfAutom")).toInt() == -1 && o.LeggiOpzione(QStringLiteral("EmailInvia")).toBool())
        PreparaInvioEmail();
}

// Sets the job's printer and geometry. A value is sought in the codSta section, then in "Opzioni
// Stampa", then in the caller's argument, and last in the built-in default; the printer's own
// correction and the scale factor follow.
void IniParamStampa(const QString& codSta, stampa::MotoreStampa& job, std::optional<vb::Variant> mrSin,
                    std::optional<vb::Variant> mrDes, std::optional<vb::Variant> mrAlt, std::optional<vb::Variant> mrBas,
                    std::optional<vb::Variant> fatt, std::optional<vb::Variant> dx, std::optional<vb::Variant> dy,
                    std::optional<vb::Variant> forzaVert, std::optional<vb::Variant> interl, std::int16_t modo)
{
    job.CodSta = codSta;
    StampaCorrente = &job;
    if (job.ogOpzSta) {
        stampa::OpzioniStampa& o = *job.ogOpzSta;
        const int d = o.oiStaVid;
        // With oiStaVid 0 and modo 2 the printer is left alone. The automatic PDF is prepared only
        // in the first branch, after the printer has been set. The 0 passed to ImpostaStampante
        // keeps a failure silent, and the job goes on.
        if (d == 0 && modo != 2) {
            ImpostaStampante(o, 0);
            if (o.LeggiOpzione(QStringLiteral("PdfAutomAbil")).toBool())
                PreparaPdfAutomatico(job);
        } else if (d == 1) {
            ImpostaStampante(o, 0);
        }
    }
    auto pred = [](const std::optional<vb::Variant>& v, const char* difetto) {
        return v ? *v : vb::Variant(QString::fromLatin1(difetto));
    };
    // valori, membri and chiavi share one index: 0 to 7 are the float members, 8 is ForzaVert,
    // which has no entry in membri. A new float value has to go in before ForzaVert in all three,
    // and the limits 8 and 9 must grow with it.
    const vb::Variant valori[] = {pred(mrSin, "1"), pred(mrDes, "1"), pred(mrAlt, "10"), pred(mrBas, "10"), pred(fatt, "1"),
                                  pred(dx, "1"),    pred(dy, "1"),    pred(interl, "0"), pred(forzaVert, "0")};
    float* membri[] = {&job.MrSin, &job.MrDes, &job.MrAlt, &job.MrBas, &job.Fatt, &job.Dx, &job.Dy, &job.Interl};
    const char* chiavi[] = {"MrSin", "MrDes", "MrAlt", "MrBas", "Fatt", "Dx", "Dy", "Interl", "ForzaVert"};
    // Every job starts from fresh margins: only its own printer's correction applies.
    gfCorrMrSin = gfCorrMrDes = gfCorrMrAlt = gfCorrMrBas = 0;
    try {
        for (int i = 0; i < 9; ++i) {
            const QString chiave = QString::fromLatin1(chiavi[i]);
            const QString predefinito = valori[i].toString();
            // The print's section without a default first, so that "Opzioni Stampa" is reached
            // when the section lacks the key.
            QString letto;
            // With MrSin absent from codSta and "15" under "Opzioni Stampa" the margin is 15;
            // absent from both, it is the argument or "1".
            if (Parametri::LeggiIni(codSta, chiave, QString(), letto).toInt() < 1)
                Parametri::LeggiIni(QStringLiteral("Opzioni Stampa"), chiave, predefinito, letto);
            if (i < 8)
                *membri[i] = ug().ValoreSingolo(letto, false);
            else
                job.ForzaVert = vb::Variant(ug().ValoreSingolo(letto, false)).toInt();
        }
        // Works on the margins just read, so it has to come after the loop. As it is inside the
        // try, an error here also leads to the defaults.
        CorreggiMarginiStampante(job);
    } catch (const vb::ErroreVb&) {
        if (job.obMsgErrori)
            forms::MsgBox(QStringLiteral("(IniParamStampa) Problemi nei parametri dei margini\r\nnel file di inizializzazione. "
                                         "\r\nUso i valori di default"),
                          forms::vbCritical, QStringLiteral("Errore file ini"));
        // All eight are written again, because the error may have come halfway through the loop or
        // the corrections and left a mix of values.
        for (int i = 0; i < 8; ++i)
            *membri[i] = ug().ValoreSingolo(valori[i], false);
        job.ForzaVert = ug().ValoreIntero(valori[8], false, true);
    }
    // Comes after the catch, so default values are scaled as well. Only Fatt changes: 0.5 with a
    // factor of 1.2 becomes 0.6.
    const double fattore = ImpostazioniAvvio::Programma().gdRisVidStaVid;
    if (fattore > 0)
        job.Fatt = float(job.Fatt * fattore);
}

// Names other than EmailTesto and EmailOggetto go straight to the menu parameters. Those two come
// from a stored text, chosen by the number in EmailNumTesto, or 0 when that is blank.
vb::Variant LeggiParPdfEmail(const QString& nome)
{
    if (nome.compare(QLatin1String("EmailTesto"), Qt::CaseInsensitive) == 0 ||
        nome.compare(QLatin1String("EmailOggetto"), Qt::CaseInsensitive) == 0) {
        if (ug().EVuoto(StatoAvvio::Programma().gsIdDbMenu, 8))
            AperturaDatabase::ApriDbComune();
        const QString n = parametroMenu(QStringLiteral("EmailNumTesto")).trimmed();
        std::int16_t numero = n.isEmpty() ? 0 : vb::Variant(n).toInt();
        QString codice = QStringLiteral("PdfEmail"), testo, descrizione;
        bool scrivi = false, messaggio = false, scriviDescr = false;
        ZubOpenDbMenu::TestoAppoggio(codice, numero, testo, scrivi, messaggio, descrizione, scriviDescr);
        // One call delivers both parts: testo is the body of the e-mail, descrizione its subject.
        return nome.compare(QLatin1String("EmailTesto"), Qt::CaseInsensitive) == 0 ? testo : descrizione;
    }
    QString v = parametroMenu(nome);
    // Puts the display name in front of an address, as in "Vendite" <address>, unless the sending
    // type is S or E. An empty address stays empty, so callers can still recognise it as missing.
    if ((nome.compare(QLatin1String("EmailInd"), Qt::CaseInsensitive) == 0 ||
         nome.compare(QLatin1String("EmailReplay"), Qt::CaseInsensitive) == 0) &&
        !v.isEmpty()) {
        const QString tipo = parametroMenu(QStringLiteral("EmailTipoInvio")).toUpper();
        if (tipo != QLatin1String("S") && tipo != QLatin1String("E"))
            v = QStringLiteral("\"") + parametroMenu(QStringLiteral("EmailCentro")) + QStringLiteral("\" <") + v + QStringLiteral(">");
    }
    return v;
}

// Runs the "Conto" lookup and puts one of the e-mail addresses found into the txt control with
// this index. The address is also the result; if the control does not exist or nothing was chosen,
// the result is empty and no text is changed.
QString IndirizziEmailConto(forms::Form& form, int indice, int codiceTasto, const vb::Variant& modo)
{
    help::AiutoDecod& aiuto = RicercheAiuto::Aiuto();
    const QStringList colonne{QStringLiteral("Email"), QStringLiteral("Email2"), QStringLiteral("Email3"), QStringLiteral("Email4")};
    const QStringList intestazioni{
        Parametri::LeggiParPers(QStringLiteral("Clienti"), QStringLiteral("DescEmailPri"), QStringLiteral("Principale")).toString(),
        Parametri::LeggiParPers(QStringLiteral("Clienti"), QStringLiteral("DescEmailAmm"), QStringLiteral("Amministrativo")).toString(),
        Parametri::LeggiParPers(QStringLiteral("Clienti"), QStringLiteral("DescEmailComm"), QStringLiteral("Commerciale")).toString(),
        Parametri::LeggiParPers(QStringLiteral("Clienti"), QStringLiteral("DescEmailSped"), QStringLiteral("Spedizioni")).toString()};
    for (int n = 1; n <= 4; ++n) {
        aiuto.OggettoOpzioni().setOvLeggiPar(QStringLiteral("NomeCol") + QString::number(n), colonne[n - 1]);
        aiuto.OggettoOpzioni().setOvLeggiPar(QStringLiteral("DescCol") + QString::number(n), intestazioni[n - 1]);
    }
    help::OggettoRicerca& ricerca = aiuto.OggettoRicerca();
    // Emptied before the search, because they are read again further down and an answer from an
    // earlier search would pass for a new one.
    ricerca.setOvLeggiPar(QStringLiteral("RetField"), QString());
    ricerca.setOvLeggiPar(QStringLiteral("Text"), QString());
    forms::Control* campo = form.Controllo(QStringLiteral("txt"), indice);
    if (!campo)
        return {};
    int scelto = 0;
    // Other key codes open no lookup. RetField is then still empty and scelto 0, so the function
    // returns before it touches the control.
    if (codiceTasto >= 113 && codiceTasto <= 116) {
        // The lookup writes its description into the form's label of the same index, or into a
        // hidden label of our own when the form has none there.
        forms::Control* etichetta = form.Controllo(QStringLiteral("Lab"), indice);
        // Finds the hidden label added by an earlier call, so that a form gets it only once.
        if (!etichetta)
            etichetta = form.Controllo(QStringLiteral("LabDecodEmailConto"));
        if (!etichetta) {
            etichetta = form.Aggiungi<forms::Label>(QStringLiteral("LabDecodEmailConto"));
            etichetta->setVisible(false);
        }
        RicercheAiuto::PreparaAiuto(QStringLiteral("Conto"), *campo, *etichetta, codiceTasto, help::OpzioneAiuto(modo), scelto,
                                    QStringLiteral("§pri§,Email,Email2,Email3,Email4,§dop§"), 0, QString());
    }
    const QString campoScelto = ricerca.ovLeggiPar(QStringLiteral("RetField")).toString();
    if (campoScelto.isEmpty() && scelto == 0)
        return {};
    QString indirizzo;
    const QString testo = ricerca.ovLeggiPar(QStringLiteral("Text")).toString();
    // If the user picked one of the e-mail columns, its text is taken as it is. A choice in
    // another column leaves open which address is meant, and EmailPredef decides.
    if (!testo.isEmpty() && campoScelto.left(5).compare(QLatin1String("Email"), Qt::CaseInsensitive) == 0) {
        indirizzo = testo;
    } else {
        const vb::Variant predef = Parametri::LeggiParPers(QStringLiteral("StAltro"), QStringLiteral("EmailPredef"), QStringLiteral("1"));
        // The setting may be a number or a word. Numbers are held between 0 and 4, so 7 counts as
        // 4; 0 leads to the words below, where "comm" gives 3 and an unknown word 1.
        int n = std::clamp<int>(ug().ValoreIntero(predef, true, true), 0, 4);
        if (n == 0) {
            const QString t = predef.toString().trimmed().toLower();
            n = (t == QLatin1String("amministrativo") || t == QLatin1String("amm"))   ? 2
                : (t == QLatin1String("commerciale") || t == QLatin1String("comm"))   ? 3
                : (t == QLatin1String("spedizione") || t == QLatin1String("sped"))    ? 4
                                                                                      : 1;
        }
        indirizzo = n == 1 ? ricerca.RetVal(QStringLiteral("Email")).toString()
                           : ricerca.RetVal(QStringLiteral("Email") + QString::number(n)).toString();
        // When the chosen column is empty the main address is used instead.
        if (indirizzo.isEmpty())
            indirizzo = ricerca.RetVal(QStringLiteral("Email")).toString();
    }
    campo->setText(indirizzo);
    return indirizzo;
}

void ColoreFuocoTxt(forms::Control& campo) { GestioneForm::ColoreFuoco(campo, false); }

// Copies the e-mail settings into the options of StampaCorrente, which PreparaPdfAutomatico or
// IniParamStampa must have set. Without a job, options or EmailInvia it returns quietly; with
// incomplete sending data it raises an error before it has changed an option.
void PreparaInvioEmail()
{
    stampa::MotoreStampa* job = StampaCorrente;
    if (!job || !job->ogOpzSta)
        return;
    stampa::OpzioniStampa& o = *job->ogOpzSta;
    if (!o.LeggiOpzione(QStringLiteral("EmailInvia")).toBool())
        return;
    const QString login = LeggiParPdfEmail(QStringLiteral("EmailLogin")).toString();
    const QString pwd = LeggiParPdfEmail(QStringLiteral("EmailPwd")).toString();
    const QString smtp = LeggiParPdfEmail(QStringLiteral("EmailServerSMTP")).toString();
    const QString to = LeggiParPdfEmail(QStringLiteral("EmailTo")).toString();
    const QString toTemp = o.LeggiOpzione(QStringLiteral("EmailToTemp")).toString();
    // One recipient is enough, fixed or temporary. The message says only whether the password is
    // filled in and does not show it.
    if (ug().EVuoto(login, 8) || ug().EVuoto(pwd, 8) || ug().EVuoto(smtp, 8) || (ug().EVuoto(to, 8) && ug().EVuoto(toTemp, 8)))
        throw vb::ErroreVb(-123, QStringLiteral("Mancano dati necessari per l'invio dell'email") + QStringLiteral("\r\n") +
                                     QStringLiteral(" - Login: ") + login + QStringLiteral(" - pwd compilata: ") +
                                     (ug().EVuoto(pwd, 8) ? QStringLiteral("No") : QStringLiteral("Sì")) +
                                     QStringLiteral(" - SMTP: ") + smtp + QStringLiteral(" - Emailto: ") + to +
                                     QStringLiteral(" - Ind.Temp: ") + toTemp);
    // Read once, so that subject and body carry the same date and time even around midnight.
    const QDateTime ora = adesso();
    const QDate oggi = ora.date();
    auto comuni = [&](QString t, bool oggetto) {
        // Goes first, so that placeholders inside the personal text are filled by the lines after
        // it.
        t = sostituisci(t, QStringLiteral("PersOgg"), LeggiParPdfEmail(QStringLiteral("EmailPersOggetto")).toString());
        t = sostituisci(t, QStringLiteral("Terminale"), terminale());
        t = sostituisci(t, QStringLiteral("Login"), parametroMenu(QStringLiteral("Login")));
        t = sostituisci(t, QStringLiteral("Gruppo"), parametroMenu(QStringLiteral("Gruppo")));
        t = sostituisci(t, QStringLiteral("DescAzie"), parametroMenu(QStringLiteral("descazie")));
        t = sostituisci(t, QStringLiteral("CodiceAzie"), parametroMenu(QStringLiteral("codiceazie")));
        t = sostituisci(t, QStringLiteral("IdAzienda"), parametroMenu(QStringLiteral("idazienda")));
        t = sostituisci(t, QStringLiteral("DescPrg"), o.LeggiOpzione(QStringLiteral("StampaDescPrg")).toString());
        t = sostituisci(t, QStringLiteral("Titolo"), o.LeggiOpzione(QStringLiteral("StampaCaption")).toString());
        t = sostituisci(t, QStringLiteral("CodSta"), o.CodSta);
        t = sostituisci(t, QStringLiteral("Data"), data(oggi, QStringLiteral("dd/mm/yyyy")));
        t = sostituisci(t, QStringLiteral("DataRov"), data(oggi, QStringLiteral("yyyymmdd")));
        t = sostituisci(t, QStringLiteral("DataLong"), data(oggi, QStringLiteral("dd/mmmm/yyyy")));
        t = sostituisci(t, QStringLiteral("DataAbb"), data(oggi, QStringLiteral("dd/mmm/yyyy")));
        // The time has a different placeholder in each text: at five past two in the afternoon
        // §Ora§ in the subject gives 14:05, and §OraRid§ in the body gives 1405.
        if (oggetto)
            t = sostituisci(t, QStringLiteral("Ora"), ora.time().toString(QStringLiteral("HH:mm")));
        else
            t = sostituisci(t, QStringLiteral("OraRid"), ora.time().toString(QStringLiteral("HHmm")));
        return t;
    };
    // A temporary address takes the place of the fixed one; the two are not joined.
    o.ImpostaOpzione(QStringLiteral("EmailTo"), 12, ug().EVuoto(toTemp, 8) ? to : toTemp);
    o.ImpostaOpzione(QStringLiteral("EmailTipoInvio"), 12, LeggiParPdfEmail(QStringLiteral("EmailTipoInvio")));
    o.ImpostaOpzione(QStringLiteral("EmailOggetto"), 12, comuni(LeggiParPdfEmail(QStringLiteral("EmailOggetto")).toString(), true));
    o.ImpostaOpzione(QStringLiteral("EmailTesto"), 12, comuni(LeggiParPdfEmail(QStringLiteral("EmailTesto")).toString(), false));
    for (const char* n : {"EmailFileLog", "EmailInd", "EmailCentro", "EmailSMTPtipo", "EmailServerSMTP", "EmailReplay"})
        o.ImpostaOpzione(QString::fromLatin1(n), 12, LeggiParPdfEmail(QString::fromLatin1(n)));
    const QString notifica = LeggiParPdfEmail(QStringLiteral("EmailFlagNotifica")).toString().trimmed().toLower();
    // Empty text counts as no. A word in neither list raises error 13, VB's type mismatch, and the
    // options below are then not set.
    static const QStringList veri{"-1", "1", "s", "si", "true", "vero"}, falsi{"0", "n", "no", "false", "falso", ""};
    if (!veri.contains(notifica) && !falsi.contains(notifica))
        vb::SollevaErrore(13, QStringLiteral("PreparaInvioEmail"));
    o.ImpostaOpzione(QStringLiteral("EmailFlagNotifica"), 12, veri.contains(notifica));
    o.ImpostaOpzione(QStringLiteral("EmailLogin"), 12, login);
    o.ImpostaOpzione(QStringLiteral("EmailPwd"), 12, pwd);
    for (const char* n : {"EmailUsaSSL", "EmailDirStunnel", "EmailNumPorta", "EmailLogSee"})
        o.ImpostaOpzione(QString::fromLatin1(n), 12, LeggiParPdfEmail(QString::fromLatin1(n)));
}

} // namespace UtilStampe
