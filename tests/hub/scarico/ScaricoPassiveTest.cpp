#include "../ProvaListeHub.h"
#include "DemoHub.h"
#include "ModelloHub.h"
#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "hub/frmFELisPas.h"
#include "import/ContestoCaricamento.h"
#include "import/frmSelezEle.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/help/AiutoDecod.h"
#include "platform/hub/ClientHubHttp.h"
#include "platform/menu/MenuClientFinto.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaProva.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"
#include "support/AiutoDitta.h"
#include "support/FormsKit.h"
#include "support/HubLocale.h"
#include "support/TestKit.h"
#include "support/ScrittureSorvegliate.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace provalistehub;


// One fixture object serves one test, so the local Hub, its received documents and its queued
// faults start afresh each time. What lives in program-wide objects, such as the import
// environment and the start settings, outlasts a test and has to be put back by hand.
class ScaricoPassive : public ProvaListeHub {
protected:
    void SetUp() override
    {
        // Registers the factory under the same name that apri() asks for; the two strings have to
        // stay equal for the form to be found.
        PreparaProgramma({{QStringLiteral("frmFELisPas"), [] { return new frmFELisPas; }}});
        // The first entry spells out std::pair because the element type of the list is deduced
        // from it; the plain braces after it could not be deduced alone. Login is the user name
        // that the first test expects on documents marked as downloaded.
        for (const auto& [k, v] : {std::pair{"CauCon.GruppoFornitori", "40"}, {"CauCon.MastroFornitori", "01"}, {"CauCon.GruppoAcq", "60"},
                                   {"CauCon.MastroAcq", "01"}, {"CauCon.ContoAcq", "0001"}, {"Ditta.Moneta", "Euro"},
                                   {"Ditta.PartIva", "09876543210"}, {"Login", "MARIO"}})
            menu.ImpostaParametro(QString::fromLatin1(k), QString::fromLatin1(v));
        // The demo documents of the Hub, received in the last days.
        ListeHub::ImpostaOrologio([] { return QDate::currentDate(); });
        // With the company's Hub id already present, a list can be read without looking it up.
        // IdAziendaRilettoDopoSessioniScadute blanks this parameter to force the lookup and
        // expects this same value back.
        menu.ImpostaParametro(QStringLiteral("FeHubIdCedente"), QStringLiteral("HUB-DEMO-0001"));

        testkit::UsaHubLocale(hub, true);
        // A fatal assertion inside a helper leaves just that helper, so the macro is needed to
        // stop SetUp here when the company could not be prepared.
        ASSERT_NO_FATAL_FAILURE(PreparaDitta(QStringLiteral("DirFeScar=scarico")));
        // The code fields of the import panel decode through the lookup object.
        preparaAiuto();
        // The import environment is a program-wide object: it is reset before the error hook is
        // set, so nothing left in it by earlier code reaches this test.
        AmbienteImport::Programma() = AmbienteImport();
        // An error reported through this hook becomes a test failure carrying its description.
        // Refusals the tests expect have to arrive by the summary message instead.
        AmbienteImport::Programma().mostraErrore = [](const vb::ErroreVb& e) { ADD_FAILURE() << e.descrizione().toStdString(); };
    }

    // Drops the hook that SetUp installed, since the object holding it is shared and would
    // otherwise keep reporting into later tests.
    void RipristinaAltro() override { AmbienteImport::Programma() = AmbienteImport(); }

    frmFELisPas* apri() { return ProvaListeHub::apri<frmFELisPas>(QStringLiteral("frmFELisPas")); }

    // Opens the form and reads the list with no modal answer queued, so it suits queries expected
    // to succeed silently. The result is null when the form did not open, which is why callers
    // assert on it before use.
    frmFELisPas* elenca()
    {
        frmFELisPas* form = apri();
        if (form)
            testkit::clic(*form->ComLista);
        return form;
    }

    // The messages of a click on "Lista Documenti", each answered "&Ok".
    QStringList lista(frmFELisPas& form, int messaggi)
    {
        QStringList testi;
        // Declared after the text list, so it is destroyed before it: the queued answers hold a
        // pointer to that list.
        testkit::RisposteModali risposte;
        for (int i = 0; i < messaggi; ++i)
            risposte.form(rispondi(&testi));
        testkit::clic(*form.ComLista);
        return testi;
    }

    // The list position of the document with that invoice number.
    long posizione(frmFELisPas& form, const QString& numero)
    {
        for (long p = 0; p < form.elenco.mlNumDoc; ++p)
            if (form.elenco.TestoCella(form.elenco.Documento(p), 1) == numero)
                return p;
        ADD_FAILURE() << "numero non in elenco: " << numero.toStdString();
        return 0;
    }

    // Selects the given invoices and runs one download with the button of that index, returning
    // the texts of the boxes it opened. The selection is added to whatever is already selected,
    // because no row is switched off here. With the default of one message, the summary box is the
    // one being answered.
    QStringList scarica(frmFELisPas& form, const QStringList& numeri, int pulsante, int messaggi = 1)
    {
        for (const QString& n : numeri)
            form.elenco.ImpostaSelez(posizione(form, n), true);
        // Called by hand because the selection was changed in the list object and not through the
        // form's own controls.
        form.VScr_Change();
        QStringList testi;
        testkit::RisposteModali risposte;
        for (int i = 0; i < messaggi; ++i)
            risposte.form(rispondi(&testi));
        testkit::clic(form.comDownDoc(pulsante));
        // Button 0 with import switched on stops at the panel of import data, and the run starts
        // from ComProsegui. With import off, or with another button, the first click is enough and
        // a second one would be out of place.
        if (pulsante == 0 && form.CheCarica->Value() == 1)
            testkit::clic(*form.ComProsegui);
        return testi;
    }

    // The rows of the query, the named columns joined by "|".
    QStringList righe(const QString& sql, const QStringList& colonne = {QStringLiteral("XmlNumRif")})
    {
        db::AccessoDati accesso;
        const QString rs = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(), sql, false, db::AccessoDati::Snapshot);
        QStringList valori;
        while (!accesso.FineRecordset(rs)) {
            QStringList campi;
            for (const QString& c : colonne) {
                const vb::Variant v = accesso.ValoreCampo(rs, c);
                // A null gets a visible mark so that it can be told from an empty text, which
                // would otherwise look the same once joined.
                campi.append(v.IsNull() ? QStringLiteral("<null>") : v.toString());
            }
            valori.append(campi.join(QLatin1Char('|')));
            accesso.RecordSuccessivo(rs);
        }
        accesso.ChiudiRecordset(rs);
        return valori;
    }

    // Holds the Hub the form talks to. Its modello() gives the received documents, the login
    // count, the calls served and the faults still queued, which tests read and change directly.
    testkit::HubLocale hub;
};

TEST_F(ScaricoPassive, ScaricaEImportaComeUnNuovoUtente)
{
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->elenco.mlNumDoc, 12);
    const QStringList messaggi = scarica(*form, {QStringLiteral("A-101"), QStringLiteral("A-102")}, 0);
    ASSERT_EQ(messaggi.size(), 1);
    // The expected text stops at "A-10", one digit short, so the check holds whether A-101 or
    // A-102 is loaded first.
    EXPECT_TRUE(messaggi[0].startsWith(QStringLiteral("Fatture caricate (P.iva - dati fattura - Num. riferimento)") + CrLf
                                       + QStringLiteral("01234567890 - A-10")))
        << messaggi[0].toStdString();
    EXPECT_TRUE(messaggi[0].endsWith(QStringLiteral("File scaricati nella directory ") + form->msDirScarico));
    // A run that gets to its end clears the selection; InterrompiDuranteLoScarico checks the
    // opposite for a run that was stopped.
    EXPECT_EQ(form->elenco.ContaSelezionati(), 0);
    EXPECT_TRUE(QFileInfo::exists(form->msDirScarico + QStringLiteral("IT01234567890_A-101.xml")));

    const QStringList importate = righe(QStringLiteral("Select FEIDHub, identificativoSdi, DataRicSdi from FatXmlTest order by XmlNumRif"),
                                        {QStringLiteral("FEIDHub"), QStringLiteral("identificativoSdi"), QStringLiteral("DataRicSdi")});
    ASSERT_EQ(importate.size(), 2) << importate.join(QLatin1Char(';')).toStdString();
    // Rows are joined starting with FEIDHub, so a row beginning with the null mark would mean the
    // import lost the link to the Hub document.
    EXPECT_FALSE(importate[0].startsWith(QStringLiteral("<null>")));
    // "&Scarica" marked them downloaded on the Hub, with the user.
    int scaricati = 0;
    for (const auto& d : hub.modello().ricevuti())
        if (d.scaricato) {
            ++scaricati;
            EXPECT_EQ(d.utenteScarico, QStringLiteral("MARIO"));
        }
    // The count is compared as well as the user: it shows that the ten documents left unselected
    // were not marked.
    EXPECT_EQ(scaricati, 2);

    // The next list shows them under "Trasf."; "Solo documenti non scaricati" off lists them again.
    form->CheTrasf->setValue(1);
    form->cheNoScar->setValue(0);
    testkit::clic(*form->ComLista);
    // Twelve again, the two downloaded ones included, because the filter on documents already
    // downloaded was switched off just above.
    EXPECT_EQ(form->elenco.mlNumDoc, 12);
    const long p = posizione(*form, QStringLiteral("A-101"));
    // Column 9 holds the transfer text; it has to be filled for an invoice imported a moment ago,
    // and its heading visible.
    EXPECT_FALSE(form->elenco.TestoCella(form->elenco.Documento(p), 9).isEmpty());
    EXPECT_TRUE(form->LabCampi(9).Visible());
    testkit::fotografa(*form, QStringLiteral("frmFELisPas-trasf.png"));
}

