/*
 * Checks what the card adds around the engine's own work: the refusal of a save with an invalid
 * box, the questions and locks of a delete, the buttons enabled by state, and the emptying of the
 * card on its return to the search. Many tests give a command through ButtonComando and then count
 * or read rows in the database; two call the hooks PersPagPri and PersPagDop directly. Answers to
 * modal questions are queued in a RisposteModali before the command that asks them, since the
 * command does not return until they are answered.
 */
#include "ProvaScheda.h"
#include "support/FileConNocase.h"

using namespace provascheda;

namespace {

// Sets up two invoices, so that a test can delete the first and use the second to prove that
// nothing outside its key was touched.
class Ganci : public ProvaScheda {
protected:
    // Invoice 1 and invoice 2 of 2024, each with a row in every child table.
    void dueFatture(const QString& contabilizzato)
    {
        // The mark goes on invoice 1 alone, the one the tests delete.
        fattura(2024, 1, QStringLiteral(", Contabilizzato = '%1'").arg(contabilizzato));
        fattura(2024, 2);
        for (int n : {1, 2}) {
            riga(2024, n, 1, QStringLiteral("Riga"));
            rata(2024, n, 1, 1);
            esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet) VALUES (2024, %1, 1)").arg(n));
            esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XmlRigDet, XmlNumEle, XMLIdent) "
                                  "VALUES (2024, %1, 1, 1, 'DatiRitenuta')")
                       .arg(n));
        }
    }
    // Counts the rows of one invoice over the header table and its four child tables. After
    // dueFatture that is 1 + 4 = 5, a full delete leaves 0, and anything between shows a delete
    // done by halves.
    long righeDi(int numero)
    {
        long n = 0;
        for (const char* t : {"FatXmlTest", "FatXmlDett", "FatXmlPag", "FatXmlIva", "FatXmlDatiGen"})
            n += conta(QString::fromLatin1(t), QStringLiteral("XmlAnno = 2024 AND XmlNumRif = %1").arg(numero));
        return n;
    }
};

// A date that failed its check must stop the whole save, including the valid change made to
// another box.
TEST_F(Ganci, UnSalvataggioConUnaCasellaRossaNonScriveNulla)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    testkit::digita(f->txt(40), QStringLiteral("NUOVO"));
    testkit::digita(f->txt(50), QStringLiteral("31/02/2024"));
    // The date is checked when its box is left, and the box turns red, 255. The save below relies
    // on that mark, so it is asserted first.
    testkit::fuoco(f->txt(40));
    ASSERT_EQ(f->txt(50).BackColor(), 255);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        f->ButtonComando(QStringLiteral("Salva"));
    }
    EXPECT_EQ(testi, QStringList{QStringLiteral("Valore non valido: Fattura del\nData non valida")});
    // The focus returns to the wrong box through the pending events, after the message has been
    // closed.
    testkit::eseguiEventi();
    EXPECT_EQ(testkit::controlloConFuoco(), &f->txt(50));
    // Still the number the invoice was stored with, although NUOVO was typed in its box before the
    // bad date.
    EXPECT_EQ(valore(QStringLiteral("Select DGD_Numero as v from FatXmlTest")).toString(), QStringLiteral("N1"));

    // Once the date is right the red tab marker alone does not block the save.
    testkit::digita(f->txt(50), QStringLiteral("28/02/2024"));
    testkit::fuoco(f->txt(40));
    f->ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(valore(QStringLiteral("Select DGD_Numero as v from FatXmlTest")).toString(), QStringLiteral("NUOVO"));
    EXPECT_TRUE(messaggiMotore.isEmpty()) << messaggiMotore.join(QLatin1Char('|')).toStdString();
}

// One run of the delete: the invoice's mark, the buttons pressed, and what must be left of it.
struct CasoCancella {
    const char* contabilizzato;
    QList<int> pulsanti;  // pressed in the questions, 0 the first
    // Also the number of entries in pulsanti, since a question is answered by one button.
    int domande;
    bool cancellata;
};

class Cancella : public Ganci, public ::testing::WithParamInterface<CasoCancella> {};

// An invoice not yet accounted for gets one question, an accounted one gets a warning and then the
// same question. Refusing either must leave all five rows in place.
TEST_P(Cancella, DomandeERigheDelleQuattroTabelle)
{
    const CasoCancella& c = GetParam();
    dueFatture(QString::fromLatin1(c.contabilizzato));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        // The answers are queued in the order in which the questions will come.
        for (int p : c.pulsanti)
            risposte.form(rispondi(&testi, p));
        f->ButtonComando(QStringLiteral("Cancella"));
    }
    EXPECT_EQ(testi.size(), c.domande);
    if (c.domande == 2) {
        EXPECT_EQ(testi.first(), QStringLiteral("Confermi Cancellazione di una fattura contabilizzata"));
    }
    // The last text is the general confirmation, except when the warning itself is refused: with
    // "S" and {1} there is one question and it is the warning.
    EXPECT_EQ(testi.last(), c.domande == 2 || (c.pulsanti.size() == 1 && QString::fromLatin1(c.contabilizzato) != QLatin1String("S"))
                                ? QStringLiteral("Confermi cancellazione di questa fattura") + CrLf + QStringLiteral("E di tutti i suoi dati")
                                : QStringLiteral("Confermi Cancellazione di una fattura contabilizzata"));
    EXPECT_EQ(righeDi(1), c.cancellata ? 0 : 5);
    EXPECT_EQ(righeDi(2), 5);
    // After a delete the card is back in the search, state 0; after a refusal it still shows the
    // invoice, state 1.
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), c.cancellata ? 0 : 1);
}

// Button 0 confirms and 1 refuses. The lower case "s" must count as accounted just like "S", so it
// too gets two questions.
INSTANTIATE_TEST_SUITE_P(Casi, Cancella,
                         ::testing::Values(CasoCancella{"N", {0}, 1, true}, CasoCancella{"N", {1}, 1, false},
                                           CasoCancella{"S", {1}, 1, false}, CasoCancella{"s", {0, 0}, 2, true},
                                           CasoCancella{"S", {0, 1}, 2, false}));

// The delete's questions come before its transaction: while each shows, the file is free to
// another program's write (refused at once were it locked) and the invoice's lock row is there for
// every station to read.
TEST_F(Ganci, MentreSiChiedeIlFileNonEBloccato)
{
    // Marked as accounted so that two questions are asked and both moments are tried.
    dueFatture(QStringLiteral("S"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    QStringList scritture, blocchi;
    {
        testkit::RisposteModali risposte;
        for (int i = 0; i < 2; ++i)
            risposte.form([&](forms::Form& m) {
                scritture << testkit::EseguiComeAltroProgramma(
                    nomeDitta, QStringLiteral("UPDATE FatXmlTest SET DGD_Numero = 'ALTRO' WHERE XmlNumRif = 2"), 0);
                blocchi << testkit::LeggiComeAltroProgramma(
                    nomeDitta, QStringLiteral("SELECT count(*) FROM LockGest WHERE Anno = 2024 AND NumReg = 1"));
                // The question is confirmed only after both probes, so they run while it is still
                // open.
                rispondi(nullptr, 0)(m);
            });
        f->ButtonComando(QStringLiteral("Cancella"));
    }
    // Both lists have one entry for each question, so a question that did not come fails here as
    // well.
    EXPECT_EQ(scritture, QStringList(2, QString()));
    EXPECT_EQ(blocchi, QStringList(2, QStringLiteral("1")));
    EXPECT_EQ(righeDi(1), 0);
    // The other program's change, made while the questions were open, must survive the delete of
    // invoice 1.
    EXPECT_EQ(valore(QStringLiteral("Select DGD_Numero as v from FatXmlTest where XmlNumRif = 2")).toString(),
              QStringLiteral("ALTRO"));
    EXPECT_EQ(valore(QStringLiteral("Select count(*) as v from LockGest")).toLong(), 0);
}

// The invoice open in another program (an editor, a posting): no question, nothing deleted, and the
// card turns read only. Once that program lets go, a card deletes it.
TEST_F(Ganci, UnaFatturaInUsoAltroveNonSiCancella)
{
    dueFatture(QStringLiteral("N"));
    // The row another program would leave while it holds invoice 1: the year and the number are
    // those of the invoice.
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 1, 'ROSSI', '0')"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    {
        // No answer is queued, because the lock must be found before anything is asked.
        testkit::RisposteModali nessunaDomanda;
        f->ButtonComando(QStringLiteral("Cancella"));
    }
    EXPECT_EQ(messaggiMotore, QStringList{QStringLiteral("La fattura 1/2024 è in uso da ROSSI\r\n"
                                                         "Il blocco (LockGest: Tipo FX, Anno 2024, NumReg 1) è di un altro "
                                                         "programma o di una versione precedente di questo: se il documento "
                                                         "non è in uso, l'amministratore lo cancella come spiega il README del "
                                                         "programma nel capitolo \"Documenti in uso\".\r\n"
                                                         "Nessuna modifica è stata salvata: la maschera passa in sola "
                                                         "lettura.")});
    EXPECT_EQ(righeDi(1), 5);
    // The card has given up writing, so the test must enable it by hand before it tries again.
    EXPECT_EQ(f->ogTirsel()->oiAbilRW(), 0);
    esegui(QStringLiteral("DELETE FROM LockGest"));
    // Writable again, as a card opened anew is.
    f->ogTirsel()->oiAbilRW(1);
    {
        testkit::RisposteModali risposte;
        // One answer is enough: the invoice is marked "N" and gets the general question alone.
        risposte.form(rispondi(nullptr, 0));
        f->ButtonComando(QStringLiteral("Cancella"));
    }
    EXPECT_EQ(righeDi(1), 0);
    EXPECT_EQ(valore(QStringLiteral("Select count(*) as v from LockGest")).toLong(), 0) << "the delete's lock is released";
}

