/*
 * Checks how account codes are split, numbered, validated and decoded. A code joins Gruppo, Mastro
 * and Conto and has two shapes: 40-01-0002 for display and 40010002 for editing. ControllaConto
 * turns typed text into the display shape and fills the label, and ContoInModifica goes back to
 * the edit shape. Splitting needs no database, while the other tests use rows of PianoConti
 * prepared by the fixtures.
 */
#include "AziendaAiuto.h"

#include "common/CodiciConto.h"
#include "common/DecodificaCampi.h"

using namespace CodiciConto;

TEST(CodiciConto, DividiContoReadsBothShapes)
{
    // Without dashes the cut is by position: two characters, two more, then the rest. 0105X012
    // gives 01, 05 and X012; a shorter code leaves the missing parts empty.
    const struct { const char* codice; const char* g; const char* m; const char* c; } casi[] = {
        {"01-05-X012", "01", "05", "X012"},
        {"0105X012", "01", "05", "X012"},
        {"0105", "01", "05", ""},
        {"01", "01", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : casi) {
        // The "?" values show that DividiConto overwrites its outputs even when a part is empty.
        QString g = QStringLiteral("?"), m = QStringLiteral("?"), a = QStringLiteral("?");
        DividiConto(QLatin1String(c.codice), g, m, a);
        EXPECT_EQ(g, QLatin1String(c.g)) << c.codice;
        EXPECT_EQ(m, QLatin1String(c.m)) << c.codice;
        EXPECT_EQ(a, QLatin1String(c.c)) << c.codice;
    }
}

class UltimoContoTest : public AziendaAiuto {
protected:
    void SetUp() override
    {
        AziendaAiuto::SetUp();
        esegui("INSERT INTO PianoConti (Gruppo, Mastro, Conto) VALUES ('01', '02', ''), ('01', '02', '0001'), "
               "('01', '02', '0007'), ('01', '02', 'A001'), ('01', '02', '12345'), "
               "('01', '03', '9'), ('01', '03', '10'), ('01', '03', 'X9'), ('01', '04', 'A%1')");
    }
};

TEST_F(UltimoContoTest, HighestAccountByPrefixOrNumber)
{
    // With 0 the search goes by prefix, and an empty prefix yields 0007 although 12345 is higher;
    // with -1 it goes by number and finds 12345. A prefix is matched without regard to case and
    // removed from the result: A001 gives 001.
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral("02"), 0, QString()), "0007");
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral("02"), 0, QStringLiteral("A")), "001");
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral("02"), 0, QStringLiteral("a")), "001");
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral("02"), -1, QString()), "12345");
    // Numbers compare by their value: 10 after 9.
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral("03"), -1, QString()), "10");
    // Nothing there: "-1" by number, "0" by prefix; a prefix is no wildcard.
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral("09"), -1, QString()), "-1");
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral("09"), 0, QStringLiteral("A")), "0");
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral("02"), 0, QStringLiteral("%")), "0");
    // A%1 does begin with "A%", yet the result is "0": starting with the prefix is not enough for
    // an account to count.
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral("04"), 0, QStringLiteral("A%")), "0");
    // An empty group or a blank mastro gives "", which differs from "-1", the answer of a search
    // that found no account.
    EXPECT_EQ(UltimoConto(QString(), QStringLiteral("02"), -1, QString()), "");
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral(" "), -1, QString()), "");
    // A query that fails gives "" (no company database).
    ConnessioneDitta::IdDb() = QStringLiteral("nessuno");
    EXPECT_EQ(UltimoConto(QStringLiteral("01"), QStringLiteral("02"), -1, QString()), "");
}

TEST_F(AziendaAiuto, ControllaContoDettRefusesADash)
{
    // Text, colour and label are set again on both passes because the first one leaves the field
    // coloured 255. With -1 the colour stays as it was, but the label is still cleared.
    for (int silenzioso : {0, -1}) {
        modulo->txt->setText(QStringLiteral("01-02"));
        modulo->txt->setBackColor(Sfondo);
        modulo->lab->setCaption(QStringLiteral("vecchia"));
        ControllaContoDett(*modulo->txt, *modulo->lab, 0, silenzioso, 0, nullptr, -1);
        EXPECT_EQ(modulo->txt->Text(), "01-02");
        EXPECT_EQ(modulo->lab->Caption(), "");
        EXPECT_EQ(modulo->txt->BackColor(), silenzioso == 0 ? 255 : Sfondo);
    }
    modulo->txt->setText(QStringLiteral("40010001"));
    ControllaContoDett(*modulo->txt, *modulo->lab, 2, 0, 0, nullptr, -1);
    EXPECT_EQ(modulo->txt->Text(), "40-01-0001");
    EXPECT_EQ(modulo->lab->Caption(), "ALPHA SRL");
}

TEST_F(AziendaAiuto, ControllaContoShowsTheDisplayShapeAndReturnsColumns)
{
    modulo->txt->setText(QStringLiteral("40010002"));
    // The array goes in with column names and comes back with the values of the account found, in
    // the same order.
    vb::Variant campi = vb::Variant::Array{QStringLiteral("PartIva"), QStringLiteral("CodFisc")};
    EXPECT_EQ(ControllaConto(*modulo->txt, *modulo->lab, 0, 2, &campi, -1).toInt(), -1);
    EXPECT_EQ(modulo->txt->Text(), "40-01-0002");
    EXPECT_EQ(modulo->lab->Caption(), "BETA SPA");
    EXPECT_EQ(campi.toArray().value(0).toString(), "09876543210");
    EXPECT_EQ(campi.toArray().value(1).toString(), "BTTGRG70A01H501X");

    // The edit shape on focus, all of it selected.
    testkit::fuoco(*modulo->txt);
    ContoInModifica(*modulo->txt);
    EXPECT_EQ(modulo->txt->Text(), "40010002");
    EXPECT_EQ(modulo->txt->SelStart(), 0);
    // Dropping the two dashes shortens ten characters to eight, so a selection of 8 from position
    // 0 covers the whole code.
    EXPECT_EQ(modulo->txt->SelLength(), 8);
}

TEST_F(AziendaAiuto, ControllaContoLooksUpWhatTheUserTyped)
{
    RicercheAiuto::ImpostazioniCorrenti().gsDecodHelpAbil = QStringLiteral("C");
    modulo->txt->setText(QStringLiteral("beta"));
    vb::Variant r;
    {
        // The answer must be queued before ControllaConto is called, because the list is modal and
        // the call returns only after it closes.
        testkit::RisposteModali risposte;
        allaRicerca(risposte, [](help::FinestraRicerca& f) {
            // F2 found no code beginning with "beta"; F3 lists the descriptions holding it.
            EXPECT_EQ(f.Modello().ColonnaOrdine(), 1);
            EXPECT_EQ(f.Modello().RigheTotali(), 1);
            testkit::premi(*f.txtCerca, forms::vbKeyReturn);
        });
        r = ControllaConto(*modulo->txt, *modulo->lab, 0, 2, nullptr, -1);
    }
    EXPECT_EQ(r.toInt(), -1);
    EXPECT_EQ(modulo->txt->Text(), "40-01-0002");
    EXPECT_EQ(modulo->lab->Caption(), "BETA SPA");
}
