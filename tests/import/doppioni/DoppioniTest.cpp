/*
 * Loads the same invoice repeatedly under different file names and hub ids, and checks whether a
 * repeat is refused with a message line or replaces the earlier document under its key. The
 * table-driven test makes the earlier loads, adds rows by hand, takes counts and then loads once
 * more; that order matters, because the counts are what the outcome is compared with. The other
 * tests cover loads without a hub id, a check that itself fails, a deletion that fails halfway,
 * and the deletion function called directly.
 */
#include "import/supporto/AmbienteProva.h"

#include "import/DoppioniXml.h"

#include <gtest/gtest.h>

using provaimport::AmbienteProva;
using provaimport::Opzioni;

namespace {

// Message lines begin with the line break, so even a single line is expected with it in front.
const QString CrLf = QStringLiteral("\r\n");

struct Caricato {
    const char* nome;
    // Empty for a load without a hub id.
    const char* idHub;
};

// Earlier loads, then one more load; what the duplicate check answers and what the load does.
struct CasoDoppione {
    // Also the suffix of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* descrizione;
    // Loaded in this order into an empty company: the first gets number 1, the key that the test's
    // SQL statements name.
    std::vector<Caricato> prima;
    bool contabilizzato;  // the earlier document of a.xml is posted
    const char* nome;
    const char* idHub;
    bool sovrascrivi;
    const char* riga;  // the message line; empty: replaced under the earlier key
};

// GoogleTest finds this by argument lookup and prints the short label of a failed case instead of
// the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const CasoDoppione& c)
{
    return os << c.descrizione;
}

// GoogleTest builds a new fixture for each case, so every case starts with its own environment and
// the numbering restarts from 1.
class Doppioni : public ::testing::TestWithParam<CasoDoppione> {
protected:
    AmbienteProva amb;

    // Returns void because ASSERT_TRUE can only be used in such a function. sovrascrivi keeps its
    // default here; only the final load sets it from the case.
    void carica(const Caricato& c)
    {
        Opzioni o;
        o.idHub = QString::fromLatin1(c.idHub);
        const auto e = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QString::fromLatin1(c.nome)), o);
        ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
    }
};

TEST_P(Doppioni, RigaDelCodiceOSostituzione)
{
    const CasoDoppione c = GetParam();
    for (const Caricato& p : c.prima)
        carica(p);
    // What the loads themselves wrote; a replacement must end with exactly as many rows.
    const long righeCaricate = amb.righeTotali();
    // Rows of the other four tables for the first document beyond those its load wrote, and its
    // own line marked, which only a replacement removes.
    amb.esegui(QStringLiteral("UPDATE FatXmlDett SET Descrizione = 'vecchia' WHERE XmlAnno = 2024 AND XmlNumRif = 1"));
    // Row 2 sits beside the row 1 that the load wrote. With the update above, the first document
    // now has two lines marked 'vecchia'.
    amb.esegui(QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet, Descrizione) VALUES (2024, 1, 2, 'vecchia')"));
    amb.esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet) VALUES (2024, 1, 2)"));
    amb.esegui(QStringLiteral("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond) VALUES (2024, 1, 2, 2)"));
    amb.esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle) "
                              "VALUES (2024, 1, 'DatiDDT', 0, 1)"));
    if (c.contabilizzato)
        amb.esegui(QStringLiteral("UPDATE FatXmlTest SET Contabilizzato = 'S' WHERE XmlNumRif = 1"));
    // Taken after the rows added by hand, so a refused load must leave those in place too.
    // righeCaricate was taken before them, because a replacement must remove them.
    const long testatePrima = amb.conta(QStringLiteral("FatXmlTest"));
    const QStringList dettagli{QStringLiteral("FatXmlDett"), QStringLiteral("FatXmlIva"), QStringLiteral("FatXmlPag"),
                               QStringLiteral("FatXmlDatiGen")};
    QList<long> dettagliPrima;
    for (const QString& t : dettagli)
        dettagliPrima << amb.conta(t);

    Opzioni o;
    o.idHub = QString::fromLatin1(c.idHub);
    o.sovrascrivi = c.sovrascrivi;
    const QString file = amb.copia(QStringLiteral("fattura_semplice.xml"), QString::fromLatin1(c.nome));
    const auto e = amb.carica(file, o);

    // A refusal is not a failed load: the result is true in both outcomes and only the message
    // tells them apart. The header count is also the same, since a refusal adds none and a
    // replacement puts one in the place of another.
    EXPECT_TRUE(e.risultato) << e.messaggio.toStdString();
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), testatePrima);
    if (*c.riga) {
        EXPECT_EQ(e.messaggio, CrLf + QString::fromUtf8(c.riga));
        // No number was assigned to the refused document.
        EXPECT_EQ(e.numRif, -1);
        for (int i = 0; i < dettagli.size(); ++i)
            EXPECT_EQ(amb.conta(dettagli[i]), dettagliPrima[i]) << dettagli[i].toStdString();
        EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDett"), QStringLiteral("Descrizione = 'vecchia'")), 2);
    } else {
        EXPECT_TRUE(e.messaggio.isEmpty()) << e.messaggio.toStdString();
        // The replacement keeps the earlier key instead of taking the next number.
        EXPECT_EQ(e.numRif, 1);
        // The stored name is that of the new load: in S_maiuscole "a.xml" is matched without
        // regard to case and the row then holds "A.XML".
        EXPECT_EQ(amb.valore(QStringLiteral("Select NomeFile as v from FatXmlTest Where XmlNumRif = 1")).toString(),
                  QString::fromLatin1(c.nome));
        // Every earlier row of the key is gone and the document is there again as its load writes it.
        EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDett"), QStringLiteral("Descrizione = 'vecchia'")), 0);
        EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDatiGen"), QStringLiteral("XMLIdent = 'DatiDDT'")), 0);
        EXPECT_EQ(amb.righeTotali(), righeCaricate);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codici, Doppioni,
    ::testing::Values(
        CasoDoppione{"D", {{"a.xml", ""}}, false, "a.xml", "", false, "File a.xml già caricato"},
        CasoDoppione{"S", {{"a.xml", ""}}, false, "a.xml", "", true, ""},
        CasoDoppione{"S_stessoHub", {{"a.xml", "H1"}}, false, "a.xml", "H1", true, ""},
        CasoDoppione{"S_maiuscole", {{"a.xml", ""}}, false, "A.XML", "", true, ""},
        CasoDoppione{"H", {{"a.xml", "H1"}}, false, "a.xml", "H2", true, "File a.xml già caricato con Id Hub diverso"},
        CasoDoppione{"H_daDisco", {{"a.xml", "H1"}}, false, "a.xml", "", true,
                     "File a.xml già caricato con Id Hub diverso"},
        CasoDoppione{"F", {{"a.xml", "H1"}}, false, "b.xml", "H1", true, "Id Hub H1 già caricato con file diverso"},
        CasoDoppione{"M", {{"a.xml", "H1"}, {"b.xml", "H2"}}, false, "a.xml", "H2", true,
                     "File a.xml e Id Hub H2 già caricati in file diversi"},
        CasoDoppione{"C", {{"a.xml", ""}}, true, "a.xml", "", true, "File a.xml già contabilizzato"}),
    [](const ::testing::TestParamInfo<CasoDoppione>& info) { return std::string(info.param.descrizione); });

// All three loads have an empty hub id. If empty ids counted as equal, b.xml would be refused as
// already loaded under another file.
TEST(DoppioniSenzaHub, FileDiversiSenzaIdHubNonSiScontrano)
{
    AmbienteProva amb;
    for (const char* nome : {"a.xml", "b.xml", "c.xml"}) {
        const auto e = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), QString::fromLatin1(nome)));
        EXPECT_TRUE(e.risultato && e.messaggio.isEmpty()) << e.messaggio.toStdString();
    }
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 3);
}

TEST(DoppioniVerifica, ErroreDellaVerificaDiventaCodiceE)
{
    AmbienteProva amb;
    AmbienteImport guasto;
    guasto.connessione = &amb.connessione;
    // A company id that does not exist makes the check's own query fail. The error comes back as
    // code E with its text and number in testo, not as an exception.
    guasto.idDb = QStringLiteral("id-inesistente");
    ContestoCaricamento ctx(guasto);
    QString testo;
    EXPECT_EQ(DoppioniXml::VerificaFileCaricato(ctx, QStringLiteral("a.xml"), QString(), true, testo), QStringLiteral("E"));
    EXPECT_TRUE(testo.startsWith(CrLf + QStringLiteral("Errore "))) << testo.toStdString();
    EXPECT_TRUE(testo.endsWith(QStringLiteral(" - (3420)"))) << testo.toStdString();
    // The line for E ends with a colon and carries no error text: RigaDoppione is given only the
    // code, the file name and the hub id.
    EXPECT_EQ(DoppioniXml::RigaDoppione(QStringLiteral("E"), QStringLiteral("a.xml"), QString()),
              QStringLiteral("File a.xml errore nella verifica di univocità: "));
}

