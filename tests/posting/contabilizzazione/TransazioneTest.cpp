#include "posting/supporto/FatturaProva.h"

#include "common/frmMsgCom.h"
#include "platform/db/public/ErroriDb.h"
#include "posting_followups/SeguitiFatturePassive.h"
#include "support/FormsKit.h"

#include <functional>

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;

namespace {

// A connection whose named lock runs a test's action first.
class ConnessioneRegistra : public db::ConnessioneDb {
public:
    std::function<void(const QString&)> primaDelBlocco;
    void BloccaRisorsa(const QString& idDb, const QString& risorsa) override
    {
        if (primaDelBlocco)
            primaDelBlocco(risorsa);
        db::ConnessioneDb::BloccaRisorsa(idDb, risorsa);
    }
};

TEST(TuttoONiente, AFailureAnywhereInsideLeavesTheDatabaseAsItWas)
{
    struct Caso {
        const char* nome;
        const char* evento;
        const char* tabella;
        const char* condizione;
    };
    const Caso casi[] = {
        {"header insert", "INSERT", "MovPnTesFatt", ""},
        {"second detail row", "INSERT", "MovPnDettFatt", "NEW.RigReg = 3"},
        {"cassa row", "INSERT", "MovPnDettFatt", "NEW.GruppoPartita = '60' AND NEW.MastroPartita = '02'"},
        {"per-rate update", "UPDATE", "MovPnDettFatt", ""},
        {"posted mark", "UPDATE OF Contabilizzato", "FatXmlTest", ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        auto& a = ambiente.azienda;
        Fattura f;
        f.linee = {{"100"}, {"50", "10"}};
        f.riepilogo = {{"22", "31"}, {"10", "5"}};  // 22.00 + 8.80 computed: a correction of 0.20
        scriviFattura(a, f);
        a.esegui("UPDATE FatXmlTest SET GruppoCassaPrev = '60', MastroCassaPrev = '02', ContoCassaPrev = '0001'");
        datoGen(a, f, "DatiCassaPrevidenziale", 1, s("Iva, DGD_DCP_ImportoContributoCassa, DGD_DCP_TipoCassa"),
                s("'22', 40, 'TC22'"));
        for (const QString& sql : testkit::SqlTrigger(s("rifiuta"), s(c.evento), s(c.tabella), s(c.condizione), {},
                                                      s("rifiutato")))
            a.esegui(sql);
        const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
        const auto e = ambiente.contabilizza();
        EXPECT_TRUE(e.errori.startsWith(s("\r\nErrore("))) << e.errori.toStdString();
        EXPECT_EQ(e.errori.count(s("\r\n")), 1);
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
        EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
        EXPECT_FALSE(ambiente.seguiti->chiamate.contains(s("Scadenze")));
        EXPECT_EQ(db::Transazione::Livello(), 0);
    }
}

TEST(TuttoONiente, NoProtocolNoPostingAndPostedOnce)
{
    auto* registra = new ConnessioneRegistra;
    AmbientePosting ambiente{std::unique_ptr<db::ConnessioneDb>(registra)};
    auto& a = ambiente.azienda;
    scriviFattura(a, Fattura{});
    const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));

    registra->primaDelBlocco = [](const QString& r) {
        if (r.startsWith(s("LIBRIIVA|")))
            throw vb::ErroreVb(3260, s("bloccata"), s("prova"));
    };
    {
        testkit::RisposteModali risposte;
        risposte.form(testkit::premiPulsante(s("ComEsegui"), 1));  // "&No"
        const auto e = ambiente.contabilizza();
        EXPECT_EQ(e.errori, s("\r\nErrore nell'aggiornamento dei numeratori - Impossibile contabilizzare la fattura"));
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
    }
    EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);

    // Another station posts the invoice while we wait for its lock.
    registra->primaDelBlocco = [&](const QString& r) {
        if (r == s("FatXmlTest|2017|1"))
            a.esegui("UPDATE FatXmlTest SET Contabilizzato = 'S'");
    };
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.errori, s("\r\nFattura già contabilizzata"));
    EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
    EXPECT_EQ(a.valore("Select NumDoc as v from LibriIva where Anno = 2017 and TipoReg = 'A' and Pref = 'A'").toLong(), 0);
}

// After the rows, inside the same transaction: the transfers into the journal (the "T" lock, the
// journal's rows and balances, the holding rows' deletion), then the due dates (ScadenzeTest). A
// failure in any of them takes the whole posting back, protocol included, without asking anything.
TEST(TuttoONiente, AFailureAfterTheRowsTakesTheWholePostingBack)
{
    struct Caso {
        const char* nome;
        const char* inUso;     // the holding registration another user holds ("T" lock), or
        const char* evento;    // what fails on the table
        const char* tabella;
        const char* motivo;    // the errors' first lines
    };
    const Caso casi[] = {
        {"main registration in use", "1", nullptr, nullptr,
         "\r\nIl Movimento 1/2017 in uso da LUIGI"
         "\r\nIl blocco (LockGest: Tipo T, Anno 2017, NumReg 1) è di un altro programma o di una versione precedente di "
         "questo: se il documento non è in uso, l'amministratore lo cancella come spiega il README del programma "
         "nel capitolo \"Documenti in uso\"."
         "\r\nErrore in contabilizzazione numero registrazione temp.: 1"},
        {"withholding registration in use", "2", nullptr, nullptr,
         "\r\nIl Movimento 2/2017 in uso da LUIGI"
         "\r\nIl blocco (LockGest: Tipo T, Anno 2017, NumReg 2) è di un altro programma o di una versione precedente di "
         "questo: se il documento non è in uso, l'amministratore lo cancella come spiega il README del programma "
         "nel capitolo \"Documenti in uso\"."
         "\r\nErrore in contabilizzazione numero registrazione temp.: 2"},
        {"journal row", nullptr, "INSERT", "MovPnDett", "\r\nErrore  (ContabMovPn) Errore n°"},
        {"balance", nullptr, "INSERT", "PdcProg", "\r\nErrore  (ContabMovPn) Errore n°"},
        {"holding rows leaving", nullptr, "DELETE", "MovPnDettFatt", "\r\nErrore  (ContabMovPn) Errore n°"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        AmbienteContabilizzazione::Programma().ImpostaSeguiti(std::make_unique<SeguitiFatturePassive>());
        auto& a = ambiente.azienda;
        a.menu.ImpostaParametroPersonale(s("PN"), s("RitAccFornAutom"), s("2"));
        scriviFattura(a, Fattura{});
        a.esegui("UPDATE FatXmlTest SET DGD_DR_TipoRitenuta = 'RT01', DGD_DR_ImportoRitenuta = 20");
        a.esegui("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond, DataScadenzaPagamento, "
                 "ImportoPagamento) VALUES (2017, 1, 1, 1, '2017-02-28', 102)");
        if (c.inUso)
            a.esegui(s("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('T', 2017, %1, 'LUIGI', '0')")
                         .arg(s(c.inUso)));
        else
            for (const QString& sql : testkit::SqlTrigger(s("rifiuta"), s(c.evento), s(c.tabella), {}, {}, s("no")))
                a.esegui(sql);
        const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
        const auto e = [&] {
            testkit::RisposteModali nessunaDomanda;  // a question inside the transaction fails the test
            return ambiente.contabilizza();
        }();
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
        EXPECT_TRUE(e.errori.startsWith(s(c.motivo))) << e.errori.toStdString();
        EXPECT_TRUE(e.errori.endsWith(s("\r\nFattura non contabilizzata"))) << e.errori.toStdString();
        EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
        EXPECT_EQ(db::Transazione::Livello(), 0);
    }
}

// Inside the posting's transaction, a routine that would show a database error in the error box
// (the accounting year's kind of accounts, the VAT settlement of a late registration) hands it to
// the posting instead: no box, the whole posting rolled back, the error in the report. So does a
// server that ends the session there (the lost connection, on the server only).
TEST(TuttoONiente, AnErrorInsideThePostingIsItsRefusalNotABox)
{
    struct Caso {
        const char* nome;
        const char* tabella;     // read by the routine, renamed away (or, on the server, a view that ends the session)
        const char* ricezione;   // a reception date one month after the document: the VAT settlement is read
        bool persa = false;
    };
    const Caso casi[] = {
        {"accounting year", "TabEseCoge", nullptr},
        {"VAT settlement", "IvaRiep", "2017-02-05"},
        {"accounting year, lost connection", "TabEseCoge", nullptr, true},
    };
    for (const Caso& c : casi) {
        if (c.persa && !testkit::SuPostgres())
            continue;  // a connection is lost only on the server
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        auto& a = ambiente.azienda;
        Fattura f;
        f.dataRicSdi = c.ricezione;
        scriviConRata(a, 1, f);
        a.esegui(s("ALTER TABLE %1 RENAME TO Altrove").arg(s(c.tabella)));
        if (c.persa) {
            a.esegui("CREATE FUNCTION muori() RETURNS boolean LANGUAGE plpgsql AS "
                     "'BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN true; END'");
            a.esegui(s("CREATE VIEW %1 AS SELECT * FROM Altrove WHERE muori()").arg(s(c.tabella)));
        }
        const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
        const quint64 persePrima = db::ConnessioneDb::ConnessioniPerse();
        const auto e = [&] {
            testkit::RisposteModali nessunBox;  // a box shown fails the test
            return ambiente.contabilizza();
        }();
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Annullata);
        // The report's one line, in the user's words: no name of the program's code as its source.
        EXPECT_EQ(e.errori, c.persa ? s("\r\nErrore(3151): ") + db::errore::DescrizioneConnessionePersa()
                                    : s("\r\nErrore(3078): Il motore di database non trova la tabella."));
        EXPECT_EQ(db::ConnessioneDb::ConnessioniPerse() - persePrima, c.persa ? 1u : 0u);
        EXPECT_EQ(db::Transazione::Livello(), 0);
        EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
    }
}

TEST(Trasferimento, ARegistrationInUseIsPostedOnceFreed)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    scriviFattura(a, Fattura{});
    a.esegui("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('T', 2017, 1, 'LUIGI', '0')");
    {
        testkit::RisposteModali nessunaDomanda;
        EXPECT_EQ(ambiente.contabilizza().esito, EsitoContabilizzazione::Annullata);
    }
    EXPECT_EQ(ambiente.seguiti->chiamate, QStringList{s("Pagamenti")});
    a.esegui("DELETE FROM LockGest");
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.errori, QString());
    EXPECT_EQ(e.esito, EsitoContabilizzazione::Registrata);
    EXPECT_EQ(a.elenco("Select NumReg, NumProt from MovPnTes", ", "), s("1 1"));
    EXPECT_EQ(a.conta(s("MovPnTesFatt")) + a.conta(s("LockGest")), 0);
    // The due dates refer to the journal registration, written in the same transaction.
    EXPECT_EQ(ambiente.seguiti->annoPn, 2017);
    EXPECT_EQ(ambiente.seguiti->numRegPn, 1);
}

TEST(DataRegistrazione, ReceptionDateProtocolDateAndTheRegister)
{
    struct Caso {
        const char* nome;
        const char* dataRicSdi;
        const char* datReg;      // FatPassDataReg
        const char* ultimaData;  // the register's last protocol date, or nullptr
        const char* attese;      // DataReg|DataProt
    };
    const Caso casi[] = {
        {"no reception date", nullptr, "P", nullptr, "2017-01-18|2017-01-18"},
        {"no-date reception", "0100-01-01", "P", nullptr, "2017-01-18|2017-01-18"},
        {"reception with a time", "2017-01-25 18:12:00", "P", nullptr, "2017-01-25|2017-01-25"},
        {"register ahead: both move", "2017-01-25", "P", "2017-02-03", "2017-02-03|2017-02-03"},
        {"register ahead, reception kept", "2017-01-25", "r", "2017-02-03", "2017-01-25|2017-02-03"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AmbientePosting ambiente;
        auto& a = ambiente.azienda;
        a.menu.ImpostaParametroPersonale(s("Plimor"), s("FatPassDataReg"), s(c.datReg));
        if (c.ultimaData)
            a.esegui(s("UPDATE LibriIva SET DataUltDoc = '%1' WHERE Anno = 2017 AND TipoReg = 'A'").arg(s(c.ultimaData)));
        Fattura f;
        f.dataRicSdi = c.dataRicSdi;
        scriviFattura(a, f);
        const auto e = ambiente.contabilizza();
        ASSERT_EQ(e.errori, QString());
        EXPECT_EQ(a.valore("Select DataReg || '|' || DataProt as v from MovPnTes").toString(), s(c.attese));
    }
}

} // namespace
