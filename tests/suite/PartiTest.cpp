// A suite registered in parts (plimor_registra in cmake/Plimor.cmake) runs each test of its
// binary in exactly one part. What runs is asked of the registrations as CTest holds them and of
// the binaries themselves: each part lists the tests it runs (--gtest_list_tests under its own
// PLIMOR_TEST_PARTE), so a part dropped, disabled or chosen twice shows here, by the tests' names.
#include "support/TestKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

using testkit::s;

const QString VariabileParte = s("PLIMOR_TEST_PARTE");

struct Registrazione {
    QString nome;
    QStringList comando;  // empty when CTest finds no program to run
    QStringList ambiente;  // "NAME=value", the part's own variable left out
    QString parte;         // "i/n", empty for a run of the whole binary
    QString cartella;
    bool disattivata = false;
};

// Every test CTest registers in this build.
QList<Registrazione> registrazioni(QString& errore)
{
    QProcess ctest;
    ctest.setWorkingDirectory(s(PLIMOR_CARTELLA_BUILD));
    ctest.start(s(PLIMOR_CTEST), {s("--show-only=json-v1")});
    if (!ctest.waitForFinished(-1) || ctest.exitStatus() != QProcess::NormalExit || ctest.exitCode() != 0) {
        errore = s("ctest --show-only: ") + QString::fromLocal8Bit(ctest.readAllStandardError());
        return {};
    }
    const QJsonArray tests = QJsonDocument::fromJson(ctest.readAllStandardOutput()).object().value(s("tests")).toArray();
    QList<Registrazione> elenco;
    for (const QJsonValue& t : tests) {
        Registrazione r;
        r.nome = t[s("name")].toString();
        for (const QJsonValue& parola : t[s("command")].toArray())
            r.comando << parola.toString();
        for (const QJsonValue& p : t[s("properties")].toArray()) {
            const QString nome = p[s("name")].toString();
            if (nome == s("ENVIRONMENT")) {
                for (const QJsonValue& v : p[s("value")].toArray()) {
                    const QString voce = v.toString();
                    if (voce.startsWith(VariabileParte + u'='))
                        r.parte = voce.mid(VariabileParte.size() + 1);
                    else
                        r.ambiente << voce;
                }
            } else if (nome == s("WORKING_DIRECTORY")) {
                r.cartella = p[s("value")].toString();
            } else if (nome == s("DISABLED")) {
                r.disattivata = p[s("value")].toBool();
            }
        }
        elenco << r;
    }
    if (elenco.isEmpty())
        errore = s("ctest --show-only registers no test");
    return elenco;
}

// The tests a registration's binary runs, as "Suite.Test", under its environment and, when
// given, the part's variable; the platform is offscreen whatever the registration's (the list
// needs no display). Started when made, so that the listings run side by side: a binary built
// with AddressSanitizer takes seconds to start.
class Elenco {
public:
    Elenco(const Registrazione& r, const QString& parte) : nome_(r.nome)
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        for (const QString& nome : ambiente.keys())
            if (nome.startsWith(s("PLIMOR_TEST_")))
                ambiente.remove(nome);
        for (const QString& voce : r.ambiente)
            ambiente.insert(voce.section(u'=', 0, 0), voce.section(u'=', 1));
        if (!parte.isEmpty())
            ambiente.insert(VariabileParte, parte);
        ambiente.insert(s("QT_QPA_PLATFORM"), s("offscreen"));
        p_.setProcessEnvironment(ambiente);
        p_.setWorkingDirectory(r.cartella);
        p_.start(r.comando.first(), r.comando.mid(1) << s("--gtest_list_tests"));
    }

    QStringList nomi(QString& errore)
    {
        if (!p_.waitForFinished(-1) || p_.exitStatus() != QProcess::NormalExit || p_.exitCode() != 0) {
            errore = nome_ + s(": its binary does not list its tests: ") + QString::fromLocal8Bit(p_.readAllStandardError());
            return {};
        }
        // "Gruppo.\n  Test\n  Caso/0  # GetParam() = 3\n": a group's line, then its tests indented.
        QStringList nomi;
        QString gruppo;
        for (QString riga : QString::fromLocal8Bit(p_.readAllStandardOutput()).split(u'\n')) {
            riga = riga.section(s("  #"), 0, 0);
            if (riga.trimmed().isEmpty())
                continue;
            if (riga.startsWith(s("  ")))
                nomi << gruppo + riga.trimmed();
            else
                gruppo = riga.trimmed();
        }
        return nomi;
    }

private:
    QString nome_;
    QProcess p_;
};

