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

QByteArray leggi(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void scriviFile(const QString& percorso, const QByteArray& dati)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dati);
}

TEST(ScaricoSicuro, NomiDallHub)
{
    struct Caso {
        const char* hub;
        const char* semplice;
    };
    const Caso casi[] = {{"../../x.xml", "x.xml"}, {"/x.xml", "x.xml"}, {"a\\..\\b.xml", "b.xml"}, {"..", ""}, {".", ""},
                         {"", ""},                  {"dir/", ""},         {"a\tb.xml", "ab.xml"},   {"IT01_1.xml.p7m", "IT01_1.xml.p7m"}};
    for (const Caso& c : casi)
        EXPECT_EQ(NomeSemplice(QString::fromLatin1(c.hub)), QString::fromLatin1(c.semplice)) << c.hub;
    EXPECT_EQ(NomeNumerato(QStringLiteral("x.xml"), 1), QStringLiteral("x_1.xml"));
    EXPECT_EQ(NomeNumerato(QStringLiteral("x.zip"), 2), QStringLiteral("x_2.zip"));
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
    scriviFile(cartella + QStringLiteral("/x.xml"), "altra");
    const auto sempreDiverso = [](const QString&) { return true; };
    Risultato r = ScriviDocumento(cartella, QStringLiteral("x.xml"), dati, digest.toLower(), Politica::Numera, sempreDiverso);
    EXPECT_EQ(r.esito, Esito::Scritto);  // a digest differing only in letter case matches
    EXPECT_EQ(QFileInfo(r.percorso).fileName(), QStringLiteral("x_1.xml"));
    r = ScriviDocumento(cartella, QStringLiteral("x.xml"), dati, digest, Politica::Numera, sempreDiverso);
    EXPECT_EQ(QFileInfo(r.percorso).fileName(), QStringLiteral("x_2.xml"));
    r = ScriviDocumento(cartella, QStringLiteral("x.xml"), dati, digest, Politica::Numera, [](const QString&) { return false; });
    EXPECT_EQ(QFileInfo(r.percorso).fileName(), QStringLiteral("x.xml"));
    EXPECT_EQ(leggi(r.percorso), dati);

    // A wrong digest: never under an importable name.
    r = ScriviDocumento(cartella, QStringLiteral("y.xml"), dati, QStringLiteral("AAAA"), Politica::Numera);
    EXPECT_EQ(r.esito, Esito::DigestErrato);
    EXPECT_EQ(QFileInfo(r.percorso).fileName(), QStringLiteral("y.xml.sha256-errato"));
    EXPECT_FALSE(QFileInfo::exists(cartella + QStringLiteral("/y.xml")));

    // Hostile names stay inside the folder; a link at the target is never followed.
    r = ScriviDocumento(cartella, QStringLiteral("../../fuori.xml"), dati, digest, Politica::Sostituisci);
    EXPECT_EQ(r.percorso, QDir(cartella).filePath(QStringLiteral("fuori.xml")));
    EXPECT_FALSE(QFileInfo::exists(base.file(QStringLiteral("fuori.xml"))));
    EXPECT_EQ(ScriviDocumento(cartella, QStringLiteral(".."), dati, digest, Politica::Numera).esito, Esito::NomeNonValido);
    const QString bersaglio = base.file(QStringLiteral("bersaglio.txt"));
    scriviFile(bersaglio, "intatto");
    ASSERT_TRUE(QFile::link(bersaglio, cartella + QStringLiteral("/z.xml")));
    r = ScriviDocumento(cartella, QStringLiteral("z.xml"), dati, digest, Politica::Numera, [](const QString&) { return false; });
    EXPECT_EQ(QFileInfo(r.percorso).fileName(), QStringLiteral("z_1.xml"));
    r = ScriviDocumento(cartella, QStringLiteral("z.xml"), dati, digest, Politica::Sostituisci);
    EXPECT_EQ(leggi(bersaglio), QByteArray("intatto"));
    EXPECT_FALSE(QFileInfo(cartella + QStringLiteral("/z.xml")).isSymLink());
    EXPECT_EQ(leggi(cartella + QStringLiteral("/z.xml")), dati);
    // No temporary file left behind.
    EXPECT_TRUE(QDir(cartella).entryList({QStringLiteral(".scarico-*")}, QDir::Files | QDir::Hidden).isEmpty());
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
    scriviFile(base.file("a1.xml"), fattura("A-1"));
    scriviFile(base.file("rotto.xml"), "<FatturaElettronica><Numero>A-1");
    ASSERT_TRUE(QFile::link(base.file("a1.xml"), base.file("link.xml")));
    struct Caso {
        const char* file;
        const char* numero;
        bool diverso;
    };
    const Caso casi[] = {{"a1.xml", "A-1", false}, {"a1.xml", "a-1", false}, {"a1.xml", "A-2", true},
                         {"rotto.xml", "A-1", true}, {"link.xml", "A-1", true}, {"manca.xml", "A-1", true}};
    for (const Caso& c : casi)
        EXPECT_EQ(ScaricoDocumentiPassivi::FileXmlDiverso(base.file(QString::fromLatin1(c.file)), QString::fromLatin1(c.numero)),
                  c.diverso)
            << c.file << " " << c.numero;
}

} // namespace
