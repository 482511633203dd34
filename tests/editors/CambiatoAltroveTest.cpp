// Two stations on the same invoice, both in "Variazione": the other station saves first, on a
// connection of its own. This station's save, typed by keys, is refused with the program's own
// message; what the other saved stays, what was typed stays on screen, and each save is refused
// again until "Annulla" reads the record again. The record card and the lines editor alike. The
// invoice posted or printed meanwhile, by another station, another program or another form of this
// one, told in words. And what is no conflict of the user's: another form of the program marking
// the invoice posted under a telephone typed, a record deleted elsewhere, a read-only editor
// opened from the card, a line's own save whose COMMIT went through after "Interrompi", a new
// row's whose COMMIT went through or not. And what the card says when a save changes an invoice
// already posted.

#include "common/BloccoFattura.h"
#include "common/MessaggiMotori.h"
#include "support/ServerPostgres.h"
#include "common/ConnessioneDitta.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/Transazione.h"
#include "editors/RegistraEditori.h"
#include "editors/frmFEPassDatiGen.h"
#include "editors/frmFEPassDett.h"
#include "editors/frmFEPassIva.h"
#include "register/AvvisiContabilizzata.h"
#include "platform/engines/Messaggi.h"
#include "posting_followups/EntratePosting.h"
#include "posting_followups/frmFEContab.h"
#include "register/EntrateRegistro.h"
#include "register/frmFEPassTest.h"
#include "shell/TabelleAvvio.h"
#include "DueStazioni.h"
#include "support/ProvaDitta.h"
#include "support/SchedaFattura.h"
#include "support/RispostaMessaggio.h"
#include "support/TestiInteri.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <functional>

namespace {

using provaeditori::DueStazioni;
using provaeditori::Fattura;
using testkit::rispondi;

struct Caso {
    const char* nome;
    bool righe;           // the lines editor opened from the card, else the card
    const char* tabella;  // the row both stations edit
    const char* colonna;
    int casella;          // the box of that column
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class CambiatoAltrove : public DueStazioni, public ::testing::WithParamInterface<Caso> {
protected:
    forms::Form* apri(const Caso& c) { return c.righe ? static_cast<forms::Form*>(apriRighe()) : apriScheda(); }
    forms::TextBox& casella(const Caso& c) { return c.righe ? righe->txt(c.casella) : scheda->txt(c.casella); }
};

TEST_P(CambiatoAltrove, IlSalvataggioDiUnRecordCambiatoAltroveERifiutatoFinoAllaRilettura)
{
    const Caso& c = GetParam();
    forms::Form* f = apri(c);
    ASSERT_NE(f, nullptr);
    salvaAltrove(QStringLiteral("SELECT * FROM %1 WHERE ").arg(QLatin1String(c.tabella)) + Fattura, QLatin1String(c.colonna),
                 QStringLiteral("111"));
    scrivi(casella(c), QStringLiteral("222"));

    const QString foto = QStringLiteral("CambiatoAltrove-%1.png").arg(QLatin1String(c.nome));
    for (int volta = 1; volta <= 2; ++volta) {
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form([&](forms::Form& messaggio) {
                testkit::fotografa(messaggio, foto);
                QString motivo;
                if (testkit::displayReale()) {
                    EXPECT_TRUE(testkit::dipintaSulloSchermo(messaggio, &motivo)) << motivo.toStdString();
                }
                rispondi(&testi)(messaggio);
            });
            testkit::premi(*f, 'S', forms::vbAltMask);
        }
        SCOPED_TRACE(volta);
        EXPECT_EQ(testi, QStringList{motori::testi::RecordCambiato()});
        EXPECT_EQ(salvato(c.tabella, c.colonna), QStringLiteral("111"));
        EXPECT_EQ(casella(c).Text(), QStringLiteral("222"));
    }

    // "Annulla", confirmed, reads the record again: the other's value shows, and a save goes through.
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*f, 'A', forms::vbAltMask); }),
              QStringList{motori::testi::AnnullareModifiche()});
    EXPECT_EQ(casella(c).Text(), QStringLiteral("111"));
    scrivi(casella(c), QStringLiteral("333"));
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*f, 'S', forms::vbAltMask); }, {}), QStringList());
    EXPECT_EQ(salvato(c.tabella, c.colonna), QStringLiteral("333"));
}

INSTANTIATE_TEST_SUITE_P(Forme, CambiatoAltrove,
                         ::testing::Values(Caso{"scheda", false, "FatXmlTest", "CP_Contatti_Telefono", 290},
                                           Caso{"righe", true, "FatXmlDett", "Descrizione", 60}),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// Another station holds the invoice now (this program's session was lost meanwhile, and the other
// station took it; or it holds it in an editor while the card is open here): Salva is refused and
// names that station, nothing is stored, what was typed stays on a form now read only, and the
// other station's own save goes through.
struct Presa {
    const char* nome;
    bool righe;           // the lines editor, which holds the invoice, else the card alone
    const char* tabella;  // the row typed into
    const char* colonna;
    int casella;
    const char* sql;      // what becomes of the lock row; %1 the other station's session
    const char* rifiuto;  // the first line of the refusal
};

void PrintTo(const Presa& c, std::ostream* os) { *os << c.nome; }

class PresaDaUnAltraPostazione : public DueStazioni, public ::testing::WithParamInterface<Presa> {};

TEST_P(PresaDaUnAltraPostazione, IlSalvataggioERifiutatoELaFormPassaInSolaLettura)
{
    const Presa& c = GetParam();
    forms::Form* f = c.righe ? static_cast<forms::Form*>(apriRighe()) : apriScheda();
    ASSERT_NE(f, nullptr);
    forms::TextBox& casella = c.righe ? righe->txt(c.casella) : scheda->txt(c.casella);
    const auto salvato = [&] {
        return valore(QStringLiteral("SELECT COALESCE(%1, '') AS v FROM %2 WHERE ")
                          .arg(QLatin1String(c.colonna), QLatin1String(c.tabella))
                      + Fattura)
            .toString();
    };
    const QString prima = salvato();
    eseguiAltrove(QString::fromUtf8(c.sql).arg(sessioneAltraStazione()));
    scrivi(casella, QStringLiteral("222"));

    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*f, 'S', forms::vbAltMask); }),
              QStringList{QString::fromUtf8(c.rifiuto)
                          + QStringLiteral("\r\nNessuna modifica è stata salvata: la maschera passa in sola lettura.")});
    EXPECT_EQ(salvato(), prima);
    EXPECT_EQ(casella.Text(), QStringLiteral("222"));
    EXPECT_TRUE(casella.Locked());
    EXPECT_EQ(c.righe ? righe->Motore()->oiAbilRW() : scheda->ogTirsel()->oiAbilRW(), 0);
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*f, 'S', forms::vbAltMask); }, {}), QStringList());
    EXPECT_EQ(salvato(), prima);

    salvaAltrove(QStringLiteral("SELECT * FROM %1 WHERE ").arg(QLatin1String(c.tabella)) + Fattura,
                 QLatin1String(c.colonna), QStringLiteral("111"));
    EXPECT_EQ(salvato(), QStringLiteral("111"));

    if (!c.righe) {
        // The card shows the invoice again ("Annulla"): writable as it opened, and its door asks anew.
        testkit::messaggi([&] { testkit::premi(*f, 'A', forms::vbAltMask); });
        EXPECT_EQ(casella.Text(), QStringLiteral("111"));
        EXPECT_EQ(scheda->ogTirsel()->oiAbilRW(), 1);
        EXPECT_FALSE(casella.Locked());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forme, PresaDaUnAltraPostazione,
    ::testing::Values(
        Presa{"scheda", false, "FatXmlTest", "CP_Contatti_Telefono", 290,
              "INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) "
              "VALUES ('FX', 2024, 745, 'LUCIA', '0', '%1', 'POSTAZIONE2')",
              "La fattura 745/2024 è in uso da LUCIA sul terminale POSTAZIONE2"},
        Presa{"righe", true, "FatXmlDett", "Descrizione", 60,
              "UPDATE LockGest SET Sessione = '%1', Utente = 'LUCIA', Postazione = 'POSTAZIONE2' "
              "WHERE Tipo = 'FX' AND Anno = 2024 AND NumReg = 745",
              "La fattura 745/2024 è in uso da LUCIA sul terminale POSTAZIONE2"},
        Presa{"righeSbloccata", true, "FatXmlDett", "Descrizione", 60,
              "DELETE FROM LockGest WHERE Tipo = 'FX' AND Anno = 2024 AND NumReg = 745 AND '%1' <> ''",
              "La fattura 745/2024 non è più in uso da questo programma: un'altra postazione l'ha presa o "
              "sbloccata."}),
    [](const ::testing::TestParamInfo<Presa>& i) { return std::string(i.param.nome); });

