#include "ProvaStampa.h"

#include "platform/ini/WinIni.h"
#include "platform/print/Stampanti.h"
#include "printing/FrmSceltaStam.h"
#include "printing/FrmVStampa.h"
#include "printing/SceltaStampa.h"
#include "shell/Chiusura.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

using namespace provastampa;

namespace {

// The invoice whose line a page holds, 0 when none.
int fatturaDellaPagina(const stampa::Pagina& pagina)
{
    static const QRegularExpression riga(QStringLiteral("Articolo della fattura (\\d+)"));
    for (const stampa::Operazione& op : pagina.operazioni)
        if (const QRegularExpressionMatch m = riga.match(op.testo); m.hasMatch())
            return m.captured(1).toInt();
    return 0;
}

// The invoices on the pages of the preview's job, in their order.
QList<int> fattureNellAnteprima()
{
    QList<int> fatture;
    if (FrmVStampa* v = FrmVStampa::Esistente(); v && v->ogStampa())
        for (const stampa::Pagina& p : v->ogStampa()->PagineProdotte())
            fatture << fatturaDellaPagina(p);
    return fatture;
}

// The user in front of the preview: on each page it waits on, notes the invoice shown (the
// newest page), then asks for the next one, or leaves the preview ("Esci") on page `lascia`. An
// arrow that does not take the preview on is noted (0 in `viste`), and the user leaves.
class UtenteDellAnteprima {
public:
    explicit UtenteDellAnteprima(int lascia = 0)
    {
        stampa::MotoreStampa::ConservaPagine(true);
        QObject::connect(&timer_, &QTimer::timeout, [this, lascia] {
            FrmVStampa* v = FrmVStampa::Esistente();
            if (!v || !v->ogStampa() || !v->Attende() || v->ogStampa()->PagineProdotte().isEmpty())
                return;
            viste << fatturaDellaPagina(v->ogStampa()->PagineProdotte().last());
            if (viste.size() != lascia) {
                testkit::clic(v->imaMuovi(3));
                if (!v->Attende())
                    return;
                viste << 0;
            }
            testkit::clic(v->ComEsci());
        });
        timer_.start(5);
    }
    ~UtenteDellAnteprima() { stampa::MotoreStampa::ConservaPagine(false); }

    QList<int> viste;

private:
    QTimer timer_;
};

TEST_F(FormStampa, ValoriIniziali)
{
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Caption().startsWith(s("Stampa Fatture Passive")));
    EXPECT_EQ(f->HelpContextID(), 31516);
    EXPECT_EQ(f->txt(30).Text(), s("2024"));
    EXPECT_EQ(f->txt(40).Text(), s("2024"));
    EXPECT_TRUE(f->OptOrdine(0).Value());
    EXPECT_EQ(f->CheNonStamp->Value(), forms::vbChecked);
    EXPECT_TRUE(f->Pic(1).Visible());
    EXPECT_FALSE(f->FraFatSta->Visible());
    EXPECT_FALSE(f->ModoElenco());
}

// The menu entry of the form has a caption and no description (Null), as the demo menu's.
TEST_F(FormStampa, VoceDiMenuSenzaDescrizione)
{
    menu.ImpostaInterrogazione([](const QString&, const QString&) {
        return vb::Variant(vb::Variant::Array{vb::Variant(), s("Stampa Fatture Passive"), vb::Variant::Null()});
    });
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->oiLoadOk, 1);
    EXPECT_EQ(f->Opzioni().LeggiOpzione(s("StampaDescPrg")).toString(), s("Stampa Fatture Passive"));
}

