// A load with "Sovrascrivi" of a document already stored, from the loading form and from the Hub
// download alike: while another station holds the stored invoice (and has saved a line of it), or
// a form of this program holds it, nothing of it changes, the lock row stays, the report says who
// holds it and the run goes on; a free invoice, or one whose lock row is a session's that has ended
// (which goes), is replaced, and the load leaves no lock row of its own. On the server, another
// station's take while the replacement's transaction is open waits for its COMMIT.

#include "hub/ProvaListeHub.h"

#include "common/BloccoFattura.h"
#include "common/ConnessioneDitta.h"
#include "hub/frmFELisPas.h"
#include "import/ContestoCaricamento.h"
#include "import/frmFECarXML.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/RecordsetModel.h"
#include "import/supporto/ConfermaTrattenuta.h"
#include "support/HubLocale.h"
#include "support/ServerPostgres.h"
#include "support/ScrittureSorvegliate.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <functional>
#include <memory>

namespace {

using provalistehub::CrLf;
using testkit::rispondi;

enum class Chiamante { FormCaricamento, ScaricoHub };
enum class Detentore { AltraPostazione, QuestoProgramma, Nessuno, SessioneFinita };

struct Caso {
    const char* nome;
    Chiamante chiamante;
    Detentore detentore;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class ProvaSovrascrittura : public provalistehub::ProvaListeHub {
protected:
    void SetUp() override
    {
        PreparaProgramma({{QStringLiteral("frmFELisPas"), [] { return new frmFELisPas; }},
                          {QStringLiteral("frmFECarXML"), [] { return new frmFECarXML; }}});
        for (const auto& [k, v] : {std::pair{"CauCon.GruppoFornitori", "40"}, {"CauCon.MastroFornitori", "01"},
                                   {"CauCon.GruppoAcq", "60"}, {"CauCon.MastroAcq", "01"}, {"CauCon.ContoAcq", "0001"},
                                   {"Ditta.Moneta", "Euro"}, {"Login", "MARIO"}})
            menu.ImpostaParametro(QString::fromLatin1(k), QString::fromLatin1(v));
        ListeHub::ImpostaOrologio([] { return QDate::currentDate(); });
        menu.ImpostaParametro(QStringLiteral("FeHubIdCedente"), QStringLiteral("HUB-DEMO-0001"));
        testkit::UsaHubLocale(hub, true);
        ASSERT_NO_FATAL_FAILURE(PreparaDitta(QStringLiteral("DirFeScar=scarico"), true));
        preparaAiuto();
        AmbienteImport::Programma() = AmbienteImport();
        AmbienteImport::Programma().mostraErrore = [](const vb::ErroreVb& e) {
            ADD_FAILURE() << e.descrizione().toStdString();
        };
        altraStazione = std::make_unique<db::ConnessioneDb>();
        idAltraStazione = altraStazione->ApriDatabase(nomeDitta);
    }

    void RipristinaAltro() override
    {
        AmbienteImport::Programma() = AmbienteImport();
        if (altraStazione)
            altraStazione->ChiudiDatabase(idAltraStazione);
        altraStazione.reset();
    }

    // One run of the caller over two documents, the first stored before; the report. `durante`, on
    // the loading form: what runs while the window of a wait for the server shows.
    QString carica(Chiamante chiamante, bool sovrascrivi, std::function<void(QWidget&)> durante = {})
    {
        QStringList testi;
        if (chiamante == Chiamante::FormCaricamento) {
            frmFECarXML* form = apriForm<frmFECarXML>(QStringLiteral("frmFECarXML"));
            if (!form)
                return QStringLiteral("form non aperta");
            form->CheSovrascrivi->setValue(sovrascrivi ? forms::vbChecked : forms::vbUnchecked);
            form->txt(10).setText(sovrascrivi ? primo + CrLf + secondo : primo);
            testkit::RisposteModali risposte;
            if (durante)
                risposte.attesaServer(durante);
            risposte.form(rispondi(&testi));
            testkit::clic(*form->ComEstrai);
        } else {
            frmFELisPas* form = apriForm<frmFELisPas>(QStringLiteral("frmFELisPas"));
            if (!form)
                return QStringLiteral("form non aperta");
            testkit::clic(*form->ComLista);
            for (long p = 0; p < form->elenco.mlNumDoc; ++p) {
                const QString numero = form->elenco.TestoCella(form->elenco.Documento(p), 1);
                if (numero == QLatin1String("A-101") || (sovrascrivi && numero == QLatin1String("A-102")))
                    form->elenco.ImpostaSelez(p, true);
            }
            form->VScr_Change();
            form->CheSovrascrivi->setValue(sovrascrivi ? 1 : 0);
            testkit::RisposteModali risposte;
            for (int i = 0; i < (sovrascrivi ? 2 : 1); ++i)  // the question of the overwrite, then the report
                risposte.form(rispondi(&testi));
            testkit::clic(form->comDownDoc(1));
        }
        ChiudiForme();
        return testi.value(testi.size() - 1);
    }

    // The session mark of a station: alive (on the server the other station's connection, which
    // stays; on a file a program of this machine in a container of its own, whose end no one here
    // can see), or one that has ended (a server session closed; a process of an earlier boot).
    QString sessione(bool viva)
    {
        if (testkit::SuPostgres()) {
            if (viva)
                return altraStazione->ContrassegnoSessione(idAltraStazione);
            db::ConnessioneDb chiusa;
            const QString id = chiusa.ApriDatabase(nomeDitta);
            const QString contrassegno = chiusa.ContrassegnoSessione(id);
            chiusa.ChiudiDatabase(id);
            EXPECT_TRUE(testkit::attendiFinche(
                [&] { return ConnessioneDitta::ggConnessioneDb().SessioneFinita(idDb, contrassegno); }));
            return contrassegno;
        }
        QStringList campi = ConnessioneDitta::ggConnessioneDb().ContrassegnoSessione(idDb).split(u' ');
        if (campi.size() > 2) {
            if (viva)
                campi[1] = QStringLiteral("altro-contenitore");
            else
                campi[2] = QStringLiteral("00000000-0000-0000-0000-000000000000");
        }
        return campi.join(u' ');
    }

    // Every row of the five tables and of LockGest, every column, as a connection of its own
    // reads them: what is committed.
    QStringList memorizzato()
    {
        db::ConnessioneDb altra;
        const QString id = altra.ApriDatabase(nomeDitta);
        QStringList testo;
        for (const char* tabella : {"FatXmlTest", "FatXmlDett", "FatXmlPag", "FatXmlIva", "FatXmlDatiGen", "LockGest"}) {
            db::AccessoDati a;
            const QString h = a.ApriRecordset(altra, id, {}, QStringLiteral("SELECT * FROM ") + QLatin1String(tabella),
                                              false, db::AccessoDati::Snapshot);
            const db::RecordsetModel* modello = a.RecordsetDao(h);
            QStringList righe;
            for (; !a.FineRecordset(h); a.RecordSuccessivo(h)) {
                QStringList campi;
                for (int i = 0; i < modello->columnCount(); ++i) {
                    const QString nome = modello->headerData(i, Qt::Horizontal).toString().toLower();
                    const vb::Variant v = a.ValoreCampo(h, nome);
                    campi << nome + u'=' + (v.IsNull() ? QStringLiteral("Null") : v.toString());
                }
                righe << QLatin1String(tabella) + u'|' + campi.join(u'|');
            }
            a.ChiudiRecordset(h);
            righe.sort();
            testo << righe;
        }
        altra.ChiudiDatabase(id);
        return testo;
    }

    testkit::HubLocale hub;
    std::unique_ptr<db::ConnessioneDb> altraStazione;
    QString idAltraStazione;
    QString primo, secondo;  // the files of the loading form

    // The two files, the first loaded; the condition of its invoice's rows.
    // The first document loaded, its lines then told apart from the new file's by another station's
    // write; `condizione` selects its rows.
    void caricaIlPrimoConUnaRigaVecchia(QString& anno, QString& numero, QString& condizione)
    {
        ASSERT_NO_FATAL_FAILURE(caricaIlPrimo(anno, numero));
        condizione = QStringLiteral("XmlAnno = %1 AND XmlNumRif = %2").arg(anno, numero);
        const testkit::Preparazione altraPostazione;
        altraStazione->EseguiSql(idAltraStazione, QStringLiteral("UPDATE FatXmlDett SET Descrizione = 'Vecchia' WHERE ") + condizione);
    }

    void caricaIlPrimo(QString& anno, QString& numero)
    {
        primo = cartella.file(QStringLiteral("a.xml"));
        secondo = cartella.file(QStringLiteral("b.xml"));
        for (const QString& f : {primo, secondo})
            ASSERT_TRUE(QFile::copy(testkit::cartellaSorgenti() + QStringLiteral("/tests/import/fixtures/fattura_semplice.xml"), f));
        const QString prima = carica(Chiamante::FormCaricamento, false);
        ASSERT_EQ(conta(QStringLiteral("FatXmlTest")), 1) << prima.toStdString();
        anno = valore(QStringLiteral("SELECT XmlAnno AS v FROM FatXmlTest")).toString();
        numero = valore(QStringLiteral("SELECT XmlNumRif AS v FROM FatXmlTest")).toString();
    }
};

class Sovrascrittura : public ProvaSovrascrittura, public ::testing::WithParamInterface<Caso> {};

TEST_P(Sovrascrittura, LaFatturaInUsoDaUnAltraPostazioneNonESovrascritta)
{
    const Caso& c = GetParam();
    primo = cartella.file(QStringLiteral("a.xml"));
    secondo = cartella.file(QStringLiteral("b.xml"));
    for (const QString& f : {primo, secondo})
        ASSERT_TRUE(QFile::copy(testkit::cartellaSorgenti() + QStringLiteral("/tests/import/fixtures/fattura_semplice.xml"), f));

    const QString prima = carica(c.chiamante, false);
    ASSERT_EQ(conta(QStringLiteral("FatXmlTest")), 1) << prima.toStdString();
    const QString anno = valore(QStringLiteral("SELECT XmlAnno AS v FROM FatXmlTest")).toString();
    const QString numero = valore(QStringLiteral("SELECT XmlNumRif AS v FROM FatXmlTest")).toString();
    const QString condizione = QStringLiteral("XmlAnno = %1 AND XmlNumRif = %2").arg(anno, numero);
    ASSERT_GT(conta(QStringLiteral("FatXmlDett"), condizione), 0);

    // The other station holds the invoice (its lock row, of its session) and has saved a line; or a
    // form of this program holds it.
    if (c.detentore == Detentore::QuestoProgramma)
        ASSERT_EQ(BloccoFattura::Prendi(std::int16_t(anno.toInt()), numero.toInt()).esito, BloccoFattura::Esito::Preso);
    else if (c.detentore != Detentore::Nessuno)
        altraStazione->EseguiSql(idAltraStazione,
                                 QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, "
                                                "Postazione) VALUES ('FX', %1, %2, 'LUCIA', '0', '%3', 'POSTAZIONE2')")
                                     .arg(anno, numero, sessione(c.detentore == Detentore::AltraPostazione)));
    {
        const testkit::Preparazione altraPostazione;
        altraStazione->EseguiSql(idAltraStazione,
                                 QStringLiteral("UPDATE FatXmlDett SET Descrizione = 'Corretta da LUCIA' WHERE ") + condizione);
    }
    const QStringList memorizzatoPrima = memorizzato();
    const QStringList blocchiPrima = memorizzatoPrima.filter(QRegularExpression(QStringLiteral("^LockGest\\|")));

