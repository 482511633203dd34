#include "platform/db/sqlite/ConversioneNocase.h"

#include "platform/db/public/AnalisiSql.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/core/Registro.h"
#include "platform/vb/ErroreVb.h"

#include <QDebug>
#include <QSet>
#include <memory>
#include <sqlite3.h>

namespace db::interno {
namespace {

QString sorgente() { return QStringLiteral("ConnessioneDb"); }

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepara(sqlite3* h, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * 2), &st, nullptr);
    Statement s(st, sqlite3_finalize);
    if (rc != SQLITE_OK)
        SollevaSqlite(h, rc, sorgente());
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
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        QStringList riga;
        for (int c = 0; c < sqlite3_column_count(st.get()); ++c) {
            const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(st.get(), c));
            riga << (p ? QString::fromUtf16(p, sqlite3_column_bytes16(st.get(), c) / 2) : QString());
        }
        esito << riga;
    }
    if (rc != SQLITE_DONE)
        SollevaSqlite(h, rc, sorgente());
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

// The columns of the unique key that SQLite's message names ("UNIQUE constraint failed: T.a,
// T.b"); none for a key on expressions ("... failed: index 'x'").
QStringList colonneDelVincolo(const QString& messaggio)
{
    const qsizetype i = messaggio.indexOf(QLatin1String("failed: "));
    if (i < 0 || messaggio.mid(i + 8).startsWith(QLatin1String("index ")))
        return {};
    QStringList colonne;
    for (const QString& c : messaggio.mid(i + 8).split(QStringLiteral(", ")))
        colonne << c.mid(c.indexOf(u'.') + 1).trimmed();
    return colonne;
}

