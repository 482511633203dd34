#include "platform/db/sqlite/FileSystemDiRete.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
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
constexpr qint64 ZfsMagic = 0x2FC12FC1;
constexpr qint64 BcachefsMagic = 0xCA451A4E;
constexpr qint64 JfsMagic = 0x3153464A;
constexpr qint64 HfsPlusMagic = 0x482B;
constexpr qint64 Ntfs3Magic = 0x7366746E;   // the kernel's ntfs3
constexpr qint64 NtfsMagic = 0x5346544E;    // its older driver

// A system with many mounts (containers) still lists them in well under this.
constexpr qint64 LimiteMountinfo = 4 * 1024 * 1024;

struct Sostituti {
    QString fileMontaggi;
    std::function<std::optional<quint64>(const QString&)> idMontaggio;
};

Sostituti& sostituti()
{
    static Sostituti s;
    return s;
}

QByteArray leggiMontaggi()
{
    const QString& scritto = sostituti().fileMontaggi;
    const QString elenco = scritto.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : scritto;
    const vb::FileInLettura f = vb::FileInLettura::Leggi(elenco, LimiteMountinfo);
    return f.esito() == vb::FileInLettura::Esito::Letto ? f.dati() : QByteArray();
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

// `percorso`, under the mount point `punto`, as it is inside the mount's file system, whose part
// shown there is `radice`.
QString dentro(const QString& radice, const QString& punto, const QString& percorso)
{
    return QDir::cleanPath(radice + u'/' + percorso.mid(punto == QLatin1String("/") ? 0 : punto.size()));
}

// A line of the mount list with its device ("8:1") and the id of the mount it is mounted on.
struct Riga {
    QByteArray dispositivo;
    quint64 genitore = 0;
    Montaggio montaggio;
};

// A line reads "36 35 0:52 / /mnt/x rw,nosuid shared:1 - fuse.sshfs host:/dir rw,...": the mount
// id is the first field, its parent's the second, the device the third, the root the fourth, the
// mount point the fifth; the type, the source and the file system's options follow the "-" that
// ends the optional fields. Fields escape their blanks (\040), so a line splits on blanks. A line
// cut short is none.
QList<Riga> righeMontaggi(const QByteArray& mountinfo)
{
    QList<Riga> righe;
    for (const QByteArray& riga : mountinfo.split('\n')) {
        const QList<QByteArray> campi = riga.split(' ');
        if (campi.size() < 10)
            continue;
        bool numero = false, genitore = false;
        const quint64 id = campi[0].toULongLong(&numero);
        const quint64 suo = campi[1].toULongLong(&genitore);
        if (!numero || !genitore)
            continue;
        for (qsizetype i = 6; i + 3 < campi.size(); ++i) {
            if (campi[i] != "-")
                continue;
            righe.append({campi[2], suo,
                          Montaggio{id, QString::fromUtf8(campi[i + 1]), campoMontaggi(campi[i + 2]),
                                    QString::fromUtf8(campi[i + 3]), campoMontaggi(campi[4]), campoMontaggi(campi[3])}});
            break;
        }
    }
    return righe;
}

// The line of the mount that holds `percorso`: the one of the kernel's mount id; without one, the
// one reached by place, as the kernel walks the path: from the first mount (one mounted on no
// listed mount but itself, the deepest over the path), into the mount on it whose point over the path comes
// first, and so on. That is the deepest mount point over the path (findmnt --target's rule), one
// mounted over another at the same point included, but not a mount that a later one over a folder
// above it hides (it is mounted on the mount beneath). -1 when none.
qsizetype indiceDi(const QList<Riga>& righe, std::optional<quint64> id, const QString& percorso)
{
    if (id) {
        for (qsizetype i = 0; i < righe.size(); ++i)
            if (righe[i].montaggio.id == *id)
                return i;
        return -1;
    }
    QSet<quint64> ids;
    for (const Riga& r : righe)
        ids.insert(r.montaggio.id);
    // Of two candidates, the one whose point comes first on the way down (`prima`), else the
    // deeper (`ultima`, of the roots); at one point, the later line.
    const auto scegli = [&](qsizetype scelto, qsizetype i, bool prima) {
        if (scelto < 0)
            return true;
        const qsizetype a = righe[scelto].montaggio.punto.size(), b = righe[i].montaggio.punto.size();
        return a == b || (prima ? b < a : b > a);
    };
    qsizetype scelto = -1;
    for (qsizetype i = 0; i < righe.size(); ++i)
        if ((!ids.contains(righe[i].genitore) || righe[i].genitore == righe[i].montaggio.id)
            && sopra(righe[i].montaggio.punto, percorso) && scegli(scelto, i, false))
            scelto = i;
    // A mount met twice (a list that loops) ends the walk.
    QSet<qsizetype> visti;
    while (scelto >= 0 && !visti.contains(scelto)) {
        visti.insert(scelto);
        qsizetype figlio = -1;
        for (qsizetype i = 0; i < righe.size(); ++i)
            if (i != scelto && righe[i].genitore == righe[scelto].montaggio.id && !visti.contains(i)
                && sopra(righe[i].montaggio.punto, percorso) && scegli(figlio, i, true))
                figlio = i;
        if (figlio < 0)
            break;
        scelto = figlio;
    }
    return scelto;
}

// What lies at a source that is a path.
CosaOrigine cosaOrigine(const QString& origine)
{
    struct stat st {};
    if (!origine.startsWith(u'/') || ::stat(QFile::encodeName(origine).constData(), &st) != 0)
        return CosaOrigine::Altro;
    return S_ISBLK(st.st_mode) ? CosaOrigine::Blocco : S_ISDIR(st.st_mode) ? CosaOrigine::Cartella : CosaOrigine::Altro;
}

// What statx says of a path (links followed), with the mount id where the kernel gives it; stat's
// answer where statx itself is missing (an old kernel, a sandbox that filters it).
struct Stato {
    Identita identita;
    quint32 maggiore = 0, minore = 0;
    bool file = false;
    quint64 nomi = 0;
    std::optional<quint64> idMontaggio = {};
};

std::optional<Stato> statoDi(const QByteArray& nome)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, nome.constData(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &sx) == 0) {
        Stato s{{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino}, sx.stx_dev_major, sx.stx_dev_minor,
                S_ISREG(sx.stx_mode), sx.stx_nlink};
        if (sx.stx_mask & STATX_MNT_ID)
            s.idMontaggio = sx.stx_mnt_id;
        return s;
    }
    if (const int e = errno; e != ENOSYS && e != EPERM)
        return std::nullopt;
    struct stat st {};
    if (::stat(nome.constData(), &st) != 0)
        return std::nullopt;
    return Stato{{st.st_dev, st.st_ino}, major(st.st_dev), minor(st.st_dev), S_ISREG(st.st_mode), st.st_nlink};
}

// The device of the path's own folder or file; none when it cannot be examined.
std::optional<quint64> dispositivoDi(const QString& percorso)
{
    const std::optional<Stato> s = statoDi(QFile::encodeName(percorso));
    return s ? std::optional<quint64>(s->identita.dispositivo) : std::nullopt;
}

// Where `find -xdev` meets every link of the file `interno` (inside the file system of the lines
// of `dispositivo`): its name under the mount of that file system that shows the most of it (the
// whole disk's, or a subvolume's, rather than a bind of one of its folders: a link elsewhere is
// not under that), then up its folders while they lie on its folder's device (a Btrfs subvolume
// nested in another has a device of its own, and no link leaves it; -xdev would not enter it from
// above). Empty when no mount shows the file in a folder.
QString cartellaDeiNomi(const QList<Riga>& righe, const QByteArray& dispositivo, const QString& interno,
                        const Identita& file)
{
    QList<const Montaggio*> mostrano;
    for (const Riga& r : righe)
        if (r.dispositivo == dispositivo && sopra(r.montaggio.radice, interno) && r.montaggio.radice != interno)
            mostrano << &r.montaggio;
    std::stable_sort(mostrano.begin(), mostrano.end(),
                     [](const Montaggio* a, const Montaggio* b) { return a->radice.size() < b->radice.size(); });
    for (const Montaggio* p : mostrano) {
        const QString nome =
            QDir::cleanPath(p->punto + u'/' + interno.mid(p->radice == QLatin1String("/") ? 0 : p->radice.size()));
        const std::optional<Stato> la = statoDi(QFile::encodeName(nome));
        if (!la || la->identita != file)
            continue;  // another mount covers it there
        QString cartella = QFileInfo(nome).absolutePath();
        const std::optional<quint64> suo = dispositivoDi(cartella);
        while (suo && cartella != p->punto) {
            const QString su = QFileInfo(cartella).absolutePath();
            if (su == cartella || dispositivoDi(su) != suo)
                break;
            cartella = su;
        }
        return cartella;
    }
    return {};
}

std::optional<TipoFileSystem> leggiDalSistema(const QString& percorso)
{
    const QByteArray nome = QFile::encodeName(percorso);
    struct statfs fs {};
    if (::statfs(nome.constData(), &fs) != 0)
        return std::nullopt;
    TipoFileSystem tipo;
    tipo.magico = qint64(static_cast<quint32>(fs.f_type));
    std::optional<Stato> stato = statoDi(nome);
    if (!stato)
        return tipo;
    tipo.identita = stato->identita;
    if (!sostituti().fileMontaggi.isEmpty() && sostituti().idMontaggio)
        stato->idMontaggio = sostituti().idMontaggio(percorso);
    const bool file = stato->file;
    if (file)
        tipo.nomi = stato->nomi;
    // The mount list names mount points without links.
    const QString canonico = QFileInfo(percorso).canonicalFilePath();
    const QString vero = canonico.isEmpty() ? percorso : canonico;
    const QList<Riga> righe = righeMontaggi(leggiMontaggi());
    const qsizetype i = indiceDi(righe, stato->idMontaggio, vero);
    if (i < 0)
        return tipo;
    // The line's device is its file system's, as every other line writes it (stat's may be a
    // subvolume's or a layer's).
    const QByteArray dispositivo = righe[i].dispositivo;
    const Montaggio& m = righe[i].montaggio;
    tipo.montaggio = m.tipo;
    tipo.origine = m.origine;
    tipo.opzioni = m.opzioni;
    tipo.punto = m.punto;
    tipo.cosaOrigine = cosaOrigine(m.origine);
    // The file inside its file system, as the root of a bind mount of it reads.
    const QString interno = file && sopra(m.punto, vero) ? dentro(m.radice, m.punto, vero) : QString();
    // Where a mount of the file's file system shows its folder, other than one of the file alone:
    // the file's name there, through the mount that shows the deepest of its folders (a subvolume's
    // rather than the whole disk's).
    const auto nomeDaUnaCartella = [&](const QString& escluso) {
        const Montaggio* scelto = nullptr;
        for (const Riga& r : righe) {
            const Montaggio& p = r.montaggio;
            if (r.dispositivo != dispositivo || p.punto == escluso || !sopra(p.radice, interno) || p.radice == interno)
                continue;
            if (!scelto || p.radice.size() > scelto->radice.size())
                scelto = &p;
        }
        if (!scelto)
            return QString();
        const QString resto = interno.mid(scelto->radice == QLatin1String("/") ? 0 : scelto->radice.size());
        return QDir::cleanPath(scelto->punto + u'/' + resto);
    };
    // A mount of the file on its own place (a read-only bind over itself) covers the one name it
    // had: no second name.
    const auto suSeStesso = [&](const Montaggio& sulFile) {
        qsizetype sotto = -1;
        for (qsizetype j = 0; j < righe.size(); ++j) {
            const Montaggio& p = righe[j].montaggio;
            if (righe[j].dispositivo == dispositivo && p.punto != sulFile.punto && sopra(p.punto, vero)
                && (sotto < 0 || p.punto.size() >= righe[sotto].montaggio.punto.size()))
                sotto = j;
        }
        if (sotto < 0)
            return false;
        const Montaggio& p = righe[sotto].montaggio;
        return dentro(p.radice, p.punto, vero) == interno;
    };
    // A mount of the file alone: its root names the file; or, whatever its root reads, its mount
    // point elsewhere is this very file.
    const auto delFile = [&](const Montaggio& p) {
        if (p.radice == interno)
            return !(p.punto == vero && suSeStesso(p));
        if (p.radice == QLatin1String("/") || sopra(p.punto, vero))
            return false;
        const std::optional<Stato> altro = statoDi(QFile::encodeName(p.punto));
        return altro && altro->file && altro->identita == stato->identita;
    };
    for (const Riga& r : righe) {
        if (!interno.isEmpty() && r.dispositivo == dispositivo && delFile(r.montaggio))
            tipo.montaggiDelFile << r.montaggio.punto;
        if (r.dispositivo != dispositivo && r.montaggio.tipo == m.tipo)
            tipo.altriMontaggi << r.montaggio;
    }
    if (tipo.montaggiDelFile.contains(vero))
        tipo.nomeDiPrima = nomeDaUnaCartella(vero);
    if (tipo.nomi > 1 && !interno.isEmpty())
        tipo.cartellaDeiNomi = cartellaDeiNomi(righe, dispositivo, interno, stato->identita);
    return tipo;
}

} // namespace

Montaggio MontaggioDi(const QByteArray& mountinfo, std::optional<quint64> id, const QString& percorso)
{
    const QList<Riga> righe = righeMontaggi(mountinfo);
    const qsizetype i = indiceDi(righe, id, percorso);
    return i < 0 ? Montaggio{} : righe[i].montaggio;
}

std::optional<TipoFileSystem> LeggiFileSystem(const QString& percorso)
{
    return lettura() ? lettura()(percorso) : leggiDalSistema(percorso);
}

void SostituisciLetturaFileSystem(std::function<std::optional<TipoFileSystem>(const QString&)> f)
{
    lettura() = std::move(f);
}

void SostituisciFileMontaggi(const QString& percorso, std::function<std::optional<quint64>(const QString&)> idMontaggio)
{
    sostituti() = {percorso, percorso.isEmpty() ? nullptr : std::move(idMontaggio)};
}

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

// The kernel's file systems known as a disk of this machine, or its memory.
bool localeDelKernel(qint64 magico)
{
    switch (magico) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case ZfsMagic:
    case BcachefsMagic:
    case JfsMagic:
    case REISERFS_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case Ntfs3Magic:
    case NtfsMagic:
    case HfsPlusMagic:
    case UDF_SUPER_MAGIC:
    case ISOFS_SUPER_MAGIC:
    case SQUASHFS_MAGIC:
    case EROFS_SUPER_MAGIC_V1:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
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

// What a FUSE program's files are: a network's; another folder's own, seen by another path; its
// own, kept in what lies beneath (encrypted, in an archive or an image).
enum class Genere { Sconosciuto, Rete, Vista, FileSuoi };

// The one table of the FUSE programs the judge knows (the header says why each is where it is).
Genere genereDi(const QString& programma)
{
    static const QHash<QString, Genere> tabella = [] {
        QHash<QString, Genere> t;
        for (const char* p : {"sshfs", "smbnetfs", "curlftpfs", "davfs", "s3fs", "rclone", "gcsfuse", "goofys",
                              "juicefs", "glusterfs", "ceph-fuse", "mfs", "gvfsd-fuse", "vmhgfs-fuse", "virtiofs"})
            t.insert(QLatin1String(p), Genere::Rete);
        for (const char* p : {"bindfs", "mergerfs", "unionfs", "unionfs-fuse", "fuse-overlayfs"})
            t.insert(QLatin1String(p), Genere::Vista);
        for (const char* p : {"gocryptfs", "cryfs", "securefs", "encfs", "fuse-zip", "archivemount", "squashfuse",
                              "ntfs-3g"})
            t.insert(QLatin1String(p), Genere::FileSuoi);
        return t;
    }();
    return tabella.value(programma, Genere::Sconosciuto);
}

const QString Ecryptfs = QStringLiteral("ecryptfs");

// Encrypted folders whose every mount keeps its own locks: mounted twice, two paths to one file.
bool unMontaggioAllaVolta(const QString& programma)
{
    return programma == QLatin1String("gocryptfs") || programma == QLatin1String("cryfs")
           || programma == QLatin1String("securefs") || programma == Ecryptfs;
}

// The folder a source names: a path that is a folder, or names no disk, no device (/dev/shm's
// folders are folders); "cryfs@/path", as cryfs writes it. Empty when it names none.
QString cartellaDellOrigine(const QString& programma, const QString& origine, CosaOrigine cosa)
{
    if (origine.startsWith(u'/'))
        return cosa == CosaOrigine::Cartella || !origine.startsWith(QLatin1String("/dev/")) ? origine : QString();
    const QString prefisso = programma + u'@';
    if (!programma.isEmpty() && origine.startsWith(prefisso) && origine.at(prefisso.size()) == u'/')
        return origine.mid(prefisso.size());
    return {};
}

// One mount's verdict: local; refused (a network's, one that cannot be told local, a kernel file
// system not known as local); or a view or files of their own over the path `sotto` (empty: its
// source names none).
struct Passo {
    enum class Tipo { Locale, Rete, NonDeterminabile, NonLocale, Vista, FileSuoi } tipo = Tipo::Locale;
    QString nome = {};  // the file system or program ("sshfs", "bindfs"); empty for plain "fuse"
    PercheNonDeterminabile perche = PercheNonDeterminabile::TipoSconosciuto;
    QString sotto = {};
};

// Files of their own, kept in the folder the source names; with none, nothing tells what lies
// beneath.
Passo fileSuoi(const QString& programma, const TipoFileSystem& tipo)
{
    const QString sotto = cartellaDellOrigine(programma, tipo.origine, tipo.cosaOrigine);
    if (sotto.isEmpty())
        return {Passo::Tipo::NonDeterminabile, programma, PercheNonDeterminabile::SenzaCartella};
    return {Passo::Tipo::FileSuoi, programma, {}, sotto};
}

Passo giudicaFuse(const TipoFileSystem& tipo)
{
    using T = Passo::Tipo;
    if (tipo.montaggio.isEmpty())
        return {T::NonDeterminabile, {}, PercheNonDeterminabile::SenzaMontaggio};
    if (tipo.montaggio == QLatin1String("fuseblk"))
        return {};
    const QString programma = dichiarato(tipo.montaggio);
    const QString& origine = tipo.origine;
    // A disk by what lies there; a folder is followed down wherever it is (/dev/shm too); any
    // other path under /dev names nothing beneath.
    if (tipo.cosaOrigine == CosaOrigine::Blocco)
        return {};
    const bool percorso = origine.startsWith(u'/')
                          && (tipo.cosaOrigine == CosaOrigine::Cartella || !origine.startsWith(QLatin1String("/dev/")));
    if (programma.isEmpty()) {
        // davfs2 mounts plain "fuse" with the URL as its source.
        if (origine.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || origine.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
            || origine.contains(QLatin1String("davfs"), Qt::CaseInsensitive)
            || tipo.opzioni.contains(QLatin1String("davfs"), Qt::CaseInsensitive))
            return {T::Rete, QStringLiteral("davfs")};
        // A folder as the source and no type: bindfs mounts so.
        if (percorso)
            return {T::Vista, {}, {}, origine};
        // Else the source may name the program.
        switch (genereDi(origine)) {
        case Genere::Rete:
            return {T::Rete, origine};
        case Genere::Vista:
            return {T::Vista, origine};
        case Genere::FileSuoi:
            return {T::NonDeterminabile, origine, PercheNonDeterminabile::SenzaCartella};
        case Genere::Sconosciuto:
            return {T::NonDeterminabile, {}, PercheNonDeterminabile::TipoSconosciuto};
        }
    }
    switch (genereDi(programma)) {
    case Genere::Rete:
        return {T::Rete, programma};
    case Genere::Sconosciuto:
        return {T::NonDeterminabile, programma, PercheNonDeterminabile::TipoSconosciuto};
    case Genere::Vista:
        return {T::Vista, programma, {}, percorso ? origine : QString()};
    case Genere::FileSuoi:
        return fileSuoi(programma, tipo);
    }
    return {T::NonDeterminabile, programma, PercheNonDeterminabile::TipoSconosciuto};
}

Passo giudica(const TipoFileSystem& tipo)
{
    if (const QString nome = nomeDelKernel(tipo.magico); !nome.isEmpty())
        return {Passo::Tipo::Rete, nome};
    if (diFuse(tipo))
        return giudicaFuse(tipo);
    // The kernel's encrypted folder (an encrypted home): its line names the folder it keeps its
    // files in.
    if (tipo.magico == ECRYPTFS_SUPER_MAGIC || tipo.montaggio == Ecryptfs) {
        if (tipo.montaggio.isEmpty())
            return {Passo::Tipo::NonDeterminabile, Ecryptfs, PercheNonDeterminabile::SenzaMontaggio};
        return fileSuoi(Ecryptfs, tipo);
    }
    if (localeDelKernel(tipo.magico))
        return {};
    // Named as its mount declares it, else by its number.
    return {Passo::Tipo::NonLocale, tipo.montaggio.isEmpty()
                                        ? QStringLiteral("0x%1").arg(quint32(tipo.magico), 0, 16)
                                        : tipo.montaggio};
}

// `pieno`, under the view mounted at `punto` whose source is `sotto`, as it is in that folder;
// with no mount point known, the file of that name in the folder itself.
QString sottoLaVista(const QString& pieno, const QString& punto, const QString& sotto)
{
    if (punto.isEmpty() || !sopra(punto, pieno))
        return QDir::cleanPath(sotto + u'/' + QFileInfo(pieno).fileName());
    return QDir::cleanPath(sotto + u'/' + pieno.mid(punto == QLatin1String("/") ? 0 : punto.size()));
}

// A local file with another name: more than one link, or a mount of the file alone (the name
// opened is one, or another is); or, for a file whose mount the list does not show, no telling.
// Nothing when it has one name.
std::optional<GiudizioFileSystem> altroNome(const TipoFileSystem& tipo, const QString& vero)
{
    if (tipo.nomi <= 1 && tipo.montaggiDelFile.isEmpty()) {
        // A file (it has a name) of no line: whether a mount shows it elsewhere, or the name
        // opened is one, cannot be told.
        if (tipo.nomi == 1 && tipo.montaggio.isEmpty())
            return GiudizioFileSystem{EsitoFileSystem::NomiNonDeterminabili};
        return std::nullopt;
    }
    GiudizioFileSystem g{EsitoFileSystem::AltroNome};
    g.nomi = tipo.nomi > 1 ? tipo.nomi : 0;
    g.disco = tipo.cartellaDeiNomi;
    for (const QString& punto : tipo.montaggiDelFile) {
        if (punto == vero)
            g.coperta = true;
        else
            g.altri << punto;
    }
    // The name opened is a mount of the file alone: its first name, where a mount shows it.
    if (g.coperta)
        g.cartella = tipo.nomeDiPrima;
    return g;
}

// What the folder `cartella` is beneath the views over it: its device and inode (a link, or a
// kernel bind of it, is itself); none when it cannot be examined.
std::optional<Identita> identitaSottoLeViste(QString cartella)
{
    for (int livello = 0; livello <= ProfonditaMontaggi; ++livello) {
        const QString vera = QFileInfo(cartella).canonicalFilePath();
        const std::optional<TipoFileSystem> tipo = vera.isEmpty() ? std::nullopt : LeggiFileSystem(vera);
        if (!tipo || !tipo->identita)
            return std::nullopt;
        const Passo passo = diFuse(*tipo) ? giudicaFuse(*tipo) : Passo{};
        if (passo.tipo != Passo::Tipo::Vista || passo.sotto.isEmpty())
            return tipo->identita;
        const QString sotto = sottoLaVista(vera, tipo->punto, passo.sotto);
        if (sotto == vera)
            return std::nullopt;  // a view over itself: the folder beneath is out of reach
        cartella = sotto;
    }
    return std::nullopt;
}

// The other mounts of the encrypted folder that `tipo` mounts (`passo`): the same folder, by what it
// is or, where either cannot be examined, by the same text. Their mount points, in the list's order.
QStringList altriMontaggi(const TipoFileSystem& tipo, const Passo& passo)
{
    QStringList punti;
    std::optional<std::optional<Identita>> questa;
    for (const Montaggio& altro : tipo.altriMontaggi) {
        // Any path is compared: what it is decides.
        const QString cartella = cartellaDellOrigine(passo.nome, altro.origine, CosaOrigine::Cartella);
        if (cartella.isEmpty())
            continue;
        if (cartella == passo.sotto) {
            punti << altro.punto;
            continue;
        }
        if (!questa)
            questa = identitaSottoLeViste(passo.sotto);
        if (!*questa)
            continue;
        if (const std::optional<Identita> quella = identitaSottoLeViste(cartella); quella && *quella == **questa)
            punti << altro.punto;
    }
    return punti;
}

// The file, or the nearest of its folders that exists: what a new file would lie on.
QString esistente(const QString& percorso)
{
    QFileInfo f(percorso);
    while (!f.exists() && !f.isRoot() && f.absolutePath() != f.absoluteFilePath())
        f = QFileInfo(f.absolutePath());
    return f.absoluteFilePath();
}

QString catena(QStringList sopraDi, const QString& nome)
{
    if (nome.isEmpty() && sopraDi.isEmpty())
        return {};
    return (sopraDi << (nome.isEmpty() ? Fuse : nome)).join(QStringLiteral(" su "));
}

} // namespace

GiudizioFileSystem GiudicaFileSystem(const QString& percorso)
{
    using T = Passo::Tipo;
    const QString assoluto = QFileInfo(percorso).absoluteFilePath();
    QString dove = esistente(assoluto);
    // The file as it is reached at the level judged: under each view, the same file in the folder
    // beneath, until a mount whose files are its own.
    const QString vero = QFileInfo(dove).canonicalFilePath();
    QString pieno = vero.isEmpty() ? assoluto : vero + assoluto.mid(dove.size());
    bool soloViste = true;
    std::optional<TipoFileSystem> primo;  // the file's own, or its folder's: its names
    std::optional<QString> vista;         // the outermost view's program, once one is crossed
    QStringList sopraDi;                  // what the mounts followed down declare, the outermost first
    QSet<QString> visti;
    for (int livello = 0;; ++livello) {
        const std::optional<TipoFileSystem> tipo = LeggiFileSystem(dove);
        if (!tipo) {
            if (livello == 0)
                return {};
            GiudizioFileSystem g{EsitoFileSystem::NonDeterminabile, sopraDi.join(QStringLiteral(" su ")),
                                 PercheNonDeterminabile::SottoNonEsaminabile, dove};
            g.fuse = diFuse(*primo);
            return g;
        }
        if (livello == 0)
            primo = tipo;
        const Passo passo = giudica(*tipo);
        const auto nonDeterminabile = [&](const QString& nome, PercheNonDeterminabile perche) {
            GiudizioFileSystem g{EsitoFileSystem::NonDeterminabile, nome, perche};
            g.fuse = diFuse(*primo);
            if (perche == PercheNonDeterminabile::SenzaCartella)
                g.origine = tipo->origine;
            return g;
        };
        switch (passo.tipo) {
        case T::Rete:
            return {EsitoFileSystem::Rete, (sopraDi << passo.nome).join(QStringLiteral(" su "))};
        case T::NonDeterminabile:
            return nonDeterminabile(catena(sopraDi, passo.nome), passo.perche);
        case T::NonLocale: {
            GiudizioFileSystem g{EsitoFileSystem::NonLocale, (sopraDi << passo.nome).join(QStringLiteral(" su "))};
            g.cartella = QFileInfo(dove).isDir() ? dove : QFileInfo(dove).absolutePath();
            g.origine = tipo->origine;
            g.cosaOrigine = tipo->cosaOrigine;
            return g;
        }
        case T::Locale:
            if (vista)
                return {EsitoFileSystem::Vista, *vista, {}, QFileInfo(pieno).absolutePath()};
            return altroNome(*primo, vero).value_or(GiudizioFileSystem{});
        case T::Vista:
        case T::FileSuoi:
            break;
        }
        const bool eVista = passo.tipo == T::Vista && soloViste;
        if (eVista && !vista)
            vista = passo.nome;
        if (passo.sotto.isEmpty()) {
            // A view that names no folder: the company's, still a view; beneath files of their own,
            // nothing can be told of what it lies on.
            if (eVista)
                return {EsitoFileSystem::Vista, *vista};
            return nonDeterminabile(catena(sopraDi, passo.nome), PercheNonDeterminabile::SenzaCartella);
        }
        // An encrypted folder mounted again elsewhere: two paths to one file.
        if (passo.tipo == T::FileSuoi && unMontaggioAllaVolta(passo.nome))
            if (const QStringList altri = altriMontaggi(*tipo, passo); !altri.isEmpty()) {
                GiudizioFileSystem g{EsitoFileSystem::DoppioMontaggio, passo.nome};
                g.altri = altri;
                g.fuse = passo.nome != Ecryptfs;
                return g;
            }
        const QString chiave = QStringList{tipo->montaggio, tipo->origine, tipo->punto}.join(u'\n');
        if (livello >= ProfonditaMontaggi || visti.contains(chiave))
            return nonDeterminabile({}, PercheNonDeterminabile::TroppiMontaggi);
        visti.insert(chiave);
        if (!passo.nome.isEmpty())
            sopraDi << passo.nome;
        if (!eVista) {
            // Beneath files of their own, the folder they are kept in.
            soloViste = false;
            dove = passo.sotto;
            continue;
        }
        // A view of the company's folder: the same file in the folder beneath, unless the view
        // covers that folder (mounted over it, or over a folder that holds it).
        pieno = sottoLaVista(pieno, tipo->punto, passo.sotto);
        if (!tipo->punto.isEmpty() && sopra(tipo->punto, pieno))
            return {EsitoFileSystem::Vista, *vista, {}, tipo->punto, true};
        dove = pieno;
        while (!QFileInfo::exists(dove) && dove != passo.sotto && sopra(passo.sotto, dove))
            dove = QFileInfo(dove).absolutePath();
    }
}

