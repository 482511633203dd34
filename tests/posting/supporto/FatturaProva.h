#pragma once

// Received invoices written with SQL from a compact description, and follow-ups that record
// what the posting hands them. Header only: the posting tests include it.

#include "accounting/UtilCont.h"
#include "accounting/supporto/AziendaDemo.h"
#include "posting/ContFatPas.h"
#include "posting/SeguitiContabilizzazione.h"

#include <utility>

namespace provaposting {

using provacont::s;

struct Linea {
    const char* prezzo;
    const char* iva = "22";
    const char* conto = "60-01-0001";  // "" = no counter-account
    const char* tipoRiga = nullptr;
    const char* omaggio = nullptr;
    int numIvaDoppia = 0;
    const char* imposta = nullptr;
    const char* aliquota = nullptr;
};

struct Riepilogo {
    const char* aliquota;
    const char* imposta;
    const char* esigibilita = "I";
};

struct Fattura {
    int anno = 2017;
    int numero = 1;
    const char* fornitore = "40-01-0001";  // "" = none
    const char* causale = "FA";
    const char* preProt = "A";
    const char* tipoDocumento = "TD01";
    const char* divisa = "EUR";
    const char* data = "2017-01-18";
    const char* dataRicSdi = nullptr;
    const char* numeroDoc = "123/A";
    const char* contabilizzato = "N";
    std::vector<Linea> linee = {{"100"}};
    std::vector<Riepilogo> riepilogo = {{"22", "22"}};
};

inline QString testo(const char* t) { return t ? s("'") + QString::fromUtf8(t).replace(u'\'', s("''")) + s("'") : s("NULL"); }

inline void scriviFattura(provacont::AziendaDemo& a, const Fattura& f)
{
    const QStringList conto = QString::fromUtf8(f.fornitore).split(u'-');
    const auto parte = [&](int i) { return conto.size() == 3 ? testo(conto[i].toUtf8().constData()) : s("NULL"); };
    a.esegui(s("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DataRicSdi, Contabilizzato, Causale, PreProt, "
               "GruppoFor, MastroFor, ContoFor, CP_DA_IdFiscaleIVA_IdCodice, DGD_TipoDocumento, DGD_Divisa, DGD_Data, "
               "DGD_Numero) VALUES (%1, %2, 'IT01234567890_%14.xml', %3, %4, %5, %6, %7, %8, %9, '01234567890', %10, "
               "%11, %12, %13)")
                 .arg(f.anno)
                 .arg(f.numero)
                 .arg(testo(f.dataRicSdi), testo(f.contabilizzato), testo(f.causale), testo(f.preProt), parte(0),
                      parte(1), parte(2), testo(f.tipoDocumento), testo(f.divisa))
                 .arg(testo(f.data), testo(f.numeroDoc))
                 .arg(f.numero, 5, 10, QLatin1Char('0')));
    int n = 0;
    for (const Linea& l : f.linee) {
        ++n;
        const QStringList c = QString::fromUtf8(l.conto).split(u'-');
        const auto cp = [&](int i) { return c.size() == 3 ? testo(c[i].toUtf8().constData()) : s("NULL"); };
        a.esegui(s("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, PrezzoTotale, Iva, GruppoCPartita, "
                   "MastroCPartita, ContoCPartita, TipoRiga, Omaggio, NumIvaDoppia, Imposta, AliquotaIVA) VALUES (%1, %2, "
                   "%3, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13)")
                     .arg(f.anno)
                     .arg(f.numero)
                     .arg(n)
                     .arg(s(l.prezzo), testo(l.iva), cp(0), cp(1), cp(2), testo(l.tipoRiga), testo(l.omaggio))
                     .arg(l.numIvaDoppia)
                     .arg(l.imposta ? s(l.imposta) : s("NULL"), l.aliquota ? s(l.aliquota) : s("NULL")));
    }
    n = 0;
    for (const Riepilogo& r : f.riepilogo) {
        ++n;
        a.esegui(s("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, AliquotaIVA, Imposta, EsigibilitaIVA) VALUES "
                   "(%1, %2, %3, %4, %5, %6)")
                     .arg(f.anno)
                     .arg(f.numero)
                     .arg(n)
                     .arg(s(r.aliquota), s(r.imposta), testo(r.esigibilita)));
    }
}

// Invoice `numero` as `modello` describes it, with one instalment of its whole amount due on
// 28/02/2017 (after the document date: it becomes a due date of the posting).
inline void scriviConRata(provacont::AziendaDemo& a, int numero, Fattura modello = {}, const char* importo = "122")
{
    modello.numero = numero;
    scriviFattura(a, modello);
    a.esegui(s("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, DataScadenzaPagamento, "
               "ImportoPagamento) VALUES (%1, %2, 1, 1, '2017-02-28', %3)")
                 .arg(modello.anno)
                 .arg(numero)
                 .arg(s(importo)));
}

// "FatXmlDatiGen" rows of one kind, columns given as "Col = value" pairs already in SQL.
inline void datoGen(provacont::AziendaDemo& a, const Fattura& f, const char* tipo, int ele, const QString& colonne,
                    const QString& valori)
{
    a.esegui(s("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, %1) VALUES (%2, %3, '%4', "
               "0, %5, %6)")
                 .arg(colonne)
                 .arg(f.anno)
                 .arg(f.numero)
                 .arg(s(tipo))
                 .arg(ele)
                 .arg(valori));
}

// The rows of a journal registration, one per line: "RigReg side G-M-C Importo Iva Imposta ND Forz CP".
inline QString righe(provacont::AziendaDemo& a, int numReg, const char* tabella = "MovPnDett")
{
    return a.elenco(s("Select RigReg, DareAvere, GruppoPartita || '-' || MastroPartita || '-' || ContoPartita as "
                      "Conto, Importo, Iva, coalesce(Imposta, 0) as Imposta, coalesce(ImpostaIndetr, 0) as "
                      "ImpostaIndetr, Forzatura, GruppoCPartita || '-' || MastroCPartita || '-' || ContoCPartita as "
                      "CPartita from %1 where NumReg = %2 order by RigReg")
                        .arg(s(tabella))
                        .arg(numReg),
                    " | ");
}

// The VAT rows of a registration: "RigaIva Iva Imponibile Imposta ImpostaND ImponibileND ImpVentilazione".
inline QString righeIva(provacont::AziendaDemo& a, int numReg, const char* tabella = "MovPnIva")
{
    return a.elenco(s("Select RigaIva, Iva, Imponibile, Imposta, ImpostaND, ImponibileND, ImpVentilazione from %1 "
                      "where NumReg = %2 order by RigaIva")
                        .arg(s(tabella))
                        .arg(numReg),
                    " | ");
}

// Debit minus credit of a registration's rows (0 when it balances).
inline vb::Currency sbilancio(provacont::AziendaDemo& a, int numReg, const char* tabella = "MovPnDett")
{
    return a.valore(s("Select sum(CASE WHEN DareAvere = 'D' THEN Importo ELSE -Importo END) as v from %1 where NumReg = %2")
                        .arg(s(tabella))
                        .arg(numReg))
        .toCurrency();
}

// What the purchase VAT register (2017, prefix "A") and the posted invoices hold: empty when its
// protocols run from 1 to its counter without a gap, one for each posted invoice, and every posted
// invoice has its registration in the journal, with its due dates, and nothing left in the holding
// journal; else what is wrong. For invoices each with a dated instalment.
inline QString registroSenzaSalti(provacont::AziendaDemo& a)
{
    QStringList difetti;
    const long fatture = a.conta(s("FatXmlTest"), s("Contabilizzato = 'S'"));
    QStringList attesi;
    for (long n = 1; n <= fatture; ++n)
        attesi << QString::number(n);
    const QString protocolli = a.elenco("Select distinct NumProt from MovPnTes order by NumProt", " ");
    if (protocolli != attesi.join(u' '))
        difetti << s("protocolli %1 per %2 fatture contabilizzate").arg(protocolli).arg(fatture);
    const long contatore =
        a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toLong();
    if (contatore != fatture)
        difetti << s("ultimo protocollo del registro %1").arg(contatore);
    const QString senzaScadenze =
        a.elenco("Select XmlNumRif from FatXmlTest where Contabilizzato = 'S' and not exists (Select 1 from MovPnTes "
                 "inner join Scadenze on Scadenze.AnnoReg = MovPnTes.Anno and Scadenze.NumReg = MovPnTes.NumReg where "
                 "MovPnTes.XmlAnno = FatXmlTest.XmlAnno and MovPnTes.XmlNumRif = FatXmlTest.XmlNumRif) order by 1",
                 " ");
    if (!senzaScadenze.isEmpty())
        difetti << s("contabilizzate senza scadenze: ") + senzaScadenze;
    const QString tenute = a.elenco("Select XmlNumRif from MovPnTesFatt order by 1", " ");
    if (!tenute.isEmpty())
        difetti << s("in prima nota di appoggio: ") + tenute;
    return difetti.join(s("; "));
}

// A journal registration put back into the holding journal under the holding number `appoggio`
// (its own when 0), its balances taken off: what an older version's posting left when it stopped
// between its commit and the registration's transfer (its due dates it wrote all the same, unless
// the connection was lost).
inline void riportaInAppoggio(provacont::AziendaDemo& a, int numReg, int appoggio = 0)
{
    for (const char* t : {"Tes", "Dett", "Iva"}) {
        a.esegui(s("INSERT INTO MovPn%1Fatt SELECT * FROM MovPn%1 WHERE Anno = 2017 AND NumReg = %2").arg(s(t)).arg(numReg));
        if (appoggio > 0)
            a.esegui(s("UPDATE MovPn%1Fatt SET NumReg = %2 WHERE Anno = 2017 AND NumReg = %3").arg(s(t)).arg(appoggio).arg(numReg));
    }
    long numero = 0;
    QString testo;
    ASSERT_TRUE(UtilCont::CancellaRegistrazione(2017, numReg, numero, testo, false, true, s("N"))) << testo.toStdString();
}

// Another station of the company, LUCIA on POSTAZIONE2, holding invoices as an editor of hers would:
// a lock row of a session that lives (on the server a connection of her own, opened before any
// trigger: a new session refuses one; on a file a program of this machine in a container of its
// own) or of one that has ended (which holds nothing); taking an invoice from this program (the
// statements of her take, for a process of hers); or taking an invoice at the moment this
// program's take inserts its row ("alla presa": a trigger makes the row hers, so that the take
// answers taken and only the check made as the write goes finds her). Her trigger goes with this.
class AltraPostazione {
public:
    explicit AltraPostazione(provacont::AziendaDemo& a) : a_(a)
    {
        if (testkit::SuPostgres())
            idAltra_ = altra_.ApriDatabase(a.percorso);
    }
    ~AltraPostazione()
    {
        lasciaLaPresa();
        if (!idAltra_.isEmpty())
            altra_.ChiudiDatabase(idAltra_);
    }
    AltraPostazione(const AltraPostazione&) = delete;
    AltraPostazione& operator=(const AltraPostazione&) = delete;

