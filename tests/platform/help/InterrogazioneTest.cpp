/*
 * Checks the SQL text that lookups are built from, without opening a database. A kind from
 * RegistroTipi and a table definition made in memory go into an InterrogazioneAiuto, which turns
 * code, option, search text and sort column into conditions and a full SELECT. Expected strings
 * are compared whole, so a change of spacing or column order fails a test too.
 */
#include "platform/help/InterrogazioneAiuto.h"
#include "platform/help/RegistroTipi.h"

#include <gtest/gtest.h>

using help::InterrogazioneAiuto;
using help::OpzioneAiuto;

namespace {

// Text and numeric columns are given apart because the type matters: a search leaves the numeric
// ones out.
db::TableDef tabella(const QString& nome, const QStringList& testi, const QStringList& numeri = {})
{
    QVector<db::Field> campi;
    for (const QString& t : testi)
        campi.append(db::Field(t, db::dbText, 40, nome, t, true));
    for (const QString& n : numeri)
        campi.append(db::Field(n, db::dbDouble, 8, nome, n, true));
    return db::TableDef(nome, campi);
}

InterrogazioneAiuto conti()
{
    // Trova's result is dereferenced unchecked, so the kind must be a registered one.
    return InterrogazioneAiuto(*help::RegistroTipi::Trova(QStringLiteral("conto")),
                               tabella(QStringLiteral("PianoConti"),
                                       {"Gruppo", "Mastro", "Conto", "Tipo", "PartIva", "CodFisc", "Descrizione", "EMail",
                                        "Email2", "Email3", "Email4", "Comune", "Pr"},
                                       {"PercRitAcc"}));
}

} // namespace

TEST(RegistroTipi, KnowsTheKindsTheProgramPassesWithoutRegardToCase)
{
    for (const char* tipo : {"Conto", "Gruppo", "Mastro", "Causale", "Iva", "Decodifiche", "Moneta", "Banca",
                             "Articolo", "PagTipo", "IVA", "conto"})
        EXPECT_NE(help::RegistroTipi::Trova(QLatin1String(tipo)), nullptr) << tipo;
    EXPECT_EQ(help::RegistroTipi::Trova(QStringLiteral("Pippo")), nullptr);
}

