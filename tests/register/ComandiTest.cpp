/*
 * Drives the invoice card as a user would, by shortcuts, toolbar commands, tab clicks and grid
 * double clicks, and checks which editor opens, which page shows and where the focus ends. A test
 * stores its rows, opens the card with apri, brings it to an invoice with MostraFattura, then acts
 * and compares. Two lists carry the results: editori keeps the fake editors opened so far, closed
 * ones included, and messaggiMotore keeps the texts of the engine's messages. While an editor is
 * open the card is disabled and takes no second one, so tests that open several close each before
 * the next.
 */
#include "ProvaScheda.h"

using namespace provascheda;

namespace {

class Comandi : public ProvaScheda {
protected:
    // The last fake editor opened, and closing it as a user would.
    EditoreFinto* ultimo() { return editori.isEmpty() ? nullptr : editori.last().data(); }
    // Does nothing to the editor when none was opened or the last one is gone. The pending events
    // run after the unload, so that whatever it leaves queued for the card is done before the
    // caller checks the card.
    void chiudiEditore()
    {
        if (EditoreFinto* e = ultimo())
            e->Unload();
        testkit::eseguiEventi();
    }
};

// One key press on the card and the editor it must open.
struct CasoTasto {
    int keyCode;
    int shift;
    int editore;  // TipoEditore, -1 none
};

class Tasti : public Comandi, public ::testing::WithParamInterface<CasoTasto> {};

// Checks the whole round trip of a shortcut: the card is marked busy and disabled while its editor
// is open, and is released when the editor closes.
TEST_P(Tasti, ApronoLEditoreDelComando)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    testkit::premi(*f, GetParam().keyCode, GetParam().shift);
    testkit::eseguiEventi();
    // A key without a command ends here, since there is no editor to inspect or close.
    if (GetParam().editore < 0) {
        EXPECT_TRUE(editori.isEmpty());
        return;
    }
    // Fatal if it fails, because the next line dereferences ultimo(), which is null when the list
    // is empty.
    ASSERT_EQ(editori.size(), 1);
    EXPECT_EQ(int(ultimo()->tipo_), GetParam().editore);
    // oiInDett is 1 while the editor is open and goes back to -1 once it has closed.
    EXPECT_EQ(f->oiInDett, 1);
    EXPECT_FALSE(f->Enabled());
    chiudiEditore();
    EXPECT_EQ(f->oiInDett, -1);
    EXPECT_TRUE(f->Enabled());
}

// Alt+E and F10 are two ways to the same lines editor. Alt+Z belongs to no command and takes the
// early return.
INSTANTIATE_TEST_SUITE_P(Casi, Tasti,
                         ::testing::Values(CasoTasto{'E', forms::vbAltMask, int(TipoEditore::Righe)},
                                           CasoTasto{forms::vbKeyF10, 0, int(TipoEditore::Righe)},
                                           CasoTasto{'G', forms::vbAltMask, int(TipoEditore::Pagamenti)},
                                           CasoTasto{'J', forms::vbAltMask, int(TipoEditore::RiepilogoIva)},
                                           CasoTasto{'O', forms::vbAltMask, int(TipoEditore::AltriDati)},
                                           CasoTasto{'Z', forms::vbAltMask, -1}));

// The digit is the page as the user counts it, from 1, while PaginaCorrente counts from 0.
TEST_F(Comandi, AltCifraScegliePaginaSoloConIDatiAbilitati)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    testkit::premi(*f, '3', forms::vbAltMask);  // search state: the data panel is disabled
    // Had Alt+3 been accepted here, the page would be 2.
    EXPECT_EQ(f->PaginaCorrente(), 0);
    MostraFattura(*f, 2024, 1);
    // Alt+1 must give page 0 and so on up to Alt+6, which gives page 5.
    for (int cifra = 1; cifra <= 6; ++cifra) {
        testkit::premi(*f, '0' + cifra, forms::vbAltMask);
        testkit::eseguiEventi();
        EXPECT_EQ(f->PaginaCorrente(), cifra - 1) << cifra;
    }
    // There is no seventh page, so the card stays on the last one chosen, 5.
    testkit::premi(*f, '7', forms::vbAltMask);
    EXPECT_EQ(f->PaginaCorrente(), 5);
}

