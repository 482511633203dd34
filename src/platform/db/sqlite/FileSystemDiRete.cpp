#include "platform/db/sqlite/FileSystemDiRete.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"

#include <QFile>
#include <QFileInfo>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace db::interno {

namespace {

// Those linux/magic.h does not name.
constexpr qint64 Gfs2Magic = 0x01161970;
constexpr qint64 GpfsMagic = 0x47504653;
constexpr qint64 LustreMagic = 0x0BD00BD0;
constexpr qint64 VboxsfMagic = 0x786F4256;

// A system with many mounts (containers) still lists them in well under this.
constexpr qint64 LimiteMountinfo = 4 * 1024 * 1024;

Montaggio montaggioDi(dev_t dispositivo)
{
    const vb::FileInLettura f = vb::FileInLettura::Leggi(QStringLiteral("/proc/self/mountinfo"), LimiteMountinfo);
    if (f.esito() != vb::FileInLettura::Esito::Letto)
        return {};
    return MontaggioDi(f.dati(), major(dispositivo), minor(dispositivo));
}

std::optional<TipoFileSystem> leggiDalSistema(const QString& percorso)
{
    const QByteArray nome = QFile::encodeName(percorso);
    struct statfs fs {};
    if (::statfs(nome.constData(), &fs) != 0)
        return std::nullopt;
    TipoFileSystem tipo;
    tipo.magico = qint64(static_cast<quint32>(fs.f_type));
    if (tipo.magico == FUSE_SUPER_MAGIC) {
        struct stat st {};
        if (::stat(nome.constData(), &st) == 0) {
            const Montaggio m = montaggioDi(st.st_dev);
            tipo.montaggio = m.tipo.startsWith(QLatin1String("fuse.")) ? m.tipo.mid(5) : m.tipo;
            tipo.origine = m.origine;
            tipo.opzioni = m.opzioni;
        }
    }
    return tipo;
}

std::function<std::optional<TipoFileSystem>(const QString&)>& lettura()
{
    static std::function<std::optional<TipoFileSystem>(const QString&)> f;
    return f;
}

// A FUSE mount that declares no type of its own: davfs2 (which mounts its URL so), a known local
// one, or one that cannot be told local.
QString fuseSenzaTipo(const TipoFileSystem& tipo)
{
    const QString& origine = tipo.origine;
    if (origine.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || origine.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || origine.contains(QLatin1String("davfs"), Qt::CaseInsensitive)
        || tipo.opzioni.contains(QLatin1String("davfs"), Qt::CaseInsensitive))
        return QStringLiteral("davfs");
    static const QStringList locali{
        QStringLiteral("ntfs-3g"),  QStringLiteral("lxcfs"),   QStringLiteral("encfs"),
        QStringLiteral("gocryptfs"), QStringLiteral("cryfs"),   QStringLiteral("securefs"),
        QStringLiteral("bindfs"),   QStringLiteral("mergerfs"), QStringLiteral("unionfs"),
        QStringLiteral("fuse-overlayfs"), QStringLiteral("squashfuse"), QStringLiteral("fuse-zip"),
        QStringLiteral("archivemount")};
    if (origine.startsWith(QLatin1String("/dev/")) || locali.contains(origine))
        return {};
    return QStringLiteral("FUSE");
}

} // namespace

// A line reads "36 35 0:52 / /mnt/x rw,nosuid shared:1 - fuse.sshfs host:/dir rw,...": the
// device is the third field; the type, the source and the file system's options follow the "-"
// that ends the optional fields. Paths there escape their blanks (\040), so the fields split on
// blanks.
Montaggio MontaggioDi(const QByteArray& mountinfo, quint32 maggiore, quint32 minore)
{
    const QByteArray cercato = QByteArray::number(maggiore) + ':' + QByteArray::number(minore);
    for (const QByteArray& riga : mountinfo.split('\n')) {
        const QList<QByteArray> campi = riga.split(' ');
        if (campi.size() < 10 || campi[2] != cercato)
            continue;
        for (qsizetype i = 6; i + 3 < campi.size(); ++i)
            if (campi[i] == "-")
                return {QString::fromUtf8(campi[i + 1]), QString::fromUtf8(campi[i + 2]), QString::fromUtf8(campi[i + 3])};
    }
    return {};
}

