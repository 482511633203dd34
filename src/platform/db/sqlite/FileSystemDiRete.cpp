#include "platform/db/sqlite/FileSystemDiRete.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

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

QString& fileMontaggi()
{
    static QString percorso;
    return percorso;
}

Montaggio montaggioDi(const QString& percorso, dev_t dispositivo)
{
    const QString elenco = fileMontaggi().isEmpty() ? QStringLiteral("/proc/self/mountinfo") : fileMontaggi();
    const vb::FileInLettura f = vb::FileInLettura::Leggi(elenco, LimiteMountinfo);
    if (f.esito() != vb::FileInLettura::Esito::Letto)
        return {};
    return MontaggioDi(f.dati(), major(dispositivo), minor(dispositivo), percorso);
}

std::optional<TipoFileSystem> leggiDalSistema(const QString& percorso)
{
    const QByteArray nome = QFile::encodeName(percorso);
    struct statfs fs {};
    if (::statfs(nome.constData(), &fs) != 0)
        return std::nullopt;
    TipoFileSystem tipo;
    tipo.magico = qint64(static_cast<quint32>(fs.f_type));
    struct stat st {};
    if (::stat(nome.constData(), &st) == 0) {
        // The mount list names mount points without links.
        const QString vero = QFileInfo(percorso).canonicalFilePath();
        const Montaggio m = montaggioDi(vero.isEmpty() ? percorso : vero, st.st_dev);
        tipo.montaggio = m.tipo;
        tipo.origine = m.origine;
        tipo.opzioni = m.opzioni;
        tipo.punto = m.punto;
    }
    return tipo;
}

std::function<std::optional<TipoFileSystem>(const QString&)>& lettura()
{
    static std::function<std::optional<TipoFileSystem>(const QString&)> f;
    return f;
}

// A field of the mount list with its escapes undone: a blank, a tab, a line break and a
// backslash are written there as three octal digits ("\040").
QString campoMontaggi(const QByteArray& campo)
{
    QByteArray testo;
    testo.reserve(campo.size());
    for (qsizetype i = 0; i < campo.size(); ++i) {
        const auto ottale = [&](qsizetype j) { return j < campo.size() && campo[j] >= '0' && campo[j] <= '7'; };
        if (campo[i] == '\\' && ottale(i + 1) && ottale(i + 2) && ottale(i + 3)) {
            testo += char(((campo[i + 1] - '0') << 6) | ((campo[i + 2] - '0') << 3) | (campo[i + 3] - '0'));
            i += 3;
        } else {
            testo += campo[i];
        }
    }
    return QString::fromUtf8(testo);
}

// `punto` is `percorso` or one of its folders.
bool sopra(const QString& punto, const QString& percorso)
{
    if (punto == QLatin1String("/"))
        return percorso.startsWith(u'/');
    return percorso == punto || (percorso.startsWith(punto) && percorso.at(punto.size()) == u'/');
}

} // namespace

// A line reads "36 35 0:52 / /mnt/x rw,nosuid shared:1 - fuse.sshfs host:/dir rw,...": the
// device is the third field, the mount point the fifth; the type, the source and the file
// system's options follow the "-" that ends the optional fields. Fields escape their blanks
// (\040), so a line splits on blanks.
Montaggio MontaggioDi(const QByteArray& mountinfo, quint32 maggiore, quint32 minore, const QString& percorso)
{
    const QByteArray cercato = QByteArray::number(maggiore) + ':' + QByteArray::number(minore);
    Montaggio scelto;
    bool sopraIlPercorso = false;
    for (const QByteArray& riga : mountinfo.split('\n')) {
        const QList<QByteArray> campi = riga.split(' ');
        if (campi.size() < 10 || campi[2] != cercato)
            continue;
        for (qsizetype i = 6; i + 3 < campi.size(); ++i) {
            if (campi[i] != "-")
                continue;
            const Montaggio m{QString::fromUtf8(campi[i + 1]), campoMontaggi(campi[i + 2]),
                              QString::fromUtf8(campi[i + 3]), campoMontaggi(campi[4])};
            // Deeper wins; at one depth the later line, mounted over the earlier.
            const bool qui = sopra(m.punto, percorso);
            if (qui ? !sopraIlPercorso || m.punto.size() >= scelto.punto.size() : !sopraIlPercorso) {
                scelto = m;
                sopraIlPercorso = qui;
            }
            break;
        }
    }
    return scelto;
}

