/*
 * Checks the SQLite databases made by the schema library, in two ways. The read-only tests share
 * one company and one common database with demo rows, and compare tables, columns, types, defaults
 * and keys with the inventory and with fixed expectations. The tests that write get a new, empty
 * company database each, so their rows cannot disturb one another; they insert rows and check
 * which ones the keys refuse. In those tests the order of the inserts matters, since a refusal
 * depends on a row stored before it.
 */
#include "Archivio.h"
#include "schema/CreaDatabase.h"
#include "support/TestKit.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The demo company and common databases, created once for the read-only checks.
class Schema : public testing::Test {
protected:
    // Runs once before the first test of the suite. The tests open the files by path through
    // ditta() and comune(), so the folder must stay until the suite ends.
    static void SetUpTestSuite()
    {
        cartella_ = std::make_unique<testkit::CartellaTemp>();
        QString errore;
        ASSERT_TRUE(schema::CreaDatabasi(cartella_->file(QStringLiteral("ditta.db")),
                                         cartella_->file(QStringLiteral("comune.db")), schema::Contenuto::ConDemo,
                                         &errore))
            << errore.toStdString();
    }
    static void TearDownTestSuite() { cartella_.reset(); }

    static QString ditta() { return cartella_->file(QStringLiteral("ditta.db")); }
    static QString comune() { return cartella_->file(QStringLiteral("comune.db")); }

    static std::unique_ptr<testkit::CartellaTemp> cartella_;
};

std::unique_ptr<testkit::CartellaTemp> Schema::cartella_;

// A fresh company database for the checks that write rows.
class SchemaVuoto : public testing::Test {
protected:
    // Runs before each test. The schema is created first and opened afterwards, and a failed
    // creation stops the test before archivio_ is set.
    void SetUp() override
    {
        QString errore;
        ASSERT_TRUE(schema::CreaDatabaseDitta(cartella_.file(QStringLiteral("ditta.db")), schema::Contenuto::SoloSchema,
                                              &errore))
            << errore.toStdString();
        archivio_ = std::make_unique<Archivio>(cartella_.file(QStringLiteral("ditta.db")));
    }
    // Lets go of the database before the folder that holds its file is destroyed.
    void TearDown() override { archivio_.reset(); }

    Archivio& archivio() { return *archivio_; }

private:
    testkit::CartellaTemp cartella_;
    // Declared after cartella_ so that it is also destroyed before it, members being destroyed in
    // reverse order.
    std::unique_ptr<Archivio> archivio_;
};

// Tables -> columns, read from tests/schema/inventario.txt, by database ("company", "common").
QMap<QString, QMap<QString, QStringList>> leggiInventario()
{
    // The outer key is the database section, the inner key the table name as written in the file.
    QMap<QString, QMap<QString, QStringList>> inventario;
    QFile file(testkit::cartellaSorgenti() + QStringLiteral("/tests/schema/inventario.txt"));
    // A file that cannot be opened gives an empty map; the caller notices because it expects two
    // sections.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return inventario;
    QTextStream in(&file);
    QString archivio;
    QString tabella;
    while (!in.atEnd()) {
        const QString riga = in.readLine();
        // Both forms are kept: the trimmed text is parsed, while the untouched line still shows
        // whether it was indented.
        const QString testo = riga.trimmed();
        if (testo.isEmpty() || testo.startsWith(QLatin1Char('#')))
            continue;
        if (testo.startsWith(QLatin1Char('['))) {
            // Drops the two brackets: "[company]" has 9 characters, so 7 are taken from position
            // 1.
            archivio = testo.mid(1, testo.size() - 2);
            continue;
        }
        QString colonne = testo;
        // An indented line continues the columns of the table above it. For example "Causali:
        // Causale" followed by "  DescrAgg" gives Causali both columns. Reading the first
        // character is allowed here because blank lines were skipped earlier.
        if (!riga.at(0).isSpace()) {
            // The first colon ends the table name; the columns may follow on the same line or only
            // on the next ones.
            const qsizetype dueP = testo.indexOf(QLatin1Char(':'));
            tabella = testo.left(dueP).trimmed();
            colonne = testo.mid(dueP + 1);
        }
        // Adds to the list instead of replacing it, so a table may spread over several lines. The
        // brackets create the section and the table on first use.
        inventario[archivio][tabella] += colonne.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return inventario;
}

// Returns the declared type of a column, matching its name without regard to case. A missing
// column gives "(assente)", which equals no expected type and so makes the comparison fail with a
// readable text.
QString tipoDi(const Archivio& archivio, const QString& tabella, const QString& colonna)
{
    for (const auto& c : archivio.colonne(tabella))
        if (c.nome.compare(colonna, Qt::CaseInsensitive) == 0)
            return c.tipo;
    return QStringLiteral("(assente)");
}

} // namespace

