#include "platform/db/core/AttesaServer.h"

#include <algorithm>
#include <utility>

namespace db {
namespace {

thread_local const AttesaDichiarata* inCorso = nullptr;

} // namespace

AttesaDichiarata::AttesaDichiarata(QString testo, std::chrono::milliseconds durata)
    : testo_(std::move(testo)), fine_(std::chrono::steady_clock::now() + durata), esterna_(inCorso)
{
    inCorso = this;
}

AttesaDichiarata::~AttesaDichiarata()
{
    inCorso = esterna_;
}

int AttesaDichiarata::Rimasti() const
{
    const auto resto = std::chrono::ceil<std::chrono::milliseconds>(fine_ - std::chrono::steady_clock::now()).count();
    return int(std::max<long long>(resto, 0));
}

const AttesaDichiarata* AttesaDichiarata::InCorso()
{
    return inCorso;
}

} // namespace db
