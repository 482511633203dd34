/*
 * Drives the issued-documents list form against a local Hub and a company database, and checks the
 * message boxes, rows, downloaded files and stored states that result. Each test opens the form,
 * lists the documents, ticks rows by document number and clicks a command, with the answers to the
 * message boxes queued beforehand and their texts collected. The Hub's model is shared by both
 * sides: tests edit it to set up a case and read it back to see what a command really did. Rows
 * can be ticked only after a listing, and a Hub fault must be armed before the click that triggers
 * the call.
 */
#include "../ProvaListeHub.h"
#include "DemoHub.h"
#include "ModelloHub.h"
#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "hub/frmFELisAtt.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/hub/ClientHubHttp.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/util/UtilGenerali.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"
#include "support/FormsKit.h"
#include "support/HubLocale.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace {

using namespace provalistehub;


class ComandiEmesse : public ProvaListeHub {
protected:
    void SetUp() override
    {
        // The name must match the one apri() asks for, since the form is created through this
        // registration.
        PreparaProgramma({{QStringLiteral("frmFELisAtt"), [] { return new frmFELisAtt; }}});
        // The same number comes back in the name expected for a downloaded file,
        // IT09876543210_E-204.xml.
        menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QStringLiteral("09876543210"));
        // The clock gives the day of the run, so cases that need a fixed period type their own
        // dates into the form.
        ListeHub::ImpostaOrologio([] { return QDate::currentDate(); });
        // The demo's issued documents: E-201 CO, E-202 DF, E-203 DC, E-204 DF.
        testkit::UsaHubLocale(hub, true);
        // A fatal failure inside a helper returns only from that helper; the macro makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(PreparaDitta(QStringLiteral("DirFe=fe")));
    }

    frmFELisAtt* apri() { return ProvaListeHub::apri<frmFELisAtt>(QStringLiteral("frmFELisAtt")); }

    // Returns null when the form did not open, so callers assert on the result before using it. No
    // answers are queued here: the first listing is expected to show no message box.
    frmFELisAtt* elenca()
    {
        frmFELisAtt* form = apri();
        if (form)
            testkit::clic(*form->ComLista);
        return form;
    }

    // Arms a fault on the named Hub operation. `codice` and `testo` go with the "stato" kind: 7
    // and "Servizio sospeso" make the form show that text under its own error line. The fault is
    // used up by the call it hits, as the cases that follow a faulted one get a normal answer
    // without any reset.
    void guasto(const QString& operazione, const QString& tipo, int codice = 0, const QString& testo = {})
    {
        hub.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), operazione},
                                                 {QStringLiteral("tipo"), tipo},
                                                 {QStringLiteral("codice"), codice},
                                                 {QStringLiteral("testo"), testo}});
    }

    // The numbers of the listed rows, in list order.
    static QStringList numeri(frmFELisAtt& form)
    {
        QStringList n;
        // A list position and a document index are different things: Documento(p) turns the first
        // into the second, and TestoCella wants the second. Under a customer filter, position 0
        // can be a later document of the answer.
        for (long p = 0; p < form.elenco.mlNumDoc; ++p)
            n << form.elenco.TestoCella(form.elenco.Documento(p), 1);
        return n;
    }

    // Replaces the whole selection, so ticks from an earlier step do not leak into the next
    // command. A number that is not listed is skipped silently, which leaves fewer rows ticked
    // than asked.
    void seleziona(frmFELisAtt& form, const QStringList& numeri)
    {
        form.elenco.SelezionaTutto(false);
        for (long p = 0; p < form.elenco.mlNumDoc; ++p)
            if (numeri.contains(form.elenco.TestoCella(form.elenco.Documento(p), 1)))
                form.elenco.ImpostaSelez(p, true);
        // The ticks were set on the list object and not through the form's controls, so the scroll
        // handler is run by hand afterwards.
        form.VScr_Change();
    }

    // Runs `azione`, answering `risposte` message dialogs with their buttons; the texts shown.
    QStringList con(const std::function<void()>& azione, const QList<int>& pulsanti)
    {
        // The queued answers write through a pointer to this list, so it is declared before them
        // and outlives them.
        QStringList testi;
        testkit::RisposteModali risposte;
        // One answer is queued per expected box, in order, by button index: on the delete question
        // 0 is "&Ok" and 1 is "&Annulla". An empty list means that no box is expected.
        for (int p : pulsanti)
            risposte.form(rispondi(&testi, p));
        azione();
        return testi;
    }

    // Reads the Hub's model and not the form's rows, so it shows what the command changed there.
    // An unknown number gives an empty string, which fails a comparison with any real state.
    QString statoDi(const QString& numero)
    {
        for (const auto& d : hub.modello().emessi())
            if (d.dati.numero == numero)
                return d.stato;
        return QString();
    }

    // GoogleTest builds a new fixture for each test, so edits made to this member's model do not
    // reach the next one.
    testkit::HubLocale hub;
};