TEST_F(Schema, OgniTabellaHaUnaChiavePrimaria)
{
    for (const QString& percorso : {ditta(), comune()}) {
        Archivio archivio(percorso);
        const QStringList tabelle = archivio.tabelle();
        // Without tables the loop below would check nothing and the test would pass.
        ASSERT_FALSE(tabelle.isEmpty());
        for (const QString& tabella : tabelle) {
            // One column with chiave above 0 is enough, so composite keys count as well.
            bool conChiave = false;
            for (const auto& c : archivio.colonne(tabella))
                conChiave = conChiave || c.chiave > 0;
            EXPECT_TRUE(conChiave) << tabella.toStdString();
        }
    }
}

// Works in one direction: what the inventory lists must exist, while extra tables or columns in
// the databases are not reported.
TEST_F(Schema, TutteLeTabelleELeColonneDellInventarioEsistono)
{
    const auto inventario = leggiInventario();
    ASSERT_EQ(inventario.size(), 2) << "inventario.txt non letto";
    // The section names in the inventory must be exactly these two keys; another name would look
    // up an empty path.
    const QMap<QString, QString> percorsi{{QStringLiteral("company"), ditta()}, {QStringLiteral("common"), comune()}};
    int controllate = 0;
    for (auto archivio = inventario.cbegin(); archivio != inventario.cend(); ++archivio) {
        Archivio db(percorsi.value(archivio.key()));
        QSet<QString> tabelle;
        for (const QString& t : db.tabelle())
            tabelle << t.toLower();
        for (auto tabella = archivio->cbegin(); tabella != archivio->cend(); ++tabella) {
            // A missing table ends the test here, since each of its columns would fail too.
            // Missing columns only record a failure, so one run lists them together.
            ASSERT_TRUE(tabelle.contains(tabella.key().toLower())) << "tabella " << tabella.key().toStdString();
            QSet<QString> colonne;
            for (const auto& c : db.colonne(tabella.key()))
                colonne << c.nome.toLower();
            for (const QString& colonna : tabella.value()) {
                EXPECT_TRUE(colonne.contains(colonna.toLower()))
                    << tabella.key().toStdString() << "." << colonna.toStdString();
                ++controllate;
            }
        }
    }
    // Guards against an inventory that was read but holds few or no columns.
    EXPECT_GT(controllate, 700);
}

TEST_F(Schema, LeCopieDellaPrimaNotaHannoLaStessaForma)
{
    // The transfer copies whole rows between them.
    Archivio archivio(ditta());
    for (const char* base : {"MovPnTes", "MovPnDett", "MovPnIva"}) {
        // Describes a table as one text per column with name, type, not-null flag and key
        // position. The lists are compared in order, so two tables with the same columns in a
        // different sequence do not match.
        const auto forma = [&](const QString& tabella) {
            QStringList righe;
            for (const auto& c : archivio.colonne(tabella))
                righe << QStringLiteral("%1 %2 %3 %4").arg(c.nome, c.tipo).arg(c.nonNulla).arg(c.chiave);
            return righe;
        };
        const QStringList giornale = forma(QString::fromLatin1(base));
        // A table without columns gives an empty list, and empty lists would compare equal.
        ASSERT_FALSE(giornale.isEmpty()) << base;
        // Each base name has two copies: MovPnTes, for instance, is compared with MovPnTesFatt and
        // MovPnTesFitt.
        EXPECT_EQ(forma(QString::fromLatin1(base) + QStringLiteral("Fatt")), giornale) << base;
        EXPECT_EQ(forma(QString::fromLatin1(base) + QStringLiteral("Fitt")), giornale) << base;
    }
}

TEST_F(Schema, NessunValorePredefinitoDiversoDaNull)
{
    // Programs tell Null from an empty text; only the priorities start at 0.
    const QSet<QString> ammessi{QStringLiteral("tabiva.fa_iva_prior"), QStringLiteral("causali.fa_td_prior")};
    for (const QString& percorso : {ditta(), comune()}) {
        Archivio archivio(percorso);
        for (const QString& tabella : archivio.tabelle())
            for (const auto& c : archivio.colonne(tabella)) {
                // Lower case, to match the spelling of the names in ammessi.
                const QString nome = (tabella + QLatin1Char('.') + c.nome).toLower();
                // The two exceptions must declare exactly 0; for the other columns an empty
                // predefinito stands for no default.
                if (ammessi.contains(nome))
                    EXPECT_EQ(c.predefinito, QStringLiteral("0")) << nome.toStdString();
                else
                    EXPECT_TRUE(c.predefinito.isEmpty()) << nome.toStdString();
            }
    }
}

TEST_F(Schema, TipiDichiaratiSecondoLeConvenzioni)
{
    // Text sizes for the layer to enforce, exact currency, no single-precision or bare numbers.
    static const QRegularExpression ammesso(QStringLiteral(
        "^(VARCHAR\\(\\d+\\)|TEXT|NUMERIC\\(19,4\\)|DOUBLE PRECISION|SMALLINT|INTEGER|DATE|TIMESTAMP)$"));
    // The pattern is anchored at both ends and minds case: VARCHAR(60) passes, while a bare
    // VARCHAR, NUMERIC(10,2) or varchar(60) fails.
    for (const QString& percorso : {ditta(), comune()}) {
        Archivio archivio(percorso);
        for (const QString& tabella : archivio.tabelle())
            for (const auto& c : archivio.colonne(tabella))
                EXPECT_TRUE(ammesso.match(c.tipo).hasMatch())
                    << tabella.toStdString() << "." << c.nome.toStdString() << " " << c.tipo.toStdString();
    }
}

