#pragma once

// Helpers of the benchmarks' figures.
#include <chrono>
#include <cstdio>
#include <optional>
#include <algorithm>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace misure {

// Processor time of this process (RUSAGE_SELF) or of its ended children (RUSAGE_CHILDREN), in
// seconds, in user space and in the kernel apart; -1 on failure.
struct Processore {
    double utente = -1;
    double kernel = -1;
    double totale() const { return utente < 0 ? -1 : utente + kernel; }
};

inline Processore TempiProcessore(int chi = RUSAGE_SELF)
{
    rusage u{};
    if (::getrusage(chi, &u) != 0)
        return {};
    return {double(u.ru_utime.tv_sec) + u.ru_utime.tv_usec / 1e6, double(u.ru_stime.tv_sec) + u.ru_stime.tv_usec / 1e6};
}

// User + kernel: what other programs on a busy machine leave out of a measure.
inline double TempoProcessore(int chi = RUSAGE_SELF) { return TempiProcessore(chi).totale(); }

// One phase of a benchmark: its clock time and the processor time it cost, user and kernel
// apart, so that a figure that moves shows where.
class Fase {
public:
    explicit Fase(int chi = RUSAGE_SELF) : chi_(chi), processore_(TempiProcessore(chi)), inizio_(Orologio::now()) {}

    // Closes the phase (the first call only) and answers its figures.
    const Fase& fine()
    {
        if (chiusa_)
            return *this;
        secondi_ = std::chrono::duration<double>(Orologio::now() - inizio_).count();
        const Processore dopo = TempiProcessore(chi_);
        processore_ = {dopo.utente - processore_.utente, dopo.kernel - processore_.kernel};
        chiusa_ = true;
        return *this;
    }
    double secondi() const { return secondi_; }
    const Processore& processore() const { return processore_; }

    // "  <name> 1.234 s   utente 0.800 s   kernel 0.300 s"
    void stampa(const char* nome) const
    {
        std::printf("    %-44s %8.3f s  utente %7.3f s  kernel %7.3f s\n", nome, secondi_, processore_.utente,
                    processore_.kernel);
    }

private:
    using Orologio = std::chrono::steady_clock;
    int chi_;
    Processore processore_;
    Orologio::time_point inizio_;
    double secondi_ = 0;
    bool chiusa_ = false;
};

// The verdict printed next to a figure whose target is an upper bound.
inline const char* Esito(double valore, double obiettivo)
{
    return valore <= obiettivo ? "OK" : "MISSED";
}

// A measure of the program's own work: `misura` less `stima`, what another measure says its waits
// cost (the disk's syncs, timed apart). When the estimate takes more than half the measure, the
// two were not taken alike (a busy disk, another program on the machine) and what is left is
// noise, perhaps nothing at all: there is no figure in that run.
inline std::optional<double> SenzaAttese(double misura, double stima)
{
    if (misura <= 0 || stima > misura / 2)
        return std::nullopt;
    return misura - stima;
}

// A report line's figure for `misura` less `stima` against `base`: "  12.3x (0.600 s / 0.048 s,
// <nota>)", with the verdict when `obiettivo` is given; or why this run gives no figure, never a
// verdict on it.
inline std::string RapportoSenzaAttese(double misura, double stima, double base, const char* nota,
                                       std::optional<double> obiettivo = std::nullopt)
{
    char riga[256];
    const std::optional<double> proprio = SenzaAttese(misura, stima);
    if (!proprio) {
        std::snprintf(riga, sizeof riga,
                      "non misurabile in questo giro (la stima delle attese, %.3f s, è oltre metà della misura, %.3f s)",
                      stima, misura);
        return riga;
    }
    if (base <= 0)
        return "non misurabile in questo giro (il riferimento è durato 0 s)";
    const double rapporto = *proprio / base;
    if (obiettivo)
        std::snprintf(riga, sizeof riga, "%6.1fx (%.3f s / %.3f s, %s, obiettivo <= %gx) %s", rapporto, *proprio, base,
                      nota, *obiettivo, Esito(rapporto, *obiettivo));
    else
        std::snprintf(riga, sizeof riga, "%6.1fx (%.3f s / %.3f s, %s)", rapporto, *proprio, base, nota);
    return riga;
}

// How long each lock row outlived its form's close (`limite` for one never seen gone): "0 di 30
// (obiettivo 0) OK; la più lunga 0.012 s", counting those that outlived it by more than `soglia`.
inline std::string RigheRimaste(const std::vector<double>& permanenze, double soglia, double limite)
{
    if (permanenze.empty())
        return "non misurabile in questo giro (nessuna chiusura)";
    const long oltre = long(std::count_if(permanenze.begin(), permanenze.end(), [&](double p) { return p > soglia; }));
    const double massima = *std::max_element(permanenze.begin(), permanenze.end());
    char riga[160];
    if (massima >= limite)
        std::snprintf(riga, sizeof riga, "%ld di %zu (obiettivo 0) %s; la più lunga oltre %.0f s", oltre,
                      permanenze.size(), Esito(double(oltre), 0), limite);
    else
        std::snprintf(riga, sizeof riga, "%ld di %zu (obiettivo 0) %s; la più lunga %.3f s", oltre, permanenze.size(),
                      Esito(double(oltre), 0), massima);
    return riga;
}

} // namespace misure
