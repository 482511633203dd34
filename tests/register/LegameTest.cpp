/*
 * Checks that the header's columns and the card's boxes are tied together as
 * CampiTestata::Tabella() says. The first test walks that table for place, caption and visibility,
 * the second shows stored values and checks their format, and the third types in the boxes, saves
 * and reads the columns back. Numeri and Date sort the columns by kind: in the third test the same
 * sets choose what is typed and how it is read back, so a column put in the wrong set fails there.
 */
#include "ProvaScheda.h"

#include "register/CampiTestata.h"

#include <QSet>

using namespace provascheda;

namespace {

class Legame : public ProvaScheda {
protected:
    // The page a box stands on: 0..5, or the key panel / header strip.
    static int paginaDi(frmFEPassTest& f, forms::Control& c)
    {
        // Climbs from the box through its containers and stops at the first one it knows, so the
        // depth at which a box is nested does not matter.
        for (forms::Control* p = c.Container(); p; p = p->Container()) {
            if (p == f.picTest)
                return CampiTestata::PannelloChiave;
            if (p == f.PicMain)
                return CampiTestata::Testata;
            // The index of the page's container is the page number, counted from 0.
            if (p->Name() == QLatin1String("PicPagine"))
                return p->Index();
        }
        // No known container was met on the way up.
        return -99;
    }
    // Changes page by keyboard: page 3 is reached with Alt+4. A negative number stands for no page
    // and needs no move. The card must already show an invoice, since these keys do nothing in the
    // search.
    void vaiAllaPagina(frmFEPassTest& f, int pagina)
    {
        if (pagina >= 0 && f.PaginaCorrente() != pagina) {
            testkit::premi(f, '1' + pagina, forms::vbAltMask);
            testkit::eseguiEventi();
        }
    }
};

// Columns that hold a number: "7" is typed in their boxes and compared as a number.
const QSet<QString> Numeri{QStringLiteral("CP_REA_CapitaleSociale"),  QStringLiteral("DGD_ImportoTotaleDocumento"),
                           QStringLiteral("DGD_Arrotondamento"),      QStringLiteral("DGD_DR_ImportoRitenuta"),
                           QStringLiteral("DGD_DR_AliquotaRitenuta"), QStringLiteral("DGD_DB_ImportoBollo"),
                           QStringLiteral("DGD_DT_NumeroColli"),      QStringLiteral("DGD_DT_PesoLordo"),
                           QStringLiteral("DGD_DT_PesoNetto")};
const QSet<QString> Date{QStringLiteral("DGD_Data"), QStringLiteral("CP_DA_DataIscrizioneAlbo"), QStringLiteral("DV_Data"),
                         QStringLiteral("DGD_DT_DataInizioTrasporto")};

// Goes through the table row by row and compares it with the real controls, so a box moved or
// bound elsewhere is reported with its column's name.
TEST_F(Legame, OgniColonnaNellaSuaCasellaSullaSuaPagina)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    // A column added to the table or removed from it must be matched here and in the last check.
    ASSERT_EQ(CampiTestata::Tabella().size(), 142);
    QSet<int> caselle;
    for (const CampiTestata::Campo& c : CampiTestata::Tabella()) {
        SCOPED_TRACE(c.colonna.toStdString());
        caselle.insert(c.casella);
        // Fatal, because the checks that follow use the box.
        ASSERT_TRUE(f->txt.Esiste(c.casella));
        EXPECT_EQ(f->ogTirsel()->NomeCampo(f->txt(c.casella)), c.colonna);
        EXPECT_EQ(paginaDi(*f, f->txt(c.casella)), c.pagina);
        EXPECT_EQ(f->txt(c.casella).Visible(), !c.nascosta);
        if (!c.nascosta && f->lblCampo.Esiste(c.casella)) {
            EXPECT_EQ(f->lblCampo(c.casella).Caption(), c.didascalia);
        } else if (!c.nascosta) {  // the code box of a fiscal identifier shares the country box's caption
            EXPECT_TRUE(c.colonna.endsWith(QLatin1String("_IdCodice")));
        }
    }
    // The set drops repeated numbers, so 142 here, with 142 rows in the table, means that no box
    // serves two columns.
    EXPECT_EQ(caselle.size(), 142);
    EXPECT_EQ(f->txt(190).ToolTipText(), QStringLiteral("Sede - Indirizzo"));
}

TEST_F(Legame, ValoriMostratiConIFormati)
{
    // Whole numbers, fractions, a negative amount, dates, a split account code and a date with its
    // time, so that the formats are tried side by side.
    fattura(2024, 1,
            QStringLiteral(", CP_REA_CapitaleSociale = 1234567.5, DGD_DR_ImportoRitenuta = 20, DGD_DR_AliquotaRitenuta = 20.5, "
                           "DGD_DB_ImportoBollo = 2, DGD_ImportoTotaleDocumento = 1220.5, DGD_Arrotondamento = -0.01, "
                           "DGD_DT_NumeroColli = 10, DGD_DT_PesoLordo = 12.5, DGD_DT_PesoNetto = 0.25, "
                           "CP_DA_DataIscrizioneAlbo = '2020-05-06', GruppoCassaPrev = '01', MastroCassaPrev = '01', "
                           "ContoCassaPrev = '0001', DGD_DT_DataOraRitiro = '2024-02-03 04:05:06', CP_Sede_Comune = 'Roma'"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    // Whole numbers take no decimals, so 20 stays "20" while 20.5 becomes "20,50". Box 1370 joins
    // three columns, 01, 01 and 0001, and one date with its time fills three boxes: 1670 whole,
    // 1672 the date, 1674 the time.
    const QList<QPair<int, QString>> attesi{
        // amounts and rates with a fraction show two decimals: "Totale documento" reads 1.220,50
        {350, QStringLiteral("1.234.567,50")}, {1310, QStringLiteral("20")},   {1320, QStringLiteral("20,50")},
        {1350, QStringLiteral("2")},           {1260, QStringLiteral("1.220,50")}, {1270, QStringLiteral("-0,01")},
        {1620, QStringLiteral("10")},          {1650, QStringLiteral("12,50")},  {1660, QStringLiteral("0,25")},
        {280, QStringLiteral("06/05/2020")},   {1370, QStringLiteral("01-01-0001")},
        {1670, QStringLiteral("03/02/2024 04:05:06")}, {1672, QStringLiteral("03/02/2024")},
        {1674, QStringLiteral("04:05:06")},    {220, QStringLiteral("Roma")}, {10, QStringLiteral("1")},
    };
    for (const auto& [casella, testo] : attesi)
        EXPECT_EQ(f->txt(casella).Text(), testo) << casella;
    // The label beside the account code shows the description found for it.
    EXPECT_EQ(f->Lab(1370).Caption(), QStringLiteral("Cassa"));
}

// The values are typed on their own pages, saved once and then read column by column, so two boxes
// writing to each other's column would show when their kinds differ.
TEST_F(Legame, OgniCasellaScrittaTornaNellaSuaColonna)
{
    // Stores little more than the key and the file name, so that what is read back must have come
    // from the boxes.
    esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (2024, 1, 'a.xml')"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    // Boxes left out of the loop: the key, the marks, the account codes and those whose value
    // needs a text of its own. Several are filled one by one further down.
    const QSet<int> aParte{10, 20, 60, 70, 80, 1290, 1670, 1690, 120, 1370};
    for (const CampiTestata::Campo& c : CampiTestata::Tabella()) {
        if (aParte.contains(c.casella))
            continue;
        // The page must be in front before its boxes can be typed in.
        vaiAllaPagina(*f, c.pagina);
        const QString nuovo = Numeri.contains(c.colonna) ? QStringLiteral("7")
                              : Date.contains(c.colonna) ? QStringLiteral("03/04/2022")
                                                         : QStringLiteral("Z");
        if (c.casella == 1220 || c.casella == 1230 || c.casella == 1360)
            f->txt(c.casella).setText(nuovo);  // typed, an unknown code would open its lookup list
        else
            testkit::digita(f->txt(c.casella), nuovo);
    }
    vaiAllaPagina(*f, 0);
    testkit::digita(f->txt(120), QStringLiteral("40-01-0001"));
    vaiAllaPagina(*f, 3);
    testkit::digita(f->txt(1370), QStringLiteral("01-01-0001"));
    f->TasPagine->Tabs(4).setSelected(true);
    testkit::fuoco(f->txt(1295));
    f->txt(1295).setText(QStringLiteral("a") + CrLf + QStringLiteral("b"));
    testkit::digita(f->txt(62), QStringLiteral("05/06/2021"));
    testkit::digita(f->txt(64), QStringLiteral("07:08:09"));
    vaiAllaPagina(*f, 5);
    testkit::digita(f->txt(1672), QStringLiteral("01/02/2022"));
    testkit::digita(f->txt(1674), QStringLiteral("10:00:00"));
    testkit::digita(f->txt(1692), QStringLiteral("02/02/2022"));
    testkit::digita(f->txt(1694), QStringLiteral("11:00:00"));
    // Moves the focus out of 1694, so that its exit runs before the save.
    testkit::fuoco(f->txt(1510));
    f->txt(70).setText(QStringLiteral("S"));
    f->txt(80).setText(QStringLiteral("S"));
    f->ButtonComando(QStringLiteral("Salva"));
    // Fatal, because after a refused save the columns would all differ and hide the real cause.
    ASSERT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(QLatin1Char('|')).toStdString();

    for (const CampiTestata::Campo& c : CampiTestata::Tabella()) {
        // DGD_Causale holds two lines of text instead of "Z" and is checked on its own below.
        if (aParte.contains(c.casella) || c.colonna == QLatin1String("DGD_Causale"))
            continue;
        SCOPED_TRACE(c.colonna.toStdString());
        const vb::Variant v = valore(QStringLiteral("Select ") + c.colonna + QStringLiteral(" as v from FatXmlTest"));
        if (Numeri.contains(c.colonna))
            EXPECT_EQ(v.toDouble(), 7);
        else if (Date.contains(c.colonna))
            EXPECT_EQ(v.toDate(), vb::Date(2022, 4, 3));
        else
            EXPECT_EQ(v.toString(), QStringLiteral("Z"));
    }
    const auto testo = [&](const char* colonna) {
        return valore(QStringLiteral("Select ") + QString::fromLatin1(colonna) + QStringLiteral(" as v from FatXmlTest")).toString();
    };
    // The code typed with dashes is spread over three columns, without the dashes.
    EXPECT_EQ(testo("GruppoFor") + testo("MastroFor") + testo("ContoFor"), QStringLiteral("40010001"));
    EXPECT_EQ(testo("GruppoCassaPrev") + testo("MastroCassaPrev") + testo("ContoCassaPrev"), QStringLiteral("01010001"));
    // The line break between a and b is stored as a mark of five characters.
    EXPECT_EQ(testo("DGD_Causale"), QStringLiteral("a\u00A7\u00E7\u00E9^?b"));
    EXPECT_EQ(testo("Stampato") + testo("Contabilizzato"), QStringLiteral("SS"));
    // The date typed in 62 and the time typed in 64 end up in one column.
    EXPECT_EQ(valore(QStringLiteral("Select DataRicSdi as v from FatXmlTest")).toDate(), vb::Date(2021, 6, 5, 7, 8, 9));
    EXPECT_EQ(valore(QStringLiteral("Select DGD_DT_DataOraRitiro as v from FatXmlTest")).toDate(), vb::Date(2022, 2, 1, 10, 0, 0));
    EXPECT_EQ(valore(QStringLiteral("Select DGD_DT_DataOraConsegna as v from FatXmlTest")).toDate(), vb::Date(2022, 2, 2, 11, 0, 0));
}

} // namespace
