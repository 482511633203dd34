/*
 * Checks the functions that compose IBANs and find banks, replace VAT codes, build document keys,
 * split names, pick a company's folder and apply the cash VAT rule. The database tests write their
 * rows with esegui, call the function and compare its result and output arguments. LeggiBanca,
 * IvaSostitutiva and IvaPerCassaDoc are handed no connection: they depend on the shared
 * ConnessioneDitta::IdDb() that AziendaProva::SetUp fills. The failure cases point that id at a
 * database that does not exist and, where an error box is expected, queue its answer before the
 * call. The Iban and Denominazione tests need no database.
 */
#include "AziendaProva.h"

#include "common/BancheIban.h"
#include "common/ChiaveDocCartelle.h"
#include "common/IvaPerCassa.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>

using namespace BancheIban;

TEST(Iban, ComponiIban)
{
    // 27 characters: IT60 (4), X (1), 05428 (5), 11101 (5) and the 12-digit account.
    const QString it = QStringLiteral("IT60X0542811101000000123456");
    EXPECT_EQ(ComponiIban(QStringLiteral("IT60"), QStringLiteral("X"), QStringLiteral("05428"), QStringLiteral("11101"),
                          QStringLiteral("000000123456")),
              it);
    // Blanks are dropped inside a part as well as at its ends, before the length counts.
    EXPECT_EQ(ComponiIban(QStringLiteral(" IT 60"), QStringLiteral("X "), QStringLiteral("054 28"), QStringLiteral("11101"),
                          QStringLiteral("000000123456 ")),
              it);
    // A lower-case country code does not escape the 27-character rule: an 11-digit account gives
    // an empty result.
    EXPECT_EQ(ComponiIban(QStringLiteral("it60"), QStringLiteral("X"), QStringLiteral("05428"), QStringLiteral("11101"),
                          QStringLiteral("00000012345")),
              "");  // 26 characters
    EXPECT_EQ(ComponiIban(QStringLiteral("IT60"), QStringLiteral("X"), QStringLiteral("05428"), QStringLiteral("11101"),
                          QStringLiteral("0000001234567")),
              "");  // 28 characters
    // The Italian length is not asked of other countries: 4 + 4 + 4 + 10 = 22 characters pass,
    // with no Cin.
    EXPECT_EQ(ComponiIban(QStringLiteral("DE89"), QString(), QStringLiteral("3704"), QStringLiteral("0044"),
                          QStringLiteral("0532013000")),
              "DE89370400440532013000");
    // Without the country and check digits there is no IBAN, however complete the other parts are.
    EXPECT_EQ(ComponiIban(QStringLiteral("  "), QStringLiteral("X"), QStringLiteral("05428"), QStringLiteral("11101"),
                          QStringLiteral("000000123456")),
              "");
}

namespace {

// Both banks share Abi and Cab and differ only in check digits and account, so a lookup by branch
// alone cannot tell them apart.
class Banche : public AziendaProva {
protected:
    void SetUp() override
    {
        // The base must run first: it opens the database that esegui writes to.
        AziendaProva::SetUp();
        esegui(QStringLiteral("INSERT INTO Banche (Banca, Abi, Cab, CodContrIban, Cin, CCorrente) VALUES "
                              "('BPER1', '05428', '11101', 'IT60', 'X', '000000123456'), "
                              "('BPER2', '05428', '11101', 'IT61', 'X', '000000999999')"));
    }
    // Output argument of LeggiBanca. It keeps its value from one call to the next within a test,
    // so each check also shows whether the call rewrote it.
    QString conto;
};

} // namespace