TEST(PartiDelleSuite, OgniTestDelBinarioGiraInUnaParteSola)
{
    QString errore;
    const QList<Registrazione> tutte = registrazioni(errore);
    ASSERT_TRUE(errore.isEmpty()) << errore.toStdString();

    // One run of a binary: its command, its environment but the part's variable, and its name
    // but the part's (which keeps apart binaries not built, whose command CTest leaves empty).
    QMap<QString, QList<Registrazione>> passate;
    for (const Registrazione& r : tutte) {
        QStringList ambiente = r.ambiente;
        ambiente.sort();
        passate[r.comando.join(u'\x1f') + u'\x1e' + ambiente.join(u'\x1f') + u'\x1e' + r.nome.section(s("_parte"), 0, 0)]
            << r;
    }
    int divise = 0;
    QStringList nonCostruiti;
    QList<const QList<Registrazione>*> divisi;
    for (const QList<Registrazione>& passata : std::as_const(passate)) {
        if (std::none_of(passata.cbegin(), passata.cend(), [](const Registrazione& r) { return !r.parte.isEmpty(); }))
            continue;
        ++divise;
        const Registrazione& prima = passata.first();
        if (prima.comando.isEmpty()) {
            // Under CI every binary is built; a developer may have built a few.
            EXPECT_NE(qgetenv("CI"), "true") << prima.nome.toStdString() << ": its binary is not built";
            nonCostruiti << prima.nome;
            continue;
        }
        divisi << &passata;
    }

    // Each binary listed whole, then as each part runs it: a few listings at a time, started ahead
    // of their reading, in the order read.
    struct Lettura {
        const Registrazione* registrazione;
        QString parte;
        std::unique_ptr<Elenco> elenco;
    };
    std::vector<Lettura> letture;
    for (const QList<Registrazione>* passata : std::as_const(divisi)) {
        letture.push_back({&passata->first(), {}, nullptr});
        for (const Registrazione& r : *passata)
            if (!r.disattivata && !r.parte.isEmpty())
                letture.push_back({&r, r.parte, nullptr});
    }
    const size_t insieme = size_t(std::max(2, QThread::idealThreadCount()));
    size_t avviate = 0, lette = 0;
    const auto prossima = [&] {
        for (; avviate < letture.size() && avviate < lette + insieme; ++avviate)
            letture[avviate].elenco = std::make_unique<Elenco>(*letture[avviate].registrazione, letture[avviate].parte);
        Lettura& l = letture[lette++];
        QStringList nomi = l.elenco->nomi(errore);
        l.elenco.reset();
        return nomi;
    };

    for (const QList<Registrazione>* divisa : std::as_const(divisi)) {
        const QList<Registrazione>& passata = *divisa;
        QStringList nomiParti;
        for (const Registrazione& r : passata)
            nomiParti << r.nome;
        SCOPED_TRACE(nomiParti.join(s(", ")).toStdString());
        const Registrazione& prima = passata.first();
        const QStringList binario = prossima();
        ASSERT_TRUE(errore.isEmpty()) << errore.toStdString();
        QMap<QString, QStringList> chiLoEsegue;
        for (const QString& test : binario)
            chiLoEsegue[test];
        for (const Registrazione& r : passata) {
            if (r.disattivata)
                continue;
            const QStringList suoi = r.parte.isEmpty() ? binario : prossima();
            ASSERT_TRUE(errore.isEmpty()) << errore.toStdString();
            for (const QString& test : suoi)
                chiLoEsegue[test] << r.nome;
        }
        QStringList mancanti, doppi;
        for (auto i = chiLoEsegue.cbegin(); i != chiLoEsegue.cend(); ++i) {
            if (i.value().isEmpty())
                mancanti << i.key();
            else if (i.value().size() > 1)
                doppi << i.key() + s(" (") + i.value().join(s(", ")) + u')';
        }
        EXPECT_TRUE(mancanti.isEmpty()) << mancanti.size() << " tests of " << prima.comando.first().toStdString()
                                        << " run in no part:\n  " << mancanti.join(s("\n  ")).toStdString();
        EXPECT_TRUE(doppi.isEmpty()) << doppi.size() << " tests of " << prima.comando.first().toStdString()
                                     << " run in more than one part:\n  " << doppi.join(s("\n  ")).toStdString();
    }
    // A suite of this build is registered in parts: were none found, this check would check nothing.
    EXPECT_GT(divise, 0) << "no registration with " << VariabileParte.toStdString();
    if (!nonCostruiti.isEmpty() && !HasFailure())
        GTEST_SKIP() << "not checked, their binaries not built: " << nonCostruiti.join(s(", ")).toStdString();
}

} // namespace
