/*
 * Checks how an imported invoice finds, asks for or creates its supplier account in PianoConti.
 * The first tests write header columns into a pending FatXmlTest row, call
 * FornitoreXml::CercaFornitoreXml directly, and then read the outcome from the row, the load
 * context and the chart of accounts. The later tests run whole loads through
 * AmbienteProva::carica, where the search comes first, the choice dialog is answered with no
 * transaction open, and the search runs again with that answer. Dialogs are answered by handlers
 * registered on testkit::RisposteModali before the call that opens them. The expected codes depend
 * on the opening dates, VAT numbers and tax codes that each test inserts, so changing one of these
 * can change which account wins.
 */
#include "import/supporto/AmbienteProva.h"

#include "import/FornitoreXml.h"
#include "import/TabelleFatXml.h"
#include "import/frmSelezEle.h"
#include "platform/xml/XmlDocument.h"
#include "platform/db/public/Transazione.h"
#include "shell/ImpostazioniAvvio.h"
#include "support/FileConNocase.h"
#include "support/FormsKit.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

using provaimport::AmbienteProva;

// Readable texts in the failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Colonne = std::vector<std::pair<const char*, QString>>;

// A header row pending on FatXmlTest, as the load holds it when it calls the match, and the
// work date of the run.
class Fornitore : public ::testing::Test {
protected:
    // Order matters here: the parameters and the country exist before the search runs, and the new
    // header row is opened last and left unsaved. Tests then fill that row with testata() and call
    // cerca().
    void SetUp() override
    {
        // The work date belongs to the whole program, not to the fixture, so the old value is kept
        // and TearDown puts it back; otherwise 20 May 2024 would leak into the tests that run
        // afterwards.
        dataLavoroPrima_ = ImpostazioniAvvio::Programma().gtDataLavoro;
        ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2024, 5, 20);
        // These two parameters come back in CreazioneSocieta as the new account's Moneta "Euro"
        // and PercRitAcc 20.
        amb.menu.ImpostaParametro(QStringLiteral("Ditta.Moneta"), QStringLiteral("Euro"));
        amb.menu.ImpostaParametro(QStringLiteral("Ditta.PercRitAccFor"), QStringLiteral("20"));
        amb.esegui(QStringLiteral("Insert into Stati (Iso, Stato) values ('IT', 'ITALIA')"));
        // ApriRecordset returns a string that names the recordset. It is kept in ctx.RsTest
        // because later reads, writes and the final close pass it back to the same ctx.AccessoXml
        // that opened it.
        ctx.RsTest = ctx.AccessoXml.ApriRecordset(amb.connessione, amb.idDb, QString(),
                                                  TabelleFatXml::SelezioneVuota(TabelleFatXml::Tabella::Test));
        ctx.AccessoXml.NuovoRecord(ctx.RsTest);
    }

    // Closes the recordset with the header row still pending. A test that has already closed it
    // must clear ctx.RsTest first, as RigaEsistenteModificataESalvata does.
    void TearDown() override
    {
        ctx.AccessoXml.ChiudiRecordset(ctx.RsTest);
        ImpostazioniAvvio::Programma().gtDataLavoro = dataLavoroPrima_;
    }

    // Writes into the pending row only, so a test sees the values through the recordset and not
    // with a query on FatXmlTest. Calling it twice adds to the same row, since no new record is
    // started.
    void testata(const Colonne& colonne)
    {
        for (const auto& [nome, valore] : colonne)
            ctx.AccessoXml.ScriviCampo(ctx.RsTest, QString::fromLatin1(nome), valore);
    }

    // A null codFisc becomes SQL NULL while an empty one becomes '', and the matching tests need
    // both. A null partIva is different: it is inserted between quotes and so becomes ''. The
    // account always goes to 40-01 with Tipo '2', which is what fornitori() counts.
    void conto(const QString& codice, const QString& partIva, const QString& codFisc, const QString& dataAp,
               const QString& descrizione = QStringLiteral("Fornitore"))
    {
        amb.esegui(QStringLiteral("Insert into PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, CodFisc, DataAp, "
                                  "Descrizione) values ('40', '01', '%1', '2', '%2', %3, '%4', '%5')")
                       .arg(codice, partIva, codFisc.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + codFisc + QLatin1Char('\''),
                            dataAp, descrizione));
    }

    // The final false goes with a header row that is new and still pending. The tests that work on
    // a row already in its table pass true and then find the account saved there.
    void cerca(bool crea)
    {
        FornitoreXml::CercaFornitoreXml(ctx, crea, QStringLiteral("40"), QStringLiteral("01"), ctx.AccessoXml,
                                        ctx.RsTest, false);
    }

    // Joins the three codes with hyphens, so a row without a supplier reads "--" and a matched one
    // reads like "40-01-0007". One comparison therefore covers the three columns, and a
    // half-written supplier fails it.
    QString testataFor()
    {
        auto c = [&](const char* n) { return ctx.AccessoXml.LeggiCampo(ctx.RsTest, QString::fromLatin1(n)).toString(); };
        return c("GruppoFor") + QLatin1Char('-') + c("MastroFor") + QLatin1Char('-') + c("ContoFor");
    }

    // Same format as testataFor(), but taken from the load context, so a test can check that the
    // row and the context hold the same account.
    QString contoFor() const { return ctx.GruppoFor + QLatin1Char('-') + ctx.MastroFor + QLatin1Char('-') + ctx.ContoFor; }

    // Returns the Variant and not a text, because some tests must tell a Null column from an empty
    // one with IsNull().
    vb::Variant colonnaConto(const QString& codice, const QString& colonna)
    {
        return amb.valore(QStringLiteral("Select ") + colonna
                          + QStringLiteral(" as v from PianoConti Where Gruppo = '40' And Mastro = '01' And Conto = '")
                          + codice + QLatin1Char('\''));
    }

    // Taken after a search to show whether an account was created: the count grows by one on
    // creation and stays put otherwise.
    long fornitori() { return amb.conta(QStringLiteral("PianoConti"), QStringLiteral("Tipo = '2'")); }

    AmbienteProva amb;
    // A reference into amb, so it must stay declared after it: members are built in declaration
    // order, and amb.contesto has to exist when the reference is used.
    ContestoCaricamento& ctx = amb.contesto;

private:
    vb::Date dataLavoroPrima_;
};

// ---- which account is taken ----

TEST_F(Fornitore, SenzaContoNeCreazioneNienteCambia)
{
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")}});
    // A value left from before the search. It must still be "prima" afterwards, which shows that a
    // search without a result does not wipe the supplier values of the context.
    ctx.BancaFor = QStringLiteral("prima");
    cerca(false);
    EXPECT_EQ(testataFor(), QStringLiteral("--"));
    EXPECT_TRUE(ctx.ContoFor.isEmpty());
    EXPECT_EQ(ctx.BancaFor, QStringLiteral("prima"));
    EXPECT_EQ(fornitori(), 0);
    EXPECT_TRUE(amb.erroriMostrati.isEmpty());
}

TEST_F(Fornitore, ContoUnicoValoriDelFornitoreNelContesto)
{
    // The account will point to payment BB30, whose type BB carries MP05 and ABON, and to VAT code
    // 10, whose row carries 10 percent and N3. The search has to follow both chains to fill
    // FETipPagFor, PagTipoFor, AFETipPagFor, AliquotaFor and FENaturaFor.
    amb.esegui(QStringLiteral("Insert into PagTipi (PagTipo, FETipPag, AFETipPag) values ('BB', 'MP05', 'ABON')"));
    amb.esegui(QStringLiteral("Insert into Pagamenti (Pagamento, PagTipo) values ('BB30', 'BB')"));
    amb.esegui(QStringLiteral("Insert into TabIva (Iva, Aliquota, FENatura) values ('10', 10, 'N3')"));
    conto(QStringLiteral("0007"), QStringLiteral("01234567890"), QStringLiteral("RSSMRA80A01H501U"),
          QStringLiteral("2020-01-01"));
    // No Where clause is needed, because the account 0007 inserted just above is the sole row of
    // the chart.
    amb.esegui(QStringLiteral("Update PianoConti set Banca = 'B1', Pagamento = 'BB30', GruppoContr = '60', "
                              "MastroContr = '01', ContoContr = '0001', FEContoPrior = 'S', Iva = '10'"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_CodiceFiscale", QStringLiteral("RSSMRA80A01H501U")}});
    // Set to a value other than 0 so that the 0 expected at the end proves the search resets it.
    ctx.PagTipoConcorde = 1;
    cerca(true);
    EXPECT_EQ(testataFor(), QStringLiteral("40-01-0007"));
    EXPECT_EQ(contoFor(), QStringLiteral("40-01-0007"));
    EXPECT_EQ(ctx.BancaFor, QStringLiteral("B1"));
    EXPECT_EQ(ctx.PagamentoFor, QStringLiteral("BB30"));
    EXPECT_EQ(ctx.FETipPagFor, QStringLiteral("MP05"));
    EXPECT_EQ(ctx.PagTipoFor, QStringLiteral("BB"));
    EXPECT_EQ(ctx.AFETipPagFor, QStringLiteral("ABON"));
    // The three parts are joined without separators: "60" + "01" + "0001" gives "60010001".
    EXPECT_EQ(ctx.GruppoContrFor + ctx.MastroContrFor + ctx.ContoContrFor, QStringLiteral("60010001"));
    EXPECT_EQ(ctx.ContoPriorFor, QStringLiteral("S"));
    EXPECT_EQ(ctx.IvaFor, QStringLiteral("10"));
    EXPECT_EQ(ctx.FENaturaFor, QStringLiteral("N3"));
    EXPECT_EQ(ctx.AliquotaFor, vb::Currency(10));
    EXPECT_EQ(ctx.PagTipoConcorde, 0);
    EXPECT_EQ(fornitori(), 1);
}

// One account of the VAT number: its tax code against the document's, without regard to case.
struct CasoCodiceFiscale {
    const char* delConto;     // nullptr: Null
    const char* delDocumento;
    bool preso;
};

// Runs the cases on the Fornitore fixture, so every case starts with its own environment and
// pending row, and an account of one case cannot match in another.
class CodiceFiscaleUnico : public Fornitore, public ::testing::WithParamInterface<CasoCodiceFiscale> {};

TEST_P(CodiceFiscaleUnico, PresoSeStessoCodiceOVuoto)
{
    const CasoCodiceFiscale c = GetParam();
    // The nullptr case passes a null QString, which conto() stores as SQL NULL, while "" passes an
    // empty non-null string, stored as ''. Both must count as an account without a tax code.
    conto(QStringLiteral("0001"), QStringLiteral("01234567890"),
          c.delConto ? QString::fromLatin1(c.delConto) : QString(), QStringLiteral("2020-01-01"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_CodiceFiscale", QString::fromLatin1(c.delDocumento)}});
    cerca(false);
    EXPECT_EQ(testataFor(), c.preso ? QStringLiteral("40-01-0001") : QStringLiteral("--"));
}

// The one refused pair is the last, where both codes are filled in and differ beyond letter case.
// A code absent on either side does not rule the account out.
INSTANTIATE_TEST_SUITE_P(
    Casi, CodiceFiscaleUnico,
    ::testing::Values(CasoCodiceFiscale{"RSSMRA80A01H501U", "rssmra80a01h501u", true},
                      CasoCodiceFiscale{"rssmra80a01h501u", "RSSMRA80A01H501U", true},
                      CasoCodiceFiscale{nullptr, "RSSMRA80A01H501U", true},
                      CasoCodiceFiscale{"", "RSSMRA80A01H501U", true},
                      CasoCodiceFiscale{"RSSMRA80A01H501U", "", true},
                      CasoCodiceFiscale{"RSSMRA80A01H501U", "VRDLGU70B02F205X", false}));

TEST_F(Fornitore, CodiceFiscaleDiversoConCreazionePrendeIlNuovoConto)
{
    // The other account opened after the work date: the new one is taken all the same.
    conto(QStringLiteral("0001"), QStringLiteral("01234567890"), QStringLiteral("VRDLGU70B02F205X"),
          QStringLiteral("2030-01-01"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_CodiceFiscale", QStringLiteral("RSSMRA80A01H501U")},
             {"CP_DA_Anagrafica_Denominazione", QStringLiteral("Seconda Sede Srl")}});
    cerca(true);
    // The highest code in 40-01 is 0001, so the new account gets 0002. The existing account shares
    // the VAT number but has another tax code, so it is not reused even though it is the single
    // one.
    EXPECT_EQ(testataFor(), QStringLiteral("40-01-0002"));
    EXPECT_EQ(colonnaConto(QStringLiteral("0002"), QStringLiteral("Descrizione")).toString(),
              QStringLiteral("Seconda Sede Srl"));
    EXPECT_EQ(fornitori(), 2);
}

TEST_F(Fornitore, TreContiQuelloColCodiceFiscaleSenzaDialogo)
{
    // The matching account 0002 has the oldest opening date of the three, 2019 against 2020 and
    // 2021. The result therefore comes from the tax code, not from the newest-first order used by
    // the choice dialog. The header writes the code in small letters on purpose.
    conto(QStringLiteral("0001"), QStringLiteral("01234567890"), QStringLiteral("AAAAAA00A00A000A"), QStringLiteral("2020-01-01"));
    conto(QStringLiteral("0002"), QStringLiteral("01234567890"), QStringLiteral("RSSMRA80A01H501U"), QStringLiteral("2019-01-01"));
    conto(QStringLiteral("0003"), QStringLiteral("01234567890"), QStringLiteral("BBBBBB00B00B000B"), QStringLiteral("2021-01-01"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_CodiceFiscale", QStringLiteral("rssmra80a01h501u")}});
    testkit::RisposteModali risposte;  // no dialog may open
    cerca(false);
    EXPECT_EQ(testataFor(), QStringLiteral("40-01-0002"));
}

TEST_F(Fornitore, NessunCandidatoSenzaCreazioneNessunFornitoreEMessaggio)
{
    conto(QStringLiteral("0001"), QStringLiteral("01234567890"), QStringLiteral("AAAAAA00A00A000A"), QStringLiteral("2020-01-01"));
    conto(QStringLiteral("0002"), QStringLiteral("01234567890"), QStringLiteral("BBBBBB00B00B000B"), QStringLiteral("2021-01-01"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_CodiceFiscale", QStringLiteral("RSSMRA80A01H501U")}});
    ctx.Messaggio.clear();
    testkit::RisposteModali risposte;
    cerca(false);
    EXPECT_EQ(testataFor(), QStringLiteral("--"));
    EXPECT_TRUE(ctx.ContoFor.isEmpty());
    // The reason goes to ctx.SenzaFornitore with the VAT number and the tax code filled in, while
    // ctx.Messaggio, cleared before the search, must stay empty. The load tests further down see
    // such reasons in the load's final message.
    EXPECT_EQ(ctx.SenzaFornitore, QStringLiteral("Fornitore non assegnato: più conti con partita IVA 01234567890 e "
                                                 "nessuno con codice fiscale RSSMRA80A01H501U"));
    EXPECT_EQ(ctx.Messaggio, QString());
}

TEST_F(Fornitore, NessunCandidatoConCreazioneNuovoConto)
{
    // Both accounts have the VAT number but a tax code different from the document's, so neither
    // is a candidate and there is nothing to choose between. With creation allowed the search goes
    // straight to a new account, 0003, after the highest code 0002.
    conto(QStringLiteral("0001"), QStringLiteral("01234567890"), QStringLiteral("AAAAAA00A00A000A"), QStringLiteral("2020-01-01"));
    conto(QStringLiteral("0002"), QStringLiteral("01234567890"), QStringLiteral("BBBBBB00B00B000B"), QStringLiteral("2021-01-01"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_CodiceFiscale", QStringLiteral("RSSMRA80A01H501U")},
             {"CP_DA_Anagrafica_Denominazione", QStringLiteral("Terza")}});
    cerca(true);
    EXPECT_EQ(testataFor(), QStringLiteral("40-01-0003"));
}

TEST_F(Fornitore, SenzaPartitaIvaNessunContoENessunaCreazione)
{
    // This account has '' as VAT number, and the header has none at all. The two must not be taken
    // as equal, and creation must not start either, so the count stays at 1 although crea is true.
    conto(QStringLiteral("0001"), QString(), QString(), QStringLiteral("2020-01-01"));
    testata({{"CP_DA_CodiceFiscale", QStringLiteral("RSSMRA80A01H501U")},
             {"CP_DA_Anagrafica_Denominazione", QStringLiteral("Privato")}});
    cerca(true);
    EXPECT_EQ(testataFor(), QStringLiteral("--"));
    EXPECT_EQ(fornitori(), 1);
}

// The load's question that could not read the accounts is told, in the load again, as a failed
// read: no supplier, no account created, and not "accounts changed".
TEST_F(Fornitore, UnaDomandaCheNonLeggeIContiLoDiceESenzaFornitore)
{
    conto(QStringLiteral("0001"), QStringLiteral("07654321098"), QString(), QStringLiteral("2019-01-01"));
    conto(QStringLiteral("0002"), QStringLiteral("07654321098"), QString(), QStringLiteral("2020-01-01"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("07654321098")}});
    // Carries the state between the steps of a load: the first search marks that a choice is
    // needed, ChiediSceltaFornitore records what came of the question, and the second search
    // decides from that. The same object must be passed to all three calls.
    FornitoreXml::SceltaFornitore scelta;
    const auto cercaNelCaricamento = [&] {
        FornitoreXml::CercaFornitoreXml(ctx, true, QStringLiteral("40"), QStringLiteral("01"), ctx.AccessoXml, ctx.RsTest,
                                        false, &scelta);
    };
    // With a SceltaFornitore passed in, two equal candidates do not open the dialog inside the
    // search; it sets daChiedere and leaves the question to the caller.
    cercaNelCaricamento();
    ASSERT_TRUE(scelta.daChiedere);

    // Asked on a company that cannot be read at that moment: nothing shows.
    AmbienteImport guasto = amb.ambiente;
    // Only the database id of the copy is wrong. The rest of the environment is copied with it,
    // including the error display, so the failure of the question lands in amb.erroriMostrati.
    guasto.idDb = QStringLiteral("id-inesistente");
    ContestoCaricamento altro(guasto);
    {
        testkit::RisposteModali nessunaDomanda;
        FornitoreXml::ChiediSceltaFornitore(altro, scelta);
    }
    ASSERT_EQ(amb.erroriMostrati.size(), 1);

    cercaNelCaricamento();
    EXPECT_EQ(testataFor(), QStringLiteral("--"));
    // Still the two accounts inserted above: a failed read must not be mistaken for "no account
    // found", which with creation allowed would add a third.
    EXPECT_EQ(fornitori(), 2);
    // Compared by its beginning, because the text after the error number is the detail of the
    // failure and is not fixed by this test.
    EXPECT_TRUE(ctx.SenzaFornitore.startsWith(QStringLiteral("Fornitore non assegnato: lettura dei conti con partita "
                                                             "IVA 07654321098 non riuscita, Errore(3420): ")))
        << ctx.SenzaFornitore.toStdString();
    // The reason has to stay on one line, since the load's report puts a line break in front of it
    // and a break inside would split it in two.
    EXPECT_FALSE(ctx.SenzaFornitore.contains(QStringLiteral("\r\n"))) << ctx.SenzaFornitore.toStdString();
}

// The load's question that found fewer than two accounts showed nothing; when the load again
// finds two or more, no account is taken and the reason says that no choice was shown, never that
// the accounts changed during a choice.
TEST_F(Fornitore, UnaDomandaNonMostrataLoDiceESenzaFornitore)
{
    conto(QStringLiteral("0001"), QStringLiteral("07654321098"), QString(), QStringLiteral("2019-01-01"));
    conto(QStringLiteral("0002"), QStringLiteral("07654321098"), QString(), QStringLiteral("2020-01-01"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("07654321098")}});
    FornitoreXml::SceltaFornitore scelta;
    const auto cercaNelCaricamento = [&] {
        FornitoreXml::CercaFornitoreXml(ctx, true, QStringLiteral("40"), QStringLiteral("01"), ctx.AccessoXml, ctx.RsTest,
                                        false, &scelta);
    };
    cercaNelCaricamento();
    ASSERT_TRUE(scelta.daChiedere);
    // One account is left, so when ChiediSceltaFornitore reads the accounts again there is nothing
    // to choose and no dialog opens.
    amb.esegui(QStringLiteral("Delete from PianoConti Where Conto = '0001'"));
    {
        testkit::RisposteModali nessunaDomanda;
        FornitoreXml::ChiediSceltaFornitore(ctx, scelta);
    }
    ASSERT_FALSE(scelta.mostrata);
    // Brings the number back to two, 0002 and 0003, so that the second search again meets several
    // candidates but has no answer to apply.
    conto(QStringLiteral("0003"), QStringLiteral("07654321098"), QString(), QStringLiteral("2021-01-01"));

    cercaNelCaricamento();
    EXPECT_EQ(testataFor(), QStringLiteral("--"));
    EXPECT_EQ(fornitori(), 2);
    EXPECT_EQ(ctx.SenzaFornitore, QStringLiteral("Fornitore non assegnato: i conti con partita IVA 07654321098 sono "
                                                 "cambiati durante il caricamento e la scelta del fornitore non è "
                                                 "stata mostrata"));
    EXPECT_TRUE(amb.erroriMostrati.isEmpty()) << amb.erroriMostrati.join(QLatin1Char('|')).toStdString();
}

// ---- the choice dialog ----

class Scelta : public Fornitore {
protected:
    // Two accounts with the same VAT number and a Null tax code: both fit the document, so the
    // search cannot decide and must ask. 0002 opened in 2022 and 0001 in 2019, which puts 0002 on
    // the first row.
    void SetUp() override
    {
        Fornitore::SetUp();
        conto(QStringLiteral("0001"), QStringLiteral("01234567890"), QString(), QStringLiteral("2019-01-01"),
              QStringLiteral("Vecchio"));
        conto(QStringLiteral("0002"), QStringLiteral("01234567890"), QString(), QStringLiteral("2022-01-01"),
              QStringLiteral("Nuovo"));
        testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
                 {"CP_DA_CodiceFiscale", QStringLiteral("RSSMRA80A01H501U")},
                 {"CP_DA_Anagrafica_Denominazione", QStringLiteral("Alfa Srl")}});
        // Number, date and document body feed the dialog's labels, by which the user recognises
        // the invoice. The date 2024-03-15 is shown as 15/03/2024.
        ctx.NumeroFattura = QStringLiteral("12/A");
        ctx.DataFattura = vb::Date(2024, 3, 15);
        documento = xml::XmlDocument::create();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with a document that did not parse.
        ASSERT_TRUE(documento.loadXML(QStringLiteral(
            "<FatturaElettronicaBody><DatiBeniServizi><DettaglioLinee><Descrizione>Viti M4</Descrizione>"
            "</DettaglioLinee></DatiBeniServizi></FatturaElettronicaBody>")));
        ctx.NodoBody = documento.documentElement();
    }

    // What the dialog showed, then the row `riga` selected and the dialog ended by `fine`.
    std::function<void(forms::Form&)> scegli(int riga, bool conSeleziona)
    {
        // The returned handler captures this and fills the members below while the dialog is open,
        // because the form's controls belong to the dialog. The cast is to a reference, so a form
        // of another kind throws instead of being read as the choice dialog.
        return [this, riga, conSeleziona](forms::Form& form) {
            auto& f = dynamic_cast<frmSelezEle&>(form);
            for (int i = 0; i < 3; ++i)
                descrizioni << f.labDescr(i).Caption();
            for (int i = 0; i < f.LisSelezione->ListCount(); ++i)
                righe << f.LisSelezione->List(i);
            // Read before the selection is changed by the next line; afterwards the index would
            // show the test's own row and not the one the dialog opened with.
            selezionataAllApertura = f.LisSelezione->ListIndex();
            f.LisSelezione->setListIndex(riga);
            if (conSeleziona)
                testkit::clic(*f.Ok);
            else
                f.Unload();
        };
    }

    // A member, not a local of SetUp, because ctx.NodoBody is a node of this document and is read
    // later, when the dialog builds its labels.
    xml::XmlDocument documento;
    QStringList descrizioni;
    QStringList righe;
    // Neither a row nor -1, the index of no selection, so a handler that never ran cannot be
    // confused with a dialog opened without a selection.
    int selezionataAllApertura = -2;
};

TEST_F(Scelta, MostraIContiDalPiuRecenteESelezionaIlSecondo)
{
    testkit::RisposteModali risposte;
    // Row 1 is the second one. The list is ordered by opening date from the newest, 0002 then
    // 0001, so this choice must give 40-01-0001, the older account.
    risposte.form(scegli(1, true));
    cerca(false);
    EXPECT_EQ(descrizioni, (QStringList{QStringLiteral("Fornitore: P.Iva: 01234567890 Cod.Fisc.: RSSMRA80A01H501U - Alfa Srl"),
                                        QStringLiteral("Fattura N. 12/A del 15/03/2024"),
                                        QStringLiteral("Primo articolo: Viti M4")}));
    EXPECT_EQ(righe, (QStringList{QStringLiteral("40-01-0002\tNuovo"), QStringLiteral("40-01-0001\tVecchio")}));
    EXPECT_EQ(selezionataAllApertura, 0);
    EXPECT_EQ(testataFor(), QStringLiteral("40-01-0001"));
    EXPECT_EQ(risposte.titoli(), QStringList{QStringLiteral("Selezione")});
}

// Closing the window or Esc declines: no supplier, whatever row is highlighted.
TEST_F(Scelta, ChiusuraDellaFinestraOEscRinunciano)
{
    // Both rounds use the same pending row. That works because a declined choice leaves its
    // supplier columns empty, so the second round starts like the first.
    for (const bool conEsc : {false, true}) {
        SCOPED_TRACE(conEsc ? "Esc" : "chiusura");
        testkit::RisposteModali risposte;
        risposte.form([conEsc](forms::Form& form) {
            auto& f = dynamic_cast<frmSelezEle&>(form);
            // Highlights the second row first, so that a dialog that took the highlighted row on
            // closing would give 40-01-0001 and fail the test.
            f.LisSelezione->setListIndex(1);
            if (conEsc)
                testkit::premi(*f.LisSelezione, forms::vbKeyEscape);
            else
                f.finestra()->close();  // the close box
        });
        cerca(false);
        EXPECT_EQ(risposte.titoli(), QStringList{QStringLiteral("Selezione")});
        EXPECT_EQ(testataFor(), QStringLiteral("--"));
        EXPECT_TRUE(ctx.ContoFor.isEmpty());
    }
}

// "Seleziona" with no row selected takes the first account offered, never the newer account
// whose tax code ruled it out.
TEST_F(Scelta, NessunaRigaSelezionataPrendeIlPrimoCandidato)
{
    // The newest of the three accounts, 2023 against 2022 and 2019, but with a tax code different
    // from the document's, so it is not offered. Falling back on the newest account of the VAT
    // number would give 0003; the first candidate offered is 0002.
    conto(QStringLiteral("0003"), QStringLiteral("01234567890"), QStringLiteral("BNCLRA70A41F205X"),
          QStringLiteral("2023-06-01"), QStringLiteral("Altro"));
    testkit::RisposteModali risposte;
    risposte.form([](forms::Form& form) {
        auto& f = dynamic_cast<frmSelezEle&>(form);
        f.LisSelezione->setListIndex(-1);
        testkit::clic(*f.Ok);
    });
    cerca(false);
    EXPECT_EQ(testataFor(), QStringLiteral("40-01-0002"));
}

TEST_F(Scelta, SenzaDettaglioLineeLaDescrizioneDellaSemplificataONiente)
{
    ASSERT_TRUE(documento.loadXML(QStringLiteral(
        "<FatturaElettronicaBody><DatiBeniServizi><Descrizione>Servizio semplice</Descrizione>"
        "</DatiBeniServizi></FatturaElettronicaBody>")));
    // The node must be taken again after loadXML, since the one set in SetUp belongs to the
    // previous content of the document.
    ctx.NodoBody = documento.documentElement();
    {
        testkit::RisposteModali risposte;
        risposte.form(scegli(0, true));
        cerca(false);
    }
    ASSERT_EQ(descrizioni.size(), 3);
    EXPECT_EQ(descrizioni.at(2), QStringLiteral("Primo articolo: Servizio semplice"));
    EXPECT_EQ(testataFor(), QStringLiteral("40-01-0002"));

    // The handler appends to the list, so without this the second dialog's labels would follow the
    // first three, and at(2) would read the old text again.
    descrizioni.clear();
    // An empty node stands for a load without a body. The label must keep its prefix with nothing
    // after it, and the choice must still work.
    ctx.NodoBody = xml::XmlNode();
    testkit::RisposteModali risposte;
    risposte.form(scegli(0, true));
    cerca(false);
    ASSERT_EQ(descrizioni.size(), 3);
    EXPECT_EQ(descrizioni.at(2), QStringLiteral("Primo articolo: "));
}

// ---- the posting's call: an existing header row ----

TEST_F(Fornitore, RigaEsistenteModificataESalvata)
{
    // Drops the fixture's pending row, because this test works on a header row already stored in
    // FatXmlTest and reached through its own AccessoDati.
    ctx.AccessoXml.ChiudiRecordset(ctx.RsTest);
    amb.esegui(QStringLiteral("Insert into FatXmlTest (XmlAnno, XmlNumRif, NomeFile, CP_DA_IdFiscaleIVA_IdCodice, "
                              "Stampato, Contabilizzato) values (2024, 5, 'a.xml', '01234567890', 'N', 'N')"));
    conto(QStringLiteral("0004"), QStringLiteral("01234567890"), QString(), QStringLiteral("2020-01-01"));
    db::AccessoDati accesso;
    const QString rs = accesso.ApriRecordset(amb.connessione, amb.idDb, QString(),
                                             QStringLiteral("Select * from FatXmlTest Where XmlAnno = 2024 And XmlNumRif = 5"));
    FornitoreXml::CercaFornitoreXml(ctx, true, QStringLiteral("40"), QStringLiteral("01"), accesso, rs, true);
    // Closed before the queries below, so that they look at what reached the table and not at
    // values held in an open recordset.
    accesso.ChiudiRecordset(rs);
    EXPECT_EQ(amb.valore(QStringLiteral("Select ContoFor as v from FatXmlTest")).toString(), QStringLiteral("0004"));
    EXPECT_EQ(amb.valore(QStringLiteral("Select GruppoFor || MastroFor as v from FatXmlTest")).toString(),
              QStringLiteral("4001"));
    // The recordset was closed at the start of the test; with the name cleared, TearDown does not
    // close the same one a second time.
    ctx.RsTest.clear();
}

// ---- creation ----

TEST_F(Fornitore, CreazioneSocieta)
{
    // Longer than the 40 characters of Descrizione. The 40th character is the space after
    // "Produttori", so Descrizione ends with that space, while RagSoc breaks between words: it
    // stops at the 39 characters before it and RagSoc2 takes the rest.
    const QString nomeLungo = QStringLiteral("Società Cooperativa Agricola Produttori Riuniti della Valle del Po");
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_CodiceFiscale", QStringLiteral("01234567890")},
             {"CP_DA_Anagrafica_Denominazione", nomeLungo},
             {"CP_DA_Anagrafica_CodEORI", QStringLiteral("IT01234567890")},
             {"CP_Sede_Indirizzo", QStringLiteral("Via Emilia")},
             {"CP_Sede_CAP", QStringLiteral("43100")},
             {"CP_Sede_Provincia", QStringLiteral("PR")},
             {"CP_Sede_Comune", QStringLiteral("Parma")},
             {"CP_Sede_Nazione", QStringLiteral("IT")},
             {"CP_Contatti_Email", QStringLiteral("a").repeated(120) + QStringLiteral("@esempio.it")},
             {"CP_RiferimentoAmministrazione", QStringLiteral("RIF-7")}});
    // Different from the expected ITALIA on purpose: the country IT is found in Stati, so the
    // default of the options must not be used.
    ctx.CodStatoDef = QStringLiteral("ESTERO");
    cerca(true);
    ASSERT_EQ(testataFor(), QStringLiteral("40-01-0001"));
    auto c = [&](const char* n) { return colonnaConto(QStringLiteral("0001"), QString::fromLatin1(n)); };
    EXPECT_EQ(c("Tipo").toString(), QStringLiteral("2"));
    EXPECT_EQ(c("PartIva").toString(), QStringLiteral("01234567890"));
    EXPECT_EQ(c("Descrizione").toString(), nomeLungo.left(40));
    EXPECT_EQ(c("RagSoc").toString(), QStringLiteral("Società Cooperativa Agricola Produttori"));
    EXPECT_EQ(c("RagSoc2").toString(), QStringLiteral("Riuniti della Valle del Po"));
    // G comes with a header that has a Denominazione; CreazionePersona, with surname and first
    // name instead, expects F.
    EXPECT_EQ(c("StatoGiurid").toString(), QStringLiteral("G"));
    EXPECT_EQ(c("FECodEori").toString(), QStringLiteral("IT01234567890"));
    EXPECT_EQ(c("Indirizzo").toString(), QStringLiteral("Via Emilia"));
    EXPECT_EQ(c("Comune").toString(), QStringLiteral("Parma"));
    EXPECT_EQ(c("Localita").toString(), QStringLiteral("Parma"));
    EXPECT_EQ(c("Stato").toString(), QStringLiteral("ITALIA"));
    // The address written above has 120 letters plus the 11 characters of "@esempio.it", 131 in
    // all, and is cut to the 100 that the column keeps.
    EXPECT_EQ(c("EMail").toString().size(), 100);
    EXPECT_EQ(c("PersRiferimento").toString(), QStringLiteral("RIF-7"));
    // The header has no CP_SO columns filled in, so the columns of the permanent establishment
    // stay Null and are not given the default country.
    EXPECT_TRUE(c("FAStabOrgIndir").IsNull());
    EXPECT_TRUE(c("FAStabOrgStato").IsNull());
    EXPECT_EQ(c("Moneta").toString(), QStringLiteral("Euro"));
    EXPECT_DOUBLE_EQ(c("PercRitAcc").toDouble(), 20.0);
    EXPECT_EQ(c("FEContoPrior").toString(), QStringLiteral("S"));
    EXPECT_EQ(c("RagDDT").toString() + c("StRifOrd").toString() + c("PrezzoDDT").toString() + c("Sesso").toString(),
              QStringLiteral("STTM"));
    // The opening date is the work date, stored as a date.
    if (!testkit::SuPostgres()) {  // the file keeps dates as text; the server's column is a DATE
        // typeof shows how the value is stored and not just how it reads back: a date saved as a
        // number would convert to the same day in the check below and go unnoticed.
        EXPECT_EQ(amb.valore(QStringLiteral("Select typeof(DataAp) || ' ' || DataAp as v from PianoConti "
                                            "Where Conto = '0001' And Gruppo = '40'"))
                      .toString(),
                  QStringLiteral("text 2024-05-20"));
    }
    EXPECT_EQ(c("DataAp").toDate(), vb::Date(2024, 5, 20));
}

TEST_F(Fornitore, CreazionePersona)
{
    // XX is a country that Stati does not hold, while the second address uses IT, which it does.
    // The two addresses therefore test the default and the lookup in a single account.
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_Anagrafica_Cognome", QStringLiteral("Rossi")},
             {"CP_DA_Anagrafica_Nome", QStringLiteral("Mario")},
             {"CP_Sede_Indirizzo", QStringLiteral("Via Roma")},
             {"CP_Sede_NumeroCivico", QStringLiteral("12")},
             {"CP_Sede_Nazione", QStringLiteral("XX")},
             {"CP_SO_Indirizzo", QStringLiteral("Piazza Duomo")},
             {"CP_SO_Comune", QStringLiteral("Milano")},
             {"CP_SO_Nazione", QStringLiteral("IT")}});
    ctx.CodStatoDef = QStringLiteral("ITALIA");
    cerca(true);
    auto c = [&](const char* n) { return colonnaConto(QStringLiteral("0001"), QString::fromLatin1(n)).toString(); };
    // Surname and first name are joined by an underscore in Descrizione, while Cognome and Nome
    // keep them apart.
    EXPECT_EQ(c("Descrizione"), QStringLiteral("Rossi_Mario"));
    EXPECT_EQ(c("Cognome"), QStringLiteral("Rossi"));
    EXPECT_EQ(c("Nome"), QStringLiteral("Mario"));
    EXPECT_EQ(c("StatoGiurid"), QStringLiteral("F"));
    // Street and house number are separate in the header and become one text, "Via Roma" + "12"
    // with a space between.
    EXPECT_EQ(c("Indirizzo"), QStringLiteral("Via Roma 12"));
    // A country not in Stati: the default country of the options.
    EXPECT_EQ(c("Stato"), QStringLiteral("ITALIA"));
    EXPECT_EQ(c("FAStabOrgIndir"), QStringLiteral("Piazza Duomo"));
    EXPECT_EQ(c("FAStabOrgComune"), QStringLiteral("Milano"));
    EXPECT_EQ(c("FAStabOrgStato"), QStringLiteral("ITALIA"));
}

TEST_F(Fornitore, CreazionePersonaConTitoloTagliataAlleColonne)
{
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_Anagrafica_Titolo", QStringLiteral("Dott.")},
             {"CP_DA_Anagrafica_Cognome", QStringLiteral("Bartolomei Fontanarosa Di Sant'Elpidio")},
             {"CP_DA_Anagrafica_Nome", QStringLiteral("Giovanni Battista")}});
    cerca(true);
    auto c = [&](const char* n) { return colonnaConto(QStringLiteral("0001"), QString::fromLatin1(n)).toString(); };
    // Title, surname and first name are joined and then cut at 40 characters, so the first name no
    // longer fits. Cognome is cut at 30, which falls just before the apostrophe of Sant'Elpidio.
    // The apostrophe that remains in Descrizione must pass through the insert unharmed.
    EXPECT_EQ(c("Descrizione"), QStringLiteral("Dott._Bartolomei Fontanarosa Di Sant'Elp"));
    EXPECT_EQ(c("Cognome"), QStringLiteral("Bartolomei Fontanarosa Di Sant"));
    EXPECT_EQ(c("FETitolo"), QStringLiteral("Dott."));
    EXPECT_TRUE(amb.erroriMostrati.isEmpty()) << amb.erroriMostrati.join(QLatin1Char('|')).toStdString();
}

