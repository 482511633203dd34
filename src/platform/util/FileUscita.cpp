#include "platform/util/FileUscita.h"

#include "platform/vb/FileRiservati.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util {

namespace {

constexpr int MaxNumero = 9999;

FileUscita::RinominaEsclusiva rinominaProva = nullptr;
FileUscita::OsservaCreazione osservaCreazione = nullptr;

QByteArray nomeSistema(const QString& percorso) { return QFile::encodeName(percorso); }

int rinominaEsclusiva(const char* da, const char* a)
{
    if (rinominaProva)
        return rinominaProva(da, a);
    return ::renameat2(AT_FDCWD, da, AT_FDCWD, a, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// What a file system without the no-replace rename answers (FAT and CIFS with old kernels,
// NFS, FUSE, a kernel or sandbox without renameat2).
bool operazioneMancante(int motivo)
{
    return motivo == EINVAL || motivo == ENOSYS || motivo == EOPNOTSUPP || motivo == EPERM;
}

// What the user reads after the name of a file that could not be written whole.
QString perche(int motivo)
{
    switch (motivo) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral(" (spazio su disco esaurito)");
    case EFBIG:
        return QStringLiteral(" (il file supera la dimensione massima consentita)");
    default:
        return {};
    }
}

// 0 when every byte written is in the file and on the disk, else the system's error number.
int scrittoPerIntero(ScritturaIntera& file)
{
    if (!file.Svuota())
        return file.Motivo();
    // Synced before it is named: after a crash the name holds the whole file or nothing.
    if (::fsync(file.Descrittore()) != 0)
        return errno;
    struct stat st {};
    if (::fstat(file.Descrittore(), &st) != 0)
        return errno;
    return st.st_size == file.Scritti() ? 0 : EIO;
}

} // namespace

FileUscita::FileUscita(QString percorso, Politica politica, Sostituibile sostituibile, int primoNumero)
    : percorso_(std::move(percorso))
    , politica_(politica)
    , sostituibile_(std::move(sostituibile))
    , primoNumero_(primoNumero)
{
}

FileUscita::~FileUscita() { Annulla(); }

void FileUscita::ImpostaRinominaEsclusiva(RinominaEsclusiva funzione) { rinominaProva = funzione; }

void FileUscita::ImpostaOsservaCreazione(OsservaCreazione funzione) { osservaCreazione = funzione; }

bool FileUscita::Apri()
{
    // Written over, a database file open here would be gone for every other program (its log
    // with it); a new file at the name of its log or journal would be taken for one.
    if (vb::FileRiservati::Riservato(percorso_)) {
        motivo_ = EBUSY;
        errore_ = QStringLiteral("Impossibile scrivere il file: ") + percorso_ +
                  QStringLiteral(" (è un file del database aperto)");
        return false;
    }
    if (osservaCreazione)
        osservaCreazione(percorso_);
    const QDir cartella = QFileInfo(percorso_).absoluteDir();
    // Created afresh (never an existing file or link), with the user's usual permissions; the
    // reason kept is the open's own, taken before any other call can change errno.
    int motivo = 0;
    for (int tentativo = 0; tentativo < 20; ++tentativo) {
        const QString nome = cartella.filePath(
            QStringLiteral(".plimor-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int fd = ::open(nomeSistema(nome).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            motivo = errno;
            if (motivo == EEXIST || motivo == EINTR)
                continue;
            break;
        }
        if (temporaneo_.Apri(fd)) {
            nomeTemporaneo_ = nome;
            return true;
        }
        motivo = EIO;
        temporaneo_.close();  // closes the descriptor it was given
        ::unlink(nomeSistema(nome).constData());
        break;
    }
    motivo_ = motivo;
    errore_ = QStringLiteral("Impossibile creare il file: ") + percorso_;
    return false;
}

bool FileUscita::fallisci(int motivo, const QString& testo)
{
    motivo_ = motivo;
    errore_ = testo;
    Annulla();
    return false;
}

// The name is taken only when free. Without the no-replace rename, an exclusive create reserves
// the name (it fails on anything there, a link included) and the file is renamed over that
// empty file of ours: the name never shows part of the data.
int FileUscita::posaSenzaSostituire(const QByteArray& da, const QByteArray& a)
{
    const int motivo = rinominaEsclusiva(da.constData(), a.constData());
    if (!operazioneMancante(motivo))
        return motivo;
    const int fd = ::open(a.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    struct stat nostro {};
    const bool letto = ::fstat(fd, &nostro) == 0;
    ::close(fd);
    if (::rename(da.constData(), a.constData()) == 0)
        return 0;
    const int errore = errno;
    struct stat ora {};
    if (letto && ::lstat(a.constData(), &ora) == 0 && ora.st_dev == nostro.st_dev && ora.st_ino == nostro.st_ino)
        ::unlink(a.constData());
    return errore;
}

bool FileUscita::Prepara()
{
    if (nomeTemporaneo_.isEmpty())
        return false;
    if (preparato_)
        return true;
    if (!temporaneo_.isOpen())
        return false;
    const int motivo = scrittoPerIntero(temporaneo_);
    temporaneo_.close();
    if (motivo != 0)
        return fallisci(motivo, QStringLiteral("Impossibile scrivere il file: ") + percorso_ + perche(motivo));
    preparato_ = true;
    return true;
}

QString FileUscita::candidato(int numero) const
{
    return numero == primoNumero_ - 1 ? percorso_ : NomeNumerato(percorso_, numero);
}

// A number whose name is free and whose predecessor is taken (the unnumbered name when it is
// free), found by doubling then halving; MaxNumero + 1 when even the last is taken. Names freed
// in between may be passed over: any free name will do, the rename checks it again.
int FileUscita::primoNumeroLibero() const
{
    const auto preso = [this](int numero) {
        struct stat st {};
        return ::lstat(nomeSistema(candidato(numero)).constData(), &st) == 0;
    };
    int occupato = primoNumero_ - 1;
    if (!preso(occupato))
        return occupato;
    int libero = primoNumero_;
    while (libero <= MaxNumero && preso(libero)) {
        occupato = libero;
        libero = primoNumero_ - 1 + 2 * (libero - primoNumero_ + 1);
    }
    if (libero > MaxNumero)
        libero = MaxNumero + 1;
    while (libero - occupato > 1) {
        const int mezzo = occupato + (libero - occupato) / 2;
        (preso(mezzo) ? occupato : libero) = mezzo;
    }
    return libero;
}

bool FileUscita::Concludi()
{
    if (!Prepara())
        return false;
    const QString nonScritto = QStringLiteral("Impossibile scrivere il file: ") + percorso_;
    const QByteArray da = nomeSistema(nomeTemporaneo_);
    if (politica_ != Politica::Numera) {
        struct stat st {};
        const QByteArray a = nomeSistema(percorso_);
        if (::lstat(a.constData(), &st) == 0 &&
            (S_ISDIR(st.st_mode) || (politica_ == Politica::SostituisciFile && !S_ISREG(st.st_mode))))
            return fallisci(S_ISDIR(st.st_mode) ? EISDIR : EEXIST,
                            nonScritto + QStringLiteral(" (al suo posto c'è un collegamento o una cartella)"));
        // rename replaces the name: a link put there meanwhile is replaced, never followed.
        if (std::rename(da.constData(), a.constData()) != 0)
            return fallisci(errno, nonScritto);
        nomeTemporaneo_.clear();
        return true;
    }
    // A caller that accepts some taken names looks at each one in order.
    const bool accettaPresi = sostituibile_ || uguale_;
    const int primo = accettaPresi ? primoNumero_ - 1 : primoNumeroLibero();
    for (int numero = primo; numero <= MaxNumero; ++numero) {
        const QString nome = candidato(numero);
        const QByteArray a = nomeSistema(nome);
        int motivo = posaSenzaSostituire(da, a);
        if (motivo == EEXIST && accettaPresi) {
            struct stat st {};
            if (::lstat(a.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
                // The same bytes are there already: the file stays as it is, its owner, mode
                // and times, and whatever another program writes into it from now on.
                if (uguale_ && uguale_(nome)) {
                    Annulla();
                    percorso_ = nome;
                    return true;
                }
                if (sostituibile_ && sostituibile_(nome))
                    motivo = std::rename(da.constData(), a.constData()) == 0 ? 0 : errno;
            }
        }
        if (motivo == 0) {
            nomeTemporaneo_.clear();
            percorso_ = nome;
            return true;
        }
        if (motivo != EEXIST)
            return fallisci(motivo, nonScritto);
    }
    return fallisci(EEXIST, nonScritto);
}

void FileUscita::Annulla()
{
    if (nomeTemporaneo_.isEmpty())
        return;
    temporaneo_.close();
    QFile::remove(nomeTemporaneo_);
    nomeTemporaneo_.clear();
    preparato_ = false;
}

int FileUscita::InizioEstensione(const QString& nome)
{
    if (nome.size() > 8 && nome.endsWith(QLatin1String(".xml.p7m"), Qt::CaseInsensitive))
        return int(nome.size()) - 8;
    const int punto = int(nome.lastIndexOf(QLatin1Char('.')));
    return punto > 0 ? punto : int(nome.size());
}

QString FileUscita::NomeNumerato(const QString& percorso, int numero)
{
    const int inizio = int(percorso.lastIndexOf(QLatin1Char('/'))) + 1;
    const QString nome = percorso.mid(inizio);
    const int fine = InizioEstensione(nome);
    return percorso.left(inizio + fine) + QLatin1Char('_') + QString::number(numero) + nome.mid(fine);
}

} // namespace util