// The SdI time the Hub sends with a basic offset is the Italian time of that instant, its day
// the next one, and so is the end of a day (24:00:00) and a leap second; a time that names no
// moment is never stored in part: the file is downloaded, the document not loaded, and the line
// says why.
TEST_F(ScaricoPassive, DataDiRicezioneInOgniFormaONessuna)
{
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    // The list is kept as text so that each case can start from the untouched answer of the Hub
    // and differ from it in one element.
    const QString lista = form->elenco.mgXmlLista.documentElement().xml();
    static const QRegularExpression ricezione(QStringLiteral("<dataRicezione>[^<]*</dataRicezione>"));
    // Rewrites the reception time of every document and loads the list again without asking the
    // Hub. Replacing in a copy matters: the next case begins from the original and not from the
    // previous substitution.
    auto conRicezione = [&](const char* testo) {
        QString altra = lista;
        altra.replace(ricezione, QStringLiteral("<dataRicezione>%1</dataRicezione>").arg(QLatin1String(testo)));
        form->elenco.Carica(altra, {});
    };
    // Italy was two hours ahead of UTC on 31 March 2017, so 23:30 UTC becomes 01:30 on 1 April. In
    // winter the offset is one hour: second 60 of 23:59 UTC on 31 December falls at the end of
    // 00:59 on 1 January and is stored as 00:59:59, since a clock time has no second 60.
    const struct {
        const char* hub;
        const char* fattura;
        const char* italiana;
    } caricate[] = {{"2017-03-31T23:30:00+0000", "A-101", "01/04/2017 01:30:00"},
                    {"2017-03-31T24:00:00+02:00", "A-103", "01/04/2017"},  // midnight reads as the day alone
                    {"2016-12-31T23:59:60Z", "A-104", "01/01/2017 00:59:59"}};
    QStringList attese;
    for (const auto& c : caricate) {
        SCOPED_TRACE(c.hub);
        conRicezione(c.hub);
        const QStringList messaggi = scarica(*form, {QString::fromLatin1(c.fattura)}, 0);
        ASSERT_EQ(messaggi.size(), 1);
        EXPECT_TRUE(messaggi[0].startsWith(QStringLiteral("Fatture caricate"))) << messaggi[0].toStdString();
        // The expected list grows by one per pass and is compared whole, so each pass also proves
        // that the earlier rows kept their dates.
        attese << QString::fromLatin1(c.italiana);
        EXPECT_EQ(righe(QStringLiteral("Select DataRicSdi from FatXmlTest order by XmlNumRif"), {QStringLiteral("DataRicSdi")}),
                  attese);
    }
    QStringList messaggi;

    conRicezione("2017-03-31T23:30:00 CET");
    // The unreadable time stays in the list exactly as received, which lets the error line quote
    // it.
    EXPECT_EQ(form->elenco.msDataRic.value(form->elenco.Documento(posizione(*form, QStringLiteral("A-102")))),
              QStringLiteral("2017-03-31T23:30:00 CET"));
    messaggi = scarica(*form, {QStringLiteral("A-102")}, 0);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi[0].contains(QStringLiteral("Data di ricezione SdI non leggibile (2017-03-31T23:30:00 CET) per fattura A-102")))
        << messaggi[0].toStdString();
    // The download is kept although the import refused the document; the row count that follows
    // stays at the three loaded by the loop.
    EXPECT_TRUE(QFileInfo::exists(form->msDirScarico + QStringLiteral("IT01234567890_A-102.xml")));
    EXPECT_EQ(righe(QStringLiteral("Select XmlNumRif from FatXmlTest")).size(), 3);
}

TEST_F(ScaricoPassive, ErroriPerDocumentoELaCorsaProsegue)
{
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    // Import off limits the test to the download, so FatXmlTest has to be empty at the end.
    form->CheCarica->setValue(0);
    // Each queued fault is used up by one download request, in the order queued. Of the three
    // invoices, the first gets a wrong digest, the second gets error 9 and the third is served
    // normally.
    hub.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), QStringLiteral("ScaricaFileFatturaPassiva")},
                                             {QStringLiteral("tipo"), QStringLiteral("sha256")}});
    hub.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), QStringLiteral("ScaricaFileFatturaPassiva")},
                                             {QStringLiteral("tipo"), QStringLiteral("stato")},
                                             {QStringLiteral("codice"), 9},
                                             {QStringLiteral("testo"), QStringLiteral("Documento bloccato")}});
    const QStringList messaggi = scarica(*form, {QStringLiteral("A-101"), QStringLiteral("A-102"), QStringLiteral("A-103")}, 1);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi[0].startsWith(QStringLiteral("Hash non corrispondente per fattura A-10"))) << messaggi[0].toStdString();
    EXPECT_TRUE(messaggi[0].contains(CrLf + QStringLiteral("Errore 9 - Documento bloccato") + CrLf + QStringLiteral("nella fattura A-10")));
    const QStringList file = QDir(form->msDirScarico).entryList(QDir::Files);
    // Content whose digest does not match is still written, but under another ending, so it cannot
    // be mistaken for an invoice. That leaves one such file and one .xml; the document refused
    // with error 9 leaves none.
    EXPECT_EQ(file.filter(QStringLiteral(".sha256-errato")).size(), 1) << file.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(file.filter(QRegularExpression(QStringLiteral("\\.xml$"))).size(), 1);
    EXPECT_TRUE(righe(QStringLiteral("Select XmlNumRif from FatXmlTest")).isEmpty());
    // "D&ocum" does not mark the documents downloaded.
    for (const auto& d : hub.modello().ricevuti())
        EXPECT_FALSE(d.scaricato);

    // No selection.
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        // The run before reached its end and cleared the selection, so this click finds nothing
        // selected and has to say so.
        testkit::clic(form->comDownDoc(1));
    }
    EXPECT_EQ(testi, QStringList{QStringLiteral("Selezionare i documenti da scaricare")});
}

// The company's Hub id looked up again after the sessions expired: the lookup logs in again
// instead of taking the expired answer for "no id", and the list is read.
TEST_F(ScaricoPassive, IdAziendaRilettoDopoSessioniScadute)
{
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    const long documenti = form->elenco.mlNumDoc;
    ASSERT_GT(documenti, 0);
    // A blank id together with expired sessions makes the lookup the first request to meet the
    // expiry, before the list query itself.
    menu.ImpostaParametro(QStringLiteral("FeHubIdCedente"), QString());
    hub.controllo(QStringLiteral("scadi-sessioni"));
    EXPECT_TRUE(lista(*form, 0).isEmpty());
    EXPECT_EQ(form->elenco.mlNumDoc, documenti);
    // The id found by the lookup is stored back as a parameter, not just used for this one query.
    EXPECT_EQ(menu.Parametri().leggi(QStringLiteral("FeHubIdCedente")).toString(), QStringLiteral("HUB-DEMO-0001"));
}

