/*
 * Keeps the session's launches, launch data and open windows in memory. PreparaLancio() files the
 * same data twice: under a token that PrendiLancio() consumes, and under the window key, where
 * DatiLancio() can read it repeatedly. Window keys are matched ignoring case, tokens exactly.
 */
#include "StatoMenu.h"

#include <QRandomGenerator>

QString StatoMenu::PreparaLancio(const QString& chiavePrg, const QString& chiaveSec, const menu::DatiLancio& dati)
{
    // 128 random bits in hex: nothing a process could guess.
    QString gettone;
    // Each round adds 32 bits as 8 digits, zero-padded (0x1a2b gives "00001a2b"), so a token
    // always has 32 characters.
    for (int i = 0; i < 4; ++i)
        gettone += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    lanci_.insert(gettone, Lancio{chiavePrg, chiaveSec, dati});
    ImpostaDatiLancio(chiaveSec, dati);
    return gettone;
}

std::optional<StatoMenu::Lancio> StatoMenu::PrendiLancio(const QString& gettone)
{
    const auto it = lanci_.find(gettone);
    if (gettone.isEmpty() || it == lanci_.end())
        return std::nullopt;
    // Copied before erase(), which invalidates the iterator.
    Lancio l = *it;
    lanci_.erase(it);
    return l;
}

void StatoMenu::ImpostaDatiLancio(const QString& chiave, const menu::DatiLancio& dati)
{
    datiPerChiave_.insert(chiaveNorm(chiave), dati);
}

menu::DatiLancio StatoMenu::DatiLancio(const QString& chiave) const
{
    return datiPerChiave_.value(chiaveNorm(chiave));
}

bool StatoMenu::AggiungiFinestra(const Finestra& f)
{
    for (auto& e : finestre_) {
        if (e.keySec.compare(f.keySec, Qt::CaseInsensitive) == 0) {
            // Compared before overwriting; a difference in the key's letter case alone is stored
            // but not reported.
            const bool cambiata = e.caption != f.caption || e.nomeForm != f.nomeForm || e.collegamento != f.collegamento;
            e = f;
            return cambiata;
        }
    }
    finestre_.append(f);
    return true;
}

bool StatoMenu::RilasciaChiave(const QString& keySec)
{
    return finestre_.removeIf([&](const Finestra& f) { return f.keySec.compare(keySec, Qt::CaseInsensitive) == 0; }) > 0;
}

void StatoMenu::RimuoviFinestreDi(quint64 collegamento)
{
    finestre_.removeIf([&](const Finestra& f) { return f.collegamento == collegamento; });
}

// The pointer is into the list itself: use it before any window is added or removed.
const StatoMenu::Finestra* StatoMenu::FinestraDi(const QString& keySec) const
{
    for (const auto& f : finestre_)
        if (f.keySec.compare(keySec, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}