// Header and child rows must go together or not at all.
TEST_F(Ganci, UnaTestataCheNonSiCancellaTieneLeSueRighe)
{
    dueFatture(QStringLiteral("N"));
    // The trigger makes the database itself refuse the header's delete. Whatever the order in
    // which the tables are emptied, all five rows must be there at the end.
    esegui(QStringLiteral("CREATE TRIGGER NoCancella BEFORE DELETE ON FatXmlTest BEGIN SELECT RAISE(ABORT, 'vietato'); END"));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(nullptr, 0));
        f->ButtonComando(QStringLiteral("Cancella"));
    }
    EXPECT_EQ(righeDi(1), 5);
    ASSERT_EQ(messaggiMotore.size(), 1);
    EXPECT_TRUE(messaggiMotore.first().startsWith(QStringLiteral("Errore("))) << messaggiMotore.first().toStdString();
}

// A stored reception time and the texts it must give in three boxes: the whole value in 60, the
// date in 62 and the time in 64.
struct CasoDataOra {
    const char* memorizzato;  // SQL literal
    const char* nascosta;
    const char* data;
    const char* ora;
};

class DataOra : public ProvaScheda, public ::testing::WithParamInterface<CasoDataOra> {};

TEST_P(DataOra, FormatoSceltoDalValore)
{
    fattura(2024, 1, QStringLiteral(", DataRicSdi = %1").arg(QString::fromLatin1(GetParam().memorizzato)));
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    EXPECT_EQ(f->txt(60).Text(), QString::fromUtf8(GetParam().nascosta));
    EXPECT_EQ(f->txt(62).Text(), QString::fromUtf8(GetParam().data));
    EXPECT_EQ(f->txt(64).Text(), QString::fromUtf8(GetParam().ora));
}

// A time of midnight is taken as no time: the whole value shrinks to the date and the time box
// stays empty. NULL empties all three.
INSTANTIATE_TEST_SUITE_P(Casi, DataOra,
                         ::testing::Values(CasoDataOra{"'2019-02-01 10:11:12'", "01/02/2019 10:11:12", "01/02/2019", "10:11:12"},
                                           CasoDataOra{"'2019-02-01 00:00:00'", "01/02/2019", "01/02/2019", ""},
                                           CasoDataOra{"NULL", "", "", ""}));

struct CasoPulsanti {
    int stato;
    int livello;
    const char* stampato;
    const char* contabilizzato;
    const char* abilitati;  // of Dettaglio, DettPagam, DettIva, AltriDati, Stampa, DeStampa, Contabil, DeContab
};

class Pulsanti : public ProvaScheda, public ::testing::WithParamInterface<CasoPulsanti> {};

