#include "platform/db/sqlite/FileSystemDiRete.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

// One mount's verdict: local; refused (a network's, or one that cannot be told local); or a view
// or files of their own over the path `sotto` (empty: its source names none).
struct Passo {
    enum class Tipo { Locale, Rete, NonDeterminabile, Vista, FileSuoi } tipo = Tipo::Locale;
    QString nome = {};  // the file system or program ("sshfs", "bindfs"); empty for plain "fuse"
    PercheNonDeterminabile perche = PercheNonDeterminabile::TipoSconosciuto;
    QString sotto = {};
};

Passo giudicaFuse(const TipoFileSystem& tipo)
{
    using T = Passo::Tipo;
    if (tipo.montaggio.isEmpty())
        return {T::NonDeterminabile, {}, PercheNonDeterminabile::SenzaMontaggio};
    if (tipo.montaggio == QLatin1String("fuseblk"))
        return {};
    const QString programma = dichiarato(tipo.montaggio);
    const QString& origine = tipo.origine;
    const bool percorso = origine.startsWith(u'/');
    if (programma.isEmpty()) {
        // davfs2 mounts plain "fuse" with the URL as its source.
        if (origine.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || origine.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
            || origine.contains(QLatin1String("davfs"), Qt::CaseInsensitive)
            || tipo.opzioni.contains(QLatin1String("davfs"), Qt::CaseInsensitive))
            return {T::Rete, QStringLiteral("davfs")};
        if (origine.startsWith(QLatin1String("/dev/")))
            return {};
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
        if (origine.startsWith(QLatin1String("/dev/")))
            return {};
        return {T::Vista, programma, {}, percorso ? origine : QString()};
    case Genere::FileSuoi:
        if (origine.startsWith(QLatin1String("/dev/")))
            return {};
        if (!percorso)
            return {T::NonDeterminabile, programma, PercheNonDeterminabile::SenzaCartella};
        return {T::FileSuoi, programma, {}, origine};
    }
    return {T::NonDeterminabile, programma, PercheNonDeterminabile::TipoSconosciuto};
}

Passo giudica(const TipoFileSystem& tipo)
{
    if (const QString nome = nomeDelKernel(tipo.magico); !nome.isEmpty())
        return {Passo::Tipo::Rete, nome};
    return diFuse(tipo) ? giudicaFuse(tipo) : Passo{};
}

// The file, or the nearest of its folders that exists: what a new file would lie on.
QString esistente(const QString& percorso)
{
    QFileInfo f(percorso);
    while (!f.exists() && !f.isRoot() && f.absolutePath() != f.absoluteFilePath())
        f = QFileInfo(f.absolutePath());
    return f.absoluteFilePath();
}

