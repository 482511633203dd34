/*
 * Checks what the menu's commands answer and do, in one thread and without a socket. The fixture
 * points the global client at a fake menu and gives the dispatcher fake actions. A command raised
 * on the fake menu passes through the link to the dispatcher, and its answer comes back as the
 * return value. The tests then look at the calls the fake menu recorded and at the openings,
 * messages and counters kept by the actions. One test also calls the dispatcher directly, to see
 * an error before the link handles it.
 */
#include "AzioniFinte.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/menu/MenuClientFinto.h"
#include "shell/Parametri.h"
#include "shell/scMenuComandiClie.h"

#include <gtest/gtest.h>

using vb::TipoVar;
using vb::Variant;

namespace {

class ComandiMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ggMenuClient = &menu_;
        ComandiMenu::ImpostaAzioni(&azioni_);
    }
    // Both pointers are globals that outlive the fixture, so they are reset before the objects
    // they point to are destroyed.
    void TearDown() override
    {
        ComandiMenu::ImpostaAzioni(nullptr);
        ggMenuClient = nullptr;
    }

    Variant comando(const QString& c, const Variant& p = QString(), const QString& chiave = {})
    {
        return menu_.SollevaComando(c, p, chiave);
    }

    // Builds a job's answer: command name, "T01", state, text or count, two launcher fields and,
    // at index 6, the number of invoices sent. Element 0 stays "FEInvio" even when the test sends
    // "FEAttesa" or "FEInfo", so the messages expected there show that the command sent decides,
    // not this element.
    static Variant risposta(int stato, const Variant& testo, const Variant& inviate = Variant(std::int16_t(0)))
    {
        return Variant(Variant::Array{QStringLiteral("FEInvio"), QStringLiteral("T01"), Variant(stato), testo,
                                      QStringLiteral("ALTRO"), QStringLiteral("W1"), inviate});
    }

    menu::MenuClientFinto menu_;
    AzioniFinte azioni_;
    // Takes the address of menu_, which is declared earlier and so is built first and destroyed
    // last.
    scMenuComandiClie collegamento_{&menu_};
};

} // namespace

TEST_F(ComandiMenuTest, RisposteFisseSenzaDistinzioneDiMaiuscoleESenzaTrim)
{
    azioni_.keyPrim = QStringLiteral("CHIAVE1");
    // An unknown command is no error: it answers an empty string, just as "comandoprgclie" does. A
    // leading or trailing blank is enough to make a command unknown. "KEYPRGSEC" is known, but its
    // key was left unset.
    struct Caso {
        const char* comando;
        Variant attesa;
    } casi[] = {
        {"esiste", Variant(true)},
        {"ESISTE", Variant(true)},
        {" esiste", Variant(QString())},
        {"paramprgclie", Variant(QStringLiteral("$Default$"))},
        {"ParamPrgClie", Variant(QStringLiteral("$Default$"))},
        {"comandoprgclie", Variant(QString())},
        {"keyprgprim", Variant(QStringLiteral("CHIAVE1"))},
        {"KEYPRGSEC", Variant(QString())},
        {"sconosciuto", Variant(QString())},
        {"fine ", Variant(QString())},
    };
    for (const Caso& c : casi) {
        const Variant r = comando(QString::fromLatin1(c.comando));
        EXPECT_EQ(r.tipo(), c.attesa.tipo()) << c.comando;
        EXPECT_TRUE(r == c.attesa) << c.comando;
    }
    EXPECT_EQ(azioni_.chiusure, 0);  // "fine " is no command
    EXPECT_TRUE(azioni_.aperture.isEmpty());
}

TEST_F(ComandiMenuTest, FineRispondeVuotoOIlMotivo)
{
    // The fake close succeeds by default and takes the form count to 0, which gives the empty
    // answer.
    EXPECT_EQ(comando(QStringLiteral("Fine")).toString(), QString());
    EXPECT_EQ(azioni_.chiusure, 1);
    // The closing flag is raised for the close and lowered again afterwards, even though the close
    // succeeded.
    EXPECT_EQ(azioni_.inChiusura, (QList<bool>{true, false}));

    // Set again because the first close brought the count to 0.
    azioni_.formCaricate = 2;
    azioni_.chiusuraRiesce = false;
    azioni_.motivo = QStringLiteral("Maschera Modal");
    EXPECT_EQ(comando(QStringLiteral("FINE")).toString(), QStringLiteral("Maschera Modal"));
    // A reason made of blanks counts as none, so the fixed text "No Chiudi" is answered; an empty
    // answer would read as a successful close.
    azioni_.motivo = QStringLiteral("   ");
    EXPECT_EQ(comando(QStringLiteral("fine")).toString(), QStringLiteral("No Chiudi"));
    // A refused close must lower the flag too.
    EXPECT_EQ(azioni_.inChiusura.last(), false);
}

