#include "platform/print/IndirizziEmail.h"

#include <QUrl>

namespace stampa {

namespace {

constexpr int MassimoLocale = 64;
constexpr int MassimoDominio = 253;
constexpr int MassimoEtichetta = 63;

// A walk over a text that knows at each character whether it stands inside a quoted text, a
// comment or an angle address; escaped characters are passed over with their backslash.
class Lettore {
public:
    bool fuori() const { return !virgolette_ && commento_ == 0 && !angolo_; }
    bool inAngolo() const { return angolo_ && !virgolette_ && commento_ == 0; }
    bool chiuso() const { return fuori(); }
    // Moves past t[i] (and the character it escapes).
    void passa(const QString& t, qsizetype& i)
    {
        const QChar c = t[i];
        if ((virgolette_ || commento_ > 0) && c == QLatin1Char('\\')) {
            i += 2;
            return;
        }
        if (virgolette_)
            virgolette_ = c != QLatin1Char('"');
        else if (commento_ > 0)
            commento_ += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        else if (c == QLatin1Char('('))
            commento_ = 1;
        else if (c == QLatin1Char('"'))
            virgolette_ = true;
        else if (c == QLatin1Char('<'))
            angolo_ = true;
        else if (c == QLatin1Char('>'))
            angolo_ = false;
        ++i;
    }

private:
    bool virgolette_ = false;
    int commento_ = 0;
    bool angolo_ = false;
};

// The pieces between top-level separators; each with whether its quotes and brackets close.
QList<QPair<QString, bool>> pezzi(const QString& testo)
{
    QList<QPair<QString, bool>> fuori;
    Lettore l;
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < testo.size();) {
        const qsizetype qui = i;
        const bool cima = l.fuori();
        l.passa(testo, i);
        if (cima && (testo[qui] == QLatin1Char(',') || testo[qui] == QLatin1Char(';'))) {
            fuori.append({testo.mid(inizio, qui - inizio), true});
            inizio = i;
        }
    }
    fuori.append({testo.mid(inizio), l.chiuso()});
    return fuori;
}

// A display name as read: comments dropped, quoted texts unquoted, blanks collapsed. Empty
// optional: a ":" or an angle bracket outside quotes (a group, a stray bracket).
std::optional<QString> nome(const QString& t)
{
    QString n;
    int commento = 0;
    bool virgolette = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if ((virgolette || commento > 0) && c == QLatin1Char('\\') && i + 1 < t.size()) {
            if (virgolette)
                n += t[i + 1];
            ++i;
        } else if (commento > 0) {
            commento += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        } else if (c == QLatin1Char('"')) {
            virgolette = !virgolette;
        } else if (virgolette) {
            n += c;
        } else if (c == QLatin1Char('(')) {
            ++commento;
            n += QLatin1Char(' ');
        } else if (c == QLatin1Char(':') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            return std::nullopt;
        } else {
            n += c;
        }
    }
    return n.simplified();
}

// Comments dropped from an address written without a name ("m@x.it (Mario)").
QString senzaCommenti(const QString& t)
{
    QString a;
    int commento = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (commento > 0 && c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('('))
            ++commento;
        else if (commento > 0 && c == QLatin1Char(')'))
            --commento;
        else if (commento == 0)
            a += c;
    }
    return a.trimmed();
}

bool carattereAtomo(QChar c)
{
    return c.unicode() < 128 && (c.isLetterOrNumber() || QStringLiteral("!#$%&'*+-/=?^_`{|}~").contains(c));
}

// A dot-atom: atoms of the characters above, joined by single dots.
bool parteLocale(const QString& l)
{
    if (l.isEmpty() || l.size() > MassimoLocale || l.startsWith(QLatin1Char('.')) || l.endsWith(QLatin1Char('.')) ||
        l.contains(QStringLiteral("..")))
        return false;
    return std::all_of(l.cbegin(), l.cend(), [](QChar c) { return c == QLatin1Char('.') || carattereAtomo(c); });
}

// A host name in ASCII (accented letters through IDNA), with at least two labels; "" when it is not one.
QString dominio(const QString& d)
{
    const bool ascii = std::all_of(d.cbegin(), d.cend(), [](QChar c) { return c.unicode() < 128; });
    const QString a = ascii ? d : QString::fromLatin1(QUrl::toAce(d));
    const QStringList etichette = a.split(QLatin1Char('.'));
    if (a.isEmpty() || a.size() > MassimoDominio || etichette.size() < 2)
        return {};
    for (const QString& e : etichette) {
        if (e.isEmpty() || e.size() > MassimoEtichetta || e.startsWith(QLatin1Char('-')) || e.endsWith(QLatin1Char('-')))
            return {};
        for (QChar c : e)
            if (c.unicode() >= 128 || !(c.isLetterOrNumber() || c == QLatin1Char('-')))
                return {};
    }
    return a;
}

// local@domain as a mail server takes it; "" when it is not one.
QString casella(const QString& t)
{
    const qsizetype chiocciola = t.indexOf(QLatin1Char('@'));
    if (chiocciola <= 0 || t.indexOf(QLatin1Char('@'), chiocciola + 1) >= 0)
        return {};
    const QString locale = t.left(chiocciola);
    const QString host = dominio(t.mid(chiocciola + 1));
    return parteLocale(locale) && !host.isEmpty() ? locale + QLatin1Char('@') + host : QString();
}

std::optional<IndirizzoEmail> indirizzo(const QString& pezzo)
{
    qsizetype apre = -1, chiude = -1;
    Lettore l;
    for (qsizetype i = 0; i < pezzo.size();) {
        const qsizetype qui = i;
        const bool cima = l.fuori();
        const bool inAngolo = l.inAngolo();
        l.passa(pezzo, i);
        if (cima && pezzo[qui] == QLatin1Char('<')) {
            if (apre >= 0)
                return std::nullopt;  // two angle addresses in one piece
            apre = qui;
        } else if (inAngolo && pezzo[qui] == QLatin1Char('>')) {
            chiude = qui;
        }
    }
    IndirizzoEmail a;
    if (apre < 0) {
        a.casella = casella(senzaCommenti(pezzo));
    } else {
        // After the angle address only blanks and comments.
        const std::optional<QString> n = nome(pezzo.left(apre));
        if (chiude < 0 || !n || !senzaCommenti(pezzo.mid(chiude + 1)).isEmpty())
            return std::nullopt;
        a.nome = *n;
        a.casella = casella(pezzo.mid(apre + 1, chiude - apre - 1).trimmed());
    }
    if (a.casella.isEmpty())
        return std::nullopt;
    return a;
}

} // namespace

ElencoIndirizzi LeggiIndirizzi(const QString& testo)
{
    ElencoIndirizzi e;
    for (const auto& [pezzo, chiuso] : pezzi(testo)) {
        const QString scritto = pezzo.trimmed();
        if (scritto.isEmpty())
            continue;
        const std::optional<IndirizzoEmail> a = chiuso ? indirizzo(scritto) : std::nullopt;
        if (a)
            e.indirizzi.append(*a);
        else
            e.nonValidi.append(scritto);
    }
    return e;
}

} // namespace stampa
