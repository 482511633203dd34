#include "platform/db/sqlite/SessioneFile.h"

#include "platform/vb/FileInLettura.h"

#include <QStringList>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace db::interno {

namespace {

constexpr qint64 LimiteProc = 4096;

QString leggiProc(const QString& percorso)
{
    const vb::FileInLettura f = vb::FileInLettura::Leggi(percorso, LimiteProc);
    return f.esito() == vb::FileInLettura::Esito::Letto ? QString::fromLatin1(f.dati()).trimmed() : QString();
}

struct StatoProcesso {
    QChar stato;    // R, S, D, Z (ended, not collected yet), X (dead) ...
    QString avvio;  // clock ticks after the boot
};

// From /proc/<pid>/stat: the name in parentheses may hold blanks and parentheses, so the fields
// are counted after the last ')': the state is the third field, the start the twenty-second.
std::optional<StatoProcesso> statoProcesso(const QString& pid)
{
    const QString testo = leggiProc(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    const qsizetype fine = testo.lastIndexOf(u')');
    if (fine < 0)
        return std::nullopt;
    const QStringList campi = testo.mid(fine + 1).split(u' ', Qt::SkipEmptyParts);
    if (campi.size() < 20 || campi[0].size() != 1)
        return std::nullopt;
    return StatoProcesso{campi[0][0], campi[19]};
}

struct Processo {
    QString macchina;
    QString avvioMacchina;
    QString pid;
    QString avvio;
};

Processo leggiProcesso()
{
    Processo q;
    q.macchina = QString::fromLatin1(QSysInfo::machineUniqueId());
    if (q.macchina.isEmpty())
        q.macchina = QSysInfo::machineHostName();
    // Processes of another pid namespace (a container) have ids this one cannot look up.
    char spazio[128] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", spazio, sizeof spazio - 1);
    if (n > 0)
        q.macchina += u'/' + QString::fromLatin1(spazio, int(n));
    q.macchina.replace(u' ', u'_');
    q.avvioMacchina = leggiProc(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (q.avvioMacchina.isEmpty())
        q.avvioMacchina = QStringLiteral("-");
    q.pid = QString::number(::getpid());
    const std::optional<StatoProcesso> s = statoProcesso(QStringLiteral("self"));
    q.avvio = s ? s->avvio : QStringLiteral("-");
    return q;
}

// Read once a process: a child made by fork reads its own.
const Processo& questoProcesso()
{
    static Processo p = leggiProcesso();
    if (p.pid != QString::number(::getpid()))
        p = leggiProcesso();
    return p;
}

} // namespace

QString ContrassegnoProcesso()
{
    const Processo& p = questoProcesso();
    return QStringLiteral("F ") + p.macchina + u' ' + p.avvioMacchina + u' ' + p.pid + u' ' + p.avvio;
}

bool ProcessoFinito(const QString& contrassegno)
{
    const QStringList campi = contrassegno.split(u' ');
    if (campi.size() != 5 || campi[0] != QLatin1String("F"))
        return false;
    const Processo& io = questoProcesso();
    // Under another boot of a kernel: an earlier start of this machine, whose processes have all
    // ended, or another machine, which the file has left (it is opened by the one machine whose disk
    // holds it, so that machine's processes write another copy). Boot ids are random: two machines
    // never share one.
    if (campi[2] != io.avvioMacchina && campi[2] != QLatin1String("-") && io.avvioMacchina != QLatin1String("-"))
        return true;
    if (campi[1] != io.macchina)
        return false;  // this kernel, another container: its processes cannot be examined from here
    bool numero = false;
    const qint64 pid = campi[3].toLongLong(&numero);
    if (!numero || pid <= 0 || pid != pid_t(pid))
        return false;
    if (campi[3] == io.pid)
        return campi[4] != io.avvio;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    const std::optional<StatoProcesso> s = statoProcesso(campi[3]);
    if (!s)
        return false;  // it runs, but its start cannot be read: not provably another
    return s->stato == u'Z' || s->stato == u'X' || (campi[4] != QLatin1String("-") && s->avvio != campi[4]);
}

} // namespace db::interno
