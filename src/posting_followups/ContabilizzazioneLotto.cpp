#include "posting_followups/ContabilizzazioneLotto.h"

#include "common/BloccoFattura.h"
#include "common/ConnessioneDitta.h"
#include "common/SorgenteErrore.h"
#include "common/Transazioni.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/engines/PortaScrittura.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "posting/ContFatPas.h"
#include "posting_followups/StornoContabilizzazione.h"

#include <algorithm>
#include <map>
#include <vector>

namespace ContFatPas {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }
QString lit(const vb::Variant& v, int tipo) { return ug().FormattaSql(v, tipo); }
bool vuoto(const QString& v, int tipo = 8) { return ug().EVuoto(v, tipo); }

const QString CrLf = QStringLiteral("\r\n");

// The posted mark as every reader of it takes it: "S" in any case.
bool contabilizzata(const QString& segno) { return segno.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0; }

// The invoices a run has posted, named by year and reference number ("anno 2017 Nr. rif. 1-3, 7").
class Contabilizzate {
public:
    void aggiungi(int anno, long numero)
    {
        perAnno_[anno].push_back(numero);
        ++quante_;
    }
    long quante() const { return quante_; }
    QString elenco() const
    {
        QStringList anni;
        for (auto [anno, numeri] : perAnno_) {
            std::sort(numeri.begin(), numeri.end());
            QStringList tratti;
            for (std::size_t i = 0; i < numeri.size();) {
                std::size_t j = i;
                while (j + 1 < numeri.size() && numeri[j + 1] == numeri[j] + 1)
                    ++j;
                tratti << (j == i ? QString::number(numeri[i])
                                  : QString::number(numeri[i]) + u'-' + QString::number(numeri[j]));
                i = j + 1;
            }
            anni << QStringLiteral("anno %1 Nr. rif. %2").arg(anno).arg(tratti.join(QStringLiteral(", ")));
        }
        return anni.join(QStringLiteral("; "));
    }

private:
    std::map<int, std::vector<long>> perAnno_;
    long quante_ = 0;
};

// The invoice a run has in hand, until it is done with: as the report names it, and its key.
struct InMano {
    QString nome;  // "Nr. rif. ... - P.Iva ... - File ..."; "" when none
    int anno = 0;
    long numero = 0;
};

// What became of the invoice in hand when a run stopped at a lost connection, as its report tells it.
enum class Sorte {
    NonContabilizzata,      // read again: not posted (the run's posting or mark did not go through)
    ContabilizzataAltrove,  // read again: posted or marked by another station meanwhile, not by the run
    Ignota,                 // the run's own commit lost its answer and the server could not tell: whole or
                            // nothing, not known which (a plain read could come before that commit ends)
    NonLetta,               // not posted by the run, and it could not be read again (the server still away)
};

// The invoice in hand read again once the run has stopped without committing it: another station
// may have posted or marked it since the run read its selection.
Sorte rilettaDopoLInterruzione(const InMano& inMano)
{
    try {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                           QStringLiteral("Select Contabilizzato from FatXmlTest Where XmlAnno = ")
                                               + lit(inMano.anno, 2) + QStringLiteral(" and XmlNumRif = ")
                                               + lit(inMano.numero, 3),
                                           false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{ad, h};
        return !ad.NessunRecord(h) && contabilizzata(ad.LeggiCampo(h, QStringLiteral("Contabilizzato")).toString())
            ? Sorte::ContabilizzataAltrove
            : Sorte::NonContabilizzata;
    } catch (const vb::ErroreVb&) {
        // 3151 (the server still away) or any other failure of the read: the report says it cannot tell.
        return Sorte::NonLetta;
    }
}

QString rigaInMano(Sorte sorte, const QString& nome)
{
    switch (sorte) {
    case Sorte::NonContabilizzata: return QStringLiteral("Non contabilizzata la fattura in elaborazione: ") + nome;
    case Sorte::ContabilizzataAltrove:
        return QStringLiteral("Contabilizzata altrove la fattura in elaborazione: ") + nome;
    case Sorte::Ignota:
        return QStringLiteral("Non è noto se sia stata contabilizzata la fattura in elaborazione: ") + nome;
    case Sorte::NonLetta:
        return QStringLiteral("Non contabilizzata da questa elaborazione, e non è noto se altrove, la fattura in "
                              "elaborazione: ")
            + nome;
    }
    return {};
}

