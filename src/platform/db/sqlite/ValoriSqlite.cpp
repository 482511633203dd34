#include "platform/db/sqlite/ValoriSqlite.h"

#include "platform/db/core/DiarioDb.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/Field.h"
#include "platform/vb/ErroreVb.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace db::interno {
namespace {

QString messaggio(sqlite3* h) { return QString::fromUtf8(sqlite3_errmsg(h)); }

[[noreturn]] void solleva(long numero, const QString& descrizione, const QString& sorgente)
{
    throw vb::ErroreVb(numero, descrizione, sorgente);
}

QString DiscoPieno() { return QStringLiteral("Spazio su disco esaurito: il database non può crescere."); }

QString dopo(const QString& testo, const QString& prefisso)
{
    const int i = testo.indexOf(prefisso);
    return i < 0 ? testo : testo.mid(i + prefisso.size()).trimmed();
}

// Text crosses in the file's own encoding (UTF-8), converted by Qt: the engine's own conversion
// to and from UTF-16 goes character by character and costs a load more than all its reading.
QString testo(sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(st, i));
}

void legaTesto(sqlite3_stmt* st, int p, const QString& s, TestiLegati* testi)
{
    // Most values are short ASCII, whose UTF-8 is their own bytes: copied as they are, into the
    // statement's kept texts or on the stack, not into a heap buffer made and freed per value.
    constexpr qsizetype Breve = 256;
    const qsizetype n = s.size();
    if (testi || n <= Breve) {
        char breve[Breve];
        char* dove = testi ? testi->spazio(std::size_t(n)) : breve;
        const QChar* u = s.constData();
        qsizetype i = 0;
        while (i < n && u[i].unicode() < 0x80) {
            dove[i] = char(u[i].unicode());
            ++i;
        }
        if (i == n) {
            if (testi)
                testi->tieni(std::size_t(n));
            sqlite3_bind_text64(st, p, dove, sqlite3_uint64(n), testi ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
            return;
        }
    }
    const QByteArray utf8 = s.toUtf8();
    if (testi) {
        char* dove = testi->spazio(std::size_t(utf8.size()));
        std::memcpy(dove, utf8.constData(), std::size_t(utf8.size()));
        testi->tieni(std::size_t(utf8.size()));
        sqlite3_bind_text64(st, p, dove, sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
        return;
    }
    sqlite3_bind_text64(st, p, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

vb::Variant byte(sqlite3_stmt* st, int i)
{
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
    vb::Variant::Array a;
    const int n = sqlite3_column_bytes(st, i);
    a.reserve(n);
    for (int k = 0; k < n; ++k)
        a.push_back(vb::Variant(std::int16_t(p[k])));
    return vb::Variant(a);
}

} // namespace

QString TestoColonna(sqlite3_stmt* st, int i) { return testo(st, i); }

int PrimaDellaChiamata::sistemaDopo(sqlite3* h, int errnoDopo) const noexcept
{
    // Changed: the call noted its own. Unchanged: it noted none (a commit's write) or the same
    // number again, and errno tells: cleared before the call, it holds the call's last failed
    // system call, the refused write itself where what SQLite does after it fails nothing.
    const int ora = h ? sqlite3_system_errno(h) : 0;
    return ora != sistema_ ? ora : errnoDopo;
}

void SollevaSqlite(sqlite3* h, int rc, const PrimaDellaChiamata& prima, const QString& sorgente)
{
    // Before anything here makes a system call of its own.
    const int errnoDopo = errno;
    const int esteso = h ? sqlite3_extended_errcode(h) : rc;
    const QString msg = h ? messaggio(h) : QString::fromUtf8(sqlite3_errstr(rc));
    switch (esteso & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw vb::ErroreVb(errore::Bloccato, errore::DescrizioneFileOccupato(), sorgente, {},
                           errore::CausaFileOccupato);
    case SQLITE_CONSTRAINT:
        switch (esteso) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
            SollevaDalMotore(errore::ChiaveDuplicata,
                             QStringLiteral("Le modifiche richieste non sono state apportate perché creerebbero "
                                            "valori duplicati nell'indice o nella chiave primaria."),
                             msg, sorgente);
        case SQLITE_CONSTRAINT_NOTNULL: {
            // "NOT NULL constraint failed: Tabella.Colonna"
            const QString colonna = dopo(msg, QStringLiteral("failed:"));
            AnnotaTestoMotore(errore::CampoNonNullo, msg, sorgente);
            throw errore::CampoNullo(colonna.mid(colonna.lastIndexOf(u'.') + 1), sorgente);
        }
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            solleva(errore::RecordCorrelatoRichiesto,
                    QStringLiteral("Impossibile aggiungere, modificare o eliminare il record: manca o esiste "
                                   "un record correlato."),
                    sorgente);
        case SQLITE_CONSTRAINT_TRIGGER:
            // RAISE in a trigger: the text is the schema's own message for the user, not SQLite's.
            solleva(errore::RegolaValidazione,
                    QStringLiteral("Un valore non rispetta le regole di validazione della tabella (%1).").arg(msg),
                    sorgente);
        default:
            SollevaDalMotore(errore::RegolaValidazione,
                             QStringLiteral("Un valore non rispetta le regole di validazione della tabella."), msg,
                             sorgente);
        }
    case SQLITE_NOTADB:
        solleva(errore::FormatoNonRiconosciuto, QStringLiteral("Formato di database non riconosciuto."), sorgente);
    case SQLITE_CORRUPT:
        SollevaDalMotore(errore::DatabaseDanneggiato, QStringLiteral("Il database è danneggiato."), msg, sorgente);
    case SQLITE_READONLY:
        solleva(errore::SolaLettura, QStringLiteral("Impossibile aggiornare. Il database è di sola lettura."),
                sorgente);
    case SQLITE_FULL:
        solleva(errore::SpazioEsaurito, DiscoPieno(), sorgente);
    case SQLITE_IOERR: {
        // A write that a full disk or a file-size limit refused comes back as an I/O error.
        const int sistema = prima.sistemaDopo(h, errnoDopo);
        if (sistema == ENOSPC || sistema == EFBIG || sistema == EDQUOT)
            solleva(errore::SpazioEsaurito, DiscoPieno(), sorgente);
        const bool lettura = esteso == SQLITE_IOERR_READ || esteso == SQLITE_IOERR_SHORT_READ;
        SollevaDalMotore(errore::ErroreDisco,
                         lettura ? QStringLiteral("Errore del disco: il file del database non è stato letto.")
                                 : QStringLiteral("Errore del disco: il file del database non è stato scritto."),
                         msg + QStringLiteral(" (codice %1, errno %2)").arg(esteso).arg(sistema), sorgente);
    }
    case SQLITE_CANTOPEN:
        SollevaDalMotore(errore::FileNonTrovato, QStringLiteral("Impossibile aprire il file del database."), msg,
                         sorgente);
    case SQLITE_ERROR:
        // The names, as the server's errors, go to the log with the engine's words.
        if (msg.startsWith(QLatin1String("no such table")))
            SollevaDalMotore(errore::TabellaNonTrovata, QStringLiteral("Il motore di database non trova la tabella."),
                             msg, sorgente);
        if (msg.startsWith(QLatin1String("no such column")))
            SollevaDalMotore(errore::ParametriInsufficienti,
                             QStringLiteral("Parametri insufficienti: un campo dell'istruzione non esiste."), msg,
                             sorgente);
        if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("incomplete input")))
            SollevaDalMotore(errore::SintassiSql, QStringLiteral("Errore di sintassi nell'istruzione SQL."), msg,
                             sorgente);
        break;
    default:
        break;
    }
    SollevaDalMotore(errore::Generico, QStringLiteral("Errore del database."), msg, sorgente);
}

Istruzione::~Istruzione()
{
    if (st_ && inCache_) {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        // The cache marks a statement free by its busy flag: see SessioneSqlite::prepara.
    } else if (st_) {
        sqlite3_finalize(st_);
    }
    if (testi_)
        testi_->lascia();
}

vb::Variant LeggiValore(sqlite3_stmt* st, int i, const TipoColonna& tipo)
{
    const int genere = sqlite3_column_type(st, i);
    if (genere == SQLITE_NULL)
        return vb::Variant::Null();
    switch (tipo.tipo) {
    case dbBoolean:
        if (genere == SQLITE_INTEGER || genere == SQLITE_FLOAT)
            return vb::Variant(sqlite3_column_double(st, i) != 0);
        break;
    case dbByte:
    case dbInteger:
        if (genere == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, i);
            if (v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max())
                return vb::Variant(std::int16_t(v));
            return Intero(v);
        }
        break;
    case dbLong:
        if (genere == SQLITE_INTEGER)
            return Intero(sqlite3_column_int64(st, i));
        if (genere == SQLITE_FLOAT)
            return vb::Variant(sqlite3_column_double(st, i));
        break;
    case dbCurrency:
        if (genere == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, i);
            if (std::llabs(v) < std::numeric_limits<std::int64_t>::max() / vb::Currency::Scala)
                return vb::Variant(vb::Currency::fromRaw(v * vb::Currency::Scala));
            return vb::Variant(double(v));
        }
        if (genere == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(st, i);
            if (auto c = ValutaDaReale(v))
                return vb::Variant(*c);
            return vb::Variant(v);
        }
        if (genere == SQLITE_TEXT)
            if (auto c = vb::Currency::parseXml(testo(st, i).trimmed()))
                return vb::Variant(*c);
        if (genere == SQLITE_BLOB)
            if (auto c = ValutaDaTestoEsatto(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                             sqlite3_column_bytes(st, i)))
                return vb::Variant(*c);
        break;
    case dbSingle:
    case dbDouble:
        if (genere == SQLITE_INTEGER || genere == SQLITE_FLOAT)
            return vb::Variant(sqlite3_column_double(st, i));
        break;
    case dbDate:
        if (genere == SQLITE_TEXT) {
            const QString s = testo(st, i);
            if (auto d = DataIso(s))
                return vb::Variant(*d);
            if (auto d = vb::Date::parse(s))
                return vb::Variant(*d);
            return vb::Variant(s);
        }
        if (genere == SQLITE_INTEGER || genere == SQLITE_FLOAT)
            return vb::Variant(vb::Date::fromSerial(sqlite3_column_double(st, i)));
        break;
    case dbText:
    case dbMemo:
        if (genere != SQLITE_BLOB)
            return vb::Variant(testo(st, i));
        break;
    case dbLongBinary:
        return byte(st, i);
    default:
        break;
    }
    // A computed column, or a value whose storage does not match the declared type.
    switch (genere) {
    case SQLITE_INTEGER:
        return Intero(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return vb::Variant(sqlite3_column_double(st, i));
    case SQLITE_BLOB:
        // A sum no double holds, or an amount an earlier version kept so (see Lega).
        if (auto c = ValutaDaTestoEsatto(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)))
            return vb::Variant(*c);
        return byte(st, i);
    default: {
        const QString s = testo(st, i);
        if (tipo.tipo == 0 && SembraDataIso(s))
            if (auto d = DataIso(s))
                return vb::Variant(*d);
        return vb::Variant(s);
    }
    }
}