std::optional<TipoFileSystem> LeggiFileSystem(const QString& percorso)
{
    return lettura() ? lettura()(percorso) : leggiDalSistema(percorso);
}

void SostituisciLetturaFileSystem(std::function<std::optional<TipoFileSystem>(const QString&)> f)
{
    lettura() = std::move(f);
}

void SostituisciFileMontaggi(const QString& percorso) { fileMontaggi() = percorso; }

namespace {

const QString Fuse = QStringLiteral("FUSE");

QString nomeDelKernel(qint64 magico)
{
    switch (magico) {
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
    default:
        return {};
    }
}

bool diFuse(const TipoFileSystem& tipo)
{
    return tipo.magico == FUSE_SUPER_MAGIC || tipo.montaggio == QLatin1String("fuse")
           || tipo.montaggio == QLatin1String("fuseblk") || tipo.montaggio.startsWith(QLatin1String("fuse."));
}

// What a FUSE mount declares it is: "sshfs" of "fuse.sshfs", nothing of plain "fuse"; a type of
// its own (virtiofs, fuseblk) as it stands.
QString dichiarato(const QString& montaggio)
{
    if (montaggio == QLatin1String("fuse"))
        return {};
    return montaggio.startsWith(QLatin1String("fuse.")) ? montaggio.mid(5) : montaggio;
}

// One mount's verdict: refused under `rifiuto`, or as the path `sotto` is, or (both empty) local.
struct Verdetto {
    QString rifiuto;
    QString sotto;
};

Verdetto giudicaFuse(const TipoFileSystem& tipo)
{
    static const QStringList diRete{
        QStringLiteral("sshfs"),   QStringLiteral("smbnetfs"),   QStringLiteral("curlftpfs"),
        QStringLiteral("davfs"),   QStringLiteral("s3fs"),       QStringLiteral("rclone"),
        QStringLiteral("gcsfuse"), QStringLiteral("goofys"),     QStringLiteral("juicefs"),
        QStringLiteral("glusterfs"), QStringLiteral("ceph-fuse"), QStringLiteral("mfs"),
        QStringLiteral("gvfsd-fuse"), QStringLiteral("vmhgfs-fuse"), QStringLiteral("virtiofs")};
    static const QStringList locali{
        QStringLiteral("ntfs-3g"),  QStringLiteral("lxcfs"),   QStringLiteral("encfs"),
        QStringLiteral("gocryptfs"), QStringLiteral("cryfs"),   QStringLiteral("securefs"),
        QStringLiteral("bindfs"),   QStringLiteral("mergerfs"), QStringLiteral("unionfs"),
        QStringLiteral("fuse-overlayfs"), QStringLiteral("squashfuse"), QStringLiteral("fuse-zip"),
        QStringLiteral("archivemount")};
    if (tipo.montaggio.isEmpty())
        return {Fuse, {}};  // no line: nothing tells it local
    if (tipo.montaggio == QLatin1String("fuseblk"))
        return {};
    const QString programma = dichiarato(tipo.montaggio);
    const bool senzaTipo = programma.isEmpty();
    if (!senzaTipo && diRete.contains(programma))
        return {programma, {}};
    const QString& origine = tipo.origine;
    if (senzaTipo
        && (origine.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || origine.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
            || origine.contains(QLatin1String("davfs"), Qt::CaseInsensitive)
            || tipo.opzioni.contains(QLatin1String("davfs"), Qt::CaseInsensitive)))
        return {QStringLiteral("davfs"), {}};
    if (!senzaTipo && !locali.contains(programma))
        return {Fuse, {}};
    if (origine.startsWith(QLatin1String("/dev/")))
        return {};
    if (origine.startsWith(u'/'))
        return {{}, origine};
    if (senzaTipo && !locali.contains(origine))
        return {Fuse, {}};
    return {};
}

Verdetto giudica(const TipoFileSystem& tipo)
{
    if (const QString nome = nomeDelKernel(tipo.magico); !nome.isEmpty())
        return {nome, {}};
    return diFuse(tipo) ? giudicaFuse(tipo) : Verdetto{};
}

// The file, or the nearest of its folders that exists: what a new file would lie on.
QString esistente(const QString& percorso)
{
    QFileInfo f(percorso);
    while (!f.exists() && !f.isRoot() && f.absolutePath() != f.absoluteFilePath())
        f = QFileInfo(f.absolutePath());
    return f.absoluteFilePath();
}

} // namespace