TEST_F(Comandi, IlPrimoSalvataggioDiUnaNuovaFatturaApreLeRighe)
{
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 77);
    // Invoice 77 is not stored, so the card goes to state 2, that of a new invoice. The rest of
    // the test depends on it.
    ASSERT_EQ(f->ogTirsel()->LeggiStato(), 2);
    // The database refuses an empty file name, so box 910 must be filled for the save to succeed.
    f->txt(910).setText(QStringLiteral("nuova.xml"));
    f->txt(40).setText(QStringLiteral("A1"));
    f->ButtonComando(QStringLiteral("Salva"));
    // The stored invoice moves the card from state 2 to state 1, and the same save opens the lines
    // editor.
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 1);
    ASSERT_EQ(editori.size(), 1);
    EXPECT_EQ(ultimo()->tipo_, TipoEditore::Righe);
    EXPECT_EQ(ultimo()->alCaricamento.osXmlNumRif, QStringLiteral("77"));
}

TEST_F(Comandi, UnaNuovaFatturaSalvataPrimaDiUnEditoreApreSoloLeRighe)
{
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 78);
    f->txt(910).setText(QStringLiteral("nuova.xml"));
    // The payments command has to save the new invoice first, and that first save already opens
    // the lines editor. The size of 1 proves that the payments editor is not opened on top of it.
    f->ButtonComando(QStringLiteral("DettPagam"));
    ASSERT_EQ(editori.size(), 1);
    EXPECT_EQ(ultimo()->tipo_, TipoEditore::Righe);
}

// A new invoice saved with only its number typed: the database refuses the file name left empty,
// and the message names that field as the card shows it, never its table or column.
TEST_F(Comandi, UnaNuovaFatturaColSoloNumeroNominaIlCampoComeLaSchedaLoMostra)
{
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    testkit::digita(f->txt(10), QStringLiteral("77"));
    testkit::clic(*f->tolTirsel, QStringLiteral("Ricerca"));
    ASSERT_EQ(f->ogTirsel()->LeggiStato(), 2);
    // -1 is no page, so a message that never came cannot pass for one shown on page 4.
    int paginaAlMessaggio = -1;
    // The handler must fill messaggiMotore itself, because the check below compares that list. It
    // also notes the page at the very moment of the message, which cannot be told afterwards.
    motori::ImpostaMessaggi([&](const QString& testo, int) {
        messaggiMotore << testo;
        paginaAlMessaggio = f->PaginaCorrente();
        return forms::vbOK;
    });
    testkit::premi(*f, 'S', forms::vbAltMask);
    testkit::eseguiEventi();
    EXPECT_EQ(messaggiMotore,
              QStringList{QStringLiteral("Errore(3314): Il campo 'Nome File' è obbligatorio: va compilato prima di salvare.")});
    // Told over the page of the field, which then has the focus.
    EXPECT_EQ(paginaAlMessaggio, 4);
    EXPECT_EQ(f->PaginaCorrente(), 4);
    EXPECT_TRUE(f->PicPagine(4).Enabled());
    EXPECT_EQ(testkit::controlloConFuoco(), &f->txt(910));
    // Still state 2: nothing was stored, so the invoice remains a new one and can be completed and
    // saved again.
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 2);
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 0);
}

