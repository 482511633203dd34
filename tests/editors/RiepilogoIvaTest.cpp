#include "ProvaEditori.h"

#include "editors/NumeriRiepilogoIva.h"
#include "editors/frmFEPassIva.h"
#include "platform/forms/runtime/Costanti.h"
#include "support/ServerPostgres.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

using namespace provaeditori;

namespace {

class RiepilogoIva : public ProvaEditori {
protected:
    // Invoice 2024/7 gets rows 1..n, row r with taxable r * 100.
    void righe(int n)
    {
        for (int r = 1; r <= n; ++r)
            esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, Iva, AliquotaIVA, ImponibileImporto, "
                                  "EsigibilitaIVA) VALUES (2024, 7, %1, '22', 22, %2, '%3')")
                       .arg(r)
                       .arg(r * 100)
                       .arg(QStringList{QStringLiteral("I"), QStringLiteral("d"), QStringLiteral("S"), QStringLiteral("x"), QString()}
                                .value((r - 1) % 5)));
    }
    // "number:taxable/100" in number order.
    QString stato()
    {
        db::AccessoDati ad;
        QString h;
        db::ChiusuraRecordset c{ad, h};
        h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, {},
                             QStringLiteral("SELECT XmlRigDet, ImponibileImporto FROM FatXmlIva WHERE XmlAnno = 2024 AND "
                                            "XmlNumRif = 7 ORDER BY XmlRigDet"),
                             false, db::AccessoDati::Snapshot);
        QStringList r;
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            r << ad.ValoreCampo(h, QStringLiteral("XmlRigDet")).toString() + QLatin1Char(':')
                     + QString::number(ad.ValoreCampo(h, QStringLiteral("ImponibileImporto")).toLong() / 100);
        return r.join(' ');
    }
    frmFEPassIva* apriIva(std::int16_t livello = 1) { return apri<frmFEPassIva>(TipoEditore::RiepilogoIva, livello); }
    void vaiARiga(frmFEPassIva& e, int numero)
    {
        e.DatRiga->Recordset()->SetAbsolutePosition(numero - 1);
        testkit::eseguiEventi();
        ASSERT_EQ(e.txt(5).Text(), QString::number(numero));
    }
    // A new row's VAT code and taxable (in hundreds, to find it again).
    void compila(frmFEPassIva& e, int centinaia)
    {
        testkit::digita(e.txt(10), QStringLiteral("22"));
        testkit::digita(e.txt(40), QString::number(centinaia * 100));
        testkit::fuoco(e.txt(20));
    }
};

TEST_F(RiepilogoIva, InserisciSpostaLeRigheSeguenti)
{
    righe(5);
    frmFEPassIva* e = apriIva();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->tolVorten->Buttons(QStringLiteral("Duplica")).Visible());
    EXPECT_TRUE(e->tolVorten->Buttons(QStringLiteral("Nuovo")).Visible());
    vaiARiga(*e, 3);
    e->ButtonComando(QStringLiteral("Inserisci"));
    ASSERT_EQ(e->Motore()->LeggiStato(), 2);
    compila(*e, 9);  // A
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:2 3:9 4:3 5:4 6:5"));
    EXPECT_EQ(e->Motore()->LeggiStato(), 2) << "a further new row is open";
    compila(*e, 8);  // B goes in at the same place, above A
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:2 3:8 4:9 5:3 6:4 7:5"));
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
    testkit::fotografa(*e, QStringLiteral("frmFEPassIva.png"));
}

TEST_F(RiepilogoIva, NuovoAccodaEUnInserimentoAbbandonatoNonResta)
{
    righe(5);
    frmFEPassIva* e = apriIva();
    ASSERT_NE(e, nullptr);
    // "Inserisci" on 3, then Esc on the empty row: dropped without a question.
    vaiARiga(*e, 3);
    e->ButtonComando(QStringLiteral("Inserisci"));
    ASSERT_EQ(e->Motore()->LeggiStato(), 2);
    testkit::premi(*e, forms::vbKeyEscape);
    testkit::eseguiEventi();
    EXPECT_NE(e->Motore()->LeggiStato(), 2);
    EXPECT_TRUE(messaggiMotore.isEmpty());
    EXPECT_EQ(e->Motore()->ovLeggiPar(QStringLiteral("MsgAnn")).toString(), QString());
    // "Nuovo", save, save: the rows go last, in order, and nothing moves.
    e->ButtonComando(QStringLiteral("Nuovo"));
    compila(*e, 6);
    e->ButtonComando(QStringLiteral("Salva"));
    compila(*e, 7);
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:2 3:3 4:4 5:5 6:6 7:7"));
}