// The steps depend on each other: E-202 and E-204 go from DF to DC, E-204 is put back to DF, E-203
// goes on to DN, and E-204 is deleted last. Moving a step changes the states the later ones start
// from.
TEST_F(ComandiEmesse, StatiAmmessiCambioStatoECancellazione)
{
    frmFELisAtt* form = elenca();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->elenco.mlNumDoc, 4);

    // Delete of a delivered document: refused before any Hub call.
    seleziona(*form, {QStringLiteral("E-201")});
    // Comparing the full list of texts also proves that the confirmation question was not asked.
    QStringList t = con([&] { testkit::clic(form->comDownDoc(1)); }, {0});
    EXPECT_EQ(t, QStringList{QStringLiteral("Riga selezionato con stato CO non valido per il comando richiesto") + CrLf
                             + QStringLiteral("Valori validi: Da firmare,Da integrare,Da validare,Da confermare")});
    // No kind of state change chosen.
    t = con([&] { testkit::clic(form->comDownDoc(5)); }, {0});
    EXPECT_EQ(t, QStringList{QStringLiteral("Selezione il tipo di cambio stato")});
    // "Firma" on a delivered one lists DA unchanged.
    form->cobCambioStato->setListIndex(2);
    t = con([&] { testkit::clic(form->comDownDoc(5)); }, {0});
    EXPECT_TRUE(t.value(0).endsWith(QStringLiteral("Valori validi: Da firmare,DA"))) << t.value(0).toStdString();

    // "Firma" on the two documents to sign: both move to DC, the list is read again.
    seleziona(*form, {QStringLiteral("E-202"), QStringLiteral("E-204")});
    t = con([&] { testkit::clic(form->comDownDoc(5)); }, {0});
    EXPECT_EQ(t, QStringList{QStringLiteral("Operazione completata")});
    EXPECT_EQ(statoDi(QStringLiteral("E-202")), QStringLiteral("DC"));
    // Reading the list again drops the ticks, so each later command needs its own selection.
    EXPECT_EQ(form->elenco.ContaSelezionati(), 0);

    // A partial change: one "Errore per ID" line, no "Operazione completata".
    form->cobCambioStato->setListIndex(4);
    // The form listed E-204 as DC and does not know of this edit, so its own state check lets the
    // row through and the refusal comes from the Hub. Index 3 is E-204, the fourth demo document.
    hub.modello().emessi()[3].stato = QStringLiteral("DF");  // E-204 changed meanwhile on the Hub
    seleziona(*form, {QStringLiteral("E-203"), QStringLiteral("E-204")});
    t = con([&] { testkit::clic(form->comDownDoc(5)); }, {0});
    ASSERT_EQ(t.size(), 1);
    EXPECT_TRUE(t[0].startsWith(QStringLiteral("Errore per ID "))) << t[0].toStdString();
    EXPECT_EQ(statoDi(QStringLiteral("E-203")), QStringLiteral("DN"));

    // Delete answered "&Annulla" deletes nothing; "&Ok" deletes.
    form->ComLista_Click();
    seleziona(*form, {QStringLiteral("E-204")});
    t = con([&] { testkit::clic(form->comDownDoc(1)); }, {1});
    EXPECT_EQ(t, QStringList{QStringLiteral("Confermi cancellazione dall'Hub delle fatture selezionate?")});
    EXPECT_EQ(hub.modello().emessi().size(), 4);
    // The cancelled delete left E-204 ticked, so no new selection is made. The first 0 confirms,
    // the second closes the final message.
    t = con([&] { testkit::clic(form->comDownDoc(1)); }, {0, 0});
    EXPECT_EQ(t.value(1), QStringLiteral("Operazione completata"));
    EXPECT_EQ(hub.modello().emessi().size(), 3);
}

TEST_F(ComandiEmesse, ScarichiEDatiRicezioneSdi)
{
    frmFELisAtt* form = elenca();
    ASSERT_NE(form, nullptr);
    // Sent straight to the Hub because guasto() has no "dopo" entry. With it at 1, one of the two
    // downloads gets a wrong hash and the other arrives intact.
    hub.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), QStringLiteral("ScaricaDocumento")},
                                             {QStringLiteral("tipo"), QStringLiteral("sha256")},
                                             {QStringLiteral("dopo"), 1}});
    seleziona(*form, {QStringLiteral("E-201"), QStringLiteral("E-202")});
    QStringList t = con([&] { testkit::clic(form->comDownDoc(0)); }, {0});
    ASSERT_EQ(t.size(), 1);
    // The number is cut at "E-20" so that the check does not depend on which of the two documents
    // was hit.
    EXPECT_TRUE(t[0].startsWith(QStringLiteral("Hash non corrispondente per fattura E-20"))) << t[0].toStdString();
    const QStringList file = QDir(form->msDirScarico).entryList(QDir::Files);
    // The mismatched file is kept beside the good one under a marked name, so both are on disk.
    EXPECT_EQ(file.size(), 2) << file.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(file.filter(QStringLiteral(".sha256-errato")).size(), 1);
    EXPECT_EQ(form->elenco.ContaSelezionati(), 0);

    // The delivered document's SdI data into FatTestFE; an id not in FatTestFE is listed.
    const QString idConsegnata = hub.modello().emessi()[0].id;
    // Only the id of E-201 gets a row; E-202 is left out on purpose, to end up among the ids not
    // found.
    ConnessioneDitta::ggConnessioneDb().EseguiSql(
        idDb, QStringLiteral("Insert into FatTestFE (Anno, NumRif, FEIDHub) values (2017, 1, ")
                  + util::UtilGenerali::Globale().FormattaSql(idConsegnata, 8) + QStringLiteral(")"));
    seleziona(*form, {QStringLiteral("E-201"), QStringLiteral("E-202")});
    t = con([&] { testkit::clic(*form->comDatiSdi); }, {0, 0});
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[1], QStringLiteral("Elaborazione terminata") + CrLf + QStringLiteral("Aggiornate 1 fatture") + CrLf
                        + QStringLiteral("Non trovati gli Id Documento") + CrLf + hub.modello().emessi()[1].id);
    db::AccessoDati accesso;
    // The query has no filter and reads the first record, so it relies on the row inserted above
    // being the only one.
    const QString rs = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                                             QStringLiteral("Select FEidentificativoSdi, FEDataRicSdi from FatTestFE"), false,
                                             db::AccessoDati::Snapshot);
    EXPECT_EQ(accesso.ValoreCampo(rs, QStringLiteral("FEidentificativoSdi")).toString(), QStringLiteral("700123"));
    EXPECT_FALSE(accesso.ValoreCampo(rs, QStringLiteral("FEDataRicSdi")).IsNull());
    accesso.ChiudiRecordset(rs);
}

