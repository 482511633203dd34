// On the server, this station opens the lines editor from the card while its take of invoice 745
// waits: for another station's load that replaces the invoice (its lock row of the load written and
// the new line stored, its transaction still open), or for a server that does not answer (this
// station's own session stopped, nobody else writing). The wait for the server says that another
// station is writing the invoice only once the server has shown that another session's lock holds
// the take up; else that the server does not answer yet; never that a COMMIT of this station's is
// waited for. When the load commits within the wait, the editor holds the invoice and shows, and
// writes, the line the load stored; when the take's lock wait ends first, the editor opens read only
// and says that the invoice is in use now; when the user stops the wait, it opens read only and says
// that nothing was taken or changed, and nothing of its take is left once the load is over.

#include "DueStazioni.h"
#include "common/BloccoFattura.h"
#include "editors/frmFEPassDett.h"
#include "platform/db/public/AttesaServer.h"
#include "register/frmFEPassTest.h"
#include "shell/frmConn.h"
#include "support/FormsKit.h"
#include "support/ServerPostgres.h"

#include <QProcess>

namespace {

using provaeditori::DueStazioni;
using testkit::rispondi;

enum class Attesa {
    ConfermaDuranteLAttesa,  // the load commits while the take waits
    LimiteDellAttesa,        // the take's lock wait ends first
    Interrotta,              // the user stops the wait
    ServerLento,             // nobody writes: this station's session stops until the user sees the wait
};

struct Caso {
    const char* nome;
    Attesa attesa;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

const QString Interrompi =
    QStringLiteral("\n\nCon \"Interrompi\" smette di attendere: il programma non prende il documento e non modifica "
                   "nulla.");

// This program's connection, whose session's process stops (SIGSTOP) as the take is about to write
// its lock row: a server that does not answer, with no lock of anybody's in the way.
class FermaAllaPresa : public db::ConnessioneDb {
public:
    qint64 sessione = 0;
    std::unique_ptr<testkit::ProcessiSospesi> fermo;
    QString ContrassegnoSessione(const QString& idDb) override
    {
        const QString contrassegno = db::ConnessioneDb::ContrassegnoSessione(idDb);
        if (sessione != 0 && !fermo && db::MotivoAttesa::InCorso())
            fermo = std::make_unique<testkit::ProcessiSospesi>(QList<qint64>{sessione});
        return contrassegno;
    }
};

class PresaInAttesa : public DueStazioni, public ::testing::WithParamInterface<Caso> {};

TEST_P(PresaInAttesa, LAttesaDiceCheUnAltraPostazioneScriveSoloQuandoECosi)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "sul file non si mostra un'attesa del server: la presa attende il file (InUso.*)";
    const Caso& c = GetParam();
    ASSERT_NE(apriScheda(), nullptr);
    const bool carica = c.attesa != Attesa::ServerLento;

    // The other station's load, as far as its COMMIT: its own lock row, the new line.
    QProcess caricamento;
    if (carica) {
        ASSERT_EQ(testkit::ServerDiProva()->transazioneAperta(
                      caricamento, nomeDitta.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0),
                      "INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) VALUES ('FX', "
                      "2024, 745, 'LUCIA', '0', 'sessione-lucia', 'POSTAZIONE2');\n"
                      "UPDATE FatXmlDett SET Descrizione = 'Consulenza' WHERE XmlAnno = 2024 AND XmlNumRif = 745;"),
                  QString());
    }
    const auto concludiCaricamento = [&] {
        // The load deletes its lock row and commits, as it does at its end.
        caricamento.write("DELETE FROM LockGest WHERE Tipo = 'FX' AND NumReg = 745;\nCOMMIT;\n");
    };
    // Long enough for the wait to show first; short, for the bound to come before the load's end.
    ConnessioneDitta::ggConnessioneDb().EseguiSql(
        idDb, QStringLiteral("SET lock_timeout = %1").arg(c.attesa == Attesa::LimiteDellAttesa ? 300 : 120000),
        db::ConnessioneDb::PassThrough);
    FermaAllaPresa* ferma = nullptr;
    if (c.attesa == Attesa::ServerLento) {
        auto connessione = std::make_unique<FermaAllaPresa>();
        connessione->sessione = valore(QStringLiteral("SELECT pg_backend_pid() AS v")).toLong();
        ferma = connessione.get();
        ConnessioneDitta::SostituisciConnessione(std::move(connessione));
    }

