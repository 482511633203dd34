#include "ProvaEditori.h"

#include "common/BloccoFattura.h"
#include "import/CaricaXml.h"
#include "platform/forms/Costanti.h"

#include <QFile>

using namespace provaeditori;

namespace {

class Righe : public ProvaEditori {
protected:
    // The next line, from a field (on the grid the arrow keys are the grid's).
    void successiva(frmFEPassDett& e)
    {
        testkit::fuoco(e.txt(20));
        e.ButtonComando(QStringLiteral("Successiva"));
        testkit::eseguiEventi();
    }
};

TEST_F(Righe, GrigliaInOrdineConContropartitaEPrimoTic)
{
    esegui(QStringLiteral("UPDATE FatXmlDett SET XmlRigDet = XmlRigDet + 10 WHERE XmlRigDet = 1"));  // line 1 last
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(chiamante->Enabled());
    EXPECT_TRUE(e->Caption().contains(QStringLiteral("Fatture Passive - Dati Righe di Dettaglio")));
    db::RecordsetModel* rs = e->DatRiga->Recordset();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(e->txt(5).Text(), QStringLiteral("2"));
    EXPECT_EQ(e->txt(800).Text(), QStringLiteral("7"));
    EXPECT_EQ(e->lab(830).Caption(), QStringLiteral("Cartoleria Rossi"));
    // Line 2 has no counter-account: the grid shows "--", never Null.
    EXPECT_EQ(e->dbgRiga->Columns(QStringLiteral("ControPartita")).Text(), QStringLiteral("--"));
    EXPECT_EQ(e->dbgRiga->Columns(QStringLiteral("UnitaMisura")).Caption(), QStringLiteral("UM"));
    EXPECT_EQ(e->dbgRiga->Columns(QStringLiteral("SpesaIncasso")).Caption(), QStringLiteral("SI"));
    for (const char* c : {"GruppoCPartita", "MastroCPartita", "ContoCPartita", "NumIvaDoppia"})
        EXPECT_FALSE(e->dbgRiga->Columns(QString::fromLatin1(c)).Visible()) << c;
    for (const char* k : {"Nuovo", "Cancella", "Duplica"})
        EXPECT_FALSE(e->tolVorten->Buttons(QString::fromLatin1(k)).Visible()) << k;
    EXPECT_TRUE(e->tolVorten->Buttons(QStringLiteral("Salva")).Visible());
    // Their Alt keys do nothing either.
    testkit::premi(*e, 'N', forms::vbAltMask);
    EXPECT_EQ(e->Motore()->LeggiStato(), 1);
    // Next line: the composite counter-account in its box.
    successiva(*e);
    EXPECT_EQ(e->txt(5).Text(), QStringLiteral("3"));
    EXPECT_EQ(e->txt(70).Text(), QStringLiteral("60-02-0003"));
    testkit::fotografa(*e, QStringLiteral("frmFEPassDett.png"));
}

TEST_F(Righe, QuantitaSalvataELeAltreColonneIntatte)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    const auto prima = valore(QStringLiteral("Select Descrizione || '|' || PrezzoUnitario || '|' || GruppoCPartita || "
                                             "MastroCPartita || ContoCPartita || '|' || KitPadreFiglio as v from FatXmlDett "
                                             "where XmlRigDet = 1"))
                           .toString();
    testkit::fuoco(e->txt(80));
    testkit::digita(e->txt(80), QStringLiteral("4"));
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_DOUBLE_EQ(valore(QStringLiteral("Select Quantita as v from FatXmlDett where XmlRigDet = 1")).toDouble(), 4);
    EXPECT_EQ(valore(QStringLiteral("Select Descrizione || '|' || PrezzoUnitario || '|' || GruppoCPartita || "
                                    "MastroCPartita || ContoCPartita || '|' || KitPadreFiglio as v from FatXmlDett "
                                    "where XmlRigDet = 1"))
                  .toString(),
              prima);
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
}

