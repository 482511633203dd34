/*
 * Exercises the run-time errors: what an ErroreVb carries, the Italian text for a number, and how
 * library exceptions are turned into one. One test reads the program's own sources as text:
 * sollevamenti gathers the calls that raise errors and the named constants, then the test resolves
 * each number and looks for a missing or English description. A newly raised number is thus
 * checked without adding a case here, but the source tree must be present when the tests run.
 */
#include "platform/vb/ErroreVb.h"

#include "support/TestKit.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace {

// Words of English that no Italian text of the program holds.
const QRegularExpression Inglese(
    QStringLiteral("\\b(the|not|was|is|of|and|or|out|already|invalid|found|failed|cannot|can't|doesn't|without|"
                   "property|object|call|access|path|subscript|division|mismatch|denied|unable|missing|unknown|"
                   "application|defined)\\b"),
    QRegularExpression::CaseInsensitiveOption);

// The number stays text at this stage because its constant may be defined in a file not read yet.
struct Sollevamento {
    QString dove;      // file:line
    QString numero;    // as written: a number or a constant's name
    QString chiamata;  // the call's text up to its semicolon
};

// Every SollevaErrore/ErroreVb call of the program's sources.
QList<Sollevamento> sollevamenti(QMap<QString, long>& costanti)
{
    // The first argument must be a bare number or name followed by a comma or a closing
    // parenthesis. A declaration such as ErroreVb(long numero, ...) does not match, since a type
    // stands before the name.
    static const QRegularExpression chiamata(QStringLiteral("\\b(?:SollevaErrore|ErroreVb)\\(\\s*(-?\\d+|[A-Za-z_][\\w:]*)\\s*[,)]"));
    // Only constants written in exactly this form can be resolved later; a raise through one of
    // another type would be passed over.
    static const QRegularExpression costante(QStringLiteral("constexpr long (\\w+) = (-?\\d+);"));
    QList<Sollevamento> trovati;
    QDirIterator it(testkit::cartellaSorgenti() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString percorso = it.next();
        QFile f(percorso);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString testo = QString::fromUtf8(f.readAll());
        for (auto m = costante.globalMatch(testo); m.hasNext();) {
            const auto c = m.next();
            // Stored by bare name, without namespace, so a later definition of the same name
            // replaces the earlier one.
            costanti.insert(c.captured(1), c.captured(2).toLong());
        }
        for (auto m = chiamata.globalMatch(testo); m.hasNext();) {
            const auto c = m.next();
            // The text runs to the first semicolon, across line breaks, so literals on the call's
            // following lines are examined too.
            const qsizetype fine = testo.indexOf(QLatin1Char(';'), c.capturedStart());
            trovati << Sollevamento{percorso.mid(percorso.indexOf(QStringLiteral("/src/")) + 1) + QLatin1Char(':') +
                                        QString::number(testo.left(c.capturedStart()).count(QLatin1Char('\n')) + 1),
                                    c.captured(1), testo.mid(c.capturedStart(), fine - c.capturedStart())};
        }
    }
    return trovati;
}

} // namespace

TEST(ErroreVb, SollevaConLaDescrizioneUsuale)
{
    try {
        // With two arguments the second is the source, and the description comes from the number.
        vb::SollevaErrore(3022, QStringLiteral("Prova"));
        // Reached only if the call returns, which it must not.
        FAIL();
    } catch (const vb::ErroreVb& e) {
        EXPECT_EQ(e.numero(), 3022);
        EXPECT_EQ(e.sorgente(), QStringLiteral("Prova"));
        EXPECT_FALSE(e.descrizione().isEmpty());
    }
}

