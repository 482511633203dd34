#include "platform/db/sqlite/ConversioneNocase.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/sqlite/ValoriSqlite.h"
#include "platform/vb/ErroreVb.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <cmath>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace db::interno {
namespace {

QString sorgente() { return QStringLiteral("ConnessioneDb"); }

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepara(sqlite3* h, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const PrimaDellaChiamata prima(h);
    const int rc = sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * 2), &st, nullptr);
    Statement s(st, sqlite3_finalize);
    if (rc != SQLITE_OK)
        SollevaSqlite(h, rc, prima, sorgente());
    return s;
}

// The rows of a statement, each as the texts of its columns (Null as a null QString).
QVector<QStringList> righe(sqlite3* h, const QString& sql, const QStringList& parametri = {})
{
    Statement st = prepara(h, sql);
    for (int i = 0; i < parametri.size(); ++i)
        sqlite3_bind_text16(st.get(), i + 1, parametri[i].utf16(), int(parametri[i].size() * 2), SQLITE_TRANSIENT);
    QVector<QStringList> esito;
    int rc;
    const PrimaDellaChiamata prima(h);
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        QStringList riga;
        for (int c = 0; c < sqlite3_column_count(st.get()); ++c) {
            const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(st.get(), c));
            riga << (p ? QString::fromUtf16(p, sqlite3_column_bytes16(st.get(), c) / 2) : QString());
        }
        esito << riga;
    }
    if (rc != SQLITE_DONE)
        SollevaSqlite(h, rc, prima, sorgente());
    return esito;
}

void esegui(sqlite3* h, const QString& sql) { righe(h, sql); }

struct Oggetto {
    QString tipo;
    QString nome;
    QString tabella;
    QString sql;
};

QVector<Oggetto> oggettiDelloSchema(sqlite3* h)
{
    QVector<Oggetto> oggetti;
    for (const QStringList& r : righe(h, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                        "WHERE sql IS NOT NULL ORDER BY rowid")))
        oggetti.push_back({r[0], r[1], r[2], r[3]});
    return oggetti;
}

// Read without a lock at every open: only the texts that may name NOCASE are taken apart.
bool daConvertire(sqlite3* h)
{
    for (const QStringList& r : righe(h,
                                      QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL "
                                                     "AND instr(replace(upper(sql), upper(?1), ''), 'NOCASE') > 0"),
                                      {QLatin1String(db::Collazione)}))
        if (DichiaraNocase(r[0]))
            return true;
    return false;
}

// A unique key whose order the conversion changes: its table, its columns with the collation
// each has once converted, and a partial index's condition.
struct ChiaveUnica {
    QString tabella;
    QStringList colonne;
    QStringList collazioni;
    QString condizione;
};

// The unique keys of `tabella` (primary key, UNIQUE, unique indexes) that SQLite's NOCASE orders
// now, as the conversion leaves them: NOCASE becomes the program's collation. Only `indice` when
// given. A key on an expression is left out: the copy names it when it fails (eseguiChiave).
QVector<ChiaveUnica> chiaviDaConvertire(sqlite3* h, const QString& tabella, const QString& indice = {})
{
    QVector<ChiaveUnica> chiavi;
    for (const QStringList& i : righe(h, QStringLiteral("SELECT name, (SELECT sql FROM sqlite_master s WHERE s.name = l.name) "
                                                        "FROM pragma_index_list(?1) l WHERE l.\"unique\" = 1"),
                                      {tabella})) {
        if (!indice.isEmpty() && i[0] != indice)
            continue;
        ChiaveUnica chiave{tabella, {}, {}, i[1].isNull() ? QString() : CondizioneIndice(i[1])};
        bool cambia = false, espressione = false;
        for (const QStringList& c :
             righe(h, QStringLiteral("SELECT cid, name, coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno"), {i[0]})) {
            espressione = espressione || c[0] == QLatin1String("-2");
            const bool nocase = c[2].compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0;
            cambia = cambia || nocase;
            chiave.colonne << (c[0] == QLatin1String("-1") ? QStringLiteral("rowid") : c[1]);
            chiave.collazioni << (nocase ? QString::fromLatin1(db::Collazione) : c[2]);
        }
        if (cambia && !espressione)
            chiavi << chiave;
    }
    return chiavi;
}