// Hub names too long for a file name are cut: the run downloads every document, also the one
// whose digest is wrong, and ends with its summary.
TEST_F(ScaricoPassive, NomiLunghiNonFermanoLoScarico)
{
    // The three names fail in different ways against the usual limit of 255 bytes. The first is
    // too long outright. The second has 98 characters, but each euro sign takes three bytes in
    // UTF-8, so it needs 286. The third fits with its 242 bytes until the 14 of ".sha256-errato"
    // are added, which make 256.
    const QList<QPair<QString, QString>> nomi = {{QStringLiteral("A-101"), QString(300, QLatin1Char('a')) + QStringLiteral(".xml")},
                                                 {QStringLiteral("A-102"), QString(94, QChar(0x20AC)) + QStringLiteral(".xml")},
                                                 {QStringLiteral("A-103"), QString(238, QLatin1Char('c')) + QStringLiteral(".xml")}};
    for (auto& d : hub.modello().ricevuti())
        for (const auto& [numero, nome] : nomi)
            if (d.dati.numero == numero)
                d.nomeFile = nome;
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    form->CheCarica->setValue(0);
    hub.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), QStringLiteral("ScaricaFileFatturaPassiva")},
                                             {QStringLiteral("tipo"), QStringLiteral("sha256")}});
    const QStringList messaggi = scarica(*form, {QStringLiteral("A-101"), QStringLiteral("A-102"), QStringLiteral("A-103")}, 1);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi[0].startsWith(QStringLiteral("Hash non corrispondente per fattura A-10"))) << messaggi[0].toStdString();
    // One entry and no line break: the wrong digest is the whole summary, so the two other long
    // names raised no error of their own.
    EXPECT_FALSE(messaggi[0].contains(CrLf));
    const QStringList file = QDir(form->msDirScarico).entryList(QDir::Files);
    EXPECT_EQ(file.filter(QStringLiteral(".sha256-errato")).size(), 1) << file.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(file.filter(QRegularExpression(QStringLiteral("\\.xml$"))).size(), 2);
    // The length is measured on the encoded name because file systems count bytes, and a check on
    // characters would let the euro name pass.
    for (const QString& f : file)
        EXPECT_LE(QFile::encodeName(f).size(), 214) << f.toStdString();
}

TEST_F(ScaricoPassive, PannelloEDomandaDiSovrascrittura)
{
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    form->elenco.ImpostaSelez(0, true);
    testkit::clic(form->comDownDoc(0));
    EXPECT_TRUE(form->PicAltriDati->Visible());
    // Leaving the panel starts no download and keeps the selection, which the next click on the
    // other button relies on to get as far as the overwrite question.
    testkit::clic(*form->ComNoScarica);
    EXPECT_FALSE(form->PicAltriDati->Visible());

    QStringList testi;
    // Overwrite asked also for "D&ocum" when it imports; "&Annulla" downloads nothing.
    form->CheSovrascrivi->setValue(1);
    {
        testkit::RisposteModali risposte;
        // The second argument picks the button to press; without it rispondi() answers "&Ok", as
        // the other tests do.
        risposte.form(rispondi(&testi, 1));
        testkit::clic(form->comDownDoc(1));
    }
    EXPECT_TRUE(testi.last().startsWith(QStringLiteral("Confermi eventuale sovrascrittura di fatture già caricate")));
    // The Hub's own counter proves that the question comes before the first request, and not
    // between download and import.
    EXPECT_EQ(hub.stato().value(QStringLiteral("chiamate")).toObject().value(QStringLiteral("ScaricaFileFatturaPassiva")).toInt(), 0);
}

