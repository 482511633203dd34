#include "register/ComandiScheda.h"

#include "common/ConnessioneDitta.h"
#include "common/FormAttivataDaAltri.h"
#include "common/Intercetta.h"
#include "common/Transazioni.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/menu/MenuClient.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "register/DirittoScrittura.h"
#include "register/EntrateRegistro.h"
#include "register/frmFEPassTest.h"
#include "shell/DispatcherForm.h"
#include "shell/Parametri.h"

#include <QPointer>
#include <QScopeGuard>

#include <exception>
#include <optional>

namespace {

const QString CrLf = QStringLiteral("\r\n");

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// What a refused mark says became of it: only the mark was at stake, nothing typed.
QString segnoNonScritto(const QString& colonna, const QString& valore)
{
    const bool si = valore.compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0;
    if (colonna.compare(QStringLiteral("Contabilizzato"), Qt::CaseInsensitive) == 0)
        return si ? QStringLiteral("la fattura non è stata segnata come contabilizzata.")
                  : QStringLiteral("la spunta di contabilizzata non è stata tolta.");
    return si ? QStringLiteral("la fattura non è stata segnata come stampata.")
              : QStringLiteral("la spunta di stampato non è stata tolta.");
}

} // namespace

int ComandiScheda::domanda(const QString& testo, int predefinito)
{
    return frmMsgCom::msgCom(testo, QStringLiteral("&Ok"), QStringLiteral("&Annulla"), std::nullopt, std::nullopt, 80,
                             false, 600, std::nullopt, predefinito);
}

QString ComandiScheda::parametro(const QString& chiave)
{
    return Parametri::LeggiParametro(chiave).toString();
}

