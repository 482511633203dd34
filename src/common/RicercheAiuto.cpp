/*
 * Prepares the shared help object for a lookup and opens its list. PreparaAiuto builds the column
 * list, using TipoContoAiuto to pick the personal key of an account lookup, then sets colour,
 * margins and article pictures, hides forms in the way and calls ApriRicerca. Preparation steps
 * run through `passo`, so a failing one is left out. Because one help object serves all lookups,
 * the colour and the picture switch are put back afterwards, whether the list succeeded or failed.
 */
#include "common/RicercheAiuto.h"

#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Control.h"
#include "platform/help/AiutoDecod.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"
#include "shell/Parametri.h"

#include <functional>

namespace RicercheAiuto {

namespace {

constexpr int TastoF2 = 113;
constexpr int TastoF12 = 123;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool uguale(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString parPers(const QString& sezione, const QString& chiave, const QString& predefinito)
{
    // The default is handed to the parameter reader; a Null or Empty result still becomes "", so
    // callers can compare plain text.
    const vb::Variant v = Parametri::LeggiParPers(sezione, chiave, vb::Variant(predefinito));
    return (v.IsNull() || v.IsEmpty()) ? QString() : v.toString();
}

// One step of the preparation: when it fails the lookup still opens, without it.
void passo(const std::function<void()>& azione)
{
    // Only ErroreVb is swallowed; other exceptions go on to the caller. What the step had changed
    // before failing stays changed.
    try {
        azione();
    } catch (const vb::ErroreVb&) {
        // Any error number: this step is left out and the preparation goes on.
    }
}

// "g" general "1", "c" customer "3", "f" supplier "2"; "" for any other character.
QString codiceLettera(const QString& carattere)
{
    // Only the first character counts, in either case: "F12" gives "2", while "2" itself gives "".
    const QString c = carattere.left(1).toLower();
    if (c == QLatin1String("g"))
        return QStringLiteral("1");
    if (c == QLatin1String("c"))
        return QStringLiteral("3");
    if (c == QLatin1String("f"))
        return QStringLiteral("2");
    return QString();
}

// Works in two parts: the settings are read once into Impostazioni, then copied to the help object
// at each article lookup. Empty text in msImmaginiArt or msImgDove means that its group has not
// been read yet.
void impostaImmaginiArticolo(help::AiutoDecod& aiuto)
{
    Impostazioni& s = ImpostazioniCorrenti();
    if (s.msImmaginiArt.isEmpty()) {
        s.msImmaginiArt = parPers(QStringLiteral("Articoli"), QStringLiteral("Immagini"), QStringLiteral("N"));
        if (uguale(s.msImmaginiArt, QStringLiteral("S"))) {
            QString cartella;
            // A result of 0 for DirImgArt makes DirImmagini supply the folder instead.
            if (Parametri::LeggiIni(QStringLiteral("Base"), QStringLiteral("DirImgArt"), QString(), cartella).toInt() == 0)
                Parametri::LeggiIni(QStringLiteral("Base"), QStringLiteral("DirImmagini"), QString(), cartella);
            // A path such as "D:\Img" or "\\server\img" is complete and kept; "Img" is completed
            // with the DriveDB setting.
            if (cartella.mid(1, 1) != QLatin1String(":") && cartella.left(2) != QLatin1String("\\\\")) {
                QString unita;
                Parametri::LeggiIni(QStringLiteral("Base"), QStringLiteral("DriveDB"), QString(), unita);
                cartella = ug().CompletaPercorso(QString(), unita, cartella);
            }
            s.msDirImgArt = cartella;
        }
    }
    if (s.msImgDove.isEmpty()) {
        s.mdImgRapVertOriz =
            ug().ValoreDoppio(parPers(QStringLiteral("Articoli"), QStringLiteral("ImgRapVertOriz"), QStringLiteral("0")), true);
        s.mbImgDimReali = uguale(parPers(QStringLiteral("Articoli"), QStringLiteral("ImgDimReali"), QStringLiteral("S")),
                                 QStringLiteral("S"));
        s.msImgDove = parPers(QStringLiteral("Articoli"), QStringLiteral("ImgDove"), QStringLiteral("D"));
        // Pictures above or below the list take height, otherwise width, and never more than half
        // the screen: with a height of 12000, a setting of 7000 is cut to 6000 and 2000 stays.
        if (uguale(s.msImgDove, QStringLiteral("A")) || uguale(s.msImgDove, QStringLiteral("B"))) {
            const std::int32_t spazio = ug().ValoreLungo(
                parPers(QStringLiteral("Articoli"), QStringLiteral("ImgSpazio"), QStringLiteral("2000")), true);
            s.mlImgSpazio = ug().Minimo({forms::Screen::Height() / 2, spazio}).toLong();
        } else {
            const std::int32_t spazio = ug().ValoreLungo(
                parPers(QStringLiteral("Articoli"), QStringLiteral("ImgSpazio"), QStringLiteral("5000")), true);
            s.mlImgSpazio = ug().Minimo({forms::Screen::Width() / 2, spazio}).toLong();
        }
    }
    if (!uguale(s.msImmaginiArt, QStringLiteral("S")))
        return;
    aiuto.ImpostaProprieta(QStringLiteral("MostraImg"), 12, true);
    aiuto.OggettoRicerca().setOvLeggiPar(QStringLiteral("MostraImg"), true);
    aiuto.ImpostaProprieta(QStringLiteral("DoveMostraImg"), 12, s.msImgDove);
    // The right margin serves "D" and any letter other than A, B and S. Only one margin is set
    // here, so PreparaAiuto must have zeroed all four before.
    QString margine = QStringLiteral("MargDestra");
    if (uguale(s.msImgDove, QStringLiteral("A")))
        margine = QStringLiteral("MargSopra");
    else if (uguale(s.msImgDove, QStringLiteral("B")))
        margine = QStringLiteral("MargSotto");
    else if (uguale(s.msImgDove, QStringLiteral("S")))
        margine = QStringLiteral("MargSin");
    aiuto.OggettoRicerca().ogParsel().setOvLeggiPar(margine, s.mlImgSpazio);
    aiuto.ImpostaProprieta(QStringLiteral("NomeColImg"), 12, QStringLiteral("Immagine"));
    aiuto.ImpostaProprieta(QStringLiteral("DirImgArt"), 12, s.msDirImgArt);
    aiuto.ImpostaProprieta(QStringLiteral("ImgRapVertOriz"), 12, s.mdImgRapVertOriz);
    aiuto.ImpostaProprieta(QStringLiteral("ImgDimReali"), 12, s.mbImgDimReali);
}

void spegniImmagini(help::AiutoDecod& aiuto)
{
    // The switch is held both by the help object and by its search object, so both are turned off.
    aiuto.ImpostaProprieta(QStringLiteral("MostraImg"), 12, false);
    aiuto.OggettoRicerca().setOvLeggiPar(QStringLiteral("MostraImg"), false);
}

} // namespace

Impostazioni& ImpostazioniCorrenti()
{
    static Impostazioni impostazioni;
    return impostazioni;
}

help::AiutoDecod& Aiuto()
{
    // Inside a `passo` this error merely drops the step; elsewhere it reaches the caller.
    help::AiutoDecod* aiuto = ImpostazioniCorrenti().ggZubAiuto;
    if (!aiuto)
        vb::SollevaErrore(91, QStringLiteral("RicercheAiuto"));
    return *aiuto;
}

QString TipoContoAiuto(const QString& opzione, const QString& codice, int codiceTasto)
{
    const QString c = codice.left(1);
    if (vb::IsNumeric(opzione)) {
        // Zero or a positive option is already the kind and ignores both code and key.
        if (*vb::LeggiDouble(opzione) >= 0)
            return opzione;
        // F2 takes the kind from the option alone: "-2" loses its sign and gives "2", while "-4"
        // stands for "0".
        if (codiceTasto == TastoF2) {
            const QString o = opzione.trimmed();
            return o == QLatin1String("-4") ? QStringLiteral("0") : QString(o).remove(0, o.indexOf(QLatin1Char('-')) + 1);
        }
        // With other keys a negative option lets the code decide: "C100" gives "3", and "100",
        // having no kind letter, gives "0".
        const QString l = codiceLettera(c);
        return l.isEmpty() ? QStringLiteral("0") : l;
    }
    // A text option may start with "x", then a kind letter, then a remainder: "xf3" leaves "f3"
    // here and later splits into kind "2" and remainder "3".
    const bool conX = opzione.startsWith(QLatin1Char('x'), Qt::CaseInsensitive);
    QString resto = conX ? opzione.mid(1) : opzione;
    // For F2 the remainder is the answer: "f3" gives "3". With a leading "x" it is "0" whatever
    // follows.
    if (codiceTasto == TastoF2) {
        if (conX)
            return QStringLiteral("0");
        if (!codiceLettera(resto).isEmpty())
            resto = resto.mid(1);
        return resto;
    }
    QString l = codiceLettera(resto);
    if (l.isEmpty())
        l = QStringLiteral("0");
    else
        resto = resto.mid(1);
    // The option's own letter wins over the code in two cases: "f2", where letter and remainder
    // name the same kind, and "xf3" with a code starting with "3". Both give "2".
    if ((l != QLatin1String("0") && l == resto) || (conX && uguale(c, resto)))
        return l;
    // Otherwise a letter in the code wins: option "f3" gives "3" for code "c12" and falls back to
    // "2" for code "12".
    const QString lc = codiceLettera(c);
    return lc.isEmpty() ? l : lc;
}

vb::Variant PreparaAiuto(const QString& tipo, forms::Control& codice, forms::Control& descrizione, int codiceTasto,
                         const help::OpzioneAiuto& opzione, int& scelto, const QString& colonne, int flagRicerca,
                         const QString& filtro)
{
    // Negative codes pass, as do 113 to 123; Tab (9) ends here with nothing prepared.
    if (codiceTasto >= 0 && (codiceTasto < TastoF2 || codiceTasto > TastoF12))
        return {};
    // A locked box (a read-only form) takes nothing from the user, a choice in a list included.
    if (const auto* casella = qobject_cast<const forms::TextBox*>(&codice); casella && casella->Locked())
        return {};
    const Impostazioni& s = ImpostazioniCorrenti();
    const bool conto = uguale(tipo, QStringLiteral("Conto"));
    QString chiave = tipo + QStringLiteral("Campi");
    QString campiUtente;

    if (conto) {
        // Kind "2" gives the key "ContoCampi2", while "0" gives plain "ContoCampi". If the step
        // fails, the key keeps the plain form set above.
        passo([&] {
            QString cifra = TipoContoAiuto(opzione.Mancante() ? QString() : opzione.Testo(),
                                           codice.ProprietaPredefinita().toString(), codiceTasto);
            if (cifra == QLatin1String("0"))
                cifra.clear();
            chiave = tipo + QStringLiteral("Campi") + cifra;
        });
        passo([&] {
            help::OggettoOpzioni& o = Aiuto().OggettoOpzioni();
            for (const QString& n : {QStringLiteral("CFHelpRic11"), QStringLiteral("CFHelpRic12")})
                o.setOvLeggiPar(n, parPers(QStringLiteral("Tutti"), n, QString()));
        });
    }
    passo([&] {
        campiUtente = parPers(QStringLiteral("Help"), chiave, QString());
        // An account kind without columns of its own uses the list common to all accounts.
        if (conto && ug().EVuoto(campiUtente, 8))
            campiUtente = parPers(QStringLiteral("Help"), tipo + QStringLiteral("Campi"), QString());
    });
    // A list starting with ",No," means no personal columns. Tested after the fallback, it also
    // lets one account kind refuse the common list, since the marker is not empty and stops the
    // fallback.
    if (uguale(campiUtente.left(4), QStringLiteral(",No,")))
        campiUtente.clear();
    // Nothing is put between the two lists, so a separator has to come from the strings
    // themselves.
    const QString elenco = colonne + campiUtente;
    passo([&] {
        const bool passa = uguale(parPers(QStringLiteral("Help"), tipo + QStringLiteral("SQLPass"), QString()),
                                  QStringLiteral("S"));
        Aiuto().OggettoRicerca().ogParsel().setOvLeggiPar(QStringLiteral("ForzaPassThrough"), passa);
    });
    // Set only once the old colour has been read, so that a failed read never leads to restoring
    // the placeholder 0. It is set before the new colour, so a failure there is still undone.
    bool coloreSalvato = false;
    long coloreOk = 0;
    passo([&] {
        help::OggettoOpzioni& o = Aiuto().OggettoOpzioni();
        coloreOk = o.olColBackOk();
        coloreSalvato = true;
        o.setOlColBackOk(s.glColBackGotFocus);
    });
    // Margins left by an earlier article lookup would otherwise reserve picture space in this
    // list; this must come before the picture step, which sets one of them again.
    passo([&] {
        help::ParametriNominati& p = Aiuto().OggettoRicerca().ogParsel();
        for (const QString& m : {QStringLiteral("MargSopra"), QStringLiteral("MargSotto"), QStringLiteral("MargSin"),
                                 QStringLiteral("MargDestra")})
            p.setOvLeggiPar(m, std::int16_t(0));
    });
    passo([&] {
        if (uguale(tipo, QStringLiteral("Articolo")))
            impostaImmaginiArticolo(Aiuto());
        else
            spegniImmagini(Aiuto());
    });
    passo([&s] {
        if (s.NascondiFormAiuto)
            s.NascondiFormAiuto();
    });

    // Outside `passo` on purpose of the flow: without a help object no list can open, so error 91
    // goes to the caller here.
    help::AiutoDecod& aiuto = Aiuto();
    vb::Variant risposta;
    try {
        // The active form is read at this point, after the hiding step has run.
        risposta = aiuto.ApriRicerca(tipo, codice, descrizione, codiceTasto, forms::Screen::ActiveForm(), opzione,
                                     scelto, flagRicerca, elenco, filtro);
    } catch (...) {
        // The field's colours and the pictures go back to normal even when the list failed.
        if (coloreSalvato)
            aiuto.OggettoOpzioni().setOlColBackOk(coloreOk);
        spegniImmagini(aiuto);
        throw;
    }
    if (coloreSalvato)
        aiuto.OggettoOpzioni().setOlColBackOk(coloreOk);
    spegniImmagini(aiuto);
    return risposta;
}

} // namespace RicercheAiuto