// Calls the hook directly on a card that shows no invoice, so the state comes from the argument
// and the two marks from boxes 70 and 80.
TEST_P(Pulsanti, PerStatoEContrassegni)
{
    const CasoPulsanti& c = GetParam();
    frmFEPassTest* f = apri(c.livello == 0 ? QStringLiteral("/RO") : QString());
    ASSERT_NE(f, nullptr);
    f->txt(70).setText(QString::fromLatin1(c.stampato));
    f->txt(80).setText(QString::fromLatin1(c.contabilizzato));
    vb::Variant rit = QStringLiteral("x");
    // The hook receives the state as the first element of an array.
    vb::Variant stato = vb::Variant::Array{vb::Variant(std::int16_t(c.stato))};
    f->PersPagDop(1, rit, stato);
    // Gathers one digit per button, in the order of the keys below, so that a failure shows the
    // whole toolbar at once.
    QString abilitati;
    for (const char* k : {"Dettaglio", "DettPagam", "DettIva", "AltriDati", "Stampa", "DeStampa", "Contabil", "DeContab"})
        abilitati += f->tolTirsel->Buttons(QString::fromLatin1(k)).Enabled() ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(abilitati, QString::fromLatin1(c.abilitati));
    EXPECT_FALSE(f->tolTirsel->Buttons(QStringLiteral("Duplica")).Visible());
    // The hook must leave its return argument as it was given.
    EXPECT_EQ(rit.toString(), QStringLiteral("x"));
}

// In state 1 the marks decide the last three digits: "11111010" is an invoice neither printed nor
// accounted, where DeStampa and DeContab are off and Contabil is on. State 7 behaves like state 1,
// state 2 leaves only Dettaglio, state 0 nothing. With livello 0 the last three are off whatever
// the marks.
INSTANTIATE_TEST_SUITE_P(
    Casi, Pulsanti,
    ::testing::Values(CasoPulsanti{1, 1, "N", "N", "11111010"}, CasoPulsanti{1, 1, "S", "N", "11111110"},
                      CasoPulsanti{1, 1, "s", "s", "11111101"}, CasoPulsanti{7, 1, "S", "S", "11111101"},
                      CasoPulsanti{2, 1, "S", "S", "10000000"}, CasoPulsanti{0, 1, "S", "N", "00000000"},
                      CasoPulsanti{1, 0, "S", "N", "11111000"}, CasoPulsanti{1, 0, "N", "S", "11111000"}));

TEST_F(Ganci, TreEDodiciNonToccanoNulla)
{
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    for (std::int16_t codice : {3, 12}) {
        vb::Variant rit = QStringLiteral("x");
        // The array is empty, so for these two codes the hooks have no state to read and must
        // still return 0.
        vb::Variant vuoto = vb::Variant::Array{};
        EXPECT_EQ(f->PersPagPri(codice, rit, vuoto).toLong(), 0);
        EXPECT_EQ(f->PersPagDop(codice, rit, vuoto).toLong(), 0);
        EXPECT_EQ(rit.toString(), QStringLiteral("x"));
    }
}

TEST_F(Ganci, TornandoInRicercaEtichetteEGriglieSiSvuotano)
{
    // The marks and the reception time give the labels and box 62 something to lose.
    fattura(2024, 1, QStringLiteral(", Stampato = 'S', Contabilizzato = 'S', DataRicSdi = '2024-01-01 08:00:00'"));
    riga(2024, 1, 1, QStringLiteral("Riga"));
    rata(2024, 1, 1, 1);
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr);
    MostraFattura(*f, 2024, 1);
    // Makes sure that the grid was filled, or finding it empty later would prove nothing.
    ASSERT_EQ(f->DatDett->Recordset()->rowCount(), 1);
    f->ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_EQ(f->ogTirsel()->LeggiStato(), 0);
    for (int i : {30, 35, 120})
        EXPECT_TRUE(f->Lab(i).Caption().isEmpty()) << i;
    EXPECT_FALSE(f->Lab(70).Visible());
    EXPECT_FALSE(f->Lab(80).Visible());
    EXPECT_TRUE(f->txt(62).Text().isEmpty());
    for (forms::DataControl* d : {f->DatDett, f->DatPag}) {
        // The grids must keep a recordset, one without rows, rather than lose it.
        ASSERT_NE(d->Recordset(), nullptr);
        EXPECT_EQ(d->Recordset()->rowCount(), 0);
    }
}

} // namespace