// The groups of codes that `chiave` holds more than once by the program's collation, each as
// "'ÉCOLE' e 'école'": the first `quanti` of them, and how many there are.
QStringList doppioni(sqlite3* h, const ChiaveUnica& chiave, int quanti, int* tutti)
{
    QStringList gruppi, valori, filtri;
    for (int i = 0; i < chiave.colonne.size(); ++i) {
        const QString c = NomeQuotato(chiave.colonne[i]);
        gruppi << c + QStringLiteral(" COLLATE ") + NomeQuotato(chiave.collazioni[i]);
        valori << QStringLiteral("quote(%1)").arg(c);
        filtri << c + QStringLiteral(" IS NOT NULL");  // a unique key takes Nulls apart
    }
    if (!chiave.condizione.isEmpty())
        filtri << u'(' + chiave.condizione + u')';
    QString valore = valori.join(QStringLiteral(" || ', ' || "));
    if (chiave.colonne.size() > 1)
        valore = QStringLiteral("'(' || %1 || ')'").arg(valore);
    Statement st = prepara(h, QStringLiteral("SELECT group_concat(%1, ' e ') FROM %2 WHERE %3 GROUP BY %4 HAVING count(*) > 1")
                                  .arg(valore, NomeQuotato(chiave.tabella), filtri.join(QStringLiteral(" AND ")),
                                       gruppi.join(QStringLiteral(", "))));
    QStringList trovati;
    int rc;
    *tutti = 0;
    const PrimaDellaChiamata prima(h);
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        if ((*tutti)++ < quanti)
            trovati << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    if (rc != SQLITE_DONE)
        SollevaSqlite(h, rc, prima, sorgente());
    return trovati;
}

[[noreturn]] void sollevaDoppioni(const QString& percorso, const QString& dove)
{
    throw vb::ErroreVb(errore::ChiaveDuplicata,
                       QStringLiteral("Impossibile aprire il database '%1': contiene codici che differiscono solo per "
                                      "maiuscole e minuscole, che il programma considera uguali (%2). Il database non è "
                                      "stato modificato: correggere quei codici e riaprirlo.")
                           .arg(percorso, dove),
                       sorgente());
}

// Every code that collides under the program's collation, in every key the conversion changes,
// named in one refusal before anything is written: the user mends them all at once.
void nominaDoppioni(sqlite3* h, const QString& percorso, const QVector<ChiaveUnica>& chiavi)
{
    constexpr int Nominati = 20;  // groups named; the others are counted
    QStringList parti;
    int nominati = 0, altri = 0;
    for (const ChiaveUnica& chiave : chiavi) {
        int tutti = 0;
        const QStringList gruppi = doppioni(h, chiave, Nominati - nominati, &tutti);
        nominati += int(gruppi.size());
        altri += tutti - int(gruppi.size());
        if (!gruppi.isEmpty())
            parti << QStringLiteral("%1.%2: %3").arg(chiave.tabella, chiave.colonne.join(QStringLiteral(", ")),
                                                    gruppi.join(QStringLiteral(", ")));
    }
    if (nominati == 0 && altri == 0)
        return;
    if (altri == 1)
        parti << QStringLiteral("e un altro gruppo di codici");
    else if (altri > 1)
        parti << QStringLiteral("e altri %1 gruppi di codici").arg(QLocale(QLocale::Italian).toString(altri));
    sollevaDoppioni(percorso, parti.join(QStringLiteral("; ")));
}

