#pragma once

#include "platform/db/public/PorteScrittura.h"

#include <QString>
#include <QStringList>

// The invoice's five tables watched for the whole run (db::SorvegliaScritture): a write of one
// of them that no write scope of its depth of waits lets through fails the running test, even when
// the code that met the error swallowed it. The program opens its scopes where it writes, naming
// the tables and kinds of write; the tests open theirs around their own set-up only.
namespace testkit {

// "FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen".
QStringList TabelleFattura();

// Switched on by the tests' main, before the first database opens.
void SorvegliaScrittureFattura();

// The test's own writes of the five tables, of any kind: fixtures, and what the test plays of
// another station or program; around those writes alone (what runs in a wait meanwhile, a timer's
// tick, a box's answer, is not let through).
class Preparazione {
public:
    Preparazione() = default;
    Preparazione(const Preparazione&) = delete;
    Preparazione& operator=(const Preparazione&) = delete;

private:
    db::ScritturaAmmessa ammessa_{db::Inserimenti | db::Modifiche | db::Cancellazioni,
                                  {"FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen"},
                                  "the test's own set-up (fixtures, another station played by the test)"};
};

// While it lives, the refusals are kept for the test to read instead of failing it: the tests of
// the watch itself.
class RifiutiAttesi {
public:
    RifiutiAttesi();
    ~RifiutiAttesi();
    RifiutiAttesi(const RifiutiAttesi&) = delete;
    RifiutiAttesi& operator=(const RifiutiAttesi&) = delete;
    const QStringList& Testi() const { return testi_; }

private:
    friend void SorvegliaScrittureFattura();
    QStringList testi_;
    RifiutiAttesi* esterno_;
};

} // namespace testkit