TEST(DoppioniSostituzione, CancellazioneFallitaAnnullaTutto)
{
    AmbienteProva amb;
    const QString file = amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml"));
    ASSERT_TRUE(amb.carica(file).risultato);
    // The load wrote one line, one VAT row and one instalment; an other-data row is added.
    amb.esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle) "
                              "VALUES (2024, 1, 'DatiDDT', 0, 1)"));
    // The trigger blocks deletions from one detail table only, so the replacement fails after it
    // has begun.
    amb.trigger(QStringLiteral("prova_no_cancella"), QStringLiteral("DELETE"), QStringLiteral("FatXmlDett"), {}, {},
                QStringLiteral("righe protette dalla prova"));
    Opzioni o;
    o.sovrascrivi = true;
    const auto e = amb.carica(file, o);
    // Unlike a refused duplicate, a failed deletion makes the load itself fail. The message holds
    // a general line, while the trigger's own text appears among the errors shown.
    EXPECT_FALSE(e.risultato);
    EXPECT_EQ(e.messaggio, CrLf + QStringLiteral("File a.xml errore nella cancellazione dati esistenti"));
    ASSERT_EQ(amb.erroriMostrati.size(), 1);
    EXPECT_TRUE(amb.erroriMostrati.first().contains(QStringLiteral("righe protette dalla prova")));
    // The deletions made before the failing one come back with the roll-back.
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDatiGen")), 1);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlPag")), 1);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlDett")), 1);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlIva")), 1);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 1);
}

// The three keys share a year or a number with the one deleted, 2024/1. A condition on the year
// alone would also remove 2024/2, and one on the number alone 2023/1.
TEST(DoppioniCancellazione, SoloLeRigheDellaChiaveInTutteLeCinqueTabelle)
{
    AmbienteProva amb;
    const QList<QPair<int, int>> chiavi{{2024, 1}, {2024, 2}, {2023, 1}};
    for (const auto& [anno, num] : chiavi) {
        const QString k = QString::number(anno) + QStringLiteral(", ") + QString::number(num);
        amb.esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (") + k
                   + QStringLiteral(", 'f") + QString::number(anno) + QString::number(num) + QStringLiteral(".xml')"));
        for (int riga : {1, 2}) {
            const QString kr = k + QStringLiteral(", ") + QString::number(riga);
            amb.esegui(QStringLiteral("INSERT INTO FatXmlDett (XmlAnno, XmlNumRif, XmlRigDet) VALUES (") + kr + QStringLiteral(")"));
            amb.esegui(QStringLiteral("INSERT INTO FatXmlIva (XmlAnno, XmlNumRif, XmlRigDet) VALUES (") + kr + QStringLiteral(")"));
            amb.esegui(QStringLiteral("INSERT INTO FatXmlPag (XmlAnno, XmlNumRif, XmlRigDet, NumCond) VALUES (") + kr
                       + QStringLiteral(", 1)"));
            // These two rows share XmlRigDet 0 and differ in XmlNumEle, where the other tables
            // differ in XmlRigDet.
            amb.esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle) VALUES (")
                       + k + QStringLiteral(", 'DatiDDT', 0, ") + QString::number(riga) + QStringLiteral(")"));
        }
    }
    const QStringList dettagli{QStringLiteral("FatXmlDett"), QStringLiteral("FatXmlIva"), QStringLiteral("FatXmlPag"),
                               QStringLiteral("FatXmlDatiGen")};

    // With false as the last argument the four detail tables are emptied for the key and the
    // header row stays.
    EXPECT_TRUE(DoppioniXml::CancellaFatturaXml(amb.contesto, 2024, 1, false));
    for (const QString& t : dettagli) {
        EXPECT_EQ(amb.conta(t, QStringLiteral("XmlAnno = 2024 And XmlNumRif = 1")), 0) << t.toStdString();
        // Three keys with two rows each make six; removing one key leaves four.
        EXPECT_EQ(amb.conta(t), 4) << t.toStdString();
    }
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 3);

    // With true the header goes too. The detail rows are already gone by now, so finding nothing
    // to delete there is not an error.
    EXPECT_TRUE(DoppioniXml::CancellaFatturaXml(amb.contesto, 2024, 1, true));
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 2);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest"), QStringLiteral("XmlAnno = 2023 And XmlNumRif = 1")), 1);
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest"), QStringLiteral("XmlAnno = 2024 And XmlNumRif = 2")), 1);
    EXPECT_TRUE(amb.erroriMostrati.isEmpty());
}

} // namespace
