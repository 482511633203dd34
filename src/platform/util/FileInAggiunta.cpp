/*
 * Keeps one descriptor open for appending and writes whole blocks of bytes to it. Apri must
 * succeed before Scrivi, and Chiudi, also run by the destructor and by each new Apri, ends the
 * use. Failures go through fallisci, which stores the error number and a text for the caller to
 * read.
 */
#include "platform/util/FileInAggiunta.h"

#include "platform/util/ScritturaIntera.h"
#include "platform/vb/FileRiservati.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util {

FileInAggiunta::FileInAggiunta(QString percorso)
    : percorso_(std::move(percorso))
{
}

FileInAggiunta::~FileInAggiunta() { Chiudi(); }

bool FileInAggiunta::fallisci(int motivo, const QString& testo)
{
    motivo_ = motivo;
    // The path is added at the end, so each text passed in closes with ": ".
    errore_ = testo + percorso_;
    return false;
}

bool FileInAggiunta::Apri()
{
    Chiudi();
    // Appended to, a database's file would be corrupt; its log or journal made anew, taken for one.
    if (vb::FileRiservati::Riservato(percorso_))
        return fallisci(EBUSY, QStringLiteral("Impossibile scrivere il file del database aperto: "));
    // Non-blocking only for the open: a pipe with no reader would hold it forever.
    const int fd = ::open(QFile::encodeName(percorso_).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return fallisci(errno, QStringLiteral("Impossibile aprire il file: "));
    struct stat st {};
    // The error number is taken before close, which could change errno.
    const int motivo = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (motivo != 0) {
        ::close(fd);
        return fallisci(motivo, QStringLiteral("Impossibile aprire il file: "));
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    // Stored only once the file has passed the checks, so a failed Apri leaves the object closed.
    descrittore_ = fd;
    return true;
}

bool FileInAggiunta::Scrivi(const QByteArray& dati)
{
    if (descrittore_ < 0)
        return fallisci(EBADF, QStringLiteral("Impossibile scrivere il file: "));
    const int motivo = ScritturaIntera::ScriviTutto(descrittore_, dati.constData(), dati.size());
    return motivo == 0 || fallisci(motivo, QStringLiteral("Impossibile scrivere il file: "));
}

void FileInAggiunta::Chiudi()
{
    if (descrittore_ >= 0) {
        ::close(descrittore_);
        // Makes a second Chiudi harmless and a later Scrivi fail with EBADF, instead of reaching a
        // descriptor number the system may have reused.
        descrittore_ = -1;
    }
}

} // namespace util