// An amount the file cannot keep, typed on page 2 and saved from page 1: told of its field over
// its page, the focus on it, nothing stored.
TEST_F(Comandi, UnImportoRifiutatoDalFileMostraLaSuaPagina)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    // The tabs are clicked by a number from 1, so tab 2 is page 1 for PaginaCorrente, and tab 1
    // below is page 0.
    testkit::clic(*f->TasPagine, 2);
    testkit::fuoco(f->txt(350));
    // Ctrl+A selects what the box already holds, so that the typed amount replaces it.
    testkit::premi(f->txt(350), 'A', forms::vbCtrlMask);
    testkit::digita(f->txt(350), QStringLiteral("99999999999999,99"));
    testkit::clic(*f->TasPagine, 1);
    // The save must start from another page, otherwise the final check of page 1 would prove
    // nothing.
    ASSERT_EQ(f->PaginaCorrente(), 0);
    testkit::premi(*f, 'S', forms::vbAltMask);
    testkit::eseguiEventi();
    ASSERT_EQ(messaggiMotore.size(), 1);
    EXPECT_TRUE(messaggiMotore[0].startsWith(QStringLiteral("Errore(3349): "))) << messaggiMotore[0].toStdString();
    EXPECT_TRUE(messaggiMotore[0].contains(QStringLiteral("del campo 'Iscrizione REA - Capitale sociale'"))) << messaggiMotore[0].toStdString();
    EXPECT_EQ(f->PaginaCorrente(), 1);
    EXPECT_EQ(testkit::controlloConFuoco(), &f->txt(350));
    // The column is still NULL, so the amount was neither stored nor cut down to one that fits.
    EXPECT_TRUE(valore(QStringLiteral("Select CP_REA_CapitaleSociale as v from FatXmlTest")).IsNull());
}

// Opening an editor saves the card first, and an invalid date stops that save, so the command must
// end there with the card not marked busy.
TEST_F(Comandi, UnSalvataggioFallitoNonApreNulla)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    testkit::digita(f->txt(50), QStringLiteral("99/99/2024"));
    // Leaving box 50 makes its date check run before the command.
    testkit::fuoco(f->txt(40));
    {
        testkit::RisposteModali risposte;
        // Answers the one message box expected. The null argument means that its text is not
        // collected.
        risposte.form(rispondi(nullptr));
        f->ButtonComando(QStringLiteral("DettIva"));
    }
    EXPECT_TRUE(editori.isEmpty());
    EXPECT_EQ(f->oiInDett, -1);
}

TEST_F(Comandi, PulsantiDellAnno)
{
    // Button 0 goes to the first invoice of the year shown and button 1 to the last. Starting from
    // 7, both have to move, to 5 and to 9. Invoice 20 of 2023 would come up as the last if the
    // year were ignored.
    for (int n : {5, 7, 9})
        fattura(2024, n);
    fattura(2023, 20);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 7);
    testkit::clic(f->ComAnno(0));
    EXPECT_EQ(f->txt(10).Text(), QStringLiteral("5"));
    testkit::clic(f->ComAnno(1));
    EXPECT_EQ(f->txt(10).Text(), QStringLiteral("9"));
    EXPECT_EQ(f->ogTirsel()->LeggiCampi(QStringLiteral("XmlAnno")).oiKeyFisso, 0);

    f->ButtonComando(QStringLiteral("Ricerca"));
    // Without a year the button has nothing to search in: the card stays in state 0 and the focus
    // goes to the empty year box.
    f->txt(20).setText(QString());
    testkit::clic(f->ComAnno(1));
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 0);
    EXPECT_EQ(testkit::controlloConFuoco(), &f->txt(20));
}

