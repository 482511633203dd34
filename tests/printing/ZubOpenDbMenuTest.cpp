/*
 * Checks two readers of the common database: the one that loads stored fonts into a print job, and
 * the one that reads or writes numbered pairs of long text and description. Each test runs on a
 * freshly created database holding just the schema, whose id is published in the program's
 * start-up state, where the code under test finds it. Rows are inserted with plain SQL, and modal
 * windows are answered by replies queued before the call that opens them.
 */
#include "printing/ZubOpenDbMenu.h"

#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/print/MotoreStampa.h"
#include "schema/CreaDatabase.h"
#include "shell/StatoAvvio.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>

namespace {

class ZubOpenDbMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString percorso = cartella.file(QStringLiteral("comune.db"));
        ASSERT_TRUE(schema::CreaDatabaseComune(percorso, schema::Contenuto::SoloSchema));
        id = conn().ApriDatabase(percorso);
        // The start-up state outlives the test, so TearDown must clear this id again or later code
        // would be left with the id of a closed database.
        StatoAvvio::Programma().gsIdDbMenu = id;
    }
    void TearDown() override
    {
        conn().ChiudiDatabase(id);
        StatoAvvio::Programma().gsIdDbMenu.clear();
    }
    static db::ConnessioneDb& conn() { return ConnessioneDitta::ggConnessioneDb(); }
    void sql(const QString& s) { conn().EseguiSql(id, s); }

    bool testo(const QString& codiceIn, int n, QString& t, QString& d, bool scrivi = false, bool msg = false,
               bool scriviDescr = false)
    {
        // The code and number are passed as local copies, so a change made by the call cannot
        // reach the test's own values. The two flags default to reading silently.
        QString codice = codiceIn;
        std::int16_t numero = std::int16_t(n);
        return ZubOpenDbMenu::TestoAppoggio(codice, numero, t, scrivi, msg, d, scriviDescr);
    }

    testkit::CartellaTemp cartella;
    QString id;
};

TEST_F(ZubOpenDbMenuTest, FontPersonaliInOrdineDiProgressivo)
{
    // After name and size the flags are bold, italic, strikeout and underline. A lower-case "s"
    // counts as set, as the underline of 120 and the bold of 7 show.
    sql(QStringLiteral("INSERT INTO StaLasFontPers VALUES (120, 'DejaVu Serif', 11, 'N', 'S', 'N', 's')"));
    sql(QStringLiteral("INSERT INTO StaLasFontPers VALUES (7, 'Arial', 9.5, 's', 'N', 'S', 'N')"));
    sql(QStringLiteral("INSERT INTO StaLasFontPers VALUES (99, 'Arial', 8, 'SI', '1', '', NULL)"));
    stampa::MotoreStampa job;
    ZubOpenDbMenu::CaricaFontPersonali(job);
    // Rows went in as 120, 7, 99 but come out by number. Names are padded to two digits, or to
    // four from 120 on, so sorting them as text would wrongly put "0120" before "07".
    EXPECT_EQ(job.NomiFont(), (QStringList{QStringLiteral("FFPers-§-07"), QStringLiteral("FFPers-§-99"),
                                          QStringLiteral("FFPers-§-0120")}));
    const QFont f7 = job.Font(QStringLiteral("FFPers-§-07")).Font;
    EXPECT_TRUE(f7.bold() && f7.strikeOut());
    EXPECT_EQ(f7.pointSizeF(), 9.5);
    const QFont f99 = job.Font(QStringLiteral("FFPers-§-99")).Font;
    EXPECT_FALSE(f99.bold() || f99.italic());  // "SI" and "1" are not "S"
    const QFont f120 = job.Font(QStringLiteral("FFPers-§-0120")).Font;
    EXPECT_TRUE(f120.italic() && f120.underline());

    StatoAvvio::Programma().gsIdDbMenu.clear();  // no common database: nothing, no message
    stampa::MotoreStampa vuoto;
    ZubOpenDbMenu::CaricaFontPersonali(vuoto);
    EXPECT_TRUE(vuoto.NomiFont().isEmpty());
}

TEST_F(ZubOpenDbMenuTest, CoppieDiTestiInLetturaEScrittura)
{
    // Pair 3 is complete, while pair 2 has a description but no long text, which the writing steps
    // below rely on.
    sql(QStringLiteral("INSERT INTO Appoggio (Codice, Descr3, Memo3, Descr2) VALUES ('PdfEmail', 'Oggetto', 'Corpo', 'Solo descr')"));
    QString t = QStringLiteral("x"), d = QStringLiteral("y");
    EXPECT_TRUE(testo(QStringLiteral("PdfEmail"), 3, t, d));
    EXPECT_EQ(t, QStringLiteral("Corpo"));
    EXPECT_EQ(d, QStringLiteral("Oggetto"));
    // Both numbers are refused although the row exists, and the outputs are emptied, not left at
    // "x".
    for (int n : {0, 6}) {
        t = d = QStringLiteral("x");
        EXPECT_FALSE(testo(QStringLiteral("PdfEmail"), n, t, d));
        EXPECT_TRUE(t.isEmpty() && d.isEmpty());
    }
    {
        testkit::RisposteModali risposte;  // not found: a message only with the flag
        // No reply is queued yet, so this call must open no window; the next one, with the message
        // flag, gets one.
        EXPECT_FALSE(testo(QStringLiteral("Altro"), 1, t, d));
        risposte.form([](forms::Form& f) { testkit::premi(f, forms::vbKeyReturn); });
        EXPECT_FALSE(testo(QStringLiteral("Altro"), 1, t, d, false, true));
    }
    // An empty long text is overwritten without asking; the description only with its flag.
    t = QStringLiteral("Nuovo");
    d = QStringLiteral("Nuova descr");
    // Writes the text of pair 2 without the description flag, so "Nuova descr" is dropped and the
    // next read returns "Solo descr" from the row.
    EXPECT_TRUE(testo(QStringLiteral("PdfEmail"), 2, t, d, true));
    EXPECT_TRUE(testo(QStringLiteral("PdfEmail"), 2, t, d));
    EXPECT_EQ(t, QStringLiteral("Nuovo"));
    EXPECT_EQ(d, QStringLiteral("Solo descr"));
    {
        testkit::RisposteModali risposte;  // a stored text: "&No" writes nothing
        risposte.form([](forms::Form& f) { testkit::premi(f, forms::vbKeyEscape); });
        t = QStringLiteral("Sovrascritto");
        EXPECT_FALSE(testo(QStringLiteral("PdfEmail"), 3, t, d, true));
    }
    // Reads the pair again from the database, since the refused write left t holding
    // "Sovrascritto".
    EXPECT_TRUE(testo(QStringLiteral("PdfEmail"), 3, t, d));
    EXPECT_EQ(t, QStringLiteral("Corpo"));
}

} // namespace
