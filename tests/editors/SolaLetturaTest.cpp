#include "ProvaEditori.h"

#include "common/ImportiIvaMonete.h"
#include "editors/frmFEPassDatiGen.h"
#include "editors/frmFEPassDett.h"
#include "editors/frmFEPassIva.h"
#include "editors/frmFEPassPagam.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/runtime/Costanti.h"
#include "support/ElencoSql.h"
#include "support/RispostaMessaggio.h"

#include <QPointer>
#include <functional>

using namespace provaeditori;

namespace {

// How an editor comes to be read only: the caller's level 0 (a posted invoice's VAT summary),
// "/RO" in the parameters (the card's own, handed on with its level 0), another station holding
// the invoice.
enum class Via { LivelloZero, ParametroRO, BloccoAltrui };

const char* nome(Via v)
{
    switch (v) {
    case Via::LivelloZero: return "livello 0";
    case Via::ParametroRO: return "/RO";
    case Via::BloccoAltrui: return "bloccata da MARIO";
    }
    return "";
}

class SolaLettura : public ProvaEditori {
protected:
    void SetUp() override
    {
        ProvaEditori::SetUp();
        for (int r : {1, 2})
            esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, Iva, AliquotaIVA, ImponibileImporto, "
                                  "EsigibilitaIVA) VALUES (2024, 7, %1, '22', 22, %2, 'I')")
                       .arg(r)
                       .arg(r * 100));
    }

    template <class T>
    T* apriSolaLettura(TipoEditore tipo, Via via)
    {
        if (via == Via::BloccoAltrui)
            esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 7, 'MARIO', '0')"));
        DatiEditore d = dati(via == Via::ParametroRO ? QStringLiteral("/RO") : QString());
        d.osFileXml = QStringLiteral("f7.xml");
        d.obAltreRit = true;  // the other data open on a group with a row
        // The row editors tell another station's lock on opening; the other data once asked to edit.
        const bool detto = via == Via::BloccoAltrui && tipo != TipoEditore::AltriDati;
        T* e = nullptr;
        testkit::messaggi(
            [&] {
            if (!ApriEditore(tipo, *chiamante, d, via == Via::BloccoAltrui ? 1 : 0))
                return;
            for (forms::Form* f : forms::Forms())
                if (auto* t = dynamic_cast<T*>(f))
                    e = t;
            if (e) {
                testkit::mostra(*e);
                testkit::eseguiEventi();
            }
            },
            detto ? std::initializer_list<int>{0} : std::initializer_list<int>{});
        return e;
    }

    // The invoice's stored rows, read on a connection of its own.
    QString archivio()
    {
        db::ConnessioneDb c;
        const QString id = c.ApriDatabase(nomeDitta);
        QString r;
        for (const char* sql :
             {"SELECT * FROM FatXmlTest ORDER BY 1, 2", "SELECT * FROM FatXmlDett ORDER BY 1, 2, 3",
              "SELECT * FROM FatXmlPag ORDER BY 1, 2, 3, 4", "SELECT * FROM FatXmlIva ORDER BY 1, 2, 3",
              "SELECT XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, ADG_TipoDato, ADG_RiferimentoTesto, "
              "ADG_RiferimentoNumero, ADG_RiferimentoData FROM FatXmlDatiGen ORDER BY 1, 2, 3, 4, 5"})
            r += testkit::ElencoSql(c, id, QString::fromLatin1(sql), QStringLiteral("\n")) + QStringLiteral("\n--\n");
        c.ChiudiDatabase(id);
        return r;
    }

    // Every question the engines ask answered Sì: whatever were asked would be saved.
    void rispondiSempreSi()
    {
        risposteMotore.clear();
        for (int i = 0; i < 50; ++i)
            risposteMotore << forms::vbYes;
    }
};

// A control the user tries to change, and the bound box it would write.
struct Tocco {
    const char* nome;
    int pagina;   // the tab to show first (0 none)
    int casella;  // the bound box that must not change (0: a grid cell)
    std::function<void(EditoreRighe&)> azione;
};

// The ways out of the row being shown, or of the editor.
struct Uscita {
    const char* nome;
    std::function<void(EditoreRighe&)> azione;
};

const std::vector<Uscita>& Uscite()
{
    static const std::vector<Uscita> u{
        {"un'altra riga", [](EditoreRighe& e) { testkit::clicCella(*e.dbgRiga, 1, 1); }},
        {"tasto PagGiù", [](EditoreRighe& e) { testkit::premi(e, forms::vbKeyPageDown); }},
        {"pulsante Fine", [](EditoreRighe& e) { testkit::clic(*e.tolVorten, QStringLiteral("Fine")); }},
        {"comando Salva", [](EditoreRighe& e) { e.ButtonComando(QStringLiteral("Salva")); }},
        {"pulsante Chiudi", [](EditoreRighe& e) { testkit::clic(*e.tolVorten, QStringLiteral("Chiudi")); }},
        {"box di chiusura", [](EditoreRighe& e) { testkit::boxDiChiusura(e); }},
    };
    return u;
}

// Each row editor opened read only each way, each kind of control tried, each way out: nothing
// changes on screen that could be stored, nothing is stored and no save is asked about.
TEST_F(SolaLettura, NessunaStradaScrive)
{
    using Dett = frmFEPassDett;
    const auto dett = [](EditoreRighe& e) -> Dett& { return static_cast<Dett&>(e); };
    const std::vector<Tocco> tocchiRighe{
        {"casella", 1, 80, [](EditoreRighe& e) { testkit::digita(e.txt(80), QStringLiteral("9")); }},
        {"spunta", 2, 390, [dett](EditoreRighe& e) { testkit::clic(dett(e).Che(390)); }},
        {"spunta da tastiera", 2, 390, [dett](EditoreRighe& e) { testkit::premi(dett(e).Che(390), forms::vbKeySpace); }},
        {"opzione", 2, 310, [dett](EditoreRighe& e) { testkit::clic(dett(e).OptTipoCessionePrestazione(1)); }},
        {"opzione, Canc", 2, 310,
         [dett](EditoreRighe& e) { testkit::premi(dett(e).OptTipoCessionePrestazione(0), forms::vbKeyDelete); }},
        {"opzione, tasto destro", 2, 310,
         [dett](EditoreRighe& e) { testkit::clic(dett(e).OptTipoCessionePrestazione(0), forms::vbRightButton); }},
        {"cella", 4, 0, [dett](EditoreRighe& e) {
             testkit::doppioClic(*dett(e).dbgAltriDati, 0, 6);
             testkit::digita(e, QStringLiteral("Z"));
         }},
    };
    const std::vector<Tocco> tocchiPagamenti{
        {"casella", 1, 30, [](EditoreRighe& e) { testkit::digita(e.txt(30), QStringLiteral("Z")); }},
        {"opzione", 0, 10,
         [](EditoreRighe& e) { testkit::clic(static_cast<frmFEPassPagam&>(e).OptCondizioniPagamento(0)); }},
    };
    const std::vector<Tocco> tocchiIva{
        {"casella", 1, 40, [](EditoreRighe& e) { testkit::digita(e.txt(40), QStringLiteral("9")); }},
        {"opzione", 1, 80, [](EditoreRighe& e) { testkit::clic(static_cast<frmFEPassIva&>(e).OptEsigibilitaIVA(2)); }},
    };
    const std::function<EditoreRighe*(Via)> aperture[] = {
        [this](Via v) -> EditoreRighe* { return apriSolaLettura<frmFEPassDett>(TipoEditore::Righe, v); },
        [this](Via v) -> EditoreRighe* { return apriSolaLettura<frmFEPassPagam>(TipoEditore::Pagamenti, v); },
        [this](Via v) -> EditoreRighe* { return apriSolaLettura<frmFEPassIva>(TipoEditore::RiepilogoIva, v); },
    };
    const std::vector<Tocco>* tocchi[] = {&tocchiRighe, &tocchiPagamenti, &tocchiIva};
    const char* editori[] = {"righe", "pagamenti", "riepilogo iva"};

    const QString prima = archivio();
    for (int ed = 0; ed < 3; ++ed) {
        for (Via via : {Via::LivelloZero, Via::ParametroRO, Via::BloccoAltrui}) {
            for (const Uscita& uscita : Uscite()) {
                SCOPED_TRACE(std::string(editori[ed]) + ", " + nome(via) + ", " + uscita.nome);
                QPointer<EditoreRighe> e = aperture[ed](via);
                ASSERT_TRUE(e);
                ASSERT_EQ(e->oiAbilRW, 0);
                rispondiSempreSi();
                messaggiMotore.clear();
                QStringList mostrati = testkit::messaggi([&] {
                    for (const Tocco& t : *tocchi[ed]) {
                        if (t.pagina > 0) {
                            testkit::clic(*e->TasPagine, t.pagina);
                            testkit::eseguiEventi();
                        }
                        const QString casella = t.casella ? e->txt(t.casella).Text() : QString();
                        t.azione(*e);
                        testkit::eseguiEventi();
                        if (t.casella)
                            EXPECT_EQ(e->txt(t.casella).Text(), casella) << t.nome;
                        else
                            EXPECT_FALSE(static_cast<frmFEPassDett&>(*e).dbgAltriDati->DataChanged()) << t.nome;
                    }
                    uscita.azione(*e);
                    testkit::eseguiEventi();
                    if (e && e->Caricata()) {
                        testkit::boxDiChiusura(*e);
                        testkit::eseguiEventi();
                    }
                }, {});
                EXPECT_TRUE(!e || !e->Caricata());
                mostrati << messaggiMotore;
                EXPECT_FALSE(mostrati.contains(motori::testi::SalvareModifiche())) << mostrati.join('|').toStdString();
                EXPECT_EQ(archivio(), prima);
                esegui(QStringLiteral("DELETE FROM LockGest"));
            }
        }
    }
}