// The lines editor turned read only by a refusal keeps the typing on its row until the user leaves
// it; the row shown again, or any other row, shows what is stored, the other station's save too.
TEST_F(DueStazioni, LEditoreInSolaLetturaMostraLaRigaMemorizzataDopoAverlaLasciata)
{
    esegui(QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, Quantita, "
                          "PrezzoUnitario, PrezzoTotale, Iva, AliquotaIVA, GruppoCPartita, MastroCPartita, ContoCPartita) "
                          "VALUES (2024, 745, 2, 2, 'Toner', 1, 5, 5, '22', 22, '60', '01', '0001')"));
    ASSERT_NE(apriRighe(), nullptr);
    eseguiAltrove(QStringLiteral("UPDATE LockGest SET Sessione = '%1', Utente = 'LUCIA', Postazione = 'POSTAZIONE2' "
                                 "WHERE Tipo = 'FX' AND Anno = 2024 AND NumReg = 745")
                      .arg(sessioneAltraStazione()));
    salvaAltrove(QStringLiteral("SELECT * FROM FatXmlDett WHERE NumeroLinea = 1 AND ") + Fattura, QStringLiteral("Descrizione"),
                 QStringLiteral("Carta st2"));
    scrivi(righe->txt(60), QStringLiteral("Carta mia"));
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*righe, 'S', forms::vbAltMask); }).size(), 1);
    ASSERT_EQ(righe->Motore()->oiAbilRW(), 0);
    EXPECT_EQ(righe->txt(60).Text(), QStringLiteral("Carta mia"));

    forms::DataGrid& griglia = *righe->dbgRiga;
    const int descrizione = griglia.Columns(QStringLiteral("Descrizione")).ColIndex();
    EXPECT_EQ(testkit::messaggi([&] { testkit::clicCella(griglia, 1, descrizione); }, {}), QStringList());
    EXPECT_EQ(righe->txt(60).Text(), QStringLiteral("Toner"));
    EXPECT_EQ(testkit::messaggi([&] { testkit::clicCella(griglia, 0, descrizione); }, {}), QStringList());
    EXPECT_EQ(righe->txt(60).Text(), QStringLiteral("Carta st2"));
    EXPECT_EQ(griglia.Columns(descrizione).Text(), QStringLiteral("Carta st2"));
    EXPECT_TRUE(righe->txt(60).Locked());
}

// A new line typed in the lines editor stays on screen too, locked, and is not stored.
TEST_F(DueStazioni, UnaRigaNuovaRifiutataRestaSulloSchermo)
{
    ASSERT_NE(apriRighe(), nullptr);
    righe->ButtonComando(QStringLiteral("Nuovo"));
    testkit::eseguiEventi();
    ASSERT_EQ(righe->Motore()->LeggiStato(), 2);
    scrivi(righe->txt(60), QStringLiteral("Nuova"));
    eseguiAltrove(QStringLiteral("UPDATE LockGest SET Sessione = '%1', Utente = 'LUCIA', Postazione = 'POSTAZIONE2' "
                                 "WHERE Tipo = 'FX' AND Anno = 2024 AND NumReg = 745")
                      .arg(sessioneAltraStazione()));
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*righe, 'S', forms::vbAltMask); }).size(), 1);
    EXPECT_EQ(valore(QStringLiteral("SELECT COUNT(*) AS v FROM FatXmlDett WHERE ") + Fattura).toLong(), 1);
    EXPECT_EQ(righe->Motore()->LeggiStato(), 2);
    EXPECT_EQ(righe->txt(60).Text(), QStringLiteral("Nuova"));
    EXPECT_TRUE(righe->txt(60).Locked());
}

// Every road that writes an invoice asks, at the moment of writing, whether another station holds
// it: taken before the road (the other-data editor's save and its row change; the card's marks,
// which then ask nothing), while the road's question shows (a delete answered "Sì" on the card and
// in the line and VAT editors, a mark answered "Ok"), or right after this program's own take for
// the write (the card's save and marks: only the ask inside the write's transaction finds it). The
// card's posting and its reversal, which take the invoice themselves, ask the door before their
// question as the marks do; taken while the question shows, the refusal says that the invoice was
// not posted, or its posting not undone. Each is refused naming that station, once, stores nothing
// (read on a connection of its own), and leaves the form read only. On the server this program's
// session ends before the other station takes the invoice, as a lost connection ends it: the box of
// the documents a lost session let go does not tell it again. The exits with something typed:
// UscitaConDigitato, below.
enum class Strada {
    CancellaRiga,
    CancellaRiepilogoIva,
    CancellaFattura,
    SalvaScheda,
    SalvaAltriDati,
    RigaAltriDati,
    AnnullaStampa,
    SegnaContabilizzata,
    Contabilizza,
    AnnullaContabilizzazione
};
enum class Quando { Prima, DuranteLaDomanda, AllaPresa };

struct StradaDiScrittura {
    const char* nome;
    Strada strada;
    Quando quando;
    const char* domanda;  // the question the road asks first ("" none)
    const char* nonFatto = "Nessuna modifica è stata salvata";  // what the refusal's last line says was not done
};

void PrintTo(const StradaDiScrittura& c, std::ostream* os) { *os << c.nome; }

// The invoice with its rows of every editor, that another station takes from this one.
class StradeDellaFattura : public DueStazioni {
protected:
    void SetUp() override
    {
        DueStazioni::SetUp();
        if (HasFatalFailure())
            return;
        esegui(QStringLiteral("UPDATE FatXmlTest SET Stampato = 'S', Contabilizzato = 'N' WHERE ") + Fattura);
        for (int n : {1, 2})
            esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, "
                                  "DGD_DOA_IdDocumento) VALUES (2024, 745, 'DatiOrdineAcquisto', 0, %1, 'OA-%1')")
                       .arg(n));
        esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet, Iva, AliquotaIVA, ImponibileImporto) "
                              "VALUES (2024, 745, 1, '22', 22, 20)"));
    }

    // The invoice's rows as another connection reads them.
    QString memorizzato()
    {
        return lettoAltrove(
                   {QStringLiteral("SELECT COUNT(*) || ' ' || MAX(Stampato) || MAX(Contabilizzato) || "
                                   "COALESCE(MAX(CP_Contatti_Telefono), '') AS v FROM FatXmlTest WHERE "),
                    QStringLiteral("SELECT COUNT(*) || ' ' || MAX(Descrizione) AS v FROM FatXmlDett WHERE "),
                    QStringLiteral("SELECT COUNT(*) || ' ' || MIN(DGD_DOA_IdDocumento) || MAX(DGD_DOA_IdDocumento) AS v FROM "
                                   "FatXmlDatiGen WHERE "),
                    QStringLiteral("SELECT COUNT(*) AS v FROM FatXmlIva WHERE ")})
            .join(u'|');
    }

    // The invoice held by LUCIA on POSTAZIONE2: the row this program holds taken over, or a row of
    // hers. On the server this program's session ends first.
    void presaDaLucia()
    {
        const QString sessione = sessioneAltraStazione();
        const bool nostra = conta(QStringLiteral("LockGest"), QStringLiteral("Tipo = 'FX' AND Anno = 2024 AND NumReg = 745")) > 0;
        if (testkit::SuPostgres())
            eseguiAltrove(QStringLiteral("SELECT pg_terminate_backend(%1, 20000)")
                              .arg(valore(QStringLiteral("SELECT pg_backend_pid() AS v")).toLong()));
        if (nostra)
            eseguiAltrove(QStringLiteral("UPDATE LockGest SET Sessione = '%1', Utente = 'LUCIA', Postazione = 'POSTAZIONE2' "
                                         "WHERE Tipo = 'FX' AND Anno = 2024 AND NumReg = 745")
                              .arg(sessione));
        else
            eseguiAltrove(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato, Sessione, Postazione) "
                                         "VALUES ('FX', 2024, 745, 'LUCIA', '0', '%1', 'POSTAZIONE2')")
                              .arg(sessione));
    }

    // The lock row this program inserts becomes LUCIA's at once, as if her station took it over
    // between this program's take and its write.
    void presaDaLuciaAllaPresa()
    {
        // Connected before the trigger, which a new session refuses on the server.
        const QString presa = QStringLiteral("UPDATE LockGest SET Utente = 'LUCIA', Sessione = '%1', Postazione = "
                                             "'POSTAZIONE2' WHERE Tipo = NEW.Tipo AND Anno = NEW.Anno AND NumReg = NEW.NumReg")
                                  .arg(sessioneAltraStazione());
        if (testkit::SuPostgres()) {
            esegui(QStringLiteral("CREATE FUNCTION PresaDaLucia_f() RETURNS trigger LANGUAGE plpgsql AS '%1'")
                       .arg(QStringLiteral("BEGIN %1; RETURN NULL; END").arg(presa).replace(u'\'', QStringLiteral("''"))));
            esegui(QStringLiteral("CREATE TRIGGER PresaDaLucia AFTER INSERT ON LockGest FOR EACH ROW WHEN (NEW.Utente <> "
                                  "'LUCIA') EXECUTE FUNCTION PresaDaLucia_f()"));
        } else {
            esegui(QStringLiteral("CREATE TRIGGER PresaDaLucia AFTER INSERT ON LockGest WHEN NEW.Utente <> 'LUCIA' BEGIN %1; END")
                       .arg(presa));
        }
    }

    // The other-data editor from the card, on the purchase orders, editing on, "99999" typed over
    // the first row's document.
    frmFEPassDatiGen* altriDatiInModifica()
    {
        frmFEPassDatiGen* v = apriScheda() ? apriAltriDatiInModifica() : nullptr;
        if (!v)
            return nullptr;
        forms::DataGrid& g = *v->dbgAltriDati;
        g.setBookmark(0);
        g.setCol(g.Columns(QStringLiteral("DGD_DOA_IdDocumento")).ColIndex());
        testkit::premi(g, forms::vbKeyF2);
        QTest::keyClicks(testkit::widgetConFuoco(), QStringLiteral("99999"));
        testkit::eseguiEventi();
        return v;
    }

    static QString Rifiuto(const char* nonFatto = "Nessuna modifica è stata salvata")
    {
        return QStringLiteral("La fattura 745/2024 è in uso da LUCIA sul terminale POSTAZIONE2\r\n")
            + QString::fromUtf8(nonFatto) + QStringLiteral(": la maschera passa in sola lettura.");
    }
};

class OgniStradaDiScrittura : public StradeDellaFattura, public ::testing::WithParamInterface<StradaDiScrittura> {};

TEST_P(OgniStradaDiScrittura, RifiutataSeUnAltraPostazioneTieneLaFattura)
{
    const StradaDiScrittura& c = GetParam();
    if (c.strada == Strada::AnnullaContabilizzazione)
        esegui(QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'S' WHERE ") + Fattura);
    const QString prima = memorizzato();
    QStringList testi;
    std::function<bool()> solaLettura;
    QPointer<forms::Form> vista;  // the form the road left read only
    {
        testkit::RisposteModali risposte;
        QPointer<frmFEPassDatiGen> altriDati;
        switch (c.strada) {
        case Strada::CancellaRiga:
            ASSERT_NE(apriRighe(), nullptr);
            vista = righe.data();
            solaLettura = [this] {
                return righe->Motore()->oiAbilRW() == 0 && righe->Caption().endsWith(QStringLiteral(" (sola lettura)"));
            };
            break;
        case Strada::CancellaRiepilogoIva: {
            ASSERT_NE(apriScheda(), nullptr);
            scheda->ButtonComando(QStringLiteral("DettIva"));
            testkit::eseguiEventi();
            QPointer<frmFEPassIva> iva = testkit::formVisibile<frmFEPassIva>();
            ASSERT_NE(iva, nullptr);
            vista = iva.data();
            solaLettura = [iva] {
                return iva && iva->Motore()->oiAbilRW() == 0 && iva->Caption().endsWith(QStringLiteral(" (sola lettura)"));
            };
            break;
        }
        case Strada::SalvaAltriDati:
        case Strada::RigaAltriDati:
            altriDati = altriDatiInModifica();
            ASSERT_NE(altriDati, nullptr);
            vista = altriDati.data();
            solaLettura = [altriDati] {
                return altriDati && !altriDati->dbgAltriDati->AllowUpdate() && !altriDati->comAbilDisab->Enabled()
                       && altriDati->Caption().endsWith(QStringLiteral(" (sola lettura)"));
            };
            break;
        default:
            ASSERT_NE(apriScheda(), nullptr);
            vista = scheda.data();
            solaLettura = [this] { return scheda->ogTirsel()->oiAbilRW() == 0; };
            break;
        }

        if (c.quando == Quando::Prima)
            presaDaLucia();
        else if (c.quando == Quando::AllaPresa)
            presaDaLuciaAllaPresa();
        if (*c.domanda) {
            if (c.quando == Quando::DuranteLaDomanda)
                risposte.form([&](forms::Form& domanda) {
                    presaDaLucia();
                    rispondi(&testi, 0)(domanda);
                });
            else
                risposte.form(rispondi(&testi, 0));
        }
        // The grid of the other data tells a refused row in its own box.
        const bool boxDellaGriglia = c.strada == Strada::SalvaAltriDati || c.strada == Strada::RigaAltriDati;
        if (boxDellaGriglia)
            risposte.msgBox(forms::vbOK);
        else
            risposte.form([&](forms::Form& messaggio) {
                // The refusal read whole, and on a real display as it is painted.
                EXPECT_EQ(testkit::testiTagliati(messaggio), QStringList());
                QString motivo;
                if (testkit::displayReale()) {
                    EXPECT_TRUE(testkit::dipintaSulloSchermo(messaggio, &motivo)) << motivo.toStdString();
                }
                testkit::fotografa(messaggio,
                                   QStringLiteral("StradaRifiutata-%1-messaggio.png").arg(QLatin1String(c.nome)));
                rispondi(&testi)(messaggio);
            });

        switch (c.strada) {
        case Strada::CancellaRiga: righe->ButtonComando(QStringLiteral("Cancella")); break;
        case Strada::CancellaRiepilogoIva:
            testkit::clic(*static_cast<frmFEPassIva*>(vista.data())->tolVorten, QStringLiteral("Cancella"));
            break;
        case Strada::CancellaFattura: scheda->ButtonComando(QStringLiteral("Cancella")); break;
        case Strada::SalvaScheda:
            scrivi(scheda->txt(290), QStringLiteral("222"));
            testkit::premi(*scheda, 'S', forms::vbAltMask);
            break;
        case Strada::SalvaAltriDati: testkit::clic(*altriDati->tolComandi, QStringLiteral("Salva")); break;
        case Strada::RigaAltriDati: testkit::selezionaRiga(*altriDati->dbgAltriDati, 1); break;
        case Strada::AnnullaStampa: testkit::clic(*scheda->tolTirsel, QStringLiteral("DeStampa")); break;
        case Strada::Contabilizza: testkit::clic(*scheda->tolTirsel, QStringLiteral("Contabil")); break;
        case Strada::AnnullaContabilizzazione: testkit::clic(*scheda->tolTirsel, QStringLiteral("DeContab")); break;
        case Strada::SegnaContabilizzata: {
            const forms::PulsanteToolbar& b = scheda->tolTirsel->Buttons(QStringLiteral("Contabil"));
            scheda->tolTirsel_MouseUp(forms::vbRightButton, 0, b.Left() + b.Width() / 2, b.Top() + b.Height() / 2);
            break;
        }
        }
        testkit::eseguiEventi();
        if (boxDellaGriglia)
            testi = risposte.testi();
    }
    if (c.quando == Quando::AllaPresa)
        esegui(testkit::SqlEliminaTrigger(QStringLiteral("PresaDaLucia"), QStringLiteral("LockGest")));
    QStringList attesi{Rifiuto(c.nonFatto)};
    if (*c.domanda)
        attesi.prepend(QString::fromUtf8(c.domanda));
    EXPECT_EQ(testi, attesi);
    EXPECT_EQ(memorizzato(), prima);
    EXPECT_TRUE(solaLettura());
    if (c.strada == Strada::SalvaScheda) {
        EXPECT_EQ(scheda->txt(290).Text(), QStringLiteral("222"));
    }
    if (vista)
        testkit::fotografa(*vista, QStringLiteral("StradaRifiutata-%1.png").arg(QLatin1String(c.nome)));
    EXPECT_EQ(valore(QStringLiteral("SELECT Utente AS v FROM LockGest WHERE Tipo = 'FX' AND Anno = 2024 AND NumReg = 745"))
                  .toString(),
              QStringLiteral("LUCIA"));
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Forme, OgniStradaDiScrittura,
    ::testing::Values(
        StradaDiScrittura{"cancellaRiga", Strada::CancellaRiga, Quando::DuranteLaDomanda,
                          "Confermi la cancellazione della riga?"},
        StradaDiScrittura{"cancellaRiepilogoIva", Strada::CancellaRiepilogoIva, Quando::DuranteLaDomanda,
                          "Confermi la cancellazione della riga?"},
        StradaDiScrittura{"cancellaFattura", Strada::CancellaFattura, Quando::DuranteLaDomanda,
                          "Confermi cancellazione di questa fattura\r\nE di tutti i suoi dati"},
        StradaDiScrittura{"salvaScheda", Strada::SalvaScheda, Quando::AllaPresa, ""},
        StradaDiScrittura{"salvaAltriDati", Strada::SalvaAltriDati, Quando::Prima, ""},
        StradaDiScrittura{"rigaAltriDati", Strada::RigaAltriDati, Quando::Prima, ""},
        StradaDiScrittura{"annullaStampa", Strada::AnnullaStampa, Quando::Prima, ""},
        StradaDiScrittura{"segnaContabilizzata", Strada::SegnaContabilizzata, Quando::Prima, ""},
        StradaDiScrittura{"contabilizza", Strada::Contabilizza, Quando::Prima, ""},
        StradaDiScrittura{"annullaContabilizzazione", Strada::AnnullaContabilizzazione, Quando::Prima, ""},
        StradaDiScrittura{"contabilizzaDuranteLaDomanda", Strada::Contabilizza, Quando::DuranteLaDomanda,
                          "Confermi contabilizzazione della fattura corrente",
                          "La fattura non è stata contabilizzata"},
        StradaDiScrittura{"annullaContabilizzazioneDuranteLaDomanda", Strada::AnnullaContabilizzazione,
                          Quando::DuranteLaDomanda, "Confermi ripristino della fattura da stato contabilizzato",
                          "La contabilizzazione della fattura non è stata annullata"},
        StradaDiScrittura{"annullaStampaDuranteLaDomanda", Strada::AnnullaStampa, Quando::DuranteLaDomanda,
                          "Vuoi togliere la spunta di stampato da questa fattura"},
        StradaDiScrittura{"segnaContabilizzataDuranteLaDomanda", Strada::SegnaContabilizzata, Quando::DuranteLaDomanda,
                          "Vuoi segnare questa fattura come contabilizzata senza creare movimento in prima nota"},
        StradaDiScrittura{"annullaStampaAllaPresa", Strada::AnnullaStampa, Quando::AllaPresa,
                          "Vuoi togliere la spunta di stampato da questa fattura"},
        StradaDiScrittura{"segnaContabilizzataAllaPresa", Strada::SegnaContabilizzata, Quando::AllaPresa,
                          "Vuoi segnare questa fattura come contabilizzata senza creare movimento in prima nota"}),
    [](const ::testing::TestParamInfo<StradaDiScrittura>& i) { return std::string(i.param.nome); });

// Leaving the invoice or closing the form with something typed while another station holds the
// invoice: in place of the question whether to save, the refusal is told once; the form stays on
// the invoice, read only, with what was typed on screen, as the refusal says, and nothing is
// stored. Its next command leaves without a word, as from any read-only form.
enum class Uscita { SuccessivaScheda, ChiudiScheda, ChiudiRighe, ChiudiAltriDati };

struct CasoUscita {
    const char* nome;
    Uscita uscita;
};

void PrintTo(const CasoUscita& c, std::ostream* os) { *os << c.nome; }

class UscitaConDigitato : public StradeDellaFattura, public ::testing::WithParamInterface<CasoUscita> {};

TEST_P(UscitaConDigitato, LaFormRestaSullaFatturaInSolaLetturaEIlComandoSeguenteEsce)
{
    const CasoUscita& c = GetParam();
    if (c.uscita == Uscita::SuccessivaScheda)
        esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data) VALUES (2024, "
                              "746, 'f746.xml', 'A-746', '2024-03-02')"));
    const QString prima = memorizzato();
    QPointer<forms::Form> f;
    QString digitato;
    std::function<QString()> mostrato;  // what the box or cell typed into shows
    std::function<bool()> solaLettura;
    std::function<void()> esci;
    switch (c.uscita) {
    case Uscita::SuccessivaScheda:
    case Uscita::ChiudiScheda:
        ASSERT_NE(apriScheda(), nullptr);
        f = scheda.data();
        digitato = QStringLiteral("222");
        scrivi(scheda->txt(290), digitato);
        mostrato = [this] { return scheda->txt(290).Text(); };
        solaLettura = [this] { return scheda->ogTirsel()->oiAbilRW() == 0 && scheda->txt(290).Locked(); };
        if (c.uscita == Uscita::ChiudiScheda)
            esci = [this] { testkit::boxDiChiusura(*scheda); };
        else
            esci = [this] { testkit::clic(*scheda->tolTirsel, QStringLiteral("Successivo")); };
        break;
    case Uscita::ChiudiRighe:
        ASSERT_NE(apriRighe(), nullptr);
        f = righe.data();
        digitato = QStringLiteral("Penne");
        scrivi(righe->txt(60), digitato);
        mostrato = [this] { return righe->txt(60).Text(); };
        solaLettura = [this] {
            return righe->Motore()->oiAbilRW() == 0 && righe->txt(60).Locked()
                   && righe->Caption().endsWith(QStringLiteral(" (sola lettura)"));
        };
        esci = [this] { testkit::boxDiChiusura(*righe); };
        break;
    case Uscita::ChiudiAltriDati: {
        QPointer<frmFEPassDatiGen> v = altriDatiInModifica();
        ASSERT_NE(v, nullptr);
        f = v.data();
        digitato = QStringLiteral("99999");
        mostrato = [v] { return v->dbgAltriDati->Columns(QStringLiteral("DGD_DOA_IdDocumento")).Text(); };
        solaLettura = [v] {
            return !v->dbgAltriDati->AllowUpdate() && !v->comAbilDisab->Enabled()
                   && v->Caption().endsWith(QStringLiteral(" (sola lettura)"));
        };
        esci = [v] { testkit::boxDiChiusura(*v); };
        break;
    }
    }
    presaDaLucia();

    EXPECT_EQ(testkit::messaggi(esci), QStringList{Rifiuto()});
    ASSERT_TRUE(f && f->Caricata()) << "the form left the invoice";
    if (c.uscita == Uscita::SuccessivaScheda) {
        EXPECT_EQ(scheda->txt(10).Text(), QStringLiteral("745"));
    }
    EXPECT_TRUE(solaLettura());
    EXPECT_EQ(mostrato(), digitato);
    EXPECT_EQ(memorizzato(), prima);
    testkit::fotografa(*f, QStringLiteral("UscitaConDigitato-%1.png").arg(QLatin1String(c.nome)));

    EXPECT_EQ(testkit::messaggi(esci, {}), QStringList());
    if (c.uscita == Uscita::SuccessivaScheda) {
        EXPECT_EQ(scheda->txt(10).Text(), QStringLiteral("746"));
        EXPECT_NE(scheda->txt(290).Text(), digitato);
    } else {
        EXPECT_FALSE(f && f->Caricata()) << "the form stayed open";
    }
    EXPECT_EQ(memorizzato(), prima);
    if (c.uscita == Uscita::ChiudiScheda) {
        EXPECT_EQ(fineEsecuzione, 1);  // the card's close ended the run, and its database
        return;
    }
    EXPECT_EQ(valore(QStringLiteral("SELECT Utente AS v FROM LockGest WHERE Tipo = 'FX' AND Anno = 2024 AND NumReg = 745"))
                  .toString(),
              QStringLiteral("LUCIA"));
    EXPECT_EQ(db::Transazione::Livello(), 0);
}

INSTANTIATE_TEST_SUITE_P(Uscite, UscitaConDigitato,
                         ::testing::Values(CasoUscita{"successivaScheda", Uscita::SuccessivaScheda},
                                           CasoUscita{"chiudiScheda", Uscita::ChiudiScheda},
                                           CasoUscita{"chiudiRighe", Uscita::ChiudiRighe},
                                           CasoUscita{"chiudiAltriDati", Uscita::ChiudiAltriDati}),
                         [](const ::testing::TestParamInfo<CasoUscita>& i) { return std::string(i.param.nome); });

// The card's delete whose COMMIT the database refuses (a deferred reference to the invoice) is
// told, deletes nothing and leaves no lock row: the next delete, once the reference is gone, goes
// through without naming this very station.
TEST_F(DueStazioni, UnaCancellazioneRifiutataAlCommitNonLasciaIlBlocco)
{
    if (!testkit::SuPostgres())
        ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("PRAGMA foreign_keys = ON"),
                                                      db::ConnessioneDb::PassThrough);
    esegui(QStringLiteral("CREATE TABLE RiferimentiFattura (XmlAnno SMALLINT, XmlNumRif INTEGER, FOREIGN KEY (XmlAnno, "
                          "XmlNumRif) REFERENCES FatXmlTest (XmlAnno, XmlNumRif) DEFERRABLE INITIALLY DEFERRED)"));
    esegui(QStringLiteral("INSERT INTO RiferimentiFattura (XmlAnno, XmlNumRif) VALUES (2024, 745)"));
    ASSERT_NE(apriScheda(), nullptr);
    const auto righeBloccoFattura = [this] {
        return conta(QStringLiteral("LockGest"), QStringLiteral("Tipo = 'FX' AND Anno = 2024 AND NumReg = 745"));
    };

    QStringList testi = testkit::messaggi([&] { scheda->ButtonComando(QStringLiteral("Cancella")); }, {0, 0});
    ASSERT_EQ(testi.size(), 2) << testi.join(u'|').toStdString();
    EXPECT_TRUE(testi[1].startsWith(QStringLiteral("Errore("))) << testi[1].toStdString();
    EXPECT_EQ(db::Transazione::Livello(), 0);
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest"), Fattura), 1);
    EXPECT_EQ(conta(QStringLiteral("FatXmlDett"), Fattura), 1);
    EXPECT_EQ(righeBloccoFattura(), 0);

    esegui(QStringLiteral("DELETE FROM RiferimentiFattura"));
    testi = testkit::messaggi([&] { scheda->ButtonComando(QStringLiteral("Cancella")); });
    EXPECT_EQ(testi, QStringList{QStringLiteral("Confermi cancellazione di questa fattura\r\nE di tutti i suoi dati")});
    EXPECT_EQ(conta(QStringLiteral("FatXmlTest"), Fattura), 0);
    EXPECT_EQ(conta(QStringLiteral("FatXmlDett"), Fattura), 0);
    EXPECT_EQ(righeBloccoFattura(), 0);
}

// The program's own batch posting marks the invoice posted while the card shows it with a
// telephone typed: the card's save is no conflict (the user typed nothing the posting wrote). It
// saves without a word, keeps the posting's mark and shows the invoice posted.
TEST_F(DueStazioni, LaContabilizzazioneDaUnAltraFormNonFermaIlSalvataggioDellaScheda)
{
    ASSERT_NE(apriScheda(), nullptr);
    scrivi(scheda->txt(290), QStringLiteral("222"));

    auto* lotto = apriForm<frmFEContab>(QStringLiteral("frmFEContab"));
    ASSERT_NE(lotto, nullptr);
    lotto->CheNoContab->setValue(forms::vbChecked);
    const QStringList lottoTesti = testkit::messaggi([&] { testkit::clic(*lotto->ComOk); }, {0, 0});
    ASSERT_EQ(lottoTesti.size(), 2);
    EXPECT_EQ(lottoTesti.last(), QStringLiteral("Elaborazione terminata"));
    ASSERT_EQ(salvato("FatXmlTest", "Contabilizzato"), QStringLiteral("S"));
    lotto->Unload();
    testkit::eseguiEventi();

    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*scheda, 'S', forms::vbAltMask); }, {}), QStringList());
    EXPECT_EQ(salvato("FatXmlTest", "CP_Contatti_Telefono"), QStringLiteral("222"));
    EXPECT_EQ(salvato("FatXmlTest", "Contabilizzato"), QStringLiteral("S"));
    EXPECT_EQ(scheda->txt(80).Text(), QStringLiteral("S"));
    EXPECT_EQ(scheda->txt(290).Text(), QStringLiteral("222"));
}

// The program's own batch posting marks the invoice posted while the card shows it with a new
// document number typed: a number the posting has just carried into the journal. The save is
// refused in words that say the invoice was posted meanwhile; nothing is written.
TEST_F(DueStazioni, LaContabilizzazioneDaUnAltraFormFermaIlNumeroDigitato)
{
    ASSERT_NE(apriScheda(), nullptr);
    scrivi(scheda->txt(40), QStringLiteral("B-1"));

    auto* lotto = apriForm<frmFEContab>(QStringLiteral("frmFEContab"));
    ASSERT_NE(lotto, nullptr);
    lotto->CheNoContab->setValue(forms::vbChecked);
    ASSERT_EQ(testkit::messaggi([&] { testkit::clic(*lotto->ComOk); }, {0, 0}).size(), 2);
    ASSERT_EQ(salvato("FatXmlTest", "Contabilizzato"), QStringLiteral("S"));
    lotto->Unload();
    testkit::eseguiEventi();

    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*scheda, 'S', forms::vbAltMask); }),
              QStringList{AvvisiContabilizzata::CambiatoNelFrattempo(QStringLiteral("Contabilizzato"), true)});
    EXPECT_EQ(salvato("FatXmlTest", "DGD_Numero"), QStringLiteral("A-745"));
    EXPECT_EQ(scheda->txt(40).Text(), QStringLiteral("B-1"));
}

// Another station, or another program on the database (SQLite's shell on the file, psql on the
// server), posts or prints the invoice while the card shows it with something typed. The save is
// refused, each time, in words that say what happened; nothing is written, the typing stays;
// "Annulla" reads the invoice again and shows its new mark.
struct CasoStato {
    const char* nome;
    bool programma;       // another program, else another connection of a station
    const char* colonna;  // the mark it sets to "S"
    int casella;          // the box typed in, its column and what it held
    const char* campo;
    const char* prima;
    int etichetta;        // the mark's label on the card
};

void PrintTo(const CasoStato& c, std::ostream* os) { *os << c.nome; }

class CambiatoNelFrattempo : public DueStazioni, public ::testing::WithParamInterface<CasoStato> {
protected:
    // Another program runs `sql` on the company database, in a process of its own.
    void altroProgramma(const QString& sql)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (testkit::SuPostgres()) {
            testkit::ServerPostgres* server = testkit::ServerDiProva();
            ASSERT_NE(server, nullptr);
            const QStringList psql =
                server->comandoPsql(nomeDitta.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0));
            p.start(psql.first(), psql.mid(1) << QStringLiteral("-v") << QStringLiteral("ON_ERROR_STOP=1")
                                              << QStringLiteral("-c") << sql);
        } else {
            p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), QStringLiteral("-cmd"),
                                                QStringLiteral(".load ") + QStringLiteral(PLIMOR_ESTENSIONE_SQLITE), nomeDitta, sql});
        }
        ASSERT_TRUE(p.waitForFinished(60000)) << p.errorString().toStdString();
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
};

TEST_P(CambiatoNelFrattempo, IlSalvataggioEDettoERifiutatoFinoAllaRilettura)
{
    const CasoStato& c = GetParam();
    ASSERT_NE(apriScheda(), nullptr);
    const QString colonna = QLatin1String(c.colonna);
    EXPECT_FALSE(scheda->Lab(c.etichetta).Visible());
    scrivi(scheda->txt(c.casella), QStringLiteral("222"));
    if (c.programma)
        ASSERT_NO_FATAL_FAILURE(altroProgramma(QStringLiteral("UPDATE FatXmlTest SET %1 = 'S' WHERE ").arg(colonna) + Fattura));
    else
        salvaAltrove(QStringLiteral("SELECT * FROM FatXmlTest WHERE ") + Fattura, colonna, QStringLiteral("S"));

    const QString atteso = AvvisiContabilizzata::CambiatoNelFrattempo(colonna, true);
    for (int volta = 1; volta <= 2; ++volta) {
        SCOPED_TRACE(volta);
        QStringList testi;
        {
            testkit::RisposteModali risposte;
            risposte.form([&](forms::Form& messaggio) {
                testkit::fotografa(messaggio, QStringLiteral("CambiatoNelFrattempo-%1.png").arg(QLatin1String(c.nome)));
                rispondi(&testi)(messaggio);
            });
            testkit::premi(*scheda, 'S', forms::vbAltMask);
        }
        EXPECT_EQ(testi, QStringList{atteso});
        EXPECT_EQ(scheda->txt(c.casella).Text(), QStringLiteral("222"));
        EXPECT_TRUE(scheda->InVar()) << "the typing was dropped";
        EXPECT_EQ(salvato("FatXmlTest", c.campo), QLatin1String(c.prima));
        EXPECT_EQ(salvato("FatXmlTest", c.colonna), QStringLiteral("S"));
    }
    testkit::fotografa(*scheda, QStringLiteral("CambiatoNelFrattempo-%1-scheda.png").arg(QLatin1String(c.nome)));

    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*scheda, 'A', forms::vbAltMask); }),
              QStringList{motori::testi::AnnullareModifiche()});
    EXPECT_EQ(scheda->txt(c.casella).Text(), QLatin1String(c.prima));
    EXPECT_TRUE(scheda->Lab(c.etichetta).Visible());
}

INSTANTIATE_TEST_SUITE_P(
    Stati, CambiatoNelFrattempo,
    ::testing::Values(CasoStato{"contabilizzata_altra_postazione", false, "Contabilizzato", 40, "DGD_Numero", "A-745", 80},
                      CasoStato{"contabilizzata_altro_programma", true, "Contabilizzato", 40, "DGD_Numero", "A-745", 80},
                      // A column the posting leaves free: still another's posting, never taken unseen.
                      CasoStato{"contabilizzata_altra_postazione_telefono", false, "Contabilizzato", 290,
                                "COALESCE(CP_Contatti_Telefono, '')", "", 80},
                      CasoStato{"contabilizzata_altro_programma_telefono", true, "Contabilizzato", 290,
                                "COALESCE(CP_Contatti_Telefono, '')", "", 80},
                      CasoStato{"stampata_altra_postazione", false, "Stampato", 290, "COALESCE(CP_Contatti_Telefono, '')", "", 70}),
    [](const ::testing::TestParamInfo<CasoStato>& i) { return std::string(i.param.nome); });

// The invoice was posted before the card read it (by another station): its header stays editable.
// A save that changes what the posting carried into the journal is stored and says, naming the
// fields as the card shows them, that the registration (and the due dates) keep the old value; a
// save of a field the posting does not read says nothing.
struct Digitato {
    char pagina;  // Alt + this digit shows the box's page
    int casella;
    const char* testo;
};

struct CasoContabilizzata {
    const char* nome;
    std::vector<Digitato> digitati;
    const char* colonna;                                // one column typed, as then stored
    const char* salvato;
    const char* detto;  // "" = nothing told
};

void PrintTo(const CasoContabilizzata& c, std::ostream* os) { *os << c.nome; }

class GiaContabilizzata : public DueStazioni, public ::testing::WithParamInterface<CasoContabilizzata> {};

TEST_P(GiaContabilizzata, IlSalvataggioRiesceEDiceCheLaRegistrazioneTieneIlVecchioValore)
{
    const CasoContabilizzata& c = GetParam();
    eseguiAltrove(QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'S' WHERE ") + Fattura);
    ASSERT_NE(apriScheda(), nullptr);
    ASSERT_TRUE(scheda->Lab(80).Visible());
    for (const Digitato& d : c.digitati) {
        testkit::premi(*scheda, d.pagina, forms::vbAltMask);
        scrivi(scheda->txt(d.casella), QString::fromUtf8(d.testo));
    }

    QStringList testi;
    if (*c.detto) {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& messaggio) {
            testkit::fotografa(messaggio, QStringLiteral("GiaContabilizzata-%1.png").arg(QLatin1String(c.nome)));
            rispondi(&testi)(messaggio);
        });
        testkit::premi(*scheda, 'S', forms::vbAltMask);
        EXPECT_EQ(testi, QStringList{QString::fromUtf8(c.detto)});
    } else {
        EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*scheda, 'S', forms::vbAltMask); }, {}), QStringList());
    }
    EXPECT_EQ(salvato("FatXmlTest", c.colonna), QString::fromUtf8(c.salvato));
    EXPECT_EQ(salvato("FatXmlTest", "Contabilizzato"), QStringLiteral("S"));
    EXPECT_FALSE(scheda->InVar()) << "the save left changes";
}

INSTANTIATE_TEST_SUITE_P(
    Campi, GiaContabilizzata,
    ::testing::Values(
        CasoContabilizzata{"numero", {{'1', 40, "B-1"}}, "DGD_Numero", "B-1",
                           "Le modifiche sono state salvate. La fattura è contabilizzata: la registrazione in contabilità "
                           "e le scadenze conservano il valore precedente di «Fattura num.». Per riportarvi quello nuovo "
                           "occorre annullare la contabilizzazione della fattura e contabilizzarla di nuovo."},
        CasoContabilizzata{"numero_e_prefisso_protocollo", {{'4', 1240, "X"}, {'4', 40, "B-1"}}, "PreProt", "X",
                           "Le modifiche sono state salvate. La fattura è contabilizzata: la registrazione in contabilità "
                           "conserva i valori precedenti di «Fattura num.» e «Prefisso protocollo», le scadenze quello "
                           "di «Fattura num.». Per riportarvi quelli nuovi occorre annullare la contabilizzazione della "
                           "fattura e contabilizzarla di nuovo."},
        CasoContabilizzata{"prefisso_protocollo", {{'4', 1240, "X"}}, "PreProt", "X",
                           "Le modifiche sono state salvate. La fattura è contabilizzata: la registrazione in contabilità "
                           "conserva il valore precedente di «Prefisso protocollo». Per riportarvi quello nuovo occorre "
                           "annullare la contabilizzazione della fattura e contabilizzarla di nuovo."},
        CasoContabilizzata{"telefono", {{'1', 290, "222"}}, "CP_Contatti_Telefono", "222", ""}),
    [](const ::testing::TestParamInfo<CasoContabilizzata>& i) { return std::string(i.param.nome); });

// The lines editor of a posted invoice saves what was typed, then says which field the
// registration keeps the old value of; nothing for a column the posting does not read, nor on an
// invoice not posted.
struct CasoRigaContabilizzata {
    const char* nome;
    bool contabilizzata;
    int casella;
    const char* testo;
    const char* salvato;  // a condition on the stored line
    const char* detto;    // "" = nothing told
};

void PrintTo(const CasoRigaContabilizzata& c, std::ostream* os) { *os << c.nome; }

class RigaGiaContabilizzata : public DueStazioni, public ::testing::WithParamInterface<CasoRigaContabilizzata> {};

TEST_P(RigaGiaContabilizzata, IlSalvataggioRiesceEDiceCheLaRegistrazioneTieneIlVecchioValore)
{
    const CasoRigaContabilizzata& c = GetParam();
    if (c.contabilizzata)
        eseguiAltrove(QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'S' WHERE ") + Fattura);
    ASSERT_NE(apriRighe(), nullptr);
    scrivi(righe->txt(c.casella), QString::fromUtf8(c.testo));
    testkit::premi(righe->txt(c.casella), forms::vbKeyTab);

    if (*c.detto) {
        QStringList testi;
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& messaggio) {
            testkit::fotografa(messaggio, QStringLiteral("RigaGiaContabilizzata-%1.png").arg(QLatin1String(c.nome)));
            rispondi(&testi)(messaggio);
        });
        testkit::premi(*righe, 'S', forms::vbAltMask);
        EXPECT_EQ(testi, QStringList{QString::fromUtf8(c.detto)});
    } else {
        EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*righe, 'S', forms::vbAltMask); }, {}), QStringList());
    }
    EXPECT_EQ(valore(QStringLiteral("SELECT COUNT(*) AS v FROM FatXmlDett WHERE ") + Fattura + QStringLiteral(" AND ")
                     + QLatin1String(c.salvato))
                  .toInt(),
              1)
        << "not stored: " << c.salvato;
    EXPECT_EQ(righe->Motore()->LeggiStato(), 1);
    EXPECT_TRUE(righe->Motore()->VerificaModifiche().isEmpty()) << "the save left changes";
}

INSTANTIATE_TEST_SUITE_P(
    Campi, RigaGiaContabilizzata,
    ::testing::Values(
        CasoRigaContabilizzata{"importo", true, 130, "35", "PrezzoTotale = 35",
                               "Le modifiche sono state salvate. La fattura è contabilizzata: la registrazione in "
                               "contabilità conserva il valore precedente di «Prezzo totale». Per riportarvi quello nuovo "
                               "occorre annullare la contabilizzazione della fattura e contabilizzarla di nuovo."},
        CasoRigaContabilizzata{"conto", true, 70, "60020001", "MastroCPartita = '02' AND ContoCPartita = '0001'",
                               "Le modifiche sono state salvate. La fattura è contabilizzata: la registrazione in "
                               "contabilità conserva il valore precedente di «Contropartita». Per riportarvi quello nuovo "
                               "occorre annullare la contabilizzazione della fattura e contabilizzarla di nuovo."},
        CasoRigaContabilizzata{"unita_di_misura", true, 100, "PZ", "UnitaMisura = 'PZ'", ""},
        CasoRigaContabilizzata{"importo_non_contabilizzata", false, 130, "35", "PrezzoTotale = 35", ""}),
    [](const ::testing::TestParamInfo<CasoRigaContabilizzata>& i) { return std::string(i.param.nome); });

// Another station deletes the invoice the card shows with a telephone typed. Saving, or closing
// with "Sì", tells it once, in words; the card goes back to the search and then closes without
// a further question or error (closing it ends the run).
struct CasoEliminato {
    const char* nome;
    bool salva;  // "Salva" first, else the close box at once
};

void PrintTo(const CasoEliminato& c, std::ostream* os) { *os << c.nome; }

class EliminatoAltrove : public DueStazioni, public ::testing::WithParamInterface<CasoEliminato> {};

TEST_P(EliminatoAltrove, SiDiceUnaVoltaELaSchedaSiChiude)
{
    const CasoEliminato& c = GetParam();
    ASSERT_NE(apriScheda(), nullptr);
    scrivi(scheda->txt(290), QStringLiteral("222"));
    eseguiAltrove(QStringLiteral("DELETE FROM FatXmlTest WHERE ") + Fattura);

    QStringList testi;
    if (c.salva) {
        testi << testkit::messaggi([&] { testkit::premi(*scheda, 'S', forms::vbAltMask); });
        EXPECT_EQ(scheda->ogTirsel()->LeggiStato(), 0) << "not back to the search";
        testi << testkit::messaggi([&] { testkit::boxDiChiusura(*scheda); }, {});
    } else {
        testi << testkit::messaggi([&] { testkit::boxDiChiusura(*scheda); }, {0, 0});
    }
    QStringList attesi{motori::testi::RecordEliminato()};
    if (!c.salva)
        attesi.prepend(motori::testi::SalvareModifiche());
    EXPECT_EQ(testi, attesi);
    EXPECT_FALSE(scheda && scheda->Caricata()) << "the card stayed open";
    EXPECT_EQ(fineEsecuzione, 1);
}

INSTANTIATE_TEST_SUITE_P(Uscite, EliminatoAltrove,
                         ::testing::Values(CasoEliminato{"salva_poi_chiusura", true}, CasoEliminato{"chiusura_si", false}),
                         [](const ::testing::TestParamInfo<CasoEliminato>& i) { return std::string(i.param.nome); });

// Another station deletes the line the lines editor shows with a description typed: "Salva"
// tells it once, in words, writes nothing back, and the editor then closes without a question.
TEST_F(DueStazioni, UnaRigaEliminataAltroveSiDiceUnaVoltaELEditoreSiChiude)
{
    ASSERT_NE(apriRighe(), nullptr);
    scrivi(righe->txt(60), QStringLiteral("Penne"));
    eseguiAltrove(QStringLiteral("DELETE FROM FatXmlDett WHERE ") + Fattura);

    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*righe, 'S', forms::vbAltMask); }),
              QStringList{motori::testi::RecordEliminato()});
    EXPECT_EQ(testkit::messaggi([&] { testkit::boxDiChiusura(*righe); }, {}), QStringList());
    EXPECT_FALSE(righe && righe->Caricata()) << "the editor stayed open";
    EXPECT_EQ(valore(QStringLiteral("SELECT COUNT(*) AS v FROM FatXmlDett WHERE ") + Fattura).toInt(), 0);
}

// The invoice is in use by another user: the lines editor opened from the card says so and opens
// read-only, in front of the card it disabled, active, as on screen.
TEST_F(DueStazioni, LEditoreInSolaLetturaSiApreDavantiAllaScheda)
{
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 745, 'MARIO', '0')"));
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        ASSERT_NE(apriRighe(), nullptr);
        ASSERT_TRUE(testkit::attendiFinche([&] { return risposte.inAttesa() == 0; }, 30000)) << "no message";
    }
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].endsWith(QStringLiteral("\r\nAperta in sola lettura: per modificare, chiuderla e riaprirla più tardi."))) << testi[0].toStdString();
    EXPECT_EQ(righe->oiAbilRW, 0);
    EXPECT_FALSE(scheda->Enabled());
    // On a real display the window manager answers in its own time.
    EXPECT_TRUE(testkit::attendiFinche([&] { return righe && QApplication::activeWindow() == righe->finestra(); }, 10000))
        << "the editor is not the active window";
    testkit::fotografa(*righe, QStringLiteral("CambiatoAltrove-righe-sola-lettura.png"));
}


// The card's COMMIT refused, or left without answer on the server: the user is told, nothing is
// stored, and the next save commits (where the server was lost, on a new session). The database
// refuses a telephone that TelefoniAmmessi does not hold, and only at the commit: a deferred
// foreign key (on the file, through a trigger of the test's own into a table that has one).
class ConfermaDellaScheda : public DueStazioni {
protected:
    void SetUp() override
    {
        DueStazioni::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        esegui(QStringLiteral("CREATE TABLE TelefoniAmmessi (Telefono VARCHAR(30) PRIMARY KEY)"));
        if (testkit::SuPostgres()) {
            esegui(QStringLiteral("ALTER TABLE FatXmlTest ADD CONSTRAINT TelefonoAmmesso FOREIGN KEY (CP_Contatti_Telefono) "
                                  "REFERENCES TelefoniAmmessi (Telefono) DEFERRABLE INITIALLY DEFERRED"));
        } else {
            ConnessioneDitta::ggConnessioneDb().EseguiSql(idDb, QStringLiteral("PRAGMA foreign_keys = ON"),
                                                          db::ConnessioneDb::PassThrough);
            esegui(QStringLiteral("CREATE TABLE TelefoniUsati (Telefono VARCHAR(30) REFERENCES TelefoniAmmessi (Telefono) "
                                  "DEFERRABLE INITIALLY DEFERRED)"));
            esegui(QStringLiteral("CREATE TRIGGER Telefono AFTER UPDATE OF CP_Contatti_Telefono ON FatXmlTest BEGIN "
                                  "INSERT INTO TelefoniUsati (Telefono) VALUES (NEW.CP_Contatti_Telefono); END"));
        }
    }

    // The telephone as another connection reads it: what was committed.
    QString telefonoSalvato()
    {
        return lettoAltrove({QStringLiteral("SELECT COALESCE(CP_Contatti_Telefono, '') AS v FROM FatXmlTest WHERE ")}).first();
    }

    // "999" typed into Telefono and saved (Alt+S).
    void salvaTelefono()
    {
        scrivi(scheda->txt(290), QStringLiteral("999"));
        testkit::premi(*scheda, 'S', forms::vbAltMask);
    }
};

TEST_F(ConfermaDellaScheda, UnaConfermaRifiutataEDettaNonSalvaNullaELaProssimaSalva)
{
    ASSERT_NE(apriScheda(), nullptr);
    const QStringList testi = testkit::messaggi([&] { salvaTelefono(); });
    ASSERT_EQ(testi.size(), 1) << testi.join(u'|').toStdString();
    EXPECT_TRUE(testi[0].startsWith(QStringLiteral("Errore("))) << testi[0].toStdString();
    EXPECT_EQ(db::Transazione::Livello(), 0);
    EXPECT_EQ(telefonoSalvato(), QString());

    esegui(QStringLiteral("INSERT INTO TelefoniAmmessi (Telefono) VALUES ('999')"));
    EXPECT_EQ(testkit::messaggi([&] { salvaTelefono(); }, {}), QStringList());
    EXPECT_EQ(db::Transazione::Livello(), 0);
    EXPECT_EQ(telefonoSalvato(), QStringLiteral("999"));
}

// The COMMIT waits on the server (another session deletes the allowed telephone, not committed
// yet, so the check at the commit waits for it) and the user stops waiting: told that the outcome
// is not known; once the other session commits, the server refuses the stopped commit, so nothing
// is stored; the next save commits, on a new session.
TEST_F(ConfermaDellaScheda, UnaConfermaInterrottaSulServerEDettaELaProssimaSalvaInUnaNuovaSessione)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    esegui(QStringLiteral("INSERT INTO TelefoniAmmessi (Telefono) VALUES ('999')"));
    ASSERT_NE(apriScheda(), nullptr);
    const qint64 sessione = valore(QStringLiteral("SELECT pg_backend_pid() AS v")).toLong();
    QProcess altra;
    ASSERT_EQ(testkit::TrattieniConferma(ConnessioneDitta::ggConnessioneDb(), idDb, nomeDitta, altra,
                                         "DELETE FROM TelefoniAmmessi;"),
              QString());

    int attese = 0;
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            ++attese;
            testkit::interrompiAttesa(w);
        });
        risposte.form(rispondi(&testi));
        salvaTelefono();
        testkit::eseguiEventi();
    }
    EXPECT_EQ(attese, 1);
    EXPECT_EQ(testi, QStringList{motori::testi::Errore(db::errore::ConnessioneOdbc,
                                                       db::errore::ConsolidaSenzaRisposta::Descrizione())});
    EXPECT_EQ(db::Transazione::Livello(), 0);

    // The other session commits: the stopped commit's check fails and its session ends.
    altra.write("COMMIT;\n");
    altra.closeWriteChannel();
    ASSERT_TRUE(altra.waitForFinished(60000));
    EXPECT_EQ(altra.exitCode(), 0) << altra.readAll().toStdString();
    ASSERT_TRUE(testkit::attendiFinche([&] {
        return valore(QStringLiteral("SELECT COUNT(*) AS v FROM pg_stat_activity WHERE pid = %1").arg(sessione)).toLong() == 0;
    }));
    EXPECT_EQ(telefonoSalvato(), QString());

    esegui(QStringLiteral("INSERT INTO TelefoniAmmessi (Telefono) VALUES ('999')"));
    EXPECT_EQ(testkit::messaggi([&] { salvaTelefono(); }, {}), QStringList());
    EXPECT_EQ(telefonoSalvato(), QStringLiteral("999"));
    EXPECT_NE(valore(QStringLiteral("SELECT pg_backend_pid() AS v")).toLong(), sessione);
}

// The lines editor's save whose COMMIT the server holds (another session deletes the allowed
// description, not committed yet), and the user stops waiting ("Interrompi"). While the server may
// still carry that COMMIT out, the editor's close says that the outcome is being checked, asks
// nothing and stays. Once it has gone through (the other session gives the row back), the row is
// this program's save: the next save of another change goes through, and names no other station.
TEST_F(DueStazioni, LaRigaDiUnaConfermaInterrottaSiRileggeQuandoLEsitoENoto)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    esegui(QStringLiteral("CREATE TABLE DescrizioniAmmesse (Descrizione VARCHAR(1000) PRIMARY KEY)"));
    esegui(QStringLiteral("INSERT INTO DescrizioniAmmesse (Descrizione) VALUES ('Carta'), ('Penne')"));
    esegui(QStringLiteral("ALTER TABLE FatXmlDett ADD CONSTRAINT DescrizioneAmmessa FOREIGN KEY (Descrizione) REFERENCES "
                          "DescrizioniAmmesse (Descrizione) DEFERRABLE INITIALLY DEFERRED"));
    ASSERT_NE(apriRighe(), nullptr);
    const qint64 sessione = valore(QStringLiteral("SELECT pg_backend_pid() AS v")).toLong();
    QProcess altra;
    ASSERT_EQ(testkit::TrattieniConferma(ConnessioneDitta::ggConnessioneDb(), idDb, nomeDitta, altra,
                                         "DELETE FROM DescrizioniAmmesse WHERE Descrizione = 'Penne';"),
              QString());
    const auto riga = [this] {
        return lettoAltrove({QStringLiteral("SELECT Descrizione || '|' || COALESCE(UnitaMisura, '') AS v FROM FatXmlDett "
                                            "WHERE ")})
            .first();
    };

    int attese = 0;
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            ++attese;
            testkit::interrompiAttesa(w);
        });
        risposte.form(rispondi(&testi));
        scrivi(righe->txt(60), QStringLiteral("Penne"));
        testkit::premi(*righe, 'S', forms::vbAltMask);
        testkit::eseguiEventi();
    }
    EXPECT_EQ(attese, 1);
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].contains(db::errore::ConsolidaSenzaRisposta::Descrizione())) << testi[0].toStdString();
    EXPECT_EQ(db::Transazione::Livello(), 0);

    // Closed while the outcome is not known: told so, nothing asked, the editor stays as it is.
    const QString inVerifica = BloccoFattura::TestoInVerifica(QStringLiteral("745"), QStringLiteral("2024"));
    EXPECT_EQ(testkit::messaggi([&] { testkit::boxDiChiusura(*righe); }), QStringList{inVerifica});
    ASSERT_TRUE(righe && righe->Caricata()) << "the editor closed";
    EXPECT_EQ(righe->txt(60).Text(), QStringLiteral("Penne"));
    EXPECT_EQ(righe->Motore()->oiAbilRW(), 1);

    // The other session gives the row back: the stopped COMMIT goes through, and its session ends.
    altra.write("ROLLBACK;\n");
    altra.closeWriteChannel();
    ASSERT_TRUE(altra.waitForFinished(60000));
    ASSERT_TRUE(testkit::attendiFinche([&] {
        return valore(QStringLiteral("SELECT COUNT(*) AS v FROM pg_stat_activity WHERE pid = %1").arg(sessione)).toLong() == 0;
    }));
    ASSERT_EQ(riga(), QStringLiteral("Penne|"));

    scrivi(righe->txt(100), QStringLiteral("PZ"));
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*righe, 'S', forms::vbAltMask); }, {}), QStringList());
    EXPECT_EQ(riga(), QStringLiteral("Penne|PZ"));
    EXPECT_EQ(righe->txt(60).Text(), QStringLiteral("Penne"));
    EXPECT_EQ(testkit::messaggi([&] { testkit::boxDiChiusura(*righe); }, {}), QStringList());
    EXPECT_FALSE(righe && righe->Caricata()) << "the editor stayed open";
}

// A new VAT summary row saved with its COMMIT held on the server, the wait stopped ("Interrompi"),
// then the COMMIT carried out or refused once the other session ends its transaction. The next
// Salva, once the stopped session has ended, stores the row once: taken as stored when that COMMIT
// went through (nothing further to write, nothing said), inserted when it did not.
class NuovaRigaInterrotta : public DueStazioni, public ::testing::WithParamInterface<bool> {};

TEST_P(NuovaRigaInterrotta, LaProssimaSalvaLaMemorizzaUnaVolta)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    const bool passata = GetParam();
    esegui(QStringLiteral("CREATE TABLE IvaAmmesse (Iva VARCHAR(10) PRIMARY KEY)"));
    esegui(QStringLiteral("INSERT INTO IvaAmmesse (Iva) VALUES ('22')"));
    esegui(QStringLiteral("ALTER TABLE FatXmlIva ADD CONSTRAINT IvaAmmessa FOREIGN KEY (Iva) REFERENCES IvaAmmesse (Iva) "
                          "DEFERRABLE INITIALLY DEFERRED NOT VALID"));
    ASSERT_NE(apriScheda(), nullptr);
    scheda->ButtonComando(QStringLiteral("DettIva"));
    testkit::eseguiEventi();
    QPointer<frmFEPassIva> iva = testkit::formVisibile<frmFEPassIva>();
    ASSERT_NE(iva, nullptr);
    const qint64 sessione = valore(QStringLiteral("SELECT pg_backend_pid() AS v")).toLong();
    QProcess altra;
    ASSERT_EQ(testkit::TrattieniConferma(ConnessioneDitta::ggConnessioneDb(), idDb, nomeDitta, altra,
                                         "DELETE FROM IvaAmmesse;"),
              QString());
    const auto righeSalvate = [this] {
        return lettoAltrove({QStringLiteral("SELECT COUNT(*) AS v FROM FatXmlIva WHERE ImponibileImporto = 900 AND ")}).first();
    };

    testkit::premi(*iva, 'N', forms::vbAltMask);
    ASSERT_EQ(iva->Motore()->LeggiStato(), 2);
    testkit::digita(iva->txt(10), QStringLiteral("22"));
    testkit::digita(iva->txt(40), QStringLiteral("900"));
    testkit::fuoco(iva->txt(20));
    int attese = 0;
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            ++attese;
            testkit::interrompiAttesa(w);
        });
        risposte.form(rispondi(&testi));
        testkit::premi(*iva, 'S', forms::vbAltMask);
        testkit::eseguiEventi();
    }
    EXPECT_EQ(attese, 1);
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].contains(db::errore::ConsolidaSenzaRisposta::Descrizione())) << testi[0].toStdString();
    EXPECT_EQ(db::Transazione::Livello(), 0);
    ASSERT_TRUE(iva && iva->Caricata());
    // Saved again while the server may still carry that COMMIT out: told so, nothing written.
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*iva, 'S', forms::vbAltMask); }),
              QStringList{BloccoFattura::TestoInVerifica(QStringLiteral("745"), QStringLiteral("2024"))});
    EXPECT_EQ(iva->Motore()->LeggiStato(), 2);

    // The other session gives the allowed code back (the stopped COMMIT goes through) or deletes
    // it (the stopped COMMIT is refused); the stopped session ends either way.
    altra.write(passata ? "ROLLBACK;\n" : "COMMIT;\n");
    altra.closeWriteChannel();
    ASSERT_TRUE(altra.waitForFinished(60000));
    ASSERT_TRUE(testkit::attendiFinche([&] {
        return valore(QStringLiteral("SELECT COUNT(*) AS v FROM pg_stat_activity WHERE pid = %1").arg(sessione)).toLong() == 0;
    }));
    ASSERT_EQ(righeSalvate(), passata ? QStringLiteral("1") : QStringLiteral("0"));
    if (!passata)
        esegui(QStringLiteral("INSERT INTO IvaAmmesse (Iva) VALUES ('22')"));

    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*iva, 'S', forms::vbAltMask); }, {}), QStringList());
    EXPECT_EQ(righeSalvate(), QStringLiteral("1"));
    EXPECT_EQ(lettoAltrove({QStringLiteral("SELECT COUNT(*) AS v FROM FatXmlIva WHERE ")}).first(), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Esiti, NuovaRigaInterrotta, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "passata" : "rifiutata"); });

// The same lost answer with the server still away for the card (it takes no new session of the
// company): the card cannot read its record again, and still says that the outcome is unknown, for
// the server may carry the commit out, as it does here once the other session gives the row back.
TEST_F(ConfermaDellaScheda, UnaConfermaInterrottaColServerAncoraAssenteDiceCheLEsitoNonENoto)
{
    if (!testkit::SuPostgres())
        GTEST_SKIP() << "una conferma resta senza risposta solo sul database server (PLIMOR_TEST_MOTORE=pg)";
    esegui(QStringLiteral("INSERT INTO TelefoniAmmessi (Telefono) VALUES ('999')"));
    ASSERT_NE(apriScheda(), nullptr);
    testkit::ServerPostgres* server = testkit::ServerDiProva();
    ASSERT_NE(server, nullptr);
    const QString database = nomeDitta.section(QStringLiteral("DATABASE="), 1).section(u';', 0, 0);
    QProcess altra;
    ASSERT_EQ(testkit::TrattieniConferma(ConnessioneDitta::ggConnessioneDb(), idDb, nomeDitta, altra,
                                         "DELETE FROM TelefoniAmmessi;"),
              QString());

    const QString consenti = QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2;\n").arg(database);
    int attese = 0;
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.attesaServer([&](QWidget& w) {
            ++attese;
            QString detto;
            EXPECT_TRUE(server->psql(QStringLiteral("postgres"), {QStringLiteral("-c"), consenti.arg(QStringLiteral("false"))},
                                     &detto))
                << detto.toStdString();
            testkit::interrompiAttesa(w);
        });
        risposte.form(rispondi(&testi));
        salvaTelefono();
        testkit::eseguiEventi();
    }
    EXPECT_EQ(attese, 1);
    EXPECT_EQ(testi, QStringList{motori::testi::Errore(db::errore::ConnessioneOdbc,
                                                       db::errore::ConsolidaSenzaRisposta::Descrizione())});
    EXPECT_EQ(db::Transazione::Livello(), 0);

    altra.write(QStringLiteral("ROLLBACK;\n").toUtf8() + consenti.arg(QStringLiteral("true")).toUtf8());
    altra.closeWriteChannel();
    ASSERT_TRUE(altra.waitForFinished(60000));
    EXPECT_EQ(altra.exitCode(), 0) << altra.readAll().toStdString();
    ASSERT_TRUE(testkit::attendiFinche([&] { return telefonoSalvato() == QStringLiteral("999"); }));
}

} // namespace