// What the importer answers during a run: a duplicate is an entry and the run goes on, a refused
// file is an entry and the run stops there.
TEST_F(ScaricoPassive, RisposteDellImportatore)
{
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    ASSERT_GE(form->elenco.mlNumDoc, 3);
    const auto numero = [&](long r) { return form->elenco.TestoCella(form->elenco.Documento(r), 1); };
    const auto chiamate = [&] {
        return hub.stato().value(QStringLiteral("chiamate")).toObject().value(QStringLiteral("ScaricaFileFatturaPassiva")).toInt();
    };

    // A duplicate: the first document loaded before, then both again without overwrite.
    scarica(*form, {numero(0)}, 1);
    ASSERT_EQ(righe(QStringLiteral("Select XmlNumRif from FatXmlTest")).size(), 1);
    QStringList messaggi = scarica(*form, {numero(0), numero(1)}, 1);
    ASSERT_EQ(messaggi.size(), 1);
    const QStringList parti = messaggi[0].split(CrLf);
    // Four parts: the heading of the loaded invoices, the line of the new one, then two lines for
    // the duplicate, naming it and giving the reason. The loaded ones come first even though the
    // duplicate precedes them in the list.
    ASSERT_EQ(parti.size(), 4) << messaggi[0].toStdString();
    EXPECT_EQ(parti[0], QStringLiteral("Fatture caricate (P.iva - dati fattura - Num. riferimento)"));
    EXPECT_TRUE(parti[1].contains(QStringLiteral(" - ") + numero(1) + QStringLiteral(" - "))) << parti[1].toStdString();
    EXPECT_TRUE(parti[2].startsWith(QStringLiteral("Fattura ") + numero(0) + QStringLiteral(" - "))) << parti[2].toStdString();
    EXPECT_TRUE(parti[3].contains(QStringLiteral("già caricat"))) << parti[3].toStdString();
    // The duplicate's line is not carried into the next document's entry.
    EXPECT_EQ(messaggi[0].count(QStringLiteral("già caricat")), 1);
    EXPECT_EQ(righe(QStringLiteral("Select XmlNumRif from FatXmlTest")).size(), 2);
    EXPECT_EQ(form->elenco.ContaSelezionati(), 0);

    // A refused file (a lot of two bodies) in the middle: the run ends after its entry.
    const QString idLotto = form->elenco.msIdHub.value(form->elenco.Documento(3));
    // The document is found by its Hub id, because the order of the model's documents need not be
    // that of the list.
    for (auto& d : hub.modello().ricevuti())
        if (d.id == idLotto) {
            const qsizetype inizio = d.xml.indexOf("<FatturaElettronicaBody");
            const QByteArray chiusura("</FatturaElettronicaBody>");
            const qsizetype fine = d.xml.indexOf(chiusura);
            ASSERT_TRUE(inizio > 0 && fine > inizio);
            // Copies the first body, tags included, right behind itself. With the body starting at
            // 100 and its closing tag of 25 characters at 180, the end is 205: 105 characters from
            // 100 are inserted at 205.
            d.xml.insert(fine + chiusura.size(), d.xml.mid(inizio, fine + chiusura.size() - inizio));
            d.firmato.clear();
        }
    // The counter runs for the life of the Hub, so the earlier downloads of this test have to be
    // subtracted.
    const int prima = chiamate();
    messaggi = scarica(*form, {numero(2), numero(3), numero(4)}, 1);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi[0].startsWith(QStringLiteral("Fatture caricate (P.iva - dati fattura - Num. riferimento)") + CrLf))
        << messaggi[0].toStdString();
    EXPECT_TRUE(messaggi[0].contains(CrLf + QStringLiteral("Fattura ") + numero(3) + QStringLiteral(" - ")));
    EXPECT_TRUE(messaggi[0].contains(QStringLiteral("lotto con più FatturaElettronicaBody")));
    EXPECT_FALSE(messaggi[0].contains(numero(4)));
    EXPECT_FALSE(messaggi[0].contains(QStringLiteral("File scaricati nella directory")));
    // Two requests for three selected invoices: the run stopped at the refused file before asking
    // for the last one.
    EXPECT_EQ(chiamate() - prima, 2);
    // One invoice from each of the first two runs and one from this run, loaded before the refused
    // file was met.
    EXPECT_EQ(righe(QStringLiteral("Select XmlNumRif from FatXmlTest")).size(), 3);
}

// A document loaded without a supplier (the choice among two accounts of its VAT number
// declined) is listed among the loaded, with its number and the reason on its line.
TEST_F(ScaricoPassive, SenzaFornitoreTraICaricatiColNumeroEIlMotivo)
{
    // A temporary table lets the whole account row be copied without naming its columns. Just the
    // account number and description change, so the copy 40/01/0777 shares its VAT number with
    // 40/01/0001 and the import has to ask which one is meant.
    esegui(QStringLiteral("CREATE TEMP TABLE ContoCopiato AS SELECT * FROM PianoConti WHERE Gruppo = '40' AND "
                          "Mastro = '01' AND Conto = '0001'"));
    esegui(QStringLiteral("UPDATE ContoCopiato SET Conto = '0777', Descrizione = 'Seconda sede'"));
    esegui(QStringLiteral("INSERT INTO PianoConti SELECT * FROM ContoCopiato"));
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    form->elenco.ImpostaSelez(posizione(*form, QStringLiteral("A-101")), true);
    form->VScr_Change();
    QStringList testi;
    testkit::RisposteModali risposte;
    // Answers are used in the order queued: the choice of account opens during the import and the
    // summary after it. The cast is on a reference, so a different form arriving here throws
    // instead of being answered by mistake.
    risposte.form([](forms::Form& f) {
        testkit::premi(*dynamic_cast<frmSelezEle&>(f).LisSelezione, forms::vbKeyEscape);
    });
    risposte.form(rispondi(&testi));
    testkit::clic(form->comDownDoc(0));
    if (form->CheCarica->Value() == 1)
        testkit::clic(*form->ComProsegui);
    ASSERT_EQ(risposte.titoli().value(0), QStringLiteral("Selezione"));
    ASSERT_EQ(testi.size(), 1);
    const QStringList parti = testi[0].split(CrLf);
    ASSERT_EQ(parti.size(), 3) << testi[0].toStdString();
    EXPECT_EQ(parti[0], QStringLiteral("Fatture caricate (P.iva - dati fattura - Num. riferimento)"));
    EXPECT_TRUE(parti[1].startsWith(QStringLiteral("01234567890 - A-101 - "))) << parti[1].toStdString();
    // The "1" before the bracket is the reference number given to the first invoice of an empty
    // table; the reason follows on the same line, so the summary still has three parts.
    EXPECT_TRUE(parti[1].endsWith(QStringLiteral(" - 1 (Fornitore non assegnato: la scelta tra i conti con partita "
                                                 "IVA 01234567890 è stata annullata)")))
        << parti[1].toStdString();
    // The closing line with the directory appears although no supplier was assigned: the invoice
    // counts as loaded, not as an error.
    EXPECT_EQ(parti[2], QStringLiteral("File scaricati nella directory ") + form->msDirScarico);
    EXPECT_EQ(righe(QStringLiteral("Select coalesce(ContoFor, '-') as c from FatXmlTest"), {QStringLiteral("c")}),
              QStringList{QStringLiteral("-")});
}

