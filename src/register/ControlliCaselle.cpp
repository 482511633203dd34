/*
 * Checks a box of the invoice card when the focus leaves it and records whether its content was
 * accepted. Entrata stores the text found on arrival in entrata_; Lasciata compares against it,
 * picks the check by box index and passes the outcome to rifiuti_. Code boxes go through
 * VerificaCambiati to their decoder, while boxes without a case of their own are left to the
 * engine. Rifiuto later turns a recorded refusal into a message, so it depends on the outcomes
 * stored by the checks.
 */
#include "register/ControlliCaselle.h"

#include "common/CodiciConto.h"
#include "common/DecodificaCampi.h"
#include "common/FunVarie.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/TestiValori.h"
#include "register/frmFEPassTest.h"

#include <optional>

using forms::TextBox;

namespace {

const QString MarcaErrore = QStringLiteral("~\u00E7\u00A7@*+");  // entry value of a box in error

} // namespace

void ControlliCaselle::Entrata(int indice)
{
    TextBox& campo = scheda_.txt(indice);
    // entrata_ is indexed directly by box number, so `indice` must lie between 0 and 1760.
    entrata_[std::size_t(indice)] = rifiuti_.Rifiutata(campo) ? MarcaErrore : campo.Text();
}

void ControlliCaselle::messaggio(const QString& testo)
{
    scheda_.staMessaggi->Panels(QStringLiteral("Messaggio")).setText(testo);
}

// The date check of the field exits; a message goes to the status bar, the focus stays where
// it went.
bool ControlliCaselle::controllaData(int casella)
{
    vb::Variant testo;
    // The text filled in by the check serves twice: it is shown in the status bar and kept as the
    // reason that Rifiuto can quote later.
    const long esito =
        FunVarie::ControllaData(scheda_.txt(casella), -2, FunVarie::MARCA_COLORE, std::nullopt, &testo, false);
    messaggio(testo.toString());
    return rifiuti_.Esito(scheda_.txt(casella), FunVarie::DataPresa(esito), testo.toString());
}

void ControlliCaselle::Lasciata(int indice)
{
    auto& txt = scheda_.txt;
    TextBox& campo = txt(indice);
    const bool cambiato = campo.Text() != entrata_[std::size_t(indice)];
    switch (indice) {
    // Plain dates are checked at every exit, even when their text has not changed.
    case 50:
    case 280:
    case 1380:
    case 1680:
        controllaData(indice);
        break;
    case 62:
    case 1672:
    case 1692:
        // The date part sits two above the stored value and two below the time: leaving 62 writes
        // 60 from 62 and 64. With an empty time, trimming leaves the date alone. A refused date
        // does not touch the stored value.
        if (cambiato && controllaData(indice))
            txt(indice - 2).setText((campo.Text() + QLatin1Char(' ') + txt(indice + 2).Text()).trimmed());
        break;
    case 64:
    case 1674:
    case 1694:
        if (cambiato) {
            vb::Variant testo;
            const vb::Variant ora = FunVarie::ControllaOra(campo, QStringLiteral("hh:mm:ss"), 0, FunVarie::MARCA_COLORE, 2,
                                                           0, std::nullopt, &testo, 0, 0);
            messaggio(testo.toString());
            // Here the stored value is four below and the date two below: leaving 64 writes 60
            // from 62 and 64. It is written only when the time is accepted.
            if (rifiuti_.Esito(campo, FunVarie::OraPresa(ora), testo.toString()))
                txt(indice - 4).setText((txt(indice - 2).Text() + QLatin1Char(' ') + campo.Text()).trimmed());
        }
        break;
    case 120:
    case 1370:
        // The cassa account is any ledger account, as its lookup and decoding take it. The
        // decoding answers last: a code typed with its dashes (the display form) that it finds
        // is taken, as the dash check's colour is cleared.
        CodiciConto::ControllaContoDett(campo, scheda_.Lab(indice), indice == 120 ? 2 : 0, 0, 0, nullptr, 1);
        rifiuti_.Esito(campo, VerificaCambiati(indice));
        break;
    case 1220:
    case 1230:
    case 1360:
        rifiuti_.Esito(campo, VerificaCambiati(indice));
        break;
    default:
        // Without an engine no check runs, and the refusal already recorded for the box stays as
        // it was.
        if (motori::MotoreScheda* motore = scheda_.ogTirsel())
            rifiuti_.Esito(campo, motore->CampoLostFocus(motore->NomeCampo(campo)));
        break;
    }
}

// ---- decodings

