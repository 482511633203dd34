/*
 * Builds new SQLite archives from script texts and reads back the schema version of an existing
 * one. The public creators gather the embedded scripts first, then hand them to crea, which makes
 * the file, runs the statements in one transaction and removes the file again on failure. Inside,
 * an error is a text and an empty text means success; the public functions copy it to the optional
 * errore and answer with a bool, an empty list or -1. The replaceable clock is static state read
 * while the demo texts and parameters are prepared, so a different day has to be set before the
 * creation starts.
 */
#include "schema/CreaDatabase.h"

#include "platform/db/public/AnalisiSql.h"
#include "platform/db/public/ConnessioneQt.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <functional>

namespace schema {

namespace {

const QString DriverSqlite = QStringLiteral("QSQLITE");

// A private connection to one file, closed and unregistered when it goes out of scope.
// Queries and QSqlDatabase copies made from it must die first.
class Connessione {
public:
    // Qt keeps connections in a process-wide register by name, and adding a name twice replaces
    // the earlier connection. The fresh UUID lets several instances live side by side, even on the
    // same file.
    Connessione(const QString& percorso, bool soloLettura)
        : nome_(QStringLiteral("plimor_schema_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // Often the process's first connection: the layer's settings of the library come first.
        db::PreparaLibreriaPerQt();
        QSqlDatabase db = QSqlDatabase::addDatabase(DriverSqlite, nome_);
        db.setDatabaseName(percorso);
        // Options count only if set before open(). Without this one SQLite opens for writing, and
        // would create a missing file instead of failing.
        if (soloLettura)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // A failed open and a failed preparation both end up in errore_, so aperta() answers false
        // even when the file did open but its settings could not be applied.
        if (!db.open())
            errore_ = db::TestoAperturaQt(db.lastError().nativeErrorCode(), db.lastError().text());
        else
            errore_ = db::PreparaConnessioneQt(db.driver()->handle(), false);  // the schema names its collation
    }
    ~Connessione()
    {
        {
            // The inner block makes this copy die before removeDatabase, which needs the
            // connection to be no longer in use. The false stops database() from reopening it just
            // to close it.
            QSqlDatabase db = QSqlDatabase::database(nome_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(nome_);
    }
    // A copy would close and unregister the same name a second time, under the feet of the other
    // object.
    Connessione(const Connessione&) = delete;
    Connessione& operator=(const Connessione&) = delete;

    bool aperta() const { return errore_.isEmpty(); }
    const QString& errore() const { return errore_; }
    // Looks the connection up by name without opening it, so after a failed open the caller gets a
    // closed database, not a second attempt.
    QSqlDatabase db() const { return QSqlDatabase::database(nome_, false); }

private:
    QString nome_;
    QString errore_;
};

void impostaErrore(QString* errore, const QString& testo)
{
    if (errore)
        *errore = testo;
}

// Why a new file cannot be made at `percorso` because something is there already: a file, or a
// link to a file that is missing (which the creation would not follow); empty when nothing is.
QString giaPresente(const QString& percorso)
{
    // exists() follows links and isSymLink() does not, so the order of the two tests separates the
    // cases: a link to a present file counts as an existing file, and a link that reaches the
    // second test has lost its target.
    const QFileInfo info(percorso);
    const QString nativo = QDir::toNativeSeparators(percorso);
    if (info.exists())
        return QStringLiteral("Il file %1 esiste già: l'archivio non viene creato per non sovrascriverlo.").arg(nativo);
    if (info.isSymLink())
        return QStringLiteral("Impossibile creare il file %1: è un collegamento a '%2', che non esiste. Togliere il "
                              "collegamento, o rimettere al suo posto il file a cui porta.")
            .arg(nativo, QDir::toNativeSeparators(info.symLinkTarget()));
    return {};
}

// The beginning of a statement on one line, to say which one failed.
QString inizioIstruzione(const QString& istruzione)
{
    QString testo = istruzione.simplified();
    // Cut by characters after line breaks and runs of blanks have become single spaces: a
    // statement of 300 characters gives 120 plus the three dots.
    if (testo.size() > 120)
        testo = testo.left(120) + QStringLiteral("...");
    return testo;
}

// Runs the statements and the optional final step in one transaction on a new file;
// answers the error text, empty on success. The file is removed on failure.
QString crea(const QString& percorso, const QStringList& script,
             const std::function<QString(QSqlDatabase&)>& passoFinale)
{
    // The checks from here to the creation may return directly, because no file has been made yet
    // and there is nothing to remove.
    if (!QSqlDatabase::isDriverAvailable(DriverSqlite))
        return QStringLiteral("Il driver SQLite di Qt (QSQLITE) non è disponibile.");
    if (percorso.isEmpty())
        return QStringLiteral("Non è stato indicato il file dell'archivio da creare.");

    // The scripts are flattened into one list in the order given, so a later script can rely on
    // the tables of an earlier one. A text holding nothing but comments adds no statement, and if
    // none is left the call stops before touching the disk.
    QStringList istruzioni;
    for (const QString& testo : script)
        istruzioni += IstruzioniSql(testo);
    if (istruzioni.isEmpty())
        return QStringLiteral("Non ci sono istruzioni per creare l'archivio %1.").arg(percorso);

    const QString nativo = QDir::toNativeSeparators(percorso);
    if (const QString presente = giaPresente(percorso); !presente.isEmpty())
        return presente;
    if (!QFileInfo(percorso).absoluteDir().exists())
        return QStringLiteral("La cartella dell'archivio %1 non esiste.").arg(nativo);
    {
        // Created exclusively, so that a file appearing meanwhile is never overwritten.
        QFile file(percorso);
        // A failure here returns without removing anything: a file found at this point was made by
        // someone else since the check above.
        if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            return QStringLiteral("Impossibile creare il file %1: %2").arg(nativo, file.errorString());
        // Company data and the menu's parameters are for the owner only.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // From here on the file is ours, so failures are stored and not returned at once; this way
    // they reach the removal at the end.
    QString errore;
    {
        // This block ends the connection before the file is removed: Windows refuses to delete an
        // open file. The database copy and the call guard are declared after it and so are
        // destroyed before it.
        Connessione connessione(percorso, false);
        if (!connessione.aperta()) {
            errore = QStringLiteral("Impossibile aprire l'archivio %1: %2").arg(nativo, connessione.errore());
        } else {
            QSqlDatabase db = connessione.db();
            // A failure in the layer's words (a full disk or a file-size limit by the call's own
            // system error), not the engine's.
            db::ChiamataQt chiamata(db.driver()->handle());
            const auto testo = [&chiamata](const QSqlError& e) { return db::TestoErroreQt(chiamata, e.text()); };
            if (!chiamata.Esegui([&db] { return db.transaction(); })) {
                errore = QStringLiteral("Impossibile iniziare la transazione sull'archivio %1: %2")
                             .arg(nativo, testo(db.lastError()));
            } else {
                {
                    // The query has its own block so that its statement is released before the
                    // commit or rollback, which SQLite can refuse while a statement is still
                    // active.
                    QSqlQuery query(db);
                    for (const QString& istruzione : istruzioni) {
                        if (!chiamata.Esegui([&] { return query.exec(istruzione); })) {
                            errore = QStringLiteral("Errore nella creazione dell'archivio %1: %2\nIstruzione: %3")
                                         .arg(nativo, testo(query.lastError()), inizioIstruzione(istruzione));
                            break;
                        }
                    }
                }
                // The final step works inside the same transaction, so its error undoes the tables
                // as well. An empty function is skipped.
                if (errore.isEmpty() && passoFinale)
                    errore = passoFinale(db);
                if (errore.isEmpty() && !chiamata.Esegui([&db] { return db.commit(); }))
                    errore = QStringLiteral("Impossibile confermare la creazione dell'archivio %1: %2")
                                 .arg(nativo, testo(db.lastError()));
                // Reached after a failed statement, final step or commit alike. The error already
                // stored is the one reported.
                if (!errore.isEmpty())
                    db.rollback();
            }
        }
    }
    // The exclusive creation above succeeded if this point is reached, so the file removed is the
    // one made by this call.
    if (!errore.isEmpty())
        QFile::remove(percorso);
    return errore;
}

// The clock is held in a local static, built at first use, and returned by reference so that
// ImpostaOrologio can replace it in place. An empty function means the system date.
std::function<QDate()>& orologio()
{
    static std::function<QDate()> o;
    return o;
}

QDate oggi()
{
    return orologio() ? orologio()() : QDate::currentDate();
}

// The demo's own years (those of its stored invoices) stay; the clock's year and the year
// before are added, so that documents dated today or received lately can be posted.
QString scriptAnniDemo(QString& errore)
{
    const QString modello = TestoScript(QStringLiteral("demo/anni.sql"));
    if (modello.isEmpty()) {
        errore = QStringLiteral("Lo script demo/anni.sql non è presente nel programma.");
        return {};
    }
    const int anno = oggi().year();
    QString testo;
    // The template is copied for each year because replace() changes the string it is called on.
    // With a clock in 2025 the result is the script for 2024 followed by the one for 2025, and the
    // line break keeps the end of one from running into the start of the next.
    for (const int a : {anno - 1, anno})
        testo += QString(modello).replace(QStringLiteral("@ANNO@"), QString::number(a)) + QLatin1Char('\n');
    return testo;
}

// The demo's accounting year parameters for the clock's year, the year before still open.
QString aggiornaEsercizioDemo(QSqlDatabase& db)
{
    const int anno = oggi().year();
    // Parameter keys and their new values, dates as day/month/year text: for 2025 the accounting
    // year runs from 01/01/2025 to 31/12/2025.
    const std::pair<const char*, QString> valori[] = {
        {"CoGe.AnnoCorr", QString::number(anno)},
        {"CoGe.DataInizCont", QStringLiteral("01/01/%1").arg(anno)},
        {"CoGe.DataFineCont", QStringLiteral("31/12/%1").arg(anno)},
        {"CoGe.ApertoPrec", QStringLiteral("S")},
    };
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE ParametriMenu SET Valore = ? WHERE Ambito = '' AND Chiave = ?"));
    db::ChiamataQt chiamata(db.driver()->handle());
    // Prepared once and run for each pair. The values are bound by position, so the new value must
    // come before the key, as in the statement.
    for (const auto& [chiave, valore] : valori) {
        query.addBindValue(valore);
        query.addBindValue(QString::fromLatin1(chiave));
        const auto impossibile = [&](const QString& perche) {
            return QStringLiteral("Impossibile impostare l'esercizio della ditta dimostrativa (%1): %2")
                .arg(QString::fromLatin1(chiave), perche);
        };
        if (!chiamata.Esegui([&query] { return query.exec(); }))
            return impossibile(db::TestoErroreQt(chiamata, query.lastError().text()));
        // An UPDATE that matches no row is still a success for the engine; the count is what
        // reveals a parameter missing from the demo rows.
        if (query.numRowsAffected() != 1)
            return impossibile(QStringLiteral("il parametro non è nell'archivio."));
    }
    return {};
}

// The embedded scripts of a database: schema, then the demo rows when asked.
QStringList scriptDi(const QString& nome, Contenuto contenuto, QString& errore)
{
    // The schema comes before the demo rows, which need its tables: company.sql, then
    // demo/company.sql.
    QStringList nomi{nome};
    if (contenuto == Contenuto::ConDemo)
        nomi << QStringLiteral("demo/") + nome;
    QStringList testi;
    for (const QString& n : nomi) {
        const QString testo = TestoScript(n);
        // One missing script voids the whole list, so that a database is not built from a part of
        // its texts.
        if (testo.isEmpty()) {
            errore = QStringLiteral("Lo script %1 non è presente nel programma.").arg(n);
            return {};
        }
        testi << testo;
    }
    return testi;
}

} // namespace

void ImpostaOrologio(std::function<QDate()> o)
{
    orologio() = std::move(o);
}

bool CreaDatabase(const QString& percorso, const QStringList& script, QString* errore)
{
    const QString testo = crea(percorso, script, {});
    impostaErrore(errore, testo);
    return testo.isEmpty();
}

QStringList ScriptDitta(Contenuto contenuto, QString* errore)
{
    QString testo;
    QStringList script = scriptDi(QStringLiteral("company.sql"), contenuto, testo);
    // The years go last, after the demo rows. On failure scriptAnniDemo still appends an empty
    // text, which is why the result below is decided by the error and not by the list.
    if (testo.isEmpty() && contenuto == Contenuto::ConDemo)
        script << scriptAnniDemo(testo);
    impostaErrore(errore, testo);
    return testo.isEmpty() ? script : QStringList();
}

bool CreaDatabaseDitta(const QString& percorso, Contenuto contenuto, QString* errore)
{
    QString testo;
    const QStringList script = ScriptDitta(contenuto, &testo);
    // The check reports a refusal by throwing, and it runs even if a script was missing; its
    // message then replaces the earlier one. In either case crea is not called.
    try {
        // Where the program would refuse to open it, the file is not made.
        db::VerificaDiscoLocale(percorso);
    } catch (const vb::ErroreVb& e) {
        testo = e.descrizione();
    }
    if (testo.isEmpty())
        testo = crea(percorso, script, {});
    impostaErrore(errore, testo);
    return testo.isEmpty();
}

bool CreaDatabaseComune(const QString& percorso, Contenuto contenuto, QString* errore, const QString& percorsoDitta)
{
    QString testo;
    const QStringList script = scriptDi(QStringLiteral("common.sql"), contenuto, testo);
    std::function<QString(QSqlDatabase&)> passoFinale;
    // With the schema alone and no company path the final step stays empty. Inside it, getting
    // past the demo part means that a path was given: the demo without one returns early, and
    // without the demo this condition requires it.
    if (!percorsoDitta.isEmpty() || contenuto == Contenuto::ConDemo) {
        passoFinale = [percorsoDitta, contenuto](QSqlDatabase& db) {
            if (contenuto == Contenuto::ConDemo) {
                const QString errore = aggiornaEsercizioDemo(db);
                if (!errore.isEmpty() || percorsoDitta.isEmpty())
                    return errore;
            }
            QSqlQuery query(db);
            query.prepare(QStringLiteral("INSERT INTO ParametriMenu (Ambito, Chiave, Valore) VALUES ('', 'NomeDBAzie', ?)"));
            // Stored as an absolute path, so that its meaning does not change with the working
            // directory of the program that reads it.
            query.addBindValue(QFileInfo(percorsoDitta).absoluteFilePath());
            db::ChiamataQt chiamata(db.driver()->handle());
            if (!chiamata.Esegui([&query] { return query.exec(); }))
                return QStringLiteral("Impossibile registrare l'archivio della ditta: %1")
                    .arg(db::TestoErroreQt(chiamata, query.lastError().text()));
            return QString();
        };
    }
    try {
        db::VerificaDiscoLocaleComune(percorso);
    } catch (const vb::ErroreVb& e) {
        testo = e.descrizione();
    }
    if (testo.isEmpty())
        testo = crea(percorso, script, passoFinale);
    impostaErrore(errore, testo);
    return testo.isEmpty();
}

bool CreaDatabasi(const QString& percorsoDitta, const QString& percorsoComune, Contenuto contenuto, QString* errore)
{
    // Checked first, so that the company database is not created in vain.
    if (const QString presente = giaPresente(percorsoComune); !presente.isEmpty()) {
        impostaErrore(errore, presente);
        return false;
    }
    if (!CreaDatabaseDitta(percorsoDitta, contenuto, errore))
        return false;
    if (!CreaDatabaseComune(percorsoComune, contenuto, errore, percorsoDitta)) {
        // CreaDatabaseDitta refuses a file that already exists, so the one removed here was made a
        // moment ago by this same call.
        QFile::remove(percorsoDitta);
        return false;
    }
    return true;
}

QString TestoScript(const QString& nome)
{
    static const QStringList noti{QStringLiteral("company.sql"), QStringLiteral("common.sql"),
                                  QStringLiteral("postgresql.sql"), QStringLiteral("controllo-schemi.sql"),
                                  QStringLiteral("demo/company.sql"),
                                  QStringLiteral("demo/common.sql"), QStringLiteral("demo/anni.sql")};
    // Names outside the list stop here, before the resources are searched. An embedded script
    // added later must be listed too, or it reads as empty.
    if (!noti.contains(nome))
        return {};
    QFile file(QStringLiteral(":/schema/") + nome);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList IstruzioniSql(const QString& testo) { return db::IstruzioniSql(testo); }

int LeggiVersione(const QString& percorso, QString* errore)
{
    const QString nativo = QDir::toNativeSeparators(percorso);
    if (!QFileInfo(percorso).isFile()) {
        impostaErrore(errore, QStringLiteral("L'archivio %1 non esiste.").arg(nativo));
        return -1;
    }
    // Opened read-only, so asking for the version cannot alter the archive. The query and the
    // database copy below are declared later and therefore die first, as the connection needs.
    Connessione connessione(percorso, true);
    if (!connessione.aperta()) {
        impostaErrore(errore, QStringLiteral("Impossibile aprire l'archivio %1: %2").arg(nativo, connessione.errore()));
        return -1;
    }
    QSqlDatabase db = connessione.db();
    QSqlQuery query(db);
    db::ChiamataQt chiamata(db.driver()->handle());
    const auto esegui = [&](const QString& sql) { return chiamata.Esegui([&] { return query.exec(sql); }); };
    const auto testo = [&] { return db::TestoErroreQt(chiamata, query.lastError().text()); };
    // The table is looked for before it is read, so an archive without it answers 0 and not an
    // error. The name is compared in lower case because SQLite keeps the spelling used at
    // creation.
    if (!esegui(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = 'versioneschema'"))) {
        impostaErrore(errore, QStringLiteral("Impossibile leggere l'archivio %1: %2").arg(nativo, testo()));
        return -1;
    }
    if (!query.next())
        return 0;
    if (!esegui(QStringLiteral("SELECT MAX(Versione) FROM VersioneSchema"))) {
        impostaErrore(errore, QStringLiteral("Impossibile leggere la versione dell'archivio %1: %2").arg(nativo, testo()));
        return -1;
    }
    // MAX over an empty table still gives one row, holding NULL, which toInt() turns into 0: the
    // same answer as for a missing table.
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace schema