// The runtime's texts that the user reads inside the program's Italian messages.
TEST(ErroreVb, DescrizioniItalianeDelRuntime)
{
    // The texts hold accented letters, so they are decoded as UTF-8. 999 stands for the general
    // text, which the next test uses to recognise a number without its own.
    const struct {
        long numero;
        const char* testo;
    } casi[] = {
        {5, "Chiamata di routine o argomento non validi"},
        {7, "Memoria esaurita"},
        {9, "Indice non compreso nell'intervallo"},
        {13, "Tipo non corrispondente"},
        {53, "File non trovato"},
        {75, "Errore di accesso al percorso/file"},
        {91, "Variabile oggetto o variabile del blocco With non impostata"},
        {364, "L'oggetto è stato scaricato"},
        {400, "Form già visualizzato; impossibile visualizzarlo come modale"},
        {401, "Impossibile visualizzare un form non modale quando è visualizzato un form modale"},
        {3021, "Nessun record corrente."},
        {999, "Errore definito dall'applicazione o dall'oggetto"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(vb::DescrizioneErrore(c.numero), QString::fromUtf8(c.testo)) << c.numero;
}

// Every number the program raises has its own Italian description, and no description written
// at a call is English: a number raised anew without a text of its own fails here.
TEST(ErroreVb, OgniErroreSollevatoHaLaDescrizioneItaliana)
{
    QMap<QString, long> costanti;
    // Fills costanti as well, so it has to come before the lookups below.
    const QList<Sollevamento> trovati = sollevamenti(costanti);
    // An empty scan would leave the loops with nothing to check and the test would pass.
    ASSERT_GT(trovati.size(), 100) << "sources not found under " << testkit::cartellaSorgenti().toStdString();
    const QString generica = vb::DescrizioneErrore(999);
    static const QRegularExpression letterale(QStringLiteral("QStringLiteral\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\)"));
    QSet<long> numeri;
    for (const Sollevamento& s : trovati) {
        bool ok = false;
        long numero = s.numero.toLong(&ok);
        if (!ok) {
            // Keeps what follows the last ::, because the constants are stored by bare name.
            const QString nome = s.numero.section(QStringLiteral("::"), -1);
            if (!costanti.contains(nome))
                continue;  // a number carried through (e.numero(), a parameter)
            numero = costanti.value(nome);
        }
        // The program's own error carries its own text (-123).
        if (numero > 0)
            numeri.insert(numero);
        for (auto m = letterale.globalMatch(s.chiamata); m.hasNext();) {
            const QString testo = m.next().captured(1);
            EXPECT_FALSE(Inglese.match(testo).hasMatch()) << s.dove.toStdString() << ": " << testo.toStdString();
        }
    }
    // Numbers that the scan is bound to find; if the patterns stop matching the way calls are
    // written, this fails instead of quietly checking less.
    EXPECT_TRUE(numeri.contains(7) && numeri.contains(3021) && numeri.contains(35601));
    // The set has each number once, however many calls raise it; as_const keeps the loop from
    // detaching the shared container.
    for (long n : std::as_const(numeri)) {
        const QString d = vb::DescrizioneErrore(n);
        EXPECT_NE(d, generica) << n << " has no description of its own";
        EXPECT_FALSE(Inglese.match(d).hasMatch()) << n << ": " << d.toStdString();
    }
}

// An exception of the libraries reaches the user as a run-time error with an Italian text.
TEST(ErroreVb, EccezioneQualsiasiInItaliano)
{
    // The library's own English message must not reach the description; bad_alloc instead has a
    // text of its own.
    EXPECT_EQ(vb::ErroreDaEccezione(std::out_of_range("vector::_M_range_check")).numero(), 51);
    EXPECT_EQ(vb::ErroreDaEccezione(std::out_of_range("vector::_M_range_check")).descrizione(), QStringLiteral("Errore interno"));
    EXPECT_EQ(vb::ErroreDaEccezione(std::bad_alloc()).descrizione(), QStringLiteral("Memoria esaurita"));
    // Here the second argument is the description and the third the source, unlike in
    // SollevaErrore above. An error that is already an ErroreVb keeps all three values through the
    // conversion.
    const vb::ErroreVb proprio(3022, QStringLiteral("Chiave doppia"), QStringLiteral("Prova"));
    const vb::ErroreVb r = vb::ErroreDaEccezione(proprio);
    EXPECT_EQ(r.numero(), 3022);
    EXPECT_EQ(r.descrizione(), QStringLiteral("Chiave doppia"));
    EXPECT_EQ(r.sorgente(), QStringLiteral("Prova"));
}