    // How a refusal names her for invoice numero/anno.
    static QString InUso(int anno, int numero)
    {
        return s("La fattura %1/%2 è in uso da LUCIA sul terminale POSTAZIONE2").arg(numero).arg(anno);
    }

    // Her session's mark: one that lives, or one that has ended.
    QString sessione(bool viva)
    {
        if (testkit::SuPostgres()) {
            if (viva)
                return altra_.ContrassegnoSessione(idAltra_);
            db::ConnessioneDb chiusa;
            const QString id = chiusa.ApriDatabase(a_.percorso);
            const QString contrassegno = chiusa.ContrassegnoSessione(id);
            chiusa.ChiudiDatabase(id);
            EXPECT_TRUE(testkit::attendiFinche([&] { return a_.conn().SessioneFinita(a_.id(), contrassegno); }));
            return contrassegno;
        }
        QStringList campi = a_.conn().ContrassegnoSessione(a_.id()).split(u' ');
        if (campi.size() > 2)
            campi[viva ? 1 : 2] = viva ? s("altro-contenitore") : s("00000000-0000-0000-0000-000000000000");
        return campi.join(u' ');
    }

    // Her lock row on the invoice, of a session that lives or has ended.
    void tiene(int anno, int numero, bool viva = true)
    {
        a_.esegui(s("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) VALUES ('FX', %1, "
                    "%2, 'LUCIA', '0', '%3', 'POSTAZIONE2')")
                      .arg(anno)
                      .arg(numero)
                      .arg(sessione(viva)));
    }

