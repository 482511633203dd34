/*
 * Fails a test when a window waiting for an answer opens inside a database transaction, unless its
 * text is on the list of exceptions kept between two marks in a README. VigilaDomandeInTransazione
 * loads that list once and listens to the modal windows' opening signal, comparing each window's
 * text with it. Apart from that, a small scanner collects the string literals of the C++ sources,
 * so that the parser can also be asked to refuse an exception that matches no whole literal of the
 * program.
 */
#include "support/DomandeInTransazione.h"

#include "common/ImportiIvaMonete.h"
#include "common/frmMsgCom.h"
#include "platform/db/public/Transazione.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Modali.h"
#include "support/TestKit.h"

#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace testkit {

namespace {

const QString InizioElenco = QStringLiteral("<!-- domande-in-transazione -->");
const QString FineElenco = QStringLiteral("<!-- /domande-in-transazione -->");

// What the user reads first of a window that waits for an answer; `form`, whether it is a form's
// caption.
QString testoDellaFinestra(QWidget* finestra, bool& form)
{
    form = false;
    if (auto* box = qobject_cast<QMessageBox*>(finestra))
        return box->text();
    // The order matters: a message box is known by its type, but a form only by being the current
    // modal form's window, and frmMsgCom must be picked out before the general case because its
    // message, not its caption, is what counts.
    forms::Form* f = forms::Modali::istanza().formModale();
    if (!f || f->finestra() != finestra)
        return finestra->windowTitle();  // MsgBox's siblings: InputBox, the file choosers
    if (auto* m = dynamic_cast<frmMsgCom*>(f))
        return m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption();
    form = true;
    return f->Caption();
}

bool cifra(char c) { return c >= '0' && c <= '9'; }

int valoreEsadecimale(char c)
{
    if (cifra(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Up to `massimo` digits of base `base` from `i` on.
char32_t numero(const QByteArray& s, qsizetype& i, int base, int massimo)
{
    // Stops at the first character that is no digit of the base and leaves i on it: "41" in base
    // 16 gives 4 * 16 + 1 = 65, and in base 8 "18" gives 1 with i on the 8.
    char32_t v = 0;
    for (int n = 0; n < massimo && i < s.size(); ++n, ++i) {
        const int d = valoreEsadecimale(s[i]);
        if (d < 0 || d >= base)
            break;
        v = v * char32_t(base) + char32_t(d);
    }
    return v;
}

// The text of the ordinary literal whose opening quote is at `i`, added to `testo`; `i` ends past
// its closing quote.
void leggiLetterale(const QByteArray& s, qsizetype& i, QByteArray& testo)
{
    ++i;
    // A newline also ends the scan, so an unclosed quote cannot swallow the rest of the source.
    while (i < s.size() && s[i] != '"' && s[i] != '\n') {
        if (s[i] != '\\') {
            testo += s[i++];
            continue;
        }
        if (++i >= s.size())
            break;
        const char e = s[i++];
        char32_t codice = 0;
        switch (e) {
        case 'n': testo += '\n'; break;
        case 't': testo += '\t'; break;
        case 'r': testo += '\r'; break;
        case 'a': testo += '\a'; break;
        case 'b': testo += '\b'; break;
        case 'f': testo += '\f'; break;
        case 'v': testo += '\v'; break;
        case 'x': testo += char(numero(s, i, 16, 2)); break;
        case 'u':
        case 'U':
            codice = numero(s, i, 16, e == 'u' ? 4 : 8);
            testo += QString::fromUcs4(&codice, 1).toUtf8();
            break;
        default:
            if (e >= '0' && e <= '7') {
                // The first octal digit was already consumed as the escape letter, so step back to
                // count it: \101 gives 64 + 0 + 1 = 65, an A.
                --i;
                testo += char(numero(s, i, 8, 3));
            } else {
                testo += e;  // \\ \" \' \?
            }
        }
    }
    ++i;
}

// The same for a raw literal R"delimiter(...)delimiter".
void leggiGrezzo(const QByteArray& s, qsizetype& i, QByteArray& testo)
{
    const qsizetype aperta = s.indexOf('(', i);
    if (aperta < 0) {
        i = s.size();
        return;
    }
    // The delimiter between the quote and the parenthesis is part of the closing mark: for
    // R"x(a"b)x" it is )x" and the text is a"b, its inner quote kept. Without a closing mark the
    // text runs to the end of the source.
    const QByteArray chiusura = ')' + s.mid(i + 1, aperta - i - 1) + '"';
    const qsizetype fine = s.indexOf(chiusura, aperta);
    testo += s.mid(aperta + 1, (fine < 0 ? s.size() : fine) - aperta - 1);
    i = fine < 0 ? s.size() : fine + chiusura.size();
}

} // namespace

QStringList TestiLetterali(const QByteArray& s)
{
    QStringList testi;
    QByteArray corrente;
    bool aperto = false;  // a literal that the next one continues when only blanks part them
    auto chiudi = [&] {
        if (aperto)
            testi << QString::fromUtf8(corrente);
        corrente.clear();
        aperto = false;
    };
    qsizetype i = 0;
    while (i < s.size()) {
        const char c = s[i];
        const char dopo = i + 1 < s.size() ? s[i + 1] : '\0';
        if (c == '/' && dopo == '/') {
            i = s.indexOf('\n', i);
            i = i < 0 ? s.size() : i;
        } else if (c == '/' && dopo == '*') {
            i = s.indexOf("*/", i + 2);
            i = i < 0 ? s.size() : i + 2;
        } else if (c == '"') {
            if (i > 0 && s[i - 1] == 'R')
                leggiGrezzo(s, i, corrente);
            else
                leggiLetterale(s, i, corrente);
            aperto = true;
        } else if (c == '\'' && !(i > 0 && cifra(s[i - 1]))) {  // not a digit separator
            // Character literals are skipped whole, since '"' would otherwise open a string; a
            // backslash skips the next character, so '\'' does not end early.
            chiudi();
            for (++i; i < s.size() && s[i] != '\'' && s[i] != '\n'; ++i)
                if (s[i] == '\\')
                    ++i;
            ++i;
        } else {
            if (!QChar::isSpace(uchar(c)))
                chiudi();
            ++i;
        }
    }
    chiudi();
    return testi;
}

QSet<QString> TestiDelProgramma()
{
    // Walks and reads the source tree again at each call; the set keeps one copy of a text found
    // in several places.
    QSet<QString> testi;
    QDirIterator it(cartellaSorgenti() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        for (const QString& t : TestiLetterali(leggiFile(it.next())))
            testi.insert(t);
    return testi;
}

QStringList DomandeAmmesseInTransazione(const QString& testoReadme, QString* errore,
                                        const QSet<QString>* testiDelProgramma)
{
    // One bad line rejects the whole list: the answer is empty and the reason goes to errore,
    // which is left untouched on success.
    auto rifiuta = [errore](const QString& perche) {
        if (errore)
            *errore = perche;
        return QStringList();
    };
    const qsizetype inizio = testoReadme.indexOf(InizioElenco);
    const qsizetype fine = testoReadme.indexOf(FineElenco);
    // The second test also covers a missing end mark, whose position is -1.
    if (inizio < 0 || fine < inizio)
        return rifiuta(QStringLiteral("elenco delle domande ammesse in una transazione non trovato"));
    // One exception a line: "- `text`: why"; nothing else between the marks.
    static const QRegularExpression voce(QStringLiteral("\\A- `([^`]+)`: \\S"));
    QStringList ammesse;
    const QString elenco = testoReadme.mid(inizio + InizioElenco.size(), fine - inizio - InizioElenco.size());
    for (const QString& riga : elenco.split(QLatin1Char('\n'))) {
        if (riga.trimmed().isEmpty())
            continue;
        // "- `Procedo?`: motivo" yields Procedo?; a line without a reason after the colon does not
        // match.
        const QRegularExpressionMatch m = voce.match(riga);
        if (!m.hasMatch())
            return rifiuta(QStringLiteral("riga dell'elenco delle domande ammesse non scritta \"- `testo`: perché\": ")
                           + riga);
        if (testiDelProgramma && !testiDelProgramma->contains(m.captured(1)))
            return rifiuta(QStringLiteral("domanda ammessa che non è un testo intero del programma: ") + m.captured(1));
        ammesse << m.captured(1);
    }
    if (ammesse.isEmpty())
        return rifiuta(QStringLiteral("elenco delle domande ammesse in una transazione vuoto"));
    return ammesse;
}

QStringList DomandeAmmesseInTransazione(QString* errore)
{
    const QString percorso = cartellaSorgenti() + QStringLiteral("/src/common/README.md");
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errore)
            *errore = QStringLiteral("non letto: ") + percorso;
        return {};
    }
    QString perche;
    // No set of program texts is passed, so here the entries are checked for form only.
    const QStringList ammesse = DomandeAmmesseInTransazione(QString::fromUtf8(file.readAll()), &perche);
    if (errore && !perche.isEmpty())
        *errore = perche + QStringLiteral(" in ") + percorso;
    return ammesse;
}

void VigilaDomandeInTransazione()
{
    QString errore;
    const QStringList ammesse = DomandeAmmesseInTransazione(&errore);
    // Each call adds another connection, so a second call would report the same window twice. The
    // direct connection runs the check during the signal itself, while the transaction level is
    // still that of the opening.
    QObject::connect(
        &forms::Modali::istanza(), &forms::Modali::aperta, &forms::Modali::istanza(),
        [ammesse, errore](QWidget* finestra) {
            if (db::Transazione::Livello() == 0 || !forms::Modali::istanza().domanda(finestra))
                return;
            // A list that could not be read fails the test only here, when a question really shows
            // inside a transaction.
            if (!errore.isEmpty()) {
                ADD_FAILURE() << errore.toStdString();
                return;
            }
            bool form = false;
            const QString testo = testoDellaFinestra(finestra, form);
            // Texts must match in full; a form's caption may also match in the shape
            // TitoloConDitta gives the listed text.
            for (const QString& a : ammesse)
                if (testo == a || (form && testo == ImportiIvaMonete::TitoloConDitta(a)))
                    return;
            ADD_FAILURE() << "a window waiting for its user shows while a transaction is open (level "
                          << db::Transazione::Livello() << "): " << testo.toStdString();
        },
        Qt::DirectConnection);
}

} // namespace testkit
