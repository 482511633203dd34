/*
 * Ties the numbers of the set-up parameters to their key names and works out which keys a
 * 69-character mask selects. One table gives the keys of each number, and a second lists the
 * numbers whose keys also exist with the suffixes 1 to 3, one for each configuration. The key
 * test, the full key list and the mask reader all draw on these two tables, so a change to either
 * affects all three. Nothing is stored between calls.
 */
#include "ParametriPdfEmail.h"

namespace ParametriPdfEmail {

namespace {

// Parameter numbers 1-22 of the set-up page and their keys.
QStringList chiaviDelNumero(int n)
{
    // Number 5 stands for five keys and the others for one. A number outside 1-22 gives an empty
    // list, on which first() must not be called.
    switch (n) {
    case 1: return {QStringLiteral("UsaPdfCreator")};
    case 2: return {QStringLiteral("UsaPdf995")};
    case 3: return {QStringLiteral("PdfNomeFile")};
    case 4: return {QStringLiteral("CreatorAutosaveStart")};
    case 5: return {QStringLiteral("EmailTo1"), QStringLiteral("EmailTo2"), QStringLiteral("EmailTo3"),
                    QStringLiteral("EmailToNum"), QStringLiteral("EmailTo")};
    case 6: return {QStringLiteral("EmailTipoInvio")};
    case 7: return {QStringLiteral("EmailFileLog")};
    case 8: return {QStringLiteral("EmailInd")};
    case 9: return {QStringLiteral("EmailCentro")};
    case 10: return {QStringLiteral("EmailSMTPtipo")};
    case 11: return {QStringLiteral("EmailServerSMTP")};
    case 12: return {QStringLiteral("EmailReplay")};
    case 13: return {QStringLiteral("EmailFlagNotifica")};
    case 14: return {QStringLiteral("EmailLogin")};
    case 15: return {QStringLiteral("EmailPwd")};
    case 16: return {QStringLiteral("StampeEmail")};
    case 17: return {QStringLiteral("EmailNumTesto")};
    case 18: return {QStringLiteral("EmailPersOggetto")};
    case 19: return {QStringLiteral("EmailNumPorta")};
    case 20: return {QStringLiteral("EmailUsaSSL")};
    case 21: return {QStringLiteral("EmailDirStunnel")};
    case 22: return {QStringLiteral("EmailTipoNum")};
    default: return {};
    }
}

// Order does not matter, but each number must lie in 1-22 and have a single key, because
// PerConfigurazione looks only at the first.
constexpr int kPerConfigurazione[] = {6, 19, 17, 11, 10, 14, 15, 8, 12, 9, 18, 20, 21};

bool numeroPerConfigurazione(int n)
{
    for (int p : kPerConfigurazione)
        if (p == n)
            return true;
    return false;
}

} // namespace

// Expects the bare name, in any case: "emailpwd" matches, "EmailPwd2" does not.
bool PerConfigurazione(const QString& chiave)
{
    for (int n : kPerConfigurazione)
        if (chiaviDelNumero(n).first().compare(chiave, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A per-configuration key is followed by its numbered forms, as in EmailPwd, EmailPwd1, EmailPwd2,
// EmailPwd3. The 26 bare keys and 39 numbered ones make 65.
QStringList TutteLeChiavi()
{
    QStringList l;
    for (int n = 1; n <= 22; ++n) {
        for (const QString& k : chiaviDelNumero(n)) {
            l << k;
            if (numeroPerConfigurazione(n))
                for (int c = 1; c <= 3; ++c)
                    l << k + QString::number(c);
        }
    }
    return l;
}

std::optional<Maschera> LeggiMaschera(const QString& testo)
{
    // Index 68 is position 69, the closing V, accepted in either case.
    if (testo.size() != 69 || testo.at(68).toUpper() != u'V')
        return std::nullopt;
    Maschera m;
    const QChar segno = testo.at(0);
    const QChar ambito = testo.at(1).toLower();
    if ((segno != u'+' && segno != u'-') || (ambito != u'g' && ambito != u'p'))
        return std::nullopt;
    m.salva = segno == u'+';
    m.comune = ambito == u'g';

    // Positions count from 1. S selects, N and X do not, and any other character makes the whole
    // mask invalid.
    auto marca = [&](int posizione) -> std::optional<bool> {
        const QChar c = testo.at(posizione - 1).toUpper();
        if (c == u'S')
            return true;
        if (c == u'N' || c == u'X')
            return false;
        return std::nullopt;
    };
    // Configuration 1 at positions 3-23 (its per-configuration keys bare and with "1"),
    // parameter 22 at 24, configurations 2 and 3 at 25-45 and 47-67.
    for (int c = 1; c <= 3; ++c) {
        // Parameter 15 in configuration 2 is read at 25 + 14 = 39 and adds EmailPwd2; in
        // configuration 1 it is read at 17 and adds both EmailPwd and EmailPwd1.
        const int inizio = c == 1 ? 3 : (c == 2 ? 25 : 47);
        for (int n = 1; n <= 21; ++n) {
            const auto s = marca(inizio + n - 1);
            if (!s)
                return std::nullopt;
            if (!*s)
                continue;
            const bool perConf = numeroPerConfigurazione(n);
            // In configurations 2 and 3 an S on a parameter without numbered keys is accepted but
            // adds nothing.
            if (c > 1 && !perConf)
                continue;
            for (const QString& k : chiaviDelNumero(n)) {
                if (c == 1)
                    m.chiavi << k;
                if (perConf)
                    m.chiavi << k + QString::number(c);
            }
        }
    }
    const auto s22 = marca(24);
    // Positions 46 and 68 must hold a valid mark too, though their value selects no key.
    if (!s22 || !marca(46) || !marca(68))
        return std::nullopt;
    if (*s22)
        m.chiavi << chiaviDelNumero(22);
    return m;
}

} // namespace ParametriPdfEmail
