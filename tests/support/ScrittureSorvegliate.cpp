/*
 * Turns refused writes of the invoice tables into test failures, or hands their texts to the
 * innermost living RifiutiAttesi.
 */
#include "support/ScrittureSorvegliate.h"

#include "platform/forms/runtime/Applicazione.h"

#include <gtest/gtest.h>

namespace testkit {
namespace {

RifiutiAttesi* attesi = nullptr;

} // namespace

QStringList TabelleFattura()
{
    return {QStringLiteral("FatXmlTest"), QStringLiteral("FatXmlDett"), QStringLiteral("FatXmlIva"),
            QStringLiteral("FatXmlPag"), QStringLiteral("FatXmlDatiGen")};
}

void SorvegliaScrittureFattura()
{
    db::SorvegliaScritture(
        TabelleFattura(),
        [](const QString& testo) {
            if (attesi)
                attesi->testi_ << testo;
            else
                ADD_FAILURE() << testo.toStdString();
        },
        forms::ProfonditaAttese);
}

// Keeps the outer collector for the destructor to put back, so that they nest; they must go in
// reverse order of creation.
RifiutiAttesi::RifiutiAttesi() : esterno_(attesi) { attesi = this; }

RifiutiAttesi::~RifiutiAttesi() { attesi = esterno_; }

} // namespace testkit