// The import keeps four decimals: a line whose stored price and quantity have more decimals than
// the company shows can still be saved, and only what the user changed is read back.
TEST_F(Righe, StoredDecimalsNeverBlockASave)
{
    esegui(QStringLiteral("UPDATE FatXmlDett SET PrezzoUnitario = 1.2346, Quantita = 2.125 WHERE XmlRigDet = 1"));
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->txt(110).Text(), QStringLiteral("1,2346"));
    EXPECT_EQ(e->txt(80).Text(), QStringLiteral("2,125"));
    testkit::fotografa(*e, QStringLiteral("frmFEPassDett-decimali.png"));
    testkit::fuoco(e->txt(60));
    testkit::digita(e->txt(60), QStringLiteral("Nuova descrizione"));
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
    EXPECT_EQ(valore(QStringLiteral("Select Descrizione || '|' || PrezzoUnitario || '|' || Quantita as v from FatXmlDett "
                                    "where XmlRigDet = 1"))
                  .toString(),
              QStringLiteral("Nuova descrizione|1.2346|2.125"));

    // A price typed with the stored decimals is taken; one the box cannot read names its caption.
    testkit::fuoco(e->txt(110));
    testkit::digita(e->txt(110), QStringLiteral("3,4567"));
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
    EXPECT_EQ(valore(QStringLiteral("Select PrezzoUnitario as v from FatXmlDett where XmlRigDet = 1")).toCurrency(),
              vb::Currency::fromRaw(34567));
    testkit::fuoco(e->txt(110));
    testkit::digita(e->txt(110), QStringLiteral("3,45678"));
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(messaggiMotore.join('|'), QStringLiteral("Valore non valido: Prezzo unitario"));
}

// The article's purchase account fills the counter-account without the dash warning.
TEST_F(Righe, AnArticlesAccountIsTakenWithoutTheDashWarning)
{
    esegui(QStringLiteral("INSERT INTO Articoli (Articolo, Descrizione, GruppoMerAcq, MastroMerAcq, ContoMerAcq) VALUES "
                          "('PENNA', 'Penna', '60', '01', '0001')"));
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    testkit::fuoco(e->txt(50));
    testkit::digita(e->txt(50), QStringLiteral("PENNA"));
    testkit::fuoco(e->txt(60));
    EXPECT_EQ(e->txt(70).Text(), QStringLiteral("60-01-0001"));
    EXPECT_NE(e->Messaggio(), QStringLiteral("Non usare - nel campo conto"));
    EXPECT_NE(e->txt(70).BackColor(), 255);
}

struct CasoPosizione {
    std::int32_t posizione;
    const char* riga;
};

class Posizione : public ProvaEditori, public ::testing::WithParamInterface<CasoPosizione> {};

TEST_P(Posizione, PrimaVisualizzazioneSullaRigaDelChiamante)
{
    chiamante->posDett = GetParam().posizione;
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->txt(5).Text(), QString::fromLatin1(GetParam().riga));
}

INSTANTIATE_TEST_SUITE_P(Righe, Posizione,
                         ::testing::Values(CasoPosizione{-1, "1"}, CasoPosizione{1, "2"}, CasoPosizione{9, "3"}));

