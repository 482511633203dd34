/*
 * Checks how a lookup list is prepared and opened. TipoContoAiuto derives the account type from an
 * option, the typed code and the key, and PreparaAiuto opens the list with columns, colours and
 * pictures taken from the caller and the user's personal options. The list is modal, so the tests
 * queue an action that inspects it while it is open and then leaves with Escape. Checks after the
 * call show which settings hold only during the lookup.
 */
#include "AziendaAiuto.h"

#include "platform/forms/runtime/Applicazione.h"

#include <algorithm>

using namespace RicercheAiuto;

TEST(RicercheAiuto, TipoContoAiutoDecisionTable)
{
    // A plain digit such as "2" is returned whatever the code and key. With "-3", F2 (113) gives
    // 3, while F3 (114) looks at the first letter typed: f001 gives 2, C gives 3 and 4001 gives 0.
    // With "g0" and F3 the digits of 4001 give 1 instead. An empty option gives empty text on F2,
    // but on F3 it still follows the letter, so "g" gives 1.
    const struct { const char* opzione; const char* codice; int tasto; const char* atteso; } casi[] = {
        {"2", "", 113, "2"}, {"2", "c1", 114, "2"}, {"0", "f", 115, "0"},
        {"-4", "", 113, "0"}, {"-3", "", 113, "3"}, {"-3", "f001", 114, "2"}, {"-3", "C", 114, "3"},
        {"-3", "4001", 114, "0"},
        {"g0", "", 113, "0"}, {"g0", "4001", 114, "1"}, {"g0", "c12", 114, "3"}, {"G0", "F12", 114, "2"},
        {"c3", "", 113, "3"}, {"c3", "x", 114, "3"},
        {"x1", "", 113, "0"}, {"x1", "f", 114, "2"}, {"x1", "1", 114, "0"}, {"xg1", "", 114, "1"},
        {"", "", 113, ""}, {"", "g", 114, "1"}, {"", "", 114, "0"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(TipoContoAiuto(QLatin1String(c.opzione), QLatin1String(c.codice), c.tasto), QLatin1String(c.atteso))
            << c.opzione << " " << c.codice << " " << c.tasto;
}

namespace {

class Prepara : public AziendaAiuto {
protected:
    vb::Variant prepara(const char* tipo, int tasto, help::OpzioneAiuto opzione = {}, const QString& colonne = {})
    {
        return PreparaAiuto(QLatin1String(tipo), *modulo->txt, *modulo->lab, tasto, opzione, scelto, colonne, 0, QString());
    }
    // The further columns of the open list, by table name.
    static QStringList colonneElenco(const help::FinestraRicerca& f)
    {
        QStringList c;
        // Columns 0 and 1, the code and the description, are skipped because every list has them.
        for (int i = 2; i < f.Modello().columnCount(); ++i)
            c.append(f.Modello().ColonnaTabella(i));
        return c;
    }
    int scelto = 0;
};

} // namespace

TEST_F(Prepara, OnlyLookupKeysOpenTheList)
{
    // 112 and 124 lie just outside the range F2 to F12 (113 to 123). Such keys return Empty, which
    // differs from the 0 of a list that opened and was left without a choice.
    for (int tasto : {112, 124, 0, 13}) {
        testkit::RisposteModali nessuna;
        EXPECT_TRUE(prepara("Iva", tasto).IsEmpty()) << tasto;
    }
    // Both ends of the key range open the list, and so do the negative values -1 and -4.
    for (int tasto : {-1, -4, 113, 123}) {
        testkit::RisposteModali risposte;
        allaRicerca(risposte, esci);
        EXPECT_EQ(prepara("Iva", tasto).toInt(), 0) << tasto;
        EXPECT_EQ(risposte.inAttesa(), 0) << tasto;
    }
}

TEST_F(Prepara, ColumnsComeFromTheCallerThenTheUsersList)
{
    // The digit ties a list to one account type: option "2" finds ContoCampi2, and its columns
    // follow the caller's PartIva. Option "3" has no list of its own and falls back to ContoCampi,
    // which gives Pr.
    personale("Help", "ContoCampi2", ",CodFisc,Comune");
    personale("Help", "ContoCampi", ",Pr");
    personale("Help", "IvaCampi", ",No,Aliquota");
    struct Caso {
        const char* tipo;
        const char* opzione;
        const char* iniziali;
        QStringList attese;
    } casi[] = {
        {"Conto", "2", "PianoConti.PartIva", {"PartIva", "CodFisc", "Comune"}},
        // No list for customers: the kind's own list.
        {"Conto", "3", "", {"Pr"}},
        // ",No," at the start: the caller's columns alone (the defaults when there are none).
        {"Iva", nullptr, ",FENatura", {"FENatura"}},
    };
    for (const Caso& c : casi) {
        testkit::RisposteModali risposte;
        QStringList viste;
        // The columns are copied out while the window is open and compared after the call, where a
        // failure can name the case.
        allaRicerca(risposte, [&viste](help::FinestraRicerca& f) {
            viste = colonneElenco(f);
            esci(f);
        });
        prepara(c.tipo, 113, c.opzione ? help::OpzioneAiuto(QLatin1String(c.opzione)) : help::OpzioneAiuto(),
                QLatin1String(c.iniziali));
        EXPECT_EQ(viste, c.attese) << c.tipo << " " << (c.opzione ? c.opzione : "");
    }
}

TEST_F(Prepara, OptionsAndColoursHoldOnlyForTheLookup)
{
    personale("Tutti", "CFHelpRic11", "S");
    // The lower-case "s" checks that letter case does not matter: ForzaPassThrough must still be
    // on inside the list.
    personale("Help", "ContoSQLPass", "s");
    // A value unlike the focus colour, so the check after the lookup can tell that olColBackOk
    // holds the caller's colour again.
    aiuto.OggettoOpzioni().setOlColBackOk(0x123456);
    // MostraImg starts at 12 to show that an account lookup turns it off. Unlike the colour, it is
    // not put back afterwards.
    aiuto.ImpostaProprieta(QStringLiteral("MostraImg"), 12, true);
    testkit::RisposteModali risposte;
    allaRicerca(risposte, [this](help::FinestraRicerca& f) {
        EXPECT_EQ(f.txtCerca->BackColor(), 0x80FFFF);
        EXPECT_EQ(aiuto.OggettoOpzioni().ovLeggiPar(QStringLiteral("CFHelpRic11")).toString(), "S");
        EXPECT_EQ(aiuto.OggettoOpzioni().ovLeggiPar(QStringLiteral("CFHelpRic12")).toString(), "");
        EXPECT_TRUE(aiuto.OggettoRicerca().ogParsel().ovLeggiPar(QStringLiteral("ForzaPassThrough")).toBool());
        EXPECT_FALSE(aiuto.LeggiProprieta(QStringLiteral("MostraImg")).toBool());
        esci(f);
    });
    prepara("Conto", 114, help::OpzioneAiuto(QStringLiteral("g0")));
    EXPECT_EQ(aiuto.OggettoOpzioni().olColBackOk(), 0x123456);
    EXPECT_FALSE(aiuto.LeggiProprieta(QStringLiteral("MostraImg")).toBool());
    EXPECT_FALSE(aiuto.OggettoRicerca().ovLeggiPar(QStringLiteral("MostraImg")).toBool());
}

TEST_F(Prepara, ArticlePicturesOnlyWhenTheUserAsks)
{
    {
        testkit::RisposteModali risposte;
        allaRicerca(risposte, [this](help::FinestraRicerca& f) {
            EXPECT_FALSE(aiuto.LeggiProprieta(QStringLiteral("MostraImg")).toBool());
            EXPECT_TRUE(aiuto.LeggiProprieta(QStringLiteral("DoveMostraImg")).IsEmpty());
            esci(f);
        });
        prepara("Articolo", 113);
    }

    // The pictures' options are read once per run: a new run (fresh settings) with "S".
    RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni();
    // The fresh settings no longer hold the help object, so it must be set again before the next
    // lookup.
    RicercheAiuto::ImpostazioniCorrenti().ggZubAiuto = &aiuto;
    personale("Articoli", "Immagini", "S");
    personale("Articoli", "ImgDove", "S");
    // Far wider than half the screen on purpose: the margin must be cut to that limit. With a
    // screen width of 20000 it would be 10000.
    personale("Articoli", "ImgSpazio", "99999");
    // The stored path names a different folder from the one holding the picture. The image is
    // found through its last part, vite.png, in the folder given by DirImgArt.
    esegui("UPDATE Articoli SET Immagine = 'C:\\immagini\\..\\vite.png' WHERE Articolo = 'A1'");
    QImage figura(40, 30, QImage::Format_RGB32);
    figura.fill(Qt::red);
    ASSERT_TRUE(figura.save(cartella.file(QStringLiteral("vite.png"))));
    // A relative folder is completed with the drive of the databases.
    const QString ini = cartella.file(QStringLiteral("zubarno.ini"));
    {
        // The inner block ends the life of the QFile, which writes out and closes the ini file
        // before the lookup reads it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Base]\r\nDirImgArt=%1\r\n").arg(cartella.percorso()).toUtf8());
    }
    gsFileIni = ini;
    testkit::RisposteModali risposte;
    allaRicerca(risposte, [this](help::FinestraRicerca& f) {
        EXPECT_TRUE(aiuto.LeggiProprieta(QStringLiteral("MostraImg")).toBool());
        EXPECT_EQ(aiuto.LeggiProprieta(QStringLiteral("DoveMostraImg")).toString(), "S");
        EXPECT_EQ(aiuto.LeggiProprieta(QStringLiteral("NomeColImg")).toString(), "Immagine");
        EXPECT_EQ(aiuto.LeggiProprieta(QStringLiteral("DirImgArt")).toString(), cartella.percorso());
        EXPECT_TRUE(aiuto.LeggiProprieta(QStringLiteral("ImgDimReali")).toBool());
        EXPECT_EQ(aiuto.OggettoRicerca().ogParsel().ovLeggiPar(QStringLiteral("MargSin")).toLong(),
                  std::min(99999, forms::Screen::Width() / 2));
        // The picture of the article on the current row.
        auto* immagine = f.finestra()->findChild<QLabel*>(QStringLiteral("imgArticolo"));
        // findChild returns null if no label has that name, so this check must come before the
        // pixmap is read.
        ASSERT_NE(immagine, nullptr);
        EXPECT_FALSE(immagine->pixmap().isNull());
        esci(f);
    });
    prepara("Articolo", 113);
    // Cleared because gsFileIni is global and would otherwise still point to this test's temporary
    // ini file in later tests.
    gsFileIni.clear();
    // Pictures are switched off again once the article lookup ends, so a later list of another
    // kind does not inherit them.
    EXPECT_FALSE(aiuto.LeggiProprieta(QStringLiteral("MostraImg")).toBool());
}