// The issued list's refusals and failures, each on a new form: one message, no rows to pick.
TEST_F(ComandiEmesse, InterrogazioneRifiutataOFallita)
{
    // `prepara` upsets one thing on the new form, the Hub or the settings just before the click;
    // `messaggio` is the whole text expected, not a fragment.
    struct Caso {
        QString nome;
        std::function<void(frmFELisAtt&)> prepara;
        QString messaggio;
    };
    // "date invertite" sets only the end date and relies on the form's default start date being
    // later than 01/01/2020. The two cases with customer 30010099 differ by one caption: with
    // Lab(35) empty the customer is refused for lack of identifiers, while with "00000000000" the
    // query runs and matches no document.
    const QList<Caso> casi = {
        {"data errata", [](frmFELisAtt& f) { testkit::fuoco(f.txt(20)); f.txt(20).setText("30/02/2026"); }, "Valore Errato"},
        {"date invertite", [](frmFELisAtt& f) { f.txt(20).setText("01/01/2020"); },
         "Si prega di inserire le date in ordine crescente"},
        {"cliente senza identificativi", [](frmFELisAtt& f) { f.txt(30).setText("30010099"); },
         "Il cliente richiesto non ha la partita iva e il codice fiscale"},
        {"accesso rifiutato", [](frmFELisAtt&) { ImpostazioniAvvio::Programma().gsHubPwd = QStringLiteral("sbagliata"); },
         "Errore nella connessione all'HUB" + CrLf + "Credenziali non valide"},
        {"elenco in errore", [this](frmFELisAtt&) { guasto("ElencoFattureAttive", "stato", 7, "Servizio sospeso"); },
         "Errore nella lettura dei dati" + CrLf + "Servizio sospeso"},
        {"risposta vuota", [this](frmFELisAtt&) { guasto("ElencoFattureAttive", "vuoto"); }, "Non ci sono dati estratti"},
        {"nessun documento", [](frmFELisAtt& f) { f.txt(10).setText("01/01/2020"); f.txt(20).setText("31/01/2020"); },
         "Non ci sono documenti con i dati richiesti"},
        {"nessuno del cliente", [](frmFELisAtt& f) { f.txt(30).setText("30010099"); f.Lab(35).setCaption("00000000000"); },
         "Non ci sono documenti con i dati richiesti"},
    };
    for (const Caso& c : casi) {
        frmFELisAtt* form = apri();
        ASSERT_NE(form, nullptr) << c.nome.toStdString();
        c.prepara(*form);
        const QStringList t = con([&] { testkit::clic(*form->ComLista); }, {0});
        EXPECT_EQ(t, QStringList{c.messaggio}) << c.nome.toStdString();
        EXPECT_FALSE(form->PicContenitore->Visible()) << c.nome.toStdString();
        EXPECT_FALSE(form->picComandi->Visible()) << c.nome.toStdString();
        // The first three cases are stopped before the query starts, so they make no claim about
        // the total. The prefix "nessun" covers both "nessun documento" and "nessuno del cliente".
        if (c.nome.startsWith("accesso") || c.nome.startsWith("elenco") || c.nome.startsWith("risposta")
            || c.nome.startsWith("nessun")) {
            EXPECT_FALSE(form->LabTotale->Visible()) << c.nome.toStdString();  // hidden once the query starts
        }
        // Whatever went wrong, the reading panel must be gone and the list button usable again.
        EXPECT_FALSE(form->PicLettura->Visible()) << c.nome.toStdString();
        EXPECT_TRUE(form->ComLista->Enabled()) << c.nome.toStdString();
        // The password is a program-wide setting: left wrong by "accesso rifiutato", it would make
        // the login of the following cases fail too.
        ImpostazioniAvvio::Programma().gsHubPwd = testkit::HubLocale::Password;
        form->Unload();
        // Pending events are run so that the unloading is finished before the next case opens the
        // form under the same name.
        testkit::eseguiEventi();
    }
}

// What the issued list asks and shows: the state filter, the customer by either identifier,
// the SdI delivery date, and the documents' dates matched to their own ids only.
TEST_F(ComandiEmesse, InterrogazioneStatiClientiEDate)
{
    // E-204 goes to a private customer, known by tax code only.
    auto& privato = hub.modello().emessi()[3].dati;
    privato.idCodice.clear();
    // Stored in capitals, while one case below asks for it in lower case: the match must ignore
    // case.
    privato.codiceFiscale = QStringLiteral("RSSMRA80A01H501U");
    frmFELisAtt* form = apri();
    ASSERT_NE(form, nullptr);

    int df = -1;
    for (int i = 0; i < form->cobStati->ListCount(); ++i)
        if (form->cobStati->List(i).startsWith(QStringLiteral("DF")))
            df = i;
    // Rejects both -1, meaning no DF entry, and 0, the entry the cases use for no state filter.
    ASSERT_GT(df, 0);
    // `stato` is an index into the combo box, and an empty `totale` means that the total is not
    // compared.
    struct Caso {
        int stato;
        QString partitaIva, codiceFiscale;
        QStringList numeri;
        QString totale;
    };
    // A document matches on either identifier, so giving both yields the union: E-201 to E-203 by
    // VAT number and E-204 by tax code. The total follows the listed rows: 3.989,40 + 55,51 =
    // 4.044,91.
    const QList<Caso> casi = {
        {0, "", "", {"E-201", "E-202", "E-203", "E-204"}, ""},
        {df, "", "", {"E-202", "E-204"}, ""},
        {0, "", "rssmra80a01h501u", {"E-204"}, "55,51"},
        {0, "01122334455", "", {"E-201", "E-202", "E-203"}, "3.989,40"},
        {0, "01122334455", "RSSMRA80A01H501U", {"E-201", "E-202", "E-203", "E-204"}, "4.044,91"},
    };
    for (const Caso& c : casi) {
        form->cobStati->setListIndex(c.stato);
        form->txt(30).setText(c.partitaIva.isEmpty() && c.codiceFiscale.isEmpty() ? QString() : QStringLiteral("30010001"));
        // The identifiers are written after the customer code, so the values of the case are the
        // ones in place at the click.
        form->Lab(35).setCaption(c.partitaIva);
        form->Lab(37).setCaption(c.codiceFiscale);
        const QStringList t = con([&] { testkit::clic(*form->ComLista); }, {});
        EXPECT_TRUE(t.isEmpty());
        QStringList elencati = numeri(*form);
        // Sorted because the case is about which documents are listed, not their order.
        elencati.sort();
        EXPECT_EQ(elencati, c.numeri) << c.stato << c.partitaIva.toStdString() << c.codiceFiscale.toStdString();
        if (!c.totale.isEmpty()) {
            EXPECT_EQ(form->LabTotale->Caption(), c.totale);
        }
        EXPECT_TRUE(form->PicContenitore->Visible());
        EXPECT_TRUE(form->LabTotale->Visible());
    }

    // Delivered E-201 carries its SdI date; the others the no-date value. Each row's dates.
    QMap<QString, QString> date;
    // The last case matched all four documents and its filter stays on the form, so this loop and
    // the listings below work on the full set. Here `d` is a document index, not a list position.
    for (long d = 0; d < form->elenco.NumeroDocumenti(); ++d) {
        const QString numero = form->elenco.TestoCella(d, 1);
        EXPECT_EQ(form->elenco.mtDataRicSdi[d].isNessunaData(), numero != "E-201") << numero.toStdString();
        // The two date cells are joined with a bar, so "|" alone means that both are empty. The
        // pairs are kept as the reference for the reordered answer.
        date[numero] = form->elenco.TestoCella(d, 6) + "|" + form->elenco.TestoCella(d, 7);
        EXPECT_NE(date[numero], "|") << numero.toStdString();
    }
    // A failing date call: the list is shown without the two dates.
    guasto("LeggiDateDocumenti", "stato", 5, "Non disponibile");
    // The empty answer list matters: losing the dates must not raise a message box.
    EXPECT_TRUE(con([&] { testkit::clic(*form->ComLista); }, {}).isEmpty());
    ASSERT_EQ(form->elenco.mlNumDoc, 4);
    EXPECT_TRUE(form->PicContenitore->Visible());
    for (long d = 0; d < form->elenco.NumeroDocumenti(); ++d)
        EXPECT_EQ(form->elenco.TestoCella(d, 6) + form->elenco.TestoCella(d, 7), QString());
    // A reordered answer: no document shows another's dates; the first is mismatched.
    guasto("LeggiDateDocumenti", "inverti");
    EXPECT_TRUE(con([&] { testkit::clic(*form->ComLista); }, {}).isEmpty());
    for (long d = 0; d < form->elenco.NumeroDocumenti(); ++d) {
        const QString numero = form->elenco.TestoCella(d, 1);
        const QString mostrate = form->elenco.TestoCella(d, 6) + "|" + form->elenco.TestoCella(d, 7);
        // A row may be blank or show the pair recorded from the good answer; the dates of another
        // document fail the check.
        EXPECT_TRUE(mostrate == "|" || mostrate == date[numero]) << numero.toStdString() << " " << mostrate.toStdString();
    }
    EXPECT_EQ(form->elenco.TestoCella(0, 6), QString());
}