void Lega(sqlite3_stmt* st, int p, const vb::Variant& v, TestiLegati* testi)
{
    switch (v.tipo()) {
    case vb::TipoVar::Empty:
    case vb::TipoVar::Null:
        sqlite3_bind_null(st, p);
        break;
    case vb::TipoVar::Boolean:
        sqlite3_bind_int(st, p, v.toBool() ? 1 : 0);
        break;
    case vb::TipoVar::Integer:
    case vb::TipoVar::Long:
        sqlite3_bind_int64(st, p, v.toLong());
        break;
    case vb::TipoVar::Double:
        sqlite3_bind_double(st, p, v.toDouble());
        break;
    case vb::TipoVar::Currency: {
        const vb::Currency c = v.toCurrency();
        if (c.raw() % vb::Currency::Scala == 0) {
            sqlite3_bind_int64(st, p, c.raw() / vb::Currency::Scala);
            break;
        }
        if (RealeEsatto(c)) {
            sqlite3_bind_double(st, p, RealeDi(c));
        } else {
            const QByteArray decimale = c.toXml(4).toLatin1();
            sqlite3_bind_blob(st, p, decimale.constData(), int(decimale.size()), SQLITE_TRANSIENT);
        }
        break;
    }
    case vb::TipoVar::Date:
        legaTesto(st, p, TestoData(v.toDate()), testi);
        break;
    case vb::TipoVar::Array: {
        QByteArray b;
        for (const vb::Variant& e : v.toArray())
            b.append(char(e.toInt()));
        sqlite3_bind_blob(st, p, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        legaTesto(st, p, v.toString(), testi);
        break;
    }
}

char* TestiLegati::spazio(std::size_t massimo)
{
    // Never a null pointer, even for an empty text: the engine binds a null one as NULL.
    if (massimo > restano_ || !libero_) {
        // A block holds the texts of a usual row; a longer text has one of its own.
        constexpr std::size_t Blocco = 4096;
        const std::size_t dimensione = std::max(Blocco, massimo);
        blocchi_.push_back(std::make_unique_for_overwrite<char[]>(dimensione));
        if (blocchi_.size() == 1)
            primo_ = dimensione;
        libero_ = blocchi_.back().get();
        restano_ = dimensione;
    }
    return libero_;
}

void TestiLegati::lascia()
{
    if (--utenti_ > 0 || blocchi_.empty())
        return;
    // The first block serves again; those of a longer row, or of one long text, go.
    blocchi_.resize(1);
    libero_ = blocchi_.front().get();
    restano_ = primo_;
}

void TestiLegati::tieni(std::size_t usati)
{
    libero_ += usati;
    restano_ -= usati;
}

} // namespace db::interno
