#include "ProvaPagina.h"
#include "accounting/supporto/AziendaDemo.h"
#include "common/StampaAttiva.h"
#include "import/CaricaXml.h"
#include "import/ContestoCaricamento.h"
#include "invoice_print/StFatPas.h"
#include "platform/print/OpzioniStampa.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

using provacont::s;

namespace {

QString campione(const char* nome) { return testkit::cartellaSorgenti() + s("/../shared/samples/fatturapa/") + s(nome); }

QString testoPdf(const QString& file)
{
    QProcess p;
    p.start(s("pdftotext"), {s("-layout"), file, s("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return s("<pdftotext non disponibile>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A company holding the published examples, imported.
struct Ambiente {
    provacont::AziendaDemo azienda;
    provapagina::AiutoProva aiuto{azienda.menu};
    bool carica(const char* nome)
    {
        const QString file = azienda.cartella.file(s(nome));
        if (!QFile::copy(campione(nome), file))
            return false;
        ContestoCaricamento contesto;
        QString messaggio, partitaIva;
        std::int32_t numRif = -1;
        const bool ok = CaricaXml::CaricaFileXml(contesto, file, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                                 false, {}, {}, false, partitaIva, numRif);
        return ok;
    }
};

bool campioniPresenti(const QStringList& nomi)
{
    for (const QString& n : nomi)
        if (!QFileInfo::exists(campione(n.toUtf8().constData())))
            return false;
    return true;
}

TEST(StFatPas, PrintsImportedInvoicesToPdfAndMarksThem)
{
    if (!campioniPresenti({s("IT01234567890_FPA01.xml"), s("IT01234567890_FPR02.xml")})) {
        if (qEnvironmentVariable("CI") == s("true"))
            FAIL() << "esempi mancanti in ../shared/samples/fatturapa";
        GTEST_SKIP() << "esempi non disponibili";
    }
    Ambiente amb;
    ASSERT_TRUE(amb.carica("IT01234567890_FPA01.xml"));
    ASSERT_TRUE(amb.carica("IT01234567890_FPR02.xml"));
    auto& a = amb.azienda;
    ASSERT_EQ(a.valore(s("Select count(*) as v from FatXmlTest")).toInt(), 2);
    a.esegui(s("UPDATE FatXmlTest SET Stampato = 's' WHERE NomeFile LIKE '%FPR02%'"));

    stampa::OpzioniStampa opzioni;
    opzioni.osNomeStampante = s("PDFCreator");
    opzioni.ImpostaOpzione(s("PdfAutomAbil"), 12, true);
    const QString pdf = a.cartella.file(s("fatture"));
    opzioni.ImpostaOpzione(s("PdfNomeFile"), 12, pdf);
    StFatPas st;
    st.ogOpzSta = &opzioni;
    st.CartellaTemp = a.cartella.percorso() + s("/");
    st.obNonStamp = true;
    st.AvviaStampa();
    EXPECT_EQ(st.TestoErrori, QString());
    EXPECT_EQ(StampaAttiva, 0);
    EXPECT_FALSE(st.obStaAtt);

    const QString testo = testoPdf(pdf + s(".pdf"));
    const QString numero = a.valore(s("Select DGD_Numero as v from FatXmlTest where NomeFile LIKE '%FPA01%'")).toString();
    const QString fornitore =
        a.valore(s("Select CP_DA_Anagrafica_Denominazione as v from FatXmlTest where NomeFile LIKE '%FPA01%'")).toString();
    // The taxable total of the VAT summary (the example carries no document total).
    const double imponibile = a.valore(s("Select sum(i.ImponibileImporto) as v from FatXmlIva i join FatXmlTest t on "
                                         "t.XmlAnno = i.XmlAnno and t.XmlNumRif = i.XmlNumRif where t.NomeFile LIKE '%FPA01%'"))
                                  .toDouble();
    EXPECT_TRUE(testo.contains(numero)) << testo.toStdString();
    EXPECT_TRUE(testo.contains(fornitore)) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QLocale(QLocale::Italian).toString(imponibile, 'f', 2))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(s("TOTALE FATTURA")));
    // The invoice already marked (any case) is left out and not written again.
    EXPECT_EQ(a.valore(s("Select Stampato as v from FatXmlTest where NomeFile LIKE '%FPA01%'")).toString(), s("S"));
    EXPECT_EQ(a.valore(s("Select Stampato as v from FatXmlTest where NomeFile LIKE '%FPR02%'")).toString(), s("s"));
}

TEST(StFatPas, EmptySelectionPrintsNothing)
{
    provacont::AziendaDemo a;
    stampa::OpzioniStampa opzioni;
    StFatPas st;
    st.ogOpzSta = &opzioni;
    st.olNumRifDa = 999999;
    st.AvviaStampa();
    EXPECT_EQ(st.TestoErrori, s("Non ci sono dati nell'intervallo richiesto"));
    EXPECT_EQ(StampaAttiva, 0);
}

TEST(StFatPas, ReferenceYearNotANumberIsAnErrorLine)
{
    provacont::AziendaDemo a;
    stampa::OpzioniStampa opzioni;
    StFatPas st;
    st.ogOpzSta = &opzioni;
    st.osAnnoRifDa = s("2O17");
    st.AvviaStampa();
    EXPECT_TRUE(st.TestoErrori.startsWith(s("Errore n° 13"))) << st.TestoErrori.toStdString();
    EXPECT_EQ(StampaAttiva, 0);
}

} // namespace