TEST_F(Comandi, DoppioClicSulleGriglie)
{
    fattura(2024, 1);
    // Four instalments, so that position 2, the third row counting from 0, is neither the first
    // nor the last.
    for (int r = 1; r <= 4; ++r)
        rata(2024, 1, r, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    f->DatPag->Recordset()->SetAbsolutePosition(2);
    f->dbgPagam_DblClick();
    ASSERT_EQ(editori.size(), 1);
    EXPECT_EQ(ultimo()->posizione, 2);
    chiudiEditore();
    // Once the editor has closed, the position handed to it is no longer kept.
    EXPECT_EQ(f->olPosPag(), -1);

    // An empty lines grid opens its editor without a position.
    f->dbgdett_DblClick();
    // The closed payments editor still counts in the list, hence 2.
    ASSERT_EQ(editori.size(), 2);
    EXPECT_EQ(ultimo()->posizione, -1);
}

// The lines grid of a long invoice: Ctrl+End reaches the last line (rows not yet read included),
// Ctrl+Home the first, PgDn a page down; the editor opens on the line the grid shows.
TEST_F(Comandi, TastiDiPaginaSullaGrigliaDelleRighe)
{
    fattura(2024, 1);
    // Forty lines take the positions 0 to 39.
    for (int r = 1; r <= 40; ++r)
        riga(2024, 1, r, QStringLiteral("Riga %1").arg(r));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    // The grid must show less than the whole invoice, or the keys could reach their rows without
    // scrolling.
    ASSERT_LT(f->dbgDett->VisibleRows(), 39);
    const struct {
        int tasto, shift;
        // The order matters: PgDn is pressed after Ctrl+Home, so it starts from position 0 and any
        // move down gives a position above 0.
        int posizione;  // -1: somewhere below the first
    } tasti[] = {{forms::vbKeyEnd, forms::vbCtrlMask, 39}, {forms::vbKeyHome, forms::vbCtrlMask, 0}, {forms::vbKeyPageDown, 0, -1}};
    for (const auto& t : tasti) {
        SCOPED_TRACE(t.tasto);
        testkit::premi(*f->dbgDett, t.tasto, t.shift);
        const long p = f->DatDett->Recordset()->AbsolutePosition();
        if (t.posizione >= 0) {
            EXPECT_EQ(p, t.posizione);
        } else {
            EXPECT_GT(p, 0);
        }
        // Positions count from 0 and the texts from 1: position 39 must show "Riga 40". This ties
        // the recordset's row to the row the grid displays.
        EXPECT_EQ(f->dbgDett->Columns(QStringLiteral("Descrizione")).Text(), QStringLiteral("Riga %1").arg(p + 1));
        f->dbgdett_DblClick();
        ASSERT_FALSE(editori.isEmpty());
        EXPECT_EQ(ultimo()->posizione, p);
        chiudiEditore();
    }
}

// A command given while a box has the focus must run that box's exit before the engine acts, and
// its entry again afterwards if the card stays where it is.
TEST_F(Comandi, UnComandoDaUnaCasellaNeEsegueLUscitaUnaVoltaELEntrataDopo)
{
    fattura(2024, 1);
    fattura(2024, 2);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    testkit::fuoco(f->txt(50));
    f->txt(50).setText(QStringLiteral("31/02/2024"));
    // Emptied here so that finding it filled at the end proves that the entry of box 50 ran again.
    f->staMessaggi->Panels(QStringLiteral("DescrCampo")).setText(QString());
    risposteMotore = {forms::vbCancel};  // "Salvare le modifiche?": stay
    f->ButtonComando(QStringLiteral("Successivo"));
    EXPECT_EQ(f->txt(10).Text(), QStringLiteral("1"));
    EXPECT_EQ(f->txt(50).BackColor(), 255);  // the exit's date check ran before the engine
    EXPECT_FALSE(f->staMessaggi->Panels(QStringLiteral("Messaggio")).Text().isEmpty());
    // The list is compared whole, so a question asked twice would fail the test.
    EXPECT_EQ(messaggiMotore, QStringList{QStringLiteral("Salvare le modifiche?")});
    testkit::eseguiEventi();
    // The description comes back only by way of the pending events, which is why they are run just
    // above.
    EXPECT_EQ(f->staMessaggi->Panels(QStringLiteral("DescrCampo")).Text(), f->txt(50).ToolTipText());
}

class Editori : public Comandi {};

TEST_F(Editori, CosaRicevonoECosaSuccedeAlRitorno)
{
    fattura(2024, 3, QStringLiteral(", Contabilizzato = 's'"));
    riga(2024, 3, 1, QStringLiteral("Uno"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 3);
    struct Caso {
        const char* chiave;
        TipoEditore tipo;
        std::int16_t livello;
    };
    // On this invoice, marked 's' in Contabilizzato, livello is 1 for three of the editors and 0
    // for the VAT summary.
    for (const Caso& c : {Caso{"Dettaglio", TipoEditore::Righe, 1}, Caso{"DettPagam", TipoEditore::Pagamenti, 1},
                          Caso{"DettIva", TipoEditore::RiepilogoIva, 0}, Caso{"AltriDati", TipoEditore::AltriDati, 1}}) {
        SCOPED_TRACE(c.chiave);
        f->ButtonComando(QString::fromLatin1(c.chiave));
        ASSERT_NE(ultimo(), nullptr);
        EditoreFinto& e = *ultimo();
        EXPECT_EQ(e.tipo_, c.tipo);
        EXPECT_TRUE(e.chiamanteAlCaricamento);
        EXPECT_EQ(e.alCaricamento.osXmlNumRif, QStringLiteral("3"));
        EXPECT_EQ(e.alCaricamento.osXmlAnno, QStringLiteral("2024"));
        EXPECT_EQ(e.alCaricamento.osFornCodice, QStringLiteral("40-01-0001"));
        EXPECT_EQ(e.alCaricamento.osFornDescr, QStringLiteral("ALPHA SRL"));
        EXPECT_EQ(e.alCaricamento.osFattNum, QStringLiteral("N3"));
        EXPECT_EQ(e.alCaricamento.osFattData, QStringLiteral("01/03/2024"));
        EXPECT_EQ(e.alCaricamento.osKeySec, f->osKeySec());
        // The file name is passed to the AltriDati editor alone; the others get an empty one.
        EXPECT_EQ(e.alCaricamento.osFileXml, c.tipo == TipoEditore::AltriDati ? QStringLiteral("f3.xml") : QString());
        EXPECT_EQ(e.livello, c.livello);
        EXPECT_FALSE(f->Enabled());
        // Closed editors stay in the list, so this is also the number of the round, 1 to 4.
        const qsizetype aperti = editori.size();
        f->ButtonComando(QStringLiteral("DettPagam"));
        EXPECT_EQ(editori.size(), aperti);  // one editor at a time
        riga(2024, 3, int(aperti) + 1, QStringLiteral("Aggiunta"));
        chiudiEditore();
        EXPECT_TRUE(f->Enabled());
        EXPECT_EQ(f->oiInDett, -1);
        if (c.tipo != TipoEditore::Pagamenti) {
            // The card must read its lines again when the editor closes: in the third round aperti
            // is 3 and the grid must have 4 rows. After the payments editor the lines grid is not
            // checked.
            EXPECT_EQ(f->DatDett->Recordset()->rowCount(), aperti + 1);
        }
    }
}

TEST_F(Editori, UnCaricamentoCheFallisceLasciaLaSchedaAbilitata)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    // Makes the fake editor fail while it loads, when the card has already begun to open it.
    editoreFallisce = true;
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        f->ButtonComando(QStringLiteral("Dettaglio"));
    }
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi.first().startsWith(QStringLiteral("Errore(5)"))) << testi.first().toStdString();
    EXPECT_TRUE(f->Enabled());
    EXPECT_EQ(f->oiInDett, -1);
    testkit::eseguiEventi();
    // The failed editor may be destroyed or merely not loaded; both are accepted.
    EXPECT_TRUE(ultimo() == nullptr || !ultimo()->Caricata());

    // The second way to fail: no editor is registered for the lines, so the card tells the user in
    // words, without an error number.
    RegistraEditore(TipoEditore::Righe, nullptr);
    testi.clear();
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        f->ButtonComando(QStringLiteral("Dettaglio"));
    }
    EXPECT_EQ(testi, QStringList{QStringLiteral("Impossibile aprire il programma richiesto")});
    EXPECT_TRUE(f->Enabled());
    EXPECT_EQ(f->oiInDett, -1);
}

} // namespace
