/*
 * Checks what the invoice card does while it loads: the years it picks from the working date and
 * the accounting parameters, the read-only window, and a failure half way. The fake menu supplies
 * parameters and records the calls and messages it receives, so tests set parameters, errors and
 * the working date before apri(), then inspect the card or the menu. A failed load is seen as a
 * null card from apri().
 */
#include "ProvaScheda.h"

using namespace provascheda;

namespace {

// Two years are checked apart because they can differ: the default key of a new record and the
// year of the loaded list.
struct CasoAnno {
    const char* descrizione;
    vb::Date dataLavoro;
    const char* inizio;
    const char* apertoPrec;
    const char* annoChiave;  // the default of a new record's XmlAnno
    int annoLista;
};

class AnnoPredefinito : public ProvaScheda, public ::testing::WithParamInterface<CasoAnno> {};

TEST_P(AnnoPredefinito, DellaChiaveEDellaLista)
{
    // The current accounting year stays 2024 in each case; the cases vary the working date, the
    // start date and whether the previous year is open.
    const CasoAnno& c = GetParam();
    menu.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2024"));
    menu.ImpostaParametro(QStringLiteral("CoGe.DataInizCont"), QString::fromLatin1(c.inizio));
    menu.ImpostaParametro(QStringLiteral("CoGe.ApertoPrec"), QString::fromLatin1(c.apertoPrec));
    ImpostazioniAvvio::Programma().gtDataLavoro = c.dataLavoro;
    frmFEPassTest* f = apri();
    ASSERT_NE(f, nullptr) << c.descrizione;
    EXPECT_EQ(f->txt(20).Text(), QString::fromLatin1(c.annoChiave)) << c.descrizione;
    EXPECT_EQ(f->AnnoDelCaricamento(), c.annoLista) << c.descrizione;
}

// For 1 June 2023, before the start of 2024, the list year is 2023 either way, but the key is 2023
// only if the previous year is open and otherwise 2024. A 2025 date moves the list to 2025 and
// leaves the key at 2024. A start that is not a date gives list year 0.
INSTANTIATE_TEST_SUITE_P(
    Casi, AnnoPredefinito,
    ::testing::Values(CasoAnno{"nell'anno corrente", vb::Date(2024, 5, 10), "01/01/2024", "S", "2024", 2024},
                      CasoAnno{"nel precedente aperto", vb::Date(2023, 6, 1), "01/01/2024", "S", "2023", 2023},
                      CasoAnno{"nel precedente chiuso", vb::Date(2023, 6, 1), "01/01/2024", "N", "2024", 2023},
                      CasoAnno{"dopo l'anno corrente", vb::Date(2025, 2, 1), "01/01/2024", "S", "2024", 2025},
                      CasoAnno{"inizio non data", vb::Date(2024, 5, 10), "mai", "S", "2024", 0}));

class Caricamento : public ProvaScheda {};

TEST_F(Caricamento, FinestraPulsantiNascostiESolaLettura)
{
    fattura(2024, 1);
    frmFEPassTest* f = apri(QStringLiteral("/RO"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caption(), QStringLiteral("Gestione archivio trasferimento fatture elettroniche passive"));  // a company with no name
    f->PassaA();
    ASSERT_EQ(menu.Chiamate(QStringLiteral("AggiungiFinestra")).size(), 1);
    EXPECT_EQ(menu.Chiamate(QStringLiteral("AggiungiFinestra")).first().argomenti.first().toString(),
              QStringLiteral("Gestione fatture passive"));
    for (const char* k : {"Duplica", "Magaz", "Allegati"})
        EXPECT_FALSE(f->tolTirsel->Buttons(QString::fromLatin1(k)).Visible()) << k;
    EXPECT_EQ(f->ogTirsel()->oiAbilRW(), 0);
    MostraFattura(*f, 2024, 1);
    // The typed "X" must be ignored: the field keeps the stored number of invoice 1.
    testkit::digita(f->txt(40), QStringLiteral("X"));
    EXPECT_EQ(f->txt(40).Text(), QStringLiteral("N1"));
    EXPECT_EQ(f->ImagePiccole->Count(), 25);
    EXPECT_EQ(f->tolTirsel->Buttons(QStringLiteral("Contabil")).Image(), 23);
}

TEST_F(Caricamento, UnErroreLasciaLaSchedaChiusaEAvvisaIlMenu)
{
    // Makes the menu's parameter reading fail with error 5, which must surface as "Errore(5)"
    // after the window title.
    menu.ImpostaErrore(QStringLiteral("LeggiValoreParametro"), 5);
    EXPECT_EQ(apri(), nullptr);
    testkit::eseguiEventi();
    const QStringList messaggi = menu.MessaggiMostrati();
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi.first().startsWith(QStringLiteral("Gestione archivio trasferimento fatture elettroniche passive")
                                            + CrLf + QStringLiteral("Errore(5)")))
        << messaggi.first().toStdString();
    EXPECT_TRUE(ImpostazioniAvvio::Programma().gbInChiusura);
    // The card failed before it was announced, so the menu must not have received a window or been
    // asked to come back to the front.
    EXPECT_TRUE(menu.Chiamate(QStringLiteral("AggiungiFinestra")).isEmpty());
    EXPECT_TRUE(menu.Chiamate(QStringLiteral("RitornaAlLanciatore")).isEmpty());
}

} // namespace