bool chiaveDoppia(sqlite3* h)
{
    const int e = sqlite3_extended_errcode(h);
    return e == SQLITE_CONSTRAINT_UNIQUE || e == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// Runs `sql`, which makes a unique key of `tabella` (a table's copy, a unique index). Keys on
// columns were searched for codes that collide before (nominaDoppioni); one on an expression is
// named by its table when it fails.
void eseguiChiave(sqlite3* h, const QString& sql, const QString& percorso, const QString& tabella)
{
    try {
        esegui(h, sql);
    } catch (const vb::ErroreVb&) {
        if (!chiaveDoppia(h))
            throw;
        sollevaDoppioni(percorso, tabella);
    }
}

// The write lock, waited for in rounds of the connection's busy timeout while another process
// keeps it.
void bloccaPerScrivere(sqlite3* h, const QString& percorso)
{
    for (int giro = 1;; ++giro) {
        const PrimaDellaChiamata prima(h);
        const int rc = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        if ((rc & 0xff) != SQLITE_BUSY)
            SollevaSqlite(h, rc, prima, sorgente());
        if (giro >= AtteseConversione)
            throw vb::ErroreVb(errore::Bloccato,
                               QStringLiteral("Impossibile aprire il database '%1': un altro programma lo sta "
                                              "modificando da troppo tempo e il programma deve aggiornarne le "
                                              "colonne dei codici. Riprovare quando l'altro programma ha finito.")
                                   .arg(percorso),
                               sorgente(), {}, errore::CausaFileOccupato);
        qWarning().noquote() << QStringLiteral("Database '%1': un altro programma lo sta modificando, l'aggiornamento "
                                               "delle colonne dei codici attende che finisca (%2 di %3)")
                                    .arg(percorso)
                                    .arg(giro)
                                    .arg(AtteseConversione);
    }
}

// Free space for the conversion and the compaction after it.
//
// The conversion writes every table and index again, in one transaction: the write-ahead log
// takes a page for each page written, about the data's size D (with SQLite's secure delete
// switched to FAST for it, or the pages freed would be written again as zeros, nearly doubling
// the log), and the file grows by up to D, as a table's copy is made before the old one goes.
// The log is emptied after the commit; the compaction (VACUUM) then builds the data again in a
// temporary file (D) and copies it back through the log (D) while the file is still grown (D):
// the larger of the two. So the file's file system needs 2D, or 3D when SQLite's temporary
// folder lies on it; else the temporary folder's needs D (each with a small margin). A file of
// 234 MB with no free pages needs some 474 MB beside it and 240 MB in the temporary folder, and
// ends no larger than it began.
struct Posto {
    QString cartella;
    dev_t dispositivo = 0;
    qint64 libero = 0;
    qint64 necessario = 0;
};

std::optional<Posto> posto(const QString& cartella)
{
    struct stat st {};
    struct statvfs vfs {};
    const QByteArray nome = QFile::encodeName(cartella);
    if (::stat(nome.constData(), &st) != 0 || ::statvfs(nome.constData(), &vfs) != 0)
        return std::nullopt;
    return Posto{cartella, st.st_dev, qint64(vfs.f_bavail) * qint64(vfs.f_frsize), 0};
}

// Where SQLite's file access puts its temporary files on Unix, as SQLite documents it: the
// first of SQLITE_TMPDIR, TMPDIR, /var/tmp, /usr/tmp, /tmp that is a folder it may write, else
// the current folder. (The program sets no sqlite3_temp_directory.)
QString cartellaTemporaneaSqlite()
{
    QStringList candidate{qEnvironmentVariable("SQLITE_TMPDIR"), qEnvironmentVariable("TMPDIR"),
                          QStringLiteral("/var/tmp"), QStringLiteral("/usr/tmp"), QStringLiteral("/tmp")};
    for (const QString& c : candidate) {
        struct stat st {};
        const QByteArray nome = QFile::encodeName(c);
        if (!c.isEmpty() && ::stat(nome.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            ::access(nome.constData(), W_OK | X_OK) == 0)
            return c;
    }
    return QDir::currentPath();
}

// A size as the user reads it, in Italian: "469,3 MB". Rounded up for what is needed, down for
// what is free, so the two never look alike when one falls short.
QString megabyte(qint64 byte, bool perEccesso)
{
    const double decimi = double(byte) / 1e5;
    return QLocale(QLocale::Italian).toString((perEccesso ? std::ceil(decimi) : std::floor(decimi)) / 10, 'f', 1) +
           QStringLiteral(" MB");
}

// Raises 3026, naming what is needed where, when the conversion and its compaction would not
// fit; nothing is written yet.
void controllaSpazio(sqlite3* h, const QString& percorso)
{
    const auto numero = [h](const char* pragma) { return righe(h, QString::fromLatin1(pragma)).value(0).value(0).toLongLong(); };
    const qint64 dati = (numero("PRAGMA page_count") - numero("PRAGMA freelist_count")) * numero("PRAGMA page_size");
    const qint64 margine = dati / 50 + (1 << 20);  // the log's frame headers, its index (-shm)
    const QString file = QString::fromUtf8(sqlite3_db_filename(h, "main"));
    std::optional<Posto> suoFile = posto(QFileInfo(file).absolutePath());
    std::optional<Posto> temporanei = posto(cartellaTemporaneaSqlite());
    if (!suoFile || !temporanei) {
        qWarning().noquote() << QStringLiteral("Database '%1': spazio libero non misurabile, l'aggiornamento delle "
                                               "colonne dei codici procede senza controllarlo").arg(percorso);
        return;
    }
    suoFile->necessario = 2 * dati + margine;
    if (temporanei->dispositivo == suoFile->dispositivo)
        suoFile->necessario += dati;
    else
        temporanei->necessario = dati + margine;
    QStringList mancanze;
    for (const Posto* p : {&*suoFile, &*temporanei})
        if (p->necessario > p->libero)
            mancanze << QStringLiteral("servono %1 liberi nella cartella %2%3, dove ce ne sono %4")
                            .arg(megabyte(p->necessario, true),
                                 p == &*temporanei ? QStringLiteral("dei file temporanei ") : QString(),
                                 u'\'' + p->cartella + u'\'', megabyte(p->libero, false));
    if (!mancanze.isEmpty())
        throw vb::ErroreVb(errore::SpazioEsaurito,
                           QStringLiteral("Impossibile aprire il database '%1': il programma deve aggiornarne una volta "
                                          "le colonne dei codici, ma lo spazio su disco non basta (%2). Liberare spazio "
                                          "e riaprirlo: il database non è stato modificato.")
                               .arg(percorso, mancanze.join(QStringLiteral("; "))),
                           sorgente());
}

// The next free name for a table being rebuilt.
QString nomeLibero(sqlite3* h)
{
    for (int n = 1;; ++n) {
        const QString nome = QStringLiteral("plimor_conversione_%1").arg(n);
        if (righe(h, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"), {nome}).isEmpty())
            return nome;
    }
}

void ricostruisci(sqlite3* h, const Oggetto& tabella, const QVector<Oggetto>& oggetti, const QString& percorso)
{
    const QString nuovo = nomeLibero(h);
    esegui(h, CreateTableConNome(ConCollazioneDelProgramma(tabella.sql), nuovo));
    // The rows with their rowids (a list read by rowid, a key that is one), generated columns
    // left to the new table.
    QStringList colonne;
    QSet<QString> nomi;
    for (const QStringList& c : righe(h, QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?1)"), {tabella.nome})) {
        nomi << c[0].toLower();
        if (c[1] == QLatin1String("0"))
            colonne << NomeQuotato(c[0]);
    }
    const bool senzaRowid =
        righe(h, QStringLiteral("SELECT wr FROM pragma_table_list(?1) WHERE schema = 'main'"), {tabella.nome})
            .value(0)
            .value(0) == QLatin1String("1");
    if (!senzaRowid) {
        for (const char* alias : {"rowid", "_rowid_", "oid"})
            if (!nomi.contains(QLatin1String(alias))) {
                colonne.prepend(QLatin1String(alias));
                break;
            }
    }
    const QString elenco = colonne.join(QStringLiteral(", "));
    eseguiChiave(h, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(NomeQuotato(nuovo), elenco, NomeQuotato(tabella.nome)),
                 percorso, tabella.nome);
    // An AUTOINCREMENT table keeps the highest number it ever gave, not only the highest left.
    const bool sequenze =
        !righe(h, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'")).isEmpty();
    const QVector<QStringList> sequenza =
        sequenze ? righe(h, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"), {tabella.nome})
                 : QVector<QStringList>{};
    esegui(h, QStringLiteral("DROP TABLE %1").arg(NomeQuotato(tabella.nome)));
    esegui(h, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(NomeQuotato(nuovo), NomeQuotato(tabella.nome)));
    if (!sequenza.isEmpty())
        righe(h, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2"),
              {sequenza[0][0], tabella.nome});
    for (const Oggetto& o : oggetti)
        if (o.tipo == QLatin1String("index") && o.tabella == tabella.nome)
            eseguiChiave(h, ConCollazioneDelProgramma(o.sql), percorso, tabella.nome);
}

[[noreturn]] void sollevaSolaLettura(const QString& percorso)
{
    throw vb::ErroreVb(errore::SolaLettura,
                       QStringLiteral("Impossibile aprire il database '%1': è in un formato precedente e va aggiornato "
                                      "una volta sola, all'apertura, ma il programma non può scriverlo (il file o la "
                                      "sua cartella sono di sola lettura). Aprirlo una volta con il permesso di "
                                      "scrivere sia sul file sia sulla cartella che lo contiene, per esempio come "
                                      "l'utente a cui appartiene; il database non è stato modificato.")
                           .arg(percorso),
                       sorgente());
}

// A setting of the connection changed for the conversion and put back as it was, whatever
// happens. Outside any transaction (foreign_keys is ignored inside one).
class PragmaPerLaConversione {
public:
    PragmaPerLaConversione(sqlite3* h, const char* nome, const char* valore) : h_(h), nome_(QString::fromLatin1(nome))
    {
        prima_ = righe(h, QStringLiteral("PRAGMA ") + nome_).value(0).value(0);
        if (nome_ == QLatin1String("secure_delete") && prima_ == QLatin1String("2"))
            prima_ = QStringLiteral("FAST");  // 2 reads back as FAST, and is set so
        esegui(h, QStringLiteral("PRAGMA %1 = %2").arg(nome_, QLatin1String(valore)));
    }
    ~PragmaPerLaConversione()
    {
        // A setting of the connection: it fails only when SQLite has no memory left, and nothing
        // can be done about it here.
        sqlite3_exec(h_, QStringLiteral("PRAGMA %1 = %2").arg(nome_, prima_).toUtf8().constData(), nullptr, nullptr,
                     nullptr);
    }
    PragmaPerLaConversione(const PragmaPerLaConversione&) = delete;
    PragmaPerLaConversione& operator=(const PragmaPerLaConversione&) = delete;

private:
    sqlite3* h_;
    QString nome_;
    QString prima_;
};

// After the commit: the log emptied, the file compacted (the tables' old pages dropped) and the
// log emptied again, so the file ends no larger than its data. The conversion stands whatever
// happens here: a failure is logged and leaves a larger file, never a wrong one.
void compatta(sqlite3* h, const QString& percorso)
{
    for (const char* passo : {"PRAGMA wal_checkpoint(TRUNCATE)", "VACUUM", "PRAGMA wal_checkpoint(TRUNCATE)"}) {
        // SQLITE_BUSY: another program reads or writes the file meanwhile; SQLITE_FULL: the disk
        // filled since the check. Either leaves the converted file whole.
        if (const int rc = sqlite3_exec(h, passo, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            qWarning().noquote() << QStringLiteral("Database '%1': compattazione dopo l'aggiornamento non riuscita "
                                                   "(%2: %3)")
                                        .arg(percorso, QLatin1String(passo), QString::fromUtf8(sqlite3_errmsg(h)));
            return;
        }
    }
}

// Every table that declares NOCASE rebuilt, every index that names it made again.
void ricostruisciTutto(sqlite3* h, const QString& percorso, const QVector<Oggetto>& oggetti,
                       const QSet<QString>& ricostruite)
{
    // A view or trigger that names a table dropped in the middle would stop the renaming.
    for (const Oggetto& o : oggetti)
        if (o.tipo == QLatin1String("view") || o.tipo == QLatin1String("trigger"))
            esegui(h, QStringLiteral("DROP %1 IF EXISTS %2").arg(o.tipo.toUpper(), NomeQuotato(o.nome)));
    for (const Oggetto& o : oggetti)
        if (ricostruite.contains(o.nome) && o.tipo == QLatin1String("table"))
            ricostruisci(h, o, oggetti, percorso);
    for (const Oggetto& o : oggetti) {
        if (o.tipo == QLatin1String("index") && !ricostruite.contains(o.tabella) && DichiaraNocase(o.sql)) {
            esegui(h, QStringLiteral("DROP INDEX %1").arg(NomeQuotato(o.nome)));
            eseguiChiave(h, ConCollazioneDelProgramma(o.sql), percorso, o.tabella);
        }
    }
    for (const Oggetto& o : oggetti)
        if (o.tipo == QLatin1String("view") || o.tipo == QLatin1String("trigger"))
            esegui(h, ConCollazioneDelProgramma(o.sql));
}

// False when there was nothing left to convert.
bool converti(sqlite3* h, const QString& percorso)
{
    if (!daConvertire(h))  // another process may have converted it meanwhile
        return false;
    const QVector<Oggetto> oggetti = oggettiDelloSchema(h);
    QSet<QString> ricostruite;
    QVector<ChiaveUnica> chiavi;
    for (const Oggetto& o : oggetti)
        if (o.tipo == QLatin1String("table") && DichiaraNocase(o.sql)) {
            ricostruite << o.nome;
            chiavi << chiaviDaConvertire(h, o.nome);
        }
    for (const Oggetto& o : oggetti)
        if (o.tipo == QLatin1String("index") && !ricostruite.contains(o.tabella) && DichiaraNocase(o.sql))
            chiavi << chiaviDaConvertire(h, o.tabella, o.nome);
    nominaDoppioni(h, percorso, chiavi);
    controllaSpazio(h, percorso);
    try {
        ricostruisciTutto(h, percorso, oggetti, ricostruite);
    } catch (const vb::ErroreVb& e) {
        if (e.numero() != errore::SpazioEsaurito)
            throw;
        // The disk filled after the check, by another program.
        throw vb::ErroreVb(errore::SpazioEsaurito,
                           QStringLiteral("Impossibile aprire il database '%1': lo spazio su disco è finito durante "
                                          "l'aggiornamento delle sue colonne dei codici. Liberare spazio e riaprirlo: "
                                          "il database non è stato modificato.")
                               .arg(percorso),
                           sorgente());
    }
    return true;
}

} // namespace

void RifiutaSolaLetturaDaConvertire(const QString& percorso)
{
    const QFileInfo file(percorso);
    if (::access(QFile::encodeName(file.absoluteFilePath()).constData(), W_OK) == 0 &&
        ::access(QFile::encodeName(file.absolutePath()).constData(), W_OK) == 0)
        return;  // writable: the failure has another cause
    // Read as the file stands, without the log's index, which a folder the program cannot write
    // cannot hold: "immutable", with no lock, as the answer only chooses the message.
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(file.absoluteFilePath(), "/") + "?immutable=1";
    sqlite3* h = nullptr;
    bool vecchio = false;
    if (sqlite3_open_v2(uri.constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        try {
            vecchio = daConvertire(h);
        } catch (const vb::ErroreVb&) {  // a file not even readable so: the caller's error stands
        }
    }
    sqlite3_close_v2(h);
    if (vecchio)
        sollevaSolaLettura(percorso);
}

void ConvertiNocase(sqlite3* h, const QString& percorso)
{
    try {
        if (!daConvertire(h))
            return;
    } catch (const vb::ErroreVb& e) {
        if (e.numero() == errore::SolaLettura || e.numero() == errore::FileNonTrovato)
            RifiutaSolaLetturaDaConvertire(percorso);
        throw;
    }
    if (sqlite3_db_readonly(h, "main") == 1)
        sollevaSolaLettura(percorso);
    // Foreign keys are switched off outside the transaction, checked before the commit.
    const bool chiaviEsterne = righe(h, QStringLiteral("PRAGMA foreign_keys")).value(0).value(0) == QLatin1String("1");
    bool convertito = false;
    {
        const PragmaPerLaConversione senzaChiaviEsterne(h, "foreign_keys", "OFF");
        // Pages freed are not written again as zeros: the compaction drops them after the commit.
        const PragmaPerLaConversione cancellazione(h, "secure_delete", "FAST");
        bloccaPerScrivere(h, percorso);
        try {
            convertito = converti(h, percorso);
            if (chiaviEsterne && !righe(h, QStringLiteral("PRAGMA foreign_key_check")).isEmpty())
                throw vb::ErroreVb(errore::RecordCorrelatoRichiesto,
                                   QStringLiteral("Impossibile aprire il database '%1': alcuni record non hanno il "
                                                  "record correlato richiesto.")
                                       .arg(percorso),
                                   sorgente());
            esegui(h, QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);  // the file stays as it was
            throw;
        }
    }
    if (!convertito)
        return;
    qWarning().noquote() << QStringLiteral("Database '%1': colonne dei codici dichiarate con la collazione %2")
                                .arg(percorso, QLatin1String(db::Collazione));
    compatta(h, percorso);
}

} // namespace db::interno