// The coded columns and their options and check boxes, both ways.
TEST_F(Righe, SpecchiDeiCodici)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    // Line 1: SC, SI, S/N/N, P.
    EXPECT_TRUE(e->OptTipoCessionePrestazione(0).Value());
    EXPECT_EQ(e->Che(390).Value(), 1);
    EXPECT_EQ(e->Che(510).Value(), 1);
    EXPECT_EQ(e->Che(520).Value(), 0);
    EXPECT_TRUE(e->OptKitPadreFiglio(0).Value());
    // Line 2: "mg" in the wrong group's box clears the group; "X" clears the kit group.
    successiva(*e);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(e->OptTipoCessionePrestazione(i).Value()) << i;
    EXPECT_EQ(e->Che(390).Value(), 0);
    EXPECT_EQ(e->Che(520).Value(), 1);
    EXPECT_FALSE(e->OptKitPadreFiglio(0).Value());
    EXPECT_FALSE(e->OptKitPadreFiglio(1).Value());
    // Line 3: lower case "f" selects "Figlio".
    successiva(*e);
    EXPECT_TRUE(e->OptKitPadreFiglio(1).Value());

    // Screen to code, page by page.
    const struct {
        int pagina;
        int casella;
        std::function<void()> azione;
        const char* codice;
    } casi[] = {
        {2, 310, [&] { testkit::clic(e->OptTipoCessionePrestazione(3)); }, "AC"},
        {2, 330, [&] { testkit::clic(e->OptSM_Tipo(1)); }, "MG"},
        {2, 310, [&] { testkit::clic(e->OptTipoCessionePrestazione(1)); }, "PR"},
        {2, 390, [&] { e->Che(390).setValue(1); }, "SI"},
        {2, 390, [&] { e->Che(390).setValue(0); }, ""},
        // Delete or the right button clears the group and its code box.
        {2, 310, [&] { testkit::premi(e->OptTipoCessionePrestazione(3), forms::vbKeyDelete); }, ""},
        {3, 540, [&] { testkit::clic(e->OptKitPadreFiglio(0)); }, "P"},
        {3, 530, [&] { e->Che(530).setValue(0); }, "N"},
        {3, 530, [&] { e->Che(530).setValue(1); }, "S"},
        {3, 540, [&] { testkit::clic(e->OptKitPadreFiglio(0), forms::vbRightButton); }, ""},
    };
    for (const auto& c : casi) {
        e->TasPagine->Tabs(c.pagina).setSelected(true);
        testkit::eseguiEventi();
        c.azione();
        testkit::eseguiEventi();
        EXPECT_EQ(e->txt(c.casella).Text(), QString::fromLatin1(c.codice)) << c.casella;
    }
    EXPECT_FALSE(e->OptTipoCessionePrestazione(3).Value());
    EXPECT_FALSE(e->OptKitPadreFiglio(0).Value());
}

TEST_F(Righe, ContoConTrattinoEDateNelPannello)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    testkit::fuoco(e->txt(70));
    EXPECT_EQ(e->txt(70).Text(), QStringLiteral("60010001")) << "edit form of the code";
    testkit::digita(e->txt(70), QStringLiteral("60-01"));
    testkit::fuoco(e->txt(90));
    EXPECT_EQ(e->txt(70).BackColor(), 255);
    EXPECT_EQ(e->Messaggio(), QStringLiteral("Non usare - nel campo conto"));

    e->TasPagine->Tabs(2).setSelected(true);
    testkit::eseguiEventi();
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        testkit::fuoco(e->txt(370));
        testkit::digita(e->txt(370), QStringLiteral("31/02/2024"));
        testkit::fuoco(e->txt(380));
        EXPECT_EQ(risposte.testi(), QStringList());
    }
    EXPECT_EQ(e->txt(370).BackColor(), 255);
    EXPECT_FALSE(e->Messaggio().isEmpty());
    testkit::fotografa(*e, QStringLiteral("frmFEPassDett-2.png"));
}

TEST_F(Righe, PaginaQuattroSoloLeRigheDellaLinea)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    testkit::premi(*e, '4', forms::vbAltMask);
    testkit::eseguiEventi();
    ASSERT_TRUE(e->dbgAltriDati->Visible());
    ASSERT_NE(e->DatRigaAltri->Recordset(), nullptr);
    EXPECT_EQ(e->DatRigaAltri->Recordset()->RecordCount(), 1);
    EXPECT_EQ(e->dbgAltriDati->Columns(4).Caption(), QStringLiteral("Progr."));
    EXPECT_FALSE(e->dbgAltriDati->Columns(0).Visible());
    // A row change hides it; with page 4 selected it is filled again for the new line.
    e->ButtonComando(QStringLiteral("Fine"));
    testkit::eseguiEventi();
    ASSERT_TRUE(e->dbgAltriDati->Visible());
    EXPECT_EQ(e->DatRigaAltri->Recordset()->RecordCount(), 2);
    EXPECT_TRUE(e->dbgAltriDati->AllowUpdate());
    EXPECT_TRUE(e->dbgAltriDati->Columns(4).Locked());
    testkit::fotografa(*e, QStringLiteral("frmFEPassDett-4.png"));
}

TEST_F(Righe, ChiusuraRichiamaUnaVoltaERilasciaIlBlocco)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(righeBlocco(), 1);
    EXPECT_TRUE(BloccoFattura::Detenuto(2024, 7));
    // A typed value reaches the engine before the close: the engine asks to save (No here).
    testkit::fuoco(e->txt(80));
    testkit::digita(e->txt(80), QStringLiteral("9"));
    e->ButtonComando(QStringLiteral("Chiudi"));
    testkit::eseguiEventi();
    EXPECT_EQ(messaggiMotore.size(), 1);
    EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("Dettaglio")});
    EXPECT_TRUE(chiamante->Enabled());
    EXPECT_EQ(righeBlocco(), 0);
    EXPECT_FALSE(BloccoFattura::Detenuto(2024, 7));
}

