/*
 * Checks how dates map to accounting years and how settings are read from the year, VAT and
 * currency tables. The fixture sets accounting year 2024 as 1 July 2023 to 30 June 2024, with the
 * previous year not open, and single tests override those parameters. Many arguments are passed in
 * and out: the value given selects a behaviour and is then overwritten, so the tests set it again
 * before a call that depends on it.
 */
#include "AziendaProva.h"

#include "common/EsercizioContabile.h"
#include "common/ImportiIvaMonete.h"

using namespace EsercizioContabile;

namespace {

class Esercizio : public AziendaProva {
protected:
    void SetUp() override
    {
        AziendaProva::SetUp();
        menu.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), 2024);
        menu.ImpostaParametro(QStringLiteral("CoGe.DataInizCont"), QStringLiteral("01/07/2023"));
        menu.ImpostaParametro(QStringLiteral("CoGe.DataFineCont"), QStringLiteral("30/06/2024"));
        menu.ImpostaParametro(QStringLiteral("CoGe.ApertoPrec"), QStringLiteral("N"));
    }
};

// Dates are written day first and must be valid, because the parse result is dereferenced
// directly.
vb::Date data(const char* testo)
{
    return *vb::Date::parse(QLatin1String(testo));
}

} // namespace

TEST_F(Esercizio, AnnoContabile)
{
    // A date in the current year gives 0, and so does one in the previous year if that is open (S
    // in either case); if not, it gives 1. Earlier dates give 4 and later ones 5. For those two
    // the year comes back as 0 unless -1 was passed in, which asks for it anyway: 15/08/2024 lies
    // in the year ending 30 June 2025, hence 2025.
    const struct { const char* data; const char* apertoPrec; int annoIn; int codice; int anno; } casi[] = {
        {"15/03/2024", "N", 0, 0, 2024},
        {"01/07/2023", "N", 0, 0, 2024},   // both limits belong to the year
        {"30/06/2024", "N", 7, 0, 2024},
        {"15/03/2023", "S", 0, 0, 2023},
        {"15/03/2023", "s", 0, 0, 2023},
        {"15/03/2023", "N", 0, 1, 2023},
        {"01/07/2022", "N", 0, 1, 2023},   // exactly one year before the first day
        {"30/06/2022", "S", 0, 4, 0},
        {"15/03/2022", "N", 0, 4, 0},
        {"15/03/2022", "N", -1, 4, 2022},
        {"15/03/2019", "N", -1, 4, 2019},
        {"15/08/2024", "N", 0, 5, 0},
        {"15/08/2024", "N", -1, 5, 2025},
        {"01/07/2026", "N", -1, 5, 2027},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.data) + " " + c.apertoPrec + " " + std::to_string(c.annoIn));
        menu.ImpostaParametro(QStringLiteral("CoGe.ApertoPrec"), QString::fromLatin1(c.apertoPrec));
        std::int16_t anno = std::int16_t(c.annoIn);
        EXPECT_EQ(AnnoContabile(data(c.data), anno), c.codice);
        EXPECT_EQ(anno, c.anno);
    }
}

TEST_F(Esercizio, AnnoContabileFailuresGiveCode3)
{
    // Starts at -1 to show that a failure returns year 0 even when the caller asked for the year
    // of an outside date.
    std::int16_t anno = -1;
    menu.ImpostaParametro(QStringLiteral("CoGe.DataInizCont"), QStringLiteral("non è una data"));
    EXPECT_EQ(AnnoContabile(data("15/03/2024"), anno), AnnoErrore);
    EXPECT_EQ(anno, 0);

    ggMenuClient = nullptr;
    anno = 5;
    EXPECT_EQ(AnnoContabile(data("15/03/2024"), anno), AnnoErrore);
    EXPECT_EQ(anno, 0);
}

// The result is the calendar year in which the accounting year holding the date began: March 2024
// belongs to the one begun in July 2023, August 2024 to the next.
TEST_F(Esercizio, InizioMeseContabile)
{
    EXPECT_EQ(InizioMeseContabile(data("15/03/2024")), 2023);
    EXPECT_EQ(InizioMeseContabile(data("15/08/2024")), 2024);
    EXPECT_EQ(InizioMeseContabile(data("01/07/2024")), 2024);
    // With a January start the two years coincide, from the first day to the last.
    menu.ImpostaParametro(QStringLiteral("CoGe.DataInizCont"), QStringLiteral("01/01/2024"));
    EXPECT_EQ(InizioMeseContabile(data("01/01/2024")), 2024);
    EXPECT_EQ(InizioMeseContabile(data("31/12/2024")), 2024);
}

