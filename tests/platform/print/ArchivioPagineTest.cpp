/*
 * Checks the store that keeps print preview pages as image files, one for each page number under a
 * common prefix. Salva writes a page, Carica reads it back, FilePagina gives the name both go by,
 * and Svuota clears up at the end. The failure cases damage the files behind the store's back,
 * using FilePagina to find them.
 */
#include "platform/print/ArchivioPagine.h"
#include "platform/vb/ErroreVb.h"

#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testkit::numeroErrore;

// A plain image of one colour, so a single pixel is enough to recognise the page after loading.
QImage pagina(QColor colore)
{
    QImage immagine(40, 60, QImage::Format_RGB32);
    immagine.fill(colore);
    return immagine;
}

} // namespace

// Pages go to files named by the prefix and the page number and come back as they were; the
// store empties only what it wrote, and the job's folder with it.
TEST(ArchivioPagineFile, SalvaCaricaESvuota)
{
    testkit::CartellaTemp cartella;
    const QString lavoro = cartella.file(QStringLiteral("StaVid-1"));
    ASSERT_TRUE(QDir().mkpath(lavoro));
    stampa::ArchivioPagineFile archivio(lavoro + QStringLiteral("/pag1234"));
    // The number is padded to three digits but not cut: 7 gives 007, 1000 stays 1000.
    EXPECT_EQ(archivio.FilePagina(7), lavoro + QStringLiteral("/pag1234.007"));
    EXPECT_EQ(archivio.FilePagina(1000), lavoro + QStringLiteral("/pag1234.1000"));

    archivio.Salva(7, pagina(Qt::red));
    archivio.Salva(1000, pagina(Qt::blue));
    EXPECT_EQ(archivio.Carica(7).pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(archivio.Carica(1000).size(), QSize(40, 60));
    // Exactly one file for each saved page, with no working file beside them.
    EXPECT_TRUE(QDir(lavoro).entryList(QDir::Files).size() == 2) << QDir(lavoro).entryList(QDir::Files).join(u' ').toStdString();

    // Svuota answers with a text, empty here because all went well.
    EXPECT_EQ(archivio.Svuota(), QString());
    EXPECT_FALSE(QFileInfo::exists(lavoro));
}

// Each failure raises the number the preview tells apart: 7 only for memory.
TEST(ArchivioPagineFile, ErroriPerCaso)
{
    testkit::CartellaTemp cartella;
    const QString prefisso = cartella.file(QStringLiteral("pag0000"));
    stampa::ArchivioPagineFile archivio(prefisso);
    archivio.Salva(1, pagina(Qt::green));
    archivio.Salva(2, pagina(Qt::green));
    archivio.Salva(3, pagina(Qt::green));
    ASSERT_TRUE(QFile::remove(archivio.FilePagina(2)));
    // The junk is as long as a good page, so its size does not give it away; only reading it as a
    // picture does.
    ASSERT_TRUE(testkit::scriviFile(archivio.FilePagina(3), QByteArray(QFileInfo(archivio.FilePagina(1)).size(), 'x')));
    // The folder holds another one, so it is not empty and a plain removal could not clear the
    // name for the page.
    ASSERT_TRUE(QDir().mkpath(archivio.FilePagina(4) + QStringLiteral("/dentro")));
    // The link points to a name where nothing exists. Writing through it would create altrove,
    // which is checked after the cases.
    ASSERT_TRUE(QFile::link(cartella.file(QStringLiteral("altrove")), archivio.FilePagina(5)));

    const struct {
        const char* caso;
        std::function<void()> azione;
        long numero;
    } casi[] = {
        {"an image that could not be made", [&] { archivio.Salva(6, QImage()); }, 7},
        {"a folder at the page's name", [&] { archivio.Salva(4, pagina(Qt::green)); }, 75},
        {"a link at the page's name", [&] { archivio.Salva(5, pagina(Qt::green)); }, 75},
        {"a page never kept", [&] { archivio.Carica(9); }, 53},
        {"a page file gone", [&] { archivio.Carica(2); }, 53},
        {"a page file that is no picture", [&] { archivio.Carica(3); }, 481},
    };
    for (const auto& c : casi)
        EXPECT_EQ(numeroErrore(c.azione), c.numero) << c.caso;
    EXPECT_FALSE(QFileInfo::exists(cartella.file(QStringLiteral("altrove"))));
    // The failures above must leave a good page readable.
    EXPECT_EQ(archivio.Carica(1).pixelColor(0, 0), QColor(Qt::green));
}
