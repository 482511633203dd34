#include "platform/vb/FileRiservati.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <iterator>
#include <sys/stat.h>

namespace vb::FileRiservati {

namespace {

// What the engine keeps beside a database file of the same name.
constexpr const char* Compagni[] = {"", "-wal", "-shm", "-journal"};

struct Aperto {
    QString reale;  // the file the engine opened, links resolved: its companions stand beside it
    QByteArray nomi[std::size(Compagni)];  // the file and its companions, as the system names them
    int aperture = 0;
};

struct Riservati {
    QMutex mutex;
    QHash<QString, Aperto> file;  // by the name the engine was given
};

Riservati& riservati()
{
    static Riservati r;
    return r;
}

// The name with its folder's links resolved (the file itself may not exist).
QString canonico(const QString& percorso)
{
    const QFileInfo fi(percorso);
    const QString cartella = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((cartella.isEmpty() ? fi.absolutePath() : cartella) + QLatin1Char('/') + fi.fileName());
}

} // namespace

void Riserva(const QString& fileDatabase)
{
    Riservati& r = riservati();
    const QMutexLocker blocco(&r.mutex);
    Aperto& a = r.file[fileDatabase];
    if (a.aperture++ == 0) {
        const QString reale = QFileInfo(fileDatabase).canonicalFilePath();
        a.reale = reale.isEmpty() ? canonico(fileDatabase) : reale;
        for (std::size_t i = 0; i < std::size(Compagni); ++i)
            a.nomi[i] = QFile::encodeName(a.reale + QLatin1String(Compagni[i]));
    }
}

void Rilascia(const QString& fileDatabase)
{
    Riservati& r = riservati();
    const QMutexLocker blocco(&r.mutex);
    const auto it = r.file.find(fileDatabase);
    if (it != r.file.end() && --it->aperture <= 0)
        r.file.erase(it);
}

bool Riservato(const QString& percorso)
{
    if (percorso.isEmpty())
        return false;
    Riservati& r = riservati();
    const QMutexLocker blocco(&r.mutex);
    if (r.file.isEmpty())
        return false;
    // A file that exists is the same file under any name (a link, another path, a hard link)
    // when it has the same identity: no name needs resolving.
    struct stat bersaglio {};
    if (::stat(QFile::encodeName(percorso).constData(), &bersaglio) == 0) {
        for (const Aperto& a : std::as_const(r.file)) {
            for (const QByteArray& compagno : a.nomi) {
                struct stat st {};
                if (::stat(compagno.constData(), &st) == 0 && st.st_dev == bersaglio.st_dev &&
                    st.st_ino == bersaglio.st_ino)
                    return true;
            }
        }
        return false;
    }
    const QString nome = canonico(percorso);
    for (const Aperto& a : std::as_const(r.file))
        for (const char* suffisso : Compagni)
            if (nome == a.reale + QLatin1String(suffisso))
                return true;
    return false;
}

} // namespace vb::FileRiservati