// The one report of a run stopped at a lost connection: what happened, the invoice it was handling
// (a posting is whole or nothing: that one is not posted by the run, and is named as it is read
// again; or not known to be when the connection went with its commit's answer and the server could
// not tell), the invoices posted before, what to do; then what the run had to say of the invoices
// before.
QString interruzione(const Contabilizzate& fatte, const InMano& inMano, bool esitoIgnoto, const QString& gia)
{
    QString testo = QStringLiteral("Contabilizzazione interrotta: la connessione con il server del database si è "
                                   "interrotta.");
    if (!inMano.nome.isEmpty())
        testo += CrLf + rigaInMano(esitoIgnoto ? Sorte::Ignota : rilettaDopoLInterruzione(inMano), inMano.nome);
    if (fatte.quante() == 0)
        testo += CrLf + QStringLiteral("Nessuna fattura è stata contabilizzata prima dell'interruzione.");
    else if (fatte.quante() == 1)
        testo += CrLf + QStringLiteral("Resta contabilizzata la fattura contabilizzata prima dell'interruzione: ")
            + fatte.elenco() + u'.';
    else
        testo += CrLf
            + QStringLiteral("Restano contabilizzate le %1 fatture contabilizzate prima dell'interruzione: ")
                  .arg(fatte.quante())
            + fatte.elenco() + u'.';
    testo += CrLf + QStringLiteral("Non chiudere il programma: quando il server sarà di nuovo raggiungibile, ripetere "
                                   "la contabilizzazione. Le fatture già contabilizzate non saranno proposte di nuovo.");
    return gia.isEmpty() ? testo : testo + CrLf + gia.mid(2);
}

// What the "solo segna" of one invoice came to, with the line its report gives it.
struct Segno {
    enum class Esito {
        Segnata,            // marked by this run: counted among its marks
        GiaContabilizzata,  // found posted inside the mark's write (another station posted or marked it since
                            // the run read it): left as it is, the posting's words
        Rifiutata,          // the holder's check refused it, naming the holder or saying why: nothing written
        NonRiuscita,        // the write failed (another connection held the row past the lock wait: a print's
                            // mark, a save): nothing written, its error named as the posting names it
        Inesistente,        // deleted since the run read it
    };
    Esito esito = Esito::Segnata;
    QString riga;  // "" when Segnata
};

// "Solo segna": the mark is a write of the invoice, as the card's own mark. Under the invoice's lock,
// taken for the write and let go once its level has ended, through a write door of its own: the
// holder's check inside the mark's transaction, then the row as it stands there; a row another
// station posted meanwhile is left as it is. Nothing written unless Segnata.
Segno segna(int anno, long numero)
{
    const auto a = std::int16_t(anno);
    const auto n = std::int32_t(numero);
    const BloccoFattura::Guardia presa(a, n);
    if (presa.esito() != BloccoFattura::Esito::Preso)
        return {Segno::Esito::Rifiutata, BloccoFattura::VerificaPresa(a, n, presa.risultato()).riga};
    BloccoFattura::Verifica verifica;
    motori::PortaScrittura porta;
    porta.ImpostaControlloScrittura([&] {
        verifica = BloccoFattura::VerificaScrittura(a, n, true);
        return BloccoFattura::Rifiuto(verifica);
    });
    // Through a recordset: a form of this program showing the invoice takes the mark as its own
    // program's write, not another station's.
    Segno segno;
    QString rifiuto;
    try {
        rifiuto = porta.Scrivi(
            db::Modifiche, {QStringLiteral("FatXmlTest")}, "the batch's \"solo segna\" mark, through the invoice's door",
            [&] {
                db::AccessoDati ad;
                const QString h = ad.ApriRecordset(
                    ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                    QStringLiteral("Select * from FatXmlTest Where XmlAnno = ") + lit(anno, 2)
                        + QStringLiteral(" and XmlNumRif = ") + lit(numero, 3));
                db::ChiusuraRecordset chiusura{ad, h};
                if (ad.NessunRecord(h)) {
                    segno = {Segno::Esito::Inesistente, QStringLiteral("Fattura passiva inesistente")};
                    return;
                }
                if (contabilizzata(ad.LeggiCampo(h, QStringLiteral("Contabilizzato")).toString())) {
                    segno = {Segno::Esito::GiaContabilizzata, QStringLiteral("Fattura già contabilizzata")};
                    return;
                }
                ad.ModificaRecord(h);
                ad.ScriviCampo(h, QStringLiteral("Contabilizzato"), QStringLiteral("S"));
                ad.AggiornaRecord(h);
            },
            Transazioni::Operazioni());
    } catch (const vb::ErroreVb& e) {
        // A lost connection stops the run (its caller); any other failure is this invoice's alone.
        if (e.numero() == db::errore::ConnessioneOdbc)
            throw;
        return {Segno::Esito::NonRiuscita,
                motori::testi::Errore(e.numero(), SorgenteErrore::DescrizioneConSorgente(e))};
    }
    if (!rifiuto.isEmpty())
        return {Segno::Esito::Rifiutata, verifica.riga};
    return segno;
}

} // namespace