QString FileSystemDiReteDi(const QString& percorso)
{
    QString dove = esistente(percorso);
    QStringList sopraDi;  // what the mounts followed down declare, the outermost first
    QSet<QString> visti;
    for (int livello = 0;; ++livello) {
        const std::optional<TipoFileSystem> tipo = LeggiFileSystem(dove);
        if (!tipo)
            return livello == 0 ? QString() : Fuse;  // a source that cannot be examined
        const Verdetto v = giudica(*tipo);
        if (!v.rifiuto.isEmpty())
            return (sopraDi << v.rifiuto).join(QStringLiteral(" su "));
        if (v.sotto.isEmpty())
            return {};
        const QString chiave = QStringList{tipo->montaggio, tipo->origine, tipo->punto}.join(u'\n');
        if (livello >= ProfonditaMontaggi || visti.contains(chiave))
            return Fuse;
        visti.insert(chiave);
        if (const QString programma = dichiarato(tipo->montaggio); !programma.isEmpty())
            sopraDi << programma;
        dove = v.sotto;
    }
}

namespace {

// What was refused and where, and what to do: one text for each file, the company's pointing to
// the server database.
QString testoRifiuto(const QString& percorso, bool nuovo, AzioneArchivio azione, Archivio archivio,
                     const QString& fileSystem)
{
    const bool crea = azione == AzioneArchivio::Creazione || (azione == AzioneArchivio::AperturaOCreazione && nuovo);
    const QString cosa = crea ? QStringLiteral("Impossibile creare") : QStringLiteral("Impossibile aprire");
    const QString quale = archivio == Archivio::Ditta ? QStringLiteral("l'archivio della ditta")
                                                      : QStringLiteral("il database comune");
    const QString dove = !nuovo ? QStringLiteral("si trova")
                         : crea ? QStringLiteral("la sua cartella si trova")
                                : QStringLiteral("il file non c'è e la sua cartella si trova");
    const QString perche =
        archivio == Archivio::Ditta
            ? QStringLiteral("Lì i blocchi che impediscono a due postazioni di modificare gli stessi documenti non "
                             "valgono e l'archivio si potrebbe danneggiare. Tenere l'archivio su un disco locale del "
                             "computer che lo usa; per lavorare da più postazioni usare il database sul server "
                             "(PostgreSQL).")
            : QStringLiteral("Lì i blocchi che impediscono a due programmi di scriverlo insieme non valgono e il "
                             "database si potrebbe danneggiare. Tenere il database comune su un disco locale del "
                             "computer che lo usa.");
    return QStringLiteral("%1 %2 '%3': %4 su un disco di rete (%5). %6")
        .arg(cosa, quale, percorso, dove, fileSystem, perche);
}

} // namespace

void RifiutaFileSystemDiRete(const QString& percorso, const QString& sorgente, AzioneArchivio azione,
                             Archivio archivio)
{
    const QString nome = FileSystemDiReteDi(percorso);
    if (nome.isEmpty())
        return;  // local, or not examined: the opening or the creation tells what is wrong
    throw vb::ErroreVb(errore::FileSystemDiRete,
                       testoRifiuto(percorso, !QFileInfo::exists(percorso), azione, archivio, nome), sorgente);
}

} // namespace db::interno
