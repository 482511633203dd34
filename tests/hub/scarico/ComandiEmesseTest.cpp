#include "DemoHub.h"
#include "ModelloHub.h"
#include "common/ConnessioneDitta.h"
#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "hub/frmFELisAtt.h"
#include "platform/db/AccessoDati.h"
#include "platform/db/ConnessioneDb.h"
#include "platform/forms/Applicazione.h"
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
#include <gtest/gtest.h>

namespace {

const QString CrLf = QStringLiteral("\r\n");

std::function<void(forms::Form&)> rispondi(QStringList* testi, int pulsante = 0)
{
    return [testi, pulsante](forms::Form& f) {
        auto* m = dynamic_cast<frmMsgCom*>(&f);
        if (!m) {
            ADD_FAILURE() << "attesa la finestra dei messaggi";
            f.Unload();
            return;
        }
        testi->append(m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption());
        testkit::clic(m->ComEsegui(pulsante));
    };
}

class ComandiEmesse : public ::testing::Test {
protected:
    void SetUp() override
    {
        Avvio::Azzera();
        InterfacciaShell::Imposta(std::make_unique<InterfacciaProva>());
        OggettiProgramma::CreaCollegamento(&menu, false);
        ggMenuClient = &menu;
        DispatcherForm::ImpostaForm({{QStringLiteral("frmFELisAtt"), [] { return new frmFELisAtt; }}});
        Chiusura::ImpostaFineEsecuzione([] {});
        Chiusura::FormPrincipale();
        TabelleAvvio::CaricaStatiFE();
        menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QStringLiteral("09876543210"));
        ListeHub::ImpostaOrologio([] { return QDate::currentDate(); });
        // The demo's issued documents: E-201 CO, E-202 DF, E-203 DC, E-204 DF.
        hublocale::SeminaDemo(hub.modello(), testkit::HubLocale::Utente);
        hub.modello().ImpostaPassword(testkit::HubLocale::Utente, testkit::HubLocale::Password);
        WebService::Azzera();
        const QString indirizzo = hub.indirizzo();
        WebService::ImpostaFabbricaServizio([indirizzo] { return std::make_unique<hub::ClientHubHttp>(indirizzo); });
        ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
        imp.gsHubLogin = testkit::HubLocale::Utente;
        imp.gsHubPwd = testkit::HubLocale::Password;
        imp.gsHubAzie = QStringLiteral("001");
        imp.gbHubAttivo = true;
        const QString ditta = cartella.file(QStringLiteral("ditta.sqlite"));
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) << errore.toStdString();
        idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
        ConnessioneDitta::IdDb() = idDb;
        fileIniPrima_ = gsFileIni;
        gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
        QFile ini(gsFileIni);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write((QStringLiteral("[Base]\r\nDriveDb=") + cartella.percorso() + QStringLiteral("\r\nDirFe=fe\r\n")).toLatin1());
    }

    void TearDown() override
    {
        for (int giro = 0; giro < 5 && !forms::Forms().isEmpty(); ++giro)
            for (forms::Form* f : forms::Forms()) {
                if (auto* c = dynamic_cast<ContrattoLancio*>(f))
                    c->oiLoadOk = 0;
                delete f;
            }
        testkit::eseguiEventi(10);
        ConnessioneDitta::ggConnessioneDb().ChiudiDatabase(idDb);
        ConnessioneDitta::IdDb().clear();
        gsFileIni = fileIniPrima_;
        WebService::Azzera();
        WebService::ImpostaFabbricaServizio(nullptr);
        ListeHub::ImpostaOrologio(nullptr);
        ImpostazioniAvvio::Programma() = ImpostazioniAvvio();
        Chiusura::ImpostaFineEsecuzione(nullptr);
        DispatcherForm::ImpostaForm({});
        InterfacciaShell::Imposta(nullptr);
        ggMenuClient = nullptr;
        Avvio::Azzera();
    }

    frmFELisAtt* elenca()
    {
        DispatcherForm::ApriForm(QStringLiteral("frmFELisAtt"), -1, QStringLiteral("W001"), QString(), QString(), QString());
        for (forms::Form* f : forms::Forms())
            if (auto* form = dynamic_cast<frmFELisAtt*>(f)) {
                testkit::mostra(*form);
                testkit::clic(*form->ComLista);
                return form;
            }
        return nullptr;
    }

    void seleziona(frmFELisAtt& form, const QStringList& numeri)
    {
        form.elenco.SelezionaTutto(false);
        for (long p = 0; p < form.elenco.mlNumDoc; ++p)
            if (numeri.contains(form.elenco.TestoCella(form.elenco.Documento(p), 1)))
                form.elenco.ImpostaSelez(p, true);
        form.VScr_Change();
    }

    // Runs `azione`, answering `risposte` message dialogs with their buttons; the texts shown.
    QStringList con(const std::function<void()>& azione, const QList<int>& pulsanti)
    {
        QStringList testi;
        testkit::RisposteModali risposte;
        for (int p : pulsanti)
            risposte.form(rispondi(&testi, p));
        azione();
        return testi;
    }

    QString statoDi(const QString& numero)
    {
        for (const auto& d : hub.modello().emessi())
            if (d.dati.numero == numero)
                return d.stato;
        return QString();
    }

    testkit::HubLocale hub;
    testkit::CartellaTemp cartella;
    menu::MenuClientFinto menu;
    QString idDb;
    QString fileIniPrima_;
};

TEST_F(ComandiEmesse, StatiAmmessiCambioStatoECancellazione)
{
    frmFELisAtt* form = elenca();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->elenco.mlNumDoc, 4);

    // Delete of a delivered document: refused before any Hub call.
    seleziona(*form, {QStringLiteral("E-201")});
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
    EXPECT_EQ(form->elenco.ContaSelezionati(), 0);

    // A partial change: one "Errore per ID" line, no "Operazione completata".
    form->cobCambioStato->setListIndex(4);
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
    t = con([&] { testkit::clic(form->comDownDoc(1)); }, {0, 0});
    EXPECT_EQ(t.value(1), QStringLiteral("Operazione completata"));
    EXPECT_EQ(hub.modello().emessi().size(), 3);
}

TEST_F(ComandiEmesse, ScarichiEDatiRicezioneSdi)
{
    frmFELisAtt* form = elenca();
    ASSERT_NE(form, nullptr);
    hub.controllo(QStringLiteral("guasto"), {{QStringLiteral("operazione"), QStringLiteral("ScaricaDocumento")},
                                             {QStringLiteral("tipo"), QStringLiteral("sha256")},
                                             {QStringLiteral("dopo"), 1}});
    seleziona(*form, {QStringLiteral("E-201"), QStringLiteral("E-202")});
    QStringList t = con([&] { testkit::clic(form->comDownDoc(0)); }, {0});
    ASSERT_EQ(t.size(), 1);
    EXPECT_TRUE(t[0].startsWith(QStringLiteral("Hash non corrispondente per fattura E-20"))) << t[0].toStdString();
    const QStringList file = QDir(form->msDirScarico).entryList(QDir::Files);
    EXPECT_EQ(file.size(), 2) << file.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(file.filter(QStringLiteral(".sha256-errato")).size(), 1);
    EXPECT_EQ(form->elenco.ContaSelezionati(), 0);

    // The delivered document's SdI data into FatTestFE; an id not in FatTestFE is listed.
    const QString idConsegnata = hub.modello().emessi()[0].id;
    ConnessioneDitta::ggConnessioneDb().EseguiSql(
        idDb, QStringLiteral("Insert into FatTestFE (Anno, NumRif, FEIDHub) values (2017, 1, ")
                  + util::UtilGenerali::Globale().FormattaSql(idConsegnata, 8) + QStringLiteral(")"));
    seleziona(*form, {QStringLiteral("E-201"), QStringLiteral("E-202")});
    t = con([&] { testkit::clic(*form->comDatiSdi); }, {0, 0});
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[1], QStringLiteral("Elaborazione terminata") + CrLf + QStringLiteral("Aggiornate 1 fatture") + CrLf
                        + QStringLiteral("Non trovati gli Id Documento") + CrLf + hub.modello().emessi()[1].id);
    db::AccessoDati accesso;
    const QString rs = accesso.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), idDb, QString(),
                                             QStringLiteral("Select FEidentificativoSdi, FEDataRicSdi from FatTestFE"), false,
                                             db::AccessoDati::Snapshot);
    EXPECT_EQ(accesso.ValoreCampo(rs, QStringLiteral("FEidentificativoSdi")).toString(), QStringLiteral("700123"));
    EXPECT_FALSE(accesso.ValoreCampo(rs, QStringLiteral("FEDataRicSdi")).IsNull());
    accesso.ChiudiRecordset(rs);
}

} // namespace
