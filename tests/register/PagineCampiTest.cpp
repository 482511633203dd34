#include "ProvaScheda.h"

using namespace provascheda;

namespace {

// The dates and times of the card's header and transport page, each with a text its check
// refuses; all but the plain date are parts of a date-time that no column holds by itself.
const struct DataOra {
    int casella;
    const char* errato;
    const char* colonna;  // where the date or time is stored
    bool legata;          // a bound box: the engine sees the typed text as a change
    const char* rifiuto;  // as the save tells it
} DateRifiutate[] = {
    {62, "32/13/2019", "DataRicSdi", false, "Valore non valido: Ricevuto il - Data\nData non valida"},
    {64, "25:99", "DataRicSdi", false, "Valore non valido: Ricevuto il - Ora\nOra non valida"},
    {1672, "30/02/2019", "DGD_DT_DataOraRitiro", false, "Valore non valido: Data e ora ritiro\nData non valida"},
    {1674, "24:61", "DGD_DT_DataOraRitiro", false, "Valore non valido: Data e ora ritiro\nOra non valida"},
    {1680, "31/04/2019", "DGD_DT_DataInizioTrasporto", true, "Valore non valido: Data inizio trasp.\nData non valida"},
    {1692, "00/01/2019", "DGD_DT_DataOraConsegna", false, "Valore non valido: Data e ora consegna\nData non valida"},
    {1694, "9:99", "DGD_DT_DataOraConsegna", false, "Valore non valido: Data e ora consegna\nOra non valida"},
};

const QString DateOreMemorizzate = QStringLiteral(
    ", DataRicSdi = '2019-02-01 10:11:12', DGD_DT_DataOraRitiro = '2019-03-04 05:06:07', "
    "DGD_DT_DataInizioTrasporto = '2019-03-04', DGD_DT_DataOraConsegna = '2019-05-06 07:08:09'");

class PagineCampi : public ProvaScheda {
protected:
    // The card on an invoice with every date and time of the table stored; null when it did not open.
    frmFEPassTest* apriConDateOre()
    {
        fattura(2024, 1, DateOreMemorizzate);
        frmFEPassTest* f = apri();
        if (f)
            MostraFattura(*f, 2024, 1);
        return f;
    }
    // The wrong text typed into its box from the transport page, as a user does; with `esci`,
    // Tab leaves the box, whose check refuses it.
    static void digitaErrato(frmFEPassTest& f, const DataOra& c, bool esci)
    {
        testkit::clic(*f.TasPagine, 6);
        ASSERT_EQ(f.PaginaCorrente(), 5);
        forms::TextBox& casella = f.txt(c.casella);
        testkit::fuoco(casella);
        testkit::premi(casella, 'A', forms::vbCtrlMask);
        testkit::digita(casella, QString::fromLatin1(c.errato));
        if (esci) {
            testkit::premi(casella, forms::vbKeyTab);
            ASSERT_EQ(casella.BackColor(), 255);
            ASSERT_NE(f.staMessaggi->Panels(QStringLiteral("Messaggio")).Text(), QString());
        }
    }
};

TEST_F(PagineCampi, SchedeFuocoEMarcatore)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    const int primi[] = {90, 330, 610, 1200, 910, 1510};
    for (int t : {6, 4, 2, 1, 3, 5}) {
        SCOPED_TRACE(t);
        f->TasPagine->Tabs(t).setSelected(true);
        testkit::eseguiEventi();
        EXPECT_EQ(f->PaginaCorrente(), t - 1);
        EXPECT_EQ(testkit::controlloConFuoco(), &f->txt(primi[t - 1]));
        const auto& scheda = f->TasPagine->Tabs(t);
        EXPECT_EQ(f->PicEvid(0).Left(), scheda.Left());
        EXPECT_EQ(f->PicEvid(0).Top(), scheda.Top() + scheda.Height() - 25);
        EXPECT_EQ(f->PicEvid(0).Height(), 50);
        EXPECT_TRUE(f->PicPagine(t - 1).Enabled());
        EXPECT_FALSE(f->PicPagine(t == 1 ? 1 : 0).Enabled());
    }
    // The tab already shown, clicked again, moves nothing.
    testkit::fuoco(f->txt(930));
    f->TasPagine_Click();
    EXPECT_EQ(testkit::controlloConFuoco(), &f->txt(930));
}

TEST_F(PagineCampi, DataEOraDellaRicezione)
{
    fattura(2024, 1, QStringLiteral(", DataRicSdi = '2019-02-01 10:11:12'"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    testkit::digita(f->txt(64), QStringLiteral("09:08:07"));
    testkit::fuoco(f->txt(40));
    EXPECT_EQ(f->txt(60).Text(), QStringLiteral("01/02/2019 09:08:07"));

    testkit::digita(f->txt(64), QStringLiteral("25:99"));
    testkit::fuoco(f->txt(40));
    EXPECT_EQ(f->txt(64).BackColor(), 255);
    EXPECT_EQ(f->staMessaggi->Panels(QStringLiteral("Messaggio")).Text(), QStringLiteral("Ora non valida"));
    EXPECT_EQ(f->txt(60).Text(), QStringLiteral("01/02/2019 09:08:07"));

    f->ButtonComando(QStringLiteral("Annulla"));
    risposteMotore.clear();
    testkit::fuoco(f->txt(62));
    f->staMessaggi->Panels(QStringLiteral("Messaggio")).setText(QStringLiteral("prima"));
    testkit::fuoco(f->txt(40));  // unchanged: no check
    EXPECT_EQ(f->staMessaggi->Panels(QStringLiteral("Messaggio")).Text(), QStringLiteral("prima"));
}

TEST_F(PagineCampi, DataDelDocumentoControllataAdOgniUscita)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    f->txt(50).setText(QStringLiteral("32/01/2024"));  // by code: no exit yet
    testkit::fuoco(f->txt(50));
    testkit::fuoco(f->txt(40));
    EXPECT_EQ(f->txt(50).BackColor(), 255);
    EXPECT_FALSE(f->staMessaggi->Panels(QStringLiteral("Messaggio")).Text().isEmpty());
}

TEST_F(PagineCampi, CodiciDecodificati)
{
    fattura(2024, 1, QStringLiteral(", Moneta = 'Euro'"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    f->TasPagine->Tabs(4).setSelected(true);
    const QString euro = f->Lab(1220).Caption();
    EXPECT_FALSE(euro.isEmpty());
    testkit::fuoco(f->txt(1220));
    testkit::fuoco(f->txt(40));
    EXPECT_EQ(f->Lab(1220).Caption(), euro);
    {
        testkit::RisposteModali risposte;  // a code that does not exist opens no list when none matches
        testkit::digita(f->txt(1220), QStringLiteral("ZZZ"));
        testkit::fuoco(f->txt(40));
    }
    EXPECT_EQ(f->Lab(1220).Caption(), QStringLiteral("** INESISTENTE **"));
    // Refused as the save refuses it: its page stays until it is corrected.
    EXPECT_EQ(testkit::messaggi([&] { f->TasPagine->Tabs(1).setSelected(true); }),
              QStringList{QStringLiteral("Valore non valido: Moneta\nIl codice non si trova in \"Monete\".")});
    EXPECT_EQ(f->PaginaCorrente(), 3);
    testkit::premi(f->txt(1220), 'A', forms::vbCtrlMask);
    testkit::digita(f->txt(1220), QStringLiteral("Euro"));
    testkit::fuoco(f->txt(40));

    f->TasPagine->Tabs(1).setSelected(true);
    EXPECT_EQ(f->PaginaCorrente(), 0);
    // The supplier account: edit shape while focused, display shape and both header labels after.
    testkit::fuoco(f->txt(120));
    EXPECT_FALSE(f->txt(120).Text().contains(QLatin1Char('-')));
    testkit::fuoco(f->txt(40));
    EXPECT_EQ(f->txt(120).Text(), QStringLiteral("40-01-0001"));
    EXPECT_EQ(f->Lab(30).Caption(), QStringLiteral("40-01-0001"));
    EXPECT_EQ(f->Lab(35).Caption(), QStringLiteral("ALPHA SRL"));
    testkit::digita(f->txt(120), QStringLiteral("-"));
    testkit::fuoco(f->txt(40));
    EXPECT_EQ(f->txt(120).BackColor(), 255);
    // An account that is not in the chart is refused saying so.
    {
        testkit::RisposteModali risposte;
        testkit::fuoco(f->txt(120));
        testkit::premi(f->txt(120), 'A', forms::vbCtrlMask);
        testkit::digita(f->txt(120), QStringLiteral("40019999"));
        testkit::fuoco(f->txt(40));
    }
    EXPECT_EQ(f->Lab(120).Caption(), QStringLiteral("** INESISTENTE **"));
    EXPECT_EQ(testkit::messaggi([&] { f->TasPagine->Tabs(2).setSelected(true); }),
              QStringList{QStringLiteral("Valore non valido: Conto\nIl codice non si trova in \"Piano dei conti\".")});
    EXPECT_EQ(f->PaginaCorrente(), 0);
}

TEST_F(PagineCampi, CausaleSuPiuRigheEContrassegni)
{
    fattura(2024, 1, QStringLiteral(", DGD_Causale = 'prima' || char(167) || char(231) || char(233) || '^?seconda', Stampato = 's'"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    EXPECT_EQ(f->txt(1295).Text(), QStringLiteral("prima") + CrLf + QStringLiteral("seconda"));
    EXPECT_TRUE(f->Lab(70).Visible());
    f->TasPagine->Tabs(4).setSelected(true);
    testkit::fuoco(f->txt(1295));
    f->txt(1295).setText(QStringLiteral("uno") + CrLf + QStringLiteral("due"));
    testkit::fuoco(f->txt(40));
    f->ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(valore(QStringLiteral("Select DGD_Causale as v from FatXmlTest")).toString(),
              QStringLiteral("uno\u00A7\u00E7\u00E9^?due"));
}

TEST_F(PagineCampi, AltreRitenute)
{
    fattura(2024, 1);
    fattura(2024, 2);
    esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XmlRigDet, XmlNumEle, XMLIdent) "
                          "VALUES (2024, 2, 1, 1, 'DatiRitenuta')"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    EXPECT_FALSE(f->ComAltreRit->Visible());
    EXPECT_EQ(f->FraRitenute->Caption(), QStringLiteral("Dati Ritenuta"));
    f->ButtonComando(QStringLiteral("Successivo"));
    EXPECT_TRUE(f->ComAltreRit->Visible());
    EXPECT_EQ(f->FraRitenute->Caption(), QStringLiteral("Dati Ritenuta Principale"));
    f->TasPagine->Tabs(4).setSelected(true);
    testkit::clic(*f->ComAltreRit);
    ASSERT_EQ(editori.size(), 1);
    EXPECT_EQ(editori.last()->tipo_, TipoEditore::AltriDati);
    EXPECT_TRUE(editori.last()->alCaricamento.obAltreRit);
}

TEST_F(PagineCampi, InVarEChiusuraRifiutata)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 5);
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 2);
    EXPECT_TRUE(f->InVar());
    f->ButtonComando(QStringLiteral("Ricerca"));
    MostraFattura(*f, 2024, 1);
    EXPECT_FALSE(f->InVar());
    testkit::digita(f->txt(40), QStringLiteral("CAMBIATO"));
    EXPECT_TRUE(f->InVar());
    risposteMotore = {forms::vbCancel};
    QPointer<frmFEPassTest> scheda = f;
    EXPECT_FALSE(f->Unload());
    ASSERT_FALSE(scheda.isNull());
    EXPECT_TRUE(f->Caricata());
    EXPECT_EQ(messaggiMotore, QStringList{QStringLiteral("Salvare le modifiche?")});
}

// A day that does not exist typed into the Albo date of the first page: no way off the page, nor
// the save, leaves it. Each tells it once, naming the box as the form shows it and why, over that
// page, which stays with the box focused on the text; nothing is written. Corrected, the tab
// goes on and "Salva" writes it.
TEST_F(PagineCampi, UnaDataRifiutataNonLasciaLaSuaPagina)
{
    using testkit::premi;
    const struct {
        const char* nome;
        std::function<void(frmFEPassTest&)> esci;
    } casi[] = {
        {"clic sulla scheda 4", [](frmFEPassTest& f) { testkit::clic(*f.TasPagine, 4); }},
        {"Alt+4", [](frmFEPassTest& f) { premi(f, '4', forms::vbAltMask); }},
        {"Tab, poi clic sulla scheda 2", [](frmFEPassTest& f) {
             premi(f, forms::vbKeyTab);
             testkit::clic(*f.TasPagine, 2);
         }},
        {"Salva", [](frmFEPassTest& f) { testkit::clic(*f.tolTirsel, QStringLiteral("Salva")); }},
    };
    fattura(2024, 1, QStringLiteral(", CP_DA_DataIscrizioneAlbo = '2010-05-04'"));
    QPointer<frmFEPassTest> f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    QString memorizzata = QStringLiteral("04/05/2010");
    int giorno = 20;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        f->TasPagine->Tabs(1).setSelected(true);
        ASSERT_EQ(f->PaginaCorrente(), 0);
        testkit::fuoco(f->txt(280));
        premi(f->txt(280), 'A', forms::vbCtrlMask);
        testkit::digita(f->txt(280), QStringLiteral("31/02/2017"));
        QStringList testi;
        int paginaAlMessaggio = -1;
        {
            testkit::RisposteModali risposte;
            risposte.form([&](forms::Form& m) {
                paginaAlMessaggio = f->TasPagine->SelectedItem()->Index();
                rispondi(&testi)(m);
            });
            c.esci(*f);
            testkit::eseguiEventi();
        }
        EXPECT_EQ(testi, QStringList{QStringLiteral("Valore non valido: Albo Professionale - Data\nData non valida")});
        EXPECT_EQ(paginaAlMessaggio, 1) << "told over another page";
        EXPECT_EQ(f->TasPagine->SelectedItem()->Index(), 1);
        EXPECT_EQ(f->PaginaCorrente(), 0);
        EXPECT_TRUE(f->PicPagine(0).Enabled());
        EXPECT_EQ(testkit::controlloConFuoco(), &f->txt(280));
        EXPECT_EQ(f->txt(280).Text(), QStringLiteral("31/02/2017"));
        EXPECT_EQ(valore(QStringLiteral("Select CP_DA_DataIscrizioneAlbo as v from FatXmlTest")).toString(), memorizzata);

        {
            testkit::RisposteModali nessunAvviso;
            premi(f->txt(280), 'A', forms::vbCtrlMask);
            memorizzata = QStringLiteral("%1/02/2017").arg(++giorno);
            testkit::digita(f->txt(280), memorizzata);
            testkit::clic(*f->TasPagine, 4);
            EXPECT_EQ(f->PaginaCorrente(), 3);
            testkit::clic(*f->tolTirsel, QStringLiteral("Salva"));
        }
        EXPECT_EQ(valore(QStringLiteral("Select CP_DA_DataIscrizioneAlbo as v from FatXmlTest")).toString(), memorizzata);
        EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(QLatin1Char('|')).toStdString();
    }
}

