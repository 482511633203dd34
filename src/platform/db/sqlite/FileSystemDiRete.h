#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A company file is opened only where its locks hold: on a disk of the one machine that opens
// it. Its lock rows count a session of another boot as ended (SessioneFile.h), and SQLite's own
// locks and the write-ahead log's shared memory hold only among the processes of one kernel; on a
// folder that several machines mount, each would believe itself alone. What the folder is, is
// told by its file system's type, read without opening the file (closing any descriptor of an
// open database cancels the engine's locks). The menu's common database is held to the same
// (VerificaDiscoLocaleComune, ConnessioneQt.h), and told in its own words.
//
// What lies beneath decides, and whose files the company's are there. By statfs's f_type, a kernel
// file system is local only when it is known as one: the disk file systems (ext2/3/4, XFS, Btrfs,
// F2FS, ZFS, bcachefs, JFS, ReiserFS, NILFS2, FAT, exFAT, NTFS, HFS+, UDF, ISO 9660, SquashFS,
// EROFS), tmpfs and ramfs, the kernel's overlay (a container's own file system). Named as network
// file systems: NFS; SMB/CIFS (smbfs, cifs, smb3); NCP; Coda; AFS (OpenAFS, kAFS); CephFS; Lustre;
// 9P (v9fs: virtual machines' and WSL's shared folders); GFS2, OCFS2, GPFS, which several machines
// mount at once; vboxsf, a virtual machine's folder shared with its host. Any other is refused by
// the type its mount declares (another hypervisor's shared folder, prl_fs; OrangeFS; BeeGFS ...),
// but the kernel's encrypted folder, ecryptfs, judged as the FUSE ones (below).
// A local file is refused too when it has another name (more than one link, or a bind mount of the
// file alone): each name gets its own write-ahead log and shared memory beside it, and the locks
// taken through one name do not reach the other. The refusal says where the other name is, when a
// mount shows it, or how to find the links (find on the file's disk) and make one name of them.
// Each path's mount is found by what it is: the mount id that statx gives (STATX_MNT_ID), the
// first field of /proc/self/mountinfo; only where the kernel gives none (before 5.8, or statx
// refused by a sandbox), by place: the deepest mount point over the path, as the kernel walks it
// (findmnt --target's rule; a mount hidden by a later one over a folder above it is passed by).
// Never by the device: a Btrfs file carries its subvolume's device (0:51 where the list says
// 0:50), an overlay's file its layer's, which may be another line's. The place tells a mount of
// the file alone through either name: through its own, the deepest point is the file itself;
// through the first, a line's root names the file, or its mount point is the very file (device
// and inode). A file whose mount the list does not show (no list, no line over the path) is
// refused: whether another name shows it cannot be told.
// The advice for hard links runs find -xdev from where every link lies beneath: the mount that
// shows the most of the file's file system (not a bind of a folder, which holds only some), up
// the file's folders while on their device (a nested Btrfs subvolume has one of its own, and
// -xdev would not enter it). Every other mount of the file, or of an encrypted folder, is named.
// A FUSE mount is judged by its line (the mount over the path): by the program its type declares
// ("fuse.sshfs": sshfs), else, for plain "fuse", by its source. The programs, each with what its
// files are, are one table (genereDi in the .cpp):
//   network: sshfs, smbnetfs, curlftpfs, davfs, s3fs, rclone, gcsfuse, goofys, juicefs, glusterfs,
//     ceph-fuse, mfs (MooseFS), gvfsd-fuse (the desktop's network places), vmhgfs-fuse, virtiofs;
//     plain "fuse" with a URL's source, or davfs2 named there, is davfs. Refused as a network disk.
//   views of folders: bindfs, mergerfs, unionfs, unionfs-fuse, fuse-overlayfs, and plain "fuse"
//     whose source is a folder (bindfs mounts so). Their files are the folders' own files, also
//     reachable by their own paths, and the locks taken through one path do not reach the other
//     (SQLite's, and the write-ahead log's shared memory). Refused as a view, naming the folder
//     beneath the views when the source names it and the view does not cover it. Beneath files
//     of their own (an encrypted folder's) a view is as local as its folder: the company's file
//     is not among the folder's files there;
//   files of their own kept in what lies beneath: encrypted folders (gocryptfs, cryfs, securefs,
//     encfs, and the kernel's ecryptfs, an encrypted home), archives and images (fuse-zip,
//     archivemount, squashfuse, ntfs-3g). The company's file is reachable through the mount
//     alone, so it is as local as the folder its source names ("cryfs@/path": cryfs's), followed
//     down; one whose source names no folder (encfs and securefs write their own name there,
//     unless mounted with another) cannot be told local. An encrypted folder mounted again
//     elsewhere (gocryptfs, cryfs, securefs, ecryptfs: twice, or by another user) is two paths to
//     one file: refused. The two are one folder when their sources are the same folder, told by
//     its device and inode beneath the views over it (a link or a kernel bind of it is itself),
//     or, where a source cannot be examined, by the same text; sources that name no folder are
//     never one.
// A source is judged by what lies there: a block device is a disk; a folder (under /dev/shm as
// anywhere) is followed down; any other path under /dev/ names nothing beneath.
// Not refused: fuseblk and any FUSE mount whose source is a block device; a file system that
// cannot be examined at all (statfs fails: the opening or the creation tells what is wrong).
// Refused as a FUSE mount that cannot be told local: a type of no list (sshfs mounted with a
// made-up "-o subtype=" declares one), plain "fuse" whose source is neither a path nor a URL nor
// a known program, a FUSE mount of no line, more than ProfonditaMontaggi mounts one over the
// other or one met twice, a source that cannot be examined.
// The walk down ends at the first mount refused, so a network disk beneath a view is told as a
// network disk, and a view is told only once everything beneath it is local.
namespace db::interno {

// What /proc/self/mountinfo says of a mount: its type ("ext4", "fuse.sshfs", "fuse"), its source
// ("/dev/sda1", "srv:/dati", "https://dav.example/x", a folder), its file system's options, where
// it is mounted and what of its file system it shows there ("/", or a folder or a file in it: a
// bind mount's).
struct Montaggio {
    quint64 id = 0;  // the mount's id, unique among the mounts of the moment
    QString tipo;
    QString origine;
    QString opzioni;
    QString punto;
    QString radice = {};
};

// What lies at a mount's source when that is a path: a block device (a disk), a folder, or
// anything else (missing, a character device: /dev/fuse).
enum class CosaOrigine { Altro, Blocco, Cartella };

// What a file or a folder is, whatever its path: stat's device and inode.
struct Identita {
    quint64 dispositivo = 0;
    quint64 inode = 0;
    bool operator==(const Identita&) const = default;
};

struct TipoFileSystem {
    qint64 magico = 0;     // statfs's f_type
    QString montaggio;     // the mount's type as its line declares it ("ext4", "fuse.sshfs", "fuse",
                           // "fuseblk"); empty when no line was found
    QString origine = {};  // the mount's source
    QString opzioni = {};  // the mount's file system options
    QString punto = {};    // where it is mounted
    CosaOrigine cosaOrigine = CosaOrigine::Altro;  // what lies at the source's path
    // Of a file (not of a folder): how many names it has in its file system (st_nlink; 0 for a
    // folder), and the mount points that show this very file alone (a bind mount of the file), its
    // own mount's among them when it is reached through one.
    quint64 nomi = 0;
    QStringList montaggiDelFile = {};
    // Of a file with more than one link: the folder from which `find -xdev` meets every one (empty
    // when no mount shows the file in a folder).
    QString cartellaDeiNomi = {};
    // The other mounts of the same type on another device (their mount point and source): the
    // same folder may be mounted there again by another process (not a bind mount of this one).
    QList<Montaggio> altriMontaggi = {};
    std::optional<Identita> identita = {};  // what the path is; none when stat fails
    // Of a file reached through a mount of it alone: its name where a mount shows its folder (its
    // first name), empty when none does.
    QString nomeDiPrima = {};
};

// How many FUSE mounts, one over the other, are followed down to what lies beneath; one more is
// refused.
constexpr int ProfonditaMontaggi = 8;

// The type of the file system that holds the existing file or folder `percorso`, with the mount
// that holds it (its line of the path's mount id, or by place), what the path is, the file's names
// and the other mounts of its type, or nullopt when it cannot be examined. The one reader: statfs, statx
// (stat where the kernel has no statx) and the mount list. Judges nothing: what lies at a mount's
// source is told, not followed.
std::optional<TipoFileSystem> LeggiFileSystem(const QString& percorso);

// The mount that holds `percorso` (a path with no link in it), as `mountinfo` (the text of
// /proc/self/mountinfo) declares it: the line of the mount id `id` (all empty when no line is of
// it); without one, the line reached by place, whatever device it writes: from the first mount
// (one mounted on no listed mount, the deepest over the path) down into the mount on it whose
// point over the path comes first, again and again (one mounted over another at the same point
// is the later; one that a later mount over a folder above it hides is passed by); all empty when
// no point is over the path.
Montaggio MontaggioDi(const QByteArray& mountinfo, std::optional<quint64> id, const QString& percorso);

// Replaces the reader behind LeggiFileSystem (the layer's tests give a network file system's
// type); an empty function gives the real one back. Window thread only, as the openings.
void SostituisciLetturaFileSystem(std::function<std::optional<TipoFileSystem>(const QString&)> lettura);

// The mount list the real reader reads in place of /proc/self/mountinfo, and the mount id it takes
// for a path in place of statx's (the test kit's, testkit::MontaggiScritti, which writes the list
// and answers as the kernel would for it; none, as a kernel that gives none, makes the place
// decide); with no function, the kernel's own id is taken. An empty path gives the system's list
// back. Window thread only.
void SostituisciFileMontaggi(const QString& percorso,
                             std::function<std::optional<quint64>(const QString&)> idMontaggio = {});

// What the judge found for a file.
enum class EsitoFileSystem {
    Locale,            // local, or not examined
    Rete,              // a network file system
    Vista,             // a FUSE view of another folder
    NonDeterminabile,  // a FUSE mount that cannot be told local
    NonLocale,         // a kernel file system the program does not know as a local disk
    DoppioMontaggio,   // an encrypted folder mounted twice: two paths whose locks do not meet
    AltroNome,         // the file has another name (a hard link, a bind mount of the file alone)
    NomiNonDeterminabili,  // a file whose mount the system does not list: its other names unknown
};

// Why a FUSE mount cannot be told local.
enum class PercheNonDeterminabile {
    TipoSconosciuto,      // a type of no list
    SenzaCartella,        // its source names nothing beneath (encfs, securefs)
    SenzaMontaggio,       // no line of the mount list
    TroppiMontaggi,       // a stack too deep, or a mount met twice
    SottoNonEsaminabile,  // the source cannot be examined
};

struct GiudizioFileSystem {
    EsitoFileSystem esito = EsitoFileSystem::Locale;
    // Rete: "NFS", "sshfs", "gocryptfs su sshfs"; Vista: the outermost view's program, empty for
    // plain "fuse"; NonDeterminabile: what was found ("encfs", "gocryptfs su dati"), empty when no
    // mount declares a name; NonLocale: the type ("prl_fs", "gocryptfs su prl_fs"); DoppioMontaggio:
    // the program ("gocryptfs", "ecryptfs").
    QString nome = {};
    PercheNonDeterminabile perche = PercheNonDeterminabile::TipoSconosciuto;
    // Vista: the folder beneath the views that holds the file, empty when no mount names it; for a
    // view that covers it, the view's mount point. SottoNonEsaminabile: the folder that could not be
    // examined. AltroNome, of a name that is itself a mount of the file alone: the file's first name
    // where a mount shows it. NonLocale: a folder on the file system refused (the file's, or the one
    // beneath the mounts over it).
    QString cartella = {};
    // Vista: mounted over its own folder, or over one that holds it; AltroNome: the name opened is
    // itself a mount of the file alone.
    bool coperta = false;
    quint64 nomi = 0;  // AltroNome: the file's names in its file system, when more than one
    // NonLocale: the refused file system's source as its line gives it, and what lies there.
    QString origine = {};
    CosaOrigine cosaOrigine = CosaOrigine::Altro;
    QString disco = {};  // AltroNome: where find -xdev meets every link of the file
    // NonDeterminabile: the outermost mount is a FUSE one; DoppioMontaggio: the encrypted folder is
    // (false: the kernel's ecryptfs).
    bool fuse = true;
    // DoppioMontaggio: every other mount of the encrypted folder; AltroNome: every other mount of
    // the file alone (not the name opened).
    QStringList altri = {};
};

// The file system that holds the file `percorso`, or its nearest folder that exists when the file
// does not, judged down the mounts under it. Opens nothing.
GiudizioFileSystem GiudicaFileSystem(const QString& percorso);

// What the caller is about to do with the file, and which file it is: the refusal says both.
// AperturaOCreazione opens the file when it is there, else makes it.
enum class AzioneArchivio { Apertura, Creazione, AperturaOCreazione };
enum class Archivio { Ditta, Comune };

// Raises 3050 (errore::FileSystemDiRete) when GiudicaFileSystem refuses the file, in Italian: what
// was found (a network disk, a view of another folder, a FUSE mount that cannot be told local, a
// file system not known as a local disk, an encrypted folder mounted twice, a second name, a
// mount the system does not list) and what to do (for the company's, the server database too).
// Opens nothing.
void RifiutaFileSystemDiRete(const QString& percorso, const QString& sorgente,
                             AzioneArchivio azione = AzioneArchivio::Apertura, Archivio archivio = Archivio::Ditta);

} // namespace db::interno
