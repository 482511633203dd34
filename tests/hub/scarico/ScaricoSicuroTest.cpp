/*
 * Checks how names supplied by the hub become plain file names, how downloaded data is written
 * into a folder under such a name, and how a file already there is compared with an expected
 * invoice number. ScriviDocumento takes the folder, the hub's name, the data, its digest, a policy
 * for a taken name and, optionally, a predicate telling whether the existing file is another
 * document. It answers with an outcome and the path used. The write tests run in a temporary
 * folder where files pile up from call to call, so the order of the calls within a test matters.
 */
#include "hub/ScaricoDocumentiPassivi.h"
#include "hub/ScaricoSicuro.h"
#include "hub/UtilMath.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using namespace ScaricoSicuro;

TEST(ScaricoSicuro, NomiDallHub)
{
    struct Caso {
        const char* hub;
        const char* semplice;
    };
    // A backslash separates folders like a slash, so "a\..\b.xml" gives "b.xml". With nothing
    // after the last separator, as in "dir/", the name is empty, and "." and ".." are emptied too.
    // The tab is dropped, not replaced.
    const Caso casi[] = {{"../../x.xml", "x.xml"}, {"/x.xml", "x.xml"}, {"a\\..\\b.xml", "b.xml"}, {"..", ""}, {".", ""},
                         {"", ""},                  {"dir/", ""},         {"a\tb.xml", "ab.xml"},   {"IT01_1.xml.p7m", "IT01_1.xml.p7m"}};
    for (const Caso& c : casi)
        EXPECT_EQ(NomeSemplice(QString::fromLatin1(c.hub)), QString::fromLatin1(c.semplice)) << c.hub;
    // Direction overrides would show "x.xml<U+202E>gpj.exe" as "x.xmlexe.jpg".
    EXPECT_EQ(NomeSemplice(QStringLiteral("x.xml\u202Egpj.exe")), QStringLiteral("x.xmlgpj.exe"));
    // Isolates and embeddings go as well, wherever they stand: at the start, in the middle or
    // before the extension.
    EXPECT_EQ(NomeSemplice(QStringLiteral("\u2066a\u202Ab\u2069.xml")), QStringLiteral("ab.xml"));
    EXPECT_EQ(NomeNumerato(QStringLiteral("x.xml"), 1), QStringLiteral("x_1.xml"));
    EXPECT_EQ(NomeNumerato(QStringLiteral("x.zip"), 2), QStringLiteral("x_2.zip"));
    // ".xml.p7m" counts as one extension. Numbering before the last dot would give "x.xml_1.p7m".
    EXPECT_EQ(NomeNumerato(QStringLiteral("x.xml.p7m"), 1), QStringLiteral("x_1.xml.p7m"));
    EXPECT_EQ(NomeNumerato(QStringLiteral("x"), 1), QStringLiteral("x_1"));
}