// A date or time refused, then "Annulla": the stored value is back and the refusal with it is
// gone, so the pages can be left and a valid save stores.
TEST_F(PagineCampi, DopoAnnullaUnaDataRifiutataNonBloccaPagineNeSalvataggio)
{
    using testkit::premi;
    QPointer<frmFEPassTest> f = apriConDateOre();
    ASSERT_NE(f, nullptr);
    for (const auto& c : DateRifiutate) {
        SCOPED_TRACE(c.casella);
        forms::TextBox& casella = f->txt(c.casella);
        const QString memorizzato = casella.Text();
        ASSERT_NO_FATAL_FAILURE(digitaErrato(*f, c, true));

        risposteMotore = {forms::vbYes};  // a bound box's change is given up when asked
        testkit::clic(*f->tolTirsel, QStringLiteral("Annulla"));
        EXPECT_EQ(messaggiMotore.size(), c.legata ? 1 : 0);
        messaggiMotore.clear();
        risposteMotore.clear();
        EXPECT_EQ(casella.Text(), memorizzato);
        EXPECT_NE(casella.BackColor(), 255);
        EXPECT_EQ(f->staMessaggi->Panels(QStringLiteral("Messaggio")).Text(), QString()) << "no refusal is left to tell";

        const QString descrizione = QStringLiteral("Colli %1").arg(c.casella);
        testkit::fuoco(f->txt(1630));
        premi(f->txt(1630), 'A', forms::vbCtrlMask);
        testkit::digita(f->txt(1630), descrizione);
        {
            testkit::RisposteModali nessunAvviso;
            testkit::clic(*f->tolTirsel, QStringLiteral("Salva"));
            EXPECT_EQ(valore(QStringLiteral("Select DGD_DT_Descrizione as v from FatXmlTest")).toString(), descrizione);
            testkit::clic(*f->TasPagine, 1);
            testkit::eseguiEventi();
        }
        EXPECT_EQ(f->PaginaCorrente(), 0);
        EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(QLatin1Char('|')).toStdString();
    }
}

