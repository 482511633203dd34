// The company file, the menu's common database and the demo's folder only where their locks hold,
// judged down the FUSE mounts over the folder: on a network disk, on a view of another folder
// (whose locks the view does not share) or on a FUSE mount that cannot be told local each is
// refused in words that say what was found, and nothing is written, beside the file nor in the
// folder beneath; an encrypted folder over a local one, whose files are its own, opens, unless it
// is mounted twice. A file with a second name is refused as well.
#include "ArchivioMenu.h"
#include "AziendaDemo.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Database.h"
#include "platform/vb/ErroreVb.h"
#include "schema/CreaDatabase.h"
#include "support/FileSystemFinto.h"
#include "support/TestKit.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace {

using testkit::s;

constexpr long FileSystemDiRete = 3050;

// Every file and folder under `cartella`, with each file's size: what a refusal must leave alone.
QStringList albero(const QString& cartella)
{
    QStringList voci;
    QDirIterator it(cartella, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        voci << f.filePath() + (f.isDir() ? s("/") : s(" %1").arg(f.size()));
    }
    voci.sort();
    return voci;
}

// A company file and a common database, made once, copied where a case needs them.
struct Archivi {
    Archivi()
    {
        QString errore;
        EXPECT_TRUE(schema::CreaDatabaseDitta(cartella.file(s("ditta.db")), schema::Contenuto::SoloSchema, &errore))
            << errore.toStdString();
        EXPECT_TRUE(schema::CreaDatabaseComune(cartella.file(s("comune.db")), schema::Contenuto::SoloSchema, &errore))
            << errore.toStdString();
        ditta = testkit::leggiFile(cartella.file(s("ditta.db")));
        comune = testkit::leggiFile(cartella.file(s("comune.db")));
    }
    testkit::CartellaTemp cartella;
    QByteArray ditta, comune;
};

// Refused with 3050: each of the three files in `dove`, where a company file and a common
// database lie already, the texts holding `trovato` and the advice of what was found; `radice`
// unchanged (no log, shared memory, key, demo or new file), both files as they were.
void rifiutatiTutti(const QString& dove, const QString& radice, const Archivi& archivi, const QString& trovato,
                    const QString& consiglio)
{
    const QString ditta = dove + s("/ditta.db");
    const QString comune = dove + s("/comune.db");
    ASSERT_TRUE(testkit::scriviFile(ditta, archivi.ditta));
    ASSERT_TRUE(testkit::scriviFile(comune, archivi.comune));
    const QStringList prima = albero(radice);
    const auto detto = [&](const QString& testo, const QString& inizio) {
        EXPECT_TRUE(testo.startsWith(inizio)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(trovato)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(consiglio)) << testo.toStdString();
    };

    db::ConnessioneDb conn;
    try {
        conn.ApriDatabase(ditta);
        ADD_FAILURE() << "company file opened";
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), FileSystemDiRete);
        detto(e.descrizione(), s("Impossibile aprire l'archivio della ditta '%1': ").arg(ditta));
    }
    QString errore;
    const QString nuova = dove + s("/nuova.db");
    EXPECT_FALSE(schema::CreaDatabaseDitta(nuova, schema::Contenuto::SoloSchema, &errore));
    detto(errore, s("Impossibile creare l'archivio della ditta '%1': la sua cartella ").arg(nuova));
    {
        ArchivioMenu archivio;
        EXPECT_FALSE(archivio.Apri(comune, s("T1"), &errore));
        detto(errore, s("Impossibile aprire il database comune '%1': ").arg(comune));
    }
    {
        ArchivioMenu archivio;
        const QString demo = dove + s("/demo");
        EXPECT_FALSE(AziendaDemo::Prepara(demo, archivio, s("T1"), s("MARIO"), &errore, QString()));
        detto(errore,
              s("Impossibile creare il database comune '%1': la sua cartella ").arg(AziendaDemo::FileComune(demo)));
    }
    EXPECT_EQ(albero(radice), prima);
    EXPECT_TRUE(testkit::leggiFile(ditta) == archivi.ditta) << "the company file changed";
    EXPECT_TRUE(testkit::leggiFile(comune) == archivi.comune) << "the common database changed";
}

// Advice by what was found.
const QString PerLaRete = s(". Lì i blocchi");
const QString PerLaVista = s(" dalla vista non condividono la memoria del registro delle modifiche (il file -shm), né "
                             "i blocchi se la vista non li inoltra");
const QString PerIlDubbio = s("direttamente su un disco locale del computer che lo usa");

