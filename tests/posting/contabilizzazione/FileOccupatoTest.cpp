// Another program writing to the company file (SQLite's shell in a transaction, a backup) holds its
// write lock while an invoice is posted: the posting says the file is busy, not that a station had
// the invoice a moment ago, and writes nothing.
#include "posting/supporto/FatturaProva.h"

#include "platform/db/public/ConnessioneDb.h"
#include "support/FormsKit.h"

#include <QFile>
#include <sqlite3.h>

using namespace provaposting;
using ContFatPas::EsitoContabilizzazione;

namespace {

TEST(FileOccupato, LaContabilizzazioneDiceCheIlFileEOccupato)
{
    if (testkit::SuPostgres())
        GTEST_SKIP() << "the write lock of a company file: SQLite's own";
    db::ConnessioneDb::ImpostaAttesaBlocco(200);
    struct Ripristino {
        ~Ripristino() { db::ConnessioneDb::ImpostaAttesaBlocco(5000); }
    } ripristino;
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    scriviFattura(a, Fattura{});
    const QString prima = a.istantanea() + a.righe(s("FatXmlTest")) + a.righe(s("LockGest"));

    sqlite3* altro = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(a.percorso).constData(), &altro, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(altro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto e = [&] {
        testkit::RisposteModali nessunaDomanda;
        return ambiente.contabilizza();
    }();
    sqlite3_exec(altro, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(altro);

    EXPECT_NE(e.esito, EsitoContabilizzazione::Registrata);
    EXPECT_TRUE(e.errori.startsWith(s("\r\nErrore: Impossibile aggiornare: il file del database è occupato da un altro "
                                      "programma che vi sta scrivendo. Riprovare quando avrà finito.")))
        << e.errori.toStdString();
    EXPECT_FALSE(e.errori.contains(s("era in uso"))) << e.errori.toStdString();
    EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")) + a.righe(s("LockGest")), prima);

    // Once the other program has finished, the same posting goes through.
    EXPECT_EQ(ambiente.contabilizza().esito, EsitoContabilizzazione::Registrata);
}

} // namespace
