#pragma once

#include "platform/db/public/PorteScrittura.h"

#include <QString>
#include <QStringList>

// The invoice's five tables watched for the whole run (db::SorvegliaScritture): a write of one
// of them outside every write scope fails the running test, even when the code that met the error
// swallowed it. The program opens its scopes where it writes (its write doors, and each write
// that may go without one, with its reason); the tests open theirs around their own set-up.
namespace testkit {

// "FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen".
QStringList TabelleFattura();

// Switched on by the tests' main, before the first database opens.
void SorvegliaScrittureFattura();

// The test's own writes: fixtures, and what the test plays of another station or program.
class Preparazione {
public:
    Preparazione() = default;
    Preparazione(const Preparazione&) = delete;
    Preparazione& operator=(const Preparazione&) = delete;

private:
    db::ScritturaAmmessa ammessa_{"the test's own set-up (fixtures, another station played by the test)"};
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