TEST_F(FormStampa, FornitoreDaPartitaIvaECodiceFiscale)
{
    esegui(s("INSERT INTO PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, CodFisc, Descrizione) VALUES "
             "('40', '01', '0901', '2', '11111111111', '11111111111', 'Unico Srl'), "
             "('40', '01', '0902', '2', '22222222222', 'RSSMRA', 'Primo'), "
             "('40', '02', '0001', '2', '22222222222', 'RSSMRA', 'Secondo'), "
             "('40', '01', '0903', '1', '33333333333', NULL, 'Cliente')"));
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    const struct {
        const char* partitaIva;
        const char* codiceFiscale;
        const char* atteso;
    } casi[] = {
        {"", "", ""},
        {"11111111111", "", "Unico Srl"},
        {"", "11111111111", "Unico Srl"},
        {"22222222222", "RSSMRA", "DUPLICATO - Secondo"},
        {"33333333333", "", "Non esistente in archivio fornitori"},
        {"11111111111", "RSSMRA", "Non esistente in archivio fornitori"},
    };
    for (const auto& c : casi) {
        f->txt(140).setText(s(c.partitaIva));
        f->txt(150).setText(s(c.codiceFiscale));
        f->DecodPartiva();
        EXPECT_EQ(f->lab(140).Caption(), s(c.atteso)) << c.partitaIva << " " << c.codiceFiscale;
    }
}

// "&Stampa a Video": the form cannot close while the preview runs (and says so without speaking
// of the program, which is not closing), keeps its destination, and takes the preview with it
// when it closes.
TEST_F(FormStampa, StampaAVideoEChiusura)
{
    frmFEStFtPass* f = apriConDueFatture();
    ASSERT_NE(f, nullptr);
    QPointer<frmFEStFtPass> forma(f);
    bool chiusuraProvata = false;
    QTimer utente;
    QObject::connect(&utente, &QTimer::timeout, [&] {
        FrmVStampa* v = FrmVStampa::Esistente();
        if (!v || !v->ogStampa() || !v->Attende() || v->LabMsg().Caption() == s("Stampa Terminata"))
            return;
        if (!chiusuraProvata) {
            chiusuraProvata = true;
            f->Unload();
        }
        testkit::clic(v->imaMuovi(3));
    });
    utente.start(20);
    {
        testkit::RisposteModali risposte;
        risposte.form(provastampa::rispondi(&testi));
        testkit::clic(*f->cmdStaVid);
    }
    utente.stop();
    ASSERT_FALSE(forma.isNull());
    EXPECT_EQ(testi, QStringList{s("Stampa ancora attiva")});
    EXPECT_EQ(f->Opzioni().oiStaVid, 0);
    EXPECT_EQ(stampato(2024, 1), s("S"));
    EXPECT_EQ(stampato(2024, 2), s("S"));
    ASSERT_NE(FrmVStampa::Esistente(), nullptr);
    f->Unload();
    testkit::eseguiEventi();
    EXPECT_TRUE(forma.isNull() || !forma->Visible());
    EXPECT_TRUE(FrmVStampa::Esistente() == nullptr || !FrmVStampa::Esistente()->Visible());
}

// The program's close reaches the form while a print runs: the program cannot end, and the
// print goes to its end.
TEST_F(FormStampa, ChiusuraDelProgrammaDuranteLaStampa)
{
    frmFEStFtPass* f = apriConDueFatture();
    ASSERT_NE(f, nullptr);
    QPointer<frmFEStFtPass> forma(f);
    pdfAutomatico(*f);
    bool chiuso = true;
    testkit::Quando chiusura([] { return StampaAttiva == 1; }, [&] { chiuso = Chiusura::ChiudiProgramma(); });
    {
        testkit::RisposteModali risposte;
        risposte.form(provastampa::rispondi(&testi));
        testkit::clic(*f->ComStampa);
    }
    ASSERT_TRUE(chiusura.eseguita()) << "the print never let the close in";
    EXPECT_FALSE(chiuso);
    EXPECT_EQ(testi, QStringList{s("Stampa ancora attiva, non è possibile uscire dal programma")});
    ASSERT_FALSE(forma.isNull());
    EXPECT_TRUE(f->Caricata());
    EXPECT_EQ(filePdf(), (QStringList{s("20240301N1.pdf"), s("20240301N2.pdf")}));
    EXPECT_EQ(stampato(2024, 2), s("S"));
}