// The layer's real reader on a mount list the test writes over its own folders, as the system
// writes it for each of these mounts (bindfs 1.14 declares no type and names its folder; encfs
// and securefs name themselves, whatever lies beneath; cryfs writes "cryfs@" and its folder; the
// kernel's ecryptfs, an encrypted home, its folder). Each mount has a device of its own, and the
// folders' file system another than the one stat gives its files (as a Btrfs subvolume's): the
// mount is found by its id.
TEST(DiscoLocale, UnMontaggioFuseSiGiudicaDaCioCheStaSotto)
{
    Archivi archivi;
    testkit::CartellaTemp cartella;
    const QString base = QFileInfo(cartella.percorso()).canonicalFilePath();
    const QByteArray dispositivo = testkit::MontaggiScritti::AltroDispositivo(base);
    const auto campo = [](const QString& t) { return t.toUtf8().replace(' ', "\\040"); };
    QByteArray righe = "20 1 " + dispositivo + " / " + campo(base) + " rw,relatime shared:1 - ext4 /dev/vda rw\n";
    int numero = 20;
    const auto monta = [&](const QString& punto, const char* tipo, const QString& origine) {
        const QString cartellaMontata = base + u'/' + punto;
        QDir().mkpath(cartellaMontata);
        ++numero;
        righe += QByteArray::number(numero) + " 20 0:" + QByteArray::number(200 + numero) + " / "
                 + campo(cartellaMontata) + " rw,nosuid,nodev,relatime shared:2 - " + tipo + ' ' + campo(origine)
                 + " rw,user_id=1000,group_id=1000\n";
    };
    const QString locale = base + s("/dati locali");
    for (const char* c : {"dati locali", "cifrato", "condivisa/cifrato", "cifrato due volte", "cifra", "privata",
                          "privata due volte", "cifra cryfs", "cifra cryfs due volte", "cifra securefs uno",
                          "cifra securefs due"})
        QDir().mkpath(base + u'/' + s(c));
    // A folder under /dev that is no disk.
    QTemporaryDir memoria(s("/dev/shm/plimor-XXXXXX"));
    ASSERT_TRUE(memoria.isValid()) << "no folder under /dev/shm";
    monta(s("vista"), "fuse", locale);  // bindfs
    monta(s("vista della vista"), "fuse", base + s("/vista"));
    monta(s("vista dichiarata"), "fuse.bindfs", locale);  // bindfs -o subtype=bindfs
    monta(s("propria"), "fuse", base + s("/propria"));    // bindfs over its own folder
    monta(s("unione"), "fuse.mergerfs", s("dati locali:altri"));
    monta(s("encfs"), "fuse.encfs", s("encfs"));  // over base/cifrato
    monta(s("condivisa"), "fuse.sshfs", s("srv:/dati"));
    monta(s("encfs su sshfs"), "fuse.encfs", s("encfs"));  // over base/condivisa/cifrato
    monta(s("ignoto"), "fuse.dati", locale);               // a made-up -o subtype=dati
    monta(s("ignoto in rete"), "fuse.dati", s("srv:/dati"));
    monta(s("chiaro"), "fuse.gocryptfs", base + s("/cifrato"));
    monta(s("chiaro in rete"), "fuse.gocryptfs", base + s("/condivisa/cifrato"));
    monta(s("chiaro perso"), "fuse.gocryptfs", base + s("/manca"));
    monta(s("vista del chiaro"), "fuse", base + s("/chiaro"));
    monta(s("vista in rete"), "fuse", base + s("/condivisa"));
    monta(s("dav"), "fuse", s("https://dav.esempio.it/dati"));
    monta(s("vista di /dev/shm"), "fuse", memoria.path());
    monta(s("doppio"), "fuse.gocryptfs", base + s("/cifrato due volte"));
    // The same encrypted folder mounted again by another gocryptfs: a device of its own.
    QDir().mkpath(base + s("/doppio bis"));
    righe += "90 20 0:999 / " + campo(base + s("/doppio bis")) + " rw - fuse.gocryptfs "
             + campo(base + s("/cifrato due volte")) + " rw\n";
    // One encrypted folder mounted again through a link to it, a view of it and a kernel bind of it.
    // On disk a link stands for the bind: the kernel shows a bind's folder as the folder itself (the
    // same device and inode), and the written line says what the kernel would.
    ASSERT_TRUE(QFile::link(base + s("/cifra"), base + s("/collegamento")));
    ASSERT_TRUE(QFile::link(base + s("/cifra"), base + s("/legato")));
    righe += "80 20 " + dispositivo + " /cifra " + campo(base + s("/legato")) + " rw - ext4 /dev/vda rw\n";
    monta(s("vista della cifra"), "fuse", base + s("/cifra"));
    monta(s("g1"), "fuse.gocryptfs", base + s("/cifra"));
    monta(s("g2 collegamento"), "fuse.gocryptfs", base + s("/collegamento"));
    monta(s("g3 vista"), "fuse.gocryptfs", base + s("/vista della cifra"));
    monta(s("g4 legato"), "fuse.gocryptfs", base + s("/legato"));
    // An encrypted home, once and twice; cryfs, once and twice; securefs by its own name, twice, and
    // by its folders' (--fsname).
    monta(s("casa"), "ecryptfs", base + s("/privata"));
    monta(s("casa uno"), "ecryptfs", base + s("/privata due volte"));
    monta(s("casa due"), "ecryptfs", base + s("/privata due volte"));
    monta(s("cryfs"), "fuse.cryfs", s("cryfs@") + base + s("/cifra cryfs"));
    monta(s("cryfs uno"), "fuse.cryfs", s("cryfs@") + base + s("/cifra cryfs due volte"));
    monta(s("cryfs due"), "fuse.cryfs", s("cryfs@") + base + s("/cifra cryfs due volte"));
    monta(s("securefs uno"), "fuse.securefs", s("securefs"));
    monta(s("securefs due"), "fuse.securefs", s("securefs"));
    monta(s("securefs nominata uno"), "fuse.securefs", base + s("/cifra securefs uno"));
    monta(s("securefs nominata due"), "fuse.securefs", base + s("/cifra securefs due"));
    monta(s("giro/a"), "fuse.gocryptfs", base + s("/giro/b"));
    monta(s("giro/b"), "fuse.gocryptfs", base + s("/giro/a"));
    // strato0 over strato1 ... strato8 over the local folder: nine views, strato1 heads eight.
    for (int i = 0; i <= 8; ++i)
        monta(s("strato%1").arg(i), "fuse", i < 8 ? base + s("/strato%1").arg(i + 1) : locale);
    testkit::MontaggiScritti montaggi(righe);

    // The folder named is the one that holds the file beneath the views (the demo's, in it).
    const QString vistaDiLocale = s("è una vista FUSE della cartella '%1").arg(locale);
    const QString dubbio = s(" su un file system FUSE%1 di cui non si può sapere se è locale, perché %2. ");
    const QString encfs = s("il suo montaggio non dice quale cartella c'è sotto (come origine vi si legge solo \"encfs\")");
    const QString cifra = s(" in una cartella cifrata (gocryptfs) montata anche in %1. I montaggi non condividono i "
                            "blocchi: chi usa ");
    const struct {
        const char* cartella;
        QString trovato;  // empty: it opens
        QString consiglio;
    } casi[] = {
        {"vista", vistaDiLocale, PerLaVista},
        {"vista della vista", vistaDiLocale, PerLaVista},
        {"vista dichiarata", s("è una vista FUSE (bindfs) della cartella '%1").arg(locale), PerLaVista},
        {"strato1", vistaDiLocale, PerLaVista},
        {"vista del chiaro", s("è una vista FUSE della cartella '%1/chiaro").arg(base), PerLaVista},
        {"vista di /dev/shm", s("è una vista FUSE della cartella '%1").arg(memoria.path()), PerLaVista},
        // The folder beneath is covered: the view goes first.
        {"propria", s("è una vista FUSE di una cartella che la vista stessa copre: "),
         s("Smontare la vista (fusermount -u '%1/propria') e poi ").arg(base)},
        {"unione", s("è una vista FUSE (mergerfs) di un'altra cartella: "), PerLaVista},
        {"doppio", s(" in una cartella cifrata (gocryptfs) montata anche in '%1/doppio bis'. I due montaggi non "
                     "condividono i blocchi").arg(base),
         s("Smontare l'altro montaggio (fusermount -u '%1/doppio bis') e aprire ").arg(base)},
        // However its source is spelled, the folder is one: each mount names every other.
        {"g1", cifra.arg(s("'%1/g2 collegamento', in '%1/g3 vista' e in '%1/g4 legato'").arg(base)),
         s("(fusermount -u '%1/g2 collegamento'; fusermount -u '%1/g3 vista'; fusermount -u '%1/g4 legato')").arg(base)},
        {"g2 collegamento", cifra.arg(s("'%1/g1', in '%1/g3 vista' e in '%1/g4 legato'").arg(base)),
         s("(fusermount -u '%1/g1'; fusermount -u '%1/g3 vista'; fusermount -u '%1/g4 legato')").arg(base)},
        {"g3 vista", cifra.arg(s("'%1/g1', in '%1/g2 collegamento' e in '%1/g4 legato'").arg(base)),
         s("(fusermount -u '%1/g1'; fusermount -u '%1/g2 collegamento'; fusermount -u '%1/g4 legato')").arg(base)},
        {"g4 legato", cifra.arg(s("'%1/g1', in '%1/g2 collegamento' e in '%1/g3 vista'").arg(base)),
         s("Smontare gli altri montaggi (fusermount -u '%1/g1'; fusermount -u '%1/g2 collegamento'; fusermount -u "
           "'%1/g3 vista') e aprire ").arg(base)},
        {"casa uno", s(" in una cartella cifrata (ecryptfs) montata anche in '%1/casa due'. ").arg(base),
         s("Smontare l'altro montaggio (umount '%1/casa due') e aprire ").arg(base)},
        {"casa due", s(" in una cartella cifrata (ecryptfs) montata anche in '%1/casa uno'. ").arg(base),
         s("(umount '%1/casa uno')").arg(base)},
        {"cryfs uno", s(" in una cartella cifrata (cryfs) montata anche in '%1/cryfs due'. ").arg(base),
         s("(fusermount -u '%1/cryfs due')").arg(base)},
        {"cryfs due", s(" in una cartella cifrata (cryfs) montata anche in '%1/cryfs uno'. ").arg(base),
         s("(fusermount -u '%1/cryfs uno')").arg(base)},
        // securefs names no folder: neither is the other's double, and neither can be followed.
        {"securefs uno",
         dubbio.arg(s(" (securefs)"), s("il suo montaggio non dice quale cartella c'è sotto (come origine vi si legge "
                                        "solo \"securefs\")")),
         s("(l'opzione fsname di FUSE; per securefs --fsname seguito da quella cartella)")},
        {"securefs due",
         dubbio.arg(s(" (securefs)"), s("il suo montaggio non dice quale cartella c'è sotto (come origine vi si legge "
                                        "solo \"securefs\")")),
         PerIlDubbio},
        {"encfs", dubbio.arg(s(" (encfs)"), encfs), PerIlDubbio},
        {"encfs su sshfs", dubbio.arg(s(" (encfs)"), encfs), PerIlDubbio},
        {"ignoto", dubbio.arg(s(" (dati)"), s("è di un tipo che il programma non conosce")), PerIlDubbio},
        {"ignoto in rete", dubbio.arg(s(" (dati)"), s("è di un tipo che il programma non conosce")), PerIlDubbio},
        {"giro/a", dubbio.arg(QString(), s("è montato su troppi altri file system FUSE")), PerIlDubbio},
        {"strato0", dubbio.arg(QString(), s("è montato su troppi altri file system FUSE")), PerIlDubbio},
        {"chiaro perso",
         dubbio.arg(s(" (gocryptfs)"), s("la cartella che c'è sotto ('%1/manca') non si può esaminare").arg(base)),
         PerIlDubbio},
        {"condivisa", s("si trova su un disco di rete (sshfs). "), PerLaRete},
        {"chiaro in rete", s(" su un disco di rete (gocryptfs su sshfs). "), PerLaRete},
        {"vista in rete", s(" su un disco di rete (sshfs). "), PerLaRete},
        {"dav", s(" su un disco di rete (davfs). "), PerLaRete},
        {"chiaro", {}, {}},
        {"casa", {}, {}},
        {"cryfs", {}, {}},
        {"securefs nominata uno", {}, {}},
        {"securefs nominata due", {}, {}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.cartella);
        const QString dove = base + u'/' + s(caso.cartella);
        if (!caso.trovato.isEmpty()) {
            rifiutatiTutti(dove, base, archivi, caso.trovato, caso.consiglio);
            // No advice of another finding, and a network disk only where there is one.
            const db::interno::GiudizioFileSystem g = db::interno::GiudicaFileSystem(dove + s("/ditta.db"));
            EXPECT_EQ(g.esito == db::interno::EsitoFileSystem::Rete, caso.consiglio == PerLaRete);
            continue;
        }
        QString errore;
        const QString ditta = dove + s("/ditta.db");
        ASSERT_TRUE(schema::CreaDatabaseDitta(ditta, schema::Contenuto::SoloSchema, &errore)) << errore.toStdString();
        db::ConnessioneDb conn;
        const QString id = conn.ApriDatabase(ditta);
        EXPECT_FALSE(db::Database(id).TableDefs().isEmpty());
        conn.ChiudiDatabase(id);
        ArchivioMenu archivio;
        EXPECT_TRUE(archivio.Apri(dove + s("/comune.db"), s("T1"), &errore)) << errore.toStdString();
    }

    // The words whole: a view of a view names the folder beneath both, and where to open or make
    // the file; encfs, that nothing tells what lies beneath it.
    db::ConnessioneDb conn;
    const QString dittaInVista = base + s("/vista della vista/ditta.db");
    QString testo;
    try {
        conn.ApriDatabase(dittaInVista);
    } catch (const vb::ErroreVb& e) {
        testo = e.descrizione();
    }
    EXPECT_EQ(testo,
              s("Impossibile aprire l'archivio della ditta '%1': la sua cartella è una vista FUSE della cartella '%2': "
                "gli stessi file, raggiunti per un'altra strada. Chi usa l'archivio dalla cartella originale e chi lo "
                "usa dalla vista non condividono la memoria del registro delle modifiche (il file -shm), né i blocchi "
                "se la vista non li inoltra, e l'archivio si potrebbe danneggiare. Aprire la ditta dalla cartella "
                "originale, non dalla vista.")
                  .arg(dittaInVista, locale));
    // A view of several folders names none of them: the file is to be opened from the one that
    // holds it.
    try {
        conn.ApriDatabase(base + s("/unione/ditta.db"));
    } catch (const vb::ErroreVb& e) {
        testo = e.descrizione();
    }
    EXPECT_TRUE(testo.endsWith(s("Aprire la ditta dalla cartella in cui si trova davvero, non dalla vista.")))
        << testo.toStdString();
    QString errore;
    ArchivioMenu archivio;
    EXPECT_FALSE(AziendaDemo::Prepara(base + s("/vista/demo"), archivio, s("T1"), s("MARIO"), &errore, QString()));
    EXPECT_EQ(errore, s("Impossibile creare il database comune '%1/vista/demo/comune.db': la sua cartella è una vista "
                        "FUSE della cartella '%2/demo': gli stessi file, raggiunti per un'altra strada. Chi usa il "
                        "database comune dalla cartella originale e chi lo usa dalla vista non condividono la memoria "
                        "del registro delle modifiche (il file -shm), né i blocchi se la vista non li inoltra, e il "
                        "database si potrebbe danneggiare. Creare il database comune nella cartella originale, non "
                        "nella vista.")
                          .arg(base, locale));
    EXPECT_FALSE(archivio.Apri(base + s("/doppio/comune.db"), s("T1"), &errore));
    EXPECT_EQ(errore, s("Impossibile aprire il database comune '%1/doppio/comune.db': si trova in una cartella cifrata "
                        "(gocryptfs) montata anche in '%1/doppio bis'. I due montaggi non condividono i blocchi: chi "
                        "usa il database comune dall'altro montaggio non ferma chi lo usa da questo e il database si "
                        "potrebbe danneggiare. Smontare l'altro montaggio (fusermount -u '%1/doppio bis') e aprire il "
                        "database comune da un montaggio solo.")
                          .arg(base));
    EXPECT_FALSE(archivio.Apri(base + s("/encfs/comune.db"), s("T1"), &errore));
    EXPECT_EQ(errore, s("Impossibile aprire il database comune '%1/encfs/comune.db': si trova su un file system FUSE "
                        "(encfs) di cui non si può sapere se è locale, perché il suo montaggio non dice quale cartella "
                        "c'è sotto (come origine vi si legge solo \"encfs\"). Se non lo è, i blocchi che impediscono a "
                        "due programmi di scriverlo insieme non valgono e il database si potrebbe danneggiare. Tenere il "
                        "database comune direttamente su un disco locale del computer che lo usa. Una cartella cifrata "
                        "montata con la cartella dei suoi file cifrati come origine (l'opzione fsname di FUSE; per "
                        "securefs --fsname seguito da quella cartella) il programma la può esaminare.")
                          .arg(base));
    EXPECT_FALSE(archivio.Apri(base + s("/casa due/comune.db"), s("T1"), &errore));
    EXPECT_EQ(errore, s("Impossibile aprire il database comune '%1/casa due/comune.db': si trova in una cartella cifrata "
                        "(ecryptfs) montata anche in '%1/casa uno'. I due montaggi non condividono i blocchi: chi usa "
                        "il database comune dall'altro montaggio non ferma chi lo usa da questo e il database si "
                        "potrebbe danneggiare. Smontare l'altro montaggio (umount '%1/casa uno') e aprire il database "
                        "comune da un montaggio solo.")
                          .arg(base));
}

