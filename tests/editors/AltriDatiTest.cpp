#include "ProvaEditori.h"

#include "common/BloccoFattura.h"
#include "editors/frmFEPassDatiGen.h"
#include "shell/Chiusura.h"
#include "support/ServerPostgres.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

using namespace provaeditori;

namespace {

class AltriDati : public ProvaEditori {
protected:
    void SetUp() override
    {
        ProvaEditori::SetUp();
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, DGD_DR_TipoRitenuta, "
                              "DGD_DR_CausalePagamento) VALUES (2024, 7, 'DatiRitenuta', 0, 1, 'RT02', 'A')"));
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, ALL_NomeAttachment) "
                              "VALUES (2024, 7, 'Allegati', 0, 1, 'a.pdf')"));
    }
    frmFEPassDatiGen* apriViewer(bool altreRit, std::int16_t livello = 1)
    {
        DatiEditore d = dati();
        d.obAltreRit = altreRit;
        d.osFileXml = QStringLiteral("f7.xml");
        if (!ApriEditore(TipoEditore::AltriDati, *chiamante, d, livello))
            return nullptr;
        for (forms::Form* f : forms::Forms())
            if (auto* v = dynamic_cast<frmFEPassDatiGen*>(f)) {
                testkit::mostra(*v);
                return v;
            }
        return nullptr;
    }
    // The cell's editor that has the focus, nullptr when none is open.
    static QWidget* editoreAperto(forms::DataGrid& g)
    {
        QWidget* f = testkit::widgetConFuoco();
        return f && f != g.widget() && g.widget()->isAncestorOf(f) ? f : nullptr;
    }
};

TEST_F(AltriDati, GruppiColonneERigheDiDocumento)
{
    frmFEPassDatiGen* v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->LabTitolo->Caption(), QStringLiteral("Altre Ritenute"));
    // Only the document-level row: the line's DatiRitenuta row stays out.
    ASSERT_TRUE(v->dbgAltriDati->Visible());
    EXPECT_EQ(v->DatRigaAltri->Recordset()->RecordCount(), 1);
    const struct {
        int colonna;
        const char* caption;
    } attese[] = {{4, "Progr."}, {5, "Tipo"}, {6, "ImportoRitenuta"}, {7, "Aliquota"}, {8, "CausalePagamento"}};
    for (const auto& a : attese)
        EXPECT_EQ(v->dbgAltriDati->Columns(a.colonna).Caption(), QString::fromLatin1(a.caption)) << a.colonna;
    for (int i = 0; i <= 4; ++i)
        EXPECT_TRUE(v->dbgAltriDati->Columns(i).Locked()) << i;
    EXPECT_FALSE(v->tolComandi->Buttons(QStringLiteral("Estrai")).Visible());
    // An empty group: its title and the label, neither grid nor toolbar.
    testkit::clic(v->ComDatiGen(8));
    EXPECT_EQ(v->LabTitolo->Caption(), QStringLiteral("Sconto Maggiorazione"));
    EXPECT_TRUE(v->LabNonDisp->Visible());
    EXPECT_FALSE(v->dbgAltriDati->Visible());
    EXPECT_FALSE(v->tolComandi->Visible());
    // Attachments: "Estrai", and nothing selected gives the message.
    testkit::clic(v->ComDatiGen(9));
    EXPECT_TRUE(v->tolComandi->Buttons(QStringLiteral("Estrai")).Visible());
    const QStringList testi = testkit::messaggi([&] {
        testkit::clic(*v->tolComandi, QStringLiteral("Estrai"));
    });
    EXPECT_EQ(testi, QStringList{QStringLiteral("Selezionare gli allegati da estrarre")});
    testkit::fotografa(*v, QStringLiteral("frmFEPassDatiGen.png"));
    v->Unload();
    EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("DatiGen")});
}

TEST_F(AltriDati, VariazioneSottoBloccoEDalLivello)
{
    frmFEPassDatiGen* v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->dbgAltriDati->AllowUpdate());
    testkit::clic(*v->comAbilDisab);
    EXPECT_TRUE(v->dbgAltriDati->AllowUpdate());
    EXPECT_EQ(v->comAbilDisab->Caption(), QStringLiteral("DisA&bilita variazione"));
    EXPECT_EQ(righeBlocco(), 1);
    testkit::clic(v->ComDatiGen(9));
    EXPECT_TRUE(v->dbgAltriDati->AllowUpdate()) << "the permission survives a group change";
    testkit::clic(*v->comAbilDisab);
    EXPECT_EQ(v->comAbilDisab->Caption(), QStringLiteral("A&bilita variazione"));
    EXPECT_EQ(righeBlocco(), 0);
    v->Unload();

    v = apriViewer(false, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->picDati->Visible());
    EXPECT_FALSE(v->comAbilDisab->Enabled());
    v->Unload();

    // Another program holds the invoice: editing stays off, with the message.
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 7, 'MARIO', '0')"));
    v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    const QStringList testi = testkit::messaggi([&] {
        testkit::clic(*v->comAbilDisab);
    });
    EXPECT_EQ(testi, QStringList{QStringLiteral("La fattura 7/2024 è in uso da MARIO\r\n"
                                                "Il blocco (LockGest: Tipo FX, Anno 2024, NumReg 7) è di un altro "
                                                "programma o di una versione precedente di questo: se il documento "
                                                "non è in uso, l'amministratore lo cancella come spiega il README del "
                                                "programma nel capitolo \"Documenti in uso\".")});
    EXPECT_FALSE(v->dbgAltriDati->AllowUpdate());
    v->Unload();
}

// The lock row went in at the same instant from another station (a trigger plays it and goes
// with the failed statement): editing stays off, the user is told the invoice is in use, and no
// lock row is left behind.
TEST_F(AltriDati, VariazioneConBloccoPresoNelloStessoIstante)
{
    bloccoPresoNelloStessoIstante();
    frmFEPassDatiGen* v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    const QStringList testi = testkit::messaggi([&] {
        testkit::clic(*v->comAbilDisab);
    });
    EXPECT_EQ(testi, QStringList{QStringLiteral("La fattura 7/2024 era in uso un momento fa e ora è di nuovo libera.")});
    EXPECT_FALSE(v->dbgAltriDati->AllowUpdate());
    EXPECT_EQ(v->comAbilDisab->Caption(), QStringLiteral("A&bilita variazione"));
    EXPECT_EQ(conta(QStringLiteral("LockGest")), 0);
    v->Unload();
    EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("DatiGen")});
}

// Two purchase-order rows; the user switches editing on and types over the first one's
// Id_Documento. After each action: what the grid shows in that cell, and what the table holds.
// A trigger counts the rows written while no lock holds the invoice.
class Scrittura : public AltriDati {
protected:
    void SetUp() override
    {
        AltriDati::SetUp();
        for (int n : {1, 2})
            esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, "
                                  "DGD_DOA_IdDocumento, DGD_DOA_Data) VALUES (2024, 7, 'DatiOrdineAcquisto', 0, %1, 'OA-%1', "
                                  "'2016-09-0%1')")
                       .arg(n));
        esegui(QStringLiteral("CREATE TABLE ScrittureSenzaBlocco (n INTEGER)"));
        collegaAltraStazione();
        for (const QString& sql : testkit::SqlTrigger(
                 QStringLiteral("SenzaBlocco"), QStringLiteral("UPDATE"), QStringLiteral("FatXmlDatiGen"), {},
                 QStringLiteral("INSERT INTO ScrittureSenzaBlocco (n) SELECT 1 WHERE NOT EXISTS "
                                "(SELECT 1 FROM LockGest WHERE Tipo = 'FX')")))
            esegui(sql);
    }
    // The two rows as inserted, and no write counted.
    void ripristina()
    {
        for (int n : {1, 2})
            esegui(QStringLiteral("UPDATE FatXmlDatiGen SET DGD_DOA_IdDocumento = 'OA-%1', DGD_DOA_Data = '2016-09-0%1' "
                                  "WHERE XMLIdent = 'DatiOrdineAcquisto' AND XmlNumEle = %1")
                       .arg(n));
        esegui(QStringLiteral("DELETE FROM ScrittureSenzaBlocco"));
    }
    long scrittureSenzaBlocco() { return conta(QStringLiteral("ScrittureSenzaBlocco")); }
    // The viewer on the purchase orders, editing on.
    QPointer<frmFEPassDatiGen> inModifica()
    {
        QPointer<frmFEPassDatiGen> v = apriViewer(false);
        if (v) {
            testkit::clic(v->ComDatiGen(0));
            testkit::clic(*v->comAbilDisab);
            EXPECT_TRUE(v->dbgAltriDati->AllowUpdate());
        }
        return v;
    }
    // As a user types: "C-2" over the first row's Id_Documento, Tab to its Data, and a day that
    // does not exist over it, the cell left open.
    static void dataRifiutata(frmFEPassDatiGen& v)
    {
        forms::DataGrid& g = *v.dbgAltriDati;
        testkit::doppioClic(g, 0, g.Columns(QStringLiteral("DGD_DOA_IdDocumento")).ColIndex());
        ASSERT_NE(editoreAperto(g), nullptr) << "no cell editor opened";
        testkit::premi(v, 'A', forms::vbCtrlMask);
        testkit::digita(v, QStringLiteral("C-2"));
        testkit::premi(v, forms::vbKeyTab);
        ASSERT_NE(editoreAperto(g), nullptr) << "Tab opened no editor on Data";
        testkit::premi(v, 'A', forms::vbCtrlMask);
        testkit::digita(v, QStringLiteral("31/02/2017"));
    }
    // The refused cell still open with its text and the focus (on a real display the focus comes
    // back once the window manager has given the form back its activation after the message).
    static bool ancoraAperta(forms::DataGrid& g, const QString& testo)
    {
        testkit::attendiFinche([&] { return editoreAperto(g) != nullptr; }, 5000);
        QWidget* editor = editoreAperto(g);
        return editor && editor->property("text").toString() == testo;
    }
    // The cell as the user reads it.
    static QString cella(forms::DataGrid& g, int riga, const QString& campo)
    {
        const QAbstractItemModel* m = qobject_cast<QTableView*>(g.widget())->model();
        return m->index(riga, g.Columns(campo).ColIndex()).data(Qt::DisplayRole).toString();
    }
    // F2 on the cell opens its editor, and the text is typed over what it held.
    static void scrivi(forms::DataGrid& g, int riga, const QString& campo, const QString& testo)
    {
        g.setBookmark(riga);
        g.setCol(g.Columns(campo).ColIndex());
        testkit::premi(g, forms::vbKeyF2);
        QWidget* editor = testkit::widgetConFuoco();
        ASSERT_NE(editor, g.widget()) << "no cell editor opened";
        QTest::keyClicks(editor, testo);
        testkit::eseguiEventi();
    }
    // A column of the row in the table (a date as "dd/mm/yyyy").
    QString memorizzato(int numEle, const QString& colonna = QStringLiteral("DGD_DOA_IdDocumento"))
    {
        return valore(QStringLiteral("SELECT %1 AS v FROM FatXmlDatiGen WHERE XmlAnno = 2024 AND XmlNumRif = 7 AND "
                                     "XMLIdent = 'DatiOrdineAcquisto' AND XmlNumEle = %2")
                          .arg(colonna)
                          .arg(numEle))
            .toString();
    }
};

