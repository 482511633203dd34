/*
 * Runs the card engine behind a sample form against a test database and checks what a user and a
 * second station would see. Each test using the sample card opens it, drives it by command names,
 * keys or typed boxes, then compares three records of the outcome: the hook calls logged in ganci,
 * the messages collected in messaggi and the stored rows. The engine moves between state 0
 * (search), 1 (record shown) and 2 (new record), and most expectations follow from that state.
 * Logs gather across commands, so a test clears them just before the step it wants to judge.
 */
#include "AmbienteMotori.h"
#include "EsempioScheda.h"

#include "common/GestioneForm.h"
#include "platform/forms/runtime/CodiciTasto.h"
#include "support/FormsKit.h"
#include "support/ScrittureSorvegliate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

// Fixture shared by the tests below. The connection, database id, folder, message log and queued
// answers it uses are not declared here but come from AmbienteMotori; this class adds the ways to
// open a card, show a record and write from outside.
class MotoreSchedaTest : public AmbienteMotori {
protected:
    // Opens a card ready for commands. The hook log is emptied last, so the calls made while
    // loading do not show up in a test's first comparison. The reference is good only until the
    // card is unloaded and its deferred delete has run.
    frmEsempioScheda& apri(frmListaFinta* lista = nullptr, std::function<forms::Form*()> crea = {})
    {
        auto* f = new frmEsempioScheda(cn, idDb, lista, std::move(crea));
        f->Load();
        testkit::mostra(*f);
        f->ganci.clear();
        return *f;
    }
    // A record shown through the key boxes and "Ricerca".
    void cerca(frmEsempioScheda& f, int anno, int numero)
    {
        // "Ricerca" works as a toggle: from a shown record it goes back to state 0, and from state
        // 0 it reads the key in the boxes. A card not in state 0 therefore needs one extra command
        // before the keys are set, and that command adds its own hooks to the log.
        if (f.motore->LeggiStato() != 0)
            f.ButtonComando(QStringLiteral("Ricerca"));
        f.txt(20).setText(QString::number(anno));
        f.txt(10).setText(QString::number(numero));
        f.ButtonComando(QStringLiteral("Ricerca"));
    }
    // Another station runs `sql` on a connection of its own.
    void altraConnessione(const QString& sql)
    {
        // Opens the same database file a second time, so the engine cannot know of the write
        // through the connection it uses itself. The connection is closed again before returning,
        // so nothing of it stays open when the card next saves.
        db::ConnessioneDb altra;
        const QString id = altra.ApriDatabase(cartella.file(QStringLiteral("ditta.db")));
        const testkit::Preparazione altraPostazione;
        altra.EseguiSql(id, sql);
        altra.ChiudiDatabase(id);
    }
    // Invoice 2024/2's number and posted mark, joined.
    QString colonne()
    {
        // The two columns are read as one string so that a single comparison covers both: number
        // 2024/77 with mark S reads "2024/77S". In SQL a NULL on either side would make the whole
        // value NULL.
        return valore(QStringLiteral("SELECT DGD_Numero || Contabilizzato AS v FROM FatXmlTest WHERE XmlAnno = 2024 AND "
                                     "XmlNumRif = 2"))
            .toString();
    }
    // Takes a copy of the toolbar's enabled flags, so a test can still compare them after later
    // commands. Looking up a name that is not among ChiaviPulsanti in the const map gives false,
    // so an EXPECT_FALSE proves something only for a listed key.
    static QMap<QString, bool> abilitati(frmEsempioScheda& f)
    {
        QMap<QString, bool> r;
        for (const QString& k : motori::MotoreScheda::ChiaviPulsanti())
            r[k] = f.tolTirsel->Buttons(k).Enabled();
        return r;
    }
};

TEST_F(MotoreSchedaTest, CaricamentoInRicercaConAnnoPredefinito)
{
    // No command has run yet: the card starts in state 0 with the year filled in, the number
    // empty, the key area enabled and the detail area disabled. These are the opposite of what a
    // shown record gives in the next test.
    frmEsempioScheda& f = apri();
    EXPECT_EQ(f.motore->LeggiStato(), 0);
    EXPECT_EQ(f.motore->oiFlagOpe(), 0);
    EXPECT_EQ(f.txt(20).Text(), QStringLiteral("2024"));
    EXPECT_EQ(f.txt(10).Text(), QString());
    EXPECT_TRUE(f.picTest->Enabled());
    EXPECT_FALSE(f.PicDett->Enabled());
    EXPECT_EQ(f.lblTipOpe->Caption(), QStringLiteral("Ricerca"));
    EXPECT_EQ(f.ImagePiccole->Count(), 16) << "15 engine pictures, then the card's own";
    EXPECT_EQ(f.tolTirsel->Buttons(QStringLiteral("Menu")).Image(), 15);
    EXPECT_EQ(f.motore->ovLeggiPar(QStringLiteral("RisVid")).toDouble(), 1.0);
    // An empty MsgAnn is the setting under which "Annulla" asks before dropping changes; the tests
    // that want a silent reread set it to "N".
    EXPECT_EQ(f.motore->ovLeggiPar(QStringLiteral("MsgAnn")).toString(), QString());
    testkit::fotografa(f, QStringLiteral("frmEsempioScheda.png"));
}