void ComandiScheda::Contabil()
{
    // A read-only card never writes the journal, even when called by code; one that may not write
    // the invoice now (another station holds it) asks nothing.
    if (diritto_.Livello() == 0 || !diritto_.SalvaPrima() || !diritto_.PortaAperta())
        return;
    const QString tipo = scheda_.txt(1200).Text().mid(2);
    const std::int16_t genere = tipo.trimmed().isEmpty() ? 0 : ug().ValoreIntero(tipo, true, true);
    const QString testo = genere >= 16 && genere <= 20
                              ? QStringLiteral("Confermi contabilizzazione di una fattura con TD di autofattura?")
                              : QStringLiteral("Confermi contabilizzazione della fattura corrente");
    if (domanda(testo, 2) == 2)
        return;
    QString causale, contoCassa, tipoConto;
    if (scheda_.DatiPagamentoAutomatici()) {
        causale = parametro(QStringLiteral("CauCon.SaldaCauPagamenti"));
        const QString gruppo = parametro(QStringLiteral("CauCon.GruppoCassaCont"));
        const QString mastro = parametro(QStringLiteral("CauCon.MastroCassaCont"));
        const QString conto = parametro(QStringLiteral("CauCon.ContoCassaCont"));
        contoCassa = ug().CodiceVisualizzato(gruppo + mastro + conto, QStringLiteral("Conto"));
        db::AccessoDati accesso;
        const QString h = accesso.ApriRecordset(
            ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
            QStringLiteral("Select Tipo from PianoConti Where Gruppo = ") + ug().FormattaSql(gruppo, 8)
                + QStringLiteral(" And Mastro = ") + ug().FormattaSql(mastro, 8) + QStringLiteral(" And Conto = ")
                + ug().FormattaSql(conto, 8),
            false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{accesso, h};
        if (!accesso.NessunRecord(h))
            tipoConto = accesso.LeggiCampo(h, QStringLiteral("Tipo")).toString();
    }
    const auto& contabilizza = EntrateRegistro::Programma().ContabilizzaFattura;
    if (!contabilizza) {
        frmMsgCom::msgCom(QStringLiteral("Impossibile aprire il programma richiesto"), QStringLiteral("&Ok"));
        return;
    }
    // The invoice held from here to the posting's end: no load replaces it meanwhile, so the posting
    // reads the document the card shows, or none when it was replaced since the card read it.
    if (!diritto_.Prendi(QStringLiteral("La fattura non è stata contabilizzata")))
        return;
    auto tenuta = qScopeGuard([this] { diritto_.Rilascia(); });
    if (scheda_.ogTirsel()->RecordSostituito()) {
        tenuta.dismiss();
        diritto_.Rilascia();
        scheda_.ogTirsel()->MostraSostituito(QStringLiteral("la fattura non è stata contabilizzata."));
        return;
    }
    // The posting, its report and the refresh are one operation: the menu's commands wait for its
    // end, and the card stays.
    const menu::MenuClient::ComandiTrattenuti comandi;
    inContabilizzazione_ = true;
    const auto fine = qScopeGuard([this] { inContabilizzazione_ = false; });
    QString errori, avvisi, riferimento;
    contabilizza(ug().ValoreIntero(scheda_.txt(20).Text(), true, true), ug().ValoreLungo(scheda_.txt(10).Text(), true),
                 errori, avvisi, causale, contoCassa, tipoConto, riferimento, 0);
    tenuta.dismiss();
    diritto_.Rilascia();
    // The posting has ended by itself (committed or rolled back); a card closed while it waited
    // is neither refreshed nor reported on.
    if (!scheda_.Caricata())
        return;
    // The outcome is judged by the texts alone. After warnings the invoice may well be posted:
    // the card is refreshed all the same, so no stale flag is saved back later.
    if (!ug().EVuoto(errori, 8) || !ug().EVuoto(avvisi, 8))
        frmMsgCom::msgCom(riferimento + errori + avvisi, QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt,
                          80, false, 600);
    AggConAnnulla();
}

void ComandiScheda::RipriCont()
{
    // As the posting: a card that may not write the invoice now (another station holds it) asks
    // nothing.
    if (diritto_.Livello() == 0 || !diritto_.SalvaPrima() || !diritto_.PortaAperta())
        return;
    const QString sql =
        QStringLiteral("Select count(*) as RigheBloccate FROM MovPnTes INNER JOIN Scadenze ON MovPnTes.NumReg = "
                       "Scadenze.NumReg AND MovPnTes.Anno = Scadenze.AnnoReg Where MovPnTes.XmlAnno = ")
        + ug().FormattaSql(scheda_.txt(20), 2) + QStringLiteral(" and MovPnTes.XmlNumRif = ")
        + ug().FormattaSql(scheda_.txt(10), 3)
        + QStringLiteral(" and (Scadenze.NumRegPag > 0 or Scadenze.NumDist > 0 or Scadenze.Utente IS NOT NULL)");
    long bloccate = 0;
    {
        db::AccessoDati accesso;
        const QString h = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), QString(),
                                                sql, false, db::AccessoDati::Snapshot);
        db::ChiusuraRecordset chiusura{accesso, h};
        bloccate = accesso.LeggiCampo(h, QStringLiteral("RigheBloccate")).toLong();
    }
    if (bloccate > 0) {
        frmMsgCom::msgCom(QStringLiteral("Ci sono delle scadenze che non si possono eliminare") + CrLf
                              + QStringLiteral("Impossibile decontabilizzare la fattura"),
                          QStringLiteral("&Ok"), std::nullopt, std::nullopt, std::nullopt, 80, false, 600);
        return;
    }
    if (domanda(QStringLiteral("Confermi ripristino della fattura da stato contabilizzato"), 1) == 2)
        return;
    const auto& decontabilizza = EntrateRegistro::Programma().DecontabilizzaFattura;
    if (!decontabilizza) {
        frmMsgCom::msgCom(QStringLiteral("Impossibile aprire il programma richiesto"), QStringLiteral("&Ok"));
        return;
    }
    // Held from the answer to the reversal's end, as the posting holds it; the reversal checks the
    // holder again inside its transaction.
    if (!diritto_.Prendi(QStringLiteral("La contabilizzazione della fattura non è stata annullata")))
        return;
    {
        const auto tenuta = qScopeGuard([this] { diritto_.Rilascia(); });
        decontabilizza(ug().ValoreIntero(scheda_.txt(20).Text(), false, true),
                       ug().ValoreLungo(scheda_.txt(10).Text(), false));
    }
    if (!scheda_.Caricata())  // closed while the reversal showed its messages
        return;
    AggConAnnulla();
}

