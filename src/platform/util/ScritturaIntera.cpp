/*
 * Gathers the bytes written to a QIODevice and hands them to a file descriptor, going on until a
 * block is taken whole or the system gives an error. writeData fills the buffer, and Svuota
 * empties it through ScriviTutto. The first error number stays in motivo_, so later writes and
 * flushes fail until Apri starts afresh. Svuota must come before close, which drops what is still
 * buffered.
 */
#include "platform/util/ScritturaIntera.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace util {

namespace {

// Large writes go past the buffer in one call, as QFile does with its own.
constexpr qsizetype DimensioneBuffer = 64 * 1024;

} // namespace

ScritturaIntera::~ScritturaIntera() { close(); }

bool ScritturaIntera::Apri(int descrittore)
{
    close();
    descrittore_ = descrittore;
    motivo_ = 0;
    scritti_ = 0;
    buffer_.clear();
    buffer_.reserve(DimensioneBuffer);
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

int ScritturaIntera::ScriviTutto(int descrittore, const char* dati, qint64 n)
{
    while (n > 0) {
        const ssize_t fatti = ::write(descrittore, dati, size_t(n));
        if (fatti < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A regular file takes at least one byte or says why not; nothing taken is no progress.
        if (fatti == 0)
            return EIO;
        dati += fatti;
        n -= fatti;
    }
    return 0;
}

bool ScritturaIntera::fallisci(int motivo)
{
    if (motivo_ == 0)
        motivo_ = motivo;
    setErrorString(QString::fromLocal8Bit(std::strerror(motivo_)));
    buffer_.clear();
    return false;
}

bool ScritturaIntera::Svuota()
{
    if (motivo_ != 0)
        return false;
    if (descrittore_ < 0)
        return fallisci(EBADF);
    const int motivo = ScriviTutto(descrittore_, buffer_.constData(), buffer_.size());
    buffer_.clear();
    return motivo == 0 || fallisci(motivo);
}

qint64 ScritturaIntera::writeData(const char* dati, qint64 n)
{
    if (motivo_ != 0)
        return -1;
    // Emptying the buffer before a large write keeps the bytes in order: with 60000 held, 10000
    // more would pass 65536, so the 60000 go out first.
    if (buffer_.size() + n > DimensioneBuffer && !Svuota())
        return -1;
    if (n >= DimensioneBuffer) {
        const int motivo = ScriviTutto(descrittore_, dati, n);
        if (motivo != 0) {
            fallisci(motivo);
            return -1;
        }
    } else {
        buffer_.append(dati, n);
    }
    scritti_ += n;
    return n;
}

qint64 ScritturaIntera::readData(char*, qint64)
{
    return -1;
}

void ScritturaIntera::close()
{
    if (isOpen())
        QIODevice::close();
    buffer_.clear();
    // Resetting the number keeps a second close, such as the destructor's, from closing a
    // descriptor the system has since given to another file.
    if (descrittore_ >= 0) {
        ::close(descrittore_);
        descrittore_ = -1;
    }
}

} // namespace util
