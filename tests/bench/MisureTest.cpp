// The benchmarks' own figures: a figure they cannot have in a run is said so, never a success.
#include "Misure.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

// The load's processor time less the estimate of its syncs (a sync's cost, timed apart, times the
// commits), against xmllint's parse: the figure bench_import prints with its verdict.
TEST(RapportoSenzaAttese, UnaStimaCheSiPrendeIlCaricamentoNonEUnSuccesso)
{
    struct Caso {
        const char* nome;
        double misura, stima, base;
        const char* atteso;
    };
    const Caso casi[] = {
        // A busy disk: a thousand syncs estimated at more than the whole load (it printed
        // "0.0x (0.000 s / 0.048 s) OK").
        {"stima oltre il caricamento", 1.250, 1.300, 0.048,
         "non misurabile in questo giro (la stima delle attese, 1.300 s, è oltre metà della misura, 1.250 s)"},
        // Most of the load: what is left is within the noise of the two measures.
        {"stima oltre metà", 1.000, 0.600, 0.048,
         "non misurabile in questo giro (la stima delle attese, 0.600 s, è oltre metà della misura, 1.000 s)"},
        {"stima sotto metà, obiettivo mancato", 1.000, 0.200, 0.048,
         "  16.7x (0.800 s / 0.048 s, analisi, obiettivo <= 15x) MISSED"},
        {"stima sotto metà, obiettivo raggiunto", 1.000, 0.500, 0.048,
         "  10.4x (0.500 s / 0.048 s, analisi, obiettivo <= 15x) OK"},
        {"riferimento nullo", 1.000, 0.100, 0.0, "non misurabile in questo giro (il riferimento è durato 0 s)"},
    };
    for (const Caso& c : casi) {
        const std::string riga = misure::RapportoSenzaAttese(c.misura, c.stima, c.base, "analisi", 15);
        std::cout << "  processore caricamento senza le sincronizzazioni / analisi di xmllint: " << riga << '\n';
        EXPECT_EQ(riga, c.atteso) << c.nome;
    }
}

// The lock rows left after the lines editor's closes: every row that outlived its close by more than
// the bound counts, one never seen gone is named as such, never as its wait.
TEST(RigheRimaste, OgniRigaOltreIlLimiteContaELaPiuLungaSiDice)
{
    struct Caso {
        const char* nome;
        std::vector<double> permanenze;
        const char* atteso;
    };
    const Caso casi[] = {
        {"tutte entro il secondo", {0.0, 0.004, 0.350}, "0 di 3 (obiettivo 0) OK; la più lunga 0.350 s"},
        {"una oltre", {0.0, 1.200, 0.2}, "1 di 3 (obiettivo 0) MISSED; la più lunga 1.200 s"},
        {"una mai andata", {20.0, 0.0}, "1 di 2 (obiettivo 0) MISSED; la più lunga oltre 20 s"},
        {"nessuna chiusura", {}, "non misurabile in questo giro (nessuna chiusura)"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(misure::RigheRimaste(c.permanenze, 1.0, 20.0), c.atteso) << c.nome;
}

} // namespace
