/*
 * Turns codes into descriptions through the shared help object and, for a field whose code is not
 * found, opens a search window and decodes the choice. DecodificaCampo decides between a plain
 * decoding and Decodifica, which holds the lookup and takes its key from TastoRicercaAutomatica.
 * Afterwards CodicePreso reads the result, and MotivoCodiceRifiutato reads the text left in the
 * description, so both belong after a decoding. FiltroArticoli narrows article decodings on either
 * path. NomeStato stands apart and queries the company database directly.
 */
#include "common/DecodificaCampi.h"

#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Form.h"
#include "platform/help/AiutoDecod.h"
#include "platform/help/RegistroTipi.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/Parametri.h"

namespace DecodificaCampi {

namespace {

constexpr int TastoF2 = 113;
constexpr int TastoF3 = 114;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool uguale(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString testoCampo(const forms::Control& c)
{
    return c.ProprietaPredefinita().toString();
}

std::int16_t intero(const vb::Variant& v)
{
    return ug().ValoreIntero(v, true, true);
}

// The message dialog does not nest: while it shows, no lookup opens over it.
bool messaggioVisibile()
{
    for (forms::Form* f : forms::Forms()) {
        if (f && uguale(f->Name(), QStringLiteral("frmMsgCom")) && f->Visible())
            return true;
    }
    return false;
}

} // namespace

int TastoRicercaAutomatica(const QString& tipo, int codiceTasto)
{
    const RicercheAiuto::Impostazioni& s = RicercheAiuto::ImpostazioniCorrenti();
    int tasto = codiceTasto;
    if (s.gbDecodHelpPersKey) {
        // The stored number counts function keys: 2 gives 2 + 111 = 113 (F2), 3 gives 114 (F3).
        // With 0, also the default, the key passed in stays.
        const int n = intero(Parametri::LeggiParPers(QStringLiteral("Tutti"), QStringLiteral("Hlp") + tipo,
                                                     vb::Variant(QStringLiteral("0"))));
        if (n != 0)
            tasto = n + 111;
    }
    // Reached with -1 only when no personal key replaced it. A setting of "4" gives -(4 + 1) = -5;
    // a setting that is neither "C", "D" nor a number above 0 leaves -1.
    if (tasto == -1) {
        if (uguale(s.gsDecodHelpAbil, QStringLiteral("C")))
            tasto = TastoF2;
        else if (uguale(s.gsDecodHelpAbil, QStringLiteral("D")))
            tasto = TastoF3;
        else if (const int n = intero(s.gsDecodHelpAbil); n > 0)
            tasto = -(n + 1);
    }
    return tasto;
}

QString Inesistente()
{
    return help::AiutoDecod::Inesistente;
}

QString MotivoCodiceRifiutato(const QString& tipo, const forms::Control& descrizione)
{
    // A kind missing from the register gives a null pointer, hence the general wording below.
    const help::DefinizioneTipo* definizione = help::RegistroTipi::Trova(tipo);
    if (uguale(testoCampo(descrizione), Inesistente()))
        return definizione ? QStringLiteral("Il codice non si trova in \"%1\".").arg(definizione->titolo)
                           : QStringLiteral("Il codice non si trova in archivio.");
    return {};
}

QString FiltroArticoli(const QString& tipo, const QString& filtro)
{
    if (!uguale(tipo, QStringLiteral("Articolo")))
        return filtro;
    RicercheAiuto::Impostazioni& s = RicercheAiuto::ImpostazioniCorrenti();
    // An empty cache means not read yet. The missing-option default is "N" rather than "", so that
    // answer fills the cache too and later article decodings skip the parameter.
    if (s.msNoDecInattivi.isEmpty()) {
        const vb::Variant v = Parametri::LeggiParPers(QStringLiteral("Articoli"), QStringLiteral("NoDecInattivi"),
                                                      vb::Variant(QStringLiteral("N")));
        s.msNoDecInattivi = (v.IsNull() || v.IsEmpty()) ? QString() : v.toString();
    }
    if (!uguale(s.msNoDecInattivi, QStringLiteral("S")))
        return filtro;
    // An article whose mark was never set (Null) is active.
    const QString clausola = QStringLiteral(" (COALESCE(UPPER(Inattivo), '') <> 'S') ");
    return filtro.isEmpty() ? clausola : filtro + QStringLiteral(" And ") + clausola;
}

vb::Variant DecodificaCampo(const QString& tipo, forms::Control& codice, forms::Control& descrizione,
                            const help::OpzioneAiuto& opzione, int silenzioso, int passThrough,
                            const QString& colonnaDescrizione, vb::Variant* campi, const QString& filtro,
                            int soloDecodifica, int noYield)
{
    vb::Variant nessuno = QString();
    vb::Variant& c = campi ? *campi : nessuno;
    // Extended here because Decodifica hands its search window the filter as received. Its own
    // decodings extend it once more, and the same condition joined twice by And selects the same
    // rows.
    const QString f = FiltroArticoli(tipo, filtro);
    if (soloDecodifica == -1 || silenzioso == -1 || ug().EVuoto(testoCampo(codice), 8))
        return RicercheAiuto::Aiuto().DecodificaCodice(tipo, codice, descrizione, opzione, silenzioso,
                                                       colonnaDescrizione, passThrough, c, f);
    // Accounts are searched by the form CodiceInModifica gives. For other kinds the empty string
    // tells Decodifica to leave the field's text alone during the lookup.
    const QString digitato =
        uguale(tipo, QStringLiteral("Conto")) ? ug().CodiceInModifica(testoCampo(codice), QStringLiteral("Conto")) : QString();
    return Decodifica(tipo, codice, descrizione, opzione, silenzioso, passThrough, colonnaDescrizione, &c, f, -1, -1,
                      digitato, noYield);
}

bool CodicePreso(const vb::Variant& esito, const forms::Control& codice)
{
    return intero(esito) == -1 || ug().EVuoto(testoCampo(codice), 8);
}

// Runs at most two passes. The first decodes what the field holds; if that fails and a lookup is
// allowed, the user's choice lands in the field and the second pass decodes it, returning whatever
// comes out without opening another window.
vb::Variant Decodifica(const QString& tipo, forms::Control& codice, forms::Control& descrizione,
                       const help::OpzioneAiuto& opzione, int silenzioso, int passThrough,
                       const QString& colonnaDescrizione, vb::Variant* campi, const QString& filtro, int codiceTasto,
                       int ricercaAmmessa, const QString& testoDigitato, int noYield)
{
    vb::Variant nessuno = QString();
    vb::Variant& c = campi ? *campi : nessuno;
    const QString filtroDecodifica = FiltroArticoli(tipo, filtro);
    help::AiutoDecod& aiuto = RicercheAiuto::Aiuto();
    const RicercheAiuto::Impostazioni& s = RicercheAiuto::ImpostazioniCorrenti();
    // Kept so that the shared help object gets its own setting back after the lookup.
    const std::int16_t retZeroRec = intero(aiuto.OggettoRicerca().ovLeggiPar(QStringLiteral("RetZeroRec")));

    for (int passaggio = 1;; ++passaggio) {
        // Decoding overwrites column names with values, so each pass works on a fresh copy and the
        // second still finds the names. The caller's variable is written only on the way out, and
        // an exception leaves it as it was.
        vb::Variant copia = c;
        const std::int16_t v = intero(aiuto.DecodificaCodice(tipo, codice, descrizione, opzione, silenzioso,
                                                             colonnaDescrizione, passThrough, copia, filtroDecodifica));
        // Ends without a lookup when the code exists, the field is empty, the second pass is done,
        // the setting is "N", the caller forbids searching with 0, or the message dialog is
        // showing.
        if (v == -1 || ug().EVuoto(testoCampo(codice), 8) || passaggio == 2 || uguale(s.gsDecodHelpAbil, QStringLiteral("N"))
            || ricercaAmmessa == 0 || messaggioVisibile()) {
            c = copia;
            return v;
        }
        if (noYield == 0) {
            // Pending events run here and may unload the form, so the check on its parent has to
            // follow at once, before the field is touched again.
            forms::DoEvents();
            if (!codice.Parent().Caricata()) {
                c = copia;
                return v;  // closed meanwhile: no search window for a form that is gone
            }
        }

        const int tasto = TastoRicercaAutomatica(tipo, codiceTasto);
        bool sostituito = false;
        QString testoSalvato;
        if (!testoDigitato.isEmpty()) {
            testoSalvato = testoCampo(codice);
            codice.setProprietaPredefinita(testoDigitato);
            sostituito = true;
        }

        // Set to 1 just for the lookups below; both the normal path and the catch restore the
        // saved value, otherwise later users of the shared object would inherit it.
        aiuto.OggettoRicerca().setOvLeggiPar(QStringLiteral("RetZeroRec"), std::int16_t(1));
        int scelto = 0;
        try {
            const vb::Variant risposta =
                RicercheAiuto::PreparaAiuto(tipo, codice, descrizione, tasto, opzione, scelto, QString(), 0, filtro);
            // With nothing chosen, an answer of 1 and the description still showing Inesistente(),
            // the search is tried once more with the other key: F2 (113) switches to F3 (114),
            // while any other key, -5 for instance, switches to F2.
            if (scelto == 0 && intero(risposta) == 1 && uguale(testoCampo(descrizione), Inesistente()))
                RicercheAiuto::PreparaAiuto(tipo, codice, descrizione, tasto == TastoF2 ? TastoF3 : TastoF2, opzione,
                                            scelto, QString(), 0, filtro);
        } catch (...) {
            aiuto.OggettoRicerca().setOvLeggiPar(QStringLiteral("RetZeroRec"), retZeroRec);
            throw;
        }
        aiuto.OggettoRicerca().setOvLeggiPar(QStringLiteral("RetZeroRec"), retZeroRec);

        // No choice: the field gets back the text it had before the swap, and the caller receives
        // False together with the column results of the first pass.
        if (scelto == 0) {
            if (sostituito)
                codice.setProprietaPredefinita(testoSalvato);
            c = copia;
            return false;
        }
        // The lookup worked on the editing form of the account, so the chosen code is brought to
        // its display form before the second pass decodes it.
        if (sostituito && uguale(tipo, QStringLiteral("Conto")))
            codice.setProprietaPredefinita(ug().CodiceVisualizzato(testoCampo(codice), QStringLiteral("conto")));
    }
}

vb::Variant DecodificaCodice(const QString& tipo, const vb::Variant& codice, QString& descrizione,
                             const help::OpzioneAiuto& opzione, int passThrough1, int passThrough2,
                             const QString& passThrough3, int passThrough4, vb::Variant* campi, const QString& filtro)
{
    // Gives the reference parameter something to bind to when the caller wants no columns; what is
    // written there is dropped on return.
    vb::Variant nessuno = QString();
    vb::Variant& c = campi ? *campi : nessuno;
    return RicercheAiuto::Aiuto().DecodificaEstesa(tipo, codice, descrizione, opzione, 0, passThrough1, passThrough2,
                                                   passThrough3, passThrough4, c, FiltroArticoli(tipo, filtro));
}

vb::Variant NomeStato(const QString& iso)
{
    // An empty code is answered without a query.
    if (ug().EVuoto(iso, 8))
        return QString();
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                       QStringLiteral("Select Stato From Stati Where Iso = ") + ug().FormattaSql(iso, 8),
                                       false, db::AccessoDati::Snapshot);
    // Declared after `ad`, so it is destroyed first on every return, while the object it was given
    // still exists.
    db::ChiusuraRecordset chiusura{ad, h};
    if (ad.NessunRecord(h))
        return QString();
    return ad.LeggiCampo(h, QStringLiteral("Stato"));
}

} // namespace DecodificaCampi