// `pieno`, under the view mounted at `punto` whose source is `sotto`, as it is in that folder;
// with no mount point known, the file of that name in the folder itself.
QString sottoLaVista(const QString& pieno, const QString& punto, const QString& sotto)
{
    if (punto.isEmpty() || !sopra(punto, pieno))
        return QDir::cleanPath(sotto + u'/' + QFileInfo(pieno).fileName());
    return QDir::cleanPath(sotto + u'/' + pieno.mid(punto == QLatin1String("/") ? 0 : punto.size()));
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
    std::optional<QString> vista;  // the outermost view's program, once one is crossed
    QStringList sopraDi;           // what the mounts followed down declare, the outermost first
    QSet<QString> visti;
    for (int livello = 0;; ++livello) {
        const std::optional<TipoFileSystem> tipo = LeggiFileSystem(dove);
        if (!tipo) {
            if (livello == 0)
                return {};
            return {EsitoFileSystem::NonDeterminabile, sopraDi.join(QStringLiteral(" su ")),
                    PercheNonDeterminabile::SottoNonEsaminabile, dove};
        }
        const Passo passo = giudica(*tipo);
        switch (passo.tipo) {
        case T::Rete:
            return {EsitoFileSystem::Rete, (sopraDi << passo.nome).join(QStringLiteral(" su "))};
        case T::NonDeterminabile:
            return {EsitoFileSystem::NonDeterminabile, catena(sopraDi, passo.nome), passo.perche};
        case T::Locale:
            if (vista)
                return {EsitoFileSystem::Vista, *vista, {}, QFileInfo(pieno).absolutePath()};
            return {};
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
            return {EsitoFileSystem::NonDeterminabile, catena(sopraDi, passo.nome),
                    PercheNonDeterminabile::SenzaCartella};
        }
        const QString chiave = QStringList{tipo->montaggio, tipo->origine, tipo->punto}.join(u'\n');
        if (livello >= ProfonditaMontaggi || visti.contains(chiave))
            return {EsitoFileSystem::NonDeterminabile, {}, PercheNonDeterminabile::TroppiMontaggi};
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
            return {EsitoFileSystem::Vista, *vista, {}, {}, true};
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

// What was refused and where, what was found, and what to do: one text for each file and each
// finding, the company's pointing to the server database.
QString testoRifiuto(const QString& percorso, bool nuovo, AzioneArchivio azione, Archivio archivio,
                     const GiudizioFileSystem& g)
{
    const bool crea = azione == AzioneArchivio::Creazione || (azione == AzioneArchivio::AperturaOCreazione && nuovo);
    const bool ditta = archivio == Archivio::Ditta;
    const QString cosa = crea ? QStringLiteral("Impossibile creare") : QStringLiteral("Impossibile aprire");
    const QString quale = ditta ? QStringLiteral("l'archivio della ditta") : QStringLiteral("il database comune");
    const QString inizio = QStringLiteral("%1 %2 '%3': ").arg(cosa, quale, percorso);
    const QString laCartella = !nuovo ? QString() : crea ? QStringLiteral("la sua cartella ")
                                                         : QStringLiteral("il file non c'è e la sua cartella ");
    const QString siTrova = laCartella + QStringLiteral("si trova");

    if (g.esito == EsitoFileSystem::Vista) {
        const QString diQuale = g.coperta             ? QStringLiteral("di una cartella che la vista stessa copre")
                                : g.cartella.isEmpty() ? QStringLiteral("di un'altra cartella")
                                                       : QStringLiteral("della cartella '%1'").arg(g.cartella);
        const QString che = (laCartella.isEmpty() ? QStringLiteral("la sua cartella ") : laCartella)
                            + QStringLiteral("è una vista FUSE%1 %2, di cui non condivide i blocchi. ")
                                  .arg(entroParentesi(g.nome), diQuale);
        const QString perche =
            ditta ? QStringLiteral("Chi usa l'archivio dalla cartella originale e chi lo usa dalla vista non vedono i "
                                   "blocchi gli uni degli altri e l'archivio si potrebbe danneggiare. ")
                  : QStringLiteral("Chi usa il database comune dalla cartella originale e chi lo usa dalla vista non "
                                   "vedono i blocchi gli uni degli altri e il database si potrebbe danneggiare. ");
        const QString fare =
            crea ? (ditta ? QStringLiteral("Creare l'archivio nella cartella originale, non nella vista.")
                          : QStringLiteral("Creare il database comune nella cartella originale, non nella vista."))
                 : (ditta ? QStringLiteral("Aprire la ditta dalla cartella originale, non dalla vista.")
                          : QStringLiteral("Aprire il database comune dalla cartella originale, non dalla vista."));
        return inizio + che + perche + fare;
    }

    if (g.esito == EsitoFileSystem::NonDeterminabile) {
        QString motivo;
        switch (g.perche) {
        case PercheNonDeterminabile::TipoSconosciuto:
            motivo = QStringLiteral("è di un tipo che il programma non conosce");
            break;
        case PercheNonDeterminabile::SenzaCartella:
            motivo = QStringLiteral("il suo montaggio non dice quale cartella c'è sotto");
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
        return inizio + siTrova
               + QStringLiteral(" su un file system FUSE%1 di cui non si può sapere se è locale, perché %2. %3")
                     .arg(entroParentesi(g.nome), motivo, perche);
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
