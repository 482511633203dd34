// Every refusal for a document in use names who holds it and where, or says that the row is
// another program's and how the administrator frees it; a row taken at the very instant of this
// program's take is named as one found in use, and one already gone is told with what the invoice is
// now (what another station did with it: tests/posting_followups/lotto).
#include "AziendaProva.h"

#include "common/BloccoFattura.h"
#include "common/ComLock.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/Transazione.h"
#include "support/ProgrammaFiglio.h"

#include <QStringList>
#include <cstdio>
#include <functional>
#include <utility>

using namespace ComLock;

// Texts shown as text in failure messages.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

const char* const VarDatabase = "PLIMOR_PROVA_IN_USO_DB";

using testkit::s;

// Run as the other station: inserts the invoice's lock row in a transaction it never ends, so
// that this program's insert waits for it, until it is killed (its transaction goes with it).
TEST(StazioneCheScrive, TieneLaRigaNonConfermata)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    db::ConnessioneDb connessione;
    const QString idDb = connessione.ApriDatabase(percorso);
    db::Transazione::Avvia();
    connessione.EseguiSql(idDb, s("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) "
                                  "VALUES ('FX', 2026, 14, 'LUCIA', '0', '%1', 'POSTAZIONE2')")
                                    .arg(connessione.ContrassegnoSessione(idDb)));
    std::printf("SCRITTA\n");
    std::fflush(stdout);
    std::getchar();
}

// A connection on which another station's insert lands between this program's look for the row
// and its own insert: the race of two stations taking one invoice at the same instant.
class StessoIstante : public db::ConnessioneDb {
public:
    std::function<void()> altraStazione;
    QString ContrassegnoSessione(const QString& idDb) override
    {
        if (altraStazione)
            std::exchange(altraStazione, {})();
        return db::ConnessioneDb::ContrassegnoSessione(idDb);
    }
};

class InUso : public AziendaProva {
protected:
    void SetUp() override
    {
        // A wait for another station's row that ends soon: the lock-wait case needs no more.
        db::ConnessioneDb::ImpostaAttesaBlocco(300);
        AziendaProva::SetUp();
    }
    void TearDown() override
    {
        ConnessioneDitta::SostituisciConnessione(nullptr);
        AziendaProva::TearDown();
        db::ConnessioneDb::ImpostaAttesaBlocco(5000);
    }

    // The invoice's lock row as another station writes it: LUCIA, with a live session and her
    // terminal, or with no session at all (another program of the suite).
    QString rigaAltrui(bool conSessione)
    {
        return conSessione ? s("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) VALUES "
                               "('FX', 2026, 14, 'LUCIA', '0', '%1', 'POSTAZIONE2')")
                                 .arg(connessione.ContrassegnoSessione(idDb))
                           : s("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES "
                               "('FX', 2026, 14, 'LUCIA', '0')");
    }
};