// The other data opened read only: "Abilita variazione" gives no editing, a cell takes no typing,
// closing asks nothing and stores nothing.
TEST_F(SolaLettura, AltriDatiSenzaVariazione)
{
    esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, DGD_DR_TipoRitenuta, "
                          "DGD_DR_CausalePagamento) VALUES (2024, 7, 'DatiRitenuta', 0, 1, 'RT02', 'A')"));
    const QString prima = archivio();
    for (Via via : {Via::LivelloZero, Via::ParametroRO, Via::BloccoAltrui}) {
        SCOPED_TRACE(nome(via));
        QPointer<frmFEPassDatiGen> v = apriSolaLettura<frmFEPassDatiGen>(TipoEditore::AltriDati, via);
        ASSERT_TRUE(v);
        rispondiSempreSi();
        messaggiMotore.clear();
        QStringList mostrati = testkit::messaggi([&] {
            if (v->comAbilDisab->Enabled())
                testkit::clic(*v->comAbilDisab);  // another station's lock: told, no editing
            EXPECT_FALSE(v->dbgAltriDati->AllowUpdate());
            testkit::doppioClic(*v->dbgAltriDati, 0, 6);
            testkit::digita(*v, QStringLiteral("Z"));
            EXPECT_FALSE(v->dbgAltriDati->DataChanged());
            testkit::boxDiChiusura(*v);
            testkit::eseguiEventi();
        }, via == Via::BloccoAltrui ? std::initializer_list<int>{0} : std::initializer_list<int>{});
        EXPECT_TRUE(!v || !v->Caricata());
        mostrati << messaggiMotore;
        EXPECT_FALSE(mostrati.contains(motori::testi::SalvareModifiche())) << mostrati.join('|').toStdString();
        EXPECT_EQ(archivio(), prima);
        esegui(QStringLiteral("DELETE FROM LockGest"));
    }
}