TEST_F(Righe, BloccoDiUnAltroUtenteSolaLettura)
{
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 7, 'MARIO', '0')"));
    QStringList testi;
    frmFEPassDett* e = nullptr;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        e = apriRighe();
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(testi, QStringList{QStringLiteral("La fattura 7/2024 è in uso da MARIO\r\nAperta in sola lettura")});
    EXPECT_TRUE(e->Caption().endsWith(QStringLiteral(" (sola lettura)")));
    EXPECT_EQ(e->oiAbilRW, 0);
    testkit::fuoco(e->txt(80));
    testkit::digita(e->txt(80), QStringLiteral("9"));
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_DOUBLE_EQ(valore(QStringLiteral("Select Quantita as v from FatXmlDett where XmlRigDet = 1")).toDouble(), 2);
    e->Unload();
    testkit::eseguiEventi();
    EXPECT_EQ(conta(QStringLiteral("LockGest"), QStringLiteral("Utente = 'MARIO'")), 1) << "another's row is never touched";
}

TEST_F(Righe, SolaLetturaDaParametroNonBlocca)
{
    frmFEPassDett* e = apriRighe(0, QStringLiteral("/ro"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(righeBlocco(), 0);
    e->Unload();
    EXPECT_EQ(chiamante->richiami.size(), 1);
}

TEST_F(Righe, CaricamentoFallitoLasciaIlChiamanteAbilitato)
{
    esegui(QStringLiteral("ALTER TABLE FatXmlDett RENAME TO FatXmlDettVecchia"));
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        EXPECT_FALSE(ApriEditore(TipoEditore::Righe, *chiamante, dati(), 1));
    }
    EXPECT_EQ(testi.size(), 1);
    EXPECT_TRUE(chiamante->Enabled());
    EXPECT_TRUE(chiamante->richiami.isEmpty());
    testkit::eseguiEventi();
    for (forms::Form* f : forms::Forms())
        EXPECT_EQ(dynamic_cast<frmFEPassDett*>(f), nullptr);
    EXPECT_EQ(righeBlocco(), 0);
}

TEST_F(Righe, BloccoContatoNelloStessoProgramma)
{
    ASSERT_EQ(BloccoFattura::Prendi(2024, 7).esito, BloccoFattura::Esito::Preso);
    ASSERT_EQ(BloccoFattura::Prendi(2024, 7).esito, BloccoFattura::Esito::Preso);
    EXPECT_EQ(righeBlocco(), 1);
    BloccoFattura::Rilascia(2024, 7);
    EXPECT_EQ(righeBlocco(), 1);
    BloccoFattura::Rilascia(2024, 7);
    EXPECT_EQ(righeBlocco(), 0);
    // The same user code in another program is a conflict all the same.
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 8, '%1', '0')")
               .arg(menu.CodiceUtente()));
    const auto r = BloccoFattura::Prendi(2024, 8);
    EXPECT_EQ(r.esito, BloccoFattura::Esito::Occupato);
    EXPECT_FALSE(BloccoFattura::Detenuto(2024, 8));
}

} // namespace

namespace {

using provaeditori::ProvaEditori;

class Chiudi : public ProvaEditori {};

TEST_F(Chiudi, RifiutoTieneApertoSenzaRichiamo)
{
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    QPointer<frmFEPassDett> vivo(e);
    testkit::fuoco(e->txt(80));
    testkit::digita(e->txt(80), QStringLiteral("9"));
    risposteMotore = {forms::vbCancel};
    e->Unload();
    testkit::eseguiEventi();
    ASSERT_TRUE(vivo);
    EXPECT_TRUE(chiamante->richiami.isEmpty());
    EXPECT_FALSE(chiamante->Enabled());
    EXPECT_EQ(righeBlocco(), 1);
    // Accepted now, without saving: one callback, the lock gone, nothing written.
    e->Unload();
    testkit::eseguiEventi();
    EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("Dettaglio")});
    EXPECT_EQ(righeBlocco(), 0);
    EXPECT_DOUBLE_EQ(valore(QStringLiteral("Select Quantita as v from FatXmlDett where XmlRigDet = 1")).toDouble(), 2);
}