// A company file or a common database with a second name: each name would have its own log and
// shared memory, and two programs each the write lock. Refused through every name, before anything
// is written beside any of them, in words that say where the other name is or how to find it: a
// real hard link (as "cp -al" leaves), and a bind mount of the file alone as the mount list writes
// it (seen from the file's own name and from the mount's), its mount found by its id though the
// list writes another device than stat gives (as on Btrfs), or by the device where the kernel gives
// no id.
TEST(DiscoLocale, UnFileConUnAltroNomeNonSiApre)
{
    Archivi archivi;
    testkit::CartellaTemp cartella;
    const QString base = QFileInfo(cartella.percorso()).canonicalFilePath();
    for (const char* c : {"dati", "copia", "montato"})
        ASSERT_TRUE(QDir().mkpath(base + u'/' + s(c)));
    for (const char* f : {"ditta.db", "comune.db"}) {
        ASSERT_TRUE(testkit::scriviFile(base + s("/dati/") + s(f), s(f) == s("ditta.db") ? archivi.ditta : archivi.comune));
        ASSERT_EQ(::link(QFile::encodeName(base + s("/dati/") + s(f)).constData(),
                         QFile::encodeName(base + s("/copia/") + s(f)).constData()),
                  0);
    }
    // `trovato` says what was found and `fare` what to do, "@" standing for the file's name and "#"
    // for what is opened ("la ditta", "il database comune").
    const auto rifiutato = [&](const QString& dove, const QString& trovato, const QString& fare) {
        SCOPED_TRACE(dove.toStdString());
        const QStringList prima = albero(base);
        const auto parole = [](QString testo, const char* file, const char* cosa) {
            return testo.replace(u'@', s(file)).replace(u'#', s(cosa));
        };
        const QString ditta = dove + s("/ditta.db");
        const QString comune = dove + s("/comune.db");
        db::ConnessioneDb conn;
        QString apertura;
        try {
            conn.ApriDatabase(ditta);
            ADD_FAILURE() << "company file opened";
        } catch (const vb::ErroreVb& e) {
            apertura = e.descrizione();
            EXPECT_EQ(e.numero(), FileSystemDiRete);
            EXPECT_TRUE(e.descrizione().startsWith(s("Impossibile aprire l'archivio della ditta '%1': il file ha un "
                                                     "altro nome: %2. ")
                                                       .arg(ditta, parole(trovato, "ditta.db", "la ditta"))))
                << e.descrizione().toStdString();
            EXPECT_TRUE(e.descrizione().endsWith(parole(fare, "ditta.db", "la ditta"))) << e.descrizione().toStdString();
        }
        ArchivioMenu archivio;
        QString errore;
        EXPECT_FALSE(archivio.Apri(comune, s("T1"), &errore));
        EXPECT_TRUE(errore.startsWith(s("Impossibile aprire il database comune '%1': il file ha un altro nome: %2. ")
                                          .arg(comune, parole(trovato, "comune.db", "il database comune"))))
            << errore.toStdString();
        EXPECT_TRUE(errore.endsWith(parole(fare, "comune.db", "il database comune"))) << errore.toStdString();
        // A second station's menu on this company file (--database-ditta) is told what the opening
        // found, in the same words.
        {
            testkit::CartellaTemp stazione;
            ArchivioMenu suo;
            EXPECT_FALSE(AziendaDemo::Prepara(stazione.file(s("postazione2")), suo, s("POSTAZIONE2"), s("LUCIA"), &errore,
                                              ditta));
            EXPECT_EQ(errore, apertura);
        }
        EXPECT_EQ(albero(base), prima);
    };
    const QString collegamenti = s("ne ha 2 in tutto (collegamenti fissi, come ne lasciano le copie fatte con \"cp -al\")");
    const std::optional<db::interno::TipoFileSystem> disco = db::interno::LeggiFileSystem(base);
    ASSERT_TRUE(disco);
    for (const char* c : {"dati", "copia"}) {
        const QString file = base + u'/' + s(c) + s("/@");
        rifiutato(base + u'/' + s(c), collegamenti,
                  s("Gli altri nomi si trovano con il comando: find '%1' -xdev -samefile '%2'. Per lasciarne uno solo, "
                    "chiudere ogni programma che usa # e mettere al posto del file una sua copia vera (cp '%2' "
                    "'%2.copia', poi mv '%2.copia' '%2'): gli altri nomi restano alla vecchia copia.")
                      .arg(disco->punto, file));
    }
    EXPECT_TRUE(testkit::leggiFile(base + s("/dati/ditta.db")) == archivi.ditta);
    EXPECT_TRUE(testkit::leggiFile(base + s("/dati/comune.db")) == archivi.comune);

    // Each file once more, alone, "mounted" over a file of the same name in another folder, as the
    // system lists it: by the mount id, whatever device the lines write; where the kernel gives no
    // id, by place, on a disk whose files carry its lines' device, on Btrfs (the lines write the
    // file system's device, stat the subvolume's) and in an overlay (stat gives its layer's disk's
    // device, which the list writes on the line of "/").
    for (const char* f : {"ditta.db", "comune.db"}) {
        ASSERT_TRUE(QFile::remove(base + s("/copia/") + s(f)));
        ASSERT_TRUE(QFile::copy(base + s("/dati/") + s(f), base + s("/montato/") + s(f)));
    }
    using Chiave = testkit::MontaggiScritti::Chiave;
    const QByteArray vero = testkit::MontaggiScritti::Dispositivo(base);
    const QByteArray altro = testkit::MontaggiScritti::AltroDispositivo(base);
    const struct {
        const char* cosa;
        Chiave chiave;
        QByteArray sopra;  // the lines over the folder
        // The mounts of the file alone: their device, their root's folder, their type and source.
        QByteArray dispositivo, cartella, tipo;
    } kernel[] = {
        {"by the mount id", Chiave::IdMontaggio, "20 1 " + altro + " / " + base.toUtf8() + " rw - ext4 /dev/vda rw\n",
         altro, "", "ext4 /dev/vda"},
        {"by place, ext4", Chiave::Nessuna, "20 1 " + vero + " / " + base.toUtf8() + " rw - ext4 /dev/vda rw\n", vero, "",
         "ext4 /dev/vda"},
        {"by place, Btrfs", Chiave::Nessuna,
         "20 1 " + altro + " /@dati " + base.toUtf8() + " rw - btrfs /dev/vdb rw,subvol=/@dati\n", altro, "/@dati",
         "btrfs /dev/vdb"},
        {"by place, overlay", Chiave::Nessuna,
         "19 1 " + vero + " / / rw - ext4 /dev/vda rw\n20 19 " + altro + " / " + base.toUtf8()
             + " rw - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n",
         altro, "", "overlay overlay"},
    };
    for (const auto& k : kernel) {
        SCOPED_TRACE(k.cosa);
        QByteArray righe = k.sopra;
        int numero = 20;
        for (const char* f : {"ditta.db", "comune.db"})
            righe += QByteArray::number(++numero) + " 20 " + k.dispositivo + ' ' + k.cartella + "/dati/" + f + ' '
                     + base.toUtf8() + "/montato/" + f + " rw - " + k.tipo + " rw\n";
        testkit::MontaggiScritti montaggi(righe, k.chiave);
        rifiutato(base + s("/dati"), s("è montato anche in '%1/montato/@' (mount --bind)").arg(base),
                  s("Smontare l'altro montaggio (umount '%1/montato/@') e aprire # da un posto solo.").arg(base));
        rifiutato(base + s("/montato"),
                  s("questo nome è un montaggio del solo file (mount --bind), che si trova anche in '%1/dati/@'").arg(base),
                  s("Smontare questo montaggio (umount '%1/montato/@') e aprire # da '%1/dati/@'.").arg(base));
    }

    // A file mounted over its own place (made read only so) covers the one name it had: it opens.
    const QByteArray dispositivo = testkit::MontaggiScritti::AltroDispositivo(base);
    const QByteArray suSeStesso = "20 1 " + dispositivo + " / " + base.toUtf8()
                                  + " rw,relatime shared:1 - ext4 /dev/vda rw\n21 20 " + dispositivo + " /montato/ditta.db "
                                  + base.toUtf8() + "/montato/ditta.db rw,relatime shared:1 - ext4 /dev/vda rw\n";
    testkit::MontaggiScritti montaggi(suSeStesso);
    db::ConnessioneDb conn;
    EXPECT_NO_THROW(conn.ApriDatabase(base + s("/montato/ditta.db")));
}

