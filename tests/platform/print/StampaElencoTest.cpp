/*
 * Prints a three-column list from a small in-memory source through StampaElenco and checks what
 * comes out, first as PDF pages and then as a delimited text file. The source answers for titles,
 * widths, visibility and cells, while the fixture supplies the job, its options and a temporary
 * folder. The middle column is where the two outputs differ: it must stay off the pages yet appear
 * in the file.
 */
#include "StampaProva.h"

#include "platform/print/StampaElenco.h"

#include <QFile>

namespace {

struct Elenco : stampa::SorgenteElenco {
    int righe = 80;
    int NumeroColonne() const override { return 3; }
    QString TitoloColonna(int c) const override { return QStringList{"Codice", "Nascosta", "Importo"}.at(c); }
    int LarghezzaColonna(int c) const override { return c == 2 ? 1500 : 3000; }
    int AllineamentoColonna(int c) const override { return c == 2 ? 1 : 0; }
    bool ColonnaVisibile(int c) const override { return c != 1; }
    int NumeroRighe() const override { return righe; }
    QString TestoCella(int r, int c) const override
    {
        // Row indexes start at 0, so index 79, the last of 80, gives R80 in the first column and
        // 79,00 in the third.
        return c == 0 ? QStringLiteral("R%1").arg(r + 1) : c == 1 ? QStringLiteral("segreto") : QStringLiteral("%1,00").arg(r);
    }
};

class StampaElencoTest : public StampaProva {};

TEST_F(StampaElencoTest, TitoliSuOgniPaginaSoloColonneVisibiliUltimaRigaGrigia)
{
    opzioni.osNomeStampante = QStringLiteral("PDFCreator");
    opzioni.ImpostaOpzione(QStringLiteral("PdfAutomAbil"), 12, true);
    opzioni.ImpostaOpzione(QStringLiteral("PdfNomeFile"), 12, cartella.file(QStringLiteral("elenco")));
    // The same 10 is taken off the page height below, as the lowest point an operation may reach.
    job.MrSin = job.MrDes = job.MrAlt = job.MrBas = 10;
    job.ImpostaOpzione(QStringLiteral("UltRigaGrigia"), 12, true);
    Elenco e;
    ASSERT_TRUE(stampa::StampaElenco(job, e, QFont(QStringLiteral("Arial"), 10), 2, QStringLiteral("V")));
    EXPECT_EQ(chiamante.flag, 0);
    const QList<stampa::Pagina>& pagine = job.PagineProdotte();
    // On a single page the titles could not be seen to repeat, so the 80 rows must spill onto a
    // second.
    ASSERT_GE(pagine.size(), 2);
    EXPECT_GT(pagine[0].larghezza, pagine[0].altezza);  // landscape
    for (const stampa::Pagina& p : pagine) {
        ASSERT_FALSE(p.operazioni.isEmpty());
        EXPECT_EQ(p.operazioni[0].testo, QStringLiteral("Codice"));
        EXPECT_TRUE(p.operazioni[0].font.bold());
        for (const stampa::Operazione& op : p.operazioni) {
            EXPECT_NE(op.testo, QStringLiteral("segreto"));
            EXPECT_LE(op.y, p.altezza - 10 + 1e-6);
        }
    }
    // Counts operations, not cells: a row has two visible cells, yet one grey operation is
    // expected.
    int grigi = 0;
    for (const stampa::Operazione& op : pagine.last().operazioni)
        grigi += op.grigio;
    EXPECT_EQ(grigi, 1);
    const QString testo = testoPdf(cartella.file(QStringLiteral("elenco.pdf")));
    EXPECT_TRUE(testo.contains(QStringLiteral("R80")));
    EXPECT_TRUE(testo.contains(QStringLiteral("79,00")));
}

TEST_F(StampaElencoTest, SuFileLeCelleCosiComeSono)
{
    opzioni.oiStaVid = 2;
    opzioni.FileForm = 0;
    opzioni.FileName = cartella.file(QStringLiteral("elenco.csv"));
    Elenco e;
    e.righe = 2;
    ASSERT_TRUE(stampa::StampaElenco(job, e, QFont(QStringLiteral("Arial"), 10), 1, QStringLiteral("T")));
    QFile f(opzioni.FileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\"Codice\";\"Nascosta\";\"Importo\"\r\n\"R1\";\"segreto\";\"0,00\"\r\n"
                                      "\"R2\";\"segreto\";\"1,00\"\r\n"));
}

} // namespace