// Closing with a change not yet written asks "Salvare le modifiche?", as the program's editors
// do: "Sì" writes it, "No" drops it, "Annulla" keeps the form open with it.
TEST_F(Scrittura, LaRigaSiScriveLasciandolaOConSalvaEAnnullaLaRiporta)
{
    const QString campo = QStringLiteral("DGD_DOA_IdDocumento");
    enum Azione { Tab, AltraRiga, Salva, TabEAnnulla, Chiudi, BoxDiChiusura };
    const struct {
        const char* nome;
        Azione azione;
        int risposta;          // to the question on closing; 0 none asked
        const char* mostrato;  // the edited cell afterwards ("" once the form is closed)
        const char* scritto;   // the row in the table
    } casi[] = {
        {"Tab nella riga", Tab, 0, "99999", "OA-1"},
        {"un'altra riga", AltraRiga, 0, "99999", "99999"},
        {"Salva", Salva, 0, "99999", "99999"},
        {"Tab e Annulla", TabEAnnulla, 0, "OA-1", "OA-1"},
        {"chiusura della form: Sì", Chiudi, forms::vbYes, "", "99999"},
        {"chiusura della form: No", Chiudi, forms::vbNo, "", "OA-1"},
        {"chiusura della form: Annulla", Chiudi, forms::vbCancel, "99999", "OA-1"},
        {"box di chiusura: Sì", BoxDiChiusura, forms::vbYes, "", "99999"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ripristina();
        messaggiMotore.clear();
        risposteMotore.clear();
        QPointer<frmFEPassDatiGen> v = apriViewer(false);
        ASSERT_NE(v, nullptr);
        testkit::clic(v->ComDatiGen(0));
        testkit::clic(*v->comAbilDisab);
        ASSERT_TRUE(v->dbgAltriDati->AllowUpdate());
        ASSERT_NO_FATAL_FAILURE(scrivi(*v->dbgAltriDati, 0, campo, QStringLiteral("99999")));
        switch (c.azione) {
        case Tab:
            testkit::premi(*v, forms::vbKeyTab);
            break;
        case AltraRiga:
            testkit::selezionaRiga(*v->dbgAltriDati, 1);
            break;
        case Salva:
            testkit::clic(*v->tolComandi, QStringLiteral("Salva"));
            break;
        case TabEAnnulla:
            testkit::premi(*v, forms::vbKeyTab);
            EXPECT_EQ(cella(*v->dbgAltriDati, 0, campo), QStringLiteral("99999"));
            testkit::clic(*v->tolComandi, QStringLiteral("Annulla"));
            break;
        case Chiudi:
            risposteMotore << c.risposta;
            testkit::clic(*v->Ok);
            break;
        case BoxDiChiusura:
            risposteMotore << c.risposta;
            testkit::boxDiChiusura(*v);
            break;
        }
        testkit::eseguiEventi();
        EXPECT_EQ(messaggiMotore, c.risposta ? QStringList{QStringLiteral("Salvare le modifiche?")} : QStringList());
        EXPECT_EQ(memorizzato(1), QString::fromLatin1(c.scritto));
        EXPECT_EQ(memorizzato(2), QStringLiteral("OA-2"));
        if (v && v->Visible()) {
            EXPECT_EQ(cella(*v->dbgAltriDati, 0, campo), QString::fromLatin1(c.mostrato));
            EXPECT_EQ(cella(*v->dbgAltriDati, 1, campo), QStringLiteral("OA-2"));
            risposteMotore = {forms::vbNo};
            v->Unload();
            testkit::eseguiEventi();
        } else {
            EXPECT_STREQ(c.mostrato, "") << "the form closed";
        }
        EXPECT_EQ(righeBlocco(), 0);
        EXPECT_EQ(scrittureSenzaBlocco(), 0);
    }
}

// A day that does not exist typed into the first row's Data after its Id_Documento ("C-2"): no
// way out of the cell, the user's or the code's, leaves it. Each shows "Data non valida" once
// and leaves everything as it was: the editor open with the text, the grid on that row, the
// table untouched, editing on under the invoice's lock, the group shown, the form open. Then
// corrected, "Salva" writes the row whole, and the form closes without a question.
TEST_F(Scrittura, NessunaUscitaLasciaUnaCellaRifiutata)
{
    using Viewer = frmFEPassDatiGen;
    const auto colonna = [](Viewer& v) { return v.dbgAltriDati->Columns(QStringLiteral("DGD_DOA_IdDocumento")).ColIndex(); };
    const struct {
        const char* nome;
        std::function<void(Viewer&)> esci;
    } casi[] = {
        {"Tab", [](Viewer& v) { testkit::premi(v, forms::vbKeyTab); }},
        {"Maiusc+Tab", [](Viewer& v) { testkit::premi(v, forms::vbKeyTab, forms::vbShiftMask); }},
        {"Invio", [](Viewer& v) { testkit::premi(v, forms::vbKeyReturn); }},
        {"freccia in giù", [](Viewer& v) { testkit::premi(v, forms::vbKeyDown); }},
        {"pagina giù", [](Viewer& v) { testkit::premi(v, forms::vbKeyPageDown); }},
        {"clic su un'altra riga", [&](Viewer& v) { testkit::clicCella(*v.dbgAltriDati, 1, colonna(v)); }},
        {"clic nella stessa riga", [&](Viewer& v) { testkit::clicCella(*v.dbgAltriDati, 0, colonna(v)); }},
        {"selettore di un'altra riga", [](Viewer& v) { testkit::selezionaRiga(*v.dbgAltriDati, 1); }},
        {"Salva", [](Viewer& v) { testkit::clic(*v.tolComandi, QStringLiteral("Salva")); }},
        {"Row da codice", [](Viewer& v) { v.dbgAltriDati->setRow(1); }},
        {"Col da codice", [&](Viewer& v) { v.dbgAltriDati->setCol(colonna(v)); }},
        {"Bookmark da codice", [](Viewer& v) { v.dbgAltriDati->setBookmark(1); }},
        {"nessuna riga da codice", [](Viewer& v) { v.dbgAltriDati->setBookmark(QVariant()); }},
        {"recordset spostato da codice", [](Viewer& v) { v.DatRigaAltri->Recordset()->MoveLast(); }},
        {"Refresh del controllo dati", [](Viewer& v) { v.DatRigaAltri->Refresh(); }},
        {"Refresh della griglia", [](Viewer& v) { v.dbgAltriDati->Refresh(); }},
        {"UpdateRecord da codice", [](Viewer& v) { EXPECT_FALSE(v.DatRigaAltri->UpdateRecord()); }},
        {"modifica spenta da codice", [](Viewer& v) { v.dbgAltriDati->setAllowUpdate(false); }},
        {"DisAbilita variazione", [](Viewer& v) { testkit::clic(*v.comAbilDisab); }},
        {"un altro gruppo", [](Viewer& v) { testkit::clic(v.ComDatiGen(1)); }},
        {"box di chiusura", [](Viewer& v) { testkit::boxDiChiusura(v); }},
        {"Esci", [](Viewer& v) { testkit::clic(*v.Ok); }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ripristina();
        messaggiMotore.clear();
        QPointer<Viewer> v = inModifica();
        ASSERT_NE(v, nullptr);
        ASSERT_NO_FATAL_FAILURE(dataRifiutata(*v));
        {
            testkit::RisposteModali risposte;
            risposte.msgBox(forms::vbOK);
            c.esci(*v);
            testkit::eseguiEventi();
            EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Data non valida")});
        }
        ASSERT_TRUE(v && v->Visible()) << "the form closed";
        forms::DataGrid& g = *v->dbgAltriDati;
        EXPECT_TRUE(ancoraAperta(g, QStringLiteral("31/02/2017"))) << "the refused cell is no longer open with the text typed";
        EXPECT_EQ(g.Bookmark(), QVariant(0));
        EXPECT_TRUE(g.AllowUpdate());
        EXPECT_EQ(v->comAbilDisab->Caption(), QStringLiteral("DisA&bilita variazione"));
        ASSERT_EQ(v->Gruppo(), 0) << "another group shown";
        EXPECT_EQ(v->LabTitolo->Caption(), QStringLiteral("Dati Ordine Acquisto"));
        EXPECT_EQ(righeBlocco(), 1);
        EXPECT_EQ(memorizzato(1), QStringLiteral("OA-1"));
        EXPECT_EQ(memorizzato(1, QStringLiteral("DGD_DOA_Data")), QStringLiteral("01/09/2016"));
        EXPECT_EQ(cella(g, 0, QStringLiteral("DGD_DOA_IdDocumento")), QStringLiteral("C-2")) << "the Id_Documento typed is kept";

        {
            testkit::RisposteModali nessunAvviso;
            testkit::premi(*v, 'A', forms::vbCtrlMask);
            testkit::digita(*v, QStringLiteral("28/02/2017"));
            testkit::clic(*v->tolComandi, QStringLiteral("Salva"));
        }
        EXPECT_EQ(memorizzato(1), QStringLiteral("C-2"));
        EXPECT_EQ(memorizzato(1, QStringLiteral("DGD_DOA_Data")), QStringLiteral("28/02/2017"));
        EXPECT_EQ(memorizzato(2), QStringLiteral("OA-2"));
        {
            testkit::RisposteModali nessunAvviso;
            v->Unload();
            testkit::eseguiEventi();
        }
        EXPECT_FALSE(v && v->Caricata());
        EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(u'|').toStdString();
        EXPECT_EQ(righeBlocco(), 0);
        EXPECT_EQ(scrittureSenzaBlocco(), 0);
    }
}

// The two roads out of the viewer with a refused cell. "DisAbilita variazione" stops while the
// cell is refused, and closing then too: nothing is written once the lock is released. The
// close box, and another group, stop the same way; with the refused cell dropped (Esc) the
// close asks about the Id_Documento still typed, and only "No" drops it.
TEST_F(Scrittura, ConUnaCellaRifiutataNullaSiScriveSenzaBloccoNeSiPerdeSenzaDomanda)
{
    using Viewer = frmFEPassDatiGen;
    // The messages an action shows (one answered; any other fails the test).
    const auto avvisi = [](Viewer& v, const std::function<void(Viewer&)>& azione, int quanti = 1) {
        testkit::RisposteModali risposte;
        for (int i = 0; i < quanti; ++i)
            risposte.msgBox(forms::vbOK);
        azione(v);
        testkit::eseguiEventi();
        return risposte.testi();
    };
    const QStringList dataNonValida{QStringLiteral("Data non valida")};

    // DisAbilita, then Esci: both refused; the date corrected, DisAbilita writes the row under
    // the lock and releases it.
    ripristina();
    QPointer<Viewer> v = inModifica();
    ASSERT_NE(v, nullptr);
    ASSERT_NO_FATAL_FAILURE(dataRifiutata(*v));
    EXPECT_EQ(avvisi(*v, [](Viewer& f) { testkit::clic(*f.comAbilDisab); }), dataNonValida);
    EXPECT_EQ(righeBlocco(), 1);
    EXPECT_TRUE(v->dbgAltriDati->AllowUpdate());
    EXPECT_EQ(avvisi(*v, [](Viewer& f) { testkit::clic(*f.Ok); }), dataNonValida);
    ASSERT_TRUE(v && v->Visible()) << "the form closed";
    EXPECT_TRUE(ancoraAperta(*v->dbgAltriDati, QStringLiteral("31/02/2017")));
    testkit::premi(*v, 'A', forms::vbCtrlMask);
    testkit::digita(*v, QStringLiteral("28/02/2017"));
    EXPECT_EQ(avvisi(*v, [](Viewer& f) { testkit::clic(*f.comAbilDisab); }, 0), QStringList());
    EXPECT_EQ(v->comAbilDisab->Caption(), QStringLiteral("A&bilita variazione"));
    EXPECT_EQ(righeBlocco(), 0);
    EXPECT_EQ(avvisi(*v, [](Viewer& f) { testkit::clic(*f.Ok); }, 0), QStringList());
    EXPECT_FALSE(v && v->Caricata());
    EXPECT_EQ(memorizzato(1), QStringLiteral("C-2"));
    EXPECT_EQ(memorizzato(1, QStringLiteral("DGD_DOA_Data")), QStringLiteral("28/02/2017"));
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(u'|').toStdString();
    EXPECT_EQ(scrittureSenzaBlocco(), 0);

    // The close box and another group: both refused; Esc drops the date, and the close box asks.
    ripristina();
    v = inModifica();
    ASSERT_NE(v, nullptr);
    ASSERT_NO_FATAL_FAILURE(dataRifiutata(*v));
    EXPECT_EQ(avvisi(*v, [](Viewer& f) { testkit::boxDiChiusura(f); }), dataNonValida);
    ASSERT_TRUE(v && v->Visible()) << "the form closed";
    EXPECT_EQ(avvisi(*v, [](Viewer& f) { testkit::clic(f.ComDatiGen(1)); }), dataNonValida);
    EXPECT_EQ(v->Gruppo(), 0);
    EXPECT_TRUE(ancoraAperta(*v->dbgAltriDati, QStringLiteral("31/02/2017")));
    testkit::premi(*v, forms::vbKeyEscape);
    EXPECT_EQ(cella(*v->dbgAltriDati, 0, QStringLiteral("DGD_DOA_Data")), QStringLiteral("01/09/2016"));
    EXPECT_TRUE(v && v->Visible()) << "Esc in the cell drops its text, not the form";
    risposteMotore << forms::vbNo;
    EXPECT_EQ(avvisi(*v, [](Viewer& f) { testkit::boxDiChiusura(f); }, 0), QStringList());
    EXPECT_FALSE(v && v->Caricata());
    EXPECT_EQ(messaggiMotore, QStringList{QStringLiteral("Salvare le modifiche?")});
    EXPECT_EQ(memorizzato(1), QStringLiteral("OA-1")) << "dropped by the user's answer";
    EXPECT_EQ(righeBlocco(), 0);
    EXPECT_EQ(scrittureSenzaBlocco(), 0);
}

// Dates read with the year in full, as in every other grid, the line's other data included; the
// cell's editor opens on the same text.
TEST_F(Scrittura, DateConLAnnoIntero)
{
    esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, DGD_DDT_NumeroDDT, "
                          "DGD_DDT_DataDDT) VALUES (2024, 7, 'DatiDDT', 0, 1, 'D1', '2016-12-31')"));
    esegui(QStringLiteral("UPDATE FatXmlDatiGen SET ADG_RiferimentoData = '2016-09-01' WHERE XMLIdent = 'AltriDatiGestionali' "
                          "AND XmlRigDet = 1"));
    frmFEPassDatiGen* v = apriViewer(false);
    ASSERT_NE(v, nullptr);
    testkit::clic(*v->comAbilDisab);
    const struct {
        int gruppo;  // -1: the lines editor's page 4
        const char* campo;
        const char* data;
    } casi[] = {{0, "DGD_DOA_Data", "01/09/2016"}, {6, "DGD_DDT_DataDDT", "31/12/2016"}, {-1, "ADG_RiferimentoData", "01/09/2016"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.campo);
        forms::Form* form = v;
        if (c.gruppo >= 0) {
            testkit::clic(v->ComDatiGen(c.gruppo));
        } else {
            v->Unload();
            testkit::eseguiEventi();
            frmFEPassDett* e = apriRighe();
            ASSERT_NE(e, nullptr);
            testkit::premi(*e, '4', forms::vbAltMask);
            form = e;
        }
        forms::DataGrid& g = *dynamic_cast<forms::DataGrid*>(form->Controllo(QStringLiteral("dbgAltriDati")));
        EXPECT_EQ(cella(g, 0, QString::fromLatin1(c.campo)), QString::fromLatin1(c.data));
        testkit::doppioClic(g, 0, g.Columns(QString::fromLatin1(c.campo)).ColIndex());
        QWidget* editor = editoreAperto(g);
        ASSERT_NE(editor, nullptr) << "no cell editor opened";
        EXPECT_EQ(editor->property("text").toString(), QString::fromLatin1(c.data));
        testkit::premi(*form, forms::vbKeyEscape);
    }
}

// The lines editor's own other data: line 1's row on page 4 (the number 380,1234, the date
// 01/09/2016) typed over as a user does, then each way out of the editor. Afterwards, what the
// table holds; the viewer's trigger counts the rows written while no lock holds the invoice.
class RigaAltri : public Scrittura {
protected:
    void SetUp() override
    {
        Scrittura::SetUp();
        ripristinaRiga();
    }
    void ripristinaRiga()
    {
        esegui(QStringLiteral("UPDATE FatXmlDatiGen SET ADG_RiferimentoNumero = 380.1234, ADG_RiferimentoData = '2016-09-01' "
                              "WHERE XMLIdent = 'AltriDatiGestionali' AND XmlRigDet = 1"));
        esegui(QStringLiteral("UPDATE FatXmlDett SET Quantita = 2 WHERE XmlAnno = 2024 AND XmlNumRif = 7 AND XmlRigDet = 1"));
        ripristina();
    }
    QString altro(const QString& colonna)
    {
        return valore(QStringLiteral("SELECT %1 AS v FROM FatXmlDatiGen WHERE XmlAnno = 2024 AND XmlNumRif = 7 AND "
                                     "XMLIdent = 'AltriDatiGestionali' AND XmlRigDet = 1 AND XmlNumEle = 1")
                          .arg(colonna))
            .toString();
    }
    QString quantita()
    {
        return valore(QStringLiteral("SELECT Quantita AS v FROM FatXmlDett WHERE XmlAnno = 2024 AND XmlNumRif = 7 AND XmlRigDet = 1"))
            .toString();
    }
    // The editor on line 1's page 4, `testo` typed over the cell of `campo` and left open.
    QPointer<frmFEPassDett> digitato(const QString& campo, const QString& testo)
    {
        QPointer<frmFEPassDett> e = apriRighe();
        if (!e)
            return e;
        testkit::premi(*e, '4', forms::vbAltMask);
        forms::DataGrid& g = *e->dbgAltriDati;
        testkit::doppioClic(g, 0, g.Columns(campo).ColIndex());
        EXPECT_NE(editoreAperto(g), nullptr) << "no cell editor opened";
        testkit::premi(*e, 'A', forms::vbCtrlMask);
        testkit::digita(*e, testo);
        return e;
    }
    static void clicRiga(frmFEPassDett& e, int riga)
    {
        testkit::clicCella(*e.dbgRiga, riga, e.dbgRiga->Columns(QStringLiteral("NumeroLinea")).ColIndex());
    }
    // A way out through the toolbar's button.
    static std::function<void(frmFEPassDett&)> barra(const char* chiave)
    {
        return [chiave](frmFEPassDett& e) { testkit::clic(*e.tolVorten, QString::fromLatin1(chiave)); };
    }
};

// "666,25" typed over 380,1234: every way out keeps it. "Salva", the moves and another line
// write it as they write the line; closing asks "Salvare le modifiche?" as for the line's own
// fields ("Sì" writes it, "No" drops it, "Annulla" keeps the editor open with it); Esc in the
// cell gives it up.
TEST_F(RigaAltri, UnValoreDigitatoSiScriveOSiChiedePrimaDiUscire)
{
    using Editore = frmFEPassDett;
    const struct {
        const char* nome;
        std::function<void(Editore&)> esci;
        int risposta;          // to "Salvare le modifiche?"; 0: not asked
        const char* scritto;   // ADG_RiferimentoNumero afterwards
        const char* riga;      // the line shown afterwards; nullptr: the editor closed
    } casi[] = {
        {"Salva", barra("Salva"), 0, "666,25", "1"},
        {"Fine", barra("Fine"), 0, "666,25", "3"},
        {"Aggiorna", barra("Aggiorna"), 0, "666,25", "1"},
        {"un'altra riga", [](Editore& e) { clicRiga(e, 1); }, 0, "666,25", "2"},
        {"box di chiusura o Alt+F4: Sì", [](Editore& e) { testkit::boxDiChiusura(e); }, forms::vbYes, "666,25", nullptr},
        {"box di chiusura o Alt+F4: No", [](Editore& e) { testkit::boxDiChiusura(e); }, forms::vbNo, "380,1234", nullptr},
        {"box di chiusura o Alt+F4: Annulla", [](Editore& e) { testkit::boxDiChiusura(e); }, forms::vbCancel, "380,1234", "1"},
        {"Chiudi: Sì", barra("Chiudi"), forms::vbYes, "666,25", nullptr},
        {"Tab, Esc nella cella aperta dal Tab, poi Esc: Sì", [](Editore& e) {
             testkit::premi(e, forms::vbKeyTab);
             testkit::premi(e, forms::vbKeyEscape);
             testkit::premi(e, forms::vbKeyEscape);
         }, forms::vbYes, "666,25", nullptr},
        {"Esc nella cella, poi Esc", [](Editore& e) {
             testkit::premi(e, forms::vbKeyEscape);
             testkit::premi(e, forms::vbKeyEscape);
         }, 0, "380,1234", nullptr},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ripristinaRiga();
        messaggiMotore.clear();
        risposteMotore.clear();
        if (c.risposta)
            risposteMotore << c.risposta;
        QPointer<Editore> e = digitato(QStringLiteral("ADG_RiferimentoNumero"), QStringLiteral("666,25"));
        ASSERT_NE(e, nullptr);
        {
            testkit::RisposteModali nessunAvviso;
            c.esci(*e);
            testkit::eseguiEventi();
        }
        EXPECT_EQ(messaggiMotore, c.risposta ? QStringList{QStringLiteral("Salvare le modifiche?")} : QStringList());
        EXPECT_EQ(altro(QStringLiteral("ADG_RiferimentoNumero")), QString::fromLatin1(c.scritto));
        EXPECT_EQ(e && e->Caricata(), c.riga != nullptr);
        if (e && e->Caricata()) {
            EXPECT_EQ(e->txt(5).Text(), QString::fromLatin1(c.riga));
            risposteMotore = {forms::vbNo};
            testkit::RisposteModali nessunAvviso;
            e->Unload();
            testkit::eseguiEventi();
            EXPECT_FALSE(e && e->Caricata());
        }
        EXPECT_EQ(altro(QStringLiteral("ADG_RiferimentoNumero")), QString::fromLatin1(c.scritto));
        EXPECT_EQ(righeBlocco(), 0);
        EXPECT_EQ(scrittureSenzaBlocco(), 0);
    }

    // The line's own change and the cell's: one question, and "Sì" writes both.
    ripristinaRiga();
    messaggiMotore.clear();
    risposteMotore = {forms::vbYes};
    QPointer<Editore> e = digitato(QStringLiteral("ADG_RiferimentoNumero"), QStringLiteral("666,25"));
    ASSERT_NE(e, nullptr);
    testkit::premi(*e, '1', forms::vbAltMask);
    testkit::fuoco(e->txt(80));
    testkit::premi(*e, 'A', forms::vbCtrlMask);
    testkit::digita(e->txt(80), QStringLiteral("3"));
    testkit::boxDiChiusura(*e);
    testkit::eseguiEventi();
    EXPECT_FALSE(e && e->Caricata());
    EXPECT_EQ(messaggiMotore, QStringList{QStringLiteral("Salvare le modifiche?")});
    EXPECT_EQ(altro(QStringLiteral("ADG_RiferimentoNumero")), QStringLiteral("666,25"));
    EXPECT_EQ(quantita(), QStringLiteral("3"));
    EXPECT_EQ(scrittureSenzaBlocco(), 0);
}