// What the user reads: the position box, the taxable of the row shown, and the grid rows
// highlighted (1-based, by the taxable in hundreds they show).
QString schermo(frmFEPassIva& e)
{
    auto* vista = qobject_cast<QTableView*>(e.dbgRiga->widget());
    const int colonna = e.dbgRiga->Columns(QStringLiteral("ImponibileImporto")).ColIndex();
    QStringList evidenziate;
    for (const QModelIndex& i : vista->selectionModel()->selectedRows())
        evidenziate << vista->model()->index(i.row(), colonna).data().toString();
    evidenziate.sort();
    return e.txtRiga->Text() + QStringLiteral(" [") + e.txt(40).Text() + QStringLiteral("] grid: ")
           + evidenziate.join(QLatin1Char(','));
}

// A click on a row's VAT code cell, as a user makes it.
void clicRiga(frmFEPassIva& e, int riga)
{
    auto* vista = qobject_cast<QTableView*>(e.dbgRiga->widget());
    const QModelIndex cella = vista->model()->index(riga, e.dbgRiga->Columns(QStringLiteral("Iva")).ColIndex());
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, Qt::NoModifier, vista->visualRect(cella).center());
    testkit::eseguiEventi();
}

// A new row is in no row of the grid: while it is entered none is highlighted, and a click on
// any row, the one just saved or the one an insert goes before, shows that row.
TEST_F(RiepilogoIva, DopoSalvaSuRigaNuovaLaGrigliaEIlDettaglioConcordano)
{
    righe(1);
    frmFEPassIva* e = apriIva();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(schermo(*e), QStringLiteral("1 / 1 [100] grid: 100,00"));
    e->ButtonComando(QStringLiteral("Nuovo"));
    EXPECT_EQ(schermo(*e), QStringLiteral("0 / 1 [] grid: "));
    compila(*e, 2);
    e->ButtonComando(QStringLiteral("Salva"));
    testkit::eseguiEventi();
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:2"));
    EXPECT_EQ(schermo(*e), QStringLiteral("0 / 2 [] grid: ")) << "a further new row, not the saved one";
    clicRiga(*e, 1);
    EXPECT_EQ(schermo(*e), QStringLiteral("2 / 2 [200] grid: 200,00"));
    EXPECT_EQ(e->Motore()->LeggiStato(), 1);

    // An insert keeps the grid on the row it goes before; a click on that row shows it.
    clicRiga(*e, 0);
    e->ButtonComando(QStringLiteral("Inserisci"));
    ASSERT_EQ(e->Motore()->LeggiStato(), 2);
    EXPECT_EQ(schermo(*e), QStringLiteral("0 / 2 [] grid: 100,00"));
    clicRiga(*e, 0);
    EXPECT_EQ(schermo(*e), QStringLiteral("1 / 2 [100] grid: 100,00"));
    EXPECT_EQ(e->Motore()->LeggiStato(), 1);
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:2"));
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join('|').toStdString();
}

TEST_F(RiepilogoIva, PrimaRigaDiUnRiepilogoVuoto)
{
    frmFEPassIva* e = apriIva();
    ASSERT_NE(e, nullptr);
    e->ButtonComando(QStringLiteral("Nuovo"));
    compila(*e, 4);
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(stato(), QStringLiteral("1:4"));
}

TEST_F(RiepilogoIva, CancellaChiudeIlVuoto)
{
    righe(5);
    frmFEPassIva* e = apriIva();
    ASSERT_NE(e, nullptr);
    vaiARiga(*e, 2);
    risposteMotore = {forms::vbYes};
    testkit::fuoco(e->txt(20));
    e->ButtonComando(QStringLiteral("Cancella"));
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:3 3:4 4:5"));
    EXPECT_EQ(e->DatRiga->Recordset()->RecordCount(), 4);
}

// Several rows chosen with the record selectors, as a user picks them (Ctrl+click adds a row,
// Shift+click a run), go with one question and the rows left are numbered 1 to n in their order;
// a refused deletion moves no number.
TEST_F(RiepilogoIva, CancellaLeRigheSelezionateERinumera)
{
    const struct {
        const char* come;
        std::vector<std::pair<int, int>> clic;  // grid row, shift
        const char* domanda;
        const char* dopo;
    } casi[] = {
        {"Ctrl", {{1, 0}, {3, forms::vbCtrlMask}}, "Confermi la cancellazione delle 2 righe selezionate?", "1:1 2:3 3:5 4:6"},
        {"Shift", {{1, 0}, {3, forms::vbShiftMask}}, "Confermi la cancellazione delle 3 righe selezionate?", "1:1 2:5 3:6"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.come);
        esegui(QStringLiteral("DELETE FROM FatXmlIva"));
        righe(6);
        // A code in small letters is written back in capitals when its row is left: no save here.
        esegui(QStringLiteral("UPDATE FatXmlIva SET EsigibilitaIVA = 'I'"));
        frmFEPassIva* e = apriIva();
        ASSERT_NE(e, nullptr);
        for (const auto& [riga, shift] : c.clic)
            testkit::selezionaRiga(*e->dbgRiga, riga, shift);
        testkit::fotografa(*e, QStringLiteral("frmFEPassIva-selezione-%1.png").arg(QLatin1String(c.come)));
        messaggiMotore.clear();
        risposteMotore = {forms::vbYes};
        testkit::clic(*e->tolVorten, QStringLiteral("Cancella"));
        EXPECT_EQ(messaggiMotore.value(0), QString::fromLatin1(c.domanda)) << messaggiMotore.join('|').toStdString();
        EXPECT_EQ(stato(), QString::fromLatin1(c.dopo)) << messaggiMotore.join('|').toStdString();
        EXPECT_EQ(e->DatRiga->Recordset()->RecordCount(), QString::fromLatin1(c.dopo).count(QLatin1Char(':')));
        e->Unload();
        testkit::eseguiEventi();
    }

    // The database refuses: nothing goes and no number moves.
    esegui(QStringLiteral("DELETE FROM FatXmlIva"));
    righe(6);
    esegui(QStringLiteral("UPDATE FatXmlIva SET EsigibilitaIVA = 'I'"));
    for (const QString& sql : testkit::SqlTrigger(QStringLiteral("NoCanc"), QStringLiteral("DELETE"), QStringLiteral("FatXmlIva"),
                                                  QStringLiteral("OLD.XmlRigDet = 4"), {}, QStringLiteral("vietato")))
        esegui(sql);
    frmFEPassIva* e = apriIva();
    ASSERT_NE(e, nullptr);
    testkit::selezionaRiga(*e->dbgRiga, 1);
    testkit::selezionaRiga(*e->dbgRiga, 3, forms::vbCtrlMask);
    messaggiMotore.clear();
    risposteMotore = {forms::vbYes};
    testkit::clic(*e->tolVorten, QStringLiteral("Cancella"));
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:2 3:3 4:4 5:5 6:6"));
    EXPECT_TRUE(messaggiMotore.value(1).contains(QStringLiteral("vietato"))) << messaggiMotore.join('|').toStdString();
}

TEST_F(RiepilogoIva, RigaOltre9999RifiutaInserimentoECancellazione)
{
    righe(2);
    esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, Iva, ImponibileImporto) VALUES (2024, 7, 10000, '22', 5000)"));
    frmFEPassIva* e = apriIva();
    ASSERT_NE(e, nullptr);
    vaiARiga(*e, 1);
    e->ButtonComando(QStringLiteral("Inserisci"));
    compila(*e, 9);
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:2 10000:50"));
    EXPECT_TRUE(messaggiMotore.contains(QStringLiteral("Numero di riga del riepilogo Iva oltre 9999")))
        << messaggiMotore.join('|').toStdString();
    risposteMotore = {forms::vbYes};
    e->ButtonComando(QStringLiteral("Annulla"));
    risposteMotore = {forms::vbYes};
    vaiARiga(*e, 1);
    testkit::fuoco(e->txt(20));
    e->ButtonComando(QStringLiteral("Cancella"));
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:2 10000:50"));
}

TEST_F(RiepilogoIva, InserimentoFallitoNonSpostaNulla)
{
    righe(4);
    for (const QString& sql : testkit::SqlTrigger(QStringLiteral("rifiuta"), QStringLiteral("INSERT"), QStringLiteral("FatXmlIva"),
                                                  QStringLiteral("NEW.ImponibileImporto = 900"), QString(), QStringLiteral("rifiutata")))
        esegui(sql);
    frmFEPassIva* e = apriIva();
    ASSERT_NE(e, nullptr);
    vaiARiga(*e, 2);
    e->ButtonComando(QStringLiteral("Inserisci"));
    compila(*e, 9);
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:2 3:3 4:4"));
    EXPECT_EQ(e->DatRiga->Recordset()->RecordCount(), 4);
    // Nothing was left half done: the same row with another amount goes in where asked.
    testkit::digita(e->txt(40), QStringLiteral("700"));
    testkit::fuoco(e->txt(20));
    e->ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:7 3:2 4:3 5:4"));
}

TEST_F(RiepilogoIva, EsigibilitaELivello)
{
    righe(5);
    frmFEPassIva* e = apriIva();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->tolVorten->Buttons(QStringLiteral("Inserisci")).Visible());
    EXPECT_TRUE(e->tolVorten->Buttons(QStringLiteral("Inserisci")).Enabled());
    // Rows: I, d, S, x, empty.
    const int attese[] = {0, 1, 2, -1, -1};
    for (int r = 1; r <= 5; ++r) {
        vaiARiga(*e, r);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(e->OptEsigibilitaIVA(i).Value(), i == attese[r - 1]) << r << " " << i;
    }
    EXPECT_EQ(e->txt(80).Text(), QString()) << "another value leaves the box alone";
    testkit::clic(e->OptEsigibilitaIVA(1));
    EXPECT_EQ(e->txt(80).Text(), QStringLiteral("D")) << e->txt(5).Text().toStdString() << messaggiMotore.join('|').toStdString();
    e->ImpostaAbilRW(0);
    EXPECT_FALSE(e->tolVorten->Buttons(QStringLiteral("Inserisci")).Visible());
}

// Rates read as figures: the grid shows two decimals and a zero rate as "0,00" (never ",00");
// the box shows the decimals only when the rate has them, and then both.
TEST_F(RiepilogoIva, AliquoteInGrigliaENellaCasella)
{
    for (const auto& [r, aliquota] : {std::pair{1, "0"}, std::pair{2, "22"}, std::pair{3, "5.5"}})
        esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, Iva, AliquotaIVA, ImponibileImporto) "
                              "VALUES (2024, 7, %1, 'X', %2, 100)")
                   .arg(r)
                   .arg(QString::fromLatin1(aliquota)));
    frmFEPassIva* e = apriIva();
    ASSERT_NE(e, nullptr);
    int colonna = -1;
    for (int i = 0; i < e->dbgRiga->ColumnsCount(); ++i)
        if (e->dbgRiga->Columns(i).DataField().compare(QLatin1String("AliquotaIVA"), Qt::CaseInsensitive) == 0)
            colonna = i;
    ASSERT_GE(colonna, 0);
    const std::tuple<int, const char*, const char*> casi[] = {{1, "0,00", "0"}, {2, "22,00", "22"}, {3, "5,50", "5,50"}};
    for (const auto& [r, griglia, casella] : casi) {
        ASSERT_NO_FATAL_FAILURE(vaiARiga(*e, r));
        EXPECT_EQ(e->dbgRiga->Columns(colonna).Text(), QString::fromLatin1(griglia)) << r;
        EXPECT_EQ(e->txt(20).Text(), QString::fromLatin1(casella)) << r;
    }
}

// The numbering module on its own: renumbering a gapped sequence, shifting both ways.
TEST_F(RiepilogoIva, NumerazioneSenzaMaschera)
{
    for (int r : {1, 3, 5, 6})
        esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, ImponibileImporto) VALUES (2024, 7, %1, %2)")
                   .arg(r)
                   .arg(r * 100));
    EXPECT_EQ(NumeriRiepilogoIva::UltimoNumero(2024, 7), 6);
    EXPECT_EQ(NumeriRiepilogoIva::UltimoNumero(2024, 8), 0);
    // They renumber under scopes of their own, as the line grid's hooks.
    NumeriRiepilogoIva::RenumRighe(2024, 7);
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:3 3:5 4:6"));
    NumeriRiepilogoIva::SpostaRighe(2024, 7, 2, 1);
    EXPECT_EQ(stato(), QStringLiteral("1:1 3:3 4:5 5:6"));
    NumeriRiepilogoIva::SpostaRighe(2024, 7, 3, -1);
    EXPECT_EQ(stato(), QStringLiteral("1:1 2:3 3:5 4:6"));
}

} // namespace

namespace {

// Another program holds the invoice: both editors open read-only, and no FX row of ours stays.
TEST_F(RiepilogoIva, BloccoAltruiSolaLetturaPerIvaEPagamenti)
{
    righe(2);
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 7, 'MARIO', '0')"));
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        risposte.form(rispondi(&testi));
        frmFEPassIva* iva = apriIva();
        ASSERT_NE(iva, nullptr);
        EXPECT_EQ(iva->oiAbilRW, 0);
        EXPECT_FALSE(iva->tolVorten->Buttons(QStringLiteral("Inserisci")).Visible());
        iva->ButtonComando(QStringLiteral("Nuovo"));
        EXPECT_NE(iva->Motore()->LeggiStato(), 2);
        iva->Unload();
        auto* pag = apri<frmFEPassPagam>(TipoEditore::Pagamenti);
        ASSERT_NE(pag, nullptr);
        EXPECT_EQ(pag->oiAbilRW, 0);
        pag->Unload();
    }
    EXPECT_EQ(testi.size(), 2);
    EXPECT_EQ(chiamante->richiami, (QStringList{QStringLiteral("Iva"), QStringLiteral("Pag")}));
    EXPECT_EQ(conta(QStringLiteral("LockGest"), QStringLiteral("Tipo = 'FX'")), 1);
}

} // namespace
