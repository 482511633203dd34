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
// (VerificaDiscoLocaleComune, ConnessioneQt.h).
//
// Refused, by statfs's f_type:
//   network file systems: NFS; SMB/CIFS (smbfs, cifs, smb3); NCP; Coda; AFS (OpenAFS, kAFS);
//     CephFS; Lustre; 9P (v9fs: virtual machines' and WSL's shared folders);
//   file systems that several machines mount at once: GFS2, OCFS2, GPFS;
//   a virtual machine's folder shared with its host: vboxsf;
//   FUSE, by the type its mount declares in /proc/self/mountinfo ("fuse.sshfs"): sshfs,
//     smbnetfs, curlftpfs, davfs, s3fs, rclone, gcsfuse, goofys, juicefs, glusterfs, ceph-fuse,
//     mfs (MooseFS), gvfsd-fuse (the desktop's network places), vmhgfs-fuse, virtiofs;
//   FUSE whose mount declares no type of its own (plain "fuse": davfs2 mounts so), by its source
//     and options: a URL's source or davfs2 named there is davfs; a block device's source or the
//     program of a known local file system (ntfs-3g, lxcfs, encfs, gocryptfs, cryfs, securefs,
//     bindfs, mergerfs, unionfs, fuse-overlayfs, squashfuse, fuse-zip, archivemount) is local;
//     any other cannot be told local, and is refused as "FUSE".
// Any other FUSE mount (fuseblk over a local disk, fuse-overlayfs, an encrypted local folder) and
// a file system that cannot be examined (a FUSE mount whose line cannot be read among them) are
// not refused.
namespace db::interno {

// What /proc/self/mountinfo says of a mount: its type ("ext4", "fuse.sshfs", "fuse"), its source
// ("/dev/sda1", "srv:/dati", "https://dav.example/x") and its file system's options.
struct Montaggio {
    QString tipo;
    QString origine;
    QString opzioni;
};

struct TipoFileSystem {
    qint64 magico = 0;  // statfs's f_type
    QString montaggio;  // for FUSE, the type its mount declares without "fuse." ("sshfs"; "fuse" for
                        // none of its own), else empty
    QString origine = {};  // for FUSE, the mount's source, else empty
    QString opzioni = {};  // for FUSE, the mount's file system options, else empty
};

// The type of the file system that holds the existing file or folder `percorso`, or nullopt when
// it cannot be examined. The one reader: statfs, and /proc/self/mountinfo for FUSE.
std::optional<TipoFileSystem> LeggiFileSystem(const QString& percorso);

// The mount of device `maggiore`:`minore` as `mountinfo` (the text of /proc/self/mountinfo)
// declares it; all empty when no line is of that device.
Montaggio MontaggioDi(const QByteArray& mountinfo, quint32 maggiore, quint32 minore);

// Replaces the reader behind LeggiFileSystem (the layer's tests give a network file system's
// type); an empty function gives the real one back. Window thread only, as the openings.
void SostituisciLetturaFileSystem(std::function<std::optional<TipoFileSystem>(const QString&)> lettura);

// The name of a file system of the list above ("NFS", "SMB/CIFS", "sshfs", "FUSE"), empty for any
// other.
QString NomeFileSystemDiRete(const TipoFileSystem& tipo);

// The name (as NomeFileSystemDiRete) of the file system of the list that holds the file
// `percorso`, or its folder when the file does not exist yet; empty for any other or one that
// cannot be examined. Opens nothing.
QString FileSystemDiReteDi(const QString& percorso);

// What the caller is about to do with the file: the refusal says it.
enum class AzioneArchivio { Apertura, Creazione };

// Raises 3050 (errore::FileSystemDiRete), in Italian and pointing to the server database, when
// the file `percorso`, or its folder when the file does not exist yet, lies on a file system of
// the list. Opens nothing.
void RifiutaFileSystemDiRete(const QString& percorso, const QString& sorgente,
                             AzioneArchivio azione = AzioneArchivio::Apertura);

} // namespace db::interno
