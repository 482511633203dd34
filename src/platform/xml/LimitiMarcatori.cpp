#include "platform/xml/LimitiMarcatori.h"

#include <QRegularExpression>
#include <QStringList>

#include <libxml/encoding.h>

#include <cstring>

namespace xml::detail {

namespace {

using Rifiuto = EsitoMarcatori::Rifiuto;

struct Byte {
    const uchar* p;
    char32_t operator()(qsizetype i) const { return p[i]; }
};

struct Utf16Le {
    const uchar* p;
    char32_t operator()(qsizetype i) const { return char32_t(p[2 * i]) | char32_t(p[2 * i + 1]) << 8; }
};

struct Utf16Be {
    const uchar* p;
    char32_t operator()(qsizetype i) const { return char32_t(p[2 * i]) << 8 | char32_t(p[2 * i + 1]); }
};

enum class Famiglia { Byte, Utf16Le, Utf16Be, Altra };

// The family libxml2 takes from the first four bytes when the caller names no encoding.
Famiglia famiglia(const QByteArray& dati, bool codificaData)
{
    if (codificaData || dati.size() < 4)
        return Famiglia::Byte;
    switch (xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(dati.constData()), 4)) {
    case XML_CHAR_ENCODING_NONE:
    case XML_CHAR_ENCODING_UTF8:
        return Famiglia::Byte;
    case XML_CHAR_ENCODING_UTF16LE:
        return Famiglia::Utf16Le;
    case XML_CHAR_ENCODING_UTF16BE:
        return Famiglia::Utf16Be;
    default:
        return Famiglia::Altra;
    }
}

bool spazio(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

template <typename Unita>
bool uguale(const Unita& u, qsizetype i, qsizetype n, const char* testo)
{
    const qsizetype lunghezza = qsizetype(std::strlen(testo));
    if (i + lunghezza > n)
        return false;
    for (qsizetype k = 0; k < lunghezza; ++k) {
        if (u(i + k) != char32_t(uchar(testo[k])))
            return false;
    }
    return true;
}

template <typename Unita>
qsizetype prossimaApertura(const Unita& u, qsizetype i, qsizetype n)
{
    while (i < n && u(i) != '<')
        ++i;
    return i;
}

qsizetype prossimaApertura(const Byte& u, qsizetype i, qsizetype n)
{
    const void* trovato = i < n ? std::memchr(u.p + i, '<', std::size_t(n - i)) : nullptr;
    return trovato ? static_cast<const uchar*>(trovato) - u.p : n;
}

template <typename Unita>
long riga(const Unita& u, qsizetype fine)
{
    long righe = 1;
    for (qsizetype i = 0; i < fine; ++i)
        righe += u(i) == '\n';
    return righe;
}

// The encoding names of the declaration at the start (after a byte-order mark): every
// `encoding = "name"` up to its first '>', a superset of the one the parser reads.
template <typename Unita>
QStringList codificheDichiarate(const Unita& u, qsizetype n)
{
    qsizetype i = 0;
    if (n > 0 && u(0) == 0xFEFF)
        i = 1;
    else if (uguale(u, 0, n, "\xEF\xBB\xBF"))
        i = 3;
    QStringList nomi;
    if (!uguale(u, i, n, "<?xml"))
        return nomi;
    for (; i < n && u(i) != '>'; ++i) {
        if (!uguale(u, i, n, "encoding"))
            continue;
        qsizetype k = i + 8;
        while (k < n && spazio(u(k)))
            ++k;
        if (k >= n || u(k) != '=')
            continue;
        ++k;
        while (k < n && spazio(u(k)))
            ++k;
        if (k >= n || (u(k) != '"' && u(k) != '\''))
            continue;
        const char32_t chiusura = u(k++);
        QString nome;
        for (; k < n && u(k) != chiusura && nome.size() <= 64; ++k) {
            const char32_t c = u(k);
            const bool lettera = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            if (!lettera && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
                break;
            nome += QChar(c);
        }
        if (k < n && u(k) == chiusura && !nome.isEmpty())
            nomi << nome;
    }
    return nomi;
}

bool codificaAmmessa(const QString& nome, Famiglia f)
{
    QString n = nome.toUpper();
    n.remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    switch (f) {
    case Famiglia::Byte: {
        // One byte a character, or UTF-8: an ASCII byte is always that character. A UTF-16
        // declaration on such bytes is not followed by the parser, which refuses it.
        static const QRegularExpression ammesse(QStringLiteral(
            "^(UTF8|UTF16|USASCII|ASCII|ISO8859\\d{1,2}|ISOLATIN\\d{1,2}|LATIN\\d{1,2}|WINDOWS125\\d|CP125\\d)$"));
        return ammesse.match(n).hasMatch();
    }
    case Famiglia::Utf16Le:
        return n == QLatin1String("UTF16") || n == QLatin1String("UTF16LE");
    case Famiglia::Utf16Be:
        return n == QLatin1String("UTF16") || n == QLatin1String("UTF16BE");
    case Famiglia::Altra:
        break;
    }
    return false;
}

template <typename Unita>
EsitoMarcatori esamina(const Unita& u, qsizetype n, Famiglia f, bool codificaData)
{
    EsitoMarcatori esito;
    if (!codificaData) {
        for (const QString& nome : codificheDichiarate(u, n)) {
            if (!codificaAmmessa(nome, f)) {
                esito.rifiuto = Rifiuto::Codifica;
                esito.codifica = nome;
                return esito;
            }
        }
    }
    const auto rifiuta = [&](Rifiuto r, qsizetype posizione) {
        esito.rifiuto = r;
        esito.riga = riga(u, posizione);
        return esito;
    };
    int dichiarazioni = 0;
    for (qsizetype i = prossimaApertura(u, 0, n); i < n; i = prossimaApertura(u, i, n)) {
        const qsizetype inizio = i++;
        if (i < n && (u(i) == '!' || u(i) == '?' || u(i) == '/'))
            continue;
        int uguali = 0;
        int dichiarazioniTag = 0;
        char32_t virgolette = 0;
        for (; i < n; ++i) {
            const char32_t c = u(i);
            if (c == '<')
                break;
            if (virgolette) {
                if (c == virgolette)
                    virgolette = 0;
            } else if (c == '"' || c == '\'') {
                virgolette = c;
            } else if (c == '>') {
                ++i;
                break;
            } else if (c == '=') {
                if (++uguali - dichiarazioniTag > AttributiMassimi)
                    return rifiuta(Rifiuto::Attributi, inizio);
            } else if (c == 'x' && spazio(u(i - 1)) && uguale(u, i, n, "xmlns")
                       && (i + 5 == n || u(i + 5) == ':' || u(i + 5) == '=' || spazio(u(i + 5)))) {
                ++dichiarazioniTag;
                if (++dichiarazioni > DichiarazioniSpaziNomiMassime)
                    return rifiuta(Rifiuto::SpaziNomi, inizio);
            }
        }
    }
    return esito;
}

} // namespace

EsitoMarcatori EsaminaMarcatori(const QByteArray& dati, bool codificaData)
{
    const auto* p = reinterpret_cast<const uchar*>(dati.constData());
    const Famiglia f = famiglia(dati, codificaData);
    switch (f) {
    case Famiglia::Byte:
        return esamina(Byte{p}, dati.size(), f, codificaData);
    case Famiglia::Utf16Le:
        return esamina(Utf16Le{p}, dati.size() / 2, f, codificaData);
    case Famiglia::Utf16Be:
        return esamina(Utf16Be{p}, dati.size() / 2, f, codificaData);
    case Famiglia::Altra:
        break;
    }
    EsitoMarcatori esito;
    esito.rifiuto = Rifiuto::Codifica;
    return esito;
}

bool ContieneNul(const QByteArray& dati, bool codificaData)
{
    const auto* p = reinterpret_cast<const uchar*>(dati.constData());
    const auto cerca = [](const auto& u, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            if (u(i) == 0)
                return true;
        }
        return false;
    };
    switch (famiglia(dati, codificaData)) {
    case Famiglia::Utf16Le:
        return cerca(Utf16Le{p}, dati.size() / 2);
    case Famiglia::Utf16Be:
        return cerca(Utf16Be{p}, dati.size() / 2);
    default:
        return dati.contains('\0');
    }
}

} // namespace xml::detail
