// The programs the program starts get the signal of a write past the file-size limit back at its
// default, which the program ignores for itself: a shell leaves it there, and an ignored signal
// would pass on to each of them and to every program they start.
#include "common/AiutoContestuale.h"
#include "common/SuonoAvviso.h"
#include "platform/print/CodaStampa.h"
#include "support/AltroProcesso.h"
#include "support/TestKit.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <functional>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

using testkit::s;

// A stand-in for the program `nome` in `cartella`: it writes the signals it found ignored (its
// SigIgn line) beside itself, with the shell's builtins only.
void programmaFinto(const QString& cartella, const QString& nome)
{
    const QString percorso = cartella + u'/' + nome;
    ASSERT_TRUE(testkit::scriviFile(percorso, "#!/bin/sh\n"
                                              "while IFS= read -r riga; do\n"
                                              "  case \"$riga\" in SigIgn:*) echo \"$riga\" > \"$0.segnali\";; esac\n"
                                              "done < /proc/$$/status\n"));
    ASSERT_TRUE(QFile::setPermissions(percorso, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

TEST(ProgrammiAvviati, ISegnaliTornanoAlPredefinito)
{
    ASSERT_TRUE(testkit::SegnaleIgnorato(::getpid(), SIGXFSZ)) << "the tests' process is set up as the programs'";
    testkit::CartellaTemp cartella;
    const QString bin = cartella.file(s("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const char* nome : {"lp", "aplay", "xdg-open"})
        ASSERT_NO_FATAL_FAILURE(programmaFinto(bin, QString::fromLatin1(nome)));
    testkit::Ambiente ambiente;
    ambiente.imposta("PATH", bin);

    const QString documento = cartella.file(s("documento.pdf"));
    const QString suono = cartella.file(s("avviso.wav"));
    const QString guida = cartella.file(s("guida.chm"));
    ASSERT_TRUE(testkit::scriviFile(documento, "%PDF-1.4\n"));
    ASSERT_TRUE(testkit::scriviFile(suono, SuonoAvviso::CreaWavTono(440, 20)));
    ASSERT_TRUE(QDir().mkpath(guida));
    ASSERT_TRUE(testkit::scriviFile(guida + s("/index.html"), "<html/>"));
    AiutoContestuale::ImpostaVisore(nullptr);  // the desktop's browser

    const struct {
        const char* strada;
        const char* programma;
        std::function<void()> avvia;
    } strade[] = {
        {"coda di stampa", "lp",
         [&] {
             stampa::LavoroCoda lavoro;
             lavoro.Coda = s("Ufficio");
             lavoro.File = documento;
             EXPECT_EQ(stampa::CodaStampaLp().Invia(lavoro), QString());
         }},
        {"suono atteso", "aplay", [] { SuonoAvviso::SuonaAvviso(s("440;20")); }},
        {"suono da file, senza attendere", "aplay", [&] { SuonoAvviso::SuonaAvviso(suono); }},
        {"guida", "xdg-open",
         [&] {
             AiutoContestuale::Visore().HtmlHelp(nullptr, guida, AiutoContestuale::HH_DISPLAY_TOC, 0);
             testkit::eseguiEventi();
         }},
    };
    for (const auto& st : strade) {
        SCOPED_TRACE(st.strada);
        const QString segnali = bin + u'/' + QString::fromLatin1(st.programma) + s(".segnali");
        QFile::remove(segnali);
        st.avvia();
        QByteArray riga;
        ASSERT_TRUE(testkit::attendiFinche([&] {
            riga = testkit::leggiFile(segnali);
            return riga.startsWith("SigIgn:") && riga.endsWith('\n');
        })) << "the program was not started";
        bool ok = false;
        const qulonglong ignorati = riga.mid(7).trimmed().toULongLong(&ok, 16);
        ASSERT_TRUE(ok) << riga.constData();
        EXPECT_EQ(ignorati >> (SIGXFSZ - 1) & 1, 0U) << riga.constData();
        EXPECT_EQ(ignorati >> (SIGPIPE - 1) & 1, 0U) << riga.constData();
    }
}

} // namespace
