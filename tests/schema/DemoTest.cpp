/*
 * Checks that the demo data hang together: the parameters of the common database and the codes and
 * accounts in the company's tables must lead to rows that exist. The two databases are created
 * once for the whole suite and shared through static members, so a test that wrote to them would
 * disturb the others. The parameters are loaded into a map beforehand; the rest is read by queries
 * on the company's database. Most references are listed in small tables of names from which the
 * queries are built, so a new one is covered by adding a line.
 */
#include "Archivio.h"
#include "schema/CreaDatabase.h"
#include "support/TestKit.h"

#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The demo company and its common database, created once; the checks only read.
class Demo : public testing::Test {
protected:
    // Runs once, before the first test. The databases are created before they are opened, because
    // creation refuses a file that already exists.
    static void SetUpTestSuite()
    {
        cartella_ = std::make_unique<testkit::CartellaTemp>();
        QString errore;
        ASSERT_TRUE(schema::CreaDatabasi(cartella_->file(QStringLiteral("ditta.db")),
                                         cartella_->file(QStringLiteral("comune.db")), schema::Contenuto::ConDemo,
                                         &errore))
            << errore.toStdString();
        ditta_ = std::make_unique<Archivio>(cartella_->file(QStringLiteral("ditta.db")));
        comune_ = std::make_unique<Archivio>(cartella_->file(QStringLiteral("comune.db")));
        // Static members outlive a run of the suite, so values from an earlier repetition are
        // dropped here.
        parametri_.clear();
        QSqlQuery query(comune_->db());
        // Only parameters with an empty Ambito are loaded; one that has an Ambito will not be
        // found by parametro().
        query.exec(QStringLiteral("SELECT Chiave, Valore FROM ParametriMenu WHERE Ambito = ''"));
        while (query.next())
            parametri_.insert(query.value(0).toString().toLower(), query.value(1).toString());
    }
    static void TearDownTestSuite()
    {
        // The connections are closed before the folder holding their files is removed.
        ditta_.reset();
        comune_.reset();
        cartella_.reset();
    }

    // Keys are lower-cased here and when loaded, so "Coge.Azzera" and "CoGe.Azzera" are the same.
    // A missing parameter reads as an empty text, just like one with no value.
    static QString parametro(const QString& chiave) { return parametri_.value(chiave.toLower()); }
    static QString parametro(const char* chiave) { return parametro(QString::fromUtf8(chiave)); }
    static Archivio& ditta() { return *ditta_; }

    // Rows of a query as "a|b|c" texts.
    static QStringList righe(const QString& sql)
    {
        QStringList risultato;
        QSqlQuery query(ditta().db());
        // A wrong query records a failure and then yields no rows, so a caller expecting an empty
        // list still ends in a failed test.
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        while (query.next()) {
            QStringList campi;
            // NULL becomes an empty text: a row with 0 and NULL reads "0|".
            for (int i = 0; i < query.record().count(); ++i)
                campi << query.value(i).toString();
            risultato << campi.join(QLatin1Char('|'));
        }
        return risultato;
    }

    // An account (group, ledger and account) with its group and ledger rows.
    static bool contoEsiste(const QString& gruppo, const QString& mastro, const QString& conto)
    {
        // The one table holds all three levels, with the lower ones left empty. Account 10/20/30
        // needs the rows (10, 20, 30), (10, 20, '') and (10, '', ''), exactly one of each, so
        // duplicates fail as well as gaps.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM PianoConti WHERE Gruppo = '%1' AND Mastro = '%2' AND Conto = '%3'");
        return ditta().valore(sql.arg(gruppo, mastro, conto)).toInt() == 1
               && ditta().valore(sql.arg(gruppo, mastro, QString())).toInt() == 1
               && ditta().valore(sql.arg(gruppo, QString(), QString())).toInt() == 1;
    }

    static std::unique_ptr<testkit::CartellaTemp> cartella_;
    static std::unique_ptr<Archivio> ditta_;
    static std::unique_ptr<Archivio> comune_;
    static QMap<QString, QString> parametri_;
};

std::unique_ptr<testkit::CartellaTemp> Demo::cartella_;
std::unique_ptr<Archivio> Demo::ditta_;
std::unique_ptr<Archivio> Demo::comune_;
QMap<QString, QString> Demo::parametri_;

} // namespace

TEST_F(Demo, IParametriLettiAllAvvioEInContabilizzazioneCiSono)
{
    const char* chiavi[] = {
        "DescAzie", "Ditta.PartIva", "Ditta.Moneta", "Ditta.CodEuro", "Ditta.CodLira", "Ditta.OperCambio",
        "Ditta.CambioLiraEuro", "Ditta.NumNCSepar", "Ditta.PercRitAccFor", "Ditta.RegIvaVen",
        "CauCon.GruppoFornitori", "CauCon.MastroFornitori", "CauCon.GruppoAcq", "CauCon.MastroAcq", "CauCon.ContoAcq",
        "CauCon.GruppoIvaAcq", "CauCon.MastroIvaAcq", "CauCon.ContoIvaAcq", "CauCon.GruppoIvaCassaF",
        "CauCon.MastroIvaCassaF", "CauCon.ContoIvaCassaF", "CauCon.GruppoRitAcc", "CauCon.MastroRitAcc",
        "CauCon.ContoRitAcc", "CauCon.GruppoOmaggi", "CauCon.MastroOmaggi", "CauCon.ContoOmaggi", "CauCon.CausOmaggi",
        "CauCon.GruppoIvaVen", "CauCon.MastroIvaVen", "CauCon.ContoIvaVen", "CauCon.SaldaCauPagamenti",
        "CauCon.GruppoCassaCont", "CauCon.MastroCassaCont", "CauCon.ContoCassaCont", "CoGe.AnnoCorr",
        "Coge.DataInizCont", "CoGe.DataFineCont", "CoGe.ApertoPrec", "CoGe.IvaCassaAttiva", "Coge.Azzera",
        "Fat.FEHubAzie", "Mag.NumDecQta",
    };
    // An empty value fails like a missing parameter, since both read as an empty text.
    for (const char* chiave : chiavi)
        EXPECT_FALSE(parametro(chiave).isEmpty()) << chiave;
    // This value cannot come from a fixed script: it depends on the folder where the databases
    // were created.
    EXPECT_EQ(parametro("NomeDBAzie"), QFileInfo(cartella_->file(QStringLiteral("ditta.db"))).absoluteFilePath());
    EXPECT_EQ(parametro("Personal.Plimor.§RigaZeroDescr"), QStringLiteral("S"));
}

TEST_F(Demo, IParametriPuntanoARigheDellaDitta)
{
    // The parameter's value is used as a code, and the count must be 1: 0 means a code that leads
    // nowhere, 2 a duplicate.
    for (const char* chiave : {"Ditta.Moneta", "Ditta.CodEuro", "Ditta.CodLira"})
        EXPECT_EQ(ditta().valore(QStringLiteral("SELECT COUNT(*) FROM Monete WHERE Moneta = '%1'").arg(parametro(chiave))).toInt(), 1)
            << chiave;
    for (const char* chiave : {"CauCon.CausOmaggi", "CauCon.SaldaCauPagamenti"})
        EXPECT_EQ(ditta().valore(QStringLiteral("SELECT COUNT(*) FROM Causali WHERE Causale = '%1'").arg(parametro(chiave))).toInt(), 1)
            << chiave;
    // Each ending completes three parameter names: "Acq" gives CauCon.GruppoAcq, CauCon.MastroAcq
    // and CauCon.ContoAcq, which together name one account.
    for (const char* conto : {"Acq", "IvaAcq", "IvaCassaF", "RitAcc", "Omaggi", "IvaVen", "CassaCont"}) {
        const QString nome = QString::fromLatin1(conto);
        EXPECT_TRUE(contoEsiste(parametro(QStringLiteral("CauCon.Gruppo") + nome),
                                parametro(QStringLiteral("CauCon.Mastro") + nome),
                                parametro(QStringLiteral("CauCon.Conto") + nome)))
            << conto;
    }
    // For the suppliers only group and ledger are configured, so the row sought is the ledger's
    // own, the one with an empty Conto.
    EXPECT_EQ(ditta().valore(QStringLiteral("SELECT COUNT(*) FROM PianoConti WHERE Gruppo = '%1' AND Mastro = '%2' AND Conto = ''")
                                 .arg(parametro("CauCon.GruppoFornitori"), parametro("CauCon.MastroFornitori")))
                  .toInt(),
              1);
    // The year ties several things together: its row in TabEseCoge, its row in IvaRiep and the
    // first and last day of the accounting period. A text that is not a number would become 0 in
    // the queries.
    const QString anno = parametro("CoGe.AnnoCorr");
    EXPECT_EQ(ditta().valore(QStringLiteral("SELECT COUNT(*) FROM TabEseCoge WHERE Anno = %1").arg(anno.toInt())).toInt(), 1);
    EXPECT_EQ(ditta().valore(QStringLiteral("SELECT TipoLiq FROM IvaRiep WHERE Anno = %1 AND DitAttivita = '.'").arg(anno.toInt())).toString(),
              QStringLiteral("T"));
    EXPECT_EQ(parametro("CoGe.DataInizCont"), QStringLiteral("01/01/") + anno);
    EXPECT_EQ(parametro("CoGe.DataFineCont"), QStringLiteral("31/12/") + anno);
}

TEST_F(Demo, OgniContoCitatoEsisteConGruppoEMastro)
{
    struct Riferimento {
        const char* tabella;
        const char* gruppo;
        const char* mastro;
        const char* conto;
    };
    // The three columns of a line form one reference to an account. Only references whose account
    // column is filled are followed, because the others are optional.
    const Riferimento riferimenti[] = {
        {"PianoConti", "GruppoContr", "MastroContr", "ContoContr"},
        {"PianoConti", "GruppoCFColl", "MastroCFColl", "ContoCFColl"},
        {"Causali", "IvaGruppo", "IvaMastro", "IvaConto"},
        {"Causali", "CoPartGruppo", "CoPartMastro", "CoPartConto"},
        {"Causali", "PartGruppo", "PartMastro", "PartConto"},
        {"Spese", "Gruppo", "Mastro", "Conto"},
        {"Articoli", "GruppoMerAcq", "MastroMerAcq", "ContoMerAcq"},
    };
    int controllati = 0;
    for (const Riferimento& r : riferimenti) {
        const QStringList conti = righe(QStringLiteral("SELECT DISTINCT %1, %2, %3 FROM %4 WHERE %3 IS NOT NULL AND %3 <> ''")
                                            .arg(QString::fromLatin1(r.gruppo), QString::fromLatin1(r.mastro),
                                                 QString::fromLatin1(r.conto), QString::fromLatin1(r.tabella)));
        for (const QString& conto : conti) {
            // split() keeps empty parts, so even "10||30" gives three and the indexes below stay
            // in range.
            const QStringList parti = conto.split(QLatin1Char('|'));
            EXPECT_TRUE(contoEsiste(parti[0], parti[1], parti[2])) << r.tabella << "." << r.conto << " " << conto.toStdString();
            ++controllati;
        }
    }
    // Keeps the test from passing for lack of material: if the demo data lost their references,
    // the loops would check nothing.
    EXPECT_GE(controllati, 8);
}