// What the line cannot take, typed as a user does: a day that does not exist over line 1's date
// in the grid of page 4, or a quantity with more decimals than the line keeps in its box on page
// 1. No way out of the editor leaves it: each tells the refusal once, over the page that holds it,
// and leaves everything as it was: the editor open on line 1, that page shown with the cell open
// on the text or the box focused with it, the table untouched, the invoice's lock held.
// Corrected, "Salva" writes it, and the editor closes without a question. The box's other ways
// out are those of the line's save (UnaRigaRifiutataNonScriveNullaDiSe); the page's are here,
// the box left first by Tab too.
TEST_F(RigaAltri, NessunaUscitaLasciaUnaCellaRifiutata)
{
    using Editore = frmFEPassDett;
    const QString quantitaRifiutata = vb::testi::ValoreNonValido(
        QStringLiteral("Quantità"), vb::testi::AlMassimoDecimali(std::max<int>(ImpostazioniAvvio::Programma().giNumDecQta, 4)));
    const struct Rifiutato {
        const char* nome;
        int pagina, altra;  // the page that holds it, another tab
        QString testo;      // told
        bool cella;         // in the grid's cell, else in the box
    } rifiutati[] = {
        {"una data nella cella", 4, 1, QStringLiteral("Data non valida"), true},
        {"la Quantità nella sua casella", 1, 2, quantitaRifiutata, false},
    };
    const struct {
        const char* nome;
        std::function<void(Editore&, const Rifiutato&)> esci;
        bool cella, casella;  // for which
    } casi[] = {
        {"Salva", [](Editore& e, const Rifiutato&) { barra("Salva")(e); }, true, false},
        {"Fine", [](Editore& e, const Rifiutato&) { barra("Fine")(e); }, true, false},
        {"Aggiorna", [](Editore& e, const Rifiutato&) { barra("Aggiorna")(e); }, true, false},
        {"Trova", [](Editore& e, const Rifiutato&) { barra("Trova")(e); }, true, false},
        {"un'altra riga", [](Editore& e, const Rifiutato&) { clicRiga(e, 1); }, true, false},
        {"clic su un'altra scheda", [](Editore& e, const Rifiutato& r) { testkit::clic(*e.TasPagine, r.altra); }, true, true},
        {"Alt+cifra di un'altra scheda", [](Editore& e, const Rifiutato& r) { testkit::premi(e, '0' + r.altra, forms::vbAltMask); },
         true, true},
        {"Tab, poi clic su un'altra scheda", [](Editore& e, const Rifiutato& r) {
             testkit::premi(e, forms::vbKeyTab);
             testkit::clic(*e.TasPagine, r.altra);
         }, false, true},
        {"box di chiusura o Alt+F4", [](Editore& e, const Rifiutato&) { testkit::boxDiChiusura(e); }, true, false},
        {"Chiudi", [](Editore& e, const Rifiutato&) { barra("Chiudi")(e); }, true, false},
        {"Unload da codice", [](Editore& e, const Rifiutato&) { EXPECT_FALSE(e.Unload()); }, true, false},
        {"chiusura del programma (fine dal menu)", [](Editore&, const Rifiutato&) { EXPECT_FALSE(Chiusura::ChiudiProgramma()); },
         true, false},
    };
    for (const Rifiutato& r : rifiutati)
        for (const auto& c : casi) {
            if (!(r.cella ? c.cella : c.casella))
                continue;
            SCOPED_TRACE(std::string(r.nome) + ", " + c.nome);
            ripristinaRiga();
            messaggiMotore.clear();
            QPointer<Editore> e;
            if (r.cella) {
                e = digitato(QStringLiteral("ADG_RiferimentoData"), QStringLiteral("31/02/2017"));
            } else {
                e = apriRighe();
                ASSERT_NE(e, nullptr);
                testkit::fuoco(e->txt(80));
                testkit::premi(e->txt(80), 'A', forms::vbCtrlMask);
                testkit::digita(e->txt(80), QStringLiteral("1,1234567"));
            }
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->TasPagine->SelectedItem()->Index(), r.pagina);
            // The page shown while the refusal is told.
            QList<int> pagineAlMessaggio;
            motori::ImpostaMessaggi([&](const QString& testo, int) {
                messaggiMotore << testo;
                pagineAlMessaggio << (e && e->TasPagine->SelectedItem() ? e->TasPagine->SelectedItem()->Index() : -1);
                return forms::vbOK;
            });
            QStringList detti;
            {
                testkit::RisposteModali risposte;
                if (r.cella)
                    risposte.msgBox(forms::vbOK);
                c.esci(*e, r);
                testkit::eseguiEventi();
                detti = risposte.testi() + messaggiMotore;
            }
            RegistraMessaggiMotore();
            messaggiMotore.clear();
            EXPECT_EQ(detti, QStringList{r.testo});
            if (!r.cella) {
                EXPECT_EQ(pagineAlMessaggio, QList<int>{r.pagina}) << "told over another page";
            }
            ASSERT_TRUE(e && e->Visible()) << "the editor closed";
            ASSERT_NE(e->TasPagine->SelectedItem(), nullptr);
            EXPECT_EQ(e->TasPagine->SelectedItem()->Index(), r.pagina) << "the refused value's page is not the one shown";
            EXPECT_TRUE(e->PicDati(r.pagina).Enabled());
            if (r.cella) {
                EXPECT_TRUE(ancoraAperta(*e->dbgAltriDati, QStringLiteral("31/02/2017")))
                    << "the refused cell is no longer open with the text typed";
            } else {
                EXPECT_EQ(testkit::controlloConFuoco(), &e->txt(80)) << "the refused box has not the focus";
                EXPECT_EQ(e->txt(80).Text(), QStringLiteral("1,1234567"));
            }
            EXPECT_EQ(e->txt(5).Text(), QStringLiteral("1")) << "another line shown";
            EXPECT_EQ(e->dbgRiga->Bookmark(), QVariant(0));
            EXPECT_EQ(altro(QStringLiteral("ADG_RiferimentoData")), QStringLiteral("01/09/2016"));
            EXPECT_EQ(quantita(), QStringLiteral("2"));
            EXPECT_EQ(righeBlocco(), 1);

            {
                testkit::RisposteModali nessunAvviso;
                testkit::premi(*e, 'A', forms::vbCtrlMask);
                testkit::digita(*e, r.cella ? QStringLiteral("28/02/2017") : QStringLiteral("3"));
                testkit::clic(*e->tolVorten, QStringLiteral("Salva"));
            }
            EXPECT_EQ(altro(QStringLiteral("ADG_RiferimentoData")), r.cella ? QStringLiteral("28/02/2017") : QStringLiteral("01/09/2016"));
            EXPECT_EQ(quantita(), r.cella ? QStringLiteral("2") : QStringLiteral("3"));
            {
                testkit::RisposteModali nessunAvviso;
                e->Unload();
                testkit::eseguiEventi();
            }
            EXPECT_FALSE(e && e->Caricata());
            EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(u'|').toStdString();
            EXPECT_EQ(righeBlocco(), 0);
            EXPECT_EQ(scrittureSenzaBlocco(), 0);
        }
}

// "666,25" typed over line 1's other data, and a quantity the line refuses (more decimals than
// it keeps): no way out writes either. Each shows the refusal once and leaves the tables as they
// were, the editor on line 1; then "No" on closing, or "Annulla" confirmed, leaves them so.
// Corrected, "Salva" writes both.
TEST_F(RigaAltri, UnaRigaRifiutataNonScriveNullaDiSe)
{
    using Editore = frmFEPassDett;
    const auto rifiutata = [&] {
        QPointer<Editore> e = digitato(QStringLiteral("ADG_RiferimentoNumero"), QStringLiteral("666,25"));
        if (e) {
            testkit::premi(*e, '1', forms::vbAltMask);
            testkit::fuoco(e->txt(80));
            testkit::premi(*e, 'A', forms::vbCtrlMask);
            testkit::digita(e->txt(80), QStringLiteral("1,1234567"));
        }
        return e;
    };
    const auto invariate = [&] {
        EXPECT_EQ(altro(QStringLiteral("ADG_RiferimentoNumero")), QStringLiteral("380,1234"));
        EXPECT_EQ(quantita(), QStringLiteral("2"));
        EXPECT_EQ(scrittureSenzaBlocco(), 0);
    };
    const struct {
        const char* nome;
        std::function<void(Editore&)> esci;
    } uscite[] = {
        {"Salva", barra("Salva")},
        {"Fine", barra("Fine")},
        {"un'altra riga", [](Editore& e) { clicRiga(e, 1); }},
    };
    for (const auto& u : uscite)
        for (const bool chiudi : {true, false}) {
            SCOPED_TRACE(std::string(u.nome) + (chiudi ? ", poi chiusura: No" : ", poi Annulla: Sì"));
            ripristinaRiga();
            messaggiMotore.clear();
            risposteMotore.clear();
            QPointer<Editore> e = rifiutata();
            ASSERT_NE(e, nullptr);
            {
                testkit::RisposteModali nessunAvviso;
                u.esci(*e);
                testkit::eseguiEventi();
            }
            ASSERT_EQ(messaggiMotore.size(), 1);
            EXPECT_TRUE(messaggiMotore[0].startsWith(QStringLiteral("Valore non valido: Quantità"))) << messaggiMotore[0].toStdString();
            EXPECT_EQ(e->txt(5).Text(), QStringLiteral("1"));
            invariate();

            messaggiMotore.clear();
            risposteMotore = {chiudi ? forms::vbNo : forms::vbYes};
            {
                testkit::RisposteModali nessunAvviso;
                if (chiudi)
                    testkit::boxDiChiusura(*e);
                else
                    barra("Annulla")(*e);
                testkit::eseguiEventi();
            }
            EXPECT_EQ(messaggiMotore, QStringList{chiudi ? motori::testi::SalvareModifiche() : motori::testi::AnnullareModifiche()});
            EXPECT_EQ(e && e->Caricata(), !chiudi);
            if (e) {
                testkit::RisposteModali nessunAvviso;
                e->Unload();
                testkit::eseguiEventi();
                EXPECT_FALSE(e && e->Caricata()) << "a question on closing after Annulla";
            }
            invariate();
            EXPECT_EQ(righeBlocco(), 0);
        }

    ripristinaRiga();
    messaggiMotore.clear();
    QPointer<Editore> e = rifiutata();
    ASSERT_NE(e, nullptr);
    testkit::premi(e->txt(80), 'A', forms::vbCtrlMask);
    testkit::digita(e->txt(80), QStringLiteral("3"));
    barra("Salva")(*e);
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(u'|').toStdString();
    EXPECT_EQ(altro(QStringLiteral("ADG_RiferimentoNumero")), QStringLiteral("666,25"));
    EXPECT_EQ(quantita(), QStringLiteral("3"));
}

// "Annulla" with a day that does not exist typed over line 1's date: confirmed, it drops the
// cell without refusing it, and the editor then closes without a question.
TEST_F(RigaAltri, AnnullaLasciaCadereUnaCellaRifiutata)
{
    QPointer<frmFEPassDett> e = digitato(QStringLiteral("ADG_RiferimentoData"), QStringLiteral("31/02/2017"));
    ASSERT_NE(e, nullptr);
    risposteMotore = {forms::vbYes};
    {
        testkit::RisposteModali nessunAvviso;
        barra("Annulla")(*e);
        testkit::eseguiEventi();
    }
    EXPECT_EQ(messaggiMotore, QStringList{motori::testi::AnnullareModifiche()});
    EXPECT_EQ(editoreAperto(*e->dbgAltriDati), nullptr);
    EXPECT_EQ(cella(*e->dbgAltriDati, 0, QStringLiteral("ADG_RiferimentoData")), QStringLiteral("01/09/2016"));
    messaggiMotore.clear();
    {
        testkit::RisposteModali nessunAvviso;
        e->Unload();
        testkit::eseguiEventi();
    }
    EXPECT_FALSE(e && e->Caricata());
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(u'|').toStdString();
    EXPECT_EQ(altro(QStringLiteral("ADG_RiferimentoData")), QStringLiteral("01/09/2016"));
}

// Another station saves the row after it was read here, where a value is then typed over it: in
// the viewer's grid and in the lines editor's other data alike, the save is refused in the
// record card's words, again at each try (another row of the viewer too); the table keeps the
// other's value, the cell what was typed. "Annulla" reads the row again, and the edit then saves.
TEST_F(RigaAltri, UnaRigaCambiataAltroveRestaDigitataFinoAdAnnulla)
{
    const QString cambiato = motori::testi::RecordCambiato();
    {
        SCOPED_TRACE("altri dati della fattura");
        QPointer<frmFEPassDatiGen> v = inModifica();
        ASSERT_NE(v, nullptr);
        forms::DataGrid& g = *v->dbgAltriDati;
        const QString campo = QStringLiteral("DGD_DOA_IdDocumento");
        salvaAltrove(QStringLiteral("SELECT * FROM FatXmlDatiGen WHERE XmlAnno = 2024 AND XmlNumRif = 7 AND "
                                    "XMLIdent = 'DatiOrdineAcquisto' AND XmlNumEle = 1"),
                     campo, QStringLiteral("desc1"));
        ASSERT_NO_FATAL_FAILURE(scrivi(g, 0, campo, QStringLiteral("ZIP")));
        const std::function<void()> tentativi[] = {
            [&] { testkit::clic(*v->tolComandi, QStringLiteral("Salva")); },
            [&] { testkit::selezionaRiga(g, 1); },
            [&] { testkit::clic(*v->tolComandi, QStringLiteral("Salva")); },
        };
        for (const auto& tentativo : tentativi) {
            testkit::RisposteModali risposte;
            risposte.msgBox(forms::vbOK);
            tentativo();
            testkit::eseguiEventi();
            EXPECT_EQ(risposte.testi(), QStringList{cambiato});
            EXPECT_EQ(memorizzato(1), QStringLiteral("desc1"));
            EXPECT_EQ(cella(g, 0, campo), QStringLiteral("ZIP"));
            EXPECT_EQ(g.Bookmark(), QVariant(0));
        }
        {
            testkit::RisposteModali nessunAvviso;
            testkit::clic(*v->tolComandi, QStringLiteral("Annulla"));
        }
        EXPECT_EQ(cella(g, 0, campo), QStringLiteral("desc1"));
        ASSERT_NO_FATAL_FAILURE(scrivi(g, 0, campo, QStringLiteral("ZAP")));
        {
            testkit::RisposteModali nessunAvviso;
            testkit::clic(*v->tolComandi, QStringLiteral("Salva"));
            v->Unload();
            testkit::eseguiEventi();
        }
        EXPECT_EQ(memorizzato(1), QStringLiteral("ZAP"));
        EXPECT_FALSE(v && v->Caricata());
    }
    {
        SCOPED_TRACE("altri dati della riga");
        messaggiMotore.clear();
        const QString campo = QStringLiteral("ADG_RiferimentoNumero");
        QPointer<frmFEPassDett> e = digitato(campo, QStringLiteral("666,25"));
        ASSERT_NE(e, nullptr);
        salvaAltrove(QStringLiteral("SELECT * FROM FatXmlDatiGen WHERE XmlAnno = 2024 AND XmlNumRif = 7 AND "
                                    "XMLIdent = 'AltriDatiGestionali' AND XmlRigDet = 1 AND XmlNumEle = 1"),
                     campo, 111);
        for (int volta = 1; volta <= 2; ++volta) {
            SCOPED_TRACE(volta);
            {
                testkit::RisposteModali nessunAvviso;
                barra("Salva")(*e);
                testkit::eseguiEventi();
            }
            EXPECT_EQ(messaggiMotore, QStringList{cambiato});
            messaggiMotore.clear();
            EXPECT_EQ(altro(campo), QStringLiteral("111"));
            EXPECT_EQ(cella(*e->dbgAltriDati, 0, campo), QStringLiteral("666,25"));
        }
        risposteMotore = {forms::vbYes};
        {
            testkit::RisposteModali nessunAvviso;
            barra("Annulla")(*e);
            testkit::eseguiEventi();
        }
        EXPECT_EQ(messaggiMotore, QStringList{motori::testi::AnnullareModifiche()});
        EXPECT_EQ(cella(*e->dbgAltriDati, 0, campo), QStringLiteral("111"));
        messaggiMotore.clear();
        testkit::doppioClic(*e->dbgAltriDati, 0, e->dbgAltriDati->Columns(campo).ColIndex());
        testkit::premi(*e, 'A', forms::vbCtrlMask);
        testkit::digita(*e, QStringLiteral("777"));
        {
            testkit::RisposteModali nessunAvviso;
            barra("Salva")(*e);
            e->Unload();
            testkit::eseguiEventi();
        }
        EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(u'|').toStdString();
        EXPECT_EQ(altro(campo), QStringLiteral("777"));
        EXPECT_FALSE(e && e->Caricata());
    }
    EXPECT_EQ(righeBlocco(), 0);
    EXPECT_EQ(scrittureSenzaBlocco(), 0);
}

// Each grid of the other data, typed into as a user does: a double click on the cell, Ctrl+A (or
// straight over the text the cell opens with), the characters (a text with a line break is
// pasted with Ctrl+V, as it cannot be typed), Tab, then the form's "Salva". Afterwards the row
// in the table holds the value typed, exactly, and nothing else changed; a value the column
// cannot take is refused with the program's message saying why, the cell staying open with it,
// and a cell opened and left, or opened by Tab, writes nothing.
class Celle : public AltriDati {
protected:
    void SetUp() override
    {
        AltriDati::SetUp();
        righeIniziali();
    }
    void righeIniziali()
    {
        esegui(QStringLiteral("DELETE FROM FatXmlDatiGen WHERE XmlRigDet = 0 AND XMLIdent IN ('DatiContratto', 'DatiSAL', "
                              "'DatiCassaPrevidenziale', 'ScontoMaggiorazione')"));
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, DGD_DCT_IdDocumento, "
                              "DGD_DCT_Data, DGD_DCT_NumItem, DGD_DCT_CodiceCUP) VALUES (2024, 7, 'DatiContratto', 0, 1, 'C-1', "
                              "'2017-01-01', '7', 'CUP1')"));
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, DGD_DS_RiferimentoFase) "
                              "VALUES (2024, 7, 'DatiSAL', 0, 1, 3)"));
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, DGD_DCP_TipoCassa, "
                              "DGD_DCP_AlCassa, DGD_DCP_ImportoContributoCassa, DGD_DCP_ImponibileCassa, DGD_DCP_AliquotaIVA) "
                              "VALUES (2024, 7, 'DatiCassaPrevidenziale', 0, 1, 'TC22', 4, 40.0227, 1000.5678, 22)"));
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, DGD_SM_Tipo, "
                              "DGD_SM_Percentuale, DGD_SM_Importo) VALUES (2024, 7, 'ScontoMaggiorazione', 0, 1, 'SC', 10.5, "
                              "380.1234)"));
        esegui(QStringLiteral("UPDATE FatXmlDatiGen SET ADG_TipoDato = 'NOTA', ADG_RiferimentoTesto = 'X3', "
                              "ADG_RiferimentoNumero = 380.1234, ADG_RiferimentoData = '2016-09-01' "
                              "WHERE XMLIdent = 'AltriDatiGestionali' AND XmlRigDet = 1"));
    }

    // The row as the table holds it, column by column.
    QStringList riga(const QString& tipo, int rigaDettaglio)
    {
        static const QMap<QString, QStringList> colonne{
            {QStringLiteral("DatiContratto"),
             {QStringLiteral("DGD_DCT_IdDocumento"), QStringLiteral("DGD_DCT_Data"), QStringLiteral("DGD_DCT_NumItem"),
              QStringLiteral("DGD_DCT_CodiceCUP")}},
            {QStringLiteral("DatiSAL"), {QStringLiteral("DGD_DS_RiferimentoFase")}},
            {QStringLiteral("DatiCassaPrevidenziale"),
             {QStringLiteral("DGD_DCP_TipoCassa"), QStringLiteral("DGD_DCP_AlCassa"), QStringLiteral("DGD_DCP_ImportoContributoCassa"),
              QStringLiteral("DGD_DCP_ImponibileCassa"), QStringLiteral("DGD_DCP_AliquotaIVA")}},
            {QStringLiteral("ScontoMaggiorazione"),
             {QStringLiteral("DGD_SM_Tipo"), QStringLiteral("DGD_SM_Percentuale"), QStringLiteral("DGD_SM_Importo")}},
            {QStringLiteral("AltriDatiGestionali"),
             {QStringLiteral("ADG_TipoDato"), QStringLiteral("ADG_RiferimentoTesto"), QStringLiteral("ADG_RiferimentoNumero"),
              QStringLiteral("ADG_RiferimentoData")}},
        };
        QStringList r;
        for (const QString& col : colonne.value(tipo)) {
            const vb::Variant v = valore(QStringLiteral("SELECT %1 AS v FROM FatXmlDatiGen WHERE XmlAnno = 2024 AND XmlNumRif = 7 "
                                                        "AND XMLIdent = '%2' AND XmlRigDet = %3 AND XmlNumEle = 1")
                                             .arg(col, tipo)
                                             .arg(rigaDettaglio));
            r << col + QLatin1Char('=') + (v.IsNull() ? QStringLiteral("Null") : v.toString());
        }
        return r;
    }
};

TEST_F(Celle, SiScriveSoloIlValoreDigitato)
{
    const struct {
        const char* nome;
        int gruppo;            // the viewer's group; -1 the lines editor's page 4 (line 1)
        const char* campo;     // the cell double-clicked
        const char* digitato;  // nullptr: the cell is opened and left as it is; "": wiped with Backspace
        bool sopra;            // typed straight over the text the cell opens with, without Ctrl+A
        const char* avviso;    // the message refusing it; the text is then corrected to `correzione`
        const char* correzione;
        const char* cambiata;  // "Column=value" in the table afterwards
    } casi[] = {
        {"data intera", 1, "DGD_DCT_Data", "15/01/2017", false, nullptr, nullptr, "DGD_DCT_Data=15/01/2017"},
        {"data di un altro mese", 1, "DGD_DCT_Data", "20/02/2017", false, nullptr, nullptr, "DGD_DCT_Data=20/02/2017"},
        {"data sopra quella mostrata", 1, "DGD_DCT_Data", "21/03/2017", true, nullptr, nullptr, "DGD_DCT_Data=21/03/2017"},
        {"data corta", 1, "DGD_DCT_Data", "5/4/17", false, nullptr, nullptr, "DGD_DCT_Data=05/04/2017"},
        {"data di sole cifre", 1, "DGD_DCT_Data", "06052017", false, nullptr, nullptr, "DGD_DCT_Data=06/05/2017"},
        {"data che non esiste", 1, "DGD_DCT_Data", "31/02/2017", false, "Data non valida", "28/02/2017", "DGD_DCT_Data=28/02/2017"},
        {"data svuotata", 1, "DGD_DCT_Data", "", false, nullptr, nullptr, "DGD_DCT_Data=Null"},
        {"importo a quattro decimali", 8, "DGD_SM_Importo", "1234,5678", false, nullptr, nullptr, "DGD_SM_Importo=1234,5678"},
        {"importo con le migliaia", 8, "DGD_SM_Importo", "1.234.567,8912", false, nullptr, nullptr, "DGD_SM_Importo=1234567,8912"},
        {"importo con troppi decimali", 8, "DGD_SM_Importo", "1234,56789", false,
         "Valore non valido: Importo\nSono ammessi al massimo 4 decimali.", "1234,5679", "DGD_SM_Importo=1234,5679"},
        {"importo non numerico", 8, "DGD_SM_Importo", "12a", false,
         "Valore non valido: Importo\nÈ ammesso solo un numero, con la virgola per i decimali.", "12", "DGD_SM_Importo=12"},
        {"imponibile aperto e lasciato", 7, "DGD_DCP_ImponibileCassa", nullptr, false, nullptr, nullptr, nullptr},
        {"la cella aperta dal Tab resta com'era", 7, "DGD_DCP_ImportoContributoCassa", "50,1234", false, nullptr, nullptr,
         "DGD_DCP_ImportoContributoCassa=50,1234"},
        {"intero", 5, "DGD_DS_RiferimentoFase", "12", false, nullptr, nullptr, "DGD_DS_RiferimentoFase=12"},
        {"decimale in un intero", 5, "DGD_DS_RiferimentoFase", "12,5", false,
         "Valore non valido: Riferimento Fase\nÈ ammesso solo un numero intero.", "13", "DGD_DS_RiferimentoFase=13"},
        {"intero oltre i limiti", 5, "DGD_DS_RiferimentoFase", "3000000000", false,
         "Valore non valido: Riferimento Fase\nSono ammessi i numeri da -2.147.483.648 a 2.147.483.647.", "14",
         "DGD_DS_RiferimentoFase=14"},
        {"testo", 1, "DGD_DCT_IdDocumento", "C-2/2017", false, nullptr, nullptr, "DGD_DCT_IdDocumento=C-2/2017"},
        {"testo più lungo della colonna", 1, "DGD_DCT_IdDocumento", "CONTRATTO-2017-000012345", false,
         "Valore non valido: Id_Documento\nSono ammessi al massimo 20 caratteri (ne sono stati scritti 24).",
         "CONTRATTO-2017-12345", "DGD_DCT_IdDocumento=CONTRATTO-2017-12345"},
        {"tipo di sconto più lungo della colonna", 8, "DGD_SM_Tipo", "SCO", false,
         "Valore non valido: Tipo\nSono ammessi al massimo 2 caratteri (ne sono stati scritti 3).", "MG", "DGD_SM_Tipo=MG"},
        {"testo incollato con il suo capo riga", 1, "DGD_DCT_IdDocumento", "ART-9\r\n", false, nullptr, nullptr,
         "DGD_DCT_IdDocumento=ART-9"},
        {"riga: numero a quattro decimali", -1, "ADG_RiferimentoNumero", "1234,5678", false, nullptr, nullptr,
         "ADG_RiferimentoNumero=1234,5678"},
        {"riga: numero aperto e lasciato", -1, "ADG_RiferimentoNumero", nullptr, false, nullptr, nullptr, nullptr},
        {"riga: data intera", -1, "ADG_RiferimentoData", "15/01/2017", false, nullptr, nullptr, "ADG_RiferimentoData=15/01/2017"},
        {"riga: data che non esiste", -1, "ADG_RiferimentoData", "31/02/2017", false, "Data non valida", "29/02/2016",
         "ADG_RiferimentoData=29/02/2016"},
        {"riga: numero con troppi decimali", -1, "ADG_RiferimentoNumero", "1,23456", false,
         "Valore non valido: Numero\nSono ammessi al massimo 4 decimali.", "1,2346", "ADG_RiferimentoNumero=1,2346"},
        {"riga: testo incollato con il suo capo riga", -1, "ADG_RiferimentoTesto", "ART-9\r\n", false, nullptr, nullptr,
         "ADG_RiferimentoTesto=ART-9"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        righeIniziali();
        const bool righe = c.gruppo < 0;
        static const QMap<int, QString> tipi{{1, QStringLiteral("DatiContratto")}, {5, QStringLiteral("DatiSAL")},
                                             {7, QStringLiteral("DatiCassaPrevidenziale")}, {8, QStringLiteral("ScontoMaggiorazione")},
                                             {-1, QStringLiteral("AltriDatiGestionali")}};
        const QString tipo = tipi.value(c.gruppo);
        const int rigaDettaglio = righe ? 1 : 0;
        QStringList attesa = riga(tipo, rigaDettaglio);
        if (c.cambiata) {
            const QString cambiata = QString::fromUtf8(c.cambiata);
            for (QString& col : attesa)
                if (col.section(u'=', 0, 0) == cambiata.section(u'=', 0, 0))
                    col = cambiata;
        }

        QPointer<forms::Form> form;
        if (righe) {
            frmFEPassDett* e = apriRighe();
            ASSERT_NE(e, nullptr);
            testkit::premi(*e, '4', forms::vbAltMask);
            form = e;
        } else {
            frmFEPassDatiGen* v = apriViewer(false);
            ASSERT_NE(v, nullptr);
            testkit::clic(v->ComDatiGen(c.gruppo));
            testkit::clic(*v->comAbilDisab);
            form = v;
        }
        auto* g = dynamic_cast<forms::DataGrid*>(form->Controllo(QStringLiteral("dbgAltriDati")));
        ASSERT_NE(g, nullptr);
        testkit::doppioClic(*g, 0, g->Columns(QString::fromLatin1(c.campo)).ColIndex());
        ASSERT_NE(editoreAperto(*g), nullptr) << "no cell editor opened";
        if (c.digitato) {
            const QString digitato = QString::fromUtf8(c.digitato);
            if (!c.sopra)
                testkit::premi(*form, 'A', forms::vbCtrlMask);
            if (digitato.contains(u'\n')) {
                QGuiApplication::clipboard()->setText(digitato);
                testkit::premi(*form, 'V', forms::vbCtrlMask);
            } else if (!digitato.isEmpty()) {
                testkit::digita(*form, digitato);
            } else {
                testkit::premi(*form, forms::vbKeyBack);  // the text selected, wiped
            }
        }
        // Tab refuses it, and "Salva" (the viewer's or the line's) refuses it again.
        QStringList attesi;
        for (int i = 0; c.avviso && i < 2; ++i)
            attesi << QString::fromUtf8(c.avviso);
        const auto tabESalva = [&] {
            testkit::premi(*form, forms::vbKeyTab);
            if (righe)
                testkit::clic(*dynamic_cast<frmFEPassDett*>(form.data())->tolVorten, QStringLiteral("Salva"));
            else
                testkit::clic(*dynamic_cast<frmFEPassDatiGen*>(form.data())->tolComandi, QStringLiteral("Salva"));
        };
        QStringList avvisi;
        {
            testkit::RisposteModali risposte;
            for (int i = 0; i < attesi.size(); ++i)
                risposte.msgBox(forms::vbOK);
            tabESalva();
            avvisi = risposte.testi();
        }
        EXPECT_EQ(avvisi, attesi);
        if (c.avviso) {
            // The cell is still open, with what was typed, and the focus: the user corrects it.
            // On a real display the focus comes back to it once the window manager has given
            // the form back its activation after the message.
            testkit::attendiFinche([&] { return editoreAperto(*g) != nullptr; }, 5000);
            QWidget* editor = editoreAperto(*g);
            EXPECT_TRUE(editor && editor->property("text").toString() == QString::fromUtf8(c.digitato))
                << "the refused cell is no longer open with the text typed";
            if (editor) {
                testkit::RisposteModali nessunAvviso;
                testkit::premi(*form, 'A', forms::vbCtrlMask);
                testkit::digita(*form, QString::fromUtf8(c.correzione));
                tabESalva();
            }
        }
        EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(u'|').toStdString();
        form->Unload();
        testkit::eseguiEventi();
        EXPECT_EQ(riga(tipo, rigaDettaglio), attesa);
        EXPECT_EQ(righeBlocco(), 0);
    }
}

// One reading of typed text: the same text typed into a box of the lines editor (the line's start
// date on page 2, its price on page 1) and into a cell of its other-data grid on page 4 (a date,
// a number), each then saved, gives the same stored value in both, or is refused by both.
TEST_F(Celle, UnTestoSiLeggeAlloStessoModoInCasellaEInCella)
{
    const struct {
        const char* digitato;
        bool data;
        const char* letto;  // as stored, nullptr: refused
    } casi[] = {
        {"7.5.19", true, "07/05/2019"},
        {"2019/05/07", true, "07/05/2019"},
        {"07/05/2019 10:30", true, nullptr},  // neither column keeps a time of day
        {"31/02/2019", true, nullptr},
        {"+12", false, "12"},
        {"- 12", false, "-12"},
        {"12,", false, "12"},
        {"1.234,5", false, "1234,5"},
        {"12a", false, nullptr},
    };
    const auto testo = [](const vb::Variant& v) { return v.IsNull() ? QStringLiteral("Null") : v.toString(); };
    const auto cella = [&](bool data) {
        return testo(valore(QStringLiteral("SELECT %1 AS v FROM FatXmlDatiGen WHERE XMLIdent = 'AltriDatiGestionali' AND "
                                           "XmlRigDet = 1 AND XmlNumEle = 1")
                                .arg(data ? QStringLiteral("ADG_RiferimentoData") : QStringLiteral("ADG_RiferimentoNumero"))));
    };
    const auto casella = [&](bool data) {
        return testo(valore(QStringLiteral("SELECT %1 AS v FROM FatXmlDett WHERE XmlRigDet = 1")
                                .arg(data ? QStringLiteral("DataInizioPeriodo") : QStringLiteral("PrezzoUnitario"))));
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.digitato);
        righeIniziali();
        const QString primaCasella = casella(c.data), primaCella = cella(c.data);
        const QString digitato = QString::fromUtf8(c.digitato);

        frmFEPassDett* e = apriRighe();
        ASSERT_NE(e, nullptr);
        QPointer<frmFEPassDett> editore(e);

        // The cell: Tab takes the text or refuses it; a refused one is given up with Esc.
        testkit::premi(*e, '4', forms::vbAltMask);
        forms::DataGrid& g = *e->dbgAltriDati;
        testkit::doppioClic(g, 0, g.Columns(c.data ? QStringLiteral("ADG_RiferimentoData") : QStringLiteral("ADG_RiferimentoNumero")).ColIndex());
        ASSERT_NE(editoreAperto(g), nullptr) << "no cell editor opened";
        testkit::premi(*e, 'A', forms::vbCtrlMask);
        testkit::digita(*e, digitato);
        QStringList avvisiCella;
        {
            testkit::RisposteModali risposte;
            if (!c.letto)
                risposte.msgBox(forms::vbOK);
            testkit::premi(*e, forms::vbKeyTab);
            avvisiCella = risposte.testi();
        }
        if (!c.letto) {
            testkit::attendiFinche([&] { return editoreAperto(g) != nullptr; }, 5000);
            testkit::premi(*e, forms::vbKeyEscape);
        }

        // The box: its text, Tab, then the line's "Salva"; a refused edit is given up with "Annulla".
        if (c.data)
            testkit::premi(*e, '2', forms::vbAltMask);
        else
            testkit::premi(*e, '1', forms::vbAltMask);
        forms::Control& box = e->txt(c.data ? 370 : 110);
        testkit::fuoco(box);
        testkit::digita(box, digitato);
        testkit::premi(*e, forms::vbKeyTab);
        messaggiMotore.clear();
        testkit::clic(*e->tolVorten, QStringLiteral("Salva"));
        const bool rifiutataCasella = !messaggiMotore.isEmpty();
        if (rifiutataCasella) {
            risposteMotore << forms::vbYes;
            testkit::clic(*e->tolVorten, QStringLiteral("Annulla"));
        }
        if (editore)
            editore->Unload();
        testkit::eseguiEventi();
        ASSERT_FALSE(editore && editore->Caricata()) << "the editor stayed open";

        if (c.letto) {
            EXPECT_FALSE(rifiutataCasella) << messaggiMotore.join(u'|').toStdString();
            EXPECT_TRUE(avvisiCella.isEmpty()) << avvisiCella.join(u'|').toStdString();
            EXPECT_EQ(casella(c.data), QString::fromUtf8(c.letto));
            EXPECT_EQ(cella(c.data), QString::fromUtf8(c.letto));
        } else {
            EXPECT_TRUE(rifiutataCasella) << "the box took it";
            EXPECT_EQ(avvisiCella.size(), 1) << "the cell took it";
            EXPECT_EQ(casella(c.data), primaCasella);
            EXPECT_EQ(cella(c.data), primaCella);
        }
        EXPECT_EQ(righeBlocco(), 0);
    }
}

