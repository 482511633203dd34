// The write door before a form's question whether to save (its close, a record or row left): by
// what the form's check answers now, the question is asked, or nothing is asked and the form
// leaves, or the refusal is told and the form stays (read only from then on when it says so).

#include "platform/engines/Messaggi.h"
#include "platform/engines/PortaScrittura.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using motori::PortaScrittura;
using motori::RifiutoScrittura;
using Seguito = RifiutoScrittura::Seguito;
using Uscita = PortaScrittura::Uscita;

struct Caso {
    const char* nome;
    std::int16_t livello;     // the form's level before
    const char* rifiuto;      // what its check answers ("" none)
    Seguito seguito;
    Uscita uscita;            // what the door answers
    bool detto;               // the refusal told
    std::int16_t livelloDopo;
    bool controllato;         // the check asked
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class PrimaDiUscire : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override
    {
        motori::ImpostaMessaggi([this](const QString& testo, int) {
            messaggi << testo;
            return 0;
        });
    }
    void TearDown() override { motori::ImpostaMessaggi({}); }

    QStringList messaggi;
};

TEST_P(PrimaDiUscire, ChiedeEsceOResta)
{
    const Caso& c = GetParam();
    std::int16_t mostrato = -1;  // the level the owner was last given to show
    int controlli = 0;
    int avvisiSolaLettura = 0;
    PortaScrittura porta([&](std::int16_t l) { mostrato = l; });
    porta.ImpostaLivello(c.livello);
    porta.ImpostaControlloScrittura(
        [&] {
            ++controlli;
            return RifiutoScrittura{QString::fromUtf8(c.rifiuto), c.seguito};
        },
        [&] { ++avvisiSolaLettura; });

    EXPECT_EQ(porta.PrimaDiUscire(), c.uscita);
    EXPECT_EQ(messaggi, c.detto ? QStringList{QString::fromUtf8(c.rifiuto)} : QStringList());
    EXPECT_EQ(porta.Livello(), c.livelloDopo);
    EXPECT_EQ(mostrato, c.livelloDopo);
    EXPECT_EQ(controlli, c.controllato ? 1 : 0);
    const bool resaSolaLettura = c.livello != 0 && c.livelloDopo == 0;
    EXPECT_EQ(avvisiSolaLettura, resaSolaLettura ? 1 : 0);

    // Once read only, the next exit leaves without asking the check or telling anything.
    if (resaSolaLettura) {
        messaggi.clear();
        EXPECT_EQ(porta.PrimaDiUscire(), Uscita::SenzaSalvare);
        EXPECT_EQ(messaggi, QStringList());
        EXPECT_EQ(controlli, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Risposte, PrimaDiUscire,
    ::testing::Values(
        Caso{"libera", 1, "", Seguito::Riprova, Uscita::ChiediSalvare, false, 1, true},
        // The lock row unread: the question stays, and the write asks again and tells why.
        Caso{"controlloNonRiuscito", 1, "Errore(3151): connessione persa", Seguito::Riprova, Uscita::ChiediSalvare, false,
             1, true},
        Caso{"inVerifica", 1, "Verifica in corso: ...", Seguito::Attendi, Uscita::Resta, true, 1, true},
        Caso{"presaAltrove", 1, "La fattura 1/2024 è in uso da LUCIA", Seguito::SolaLettura, Uscita::Resta, true, 0, true},
        Caso{"solaLettura", 0, "La fattura 1/2024 è in uso da LUCIA", Seguito::SolaLettura, Uscita::SenzaSalvare, false, 0,
             false}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace
