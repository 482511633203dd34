#include "platform/xml/LimitiMarcatori.h"

#include <libxml/encoding.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// What a character is to the scan. A table read once per character costs less than the
// comparisons it stands for.
enum Classe : uchar {
    Spazio = 1,         // blank
    NonSpazio = 2,      // any other
    NelTag = 4,         // what changes how a start tag reads: '<' '>' '"' '\'' '=' and the 'x' of "xmlns"
    FineChiusura = 8,   // what ends an end tag: '<' '>'
    FineVirgolette = 16,  // what ends a value in double quotes: '"' '<'
    FineApici = 32,     // what ends a value in single quotes: '\'' '<'
};

constexpr std::array<uchar, 256> classi = [] {
    std::array<uchar, 256> t{};
    for (uchar& c : t)
        c = NonSpazio;
    for (char c : {' ', '\t', '\n', '\r'})
        t[uchar(c)] = Spazio;
    for (char c : {'<', '>', '"', '\'', '=', 'x'})
        t[uchar(c)] |= NelTag;
    for (char c : {'<', '>'})
        t[uchar(c)] |= FineChiusura;
    for (char c : {'<', '"'})
        t[uchar(c)] |= FineVirgolette;
    for (char c : {'<', '\''})
        t[uchar(c)] |= FineApici;
    return t;
}();

// A unit of 16 bits past ASCII is none of those but NonSpazio.
inline bool di(char32_t c, Classe classe)
{
    return c < 128 ? (classi[c] & classe) != 0 : classe == NonSpazio;
}

bool spazio(char32_t c)
{
    return di(c, Spazio);
}

// The first unit of `classe` from `i`, or `n`.
template <Classe classe, typename Unita>
qsizetype primoDi(const Unita& u, qsizetype i, qsizetype n)
{
    while (i < n && !di(u(i), classe))
        ++i;
    return i;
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

// The first unit `c` from `i`, or `n`.
template <typename Unita>
qsizetype prossimaUnita(const Unita& u, qsizetype i, qsizetype n, char32_t c)
{
    while (i < n && u(i) != c)
        ++i;
    return i;
}

qsizetype prossimaUnita(const Byte& u, qsizetype i, qsizetype n, char32_t c)
{
    const void* trovato = i < n ? std::memchr(u.p + i, int(c), std::size_t(n - i)) : nullptr;
    return trovato ? static_cast<const uchar*>(trovato) - u.p : n;
}

// Sixteen bytes at a time, where there are as many: most of a document is names, text and
// indents, none of which stops the scan, and a block without the bytes sought is seen in a few
// instructions.
using Blocco = uchar __attribute__((vector_size(16)));

// The lanes of `b` that hold one of the bytes of `classe` (each 0xFF), for the classes of bytes.
template <Classe classe>
Blocco diClasse(Blocco b)
{
    const auto uno = [&b](char c) { return Blocco(b == uchar(c)); };
    if constexpr (classe == NelTag)
        return uno('<') | uno('>') | uno('"') | uno('\'') | uno('=') | uno('x');
    else if constexpr (classe == FineChiusura)
        return uno('<') | uno('>');
    else if constexpr (classe == FineVirgolette)
        return uno('<') | uno('"');
    else if constexpr (classe == FineApici)
        return uno('<') | uno('\'');
    else if constexpr (classe == NonSpazio)
        return ~(uno(' ') | uno('\t') | uno('\n') | uno('\r'));
    else
        return uno(' ') | uno('\t') | uno('\n') | uno('\r');
}

template <Classe classe>
qsizetype primoDi(const Byte& u, qsizetype i, qsizetype n)
{
    const uchar* p = u.p;
    for (; i + qsizetype(sizeof(Blocco)) <= n; i += qsizetype(sizeof(Blocco))) {
        Blocco b;
        std::memcpy(&b, p + i, sizeof b);
        const Blocco trovati = diClasse<classe>(b);
        quint64 meta[2];
        std::memcpy(meta, &trovati, sizeof meta);
        if (meta[0] | meta[1]) {
            // The first lane found is the lowest byte set.
            if constexpr (std::endian::native == std::endian::little)
                return i + (meta[0] ? std::countr_zero(meta[0]) : 64 + std::countr_zero(meta[1])) / 8;
            break;
        }
    }
    while (i < n && !(classi[p[i]] & classe))
        ++i;
    return i;
}

template <typename Unita>
long riga(const Unita& u, qsizetype fine)
{
    long righe = 1;
    for (qsizetype i = 0; i < fine; ++i)
        righe += u(i) == '\n';
    return righe;
}

// Each encoding name of the declaration at the start (after a byte-order mark), to `nome` until it
// answers false: every `encoding = "name"` up to its first '>', a superset of the one the parser
// reads. A name holds ASCII letters, digits, '.', '_' and '-'.
template <typename Unita, typename Nome>
void codificheDichiarate(const Unita& u, qsizetype n, Nome&& nome)
{
    qsizetype i = 0;
    if (n > 0 && u(0) == 0xFEFF)
        i = 1;
    else if (uguale(u, 0, n, "\xEF\xBB\xBF"))
        i = 3;
    if (!uguale(u, i, n, "<?xml"))
        return;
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
        std::string testo;
        for (; k < n && u(k) != chiusura && testo.size() <= 64; ++k) {
            const char32_t c = u(k);
            const bool lettera = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            if (!lettera && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
                break;
            testo += char(c);
        }
        if (k < n && u(k) == chiusura && !testo.empty() && !nome(testo))
            return;
    }
}

bool codificaAmmessa(std::string_view nome, Famiglia f)
{
    // Compared in capitals, without '-' and '_'.
    std::string n;
    for (char c : nome) {
        if (c != '-' && c != '_')
            n += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    const auto conCifre = [&n](std::string_view prefisso, std::size_t minimo, std::size_t massimo) {
        if (n.size() < prefisso.size() + minimo || n.size() > prefisso.size() + massimo
            || std::string_view(n).substr(0, prefisso.size()) != prefisso)
            return false;
        return std::all_of(n.begin() + qsizetype(prefisso.size()), n.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    switch (f) {
    case Famiglia::Byte:
        // One byte a character, or UTF-8: an ASCII byte is always that character. A UTF-16
        // declaration on such bytes is not followed by the parser, which refuses it.
        return n == "UTF8" || n == "UTF16" || n == "USASCII" || n == "ASCII" || conCifre("ISO8859", 1, 2)
            || conCifre("ISOLATIN", 1, 2) || conCifre("LATIN", 1, 2) || conCifre("WINDOWS125", 1, 1)
            || conCifre("CP125", 1, 1);
    case Famiglia::Utf16Le:
        return n == "UTF16" || n == "UTF16LE";
    case Famiglia::Utf16Be:
        return n == "UTF16" || n == "UTF16BE";
    case Famiglia::Altra:
        break;
    }
    return false;
}

// Where the section that starts at `i` (just after its '<') ends: just after its closing
// characters, or at the end of the data; -1 when no comment, CDATA section or instruction starts there.
template <typename Unita>
qsizetype fineSezione(const Unita& u, qsizetype i, qsizetype n)
{
    const char* chiusura = nullptr;
    qsizetype k = i;
    if (uguale(u, i, n, "!--")) {
        chiusura = "-->";
        k += 3;
    } else if (uguale(u, i, n, "![CDATA[")) {
        chiusura = "]]>";
        k += 8;
    } else if (i < n && u(i) == '?') {
        chiusura = "?>";
        k += 1;
    } else {
        return -1;
    }
    const qsizetype lunghezza = qsizetype(std::strlen(chiusura));
    for (; k < n; k = prossimaUnita(u, k + 1, n, char32_t(uchar(chiusura[0])))) {
        if (uguale(u, k, n, chiusura))
            return k + lunghezza;
    }
    return n;
}

// The markup last read outside the sections: what decides whether blank text before an end tag
// is kept.
enum class Marcatore { Apertura, Vuoto, Chiusura, Sezione, Cdata };

template <typename Unita>
class Esame {
public:
    // `byteUtf8`: what the document's text takes in UTF-8; `byteUnita`: the most one unit takes.
    Esame(const Unita& u, qsizetype n, qint64 byteUtf8, int byteUnita, qint64 massimo)
        : u_(u), n_(n), massimo_(massimo), byteUtf8_(byteUtf8), byteUnita_(byteUnita), memoria_(2 * byteUtf8)
    {
    }

    EsitoMarcatori esegui()
    {
        if (memoria_ > massimo_)
            return rifiuta(Rifiuto::Memoria, -1);
        for (qsizetype i = prossimaUnita(u_, 0, n_, '<'); i < n_; i = prossimaUnita(u_, i, n_, '<')) {
            const qsizetype inizio = i++;
            const bool inSezione = inizio < fineSezione_;
            if (!inSezione && !contaTesto(inizio))
                return rifiuta(Rifiuto::Memoria, -1);
            if (i < n_ && u_(i) == '/') {
                i = chiusura(i + 1, inSezione);
            } else if (i < n_ && (u_(i) == '!' || u_(i) == '?')) {
                if (!inSezione && !sezione(i))
                    return rifiuta(Rifiuto::Memoria, -1);
            } else if (const Rifiuto r = apertura(i, inSezione); r != Rifiuto::Nessuno) {
                return rifiuta(r, r == Rifiuto::Memoria ? -1 : inizio);
            }
        }
        if (!aggiungi(3 * std::min(byteUtf8_, lunghezzaMassima_ * byteUnita_)))
            return rifiuta(Rifiuto::Memoria, -1);
        esito_.memoria = memoria_;
        return esito_;
    }

private:
    bool aggiungi(qint64 byte)
    {
        memoria_ += byte;
        return memoria_ <= massimo_;
    }

    // The gap before the markup at `inizio`: a text node, unless empty or blank text that the
    // load drops (before an element, a comment or an instruction; before an end tag when its
    // element holds a child other than text).
    bool contaTesto(qsizetype inizio)
    {
        if (inizio == fineMarcatore_)
            return true;
        const qsizetype k = primoDi<NonSpazio>(u_, fineMarcatore_, inizio);
        // Judged once: markup that does not end (an error, after which the parser builds
        // nothing) leaves the next gap starting here, not its blanks to read again.
        fineMarcatore_ = inizio;
        if (k == inizio) {
            const char32_t dopo = inizio + 1 < n_ ? u_(inizio + 1) : 0;
            if (dopo == '/' ? ultimo_ != Marcatore::Apertura && ultimo_ != Marcatore::Cdata
                            : !uguale(u_, inizio + 1, n_, "![CDATA["))
                return true;
        }
        return aggiungi(NodoByte);
    }

    // An end tag whose name starts at `i`: up to its '>' or the next '<'. Answers where the scan goes on.
    qsizetype chiusura(qsizetype i, bool inSezione)
    {
        i = primoDi<FineChiusura>(u_, i, n_);
        if (inSezione)
            return i;
        if (aperti_ > 0) {
            if (!dichiaranti_.empty() && dichiaranti_.back().profondita == aperti_) {
                inVista_ -= dichiaranti_.back().dichiarazioni;
                dichiaranti_.pop_back();
            }
            --aperti_;
        }
        ultimo_ = Marcatore::Chiusura;
        fineMarcatore_ = i < n_ && u_(i) == '>' ? i + 1 : i;
        return fineMarcatore_;
    }

    // '<!' or '<?' at `i`: a comment, CDATA section or instruction is one node, and the scan is
    // inside it up to its end.
    bool sezione(qsizetype i)
    {
        const qsizetype fine = fineSezione(u_, i, n_);
        if (fine < 0)
            return true;
        fineSezione_ = fineMarcatore_ = fine;
        lunghezzaMassima_ = std::max(lunghezzaMassima_, qint64(fine - i));
        ultimo_ = uguale(u_, i, n_, "![CDATA[") ? Marcatore::Cdata : Marcatore::Sezione;
        return aggiungi(NodoByte);
    }

    // Whether the name from `inizio` to `fine` has a prefix other than `xml` (bound in every
    // document) and, where `dichiarazione`, `xmlns` (a declaration is no attribute).
    bool prefissato(qsizetype inizio, qsizetype fine, bool dichiarazione) const
    {
        const qsizetype duePunti = prossimaUnita(u_, inizio, fine, ':');
        if (duePunti == fine)
            return false;
        const auto e = [&](const char* prefisso) {
            return duePunti - inizio == qsizetype(std::strlen(prefisso)) && uguale(u_, inizio, fine, prefisso);
        };
        return !e("xml") && !(dichiarazione && e("xmlns"));
    }

    // The name of the attribute whose '=' is at `i`: back over blanks, then back to the blank,
    // quote, '=' or markup before it (never before `inizio`, where the element's name starts),
    // so that each unit is read back once in a tag.
    bool attributoPrefissato(qsizetype inizio, qsizetype i) const
    {
        qsizetype fine = i;
        while (fine > inizio && spazio(u_(fine - 1)))
            --fine;
        qsizetype k = fine;
        while (k > inizio) {
            const char32_t c = u_(k - 1);
            if (spazio(c) || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>' || c == '/')
                break;
            --k;
        }
        return k > inizio && prefissato(k, fine, true);
    }

    // A start tag whose name starts at `i`: its attributes and declarations, counted up to its
    // end; `i` is left there.
    Rifiuto apertura(qsizetype& i, bool inSezione)
    {
        const qsizetype inizio = i;
        int uguali = 0;
        int dichiarazioni = 0;
        int prefissi = 0;
        bool chiuso = false;
        {
            qsizetype fineNome = inizio;
            while (fineNome < n_) {
                const char32_t c = u_(fineNome);
                if (spazio(c) || c == '/' || c == '>' || c == '<')
                    break;
                ++fineNome;
            }
            prefissi += prefissato(inizio, fineNome, false);
        }
        for (; i < n_; ++i) {
            i = primoDi<NelTag>(u_, i, n_);
            if (i == n_)
                break;
            const char32_t c = u_(i);
            if (c == '<')
                break;
            if (c == '"' || c == '\'') {
                // A value, up to its closing quote or the next '<'.
                i = c == '"' ? primoDi<FineVirgolette>(u_, i + 1, n_) : primoDi<FineApici>(u_, i + 1, n_);
                if (i == n_ || u_(i) == '<')
                    break;
            } else if (c == '>') {
                chiuso = true;
                ++i;
                break;
            } else if (c == '=') {
                if (++uguali - dichiarazioni > AttributiMassimi)
                    return Rifiuto::Attributi;
                prefissi += attributoPrefissato(inizio, i);
            } else if (spazio(u_(i - 1)) && uguale(u_, i, n_, "xmlns")
                       && (i + 5 == n_ || u_(i + 5) == ':' || u_(i + 5) == '=' || spazio(u_(i + 5)))) {
                if (inVista_ + ++dichiarazioni > DichiarazioniSpaziNomiMassime)
                    return Rifiuto::SpaziNomi;
            }
        }
        const bool vuoto = chiuso && u_(i - 2) == '/';
        if (!vuoto) {
            ++aperti_;
            if (dichiarazioni > 0) {
                dichiaranti_.push_back({aperti_, dichiarazioni});
                inVista_ += dichiarazioni;
            }
        }
        if (inSezione)
            return Rifiuto::Nessuno;
        lunghezzaMassima_ = std::max(lunghezzaMassima_, qint64(i - inizio));
        if (chiuso) {
            ultimo_ = vuoto ? Marcatore::Vuoto : Marcatore::Apertura;
            fineMarcatore_ = i;
        }
        return aggiungi(ElementoByte + AttributoByte * uguali + PrefissoByte * prefissi) ? Rifiuto::Nessuno
                                                                                         : Rifiuto::Memoria;
    }

    EsitoMarcatori rifiuta(Rifiuto r, qsizetype posizione)
    {
        esito_.rifiuto = r;
        esito_.memoria = memoria_;
        if (posizione >= 0)
            esito_.riga = riga(u_, posizione);
        return esito_;
    }

    // An open element that declares namespaces: its depth, counted from 1, and how many.
    struct Dichiarante {
        qint64 profondita;
        int dichiarazioni;
    };

    const Unita u_;
    const qsizetype n_;
    const qint64 massimo_;
    const qint64 byteUtf8_;
    const qint64 byteUnita_;
    qint64 memoria_;
    qint64 lunghezzaMassima_ = 0;  // of a start tag or a section, in units
    EsitoMarcatori esito_;
    qsizetype fineSezione_ = 0;    // the end of the section the scan is in, when past the '<'
    qsizetype fineMarcatore_ = 0;  // just after the last markup read outside the sections
    Marcatore ultimo_ = Marcatore::Apertura;
    qint64 aperti_ = 0;            // open elements, as far as the end tags read tell
    std::vector<Dichiarante> dichiaranti_;
    int inVista_ = 0;              // the declarations of the open elements
};

template <typename Unita>
EsitoMarcatori esamina(const Unita& u, qsizetype n, Famiglia f, bool codificaData, qint64 massimo)
{
    bool utf8 = f == Famiglia::Byte;
    if (!codificaData) {
        EsitoMarcatori rifiutata;
        codificheDichiarate(u, n, [&](const std::string& nome) {
            if (!codificaAmmessa(nome, f)) {
                rifiutata.rifiuto = Rifiuto::Codifica;
                rifiutata.codifica = QString::fromLatin1(nome.data(), qsizetype(nome.size()));
                return false;
            }
            utf8 = utf8
                && QLatin1String(nome.data(), qsizetype(nome.size())).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
            return true;
        });
        if (rifiutata.rifiuto != Rifiuto::Nessuno)
            return rifiutata;
    }
    // Converted to UTF-8, a byte above ASCII of a one-byte encoding takes up to three (the euro of
    // Windows-1252), a 16-bit unit up to three.
    qint64 byteUtf8 = n;
    int byteUnita = 1;
    if (f != Famiglia::Byte) {
        byteUtf8 = 3 * qint64(n);
        byteUnita = 3;
    } else if (!utf8) {
        qint64 alti = 0;
        for (qsizetype i = 0; i < n; ++i)
            alti += u(i) >= 0x80;
        byteUtf8 += 2 * alti;
        byteUnita = alti > 0 ? 3 : 1;
    }
    return Esame<Unita>(u, n, byteUtf8, byteUnita, massimo).esegui();
}

} // namespace

EsitoMarcatori EsaminaMarcatori(const QByteArray& dati, bool codificaData)
{
    const auto* p = reinterpret_cast<const uchar*>(dati.constData());
    const qint64 massimo = FattoreMemoria * dati.size() + MemoriaMinima;
    const Famiglia f = famiglia(dati, codificaData);
    switch (f) {
    case Famiglia::Byte:
        return esamina(Byte{p}, dati.size(), f, codificaData, massimo);
    case Famiglia::Utf16Le:
        return esamina(Utf16Le{p}, dati.size() / 2, f, codificaData, massimo);
    case Famiglia::Utf16Be:
        return esamina(Utf16Be{p}, dati.size() / 2, f, codificaData, massimo);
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