    const QString rapporto = carica(c.chiamante, true);

    const QStringList dopo = memorizzato();
    // No lock row of the load's own; a row of an ended session went, as a take deletes it.
    EXPECT_EQ(dopo.filter(QRegularExpression(QStringLiteral("^LockGest\\|"))),
              c.detentore == Detentore::SessioneFinita ? QStringList() : blocchiPrima);
    if (c.detentore == Detentore::QuestoProgramma)
        BloccoFattura::Rilascia(std::int16_t(anno.toInt()), numero.toInt());
    const QString rifiuto = c.detentore == Detentore::QuestoProgramma
                                ? QStringLiteral("La fattura %1/%2 è aperta in questo programma e va chiusa prima di "
                                                 "sovrascriverla: il documento non è stato sovrascritto")
                                      .arg(numero, anno)
                                : QStringLiteral("La fattura %1/%2 è in uso da LUCIA sul terminale POSTAZIONE2: il "
                                                 "documento non è stato sovrascritto")
                                      .arg(numero, anno);
    // The next document of the run loads either way.
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 2) << rapporto.toStdString();
    if (c.detentore == Detentore::AltraPostazione || c.detentore == Detentore::QuestoProgramma) {
        EXPECT_TRUE(rapporto.contains(CrLf + rifiuto)) << rapporto.toStdString();
        EXPECT_EQ(rapporto.count(QStringLiteral("non è stato sovrascritto")), 1) << rapporto.toStdString();
        // Every row of the stored invoice as before, the other station's line included.
        const auto dellaFattura = [&](const QStringList& righe) {
            return righe.filter(QStringLiteral("|xmlanno=%1|").arg(anno)).filter(QStringLiteral("|xmlnumrif=%1|").arg(numero));
        };
        EXPECT_EQ(dellaFattura(dopo), dellaFattura(memorizzatoPrima));
        EXPECT_GT(dellaFattura(dopo).size(), 3);
        EXPECT_EQ(conta(QStringLiteral("FatXmlDett"), condizione + QStringLiteral(" AND Descrizione = 'Corretta da LUCIA'")),
                  conta(QStringLiteral("FatXmlDett"), condizione));
    } else {
        EXPECT_FALSE(rapporto.contains(QStringLiteral("in uso"))) << rapporto.toStdString();
        EXPECT_EQ(conta(QStringLiteral("FatXmlDett"), condizione + QStringLiteral(" AND Descrizione = 'Corretta da LUCIA'")), 0);
        EXPECT_GT(conta(QStringLiteral("FatXmlDett"), condizione), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chiamanti, Sovrascrittura,
    ::testing::Values(Caso{"caricamento_in_uso", Chiamante::FormCaricamento, Detentore::AltraPostazione},
                      Caso{"caricamento_questo_programma", Chiamante::FormCaricamento, Detentore::QuestoProgramma},
                      Caso{"caricamento_libera", Chiamante::FormCaricamento, Detentore::Nessuno},
                      Caso{"caricamento_sessione_finita", Chiamante::FormCaricamento, Detentore::SessioneFinita},
                      Caso{"hub_in_uso", Chiamante::ScaricoHub, Detentore::AltraPostazione},
                      Caso{"hub_questo_programma", Chiamante::ScaricoHub, Detentore::QuestoProgramma},
                      Caso{"hub_libera", Chiamante::ScaricoHub, Detentore::Nessuno},
                      Caso{"hub_sessione_finita", Chiamante::ScaricoHub, Detentore::SessioneFinita}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// On the server, another station takes the free invoice (its lock row inserted by psql) while the
// replacement's transaction is open, its COMMIT held in the server: the take waits for the COMMIT,
// then goes through and reads the new document; no lock row of the load's own is left.
TEST_F(ProvaSovrascrittura, UnaPresaDuranteLaSostituzioneAttendeIlCommit)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "eseguito dal test _pg: sul file la scrittura del caricamento tiene l'intero database";
    QString anno, numero, condizione;
    ASSERT_NO_FATAL_FAILURE(caricaIlPrimoConUnaRigaVecchia(anno, numero, condizione));

    const QString database = nomeDitta.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0);
    provaimport::ConfermaTrattenuta conferma(ConnessioneDitta::ggConnessioneDb(), idDb, nomeDitta);
    ASSERT_EQ(conferma.errore(), QString());
    const auto inAttesa = [&] {
        QString uscita;
        testkit::ServerDiProva()->psql(database,
                                       {QStringLiteral("-tAc"),
                                        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                                                       "'Lock' AND query LIKE 'INSERT INTO LockGest%'")},
                                       &uscita);
        return uscita.trimmed() == QLatin1String("1");
    };
    QProcess presa;
    presa.setProcessChannelMode(QProcess::MergedChannels);
    bool attesa = false;
    const QString rapporto = carica(Chiamante::FormCaricamento, true, [&](QWidget&) {
        // Station 2 opens the invoice's line editor: its take, while the load's COMMIT is held.
        const QStringList comando = testkit::ServerDiProva()->comandoPsql(database);
        presa.start(comando.value(0), comando.mid(1));
        presa.write(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) "
                                   "VALUES ('FX', %1, %2, 'LUCIA', '0', 'sessione-lucia', 'POSTAZIONE2');\n")
                        .arg(anno, numero)
                        .toUtf8());
        attesa = testkit::attendiFinche(inAttesa);
        conferma.rilascia();
    });
    presa.closeWriteChannel();
    ASSERT_TRUE(presa.waitForFinished(60000));
    const QString uscitaPresa = QString::fromUtf8(presa.readAll());

    EXPECT_TRUE(attesa) << "the take waits for the replacement's COMMIT";
    EXPECT_EQ(presa.exitCode(), 0) << uscitaPresa.toStdString();
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 2) << rapporto.toStdString();
    // Station 2 holds the invoice, alone, and reads the new document's lines.
    EXPECT_EQ(conta(QStringLiteral("LockGest")), 1);
    EXPECT_EQ(conta(QStringLiteral("LockGest"), QStringLiteral("Utente = 'LUCIA'")), 1);
    EXPECT_GT(conta(QStringLiteral("FatXmlDett"), condizione), 0);
    EXPECT_EQ(conta(QStringLiteral("FatXmlDett"), condizione + QStringLiteral(" AND Descrizione = 'Vecchia'")), 0);
}