// "&Interrompi" during a slow download: the aborted document's entry, the next one never asked,
// the selection kept.
TEST_F(ScaricoPassive, InterrompiDuranteLoScarico)
{
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    form->CheCarica->setValue(0);
    // "dopo" set to 1 lets one request through before the fault applies, so the first invoice
    // arrives normally and the second one hangs long enough to be interrupted.
    hub.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), QStringLiteral("ScaricaFileFatturaPassiva")},
                                             {QStringLiteral("tipo"), QStringLiteral("ritardo")},
                                             {QStringLiteral("dopo"), 1},
                                             {QStringLiteral("ritardoMs"), 8000}});
    const auto numero = [&](long r) { return form->elenco.TestoCella(form->elenco.Documento(r), 1); };
    const QString fermato = numero(1);
    bool visto = false;
    // The user presses once the slow download is under way (its fault taken by the Hub).
    testkit::Quando utente([&] { return hub.modello().guasti().isEmpty() && form->InElaborazione(); },
                           [&] {
                               // Noted at the moment of the press, because the progress panel is
                               // hidden again by the time the run returns.
                               visto = form->PicInScar->Visible();
                               testkit::clic(form->ComInterrompi(1));
                           });
    const QStringList messaggi = scarica(*form, {numero(0), fermato, numero(2)}, 1);
    EXPECT_TRUE(visto);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi[0].startsWith(QStringLiteral("Errore -1 - Operazione interrotta") + CrLf + QStringLiteral("nella fattura ")
                                       + fermato + QStringLiteral(" - ")))
        << messaggi[0].toStdString();
    // The single line break is the one inside the entry itself, between the error and "nella
    // fattura", so the third invoice has left no trace in the message.
    EXPECT_EQ(messaggi[0].count(CrLf), 1) << messaggi[0].toStdString();
    EXPECT_EQ(QDir(form->msDirScarico).entryList(QDir::Files).size(), 1);
    // All three stay selected, the one already downloaded included.
    EXPECT_EQ(form->elenco.ContaSelezionati(), 3);
    EXPECT_FALSE(form->InElaborazione());
    EXPECT_FALSE(form->PicInScar->Visible());
}

// The list query's refusals and failures, each on a new form: one message, no rows to pick.
TEST_F(ScaricoPassive, InterrogazioneRifiutataOFallita)
{
    const QString oggi = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Queues one fault for the list query; code and text are sent even for kinds that are given
    // none, as 0 and an empty text.
    const auto guasto = [this](const QString& tipo, int codice = 0, const QString& testo = {}) {
        hub.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), QStringLiteral("ElencoFatturePassive")},
                                                 {QStringLiteral("tipo"), tipo},
                                                 {QStringLiteral("codice"), codice},
                                                 {QStringLiteral("testo"), testo}});
    };
    // One filter setting or Hub fault with the message it must produce. The step runs on a newly
    // opened form, before the list button is pressed.
    struct Caso {
        QString nome;
        std::function<void(frmFELisPas&)> prepara;
        QString messaggio;  // a message that ends so; "Errore(" = the standard error box
    };
    // The order of the cases carries no meaning, since each starts from a new form. Account
    // 40010099 appears twice: without a VAT number in label 35 it is refused before the search,
    // while with one that no document has the search runs and finds nothing.
    const QList<Caso> casi = {
        {"data errata", [](frmFELisPas& f) { testkit::fuoco(f.txt(10)); f.txt(10).setText("31/02/2026"); }, "Valore Errato"},
        {"date invertite", [&](frmFELisPas& f) { f.txt(10).setText(oggi); f.txt(20).setText("01/01/2020"); },
         "Si prega di inserire le date in ordine crescente"},
        {"fornitore senza partita iva", [](frmFELisPas& f) { f.txt(30).setText("40010099"); },
         "Il fornitore richiesto non ha la partita iva"},
        {"accesso rifiutato", [](frmFELisPas&) { ImpostazioniAvvio::Programma().gsHubPwd = QStringLiteral("sbagliata"); },
         "Errore nella connessione all'HUB" + CrLf + "Credenziali non valide"},
        {"elenco in errore", [&](frmFELisPas&) { guasto("stato", 7, "Servizio sospeso"); },
         "Errore nella lettura dei dati" + CrLf + "Servizio sospeso"},
        {"risposta vuota", [&](frmFELisPas&) { guasto("vuoto"); }, "Non ci sono dati estratti"},
        {"nessun documento", [](frmFELisPas& f) { f.txt(10).setText("01/01/2020"); f.txt(20).setText("31/01/2020"); },
         "Non ci sono documenti con i dati richiesti"},
        {"nessuno del fornitore", [](frmFELisPas& f) { f.txt(30).setText("40010099"); f.lab(35).setCaption("99999999999"); },
         "Non ci sono documenti con i dati richiesti"},
        {"risposta malformata", [&](frmFELisPas&) { guasto("malformato"); }, "Errore("},
    };
    for (const Caso& c : casi) {
        frmFELisPas* form = apri();
        ASSERT_NE(form, nullptr) << c.nome.toStdString();
        c.prepara(*form);
        const QStringList testi = lista(*form, 1);
        ASSERT_EQ(testi.size(), 1) << c.nome.toStdString();
        // The standard error box is matched by its beginning alone; every other message is
        // compared whole.
        if (c.messaggio == "Errore(") {
            EXPECT_TRUE(testi[0].startsWith(c.messaggio)) << testi[0].toStdString();
        } else {
            EXPECT_EQ(testi[0], c.messaggio) << c.nome.toStdString();
        }
        // Whatever the failure, the form has to return to its starting state: no rows, no download
        // commands, no reading panel, and the list button usable for another try.
        EXPECT_FALSE(form->PicContenitore->Visible()) << c.nome.toStdString();
        EXPECT_FALSE(form->picComandi->Visible()) << c.nome.toStdString();
        EXPECT_FALSE(form->PicLettura->Visible()) << c.nome.toStdString();
        EXPECT_TRUE(form->ComLista->Enabled()) << c.nome.toStdString();
        // The password belongs to the program-wide settings, so the wrong one set by the refused
        // login case would make the following cases fail at login too.
        ImpostazioniAvvio::Programma().gsHubPwd = testkit::HubLocale::Password;
        form->Unload();
        // Runs the pending events so that the closed form is finished with before the next case
        // opens its own.
        testkit::eseguiEventi();
    }
}