namespace {

QString entroParentesi(const QString& nome)
{
    return nome.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(nome);
}

// How to see where a file system not known as local takes its files from, and what its source,
// as its line gives it, says of that.
QString provenienza(const GiudizioFileSystem& g)
{
    const QString comando = QStringLiteral("Il comando \"df -T '%1'\" ne mostra il tipo e la provenienza").arg(g.cartella);
    const QString& o = g.origine;
    if (g.cosaOrigine == CosaOrigine::Blocco)
        return comando + QStringLiteral(": qui il dispositivo '%1', un disco di questo computer di un tipo che il "
                                        "programma non conosce. ").arg(o);
    if (g.cosaOrigine == CosaOrigine::Cartella)
        return comando + QStringLiteral(": qui la cartella '%1', che quel file system mostra per un'altra strada. ").arg(o);
    if (o.startsWith(QLatin1String("//")) || o.contains(QLatin1String(":/")))
        return comando + QStringLiteral(": qui '%1', il nome di un altro computer, cioè un disco di rete. ").arg(o);
    const QString qui = o.isEmpty() ? QString() : QStringLiteral(" (qui '%1', che non dice dove sono i file)").arg(o);
    return comando + qui
           + QStringLiteral(": un nome di computer (server:/cartella, //server/cartella) è un disco di rete, un "
                            "dispositivo (/dev/...) un disco di questo computer. ");
}

// The user's own folder is on a local disk: somewhere to copy a refused file to.
bool personaleLocale()
{
    const QString casa = QFileInfo(QDir::homePath()).canonicalFilePath();
    return !casa.isEmpty() && GiudicaFileSystem(casa).esito == EsitoFileSystem::Locale;
}

// The words every refusal shares: what was refused and where, for which file.
struct Parole {
    QString percorso;
    bool ditta = true;
    bool crea = false;
    QString inizio;     // "Impossibile aprire l'archivio della ditta '...': "
    QString laCartella; // of a file not there yet: "la sua cartella "
    QString siTrova;    // "si trova", after laCartella
    QString chi;        // "l'archivio", "il database comune"
    QString danno;      // "l'archivio si potrebbe danneggiare"
    QString laDitta;    // what is opened: "la ditta", "il database comune"
};

Parole paroleDi(const QString& percorso, bool nuovo, AzioneArchivio azione, Archivio archivio)
{
    Parole p;
    p.percorso = percorso;
    p.crea = azione == AzioneArchivio::Creazione || (azione == AzioneArchivio::AperturaOCreazione && nuovo);
    p.ditta = archivio == Archivio::Ditta;
    const QString cosa = p.crea ? QStringLiteral("Impossibile creare") : QStringLiteral("Impossibile aprire");
    const QString quale = p.ditta ? QStringLiteral("l'archivio della ditta") : QStringLiteral("il database comune");
    p.inizio = QStringLiteral("%1 %2 '%3': ").arg(cosa, quale, percorso);
    p.laCartella = !nuovo ? QString() : p.crea ? QStringLiteral("la sua cartella ")
                                               : QStringLiteral("il file non c'è e la sua cartella ");
    p.siTrova = p.laCartella + QStringLiteral("si trova");
    p.chi = p.ditta ? QStringLiteral("l'archivio") : QStringLiteral("il database comune");
    p.danno = p.ditta ? QStringLiteral("l'archivio si potrebbe danneggiare")
                      : QStringLiteral("il database si potrebbe danneggiare");
    p.laDitta = p.ditta ? QStringLiteral("la ditta") : QStringLiteral("il database comune");
    return p;
}

// "in 'a'", "in 'a' e in 'b'", "in 'a', in 'b' e in 'c'".
QString inOgnuno(const QStringList& punti)
{
    QStringList in;
    for (const QString& punto : punti)
        in << QStringLiteral("in '%1'").arg(punto);
    const QString ultimo = in.isEmpty() ? QString() : in.takeLast();
    return in.isEmpty() ? ultimo : in.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo;
}

// "umount 'a'; umount 'b'".
QString smontaOgnuno(const QString& comando, const QStringList& punti)
{
    QStringList comandi;
    for (const QString& punto : punti)
        comandi << QStringLiteral("%1 '%2'").arg(comando, punto);
    return comandi.join(QStringLiteral("; "));
}

// What to do about a file with another name: unmount every other mount of it, find its links, and
// leave one name.
QString fareConAltroNome(const Parole& p, const GiudizioFileSystem& g)
{
    QStringList fare;
    const QString& percorso = p.percorso;
    if (g.coperta) {
        const QString da = g.cartella.isEmpty() ? QStringLiteral("dal suo posto") : QStringLiteral("da '%1'").arg(g.cartella);
        if (g.altri.isEmpty())
            fare << QStringLiteral("Smontare questo montaggio (umount '%1') e aprire %2 %3.").arg(percorso, p.laDitta, da);
        else
            fare << QStringLiteral("Smontare questo montaggio e gli altri del solo file (%1) e aprire %2 %3.")
                        .arg(smontaOgnuno(QStringLiteral("umount"), QStringList{percorso} + g.altri), p.laDitta, da);
    } else if (g.altri.size() == 1) {
        fare << QStringLiteral("Smontare l'altro montaggio (umount '%1') e aprire %2 da un posto solo.")
                    .arg(g.altri.first(), p.laDitta);
    } else if (!g.altri.isEmpty()) {
        fare << QStringLiteral("Smontare gli altri montaggi (%1) e aprire %2 da un posto solo.")
                    .arg(smontaOgnuno(QStringLiteral("umount"), g.altri), p.laDitta);
    }
    if (g.nomi > 1) {
        const QString file = g.coperta && !g.cartella.isEmpty() ? g.cartella : percorso;
        if (!g.disco.isEmpty())
            fare << QStringLiteral("Gli altri nomi si trovano con il comando: find '%1' -xdev -samefile '%2'.").arg(g.disco, file);
        fare << QStringLiteral("Per lasciarne uno solo, chiudere ogni programma che usa %1 e mettere al posto del file una "
                               "sua copia vera (cp '%2' '%2.copia', poi mv '%2.copia' '%2'): gli altri nomi restano alla "
                               "vecchia copia.")
                    .arg(p.laDitta, file);
    }
    return fare.join(u' ');
}

QString testoAltroNome(const Parole& p, const GiudizioFileSystem& g)
{
    QString quale;
    const QString montatoAnche = QStringLiteral("montato anche %1 (mount --bind)").arg(inOgnuno(g.altri));
    if (g.coperta) {
        quale = QStringLiteral("questo nome è un montaggio del solo file (mount --bind), che si trova anche %1")
                    .arg(g.cartella.isEmpty() ? QStringLiteral("altrove") : QStringLiteral("in '%1'").arg(g.cartella));
        if (!g.altri.isEmpty())
            quale += QStringLiteral(" ed è ") + montatoAnche;
    } else if (!g.altri.isEmpty()) {
        quale = QStringLiteral("è ") + montatoAnche;
    }
    if (g.nomi > 1) {
        const QString collegamenti = QStringLiteral("ne ha %1 in tutto (collegamenti fissi, come ne lasciano le "
                                                    "copie fatte con \"cp -al\")")
                                         .arg(g.nomi);
        quale = quale.isEmpty() ? collegamenti : collegamenti + QStringLiteral(", ed ") + quale;
    }
    return p.inizio
           + QStringLiteral("il file ha un altro nome: %1. Ogni nome ha il suo registro delle modifiche e i blocchi "
                            "presi da un nome non fermano chi usa l'altro: %2. %3")
                 .arg(quale, p.danno, fareConAltroNome(p, g));
}

// Where the system lists no mount of the file: no telling whether another name shows it.
QString testoNomiNonDeterminabili(const Parole& p)
{
    return p.inizio
           + QStringLiteral("non si può sapere se il file ha un altro nome (un montaggio del solo file, mount --bind), "
                            "perché il sistema non ne elenca il montaggio (/proc/self/mountinfo). Ogni nome avrebbe il "
                            "suo registro delle modifiche e i blocchi presi da un nome non fermerebbero chi usa l'altro: "
                            "%1. Aprire %2 dove il sistema elenca i montaggi (con /proc montato).")
                 .arg(p.danno, p.laDitta);
}

QString testoDoppioMontaggio(const Parole& p, const GiudizioFileSystem& g)
{
    const QString smonta = g.fuse ? QStringLiteral("fusermount -u") : QStringLiteral("umount");
    if (g.altri.size() == 1)
        return p.inizio + p.siTrova
               + QStringLiteral(" in una cartella cifrata (%1) montata anche in '%2'. I due montaggi non condividono i "
                                "blocchi: chi usa %3 dall'altro montaggio non ferma chi lo usa da questo e %4. "
                                "Smontare l'altro montaggio (%6 '%2') e aprire %5 da un montaggio solo.")
                     .arg(g.nome, g.altri.first(), p.chi, p.danno, p.laDitta, smonta);
    return p.inizio + p.siTrova
           + QStringLiteral(" in una cartella cifrata (%1) montata anche %2. I montaggi non condividono i blocchi: chi "
                            "usa %3 da un altro montaggio non ferma chi lo usa da questo e %4. Smontare gli altri "
                            "montaggi (%6) e aprire %5 da un montaggio solo.")
                 .arg(g.nome, inOgnuno(g.altri), p.chi, p.danno, p.laDitta, smontaOgnuno(smonta, g.altri));
}

// What was refused and where, what was found, and what to do: one text for each file and each
// finding, the company's pointing to the server database.
QString testoRifiuto(const QString& percorso, bool nuovo, AzioneArchivio azione, Archivio archivio,
                     const GiudizioFileSystem& g)
{
    const Parole parole = paroleDi(percorso, nuovo, azione, archivio);
    switch (g.esito) {
    case EsitoFileSystem::AltroNome:
        return testoAltroNome(parole, g);
    case EsitoFileSystem::NomiNonDeterminabili:
        return testoNomiNonDeterminabili(parole);
    case EsitoFileSystem::DoppioMontaggio:
        return testoDoppioMontaggio(parole, g);
    case EsitoFileSystem::Locale:
    case EsitoFileSystem::Rete:
    case EsitoFileSystem::Vista:
    case EsitoFileSystem::NonDeterminabile:
    case EsitoFileSystem::NonLocale:
        break;
    }
    const bool crea = parole.crea;
    const bool ditta = parole.ditta;
    const QString& inizio = parole.inizio;
    const QString& laCartella = parole.laCartella;
    const QString& siTrova = parole.siTrova;
    const QString& chi = parole.chi;
    const QString& danno = parole.danno;

    if (g.esito == EsitoFileSystem::NonLocale) {
        const QString perche =
            ditta ? QStringLiteral("Se è una cartella condivisa con un altro computer, o con il sistema che ospita questa "
                                   "macchina virtuale, i blocchi che impediscono a due postazioni di modificare gli "
                                   "stessi documenti non valgono e l'archivio si potrebbe danneggiare. ")
                  : QStringLiteral("Se è una cartella condivisa con un altro computer, o con il sistema che ospita questa "
                                   "macchina virtuale, i blocchi che impediscono a due programmi di scriverlo insieme "
                                   "non valgono e il database si potrebbe danneggiare. ");
        const QString comePersonale =
            personaleLocale() ? QStringLiteral(" (come la cartella personale)") : QString();
        const QString fare = ditta ? QStringLiteral("Copiare la ditta su un disco locale del computer che la usa%1; per "
                                                    "lavorare da più postazioni usare il database sul server (PostgreSQL).")
                                         .arg(comePersonale)
                                   : QStringLiteral("Copiare il database comune su un disco locale del computer che lo "
                                                    "usa%1.")
                                         .arg(comePersonale);
        return inizio + siTrova
               + QStringLiteral(" su un file system di tipo %1, che il programma non conosce come disco locale. %2%3%4")
                     .arg(g.nome, perche, provenienza(g), fare);
    }

    if (g.esito == EsitoFileSystem::Vista) {
        const QString diQuale = g.coperta             ? QStringLiteral("di una cartella che la vista stessa copre")
                                : g.cartella.isEmpty() ? QStringLiteral("di un'altra cartella")
                                                       : QStringLiteral("della cartella '%1'").arg(g.cartella);
        const QString che = (laCartella.isEmpty() ? QStringLiteral("la sua cartella ") : laCartella)
                            + QStringLiteral("è una vista FUSE%1 %2: gli stessi file, raggiunti per un'altra strada. ")
                                  .arg(entroParentesi(g.nome), diQuale);
        // Some views pass the locks on (bindfs --enable-lock-forwarding); none passes the memory
        // that the write-ahead log shares.
        const QString perche =
            QStringLiteral("Chi usa %1 dalla cartella originale e chi lo usa dalla vista non condividono la memoria "
                           "del registro delle modifiche (il file -shm), né i blocchi se la vista non li inoltra, e "
                           "%2. ")
                .arg(chi, danno);
        const QString nellaCartella = crea ? (ditta ? QStringLiteral("creare l'archivio nella cartella stessa")
                                                    : QStringLiteral("creare il database comune nella cartella stessa"))
                                           : (ditta ? QStringLiteral("aprire la ditta dalla cartella stessa")
                                                    : QStringLiteral("aprire il database comune dalla cartella stessa"));
        QString fare;
        if (g.coperta) {
            // The folder lies under the view: it is reached only once the view is gone.
            fare = QStringLiteral("Smontare la vista (fusermount -u '%1') e poi %2.").arg(g.cartella, nellaCartella);
        } else {
            const QString dove = g.cartella.isEmpty() ? QStringLiteral("dalla cartella in cui si trova davvero")
                                                      : QStringLiteral("dalla cartella originale");
            const QString nella = g.cartella.isEmpty() ? QStringLiteral("nella cartella in cui si troverebbe davvero")
                                                       : QStringLiteral("nella cartella originale");
            fare = crea ? (ditta ? QStringLiteral("Creare l'archivio %1, non nella vista.").arg(nella)
                                 : QStringLiteral("Creare il database comune %1, non nella vista.").arg(nella))
                        : (ditta ? QStringLiteral("Aprire la ditta %1, non dalla vista.").arg(dove)
                                 : QStringLiteral("Aprire il database comune %1, non dalla vista.").arg(dove));
        }
        return inizio + che + perche + fare;
    }

    if (g.esito == EsitoFileSystem::NonDeterminabile) {
        QString motivo;
        switch (g.perche) {
        case PercheNonDeterminabile::TipoSconosciuto:
            motivo = QStringLiteral("è di un tipo che il programma non conosce");
            break;
        case PercheNonDeterminabile::SenzaCartella:
            motivo = g.origine.isEmpty()
                         ? QStringLiteral("il suo montaggio non dice quale cartella c'è sotto")
                         : QStringLiteral("il suo montaggio non dice quale cartella c'è sotto (come origine vi si "
                                          "legge solo \"%1\")")
                               .arg(g.origine);
            break;
        case PercheNonDeterminabile::SenzaMontaggio:
            motivo = QStringLiteral("il sistema non ne elenca il montaggio");
            break;
        case PercheNonDeterminabile::TroppiMontaggi:
            motivo = QStringLiteral("è montato su troppi altri file system FUSE");
            break;
        case PercheNonDeterminabile::SottoNonEsaminabile:
            motivo = QStringLiteral("la cartella che c'è sotto ('%1') non si può esaminare").arg(g.cartella);
            break;
        }
        const QString perche =
            ditta ? QStringLiteral("Se non lo è, i blocchi che impediscono a due postazioni di modificare gli stessi "
                                   "documenti non valgono e l'archivio si potrebbe danneggiare. Tenere l'archivio "
                                   "direttamente su un disco locale del computer che lo usa; per lavorare da più "
                                   "postazioni usare il database sul server (PostgreSQL).")
                  : QStringLiteral("Se non lo è, i blocchi che impediscono a due programmi di scriverlo insieme non "
                                   "valgono e il database si potrebbe danneggiare. Tenere il database comune "
                                   "direttamente su un disco locale del computer che lo usa.");
        // An encrypted folder whose line names none is followed once its mount names it.
        const QString comeSeguirla =
            g.perche == PercheNonDeterminabile::SenzaCartella && g.fuse
                ? QStringLiteral(" Una cartella cifrata montata con la cartella dei suoi file cifrati come origine "
                                 "(l'opzione fsname di FUSE; per securefs --fsname seguito da quella cartella) il "
                                 "programma la può esaminare.")
                : QString();
        return inizio + siTrova
               + QStringLiteral(" su un file system%1%2 di cui non si può sapere se è locale, perché %3. %4%5")
                     .arg(g.fuse ? QStringLiteral(" FUSE") : QString(), entroParentesi(g.nome), motivo, perche,
                          comeSeguirla);
    }

    const QString perche =
        ditta ? QStringLiteral("Lì i blocchi che impediscono a due postazioni di modificare gli stessi documenti non "
                               "valgono e l'archivio si potrebbe danneggiare. Tenere l'archivio su un disco locale del "
                               "computer che lo usa; per lavorare da più postazioni usare il database sul server "
                               "(PostgreSQL).")
              : QStringLiteral("Lì i blocchi che impediscono a due programmi di scriverlo insieme non valgono e il "
                               "database si potrebbe danneggiare. Tenere il database comune su un disco locale del "
                               "computer che lo usa.");
    return inizio + siTrova + QStringLiteral(" su un disco di rete (%1). %2").arg(g.nome, perche);
}

} // namespace

void RifiutaFileSystemDiRete(const QString& percorso, const QString& sorgente, AzioneArchivio azione,
                             Archivio archivio)
{
    const GiudizioFileSystem g = GiudicaFileSystem(percorso);
    if (g.esito == EsitoFileSystem::Locale)
        return;  // local, or not examined: the opening or the creation tells what is wrong
    throw vb::ErroreVb(errore::FileSystemDiRete,
                       testoRifiuto(percorso, !QFileInfo::exists(percorso), azione, archivio, g), sorgente);
}

} // namespace db::interno
