/*
 * Prints whole invoices to PDF, rasterises chosen pages with pdftoppm and compares them with
 * stored reference images. The comparison first aligns the two pages on the corner of what they
 * draw, then counts the pixels that have no similar neighbour in the reference, and a small share
 * of them is tolerated. With the environment variable set, the same run writes the references
 * instead of checking them. A separate test checks the font in the PDF, on which the letter shapes
 * depend.
 */
#include "ProvaPagina.h"

#include <QDir>
#include <QImage>

using namespace provapagina;

namespace {

// Set to rewrite the reference pages (then review them by eye before committing).
const char* const Aggiorna = "PLIMOR_GOLDEN_AGGIORNA";

QString cartellaGolden() { return testkit::cartellaSorgenti() + s("/tests/invoice_print/golden/"); }

// The page rasterised at 100 dpi in grey.
QImage pagina(const QString& pdf, int numero, const QString& cartella)
{
    const QString base = cartella + QStringLiteral("/pagina%1").arg(numero);
    QProcess p;
    p.start(s("pdftoppm"), {s("-r"), s("100"), s("-gray"), s("-png"), s("-singlefile"), s("-f"), QString::number(numero),
                            s("-l"), QString::number(numero), pdf, base});
    // A null image covers a tool that did not start, took over 60 seconds or failed; the caller
    // asserts on it.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(base + s(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The top-left corner of what is drawn on the page (the first dark column and row).
QPoint angolo(const QImage& img)
{
    // Both start past the last pixel, so a page with nothing darker than 128 gives its own size.
    // Column and row are found separately: dark pixels at (30, 5) and (8, 40) give (8, 5).
    int x0 = img.width(), y0 = img.height();
    for (int y = 0; y < img.height(); ++y) {
        const uchar* r = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            if (r[x] < 128) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
            }
    }
    return {x0, y0};
}

// Pixels of `pagina` with no pixel within one pixel of them in `golden` closer than 64 grey
// levels, once both pages are aligned on what they draw (the job's margins move the whole
// page); `differenze` marks them.
long pixelDiversi(const QImage& pagina, const QImage& golden, QImage& differenze)
{
    // With the page's corner at (40, 30) and the golden's at (42, 33) the shift is (2, 3): page
    // pixel (100, 200) is compared with columns 101 to 103 of rows 202 to 204.
    const QPoint spostamento = angolo(golden) - angolo(pagina);
    differenze = QImage(pagina.size(), QImage::Format_Grayscale8);
    differenze.fill(255);
    long diversi = 0;
    for (int y = 0; y < pagina.height(); ++y) {
        // Indexing a row by x needs one byte per pixel, so both images must already be Grayscale8.
        const uchar* r = pagina.constScanLine(y);
        for (int x = 0; x < pagina.width(); ++x) {
            bool simile = false;
            bool fuori = true;
            for (int dy = -1; dy <= 1 && !simile; ++dy) {
                const int yy = y + spostamento.y() + dy;
                if (yy < 0 || yy >= golden.height())
                    continue;
                const uchar* g = golden.constScanLine(yy);
                for (int dx = -1; dx <= 1 && !simile; ++dx) {
                    const int xx = x + spostamento.x() + dx;
                    if (xx < 0 || xx >= golden.width())
                        continue;
                    fuori = false;
                    simile = std::abs(int(r[x]) - int(g[xx])) <= 64;
                }
            }
            // Beyond the golden's edge the page must be blank.
            if (fuori)
                simile = r[x] >= 192;
            if (!simile) {
                ++diversi;
                differenze.scanLine(y)[x] = 0;
            }
        }
    }
    return diversi;
}

class Golden : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST(GoldenFont, ArialIsPrintedWithLiberationSans)
{
    Ambiente amb;
    ASSERT_TRUE(amb.carica("ordinaria"));
    ASSERT_TRUE(strumento("pdffonts"));
    StFatPas st;
    const QString pdf = amb.stampa(st);
    QProcess p;
    p.start(s("pdffonts"), {pdf});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString font = QString::fromUtf8(p.readAllStandardOutput());
    // An embedded subset carries a prefix before the font name, so the name is searched for inside
    // the listing.
    EXPECT_TRUE(font.contains(s("LiberationSans"))) << "\"Arial\" non è reso con Liberation Sans (installare "
                                                       "fonts-liberation2 con scripts/setup):\n"
                                                    << font.toStdString();
}

TEST_P(Golden, PageMatchesTheReviewedImage)
{
    const auto [fixture, numero] = GetParam();
    ASSERT_TRUE(strumento("pdftoppm"));
    Ambiente amb;
    ASSERT_TRUE(amb.carica(fixture));
    StFatPas st;
    const QString pdf = amb.stampa(st);
    const QImage immagine = pagina(pdf, numero, amb.azienda.cartella.percorso());
    ASSERT_FALSE(immagine.isNull()) << "pdftoppm non ha reso la pagina " << numero << " di " << fixture;
    const QString nome = QStringLiteral("%1-%2.png").arg(s(fixture)).arg(numero);
    // Being set is enough, whatever the value, even 0: the reference is replaced and the test ends
    // without comparing.
    if (qEnvironmentVariableIsSet(Aggiorna)) {
        ASSERT_TRUE(immagine.save(cartellaGolden() + nome));
        std::cout << "riscritta " << (cartellaGolden() + nome).toStdString() << ": da rivedere a vista\n";
        return;
    }
    const QImage golden = QImage(cartellaGolden() + nome).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(golden.isNull()) << "immagine di riferimento mancante: " << nome.toStdString() << " (" << Aggiorna
                                  << "=1 per crearla)";
    ASSERT_EQ(immagine.size(), golden.size()) << nome.toStdString();
    QImage differenze;
    const long diversi = pixelDiversi(immagine, golden, differenze);
    const double quota = double(diversi) / double(immagine.width() * immagine.height());
    // Up to 0.2 % of the pixels may differ: on an image of 800 by 1000, 1600 pass and 1601 fail.
    // Page and differences are saved only on failure.
    if (quota > 0.002) {
        const QString uscita = QDir::tempPath() + s("/plimor-golden");
        QDir().mkpath(uscita);
        const QString pag = uscita + s("/") + nome, diff = uscita + s("/diff-") + nome;
        immagine.save(pag);
        differenze.save(diff);
        ADD_FAILURE() << nome.toStdString() << ": " << diversi << " pixel diversi (" << quota * 100
                      << " %); pagina in " << pag.toStdString() << ", differenze in " << diff.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Pagine, Golden,
                         ::testing::Values(std::make_pair("ordinaria", 1), std::make_pair("lunga", 1),
                                           std::make_pair("lunga", 2), std::make_pair("semplificata", 1)),
                         [](const auto& info) {
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores, so the page number is joined without the dash of the
                             // image name: lunga2 for lunga-2.png.
                             return std::string(info.param.first) + std::to_string(info.param.second);
                         });

} // namespace
