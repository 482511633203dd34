#include "import/FornitoreXml.h"

#include "common/ChiaveDocCartelle.h"
#include "common/SorgenteErrore.h"
#include "common/TestoXml.h"
#include "common/Transazioni.h"
#include "import/RicercaArchivio.h"
#include "import/frmSelezEle.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"

#include <QPointer>
#include <QScopeGuard>
#include <QVector>
#include <exception>
#include <optional>

namespace FornitoreXml {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A code refused as a duplicate key is given up for the next one at most this many times.
constexpr int TentativiCodice = 20;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool vuoto(const QString& testo)
{
    return ug().EVuoto(testo, 8);
}

bool soloCifre(const QString& testo)
{
    if (testo.isEmpty())
        return false;
    for (const QChar c : testo) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The standard error box of the import for whatever a matcher caught.
void mostraErrore(ContestoCaricamento& ctx, const std::exception& e)
{
    ctx.MostraErrore(vb::ErroreDaEccezione(e));
}

// The named lock under which the accounts of a VAT number are created.
QString risorsaPartitaIva(const QString& partitaIva)
{
    return QStringLiteral("Fornitore|") + partitaIva;
}

// The supplier query of a VAT number, newest opening date first.
QString sqlFornitori(const QString& partitaIva)
{
    return QStringLiteral("Select PianoConti.*, PagTipi.FETipPag,PagTipi.AFETipPag, PagTipi.PagTipo, "
                          "PianoConti.FEContoPrior, PianoConti.Iva, TabIva.FENatura, TabIva.Aliquota from "
                          "(((PianoConti left join Pagamenti on PianoConti.Pagamento = Pagamenti.Pagamento) "
                          "left Join PagTipi on Pagamenti.PagTipo = PagTipi.PagTipo) "
                          "left Join Tabiva on PianoConti.Iva = Tabiva.Iva) Where PianoConti.Tipo = ")
        + ug().FormattaSql(QStringLiteral("2"), 8) + QStringLiteral(" And PianoConti.PartIva = ")
        + ug().FormattaSql(partitaIva, 8) + QStringLiteral(" Order by PianoConti.DataAp desc NULLS LAST");
}

// The invoice the choice binds, as lines 1 and 2 of the dialog name it.
struct FatturaNominata {
    QString numero;
    QString data;  // dd/MM/yyyy, empty when there is none
    QString primoArticolo;
};

// The document being loaded: its number and date, and the description of its body's first
// line (a simplified invoice's own description when it has no lines).
FatturaNominata documentoCaricato(const ContestoCaricamento& ctx)
{
    bool trovato = false;
    xml::XmlNode nodo = TestoXml::TrovaNodoXml(ctx.NodoBody, QStringLiteral("DatiBeniServizi/DettaglioLinee/Descrizione"),
                                              0, -1, 0, trovato);
    if (!trovato)
        nodo = TestoXml::TrovaNodoXml(ctx.NodoBody, QStringLiteral("DatiBeniServizi/Descrizione"), 0, -1, 0, trovato);
    return {ctx.NumeroFattura, ctx.DataFattura.toQDate().toString(QStringLiteral("dd/MM/yyyy")),
            trovato ? nodo.text() : QString()};
}

// A stored invoice (the posting's): what its header and its first line (by NumeroLinea) hold,
// never what this program loaded last.
FatturaNominata fatturaSalvata(ContestoCaricamento& ctx, db::AccessoDati& pgAccesso, const QString& psRsTest)
{
    const vb::Variant data = pgAccesso.ValoreCampo(psRsTest, QStringLiteral("DGD_Data"));
    const auto riga = RicercaArchivio::PrimaRiga(
        ctx,
        QStringLiteral("Select Descrizione From FatXmlDett Where XmlAnno = ")
            + ug().FormattaSql(pgAccesso.ValoreCampo(psRsTest, QStringLiteral("XmlAnno")), 2)
            + QStringLiteral(" And XmlNumRif = ")
            + ug().FormattaSql(pgAccesso.ValoreCampo(psRsTest, QStringLiteral("XmlNumRif")), 3)
            + QStringLiteral(" Order by NumeroLinea NULLS LAST, XmlRigDet"),
        {QStringLiteral("Descrizione")});
    return {pgAccesso.LeggiCampo(psRsTest, QStringLiteral("DGD_Numero")).toString(),
            data.IsNull() ? QString() : data.toDate().toQDate().toString(QStringLiteral("dd/MM/yyyy")),
            riga ? riga->at(0).toString() : QString()};
}

// The supplier as the document's header row holds it. Trimmed: a header stored before the
// load trimmed identifiers may still carry blanks.
struct DatiDocumento {
    QString partitaIva;
    QString codiceFiscale;
    QString denominazione;
};

DatiDocumento datiDocumento(db::AccessoDati& pgAccesso, const QString& psRsTest)
{
    auto campo = [&](const char* colonna) { return pgAccesso.LeggiCampo(psRsTest, QString::fromLatin1(colonna)).toString(); };
    return {campo("CP_DA_IdFiscaleIVA_IdCodice").trimmed(), campo("CP_DA_CodiceFiscale").trimmed(),
            campo("CP_DA_Anagrafica_Denominazione")};
}

// An account the user may choose: its place in the supplier query and what the list shows.
struct Candidato {
    long posizione = 0;
    QString gruppo, mastro, conto, descrizione;

    QString riga() const
    {
        return gruppo + QStringLiteral("-") + mastro + QStringLiteral("-") + conto + QStringLiteral("\t") + descrizione;
    }
    bool scelto(const SceltaFornitore& scelta) const
    {
        return gruppo.compare(scelta.gruppo, Qt::CaseInsensitive) == 0
            && mastro.compare(scelta.mastro, Qt::CaseInsensitive) == 0
            && conto.compare(scelta.conto, Qt::CaseInsensitive) == 0;
    }
};

void preparaDialogo(frmSelezEle& f, const DatiDocumento& doc, const FatturaNominata& fattura)
{
    f.osDescriz(0, QStringLiteral("Fornitore: P.Iva: ") + doc.partitaIva + QStringLiteral(" Cod.Fisc.: ")
                       + doc.codiceFiscale + QStringLiteral(" - ") + doc.denominazione);
    f.osDescriz(1, QStringLiteral("Fattura N. ") + fattura.numero + QStringLiteral(" del ") + fattura.data);
    f.osDescriz(2, QStringLiteral("Primo articolo: ") + fattura.primoArticolo);
}

// The supplier query, closed (and a dialog still loaded unloaded) however the match ends.
class RicercaFornitore {
public:
    explicit RicercaFornitore(ContestoCaricamento& ctx) : ctx_(ctx) {}
    RicercaFornitore(const RicercaFornitore&) = delete;
    RicercaFornitore& operator=(const RicercaFornitore&) = delete;
    ~RicercaFornitore()
    {
        scaricaDialogo();
        try {
            accesso.ChiudiRecordset(rs);
        } catch (const std::exception&) {  // a handle that will not close is dropped all the same
        }
    }

    // The accounts of the VAT number, searched as far as the column keeps it, so that an
    // account created with a cut number is found again. Updatable (`tipo` Dynaset) where an
    // account may be created through it.
    void apri(const QString& partitaIva, int tipo)
    {
        rs = accesso.ApriRecordset(ctx_.ambiente->Connessione(), ctx_.ambiente->IdDb(), QString(),
                                   sqlFornitori(partitaIva), false, tipo);
        const long dimensione = accesso.CampoDao(rs, QStringLiteral("PianoConti.PartIva")).Size();
        if (dimensione > 0 && partitaIva.size() > dimensione)
            rs = accesso.ApriRecordset(ctx_.ambiente->Connessione(), ctx_.ambiente->IdDb(), rs,
                                       sqlFornitori(partitaIva.left(int(dimensione))), false, tipo);
    }

    QString testo(const QString& colonna) { return accesso.LeggiCampo(rs, colonna).toString(); }

    // The tax code of the document and that of the current account are the same supplier's:
    // equal without regard to case, or either of them empty. The document's code is taken as
    // far as the column keeps it, so an account created with a cut code is found again.
    bool stessoCodiceFiscale(const QString& codiceDocumento)
    {
        const QString delConto = testo(QStringLiteral("PianoConti.CodFisc")).trimmed();
        QString delDocumento = codiceDocumento.trimmed();
        if (vuoto(delConto) || vuoto(delDocumento))
            return true;
        const long dimensione = accesso.CampoDao(rs, QStringLiteral("PianoConti.CodFisc")).Size();
        if (dimensione > 0)
            delDocumento = delDocumento.left(int(dimensione));
        return delDocumento.compare(delConto, Qt::CaseInsensitive) == 0;
    }

    // The accounts of the query that the document's tax code does not rule out, in the
    // query's order (newest first).
    QVector<Candidato> candidati(const QString& codiceFiscale)
    {
        QVector<Candidato> trovati;
        for (accesso.PrimoRecord(rs); !accesso.FineRecordset(rs); accesso.RecordSuccessivo(rs)) {
            if (!stessoCodiceFiscale(codiceFiscale))
                continue;
            trovati.append({accesso.PosizioneRecord(rs), testo(QStringLiteral("PianoConti.Gruppo")),
                            testo(QStringLiteral("PianoConti.Mastro")), testo(QStringLiteral("PianoConti.Conto")),
                            testo(QStringLiteral("PianoConti.Descrizione"))});
        }
        return trovati;
    }

    // After a creation: the query again, on the account just created.
    void vaiAlCreato(const QString& gruppo, const QString& mastro, const QString& conto)
    {
        accesso.RieseguiQuery(rs);
        for (; !accesso.FineRecordset(rs); accesso.RecordSuccessivo(rs)) {
            if (testo(QStringLiteral("PianoConti.Gruppo")).compare(gruppo, Qt::CaseInsensitive) == 0
                && testo(QStringLiteral("PianoConti.Mastro")).compare(mastro, Qt::CaseInsensitive) == 0
                && testo(QStringLiteral("PianoConti.Conto")).compare(conto, Qt::CaseInsensitive) == 0)
                return;
        }
        // Not found again (it cannot be, short of a database that changes keys): the newest.
        accesso.PrimoRecord(rs);
    }

    // The modal choice among `candidati`: the index of the row chosen (the first when none is
    // selected), nothing when the user declined (closed the window, which unloads the dialog,
    // or pressed Esc). The dialog is unloaded before the answer returns.
    std::optional<int> scegli(const DatiDocumento& doc, const FatturaNominata& fattura,
                              const QVector<Candidato>& candidati)
    {
        dialogo_ = new frmSelezEle;
        frmSelezEle& f = *dialogo_;
        f.Load();
        preparaDialogo(f, doc, fattura);
        for (const Candidato& c : candidati)
            f.AddElementiSel(c.riga(), &c == &candidati.first());
        long scelto = -1;
        bool annullato = false;
        {
            // Let go on every road out, a refused Show included: the dialog, unloaded later by
            // this search's end, must not write into this call's answers once they are gone.
            const auto scollega = qScopeGuard(
                [connessione = QObject::connect(&f, &forms::Form::scaricata, &f, [&scelto, &annullato, &f] {
                     scelto = f.olScelto;
                     annullato = f.obAnnullato;
                 })] { QObject::disconnect(connessione); });
            f.Show(forms::vbModal);
            if (dialogo_) {
                scelto = dialogo_->olScelto;
                annullato = dialogo_->obAnnullato;
            }
        }
        scaricaDialogo();
        if (annullato)
            return std::nullopt;
        // Nothing selected: the first account offered, the newest candidate. The query's first
        // row could be an account of another tax code, which the scan has ruled out.
        return scelto < 0 || scelto >= candidati.size() ? 0 : int(scelto);
    }

    void scaricaDialogo()
    {
        if (dialogo_)
            dialogo_->Unload();
        dialogo_.clear();
    }

    db::AccessoDati accesso;
    QString rs;

private:
    ContestoCaricamento& ctx_;
    QPointer<frmSelezEle> dialogo_;
};

// Step 8: the current account of the query becomes the invoice's supplier.
void prendiConto(ContestoCaricamento& ctx, RicercaFornitore& r, db::AccessoDati& pgAccesso, const QString& psRsTest,
                 bool pbModifica)
{
    ctx.GruppoFor = r.testo(QStringLiteral("PianoConti.Gruppo"));
    ctx.MastroFor = r.testo(QStringLiteral("PianoConti.Mastro"));
    ctx.ContoFor = r.testo(QStringLiteral("PianoConti.Conto"));
    if (pbModifica)
        pgAccesso.ModificaRecord(psRsTest);
    pgAccesso.ScriviCampo(psRsTest, QStringLiteral("GruppoFor"), ctx.GruppoFor);
    pgAccesso.ScriviCampo(psRsTest, QStringLiteral("MastroFor"), ctx.MastroFor);
    pgAccesso.ScriviCampo(psRsTest, QStringLiteral("ContoFor"), ctx.ContoFor);
    if (pbModifica) {
        // The load's new header is only filled in here: its insert comes with the load's scope.
        const db::ScritturaAmmessa ammessa(db::Modifiche, {"FatXmlTest"},
                                           "the supplier's account bound in the posting's header, under the invoice's "
                                           "lock it holds to its end");
        pgAccesso.AggiornaRecord(psRsTest);
    }

    ctx.BancaFor = r.testo(QStringLiteral("PianoConti.Banca"));
    ctx.PagamentoFor = r.testo(QStringLiteral("PianoConti.Pagamento"));
    ctx.FETipPagFor = r.testo(QStringLiteral("PagTipi.FETipPag"));
    ctx.PagTipoFor = r.testo(QStringLiteral("PagTipi.PagTipo"));
    ctx.AFETipPagFor = r.testo(QStringLiteral("PagTipi.AFETipPag"));
    ctx.GruppoContrFor = r.testo(QStringLiteral("PianoConti.GruppoContr"));
    ctx.MastroContrFor = r.testo(QStringLiteral("PianoConti.MastroContr"));
    ctx.ContoContrFor = r.testo(QStringLiteral("PianoConti.ContoContr"));
    ctx.ContoPriorFor = r.testo(QStringLiteral("PianoConti.FEContoPrior"));
    ctx.IvaFor = r.testo(QStringLiteral("PianoConti.Iva"));
    ctx.FENaturaFor = r.testo(QStringLiteral("TabIva.FENatura"));
    ctx.AliquotaFor = ug().ValoreValuta(r.accesso.LeggiCampo(r.rs, QStringLiteral("TabIva.Aliquota")), true);
    ctx.PagTipoConcorde = 0;
}

// ---- creation ----

// The highest 4-character code of the group and ledger made of `prefisso` and digits, as the
// number after the prefix (0 when there is none).
int ultimoNumero(const QStringList& codici, const QString& prefisso)
{
    int massimo = 0;
    for (const QString& codice : codici) {
        if (codice.size() != 4 || !codice.startsWith(prefisso, Qt::CaseInsensitive))
            continue;
        const QString cifre = codice.mid(prefisso.size());
        if (soloCifre(cifre))
            massimo = std::max(massimo, cifre.toInt());
    }
    return massimo;
}

class NuovoConto {
public:
    NuovoConto(ContestoCaricamento& ctx, db::AccessoDati& accessoFor, const QString& rsFor, db::AccessoDati& accesso,
               const QString& rsTest)
        : ctx_(ctx), for_(accessoFor), rsFor_(rsFor), test_(accesso), rsTest_(rsTest)
    {
    }

    void scriviColonne(const QString& gruppo, const QString& mastro, const QString& conto);
    // Saves the row; a code taken meanwhile is given up for the next one. The code saved, ""
    // when no code is left.
    QString salva(QString conto);

private:
    QString campo(const char* colonna) { return test_.LeggiCampo(rsTest_, QString::fromLatin1(colonna)).toString(); }
    QString colonna(const QString& nome) const { return QStringLiteral("PianoConti.") + nome; }

    // The text cut to the size of the column.
    void scrivi(const QString& nome, const QString& valore)
    {
        const long dimensione = for_.CampoDao(rsFor_, colonna(nome)).Size();
        for_.ScriviCampo(rsFor_, colonna(nome), dimensione > 0 ? valore.left(int(dimensione)) : valore);
    }
    void scriviValore(const QString& nome, const vb::Variant& valore) { for_.ScriviCampo(rsFor_, colonna(nome), valore); }

    QString nomeStato(const QString& iso)
    {
        if (vuoto(iso))
            return QString();
        const auto riga = RicercaArchivio::PrimaRiga(
            ctx_, QStringLiteral("Select Stato From Stati Where Iso = ") + RicercaArchivio::Lit(iso),
            {QStringLiteral("Stato")});
        return riga ? riga->at(0).toString() : QString();
    }

    void scriviDenominazione(const QString& denominazione);
    void scriviPersona();
    void scriviIndirizzi();
    void scriviCostanti();

    ContestoCaricamento& ctx_;
    db::AccessoDati& for_;
    const QString& rsFor_;
    db::AccessoDati& test_;
    const QString& rsTest_;
};

void NuovoConto::scriviColonne(const QString& gruppo, const QString& mastro, const QString& conto)
{
    scriviValore(QStringLiteral("Gruppo"), gruppo);
    scriviValore(QStringLiteral("Mastro"), mastro);
    scriviValore(QStringLiteral("Conto"), conto);
    scriviValore(QStringLiteral("Tipo"), QStringLiteral("2"));
    scrivi(QStringLiteral("PartIva"), campo("CP_DA_IdFiscaleIVA_IdCodice"));
    scrivi(QStringLiteral("CodFisc"), campo("CP_DA_CodiceFiscale"));

    const QString denominazione = campo("CP_DA_Anagrafica_Denominazione");
    if (!vuoto(denominazione))
        scriviDenominazione(denominazione);
    else
        scriviPersona();
    scrivi(QStringLiteral("FETitolo"), campo("CP_DA_Anagrafica_Titolo"));
    scrivi(QStringLiteral("FECodEori"), campo("CP_DA_Anagrafica_CodEORI"));
    scriviIndirizzi();
    scriviCostanti();
}

// A company: the name in Descrizione and, when it is longer, in two parts in RagSoc, RagSoc2.
void NuovoConto::scriviDenominazione(const QString& denominazione)
{
    QString descrizione, parte1, parte2;
    const long dimDescrizione = for_.CampoDao(rsFor_, colonna(QStringLiteral("Descrizione"))).Size();
    const long dimRagSoc = for_.CampoDao(rsFor_, colonna(QStringLiteral("RagSoc"))).Size();
    ChiaveDocCartelle::DividiDenominazione(denominazione, descrizione, parte1, parte2, std::int16_t(dimDescrizione),
                                           std::int16_t(dimRagSoc));
    scrivi(QStringLiteral("Descrizione"), descrizione);
    scrivi(QStringLiteral("RagSoc"), parte1);
    scrivi(QStringLiteral("RagSoc2"), parte2);
    scriviValore(QStringLiteral("StatoGiurid"), QStringLiteral("G"));
}

// A person: "title_surname_name" (no title, no "_" before the surname), surname and name apart.
void NuovoConto::scriviPersona()
{
    const QString titolo = campo("CP_DA_Anagrafica_Titolo");
    const QString cognome = campo("CP_DA_Anagrafica_Cognome");
    const QString nome = campo("CP_DA_Anagrafica_Nome");
    QString descrizione = cognome + QStringLiteral("_") + nome;
    if (!vuoto(titolo))
        descrizione = titolo + QStringLiteral("_") + descrizione;
    scrivi(QStringLiteral("Descrizione"), descrizione);
    scrivi(QStringLiteral("Cognome"), cognome);
    scrivi(QStringLiteral("Nome"), nome);
    scriviValore(QStringLiteral("StatoGiurid"), QStringLiteral("F"));
}

void NuovoConto::scriviIndirizzi()
{
    scrivi(QStringLiteral("Indirizzo"), (campo("CP_Sede_Indirizzo") + QStringLiteral(" ") + campo("CP_Sede_NumeroCivico")).trimmed());
    scrivi(QStringLiteral("CAP"), campo("CP_Sede_CAP"));
    scrivi(QStringLiteral("Pr"), campo("CP_Sede_Provincia"));
    scrivi(QStringLiteral("Comune"), campo("CP_Sede_Comune"));
    scrivi(QStringLiteral("Stato"), nomeStato(campo("CP_Sede_Nazione")));
    scrivi(QStringLiteral("Localita"), campo("CP_Sede_Comune"));
    scrivi(QStringLiteral("Telefono"), campo("CP_Contatti_Telefono"));
    scrivi(QStringLiteral("Fax"), campo("CP_Contatti_Fax"));
    scrivi(QStringLiteral("EMail"), campo("CP_Contatti_Email"));
    scrivi(QStringLiteral("PersRiferimento"), campo("CP_RiferimentoAmministrazione"));

    const QString indirizzoSo = campo("CP_SO_Indirizzo");
    if (vuoto(indirizzoSo))
        return;
    scrivi(QStringLiteral("FAStabOrgIndir"), (indirizzoSo + QStringLiteral(" ") + campo("CP_SO_NumeroCivico")).trimmed());
    scrivi(QStringLiteral("FAStabOrgCap"), campo("CP_SO_CAP"));
    scrivi(QStringLiteral("FAStabOrgComune"), campo("CP_SO_Comune"));
    scrivi(QStringLiteral("FAStabOrgPr"), campo("CP_SO_Provincia"));
    scrivi(QStringLiteral("FAStabOrgStato"), nomeStato(campo("CP_SO_Nazione")));
}

void NuovoConto::scriviCostanti()
{
    // The opening date orders the accounts of a VAT number: a date, never its text.
    vb::Date apertura = ImpostazioniAvvio::Programma().gtDataLavoro;
    if (apertura.serial() == 0)  // no work date read (a run without the start-up)
        apertura = vb::Date::Oggi();
    scriviValore(QStringLiteral("DataAp"), apertura.soloData());

    auto n = [this](const char* nome, const char* valore) {
        scriviValore(QString::fromLatin1(nome), QString::fromLatin1(valore));
    };
    n("BlackList", "N");
    n("Sesso", "M");
    n("AllegCF", "S");
    n("CliForFittizio", "N");
    n("SiValuta", "N");
    scrivi(QStringLiteral("Moneta"), Parametri::LeggiParametro(QStringLiteral("Ditta.Moneta")).toString());
    const vb::Variant stato = for_.ValoreCampo(rsFor_, colonna(QStringLiteral("Stato")));
    if (stato.IsNull() || vuoto(stato.toString()))
        scrivi(QStringLiteral("Stato"), ctx_.CodStatoDef);
    n("RagRB", "N");
    n("Rischio", "N");
    n("SoggRitAcconto", "N");
    n("OperazRilev", "N");
    n("FEContoPrior", "S");
    n("TipoProvv", "N");
    n("SpeseBan", "N");
    n("Bolli", "N");
    n("RagDDT", "S");
    n("RagOrd", "S");
    n("StRifOrd", "T");
    n("StRifCli", "T");
    n("IvaSosp", "N");
    n("PrezzoDDT", "T");

    // The company's withholding percentage as the display mask rounds it, stored as a number.
    const QString percentuale = ug().CodiceVisualizzato(
        Parametri::LeggiParametro(QStringLiteral("Ditta.PercRitAccFor")).toString(), QStringLiteral("#,###.^^"));
    if (vuoto(percentuale))
        scriviValore(QStringLiteral("PercRitAcc"), vb::Variant::Null());
    else
        scriviValore(QStringLiteral("PercRitAcc"), ug().ValoreDoppio(percentuale, true));
}

QString NuovoConto::salva(QString conto)
{
    for (int tentativo = 0;; ++tentativo) {
        try {
            for_.AggiornaRecord(rsFor_);
            return conto;
        } catch (const vb::ErroreVb& e) {
            if (!db::errore::ChiaveDoppia(e.numero()) || tentativo >= TentativiCodice)
                throw;
        }
        // Another workstation saved this code meanwhile: the pending row takes the next one.
        conto = CodiceSuccessivo(conto);
        if (conto.isEmpty())
            return conto;
        scriviValore(QStringLiteral("Conto"), conto);
    }
}

} // namespace

QString CodiceSuccessivo(const QString& codice)
{
    if (codice.size() != 4)
        return QString();
    if (soloCifre(codice)) {
        const int n = codice.toInt();
        return n < 9999 ? QStringLiteral("%1").arg(n + 1, 4, 10, QLatin1Char('0')) : QStringLiteral("A001");
    }
    const QChar lettera = codice.at(0).toUpper();
    const QString cifre = codice.mid(1);
    if (lettera < QLatin1Char('A') || lettera > QLatin1Char('Z') || !soloCifre(cifre))
        return QString();
    const int n = cifre.toInt();
    if (n < 999)
        return lettera + QStringLiteral("%1").arg(n + 1, 3, 10, QLatin1Char('0'));
    if (lettera == QLatin1Char('Z'))
        return QString();
    return QChar(lettera.unicode() + 1) + QStringLiteral("001");
}

QString NuovoCodiceFornitore(ContestoCaricamento& ctx, const QString& gruppo, const QString& mastro)
{
    // Inside a load the ledger's codes are held to its commit: another station creating a
    // supplier there waits, then reads this code as taken instead of taking it too.
    ctx.ambiente->Connessione().BloccaProgressivo(ctx.ambiente->IdDb(), QStringLiteral("PianoConti"),
                                                  QStringLiteral("Conto"), {gruppo, mastro});
    QStringList codici;
    {
        db::AccessoDati accesso;
        const QString rs = accesso.ApriRecordset(
            ctx.ambiente->Connessione(), ctx.ambiente->IdDb(), QString(),
            QStringLiteral("Select Conto From PianoConti Where Gruppo = ") + RicercaArchivio::Lit(gruppo)
                + QStringLiteral(" And Mastro = ") + RicercaArchivio::Lit(mastro)
                + QStringLiteral(" And length(Conto) = 4"),
            false, db::AccessoDati::Snapshot);
        try {
            for (; !accesso.FineRecordset(rs); accesso.RecordSuccessivo(rs))
                codici.append(accesso.LeggiCampo(rs, QStringLiteral("Conto")).toString());
        } catch (...) {
            accesso.ChiudiRecordset(rs);
            throw;
        }
        accesso.ChiudiRecordset(rs);
    }

    QString prefisso;
    for (;;) {
        const int cifre = 4 - int(prefisso.size());
        const int prossimo = ultimoNumero(codici, prefisso) + 1;
        const QString numero = QStringLiteral("%1").arg(prossimo, cifre, 10, QLatin1Char('0'));
        if (prefisso.size() + numero.size() <= 4)
            return prefisso + numero;
        if (prefisso.isEmpty())
            prefisso = QStringLiteral("A");
        else if (prefisso == QLatin1String("Z"))
            return QString();
        else
            prefisso = QChar(prefisso.at(0).unicode() + 1);
    }
}

bool CreaFornitoreXml(ContestoCaricamento& ctx, db::AccessoDati& pgAccessoFor, const QString& psRsFor,
                      const QString& psGruppo, const QString& psMastro, db::AccessoDati& pgAccesso,
                      const QString& psRsTest, QString& psConto)
{
    try {
        const QString conto = NuovoCodiceFornitore(ctx, psGruppo, psMastro);
        if (conto.isEmpty())
            return false;
        pgAccessoFor.NuovoRecord(psRsFor);
        NuovoConto nuovo(ctx, pgAccessoFor, psRsFor, pgAccesso, psRsTest);
        nuovo.scriviColonne(psGruppo, psMastro, conto);
        const QString salvato = nuovo.salva(conto);
        if (salvato.isEmpty())
            return false;
        psConto = salvato;
        return true;
    } catch (const std::exception& e) {
        mostraErrore(ctx, e);
        return false;
    }
}

namespace {

const QString NonAssegnato = QStringLiteral("Fornitore non assegnato: ");

void contiCambiati(ContestoCaricamento& ctx, const DatiDocumento& doc)
{
    ctx.SenzaFornitore = NonAssegnato + QStringLiteral("i conti con partita IVA ") + doc.partitaIva
        + QStringLiteral(" sono cambiati durante la scelta del fornitore");
}

// The load again after its question, inside its transaction: the answer decides on every road of
// the match (no account of the VAT number left, one, several), and nothing is created. True with
// the account chosen made current, when it still fits.
bool rispostaPresa(ContestoCaricamento& ctx, const SceltaFornitore& scelta, const DatiDocumento& doc,
                   RicercaFornitore& r)
{
    if (!scelta.errore.isEmpty()) {
        ctx.SenzaFornitore = NonAssegnato
            + (scelta.mostrata ? QStringLiteral("scelta tra i conti con partita IVA ")
                               : QStringLiteral("lettura dei conti con partita IVA "))
            + doc.partitaIva + QStringLiteral(" non riuscita, ") + scelta.errore;
        return false;
    }
    if (scelta.rinuncia) {
        ctx.SenzaFornitore = NonAssegnato + QStringLiteral("la scelta tra i conti con partita IVA ") + doc.partitaIva
            + QStringLiteral(" è stata annullata");
        return false;
    }
    if (scelta.partitaIva == doc.partitaIva) {
        for (const Candidato& c : r.candidati(doc.codiceFiscale)) {
            if (c.scelto(scelta)) {
                r.accesso.VaiAPosizione(r.rs, c.posizione);
                return true;
            }
        }
    }
    contiCambiati(ctx, doc);
    return false;
}

} // namespace

void CercaFornitoreXml(ContestoCaricamento& ctx, bool pbCrea, const QString& psGruppo, const QString& psMastro,
                       db::AccessoDati& pgAccesso, const QString& psRsTest, bool pbModifica,
                       SceltaFornitore* scelta)
{
    ctx.SenzaFornitore.clear();
    try {
        const DatiDocumento doc = datiDocumento(pgAccesso, psRsTest);
        // No VAT number says nothing about which account is the supplier's, and an account
        // created for it could never be found again.
        if (vuoto(doc.partitaIva))
            return;

        RicercaFornitore r(ctx);
        r.apri(doc.partitaIva, db::AccessoDati::Dynaset);

        // A new account, made current; false when it could not be created. Created under the lock
        // of the VAT number, in a transaction of its own outside the load's (its boxes shown once it
        // has ended): an account that fits, made since the search above (by another station, or by
        // a creation of this program whose outcome a lost connection left unknown), is found under
        // the lock and taken instead.
        auto crea = [&]() {
            std::optional<ContestoCaricamento::ErroriRinviati> rinviati;
            std::optional<db::GuardiaTransazione> propria;
            if (db::Transazione::Livello() == 0) {
                rinviati.emplace(ctx);
                propria.emplace(Transazioni::Operazioni(&ctx.ambiente->Connessione(), false, ctx.ambiente->IdDb()));
                propria->Avvia();
            }
            ctx.ambiente->Connessione().BloccaRisorsa(ctx.ambiente->IdDb(), risorsaPartitaIva(doc.partitaIva));
            r.accesso.RieseguiQuery(r.rs);
            const QVector<Candidato> fatti = r.candidati(doc.codiceFiscale);
            QString conto;
            const bool preso = !fatti.isEmpty()
                || CreaFornitoreXml(ctx, r.accesso, r.rs, psGruppo, psMastro, pgAccesso, psRsTest, conto);
            if (propria) {
                if (preso)
                    propria->Consolida();
                else
                    (void)propria->Annulla();
                rinviati->Mostra();
            }
            if (!preso)
                return false;
            if (fatti.isEmpty())
                r.vaiAlCreato(psGruppo, psMastro, conto);
            else
                r.accesso.VaiAPosizione(r.rs, fatti.first().posizione);
            return true;
        };

        bool preso = false;
        if (scelta && scelta->risposta()) {
            preso = rispostaPresa(ctx, *scelta, doc, r);
        } else if (r.accesso.NessunRecord(r.rs)) {
            preso = pbCrea && crea();
        } else if (r.accesso.ContaRecord(r.rs) == 1) {
            if (r.stessoCodiceFiscale(doc.codiceFiscale))
                preso = true;
            else
                preso = pbCrea && crea();
        } else {
            const QVector<Candidato> candidati = r.candidati(doc.codiceFiscale);
            if (candidati.isEmpty()) {
                if (pbCrea) {
                    preso = crea();
                } else {
                    ctx.SenzaFornitore = NonAssegnato + QStringLiteral("più conti con partita IVA ")
                                         + doc.partitaIva + QStringLiteral(" e nessuno con codice fiscale ")
                                         + doc.codiceFiscale;
                }
            } else if (candidati.size() == 1) {
                r.accesso.VaiAPosizione(r.rs, candidati.first().posizione);
                preso = true;
            } else if (!scelta) {
                // Declined: the invoice keeps no supplier for now. The answer binds the header
                // row of `psRsTest`, so the dialog names that invoice.
                const FatturaNominata fattura =
                    pbModifica ? fatturaSalvata(ctx, pgAccesso, psRsTest) : documentoCaricato(ctx);
                if (const std::optional<int> indice = r.scegli(doc, fattura, candidati)) {
                    r.accesso.VaiAPosizione(r.rs, candidati.at(*indice).posizione);
                    preso = true;
                }
            } else if (!scelta->chiesta) {
                // Asked once the load has rolled back; the load comes here again with the answer.
                scelta->daChiedere = true;
                scelta->partitaIva = doc.partitaIva;
                scelta->codiceFiscale = doc.codiceFiscale;
                scelta->denominazione = doc.denominazione;
            } else {
                // The question found fewer than two and showed nothing; it is not asked twice.
                ctx.SenzaFornitore = NonAssegnato + QStringLiteral("i conti con partita IVA ") + doc.partitaIva
                    + QStringLiteral(" sono cambiati durante il caricamento e la scelta del fornitore non è "
                                     "stata mostrata");
            }
        }

        if (preso)
            prendiConto(ctx, r, pgAccesso, psRsTest, pbModifica);
    } catch (const std::exception& e) {
        mostraErrore(ctx, e);
    }
}

void ChiediSceltaFornitore(ContestoCaricamento& ctx, SceltaFornitore& scelta)
{
    scelta.daChiedere = false;
    scelta.chiesta = true;
    try {
        const DatiDocumento doc{scelta.partitaIva, scelta.codiceFiscale, scelta.denominazione};
        RicercaFornitore r(ctx);
        r.apri(doc.partitaIva, db::AccessoDati::Snapshot);
        const QVector<Candidato> candidati = r.candidati(doc.codiceFiscale);
        if (candidati.size() < 2)
            return;  // nothing shown: the match, in the load again, goes on as without a choice
        scelta.mostrata = true;
        const std::optional<int> indice = r.scegli(doc, documentoCaricato(ctx), candidati);
        if (!indice) {
            scelta.rinuncia = true;
            return;
        }
        const Candidato& c = candidati.at(*indice);
        scelta.gruppo = c.gruppo;
        scelta.mastro = c.mastro;
        scelta.conto = c.conto;
    } catch (const std::exception& e) {
        const vb::ErroreVb errore = vb::ErroreDaEccezione(e);
        scelta.errore = QStringLiteral("Errore(") + ug().NumeroInTesto(vb::Variant(errore.numero()))
            + QStringLiteral("): ") + SorgenteErrore::DescrizioneConSorgente(errore);
        ctx.MostraErrore(errore);
    }
}

} // namespace FornitoreXml