// The codes that the key `colonne` of `tabella` (under a partial index's `condizione`) holds
// more than once by the program's collation, group by group: "'ÉCOLE' e 'école'; ...".
QString doppioni(sqlite3* h, const QString& tabella, const QStringList& colonne, const QString& condizione)
{
    QStringList gruppi, valori, filtri;
    for (const QString& c : colonne) {
        const char* sequenza = nullptr;
        QString collazione = QStringLiteral("BINARY");
        if (sqlite3_table_column_metadata(h, "main", tabella.toUtf8().constData(), c.toUtf8().constData(), nullptr,
                                          &sequenza, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sequenza)
            collazione = QString::fromUtf8(sequenza);
        if (collazione.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
            collazione = QLatin1String(db::Collazione);
        gruppi << NomeQuotato(c) + QStringLiteral(" COLLATE ") + NomeQuotato(collazione);
        valori << QStringLiteral("quote(%1)").arg(NomeQuotato(c));
        filtri << NomeQuotato(c) + QStringLiteral(" IS NOT NULL");  // a unique key takes Nulls apart
    }
    if (!condizione.isEmpty())
        filtri << u'(' + condizione + u')';
    QString valore = valori.join(QStringLiteral(" || ', ' || "));
    if (colonne.size() > 1)
        valore = QStringLiteral("'(' || %1 || ')'").arg(valore);
    constexpr int Nominati = 10;
    const QVector<QStringList> trovati =
        righe(h, QStringLiteral("SELECT group_concat(%1, ' e ') FROM %2 WHERE %3 GROUP BY %4 HAVING count(*) > 1 LIMIT %5")
                     .arg(valore, NomeQuotato(tabella), filtri.join(QStringLiteral(" AND ")),
                          gruppi.join(QStringLiteral(", ")))
                     .arg(Nominati + 1));
    QStringList testi;
    for (int i = 0; i < trovati.size() && i < Nominati; ++i)
        testi << trovati[i][0];
    if (trovati.size() > Nominati)
        testi << QStringLiteral("altri ancora");
    return testi.join(QStringLiteral("; "));
}

[[noreturn]] void sollevaDoppioni(sqlite3* h, const QString& percorso, const QString& tabella,
                                  const QString& condizione)
{
    const QString messaggio = QString::fromUtf8(sqlite3_errmsg(h));
    const QStringList colonne = colonneDelVincolo(messaggio);
    QString dove = tabella;
    if (!colonne.isEmpty()) {
        dove += u'.' + colonne.join(QStringLiteral(", "));
        if (const QString codici = doppioni(h, tabella, colonne, condizione); !codici.isEmpty())
            dove += QStringLiteral(": ") + codici;
    }
    throw vb::ErroreVb(errore::ChiaveDuplicata,
                       QStringLiteral("Impossibile aprire il database '%1': contiene codici che differiscono solo per "
                                      "maiuscole e minuscole, che il programma considera uguali (%2).")
                           .arg(percorso, dove),
                       sorgente());
}

bool chiaveDoppia(sqlite3* h)
{
    const int e = sqlite3_extended_errcode(h);
    return e == SQLITE_CONSTRAINT_UNIQUE || e == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// Runs `sql`, which makes a unique key of `tabella` (a table's copy, a unique index), naming the
// codes that collide when it fails on them.
void eseguiChiave(sqlite3* h, const QString& sql, const QString& percorso, const QString& tabella,
                  const QString& condizione = {})
{
    try {
        esegui(h, sql);
    } catch (const vb::ErroreVb&) {
        if (!chiaveDoppia(h))
            throw;
        sollevaDoppioni(h, percorso, tabella, condizione);
    }
}

// The write lock, waited for in rounds of the connection's busy timeout while another process
// keeps it.
void bloccaPerScrivere(sqlite3* h, const QString& percorso)
{
    for (int giro = 1;; ++giro) {
        const int rc = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        if ((rc & 0xff) != SQLITE_BUSY)
            SollevaSqlite(h, rc, sorgente());
        if (giro >= AtteseConversione)
            throw vb::ErroreVb(errore::Bloccato,
                               QStringLiteral("Impossibile aprire il database '%1': un altro programma lo sta "
                                              "modificando da troppo tempo e il programma deve aggiornarne le "
                                              "colonne dei codici. Riprovare quando l'altro programma ha finito.")
                                   .arg(percorso),
                               sorgente());
        qWarning().noquote() << QStringLiteral("Database '%1': un altro programma lo sta modificando, l'aggiornamento "
                                               "delle colonne dei codici attende che finisca (%2 di %3)")
                                    .arg(percorso)
                                    .arg(giro)
                                    .arg(AtteseConversione);
    }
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
            eseguiChiave(h, ConCollazioneDelProgramma(o.sql), percorso, tabella.nome, CondizioneIndice(o.sql));
}

// False when there was nothing left to convert.
bool converti(sqlite3* h, const QString& percorso)
{
    if (!daConvertire(h))  // another process may have converted it meanwhile
        return false;
    const QVector<Oggetto> oggetti = oggettiDelloSchema(h);
    QSet<QString> ricostruite;
    for (const Oggetto& o : oggetti)
        if (o.tipo == QLatin1String("table") && DichiaraNocase(o.sql))
            ricostruite << o.nome;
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
            eseguiChiave(h, ConCollazioneDelProgramma(o.sql), percorso, o.tabella, CondizioneIndice(o.sql));
        }
    }
    for (const Oggetto& o : oggetti)
        if (o.tipo == QLatin1String("view") || o.tipo == QLatin1String("trigger"))
            esegui(h, ConCollazioneDelProgramma(o.sql));
    return true;
}

} // namespace

void ConvertiNocase(sqlite3* h, const QString& percorso)
{
    if (!daConvertire(h))
        return;
    // Foreign keys are switched off outside the transaction, checked before the commit.
    const bool chiaviEsterne = righe(h, QStringLiteral("PRAGMA foreign_keys")).value(0).value(0) == QLatin1String("1");
    if (chiaviEsterne)
        esegui(h, QStringLiteral("PRAGMA foreign_keys = OFF"));
    bool convertito = false;
    try {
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
    } catch (...) {
        if (chiaviEsterne)
            sqlite3_exec(h, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        throw;
    }
    if (chiaviEsterne)
        esegui(h, QStringLiteral("PRAGMA foreign_keys = ON"));
    if (convertito)
        qWarning().noquote() << QStringLiteral("Database '%1': colonne dei codici dichiarate con la collazione %2")
                                    .arg(percorso, QLatin1String(db::Collazione));
}

} // namespace db::interno