QString PrepSql(const FiltriLotto& f)
{
    QString c;
    const auto testo = [&](const QString& campo, const char* clausola, int tipo) {
        if (!vuoto(campo, tipo == 7 ? 7 : 8))
            c += QLatin1String(clausola) + lit(tipo == 7 ? vb::Variant(ug().ValoreData(campo)) : vb::Variant(campo), tipo);
    };
    testo(f.tipoDocumento, " and FatXmlTest.DGD_TipoDocumento =", 8);
    if (!vuoto(f.annoDa))
        c += QStringLiteral(" and FatXmlTest.XmlAnno >=") + lit(ug().ValoreIntero(f.annoDa), 2);
    if (!vuoto(f.annoA))
        c += QStringLiteral(" and FatXmlTest.XmlAnno <=") + lit(ug().ValoreIntero(f.annoA), 2);
    if (ug().ValoreLungo(f.numeroDa) > 0)
        c += QStringLiteral(" and FatXmlTest.XmlNumRif >=") + lit(ug().ValoreLungo(f.numeroDa), 3);
    if (ug().ValoreLungo(f.numeroA) > 0)
        c += QStringLiteral(" and FatXmlTest.XmlNumRif <=") + lit(ug().ValoreLungo(f.numeroA), 3);
    testo(f.dataDa, " and FatXmlTest.DGD_Data >=", 7);
    testo(f.dataA, " and FatXmlTest.DGD_Data <=", 7);
    testo(f.numeroDocumento, " and FatXmlTest.DGD_Numero =", 8);
    testo(f.ricezioneDa, " and FatXmlTest.DataRicSdi >=", 7);
    if (!vuoto(f.ricezioneA, 7))  // the whole last day
        c += QStringLiteral(" and FatXmlTest.DataRicSdi <=")
            + lit(ug().ValoreData(ug().ValoreData(f.ricezioneA).soloData().toString() + QStringLiteral(" 23:59:59")), 7);
    testo(f.partitaIva, " and FatXmlTest.CP_DA_IdFiscaleIVA_IdCodice =", 8);
    testo(f.codiceFiscale, " and FatXmlTest.CP_DA_CodiceFiscale =", 8);
    c += QStringLiteral(" and (FatXmlTest.Contabilizzato <> 'S' or FatXmlTest.Contabilizzato IS NULL)");
    return QStringLiteral("SELECT FatXmlTest.* FROM FatXmlTest Where ") + c.mid(5)
        + QStringLiteral(" Order by COALESCE(FatXmlTest.DataRicSdi, FatXmlTest.DGD_Data) NULLS FIRST, "
                         "FatXmlTest.XmlAnno, FatXmlTest.XmlNumRif");
}

