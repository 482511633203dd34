#pragma once

// The memory a piece of work takes: the peak of this process's resident set while it runs, above
// what it held before. For a child process (testkit::inProcessoFiglio, the benchmarks'), where
// nothing else runs. Header only, for the benchmarks too.

#include <QByteArray>
#include <QFile>
#include <malloc.h>

namespace testkit {

// A field of this process's /proc status in KiB: "VmRSS" (resident now), "VmHWM" (its peak); -1
// when not there.
inline qint64 memoriaKiB(const char* campo)
{
    QFile stato(QStringLiteral("/proc/self/status"));
    if (!stato.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray chiave = QByteArray(campo) + ':';
    for (const QByteArray& riga : stato.readAll().split('\n')) {
        if (riga.startsWith(chiave))
            return riga.mid(chiave.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Runs `lavoro` and answers the most memory it took, in bytes; -1 where the system does not
// tell. Memory freed earlier is given back first, and the peak set back to what is left: work
// that filled it again would go unseen.
template <typename Lavoro>
qint64 PiccoDi(Lavoro&& lavoro)
{
    // Large blocks mapped each on its own, whatever this process freed before (glibc raises the
    // threshold as large blocks are freed): otherwise what the work takes depends on that history.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::malloc_trim(0);
    QFile picco(QStringLiteral("/proc/self/clear_refs"));
    if (picco.open(QIODevice::WriteOnly))
        picco.write("5");
    picco.close();
    const qint64 inizio = memoriaKiB("VmRSS");
    lavoro();
    const qint64 massimo = memoriaKiB("VmHWM");
    return inizio < 0 || massimo < 0 ? -1 : (massimo - inizio) * 1024;
}

} // namespace testkit
