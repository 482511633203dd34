/*
 * Tests the extraction of attachments from an invoice XML into a folder. documento() builds the
 * XML, scrivi() saves it as fattura.xml in the output folder itself, and Estrai() receives rows
 * made of a position and a name. When a name is already taken, Estrai() asks the Risposte object,
 * which replies from a queue and records the question. The tests then compare the Esito lists with
 * what is on disk. GoogleTest builds a new fixture for each test, so answers and recorded
 * questions start out empty.
 */
#include "editors/EstrazioneAllegati.h"
#include "platform/vb/ErroreVb.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace EstrazioneAllegati;

// Two bodies: the first with "a.txt" (no data type) and "b.txt", the second with "c.txt" and
// "a.txt" again; the attachment names from the rows under test are written to "x.txt".
QString documento(const QStringList& altriNomi = {})
{
    // Positions count from 1 across both bodies: a.txt is 1, b.txt 2, c.txt 3, the second a.txt 4,
    // and the first extra name 5. The contents A1 and A2 differ so that a test can tell which
    // a.txt was taken.
    auto blocco = [](const QString& nome, const QByteArray& dati) {
        // arg() with two strings fills both places in one pass, so a percent sign inside a name is
        // not taken for a place marker.
        return QStringLiteral("<Allegati><NomeAttachment>%1</NomeAttachment><Attachment>%2</Attachment></Allegati>")
            .arg(nome, QString::fromLatin1(dati.toBase64()));
    };
    QString corpo2 = blocco(QStringLiteral("c.txt"), "C") + blocco(QStringLiteral("a.txt"), "A2");
    for (const QString& n : altriNomi)
        corpo2 += blocco(n.toHtmlEscaped(), "X");
    return QStringLiteral("<?xml version=\"1.0\"?><p:FatturaElettronica xmlns:p=\"urn:x\"><FatturaElettronicaHeader/>"
                          "<FatturaElettronicaBody>")
           + blocco(QStringLiteral("a.txt"), "A1") + blocco(QStringLiteral("b.txt"), "B")
           + QStringLiteral("</FatturaElettronicaBody><FatturaElettronicaBody>") + corpo2
           + QStringLiteral("</FatturaElettronicaBody></p:FatturaElettronica>");
}

// Plays the user. Answers leave the queue in order, and an empty queue replies Salta, so a
// question the test did not plan for replaces nothing. chieste keeps bare file names in the order
// asked and goes on growing over several Estrai() calls in one test.
class Risposte : public Domanda {
public:
    Risposta NomeEsistente(const QString& percorso) override
    {
        chieste << QFileInfo(percorso).fileName();
        return risposte.isEmpty() ? Risposta::Salta : risposte.takeFirst();
    }
    QList<Risposta> risposte;
    QStringList chieste;
};

class Estrazione : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The output folder sits one level inside the temporary folder, so a file that escapes
        // through ".." lands where a test can list it.
        uscita = cartella.file(QStringLiteral("archivio"));
        QDir().mkpath(uscita);
    }
    QString scrivi(const QString& testo)
    {
        const QString f = QDir(uscita).filePath(QStringLiteral("fattura.xml"));
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(testo.toUtf8());
        // The QFile is flushed and closed when it goes out of scope here, so the whole XML is on
        // disk before the caller passes the path to Estrai().
        return f;
    }
    QByteArray leggi(const QString& nome)
    {
        QFile f(QDir(uscita).filePath(nome));
        // The marker tells a missing file from an empty one, which would also read as no bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
    }
    // System and Hidden are needed to see dangling links and dot files, which a plain listing
    // leaves out. Sorting by name lets the result be compared with a literal list.
    QStringList fileIn(const QString& c) { return QDir(c).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name); }

    testkit::CartellaTemp cartella;
    QString uscita;
    Risposte domanda;
};