    // The statements by which she takes an invoice this program holds (its row deleted, as an
    // administrator frees it, and hers written), for a process of her own to run.
    QString presa(int anno, int numero)
    {
        return s("DELETE FROM LockGest WHERE Tipo = 'FX' AND Anno = %1 AND NumReg = %2; INSERT INTO LockGest (Tipo, "
                 "Anno, NumReg, Utente, Stato, Sessione, Postazione) VALUES ('FX', %1, %2, 'LUCIA', '0', '%3', "
                 "'POSTAZIONE2');")
            .arg(anno)
            .arg(numero)
            .arg(sessione(true));
    }

    // She takes the invoice the moment this program's take inserts its row, until lasciaLaPresa.
    void prendeAllaPresa(int anno, int numero)
    {
        const QString presa = s("UPDATE LockGest SET Utente = 'LUCIA', Sessione = '%1', Postazione = 'POSTAZIONE2' WHERE "
                                "Tipo = NEW.Tipo AND Anno = NEW.Anno AND NumReg = NEW.NumReg AND NEW.Tipo = 'FX' AND "
                                "NEW.Anno = %2 AND NEW.NumReg = %3")
                                  .arg(sessione(true))
                                  .arg(anno)
                                  .arg(numero);
        if (testkit::SuPostgres()) {
            a_.esegui(s("CREATE FUNCTION PresaDaLucia_f() RETURNS trigger LANGUAGE plpgsql AS '%1'")
                          .arg(s("BEGIN %1; RETURN NULL; END").arg(presa).replace(u'\'', s("''"))));
            a_.esegui("CREATE TRIGGER PresaDaLucia AFTER INSERT ON LockGest FOR EACH ROW WHEN (NEW.Utente <> 'LUCIA') "
                      "EXECUTE FUNCTION PresaDaLucia_f()");
        } else {
            a_.esegui(s("CREATE TRIGGER PresaDaLucia AFTER INSERT ON LockGest WHEN NEW.Utente <> 'LUCIA' BEGIN %1; END")
                          .arg(presa));
        }
        presaAttiva_ = true;
    }
    void lasciaLaPresa()
    {
        if (!std::exchange(presaAttiva_, false))
            return;
        a_.esegui(testkit::SqlEliminaTrigger(s("PresaDaLucia"), s("LockGest")));
        if (testkit::SuPostgres())
            a_.esegui("DROP FUNCTION PresaDaLucia_f()");
    }

private:
    provacont::AziendaDemo& a_;
    db::ConnessioneDb altra_;
    QString idAltra_;
    bool presaAttiva_ = false;
};

// Follow-ups that record their calls and do what the test says.
class SeguitiRegistra : public SeguitiContabilizzazione {
public:
    QStringList chiamate;
    std::int16_t annoPn = -1;
    std::int32_t numRegPn = -1;
    bool reverseCharge = true;
    bool pagamenti = true;

