/*
 * Refuses writes to watched tables unless an open scope of the same thread admits them. Each
 * ScritturaAmmessa links itself at the head of a per-thread list and unlinks itself when
 * destroyed. ControllaScrittura walks that list for each watched table and kind of write, and
 * raises the error when no scope matches. The watch itself is one object, filled in by
 * SorvegliaScritture, published through an atomic pointer and not changed afterwards.
 */
#include "platform/db/core/PorteScrittura.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/vb/ErroreVb.h"

#include <QSet>
#include <atomic>
#include <optional>

namespace db {
namespace {

// Head of the thread's list of open scopes, linked outwards through esterna_; null when none is
// open.
thread_local const ScritturaAmmessa* ultimaAperta = nullptr;

struct Sorveglianza {
    QSet<QString> tabelle;  // lower-case
    std::function<void(const QString&)> rifiutata;
    std::function<int()> profondita;
};
// Set once before the first connection and read by the window's thread; the pointer alone is
// atomic so that the program's check of "off" is one load.
std::atomic<const Sorveglianza*> attiva{nullptr};

// Without a depth function everything runs at depth 0, so the depth comparison excludes no scope.
int profonditaOra(const Sorveglianza& s) { return s.profondita ? s.profondita() : 0; }

// A table's name as the watch keeps it: lower-case, without a schema's prefix.
QString nomeSorvegliato(const QString& tabella)
{
    // "public.FatXmlTest" becomes "fatxmltest". Scopes and checks both pass through here, so their
    // names compare as plain strings.
    const qsizetype punto = tabella.lastIndexOf(u'.');
    return (punto < 0 ? tabella : tabella.mid(punto + 1)).toLower();
}

// Takes a single kind: a combination would equal neither constant below and be worded as a
// deletion.
QString scritturaInParole(Scritture una)
{
    if (una == Inserimenti)
        return QStringLiteral("l'inserimento");
    if (una == Modifiche)
        return QStringLiteral("la modifica");
    return QStringLiteral("la cancellazione");
}

[[noreturn]] void rifiuta(const Sorveglianza& s, const QString& testo, const QString& sorgente)
{
    // Called before the throw, on the thread that attempted the write.
    if (s.rifiutata)
        s.rifiutata(testo);
    throw vb::ErroreVb(errore::ScritturaNonAmmessa, testo, sorgente);
}

} // namespace

// The scopes this thread holds open, innermost first.
struct ScopiAperti {
    // `tabella` must already be in the form nomeSorvegliato gives. One scope has to match on
    // depth, kind and table together: two scopes that each satisfy a part do not add up. The depth
    // must be equal, so a scope opened at depth 0 does not admit a write at depth 1, nor the
    // reverse.
    static bool ammettono(const QString& tabella, Scritture una, int profondita)
    {
        for (const ScritturaAmmessa* a = ultimaAperta; a; a = a->esterna_)
            if (a->profondita_ == profondita && a->scritture_.Comprende(una) && a->tabelle_.contains(tabella))
                return true;
        return false;
    }