TEST_F(Banche, LeggiBanca)
{
    // By IBAN: the bank whose composed IBAN matches, the account from the IBAN.
    EXPECT_EQ(LeggiBanca(QStringLiteral("it61x0542811101000000999999"), {}, {}, conto, 0), "BPER2");
    // The last twelve characters of the IBAN. The lower-case input still matched BPER2's composed
    // IBAN.
    EXPECT_EQ(conto, "000000999999");
    // No bank has this IBAN at that branch: none, not the last one read.
    EXPECT_EQ(LeggiBanca(QStringLiteral("IT99X0542811101000000555555"), {}, {}, conto, 0), "");
    // The account is taken from the IBAN even when no bank is found, so a filled conto does not
    // mean a match.
    EXPECT_EQ(conto, "000000555555");
    // Empty IBAN with both codes: the first bank and its account.
    EXPECT_EQ(LeggiBanca(QString(), QStringLiteral("05428"), QStringLiteral("11101"), conto, 0), "BPER1");
    // Here the account comes from the bank's CCorrente, replacing the 555555 left by the call
    // before.
    EXPECT_EQ(conto, "000000123456");
    // One code alone is ignored: with an empty IBAN nothing is looked up.
    EXPECT_EQ(LeggiBanca(QString(), QStringLiteral("05428"), QString(), conto, 0), "");
    // The account is emptied, not left at the first bank's value.
    EXPECT_EQ(conto, "");
    // No branch row.
    EXPECT_EQ(LeggiBanca(QStringLiteral("IT60X0306911101000000123456"), {}, {}, conto, 0), "");
    EXPECT_EQ(conto, "000000123456");
    // A quote in the input is data, never SQL.
    EXPECT_EQ(LeggiBanca(QString(), QStringLiteral("0' OR '1'='1"), QStringLiteral("x"), conto, 0), "");
}

// The last argument decides what a failed read does: with 0 the ErroreVb reaches the caller, with
// -1 an error box is shown and ErroreLettura is returned.
TEST_F(Banche, LeggiBancaTrapsErrors)
{
    // Only the shared id changes. TearDown closes the database through the fixture's own idDb, so
    // the real one is still closed.
    ConnessioneDitta::IdDb() = QStringLiteral("99");  // no such database
    EXPECT_THROW(LeggiBanca(QString(), QStringLiteral("05428"), QStringLiteral("11101"),
                            conto, 0),
                 vb::ErroreVb);
    testkit::RisposteModali risposte;
    QString testo;
    risposte.form(rispondi(&testo, 1));
    // ErroreLettura keeps a failed read distinct from the empty string that means no bank was
    // found.
    EXPECT_EQ(LeggiBanca(QString(), QStringLiteral("05428"), QStringLiteral("11101"),
                         conto, -1),
              ErroreLettura);
    EXPECT_TRUE(testo.startsWith(QStringLiteral("Errore(3420): "))) << testo.toStdString();
}

TEST_F(AziendaProva, IvaSostitutiva)
{
    // The rows cover each outcome: 22 has a blank substitute, 22S and 10S have one that exists,
    // with TipoIva 1 and 2, and 05S names one that has no row.
    esegui(QStringLiteral("INSERT INTO TabIva (Iva, TipoIva, CodSostScorp) VALUES "
                          "('22', '1', ''), ('22S', '1', 'X22'), ('10S', '1', '10N'), ('10N', '2', NULL), "
                          "('X22', '1', NULL), ('05S', '1', 'MANCA')"));
    std::int16_t flag = 0;
    EXPECT_EQ(IvaSostitutiva(QStringLiteral("22S"), flag), "X22");
    // 22S and 10S both have TipoIva 1, so the different flags come from the substitute's row: -1
    // for X22 (type 1), 0 for 10N (type 2).
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(IvaSostitutiva(QStringLiteral("10S"), flag), "10N");
    EXPECT_EQ(flag, 0);
    // With no usable substitute the code comes back unchanged and the flag is -1. It is set to 0
    // before each call so that a call that left it alone would fail.
    for (const char* codice : {"22", "NOROW", "05S"}) {
        flag = 0;
        EXPECT_EQ(IvaSostitutiva(QLatin1String(codice), flag), QLatin1String(codice));
        EXPECT_EQ(flag, -1);
    }
    flag = 0;
    ConnessioneDitta::IdDb() = QStringLiteral("99");
    testkit::RisposteModali risposte;
    risposte.form(rispondi(nullptr, 1));
    // A failed read does not throw here: after the box is answered the caller gets its own code
    // back and the flag -1, as if there were no substitute.
    EXPECT_EQ(IvaSostitutiva(QStringLiteral("22S"), flag), "22S");
    EXPECT_EQ(flag, -1);
}

