/*
 * Keeps the menu's parameters in a hash indexed by the case-folded key, with the original spelling
 * stored beside the value. Lookups, writes and removals go through normalizza, which is what makes
 * them ignore case.
 */
#include "platform/menu/ArchivioParametri.h"

#include "platform/menu/MenuClient.h"

namespace menu {

bool ArchivioParametri::EPersonale(const QString& chiave)
{
    return chiave.startsWith(QStringLiteral("Personal."), Qt::CaseInsensitive);
}

bool ArchivioParametri::EInterrogazione(const QString& chiave, QString* select, QString* campi)
{
    const QString separatore = QStringLiteral("§~");
    const QStringList parti = chiave.split(separatore);
    // Exactly three parts are required, so a SELECT that itself contains the separator is refused.
    // The outputs are left alone on false.
    if (parti.size() != 3 || parti[0].compare(QStringLiteral("GetParamDbMenu"), Qt::CaseInsensitive) != 0)
        return false;
    if (select)
        *select = parti[1];
    if (campi)
        *campi = parti[2];
    return true;
}

QString ArchivioParametri::normalizza(const QString& chiave)
{
    return chiave.toCaseFolded();
}

vb::Variant ArchivioParametri::leggi(const QString& chiave, const QString& predefinito) const
{
    const auto it = valori_.constFind(normalizza(chiave));
    // A held value comes first, even for a personal key; for those the marker replaces the
    // caller's default only when nothing is held.
    if (it != valori_.cend())
        return it->valore;
    if (EPersonale(chiave))
        return MarcatoreAssente();
    return predefinito;
}

bool ArchivioParametri::contiene(const QString& chiave) const
{
    return valori_.contains(normalizza(chiave));
}

void ArchivioParametri::scrivi(const QString& chiave, const vb::Variant& valore)
{
    const QString n = normalizza(chiave);
    auto it = valori_.find(n);
    // Only the value changes: after writing "Ditta" and then "DITTA", chiavi() still lists
    // "Ditta".
    if (it != valori_.end())
        it->valore = valore;
    else
        valori_.insert(n, Voce{chiave, valore});
}

bool ArchivioParametri::rimuovi(const QString& chiave)
{
    return valori_.remove(normalizza(chiave)) > 0;
}

void ArchivioParametri::svuota()
{
    valori_.clear();
}

QStringList ArchivioParametri::chiavi() const
{
    QStringList l;
    l.reserve(valori_.size());
    for (const auto& v : valori_)
        l << v.chiave;
    // The hash has no fixed order; sorting makes the list repeatable.
    l.sort(Qt::CaseInsensitive);
    return l;
}

} // namespace menu
