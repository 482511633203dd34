/*
 * Finds or makes the one folder that only the current user can enter. CartellaPrivata() walks the
 * candidate bases in order, drops those that are unset, too long or open to others, and hands the
 * first fitting one to PreparaCartellaPrivata(), which makes the folder or checks the one already
 * there. Failures travel back as false or an empty string, with the reason in the optional
 * `errore`.
 */
#include "platform/vb/CartellaPrivata.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {

namespace {

// A socket's path holds 107 bytes and its NUL: the folder leaves room for "/" and a name of 20.
constexpr qsizetype MassimoCartella = 107 - 1 - 20;

bool fallisci(QString* errore, const QString& testo)
{
    if (errore)
        *errore = testo;
    return false;
}

QString motivoDiSistema()
{
    // errno still has to be the one of the failed call, so this runs before any other system call.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A base fits when it is an absolute folder of this user's that nobody else can write (through a
// link too: the folder it leads to counts). `crea`: made with mode 0700 when missing.
bool baseDellUtente(const QString& base, bool crea)
{
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return false;
    const QByteArray nome = QFile::encodeName(base);
    struct stat st {};
    // mkdir makes one level only: with a missing parent it fails and the base is passed over. The
    // second stat fills `st` for the checks below.
    if (::stat(nome.constData(), &st) != 0 && !(crea && errno == ENOENT && ::mkdir(nome.constData(), 0700) == 0
                                                 && ::stat(nome.constData(), &st) == 0))
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0022) == 0;
}

} // namespace

bool PreparaCartellaPrivata(const QString& percorso, QString* errore)
{
    const QByteArray nome = QFile::encodeName(percorso);
    struct stat st {};
    // lstat, not stat: a link is seen as a link and then refused by S_ISDIR, even when it leads to
    // a folder of this user's.
    if (::lstat(nome.constData(), &st) != 0) {
        if (errno != ENOENT)
            return fallisci(errore, QStringLiteral("Cartella %1 non accessibile: %2").arg(percorso, motivoDiSistema()));
        // EEXIST is no failure: another process may have made it since the lstat. Whoever made it,
        // the checks below judge what is there now.
        if (::mkdir(nome.constData(), 0700) != 0 && errno != EEXIST)
            return fallisci(errore, QStringLiteral("Impossibile creare la cartella %1: %2").arg(percorso, motivoDiSistema()));
        if (::lstat(nome.constData(), &st) != 0)
            return fallisci(errore, QStringLiteral("Cartella %1 non accessibile").arg(percorso));
    }
    if (!S_ISDIR(st.st_mode))
        return fallisci(errore, QStringLiteral("%1 non è una cartella").arg(percorso));
    if (st.st_uid != ::geteuid())
        return fallisci(errore, QStringLiteral("La cartella %1 appartiene a un altro utente").arg(percorso));
    // No bit at all for group and others: 0700 passes, 0750 is refused.
    if ((st.st_mode & 0077) != 0)
        return fallisci(errore, QStringLiteral("La cartella %1 è accessibile ad altri utenti").arg(percorso));
    return true;
}

QString CartellaPrivata(QString* errore)
{
    const QString casa = qEnvironmentVariable("HOME");
    const struct {
        QString base;
        bool crea;
    } basi[] = {
        {qEnvironmentVariable("XDG_RUNTIME_DIR"), false},
        {qEnvironmentVariable("XDG_CACHE_HOME"), true},
        {QDir::isAbsolutePath(casa) ? casa + QStringLiteral("/.cache") : QString(), true},
    };
    QString motivo = QStringLiteral("Nessuna cartella privata dell'utente: XDG_RUNTIME_DIR, XDG_CACHE_HOME e HOME "
                                    "non indicano cartelle dell'utente chiuse agli altri");
    for (const auto& b : basi) {
        if (b.base.isEmpty() || !QDir::isAbsolutePath(b.base))
            continue;
        const QString percorso = QDir::cleanPath(b.base) + QStringLiteral("/plimor");
        // Counted in encoded bytes, not characters: with a limit of 86 and 7 bytes for "/plimor",
        // the base can take 79.
        if (QFile::encodeName(percorso).size() > MassimoCartella) {
            motivo = QStringLiteral("Il percorso della cartella privata %1 è troppo lungo").arg(percorso);
            continue;
        }
        if (!baseDellUtente(b.base, b.crea))
            continue;
        // The first fitting base decides: when its folder is refused the answer is empty, and the
        // later bases are not tried.
        return PreparaCartellaPrivata(percorso, errore) ? percorso : QString();
    }
    fallisci(errore, motivo);
    return {};
}

} // namespace vb