namespace {

class ChiaveDoc : public AziendaProva {
protected:
    // Stores one document and returns the key built from it. Anno is fixed at 2024 whatever
    // dataDoc says, so the year in an expected key can be traced to DataDoc.
    QString chiave(const char* dataDoc, const char* preDoc, const char* contoCli, int numDoc, const char* segno)
    {
        // A test calls this several times with the same Anno and NumRif; clearing both tables
        // leaves the join with exactly one row.
        esegui(QStringLiteral("DELETE FROM FatTest"));
        esegui(QStringLiteral("DELETE FROM FattDocumenti"));
        esegui(QStringLiteral("INSERT INTO FattDocumenti (FattDocumento, Segno) VALUES ('FT', '%1')").arg(QLatin1String(segno)));
        esegui(QStringLiteral("INSERT INTO FatTest (Anno, NumRif, FattDocumento, DataDoc, NumDoc, PreDoc, ContoCli) "
                              "VALUES (2024, 1, 'FT', '%1', %2, '%3', '%4')")
                   .arg(QLatin1String(dataDoc))
                   .arg(numDoc)
                   .arg(QString::fromUtf8(preDoc), QLatin1String(contoCli)));
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(connessione, idDb, QString(),
                                           QStringLiteral("SELECT * FROM FatTest INNER JOIN FattDocumenti "
                                                          "ON FatTest.FattDocumento = FattDocumenti.FattDocumento"),
                                           false, db::AccessoDati::Snapshot);
        // The key is read from the recordset's current row, so it must be taken before the
        // recordset is closed.
        const QString k = ChiaveDocCartelle::ChiaveDocAttivo(ad, h);
        ad.ChiudiRecordset(h);
        return k;
    }
};

} // namespace

TEST_F(ChiaveDoc, ChiaveDocAttivo)
{
    menu.ImpostaParametro(QStringLiteral("Ditta.PartIva"), QStringLiteral("01234567890"));
    // ZubPc, then 01234567890 (the VAT number), 24 (the year of DataDoc) and 00042 (the number
    // padded to five digits).
    EXPECT_EQ(chiave("2024-05-10", "", "", 42, "+"), "ZubPc012345678902400042");
    EXPECT_EQ(chiave("2024-05-10", "", "", 42, "-"), "ZubPc012345678902400042");
    menu.ImpostaParametro(QStringLiteral("Ditta.NumNCSepar"), QStringLiteral("s"));
    // Once the parameter is set, a document with sign - gets NV after the year; one with + keeps
    // the plain key.
    EXPECT_EQ(chiave("2024-05-10", "", "", 42, "-"), "ZubPc0123456789024NV00042");
    EXPECT_EQ(chiave("2024-05-10", "", "", 42, "+"), "ZubPc012345678902400042");
    // Prefix and customer account are put in capitals: 23, NV, §, C0012, 00007.
    EXPECT_EQ(chiave("2023-01-02", "§", "c0012", 7, "-"), QString::fromUtf8("ZubPc0123456789023NV§C001200007"));
    // Five digits are a minimum: 123456 is written whole. The account c0012 is not part of this
    // key.
    EXPECT_EQ(chiave("2023-01-02", "ab", "c0012", 123456, "+"), "ZubPc0123456789023AB123456");
}

TEST(Denominazione, DividiDenominazione)
{
    QString intera, p1, p2;
    // A name within the full length of 60 is returned whole and the two parts stay empty.
    ChiaveDocCartelle::DividiDenominazione(QStringLiteral("ROSSI SRL"), intera, p1, p2, 60, 40);
    EXPECT_EQ(intera, "ROSSI SRL");
    EXPECT_EQ(p1, "");
    EXPECT_EQ(p2, "");

    // A blank at position 35 of a 60-character name.
    const QString nome = QString(34, QLatin1Char('A')) + QLatin1Char(' ') + QString(25, QLatin1Char('B'));
    ChiaveDocCartelle::DividiDenominazione(nome, intera, p1, p2, 50, 40);
    // The parts are cut from the whole name, not from this 50-character one, which keeps only 15
    // of the 25 Bs. The blank at the cut goes in neither part.
    EXPECT_EQ(intera, nome.left(50));
    EXPECT_EQ(p1, QString(34, QLatin1Char('A')));
    EXPECT_EQ(p2, QString(25, QLatin1Char('B')));

    // No blank or point in the first 40 characters: a hard cut.
    const QString lungo = QString(45, QLatin1Char('C')) + QLatin1Char(' ') + QString(30, QLatin1Char('D'));
    ChiaveDocCartelle::DividiDenominazione(lungo, intera, p1, p2, 50, 40);
    EXPECT_EQ(p1, lungo.left(40));
    // The remaining 36 characters: 5 Cs, the blank and 30 Ds.
    EXPECT_EQ(p2, lungo.mid(40, 40));

    // A point counts as a cut; a rest too long falls back to the hard cut.
    ChiaveDocCartelle::DividiDenominazione(QStringLiteral("ALFA S.P.A. COSTRUZIONI"), intera, p1, p2, 10, 12);
    // Both parts have 11 characters, within the limit of 12. Cutting at the first blank would
    // leave 18 for the second.
    EXPECT_EQ(p1, "ALFA S.P.A.");
    EXPECT_EQ(p2, "COSTRUZIONI");
    ChiaveDocCartelle::DividiDenominazione(QStringLiteral("AB CDEFGHIJKLMNOP"), intera, p1, p2, 5, 6);
    // The blank would leave 14 characters for a second part of at most 6, so the cut falls at 6
    // and again at 12; LMNOP is lost.
    EXPECT_EQ(p1, "AB CDE");
    EXPECT_EQ(p2, "FGHIJK");
}

