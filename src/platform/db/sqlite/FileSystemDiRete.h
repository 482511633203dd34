#pragma once

#include <QString>

#include <functional>
#include <optional>

// A company file is opened only where its locks hold: on a disk of the one machine that opens
// it. Its lock rows count a session of another boot as ended (SessioneFile.h), and SQLite's own
// locks and the write-ahead log's shared memory hold only among the processes of one kernel; on a
// folder that several machines mount, each would believe itself alone. What the folder is, is
// told by its file system's type, read without opening the file (closing any descriptor of an
// open database cancels the engine's locks).
//
// Refused, by statfs's f_type:
//   network file systems: NFS; SMB/CIFS (smbfs, cifs, smb3); NCP; Coda; AFS (OpenAFS, kAFS);
//     CephFS; Lustre; 9P (v9fs: virtual machines' and WSL's shared folders);
//   file systems that several machines mount at once: GFS2, OCFS2, GPFS;
//   a virtual machine's folder shared with its host: vboxsf;
//   FUSE, by the type its mount declares in /proc/self/mountinfo ("fuse.sshfs"): sshfs,
//     smbnetfs, curlftpfs, davfs, s3fs, rclone, gcsfuse, goofys, juicefs, glusterfs, ceph-fuse,
//     mfs (MooseFS), gvfsd-fuse (the desktop's network places), vmhgfs-fuse, virtiofs.
// Any other FUSE mount (fuseblk over a local disk, fuse-overlayfs, an encrypted local folder) and
// a file system that cannot be examined are not refused.
namespace db::interno {

struct TipoFileSystem {
    qint64 magico = 0;  // statfs's f_type
    QString montaggio;  // for FUSE, the type its mount declares without "fuse." ("sshfs"), else empty
};

// The type of the file system that holds the existing file or folder `percorso`, or nullopt when
// it cannot be examined. The one reader: statfs, and /proc/self/mountinfo for FUSE.
std::optional<TipoFileSystem> LeggiFileSystem(const QString& percorso);

// The type that the mount of device `maggiore`:`minore` declares in `mountinfo` (the text of
// /proc/self/mountinfo), "fuse.sshfs" for one; empty when no line is of that device.
QString TipoDelMontaggio(const QByteArray& mountinfo, quint32 maggiore, quint32 minore);

// Replaces the reader behind LeggiFileSystem (the layer's tests give a network file system's
// type); an empty function gives the real one back. Window thread only, as the openings.
void SostituisciLetturaFileSystem(std::function<std::optional<TipoFileSystem>(const QString&)> lettura);

// The name of a file system of the list above ("NFS", "SMB/CIFS", "sshfs"), empty for any other.
QString NomeFileSystemDiRete(const TipoFileSystem& tipo);

// What the caller is about to do with the file: the refusal says it.
enum class AzioneArchivio { Apertura, Creazione };

// Raises 3050 (errore::FileSystemDiRete), in Italian and pointing to the server database, when
// the file `percorso`, or its folder when the file does not exist yet, lies on a file system of
// the list. Opens nothing.
void RifiutaFileSystemDiRete(const QString& percorso, const QString& sorgente,
                             AzioneArchivio azione = AzioneArchivio::Apertura);

} // namespace db::interno
