// A lost database connection is told once per user action and database: what each telling of
// one action shows, through the runtime's one rule (forms::DiciUnaVoltaPerAzione).
#include "platform/db/public/ErroriDb.h"
#include "support/TestKit.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/vb/ErroreVb.h"

#include <QEventLoop>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using testkit::s;

// A lost connection of database `database` ("" none), raised by `sorgente`.
vb::ErroreVb persa(const char* database, const char* sorgente = "AccessoDati")
{
    return vb::ErroreVb(db::errore::ConnessioneOdbc, db::errore::DescrizioneConnessionePersa(), s(sorgente), s(database));
}

enum class Esito { Detto, NonMostrato, Sollevato };

// What the tellings of a case showed: each database (or source) told, in order.
struct Registro {
    QStringList detti;

    void dici(const vb::ErroreVb& e, Esito esito = Esito::Detto)
    {
        const QString chi = e.database().isEmpty() ? e.sorgente() : e.database();
        try {
            forms::DiciUnaVoltaPerAzione(e, [&] {
                if (esito == Esito::Sollevato)
                    throw std::runtime_error("la finestra del messaggio non si apre");
                if (esito == Esito::Detto)
                    detti << chi;
                return esito == Esito::Detto;
            });
        } catch (const std::runtime_error&) {
            // the telling failed: the case goes on as its caller would
        }
    }
};

// A handler of the user's action, as the runtime delivers an event.
void gestore(const std::function<void()>& f) { forms::Intercetta(f); }

// A wait inside the running handler (a message, a Hub call): a nested event loop, in which the
// user's `mentre` happens as a handler of its own.
void attesa(const std::function<void()>& mentre)
{
    QEventLoop ciclo;
    forms::Posticipa([&] {
        mentre();
        ciclo.quit();
    });
    ciclo.exec();
}

struct Caso {
    const char* nome;
    std::function<void(Registro&)> azioni;
    QStringList attesi;
};

const Caso casi[] = {
    {"the same database twice in one action",
     [](Registro& r) { gestore([&] { r.dici(persa("ditta@db:5432")); r.dici(persa("ditta@db:5432", "Recordset")); }); },
     {s("ditta@db:5432")}},
    {"a second database in the same action",
     [](Registro& r) {
         gestore([&] {
             r.dici(persa("ditta@db:5432"));
             r.dici(persa("comune@db:5432"));
             r.dici(persa("comune@db:5432"));
         });
     },
     {s("ditta@db:5432"), s("comune@db:5432")}},
    {"a code called by the handler itself is the same action",
     [](Registro& r) { gestore([&] { r.dici(persa("ditta@db:5432")); gestore([&] { r.dici(persa("ditta@db:5432")); }); }); },
     {s("ditta@db:5432")}},
    {"a handler inside the action's wait is an action of its own; the first one remembers its own",
     [](Registro& r) {
         gestore([&] {
             r.dici(persa("ditta@db:5432"));
             attesa([&] { r.dici(persa("ditta@db:5432")); r.dici(persa("ditta@db:5432")); });
             r.dici(persa("ditta@db:5432"));
         });
     },
     {s("ditta@db:5432"), s("ditta@db:5432")}},
    {"a handler inside DoEvents is an action of its own",
     [](Registro& r) {
         gestore([&] {
             r.dici(persa("ditta@db:5432"));
             forms::Posticipa([&] { r.dici(persa("ditta@db:5432")); });
             forms::DoEvents();
         });
     },
     {s("ditta@db:5432"), s("ditta@db:5432")}},
    {"a telling that showed nothing is told the next time",
     [](Registro& r) { gestore([&] { r.dici(persa("ditta@db:5432"), Esito::NonMostrato); r.dici(persa("ditta@db:5432")); }); },
     {s("ditta@db:5432")}},
    {"a telling that raised is told the next time",
     [](Registro& r) { gestore([&] { r.dici(persa("ditta@db:5432"), Esito::Sollevato); r.dici(persa("ditta@db:5432")); }); },
     {s("ditta@db:5432")}},
    {"a new action tells again",
     [](Registro& r) {
         gestore([&] { r.dici(persa("ditta@db:5432")); });
         gestore([&] { r.dici(persa("ditta@db:5432")); });
     },
     {s("ditta@db:5432"), s("ditta@db:5432")}},
    {"without a database, by the source that raised it",
     [](Registro& r) {
         gestore([&] {
             r.dici(persa("", "ConnessioneDb"));
             r.dici(persa("", "ConnessioneDb"));
             r.dici(persa("", "ComLock"));
         });
     },
     {s("ConnessioneDb"), s("ComLock")}},
    {"outside any handler, every time",
     [](Registro& r) { r.dici(persa("ditta@db:5432")); r.dici(persa("ditta@db:5432")); },
     {s("ditta@db:5432"), s("ditta@db:5432")}},
    {"any other error, every time",
     [](Registro& r) {
         gestore([&] {
             r.dici(vb::ErroreVb(db::errore::Bloccato, s("Bloccato"), s("AccessoDati"), s("ditta@db:5432")));
             r.dici(vb::ErroreVb(db::errore::Bloccato, s("Bloccato"), s("AccessoDati"), s("ditta@db:5432")));
         });
     },
     {s("ditta@db:5432"), s("ditta@db:5432")}},
};

TEST(DettoUnaVolta, UnaConnessionePersaSiDiceUnaVoltaPerAzioneEDatabase)
{
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Registro r;
        c.azioni(r);
        EXPECT_EQ(r.detti.join(u' ').toStdString(), c.attesi.join(u' ').toStdString());
    }
}

} // namespace
