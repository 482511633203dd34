// The posting's choice among accounts of one VAT number: it names the invoice being posted and
// binds the answer to it, whatever this program loaded before.

#include "posting/supporto/FatturaProva.h"

#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "import/frmSelezEle.h"
#include "support/FormsKit.h"

#include <QDir>
#include <QFile>

using namespace provaposting;

namespace {

// The choice's three lines, and the row of `conto` ("40-01-0777") chosen with "Seleziona";
// Esc when `conto` is empty.
struct Risposta {
    QString conto;
    QStringList righe;

    void operator()(forms::Form& form)
    {
        auto& f = dynamic_cast<frmSelezEle&>(form);
        for (int i = 0; i < 3; ++i)
            righe << f.labDescr(i).Caption();
        if (conto.isEmpty()) {
            testkit::premi(*f.LisSelezione, forms::vbKeyEscape);
            return;
        }
        for (int i = 0; i < f.LisSelezione->ListCount(); ++i)
            if (f.LisSelezione->List(i).startsWith(conto + u'\t'))
                f.LisSelezione->setListIndex(i);
        testkit::clic(*f.Ok);
    }
};

QString fornitoreDi(provacont::AziendaDemo& a, int numero)
{
    return a
        .valore(s("Select coalesce(GruppoFor, '') || '-' || coalesce(MastroFor, '') || '-' || coalesce(ContoFor, '') "
                  "as v from FatXmlTest where XmlAnno = 2017 and XmlNumRif = %1")
                    .arg(numero))
        .toString();
}

// A second account of the demo supplier's VAT number: the posting's search asks which to bind.
void secondoConto(provacont::AziendaDemo& a)
{
    a.esegui("CREATE TEMP TABLE ContoCopiato AS SELECT * FROM PianoConti WHERE Gruppo = '40' AND Mastro = '01' AND "
             "Conto = '0001'");
    a.esegui("UPDATE ContoCopiato SET Conto = '0777', Descrizione = 'Seconda sede'");
    a.esegui("INSERT INTO PianoConti SELECT * FROM ContoCopiato");
    a.esegui("DROP TABLE ContoCopiato");
}

TEST(SceltaFornitore, NamesThePostedInvoiceAndBindsTheAnswerToIt)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    secondoConto(a);
    Fattura f;
    f.fornitore = "";
    f.numeroDoc = "S02";
    f.data = "2017-01-10";
    scriviFattura(a, f);
    f.numero = 2;
    f.numeroDoc = "S03";
    f.data = "2017-01-12";
    f.linee = {{"60"}, {"40"}};
    scriviFattura(a, f);
    a.esegui("UPDATE FatXmlDett SET Descrizione = 'Viti' WHERE XmlNumRif = 1");
    // Invoice 2's first line by NumeroLinea is its second row.
    a.esegui("UPDATE FatXmlDett SET NumeroLinea = 3 - XmlRigDet, Descrizione = CASE XmlRigDet WHEN 1 THEN 'Dadi' ELSE "
             "'Bulloni' END WHERE XmlNumRif = 2");

    // A program that has loaded nothing.
    ContestoCaricamento& caricamento = ContestoCaricamento::Programma();
    caricamento.NumeroFattura.clear();
    caricamento.DataFattura = vb::Date();
    caricamento.NodoBody = xml::XmlNode();
    {
        Risposta risposta{s("40-01-0777"), {}};
        testkit::RisposteModali risposte;
        risposte.form(std::ref(risposta));
        const auto e = ambiente.contabilizza(2017, 1, true);
        EXPECT_EQ(e.errori, QString());
        EXPECT_EQ(risposte.titoli(), QStringList{s("Selezione")});
        ASSERT_EQ(risposta.righe.size(), 3);
        EXPECT_EQ(risposta.righe.at(1), s("Fattura N. S02 del 10/01/2017"));
        EXPECT_EQ(risposta.righe.at(2), s("Primo articolo: Viti"));
    }
    EXPECT_EQ(fornitoreDi(a, 1), s("40-01-0777"));

    // This program loads another document of the same supplier, the choice declined.
    const QString file = a.cartella.file(s("IT01234567890_S04.xml"));
    ASSERT_TRUE(QFile::copy(testkit::cartellaSorgenti() + s("/tests/import/fixtures/fattura_semplice.xml"), file));
    {
        Risposta declinata;
        testkit::RisposteModali risposte;
        risposte.form(std::ref(declinata));
        QString messaggio, partitaIva;
        std::int32_t numRif = 0;
        ASSERT_TRUE(CaricaXml::CaricaFileXml(file, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false,
                                             s("40"), s("01"), false, partitaIva, numRif))
            << messaggio.toStdString();
        ASSERT_EQ(declinata.righe.size(), 3);
        EXPECT_EQ(declinata.righe.at(1), s("Fattura N. 12/A del 15/03/2024"));
    }
    ASSERT_EQ(caricamento.NumeroFattura, s("12/A"));
    {
        Risposta risposta{s("40-01-0001"), {}};
        testkit::RisposteModali risposte;
        risposte.form(std::ref(risposta));
        const auto e = ambiente.contabilizza(2017, 2, true);
        EXPECT_EQ(e.errori, QString());
        ASSERT_EQ(risposta.righe.size(), 3);
        EXPECT_EQ(risposta.righe.at(0), s("Fornitore: P.Iva: 01234567890 Cod.Fisc.:  - "));
        EXPECT_EQ(risposta.righe.at(1), s("Fattura N. S03 del 12/01/2017"));
        EXPECT_EQ(risposta.righe.at(2), s("Primo articolo: Bulloni"));
    }
    EXPECT_EQ(fornitoreDi(a, 2), s("40-01-0001"));
    EXPECT_EQ(fornitoreDi(a, 1), s("40-01-0777"));
    EXPECT_EQ(a.elenco("Select XmlNumRif, Contabilizzato from FatXmlTest where XmlAnno = 2017 order by 1", "; "),
              s("1 S; 2 S"));
}

// An invoice without a line to register (none at all, or only a discount and a description line) is
// refused before the supplier's search: no question, no account bound, nothing written.
TEST(SceltaFornitore, AnInvoiceWithoutLinesIsRefusedBeforeTheQuestion)
{
    AmbientePosting ambiente;
    auto& a = ambiente.azienda;
    secondoConto(a);
    const struct {
        const char* nome;
        std::vector<Linea> linee;
    } casi[] = {
        {"nessuna linea", {}},
        {"sconto e descrizione", {Linea{"-10", "22", "60-01-0001", "DE"}, Linea{"0", "22", "", "ID"}}},
    };
    int numero = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        Fattura f;
        f.numero = ++numero;
        f.fornitore = "";
        f.linee = c.linee;
        scriviFattura(a, f);
        const QString prima = a.istantanea() + a.righe(s("FatXmlTest"));
        testkit::RisposteModali risposte;
        const auto e = ambiente.contabilizza(2017, numero, true);
        EXPECT_EQ(e.errori, s("\r\nMancano i dettagli"));
        EXPECT_EQ(e.esito, ContFatPas::EsitoContabilizzazione::Rifiutata);
        EXPECT_TRUE(risposte.titoli().isEmpty()) << risposte.titoli().join(u'|').toStdString();
        EXPECT_EQ(fornitoreDi(a, numero), s("--"));
        EXPECT_EQ(a.istantanea() + a.righe(s("FatXmlTest")), prima);
    }
}

} // namespace