std::optional<TipoFileSystem> LeggiFileSystem(const QString& percorso)
{
    return lettura() ? lettura()(percorso) : leggiDalSistema(percorso);
}

void SostituisciLetturaFileSystem(std::function<std::optional<TipoFileSystem>(const QString&)> f)
{
    lettura() = std::move(f);
}

QString NomeFileSystemDiRete(const TipoFileSystem& tipo)
{
    switch (tipo.magico) {
    case NFS_SUPER_MAGIC:
        return QStringLiteral("NFS");
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
        return QStringLiteral("SMB/CIFS");
    case NCP_SUPER_MAGIC:
        return QStringLiteral("NCP");
    case CODA_SUPER_MAGIC:
        return QStringLiteral("Coda");
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
        return QStringLiteral("AFS");
    case CEPH_SUPER_MAGIC:
        return QStringLiteral("CephFS");
    case LustreMagic:
        return QStringLiteral("Lustre");
    case V9FS_MAGIC:
        return QStringLiteral("9P");
    case Gfs2Magic:
        return QStringLiteral("GFS2");
    case OCFS2_SUPER_MAGIC:
        return QStringLiteral("OCFS2");
    case GpfsMagic:
        return QStringLiteral("GPFS");
    case VboxsfMagic:
        return QStringLiteral("vboxsf");
    case FUSE_SUPER_MAGIC: {
        static const QStringList diRete{
            QStringLiteral("sshfs"),   QStringLiteral("smbnetfs"),   QStringLiteral("curlftpfs"),
            QStringLiteral("davfs"),   QStringLiteral("s3fs"),       QStringLiteral("rclone"),
            QStringLiteral("gcsfuse"), QStringLiteral("goofys"),     QStringLiteral("juicefs"),
            QStringLiteral("glusterfs"), QStringLiteral("ceph-fuse"), QStringLiteral("mfs"),
            QStringLiteral("gvfsd-fuse"), QStringLiteral("vmhgfs-fuse"), QStringLiteral("virtiofs")};
        if (tipo.montaggio == QLatin1String("fuse"))
            return fuseSenzaTipo(tipo);
        return diRete.contains(tipo.montaggio) ? tipo.montaggio : QString();
    }
    default:
        return {};
    }
}

QString FileSystemDiReteDi(const QString& percorso)
{
    const QFileInfo file(percorso);
    const std::optional<TipoFileSystem> tipo = LeggiFileSystem(file.exists() ? file.absoluteFilePath() : file.absolutePath());
    return tipo ? NomeFileSystemDiRete(*tipo) : QString();
}

namespace {

// What was refused and where: an opening says "aprire" even of a file that is not there.
QString inizioRifiuto(const QString& percorso, bool nuovo, AzioneArchivio azione)
{
    const QString cosa = azione == AzioneArchivio::Creazione ? QStringLiteral("Impossibile creare")
                                                              : QStringLiteral("Impossibile aprire");
    const QString dove = !nuovo ? QStringLiteral("si trova")
                         : azione == AzioneArchivio::Creazione
                             ? QStringLiteral("la sua cartella si trova")
                             : QStringLiteral("il file non c'è e la sua cartella si trova");
    return QStringLiteral("%1 l'archivio della ditta '%2': %3").arg(cosa, percorso, dove);
}

} // namespace

void RifiutaFileSystemDiRete(const QString& percorso, const QString& sorgente, AzioneArchivio azione)
{
    const QFileInfo file(percorso);
    const bool nuovo = !file.exists();
    const std::optional<TipoFileSystem> tipo = LeggiFileSystem(nuovo ? file.absolutePath() : file.absoluteFilePath());
    if (!tipo)
        return;  // not examined: the opening or the creation tells what is wrong
    const QString nome = NomeFileSystemDiRete(*tipo);
    if (nome.isEmpty())
        return;
    throw vb::ErroreVb(
        errore::FileSystemDiRete,
        inizioRifiuto(percorso, nuovo, azione)
            + QStringLiteral(" su un disco di rete (%1). Lì i blocchi che impediscono a due postazioni di modificare gli "
                             "stessi documenti non valgono e l'archivio si potrebbe danneggiare. Tenere l'archivio su "
                             "un disco locale del computer che lo usa; per lavorare da più postazioni usare il "
                             "database sul server (PostgreSQL).")
                  .arg(nome),
        sorgente);
}

} // namespace db::interno
