/*
 * Turns Windows paths into Linux ones: it sorts the start of the path into drive, share or
 * neither, cuts that root off, normalises the separators, then joins the rest to a Linux base or
 * makes it start with "/". A path with neither root returns early and ignores the base.
 */
#include "platform/ini/PercorsoLinux.h"

namespace ini {

namespace {

bool haUnita(const QString& p)
{
    return p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter() && p[0].unicode() < 128;
}

bool eSeparatore(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool eCondivisione(const QString& p)
{
    return p.size() >= 2 && p[0] == QLatin1Char('\\') && p[1] == QLatin1Char('\\');
}

QString unisci(const QString& cartella, const QString& resto)
{
    if (resto.isEmpty())
        return cartella;
    if (cartella.endsWith(QLatin1Char('/')))
        return cartella + resto;
    return cartella + QLatin1Char('/') + resto;
}

QString compatta(QString p)
{
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString r;
    r.reserve(p.size());
    for (QChar c : p) {
        if (c == QLatin1Char('/') && r.endsWith(QLatin1Char('/')))
            continue;
        r.append(c);
    }
    return r;
}

} // namespace

bool PercorsoAssoluto(const QString& percorso)
{
    return haUnita(percorso) || (!percorso.isEmpty() && eSeparatore(percorso[0]));
}

QString PercorsoLinux(const QString& percorso, const QString& base)
{
    const bool baseLinux = base.startsWith(QLatin1Char('/'));
    QString resto;
    if (haUnita(percorso)) {
        // "X:dati" and "X:\dati" end up the same, since a missing leading "/" is added further
        // down.
        resto = percorso.mid(2);
    } else if (eCondivisione(percorso)) {
        // "\\server\share\rest": server and share are the root.
        const QString p = compatta(percorso.mid(2));
        // For "\\srv\zub\fe", p is "srv/zub/fe", server is 3, share is 7 and resto is "/fe";
        // "\\srv\zub" has no second "/", so resto is empty.
        const qsizetype server = p.indexOf(QLatin1Char('/'));
        const qsizetype share = server < 0 ? -1 : p.indexOf(QLatin1Char('/'), server + 1);
        resto = share < 0 ? QString() : p.mid(share);
    } else {
        return compatta(percorso);
    }
    resto = compatta(resto);
    if (baseLinux) {
        // unisci puts in its own separator, so "/mnt" and "/fe" give "/mnt/fe"; an empty rest
        // gives the base alone.
        while (resto.startsWith(QLatin1Char('/')))
            resto.remove(0, 1);
        return unisci(compatta(base), resto);
    }
    if (!resto.startsWith(QLatin1Char('/')))
        resto.prepend(QLatin1Char('/'));
    return resto;
}

} // namespace ini