TEST_F(ComandiMenuTest, AttivaCaricaIDatiDellaChiaveEApreLaForm)
{
    menu::DatiLancio d;
    // The blank after "/F" is skipped and the name ends before the next switch, so the form to
    // open is "frmFEContab".
    d.osParam = QStringLiteral("/F frmFEContab  /HPlimor.chm");
    d.osChiLancia = QStringLiteral("ALTRO");
    d.osKeySecLancia = QStringLiteral("W2");
    d.osParamLancia = QStringLiteral("FEAttesa");
    menu_.ImpostaDatiLancio(QStringLiteral("K7"), d);

    EXPECT_EQ(comando(QStringLiteral("Attiva"), QString(), QStringLiteral("K7")).toString(), QString());
    // The data is loaded once, with the key that came with the command.
    ASSERT_EQ(menu_.Chiamate(QStringLiteral("CaricaDatiLancio")).size(), 1);
    EXPECT_EQ(menu_.Chiamate(QStringLiteral("CaricaDatiLancio"))[0].argomenti[0].toString(), QStringLiteral("K7"));
    ASSERT_EQ(azioni_.aperture.size(), 1);
    // The launch value is -1 here, while "passaa" and "ritornoa" open with 0.
    EXPECT_EQ(azioni_.aperture[0], (AzioniFinte::Apertura{QStringLiteral("frmFEContab"), -1, QStringLiteral("K7"),
                                                          QStringLiteral("ALTRO"), QStringLiteral("W2"),
                                                          QStringLiteral("FEAttesa")}));
}

TEST_F(ComandiMenuTest, PassaAUsaIDatiDiLancioCorrentiSenzaRicaricarli)
{
    menu::DatiLancio d;
    d.osChiLancia = QStringLiteral("L");
    d.osKeySecLancia = QStringLiteral("LS");
    d.osParamLancia = QStringLiteral("P");
    // Without a key this sets the client's current launch data, which "passaa" uses as it stands.
    // The form name comes from the command's parameter instead.
    menu_.ImpostaDatiLancio(d);
    comando(QStringLiteral("passaa"), QStringLiteral("frmFEInfo"), QStringLiteral("K3"));
    EXPECT_TRUE(menu_.Chiamate(QStringLiteral("CaricaDatiLancio")).isEmpty());
    ASSERT_EQ(azioni_.aperture.size(), 1);
    EXPECT_EQ(azioni_.aperture[0], (AzioniFinte::Apertura{QStringLiteral("frmFEInfo"), 0, QStringLiteral("K3"),
                                                          QStringLiteral("L"), QStringLiteral("LS"), QStringLiteral("P")}));
}

TEST_F(ComandiMenuTest, RitornoAApreLaFormCaricataAltrimentiRidaIlFuoco)
{
    azioni_.nomiCaricati = {QStringLiteral("frmFELisPas")};
    comando(QStringLiteral("ritornoa"), QStringLiteral("FRMFELISPAS"));
    ASSERT_EQ(azioni_.aperture.size(), 1);
    // The loaded form is found whatever the case, and the name is passed on as the menu wrote it.
    // The key and the launch data stay empty.
    EXPECT_EQ(azioni_.aperture[0], (AzioniFinte::Apertura{QStringLiteral("FRMFELISPAS"), 0, {}, {}, {}, {}}));

    // From here no form is opened: "frmFEInfo" is not loaded and the second name is blank. Each
    // call refreshes the visible help form and asks for the focus once.
    azioni_.aiutoVisibile = true;
    azioni_.fuocoFallisce = true;  // ignored
    EXPECT_EQ(comando(QStringLiteral("RitornoA"), QStringLiteral("frmFEInfo")).toString(), QString());
    comando(QStringLiteral("ritornoa"), QStringLiteral("  "));
    EXPECT_EQ(azioni_.aperture.size(), 1);
    EXPECT_EQ(azioni_.aggiornamentiAiuto, 2);
    // Both attempts raised an error and were still counted. The total of 2 also shows that the
    // first command, which opened a form, did not ask for the focus.
    EXPECT_EQ(azioni_.fuochi, 2);
}

TEST_F(ComandiMenuTest, PrepPassaAChiamaOgniFormESaltaQuelleCheFalliscono)
{
    azioni_.formCaricate = 3;
    azioni_.senzaPassaA = {0};  // the hidden main form has no PassaA
    EXPECT_EQ(comando(QStringLiteral("PrepPassaA")).toString(), QString());
    // The error from index 0 does not stop the loop, so indexes 1 and 2 are still called, and the
    // answer stays empty.
    EXPECT_EQ(azioni_.passaA, (QList<int>{1, 2}));
}

