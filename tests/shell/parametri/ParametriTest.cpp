/*
 * Checks how settings are read and written, through the menu client and through a main and a
 * second INI file, and how the debit and credit letter is swapped. Before each test the fixture
 * writes both files anew in a temporary folder and points the global paths and the global client
 * at them, which is how the code under test finds them. The tests of writing read the files back
 * with PrivateProfile or compare their bytes. A test that clears one of these globals checks the
 * behaviour without it.
 */
#include "shell/Parametri.h"

#include "platform/forms/runtime/Costanti.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/vb/ErroreVb.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>

using ini::PrivateProfile;

namespace {

// What a personal parameter lookup yields when the key is absent. It contains a letter, so its
// upper-case form is a different string, which the test of the marker in another case relies on.
const QString kMarcatore = QStringLiteral("§ç~$!^");

class ParametriTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ggMenuClient = &menu;
        gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
        gsFileIniDBase = cartella.file(QStringLiteral("comune.ini"));
        // The keys are spread so that each lookup path has its own case: DriveDb is in the main
        // file only, DirCarica in the second only, DirFe in both with different values, and DirPdf
        // is present but empty in the main file.
        scrivi(gsFileIni,
               "[Base]\r\n"
               "DriveDb=/srv/zubarno\r\n"
               "DirFe=fe-terminale\r\n"
               "DirPdf=\r\n"
               "[Configurazioni]\r\n"
               "FormatData=dd/mm/yyyy\r\n");
        scrivi(gsFileIniDBase,
               "[Base]\r\n"
               "DirFe=fe-comune\r\n"
               "DirPdf=pdf-comune\r\n"
               "DirCarica=carica-comune\r\n"
               "[Opzioni Stampa]\r\n"
               "StaVid=-1\r\n"
               "Ignota=1\r\n");
    }
    void TearDown() override
    {
        // The globals outlive the fixture; a pointer or path left in them would reach the tests
        // that run later.
        ggMenuClient = nullptr;
        gsFileIni.clear();
        gsFileIniDBase.clear();
    }

    static void scrivi(const QString& percorso, const QByteArray& dati)
    {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The QFile closes when it leaves scope and so flushes the data before the code under test
        // opens the file.
        f.write(dati);
    }
    static QByteArray contenuto(const QString& percorso)
    {
        QFile f(percorso);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Number of single lookups the fake client has recorded since its calls were last emptied.
    int letture() const { return int(menu.Chiamate(QStringLiteral("LeggiValoreParametro")).size()); }

    testkit::CartellaTemp cartella;
    menu::MenuClientFinto menu;
};

} // namespace

TEST_F(ParametriTest, ParametriDelMenu)
{
    menu.ImpostaParametro("Ditta.PartIva", QStringLiteral("01234567890"));
    // The name is matched without regard to case, and a missing parameter reads as an empty
    // string, not as an error.
    EXPECT_EQ(Parametri::LeggiParametro("ditta.partiva").toString(), QStringLiteral("01234567890"));
    EXPECT_EQ(Parametri::LeggiParametro("Fat.Manca").toString(), QString());

    Parametri::ScriviParametro("FEAppo", QStringLiteral("risposta"));
    EXPECT_EQ(menu.Parametri().leggi("FEAppo").toString(), QStringLiteral("risposta"));

    // With no client the read raises 91, VB's error for an object that is not set.
    ggMenuClient = nullptr;
    try {
        Parametri::LeggiParametro("Ditta.PartIva");
        FAIL();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 91);
    }
}