TEST(ScaricoSicuro, ScritturaNumerazioneEDigest)
{
    testkit::CartellaTemp base;
    const QString cartella = base.file(QStringLiteral("scarico"));
    QDir().mkpath(cartella);
    const QByteArray dati("<fattura/>");
    const QString digest = UtilMath::CalcolaSha256(dati, true);

    // A clash with another document: _1, then _2; the same document: replaced.
    ASSERT_TRUE(testkit::scriviFile(cartella + QStringLiteral("/x.xml"), "altra"));
    // The predicate is asked about an existing file. True means that it holds another document and
    // must be kept.
    const auto sempreDiverso = [](const QString&) { return true; };
    Risultato r = ScriviDocumento(cartella, QStringLiteral("x.xml"), dati, digest.toLower(), Politica::Numera, sempreDiverso);
    EXPECT_EQ(r.esito, Esito::Scritto);  // a digest differing only in letter case matches
    EXPECT_EQ(QFileInfo(r.percorso).fileName(), QStringLiteral("x_1.xml"));
    // Now both x.xml and x_1.xml are taken, so the search goes on to 2.
    r = ScriviDocumento(cartella, QStringLiteral("x.xml"), dati, digest, Politica::Numera, sempreDiverso);
    EXPECT_EQ(QFileInfo(r.percorso).fileName(), QStringLiteral("x_2.xml"));
    // With false the file that held "altra" counts as the same document and is overwritten under
    // its own name.
    r = ScriviDocumento(cartella, QStringLiteral("x.xml"), dati, digest, Politica::Numera, [](const QString&) { return false; });
    EXPECT_EQ(QFileInfo(r.percorso).fileName(), QStringLiteral("x.xml"));
    EXPECT_EQ(testkit::leggiFile(r.percorso), dati);

    // A wrong digest: never under an importable name.
    r = ScriviDocumento(cartella, QStringLiteral("y.xml"), dati, QStringLiteral("AAAA"), Politica::Numera);
    EXPECT_EQ(r.esito, Esito::DigestErrato);
    // The data is kept for inspection, but the added ending means that the name no longer ends in
    // .xml.
    EXPECT_EQ(QFileInfo(r.percorso).fileName(), QStringLiteral("y.xml.sha256-errato"));
    EXPECT_FALSE(QFileInfo::exists(cartella + QStringLiteral("/y.xml")));

    // Hostile names stay inside the folder; a link at the target is never followed.
    r = ScriviDocumento(cartella, QStringLiteral("../../fuori.xml"), dati, digest, Politica::Sostituisci);
    EXPECT_EQ(r.percorso, QDir(cartella).filePath(QStringLiteral("fuori.xml")));
    EXPECT_FALSE(QFileInfo::exists(base.file(QStringLiteral("fuori.xml"))));
    // ".." leaves an empty name, so there is nothing to write to and the outcome says so.
    EXPECT_EQ(ScriviDocumento(cartella, QStringLiteral(".."), dati, digest, Politica::Numera).esito, Esito::NomeNonValido);
    const QString bersaglio = base.file(QStringLiteral("bersaglio.txt"));
    ASSERT_TRUE(testkit::scriviFile(bersaglio, "intatto"));
    // The link's target lies outside the download folder, so a write through the link would show
    // up as a changed "intatto".
    ASSERT_TRUE(QFile::link(bersaglio, cartella + QStringLiteral("/z.xml")));
    // The predicate answers "same document", yet a link is not replaced under Numera: the name
    // counts as taken and z_1.xml is used.
    r = ScriviDocumento(cartella, QStringLiteral("z.xml"), dati, digest, Politica::Numera, [](const QString&) { return false; });
    EXPECT_EQ(QFileInfo(r.percorso).fileName(), QStringLiteral("z_1.xml"));
    // Sostituisci puts an ordinary file in place of the link itself.
    r = ScriviDocumento(cartella, QStringLiteral("z.xml"), dati, digest, Politica::Sostituisci);
    EXPECT_EQ(testkit::leggiFile(bersaglio), QByteArray("intatto"));
    EXPECT_FALSE(QFileInfo(cartella + QStringLiteral("/z.xml")).isSymLink());
    EXPECT_EQ(testkit::leggiFile(cartella + QStringLiteral("/z.xml")), dati);
    // No temporary file left behind.
    EXPECT_TRUE(QDir(cartella).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// Names longer than a file name may be are cut before their extension, and are written, also
// with the mark of a wrong digest.
TEST(ScaricoSicuro, NomiLunghiTagliatiPrimaDellEstensione)
{
    testkit::CartellaTemp base;
    const QByteArray dati("<fattura/>");
    const QString digest = UtilMath::CalcolaSha256(dati, true);
    struct Caso {
        QString hub;
        QString estensione;
    };
    // The second case has only 98 characters, but each euro sign takes 3 bytes in UTF-8: 94 * 3 +
    // 4 = 286 bytes. A limit counted in characters would let it through.
    const Caso casi[] = {{QString(300, QLatin1Char('a')) + QStringLiteral(".xml"), QStringLiteral(".xml")},
                         {QString(94, QChar(0x20AC)) + QStringLiteral(".xml"), QStringLiteral(".xml")},
                         {QString(250, QLatin1Char('b')) + QStringLiteral(".xml.p7m"), QStringLiteral(".xml.p7m")},
                         {QString(240, QLatin1Char('c')) + QStringLiteral(".zip"), QStringLiteral(".zip")}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.hub.left(3).toStdString());
        const QString nome = NomeSemplice(c.hub);
        // The limit is on encoded bytes. At 200, adding the 14 bytes of ".sha256-errato" still
        // stays below the 255 that common file systems allow.
        EXPECT_LE(QFile::encodeName(nome).size(), 200);
        // The lower bound shows that no more is cut than needed. With euro signs 65 whole
        // characters fit, 195 + 4 = 199 bytes.
        EXPECT_GT(QFile::encodeName(nome).size(), 190);
        EXPECT_TRUE(nome.endsWith(c.estensione));
        EXPECT_EQ(nome.left(1), c.hub.left(1));
        const Risultato scritto = ScriviDocumento(base.percorso(), c.hub, dati, digest, Politica::Numera, [](const QString&) { return true; });
        EXPECT_EQ(scritto.esito, Esito::Scritto);
        EXPECT_EQ(testkit::leggiFile(scritto.percorso), dati);
        const Risultato errato = ScriviDocumento(base.percorso(), c.hub, dati, QStringLiteral("AAAA"), Politica::Numera);
        EXPECT_EQ(errato.esito, Esito::DigestErrato);
        EXPECT_EQ(testkit::leggiFile(errato.percorso), dati);
    }
}

// Whether a file already in the download folder holds another invoice than the one downloaded.
TEST(ScaricoSicuro, FileDiUnAltraFattura)
{
    testkit::CartellaTemp base;
    const auto fattura = [](const char* numero) {
        return QByteArray("<?xml version=\"1.0\"?><p:FatturaElettronica xmlns:p=\"urn:x\"><FatturaElettronicaBody><DatiGenerali>"
                          "<DatiGeneraliDocumento><Numero>")
               + numero + "</Numero></DatiGeneraliDocumento></DatiGenerali></FatturaElettronicaBody></p:FatturaElettronica>";
    };
    ASSERT_TRUE(testkit::scriviFile(base.file("a1.xml"), fattura("A-1")));
    // The number is there as text, but the elements are never closed, so the file is not
    // well-formed XML.
    ASSERT_TRUE(testkit::scriviFile(base.file("rotto.xml"), "<FatturaElettronica><Numero>A-1"));
    ASSERT_TRUE(QFile::link(base.file("a1.xml"), base.file("link.xml")));
    struct Caso {
        const char* file;
        const char* numero;
        bool diverso;
    };
    // Numbers are compared without regard to letter case. A broken file, a link or a missing file
    // counts as different, even though the link leads to a file with the right number: what can't
    // be confirmed as the same invoice isn't treated as such.
    const Caso casi[] = {{"a1.xml", "A-1", false}, {"a1.xml", "a-1", false}, {"a1.xml", "A-2", true},
                         {"rotto.xml", "A-1", true}, {"link.xml", "A-1", true}, {"manca.xml", "A-1", true}};
    for (const Caso& c : casi)
        EXPECT_EQ(ScaricoDocumentiPassivi::FileXmlDiverso(base.file(QString::fromLatin1(c.file)), QString::fromLatin1(c.numero)),
                  c.diverso)
            << c.file << " " << c.numero;
}

} // namespace