// A date or time refused and nothing else changed: "Salva", pressed once the box is left or
// while it is still being typed in, tells the refusal as it does beside other changes, naming the
// box over its page with the focus on it and the text kept, and stores nothing.
TEST_F(PagineCampi, UnaDataRifiutataSenzaAltreModificheLaDiceIlSalvataggio)
{
    QPointer<frmFEPassTest> f = apriConDateOre();
    ASSERT_NE(f, nullptr);
    for (const auto& c : DateRifiutate)
        for (const bool lasciata : {true, false}) {
            SCOPED_TRACE(std::to_string(c.casella) + (lasciata ? " lasciata" : " ancora in modifica"));
            const QString sql = QStringLiteral("Select %1 as v from FatXmlTest").arg(QLatin1String(c.colonna));
            const QString memorizzato = valore(sql).toString();
            ASSERT_NO_FATAL_FAILURE(digitaErrato(*f, c, lasciata));
            forms::TextBox& casella = f->txt(c.casella);

            QStringList testi;
            {
                testkit::RisposteModali risposte;
                risposte.form(rispondi(&testi));
                testkit::clic(*f->tolTirsel, QStringLiteral("Salva"));
                testkit::eseguiEventi();
            }
            EXPECT_EQ(testi, QStringList{QString::fromUtf8(c.rifiuto)});
            EXPECT_EQ(f->PaginaCorrente(), 5);
            EXPECT_EQ(testkit::controlloConFuoco(), &casella);
            EXPECT_EQ(casella.Text(), QString::fromLatin1(c.errato));
            EXPECT_EQ(valore(sql).toString(), memorizzato);

            risposteMotore = {forms::vbYes};
            testkit::clic(*f->tolTirsel, QStringLiteral("Annulla"));
            risposteMotore.clear();
            messaggiMotore.clear();
        }
}