TEST_F(AziendaProva, CartellaAzienda)
{
    const QString base = cartella.percorso() + QStringLiteral("/fe");
    QDir().mkpath(base + QStringLiteral("/Ditta001"));
    // Ditta001 already exists, but with no DirPerAzie option the base folder is returned as it is.
    EXPECT_EQ(ChiaveDocCartelle::CartellaAzienda(base, QStringLiteral("DirFe")), base);

    menu.ImpostaParametro(QStringLiteral("codiceazie"), QStringLiteral("001"));
    menu.ImpostaParametro(QStringLiteral("idazienda"), QStringLiteral("7"));
    // A name between § signs is replaced by that menu parameter: Ditta§codiceazie§ becomes
    // Ditta001.
    menu.ImpostaParametroPersonale(QStringLiteral("DirPerAzie"), QStringLiteral("Tutte"),
                                   QString::fromUtf8("Ditta§codiceazie§"));
    EXPECT_EQ(ChiaveDocCartelle::CartellaAzienda(base, QStringLiteral("DirFe")), base + QStringLiteral("/Ditta001"));
    EXPECT_EQ(ChiaveDocCartelle::CartellaAzienda(base + QLatin1Char('/'), QStringLiteral("DirFe")),
              base + QStringLiteral("/Ditta001"));

    // The key's own option wins over "Tutte"; a folder that does not exist leaves F.
    menu.ImpostaParametroPersonale(QStringLiteral("DirPerAzie"), QStringLiteral("DirFe"),
                                   QString::fromUtf8("Az§IdAzienda§"));
    // Az7 is not there yet. The result is the base folder, not the Ditta001 that "Tutte" would
    // give.
    EXPECT_EQ(ChiaveDocCartelle::CartellaAzienda(base, QStringLiteral("DirFe")), base);
    QDir().mkpath(base + QStringLiteral("/Az7"));
    // The case of the names does not matter: dirfe finds the option of DirFe, and §IdAzienda§ the
    // parameter idazienda.
    EXPECT_EQ(ChiaveDocCartelle::CartellaAzienda(base, QStringLiteral("dirfe")), base + QStringLiteral("/Az7"));
}

namespace {

class Cassa : public AziendaProva {
protected:
    // Asks the rule for an invoice, passing only the arguments these tests vary. The parameters da
    // and a hide the members of the same names, so a call must pass the period itself. data must
    // be a valid date, because the parsed value is dereferenced directly.
    QString fattura(const QString& escl, const QString& piva, const QString& rev, const char* data, const QString& da,
                    const QString& a)
    {
        return IvaPerCassa::IvaPerCassaDoc(escl, piva, {}, rev, {}, {}, {}, {},
                                           *vb::Date::parse(QLatin1String(data)), da, a, 0, 0, {}, {}, {}, vb::Date(),
                                           {}, {});
    }
    // Asks the rule for a note, marked by -1 where fattura passes 0. The account 04-01-000123,
    // prefix A, number 15 and dataRif identify the invoice it refers to.
    QString nota(const char* data, const QString& da, const QString& a, const char* dataRif, const QString& procDa,
                 const QString& procA)
    {
        return IvaPerCassa::IvaPerCassaDoc({}, QStringLiteral("0123"), {}, {}, {}, {}, {}, {},
                                           *vb::Date::parse(QLatin1String(data)), da, a, -1, 0,
                                           QStringLiteral("04-01-000123"), QStringLiteral("A"), QStringLiteral("15"),
                                           *vb::Date::parse(QLatin1String(dataRif)), procDa, procA);
    }
    // Registers the invoice that nota refers to, with marca as its IvaPerCassa. The account,
    // prefix, number and date 2024-02-10 must agree with nota's arguments, or the registration is
    // not found.
    void registrazione(const char* marca)
    {
        esegui(QStringLiteral("INSERT INTO MovPnTes (Anno, NumReg, PreDoc, NumDoc, DataDoc, IvaPerCassa) "
                              "VALUES (2024, 1, 'A', '15', '2024-02-10', '%1')").arg(QLatin1String(marca)));
        esegui(QStringLiteral("INSERT INTO MovPnDett (Anno, NumReg, RigReg, GruppoPartita, MastroPartita, ContoPartita) "
                              "VALUES (2024, 1, 1, '04', '01', '000123')"));
    }
    const QString da = QStringLiteral("01/03/2024");
    const QString a = QStringLiteral("31/12/2024");
    const QString p = QStringLiteral("0123");
};

} // namespace