TEST_F(FormStampa, IntervalliInOrdineDecrescenteRifiutati)
{
    fatturaConRiga(2024, 1);
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    pdfAutomatico(*f);
    f->txt(50).setText(s("20"));
    f->txt(60).setText(s("10"));
    f->txt(110).setText(s("10/03/2024"));
    f->txt(120).setText(s("01/03/2024"));
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    testkit::clic(*f->ComStampa);
    EXPECT_EQ(risposte.testi(), QStringList{s("Si prega di inserire i numeri riferimento in ordine crescente")});
    EXPECT_TRUE(filePdf().isEmpty());
}

TEST_F(FormStampa, CasellaPdfAutomaticoCambiaLaStampante)
{
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    const QString prima = f->Opzioni().osNomeStampante;
    pdfAutomatico(*f);
    EXPECT_TRUE(f->Opzioni().LeggiOpzione(s("PdfAutomAbil")).toBool());
    testkit::clic(*f->ChePdfAutom);
    EXPECT_EQ(f->ChePdfAutom->Value(), forms::vbUnchecked);
    EXPECT_NE(f->Opzioni().osNomeStampante, s("PDFCreator"));
    EXPECT_FALSE(f->Opzioni().LeggiOpzione(s("PdfAutomAbil")).toBool());
    (void)prima;
}

// After every printer choice in "Seleziona Destinazione Stampa" the current-printer line, in the
// dialog and on the form, names the printer chosen, not the one the program printed on last; the
// form says where a PDF printer puts its files.
TEST_F(FormStampa, LaStampanteAttualeSegueLaScelta)
{
    ini::WinIni::ImpostaFile(cartella.file(s("win.ini")));
    stampa::ImpostaRegistro(std::make_shared<stampa::RegistroStampantiFinto>(
        QList<stampa::CodaCups>{{s("Laser"), true, {}, {}, 0}, {s("Ufficio"), false, {}, {}, 0}}));
    RegistroFormStampa::RegistraSceltaStampa([] { return static_cast<SceltaStampa*>(new FrmSceltaStam()); });
    struct Ripristino {
        ~Ripristino()
        {
            RegistroFormStampa::RegistraSceltaStampa({});
            stampa::ImpostaRegistro(nullptr);
            ini::WinIni::ImpostaFile({});
        }
    } ripristino;
    scriviIni(s("[Base]\r\nDirPdf=") + cartellaPdf + s("\r\n"));
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    // As after a print on the PDF printer: it is the program's printer now.
    stampa::Stampante pdf;
    ASSERT_TRUE(stampa::TrovaStampante(s("PDFCreator"), &pdf));
    stampa::ImpostaPrinter(pdf);
    UtilStampe::StampanteCambiata = 1;

    const struct {
        const char* scelta;  // the grid's printer; empty: "Stampante predefinita"
        const char* riga;
    } casi[] = {
        {"PDF995", "Stampante attuale: PDF995"},
        {"Ufficio", "Stampante attuale: Ufficio"},
        {"PDFCreator", "Stampante attuale: PDFCreator"},
        {"", "Stampante attuale: Laser"},  // back to the default printer
        {"Ufficio", "Stampante attuale: Ufficio"},
        {"Laser", "Stampante attuale: Laser"},
    };
    int scelte = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.scelta);
        QString nelDialogo;
        {
            testkit::RisposteModali risposte;
            risposte.form([&](forms::Form& finestra) {
                auto* d = dynamic_cast<FrmSceltaStam*>(&finestra);
                ASSERT_NE(d, nullptr) << finestra.Name().toStdString();
                if (*c.scelta) {
                    for (int r = 1; r < d->GriPri->Rows(); ++r)
                        if (d->GriPri->TextMatrix(r, 1) == s(c.scelta))
                            d->GriPri->setRow(r);
                    d->ScegliStampante(false);  // what a click on the row does
                } else {
                    testkit::clic(*d->ComUsaDef);
                }
                nelDialogo = d->LabStaAttuale->Caption();
                testkit::fotografa(*d, s("FrmSceltaStam-scelta-%1.png").arg(++scelte));
                testkit::clic(*d->ComChiudi);
            });
            testkit::clic(*f->comSceStam);
            EXPECT_EQ(risposte.inAttesa(), 0);
        }
        EXPECT_EQ(nelDialogo, s(c.riga));
        const bool pdf = stampa::EStampantePdf(s(c.scelta));
        EXPECT_EQ(f->labStaAttuale->Caption(), s(c.riga) + (pdf ? s(", file pdf in ") + cartellaPdf : QString()));
        EXPECT_EQ(f->Opzioni().osNomeStampante, s(c.scelta));
        testkit::fotografa(*f, s("frmFEStFtPass-scelta-%1.png").arg(scelte));
    }
}

