#include "platform/db/core/PorteScrittura.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/vb/ErroreVb.h"

#include <QSet>
#include <atomic>

namespace db {
namespace {

thread_local const ScritturaAmmessa* ultimaAperta = nullptr;

struct Sorveglianza {
    QSet<QString> tabelle;  // lower-case
    std::function<void(const QString&)> rifiutata;
};
// Set once before the first connection and read by the window's thread; the pointer alone is
// atomic so that the program's check of "off" is one load.
std::atomic<const Sorveglianza*> attiva{nullptr};

} // namespace

ScritturaAmmessa::ScritturaAmmessa(const char* motivo) noexcept : motivo_(motivo), esterna_(ultimaAperta)
{
    ultimaAperta = this;
}

ScritturaAmmessa::~ScritturaAmmessa() { ultimaAperta = esterna_; }

const char* ScritturaAmmessa::Motivo() noexcept { return ultimaAperta ? ultimaAperta->motivo_ : nullptr; }

void SorvegliaScritture(const QStringList& tabelle, std::function<void(const QString&)> rifiutata)
{
    auto* s = new Sorveglianza;
    for (const QString& t : tabelle)
        s->tabelle.insert(t.toLower());
    s->rifiutata = std::move(rifiutata);
    // Kept to the process's end: the connections' authorizers read it.
    attiva.store(s);
}

} // namespace db

namespace db::interno {

bool SorveglianzaAttiva() noexcept { return attiva.load(std::memory_order_relaxed) != nullptr; }

bool TabellaSorvegliata(const QString& tabella)
{
    const Sorveglianza* s = attiva.load();
    if (!s)
        return false;
    const qsizetype punto = tabella.lastIndexOf(u'.');
    return s->tabelle.contains((punto < 0 ? tabella : tabella.mid(punto + 1)).toLower());
}

void ControllaScrittura(const QStringList& tabelle, const QString& istruzione, const QString& sorgente)
{
    const Sorveglianza* s = attiva.load();
    if (!s || ScritturaAmmessa::Motivo())
        return;
    for (const QString& t : tabelle) {
        if (!TabellaSorvegliata(t))
            continue;
        const QString testo = QStringLiteral("Scrittura di %1 fuori da ogni porta (nessuna porta di scrittura "
                                             "aperta): %2")
                                  .arg(t, istruzione.simplified());
        if (s->rifiutata)
            s->rifiutata(testo);
        throw vb::ErroreVb(errore::ScritturaNonAmmessa, testo, sorgente);
    }
}

} // namespace db::interno
