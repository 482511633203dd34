/*
 * Reads and edits INI files as a plain list of text lines. A call loads the whole file into its
 * own FileIni, finds the section's line range with trovaSezione and the key inside it with
 * trovaChiave; a write changes that list and saves it whole. Because lines stay text instead of
 * being parsed into a map, comments and blank lines come through an edit in place. A file that
 * cannot be read gives defaults or empty lists to readers and false to writers.
 */
#include "platform/ini/PrivateProfile.h"

#include "platform/ini/Cp1252.h"
#include "platform/ini/ScritturaAtomica.h"
#include "platform/vb/FileInLettura.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <climits>

namespace ini {

namespace {

enum class Codifica { Cp1252, Utf8Bom, Utf16LeBom, Utf16BeBom };

// Far above any settings file; a bound on what is read into memory.
constexpr qint64 MassimoIni = 16LL * 1024 * 1024;

// One INI file as lines of text, read whole and written whole.
struct FileIni {
    // Lines without their terminators. Positions found by trovaSezione and trovaChiave hold only
    // until a line is inserted or removed.
    QStringList righe;
    Codifica codifica = Codifica::Cp1252;

    // False when the file exists but cannot be read; a missing file is an empty one.
    bool leggi(const QString& percorso)
    {
        // Checked on the file opened: a pipe or a device at the name is refused, never waited on.
        vb::FileInLettura file = vb::FileInLettura::Leggi(percorso, MassimoIni);
        // righe stays empty and codifica keeps its default, so the first write creates a
        // Windows-1252 file as long as the text fits the code page.
        if (file.esito() == vb::FileInLettura::Esito::Mancante)
            return true;
        if (file.esito() != vb::FileInLettura::Esito::Letto)
            return false;
        const QByteArray& dati = file.dati();

        QString testo;
        // The mark is cut off before decoding, or it would become part of the first line and hide
        // a header there; scrivi puts it back according to codifica.
        if (dati.startsWith("\xEF\xBB\xBF")) {
            codifica = Codifica::Utf8Bom;
            testo = QString::fromUtf8(dati.mid(3));
        } else if (dati.startsWith("\xFF\xFE")) {
            codifica = Codifica::Utf16LeBom;
            testo = QStringDecoder(QStringConverter::Utf16LE).decode(dati.mid(2));
        } else if (dati.startsWith("\xFE\xFF")) {
            codifica = Codifica::Utf16BeBom;
            testo = QStringDecoder(QStringConverter::Utf16BE).decode(dati.mid(2));
        } else {
            testo = DaCp1252(dati);
        }
        righe = testo.split(QLatin1Char('\n'));
        for (QString& riga : righe) {
            // Lines ending in LF alone are accepted too; the next write gives them CR LF.
            if (riga.endsWith(QLatin1Char('\r')))
                riga.chop(1);
        }
        // "a=1\r\n" splits into "a=1" and "". Keeping the empty piece would add one blank line to
        // the file at each write. An empty file ends up with no lines at all.
        if (!righe.isEmpty() && righe.last().isEmpty())
            righe.removeLast();  // the final line break
        return true;
    }

    bool scrivi(const QString& percorso) const
    {
        QString testo;
        for (const QString& riga : righe)
            testo += riga + QStringLiteral("\r\n");
        QByteArray dati;
        switch (codifica) {
        case Codifica::Cp1252:
            // A value the code page cannot hold (a folder named "łukasz") is kept, not written as
            // "?": the file becomes UTF-8 with its byte-order mark, and stays so.
            if (!InCp1252(testo)) {
                dati = QByteArray("\xEF\xBB\xBF") + testo.toUtf8();
                break;
            }
            dati = ACp1252(testo);
            break;
        case Codifica::Utf8Bom:
            dati = QByteArray("\xEF\xBB\xBF") + testo.toUtf8();
            break;
        case Codifica::Utf16LeBom:
            dati = QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(testo));
            break;
        case Codifica::Utf16BeBom:
            dati = QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringConverter::Utf16BE).encode(testo));
            break;
        }
        return ScriviFileAtomico(percorso, dati);
    }
};

bool stessoNome(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "[name]" (blanks allowed around and inside the brackets; a missing "]" takes the rest).
bool eIntestazione(const QString& riga, QString* nome = nullptr)
{
    const QString t = riga.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    if (nome) {
        // For "[Dati] x", fine is 5 and mid(1, 4) gives "Dati"; text after the bracket is ignored.
        const qsizetype fine = t.indexOf(QLatin1Char(']'));
        *nome = (fine < 0 ? t.mid(1) : t.mid(1, fine - 1)).trimmed();
    }
    return true;
}

// Splits a line at its first "=", so "a=b=c" is key "a" with value "b=c". Blank lines, comments
// and headers answer false and leave the outputs untouched.
bool eChiave(const QString& riga, QString* chiave, QString* valore = nullptr)
{
    const QString t = riga.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype uguale = t.indexOf(QLatin1Char('='));
    *chiave = (uguale < 0 ? t : t.left(uguale)).trimmed();
    if (valore) {
        QString v = uguale < 0 ? QString() : t.mid(uguale + 1).trimmed();
        // The size test keeps a value made of one lone quote as it is. Trimming came before this,
        // so blanks inside the quotes survive.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        *valore = v;
    }
    return true;
}

// Lines [inizio, fine) of the first section of that name: inizio is its header; -1 when absent.
qsizetype trovaSezione(const QStringList& righe, const QString& sezione, qsizetype* fine)
{
    QString nome;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        if (eIntestazione(righe[i], &nome) && stessoNome(nome, sezione)) {
            // The section runs to the next header or to the end of the list, so fine can equal
            // righe.size(). It is set only on a match: callers must test for -1 before using it.
            qsizetype j = i + 1;
            while (j < righe.size() && !eIntestazione(righe[j]))
                ++j;
            *fine = j;
            return i;
        }
    }
    return -1;
}

// Finds the first line in the section whose key matches, so a later duplicate is not reached.
// valore is overwritten by each key line passed on the way and means something only when the
// result is not -1; nomeScritto is set only on a match.
qsizetype trovaChiave(const QStringList& righe, qsizetype inizio, qsizetype fine, const QString& chiave,
                      QString* nomeScritto = nullptr, QString* valore = nullptr)
{
    QString nome;
    for (qsizetype i = inizio + 1; i < fine; ++i) {
        if (eChiave(righe[i], &nome, valore) && stessoNome(nome, chiave)) {
            if (nomeScritto)
                *nomeScritto = nome;
            return i;
        }
    }
    return -1;
}

bool haAcapo(const QString& testo)
{
    return testo.contains(QLatin1Char('\n')) || testo.contains(QLatin1Char('\r'));
}

} // namespace

QString PrivateProfile::GetString(const QString& sezione, const QString& chiave, const QString& predefinito,
                                  const QString& file, bool* trovata)
{
    // Cleared first so that each early return below reports the key as not found.
    if (trovata)
        *trovata = false;
    FileIni ini;
    if (!ini.leggi(file))
        return predefinito;
    qsizetype fine = 0;
    const qsizetype inizio = trovaSezione(ini.righe, sezione, &fine);
    if (inizio < 0)
        return predefinito;
    QString valore;
    // On a miss valore may hold the value of some other key, hence the default is returned
    // instead.
    if (trovaChiave(ini.righe, inizio, fine, chiave, nullptr, &valore) < 0)
        return predefinito;
    if (trovata)
        *trovata = true;
    return valore;
}

int PrivateProfile::GetInt(const QString& sezione, const QString& chiave, int predefinito, const QString& file)
{
    bool trovata = false;
    // The flag tells a missing key, which gives the default, from an empty value, which gives 0.
    const QString valore = GetString(sezione, chiave, QString(), file, &trovata);
    if (!trovata)
        return predefinito;
    qsizetype i = 0;
    bool negativo = false;
    if (i < valore.size() && (valore[i] == QLatin1Char('-') || valore[i] == QLatin1Char('+'))) {
        negativo = valore[i] == QLatin1Char('-');
        ++i;
    }
    qint64 numero = 0;
    for (; i < valore.size() && valore[i] >= QLatin1Char('0') && valore[i] <= QLatin1Char('9'); ++i) {
        numero = numero * 10 + (valore[i].unicode() - '0');
        // Stopping here keeps long digit strings from overflowing qint64. The limit is one above
        // INT_MAX so that "-2147483648" is reached exactly; without the sign the clamp brings the
        // same digits down to 2147483647.
        if (numero > qint64(INT_MAX) + 1)
            break;
    }
    if (negativo)
        numero = -numero;
    return int(std::clamp<qint64>(numero, INT_MIN, INT_MAX));
}

QStringList PrivateProfile::GetKeyNames(const QString& sezione, const QString& file)
{
    QStringList chiavi;
    FileIni ini;
    if (!ini.leggi(file))
        return chiavi;
    qsizetype fine = 0;
    const qsizetype inizio = trovaSezione(ini.righe, sezione, &fine);
    if (inizio < 0)
        return chiavi;
    QString nome;
    for (qsizetype i = inizio + 1; i < fine; ++i) {
        // A key written twice is listed twice, though GetString reads the first.
        if (eChiave(ini.righe[i], &nome))
            chiavi.append(nome);
    }
    return chiavi;
}

QStringList PrivateProfile::GetSectionNames(const QString& file)
{
    QStringList sezioni;
    FileIni ini;
    if (!ini.leggi(file))
        return sezioni;
    QString nome;
    for (const QString& riga : ini.righe) {
        if (eIntestazione(riga, &nome))
            sezioni.append(nome);
    }
    return sezioni;
}

bool PrivateProfile::WriteString(const QString& file, const QString& sezione, const QString& chiave,
                                 const QString& valore)
{
    // All refusals come before the file is read, so a refused call leaves the disk untouched.
    if (sezione.trimmed().isEmpty() || chiave.trimmed().isEmpty())
        return false;
    if (haAcapo(sezione) || haAcapo(chiave) || haAcapo(valore) || sezione.contains(QLatin1Char(']'))
        || chiave.contains(QLatin1Char('=')) || chiave.trimmed().startsWith(QLatin1Char(';'))
        || chiave.trimmed().startsWith(QLatin1Char('[')))
        return false;

    FileIni ini;
    // Going on after a failed read would replace the existing content with just the new key.
    if (!ini.leggi(file))
        return false;

    qsizetype fine = 0;
    const qsizetype inizio = trovaSezione(ini.righe, sezione, &fine);
    if (inizio < 0) {
        // Separates the new section with a blank line, unless the file is empty or already ends
        // with one.
        if (!ini.righe.isEmpty() && !ini.righe.last().trimmed().isEmpty())
            ini.righe.append(QString());
        ini.righe.append(QLatin1Char('[') + sezione.trimmed() + QLatin1Char(']'));
        ini.righe.append(chiave.trimmed() + QLatin1Char('=') + valore);
        return ini.scrivi(file);
    }

    QString nomeScritto;
    const qsizetype riga = trovaChiave(ini.righe, inizio, fine, chiave, &nomeScritto);
    if (riga >= 0) {
        // The key keeps the spelling found in the file. valore goes in as given: outer blanks are
        // trimmed on reading unless the caller encloses the text in double quotes.
        ini.righe[riga] = nomeScritto + QLatin1Char('=') + valore;
    } else {
        // After the last line of the section that is not blank (blank lines keep separating it
        // from the next section).
        qsizetype dopo = fine;
        // With the header at 0, a key at 1, a blank at 2 and the next header at 3, dopo goes from
        // 3 to 2 and the new key lands right under the old one. Stopping at inizio + 1 keeps it
        // below the header.
        while (dopo > inizio + 1 && ini.righe[dopo - 1].trimmed().isEmpty())
            --dopo;
        ini.righe.insert(dopo, chiave.trimmed() + QLatin1Char('=') + valore);
    }
    return ini.scrivi(file);
}

bool PrivateProfile::DeleteKey(const QString& file, const QString& sezione, const QString& chiave)
{
    FileIni ini;
    if (!ini.leggi(file))
        return false;
    qsizetype fine = 0;
    const qsizetype inizio = trovaSezione(ini.righe, sezione, &fine);
    // Nothing to remove: returning before scrivi leaves the file as it is and does not create a
    // missing one.
    if (inizio < 0)
        return true;
    const qsizetype riga = trovaChiave(ini.righe, inizio, fine, chiave);
    if (riga < 0)
        return true;
    ini.righe.removeAt(riga);
    return ini.scrivi(file);
}

bool PrivateProfile::DeleteSection(const QString& file, const QString& sezione)
{
    FileIni ini;
    if (!ini.leggi(file))
        return false;
    qsizetype fine = 0;
    const qsizetype inizio = trovaSezione(ini.righe, sezione, &fine);
    if (inizio < 0)
        return true;
    // The range takes the header, the keys, and the comments and blank lines up to the next
    // header.
    ini.righe.remove(inizio, fine - inizio);
    return ini.scrivi(file);
}

} // namespace ini