TEST(RegistroTipi, AccountOptionSelectsTheKindOfAccount)
{
    // 1, 2 and 3 select a kind, alone or after c, F or a minus sign: c3 gives 3. Other digits
    // select none, and an x in front lifts the restriction, so X3 gives nothing although 3 alone
    // would.
    const struct { const char* opzione; const char* tipo; } casi[] = {
        {"2", "2"}, {"3", "3"}, {"1", "1"}, {"0", ""}, {"", ""}, {"g0", ""}, {"c3", "3"}, {"F2", "2"},
        {"-3", "3"}, {"-4", ""}, {"x1", ""}, {"X3", ""}, {"9", ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(help::RegistroTipi::TipoConto(QLatin1String(c.opzione)), QLatin1String(c.tipo)) << c.opzione;
}

TEST(InterrogazioneAiuto, ColumnListsKeepOnlyTheTablesColumns)
{
    const InterrogazioneAiuto q = conti();
    // Markers between § signs are skipped, even with no comma after them, and a table prefix is
    // accepted only for the table itself. Names match in any case but come back in the table's
    // spelling: Email becomes EMail.
    const struct { const char* elenco; QStringList attese; } casi[] = {
        {"§pri§,Email,Email2,Email3,Email4,§dop§", {"EMail", "Email2", "Email3", "Email4"}},
        {"PianoConti.PartIva,CodFisc", {"PartIva", "CodFisc"}},
        {"§dop§PartIva", {"PartIva"}},
        // Not columns of the table, or SQL: dropped.
        {"Altra.PartIva,Pippo,PartIva) FROM Stati --,1=1", {}},
        // The code and the description are always there; repeats count once.
        {"Descrizione,Conto,comune,COMUNE", {"Comune"}},
        {",No,PartIva", {"PartIva"}},
        {"", {}},
    };
    for (const auto& c : casi)
        EXPECT_EQ(q.ColonneDaElenco(QString::fromUtf8(c.elenco)), c.attese) << c.elenco;
}

TEST(InterrogazioneAiuto, AccountCodesInEitherShapeGiveTheSameCondition)
{
    const InterrogazioneAiuto q = conti();
    // Without hyphens the code is cut after two and four characters: 40010001 gives 40, 01 and
    // 0001. Outer blanks do not count.
    const QString atteso = QStringLiteral("Gruppo = '40' AND Mastro = '01' AND Conto = '0001'");
    EXPECT_EQ(q.CondizioneCodice(QStringLiteral("40-01-0001")), atteso);
    EXPECT_EQ(q.CondizioneCodice(QStringLiteral("40010001")), atteso);
    EXPECT_EQ(q.CondizioneCodice(QStringLiteral(" 40010001 ")), atteso);
    // A ledger alone: the caller's filter names group and account.
    EXPECT_EQ(q.CondizioneCodice(QStringLiteral("01")), QStringLiteral("Mastro = '01'"));
    // With hyphens the parts may have any length. The quote in 4' is doubled, so it stays inside
    // its literal.
    EXPECT_EQ(q.CondizioneCodice(QStringLiteral("4'-01-x")), QStringLiteral("Gruppo = '4''' AND Mastro = '01' AND Conto = 'x'"));
}

TEST(InterrogazioneAiuto, OptionsRestrictTheRowsOfTheirKind)
{
    const InterrogazioneAiuto q = conti();
    EXPECT_EQ(q.CondizioneOpzione(OpzioneAiuto(QStringLiteral("2"))), QStringLiteral("Tipo = '2'"));
    EXPECT_EQ(q.CondizioneOpzione(OpzioneAiuto(QStringLiteral("g0"))), QString());
    EXPECT_EQ(q.CondizioneOpzione(OpzioneAiuto()), QString());
    // Mastro and Conto must be filled, which keeps group and ledger rows out of the accounts. The
    // caller's filter gets its own parentheses, so an OR inside it cannot undo the conditions
    // before it.
    EXPECT_EQ(q.CondizioneBase(OpzioneAiuto(QStringLiteral("3")), QStringLiteral(" Gruppo = '30'")),
              QStringLiteral("Mastro <> '' AND Conto <> '' AND Tipo = '3' AND ( Gruppo = '30')"));

    const InterrogazioneAiuto mastri(*help::RegistroTipi::Trova(QStringLiteral("Mastro")),
                                     tabella(QStringLiteral("PianoConti"), {"Gruppo", "Mastro", "Conto", "Descrizione"}));
    // For ledgers the option is the group code itself, not a kind of account.
    EXPECT_EQ(mastri.CondizioneOpzione(OpzioneAiuto(QStringLiteral("4'0"))), QStringLiteral("Gruppo = '4''0'"));
}

TEST(InterrogazioneAiuto, SearchTextIsALiteralWithItsWildcardsEscaped)
{
    const InterrogazioneAiuto q = conti();
    EXPECT_EQ(q.CondizioneRicerca(QStringLiteral("  "), {}), QString());
    // In 50%_'x the % and _ get a backslash and the quote is doubled. The code has to begin with
    // the text, while description and PartIva may contain it anywhere. PercRitAcc is numeric and
    // drops out.
    EXPECT_EQ(q.CondizioneRicerca(QStringLiteral("50%_'x"), {QStringLiteral("PartIva"), QStringLiteral("PercRitAcc")}),
              QStringLiteral("((Gruppo || Mastro || Conto) LIKE '50\\%\\_''x%' ESCAPE '\\'"
                             " OR Descrizione LIKE '%50\\%\\_''x%' ESCAPE '\\'"
                             " OR PartIva LIKE '%50\\%\\_''x%' ESCAPE '\\')"));
    // The joined code columns hold no hyphens, so 40-01 is searched as 4001.
    EXPECT_EQ(q.CondizioneRicerca(QStringLiteral("40-01"), {}, InterrogazioneAiuto::Ricerca::Codice),
              QStringLiteral("((Gruppo || Mastro || Conto) LIKE '4001%' ESCAPE '\\')"));
    EXPECT_EQ(q.CondizioneRicerca(QStringLiteral("alp"), {}, InterrogazioneAiuto::Ricerca::Descrizione),
              QStringLiteral("(Descrizione LIKE '%alp%' ESCAPE '\\')"));
}

TEST(InterrogazioneAiuto, OnlyAColumnOfTheTableSortsTheList)
{
    const InterrogazioneAiuto q = conti();
    // Offset 200 with limit 100 asks for the third block. The code columns close the ORDER BY to
    // settle equal descriptions; without them a row could repeat or go missing between blocks.
    EXPECT_EQ(q.SqlElenco({QStringLiteral("PartIva")}, QString(), QStringLiteral("descrizione"), true, 100, 200),
              QStringLiteral("SELECT Gruppo, Mastro, Conto, Descrizione, PartIva FROM PianoConti "
                             "ORDER BY Descrizione COLLATE PLIMOR_NOCASE DESC NULLS LAST, Gruppo, Mastro, Conto LIMIT 100 OFFSET 200"));
    // An unknown sort column never reaches the SQL: the list falls back to the code columns, each
    // keeping the requested descending order.
    EXPECT_EQ(q.SqlElenco({}, QStringLiteral("Tipo = '2'"), QStringLiteral("1; DROP TABLE PianoConti"), true, 10, 0),
              QStringLiteral("SELECT Gruppo, Mastro, Conto, Descrizione FROM PianoConti WHERE Tipo = '2' "
                             "ORDER BY Gruppo DESC, Mastro DESC, Conto DESC LIMIT 10 OFFSET 0"));
}
