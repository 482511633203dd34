/*
 * Serves the account fields of the forms and proposes account numbers. On focus ContoInModifica
 * puts the code in its edit shape; on leaving, ControllaConto or ControllaContoDett puts it in its
 * display shape and hands it to DecodificaCampi, which works on the code and description controls.
 * DividiConto takes either shape apart by position. UltimoConto queries PianoConti through ultimo,
 * which picks the highest code in memory rather than in SQL.
 */
#include "common/CodiciConto.h"

#include "common/ConnessioneDitta.h"
#include "common/DecodificaCampi.h"
#include "common/RicercheAiuto.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Control.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"

#include <optional>

namespace CodiciConto {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

QString testoCampo(const forms::Control& c)
{
    return c.ProprietaPredefinita().toString();
}

// The whole text of the active control selected; a control without a selection is passed over.
void selezionaTesto()
{
    // A hook set in the lookup settings replaces the default selection altogether.
    const RicercheAiuto::Impostazioni& s = RicercheAiuto::ImpostazioniCorrenti();
    if (s.SelezionaTesto) {
        s.SelezionaTesto();
        return;
    }
    forms::Control* c = forms::Screen::ActiveControl();
    if (!c)
        return;
    try {
        c->setSelStart(0);
        c->setSelLength(testoCampo(*c).size());
    } catch (const vb::ErroreVb& e) {
        // 438: the control has no text selection.
        if (e.numero() != 438)
            throw;
    }
}

// The value decides the order, the text is what the caller gets, so leading zeros survive.
struct Candidato {
    double valore = 0;
    QString testo;
};

// Numbers compared by value; equal values by their text, so the result never depends on the
// order the rows come in.
bool maggiore(const Candidato& a, const Candidato& b)
{
    if (a.valore != b.valore)
        return a.valore > b.valore;
    // With equal values the longer text wins: "007" comes before "7".
    if (a.testo.size() != b.testo.size())
        return a.testo.size() > b.testo.size();
    return a.testo > b.testo;
}

QString ultimo(const QString& gruppo, const QString& mastro, bool numerico, const QString& prefisso)
{
    QString sql = QStringLiteral("SELECT Conto FROM PianoConti WHERE Gruppo = ") + ug().FormattaSql(gruppo, 8)
                  + QStringLiteral(" and Mastro = ") + ug().FormattaSql(mastro, 8);
    const bool conPrefisso = !ug().EVuoto(prefisso, 8, 1, false);
    if (numerico) {
        sql += QStringLiteral(" and IsNumeric(Conto) <> 0");
    } else {
        // SQL counts characters from 1: a prefix of two characters makes the digits start at 3. An
        // empty prefix tests the whole code and adds no LIKE below.
        sql += QStringLiteral(" and IsNumeric(substr(Conto, ") + QString::number(prefisso.size() + 1)
               + QStringLiteral(")) <> 0 and length(Conto) = 4");
        if (conPrefisso) {
            QString modello = prefisso;
            // The backslash must be doubled first, or the ones added for "%" and "_" would be
            // doubled too. Prefix "A_" becomes "A\_%", which matches a real underscore and not
            // just any character.
            modello.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            modello.replace(QLatin1Char('%'), QLatin1String("\\%"));
            modello.replace(QLatin1Char('_'), QLatin1String("\\_"));
            sql += QStringLiteral(" and Conto LIKE ") + ug().FormattaSql(modello + QStringLiteral("%"), 8)
                   + QStringLiteral(" ESCAPE '\\'");
        }
    }

    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), sql,
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};

    std::optional<Candidato> migliore;
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        const QString conto = ad.LeggiCampo(h, QStringLiteral("Conto")).toString();
        const QString cifre = numerico ? conto : conto.mid(prefisso.size());
        // A text that does not convert to a number is passed over, even though the query let it
        // through.
        const std::optional<double> valore = vb::LeggiDouble(cifre);
        if (!valore)
            continue;
        const Candidato c{*valore, cifre};
        if (!migliore || maggiore(c, *migliore))
            migliore = c;
    }
    if (!migliore)
        return numerico ? QStringLiteral("-1") : QStringLiteral("0");
    // The digits as stored, without the prefix: "A012" with prefix "A" gives "012".
    return migliore->testo;
}

} // namespace

void ContoInModifica(forms::Control& campo)
{
    // The text changes before the selection, whose length is measured on the new text. The
    // selection goes to the active control, not to `campo`, so the field must already have the
    // focus.
    campo.setProprietaPredefinita(ug().CodiceInModifica(testoCampo(campo), QStringLiteral("conto")));
    selezionaTesto();
}

vb::Variant ControllaConto(forms::Control& codice, forms::Control& descrizione, int silenzioso, int tipoConto,
                           vb::Variant* campi, int ricercaAmmessa)
{
    // Kept before the display shape overwrites it, because a lookup searches for what the user
    // typed.
    const QString digitato = testoCampo(codice);
    codice.setProprietaPredefinita(ug().CodiceVisualizzato(digitato, QStringLiteral("conto")));
    return DecodificaCampi::Decodifica(QStringLiteral("Conto"), codice, descrizione,
                                       help::OpzioneAiuto(vb::Variant(std::int16_t(tipoConto))), silenzioso, 0,
                                       QString(), campi, QString(), -1, ricercaAmmessa, digitato, 0);
}

// Takes `tipoConto` before `silenzioso`, the reverse of ControllaConto: both are int, so swapped
// arguments compile without complaint. The decoding's answer is not returned. As the display shape
// itself has dashes, the field must be back in its edit shape before a second call.
void ControllaContoDett(forms::Control& codice, forms::Control& descrizione, int tipoConto, int silenzioso,
                        int passThrough, vb::Variant* campi, int ricercaAmmessa)
{
    if (testoCampo(codice).contains(QLatin1Char('-'))) {
        if (silenzioso == 0)
            codice.setBackColor(RicercheAiuto::ImpostazioniCorrenti().ColoreErrore);
        descrizione.setProprietaPredefinita(QString());
        return;
    }
    const QString digitato = testoCampo(codice);
    codice.setProprietaPredefinita(ug().CodiceVisualizzato(digitato, QStringLiteral("conto")));
    DecodificaCampi::Decodifica(QStringLiteral("Conto"), codice, descrizione,
                                help::OpzioneAiuto(vb::Variant(std::int16_t(tipoConto))), silenzioso, passThrough,
                                QString(), campi, QString(), -1, ricercaAmmessa, digitato, 0);
}

void DividiConto(const QString& codice, QString& gruppo, QString& mastro, QString& conto)
{
    // "40-01-0001" and "40010001" both give "40", "01" and "0001". Nothing is validated: a code
    // that is too short leaves the missing pieces empty, as "4001" does with the account.
    gruppo = codice.left(2);
    if (codice.contains(QLatin1Char('-'))) {
        mastro = codice.mid(3, 2);
        conto = codice.mid(6);
    } else {
        mastro = codice.mid(2, 2);
        conto = codice.mid(4);
    }
}

QString UltimoConto(const QString& gruppo, const QString& mastro, int numerico, const QString& prefisso)
{
    if (ug().EVuoto(gruppo, 8) || ug().EVuoto(mastro, 8))
        return QString();
    // Only database-layer errors of type ErroreVb become an empty answer; an exception of another
    // type passes through to the caller.
    try {
        return ultimo(gruppo, mastro, numerico != 0, prefisso);
    } catch (const vb::ErroreVb&) {
        // Any error of the query: no number can be proposed, the caller asks for one.
        return QString();
    }
}

} // namespace CodiciConto