TEST_F(Esercizio, LeggiEsercizio)
{
    esegui(QStringLiteral("INSERT INTO TabEseCoge (Anno, TipoContabilita) VALUES (2024, 'O')"));
    // Passing 0 means the current year, which is written back to the variable.
    std::int16_t anno = 0;
    EXPECT_EQ(LeggiEsercizio(QStringLiteral("TipoContabilita"), anno).toString(), "O");
    EXPECT_EQ(anno, 2024);
    anno = 2023;
    EXPECT_EQ(LeggiEsercizio(QStringLiteral("TipoContabilita"), anno).toString(), "");
    anno = 2024;
    EXPECT_EQ(LeggiEsercizio(QString(), anno).toString(), "");

    // With a database id that was not opened here, the error goes to a dialog and the result is
    // still empty. The answer is queued before the call, and it captures the text shown.
    ConnessioneDitta::IdDb() = QStringLiteral("99");
    testkit::RisposteModali risposte;
    QString testo;
    risposte.form(rispondi(&testo, 1));
    EXPECT_EQ(LeggiEsercizio(QStringLiteral("TipoContabilita"), anno).toString(), "");
    EXPECT_TRUE(testo.startsWith(QStringLiteral("Errore(3420): ")));
}

TEST_F(Esercizio, LeggiIvaRiep)
{
    esegui(QStringLiteral("INSERT INTO IvaRiep (Anno, DitAttivita, TipoLiq) VALUES (2024, '01', 'M')"));

    // With a last argument of 0 the array of column names is replaced by their values and the
    // result only says whether a row was found. A Null_ prefix still reads the column named after
    // it.
    vb::Variant colonne = vb::Variant::Array{QStringLiteral("TipoLiq"), QStringLiteral("Null_TipoLiq")};
    EXPECT_TRUE(LeggiIvaRiep(colonne, 2024, QStringLiteral("01"), 0).toBool());
    EXPECT_EQ(colonne.toArray().at(0).toString(), "M");
    EXPECT_EQ(colonne.toArray().at(1).toString(), "M");

    vb::Variant singola = QStringLiteral("TipoLiq");
    // With a last argument other than 0 the value itself is returned.
    EXPECT_EQ(LeggiIvaRiep(singola, 2024, QStringLiteral("01"), -1).toString(), "M");

    // Built again because the first call replaced the names with values; with no row for 2023 both
    // entries become empty.
    colonne = vb::Variant::Array{QStringLiteral("TipoLiq"), QStringLiteral("Anno")};
    EXPECT_FALSE(LeggiIvaRiep(colonne, 2023, QStringLiteral("01"), 0).toBool());
    EXPECT_EQ(colonne.toArray().at(0).toString(), "");
    EXPECT_EQ(colonne.toArray().at(1).toString(), "");

    singola = QStringLiteral("TipoLiq");
    EXPECT_EQ(LeggiIvaRiep(singola, 2023, QStringLiteral("01"), 1).toString(), "");
    // Nothing to look up.
    EXPECT_EQ(LeggiIvaRiep(singola, 0, QStringLiteral("01"), 1).toString(), "");
    EXPECT_FALSE(LeggiIvaRiep(singola, 2024, QString(), 0).toBool());
}

TEST_F(AziendaProva, LeggiMoneta)
{
    esegui(QStringLiteral("INSERT INTO Monete (Moneta, NumDec, NumDecGest, Operatore, Cee) VALUES ('L.', 0, 3, '*', 'S')"));
    std::int16_t dec = -1, decGest = -1;
    QString op, cee;
    // The lower-case code finds the row stored as 'L.'. The two decimal counts differ in the
    // table, so swapping the pointers would show.
    EXPECT_EQ(ImportiIvaMonete::LeggiMoneta(QStringLiteral("l."), &decGest, &dec, op, cee), 0);
    EXPECT_EQ(dec, 0);
    EXPECT_EQ(decGest, 3);
    EXPECT_EQ(op, "*");
    EXPECT_EQ(cee, "S");

    // No such currency: the result is 2 and the outputs get defaults in place of the earlier
    // values. The apostrophe must not break the lookup, and a null pointer is accepted for the
    // count not wanted.
    EXPECT_EQ(ImportiIvaMonete::LeggiMoneta(QStringLiteral("O'Neil"), &decGest, nullptr, op, cee), 2);
    EXPECT_EQ(decGest, 2);
    EXPECT_EQ(op, "/");
    EXPECT_EQ(cee, "N");
}
