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
    auto blocco = [](const QString& nome, const QByteArray& dati) {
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
        uscita = cartella.file(QStringLiteral("archivio"));
        QDir().mkpath(uscita);
    }
    QString scrivi(const QString& testo)
    {
        const QString f = QDir(uscita).filePath(QStringLiteral("fattura.xml"));
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(testo.toUtf8());
        return f;
    }
    QByteArray leggi(const QString& nome)
    {
        QFile f(QDir(uscita).filePath(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
    }
    QStringList fileIn(const QString& c) { return QDir(c).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name); }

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
    EXPECT_EQ(leggi(QStringLiteral("a.txt")), QByteArray("A2"));
    EXPECT_EQ(leggi(QStringLiteral("C.TXT")), QByteArray("C"));
    EXPECT_EQ(e.nonTrovati, QStringList{QStringLiteral("zz.pdf")});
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
    for (int i = 0; i < nomi.size(); ++i)
        righe << Riga{5 + i, nomi[i]};
    const QStringList padrePrima = fileIn(cartella.file(QString()));
    const Esito e = Estrai(xml, uscita, righe, domanda);
    EXPECT_EQ(fileIn(cartella.file(QString())), padrePrima);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/plimor-estr-x")));
    for (const QString& p : e.scritti)
        EXPECT_EQ(QFileInfo(p).absolutePath(), QFileInfo(uscita).absoluteFilePath()) << p.toStdString();
    // Two names become the same plain name: the second is asked about (skipped here).
    EXPECT_EQ(e.scritti.size() + e.rifiutati.size() + e.nonTrovati.size() + domanda.chieste.size(), nomi.size());
    EXPECT_EQ(e.rifiutati, QStringList{QString()});
}

TEST_F(Estrazione, NomeGiaPresenteDomandaENonSovrascrive)
{
    const QString xml = scrivi(documento({QStringLiteral("fattura.xml")}));
    QFile vecchio(QDir(uscita).filePath(QStringLiteral("b.txt")));
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("VECCHIO");
    vecchio.close();
    domanda.risposte = {Risposta::NuovoNome, Risposta::Salta};
    // The XML file itself is a name taken too: skipped, never replaced.
    Esito e = Estrai(xml, uscita, {{2, QStringLiteral("b.txt")}, {5, QStringLiteral("fattura.xml")}, {3, QStringLiteral("c.txt")}},
                     domanda);
    EXPECT_EQ(domanda.chieste, (QStringList{QStringLiteral("b.txt"), QStringLiteral("fattura.xml")}));
    EXPECT_EQ(leggi(QStringLiteral("b.txt")), QByteArray("VECCHIO"));
    EXPECT_EQ(leggi(QStringLiteral("b_1.txt")), QByteArray("B"));
    EXPECT_TRUE(leggi(QStringLiteral("fattura.xml")).startsWith("<?xml"));
    EXPECT_EQ(leggi(QStringLiteral("c.txt")), QByteArray("C"));
    // "Annulla": it stops there.
    domanda.risposte = {Risposta::Interrompi};
    e = Estrai(xml, uscita, {{3, QStringLiteral("c.txt")}, {1, QStringLiteral("a.txt")}}, domanda);
    EXPECT_TRUE(e.interrotto);
    EXPECT_EQ(leggi(QStringLiteral("a.txt")), QByteArray("<assente>"));
}

TEST_F(Estrazione, CollegamentoSimbolicoNonSeguito)
{
    const QString xml = scrivi(documento());
    const QString fuori = cartella.file(QStringLiteral("fuori.txt"));
    ASSERT_EQ(::symlink(QFile::encodeName(fuori).constData(), QFile::encodeName(QDir(uscita).filePath(QStringLiteral("b.txt"))).constData()), 0);
    domanda.risposte = {Risposta::NuovoNome};
    const Esito e = Estrai(xml, uscita, {{2, QStringLiteral("b.txt")}}, domanda);
    EXPECT_FALSE(QFile::exists(fuori));
    EXPECT_TRUE(QFileInfo(QDir(uscita).filePath(QStringLiteral("b.txt"))).isSymLink());
    EXPECT_EQ(leggi(QStringLiteral("b_1.txt")), QByteArray("B"));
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
    EXPECT_EQ(fileIn(uscita), QStringList{QStringLiteral("fattura.xml")});
}

} // namespace