// The rows, count and total of a query: the supplier filter ignores letter case, "Solo documenti
// non scaricati" leaves out what was downloaded, a second query logs in no second time.
TEST_F(ScaricoPassive, InterrogazioneFiltroFornitoreEScaricati)
{
    const auto& ricevuti = hub.modello().ricevuti();
    ASSERT_FALSE(ricevuti.isEmpty());
    const QString partitaIva = ricevuti.first().dati.idCodice;
    // The expected count and total are worked out from the Hub's own documents, so the test does
    // not depend on how many demo invoices there are.
    int suoi = 0;
    double totale = 0;
    for (const auto& d : ricevuti)
        if (d.dati.idCodice.compare(partitaIva, Qt::CaseInsensitive) == 0) {
            ++suoi;
            totale += d.dati.totale.toDouble();
        }
    // Without a document of some other supplier, a filter that did nothing would pass unnoticed.
    ASSERT_LT(suoi, ricevuti.size());

    frmFELisPas* form = apri();
    ASSERT_NE(form, nullptr);
    form->txt(30).setText(QStringLiteral("40010001"));
    // Turns the letters of the code to the other case, so that an exact comparison would miss the
    // supplier's documents.
    form->lab(35).setCaption(partitaIva.toLower() == partitaIva ? partitaIva.toUpper() : partitaIva.toLower());
    EXPECT_TRUE(lista(*form, 0).isEmpty());
    EXPECT_EQ(form->elenco.mlNumDoc, suoi);
    EXPECT_EQ(form->labLetti->Caption(), QString::number(suoi));
    // The total is shown the Italian way, with two decimals: 12345.5 reads "12.345,50".
    EXPECT_EQ(form->LabTotale->Caption(), QLocale(QLocale::Italian).toString(totale, 'f', 2));
    EXPECT_EQ(form->elenco.msIdHub.size(), ricevuti.size() + 1);  // every document keeps its id
    EXPECT_TRUE(form->PicContenitore->Visible());

    const int accessi = hub.modello().accessi;
    // Marked straight in the model, as if downloaded elsewhere; the form can learn of it just by
    // asking the Hub again.
    hub.modello().ricevuti()[1].scaricato = true;
    form->txt(30).setText(QString());
    // The account and its VAT number are both cleared, so that the remaining queries cover every
    // supplier.
    form->lab(35).setCaption(QString());
    // With the option on, the one marked document is missing; with it off, the full number is
    // back.
    for (const auto& [noScar, attesi] : {std::pair{1, ricevuti.size() - 1}, std::pair{0, ricevuti.size()}}) {
        form->cheNoScar->setValue(noScar);
        EXPECT_TRUE(lista(*form, 0).isEmpty());
        EXPECT_EQ(form->elenco.mlNumDoc, attesi) << noScar;
    }
    EXPECT_EQ(hub.modello().accessi, accessi);
}

// "Trasf." of a Hub id: nothing imported, then the invoice's reference with its marks.
TEST_F(ScaricoPassive, StatoTrasferimento)
{
    frmFELisPas* form = apri();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->StatoTrasf(QStringLiteral("HUB-1")), QString());
    struct Caso {
        QString contabilizzato, stampato, atteso;
    };
    // The marks are read without regard to case: "s" counts as "S", while "N" and an empty text
    // both mean no mark. The number 125 is the XmlNumRif of the inserted row.
    for (const Caso& c : QList<Caso>{{"S", "S", "125-Contab.-Stampato"}, {"s", "", "125-Contab."}, {"N", "s", "125-Stampato"}}) {
        {
            // The direct writes stay inside the life of this object, and the block closes before
            // StatoTrasf() is called.
            const testkit::Preparazione preparazione;
            // Removes the row of the previous case, which carries the same Hub id and could
            // otherwise be the one found.
            ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("Delete From FatXmlTest"));
            ConnessioneDitta::ggConnessioneDb().EseguiSql(
                idDb, QStringLiteral("Insert Into FatXmlTest (XmlAnno, XmlNumRif, NomeFile, FEIDHub, Contabilizzato, Stampato) Values (2026, 125, 'a.xml', 'HUB-1', '%1', '%2')")
                          .arg(c.contabilizzato, c.stampato));
        }
        EXPECT_EQ(form->StatoTrasf(QStringLiteral("HUB-1")), c.atteso) << c.atteso.toStdString();
    }
}