    QStringList attese, testi;
    bool caricamentoAperto = false;  // "Caricamento maschera" still up under the wait
    {
        testkit::RisposteModali risposte;
        if (c.attesa != Attesa::LimiteDellAttesa)
            risposte.attesaServer([&](QWidget& w) {
                // What holds the take up, as the server tells it on another connection.
                const db::MotivoAttesa* motivo = db::MotivoAttesa::InCorso();
                ASSERT_NE(motivo, nullptr);
                EXPECT_TRUE(testkit::attendiFinche(
                    [&] { return motivo->CausaAttesa() != db::MotivoAttesa::Causa::DaVerificare; }));
                attese << testkit::testoAttesa(w);
                caricamentoAperto = frmConn::Aperta() != nullptr && frmConn::Aperta()->Visible();
                switch (c.attesa) {
                case Attesa::ConfermaDuranteLAttesa:
                    concludiCaricamento();
                    break;
                case Attesa::Interrotta:
                    testkit::interrompiAttesa(w);
                    break;
                case Attesa::ServerLento:
                    ASSERT_TRUE(ferma->fermo) << "the session never stopped at the take";
                    ferma->fermo->riprendi();
                    break;
                case Attesa::LimiteDellAttesa:
                    break;
                }
            });
        if (c.attesa == Attesa::LimiteDellAttesa || c.attesa == Attesa::Interrotta)
            risposte.form(rispondi(&testi));
        scheda->ButtonComando(QStringLiteral("Dettaglio"));
        ASSERT_TRUE(testkit::attendiFinche([&] {
            righe = testkit::formVisibile<frmFEPassDett>();
            return righe && (!testi.isEmpty() || BloccoFattura::Detenuto(2024, 745));
        })) << "the editor never took the invoice, nor said why not";
    }
    if (carica && c.attesa != Attesa::ConfermaDuranteLAttesa)
        concludiCaricamento();
    if (carica) {
        caricamento.closeWriteChannel();
        ASSERT_TRUE(caricamento.waitForFinished(60000));
    }
    if (ferma)
        ConnessioneDitta::SostituisciConnessione(nullptr);

    const QString inScrittura = QStringLiteral("La fattura 745/2024 è in scrittura da un'altra postazione: il programma "
                                               "attende che la scrittura finisca e prosegue da solo.")
        + Interrompi;
    EXPECT_FALSE(caricamentoAperto);
    switch (c.attesa) {
    case Attesa::ConfermaDuranteLAttesa:
        EXPECT_EQ(attese, QStringList{inScrittura});
        EXPECT_EQ(testi, QStringList());
        // It holds the invoice and writes onto the line it shows.
        EXPECT_EQ(righe->txt(60).Text(), QStringLiteral("Consulenza"));
        scrivi(righe->txt(60), QStringLiteral("Consulenza annuale"));
        EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*righe, 'S', forms::vbAltMask); }, {}), QStringList());
        EXPECT_EQ(salvato("FatXmlDett", "Descrizione"), QStringLiteral("Consulenza annuale"));
        break;
    case Attesa::LimiteDellAttesa:
        ASSERT_EQ(testi.size(), 1);
        EXPECT_TRUE(testi[0].startsWith(QStringLiteral(
            "La fattura 745/2024 è in uso da un'altra postazione (in scrittura in questo momento)")))
            << testi[0].toStdString();
        EXPECT_FALSE(testi[0].contains(QStringLiteral("un momento fa"))) << testi[0].toStdString();
        EXPECT_EQ(righe->Motore()->oiAbilRW(), 0);
        break;
    case Attesa::Interrotta:
        EXPECT_EQ(attese, QStringList{inScrittura});
        // What it is: nothing taken, nothing changed, the editor read only; not a commit's unknown outcome.
        EXPECT_EQ(testi, QStringList{QStringLiteral("La fattura 745/2024 non è stata presa: l'attesa del server è "
                                                    "stata interrotta e il programma non ha modificato nulla.\r\n"
                                                    "Aperta in sola lettura: per modificare, chiuderla e riaprirla più "
                                                    "tardi.")});
        EXPECT_EQ(righe->Motore()->oiAbilRW(), 0);
        EXPECT_TRUE(righe->Caption().endsWith(QStringLiteral(" (sola lettura)")));
        // The stopped session may write the take's row once the load is over: it goes by itself.
        EXPECT_TRUE(testkit::attendiFinche([&] {
            return valore(QStringLiteral("SELECT COUNT(*) AS v FROM LockGest")).toLong() == 0;
        })) << "the interrupted take left its row";
        break;
    case Attesa::ServerLento:
        EXPECT_EQ(attese, QStringList{QStringLiteral("La fattura 745/2024: il server del database non risponde "
                                                     "ancora. Il programma attende per prendere il documento e "
                                                     "prosegue da solo appena arriva la risposta.")
                                      + Interrompi});
        EXPECT_EQ(testi, QStringList());
        EXPECT_EQ(righe->Motore()->oiAbilRW(), 1);
        EXPECT_EQ(righe->txt(60).Text(), QStringLiteral("Carta"));
        break;
    }
    EXPECT_EQ(valore(QStringLiteral("SELECT COUNT(*) AS v FROM LockGest WHERE Utente = 'LUCIA'")).toLong(), 0);
}

INSTANTIATE_TEST_SUITE_P(Casi, PresaInAttesa,
                         ::testing::Values(Caso{"conferma_durante_l_attesa", Attesa::ConfermaDuranteLAttesa},
                                           Caso{"limite_dell_attesa", Attesa::LimiteDellAttesa},
                                           Caso{"interrotta", Attesa::Interrotta},
                                           Caso{"server_lento", Attesa::ServerLento}),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace
