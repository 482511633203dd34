#include "common/BloccoFattura.h"

#include "common/ComLock.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/vb/ErroreVb.h"

#include <QPair>
#include <map>
#include <optional>
#include <utility>

namespace BloccoFattura {

namespace {

struct Presa {
    QString handle;
    int conteggio = 0;
};

std::map<QPair<std::int16_t, std::int32_t>, Presa>& prese()
{
    static std::map<QPair<std::int16_t, std::int32_t>, Presa> tabella;
    return tabella;
}

// The last line of a refusal that turns the form read only.
const QString SolaLettura =
    QStringLiteral("\r\nNessuna modifica è stata salvata: la maschera passa in sola lettura.");

// The door's refusal of a write while `altro` holds the invoice (gone: another station took it from
// this program, or freed it).
motori::RifiutoScrittura rifiutoPer(std::int16_t anno, std::int32_t numero, const ComLock::Detentore& altro)
{
    // This refusal names the holder: the box of the documents a lost session let go leaves it out.
    ComLock::DettoDalChiamante(Tipo, anno, numero);
    const QString soggetto = Soggetto(anno, numero);
    if (altro.sparito)
        return {soggetto + QStringLiteral(" non è più in uso da questo programma: un'altra postazione l'ha presa o "
                                          "sbloccata.")
                    + SolaLettura,
                motori::RifiutoScrittura::Seguito::SolaLettura};
    return {ComLock::TestoInUso(soggetto, QStringLiteral("è in uso"), altro) + SolaLettura,
            motori::RifiutoScrittura::Seguito::SolaLettura};
}

} // namespace

Risultato Prendi(std::int16_t anno, std::int32_t numero)
{
    Risultato r;
    auto& tab = prese();
    const auto chiave = qMakePair(anno, numero);
    const auto it = tab.find(chiave);
    if (it != tab.end() && ComLock::Detiene(it->second.handle)) {
        ++it->second.conteggio;
        r.esito = Esito::Preso;
        return r;
    }
    QString handle, utente, gestione, varie, statoDetentore;
    std::int16_t modo = ComLock::ModoPrendi;
    const std::int16_t esito =
        ComLock::BloccaRecord(QStringLiteral("0"), Tipo, anno, numero, modo, 0, handle,
                              QStringLiteral("La fattura"), utente, gestione, varie, 0, QString(), 0, 0, 0, statoDetentore);
    switch (esito) {
    case ComLock::BloccoPreso:
        if (it != tab.end()) {  // the holds that lost the row go on under the new one
            QString persa = std::exchange(it->second.handle, handle);
            ComLock::SbloccaRecord(&persa, -1);
            ++it->second.conteggio;
        } else {
            tab[chiave] = Presa{handle, 1};
        }
        r.esito = Esito::Preso;
        break;
    case ComLock::BloccoOccupato:
        r.esito = Esito::Occupato;
        r.detentore = ComLock::UltimoDetentore();
        break;
    case ComLock::BloccoConteso:
        r.esito = Esito::Conteso;
        r.detentore = ComLock::UltimoDetentore();
        break;
    default:
        r.esito = Esito::Errore;
        r.errore = ComLock::NumeroUltimoErrore();
        r.descrizione = ComLock::DescrizioneUltimoErrore();
        break;
    }
    if (r.esito != Esito::Preso && !handle.isEmpty())
        ComLock::SbloccaRecord(&handle, -1);  // closes the recordset left open on the holder's row
    return r;
}

void Rilascia(std::int16_t anno, std::int32_t numero)
{
    auto& tab = prese();
    const auto it = tab.find(qMakePair(anno, numero));
    if (it == tab.end())
        return;
    if (--it->second.conteggio > 0)
        return;
    QString handle = it->second.handle;
    tab.erase(it);
    ComLock::SbloccaRecord(&handle, -1);
}

bool Detenuto(std::int16_t anno, std::int32_t numero)
{
    const auto it = prese().find(qMakePair(anno, numero));
    return it != prese().end() && ComLock::Detiene(it->second.handle);
}

motori::RifiutoScrittura RifiutoScrittura(std::int16_t anno, std::int32_t numero, bool tenuto)
{
    std::optional<ComLock::Detentore> altro;
    try {
        altro = ComLock::AltroDetentore(Tipo, anno, numero);
    } catch (const vb::ErroreVb& e) {
        // The read is the save's first step: a server lost here lost the save.
        return {motori::testi::Errore(e.numero(), e.numero() == db::errore::ConnessioneOdbc
                                                      ? db::errore::DescrizioneConnessionePersa()
                                                      : e.descrizione())};
    }
    if (!altro || (altro->sparito && !tenuto))
        return {};
    // Still this program's: a write waits until the server has concluded the earlier one, and the
    // form stays as it is.
    if (altro->inVerifica)
        return {TestoInVerifica(QString::number(numero), QString::number(anno)), motori::RifiutoScrittura::Seguito::Attendi};
    return rifiutoPer(anno, numero, *altro);
}

motori::RifiutoScrittura RifiutoPresa(std::int16_t anno, std::int32_t numero, const Risultato& r)
{
    if (r.esito == Esito::Preso)
        return {};
    if (r.esito == Esito::Errore)
        return {r.descrizione};
    // Taken at the same moment and gone once read: nobody holds it now, a new try may take it.
    if (r.detentore.sparito)
        return {TestoInUso(QString::number(numero), QString::number(anno), r)};
    return rifiutoPer(anno, numero, r.detentore);
}

QString SenzaMaschera(const motori::RifiutoScrittura& rifiuto)
{
    const bool daForm = rifiuto.seguito == motori::RifiutoScrittura::Seguito::SolaLettura;
    return daForm && rifiuto.testo.endsWith(SolaLettura) ? rifiuto.testo.chopped(SolaLettura.size()) : rifiuto.testo;
}

QString Soggetto(std::int16_t anno, std::int32_t numero)
{
    return QStringLiteral("La fattura ") + QString::number(numero) + QLatin1Char('/') + QString::number(anno);
}

QString TestoInVerifica(const QString& numero, const QString& anno)
{
    return QStringLiteral("Verifica in corso: il programma controlla se il server del database ha registrato le ultime "
                          "modifiche della fattura ")
        + numero + QLatin1Char('/') + anno
        + QStringLiteral(", la cui conferma è rimasta senza risposta.\r\nNessuna modifica è stata salvata: riprovare "
                         "fra qualche istante.");
}

QString TestoInUso(const QString& numero, const QString& anno, const Risultato& r)
{
    return ComLock::TestoInUso(Soggetto(std::int16_t(anno.toInt()), numero.toInt()), QStringLiteral("è in uso"),
                               r.detentore);
}

} // namespace BloccoFattura