// The refusal's words lead to every other name of the file: each other mount of it alone named,
// through its first name and through a mount of it; the links found by the command they give (run
// here), through a bind of the file's folder and on a device of its own beneath the disk's mount
// (as a Btrfs subvolume nested in another); and where the system lists no mount over the file,
// no telling, in words that say so.
TEST(DiscoLocale, LeParoleDelRifiutoPortanoAOgniAltroNome)
{
    Archivi archivi;
    testkit::CartellaTemp cartella;
    const QString base = QFileInfo(cartella.percorso()).canonicalFilePath();
    const QByteArray dispositivo = testkit::MontaggiScritti::Dispositivo(base);
    const QByteArray sopra = "20 1 " + dispositivo + " / " + base.toUtf8() + " rw - ext4 /dev/vda rw\n";
    const auto rifiuto = [](const QString& ditta) {
        db::ConnessioneDb conn;
        try {
            conn.ApriDatabase(ditta);
        } catch (const vb::ErroreVb& e) {
            EXPECT_EQ(e.numero(), FileSystemDiRete);
            return e.descrizione();
        }
        ADD_FAILURE() << "opened: " << ditta.toStdString();
        return QString();
    };
    // What the words' find command prints, sorted.
    const auto trovati = [](const QString& testo) {
        const QRegularExpressionMatch m =
            QRegularExpression(s("find '([^']*)' -xdev -samefile '([^']*)'")).match(testo);
        if (!m.hasMatch()) {
            ADD_FAILURE() << "no find command: " << testo.toStdString();
            return QStringList();
        }
        QProcess find;
        find.start(s("find"), {m.captured(1), s("-xdev"), s("-samefile"), m.captured(2)});
        EXPECT_TRUE(find.waitForFinished(-1));
        QStringList nomi = QString::fromLocal8Bit(find.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        nomi.sort();
        return nomi;
    };
    const auto scrivi = [&](const QString& file) {
        EXPECT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        EXPECT_TRUE(testkit::scriviFile(file, archivi.ditta));
    };
    const auto collega = [](const QString& file, const QString& nome) {
        EXPECT_TRUE(QDir().mkpath(QFileInfo(nome).absolutePath()));
        EXPECT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(nome).constData()), 0) << nome.toStdString();
    };

    // Two mounts of the file alone.
    for (const char* c : {"dati", "uno", "due"})
        scrivi(base + u'/' + s(c) + s("/ditta.db"));
    {
        QByteArray righe = sopra;
        int numero = 20;
        for (const char* c : {"uno", "due"})
            righe += QByteArray::number(++numero) + " 20 " + dispositivo + " /dati/ditta.db "
                     + base.toUtf8() + '/' + c + "/ditta.db rw - ext4 /dev/vda rw\n";
        testkit::MontaggiScritti montaggi(righe);
        EXPECT_EQ(rifiuto(base + s("/dati/ditta.db")),
                  s("Impossibile aprire l'archivio della ditta '%1/dati/ditta.db': il file ha un altro nome: è montato "
                    "anche in '%1/uno/ditta.db' e in '%1/due/ditta.db' (mount --bind). Ogni nome ha il suo registro "
                    "delle modifiche e i blocchi presi da un nome non fermano chi usa l'altro: l'archivio si potrebbe "
                    "danneggiare. Smontare gli altri montaggi (umount '%1/uno/ditta.db'; umount '%1/due/ditta.db') e "
                    "aprire la ditta da un posto solo.")
                      .arg(base));
        EXPECT_EQ(rifiuto(base + s("/uno/ditta.db")),
                  s("Impossibile aprire l'archivio della ditta '%1/uno/ditta.db': il file ha un altro nome: questo nome "
                    "è un montaggio del solo file (mount --bind), che si trova anche in '%1/dati/ditta.db' ed è montato "
                    "anche in '%1/due/ditta.db' (mount --bind). Ogni nome ha il suo registro delle modifiche e i blocchi "
                    "presi da un nome non fermano chi usa l'altro: l'archivio si potrebbe danneggiare. Smontare questo "
                    "montaggio e gli altri del solo file (umount '%1/uno/ditta.db'; umount '%1/due/ditta.db') e aprire "
                    "la ditta da '%1/dati/ditta.db'.")
                      .arg(base));
    }

    // Links, opened through a bind of the file's folder (a link in the folder "vista" stands for
    // the file seen there): the command looks from the disk's mount, not from the bind's.
    scrivi(base + s("/legati/ditta.db"));
    collega(base + s("/legati/ditta.db"), base + s("/copia/ditta.db"));
    collega(base + s("/legati/ditta.db"), base + s("/vista/ditta.db"));
    {
        testkit::MontaggiScritti montaggi(sopra + "21 20 " + dispositivo + " /legati " + base.toUtf8()
                                          + "/vista rw - ext4 /dev/vda rw\n");
        const QString testo = rifiuto(base + s("/vista/ditta.db"));
        EXPECT_TRUE(testo.contains(s("il file ha un altro nome: ne ha 3 in tutto"))) << testo.toStdString();
        EXPECT_EQ(trovati(testo), QStringList({base + s("/copia/ditta.db"), base + s("/legati/ditta.db"),
                                               base + s("/vista/ditta.db")}));
    }

    // Links on a device of its own that the disk's mount holds with no line of its own: the
    // command looks from the top of that device's folders.
    QTemporaryDir memoria(s("/dev/shm/plimor-XXXXXX"));
    ASSERT_TRUE(memoria.isValid()) << "no folder under /dev/shm";
    ASSERT_NE(testkit::MontaggiScritti::Dispositivo(memoria.path()), dispositivo) << "/dev/shm is not a device of its own";
    const QString inMemoria = QFileInfo(memoria.path()).canonicalFilePath();
    scrivi(inMemoria + s("/dati/ditta.db"));
    collega(inMemoria + s("/dati/ditta.db"), inMemoria + s("/copia/ditta.db"));
    {
        testkit::MontaggiScritti montaggi("20 1 " + dispositivo + " / / rw - ext4 /dev/vda rw\n");
        EXPECT_EQ(trovati(rifiuto(inMemoria + s("/dati/ditta.db"))),
                  QStringList({inMemoria + s("/copia/ditta.db"), inMemoria + s("/dati/ditta.db")}));
    }

    // No line over the file, and no mount id to find one by.
    scrivi(base + s("/solo/ditta.db"));
    testkit::MontaggiScritti altrove("20 1 " + dispositivo + " / /altrove rw - ext4 /dev/vda rw\n",
                                     testkit::MontaggiScritti::Chiave::Nessuna);
    EXPECT_EQ(rifiuto(base + s("/solo/ditta.db")),
              s("Impossibile aprire l'archivio della ditta '%1/solo/ditta.db': non si può sapere se il file ha un altro "
                "nome (un montaggio del solo file, mount --bind), perché il sistema non ne elenca il montaggio "
                "(/proc/self/mountinfo). Ogni nome avrebbe il suo registro delle modifiche e i blocchi presi da un nome "
                "non fermerebbero chi usa l'altro: l'archivio si potrebbe danneggiare. Aprire la ditta dove il sistema "
                "elenca i montaggi (con /proc montato).")
                  .arg(base));
}