// The engine's own save and delete, called past the toolbar on a read-only editor whose box was
// written by code, are refused at the engine's door: nothing is asked and nothing stored.
TEST_F(SolaLettura, LaPortaDelMotoreRifiuta)
{
    const QString prima = archivio();
    for (Via via : {Via::LivelloZero, Via::ParametroRO, Via::BloccoAltrui}) {
        SCOPED_TRACE(nome(via));
        QPointer<frmFEPassDett> e = apriSolaLettura<frmFEPassDett>(TipoEditore::Righe, via);
        ASSERT_TRUE(e);
        rispondiSempreSi();
        messaggiMotore.clear();
        e->txt(80).setText(QStringLiteral("9"));
        EXPECT_EQ(e->Motore()->SalvaModifiche(), motori::testi::SolaLettura());
        EXPECT_EQ(e->Motore()->EseguiComando(QStringLiteral("Salva")), motori::testi::SolaLettura());
        EXPECT_EQ(e->Motore()->EseguiComando(QStringLiteral("Cancella")), motori::testi::SolaLettura());
        EXPECT_EQ(messaggiMotore, QStringList(3, motori::testi::SolaLettura()));
        EXPECT_EQ(archivio(), prima);
        testkit::boxDiChiusura(*e);
        testkit::eseguiEventi();
        EXPECT_TRUE(!e || !e->Caricata());
        EXPECT_EQ(messaggiMotore.size(), 3) << "closing asks nothing";
        esegui(QStringLiteral("DELETE FROM LockGest"));
    }
    EXPECT_EQ(archivio(), prima);
}

// A lookup writes its choice into the box: on a read-only editor F2 to F4 open none (a modal
// window opening fails the test).
TEST_F(SolaLettura, NessunaRicercaInSolaLettura)
{
    QPointer<frmFEPassDett> e = apriSolaLettura<frmFEPassDett>(TipoEditore::Righe, Via::LivelloZero);
    ASSERT_TRUE(e);
    const QString prima = archivio();
    testkit::RisposteModali nessunaFinestra;
    for (const auto& [campo, tasto] : {std::pair{50, forms::vbKeyF2}, std::pair{70, forms::vbKeyF3}, std::pair{170, forms::vbKeyF4}}) {
        testkit::fuoco(e->txt(campo));
        const QString testo = e->txt(campo).Text();
        testkit::premi(e->txt(campo), tasto);
        testkit::eseguiEventi();
        EXPECT_EQ(e->txt(campo).Text(), testo) << campo;
    }
    testkit::boxDiChiusura(*e);
    testkit::eseguiEventi();
    EXPECT_EQ(archivio(), prima);
}

// The read-only mark follows the caption as the company gives it: after the company's name, as
// every form shows it, or, on a company with no name, after the title with nothing left hanging.
TEST_F(SolaLettura, TitoloConESenzaNomeDellaDitta)
{
    struct Rimetti {
        QString ditta = ImportiIvaMonete::ImpostazioniCorrenti().gsDescAzie;
        ~Rimetti() { ImportiIvaMonete::ImpostazioniCorrenti().gsDescAzie = ditta; }
    } rimetti;
    for (const auto& [ditta, atteso] :
         {std::pair{"Rossi S.r.l.", "Fatture Passive - Dati Righe di Dettaglio - Rossi S.r.l. (sola lettura)"},
          std::pair{"", "Fatture Passive - Dati Righe di Dettaglio (sola lettura)"},
          std::pair{" ", "Fatture Passive - Dati Righe di Dettaglio (sola lettura)"}}) {
        SCOPED_TRACE(ditta);
        ImportiIvaMonete::ImpostazioniCorrenti().gsDescAzie = QString::fromUtf8(ditta);
        QPointer<frmFEPassDett> e = apriSolaLettura<frmFEPassDett>(TipoEditore::Righe, Via::BloccoAltrui);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Caption(), QString::fromUtf8(atteso));
        testkit::boxDiChiusura(*e);
        testkit::eseguiEventi();
        esegui(QStringLiteral("DELETE FROM LockGest"));
    }
}

} // namespace