TEST_F(Cassa, Fatture)
{
    // Both ends of the period belong to it: 01/03 and 31/12 give S, the days just outside, 29/02
    // and 01/01, give N.
    EXPECT_EQ(fattura({}, p, {}, "01/03/2024", da, a), "S");
    EXPECT_EQ(fattura({}, p, {}, "31/12/2024", da, a), "S");
    EXPECT_EQ(fattura({}, p, {}, "01/01/2025", da, a), "N");
    EXPECT_EQ(fattura({}, p, {}, "29/02/2024", da, a), "N");
    EXPECT_EQ(fattura({}, p, {}, "01/01/2030", da, QString()), "S");  // open period
    EXPECT_EQ(fattura({}, p, {}, "01/03/2024", QString(), a), "N");  // no regime
    EXPECT_EQ(fattura(QStringLiteral("s"), p, {}, "01/03/2024", da, a), "N");
    EXPECT_EQ(fattura({}, QString(), {}, "01/03/2024", da, a), "N");
    EXPECT_EQ(fattura({}, p, QStringLiteral("m"), "01/03/2024", da, a), "N");
    EXPECT_EQ(fattura({}, p, QStringLiteral("N"), "01/03/2024", da, a), "S");
}

TEST_F(Cassa, Note)
{
    // On the first day of the period: outside for a note when the period has an end.
    EXPECT_EQ(nota("01/03/2024", da, a, "10/02/2024", {}, {}), "N");
    // Without an end it is judged further: no registration, so the invoice rule.
    EXPECT_EQ(nota("01/03/2024", da, QString(), "10/02/2024", {}, {}), "S");
    // The referenced registration decides, even without a period start.
    registrazione("N");
    // The note's date lies inside the period, where the invoice rule would give S, so the N comes
    // from the registration's mark.
    EXPECT_EQ(nota("20/03/2024", da, a, "10/02/2024", {}, {}), "N");
    esegui(QStringLiteral("UPDATE MovPnTes SET IvaPerCassa = 'S'"));
    EXPECT_EQ(nota("20/03/2024", QString(), QString(), "10/02/2024", {}, {}), "S");

    // A year or more after the referenced invoice: only within an insolvency procedure.
    EXPECT_EQ(nota("10/02/2025", QString(), QString(), "10/02/2024", {}, {}), "N");
    // The registration is still marked S, so the N comes from the dates: the note falls exactly
    // one year after the invoice, and the procedure starts a day after the note.
    EXPECT_EQ(nota("10/02/2025", QString(), QString(), "10/02/2024", QStringLiteral("11/02/2025"), {}), "N");
    // The procedure had ended on 01/02/2025, nine days before the note.
    EXPECT_EQ(nota("10/02/2025", QString(), QString(), "10/02/2024", QStringLiteral("01/01/2025"),
                   QStringLiteral("01/02/2025")),
              "N");
    // A procedure with no end date counts as still open.
    EXPECT_EQ(nota("10/02/2025", QString(), QString(), "10/02/2024", QStringLiteral("01/01/2025"), {}), "S");
    EXPECT_EQ(nota("10/02/2025", QString(), QString(), "10/02/2024", QStringLiteral("01/01/2025"),
                   QStringLiteral("31/12/2025")),
              "S");

    // A failure after the supplier checks: the error box, and "N".
    ConnessioneDitta::IdDb() = QStringLiteral("99");
    testkit::RisposteModali risposte;
    QString testo;
    risposte.form(rispondi(&testo, 1));
    // The same arguments gave S above while the database could be read, so this N is the result of
    // the failure.
    EXPECT_EQ(nota("20/03/2024", QString(), QString(), "10/02/2024", {}, {}), "N");
    EXPECT_TRUE(testo.startsWith(QStringLiteral("Errore(3420): ")));
}