// A control on the page whose way out raises (the rows a grid holds, which the server can no
// longer take): the card's gate shows the error, and its page stays.
class UscitaCheSolleva : public forms::Label {
public:
    using Label::Label;
    bool LasciaCella() override { vb::SollevaErrore(3151, QStringLiteral("UscitaCheSolleva")); }
};

TEST_F(PagineCampi, UnErroreNelCancelloDellaPaginaLaTiene)
{
    fattura(2024, 1);
    QPointer<frmFEPassTest> f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    f->Aggiungi<UscitaCheSolleva>(QStringLiteral("lblUscita"),
                                  {.Left = 60, .Top = 60, .Width = 300, .Height = 200, .Container = &f->PicPagine(0)});
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        testkit::clic(*f->TasPagine, 4);
        testkit::eseguiEventi();
    }
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].startsWith(QStringLiteral("Errore(3151)"))) << testi[0].toStdString();
    EXPECT_EQ(f->TasPagine->SelectedItem()->Index(), 1);
    EXPECT_EQ(f->PaginaCorrente(), 0);
    EXPECT_TRUE(f->PicPagine(0).Enabled());
}

TEST_F(PagineCampi, GriglieOrdinateFormattateEAllargate)
{
    fattura(2024, 1);
    riga(2024, 1, 2, QStringLiteral("Seconda"));
    riga(2024, 1, 1, QStringLiteral("Prima"));
    // Round figures keep their decimals, as in the editors.
    esegui(QStringLiteral("UPDATE FatXmlDett SET PrezzoUnitario = 111, Quantita = 55.5 WHERE XmlRigDet = 2"));
    rata(2024, 1, 2, 1);
    rata(2024, 1, 1, 2);
    rata(2024, 1, 1, 1);
    ImpostazioniAvvio::Programma().giNumDec = 2;
    ImpostazioniAvvio::Programma().giNumDecQta = 3;
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    f->ogTirsel()->ovLeggiPar(QStringLiteral("RisVid"), 1.2);
    MostraFattura(*f, 2024, 1);
    db::RecordsetModel* righe = f->DatDett->Recordset();
    ASSERT_EQ(righe->rowCount(), 2);
    EXPECT_EQ(f->dbgDett->Columns(QStringLiteral("Descrizione")).Caption(), QStringLiteral("Descrizione articolo"));
    EXPECT_EQ(f->dbgDett->Columns(QStringLiteral("Descrizione")).Width(), 3000);
    for (const char* chiave : {"XmlAnno", "XmlNumRif", "XmlRigDet"})
        EXPECT_FALSE(f->dbgDett->Columns(QString::fromLatin1(chiave)).Visible()) << chiave;
    righe->SetAbsolutePosition(0);
    testkit::eseguiEventi();
    EXPECT_EQ(f->dbgDett->Columns(QStringLiteral("Descrizione")).Text(), QStringLiteral("Prima"));
    EXPECT_EQ(f->dbgDett->Columns(QStringLiteral("PrezzoUnitario")).Text(), QStringLiteral("1.234,57"));
    EXPECT_EQ(f->dbgDett->Columns(QStringLiteral("Quantita")).Text(), QStringLiteral("1,235"));
    EXPECT_EQ(f->dbgDett->Columns(QStringLiteral("ControP")).Text(), QStringLiteral("60--0001"));
    righe->SetAbsolutePosition(1);
    testkit::eseguiEventi();
    EXPECT_EQ(f->dbgDett->Columns(QStringLiteral("PrezzoUnitario")).Text(), QStringLiteral("111,00"));
    EXPECT_EQ(f->dbgDett->Columns(QStringLiteral("Quantita")).Text(), QStringLiteral("55,500"));

    db::RecordsetModel* rate = f->DatPag->Recordset();
    ASSERT_EQ(rate->rowCount(), 3);
    int importo = -1;
    for (int c = 0; c < rate->columnCount(); ++c)
        if (rate->headerData(c, Qt::Horizontal).toString().compare(QStringLiteral("ImportoPagamento"), Qt::CaseInsensitive) == 0)
            importo = c;
    ASSERT_GE(importo, 0);
    QStringList ordine;
    for (int r = 0; r < 3; ++r)
        ordine << QString::number(rate->data(rate->index(r, importo)).toDouble());
    EXPECT_EQ(ordine, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}));
    rate->SetAbsolutePosition(1);
    testkit::eseguiEventi();
    EXPECT_EQ(f->dbgPagam->Columns(QStringLiteral("ImportoPagamento")).Text(), QStringLiteral("2,00"));
    EXPECT_FALSE(f->dbgPagam->Columns(QStringLiteral("NumCond")).Visible());
}

} // namespace