TEST_F(ParametriTest, ParametriPersonaliConAlternativaEPredefinito)
{
    menu.ImpostaParametroPersonale("Plimor", "Presente", QStringLiteral("S"));
    menu.ImpostaParametroPersonale("Tutti", "Alternativa", QStringLiteral("alt"));
    menu.ImpostaParametroPersonale("Tutti", "Marcato", kMarcatore.toUpper());  // the marker in any case

    // Receives the raw answer of the lookup, which can differ from the returned value: when the
    // default is returned, this holds the marker.
    vb::Variant letto;
    EXPECT_EQ(Parametri::LeggiParPers("Plimor", "Presente", QStringLiteral("N"), &letto).toString(), QStringLiteral("S"));
    EXPECT_EQ(letto.toString(), QStringLiteral("S"));

    // Absent under its own key, present under the alternative one.
    EXPECT_EQ(Parametri::LeggiParPers("Plimor", "Manca", QStringLiteral("pred"), &letto, QStringLiteral("Tutti"),
                                      QStringLiteral("Alternativa"))
                  .toString(),
              QStringLiteral("alt"));
    EXPECT_EQ(letto.toString(), QStringLiteral("alt"));

    // Absent under both: the default; the raw answer is the marker.
    EXPECT_EQ(Parametri::LeggiParPers("Plimor", "Manca", QStringLiteral("pred"), &letto, QStringLiteral("Tutti"),
                                      QStringLiteral("Manca2"))
                  .toString(),
              QStringLiteral("pred"));
    EXPECT_EQ(letto.toString(), kMarcatore);

    // Absent with no default: the marker itself.
    EXPECT_EQ(Parametri::LeggiParPers("Plimor", "Manca").toString(), kMarcatore);
    // The marker in another case is still the marker.
    EXPECT_EQ(Parametri::LeggiParPers("Tutti", "Marcato", QStringLiteral("pred")).toString(), QStringLiteral("pred"));

    // Only one of the alternative section and key: no second lookup.
    menu.SvuotaChiamate();
    EXPECT_EQ(Parametri::LeggiParPers("Plimor", "Manca", QStringLiteral("pred"), nullptr, QStringLiteral("Tutti"))
                  .toString(),
              QStringLiteral("pred"));
    // One lookup shows that an alternative section without its key is ignored. A full pair would
    // cause a second lookup here, since the first one fails.
    EXPECT_EQ(letture(), 1);
    const auto chiamate = menu.Chiamate(QStringLiteral("LeggiValoreParametro"));
    ASSERT_EQ(chiamate.size(), 1);
    // The name asked of the menu is built from "Personal.", the section, ".§" and the key.
    EXPECT_EQ(chiamate[0].argomenti.value(0).toString(), QStringLiteral("Personal.Plimor.§Manca"));
}

TEST_F(ParametriTest, LeggiIniPrincipalePoiSecondoPoiPredefinito)
{
    // LeggiIni returns the length of the value as text and puts the value in its last argument:
    // "carica-comune" gives "13". An empty value in the main file does not stop the search, so
    // DirPdf comes from the second.
    struct Caso {
        const char* sezione;
        const char* chiave;
        const char* predefinito;
        const char* valore;
        const char* lunghezza;
    } casi[] = {
        {"Base", "DriveDb", "", "/srv/zubarno", "12"},        // main only
        {"Base", "DirCarica", "", "carica-comune", "13"},     // second only
        {"base", "DIRFE", "", "fe-terminale", "12"},          // both: the main INI wins; case-blind
        {"Base", "DirPdf", "", "pdf-comune", "10"},           // empty in the main INI: the second
        {"Base", "DirImmagini", "img", "img", "3"},           // nowhere: the default
        {"Base", "DirImmagini", "", "", "0"},
        {"Configurazioni", "FormatData", "x", "dd/mm/yyyy", "10"},
    };
    for (const Caso& c : casi) {
        // Filled beforehand to show that the output is overwritten, even when the result is empty,
        // as with DirImmagini and no default.
        QString valore = QStringLiteral("resto");
        EXPECT_EQ(Parametri::LeggiIni(c.sezione, c.chiave, c.predefinito, valore), QString::fromUtf8(c.lunghezza))
            << c.chiave;
        EXPECT_EQ(valore, QString::fromUtf8(c.valore)) << c.chiave;
    }

    // DirCarica is in the second file only, so without that path the search ends at the empty
    // default with length "0".
    gsFileIniDBase.clear();  // no second INI
    QString valore;
    EXPECT_EQ(Parametri::LeggiIni("Base", "DirCarica", "", valore), QStringLiteral("0"));
    EXPECT_EQ(valore, QString());
}

// The arguments after the value are: show messages, create a missing key, level, delete the
// section, delete the key and an optional file. The two delete flags are passed as -1 when on.
TEST_F(ParametriTest, ScriviIniSceglieIlFileGiusto)
{
    // A key held only by the second INI is updated there, whatever the level.
    EXPECT_TRUE(Parametri::ScriviIni("Base", "DirCarica", "nuova", false, true, 1, 0, 0));
    EXPECT_EQ(PrivateProfile::GetString("Base", "DirCarica", "", gsFileIniDBase), QStringLiteral("nuova"));
    // The default "-" proves the key absent; with an empty default, an absent key and an empty one
    // would look the same.
    EXPECT_EQ(PrivateProfile::GetString("Base", "DirCarica", "-", gsFileIni), QStringLiteral("-"));

    // A key held by both: the main INI.
    EXPECT_TRUE(Parametri::ScriviIni("Base", "DirFe", "fe2", false, true, 2, 0, 0));
    EXPECT_EQ(PrivateProfile::GetString("Base", "DirFe", "", gsFileIni), QStringLiteral("fe2"));
    // The copy in the second file keeps its old value, even though level 2 was asked for.
    EXPECT_EQ(PrivateProfile::GetString("Base", "DirFe", "", gsFileIniDBase), QStringLiteral("fe-comune"));

    // New keys: level 1 the main INI, level 2 the second INI.
    EXPECT_TRUE(Parametri::ScriviIni("Configurazioni", "FELisPasLarg", "9000", false, true, 1, 0, 0));
    EXPECT_EQ(PrivateProfile::GetString("Configurazioni", "FELisPasLarg", "", gsFileIni), QStringLiteral("9000"));
    EXPECT_TRUE(Parametri::ScriviIni("Configurazioni", "FELisAttLarg", "8000", false, true, 2, 0, 0));
    EXPECT_EQ(PrivateProfile::GetString("Configurazioni", "FELisAttLarg", "", gsFileIniDBase), QStringLiteral("8000"));
    EXPECT_EQ(PrivateProfile::GetString("Configurazioni", "FELisAttLarg", "-", gsFileIni), QStringLiteral("-"));

    // A key present but empty in the main INI counts as absent: the level decides.
    EXPECT_TRUE(Parametri::ScriviIni("Base", "DirPdf", "pdf2", false, true, 1, 0, 0));
    // The write goes to the second file although the level is 1, because that file holds a
    // non-empty DirPdf. This is the same case as DirCarica above: the level matters only when
    // neither file has a value.
    EXPECT_EQ(PrivateProfile::GetString("Base", "DirPdf", "", gsFileIniDBase), QStringLiteral("pdf2"));

    // An explicit file.
    const QString altro = cartella.file(QStringLiteral("stampe.ini"));
    // The second INI also has a StaVid, but naming a file sends the value there. That file does
    // not exist yet, so the write creates it.
    EXPECT_TRUE(Parametri::ScriviIni("Opzioni Stampa", "StaVid", "0", false, true, 1, 0, 0, altro));
    EXPECT_EQ(PrivateProfile::GetString("Opzioni Stampa", "StaVid", "", altro), QStringLiteral("0"));
}

TEST_F(ParametriTest, ScriviIniSenzaCreareNonScriveNiente)
{
    // Whole files are compared, so even a rewrite that kept the values but changed the layout
    // would be noticed.
    const QByteArray principale = contenuto(gsFileIni);
    const QByteArray secondo = contenuto(gsFileIniDBase);
    EXPECT_FALSE(Parametri::ScriviIni("Base", "Nuova", "x", false, false, 2, 0, 0));
    // Asking to delete the section does not help when the key is missing: the call still fails and
    // [Base] stays.
    EXPECT_FALSE(Parametri::ScriviIni("Base", "Nuova", "x", false, false, 1, -1, 0));
    EXPECT_EQ(contenuto(gsFileIni), principale);
    EXPECT_EQ(contenuto(gsFileIniDBase), secondo);
    // A key that exists is written even without creating.
    EXPECT_TRUE(Parametri::ScriviIni("Base", "DriveDb", "/srv/altro", false, false, 1, 0, 0));
    EXPECT_EQ(PrivateProfile::GetString("Base", "DriveDb", "", gsFileIni), QStringLiteral("/srv/altro"));
}

TEST_F(ParametriTest, ScriviIniCancellaChiaveOSezione)
{
    // The level is 1, yet the key is removed from the second file, where it is found.
    EXPECT_TRUE(Parametri::ScriviIni("Base", "DirCarica", "", false, true, 1, 0, -1));
    // Starts as true, so the false checked below must come from the read. The flag also tells a
    // removed key from one left empty.
    bool trovata = true;
    PrivateProfile::GetString("Base", "DirCarica", "", gsFileIniDBase, &trovata);
    EXPECT_FALSE(trovata);
    EXPECT_EQ(PrivateProfile::GetString("Base", "DirFe", "", gsFileIniDBase), QStringLiteral("fe-comune"));

    // The whole section goes, keys the program does not know included; the section-delete flag
    // wins over the key-delete flag.
    EXPECT_TRUE(Parametri::ScriviIni("Opzioni Stampa", "StaVid", "", false, true, 1, -1, -1));
    EXPECT_FALSE(PrivateProfile::GetSectionNames(gsFileIniDBase).contains(QStringLiteral("Opzioni Stampa")));
    EXPECT_TRUE(PrivateProfile::GetSectionNames(gsFileIniDBase).contains(QStringLiteral("Base")));
}

TEST_F(ParametriTest, ScriviIniMostraIFallimentiSeRichiesto)
{
    // The part shared by both messages. The words added at the end name the step that failed: the
    // search, when the key is missing and may not be created, or the update, when the file cannot
    // be written.
    const QString testo = QStringLiteral("Aggiornamento del valore : x\r\nnella sezione : Base\r\n"
                                         "parametro : Nuova\r\nNON RIUSCITO.\r\n");
    testkit::RisposteModali risposte;
    // One reply is queued for each of the two boxes expected. All three calls below fail, but the
    // third has messages turned off.
    risposte.msgBox(forms::vbOK);
    risposte.msgBox(forms::vbOK);
    EXPECT_FALSE(Parametri::ScriviIni("Base", "Nuova", "x", true, false, 1, 0, 0));
    // A file that cannot be written (its folder does not exist).
    const QString impossibile = cartella.file(QStringLiteral("manca/stampe.ini"));
    EXPECT_FALSE(Parametri::ScriviIni("Base", "Nuova", "x", true, true, 1, 0, 0, impossibile));
    // Without messages nothing is shown.
    EXPECT_FALSE(Parametri::ScriviIni("Base", "Nuova", "x", false, true, 1, 0, 0, impossibile));
    EXPECT_EQ(risposte.testi(), (QStringList{testo + QStringLiteral("durante la ricerca"),
                                             testo + QStringLiteral("durante l' aggiornamento(1)")}));
    // No reply is left over, so both boxes were really shown.
    EXPECT_EQ(risposte.inAttesa(), 0);
}

TEST(InvertiDA, DareEAvere)
{
    // Only "D", in either case, becomes "A"; everything else tried here gives "D", including empty
    // and unknown text. The whole string is compared and not its first letter, so "DA" gives "D".
    struct Caso {
        const char* segno;
        const char* atteso;
    } casi[] = {{"D", "A"}, {"d", "A"}, {"A", "D"}, {"", "D"}, {"X", "D"}, {"DA", "D"}};
    for (const Caso& c : casi)
        EXPECT_EQ(Parametri::InvertiDA(c.segno).toString(), QString::fromUtf8(c.atteso)) << c.segno;
}
