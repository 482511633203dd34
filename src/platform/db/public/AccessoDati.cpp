/*
 * Turns calls that name a recordset by a text handle into calls on the Recordset object that the
 * shared registry holds under that handle. Opening builds a Recordset, loads it and only then
 * registers it; later calls look the handle up again, so AccessoDati objects share the same
 * recordsets and current rows. Field calls first turn the column name into an index, then read or
 * write through that index. The two searches ask the recordset for a position first and walk the
 * rows only when it gives no answer, putting the current row back afterwards.
 */
#include "platform/db/public/AccessoDati.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/db/core/Recordset.h"
#include "platform/db/core/Registro.h"
#include "platform/db/core/TipiColonna.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"

#include <cmath>
#include <optional>

namespace db {

using interno::Registro;

namespace {

// The shared pointer keeps the recordset alive for the whole call that uses it, even if its handle
// is dropped from the registry meanwhile.
std::shared_ptr<interno::Recordset> rs(const QString& h) { return Registro::istanza().recordset(h); }

// A reused handle takes the new recordset only once it is read: an open that fails (the server
// gone) leaves the old one as it was, as a VB variable keeps its object when the Set fails.
QString registra(const QString& riusa, std::shared_ptr<interno::Recordset> nuovo)
{
    Registro& registro = Registro::istanza();
    // The old recordset leaves the registry before the new one takes the same handle. Both callers
    // have loaded `nuovo` by now, so a failed query never gets this far.
    if (!riusa.isEmpty())
        registro.chiudiRecordset(riusa);
    const QString h = riusa.isEmpty() ? registro.nuovoHandle() : riusa;
    registro.registra(h, std::move(nuovo));
    return h;
}

} // namespace

QString AccessoDati::ApriRecordset(ConnessioneDb&, const QString& idDb, const QString& riusa, const QString& sql, bool,
                                   int tipo)
{
    // 1 (table) and 16 (dynamic) behave as a dynaset here; 8 (forward-only) as a snapshot.
    if (tipo != 1 && tipo != Dynaset && tipo != Snapshot && tipo != 8 && tipo != 16)
        throw vb::ErroreVb(errore::TipoNonValido,
                           QStringLiteral("Argomento non valido: tipo di recordset %1.").arg(tipo),
                           QStringLiteral("AccessoDati"));
    Registro& registro = Registro::istanza();
    registro.database(idDb);
    auto nuovo = std::make_shared<interno::Recordset>(idDb, sql, tipo != Snapshot && tipo != 8);
    nuovo->carica();
    return registra(riusa, std::move(nuovo));
}

QString AccessoDati::ApriRecordsetElenco(ConnessioneDb&, const QString& idDb, const QString& riusa, const QString& sql)
{
    Registro& registro = Registro::istanza();
    registro.database(idDb);
    auto nuovo = std::make_shared<interno::Recordset>(idDb, sql, false);
    // Set before carica, which does the first read and so has to know already that this is a list
    // read on demand.
    nuovo->impostaElenco();
    nuovo->carica();
    return registra(riusa, std::move(nuovo));
}

long AccessoDati::RigheLette(const QString& h) { return rs(h)->righeLette(); }

// -1 keeps an unknown count apart from 0, the known count of an empty recordset.
long AccessoDati::ContaRecordNoto(const QString& h) { return rs(h)->contaNota().value_or(-1); }

bool AccessoDati::ContaInSottofondo(const QString& h, std::function<void()> quandoNoto)
{
    return rs(h)->contaInSottofondo(std::move(quandoNoto));
}

void AccessoDati::ChiudiRecordset(const QString& h)
{
    if (!h.isEmpty())
        Registro::istanza().chiudiRecordset(h);
}

bool AccessoDati::NessunRecord(const QString& h) { return rs(h)->nessunRecord(); }
bool AccessoDati::FineRecordset(const QString& h) { return rs(h)->fine(); }
void AccessoDati::PrimoRecord(const QString& h) { rs(h)->primo(); }
void AccessoDati::RecordSuccessivo(const QString& h) { rs(h)->successivo(); }
long AccessoDati::ContaRecord(const QString& h) { return rs(h)->conta(); }
long AccessoDati::PosizioneRecord(const QString& h) { return rs(h)->posizione(); }
void AccessoDati::VaiAPosizione(const QString& h, long posizione) { rs(h)->vaiA(posizione); }
// Loads again into the same Recordset object, so the handle stays valid.
void AccessoDati::RieseguiQuery(const QString& h) { rs(h)->carica(); }
void AccessoDati::VaiUltimoModificato(const QString& h) { rs(h)->vaiUltimoModificato(); }

Field AccessoDati::CampoDao(const QString& h, const QString& campo)
{
    // One lookup serves both steps, so the index is used on the very recordset that computed it.
    auto r = rs(h);
    return r->campo(r->indice(campo));
}

vb::Variant AccessoDati::ValoreCampo(const QString& h, const QString& campo)
{
    auto r = rs(h);
    return r->valore(r->indice(campo));
}

vb::Variant AccessoDati::LeggiCampo(const QString& h, const QString& campo)
{
    auto r = rs(h);
    return r->leggi(r->indice(campo));
}

void AccessoDati::ScriviCampo(const QString& h, const QString& campo, const vb::Variant& valore)
{
    auto r = rs(h);
    r->scrivi(r->indice(campo), valore);
}

void AccessoDati::CopiaRecord(const QString& origine, const QString& destinazione, bool, bool, bool)
{
    // The origin is resolved first: a closed origin handle raises before the destination is
    // touched.
    auto da = rs(origine);
    rs(destinazione)->copiaDa(*da);
}

RecordsetModel* AccessoDati::RecordsetDao(const QString& h) { return RecordsetModel::Di(rs(h)); }

void AccessoDati::ModificaRecord(const QString& h) { rs(h)->modifica(); }
void AccessoDati::CancellaRecord(const QString& h) { rs(h)->cancella(); }
void AccessoDati::NuovoRecord(const QString& h) { rs(h)->nuovo(); }
void AccessoDati::AggiornaRecord(const QString& h) { rs(h)->aggiorna(); }

long AccessoDati::TrovaChiave(const QString& h, const QStringList& colonne, const QVector<vb::Variant>& valori)
{
    // Any position given here is final, 0 (no such row) included; only an empty optional leads to
    // the walk below.
    if (const auto p = rs(h)->posizioneChiave(colonne, valori))
        return *p;
    const long totale = ContaRecord(h);
    const long corrente = PosizioneRecord(h);
    long trovata = 0;
    for (long p = 1; p <= totale && trovata == 0; ++p) {
        VaiAPosizione(h, p);
        // Lists of different lengths match no row, and the inner loop is then skipped, so
        // valori[i] stays in range.
        bool uguale = colonne.size() == valori.size();
        for (int i = 0; i < colonne.size() && uguale; ++i) {
            const vb::Variant v = ValoreCampo(h, colonne[i]);
            // Null matches nothing, not even another Null. The rest compares as text, so a number
            // 5 matches the text "5".
            uguale = !v.IsNull() && !valori[i].IsNull() && v.toString() == valori[i].toString();
        }
        if (uguale)
            trovata = p;
    }
    // Position 0 means there was no current row, and VaiAPosizione would raise 3021 for it.
    if (corrente > 0)
        VaiAPosizione(h, corrente);
    return trovata;
}

long AccessoDati::CercaTesto(const QString& h, const QString& campo, const QString& testo, long daPosizione,
                             bool avanti)
{
    const long totale = ContaRecord(h);
    const vb::FormaDigitata forma = FormaDigitata(CampoDao(h, campo));
    const QString cercato = testo.trimmed();
    if (totale == 0 || cercato.isEmpty())
        return 0;
    // A date or a number is read as the boxes and the grid's cells read one; a text is looked for
    // within the column's texts, whatever its length.
    std::optional<vb::Date> data;
    // At most one of `data` and `numero` gets set; with both empty the search below is a text
    // search.
    std::optional<double> numero;
    if (forma.genere != vb::FormaDigitata::Testo) {
        const vb::LetturaDigitata l = vb::LeggiDigitato(cercato, forma);
        // Text that cannot be read as the column's kind of value ends the search without visiting
        // a row.
        if (!l.valore)
            return 0;
        if (forma.genere == vb::FormaDigitata::Data)
            data = l.valore->toDate();
        else
            numero = l.valore->toDouble();
    }
    // A list read on demand: the first matching row by one statement, its position by a count.
    {
        auto r = rs(h);
        const int i = r->indice(campo);
        // A date is searched as a half-open range of ISO texts, whose alphabetical order is date
        // order: for 5 March 2024, from '2024-03-05' up to but excluding '2024-03-06', so
        // '2024-03-05 14:30:00' matches too.
        std::optional<long> trovata;
        if (data)
            trovata = r->cercaPosizione(i, QStringLiteral("{c} >= ? AND {c} < ?"),
                                        {vb::Variant(interno::TestoData(data->soloData())),
                                         vb::Variant(interno::TestoData(data->soloData().addDays(1)))},
                                        daPosizione, avanti);
        else if (numero)
            trovata = r->cercaPosizione(i, QStringLiteral("{c} = ?"), {vb::Variant(*numero)}, daPosizione, avanti);
        else {
            // Lowered to match LOWER({c}) in the condition.
            QString modello = cercato.toLower();
            // The backslash is doubled first; done later, it would also double those added before
            // % and _. Typed 50%_a becomes 50\%\_a, so both signs are matched literally.
            modello.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%")).replace(QLatin1Char('_'), QStringLiteral("\\_"));
            trovata = r->cercaPosizione(i, QStringLiteral("LOWER({c}) LIKE ? ESCAPE '\\'"),
                                        {vb::Variant(QLatin1Char('%') + modello + QLatin1Char('%'))}, daPosizione, avanti);
        }
        // A 0 from the recordset is an answer too and skips the walk.
        if (trovata)
            return *trovata;
    }
    const long corrente = PosizioneRecord(h);
    long trovata = 0;
    // The starting row itself is excluded: going forward, 0 starts at row 1; going back, totale +
    // 1 starts at the last row, and 1 visits none.
    for (long p = daPosizione + (avanti ? 1 : -1); p >= 1 && p <= totale; p += avanti ? 1 : -1) {
        VaiAPosizione(h, p);
        const vb::Variant v = ValoreCampo(h, campo);
        if (v.IsNull() || v.IsEmpty())
            continue;
        // Dates compare by day, without the time. Numbers allow a difference under 1e-9, so 12.5
        // matches 12.5000000001.
        bool uguale = false;
        if (data)
            uguale = v.tipo() == vb::TipoVar::Date && v.toDate().soloData() == data->soloData();
        else if (numero)
            uguale = v.IsNumeric() && std::abs(v.toDouble() - *numero) < 1e-9;
        else
            uguale = v.toString().contains(cercato, Qt::CaseInsensitive);
        if (uguale) {
            trovata = p;
            break;
        }
    }
    if (corrente > 0)
        VaiAPosizione(h, corrente);
    return trovata;
}

} // namespace db