TEST_F(InUso, OgniRifiutoNominaChiTieneIlDocumentoOComeLiberarlo)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    enum class Quando { Prima, NelloStessoIstante, NelloStessoIstanteEAnnullata };
    const QString diAltroProgramma = s("La fattura 14/2026 è in uso da LUCIA\r\n") + NotaSenzaSessione("FX", 2026, 14);
    const struct {
        const char* nome;
        Quando quando;
        bool conSessione;
        BloccoFattura::Esito esito;
        QString testo;
    } casi[] = {
        {"held by a station of the program", Quando::Prima, true, BloccoFattura::Esito::Occupato,
         s("La fattura 14/2026 è in uso da LUCIA sul terminale POSTAZIONE2")},
        {"held by another program", Quando::Prima, false, BloccoFattura::Esito::Occupato, diAltroProgramma},
        {"taken at the same instant by a station", Quando::NelloStessoIstante, true, BloccoFattura::Esito::Conteso,
         s("La fattura 14/2026 è in uso da LUCIA sul terminale POSTAZIONE2")},
        {"taken at the same instant by another program", Quando::NelloStessoIstante, false,
         BloccoFattura::Esito::Conteso, diAltroProgramma},
        // The other station's row goes with the statement that made ours fail (a trigger plays it).
        {"taken at the same instant and let go", Quando::NelloStessoIstanteEAnnullata, true,
         BloccoFattura::Esito::Conteso, s("La fattura 14/2026 era in uso un momento fa e ora è di nuovo libera.")},
    };
    // The invoice, which nobody posts or deletes here: one let go is free again.
    esegui(s("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (2026, 14, 'f14.xml')"));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        auto doppio = std::make_unique<StessoIstante>();
        const QString riga = rigaAltrui(c.conSessione);
        switch (c.quando) {
        case Quando::Prima:
            esegui(riga);
            break;
        case Quando::NelloStessoIstante:
            doppio->altraStazione = [this, riga] { esegui(riga); };
            break;
        case Quando::NelloStessoIstanteEAnnullata:
            for (const QString& sql : testkit::SqlTrigger(
                     s("Concorrente"), s("INSERT"), s("LockGest"), s("NEW.Utente = 'MARIO'"),
                     s("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) VALUES "
                       "(NEW.Tipo, NEW.Anno, NEW.NumReg, 'LUCIA', '0', '%1', 'POSTAZIONE2')")
                         .arg(connessione.ContrassegnoSessione(idDb))))
                esegui(sql);
            break;
        }
        ConnessioneDitta::SostituisciConnessione(std::move(doppio));
        const BloccoFattura::Risultato r = BloccoFattura::Prendi(2026, 14);
        EXPECT_EQ(r.esito, c.esito);
        EXPECT_EQ(BloccoFattura::TestoInUso(s("14"), s("2026"), r), c.testo);
        EXPECT_EQ(righeLockGest(s("Utente = 'MARIO'")), 0) << "nothing of this program's is left";

        // The posting's question names the holder the same way.
        if (c.quando == Quando::Prima) {
            testkit::RisposteModali risposte;
            QString domanda;
            risposte.form(rispondi(&domanda, 2));  // "Esci"
            std::int16_t stop = 0, errori = 0, modo = ModoPrendi;
            QString handle, utente, gestione = s("A"), varie, testo;
            EXPECT_EQ(BloccaConRiprova(stop, s("0"), s("FX"), 2026, 14, modo, 0, handle, s("La fattura 14/2026"),
                                       utente, gestione, varie, 0, QString(), 0, 0, errori, testo),
                      BloccoOccupato);
            EXPECT_EQ(domanda, QString(c.testo).replace(s("14/2026 è in uso"), s("14/2026 in uso")));
            SbloccaRecord(&handle, -1);
        }
        ConnessioneDitta::SostituisciConnessione(nullptr);
        if (c.quando == Quando::NelloStessoIstanteEAnnullata)
            esegui(testkit::SqlEliminaTrigger(s("Concorrente"), s("LockGest")));
        esegui(s("DELETE FROM LockGest"));
    }
}

// Another connection is still writing a row when this program inserts its own: the wait for it
// ends. On the server that is the invoice's row, which cannot be read yet: the invoice is told in
// use now, by another station writing it (not as one in use a moment ago). On a file the wait was for the whole file, which the other program holds: told as a busy
// file, not as an invoice in use. Either works once the other goes.
TEST_F(InUso, UnaRigaAncoraInScritturaLaDiceInUso)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    testkit::ProgrammaFiglio altra(s("StazioneCheScrive.*"), {{VarDatabase, percorso}});
    ASSERT_TRUE(altra.attendiRiga("SCRITTA")) << altra.uscita().toStdString();

    const BloccoFattura::Risultato r = BloccoFattura::Prendi(2026, 14);
    EXPECT_EQ(NumeroUltimoErrore(), db::errore::Bloccato);
    if (testkit::SuPostgres()) {
        EXPECT_EQ(r.esito, BloccoFattura::Esito::Conteso);
        EXPECT_EQ(BloccoFattura::TestoInUso(s("14"), s("2026"), r),
                  s("La fattura 14/2026 è in uso da un'altra postazione (in scrittura in questo momento)"));
    } else {
        EXPECT_EQ(r.esito, BloccoFattura::Esito::Errore);
        EXPECT_EQ(r.descrizione, s("Impossibile aggiornare: il file del database è occupato da un altro programma che "
                                   "vi sta scrivendo. Riprovare quando avrà finito."));
    }

    altra.uccidi();
    EXPECT_TRUE(testkit::attendiFinche([] {
        const BloccoFattura::Risultato ancora = BloccoFattura::Prendi(2026, 14);
        return ancora.esito == BloccoFattura::Esito::Preso;
    }));
    BloccoFattura::Rilascia(2026, 14);
    EXPECT_EQ(righeLockGest(), 0);
}

} // namespace