void ComandiScheda::SegnaRec(const QString& psCosa, const QString& psVal)
{
    // Only the two flag columns: a column name is never taken from outside.
    if (psCosa.compare(QStringLiteral("Contabilizzato"), Qt::CaseInsensitive) != 0
        && psCosa.compare(QStringLiteral("Stampato"), Qt::CaseInsensitive) != 0)
        vb::SollevaErrore(5, QStringLiteral("SegnaRec"));
    // A mark is a write of the invoice: under the card's lock, through its door, onto the row as the
    // card read it, as its save. The callers asked the door before their question.
    if (!diritto_.Prendi())
        return;
    bool segnato = false;
    try {
        segnato = scheda_.ogTirsel()->Segna(psCosa, vb::Variant(psVal), segnoNonScritto(psCosa, psVal),
                                             Transazioni::Operazioni(), [this] { diritto_.Rilascia(); });
    } catch (const std::exception& e) {
        MostraEccezione(e);
        return;
    }
    if (segnato)
        AggConAnnulla();
}

void ComandiScheda::RipriStampa()
{
    if (diritto_.Livello() == 0 || !diritto_.SalvaPrima() || !diritto_.PortaAperta())
        return;
    if (domanda(QStringLiteral("Vuoi togliere la spunta di stampato da questa fattura"), 2) == 1)
        SegnaRec(QStringLiteral("Stampato"), QStringLiteral("N"));
}

void ComandiScheda::SegnaContabilizzata()
{
    // Only a writable card showing a stored invoice, with its changes saved first.
    const motori::MotoreScheda* motore = scheda_.ogTirsel();
    const std::int16_t stato = motore ? motore->LeggiStato() : std::int16_t(0);
    if (diritto_.Livello() == 0 || (stato != 1 && stato != 7) || !diritto_.SalvaPrima() || !diritto_.PortaAperta())
        return;
    if (domanda(QStringLiteral("Vuoi segnare questa fattura come contabilizzata senza creare movimento in prima nota"), 2)
        == 1)
        SegnaRec(QStringLiteral("Contabilizzato"), QStringLiteral("S"));
}

void ComandiScheda::AggConAnnulla()
{
    QPointer<motori::MotoreScheda> m = scheda_.ogTirsel();
    if (!m)
        return;
    const vb::Variant prima = m->ovLeggiPar(QStringLiteral("MsgAnn"));
    m->ovLeggiPar(QStringLiteral("MsgAnn"), QStringLiteral("N"));
    scheda_.ButtonComando(QStringLiteral("Annulla"));
    if (m)
        m->ovLeggiPar(QStringLiteral("MsgAnn"), prima.toString());
    try {
        forms::Control* attivo = scheda_.ActiveControl();
        if (attivo && attivo->Index() >= 0 && attivo->Name().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0)
            scheda_.txt_GotFocus(attivo->Index());
    } catch (const std::exception&) {
        // Any error: the focus state is only cosmetic here.
    }
}

void ComandiScheda::StampaFat()
{
    if (!diritto_.SalvaPrima())
        return;
    QString partitaIva = scheda_.txt(100).Text();
    QString numDoc = scheda_.txt(40).Text();
    std::int16_t anno = ug().ValoreIntero(scheda_.txt(20).Text(), true, true);
    std::int32_t numRif = ug().ValoreLungo(scheda_.txt(10).Text(), true);
    scheda_.ButtonComando(QStringLiteral("Ricerca"));
    forms::DoEvents();
    if (!scheda_.Caricata())
        return;  // closed meanwhile: no print form for a card that is gone
    // Still on a record: the invoice was replaced under what the card saved (the card now shows the
    // one stored and has said so), or the search failed and was told. The data taken above may not
    // be the invoice's now stored: nothing is offered.
    if (const motori::MotoreScheda* m = scheda_.ogTirsel(); m && m->LeggiStato() != 0)
        return;
    QPointer<forms::Form> stampa = DispatcherForm::IstanzaForm(QStringLiteral("frmFEStFtPass"));
    if (!DispatcherForm::AttivaForm(stampa, QStringLiteral("frmFEStFtPass"), -1, QString(), QString(), QString(),
                                    QString()))
        return;
    if (auto* passaggio = dynamic_cast<FormAttivataDaAltri*>(stampa.data()))
        passaggio->AttivatoDaAltri(partitaIva, numDoc, anno, numRif);
}
