// Attachments written beside the loaded file: plain names inside the folder, never over an
// existing file or through a link, removed when the load fails.

#include "import/righe/ProvaRighe.h"

#include "import/AllegatiXml.h"
#include "platform/util/FileUscita.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

using provarighe::AmbienteProva;
using provarighe::Predefiniti;

namespace {

const QString CrLf = QStringLiteral("\r\n");

QByteArray contenuto(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<mancante>");
    return f.readAll();
}

// What stood at the final name, and what the file held, at the moment it took its name.
struct Posa {
    QByteArray dati;
    bool nomeGiaPreso = false;
};
QList<Posa> pose;

int rinominaOsservata(const char* da, const char* a)
{
    struct stat st {};
    pose.append({contenuto(QFile::decodeName(da)), ::lstat(a, &st) == 0});
    return ::renameat2(AT_FDCWD, da, AT_FDCWD, a, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

class Allegati : public ::testing::Test {
protected:
    Allegati()
    {
        QDir().mkpath(cartella());
        file = cartella() + QStringLiteral("/allegati.xml");
        QFile::copy(provaimport::fixtureImport(QStringLiteral("righe_allegati.xml")), file);
        primo = cartella() + QLatin1Char('/') + AllegatiXml::NomeFileAllegato(QStringLiteral("allegati.xml"), QStringLiteral("../../x"));
        secondo = cartella() + QLatin1Char('/') + AllegatiXml::NomeFileAllegato(QStringLiteral("allegati.xml"), QStringLiteral("a/b"));
    }

    // The loaded file lies two folders below the test's folder, so that "../../x" would reach it.
    QString cartella() const { return amb.cartella.file(QStringLiteral("uno/due")); }

    provarighe::Esito carica(bool estrai = true)
    {
        Predefiniti p;
        p.estraiAllegati = estrai;
        return provarighe::caricaCon(amb, file, p);
    }

    // Sorted by code point, whatever the locale.
    QStringList fileDellaCartella() const
    {
        QStringList nomi = QDir(cartella()).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        std::sort(nomi.begin(), nomi.end());
        return nomi;
    }
    static QStringList ordinati(QStringList nomi)
    {
        std::sort(nomi.begin(), nomi.end());
        return nomi;
    }

    AmbienteProva amb;
    QString file;
    QString primo;
    QString secondo;
};

TEST(NomeFileAllegato, NomeSempliceNellaCartella)
{
    using AllegatiXml::NomeFileAllegato;
    EXPECT_EQ(NomeFileAllegato(QStringLiteral("invoice.xml"), QStringLiteral("doc.pdf")), QStringLiteral("invoice_doc.pdf"));
    EXPECT_EQ(NomeFileAllegato(QStringLiteral("a.b.xml"), QStringLiteral("doc.pdf")), QStringLiteral("a.b_doc.pdf"));
    EXPECT_EQ(NomeFileAllegato(QStringLiteral("invoice.xml"), QString()), QStringLiteral("invoice_"));
    EXPECT_EQ(NomeFileAllegato(QStringLiteral("f.xml"), QStringLiteral("C:\\dir/sub:doc.pdf")),
              QStringLiteral("f_C__dir_sub_doc.pdf"));
    EXPECT_EQ(NomeFileAllegato(QStringLiteral("f.xml"), QStringLiteral("a\nb\tc") + QChar(0) + QStringLiteral(".txt")),
              QStringLiteral("f_a_b_c_.txt"));
    // Direction overrides and isolates are dropped: the name reads as it is.
    EXPECT_EQ(NomeFileAllegato(QStringLiteral("f.xml"), QStringLiteral("x.xml\u202Egpj.exe")), QStringLiteral("f_x.xmlgpj.exe"));
    EXPECT_EQ(AllegatiXml::NomeSicuro(QStringLiteral("\u2067a\u202Db\u2069.pdf")), QStringLiteral("ab.pdf"));
    for (const QString& nome : {QStringLiteral("../../x"), QStringLiteral(".."), QStringLiteral("a/../../b"),
                                QStringLiteral("...."), QStringLiteral("/etc/passwd")}) {
        const QString risultato = NomeFileAllegato(QStringLiteral("f.xml"), nome);
        EXPECT_FALSE(risultato.contains(QLatin1Char('/'))) << risultato.toStdString();
        EXPECT_FALSE(risultato.contains(QLatin1String(".."))) << risultato.toStdString();
        EXPECT_TRUE(risultato.startsWith(QLatin1String("f_"))) << risultato.toStdString();
    }
    const QString lungo = NomeFileAllegato(QStringLiteral("f.xml"), QString(400, QChar(u'è')) + QStringLiteral(".pdf"));
    EXPECT_LE(QFile::encodeName(lungo).size(), 200);
    EXPECT_TRUE(lungo.endsWith(QLatin1String(".pdf")));
}

TEST_F(Allegati, ScrittiNellaCartellaConIByteDecodificati)
{
    const auto e = carica();
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    EXPECT_EQ(e.messaggio, CrLf + QStringLiteral("Allegato da estrarre mancante"));
    EXPECT_EQ(contenuto(primo), QByteArray("ciao"));
    EXPECT_EQ(contenuto(secondo), QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_EQ(fileDellaCartella(),
              ordinati({QFileInfo(primo).fileName(), QFileInfo(secondo).fileName(), QStringLiteral("allegati.xml")}));
    // Nothing outside the folder.
    EXPECT_FALSE(QFile::exists(amb.cartella.file(QStringLiteral("x"))));
    EXPECT_FALSE(QFile::exists(amb.cartella.file(QStringLiteral("uno/x"))));

    // The rows keep the document's names and never the content.
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDatiGen"), QStringLiteral("XMLIdent = 'Allegati'")), 3);
    EXPECT_EQ(amb.valore(QStringLiteral("Select ALL_NomeAttachment as v from FatXmlDatiGen Where XmlNumEle = 1")).toString(),
              QStringLiteral("../../x"));
    EXPECT_EQ(amb.valore(QStringLiteral("Select ALL_FormatoAttachment as v from FatXmlDatiGen Where XmlNumEle = 1")).toString(),
              QStringLiteral("TXT"));
    EXPECT_EQ(amb.valore(QStringLiteral("Select ALL_DescrizioneAttachment as v from FatXmlDatiGen Where XmlNumEle = 2"))
                  .toString(),
              QStringLiteral("Dati binari"));
}

// An attachment takes its final name only once whole: never shown half-written under it.
TEST_F(Allegati, IlNomeFinaleSoloAFileIntero)
{
    pose.clear();
    util::FileUscita::ImpostaRinominaEsclusiva(rinominaOsservata);
    const auto e = carica();
    util::FileUscita::ImpostaRinominaEsclusiva(nullptr);
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    ASSERT_EQ(pose.size(), 2);
    EXPECT_EQ(pose[0].dati, QByteArray("ciao"));
    EXPECT_EQ(pose[1].dati, QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_FALSE(pose[0].nomeGiaPreso);
    EXPECT_FALSE(pose[1].nomeGiaPreso);
    EXPECT_EQ(fileDellaCartella(),
              ordinati({QFileInfo(primo).fileName(), QFileInfo(secondo).fileName(), QStringLiteral("allegati.xml")}));
}

int nomeNegato(const char*, const char*)
{
    return EACCES;
}

// The names are given after the commit: one that cannot be given leaves the document loaded,
// says so, and leaves no file behind.
TEST_F(Allegati, NomeNegatoDopoIlCommitDettoNelMessaggio)
{
    util::FileUscita::ImpostaRinominaEsclusiva(nomeNegato);
    const auto e = carica();
    util::FileUscita::ImpostaRinominaEsclusiva(nullptr);
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    EXPECT_EQ(e.messaggio, CrLf + QStringLiteral("Allegato da estrarre mancante") + CrLf
                               + QStringLiteral("Impossibile scrivere l'allegato ") + primo + QStringLiteral(": ")
                               + QString::fromLocal8Bit(std::strerror(EACCES)) + CrLf
                               + QStringLiteral("Impossibile scrivere l'allegato ") + secondo + QStringLiteral(": ")
                               + QString::fromLocal8Bit(std::strerror(EACCES)));
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 1);
    EXPECT_EQ(fileDellaCartella(), QStringList{QStringLiteral("allegati.xml")});
}

TEST_F(Allegati, SenzaEstrazioneNessunFile)
{
    const auto e = carica(false);
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    EXPECT_TRUE(e.messaggio.isEmpty()) << e.messaggio.toStdString();
    EXPECT_EQ(fileDellaCartella(), QStringList{QStringLiteral("allegati.xml")});
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDatiGen"), QStringLiteral("XMLIdent = 'Allegati'")), 3);
}

TEST_F(Allegati, FileEsistenteECollegamentoNonToccati)
{
    {
        QFile f(primo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("preesistente, più lungo dell'allegato");
    }
    const QString esterno = amb.cartella.file(QStringLiteral("esterno.txt"));
    {
        QFile f(esterno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("fuori");
    }
    ASSERT_TRUE(QFile::link(esterno, secondo));

    const auto e = carica();
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    EXPECT_EQ(contenuto(primo), QByteArray("preesistente, più lungo dell'allegato"));
    EXPECT_EQ(contenuto(esterno), QByteArray("fuori"));
    EXPECT_TRUE(QFileInfo(secondo).isSymLink());
    EXPECT_EQ(contenuto(primo + QStringLiteral("_1")), QByteArray("ciao"));  // "x" has no extension
    EXPECT_EQ(contenuto(secondo + QStringLiteral("_1")), QByteArray("\x00\x01\x02\xff", 4));
}

// A file's identity and what a write or a rename over it would change.
struct Identita {
    ino_t inode = 0;
    mode_t modo = 0;
    timespec modifica{};
    bool operator==(const Identita& o) const
    {
        return inode == o.inode && modo == o.modo && modifica.tv_sec == o.modifica.tv_sec
            && modifica.tv_nsec == o.modifica.tv_nsec;
    }
};

Identita identita(const QString& percorso)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(percorso).constData(), &st) != 0)
        return {};
    return {st.st_ino, st.st_mode, st.st_mtim};
}

// Mode 0640 and a modification time in the past, as another program's file would have.
void comeDiAltri(const QString& percorso)
{
    const QByteArray nome = QFile::encodeName(percorso);
    ASSERT_EQ(::chmod(nome.constData(), 0640), 0);
    const timespec tempi[2] = {{1600000000, 0}, {1600000000, 123}};
    ASSERT_EQ(::utimensat(AT_FDCWD, nome.constData(), tempi, AT_SYMLINK_NOFOLLOW), 0);
}

// A file at an attachment's name, or at a numbered one, that holds its bytes already (as a load
// whose outcome was not known leaves it) is taken as it is instead of a copy: the same file (its
// inode, mode and modification time), never written nor renamed over. One with other bytes keeps
// them, and so does a file this very load named (the document's second "x", with the same bytes).
TEST_F(Allegati, UnFileConGliStessiByteEPresoInveceDiUnaCopia)
{
    QByteArray testo = contenuto(file);
    testo.replace("</FatturaElettronicaBody>", "<Allegati><NomeAttachment>../../x</NomeAttachment>"
                                               "<Attachment>Y2lhbw==</Attachment></Allegati></FatturaElettronicaBody>");
    QFile::remove(file);
    ASSERT_TRUE(testkit::scriviFile(file, testo));
    ASSERT_TRUE(testkit::scriviFile(primo, "ciao"));
    ASSERT_TRUE(testkit::scriviFile(secondo, "altro"));
    ASSERT_TRUE(testkit::scriviFile(secondo + QStringLiteral("_1"), QByteArray("\x00\x01\x02\xff", 4)));
    ASSERT_NO_FATAL_FAILURE(comeDiAltri(primo));
    ASSERT_NO_FATAL_FAILURE(comeDiAltri(secondo + QStringLiteral("_1")));
    const Identita primoPrima = identita(primo);
    const Identita secondoPrima = identita(secondo + QStringLiteral("_1"));
    ASSERT_EQ(primoPrima.modo & 0777, 0640u);

    const auto e = carica();
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    const QString x = QFileInfo(primo).fileName();
    const QString b = QFileInfo(secondo).fileName();
    EXPECT_EQ(fileDellaCartella(), ordinati({x, x + QStringLiteral("_1"), b, b + QStringLiteral("_1"),
                                             QStringLiteral("allegati.xml")}));
    EXPECT_EQ(contenuto(primo), QByteArray("ciao"));
    EXPECT_EQ(contenuto(primo + QStringLiteral("_1")), QByteArray("ciao"));
    EXPECT_EQ(contenuto(secondo), QByteArray("altro"));
    EXPECT_EQ(contenuto(secondo + QStringLiteral("_1")), QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_TRUE(identita(primo) == primoPrima) << "the same-bytes file was written or replaced";
    EXPECT_TRUE(identita(secondo + QStringLiteral("_1")) == secondoPrima) << "the same-bytes file was written or replaced";
}

TEST_F(Allegati, CaricamentoFallitoTogliIFileScritti)
{
    {
        QFile f(primo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mio");
    }
    amb.trigger(QStringLiteral("prova_blocco"), QStringLiteral("UPDATE"), QStringLiteral("FatXmlTest"), {}, {},
                QStringLiteral("testata bloccata dalla prova"));
    const auto e = carica();
    EXPECT_FALSE(e.risultato);
    EXPECT_EQ(amb.righeTotali(), 0);
    // Only what the failed load wrote goes; the user's file stays.
    EXPECT_EQ(fileDellaCartella(), ordinati({QFileInfo(primo).fileName(), QStringLiteral("allegati.xml")}));
    EXPECT_EQ(contenuto(primo), QByteArray("mio"));
}

TEST_F(Allegati, ContenutoNonBase64FaFallireSenzaLasciareFile)
{
    QByteArray testo = contenuto(file);
    testo.replace("AAEC/w==", "non è base64!");
    QFile::remove(file);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
    const auto e = carica();
    EXPECT_FALSE(e.risultato);
    EXPECT_TRUE(e.messaggio.contains(QStringLiteral("Errore(5): "))) << e.messaggio.toStdString();
    EXPECT_EQ(fileDellaCartella(), QStringList{QStringLiteral("allegati.xml")});
    EXPECT_EQ(amb.righeTotali(), 0);
}

// One attachment past AllegatiMassimi and the document is refused before anything is written;
// up to it, the document loads.
TEST_F(Allegati, OltreIlMassimoRifiutatoSenzaScrivere)
{
    const QByteArray originale = contenuto(file);
    for (const int allegati : {AllegatiXml::AllegatiMassimi + 1, AllegatiXml::AllegatiMassimi}) {
        SCOPED_TRACE(allegati);
        QByteArray blocchi;
        for (int i = 3; i < allegati; ++i)  // the fixture has three
            blocchi += "<Allegati><NomeAttachment>a.txt</NomeAttachment><Attachment>YQ==</Attachment></Allegati>\n";
        QByteArray testo = originale;
        testo.replace("</FatturaElettronicaBody>", blocchi + "</FatturaElettronicaBody>");
        QFile::remove(file);
        ASSERT_TRUE(testkit::scriviFile(file, testo));

        // Within the bound, extraction is left out: a thousand synced files take seconds.
        const auto e = carica(allegati > AllegatiXml::AllegatiMassimi);
        if (allegati == AllegatiXml::AllegatiMassimi) {
            ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
            EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDatiGen"), QStringLiteral("XMLIdent = 'Allegati'")), allegati);
            continue;
        }
        EXPECT_FALSE(e.risultato);
        EXPECT_EQ(e.messaggio, CrLf + QStringLiteral("File: ") + file
                                   + QStringLiteral(" File con 1001 allegati (al massimo 1000): non caricato"));
        EXPECT_EQ(fileDellaCartella(), QStringList{QStringLiteral("allegati.xml")});
        EXPECT_EQ(amb.righeTotali(), 0);
    }
}

} // namespace
