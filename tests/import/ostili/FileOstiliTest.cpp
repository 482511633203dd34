#include "import/supporto/AmbienteProva.h"
#include "support/FattureGrandi.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using provaimport::AmbienteProva;

// Hostile and odd files: none crashes or hangs the load (the row's time is the test's own),
// each one refused says why in Italian and writes no row, and the odd but valid ones load. A file
// with no XML at all is simply not an invoice.
namespace {

QByteArray fatturaValida()
{
    QFile f(provaimport::fixtureImport(QStringLiteral("fattura_semplice.xml")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The valid invoice with `prologo` after its XML declaration.
QByteArray conPrologo(const QByteArray& prologo)
{
    QByteArray x = fatturaValida();
    const qsizetype fine = x.indexOf("?>") + 2;
    return x.left(fine) + "\n" + prologo + x.mid(fine);
}

// The valid invoice with `testo` as the description of its line.
QByteArray conDescrizione(const QByteArray& testo)
{
    QByteArray x = fatturaValida();
    return x.replace("<Descrizione>Consulenza</Descrizione>", "<Descrizione>" + testo + "</Descrizione>");
}

QByteArray risate()
{
    QByteArray dtd = "<!DOCTYPE p:FatturaElettronica [\n<!ENTITY lol \"lol\">\n";
    dtd += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    for (int i = 2; i <= 9; ++i) {
        QByteArray riga = "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            riga += "&lol" + QByteArray::number(i - 1) + ";";
        dtd += riga + "\">\n";
    }
    return conDescrizione("&lol9;").replace("?>\n", "?>\n" + dtd + "]>\n");
}

QByteArray annidato(int livelli)
{
    QByteArray x = "<?xml version=\"1.0\"?>\n";
    x.reserve(livelli * 7 + 64);
    for (int i = 0; i < livelli; ++i)
        x += "<a>";
    for (int i = 0; i < livelli; ++i)
        x += "</a>";
    return x;
}

QByteArray utf16ConBom()
{
    QString testo = QString::fromUtf8(fatturaValida());
    testo.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
    QByteArray r("\xFF\xFE", 2);
    r.append(reinterpret_cast<const char*>(testo.utf16()), testo.size() * 2);
    return r;
}

// The valid invoice whose root carries `n` more attributes, each made by `attributo`.
QByteArray conAttributiRadice(int n, const std::function<QByteArray(int)>& attributo)
{
    QByteArray aggiunti;
    aggiunti.reserve(n * 16);
    for (int i = 0; i < n; ++i)
        aggiunti += ' ' + attributo(i);
    return fatturaValida().replace("versione=\"FPR12\"", "versione=\"FPR12\"" + aggiunti);
}

// The valid invoice with `n` tiny attachments at the end of its body, as a schema-valid file can.
QByteArray conAllegati(int n)
{
    QByteArray blocchi;
    for (int i = 0; i < n; ++i)
        blocchi += "<Allegati><NomeAttachment>a.txt</NomeAttachment><Attachment>YQ==</Attachment></Allegati>\n";
    return fatturaValida().replace("</FatturaElettronicaBody>", blocchi + "</FatturaElettronicaBody>");
}

// The valid invoice whose line carries `n` blocks of other data, each saying `xmlns=""` (no
// namespace, as they have none).
QByteArray conAltriDatiSenzaSpazioNomi(int n)
{
    const QByteArray blocco = "<AltriDatiGestionali xmlns=\"\"><TipoDato>NOTA</TipoDato></AltriDatiGestionali>";
    return fatturaValida().replace("</DettaglioLinee>", blocco.repeated(n) + "</DettaglioLinee>");
}

// A CAdES envelope as it arrives: DER bytes before and after the XML.
QByteArray busta()
{
    return QByteArray("\x30\x80\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02\xA0\x80\x30\x80\x02\x01\x01", 20)
           + fatturaValida() + QByteArray("\x00\x00\xA1\x82\x01\x0F\x30\x82", 8);
}

const char* const NonFattura = " File non di tipo FatturaElettronica";
const char* const Doctype = " Il documento XML contiene una dichiarazione DOCTYPE, non consentita: non caricato";

struct Caso {
    const char* nome;                 // the row, and the file's name
    std::function<QByteArray()> dati; // the file's bytes; unused for the folder
    const char* rifiuto;              // part of the refusal's message; nullptr: the file loads
};

class FileOstili : public ::testing::TestWithParam<Caso> {
protected:
    AmbienteProva amb;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

TEST_P(FileOstili, NessunCrollo)
{
    const Caso& c = GetParam();
    const QString nome = QString::fromUtf8(c.nome);
    QString file;
    if (nome == QLatin1String("cartella")) {
        file = amb.cartella.file(QStringLiteral("cartella.xml"));
        ASSERT_TRUE(QDir().mkpath(file));
    } else if (nome == QLatin1String("fifo")) {
        file = amb.cartella.file(QStringLiteral("fifo.xml"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else {
        file = amb.scrivi(nome, c.dati());
    }

    const auto e = amb.carica(file);
    if (!c.rifiuto) {
        EXPECT_TRUE(e.risultato) << e.messaggio.toStdString();
        EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 1);
        EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDett")), 1);
        EXPECT_EQ(amb.valore(QStringLiteral("Select NomeFile as v from FatXmlTest")).toString(), QFileInfo(file).fileName());
        return;
    }
    EXPECT_FALSE(e.risultato);
    EXPECT_TRUE(e.messaggio.contains(QString::fromUtf8(c.rifiuto))) << e.messaggio.toStdString();
    EXPECT_EQ(amb.righeTotali(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, FileOstili,
    ::testing::Values(
        Caso{"risate.xml", risate, Doctype},
        Caso{"entita_file.xml",
             [] { return conDescrizione("&est;").replace("?>\n", "?>\n<!DOCTYPE x [<!ENTITY est SYSTEM \"file:///etc/passwd\">]>\n"); },
             Doctype},
        Caso{"entita_http.xml",
             [] { return conDescrizione("&est;").replace("?>\n", "?>\n<!DOCTYPE x [<!ENTITY est SYSTEM \"http://127.0.0.1:9/x\">]>\n"); },
             Doctype},
        Caso{"dtd.xml", [] { return conPrologo("<!DOCTYPE p:FatturaElettronica SYSTEM \"http://127.0.0.1:9/f.dtd\">"); },
             Doctype},
        Caso{"annidato.xml", [] { return annidato(100000); },
             " Il documento XML supera la profondità massima di 256 elementi: non caricato"},
        // Parsed, each would hold the load for minutes; counted first, refused at once.
        Caso{"attributi_160000.xml",
             [] { return conAttributiRadice(160000, [](int i) { return "a" + QByteArray::number(i) + "=\"\""; }); },
             " Il documento XML contiene un elemento con più di 256 attributi, non consentito (riga 2): non caricato"},
        Caso{"spazi_nomi_160000.xml",
             [] {
                 return conAttributiRadice(160000, [](int i) {
                     return "xmlns:n" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\"";
                 });
             },
             " Il documento XML contiene più di 256 dichiarazioni di spazi dei nomi (xmlns), non consentite (riga 2): "
             "non caricato"},
        Caso{"xmlns_vuoto_300.xml", [] { return conAltriDatiSenzaSpazioNomi(300); }, nullptr},
        // Its tree would take 30 times its size: refused unparsed.
        Caso{"elementi_vuoti.xml",
             [] { return testkit::fattureGrandi::ConBlocchi(fatturaValida(), testkit::fattureGrandi::ElementiVuoti(1'000'000)); },
             " Il documento XML richiederebbe troppa memoria (più di 16 volte la sua dimensione), non consentito: non caricato"},
        Caso{"nomi_diversi.xml",
             [] {
                 QByteArray nomi;
                 for (int i = 0; i < 150'000; ++i)
                     nomi += "<z" + QByteArray::number(i) + "/>";
                 return testkit::fattureGrandi::ConBlocchi(fatturaValida(), nomi);
             },
             " Il documento XML contiene troppi nomi diversi, non consentito: non caricato"},
        Caso{"allegati_20000.xml", [] { return conAllegati(20000); }, " File con 20000 allegati (al massimo 1000): non caricato"},
        Caso{"testo_5mb.xml", [] { return conDescrizione(QByteArray(5 * 1024 * 1024, 'x')); },
             "Testo troppo lungo nell'elemento Descrizione"},
        Caso{"utf8_non_valido.xml", [] { return conDescrizione("Consulenza \xC3\x28 \xFF"); },
             "Il documento XML contiene caratteri non validi per la codifica UTF-8 (riga 39): non caricato"},
        Caso{"nul.xml", [] { return conDescrizione(QByteArray("Consu\0lenza", 11)); },
             "Il documento XML contiene un carattere nullo (NUL), non consentito (riga 39): non caricato"},
        Caso{"utf16_bom.xml", utf16ConBom, nullptr},
        Caso{"utf8_bom.xml", [] { return QByteArray("\xEF\xBB\xBF") + fatturaValida(); }, nullptr},
        Caso{"troncato.xml", [] { const QByteArray x = fatturaValida(); return x.left(x.size() / 2); },
             " Il documento XML è incompleto"},
        Caso{"vuoto.xml", [] { return QByteArray(); }, NonFattura},
        Caso{"cartella", nullptr, " Il percorso indicato è una cartella, non un file: non caricato"},
        Caso{"fifo", nullptr, " Il percorso indicato non è un file ordinario: non caricato"},
        Caso{"busta.xml.p7m", busta, NonFattura},
        Caso{"nome 'con' \"virgolette\" %d %s ..xml", fatturaValida, nullptr}));

// A price of 16 figures, which the company file cannot keep exactly: the load is refused naming
// the element of the file, and writes no row. The server keeps it.
TEST(ImportoNonConservabile, RifiutoCheNominaLElemento)
{
    AmbienteProva amb;
    const QByteArray x = fatturaValida().replace("<PrezzoUnitario>100.00</PrezzoUnitario>",
                                                 "<PrezzoUnitario>999999999999.9997</PrezzoUnitario>");
    const auto e = amb.carica(amb.scrivi(QStringLiteral("prezzo.xml"), x));
    if (testkit::SuPostgres()) {
        EXPECT_TRUE(e.risultato) << e.messaggio.toStdString();
        return;
    }
    EXPECT_FALSE(e.risultato);
    EXPECT_TRUE(e.messaggio.contains(
        QStringLiteral("Errore(3349): Questo database non può conservare esattamente l'importo 999.999.999.999,9997 "
                       "dell'elemento PrezzoUnitario (colonna PrezzoUnitario della tabella FatXmlDett): da 549.755.813.888 "
                       "in su conserva gli importi con al più 15 cifre, decimali compresi.")))
        << e.messaggio.toStdString();
    EXPECT_EQ(amb.righeTotali(), 0);
}

// A file the user may not read: refused with its reason (as root every file is readable).
TEST(FileIlleggibile, RifiutatoSenzaRighe)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root legge ogni file";
    AmbienteProva amb;
    const QString file = amb.scrivi(QStringLiteral("chiuso.xml"), fatturaValida());
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
    const auto e = amb.carica(file);
    EXPECT_FALSE(e.risultato);
    EXPECT_TRUE(e.messaggio.startsWith(QStringLiteral("\r\nFile: ") + file + QLatin1Char(' '))) << e.messaggio.toStdString();
    EXPECT_EQ(amb.righeTotali(), 0);
}

} // namespace