// The new code of a ledger from the codes it holds.
struct CasoCodice {
    // The codes already in ledger 40-01. Their order does not count: "0041" comes before "0007" in
    // one case and the answer is still 0042.
    std::vector<const char*> esistenti;
    const char* atteso;  // "" no code left
};

class CodiceNuovo : public Fornitore, public ::testing::WithParamInterface<CasoCodice> {};

TEST_P(CodiceNuovo, SecondoICodiciDelMastro)
{
    for (const char* codice : GetParam().esistenti)
        conto(QString::fromLatin1(codice), QStringLiteral("99999999999"), QString(), QStringLiteral("2020-01-01"));
    // Another ledger's codes play no part.
    amb.esegui(QStringLiteral("Insert into PianoConti (Gruppo, Mastro, Conto, Tipo) values ('40', '02', '0500', '2')"));
    // Asks for the code directly, without a header row or a match, so the cases test the numbering
    // by itself.
    EXPECT_EQ(FornitoreXml::NuovoCodiceFornitore(ctx, QStringLiteral("40"), QStringLiteral("01")),
              QString::fromLatin1(GetParam().atteso));
}

// 9999 and A999 to Z999: the ledger is full.
std::vector<const char*> tuttiPieni()
{
    // Static because the returned pointers point into these byte arrays, and the parameter list
    // keeps the pointers until the tests run. A local vector would be gone by then. It holds 27
    // codes: 9999 and the 999 of each letter from A to Z.
    static const std::vector<QByteArray> codici = [] {
        std::vector<QByteArray> c{"9999"};
        for (char l = 'A'; l <= 'Z'; ++l)
            c.push_back(QByteArray(1, l) + "999");
        return c;
    }();
    std::vector<const char*> r;
    for (const QByteArray& c : codici)
        r.push_back(c.constData());
    return r;
}

// Four-digit codes come first: with 0041 and A005 the answer is 0042, and codes of another shape
// such as 12345 and X1 are ignored. After 9999 the letters start, and the highest lettered code is
// continued, B007 giving B008. When that is Z999, which has no successor, a free place is looked
// for from A, giving A001; with every letter full the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Casi, CodiceNuovo,
    ::testing::Values(CasoCodice{{}, "0001"}, CasoCodice{{"0041", "0007"}, "0042"},
                      CasoCodice{{"0041", "A005", "12345", "X1"}, "0042"}, CasoCodice{{"9999"}, "A001"},
                      CasoCodice{{"9999", "A999"}, "B001"}, CasoCodice{{"9999", "A999", "B007"}, "B008"},
                      CasoCodice{{"9999", "Z999"}, "A001"}, CasoCodice{tuttiPieni(), ""}));

TEST(CodiceSuccessivo, OrdineDeiCodici)
{
    // Needs no database, since the next code follows from the text alone. 0999 becomes 1000
    // without losing its width, 9999 passes to A001, A999 to B001, and an empty result means
    // either the end of the series, Z999, or a code that does not have the expected shape, "12".
    const std::pair<const char*, const char*> casi[] = {
        {"0001", "0002"}, {"0999", "1000"}, {"9999", "A001"}, {"A001", "A002"},
        {"A999", "B001"}, {"Z998", "Z999"}, {"Z999", ""},     {"12", ""}};
    for (const auto& [codice, atteso] : casi)
        EXPECT_EQ(FornitoreXml::CodiceSuccessivo(QString::fromLatin1(codice)), QString::fromLatin1(atteso)) << codice;
}