    bool CreaRegistrazioniReverseCharge(ContestoContabilizzazione&, QString& psErrori, QString&) override
    {
        chiamate << s("ReverseCharge");
        if (!reverseCharge)
            psErrori += s("\r\nReverse charge non scritto");
        return reverseCharge;
    }
    bool CreaPagamentiAutomatici(ContestoContabilizzazione&, QString& psErrori) override
    {
        chiamate << s("Pagamenti");
        if (!pagamenti)
            psErrori += s("\r\nPagamento non scritto");
        return pagamenti;
    }
    bool CreaScadenze(ContestoContabilizzazione& ctx, QString&) override
    {
        chiamate << s("Scadenze");
        annoPn = ctx.miAnnoPn;
        numRegPn = ctx.mlNumRegPn;
        return true;
    }
};

// The demo company with recording follow-ups installed.
class AmbientePosting {
public:
    explicit AmbientePosting(std::unique_ptr<db::ConnessioneDb> connessione = {}, const QString& esistente = {})
        : azienda(std::move(connessione), esistente)
    {
        auto registra = std::make_unique<SeguitiRegistra>();
        seguiti = registra.get();
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::move(registra));
    }
    ~AmbientePosting() { AmbienteContabilizzazione::Programma().ImpostaSeguiti(nullptr); }

    struct Esito {
        QString errori, avvisi, riferimento = s("rif");
        ContFatPas::EsitoContabilizzazione esito{};
    };
    Esito contabilizza(int anno = 2017, int numero = 1, bool creaFornitore = false)
    {
        Esito e;
        ContFatPas::ContabilizzaFattura(std::int16_t(anno), numero, e.errori, e.avvisi, QString(), QString(), QString(),
                                        e.riferimento, creaFornitore, &e.esito);
        return e;
    }

    provacont::AziendaDemo azienda;
    SeguitiRegistra* seguiti = nullptr;
};

} // namespace provaposting
