// Two stations on the same invoice, both in "Variazione": the other station saves first, on a
// connection of its own. This station's save, typed by keys, is refused with the program's own
// message; what the other saved stays, what was typed stays on screen, and each save is refused
// again until "Annulla" reads the record again. The record card and the lines editor alike.

#include "common/MessaggiMotori.h"
#include "editors/RegistraEditori.h"
#include "editors/frmFEPassDett.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/engines/Messaggi.h"
#include "register/frmFEPassTest.h"
#include "shell/TabelleAvvio.h"
#include "ProvaEditori.h"
#include "support/ProvaDitta.h"
#include "support/SchedaFattura.h"
#include "support/RispostaMessaggio.h"

#include <QPointer>

namespace {

using testkit::rispondi;

struct Caso {
    const char* nome;
    bool righe;           // the lines editor opened from the card, else the card
    const char* tabella;  // the row both stations edit
    const char* colonna;
    int casella;          // the box of that column
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class CambiatoAltrove : public provaeditori::ProgrammaEditori, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override
    {
        PreparaProgramma({{QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }}});
        MessaggiMotori::Installa();  // the program's own message window
        ASSERT_NO_FATAL_FAILURE(avviaEditori(schema::Contenuto::ConDemo, true));
        esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, GruppoFor, "
                              "MastroFor, ContoFor) VALUES (2024, 745, 'f745.xml', 'A-745', '2024-03-01', '40', '01', "
                              "'0001')"));
        esegui(QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, Quantita, "
                              "PrezzoUnitario, PrezzoTotale, Iva, AliquotaIVA, GruppoCPartita, MastroCPartita, "
                              "ContoCPartita) VALUES (2024, 745, 1, 1, 'Carta', 2, 10, 20, '22', 22, '60', '01', '0001')"));
    }

    // The form the case edits, on invoice 2024/745 in "Variazione".
    forms::Form* apri(const Caso& c)
    {
        scheda = apriForm<frmFEPassTest>(QStringLiteral("frmFEPassTest"));
        if (!scheda)
            return nullptr;
        testkit::MostraFattura(*scheda, 2024, 745);
        if (!c.righe) {
            testkit::premi(*scheda, '1', forms::vbAltMask);  // the page of the contacts
            return scheda;
        }
        scheda->ButtonComando(QStringLiteral("Dettaglio"));
        testkit::eseguiEventi();
        righe = testkit::formVisibile<frmFEPassDett>();
        return righe;
    }

    forms::TextBox& casella(const Caso& c) { return c.righe ? righe->txt(c.casella) : scheda->txt(c.casella); }

    // The other station saves its value through its own connection, as its form's engine does.
    void salvaAltrove(const Caso& c, const QString& valore)
    {
        db::ConnessioneDb altra;
        const QString id = altra.ApriDatabase(nomeDitta);
        {
            db::AccessoDati ad;
            QString h;
            db::ChiusuraRecordset chiusura{ad, h};
            h = ad.ApriRecordset(altra, id, {},
                                 QStringLiteral("SELECT * FROM %1 WHERE XmlAnno = 2024 AND XmlNumRif = 745")
                                     .arg(QLatin1String(c.tabella)));
            ad.ModificaRecord(h);
            ad.ScriviCampo(h, QLatin1String(c.colonna), valore);
            ad.AggiornaRecord(h);
        }
        altra.ChiudiDatabase(id);
    }

    QString salvato(const Caso& c)
    {
        return valore(QStringLiteral("SELECT %1 AS v FROM %2 WHERE XmlAnno = 2024 AND XmlNumRif = 745")
                          .arg(QLatin1String(c.colonna), QLatin1String(c.tabella)))
            .toString();
    }

    QPointer<frmFEPassTest> scheda;
    QPointer<frmFEPassDett> righe;
};

TEST_P(CambiatoAltrove, IlSalvataggioDiUnRecordCambiatoAltroveERifiutatoFinoAllaRilettura)
{
    const Caso& c = GetParam();
    forms::Form* f = apri(c);
    ASSERT_NE(f, nullptr);
    salvaAltrove(c, QStringLiteral("111"));
    testkit::premi(casella(c), 'A', 2);  // Ctrl+A
    testkit::digita(casella(c), QStringLiteral("222"));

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
        EXPECT_EQ(salvato(c), QStringLiteral("111"));
        EXPECT_EQ(casella(c).Text(), QStringLiteral("222"));
    }

    // "Annulla", confirmed, reads the record again: the other's value shows, and a save goes through.
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*f, 'A', forms::vbAltMask); }),
              QStringList{motori::testi::AnnullareModifiche()});
    EXPECT_EQ(casella(c).Text(), QStringLiteral("111"));
    testkit::premi(casella(c), 'A', 2);  // Ctrl+A
    testkit::digita(casella(c), QStringLiteral("333"));
    EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*f, 'S', forms::vbAltMask); }, {}), QStringList());
    EXPECT_EQ(salvato(c), QStringLiteral("333"));
}

INSTANTIATE_TEST_SUITE_P(Forme, CambiatoAltrove,
                         ::testing::Values(Caso{"scheda", false, "FatXmlTest", "CP_Contatti_Telefono", 290},
                                           Caso{"righe", true, "FatXmlDett", "Descrizione", 60}),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace
