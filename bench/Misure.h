#pragma once

// Helpers of the benchmarks' figures.
#include <sys/resource.h>

namespace misure {

// Processor time (user + system) of this process (RUSAGE_SELF) or of its ended children
// (RUSAGE_CHILDREN), in seconds; what other programs on a busy machine leave out of a measure.
// -1 on failure.
inline double TempoProcessore(int chi = RUSAGE_SELF)
{
    rusage u{};
    if (::getrusage(chi, &u) != 0)
        return -1;
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The verdict printed next to a figure whose target is an upper bound.
inline const char* Esito(double valore, double obiettivo)
{
    return valore <= obiettivo ? "OK" : "MISSED";
}

} // namespace misure