// What the Hub answers per document in one run: a text that is not XML, an empty content and an
// expired session (one new login, the document asked again) are entries or retries, and the
// run goes on to the end.
TEST_F(ScaricoPassive, RisposteDelHubPerDocumento)
{
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    form->CheCarica->setValue(0);
    // Queued in list order: the first document gets text that is not XML, the second an empty
    // content, the third an expired session. Nothing is left for the fourth.
    for (const char* tipo : {"malformato", "base64vuoto", "scaduta"})
        hub.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), QStringLiteral("ScaricaFileFatturaPassiva")},
                                                 {QStringLiteral("tipo"), QString::fromLatin1(tipo)}});
    const auto fattura = [&](long r) {
        const long d = form->elenco.Documento(r);
        return form->elenco.TestoCella(d, 1) + QStringLiteral(" - ") + form->elenco.TestoCella(d, 2);
    };
    const auto numero = [&](long r) { return form->elenco.TestoCella(form->elenco.Documento(r), 1); };
    const int accessi = hub.modello().accessi;
    const QStringList messaggi = scarica(*form, {numero(0), numero(1), numero(2), numero(3)}, 1);
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Non esiste fattura ") + fattura(0) + CrLf + QStringLiteral("File senza contenuto ")
                                    + fattura(1)});
    // Exactly one login more: the expired session was renewed once and the new session also served
    // the document after it.
    EXPECT_EQ(hub.modello().accessi, accessi + 1);
    // The Hub served the second, the third (once, after the new login) and the fourth.
    EXPECT_EQ(hub.modello().chiamate.value(QStringLiteral("ScaricaFileFatturaPassiva")), 3);
    const QStringList file = QDir(form->msDirScarico).entryList(QDir::Files);
    // The files are those of the third and fourth documents; the two that ended as entries in the
    // message left nothing on disk.
    EXPECT_EQ(file.size(), 2) << file.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(form->elenco.ContaSelezionati(), 0);
}

// "&Prosegui" of the import panel refuses a field in error and a supplier to create without
// group and ledger; nothing is downloaded.
TEST_F(ScaricoPassive, ProseguiConDatiNonValidi)
{
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    form->elenco.ImpostaSelez(0, true);
    testkit::clic(form->comDownDoc(0));
    ASSERT_TRUE(form->PicAltriDati->Visible());
    struct Caso {
        std::function<void()> prepara;
        QString messaggio;
    };
    // Both cases act on the same open panel and nothing is reset between them. The second
    // therefore still has the empty field and the option to create suppliers on, and its different
    // message shows that fields in error are checked first.
    const QList<Caso> casi = {
        {[&] {
             form->txt(70).setText(QString());
             form->cheCreaForn->setValue(1);
         },
         "Per creare i fornitori compilare sia il gruppo che il mastro"},
        // A VAT code left in the error colour by its check.
        {[&] { form->txt(50).setBackColor(ImpostazioniAvvio::Programma().ColoreErrore); }, "ci sono dei dati non validi"},
    };
    for (const Caso& c : casi) {
        c.prepara();
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form(rispondi(&testi));
            testkit::clic(*form->ComProsegui);
        }
        EXPECT_EQ(testi, QStringList{c.messaggio}) << testi.join("|").toStdString();
        // The panel stays open after a refusal, so the user can correct the data and try again.
        EXPECT_TRUE(form->PicAltriDati->Visible());
    }
    EXPECT_EQ(hub.modello().chiamate.value(QStringLiteral("ScaricaFatturaPassiva")), 0);
    testkit::fotografa(*form, QStringLiteral("frmFELisPas-pannello.png"));

}

// A zip downloaded twice keeps its extension in the clash ("x_1.zip") and is never imported.
TEST_F(ScaricoPassive, ZipInConflittoNonImportato)
{
    frmFELisPas* form = elenca();
    ASSERT_NE(form, nullptr);
    // Import is on, so the empty table at the end cannot be put down to the option being off.
    ASSERT_EQ(form->CheCarica->Value(), 1);
    const QString numero = form->elenco.TestoCella(form->elenco.Documento(0), 1);
    for (int volta = 0; volta < 2; ++volta) {
        // The list is not read again between the two rounds, so the second asks for the same
        // document while its file is already in the directory.
        const QStringList messaggi = scarica(*form, {numero}, 2);
        EXPECT_EQ(messaggi, QStringList{QStringLiteral("File scaricati nella directory ") + form->msDirScarico});
    }
    QStringList file = QDir(form->msDirScarico).entryList(QDir::Files);
    // Sorting puts the plain name first, because "." comes before "_": "x.zip", then "x_1.zip".
    // The comparison below depends on that order.
    file.sort();
    ASSERT_EQ(file.size(), 2) << file.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(file[0].endsWith(QStringLiteral(".zip")));
    // Cutting the four characters of ".zip" from the first name and adding "_1.zip" gives the
    // second, so the number has to sit before the extension.
    EXPECT_EQ(file[1], file[0].chopped(4) + QStringLiteral("_1.zip"));
    EXPECT_TRUE(righe(QStringLiteral("Select XmlNumRif from FatXmlTest")).isEmpty());
}

} // namespace