QString ContabilizzaLotto(const OpzioniLotto& o, AvanzamentoLotto& avanzamento, const FunzioneContabilizza& contabilizza)
{
    // The posting's own answer is False on every road: whether it posted is in its outcome.
    const FunzioneContabilizza posta =
        contabilizza ? contabilizza
                     : FunzioneContabilizza([](std::int16_t anno, std::int32_t numero, QString& e, QString& a,
                                               const QString& c, const QString& k, const QString& t, QString& r, bool f) {
                           EsitoContabilizzazione esito = EsitoContabilizzazione::Rifiutata;
                           ContabilizzaFattura(anno, numero, e, a, c, k, t, r, f, &esito);
                           return esito;
                       });
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(), o.sql);
    db::ChiusuraRecordset chiusura{ad, h};
    if (ad.NessunRecord(h))
        return QStringLiteral("Non ci sono fatture passive con i dati richiesti da contabilizzare");
    // Any invoice posted now would take the protocol after theirs: theirs would stay unused. Every
    // posting refuses so; the run says it once.
    if (!o.soloSegna)
        if (const QStringList tenute = FattureConUltimoProtocolloTenuto(); !tenute.isEmpty())
            return QStringLiteral("Nessuna fattura è stata contabilizzata: prima di ripetere la contabilizzazione ")
                + AvvisoProtocolliTenuti(tenute);
    avanzamento.Totale(ad.ContaRecord(h));
    QString messaggio;
    long fatti = 0;
    // A lost connection stops the run at once: every later invoice would only fail the same way,
    // and the server may be back before the end. Whoever traps the error on the way, the layer
    // counts it.
    Contabilizzate contabilizzate;
    InMano inCorso;  // the invoice in hand, until it is done with
    try {
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
            avanzamento.Fatti(++fatti);
            const auto c = [&](const char* n) { return ad.LeggiCampo(h, QLatin1String(n)); };
            const QString identificazione = QStringLiteral("Nr. rif. ") + c("XmlNumRif").toString()
                + QStringLiteral(" - P.Iva ") + c("CP_DA_IdFiscaleIVA_IdCodice").toString() + QStringLiteral(" - File ")
                + c("NomeFile").toString();
            const int anno = c("XmlAnno").toInt();
            const long numero = c("XmlNumRif").toLong();
            const int tipo = ug().ValoreIntero(c("DGD_TipoDocumento").toString().mid(2));
            if (tipo == 16 || tipo == 17 || tipo == 18 || tipo == 19 || tipo == 20 || tipo == 28) {
                messaggio += CrLf + identificazione + QStringLiteral("\r\nNon contabilizzata perchè autofattura");
                continue;
            }
            inCorso = {identificazione, anno, numero};
            if (o.soloSegna) {
                const quint64 persePrima = db::ConnessioneDb::ConnessioniPerse();
                const Segno segno = segna(anno, numero);
                const bool persa = db::ConnessioneDb::ConnessioniPerse() != persePrima;
                switch (segno.esito) {
                case Segno::Esito::Segnata:  // committed: lost after it (the lock's release), it stays the run's
                    contabilizzate.aggiungi(anno, numero);
                    inCorso = {};
                    break;
                case Segno::Esito::GiaContabilizzata:
                case Segno::Esito::Rifiutata:
                case Segno::Esito::NonRiuscita:
                case Segno::Esito::Inesistente:
                    if (!persa)  // else told by the check: nothing written, the report names it
                        messaggio += CrLf + identificazione + CrLf + segno.riga;
                    break;
                }
                if (persa)
                    return interruzione(contabilizzate, inCorso, false, messaggio);
                inCorso = {};
                continue;
            }
            const quint64 persePrima = db::ConnessioneDb::ConnessioniPerse();
            QString errori, avvisi, riferimento;
            const EsitoContabilizzazione risultato = posta(std::int16_t(anno), std::int32_t(numero), errori, avvisi,
                                                           o.causalePag, o.contoCassa, o.tipoContoCassa, riferimento,
                                                           o.creaFornitore);
            const bool esito = risultato == EsitoContabilizzazione::Registrata;
            const bool persa = db::ConnessioneDb::ConnessioniPerse() != persePrima;
            const bool senzaTesti = vuoto(errori) && vuoto(avvisi);
            if (esito) {
                contabilizzate.aggiungi(anno, numero);
                inCorso = {};
            }
            // The lost connection itself is told once, by the report; a posting that got through
            // still tells its remarks.
            if (!(esito && senzaTesti) && !(persa && !esito)) {
                // A failure without a reason is still a failure: the report names the invoice.
                const QString motivo = senzaTesti ? QStringLiteral("\r\nFattura non contabilizzata") : errori + avvisi;
                messaggio += CrLf + (vuoto(riferimento) ? identificazione : riferimento) + motivo;
            }
            if (persa)
                return interruzione(contabilizzate, inCorso, risultato == EsitoContabilizzazione::Ignota, messaggio);
            inCorso = {};
        }
    } catch (const vb::ErroreVb& e) {
        if (e.numero() != db::errore::ConnessioneOdbc)
            throw;
        // "Solo segna": a mark whose commit's answer was lost may be saved all the same.
        return interruzione(contabilizzate, inCorso, db::errore::EsitoIgnoto(e), messaggio);
    }
    return messaggio.isEmpty() ? QStringLiteral("Elaborazione terminata") : messaggio.mid(2);
}

} // namespace ContFatPas