    // The open scopes, for a refusal: what each lets through, and where it stands when not at `profondita`.
    static QString descritti(int profondita)
    {
        QStringList voci;
        for (const ScritturaAmmessa* a = ultimaAperta; a; a = a->esterna_) {
            QStringList cosa;
            for (Scritture una : {Inserimenti, Modifiche, Cancellazioni})
                if (a->scritture_.Comprende(una))
                    cosa << scritturaInParole(una);
            // The texts go in through one arg call, so a percent sign in a reason is not taken for
            // a placeholder.
            voci << QStringLiteral("\"%1\" (%2 di %3%4)")
                        .arg(QString::fromUtf8(a->motivo_), cosa.join(QStringLiteral(", ")),
                             a->tabelle_.isEmpty() ? QStringLiteral("nessuna tabella") : a->tabelle_.join(QStringLiteral(", ")),
                             a->profondita_ == profondita ? QString()
                                                           : QStringLiteral(", aperta fuori dall'attesa in cui avviene "
                                                                            "la scrittura"));
        }
        return voci.isEmpty() ? QString() : QStringLiteral("; porte aperte: ") + voci.join(QStringLiteral("; "));
    }
};

ScritturaAmmessa::ScritturaAmmessa(Scritture scritture, std::initializer_list<const char*> tabelle, Motivo motivo)
    : scritture_(scritture), motivo_(motivo.Testo()), esterna_(ultimaAperta)
{
    // Linked even while the watch is off, because the destructor restores the outer scope without
    // checking.
    ultimaAperta = this;
    // A scope opened before the watch goes on keeps an empty table list and therefore admits
    // nothing later.
    if (const Sorveglianza* s = attiva.load(std::memory_order_acquire)) {
        for (const char* t : tabelle)
            tabelle_ << nomeSorvegliato(QString::fromUtf8(t));
        // The depth is fixed here, at opening; the check compares it with the depth at the moment
        // of the write.
        profondita_ = profonditaOra(*s);
    }
}

// The same steps for table names known only at run time.
ScritturaAmmessa::ScritturaAmmessa(Scritture scritture, const QStringList& tabelle, Motivo motivo)
    : scritture_(scritture), motivo_(motivo.Testo()), esterna_(ultimaAperta)
{
    ultimaAperta = this;
    if (const Sorveglianza* s = attiva.load(std::memory_order_acquire)) {
        for (const QString& t : tabelle)
            tabelle_ << nomeSorvegliato(t);
        profondita_ = profonditaOra(*s);
    }
}

// Correct only when scopes close in the reverse order of opening, on the thread that opened them,
// as block-scoped locals do.
ScritturaAmmessa::~ScritturaAmmessa() { ultimaAperta = esterna_; }

void SorvegliaScritture(const QStringList& tabelle, std::function<void(const QString&)> rifiutata,
                        std::function<int()> profondita)
{
    auto* s = new Sorveglianza;
    // Names are only lower-cased here, while lookups drop a schema's prefix: they are to be given
    // without one.
    for (const QString& t : tabelle)
        s->tabelle.insert(t.toLower());
    s->rifiutata = std::move(rifiutata);
    s->profondita = std::move(profondita);
    // Kept to the process's end: the connections' authorizers read it.
    attiva.store(s, std::memory_order_release);
}

} // namespace db

namespace db::interno {

// Relaxed order is enough because the pointer is only compared with null; the functions that read
// through it load it again with acquire.
bool SorveglianzaAttiva() noexcept { return attiva.load(std::memory_order_relaxed) != nullptr; }

bool TabellaSorvegliata(const QString& tabella)
{
    const Sorveglianza* s = attiva.load(std::memory_order_acquire);
    return s && s->tabelle.contains(nomeSorvegliato(tabella));
}

void ControllaScrittura(const QList<TabellaScritta>& tabelle, const QString& istruzione, const QString& sorgente)
{
    const Sorveglianza* s = attiva.load(std::memory_order_acquire);
    if (!s)
        return;
    // Asked for at the first watched table and then reused, so a statement that touches none never
    // calls the depth function.
    std::optional<int> profondita;
    for (const TabellaScritta& t : tabelle) {
        const QString nome = nomeSorvegliato(t.tabella);
        if (!s->tabelle.contains(nome))
            continue;
        if (!profondita)
            profondita = profonditaOra(*s);
        // Each kind is checked separately: a statement that inserts and deletes (bits 1 and 4, so
        // 5) may be admitted by two different scopes, one for each. The first kind not admitted
        // raises the error and ends the check.
        for (Scritture una : {Inserimenti, Modifiche, Cancellazioni}) {
            if (!t.scritture.Comprende(una) || ScopiAperti::ammettono(nome, una, *profondita))
                continue;
            rifiuta(*s,
                    QStringLiteral("Scrittura di %1 fuori da ogni porta (nessuna porta di scrittura aperta per %2 di %1%3): %4")
                        .arg(t.tabella, scritturaInParole(una), ScopiAperti::descritti(*profondita),
                             istruzione.simplified()),
                    sorgente);
        }
    }
}

// Open scopes are not consulted, since what the statement writes is unknown; with the watch off it
// simply returns.
void RifiutaIlleggibile(const QString& perche, const QString& istruzione, const QString& sorgente)
{
    if (const Sorveglianza* s = attiva.load(std::memory_order_acquire))
        rifiuta(*s,
                QStringLiteral("Scrittura che la sorveglianza non sa leggere (nessuna porta di scrittura la ammette: %1): %2")
                    .arg(perche, istruzione.simplified()),
                sorgente);
}

} // namespace db::interno