TEST_F(Fornitore, MastroPienoNessunContoENessunMessaggio)
{
    for (const char* codice : tuttiPieni())
        conto(QString::fromLatin1(codice), QStringLiteral("99999999999"), QString(), QStringLiteral("2020-01-01"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_Anagrafica_Denominazione", QStringLiteral("Alfa")}});
    // Counted after the ledger is filled, so the check compares with the 27 accounts already
    // there. With no code left the search must give up quietly, with no account and no error
    // shown.
    const long prima = fornitori();
    cerca(true);
    EXPECT_EQ(testataFor(), QStringLiteral("--"));
    EXPECT_EQ(fornitori(), prima);
    EXPECT_TRUE(amb.erroriMostrati.isEmpty());
}

// A code that another workstation saves between the search of the highest code and the save:
// the insert is refused as a duplicate key and the account takes the next code.
TEST_F(Fornitore, CodicePresoNelFrattempoPassaAlSuccessivo)
{
    conto(QStringLiteral("0041"), QStringLiteral("99999999999"), QString(), QStringLiteral("2020-01-01"));
    // Fires on the insert of the new account and takes 0042 under it, which makes that insert a
    // duplicate. The condition on PartIva keeps it to that account: the row the trigger inserts
    // has no VAT number, so it does not fire the trigger again.
    amb.trigger(QStringLiteral("AltraPostazione"), QStringLiteral("INSERT"), QStringLiteral("PianoConti"),
                QStringLiteral("NEW.Conto = '0042' And NEW.PartIva = '01234567890'"),
                QStringLiteral("Insert Into PianoConti (Gruppo, Mastro, Conto, Tipo) Values (NEW.Gruppo, NEW.Mastro, '0042', '2')"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_Anagrafica_Denominazione", QStringLiteral("Alfa")}});
    cerca(true);
    EXPECT_TRUE(amb.erroriMostrati.isEmpty()) << amb.erroriMostrati.join(QLatin1Char('|')).toStdString();
    // 0041 is the highest code, 0042 is refused as taken, and the retry gives 0043, with no error
    // shown for the refused attempt.
    EXPECT_EQ(testataFor(), QStringLiteral("40-01-0043"));
    EXPECT_EQ(colonnaConto(QStringLiteral("0043"), QStringLiteral("PartIva")).toString(), QStringLiteral("01234567890"));
}

TEST_F(Fornitore, ErroreDellaCreazioneMostratoESenzaFornitore)
{
    // No condition and no statements, just a message: the trigger refuses any insert into
    // PianoConti. Unlike a duplicate code, this must not lead to the next code but to one error
    // shown and a header without a supplier.
    amb.trigger(QStringLiteral("Rifiuta"), QStringLiteral("INSERT"), QStringLiteral("PianoConti"), {}, {},
                QStringLiteral("conto rifiutato"));
    testata({{"CP_DA_IdFiscaleIVA_IdCodice", QStringLiteral("01234567890")},
             {"CP_DA_Anagrafica_Denominazione", QStringLiteral("Alfa")}});
    cerca(true);
    EXPECT_EQ(amb.erroriMostrati.size(), 1);
    EXPECT_EQ(testataFor(), QStringLiteral("--"));
    EXPECT_TRUE(ctx.ContoFor.isEmpty());
}

// A header wider than the chart of accounts (another table of the suite, or data written by
// hand): VAT number and tax code are cut to their columns, and the account created with the
// cut tax code is found again.
TEST_F(Fornitore, PartitaIvaECodiceFiscaleTagliatiEDelContoRitrovato)
{
    // Holds the supplier columns of the header and the three columns for the account found, so
    // CercaFornitoreXml can work on it as on FatXmlTest, but with room for longer identifiers.
    amb.esegui(QStringLiteral(
        "Create Table TestataLarga (Id Integer Primary Key, CP_DA_IdFiscaleIVA_IdCodice VARCHAR(40), "
        "CP_DA_CodiceFiscale VARCHAR(40), CP_DA_Anagrafica_Denominazione VARCHAR(80), CP_DA_Anagrafica_Cognome VARCHAR(60), "
        "CP_DA_Anagrafica_Nome VARCHAR(60), CP_DA_Anagrafica_Titolo VARCHAR(10), CP_DA_Anagrafica_CodEORI VARCHAR(17), "
        "CP_Sede_Indirizzo VARCHAR(60), CP_Sede_NumeroCivico VARCHAR(8), CP_Sede_CAP VARCHAR(5), CP_Sede_Provincia VARCHAR(2), "
        "CP_Sede_Comune VARCHAR(60), CP_Sede_Nazione VARCHAR(2), CP_Contatti_Telefono VARCHAR(12), CP_Contatti_Fax VARCHAR(12), "
        "CP_Contatti_Email VARCHAR(256), CP_RiferimentoAmministrazione VARCHAR(20), CP_SO_Indirizzo VARCHAR(60), "
        "CP_SO_NumeroCivico VARCHAR(8), CP_SO_CAP VARCHAR(5), CP_SO_Comune VARCHAR(60), CP_SO_Provincia VARCHAR(2), "
        "CP_SO_Nazione VARCHAR(2), GruppoFor VARCHAR(2), MastroFor VARCHAR(2), ContoFor VARCHAR(10))"));
    const QString partitaIva = QStringLiteral("123456789012345678901234567890");  // 30: the column keeps 28
    amb.esegui(QStringLiteral("Insert into TestataLarga (Id, CP_DA_IdFiscaleIVA_IdCodice, CP_DA_CodiceFiscale, "
                              "CP_DA_Anagrafica_Denominazione) values (1, '%1', 'abcdefghijklmnopqrstu', 'Estera')")
                   .arg(partitaIva));
    // The first round creates the account with the cut identifiers, the second must find it. If
    // the search compared the full 30 digits with the 28 stored, or the 21 letters with the 16
    // stored, it would find nothing and create a second account, and the count below would be 2.
    for (int volta = 0; volta < 2; ++volta) {
        db::AccessoDati accesso;
        const QString rs = accesso.ApriRecordset(amb.connessione, amb.idDb, QString(),
                                                 QStringLiteral("Select * from TestataLarga"));
        FornitoreXml::CercaFornitoreXml(ctx, true, QStringLiteral("40"), QStringLiteral("01"), accesso, rs, true);
        accesso.ChiudiRecordset(rs);
    }
    EXPECT_TRUE(amb.erroriMostrati.isEmpty()) << amb.erroriMostrati.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fornitori(), 1);
    EXPECT_EQ(colonnaConto(QStringLiteral("0001"), QStringLiteral("CodFisc")).toString(), QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(colonnaConto(QStringLiteral("0001"), QStringLiteral("PartIva")).toString(), partitaIva.left(28));
    EXPECT_EQ(amb.valore(QStringLiteral("Select ContoFor as v from TestataLarga")).toString(), QStringLiteral("0001"));
}

} // namespace

namespace {

// A load that may create the supplier, in 40-01.
provaimport::Opzioni creando()
{
    provaimport::Opzioni o;
    o.gruppoFor = QStringLiteral("40");
    o.mastroFor = QStringLiteral("01");
    o.creaFornitore = true;
    return o;
}

// Gives an empty array when the file cannot be opened, the same as for an empty file; the caller
// cannot tell the two apart.
QByteArray leggiFile(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Through the load: a supplier that the first file creates is the supplier of the next file,
// even with its tax code written in small letters, and with blanks around its identifiers.
TEST(FornitoreNelCaricamento, CreatoUnaVoltaERitrovatoAlCaricamentoSuccessivo)
{
    AmbienteProva amb;
    amb.esegui(QStringLiteral("Insert into Stati (Iso, Stato) values ('IT', 'ITALIA')"));
    QByteArray conSpazi = leggiFile(provaimport::fixtureImport(QStringLiteral("fornitore_persona.xml")));
    // QByteArray::replace changes nothing when the text is not found, so these strings must match
    // the fixture exactly. If the fixture is reformatted, the third file silently loses its blanks
    // and stops testing them.
    conSpazi.replace("<IdPaese>IT</IdPaese><IdCodice>07654321098</IdCodice>",
                     "<IdPaese> IT </IdPaese><IdCodice>\n  07654321098  </IdCodice>");
    conSpazi.replace("<CodiceFiscale>rssmra80a01h501u</CodiceFiscale>", "<CodiceFiscale> rssmra80a01h501u\t</CodiceFiscale>");
    // The copies have different names and are stored as three invoices; a second load under the
    // same name is skipped, as UnDocumentoGiaCaricatoNonChiede shows. The first load creates 0001,
    // the second finds it, and the third finds it despite the blanks.
    for (const char* nome : {"prima.xml", "seconda.xml", "terza.xml"}) {
        const QString file = QByteArray(nome) == "terza.xml"
            ? amb.scrivi(QString::fromLatin1(nome), conSpazi)
            : amb.copia(QStringLiteral("fornitore_persona.xml"), QString::fromLatin1(nome));
        const provaimport::Esito e = amb.carica(file, creando());
        ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    }
    EXPECT_TRUE(amb.erroriMostrati.isEmpty()) << amb.erroriMostrati.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(amb.conta(QStringLiteral("PianoConti"), QStringLiteral("Tipo = '2'")), 1);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest"), QStringLiteral("GruppoFor = '40' And MastroFor = '01' And ContoFor = '0001'")),
              3);
    // Stored without their blanks; the other texts as written.
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest"),
                        QStringLiteral("CP_DA_IdFiscaleIVA_IdPaese = 'IT' And CP_DA_IdFiscaleIVA_IdCodice = '07654321098' "
                                       "And CP_DA_CodiceFiscale = 'rssmra80a01h501u'")),
              3);
    EXPECT_EQ(amb.valore(QStringLiteral("Select Descrizione as v from PianoConti Where Tipo = '2'")).toString(),
              QStringLiteral("Rossi_Mario"));
}

// ---- the choice during a load: asked before its transaction ----

// The supplier of fornitore_persona.xml (VAT number 07654321098) with accounts of the test's own.
class SceltaNelCaricamento : public ::testing::Test {
protected:
    // CodFisc is not set and stays Null, so these accounts fit the document whatever its tax code,
    // and two of them are enough to make the load ask.
    void conto(const char* codice, const char* dataAp, const char* descrizione)
    {
        amb.esegui(QStringLiteral("Insert into PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, DataAp, Descrizione) "
                                  "values ('40', '01', '%1', '2', '07654321098', '%2', '%3')")
                       .arg(QString::fromLatin1(codice), QString::fromLatin1(dataAp), QString::fromLatin1(descrizione)));
    }

    // The copy always has the name scelta.xml. A test that loads more than once must call
    // svuotaFatture() in between, or the second load is skipped as already loaded and no question
    // appears.
    provaimport::Esito carica()
    {
        return amb.carica(amb.copia(QStringLiteral("fornitore_persona.xml"), QStringLiteral("scelta.xml")), creando());
    }

    // Empties the header table and the tables of its parts but not PianoConti, so the accounts
    // stay as the test left them.
    void svuotaFatture()
    {
        for (const char* t : {"FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen"})
            amb.esegui(QStringLiteral("Delete from ") + QString::fromLatin1(t));
    }

    // The coalesce calls are needed because joining a NULL with || gives NULL for the whole text;
    // with them an invoice without a supplier reads "--". It assumes a single header in
    // FatXmlTest.
    QString fornitoreCaricato()
    {
        return amb
            .valore(QStringLiteral("Select coalesce(GruppoFor, '') || '-' || coalesce(MastroFor, '') || '-' || "
                                   "coalesce(ContoFor, '') as v from FatXmlTest"))
            .toString();
    }

    AmbienteProva amb;
};

// While the user chooses, no level is open: nothing of the load is written or held, and another
// program writes the company file at once, with no wait for its locks. What the user does then
// decides the supplier; a choice declined loads the invoice without one and creates no account.
TEST_F(SceltaNelCaricamento, MentreSiSceglieNullaETenuto)
{
    conto("0001", "2019-01-01", "Sede vecchia");
    conto("0002", "2022-01-01", "Sede nuova");
    const QString annullata = QStringLiteral("\r\nFornitore non assegnato: la scelta tra i conti con partita IVA "
                                             "07654321098 è stata annullata");
    // The same two accounts serve the four cases. 0002 is newer and so on the first row, where the
    // dialog opens: Ok alone takes it, and one press of Down moves to 0001. The last two cases
    // decline, one by key and one by the close box, and must report the same reason.
    const struct {
        const char* come;
        std::function<void(frmSelezEle&)> azione;
        QString fornitore;
        QString messaggio;
    } casi[] = {
        {"Seleziona sulla seconda riga",
         [](frmSelezEle& f) {
             testkit::premi(*f.LisSelezione, forms::vbKeyDown);
             testkit::clic(*f.Ok);
         },
         QStringLiteral("40-01-0001"), QString()},
        {"Seleziona sulla prima riga", [](frmSelezEle& f) { testkit::clic(*f.Ok); }, QStringLiteral("40-01-0002"), QString()},
        {"Esc", [](frmSelezEle& f) { testkit::premi(*f.LisSelezione, forms::vbKeyEscape); }, QStringLiteral("--"),
         annullata},
        {"box di chiusura", [](frmSelezEle& f) { testkit::boxDiChiusura(f); }, QStringLiteral("--"), annullata},
    };
    int n = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.come);
        svuotaFatture();
        // These starting values match none of the expected ones, so if the dialog never opens the
        // checks fail instead of passing on untouched variables.
        int livello = -1;
        QString altroProgramma = QStringLiteral("non eseguito");
        long testateDuranteLaScelta = -1;
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& form) {
            // The measurements are taken inside the handler, the one moment when the choice is
            // open, and before the action that ends the dialog. Level 0 means that no transaction
            // is open.
            livello = db::Transazione::Livello();
            testateDuranteLaScelta = amb.conta(QStringLiteral("FatXmlTest"));
            if (!testkit::SuPostgres())  // the file's write lock: the server has no such lock
                altroProgramma = testkit::EseguiComeAltroProgramma(
                    amb.percorso, QStringLiteral("Create table ScrittaDaAltri%1 (Numero Integer)").arg(++n), 0);
            if (n <= 1)
                testkit::fotografa(form, QStringLiteral("frmSelezEle-caricamento.png"));
            c.azione(dynamic_cast<frmSelezEle&>(form));
        });
        const provaimport::Esito e = carica();
        ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
        EXPECT_EQ(risposte.titoli(), QStringList{QStringLiteral("Selezione")});
        EXPECT_EQ(livello, 0);
        EXPECT_EQ(testateDuranteLaScelta, 0);
        if (!testkit::SuPostgres()) {
            EXPECT_EQ(altroProgramma, QString());
        }
        EXPECT_EQ(fornitoreCaricato(), c.fornitore);
        EXPECT_EQ(amb.conta(QStringLiteral("PianoConti")), 2) << "no account created";
        EXPECT_EQ(e.messaggio, c.messaggio);
    }
    EXPECT_TRUE(amb.erroriMostrati.isEmpty()) << amb.erroriMostrati.join(QLatin1Char('|')).toStdString();
}