TEST_F(Estrazione, PerPosizioneOPerNomeNelDocumento)
{
    const QString xml = scrivi(documento());
    // 4 is "a.txt" of the second body; 2 is "b.txt", so "c.txt" at 2 is found by name at 3.
    const Esito e = Estrai(xml, uscita, {{4, QStringLiteral("a.txt")}, {2, QStringLiteral("C.TXT")}, {9, QStringLiteral("zz.pdf")}},
                           domanda);
    // Position 4 decided this one: a search by name from the start would have met A1 first.
    EXPECT_EQ(leggi(QStringLiteral("a.txt")), QByteArray("A2"));
    // The name matches without regard to case, and the file takes the spelling of the row, not the
    // c.txt of the document.
    EXPECT_EQ(leggi(QStringLiteral("C.TXT")), QByteArray("C"));
    EXPECT_EQ(e.nonTrovati, QStringList{QStringLiteral("zz.pdf")});
    // The report has a heading, then the full path of each written file in row order, then the
    // names not found, with CR LF between lines and none at the end.
    EXPECT_EQ(Rapporto(e), QStringLiteral("Estrazione terminata\r\n") + QDir(uscita).filePath(QStringLiteral("a.txt"))
                               + QStringLiteral("\r\n") + QDir(uscita).filePath(QStringLiteral("C.TXT"))
                               + QStringLiteral("\r\nAllegato non trovato: zz.pdf"));
}

TEST_F(Estrazione, NomiOstiliRestanoNellaCartella)
{
    const QStringList nomi{QStringLiteral("../x"), QStringLiteral("..\\x"), QStringLiteral("/tmp/plimor-estr-x"),
                           QStringLiteral("a/b"), QStringLiteral("C:\\x"), QStringLiteral(".."), QStringLiteral("z\x01y"),
                           QString()};
    // XML holds no control character: that name exists only in the row.
    QStringList nelDocumento = nomi;
    nelDocumento[6] = QStringLiteral("zy");
    const QString xml = scrivi(documento(nelDocumento));
    QList<Riga> righe;
    // Four attachments come first, so nomi[0] is at position 5 and nomi[6], the one with the
    // control character, at 11.
    for (int i = 0; i < nomi.size(); ++i)
        righe << Riga{5 + i, nomi[i]};
    // Taken after the XML is written and before extraction, so a difference later can only come
    // from Estrai().
    const QStringList padrePrima = fileIn(cartella.file(QString()));
    const Esito e = Estrai(xml, uscita, righe, domanda);
    EXPECT_EQ(fileIn(cartella.file(QString())), padrePrima);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/plimor-estr-x")));
    for (const QString& p : e.scritti)
        EXPECT_EQ(QFileInfo(p).absolutePath(), QFileInfo(uscita).absoluteFilePath()) << p.toStdString();
    // Two names become the same plain name: the second is asked about (skipped here).
    EXPECT_EQ(e.scritti.size() + e.rifiutati.size() + e.nonTrovati.size() + domanda.chieste.size(), nomi.size());
    // Only the empty name is refused. The other seven must turn up as written, not found or asked
    // about, which makes the sum above 8 and shows that no row is dropped silently.
    EXPECT_EQ(e.rifiutati, QStringList{QString()});
}

TEST_F(Estrazione, NomeGiaPresenteDomandaESostituisceIntero)
{
    const QString xml = scrivi(documento({QStringLiteral("fattura.xml")}));
    ASSERT_TRUE(testkit::scriviFile(QDir(uscita).filePath(QStringLiteral("b.txt")), "VECCHIO"));
    // One answer is enough: b.txt is the only row that should ask, as c.txt is still free in the
    // folder.
    domanda.risposte = {Risposta::Sostituisci};
    // The XML file being read is a name taken too: never replaced, not even asked.
    Esito e = Estrai(xml, uscita, {{2, QStringLiteral("b.txt")}, {5, QStringLiteral("fattura.xml")}, {3, QStringLiteral("c.txt")}},
                     domanda);
    EXPECT_EQ(domanda.chieste, QStringList{QStringLiteral("b.txt")});
    EXPECT_EQ(leggi(QStringLiteral("b.txt")), QByteArray("B"));  // none of the longer old bytes
    EXPECT_TRUE(leggi(QStringLiteral("fattura.xml")).startsWith("<?xml"));
    EXPECT_EQ(e.rifiutati, QStringList{QStringLiteral("fattura.xml")});
    EXPECT_EQ(leggi(QStringLiteral("c.txt")), QByteArray("C"));
    // The exact list also shows that replacing b.txt leaves no temporary or renamed file behind.
    EXPECT_EQ(fileIn(uscita), (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("fattura.xml")}));
    // "&No" skips; "&Annulla" stops there.
    domanda.risposte = {Risposta::Salta, Risposta::Interrompi};
    // c.txt and b.txt exist from the first run and use up the two answers. a.txt is free and would
    // be written without a question, so its absence shows that the stop ended the loop.
    e = Estrai(xml, uscita, {{3, QStringLiteral("c.txt")}, {2, QStringLiteral("b.txt")}, {1, QStringLiteral("a.txt")}}, domanda);
    EXPECT_TRUE(e.interrotto);
    EXPECT_EQ(e.scritti, QStringList());
    EXPECT_EQ(leggi(QStringLiteral("a.txt")), QByteArray("<assente>"));
}

// A link at the name is never followed: replacing it is refused with error 75 and the link and
// what it points at stay; skipping it writes nothing either.
TEST_F(Estrazione, CollegamentoSimbolicoNonSeguito)
{
    const QString xml = scrivi(documento());
    const QString fuori = cartella.file(QStringLiteral("fuori.txt"));
    ASSERT_TRUE(testkit::scriviFile(fuori, "FUORI"));
    // Targets are relative to the folder holding the link: "../fuori.txt" is the file beside
    // archivio, and "." is archivio itself.
    const struct {
        const char* nome;
        const char* bersaglio;
        Risposta risposta;
    } casi[] = {{"to a file", "../fuori.txt", Risposta::Sostituisci},
                {"dangling", "../mancante.txt", Risposta::Sostituisci},
                {"to the folder", ".", Risposta::Sostituisci},
                {"skipped", "../fuori.txt", Risposta::Salta}};
    const QString b = QDir(uscita).filePath(QStringLiteral("b.txt"));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Removes the link left by the previous case, not its target; in the first case there is
        // nothing to remove.
        QFile::remove(b);
        ASSERT_TRUE(QFile::link(QString::fromLatin1(c.bersaglio), b));
        domanda.risposte = {c.risposta};
        if (c.risposta == Risposta::Sostituisci) {
            try {
                Estrai(xml, uscita, {{2, QStringLiteral("b.txt")}}, domanda);
                // Reached only if Estrai() returns normally, which would otherwise let the case
                // pass without any error.
                ADD_FAILURE() << "atteso un errore";
            } catch (const vb::ErroreVb& e) {
                EXPECT_EQ(e.numero(), 75);
            }
        } else {
            EXPECT_EQ(Estrai(xml, uscita, {{2, QStringLiteral("b.txt")}}, domanda).scritti, QStringList());
        }
        EXPECT_TRUE(QFileInfo(b).isSymLink());
        // symLinkTarget() returns an absolute path, so the expected one is made absolute and its
        // ".." folded: archivio/../fuori.txt becomes fuori.txt beside archivio.
        EXPECT_EQ(QFileInfo(b).symLinkTarget(), QDir::cleanPath(QDir(uscita).absoluteFilePath(QString::fromLatin1(c.bersaglio))));
        EXPECT_EQ(testkit::leggiFile(fuori), QByteArray("FUORI"));
        // Writing through the dangling link would create this file.
        EXPECT_FALSE(QFile::exists(cartella.file(QStringLiteral("mancante.txt"))));
        EXPECT_EQ(fileIn(uscita), (QStringList{QStringLiteral("b.txt"), QStringLiteral("fattura.xml")}));
    }
}

TEST_F(Estrazione, XmlIllegibile)
{
    const QString xml = scrivi(QStringLiteral("<non chiuso"));
    try {
        Estrai(xml, uscita, {{1, QStringLiteral("a.txt")}}, domanda);
        ADD_FAILURE() << "atteso un errore";
    } catch (const vb::ErroreVb& e) {
        EXPECT_TRUE(e.descrizione().startsWith(QStringLiteral("File xml non leggibile: "))) << e.descrizione().toStdString();
    }
    // The error must come before anything is written, so the folder still holds just the XML.
    EXPECT_EQ(fileIn(uscita), QStringList{QStringLiteral("fattura.xml")});
}

} // namespace
