#pragma once

#include <QString>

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
// What lies beneath decides. A FUSE program that serves a folder of another file system (bindfs,
// gocryptfs, encfs and the like) writes into that folder, so its mount is only as local as the
// folder: where the mount's source is a path, that path's file system is judged in turn (it may
// be another such mount), ProfonditaMontaggi such mounts at most; a mount met twice, one more, or
// a source that cannot be examined, cannot be told local.
//
// Refused, by statfs's f_type:
//   network file systems: NFS; SMB/CIFS (smbfs, cifs, smb3); NCP; Coda; AFS (OpenAFS, kAFS);
//     CephFS; Lustre; 9P (v9fs: virtual machines' and WSL's shared folders);
//   file systems that several machines mount at once: GFS2, OCFS2, GPFS;
//   a virtual machine's folder shared with its host: vboxsf;
// and FUSE, by the mount's line in /proc/self/mountinfo (of the path's device, the deepest mount
// point over the path):
//   by the type it declares ("fuse.sshfs"): sshfs, smbnetfs, curlftpfs, davfs, s3fs, rclone,
//     gcsfuse, goofys, juicefs, glusterfs, ceph-fuse, mfs (MooseFS), gvfsd-fuse (the desktop's
//     network places), vmhgfs-fuse, virtiofs;
//   plain "fuse" (davfs2 mounts so) with a URL's source, or davfs2 named there: davfs;
//   a source that is a path (of plain "fuse", or of a known local program: ntfs-3g, lxcfs, encfs,
//     gocryptfs, cryfs, securefs, bindfs, mergerfs, unionfs, fuse-overlayfs, squashfuse, fuse-zip,
//     archivemount): as that path's file system is, named with what the mounts over it declare
//     ("gocryptfs su sshfs");
//   as "FUSE", one that cannot be told local: a type of no list (sshfs mounted with a made-up
//     "-o subtype=" declares one), plain "fuse" whose source is neither a path nor a URL nor a
//     program of the local list, a FUSE mount of no line.
// Not refused: fuseblk and any FUSE mount whose source is a block device ("/dev/..."); a known
// local program, by its type or as plain "fuse"'s source, whose mount names no folder (bindfs
// 1.14 names none: its program alone is judged); a file system that cannot be examined at all
// (statfs fails: the opening or the creation tells what is wrong).
namespace db::interno {

// What /proc/self/mountinfo says of a mount: its type ("ext4", "fuse.sshfs", "fuse"), its source
// ("/dev/sda1", "srv:/dati", "https://dav.example/x", a folder), its file system's options and
// where it is mounted.
struct Montaggio {
    QString tipo;
    QString origine;
    QString opzioni;
    QString punto;
};

struct TipoFileSystem {
    qint64 magico = 0;     // statfs's f_type
    QString montaggio;     // the mount's type as its line declares it ("ext4", "fuse.sshfs", "fuse",
                           // "fuseblk"); empty when no line was found
    QString origine = {};  // the mount's source
    QString opzioni = {};  // the mount's file system options
    QString punto = {};    // where it is mounted
};

// How many FUSE mounts, one over the other, are followed down to what lies beneath; one more is
// refused.
constexpr int ProfonditaMontaggi = 8;

// The type of the file system that holds the existing file or folder `percorso`, with the mount
// that holds it, or nullopt when it cannot be examined. The one reader: statfs, stat and the
// mount list. Judges nothing: a mount's source is not followed here.
std::optional<TipoFileSystem> LeggiFileSystem(const QString& percorso);

// The mount that holds `percorso` (a path with no link in it) on device `maggiore`:`minore`, as
// `mountinfo` (the text of /proc/self/mountinfo) declares it: of the lines of that device, the one
// whose mount point is the deepest over the path (the later of two at one point, mounted over
// the other), else the last; all empty when no line is of that device.
Montaggio MontaggioDi(const QByteArray& mountinfo, quint32 maggiore, quint32 minore, const QString& percorso);

// Replaces the reader behind LeggiFileSystem (the layer's tests give a network file system's
// type); an empty function gives the real one back. Window thread only, as the openings.
void SostituisciLetturaFileSystem(std::function<std::optional<TipoFileSystem>(const QString&)> lettura);

// The mount list the real reader reads in place of /proc/self/mountinfo (the test kit's,
// testkit::MontaggiScritti, which writes one); empty gives the system's back. Window thread only.
void SostituisciFileMontaggi(const QString& percorso);

// The name of the file system of the lists above that holds the file `percorso`, or its nearest
// folder that exists when the file does not ("NFS", "SMB/CIFS", "sshfs", "gocryptfs su sshfs",
// "FUSE"); empty for any other or one that cannot be examined. Opens nothing.
QString FileSystemDiReteDi(const QString& percorso);

// What the caller is about to do with the file, and which file it is: the refusal says both.
// AperturaOCreazione opens the file when it is there, else makes it.
enum class AzioneArchivio { Apertura, Creazione, AperturaOCreazione };
enum class Archivio { Ditta, Comune };

// Raises 3050 (errore::FileSystemDiRete), in Italian and saying where to keep the file (for the
// company's, the server database too), when FileSystemDiReteDi names a file system. Opens nothing.
void RifiutaFileSystemDiRete(const QString& percorso, const QString& sorgente,
                             AzioneArchivio azione = AzioneArchivio::Apertura, Archivio archivio = Archivio::Ditta);

} // namespace db::interno