TEST_F(Schema, LarghezzeDelleColonneCheCopianoIlDocumento)
{
    // Texts are written uncut: widths are the longest the FatturaPA standard allows.
    struct Caso {
        const char* tabella;
        const char* colonna;
        const char* tipo;
    };
    // Types are written as the database declares them, because they are compared as text. A new
    // width must therefore be changed here and in the schema together.
    const Caso casi[] = {
        {"FatXmlTest", "NomeFile", "VARCHAR(255)"},
        {"FatXmlTest", "DT_PECDestinatario", "VARCHAR(256)"},
        {"FatXmlTest", "CP_DA_IdFiscaleIVA_IdCodice", "VARCHAR(28)"},
        {"FatXmlTest", "CP_DA_Anagrafica_Denominazione", "VARCHAR(80)"},
        {"FatXmlTest", "CP_REA_CapitaleSociale", "NUMERIC(19,4)"},
        {"FatXmlTest", "DGD_Numero", "VARCHAR(20)"},
        {"FatXmlTest", "DGD_Causale", "TEXT"},
        {"FatXmlTest", "DGD_BolloVirtuale", "VARCHAR(2)"},
        {"FatXmlTest", "CP_RappresentanteFiscale", "TEXT"},
        {"FatXmlTest", "DataRicSdi", "TIMESTAMP"},
        {"FatXmlTest", "DGD_Data", "DATE"},
        {"FatXmlTest", "Ufficio", "VARCHAR(60)"},
        {"FatXmlDett", "Descrizione", "VARCHAR(1000)"},
        {"FatXmlDett", "QuantitaStr", "VARCHAR(21)"},
        {"FatXmlDett", "PrezzoUnitarioStr", "VARCHAR(21)"},
        {"FatXmlDett", "RiferimentoNormativo", "VARCHAR(100)"},
        {"FatXmlDett", "NumeroLinea", "INTEGER"},
        {"FatXmlIva", "XmlRigDet", "INTEGER"},
        {"FatXmlIva", "AFEIvaEse", "VARCHAR(60)"},
        {"FatXmlPag", "IBAN", "VARCHAR(34)"},
        {"FatXmlPag", "Beneficiario", "VARCHAR(200)"},
        {"FatXmlPag", "NumCond", "SMALLINT"},
        {"FatXmlDatiGen", "DGD_DDT_RiferimentoNumeroLinea", "TEXT"},
        {"FatXmlDatiGen", "ALL_NomeAttachment", "VARCHAR(60)"},
        {"FatXmlDatiGen", "ADG_RiferimentoTesto", "VARCHAR(60)"},
        {"PianoConti", "PartIva", "VARCHAR(28)"},
        {"PianoConti", "CodFisc", "VARCHAR(16)"},
        {"MovPnDettFatt", "Importo", "NUMERIC(19,4)"},
    };
    Archivio archivio(ditta());
    // Goes on after a mismatch, so one run shows every column that differs, named as table.column.
    for (const Caso& caso : casi)
        EXPECT_EQ(tipoDi(archivio, QString::fromLatin1(caso.tabella), QString::fromLatin1(caso.colonna)),
                  QString::fromLatin1(caso.tipo))
            << caso.tabella << "." << caso.colonna;
}

TEST_F(SchemaVuoto, NomeFileUnicoSenzaBadareAlleMaiuscole)
{
    // The row that the three refused inserts below are measured against.
    ASSERT_TRUE(archivio().esegui(QStringLiteral(
        "INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (2017, 1, 'IT01234567890_FPA01.xml')")));
    // The number is new, so only the name can clash: it is the same one with the case changed.
    EXPECT_FALSE(archivio().esegui(QStringLiteral(
        "INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (2017, 2, 'it01234567890_fpa01.XML')")));
    // Here the name is new and the year and number repeat, so the refusal comes from that pair.
    EXPECT_FALSE(archivio().esegui(QStringLiteral(
        "INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (2017, 1, 'altro.xml')")));
    // Leaving out NomeFile must fail as well: the column accepts no Null.
    EXPECT_FALSE(archivio().esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif) VALUES (2017, 3)")));
}

TEST_F(SchemaVuoto, FEIDHubUnicoSoloQuandoPresente)
{
    struct Caso {
        int numero;
        const char* idHub;   // nullptr = Null
        bool accettato;
    };
    // The rows go into one table in this order. Number 5 stores the id that 6 repeats exactly and
    // 7 repeats in lower case; 8 differs in the last digit and is accepted.
    const Caso casi[] = {
        {1, nullptr, true}, {2, nullptr, true},   // files loaded from disk
        {3, "", true}, {4, "", true},             // an id cleared on the record card
        {5, "ZubPc0123456789017A00001", true},
        {6, "ZubPc0123456789017A00001", false},
        {7, "zubpc0123456789017a00001", false},
        {8, "ZubPc0123456789017A00002", true},
    };
    for (const Caso& caso : casi) {
        // Adds the row number to a failure message, as the expectation alone would not tell which
        // case failed.
        SCOPED_TRACE(caso.numero);
        // A null pointer becomes the bare keyword NULL and an empty text becomes '', two different
        // values for the database.
        const QString valore = caso.idHub ? QStringLiteral("'%1'").arg(QString::fromLatin1(caso.idHub)) : QStringLiteral("NULL");
        // %1 stands twice and one arg call fills both places. Case 3 gives VALUES (2017, 3,
        // 'f3.xml', ''), so number and file name are new in each row and only the id can be
        // refused.
        const QString sql = QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, FEIDHub) "
                                           "VALUES (2017, %1, 'f%1.xml', %2)")
                                .arg(caso.numero)
                                .arg(valore);
        EXPECT_EQ(archivio().esegui(sql), caso.accettato);
    }
}

