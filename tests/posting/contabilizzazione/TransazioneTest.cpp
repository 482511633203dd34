#include "posting/supporto/FatturaProva.h"

#include "common/frmMsgCom.h"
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

TEST(Trasferimento, ALockedRegistrationStaysInTheHoldingTables)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    scriviFattura(a, Fattura{});
    a.esegui("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('T', 2017, 1, 'LUIGI', '0')");
    QString domanda;
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& f) {
            domanda = static_cast<frmMsgCom&>(f).LabMessaggio->Caption();
            testkit::premiPulsante(s("ComEsegui"), 1)(f);  // "Esci"
        });
        const auto e = ambiente.contabilizza();
        EXPECT_EQ(e.errori, s("\r\nErrore in contabilizzazione numero registrazione temp.: 1"));
        EXPECT_EQ(e.esito, EsitoContabilizzazione::Registrata);
    }
    EXPECT_EQ(domanda, s("Il Movimento 1 in uso da LUIGI"));
    EXPECT_EQ(a.conta(s("MovPnTesFatt")), 1);
    EXPECT_EQ(a.conta(s("MovPnTes")), 0);
    EXPECT_EQ(a.conta(s("LockGest"), s("Utente = 'LUIGI'")), 1);
    EXPECT_EQ(a.valore("Select Contabilizzato as v from FatXmlTest").toString(), s("S"));
    EXPECT_EQ(ambiente.seguiti->chiamate, (QStringList{s("Pagamenti"), s("Scadenze")}));
    EXPECT_EQ(ambiente.seguiti->annoPn, 2017);
    EXPECT_EQ(ambiente.seguiti->numRegPn, 0);

    // Retrying once LUIGI has let it go moves it.
    ContestoContabilizzazione ctx;
    ctx.miAnno = 2017;
    std::int16_t errori = 0, annoPn = 0;
    std::int32_t numRegPn = 0;
    QString dettaglio, messaggi;
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& f) {
            a.esegui("DELETE FROM LockGest");
            testkit::premiPulsante(s("ComEsegui"), 0)(f);  // "Riprova"
        });
        EXPECT_TRUE(ContFatPas::TrasferisciInPrimaNota(ctx, 1, errori, dettaglio, messaggi, annoPn, numRegPn));
    }
    EXPECT_EQ(messaggi, QString());
    EXPECT_EQ(numRegPn, 1);
    EXPECT_EQ(a.conta(s("MovPnTes")), 1);
    EXPECT_EQ(a.conta(s("LockGest")), 0);
}

TEST(Trasferimento, AFailingTransferKeepsThePostingAndTellsWhy)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    scriviFattura(a, Fattura{});
    for (const QString& sql : testkit::SqlTrigger(s("rifiuta"), s("INSERT"), s("MovPnDett"), {}, {}, s("no")))
        a.esegui(sql);
    const auto e = ambiente.contabilizza();
    EXPECT_EQ(e.esito, EsitoContabilizzazione::Registrata);
    EXPECT_TRUE(e.errori.startsWith(s("\r\nErrore  (ContabMovPn) Errore n°"))) << e.errori.toStdString();
    EXPECT_TRUE(e.errori.contains(s("\r\n in contabilizzazione numero registrazione temp.: 1\r\nDati in prima nota di "
                                    "appoggio\r\nErrore in contabilizzazione: (nr.1) (ContabMovPn) Errore n°")))
        << e.errori.toStdString();
    EXPECT_EQ(a.conta(s("LockGest")), 0);
    EXPECT_EQ(a.conta(s("MovPnTesFatt")), 1);
    EXPECT_EQ(a.conta(s("MovPnDettFatt")), 3);  // supplier, cost and VAT rows
    EXPECT_EQ(ambiente.seguiti->numRegPn, 0);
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
