// On the server, another station's load replaces invoice 745 (its lock row of the load written and
// the new line stored, its transaction still open) while this station opens the lines editor from
// the card. The editor's take waits for that transaction, and the wait for the server says that
// another station is writing the invoice (not that a COMMIT of this station's is waited for). When
// the load commits within the wait, the editor holds the invoice and shows, and writes, the line
// the load stored; when the take's lock wait ends first, the editor opens read only and says that
// the invoice is in use now.

#include "DueStazioni.h"
#include "editors/frmFEPassDett.h"
#include "register/frmFEPassTest.h"
#include "shell/frmConn.h"
#include "support/FormsKit.h"
#include "support/ServerPostgres.h"

#include <QProcess>

namespace {

using provaeditori::DueStazioni;
using testkit::rispondi;

struct Caso {
    const char* nome;
    bool confermaDuranteLAttesa;  // the load commits while the take waits; else the take's bound comes first
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class PresaInAttesa : public DueStazioni, public ::testing::WithParamInterface<Caso> {};

TEST_P(PresaInAttesa, LaPresaDiceCheUnAltraPostazioneScriveEMostraLeRigheNuove)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "sul file la scrittura del caricamento tiene l'intero database";
    const Caso& c = GetParam();
    ASSERT_NE(apriScheda(), nullptr);

    // The other station's load, as far as its COMMIT: its own lock row, the new line.
    QProcess caricamento;
    ASSERT_EQ(testkit::ServerDiProva()->transazioneAperta(
                  caricamento, nomeDitta.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0),
                  "INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) VALUES ('FX', 2024, "
                  "745, 'LUCIA', '0', 'sessione-lucia', 'POSTAZIONE2');\n"
                  "UPDATE FatXmlDett SET Descrizione = 'Consulenza' WHERE XmlAnno = 2024 AND XmlNumRif = 745;"),
              QString());
    // Long enough for the wait to show first; short, for the bound to come before the load's end.
    ConnessioneDitta::ggConnessioneDb().EseguiSql(
        idDb, QStringLiteral("SET lock_timeout = %1").arg(c.confermaDuranteLAttesa ? 120000 : 300),
        db::ConnessioneDb::PassThrough);

    QStringList attese, testi;
    bool caricamentoAperto = false;  // "Caricamento maschera" still up under the wait
    {
        testkit::RisposteModali risposte;
        if (c.confermaDuranteLAttesa)
            risposte.attesaServer([&](QWidget& w) {
                attese << testkit::testoAttesa(w);
                caricamentoAperto = frmConn::Aperta() != nullptr && frmConn::Aperta()->Visible();
                // The load deletes its lock row and commits, as it does at its end.
                caricamento.write("DELETE FROM LockGest WHERE Tipo = 'FX' AND NumReg = 745;\nCOMMIT;\n");
            });
        else
            risposte.form(rispondi(&testi));
        scheda->ButtonComando(QStringLiteral("Dettaglio"));
        ASSERT_TRUE(testkit::attendiFinche([&] {
            righe = testkit::formVisibile<frmFEPassDett>();
            return righe && (!testi.isEmpty() || righe->txt(60).Text() == QLatin1String("Consulenza"));
        })) << "the editor never showed the new line, nor a refusal";
    }
    if (!c.confermaDuranteLAttesa)
        caricamento.write("DELETE FROM LockGest WHERE Tipo = 'FX' AND NumReg = 745;\nCOMMIT;\n");
    caricamento.closeWriteChannel();
    ASSERT_TRUE(caricamento.waitForFinished(60000));

    if (c.confermaDuranteLAttesa) {
        ASSERT_EQ(attese.size(), 1);
        EXPECT_TRUE(attese[0].startsWith(QStringLiteral("La fattura (anno: 2024 - Num.: 745) è in scrittura da "
                                                        "un'altra postazione: il programma attende")))
            << attese[0].toStdString();
        EXPECT_FALSE(attese[0].contains(QStringLiteral("conferma delle modifiche"))) << attese[0].toStdString();
        EXPECT_EQ(testi, QStringList());
        EXPECT_FALSE(caricamentoAperto);
        // It holds the invoice and writes onto the line it shows.
        EXPECT_EQ(righe->Motore()->oiAbilRW(), 1);
        scrivi(righe->txt(60), QStringLiteral("Consulenza annuale"));
        EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*righe, 'S', forms::vbAltMask); }, {}), QStringList());
        EXPECT_EQ(salvato("FatXmlDett", "Descrizione"), QStringLiteral("Consulenza annuale"));
    } else {
        ASSERT_EQ(testi.size(), 1);
        EXPECT_TRUE(testi[0].startsWith(QStringLiteral(
            "La fattura 745/2024 è in uso da un'altra postazione (in scrittura in questo momento)")))
            << testi[0].toStdString();
        EXPECT_FALSE(testi[0].contains(QStringLiteral("un momento fa"))) << testi[0].toStdString();
        EXPECT_EQ(righe->Motore()->oiAbilRW(), 0);
    }
    EXPECT_EQ(valore(QStringLiteral("SELECT COUNT(*) AS v FROM LockGest WHERE Utente = 'LUCIA'")).toLong(), 0);
}

INSTANTIATE_TEST_SUITE_P(Casi, PresaInAttesa,
                         ::testing::Values(Caso{"conferma_durante_l_attesa", true}, Caso{"limite_dell_attesa", false}),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace
