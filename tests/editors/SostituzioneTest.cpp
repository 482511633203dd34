// Invoice 2024/745 loaded again ("Sovrascrivi" of its file, with another header and line) while a
// form of the program shows it. A form that holds the invoice (the lines editor, the other-data
// editor) makes the load refuse it, in the report's line, and the document stays as it was, the
// form writing onto the document it read (the other-data editor's Salva and row change alike).
// Open read only, the other-data editor holds nothing either: replaced meanwhile, by this program
// or another station, its editing turned on shows what is stored and writes onto it, nothing told.
// The card holds nothing between writes: the load goes
// through, and the card's Salva or Cancella over the typing is refused in words that say the record
// was replaced, showing what is stored; the new document stays whole. Another station's
// replacement is refused as a change made elsewhere.

#include "DueStazioni.h"
#include "common/MessaggiMotori.h"
#include "editors/frmFEPassDatiGen.h"
#include "editors/frmFEPassDett.h"
#include "platform/engines/Messaggi.h"
#include "register/frmFEPassTest.h"
#include "support/FormsKit.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QTableView>

namespace {

using provaeditori::DueStazioni;
using provaeditori::Fattura;

enum class Forma { Righe, AltriDati, Scheda };
enum class Comando { Salva, Cancella, AltraRiga };

struct Caso {
    const char* nome;
    Forma forma;
    Comando comando;
    bool altraStazione;  // another station replaces the document, else this program's load
    bool senzaBlocco = false;  // the other-data editor read only at the load, editing turned on after it
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

const QString RifiutoDelCaricamento = QStringLiteral(
    "La fattura 745/2024 è aperta in questo programma e va chiusa prima di sovrascriverla: il documento non è stato "
    "sovrascritto");

class Sostituzione : public DueStazioni, public ::testing::WithParamInterface<Caso> {
protected:
    // Another station deletes the document and writes another under its key.
    void sovrascriveAltrove()
    {
        for (const char* sql :
             {"DELETE FROM FatXmlDett WHERE XmlAnno = 2024 AND XmlNumRif = 745",
              "DELETE FROM FatXmlTest WHERE XmlAnno = 2024 AND XmlNumRif = 745",
              "INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, GruppoFor, MastroFor, ContoFor) "
              "VALUES (2024, 745, 'f745.xml', '12/A', '2024-03-15', '40', '01', '0001')",
              "INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, NumeroLinea, Descrizione, Quantita, PrezzoUnitario, "
              "PrezzoTotale, Iva, AliquotaIVA, GruppoCPartita, MastroCPartita, ContoCPartita) VALUES (2024, 745, 1, 1, "
              "'Consulenza', 1, 100, 100, '22', 22, '60', '01', '0001')"})
            eseguiAltrove(QString::fromLatin1(sql));
    }

    // The other-data grid's cell as the user reads it.
    static QString cella(forms::DataGrid& g, int riga, int colonna)
    {
        const QAbstractItemModel* m = qobject_cast<QTableView*>(g.widget())->model();
        return m->index(riga, colonna).data(Qt::DisplayRole).toString();
    }

    // The invoice's purchase orders as stored: how many, the first and last Id_Documento.
    QStringList ordini()
    {
        const QString doa = QStringLiteral(" FROM FatXmlDatiGen WHERE XMLIdent = 'DatiOrdineAcquisto' AND ");
        return lettoAltrove({QStringLiteral("SELECT COUNT(*) AS v") + doa,
                             QStringLiteral("SELECT COALESCE(MIN(DGD_DOA_IdDocumento), '') AS v") + doa,
                             QStringLiteral("SELECT COALESCE(MAX(DGD_DOA_IdDocumento), '') AS v") + doa});
    }

    // The invoice as stored: its number, its telephone, its lines' descriptions.
    QStringList memorizzata()
    {
        return lettoAltrove({QStringLiteral("SELECT DGD_Numero AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COALESCE(CP_Contatti_Telefono, '') AS v FROM FatXmlTest WHERE "),
                             QStringLiteral("SELECT COUNT(*) AS v FROM FatXmlDett WHERE "),
                             QStringLiteral("SELECT COALESCE(MIN(Descrizione), '') AS v FROM FatXmlDett WHERE ")});
    }
};

TEST_P(Sostituzione, NessunaFormScriveSulDocumentoSostituito)
{
    const Caso& c = GetParam();
    ASSERT_NE(c.forma == Forma::Righe ? static_cast<forms::Form*>(apriRighe()) : apriScheda(), nullptr);
    const QStringList vecchia{QStringLiteral("A-745"), QString(), QStringLiteral("1"), QStringLiteral("Carta")};
    ASSERT_EQ(memorizzata(), vecchia);

    if (c.forma == Forma::AltriDati) {
        for (int n : {1, 2})
            esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, "
                                  "DGD_DOA_IdDocumento) VALUES (2024, 745, 'DatiOrdineAcquisto', 0, %1, 'OA-%1')")
                       .arg(n));
        QPointer<frmFEPassDatiGen> altri = apriAltriDatiInModifica(!c.senzaBlocco);
        ASSERT_NE(altri, nullptr);
        const QString rapporto = c.altraStazione ? QString() : caricaDiNuovo(QStringLiteral(
            "<DatiOrdineAcquisto><IdDocumento>N-1</IdDocumento></DatiOrdineAcquisto>"
            "<DatiOrdineAcquisto><IdDocumento>N-2</IdDocumento></DatiOrdineAcquisto>"));
        forms::DataGrid& g = *altri->dbgAltriDati;
        const int colonna = g.Columns(QStringLiteral("DGD_DOA_IdDocumento")).ColIndex();
        // As a user types: F2 on the first row's Id_Documento, the text over what it held.
        const auto digita = [&] {
            g.setBookmark(0);
            g.setCol(colonna);
            testkit::premi(g, forms::vbKeyF2);
            QWidget* editor = testkit::widgetConFuoco();
            ASSERT_NE(editor, g.widget()) << "no cell editor opened";
            testkit::premi(*altri, 'A', forms::vbCtrlMask);
            testkit::digita(*altri, QStringLiteral("OA-9"));
        };
        const auto scrive = [&] {
            if (c.comando == Comando::Salva)
                testkit::clic(*altri->tolComandi, QStringLiteral("Salva"));
            else
                testkit::selezionaRiga(g, 1);
        };
        if (!c.senzaBlocco) {
            // The editor holds the invoice: the load refuses it, and the editor writes onto the
            // document it read, which is the one stored: nothing to tell.
            EXPECT_TRUE(rapporto.contains(QStringLiteral("\r\n") + RifiutoDelCaricamento)) << rapporto.toStdString();
            EXPECT_EQ(memorizzata(), vecchia);
            ASSERT_NO_FATAL_FAILURE(digita());
            EXPECT_EQ(testkit::messaggi(scrive, {}), QStringList());
            EXPECT_EQ(memorizzata(), vecchia);
            EXPECT_EQ(ordini(), (QStringList{QStringLiteral("2"), QStringLiteral("OA-2"), QStringLiteral("OA-9")}));
        } else {
            // Nobody held it: the document was replaced. Editing turned on, the editor shows what
            // is stored and the typing goes onto the row shown: never the old document's row
            // written over the new one, nor a change of this program told as another station's.
            if (c.altraStazione) {
                sovrascriveAltrove();
                eseguiAltrove(QStringLiteral("DELETE FROM FatXmlDatiGen WHERE ") + Fattura);
                for (int n : {1, 2})
                    eseguiAltrove(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, "
                                                 "XmlNumEle, DGD_DOA_IdDocumento) VALUES (2024, 745, "
                                                 "'DatiOrdineAcquisto', 0, %1, 'N-%1')")
                                      .arg(n));
            } else {
                EXPECT_FALSE(rapporto.contains(QStringLiteral("aperta"))) << rapporto.toStdString();
            }
            const QStringList nuova = memorizzata();
            ASSERT_EQ(nuova.value(0), QStringLiteral("12/A"));
            ASSERT_EQ(ordini(), (QStringList{QStringLiteral("2"), QStringLiteral("N-1"), QStringLiteral("N-2")}));
            testkit::clic(*altri->comAbilDisab);
            ASSERT_TRUE(g.AllowUpdate());
            EXPECT_EQ(cella(g, 0, colonna), QStringLiteral("N-1"));
            EXPECT_EQ(cella(g, 1, colonna), QStringLiteral("N-2"));
            ASSERT_NO_FATAL_FAILURE(digita());
            EXPECT_EQ(testkit::messaggi(scrive, {}), QStringList());
            EXPECT_EQ(memorizzata(), nuova);
            EXPECT_EQ(ordini(), (QStringList{QStringLiteral("2"), QStringLiteral("N-2"), QStringLiteral("OA-9")}));
        }
        // Everything typed was written: the close asks nothing.
        EXPECT_EQ(testkit::messaggi([&] { altri->Unload(); }, {}), QStringList());
        EXPECT_FALSE(altri && altri->Visible());
        return;
    }

    if (c.forma == Forma::Righe) {
        scrivi(righe->txt(60), QStringLiteral("Carta mia"));
        const QString rapporto = caricaDiNuovo();
        EXPECT_TRUE(rapporto.contains(QStringLiteral("\r\n") + RifiutoDelCaricamento)) << rapporto.toStdString();
        EXPECT_EQ(memorizzata(), vecchia);
        // The editor writes onto the document it read, which is the one stored: nothing to tell.
        if (c.comando == Comando::Salva) {
            EXPECT_EQ(testkit::messaggi([&] { testkit::premi(*righe, 'S', forms::vbAltMask); }, {}), QStringList());
            EXPECT_EQ(memorizzata(), (QStringList{QStringLiteral("A-745"), QString(), QStringLiteral("1"),
                                                  QStringLiteral("Carta mia")}));
        } else {
            EXPECT_EQ(testkit::messaggi([&] { righe->ButtonComando(QStringLiteral("Cancella")); }).size(), 1);
            EXPECT_EQ(memorizzata(), (QStringList{QStringLiteral("A-745"), QString(), QStringLiteral("0"), QString()}));
        }
        return;
    }

    // The card, in "Variazione" with a telephone typed.
    scrivi(scheda->txt(290), QStringLiteral("222"));
    if (c.altraStazione) {
        sovrascriveAltrove();
    } else {
        const QString rapporto = caricaDiNuovo();
        EXPECT_FALSE(rapporto.contains(QStringLiteral("aperta"))) << rapporto.toStdString();
        EXPECT_FALSE(rapporto.contains(QStringLiteral("in uso"))) << rapporto.toStdString();
    }
    const QStringList nuova = memorizzata();
    ASSERT_EQ(nuova.value(0), QStringLiteral("12/A"));
    ASSERT_EQ(nuova.value(3), QStringLiteral("Consulenza"));

    const QStringList testi =
        c.comando == Comando::Salva
            ? testkit::messaggi([&] { testkit::premi(*scheda, 'S', forms::vbAltMask); }, {0})
            : testkit::messaggi([&] { scheda->ButtonComando(QStringLiteral("Cancella")); }, {0, 0});
    EXPECT_EQ(memorizzata(), nuova) << "the new document stays whole";
    ASSERT_FALSE(testi.isEmpty());
    if (c.altraStazione) {
        // Another station's change, as such: a save keeps the typing until "Annulla", a delete
        // refused shows what is stored.
        EXPECT_TRUE(testi.last().contains(QStringLiteral("da un'altra postazione"))) << testi.join(u'|').toStdString();
        EXPECT_EQ(scheda->txt(290).Text(), c.comando == Comando::Salva ? QStringLiteral("222") : QString());
    } else {
        EXPECT_EQ(testi.last(), motori::testi::RecordSostituito(c.comando == Comando::Cancella))
            << testi.join(u'|').toStdString();
        EXPECT_EQ(scheda->txt(40).Text(), QStringLiteral("12/A")) << "the card shows what is stored";
        EXPECT_EQ(scheda->txt(290).Text(), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forme, Sostituzione,
    ::testing::Values(Caso{"righe_salva", Forma::Righe, Comando::Salva, false},
                      Caso{"righe_cancella", Forma::Righe, Comando::Cancella, false},
                      Caso{"altri_dati_salva", Forma::AltriDati, Comando::Salva, false},
                      Caso{"altri_dati_altra_riga", Forma::AltriDati, Comando::AltraRiga, false},
                      Caso{"altri_dati_salva_senza_blocco", Forma::AltriDati, Comando::Salva, false, true},
                      Caso{"altri_dati_altra_riga_senza_blocco", Forma::AltriDati, Comando::AltraRiga, false, true},
                      Caso{"altri_dati_salva_altra_stazione", Forma::AltriDati, Comando::Salva, true, true},
                      Caso{"scheda_salva", Forma::Scheda, Comando::Salva, false},
                      Caso{"scheda_cancella", Forma::Scheda, Comando::Cancella, false},
                      Caso{"scheda_salva_altra_stazione", Forma::Scheda, Comando::Salva, true},
                      Caso{"scheda_cancella_altra_stazione", Forma::Scheda, Comando::Cancella, true}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace
