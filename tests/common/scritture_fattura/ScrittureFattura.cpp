#include "ScrittureFattura.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

namespace scritturefattura {

namespace {

const QStringList TabelleFattura{QStringLiteral("FatXmlTest"), QStringLiteral("FatXmlDett"), QStringLiteral("FatXmlIva"),
                                 QStringLiteral("FatXmlPag"), QStringLiteral("FatXmlDatiGen")};

bool tabellaFattura(const QString& nome)
{
    return TabelleFattura.contains(nome, Qt::CaseInsensitive);
}

struct Letterale {
    qsizetype inizio = 0;  // its opening quote in the code
    qsizetype fine = 0;    // past its closing quote
    QString testo;         // as spelled between the quotes
};

// The source with comments blanked and literals emptied (their quotes kept, line breaks kept), and
// the literals' texts: what the code does is read from the first, what it says from the second.
struct Sorgente {
    QByteArray codice;
    QList<Letterale> letterali;
};

bool parola(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

Sorgente leggi(const QByteArray& s)
{
    Sorgente r;
    r.codice = s;
    QByteArray& c = r.codice;
    const auto vuota = [&](qsizetype da, qsizetype a) {
        for (qsizetype k = da; k < a && k < c.size(); ++k)
            if (c[k] != '\n')
                c[k] = ' ';
    };
    for (qsizetype i = 0; i < s.size();) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            const qsizetype fine = s.indexOf('\n', i);
            const qsizetype a = fine < 0 ? s.size() : fine;
            vuota(i, a);
            i = a;
        } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const qsizetype fine = s.indexOf("*/", i + 2);
            const qsizetype a = fine < 0 ? s.size() : fine + 2;
            vuota(i, a);
            i = a;
        } else if (s[i] == '\'') {
            // A digit separator (1'000) is no literal.
            if (i > 0 && parola(s[i - 1]) && i + 1 < s.size() && parola(s[i + 1])
                && ((s[i - 1] >= '0' && s[i - 1] <= '9') || (s[i - 1] >= 'a' && s[i - 1] <= 'f')
                    || (s[i - 1] >= 'A' && s[i - 1] <= 'F'))) {
                ++i;
                continue;
            }
            qsizetype k = i + 1;
            while (k < s.size() && s[k] != '\'' && s[k] != '\n')
                k += s[k] == '\\' ? 2 : 1;
            vuota(i, k + 1);
            i = k + 1;
        } else if (s[i] == '"') {
            Letterale l;
            l.inizio = i;
            qsizetype k = i + 1;
            const bool grezzo = i > 0 && s[i - 1] == 'R';
            if (grezzo) {
                const qsizetype aperta = s.indexOf('(', i);
                const QByteArray chiusura = ')' + s.mid(i + 1, aperta - i - 1) + '"';
                const qsizetype fine = aperta < 0 ? -1 : s.indexOf(chiusura, aperta);
                l.testo = QString::fromUtf8(s.mid(aperta + 1, (fine < 0 ? s.size() : fine) - aperta - 1));
                k = fine < 0 ? s.size() : fine + chiusura.size() - 1;
            } else {
                while (k < s.size() && s[k] != '"' && s[k] != '\n')
                    k += s[k] == '\\' ? 2 : 1;
                l.testo = QString::fromUtf8(s.mid(i + 1, k - i - 1));
            }
            l.fine = k + 1;
            vuota(i + 1, k);
            r.letterali << l;
            i = k + 1;
        } else {
            ++i;
        }
    }
    return r;
}

// The source with each object-like macro whose body is one string literal written out as that
// literal where it is used: a table named by a macro is read as named.
QByteArray macroEspanse(const QByteArray& sorgente)
{
    static const QRegularExpression definizione(QStringLiteral(R"(^[ \t]*#[ \t]*define[ \t]+(\w+)[ \t]+("[^"\n]*")[ \t]*$)"),
                                                QRegularExpression::MultilineOption);
    QString testo = QString::fromUtf8(sorgente);
    QList<std::pair<QString, QString>> macro;
    for (auto it = definizione.globalMatch(testo); it.hasNext();) {
        const auto m = it.next();
        macro.append({m.captured(1), m.captured(2)});
    }
    if (macro.isEmpty())
        return sorgente;
    testo.remove(definizione);
    for (const auto& [nome, letterale] : std::as_const(macro))
        testo.replace(QRegularExpression(QStringLiteral("\\b") + nome + QStringLiteral("\\b")), letterale);
    return testo.toUtf8();
}

qsizetype dietroSpazi(const QByteArray& c, qsizetype j)
{
    while (j >= 0 && QChar::isSpace(uchar(c[j])))
        --j;
    return j;
}

// The '(' matching the ')' at `j`, or -1.
qsizetype apertaDi(const QByteArray& c, qsizetype j)
{
    int livello = 0;
    for (; j >= 0; --j) {
        if (c[j] == ')')
            ++livello;
        else if (c[j] == '(' && --livello == 0)
            return j;
    }
    return -1;
}

// The ')' matching the '(' at `j`, or the end.
qsizetype chiusaDi(const QByteArray& c, qsizetype j)
{
    int livello = 0;
    for (; j < c.size(); ++j) {
        if (c[j] == '(')
            ++livello;
        else if (c[j] == ')' && --livello == 0)
            return j;
    }
    return c.size();
}

// The name a block opening at `graffa` defines when it is a function's body ("Classe::metodo"),
// else "" (a lambda, a statement's block, a namespace, a class, an initializer).
QString funzioneDelBlocco(const QByteArray& c, qsizetype graffa)
{
    static const QSet<QByteArray> specificatori{"const", "override", "noexcept", "final", "mutable"};
    static const QSet<QByteArray> istruzioni{"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype",
                                             "alignof", "static_assert", "noexcept", "requires"};
    qsizetype j = dietroSpazi(c, graffa - 1);
    // A trailing return type ("-> T") or specifiers after the parameters.
    for (int giri = 0; giri < 8 && j >= 0 && c[j] != ')'; ++giri) {
        qsizetype k = j;
        while (k >= 0 && (parola(c[k]) || c[k] == ':' || c[k] == '<' || c[k] == '>' || c[k] == '&' || c[k] == '*'))
            --k;
        const QByteArray p = c.mid(k + 1, j - k);
        if (specificatori.contains(p)) {
            j = dietroSpazi(c, k);
            continue;
        }
        const qsizetype freccia = dietroSpazi(c, k);
        if (freccia >= 1 && c[freccia] == '>' && c[freccia - 1] == '-') {
            j = dietroSpazi(c, freccia - 2);
            continue;
        }
        return {};
    }
    // A constructor's initializers ("Classe::Classe(a) : x_(a), y_{b} {"): back to its parameters.
    for (int giri = 0; giri < 32 && j >= 0 && c[j] == ')'; ++giri) {
        const qsizetype aperta = apertaDi(c, j);
        if (aperta < 0)
            return {};
        qsizetype fineNome = dietroSpazi(c, aperta - 1);
        if (fineNome >= 0 && c[fineNome] == ']')
            return {};  // a lambda
        qsizetype k = fineNome;
        while (k >= 0 && (parola(c[k]) || c[k] == ':' || c[k] == '~'))
            --k;
        const QByteArray nome = c.mid(k + 1, fineNome - k);
        if (nome.isEmpty() || istruzioni.contains(nome))
            return {};
        const qsizetype prima = dietroSpazi(c, k);
        if (prima >= 0 && (c[prima] == ',' || (c[prima] == ':' && (prima == 0 || c[prima - 1] != ':')))) {
            // An initializer: the one before, or the parameters' ')'.
            j = dietroSpazi(c, prima - 1);
            while (j >= 0 && c[j] == '}') {  // a braced initializer
                int livello = 0;
                for (; j >= 0; --j) {
                    if (c[j] == '}')
                        ++livello;
                    else if (c[j] == '{' && --livello == 0)
                        break;
                }
                qsizetype n = dietroSpazi(c, j - 1);
                while (n >= 0 && parola(c[n]))
                    --n;
                const qsizetype p = dietroSpazi(c, n);
                if (p >= 0 && c[p] == ',')
                    j = dietroSpazi(c, p - 1);
                else
                    j = p;
            }
            if (j >= 0 && c[j] == ':' && (j == 0 || c[j - 1] != ':'))
                j = dietroSpazi(c, j - 1);
            continue;
        }
        return QString::fromLatin1(nome);
    }
    return {};
}

struct Blocco {
    qsizetype inizio, fine;
    QString funzione;
};

QList<Blocco> funzioni(const QByteArray& c)
{
    QList<Blocco> blocchi;
    QList<std::pair<qsizetype, QString>> pila;
    for (qsizetype i = 0; i < c.size(); ++i) {
        if (c[i] == '{') {
            pila.append({i, funzioneDelBlocco(c, i)});
        } else if (c[i] == '}' && !pila.isEmpty()) {
            const auto [inizio, nome] = pila.takeLast();
            if (!nome.isEmpty())
                blocchi << Blocco{inizio, i, nome};
        }
    }
    return blocchi;
}

// The innermost function around `pos`.
const Blocco* bloccoIn(const QList<Blocco>& blocchi, qsizetype pos)
{
    const Blocco* trovato = nullptr;
    for (const Blocco& b : blocchi)
        if (b.inizio < pos && pos < b.fine && (!trovato || b.inizio > trovato->inizio))
            trovato = &b;
    return trovato;
}

int riga(const QByteArray& c, qsizetype pos)
{
    return int(c.left(pos).count('\n')) + 1;
}

// The texts the code joins into one: literals with only '+', parentheses and a literal's wrapper
// (QStringLiteral, QLatin1String, u8...) between them. Each text with its first literal's start.
struct Testo {
    qsizetype inizio;
    QString testo;
    bool seguitoDaCodice;  // '+' and code that is no literal follow it: a part of the statement named by code
};

QList<Testo> testiUniti(const Sorgente& s)
{
    static const QRegularExpression giunta(
        QStringLiteral(R"(^[\s)]*\+?\s*)")
        + QStringLiteral(R"((?:(?:QStringLiteral|QLatin1String|QString::fromUtf8|QString::fromLatin1|QByteArrayLiteral)\s*\(\s*)?)")
        + QStringLiteral(R"((?:u8|u|L|U|R)?$)"));
    static const QRegularExpression segue(QStringLiteral(R"(^[\s)]*\+)"));
    QList<Testo> testi;
    for (qsizetype i = 0; i < s.letterali.size(); ++i) {
        Testo t{s.letterali[i].inizio, s.letterali[i].testo, false};
        while (i + 1 < s.letterali.size()) {
            const QString tra = QString::fromUtf8(
                s.codice.mid(s.letterali[i].fine, s.letterali[i + 1].inizio - s.letterali[i].fine));
            if (!giunta.match(tra).hasMatch())
                break;
            t.testo += s.letterali[++i].testo;
        }
        const QString dopo = QString::fromUtf8(s.codice.mid(s.letterali[i].fine, 40));
        t.seguitoDaCodice = segue.match(dopo).hasMatch();
        testi << t;
    }
    return testi;
}

// The spans of the write doors' calls: `...Porta...Scrivi(` to its ')'.
QList<std::pair<qsizetype, qsizetype>> porte(const QByteArray& c)
{
    static const QRegularExpression chiamata(QStringLiteral(R"(\b\w*[Pp]orta\w*\s*(?:\(\s*\))?\s*(?:\.|->)\s*Scrivi\s*\()"));
    QList<std::pair<qsizetype, qsizetype>> spazi;
    const QString testo = QString::fromLatin1(c);
    for (auto it = chiamata.globalMatch(testo); it.hasNext();) {
        const auto m = it.next();
        const qsizetype aperta = m.capturedEnd() - 1;
        spazi.append({aperta, chiusaDi(c, aperta)});
    }
    return spazi;
}

// The spans a write scope covers: from its declaration to the end of the block that declares it,
// inside a function's body (a member of a class vouches for nothing the reader can see).
QList<std::pair<qsizetype, qsizetype>> ambiti(const QByteArray& c, const QList<Blocco>& blocchi)
{
    static const QRegularExpression dichiarazione(QStringLiteral(R"(\bScritturaAmmessa\s+\w+\s*[({])"));
    QList<std::pair<qsizetype, qsizetype>> spazi;
    const QString testo = QString::fromLatin1(c);
    for (auto it = dichiarazione.globalMatch(testo); it.hasNext();) {
        const qsizetype pos = it.next().capturedStart();
        if (!bloccoIn(blocchi, pos))
            continue;
        int livello = 0;
        qsizetype fine = pos;
        for (; fine < c.size(); ++fine) {
            if (c[fine] == '{')
                ++livello;
            else if (c[fine] == '}' && --livello < 0)
                break;
        }
        spazi.append({pos, fine});
    }
    return spazi;
}

} // namespace

QList<Scrittura> Trova(const QByteArray& sorgenteScritto, const QString& file)
{
    static const QRegularExpression istruzione(
        QStringLiteral(R"(\b(INSERT\s+(?:OR\s+\w+\s+)?INTO|REPLACE\s+INTO|UPDATE|DELETE\s+FROM)\s+["'\[]?(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    // A template whose table comes as an argument ("UPDATE %1 SET ...").arg(tabella).
    static const QRegularExpression istruzioneModello(
        QStringLiteral(R"(\b(INSERT\s+(?:OR\s+\w+\s+)?INTO|REPLACE\s+INTO|UPDATE|DELETE\s+FROM)\s+["'\[]?%\d)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression istruzioneInCodice(
        QStringLiteral(R"(\b(INSERT\s+(?:OR\s+\w+\s+)?INTO|REPLACE\s+INTO|UPDATE|DELETE\s+FROM)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression daTabella(QStringLiteral(R"(\bFROM\s+\(*\s*(\w+))"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression daTabellaInCodice(QStringLiteral(R"(\bFROM\s*$)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scritturaRecordset(
        QStringLiteral(R"(\b(NuovoRecord|ModificaRecord|CancellaRecord|AggiornaRecord)\s*\(\s*([^(),]+?)\s*([,)(]))"));
    // A model's cell written by code (a grid's setData): the table behind it is not known here.
    // An item's own data (setData(Qt::UserRole, ...)) is no row.
    static const QRegularExpression scritturaGriglia(QStringLiteral(R"((?:\.|->)\s*setData\s*\(\s*(?!Qt::))"));

    const QByteArray sorgente = macroEspanse(sorgenteScritto);
    const Sorgente s = leggi(sorgente);
    const QList<Blocco> blocchi = funzioni(s.codice);
    auto spaziPorte = porte(s.codice);
    spaziPorte << ambiti(s.codice, blocchi);
    const QList<Testo> testi = testiUniti(s);
    const QString codice = QString::fromLatin1(s.codice);
    bool fileNominaTabelle = sorgente.contains("TabelleFatXml");
    static const QRegularExpression nomeTabella(QStringLiteral("\\b(?:") + TabelleFattura.join(u'|') + QStringLiteral(")\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (const Testo& t : testi)
        fileNominaTabelle = fileNominaTabelle || t.testo.contains(nomeTabella);

    QList<Scrittura> trovate;
    const auto aggiungi = [&](qsizetype pos, const QString& cosa) {
        Scrittura w;
        w.file = file;
        const Blocco* b = bloccoIn(blocchi, pos);
        w.funzione = b ? b->funzione : QString();
        w.riga = riga(s.codice, pos);
        w.cosa = cosa;
        w.allaPorta = std::any_of(spaziPorte.begin(), spaziPorte.end(),
                                  [pos](const auto& p) { return p.first < pos && pos < p.second; });
        trovate << w;
    };

    for (const Testo& t : testi) {
        for (auto it = istruzione.globalMatch(t.testo); it.hasNext();) {
            const auto m = it.next();
            if (tabellaFattura(m.captured(2)))
                aggiungi(t.inizio, m.captured(1).simplified().toUpper() + u' ' + m.captured(2));
        }
        // A table named by code is not known: whatever the file names, the write is one the
        // reader cannot vouch for.
        if (t.seguitoDaCodice) {
            if (const auto m = istruzioneInCodice.match(t.testo); m.hasMatch())
                aggiungi(t.inizio, m.captured(1).simplified().toUpper() + QStringLiteral(" <tabella dal codice>"));
        }
        for (auto it = istruzioneModello.globalMatch(t.testo); it.hasNext();)
            aggiungi(t.inizio, it.next().captured(1).simplified().toUpper() + QStringLiteral(" <tabella dal codice>"));
    }
    // The forms runtime's own grid writes are the one gate every cell passes; program code's are not.
    if (!file.startsWith(QLatin1String("platform/")))
        for (auto it = scritturaGriglia.globalMatch(codice); it.hasNext();)
            aggiungi(it.next().capturedStart(), QStringLiteral("setData <tabella della griglia>"));

    for (auto it = scritturaRecordset.globalMatch(codice); it.hasNext();) {
        const auto m = it.next();
        const qsizetype pos = m.capturedStart();
        const QString handle = m.captured(2).trimmed();
        if (m.captured(3) == QLatin1String("(")) {
            // A handle a function answers: its recordset is opened elsewhere, on a table not known.
            aggiungi(pos, m.captured(1) + u'(' + handle + QStringLiteral("()) <recordset dal codice>"));
            continue;
        }
        const Blocco* b = bloccoIn(blocchi, pos);
        // The last statement before the write, in the same function, that assigns the handle: the
        // first table its texts select from.
        std::optional<QString> tabella;
        if (b) {
            const QRegularExpression assegna(QStringLiteral("(?<![\\w.>])") + QRegularExpression::escape(handle)
                                             + QStringLiteral("\\s*=(?!=)"));
            qsizetype ultima = -1;
            for (auto a = assegna.globalMatch(codice, b->inizio); a.hasNext();) {
                const auto ma = a.next();
                if (ma.capturedStart() >= pos)
                    break;
                ultima = ma.capturedStart();
            }
            if (ultima >= 0) {
                // A table the code names ("from " + a name) is not known.
                const qsizetype fine = s.codice.indexOf(';', ultima);
                for (const Testo& t : testi) {
                    if (t.inizio <= ultima || t.inizio >= fine)
                        continue;
                    if (const auto mt = daTabella.match(t.testo); mt.hasMatch())
                        tabella = mt.captured(1);
                    if (tabella || t.testo.contains(daTabellaInCodice))
                        break;
                }
            }
        }
        if (tabella ? tabellaFattura(*tabella) : fileNominaTabelle)
            aggiungi(pos, m.captured(1) + u'(' + handle + u')' + (tabella ? QStringLiteral(" su ") + *tabella : QString()));
    }
    std::sort(trovate.begin(), trovate.end(), [](const Scrittura& a, const Scrittura& b) { return a.riga < b.riga; });
    return trovate;
}

QList<Scrittura> TrovaInSrc(const QString& cartellaSrc)
{
    QList<Scrittura> tutte;
    // Headers too: an inline function writes as well as a source's. The database layer writes
    // only what its callers ask it to, through tables they name.
    QDirIterator it(cartellaSrc, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList percorsi;
    while (it.hasNext()) {
        const QString percorso = it.next();
        if (!percorso.mid(cartellaSrc.size() + 1).startsWith(QLatin1String("platform/db/")))
            percorsi << percorso;
    }
    percorsi.sort();
    for (const QString& percorso : percorsi) {
        QFile f(percorso);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        tutte << Trova(f.readAll(), percorso.mid(cartellaSrc.size() + 1));
    }
    return tutte;
}

QList<Eccezione> Eccezioni(const QString& readme, QString* errore)
{
    const QString inizio = QStringLiteral("<!-- scritture-fattura -->");
    const QString fine = QStringLiteral("<!-- /scritture-fattura -->");
    const auto rifiuta = [&](const QString& perche) {
        if (errore)
            *errore = perche;
        return QList<Eccezione>{};
    };
    const qsizetype a = readme.indexOf(inizio);
    const qsizetype b = a < 0 ? -1 : readme.indexOf(fine, a);
    if (a < 0 || b < 0)
        return rifiuta(QStringLiteral("elenco delle scritture della fattura fuori dalla porta non trovato"));
    static const QRegularExpression voce(QStringLiteral(R"(^- `([\w/]+\.(?:cpp|h))` `([\w:~]+)` `([^`]+)`: (\S.*)$)"));
    QList<Eccezione> elenco;
    for (const QString& riga : readme.mid(a + inizio.size(), b - a - inizio.size()).split(u'\n')) {
        if (riga.trimmed().isEmpty())
            continue;
        const auto m = voce.match(riga);
        if (!m.hasMatch())
            return rifiuta(QStringLiteral("riga dell'elenco delle scritture della fattura non scritta "
                                          "\"- `file` `funzione` `scrittura`: perché\": ")
                           + riga);
        elenco << Eccezione{m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
    }
    if (elenco.isEmpty())
        return rifiuta(QStringLiteral("elenco delle scritture della fattura fuori dalla porta vuoto"));
    return elenco;
}

QStringList Controlla(const QList<Scrittura>& scritture, const QList<Eccezione>& eccezioni)
{
    // Each line vouches for one write: a second write of the same shape in the same function
    // needs a line of its own.
    QStringList errori;
    QHash<QString, int> nominate;
    for (const Eccezione& e : eccezioni)
        ++nominate[e.file + u' ' + e.funzione + u' ' + e.cosa];
    for (const Scrittura& w : scritture) {
        if (w.allaPorta)
            continue;
        if (int& n = nominate[w.file + u' ' + w.funzione + u' ' + w.cosa]; n > 0) {
            --n;
            continue;
        }
        errori << QStringLiteral("%1:%2 (%3): %4 senza porta né ambito di scrittura e fuori dall'elenco")
                      .arg(w.file)
                      .arg(w.riga)
                      .arg(w.funzione.isEmpty() ? QStringLiteral("fuori da ogni funzione") : w.funzione, w.cosa);
    }
    for (const Eccezione& e : eccezioni)
        if (int& n = nominate[e.file + u' ' + e.funzione + u' ' + e.cosa]; n > 0) {
            errori << QStringLiteral("voce dell'elenco che non nomina una scrittura fuori dalla porta: %1 %2 %3")
                          .arg(e.file, e.funzione, e.cosa);
            --n;
        }
    return errori;
}

} // namespace scritturefattura