// "Dati Ric. SDI" failing on its second row: the first stays updated and the error box says
// the data were not all updated.
TEST_F(ComandiEmesse, DatiRicezioneSdiInterrotti)
{
    frmFELisAtt* form = elenca();
    ASSERT_NE(form, nullptr);
    const auto& emessi = hub.modello().emessi();
    // NumRif 1 belongs to E-201 and NumRif 2 to E-202, the row the trigger will block.
    for (int i = 0; i < 2; ++i)
        ConnessioneDitta::ggConnessioneDb().EseguiSql(
            idDb, QStringLiteral("Insert into FatTestFE (Anno, NumRif, FEIDHub) values (2026, %1, ").arg(i + 1)
                      + util::UtilGenerali::Globale().FormattaSql(emessi[i].id, 8) + QStringLiteral(")"));
    // In SQLite, Abort undoes the failing statement and keeps the changes made before it, which is
    // why the first row can stay updated.
    ConnessioneDitta::ggConnessioneDb().EseguiSql(
        idDb, QStringLiteral("Create Trigger Rifiuta Before Update On FatTestFE When Old.NumRif = 2 "
                             "Begin Select Raise(Abort, 'riga bloccata'); End"));
    seleziona(*form, {QStringLiteral("E-201"), QStringLiteral("E-202")});
    const QStringList t = con([&] { testkit::clic(*form->comDatiSdi); }, {0, 0});
    ASSERT_EQ(t.size(), 2);
    // Only the two ends are compared, as the text between them comes from the database error.
    EXPECT_TRUE(t[1].startsWith(QStringLiteral("Errore("))) << t[1].toStdString();
    EXPECT_TRUE(t[1].endsWith(QStringLiteral("Dati non aggiornati completamente"))) << t[1].toStdString();
    db::AccessoDati accesso;
    const QString rs = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                                             QStringLiteral("Select NumRif, FEidentificativoSdi from FatTestFE Order By NumRif"), false,
                                             db::AccessoDati::Snapshot);
    // Ordering by NumRif puts the updated row first and the blocked one, still null, second.
    EXPECT_EQ(accesso.ValoreCampo(rs, QStringLiteral("FEidentificativoSdi")).toString(), QStringLiteral("700123"));
    accesso.RecordSuccessivo(rs);
    EXPECT_TRUE(accesso.ValoreCampo(rs, QStringLiteral("FEidentificativoSdi")).IsNull());
    accesso.ChiudiRecordset(rs);
}

// Under a customer filter the ticked row is the filtered document, not the answer's first.
TEST_F(ComandiEmesse, ComandiSulleRigheFiltrate)
{
    auto& privato = hub.modello().emessi()[3].dati;  // E-204, "Da firmare"
    privato.idCodice.clear();
    privato.codiceFiscale = QStringLiteral("RSSMRA80A01H501U");
    frmFELisAtt* form = apri();
    ASSERT_NE(form, nullptr);
    form->txt(30).setText(QStringLiteral("30010001"));
    form->Lab(37).setCaption(QStringLiteral("RSSMRA80A01H501U"));
    EXPECT_TRUE(con([&] { testkit::clic(*form->ComLista); }, {}).isEmpty());
    ASSERT_EQ(numeri(*form), QStringList{QStringLiteral("E-204")});

    // Position 0 is the only visible row. If it were taken as a document index, the commands would
    // act on the answer's first document instead of E-204.
    form->elenco.ImpostaSelez(0, true);
    form->VScr_Change();
    EXPECT_EQ(con([&] { testkit::clic(form->comDownDoc(0)); }, {0}),
              QStringList{QStringLiteral("File scaricati nella directory ") + form->msDirScarico});
    // The comparison covers the whole directory, so a file downloaded for any other document would
    // fail it.
    EXPECT_EQ(QDir(form->msDirScarico).entryList(QDir::Files), QStringList{QStringLiteral("IT09876543210_E-204.xml")});

    // Ticked again because a download clears the selection.
    form->elenco.ImpostaSelez(0, true);
    form->cobCambioStato->setListIndex(2);
    EXPECT_EQ(con([&] { testkit::clic(form->comDownDoc(5)); }, {0}), QStringList{QStringLiteral("Operazione completata")});
    EXPECT_EQ(statoDi(QStringLiteral("E-204")), QStringLiteral("DC"));
    // E-202 is also in DF, so a change sent to it by mistake would be accepted without an error;
    // only its state can reveal it.
    EXPECT_EQ(statoDi(QStringLiteral("E-202")), QStringLiteral("DF"));
}

} // namespace
