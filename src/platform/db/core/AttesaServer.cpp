/*
 * Keeps two separate chains of nested objects for each thread, the declared waits and the reasons
 * for waiting. A constructor saves the innermost object and takes its place, and the destructor
 * puts the saved one back, so they must go in reverse order of creation.
 */
#include "platform/db/core/AttesaServer.h"

#include <algorithm>
#include <utility>

namespace db {
namespace {

thread_local const AttesaDichiarata* inCorso = nullptr;
thread_local const MotivoAttesa* motivoInCorso = nullptr;

} // namespace

AttesaDichiarata::AttesaDichiarata(QString testo, std::chrono::milliseconds durata)
    : testo_(std::move(testo)), fine_(std::chrono::steady_clock::now() + durata), esterna_(inCorso)
{
    inCorso = this;
}

AttesaDichiarata::~AttesaDichiarata()
{
    finestra_.reset();  // the window goes with the wait it showed
    inCorso = esterna_;
}

QString AttesaDichiarata::Testo() const
{
    if (!testo_.contains(QLatin1String("%1")))
        return testo_;
    // Rounded up to whole seconds: 44001 ms reads as 45, and 1 ms still as "1 secondo".
    const int secondi = (Rimasti() + 999) / 1000;
    return testo_.arg(secondi == 1 ? QStringLiteral("1 secondo") : QStringLiteral("%1 secondi").arg(secondi));
}

int AttesaDichiarata::Rimasti() const
{
    // Past the end the difference is negative and becomes 0, the value Finita tests.
    const auto resto = std::chrono::ceil<std::chrono::milliseconds>(fine_ - std::chrono::steady_clock::now()).count();
    return int(std::max<long long>(resto, 0));
}

const AttesaDichiarata* AttesaDichiarata::InCorso()
{
    return inCorso;
}

MotivoAttesa::MotivoAttesa(QString testo, QString testoBlocco)
    : testo_(std::move(testo)), testoBlocco_(std::move(testoBlocco)), esterno_(motivoInCorso)
{
    motivoInCorso = this;
}

MotivoAttesa::~MotivoAttesa()
{
    motivoInCorso = esterno_;
}

const MotivoAttesa* MotivoAttesa::InCorso()
{
    return motivoInCorso;
}

} // namespace db