// The published examples loaded through the import, printed from the form with automatic
// names, then asked again for the invoices not printed yet.
TEST_F(FormStampa, EsempiPubblicatiStampatiESegnati)
{
    const char* esempi[] = {"IT01234567890_FPA01.xml", "IT01234567890_FPA02.xml", "IT01234567890_FPR01.xml",
                            "IT01234567890_FPR02.xml"};
    for (const char* e : esempi)
        if (!QFileInfo::exists(testkit::cartellaSorgenti() + s("/../shared/samples/fatturapa/") + s(e)))
            FAIL() << "esempio mancante in ../shared/samples/fatturapa: " << e;
    for (const char* e : esempi)
        ASSERT_TRUE(carica(e)) << e;
    ASSERT_EQ(conta(s("FatXmlTest")), 4);
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    f->txt(30).setText(QString());
    f->txt(40).setText(QString());
    pdfAutomatico(*f);
    testkit::clic(*f->ComStampa);
    const QStringList pdf = filePdf();
    ASSERT_EQ(pdf.size(), 4) << pdf.join(u' ').toStdString();
    QString tutti;
    for (const QString& p : pdf)
        tutti += testoPdf(cartellaPdf + u'/' + p);
    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                                       s("Select DGD_Numero, CP_DA_Anagrafica_Denominazione, Stampato from FatXmlTest"), false,
                                       db::AccessoDati::Snapshot);
    for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
        EXPECT_TRUE(tutti.contains(ad.LeggiCampo(h, s("DGD_Numero")).toString()));
        EXPECT_TRUE(tutti.contains(ad.LeggiCampo(h, s("CP_DA_Anagrafica_Denominazione")).toString()));
        EXPECT_EQ(ad.LeggiCampo(h, s("Stampato")).toString(), s("S"));
    }
    ad.ChiudiRecordset(h);

    testkit::RisposteModali risposte;
    risposte.form(provastampa::rispondi(&testi));
    testkit::clic(*f->ComStampa);
    EXPECT_EQ(testi, QStringList{s("Non ci sono dati nell'intervallo richiesto")});
}