TEST_F(SchemaVuoto, LockGestRifiutaLaSecondaRigaDellaStessaRegistrazione)
{
    // User, state, time and Gestione are the same in each insert, which leaves Tipo, Anno and
    // NumReg to decide the outcome.
    const QString sql = QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Ora, Gestione) "
                                       "VALUES ('%1', %2, %3, 'MARIO', '0', '2017-01-18 10:00:00', 'A')");
    // The first row takes T/2017/1. The same three values are then refused, also with a lower-case
    // 't', while changing one of the three at a time is accepted.
    EXPECT_TRUE(archivio().esegui(sql.arg(QStringLiteral("T")).arg(2017).arg(1)));
    EXPECT_FALSE(archivio().esegui(sql.arg(QStringLiteral("T")).arg(2017).arg(1)));
    EXPECT_FALSE(archivio().esegui(sql.arg(QStringLiteral("t")).arg(2017).arg(1)));
    EXPECT_TRUE(archivio().esegui(sql.arg(QStringLiteral("C")).arg(2017).arg(1)));
    EXPECT_TRUE(archivio().esegui(sql.arg(QStringLiteral("T")).arg(2017).arg(2)));
    EXPECT_TRUE(archivio().esegui(sql.arg(QStringLiteral("T")).arg(2018).arg(1)));
}

TEST_F(SchemaVuoto, CodiciConfrontatiSenzaBadareAlleMaiuscole)
{
    // DescrAgg is filled only here, so that the lookup below can prove which row it found.
    ASSERT_TRUE(archivio().esegui(QStringLiteral("INSERT INTO Causali (Causale, DescrAgg) VALUES ('FA', 'Fattura')")));
    EXPECT_FALSE(archivio().esegui(QStringLiteral("INSERT INTO Causali (Causale) VALUES ('fa')")));
    // Covers comparison in a query and not just the unique key: 'Fa' is neither of the spellings
    // used in the inserts, yet it must find 'FA'.
    EXPECT_EQ(archivio().valore(QStringLiteral("SELECT DescrAgg FROM Causali WHERE Causale = 'Fa'")).toString(),
              QStringLiteral("Fattura"));
    ASSERT_TRUE(archivio().esegui(QStringLiteral(
        "INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle) VALUES (2017, 1, 'DatiDDT', 0, 1)")));
    // The same rule for a text inside a composite key: the numbers repeat and XMLIdent differs
    // only in case.
    EXPECT_FALSE(archivio().esegui(QStringLiteral(
        "INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle) VALUES (2017, 1, 'datiddt', 0, 1)")));
}

TEST_F(SchemaVuoto, LePrioritaPartonoDaZero)
{
    // Neither insert names its priority column, so the value read back is the declared default.
    ASSERT_TRUE(archivio().esegui(QStringLiteral("INSERT INTO TabIva (Iva, Aliquota) VALUES ('22', 22)")));
    ASSERT_TRUE(archivio().esegui(QStringLiteral("INSERT INTO Causali (Causale) VALUES ('FA')")));
    // The table holds a single row at this point, so the query needs no condition.
    EXPECT_EQ(archivio().valore(QStringLiteral("SELECT FA_Iva_Prior FROM TabIva")), QVariant(0));
    EXPECT_EQ(archivio().valore(QStringLiteral("SELECT FA_TD_Prior FROM Causali")), QVariant(0));
    // A default applies only when the column is left out. An explicit NULL is not turned into 0
    // and must be refused.
    EXPECT_FALSE(archivio().esegui(QStringLiteral("INSERT INTO TabIva (Iva, FA_Iva_Prior) VALUES ('10', NULL)")));
}