struct CasoRicerca {
    int campo;
    int tasto;
    int shift;
    bool apre;
};

class Ricerche : public ProvaEditori, public ::testing::WithParamInterface<CasoRicerca> {};

TEST_P(Ricerche, SoloF2F4SenzaModificatoriNeiQuattroCampi)
{
    const CasoRicerca& c = GetParam();
    frmFEPassDett* e = apriRighe();
    ASSERT_NE(e, nullptr);
    testkit::fuoco(e->txt(c.campo));
    testkit::RisposteModali risposte;
    int aperte = 0;
    if (c.apre)
        risposte.form([&aperte](forms::Form& f) {
            ++aperte;
            testkit::premi(f, forms::vbKeyEscape);
            f.Unload();
        });
    int tasto = c.tasto;
    e->txt_KeyUp(c.campo, tasto, c.shift);
    testkit::eseguiEventi();
    EXPECT_EQ(aperte, c.apre ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Righe, Ricerche,
                         ::testing::Values(CasoRicerca{50, forms::vbKeyF2, 0, true}, CasoRicerca{70, forms::vbKeyF3, 0, true},
                                           CasoRicerca{170, forms::vbKeyF4, 0, true}, CasoRicerca{180, forms::vbKeyF2, 0, true},
                                           CasoRicerca{50, forms::vbKeyF2, forms::vbShiftMask, false},
                                           CasoRicerca{170, forms::vbKeyF2, forms::vbCtrlMask, false},
                                           CasoRicerca{180, forms::vbKeyF3, forms::vbAltMask, false},
                                           CasoRicerca{50, forms::vbKeyF5, 0, false}, CasoRicerca{90, forms::vbKeyF2, 0, false}));

} // namespace


namespace {

// The demo's invoice, loaded through the import: its lines and its line's other data.
TEST_F(Righe, FatturaDemoCaricataEMostrata)
{
    const QString xml = cartella.file(QStringLiteral("IT01234567890_FPR90.xml"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/schema/demo/IT01234567890_FPR90.xml"), xml));
    menu.ImpostaParametro(QStringLiteral("CauCon.GruppoAcq"), QStringLiteral("60"));
    menu.ImpostaParametro(QStringLiteral("CauCon.MastroAcq"), QStringLiteral("01"));
    menu.ImpostaParametro(QStringLiteral("CauCon.ContoAcq"), QStringLiteral("0001"));
    QString messaggio, partitaIva;
    std::int32_t numero = 0;
    ASSERT_TRUE(CaricaXml::CaricaFileXml(xml, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false,
                                         QStringLiteral("40"), QStringLiteral("01"), true, partitaIva, numero))
        << messaggio.toStdString();
    EXPECT_EQ(conta(QStringLiteral("FatXmlPag"), QStringLiteral("XmlNumRif = %1").arg(numero)), 2);
    EXPECT_EQ(conta(QStringLiteral("FatXmlIva"), QStringLiteral("XmlNumRif = %1").arg(numero)), 3);
    DatiEditore d = dati();
    d.osXmlNumRif = QString::number(numero);
    d.osXmlAnno = valore(QStringLiteral("Select XmlAnno as v from FatXmlTest where XmlNumRif = %1").arg(numero)).toString();
    ASSERT_TRUE(ApriEditore(TipoEditore::Righe, *chiamante, d, 1));
    frmFEPassDett* e = nullptr;
    for (forms::Form* f : forms::Forms())
        if (auto* x = dynamic_cast<frmFEPassDett*>(f))
            e = x;
    ASSERT_NE(e, nullptr);
    testkit::mostra(*e);
    testkit::eseguiEventi();
    EXPECT_EQ(e->DatRiga->Recordset()->RecordCount(), 3);
    testkit::premi(*e, '4', forms::vbAltMask);
    testkit::eseguiEventi();
    ASSERT_NE(e->DatRigaAltri->Recordset(), nullptr);
    EXPECT_EQ(e->DatRigaAltri->Recordset()->RecordCount(), 2);
}

} // namespace