// In the load again the answer alone decides, whatever the accounts of the VAT number became
// while the choice showed (several, one, none): the account chosen while it still fits, else none
// and the report says that the accounts changed; a choice declined binds none. Nothing is created,
// though the load may create suppliers.
TEST_F(SceltaNelCaricamento, LaRispostaDecideSuOgniStradaDellAbbinamento)
{
    const QString cambiati = QStringLiteral("\r\nFornitore non assegnato: i conti con partita IVA 07654321098 sono "
                                            "cambiati durante la scelta del fornitore");
    const QString annullata = QStringLiteral("\r\nFornitore non assegnato: la scelta tra i conti con partita IVA "
                                             "07654321098 è stata annullata");
    // Every case starts from 0001 and 0002 and changes them behind the choice. With only 0002 left
    // a plain search would take it as the single account, and with none left it would create one;
    // here neither may happen, since the user had chosen 0001 or declined. Adding 0009 or deleting
    // 0002 leaves 0001 valid, so the choice stands.
    const struct {
        const char* nome;
        const char* risposta;  // the account chosen, "Esc" to decline
        QStringList intanto;   // what another station does while the choice shows
        QString fornitore;
        long conti;            // accounts of the chart after the load
        QString messaggio;
    } casi[] = {
        {"un conto aggiunto", "0001",
         {QStringLiteral("Insert into PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, DataAp, Descrizione) "
                         "values ('40', '01', '0009', '2', '07654321098', '2023-01-01', 'Terza')")},
         QStringLiteral("40-01-0001"), 3, QString()},
        {"l'altro conto cancellato", "0001", {QStringLiteral("Delete from PianoConti Where Conto = '0002'")},
         QStringLiteral("40-01-0001"), 1, QString()},
        {"il conto scelto cancellato, ne restano due", "0001",
         {QStringLiteral("Delete from PianoConti Where Conto = '0001'"),
          QStringLiteral("Insert into PianoConti (Gruppo, Mastro, Conto, Tipo, PartIva, DataAp, Descrizione) "
                         "values ('40', '01', '0009', '2', '07654321098', '2023-01-01', 'Terza')")},
         QStringLiteral("--"), 2, cambiati},
        {"il conto scelto cancellato, ne resta uno", "0001", {QStringLiteral("Delete from PianoConti Where Conto = '0001'")},
         QStringLiteral("--"), 1, cambiati},
        {"la partita IVA del conto scelto cambiata", "0001",
         {QStringLiteral("Update PianoConti Set PartIva = '01111111119' Where Conto = '0001'")}, QStringLiteral("--"), 2,
         cambiati},
        {"il codice fiscale del conto scelto cambiato", "0001",
         {QStringLiteral("Update PianoConti Set CodFisc = 'VRDLGU70A01F205X' Where Conto = '0001'")},
         QStringLiteral("--"), 2, cambiati},
        {"ogni conto cancellato", "0001", {QStringLiteral("Delete from PianoConti")}, QStringLiteral("--"), 0, cambiati},
        {"Esc, ne resta uno", "Esc", {QStringLiteral("Delete from PianoConti Where Conto = '0001'")}, QStringLiteral("--"),
         1, annullata},
        {"Esc, nessuno", "Esc", {QStringLiteral("Delete from PianoConti")}, QStringLiteral("--"), 0, annullata},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        svuotaFatture();
        // Each case changes or deletes accounts, so both are put back as they were before the next
        // one; svuotaFatture() does not touch them.
        amb.esegui(QStringLiteral("Delete from PianoConti"));
        conto("0001", "2019-01-01", "Prima");
        conto("0002", "2020-01-01", "Seconda");
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& form) {
            auto& f = dynamic_cast<frmSelezEle&>(form);
            // Wrapped in a QByteArray to compare the text; == between two const char pointers
            // would compare addresses.
            if (QByteArray(c.risposta) == "Esc") {
                testkit::premi(*f.LisSelezione, forms::vbKeyEscape);
            } else {
                testkit::premi(*f.LisSelezione, forms::vbKeyEnd);  // 0001, the oldest
                testkit::clic(*f.Ok);
            }
            // Run after the answer is given but still inside the handler, so the changes fall
            // between the user's answer and the second search of the load, which must notice them.
            for (const QString& sql : c.intanto)
                amb.esegui(sql);
        });
        const provaimport::Esito e = carica();
        ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
        EXPECT_EQ(risposte.titoli(), QStringList{QStringLiteral("Selezione")});
        EXPECT_EQ(fornitoreCaricato(), c.fornitore);
        EXPECT_EQ(amb.conta(QStringLiteral("PianoConti")), c.conti) << "no account created";
        EXPECT_EQ(e.messaggio, c.messaggio);
    }
    EXPECT_TRUE(amb.erroriMostrati.isEmpty()) << amb.erroriMostrati.join(QLatin1Char('|')).toStdString();
}