// The published FPA01 and FPA02 have one supplier, number and date and load as 2017/1 and 2017/2.
// Printed one after the other they keep a PDF each, and printed again each replaces only its own;
// a PDF of its own that the user made read-only is kept, and the user is told where the new one is.
TEST_F(FormStampa, EsempiConLoStessoNumeroUnPdfCiascuno)
{
    ASSERT_TRUE(carica("IT01234567890_FPA01.xml"));
    ASSERT_TRUE(carica("IT01234567890_FPA02.xml"));
    ASSERT_EQ(conta(s("FatXmlTest"), s("XmlAnno = 2017 AND XmlNumRif IN (1, 2)")), 2);
    // Which invoice each file holds: 1 has only its short line, 2 its long one.
    auto fileEFatture = [this] {
        QStringList fuori;
        for (const QString& f : filePdf()) {
            const QString testo = testoPdf(cartellaPdf + u'/' + f);
            QStringList dentro;
            if (testo.contains(s("DESCRIZIONE DELLA FORNITURA")) && !testo.contains(s("SUPERARE")))
                dentro << s("1");
            if (testo.contains(s("FORNITURE VARIE PER UFFICIO")))
                dentro << s("2");
            fuori << f + u'=' + dentro.join(u',');
        }
        return fuori;
    };
    auto stampaFattura = [this](int numero) {
        st.olNumRifDa = st.olNumRifA = numero;
        avvia(0);
    };
    const QStringList attesi{s("20170118123.pdf=1"), s("20170118123_2.pdf=2")};
    stampaFattura(1);
    stampaFattura(2);
    EXPECT_EQ(fileEFatture(), attesi);
    stampaFattura(2);
    stampaFattura(1);
    EXPECT_EQ(fileEFatture(), attesi);

    const QString suo = cartellaPdf + s("/20170118123.pdf");
    const QByteArray prima = testkit::leggiFile(suo);
    ASSERT_TRUE(QFile::setPermissions(suo, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    stampaFattura(1);
    EXPECT_EQ(risposte.testi(), QStringList{s("Il file %1 è in sola lettura e non è stato sostituito: il pdf è stato salvato in %2")
                                                .arg(suo, cartellaPdf + s("/20170118123_3.pdf"))});
    EXPECT_EQ(testkit::leggiFile(suo), prima);
    EXPECT_EQ(fileEFatture(), attesi + QStringList{s("20170118123_3.pdf=1")});
}

TEST_F(FormStampa, ModoElencoStampaECancellaSoloLeRigheDellUtente)
{
    for (int n : {1, 2, 3, 4})
        fatturaConRiga(2024, n);
    menu.ImpostaParametro(s("FatPasProgramma"), s("PRG"));
    for (const char* r : {"'PROVA', 'PRG', 2024, 2", "'PROVA', 'PRG', 2024, 4", "'ALTRO', 'PRG', 2024, 1", "'PROVA', 'ALTRO', 2024, 3"})
        esegui(s("INSERT INTO DocDaElab (Utente, Programma, Anno, NumReg) VALUES (") + s(r) + s(")"));

    // Without a launcher key the form stays in selection mode.
    frmFEStFtPass* f = apriStampa(QString(), s("SelezioneDaFile"));
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->ModoElenco());
    f->Unload();
    ASSERT_EQ(trova(), nullptr);
    EXPECT_EQ(conta(s("DocDaElab")), 4);

    f = apriStampa(s("ALTROPRG"), s("selezionedafile"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->ModoElenco());
    EXPECT_FALSE(f->Pic(1).Visible());
    pdfAutomatico(*f);
    testkit::clic(*f->ComStampa);
    EXPECT_EQ(filePdf(), (QStringList{s("20240301N2.pdf"), s("20240301N4.pdf")}));
    f->Unload();
    EXPECT_EQ(conta(s("DocDaElab")), 2);
    EXPECT_EQ(conta(s("DocDaElab"), s("Utente = 'PROVA' AND Programma = 'PRG'")), 0);
}

// The record card's "Stampa": the form receives the invoice, prints it to PDF and marks it.
TEST_F(FormStampa, DallaSchedaLaFatturaMostrata)
{
    fatturaConRiga(2024, 4, s(", CP_DA_IdFiscaleIVA_IdCodice = '01234567890'"));
    fatturaConRiga(2024, 5);
    frmFEPassTest* scheda = apri();
    ASSERT_NE(scheda, nullptr);
    MostraFattura(*scheda, 2024, 4);
    testkit::premi(*scheda, 'T', forms::vbAltMask);
    testkit::eseguiEventi();
    frmFEStFtPass* f = trova();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->Pic(1).Visible());
    EXPECT_FALSE(f->FraOrdine->Visible());
    EXPECT_TRUE(f->FraFatSta->Visible());
    EXPECT_EQ(f->lab(210).Caption(), s("01234567890"));
    EXPECT_EQ(f->lab(240).Caption(), s("4"));
    pdfAutomatico(*f);
    testkit::clic(*f->ComStampa);
    ASSERT_EQ(filePdf(), QStringList{s("20240301N4.pdf")});
    EXPECT_TRUE(testoPdf(cartellaPdf + s("/20240301N4.pdf")).contains(s("Articolo della fattura 4")));
    EXPECT_EQ(stampato(2024, 4), s("S"));
    EXPECT_EQ(stampato(2024, 5), s("<null>"));

    // Already printed, it prints again all the same.
    QFile::remove(cartellaPdf + s("/20240301N4.pdf"));
    testkit::clic(*f->ComStampa);
    EXPECT_EQ(filePdf(), QStringList{s("20240301N4.pdf")});
}

// The demo's settings send every print to the preview. A range of four typed in, "Stampa" by its
// key: the form says where the print goes, the preview shows the four invoices page by page, and
// the four are marked, the others not.
TEST_F(FormStampa, IntervalloAVideoMostraESegnaOgniFattura)
{
    for (int n = 1; n <= 7; ++n)
        fatturaConRiga(2024, n);
    scriviIni(s("[Opzioni Stampa]\r\nStaVid=1\r\n"));
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->labStaAttuale->Caption(), s("Stampa su: Video"));
    numeri(*f, s("3"), s("6"));
    {
        UtenteDellAnteprima utente;
        testkit::RisposteModali risposte;  // no message
        accesso(*f, 'S');
        EXPECT_EQ(utente.viste, (QList<int>{3, 4, 5}));  // the last page is shown at the end, without waiting
        EXPECT_EQ(fattureNellAnteprima(), (QList<int>{3, 4, 5, 6}));
    }
    ASSERT_NE(FrmVStampa::Esistente(), nullptr);
    EXPECT_EQ(FrmVStampa::Esistente()->LabMsg().Caption(), s("Stampa Terminata"));
    EXPECT_EQ(FrmVStampa::Esistente()->labPage().Caption(), s("Pag.004"));
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(stampato(2024, n), n >= 3 && n <= 6 ? s("S") : s("<null>")) << n;
    EXPECT_TRUE(filePdf().isEmpty());
    testkit::clic(FrmVStampa::Esistente()->ComEsci());
    EXPECT_EQ(FrmVStampa::Esistente(), nullptr);

    // A range with nothing to print: the preview that opened for it shows no page, and its Esci
    // still lets the user out.
    numeri(*f, s("8"), s("9"));
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(provastampa::rispondi(&testi));
        accesso(*f, 'S');
    }
    EXPECT_EQ(testi, QStringList{s("Non ci sono dati nell'intervallo richiesto")});
    if (FrmVStampa* v = FrmVStampa::Esistente()) {
        EXPECT_TRUE(v->ComEsci().Enabled());
        testkit::clic(v->ComEsci());
        EXPECT_EQ(FrmVStampa::Esistente(), nullptr);
    }
}