// The hooks of each command, in order, and the toolbar that follows the state.
TEST_F(MotoreSchedaTest, SequenzeDeiGanciEStatiDellaBarra)
{
    // In the log, Pri(n) is written before an action and Dop(n) after it. For action 1 the second
    // number is the state being entered, so "Pri(1:2)" announces a new record. Abil(1) goes with
    // state 0, where the key can be typed, and Abil(0) with states 1 and 2.
    frmEsempioScheda& f = apri();
    testkit::digita(f.txt(10), QStringLiteral("1"));
    f.ButtonComando(QStringLiteral("Ricerca"));
    EXPECT_EQ(f.ganci.join(' '), QStringLiteral("Pri(10) Dop(10) Pri(1:1) Dop(1:1) Abil(0) Pri(5) Dop(5)"));
    EXPECT_EQ(f.txt(40).Text(), QStringLiteral("2024/7"));
    EXPECT_EQ(f.txt(60).Text(), QStringLiteral("15/03/2024 10:20:30"));
    EXPECT_EQ(f.txt(120).Text(), QStringLiteral("40-01-0001"));
    EXPECT_EQ(f.txt(1240).Text(), QStringLiteral("2.440,50"));
    EXPECT_EQ(f.lblTipOpe->Caption(), QStringLiteral("Variazione"));
    EXPECT_FALSE(f.picTest->Enabled());
    EXPECT_TRUE(f.PicDett->Enabled());
    const QMap<QString, bool> stato1 = abilitati(f);
    EXPECT_TRUE(stato1["Salva"] && stato1["Cancella"] && stato1["Duplica"] && stato1["Annulla"] && stato1["VarKey"]);
    EXPECT_FALSE(stato1["ListaInd"]);

    struct Passo {
        const char* comando;
        const char* ganci;
    };
    // The rows form one walk and cannot be reordered, because each starts in the state the
    // previous one left. From state 1 they go 1, 0, 1, 2, 0, 1, 1, 0. "Annulla" shows why this
    // matters: after "Duplica" it falls back to search, while after "Inizio" it only reads the
    // shown record again. "Successivo" changes record without changing state, so it has no
    // Pri(1:...) and its Abil comes last.
    const Passo passi[] = {
        {"Successivo", "Pri(10) Dop(10) Pri(5) Dop(5) Abil(0)"},
        {"VarKey", "Pri(12) Pri(8) Dop(8) Pri(1:0) Dop(1:0) Abil(1) Dop(12)"},
        {"Ricerca", "Pri(10) Dop(10) Pri(1:1) Dop(1:1) Abil(0) Pri(5) Dop(5)"},
        {"Duplica", "Pri(3) Pri(8) Dop(8) Pri(1:2) Dop(1:2) Abil(0) Dop(3)"},
        {"Annulla", "Pri(8) Dop(8) Pri(1:0) Dop(1:0) Abil(1)"},
        {"Inizio", "Pri(10) Dop(10) Pri(1:1) Dop(1:1) Abil(0) Pri(5) Dop(5)"},
        {"Annulla", "Pri(10) Dop(10) Pri(5) Dop(5) Abil(0)"},
        {"Ricerca", "Pri(8) Dop(8) Pri(1:0) Dop(1:0) Abil(1)"},
    };
    for (const Passo& p : passi) {
        f.ganci.clear();
        f.ButtonComando(QString::fromLatin1(p.comando));
        EXPECT_EQ(f.ganci.join(' '), QString::fromLatin1(p.ganci)) << p.comando;
    }
    // The year is 2023 and not 2024 because "Inizio" moved to the first record in key order,
    // 2023/1, before the last "Ricerca" cleared the number.
    EXPECT_EQ(f.txt(20).Text(), QStringLiteral("2023")) << "Ricerca keeps the year";
    EXPECT_EQ(f.txt(10).Text(), QString()) << "and empties the number";
    const QMap<QString, bool> stato0 = abilitati(f);
    EXPECT_FALSE(stato0["Salva"] || stato0["Cancella"] || stato0["Annulla"] || stato0["VarKey"]);
    EXPECT_TRUE(stato0["Ricerca"] && stato0["Inizio"] && stato0["Chiudi"]);

    // A key not found at level 1: a new record with that key.
    f.ganci.clear();
    // The card is already in state 0 here, so cerca sends a single "Ricerca" and the log holds
    // that command alone. The sequence is the same as for "Duplica": both end in a new record.
    cerca(f, 2024, 77);
    EXPECT_EQ(f.ganci.join(' '), QStringLiteral("Pri(3) Pri(8) Dop(8) Pri(1:2) Dop(1:2) Abil(0) Dop(3)"));
    EXPECT_EQ(f.motore->LeggiStato(), 2);
    EXPECT_EQ(f.lblTipOpe->Caption(), QStringLiteral("Inserimento"));
    const QMap<QString, bool> stato2 = abilitati(f);
    EXPECT_TRUE(stato2["Salva"] && stato2["Annulla"]);
    EXPECT_FALSE(stato2["Cancella"] || stato2["Duplica"] || stato2["VarKey"]);
}

// A record changed by another connection since it was shown, in the column the user typed: the
// save writes nothing and says so, the typed value stays, and a second save is refused too, until
// "Annulla" reads the record again.
TEST_F(MotoreSchedaTest, SalvaDiUnRecordCambiatoDaAltriRifiutataFinoAllaRilettura)
{
    frmEsempioScheda& f = apri();
    cerca(f, 2024, 2);
    // VarDati(-1) names the columns whose boxes differ from the record as read, and is empty right
    // after a read. The same call below turns to DGD_Numero once box 40 is edited.
    EXPECT_EQ(f.motore->VarDati(-1).toString(), QString());
    f.txt(40).setText(QStringLiteral("2024/99"));
    EXPECT_EQ(f.motore->VarDati(-1).toString(), QStringLiteral("DGD_Numero"));
    altraConnessione(QStringLiteral("UPDATE FatXmlTest SET DGD_Numero = '2024/77', Contabilizzato = 'S' WHERE XmlAnno = 2024 "
                                    "AND XmlNumRif = 2"));
    // Two rounds, because the first refusal must not refresh what the engine remembers of the
    // record. If it did, the second save would find nothing changed and would overwrite 2024/77
    // with 2024/99.
    for (int volta = 0; volta < 2; ++volta) {
        messaggi.clear();
        f.ganci.clear();
        f.ButtonComando(QStringLiteral("Salva"));
        // The after-hook still runs on a refused save and receives a non-zero number, so the card
        // can tell the outcome.
        EXPECT_EQ(f.ganci.join(' '), QStringLiteral("Pri(4) Dop(4:3197)"));
        EXPECT_EQ(messaggi, QStringList{motori::testi::RecordCambiato()});
        EXPECT_EQ(colonne(), QStringLiteral("2024/77S"));
        EXPECT_EQ(f.txt(40).Text(), QStringLiteral("2024/99"));
        EXPECT_EQ(f.txt(80).Text(), QStringLiteral("N"));
        EXPECT_EQ(f.motore->LeggiStato(), 1);
    }
    // Neither refusal may leave a transaction open, or later writes on the connection would stay
    // pending inside it.
    EXPECT_EQ(db::Transazione::Livello(), 0);

    // With the question switched off "Annulla" rereads at once. The typed 2024/99 gives way to the
    // stored 2024/77 and the mark turns to S; typing the number again then saves, since the card
    // now starts from the current row.
    f.motore->ovLeggiPar(QStringLiteral("MsgAnn"), QStringLiteral("N"));
    f.ButtonComando(QStringLiteral("Annulla"));
    EXPECT_EQ(f.txt(40).Text(), QStringLiteral("2024/77"));
    EXPECT_EQ(f.txt(80).Text(), QStringLiteral("S"));
    f.txt(40).setText(QStringLiteral("2024/99"));
    f.ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(colonne(), QStringLiteral("2024/99S"));
}