// The file is read once: replaced by another document while the choice shows, it changes nothing
// of what the load stores, nor creates that document's supplier.
TEST_F(SceltaNelCaricamento, IlFileSostituitoDuranteLaSceltaNonCambiaIlDocumento)
{
    conto("0001", "2019-01-01", "Prima");
    conto("0002", "2020-01-01", "Seconda");
    const QString file = amb.copia(QStringLiteral("fornitore_persona.xml"), QStringLiteral("scelta.xml"));
    testkit::RisposteModali risposte;
    risposte.form([&](forms::Form& form) {
        // The old file is removed first because QFile::copy does not overwrite an existing one. A
        // failed ASSERT here leaves the handler only, not the test, and then the button is never
        // clicked.
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::copy(provaimport::fixtureImport(QStringLiteral("fattura_semplice.xml")), file));
        testkit::clic(*dynamic_cast<frmSelezEle&>(form).Ok);
    });
    const provaimport::Esito e = amb.carica(file, creando());
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    // The VAT number and surname are those of fornitore_persona.xml, the file present when the
    // load started, not of the file that took its place.
    EXPECT_EQ(e.partitaIva, QStringLiteral("07654321098"));
    EXPECT_EQ(amb.valore(QStringLiteral("Select CP_DA_IdFiscaleIVA_IdCodice || ' ' || CP_DA_Anagrafica_Cognome as v "
                                        "from FatXmlTest"))
                  .toString(),
              QStringLiteral("07654321098 Rossi"));
    // Ok is clicked without moving the selection, so the first row is taken: 0002, opened in 2020,
    // ahead of 0001 of 2019.
    EXPECT_EQ(fornitoreCaricato(), QStringLiteral("40-01-0002"));
    EXPECT_EQ(amb.conta(QStringLiteral("PianoConti")), 2) << "no supplier of the other document created";
}

// A document the duplicate check will skip asks nothing about its supplier.
TEST_F(SceltaNelCaricamento, UnDocumentoGiaCaricatoNonChiede)
{
    conto("0001", "2019-01-01", "Prima");
    conto("0002", "2020-01-01", "Seconda");
    {
        // The block ends this set of answers before the next one starts, so the click prepared for
        // the first load cannot answer a dialog in the second.
        testkit::RisposteModali risposte;
        risposte.form([](forms::Form& form) { testkit::clic(*dynamic_cast<frmSelezEle&>(form).Ok); });
        ASSERT_TRUE(carica().risultato);
    }
    testkit::RisposteModali nessunaDomanda;
    // Same file name and content as the load above. The result is still true: a document already
    // loaded is reported in the message and is not a failure, and the header count stays at 1.
    const provaimport::Esito e = carica();
    EXPECT_TRUE(e.risultato);
    EXPECT_TRUE(e.messaggio.contains(QStringLiteral("File scelta.xml già caricato"))) << e.messaggio.toStdString();
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 1);
}

// A matcher that fails shows its box once the load's transaction has ended, the document
// committed; the load goes on without that match, as before.
TEST_F(SceltaNelCaricamento, LErroreDiUnAbbinamentoSiMostraATransazioneChiusa)
{
    const struct {
        const char* abbinamento;
        std::function<void(AmbienteProva&)> guasto;
        const char* file;
    } casi[] = {
        {"creazione del fornitore",
         [](AmbienteProva& a) {
             a.trigger(QStringLiteral("Rifiuta"), QStringLiteral("INSERT"), QStringLiteral("PianoConti"), {}, {},
                       QStringLiteral("conto rifiutato"));
         },
         "fornitore_persona.xml"},
        {"articolo", [](AmbienteProva& a) { a.esegui(QStringLiteral("Drop table Articoli")); }, "righe_linee.xml"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.abbinamento);
        // A new environment for each case, because the damage, a refusing trigger or a dropped
        // table, is permanent and would spoil the following case.
        AmbienteProva prova;
        c.guasto(prova);
        // Lists instead of single values, so the comparison below also checks that the error was
        // shown exactly once. They must outlive the load, as the error display refers to them.
        QList<int> livelli;
        QList<long> testate;
        // Replaces the environment's error display before the load starts. It notes the
        // transaction level and the number of headers at the moment the box would appear.
        prova.ambiente.mostraErrore = [&](const vb::ErroreVb&) {
            livelli << db::Transazione::Livello();
            testate << prova.conta(QStringLiteral("FatXmlTest"));
        };
        const provaimport::Esito e = prova.carica(prova.copia(QString::fromLatin1(c.file), QStringLiteral("f.xml")), creando());
        EXPECT_TRUE(e.risultato) << e.messaggio.toStdString();
        EXPECT_EQ(livelli, QList<int>{0});
        // One header already in the table together with level 0 shows that the invoice was
        // committed before the box appeared, and that the failed match did not undo it.
        EXPECT_EQ(testate, QList<long>{1});
    }
}

} // namespace