// On the server, another station takes the free invoice while the replacement holds it: its take,
// not committed yet when the replacement reads the lock row, commits while the replacement writes
// its own row. The take's row stays, the stored invoice is left as it was and the report names the
// holder; the next document of the run loads.
TEST_F(ProvaSovrascrittura, UnaPresaConfermataDopoLaLetturaDellaSostituzioneResta)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "eseguito dal test _pg: sul file la scrittura del caricamento tiene l'intero database";
    QString anno, numero, condizione;
    ASSERT_NO_FATAL_FAILURE(caricaIlPrimoConUnaRigaVecchia(anno, numero, condizione));
    const auto dellaFattura = [&](const QStringList& righe) {
        return righe.filter(QStringLiteral("|xmlanno=%1|").arg(anno)).filter(QStringLiteral("|xmlnumrif=%1|").arg(numero));
    };
    const QStringList prima = dellaFattura(memorizzato());

    const QString database = nomeDitta.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0);
    QProcess presa;
    ASSERT_EQ(testkit::ServerDiProva()->transazioneAperta(
                  presa, database,
                  QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) VALUES "
                                 "('FX', %1, %2, 'LUCIA', '0', '%3', 'POSTAZIONE2');")
                      .arg(anno, numero, sessione(true))
                      .toUtf8()),
              QString());
    // Should the replacement delete the lock row by its key after its read, the take commits just
    // before that delete: the take's row must survive it.
    struct PresaPrimaDellaCancellazione : db::ConnessioneDb {
        std::function<void()> presa;
        void EseguiSql(const QString& id, const QString& sql, int opzioni) override
        {
            if (presa && sql.startsWith(QStringLiteral("DELETE FROM LockGest")))
                std::exchange(presa, {})();
            db::ConnessioneDb::EseguiSql(id, sql, opzioni);
        }
    };
    auto connessione = std::make_unique<PresaPrimaDellaCancellazione>();
    bool confermata = false;
    const auto conferma = [&] {
        if (std::exchange(confermata, true))
            return;
        presa.write("COMMIT;\n");
        presa.closeWriteChannel();
        presa.waitForFinished(60000);
    };
    connessione->presa = conferma;
    ConnessioneDitta::SostituisciConnessione(std::move(connessione));
    const auto rimetti = qScopeGuard([] { ConnessioneDitta::SostituisciConnessione(nullptr); });
    // The replacement's row waits for the take's key long enough for the wait to show.
    ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("SET lock_timeout = 120000"),
                                                  db::ConnessioneDb::PassThrough);
    int attese = 0;
    const QString rapporto = carica(Chiamante::FormCaricamento, true, [&](QWidget&) {
        ++attese;
        conferma();
    });
    conferma();
    ASSERT_EQ(presa.state(), QProcess::NotRunning);
    ASSERT_EQ(presa.exitCode(), 0) << presa.readAllStandardError().toStdString();

    EXPECT_EQ(attese, 1);
    EXPECT_TRUE(rapporto.contains(CrLf
                                  + QStringLiteral("La fattura %1/%2 è in uso da LUCIA sul terminale POSTAZIONE2: il "
                                                   "documento non è stato sovrascritto")
                                        .arg(numero, anno)))
        << rapporto.toStdString();
    EXPECT_EQ(conta(QStringLiteral("LockGest")), 1);
    EXPECT_EQ(conta(QStringLiteral("LockGest"), QStringLiteral("Utente = 'LUCIA'")), 1);
    EXPECT_EQ(dellaFattura(memorizzato()), prima);
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 2) << rapporto.toStdString();
}

} // namespace