// The preview left before the end of the range: the run stops, and says how many invoices of
// the range were printed and marked; those are the ones whose pages the user saw. Asked again
// for the invoices not printed yet, the same.
TEST_F(FormStampa, AnteprimaLasciataDiceQuanteFattureSonoStampateESegnate)
{
    for (int n = 1; n <= 7; ++n)
        fatturaConRiga(2024, n);
    scriviIni(s("[Opzioni Stampa]\r\nStaVid=1\r\n"));
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    numeri(*f, s("3"), s("6"));
    const struct {
        int lascia;  // the page the user leaves the preview on
        QList<int> viste;
        const char* parole;
        QList<int> segnate;  // after the run
    } casi[] = {
        {1, {3}, "Stampa interrotta: 1 fattura su 4 stampata e segnata come stampata", {3}},
        // The preview still shows the end of the print before: its arrow goes on all the same.
        {2, {4, 5}, "Stampa interrotta: 2 fatture su 3 stampate e segnate come stampate", {3, 4, 5}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.parole);
        testi.clear();
        UtenteDellAnteprima utente(c.lascia);
        {
            testkit::RisposteModali risposte;
            risposte.form(provastampa::rispondi(&testi));
            accesso(*f, 'S');
        }
        EXPECT_EQ(utente.viste, c.viste);
        EXPECT_EQ(testi, QStringList{s(c.parole)});
        for (int n = 1; n <= 7; ++n)
            EXPECT_EQ(stampato(2024, n), c.segnate.contains(n) ? s("S") : s("<null>")) << n;
        EXPECT_EQ(StampaAttiva, 0);
        ASSERT_NE(FrmVStampa::Esistente(), nullptr);
        EXPECT_EQ(FrmVStampa::Esistente()->LabMsg().Caption(), s("Stampa Terminata"));
    }
}

// The PDF printer: the form says in which folder its files go, and "Stampa" writes there one file
// per invoice of the range and marks the four; with automatic names, in their own folder.
TEST_F(FormStampa, StampantePdfScriveDoveDiceLaMaschera)
{
    for (int n = 1; n <= 7; ++n)
        fatturaConRiga(2024, n);
    const testkit::CartellaTemp dirPdf, dirFatPas;
    scriviIni(s("[Base]\r\nDirPdf=%1\r\nDirFatPas=%2\r\n[Opzioni Stampa]\r\nStaVid=0\r\nNomeStampante=PDFCreator\r\n")
                  .arg(dirPdf.percorso(), dirFatPas.percorso()));
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ChePdfAutom->Value(), forms::vbUnchecked);
    numeri(*f, s("3"), s("6"));
    for (const bool automatici : {false, true}) {
        SCOPED_TRACE(automatici ? "nomi automatici" : "nomi del lavoro");
        esegui(s("UPDATE FatXmlTest SET Stampato = NULL"));
        if (automatici)
            pdfAutomatico(*f);
        const QString cartella = automatici ? dirFatPas.percorso() : dirPdf.percorso();
        EXPECT_EQ(f->labStaAttuale->Caption(), s("Stampante attuale: PDFCreator, file pdf in ") + cartella);
        accesso(*f, 'S');
        const QStringList file = QDir(cartella).entryList({s("*.pdf")}, QDir::Files, QDir::Name);
        ASSERT_EQ(file.size(), 4) << file.join(u' ').toStdString();
        QList<int> dentro;
        for (const QString& nome : file)
            for (int n = 3; n <= 6; ++n)
                if (testoPdf(cartella + u'/' + nome).contains(s("Articolo della fattura %1").arg(n)))
                    dentro << n;
        std::sort(dentro.begin(), dentro.end());
        EXPECT_EQ(dentro, (QList<int>{3, 4, 5, 6}));
        if (automatici)
            EXPECT_EQ(file, (QStringList{s("20240301N3.pdf"), s("20240301N4.pdf"), s("20240301N5.pdf"), s("20240301N6.pdf")}));
        else
            EXPECT_TRUE(QDir(dirFatPas.percorso()).isEmpty());
        for (int n = 1; n <= 7; ++n)
            EXPECT_EQ(stampato(2024, n), n >= 3 && n <= 6 ? s("S") : s("<null>")) << n;
    }
    EXPECT_EQ(QDir(dirPdf.percorso()).entryList({s("*.pdf")}, QDir::Files).size(), 4);
}

// "Stampa a Video" and "Stampa" each have their own key: Alt+V shows the preview and leaves the
// destination as it was, Alt+S prints to it.
TEST_F(FormStampa, OgniPulsanteHaLaSuaLettera)
{
    fatturaConRiga(2024, 1);
    scriviIni(s("[Base]\r\nDirPdf=%1\r\n[Opzioni Stampa]\r\nStaVid=0\r\nNomeStampante=PDFCreator\r\n").arg(cartellaPdf));
    frmFEStFtPass* f = apriStampa();
    ASSERT_NE(f, nullptr);
    const QString allaStampante = s("Stampante attuale: PDFCreator, file pdf in ") + cartellaPdf;
    EXPECT_EQ(f->labStaAttuale->Caption(), allaStampante);
    accesso(*f, 'V');
    ASSERT_NE(FrmVStampa::Esistente(), nullptr);
    EXPECT_EQ(FrmVStampa::Esistente()->LabMsg().Caption(), s("Stampa Terminata"));
    EXPECT_TRUE(filePdf().isEmpty());
    EXPECT_EQ(f->labStaAttuale->Caption(), allaStampante);
    EXPECT_EQ(stampato(2024, 1), s("S"));

    testkit::clic(*f->CheNonStamp);  // printed already: printed again
    accesso(*f, 'S');
    EXPECT_EQ(filePdf().size(), 1);
}

} // namespace