bool ControlliCaselle::decodifica(const QString& tipo, int casella, const QString& selettore, bool pbModif)
{
    const help::OpzioneAiuto opzione = selettore.isEmpty() ? help::OpzioneAiuto() : help::OpzioneAiuto(selettore);
    // The flag is passed inverted: 0 for a typed code, 1 for one that is only being shown.
    const vb::Variant esito = DecodificaCampi::DecodificaCampo(tipo, scheda_.txt(casella), scheda_.Lab(casella), opzione,
                                                               0, 0, QString(), nullptr, QString(), pbModif ? 0 : 1, 0);
    return DecodificaCampi::CodicePreso(esito, scheda_.txt(casella));
}

bool ControlliCaselle::MostraMoneta(bool pbModif)
{
    return decodifica(QStringLiteral("Moneta"), 1220, {}, pbModif);
}

bool ControlliCaselle::MostraCausale(bool pbModif)
{
    return decodifica(QStringLiteral("Causale"), 1230, {}, pbModif);
}

bool ControlliCaselle::MostraBanca(bool pbModif)
{
    return decodifica(QStringLiteral("Banca"), 1360, {}, pbModif);
}

bool ControlliCaselle::MostraFornitore(bool pbModif)
{
    const bool preso = decodifica(QStringLiteral("Conto"), 120, QStringLiteral("2"), pbModif);
    // Copied after the decoding, so labels 30 and 35 repeat the code and description as it left
    // them, whether or not the code was accepted.
    scheda_.Lab(30).setCaption(scheda_.txt(120).Text());
    scheda_.Lab(35).setCaption(scheda_.Lab(120).Caption());
    return preso;
}

bool ControlliCaselle::MostraCassaPrev(bool pbModif)
{
    return decodifica(QStringLiteral("Conto"), 1370, QStringLiteral("g0"), pbModif);
}

bool ControlliCaselle::VerificaCambiati(int indice)
{
    TextBox& casella = scheda_.txt(indice);
    // A refused box counts as changed even if its text equals the entry value, which can happen
    // when that value was stored before the refusal. Its code is then decoded as typed again.
    const bool modificato = casella.Text() != entrata_[std::size_t(indice)] || rifiuti_.Rifiutata(casella);
    switch (indice) {
    case 120: return MostraFornitore(modificato);
    case 1220: return MostraMoneta(modificato);
    case 1230: return MostraCausale(modificato);
    case 1360: return MostraBanca(modificato);
    case 1370: return MostraCassaPrev(modificato);
    // A box with no decoder counts as accepted, so it gets no refusal from here.
    default: return true;
    }
}

// ---- refusals

QString ControlliCaselle::Rifiuto(TextBox& casella) const
{
    if (!rifiuti_.Rifiutata(casella))
        return {};
    const auto& txt = scheda_.txt;
    // The tooltip names the box first. The caption with the same index is used only for boxes of
    // the `txt` array, since another control could share the number; otherwise the name may stay
    // empty.
    QString nome = casella.ToolTipText().trimmed();
    if (nome.isEmpty() && casella.Name() == txt.Name() && scheda_.lblCampo.Esiste(casella.Index()))
        nome = FunVarie::NomeDaEtichetta(scheda_.lblCampo(casella.Index()).Caption());
    QString motivo;
    try {
        if (motori::MotoreScheda* motore = scheda_.ogTirsel())
            motore->LeggiCampi(motore->NomeCampo(casella)).Leggi(casella.Text(), &motivo);
    } catch (const vb::ErroreVb&) {
        // 35601: a box the card checks itself; why is what its check said.
    }
    // Reasons are tried in order: the engine's reading, the text kept from the check, then the
    // code lookup's explanation. A refused currency in 1220 with neither of the first two is
    // explained as a "Moneta" code.
    if (motivo.isEmpty())
        motivo = rifiuti_.Motivo(casella);
    if (motivo.isEmpty() && casella.Name() == txt.Name())
        if (const QString tipo = TipoCodice(casella.Index()); !tipo.isEmpty())
            motivo = DecodificaCampi::MotivoCodiceRifiutato(tipo, scheda_.Lab(casella.Index()));
    return motivo.isEmpty() ? vb::testi::ValoreNonValido(nome) : vb::testi::ValoreNonValido(nome, motivo);
}

QString ControlliCaselle::TipoCodice(int indice)
{
    // These kinds must match the ones the Mostra functions pass to decodifica, or a refusal would
    // be explained as the wrong sort of code.
    switch (indice) {
    case 120:
    case 1370: return QStringLiteral("Conto");
    case 1220: return QStringLiteral("Moneta");
    case 1230: return QStringLiteral("Causale");
    case 1360: return QStringLiteral("Banca");
    default: return {};
    }
}