// A demo folder whose comune.db is a link to a file that is gone: the demo is not made, in words
// that name the link and where it leads, and no company file is left behind.
TEST(DiscoLocale, UnCollegamentoRottoNellaDemoSiDiceInItaliano)
{
    testkit::CartellaTemp cartella;
    const QString demo = cartella.file(s("demo"));
    const QString manca = cartella.file(s("spostata/comune.db"));
    ASSERT_TRUE(QDir().mkpath(demo));
    ASSERT_TRUE(QFile::link(manca, AziendaDemo::FileComune(demo)));
    ArchivioMenu archivio;
    QString errore;
    EXPECT_FALSE(AziendaDemo::Prepara(demo, archivio, s("T1"), s("MARIO"), &errore, QString()));
    EXPECT_EQ(errore, s("Impossibile creare il file %1: è un collegamento a '%2', che non esiste. Togliere il "
                        "collegamento, o rimettere al suo posto il file a cui porta.")
                          .arg(AziendaDemo::FileComune(demo), manca));
    EXPECT_EQ(QDir(demo).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{s("comune.db")});
}

// Real FUSE mounts of the test's own, unmounted, the last first, when this goes.
class MontaggiVeri {
public:
    MontaggiVeri() = default;
    MontaggiVeri(const MontaggiVeri&) = delete;
    MontaggiVeri& operator=(const MontaggiVeri&) = delete;
    ~MontaggiVeri()
    {
        for (auto punto = punti_.crbegin(); punto != punti_.crend(); ++punto)
            smonta(*punto);
    }

    // `programma origine punto`; false, with what it said, when it did not mount.
    bool monta(const QString& programma, const QString& origine, const QString& punto, QString* perche)
    {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(programma, {origine, punto});
        const bool montato = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!montato) {
            *perche = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput()) + p.errorString();
            return false;
        }
        punti_.push_back(punto);
        return true;
    }

private:
    static void smonta(const QString& punto)
    {
        // A file still open keeps a mount busy: detached then, so that no failure leaves it behind.
        const std::pair<const char*, QStringList> comandi[] = {
            {"fusermount", {s("-u"), punto}},  {"fusermount3", {s("-u"), punto}},  {"umount", {punto}},
            {"fusermount", {s("-uz"), punto}}, {"fusermount3", {s("-uz"), punto}}, {"umount", {s("-l"), punto}}};
        for (const auto& [comando, argomenti] : comandi) {
            const QString eseguibile = QStandardPaths::findExecutable(s(comando));
            if (eseguibile.isEmpty())
                continue;
            QProcess p;
            p.start(eseguibile, argomenti);
            if (p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return;
        }
        ADD_FAILURE() << "not unmounted: " << punto.toStdString();
    }

    std::vector<QString> punti_;
};

// On a machine that mounts them (bindfs installed, FUSE allowed), real bindfs views, a view and a
// view of it, and a view of a folder under /dev/shm, as the table's written lines say: the three
// files refused in the same words, the folder beneath named, nothing written there; the folder
// itself opens. Elsewhere the table stands for them.
TEST(DiscoLocale, SuUnaVistaVeraNonSiApre)
{
    const QString bindfs = QStandardPaths::findExecutable(s("bindfs"));
    if (bindfs.isEmpty())
        GTEST_SKIP() << "bindfs is not installed";
    Archivi archivi;
    testkit::CartellaTemp cartella;
    const QString base = QFileInfo(cartella.percorso()).canonicalFilePath();
    const QString dati = base + s("/dati");
    const QString vista = base + s("/vista");
    const QString vistaDellaVista = base + s("/vista della vista");
    const QString vistaDellaMemoria = base + s("/vista di shm");
    for (const QString& c : {dati, vista, vistaDellaVista, vistaDellaMemoria})
        ASSERT_TRUE(QDir().mkpath(c));
    // A folder under /dev that is no disk, unmounted before it goes.
    QTemporaryDir memoria(s("/dev/shm/plimor-XXXXXX"));
    ASSERT_TRUE(memoria.isValid()) << "no folder under /dev/shm";
    MontaggiVeri montaggi;
    QString perche;
    if (!montaggi.monta(bindfs, dati, vista, &perche))
        GTEST_SKIP() << "no FUSE mount here: " << perche.toStdString();
    ASSERT_TRUE(montaggi.monta(bindfs, vista, vistaDellaVista, &perche)) << perche.toStdString();
    ASSERT_TRUE(montaggi.monta(bindfs, memoria.path(), vistaDellaMemoria, &perche)) << perche.toStdString();

    for (const QString& dove : {vista, vistaDellaVista}) {
        SCOPED_TRACE(dove.toStdString());
        rifiutatiTutti(dove, dati, archivi, s("è una vista FUSE della cartella '%1").arg(dati), PerLaVista);
    }
    rifiutatiTutti(vistaDellaMemoria, memoria.path(), archivi,
                   s("è una vista FUSE della cartella '%1").arg(memoria.path()), PerLaVista);
    db::ConnessioneDb conn;
    const QString id = conn.ApriDatabase(dati + s("/ditta.db"));
    EXPECT_FALSE(db::Database(id).TableDefs().isEmpty());
    conn.ChiudiDatabase(id);
}

} // namespace
