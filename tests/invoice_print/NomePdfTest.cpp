/*
 * Checks the path built for an automatically named PDF and the text shown for a run's errors. Each
 * naming test starts from the inputs of dati(), changes what it needs and hands them to
 * StFatPas::NomePdfAutomatico together with a set of names already used. That set carries state
 * from one call to the next: the same inputs with the same set give a numbered name.
 */
#include "invoice_print/StFatPas.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>

namespace {

using testkit::s;

// Unchanged, these values give /pdf/20240305A_12.pdf: the whole date because nomeData is "S", then
// the number with its slash turned into an underscore.
StFatPas::DatiNomePdf dati()
{
    StFatPas::DatiNomePdf d;
    d.cartella = s("/pdf");
    d.nomeData = s("S");
    d.dataDoc = vb::Date(2024, 3, 5);
    // Differs from dataDoc in month and day, so a result shows which of the two dates was used.
    d.dataLavoro = vb::Date(2024, 12, 31);
    d.numero = s("A/12");
    d.partitaIva = s("01234567890");
    d.tipoDoc = s("TD01");
    d.denominazione = s("Alfa Srl");
    d.cognome = s("Rossi");
    d.nome = s("Mario");
    d.conto = s("40010001");
    d.terminale = s("TERM1");
    d.login = s("mario");
    d.gruppo = s("G1");
    return d;
}

struct Caso {
    const char* descrizione;
    std::function<void(StFatPas::DatiNomePdf&)> imposta;
    const char* atteso;
};

TEST(NomePdf, NomiDelleFatture)
{
    const Caso casi[] = {
        {"senza modello: inizio, data intera, numero, fine", [](auto& d) { d.nomeIni = s("FP_"); d.nomeFin = s("_x"); },
         "/pdf/FP_20240305A_12_x.pdf"},
        {"senza modello: solo l'anno", [](auto& d) { d.nomeData = s("n"); }, "/pdf/2024A_12.pdf"},
        {"barra e barra rovescia nel numero", [](auto& d) { d.numero = s("1/2\\3"); }, "/pdf/202403051_2_3.pdf"},
        {"data assente: la data di lavoro", [](auto& d) { d.dataDoc = vb::Date::NessunaData(); }, "/pdf/20241231A_12.pdf"},
        {"i quattordici segnaposto",
         [](auto& d) {
             // §DataMeno§ has hyphens of its own, so the 05-03-2024 near the end of the expected
             // name is one value, not three.
             d.nomeDoc = s("§PartIva§-§XmlAnno§-§Data§-§DataRov§-§DataLong§-§DataAbb§-§TipoDoc§-§Terminale§-§Login§-"
                           "§Gruppo§-§RagSoc§-§Conto§-§DataMeno§-§DGD_Numero§");
         },
         "/pdf/01234567890-2024-05032024-20240305-05 marzo 2024-05 mar 2024-TD01-TERM1-mario-G1-Alfa Srl-40010001-05-03-2024-A_12.pdf"},
        {"chiavi in minuscolo e la forma ,N", [](auto& d) { d.nomeDoc = s("§ragsoc,4§_§partiva,3§"); }, "/pdf/Alfa_012.pdf"},
        {"ragione sociale da cognome e nome",
         [](auto& d) {
             // With no company name the surname and first name are joined: "Rossi Mario" cut to 10
             // characters is "Rossi Mari".
             d.denominazione.clear();
             d.nomeDoc = s("§RagSoc,10§");
         },
         "/pdf/Rossi Mari.pdf"},
        {"fornitore ostile resta nella cartella", [](auto& d) { d.denominazione = s("..\\..\\x:y"); d.nomeDoc = s("§RagSoc§"); },
         "/pdf/_.._.._x_y.pdf"},
        {"numero ostile nel segnaposto", [](auto& d) { d.numero = s("1/2\\3"); d.nomeDoc = s("§DGD_Numero§"); }, "/pdf/1_2_3.pdf"},
        {"nome vuoto", [](auto& d) { d.nomeDoc = s("§Login§"); d.login.clear(); }, "/pdf/_.pdf"},
        {"un solo pdf con la data di lavoro", [](auto& d) { d.pdfUno = true; d.nomeRiep = s("Fatture"); d.riepData = s("s"); },
         "/pdf/Fatture20241231.pdf"},
        {"cartella con la barra finale", [](auto& d) { d.cartella = s("/pdf/"); }, "/pdf/20240305A_12.pdf"},
    };
    for (const Caso& c : casi) {
        StFatPas::DatiNomePdf d = dati();
        c.imposta(d);
        // A new set for each case, or two cases with the same name would leave the second with a
        // suffix.
        QSet<QString> usati;
        EXPECT_EQ(StFatPas::NomePdfAutomatico(d, usati), s(c.atteso)) << c.descrizione;
    }
}

TEST(NomePdf, StessoNomeNellaStessaStampaNumerato)
{
    QSet<QString> usati;
    const StFatPas::DatiNomePdf d = dati();
    EXPECT_EQ(StFatPas::NomePdfAutomatico(d, usati), s("/pdf/20240305A_12.pdf"));
    // The first repeat is numbered 2, before the extension.
    EXPECT_EQ(StFatPas::NomePdfAutomatico(d, usati), s("/pdf/20240305A_12_2.pdf"));
    EXPECT_EQ(StFatPas::NomePdfAutomatico(d, usati), s("/pdf/20240305A_12_3.pdf"));
}

TEST(NomePdf, NomeTagliatoADuecentoCaratteri)
{
    StFatPas::DatiNomePdf d = dati();
    d.nomeDoc = QString(250, QLatin1Char('x'));
    QSet<QString> usati;
    EXPECT_EQ(StFatPas::NomePdfAutomatico(d, usati), s("/pdf/") + QString(200, QLatin1Char('x')) + s(".pdf"));
    // The limit of 200 covers neither folder nor extension, and the suffix comes after the cut;
    // cutting it off again would bring back the first name.
    EXPECT_EQ(StFatPas::NomePdfAutomatico(d, usati), s("/pdf/") + QString(200, QLatin1Char('x')) + s("_2.pdf"));
}

TEST(ErroriStampa, AlPiuCinquantaRighePoiIlConto)
{
    QString testo;
    for (int i = 1; i <= 53; ++i)
        testo += QStringLiteral("riga %1\r\n").arg(i);
    // The second argument is the error count: 53 less the 50 rows shown leaves the 3 of the
    // closing line.
    const QString mostrato = StFatPas::ErroriDaMostrare(testo, 53);
    EXPECT_TRUE(mostrato.contains(s("riga 50\r\n")));
    EXPECT_FALSE(mostrato.contains(s("riga 51")));
    EXPECT_TRUE(mostrato.endsWith(s("... e altri 3 errori")));
    // Below the limit the text comes back unchanged, with no closing line.
    EXPECT_EQ(StFatPas::ErroriDaMostrare(s("a\r\n"), 1), s("a\r\n"));
}

} // namespace