TEST_F(ComandiMenuTest, RisposteDeiLavoriHubMostranoIlMessaggio)
{
    // State 0 means success, and any other state used here gives an "Err: state - text" message.
    // For "FEInvio" the count is the last element, shown with a dot for thousands (1250 becomes
    // "1.250"), and the text is appended as it is, its leading blank included. For "FEAttesa" the
    // count stands in the text's place, and 0 shows nothing. "FEInfo" is silent on success.
    struct Caso {
        const char* comando;
        Variant parametro;
        const char* messaggio;  // nullptr: nothing shown
    } casi[] = {
        {"FEInvio", risposta(0, QString(), Variant(1250)), "Inviate 1.250 fatture"},
        {"feinvio", risposta(0, QStringLiteral(" fattura 12: rifiutata"), Variant(3)),
         "Inviate 3 fatture\r\nFatture non inviate per errori fattura 12: rifiutata"},
        {"FEInvio", risposta(-1, QStringLiteral("Hub non configurato")),
         "Errore nell'invio delle fatture\r\nErr: -1 - Hub non configurato"},
        {"FEAttesa", risposta(0, Variant(3)), "Ci sono 3 fatture in attesa"},
        {"FEAttesa", risposta(0, Variant(0)), nullptr},
        {"FEAttesa", risposta(100, QStringLiteral("Sessione scaduta")),
         "Errore nella richiesta di fatture in attesa\r\nErr: 100 - Sessione scaduta"},
        {"FEInfo", risposta(0, QStringLiteral("<xml/>")), nullptr},
        {"FEINFO", risposta(401, QStringLiteral("Non autorizzato")),
         "Errore nella richiesta informazioni\r\nErr: 401 - Non autorizzato"},
    };
    for (const Caso& c : casi) {
        // Emptied for each row; otherwise a row that expects no message would see the one before
        // it.
        azioni_.messaggi.clear();
        const Variant r = comando(QString::fromLatin1(c.comando), c.parametro, QStringLiteral("W1"));
        EXPECT_EQ(r.tipo(), TipoVar::String) << c.comando;
        EXPECT_EQ(r.toString(), QString()) << c.comando;
        if (c.messaggio)
            EXPECT_EQ(azioni_.messaggi, QStringList{QString::fromUtf8(c.messaggio)}) << c.comando;
        else
            EXPECT_TRUE(azioni_.messaggi.isEmpty()) << c.comando;
    }
}

TEST_F(ComandiMenuTest, RispostaDiLavoroNonArrayEUnErroreNonIntercettato)
{
    // Called without the link, so the error reaches the test: a string where an array is expected
    // gives 13, type mismatch.
    Variant p(QStringLiteral("testo")), r;
    try {
        ComandiMenu::EseguiComandoMenu({}, QStringLiteral("W1"), QStringLiteral("FEInvio"), p, r);
        ADD_FAILURE();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 13);
    }
    // Three elements end at the state, so the text at index 3 cannot be read.
    Variant corta(Variant::Array{QStringLiteral("FEInvio"), QString(), Variant(0)});
    EXPECT_THROW(ComandiMenu::EseguiComandoMenu({}, {}, QStringLiteral("FEInvio"), corta, r), vb::ErroreVb);

    // Coming through the menu link, the same error is shown and the link answers empty: the
    // program goes on.
    QStringList mostrati;
    // The call returns the handler it replaces, which is put back below before the checks. The
    // handler receives a std::exception, so the cast is needed to get at the VB error number.
    const auto prima = forms::ImpostaGestoreErrore([&mostrati](const std::exception& e) {
        const auto* vbe = dynamic_cast<const vb::ErroreVb*>(&e);
        mostrati << (vbe ? QString::number(vbe->numero()) : QString::fromUtf8(e.what()));
    });
    const Variant risposta = comando(QStringLiteral("FEInvio"), Variant(QStringLiteral("testo")));
    forms::ImpostaGestoreErrore(prima);
    EXPECT_EQ(mostrati, QStringList{QStringLiteral("13")});
    EXPECT_EQ(risposta.toString(), QString());
}

TEST_F(ComandiMenuTest, IlCollegamentoRicordaUltimoComandoEParametro)
{
    comando(QStringLiteral("FEAttesa"), risposta(0, Variant(0)));
    EXPECT_EQ(collegamento_.UltCom(), QStringLiteral("FEAttesa"));
    // For an array parameter the text form is its element 1, here "T01", while UltParamVar keeps
    // the whole array. A plain parameter, as in the next command, is its own text.
    EXPECT_EQ(collegamento_.UltParam(), QStringLiteral("T01"));
    EXPECT_TRUE(collegamento_.UltParamVar().IsArray());
    comando(QStringLiteral("passaa"), QStringLiteral("frmFEInfo"));
    EXPECT_EQ(collegamento_.UltParam(), QStringLiteral("frmFEInfo"));
    EXPECT_EQ(collegamento_.ogMenuClient(), &menu_);
}
