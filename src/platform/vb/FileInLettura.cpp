#include "platform/vb/FileInLettura.h"

#include "platform/vb/FileRiservati.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {

namespace {

// What the first read takes when the size tells nothing (files of /proc say 0).
constexpr qint64 BloccoIniziale = 64 * 1024;

} // namespace

FileInLettura::FileInLettura(const QString& percorso, qint64 limite) : limite_(std::max<qint64>(limite, 0))
{
    if (FileRiservati::Riservato(percorso)) {
        esito_ = Esito::DelDatabase;
        return;
    }
    // Non-blocking, so that a name turned into a pipe does not wait here for a writer.
    fd_ = ::open(QFile::encodeName(percorso).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        esito_ = errno == EACCES || errno == EPERM ? Esito::NonLeggibile
            : errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENAMETOOLONG ? Esito::Mancante
                                                                                            : Esito::ErroreLettura;
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        esito_ = Esito::ErroreLettura;
    else if (S_ISDIR(st.st_mode))
        esito_ = Esito::Cartella;
    else if (!S_ISREG(st.st_mode))
        esito_ = Esito::NonOrdinario;
    else if (st.st_size > limite_)
        esito_ = Esito::TroppoGrande;
    dimensione_ = st.st_size;
    if (esito_ != Esito::Aperto) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileInLettura::FileInLettura(FileInLettura&& altro) noexcept
    : fd_(altro.fd_), limite_(altro.limite_), dimensione_(altro.dimensione_), esito_(altro.esito_),
      dati_(std::move(altro.dati_))
{
    altro.fd_ = -1;
}

FileInLettura::~FileInLettura()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileInLettura FileInLettura::Leggi(const QString& percorso, qint64 limite)
{
    FileInLettura file(percorso, limite);
    file.leggi();
    return file;
}

FileInLettura::Esito FileInLettura::leggi()
{
    if (esito_ != Esito::Aperto)
        return esito_;
    // A buffer of the size seen and one byte: a file that grew since is read on, up to the
    // limit; then a probe of a few bytes tells whether more follows (8, the read unit of some
    // files of the kernel, which refuse a read of one).
    qint64 capienza = std::min(dimensione_ > 0 ? dimensione_ + 1 : BloccoIniziale, limite_);
    dati_.resize(capienza);
    qint64 letti = 0;
    bool oltre = false;
    auto leggiSenzaInterruzioni = [this](char* dove, qint64 quanti) {
        ssize_t n;
        do
            n = ::read(fd_, dove, size_t(quanti));
        while (n < 0 && errno == EINTR);
        return n;
    };
    for (;;) {
        if (letti == capienza && capienza < limite_) {
            capienza = std::min(capienza * 2, limite_);
            dati_.resize(capienza);
        }
        if (letti == capienza) {
            char sonda[8];
            const ssize_t n = leggiSenzaInterruzioni(sonda, sizeof sonda);
            if (n < 0)
                esito_ = Esito::ErroreLettura;
            oltre = n > 0;
            break;
        }
        const ssize_t n = leggiSenzaInterruzioni(dati_.data() + letti, capienza - letti);
        if (n < 0) {
            esito_ = Esito::ErroreLettura;
            break;
        }
        if (n == 0)
            break;
        letti += n;
    }
    ::close(fd_);
    fd_ = -1;
    if (esito_ == Esito::Aperto)
        esito_ = oltre ? Esito::TroppoGrande : Esito::Letto;
    if (esito_ == Esito::Letto)
        dati_.truncate(letti);
    else
        dati_ = QByteArray();
    return esito_;
}

} // namespace vb