// The attachments group with two rows ("a.pdf", "b.txt"), their invoice file in the received
// folder of the INI, or elsewhere.
class Estrai : public AltriDati {
protected:
    void SetUp() override
    {
        AltriDati::SetUp();
        ASSERT_NO_FATAL_FAILURE(PreparaIni(QStringLiteral("DirFeScar=scarico")));
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, ALL_NomeAttachment) "
                              "VALUES (2024, 7, 'Allegati', 0, 2, 'b.txt')"));
        scarico = cartella.file(QStringLiteral("scarico"));
        QDir().mkpath(scarico);
    }
    void scriviXml(const QString& dove)
    {
        QDir().mkpath(dove);
        scrivi(QDir(dove).filePath(QStringLiteral("f7.xml")),
               "<?xml version=\"1.0\"?><p:FatturaElettronica xmlns:p=\"urn:x\"><FatturaElettronicaBody>"
               "<Allegati><NomeAttachment>a.pdf</NomeAttachment><Attachment>" + QByteArray("PDF").toBase64() + "</Attachment></Allegati>"
               "<Allegati><NomeAttachment>b.txt</NomeAttachment><Attachment>" + QByteArray("TXT").toBase64() + "</Attachment></Allegati>"
               "</FatturaElettronicaBody></p:FatturaElettronica>");
    }
    static void scrivi(const QString& percorso, const QByteArray& dati)
    {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dati);
    }
    static QByteArray leggi(const QString& percorso)
    {
        QFile f(percorso);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
    }
    // The viewer on the attachments with both rows selected, as a user clicks them.
    frmFEPassDatiGen* allegatiScelti()
    {
        frmFEPassDatiGen* v = apriViewer(false);
        if (!v)
            return nullptr;
        testkit::clic(v->ComDatiGen(9));
        testkit::selezionaRiga(*v->dbgAltriDati, 0);
        testkit::selezionaRiga(*v->dbgAltriDati, 1, forms::vbCtrlMask);
        return v;
    }
    QString scarico;
};

// No invoice file in the received folder: the message, then the file dialog on that folder;
// cancelling ends silently, a file chosen elsewhere puts the attachments beside it.
TEST_F(Estrai, FileXmlMancanteSiScegliendoloAltrove)
{
    const QString altrove = cartella.file(QStringLiteral("altrove"));
    scriviXml(altrove);
    for (bool scelto : {false, true}) {
        SCOPED_TRACE(scelto);
        frmFEPassDatiGen* v = allegatiScelti();
        ASSERT_NE(v, nullptr);
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form(rispondi(&testi));
            if (scelto) {
                risposte.file({QDir(altrove).filePath(QStringLiteral("f7.xml"))});
                risposte.form(rispondi(&testi));
            } else {
                risposte.annullaDialogo();
            }
            testkit::clic(*v->tolComandi, QStringLiteral("Estrai"));
            EXPECT_EQ(risposte.titoli().value(1), QStringLiteral("File contenente allegati"));
            EXPECT_EQ(risposte.filtriFile(), QStringList{QStringLiteral("Xml (*.xml)")});
        }
        ASSERT_FALSE(testi.isEmpty());
        EXPECT_EQ(testi.first(), QStringLiteral("non trovato il file xml da cui estrarre gli allegati"));
        EXPECT_EQ(testi.size(), scelto ? 2 : 1);
        if (scelto) {
            EXPECT_TRUE(testi.last().startsWith(QStringLiteral("Estrazione terminata"))) << testi.last().toStdString();
        }
        EXPECT_EQ(leggi(QDir(altrove).filePath(QStringLiteral("a.pdf"))), scelto ? QByteArray("PDF") : QByteArray("<assente>"));
        EXPECT_EQ(leggi(QDir(altrove).filePath(QStringLiteral("b.txt"))), scelto ? QByteArray("TXT") : QByteArray("<assente>"));
        EXPECT_EQ(QDir(scarico).entryList(QDir::Files), QStringList());
        v->Unload();
        testkit::eseguiEventi();
    }
}

// An attachment already in the folder: the question, and each answer: "Sì" replaces it whole
// (nothing of the longer old content stays), "&No" skips it and goes on, "&Annulla" stops
// before the next one without the report. Nothing is ever written under another name.
TEST_F(Estrai, AllegatoGiaPresenteDomandaPerOgniRisposta)
{
    scriviXml(scarico);
    const struct {
        int pulsante;
        const char* a;  // content of a.pdf afterwards
        const char* b;  // content of b.txt
        bool rapporto;
    } casi[] = {{0, "PDF", "TXT", true}, {1, "VECCHIO", "TXT", true}, {2, "VECCHIO", "<assente>", false}};
    const QString a = QDir(scarico).filePath(QStringLiteral("a.pdf"));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.pulsante);
        scrivi(a, "VECCHIO");
        QFile::remove(QDir(scarico).filePath(QStringLiteral("b.txt")));
        frmFEPassDatiGen* v = allegatiScelti();
        ASSERT_NE(v, nullptr);
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form(rispondi(&testi, c.pulsante));
            if (c.rapporto)
                risposte.form(rispondi(&testi));
            testkit::clic(*v->tolComandi, QStringLiteral("Estrai"));
        }
        ASSERT_FALSE(testi.isEmpty());
        EXPECT_EQ(testi.first(), QStringLiteral("File ") + a + QStringLiteral(" già esistente\r\nConfermi sovrascrittura"));
        EXPECT_EQ(testi.size(), c.rapporto ? 2 : 1);
        EXPECT_EQ(leggi(a), QByteArray(c.a));
        EXPECT_EQ(leggi(QDir(scarico).filePath(QStringLiteral("b.txt"))), QByteArray(c.b));
        EXPECT_FALSE(QFile::exists(QDir(scarico).filePath(QStringLiteral("a_1.pdf"))));
        v->Unload();
        testkit::eseguiEventi();
    }
}

} // namespace