TEST_F(Demo, OgniCodiceCitatoEsiste)
{
    struct Riferimento {
        const char* tabella;
        const char* colonna;
        const char* destinazione;
        const char* chiave;
    };
    // A line reads: the values of `colonna` in `tabella` must appear in `chiave` of
    // `destinazione`. Some point back to their own table, such as a Causali row naming another
    // Causale.
    const Riferimento riferimenti[] = {
        {"Causali", "CausRit", "Causali", "Causale"},
        {"Causali", "CausConcatenata", "Causali", "Causale"},
        {"FattDocumenti", "Causale", "Causali", "Causale"},
        {"PianoConti", "Pagamento", "Pagamenti", "Pagamento"},
        {"PianoConti", "Moneta", "Monete", "Moneta"},
        {"PianoConti", "Banca", "Banche", "Banca"},
        {"PianoConti", "Iva", "TabIva", "Iva"},
        {"PianoConti", "Stato", "Stati", "Stato"},
        {"Pagamenti", "PagTipo", "PagTipi", "PagTipo"},
        {"TabIva", "CodSostScorp", "TabIva", "Iva"},
        {"ArticoliFor", "Articolo", "Articoli", "Articolo"},
        {"LibriIva", "Pref", "Causali", "Prefisso"},
    };
    for (const Riferimento& r : riferimenti) {
        // Asks for the codes without a match, so that a failure can list them. The line for Banca
        // selects the distinct a.Banca of PianoConti for which no row of Banche has the same
        // b.Banca; the aliases keep the equal column names apart. Empty and NULL codes are not
        // references.
        const QStringList mancanti = righe(
            QStringLiteral("SELECT DISTINCT a.%2 FROM %1 a WHERE a.%2 IS NOT NULL AND a.%2 <> '' "
                           "AND NOT EXISTS (SELECT 1 FROM %3 b WHERE b.%4 = a.%2)")
                .arg(QString::fromLatin1(r.tabella), QString::fromLatin1(r.colonna), QString::fromLatin1(r.destinazione),
                     QString::fromLatin1(r.chiave)));
        EXPECT_TRUE(mancanti.isEmpty()) << r.tabella << "." << r.colonna << ": " << mancanti.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(Demo, CodiciIva)
{
    // Each natura has its code (the import's search of the taxable ones: tests/import/testata).
    const char* nature[] = {"N1", "N2", "N2.1", "N2.2", "N3", "N3.1", "N3.2", "N3.3", "N3.4", "N3.5", "N3.6", "N4",
                            "N5", "N6", "N6.1", "N6.2", "N6.3", "N6.4", "N6.5", "N6.6", "N6.7", "N6.8", "N6.9", "N7"};
    for (const char* natura : nature) {
        const QString n = QString::fromLatin1(natura);
        // Comparing with a list of one element also requires a single code for each natura. The
        // rate must be 0 and RevCharge "S" just for the N6 family: N6.1 expects "0|S", N2.1
        // expects "0|".
        EXPECT_EQ(righe(QStringLiteral("SELECT Aliquota, COALESCE(RevCharge, '') FROM TabIva WHERE FENatura = '%1'").arg(n)),
                  QStringList{n.startsWith(QStringLiteral("N6")) ? QStringLiteral("0|S") : QStringLiteral("0|")})
            << natura;
        EXPECT_FALSE(ditta().valore(QStringLiteral("SELECT Descrizione FROM Decodifiche WHERE TipoTab = 'FENatura' AND Codice = '%1'")
                                        .arg(n))
                         .toString()
                         .isEmpty())
            << natura;
    }
}

TEST_F(Demo, DecodificheFatturaPA)
{
    struct Caso {
        const char* tipoTab;
        int quanti;
    };
    // Exact counts of the described codes: a row lost, added or left without a description changes
    // the number and fails.
    const Caso casi[] = {{"FEModPag", 23}, {"FETipoCassa", 22}, {"FETipoRitenuta", 6}};
    for (const Caso& caso : casi)
        EXPECT_EQ(ditta().valore(QStringLiteral("SELECT COUNT(*) FROM Decodifiche WHERE TipoTab = '%1' AND Descrizione IS NOT NULL")
                                     .arg(QString::fromLatin1(caso.tipoTab)))
                      .toInt(),
                  caso.quanti)
            << caso.tipoTab;
    // For the document types only these codes are required; others may be present.
    for (const char* codice : {"TD01", "TD04", "TD05", "TD07", "TD16", "TD28"})
        EXPECT_FALSE(ditta().valore(QStringLiteral("SELECT Descrizione FROM Decodifiche WHERE TipoTab = 'FETipDoc' AND Codice = '%1'")
                                        .arg(QString::fromLatin1(codice)))
                         .toString()
                         .isEmpty())
            << codice;
    EXPECT_EQ(ditta().valore(QStringLiteral("SELECT COUNT(*) FROM Decodifiche WHERE TipoTab = 'FE770' AND Codice = 'A'")).toInt(), 1);
}

TEST_F(Demo, TabelleDaCreareVuoteEUnaRigaDiImpostazioni)
{
    // These must be empty even with the demo data, but they must exist: on a missing table the
    // query gives an invalid value, which toInt() also turns into 0.
    for (const char* tabella : {"FatXmlTest", "FatXmlDett", "MovPnTesFatt", "MovPnTes", "Scadenze", "LockGest", "PdcProg",
                                "FatTest", "FatTestFE", "DocDaElab"})
        EXPECT_EQ(ditta().valore(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(tabella))).toInt(), 0) << tabella;
    // The transmission progressive is updated without a condition: one row.
    EXPECT_EQ(ditta().valore(QStringLiteral("SELECT COUNT(*) FROM TabFatt")).toInt(), 1);
}