// Who changed the record shown after the card read it, and what the save does with it. Only this
// program's own write through a recordset on the card's connection, in a column the user did not
// type, is taken without a word; a change of another connection never is, even one in a column
// the user did not type (the invoice marked posted), nor one this program made by a statement,
// nor one rolled back. A state column that changed is told in its own words, whoever changed it,
// unless this program changed it and the user typed only columns it leaves free.
TEST_F(MotoreSchedaTest, SalvaDiUnRecordCambiatoAltroveSoloInColonneNonDigitate)
{
    // Who writes and how. Altra and Propria go through a recordset, the Sql variants through an
    // UPDATE statement, and PropriaAnnullata through a recordset inside a transaction that is
    // rolled back. The two Altra kinds use a connection of their own, the others the card's.
    enum Chi { Altra, AltraSql, Propria, PropriaSql, PropriaAnnullata };
    struct Scrittura {
        Chi chi;
        int numero;  // the invoice of 2024 written
        const char* colonna;
        const char* valore;
    };
    // Preso: the save goes through and the card takes over the outside change. Cambiato: refused
    // with the general message. Stato: refused with the text built for the state column.
    enum Esito { Preso, Cambiato, Stato };
    struct Caso {
        const char* nome;
        std::vector<Scrittura> scritture;
        int casella;  // typed: 40 DGD_Numero, 1230 Causale
        bool stato;   // Contabilizzato declared a state column that fixes DGD_Numero
        Esito esito;
    };
    // The combined cases check that the program's own write excuses only itself. Its write to
    // invoice 3 says nothing about invoice 2, and an earlier write of its own does not cover a
    // later one by another connection. In the rolled-back case both write the same S, so comparing
    // values alone would wrongly accept the other connection's change.
    const Caso casi[] = {
        {"altra connessione, colonna non digitata", {{Altra, 2, "Contabilizzato", "S"}}, 40, false, Cambiato},
        {"altra connessione per istruzione", {{AltraSql, 2, "Contabilizzato", "S"}}, 40, false, Cambiato},
        {"questo programma", {{Propria, 2, "Contabilizzato", "S"}}, 40, false, Preso},
        {"questo programma per istruzione", {{PropriaSql, 2, "Contabilizzato", "S"}}, 40, false, Cambiato},
        {"questo programma nella colonna digitata", {{Propria, 2, "DGD_Numero", "2024/77"}}, 40, false, Cambiato},
        {"questo programma poi un'altra connessione",
         {{Propria, 2, "Contabilizzato", "S"}, {Altra, 2, "Causale", "ZZ"}}, 40, false, Cambiato},
        {"questo programma su un'altra fattura, un'altra connessione su questa",
         {{Propria, 3, "Contabilizzato", "S"}, {Altra, 2, "Contabilizzato", "S"}}, 40, false, Cambiato},
        {"questo programma annullato, un'altra connessione lo stesso",
         {{PropriaAnnullata, 2, "Contabilizzato", "S"}, {Altra, 2, "Contabilizzato", "S"}}, 40, false, Cambiato},
        {"stato di questo programma su una colonna che fissa", {{Propria, 2, "Contabilizzato", "S"}}, 40, true, Stato},
        {"stato di questo programma su una colonna libera", {{Propria, 2, "Contabilizzato", "S"}}, 1230, true, Preso},
        {"stato di un'altra connessione su una colonna libera", {{Altra, 2, "Contabilizzato", "S"}}, 1230, true, Stato},
    };
    const QString fattura = QStringLiteral(" WHERE XmlAnno = 2024 AND XmlNumRif = ");
    // Performs one write on whichever connection it is given, so that the cases differ only in
    // connection and method. The Sql kinds return after the statement; the rest fall through to
    // the recordset.
    const auto scrivi = [&](db::ConnessioneDb& c, const QString& id, const Scrittura& s) {
        const QString colonna = QString::fromLatin1(s.colonna);
        const QString valore = QString::fromLatin1(s.valore);
        // What another connection or the program writes past the card: the case's own set-up.
        const testkit::Preparazione preparazione;
        if (s.chi == AltraSql || s.chi == PropriaSql) {
            c.EseguiSql(id, QStringLiteral("UPDATE FatXmlTest SET %1 = '%2'").arg(colonna, valore) + fattura
                                + QString::number(s.numero));
            return;
        }
        db::AccessoDati ad;
        QString h;
        // Declared after ad and h, so it is destroyed before them and can still use both when the
        // lambda ends, also if one of the calls below throws.
        db::ChiusuraRecordset chiudi{ad, h};
        h = ad.ApriRecordset(c, id, {}, QStringLiteral("SELECT * FROM FatXmlTest") + fattura + QString::number(s.numero));
        ad.ModificaRecord(h);
        ad.ScriviCampo(h, colonna, valore);
        ad.AggiornaRecord(h);
    };
    // Builds the refusal text from the value stored now and ignores the one the card had read: a
    // stored S gives "Contabilizzata nel frattempo: S".
    const auto stato = [](const vb::Variant&, const vb::Variant& ora) {
        return QStringLiteral("Contabilizzata nel frattempo: ") + ora.toString();
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case leaves its writes in the table, so the 2024 rows are put back before the card
        // opens. Invoice 2 then starts as number 2024/12, mark N, causale FR.
        esegui(QStringLiteral("UPDATE FatXmlTest SET DGD_Numero = '2024/12', Contabilizzato = 'N', Causale = "
                                          "'FR' WHERE XmlAnno = 2024"));
        frmEsempioScheda& f = apri();
        // Declared before the record is read. The list names the columns the state fixes:
        // DGD_Numero is in it and Causale is not, which is why box 40 and box 1230 end differently
        // after the same write by this program.
        if (c.stato)
            f.motore->DefinisciColonnaStato(QStringLiteral("Contabilizzato"), {QStringLiteral("DGD_Numero")}, stato);
        cerca(f, 2024, 2);
        const QString digitato = c.casella == 40 ? QStringLiteral("2024/99") : QStringLiteral("XX");
        f.txt(c.casella).setText(digitato);
        // The row before the outside writes, kept only to be printed if the final comparison
        // fails.
        const QString prima = colonne() + valore(QStringLiteral("SELECT Causale AS v FROM FatXmlTest") + fattura
                                                 + QStringLiteral("2"))
                                              .toString();
        for (const Scrittura& s : c.scritture) {
            if (s.chi == Altra || s.chi == AltraSql) {
                db::ConnessioneDb altra;
                const QString id = altra.ApriDatabase(cartella.file(QStringLiteral("ditta.db")));
                scrivi(altra, id, s);
                altra.ChiudiDatabase(id);
            } else if (s.chi == PropriaAnnullata) {
                // The program really writes the row and then takes it back, so the database is
                // unchanged but the engine may have noted the write. The next entry of the case
                // writes the same value from another connection.
                db::Transazione::Avvia();
                scrivi(cn, idDb, s);
                db::Transazione::Ripristina();
            } else {
                scrivi(cn, idDb, s);
            }
        }
        // What the outside writers left, for example "2024/12SFR" after a mark set to S. A refused
        // save must leave exactly this, with neither the typed value nor the old mark put back.
        const QString dopoAltri = colonne() + valore(QStringLiteral("SELECT Causale AS v FROM FatXmlTest") + fattura
                                                     + QStringLiteral("2"))
                                                  .toString();
        messaggi.clear();
        f.ButtonComando(QStringLiteral("Salva"));
        const QString salvato =
            colonne() + valore(QStringLiteral("SELECT Causale AS v FROM FatXmlTest") + fattura + QStringLiteral("2")).toString();
        switch (c.esito) {
        case Preso:
            EXPECT_EQ(messaggi, QStringList());
            // Only the typed column and the outside change may differ from the starting row.
            // Typing in box 40 gives the new number, the S written meanwhile and the old FR;
            // typing XX in box 1230 keeps 2024/12 and replaces FR.
            EXPECT_EQ(salvato, c.casella == 40 ? QStringLiteral("2024/99SFR") : QStringLiteral("2024/12SXX"));
            EXPECT_EQ(f.txt(80).Text(), QStringLiteral("S")) << "the card shows the record as stored now";
            EXPECT_EQ(f.motore->VarDati(-1).toString(), QString());
            break;
        case Cambiato:
        case Stato:
            EXPECT_EQ(messaggi, QStringList{c.esito == Stato ? QStringLiteral("Contabilizzata nel frattempo: S")
                                                             : motori::testi::RecordCambiato()});
            EXPECT_EQ(salvato, dopoAltri) << "written over: " << prima.toStdString();
            EXPECT_EQ(f.txt(80).Text(), QStringLiteral("N")) << "the card shows the record as it was read";
            break;
        }
        // Holds for accepted and refused saves alike: the user never has to type the value again.
        EXPECT_EQ(f.txt(c.casella).Text(), digitato);
        EXPECT_EQ(db::Transazione::Livello(), 0);
        rispostaPredefinita = forms::vbNo;  // what was typed is not saved on the close
        f.Unload();
        rispostaPredefinita = forms::vbOK;
        // Deferred deletes are delivered here explicitly, so that one still pending for this card
        // takes effect before the next case opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MotoreSchedaTest, SalvaRifiutataOFallitaNonScriveNulla)
{
    frmEsempioScheda& f = apri();
    cerca(f, 2024, 2);
    // Reads the number from the database each time it is called, since the box keeps the typed
    // text and would not show whether anything was stored.
    const auto numero = [&] {
        return valore(QStringLiteral("SELECT DGD_Numero AS v FROM FatXmlTest WHERE XmlAnno = 2024 AND XmlNumRif = 2")).toString();
    };
    f.txt(40).setText(QStringLiteral("X1"));
    f.rifiutaSalva = true;
    f.ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(numero(), QStringLiteral("2024/12"));
    EXPECT_EQ(f.txt(40).Text(), QStringLiteral("X1"));
    f.rifiutaSalva = false;

    // Here the save fails with an error instead of being turned down. The stored number must still
    // be 2024/12, so nothing the save had done by then may remain, and the card stays on the
    // record in state 1 for another try.
    f.erroreSalvaDop = true;
    f.ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(numero(), QStringLiteral("2024/12"));
    ASSERT_FALSE(messaggi.isEmpty());
    EXPECT_EQ(messaggi.last(), QStringLiteral("Errore(3000): guasto dopo"));
    EXPECT_EQ(f.txt(40).Text(), QStringLiteral("X1")) << "the typed values stay";
    EXPECT_EQ(f.motore->LeggiStato(), 1);
    f.erroreSalvaDop = false;

    // The engine's own check: a box that does not read.
    f.txt(1250).setText(QStringLiteral("1,234"));
    messaggi.clear();
    f.ganci.clear();
    f.ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Valore non valido: DGD_DR_AliquotaRitenuta\nSono ammessi al massimo 2 decimali.")});
    EXPECT_TRUE(f.ganci.contains(QStringLiteral("Mostra(1250)"))) << "the card brings the box into view";
    EXPECT_EQ(numero(), QStringLiteral("2024/12"));
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

TEST_F(MotoreSchedaTest, CancellazioneAtomica)
{
    frmEsempioScheda& f = apri();
    const QString fattura = QStringLiteral("XmlAnno = 2024 AND XmlNumRif = 1");
    // Counts the child rows of invoice 2024/1 over three tables as one sum, so a loss in one of
    // them shows.
    const auto righe = [&] {
        return conta(QStringLiteral("FatXmlDett"), fattura) + conta(QStringLiteral("FatXmlPag"), fattura)
               + conta(QStringLiteral("FatXmlIva"), fattura);
    };
    // Stops the test if the invoice has no such rows, because the later checks that they survive
    // or disappear would then prove nothing.
    ASSERT_EQ(righe(), 5);

    // Refused at the hook: nothing deleted, no after-hook.
    cerca(f, 2024, 1);
    f.rifiutaCancella = true;
    f.ganci.clear();
    f.ButtonComando(QStringLiteral("Cancella"));
    EXPECT_EQ(f.ganci.join(' '), QStringLiteral("Pri(16)"));
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest"), fattura), 1);
    f.rifiutaCancella = false;

    // The header delete fails: the child rows are back as well.
    esegui(QStringLiteral("CREATE TRIGGER NoCanc BEFORE DELETE ON FatXmlTest BEGIN SELECT RAISE(ABORT, 'vietato'); END"));
    f.ganci.clear();
    f.ButtonComando(QStringLiteral("Cancella"));
    EXPECT_TRUE(f.ganci.join(' ').startsWith(QStringLiteral("Pri(16) Dop(16:"))) << f.ganci.join(' ').toStdString();
    EXPECT_NE(f.ganci.at(1), QStringLiteral("Dop(16:0)"));
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest"), fattura), 1);
    EXPECT_EQ(righe(), 5);
    ASSERT_FALSE(messaggi.isEmpty());
    EXPECT_TRUE(messaggi.last().startsWith(QStringLiteral("Errore("))) << messaggi.last().toStdString();
    EXPECT_EQ(f.motore->LeggiStato(), 1);
    // The trigger has to go before the last attempt, which is expected to succeed on the same
    // record still shown.
    esegui(QStringLiteral("DROP TRIGGER NoCanc"));

    // Counted over all invoices before the delete. Two of the five child rows are in FatXmlDett,
    // so a drop of exactly 2 shows that the other invoices kept theirs; likewise the headers go
    // from five to four.
    const long altre = conta(QStringLiteral("FatXmlDett"));
    f.ButtonComando(QStringLiteral("Cancella"));
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest"), fattura), 0);
    EXPECT_EQ(righe(), 0);
    EXPECT_EQ(conta(QStringLiteral("FatXmlDett")), altre - 2);
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest")), 4);
    EXPECT_EQ(f.motore->LeggiStato(), 0);
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

TEST_F(MotoreSchedaTest, NuovoRecordConProgressivo)
{
    frmEsempioScheda& f = apri();
    // The number left empty: a new record numbered max + 1 of its year at the save.
    f.txt(20).setText(QStringLiteral("2024"));
    f.ButtonComando(QStringLiteral("Ricerca"));
    ASSERT_EQ(f.motore->LeggiStato(), 2);
    EXPECT_EQ(f.motore->oiFlagOpe(), 2);
    // A new record counts as changed before anything but its year has been typed, so leaving it is
    // treated as leaving unsaved data.
    EXPECT_FALSE(f.motore->VarDati(-1).toString().isEmpty());
    f.txt(910).setText(QStringLiteral("nuovo.xml"));
    // Meanwhile another station takes number 4.
    f.inserisciPrima = [&] {
        esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (2024, 4, 'altro.xml')"));
        f.inserisciPrima = {};
    };
    f.ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(f.motore->LeggiStato(), 1);
    EXPECT_EQ(f.txt(10).Text(), QStringLiteral("5"));
    // The year's numbering was held as the load holds it: a station loading meanwhile waits.
    EXPECT_EQ(cn.risorse, QStringList{QStringLiteral("PROGRESSIVO|FATXMLTEST.XMLNUMRIF|2024")});
    EXPECT_EQ(valore(QStringLiteral("SELECT NomeFile AS v FROM FatXmlTest WHERE XmlAnno = 2024 AND XmlNumRif = 5")).toString(),
              QStringLiteral("nuovo.xml"));

    // A year with no invoices starts at 1; a taken non-progressive key is refused.
    f.ButtonComando(QStringLiteral("Ricerca"));
    f.txt(20).setText(QStringLiteral("2030"));
    f.ButtonComando(QStringLiteral("Ricerca"));
    f.txt(910).setText(QStringLiteral("primo.xml"));
    f.ButtonComando(QStringLiteral("Salva"));
    EXPECT_EQ(f.txt(10).Text(), QStringLiteral("1"));

    // Level 0: not found, and no new record.
    f.ButtonComando(QStringLiteral("Ricerca"));
    // At this level the same missing key that opened a new record before only gives a message and
    // leaves the card in state 0. A key that exists is still shown, but with its boxes locked and
    // "Salva" off.
    f.motore->oiAbilRW(0);
    messaggi.clear();
    cerca(f, 2024, 99);
    EXPECT_EQ(f.motore->LeggiStato(), 0);
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Nessun record trovato")});
    cerca(f, 2024, 1);
    EXPECT_EQ(f.lblTipOpe->Caption(), QStringLiteral("Visualizzazione"));
    EXPECT_TRUE(f.txt(40).Locked());
    EXPECT_FALSE(f.tolTirsel->Buttons(QStringLiteral("Salva")).Enabled());
}

TEST_F(MotoreSchedaTest, NavigazioneInOrdineDiChiave)
{
    frmEsempioScheda& f = apri();
    const auto chiave = [&] { return f.txt(20).Text() + QLatin1Char('/') + f.txt(10).Text(); };
    f.ButtonComando(QStringLiteral("Inizio"));
    EXPECT_EQ(chiave(), QStringLiteral("2023/1"));
    QStringList visti{chiave()};
    // Five steps from the first of five records: four move on and the fifth finds no next one, so
    // 2024/3 appears twice and no message is given.
    for (int i = 0; i < 5; ++i) {
        f.ButtonComando(QStringLiteral("Successivo"));
        visti << chiave();
    }
    EXPECT_EQ(visti.join(' '), QStringLiteral("2023/1 2023/2 2024/1 2024/2 2024/3 2024/3")) << "the end stays";
    EXPECT_TRUE(messaggi.isEmpty());
    f.ButtonComando(QStringLiteral("Precedente"));
    EXPECT_EQ(chiave(), QStringLiteral("2024/2"));

    // The year held fixed: Inizio and Fine stay inside it.
    f.motore->LeggiCampi(QStringLiteral("XmlAnno")).oiKeyFisso = 2;
    f.ButtonComando(QStringLiteral("Inizio"));
    EXPECT_EQ(chiave(), QStringLiteral("2024/1"));
    f.ButtonComando(QStringLiteral("Ricerca"));
    f.txt(20).setText(QStringLiteral("2022"));
    f.ButtonComando(QStringLiteral("Fine"));
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Nessun record trovato")});
    f.motore->LeggiCampi(QStringLiteral("XmlAnno")).oiKeyFisso = 0;

    // Leaving a changed record: the three answers.
    struct Risposta {
        int risposta;
        const char* chiaveDopo;
        const char* numeroSalvato;
    };
    // The order matters. vbCancel and vbNo leave A-101 stored, so the next round starts from the
    // same row, while vbYes stores Z-1 and has to come last. Only vbCancel keeps the card on
    // 2023/1; the other two move on to 2023/2.
    const Risposta casi[] = {{forms::vbCancel, "2023/1", "A-101"}, {forms::vbNo, "2023/2", "A-101"}, {forms::vbYes, "2023/2", "Z-1"}};
    for (const Risposta& r : casi) {
        cerca(f, 2023, 1);
        f.txt(40).setText(QStringLiteral("Z-1"));
        messaggi.clear();
        risposte.push_back(r.risposta);
        f.ButtonComando(QStringLiteral("Successivo"));
        EXPECT_EQ(messaggi, QStringList{QStringLiteral("Salvare le modifiche?")});
        EXPECT_EQ(chiave(), QString::fromLatin1(r.chiaveDopo)) << r.risposta;
        EXPECT_EQ(valore(QStringLiteral("SELECT DGD_Numero AS v FROM FatXmlTest WHERE XmlAnno = 2023 AND XmlNumRif = 1")).toString(),
                  QString::fromLatin1(r.numeroSalvato));
        // After vbCancel the card still holds the unsaved Z-1. Dropping it here lets the next
        // round's cerca start from an unchanged record and leaves that round's queued answer for
        // the question it is meant for.
        if (r.risposta == forms::vbCancel) {
            risposte.push_back(forms::vbYes);
            f.ButtonComando(QStringLiteral("Annulla"));
        }
    }
}

TEST_F(MotoreSchedaTest, AnnullaConESenzaDomanda)
{
    frmEsempioScheda& f = apri();
    cerca(f, 2023, 1);
    // The silent refresh: no question, the row as stored now.
    f.motore->ovLeggiPar(QStringLiteral("MsgAnn"), QStringLiteral("N"));
    f.txt(40).setText(QStringLiteral("scritto"));
    // The row is changed behind the card in a column the user did not touch. An S in box 70
    // afterwards shows that "Annulla" reads the database again and does not just put back the
    // values it had read earlier.
    esegui(QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S' WHERE XmlAnno = 2023 AND XmlNumRif = 1"));
    f.ButtonComando(QStringLiteral("Annulla"));
    EXPECT_TRUE(messaggi.isEmpty());
    EXPECT_EQ(f.txt(70).Text(), QStringLiteral("S"));
    EXPECT_EQ(f.txt(40).Text(), QStringLiteral("A-101"));

    // With the question back on, answering No must leave the typed text alone.
    f.motore->ovLeggiPar(QStringLiteral("MsgAnn"), QString());
    f.txt(40).setText(QStringLiteral("scritto"));
    risposte.push_back(forms::vbNo);
    f.ButtonComando(QStringLiteral("Annulla"));
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Annullare le modifiche?")});
    EXPECT_EQ(f.txt(40).Text(), QStringLiteral("scritto"));
}

TEST_F(MotoreSchedaTest, VarDatiPuoChiudereNomeCampo)
{
    frmEsempioScheda& f = apri();
    EXPECT_TRUE(f.motore->PuoChiudere());
    cerca(f, 2023, 1);
    f.txt(40).setText(QStringLiteral("B"));
    f.txt(120).setText(QStringLiteral("40-01-0002"));
    // Changed fields are joined with a comma and a space. The account code in box 120 appears
    // under the single name Fornitore, although NomeCampo shows below that three columns stand
    // behind it.
    EXPECT_EQ(f.motore->VarDati(-1).toString(), QStringLiteral("DGD_Numero, Fornitore"));
    // Closing is allowed when nothing is pending, when the changes are given up, or when they are
    // saved. vbCancel refuses it, and so does vbYes if the save fails, since closing then would
    // lose what was typed.
    risposte.push_back(forms::vbCancel);
    EXPECT_FALSE(f.motore->PuoChiudere());
    // Sì with a save that fails keeps the form open.
    f.erroreSalvaDop = true;
    risposte.push_back(forms::vbYes);
    EXPECT_FALSE(f.motore->PuoChiudere());
    f.erroreSalvaDop = false;
    risposte.push_back(forms::vbNo);
    EXPECT_TRUE(f.motore->PuoChiudere());

    // For a box bound to several columns the result starts with a bar and the separator, here the
    // "-" seen in 40-01-0002, followed by the column names.
    EXPECT_EQ(f.motore->NomeCampo(f.txt(120)), QStringLiteral("|-|GruppoFor|MastroFor|ContoFor"));
    try {
        f.motore->NomeCampo(*f.lblTipOpe);
        FAIL() << "an unbound box";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 35601);
    }
    EXPECT_THROW(f.motore->LeggiCampi(QStringLiteral("Nessuno")), vb::ErroreVb);
}

TEST_F(MotoreSchedaTest, TastiAlt)
{
    frmEsempioScheda& f = apri();
    struct Tasto {
        int codice;
        const char* chiave;
    };
    // Some commands answer to two codes, and the letter is not always the command's initial: E
    // gives "Dettaglio" and H gives "Chiudi". A key with no command, such as Z, gives an empty
    // string.
    const Tasto casi[] = {{'R', "Ricerca"}, {'E', "Dettaglio"}, {forms::vbKeyAdd, "ListaAvanti"}, {187, "ListaAvanti"},
                          {forms::vbKeySubtract, "ListaInd"}, {189, "ListaInd"}, {'Z', ""}, {'H', "Chiudi"}};
    for (const Tasto& t : casi)
        EXPECT_EQ(f.motore->TastoPremuto(t.codice), QString::fromLatin1(t.chiave)) << t.codice;
}

// The shared key handling with the real engine.
TEST_F(MotoreSchedaTest, F10EAltPaginaConIlMotoreVero)
{
    frmEsempioScheda& f = apri();
    f.txt(20).setText(QStringLiteral("2023"));
    testkit::digita(f.txt(10), QStringLiteral("1"));
    // One key, two meanings by state: with the card in search F10 reads the record, with a record
    // shown it saves. As ricercaDopoSalva is set below, the second press also runs "Ricerca" and
    // ends in state 0.
    testkit::premi(f, forms::vbKeyF10);
    EXPECT_EQ(f.motore->LeggiStato(), 1);
    EXPECT_EQ(f.txt(40).Text(), QStringLiteral("A-101"));

    f.ricercaDopoSalva = true;
    f.txt(40).setText(QStringLiteral("A-102"));
    f.comandi.clear();
    testkit::premi(f, forms::vbKeyF10);
    EXPECT_EQ(f.comandi, (QStringList{QStringLiteral("Salva"), QStringLiteral("Ricerca")}));
    EXPECT_EQ(f.motore->LeggiStato(), 0);

    cerca(f, 2023, 1);
    testkit::premi(f, forms::vbKeyPageDown, forms::vbAltMask);
    EXPECT_EQ(f.txt(10).Text(), QStringLiteral("2"));
    // A shortcut must respect its button. The record after 2023/2 is 2024/1, so a number still at
    // 2, with no command logged, shows that the key was ignored and not merely that there was
    // nowhere to go.
    f.tolTirsel->Buttons(QStringLiteral("Successivo")).setEnabled(false);
    f.comandi.clear();
    testkit::premi(f, forms::vbKeyPageDown, forms::vbAltMask);
    EXPECT_TRUE(f.comandi.isEmpty());
    EXPECT_EQ(f.txt(10).Text(), QStringLiteral("2"));
}

TEST_F(MotoreSchedaTest, ListaCollegata)
{
    int create = 0;
    // Becomes null by itself when the list is destroyed, so the test can look at it after the card
    // has closed.
    QPointer<frmListaFinta> ultima;
    // The factory holds create and ultima by reference, so both must live as long as the card can
    // call it. The card is given a first list as well, so the factory is not needed until that one
    // has closed.
    auto crea = [&]() -> forms::Form* {
        ++create;
        ultima = new frmListaFinta;
        return ultima;
    };
    auto* prima = new frmListaFinta;
    frmEsempioScheda& f = apri(prima, crea);
    EXPECT_TRUE(f.tolTirsel->Buttons(QStringLiteral("Lista")).Enabled());
    EXPECT_FALSE(f.tolTirsel->Buttons(QStringLiteral("ListaAvanti")).Enabled());
    // The button is still off because the list has not been shown, so the command must not reach
    // it.
    f.ButtonComando(QStringLiteral("ListaAvanti"));
    EXPECT_TRUE(prima->chiamate.isEmpty());
    f.ButtonComando(QStringLiteral("Lista"));
    // Asking twice shows the same window and links it once. A second link would raise collegamenti
    // to 2.
    f.ButtonComando(QStringLiteral("Lista"));
    EXPECT_TRUE(prima->Visible());
    EXPECT_EQ(prima->collegamenti, 1);
    EXPECT_TRUE(f.tolTirsel->Buttons(QStringLiteral("ListaAvanti")).Enabled());
    f.ButtonComando(QStringLiteral("ListaAvanti"));
    f.ButtonComando(QStringLiteral("ListaInd"));
    EXPECT_EQ(prima->chiamate, (QStringList{QStringLiteral("Avanti"), QStringLiteral("Indietro")}));

    // The list closes: its buttons go off, and "Lista" makes a new one.
    prima->Unload();
    testkit::eseguiEventi();
    EXPECT_FALSE(f.tolTirsel->Buttons(QStringLiteral("ListaAvanti")).Enabled());
    f.ButtonComando(QStringLiteral("Lista"));
    EXPECT_EQ(create, 1);
    ASSERT_TRUE(ultima);
    EXPECT_EQ(ultima->collegamenti, 1);

    // "Chiudi" releases the engine inside its own command; no list window is left behind.
    QPointer<motori::MotoreScheda> motore = f.motore;
    QPointer<frmEsempioScheda> scheda = &f;
    f.ButtonComando(QStringLiteral("Chiudi"));
    testkit::eseguiEventi();
    // Delivers the pending deferred deletes explicitly, since the checks below expect the card and
    // its engine to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(scheda);
    EXPECT_FALSE(motore);
    EXPECT_TRUE(!ultima || !ultima->Caricata());
}

TEST_F(MotoreSchedaTest, SchedaSenzaRichiamiNonSiCarica)
{
    // A plain form instead of the sample card. Table and key field are set up first as for a
    // working engine, so what Inizializza rejects is the form itself. FAIL is reached only if it
    // accepts it.
    forms::Form semplice(QStringLiteral("frmSemplice"));
    auto* box = semplice.Aggiungi<forms::TextBox>(QStringLiteral("txt"));
    motori::MotoreScheda m;
    m.ImpostaTabella(QStringLiteral("FatXmlTest"));
    m.DefinisciCampo(QStringLiteral("XmlAnno"), *box, {}, 1);
    forms::Form* lista = nullptr;
    try {
        m.Inizializza(semplice, cn, idDb, lista);
        FAIL();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 438);
    }
}
