#include "ArchivioMenu.h"
#include "schema/CreaDatabase.h"
#include "support/FileConNocase.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>

namespace {

using testkit::s;

// A common file the menu made while the program's collation went under SQLite's name: the menu
// converts it when it opens it, its keys then compare as the program compares them, and another
// program is refused.
TEST(ArchivioMenu, IlFileComuneDiPrimaVieneConvertitoDalMenu)
{
    testkit::CartellaTemp cartella;
    const QString comune = cartella.file(s("comune.db"));
    ASSERT_EQ(testkit::CreaFileConNocase(comune, {schema::TestoScript(s("common.sql"))},
                                         {s("INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES "
                                            "('', 'Città_1', 'uno'), ('', 'Z_1', 'due')")}),
              QString());
    {
        ArchivioMenu archivio;
        QString errore;
        ASSERT_TRUE(archivio.Apri(comune, s("T1"), &errore)) << errore.toStdString();
        // The same keys by the program's collation: replaced, not added.
        archivio.ImpostaPredefinito(s("CITTÀ_1"), s("tre"));
        archivio.ImpostaPredefinito(s("z_1"), s("quattro"));
    }
    EXPECT_EQ(testkit::LeggiComeAltroProgramma(comune, s("SELECT count(*) FROM ParametriMenu NOT INDEXED")), s("2"));
    EXPECT_EQ(testkit::LeggiComeAltroProgramma(
                  comune, s("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%COLLATE NOCASE%'")),
              s("0"));
    EXPECT_EQ(testkit::EseguiComeAltroProgramma(
                  comune, s("INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'città_1', 'x')")),
              s("no such collation sequence: PLIMOR_NOCASE"));
    ArchivioMenu archivio;
    ASSERT_TRUE(archivio.Apri(comune, s("T1")));
    EXPECT_EQ(archivio.Leggi(s("città_1")).toString(), s("tre"));
    EXPECT_EQ(archivio.Leggi(s("Z_1")).toString(), s("quattro"));
}

} // namespace
