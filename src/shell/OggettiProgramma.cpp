/*
 * Holds the objects that live for a whole run and takes them down in order at its end. Each sits
 * in a function-local static reached through a small accessor, so it starts empty and is filled by
 * the Crea functions or on first use. RilasciaOggetti() closes databases, then disconnects the
 * menu, then lets the link go; Azzera() instead deletes the objects at once.
 */
#include "shell/OggettiProgramma.h"

#include "common/ConnessioneDitta.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/help/AiutoDecod.h"
#include "platform/help/OggettoAusiliario.h"
#include "platform/menu/MenuClient.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/StatoAvvio.h"
#include "shell/scMenuComandiClie.h"
#include "shell/scZubUtilPrg.h"

namespace OggettiProgramma {

namespace {

// A QPointer does not own the link and turns null by itself if the link is deleted elsewhere.
QPointer<scMenuComandiClie>& collegamento()
{
    static QPointer<scMenuComandiClie> c;
    return c;
}

std::unique_ptr<menu::MenuClient>& clientProprio()
{
    static std::unique_ptr<menu::MenuClient> c;
    return c;
}

std::unique_ptr<help::OggettoAusiliario>& ausiliario()
{
    static std::unique_ptr<help::OggettoAusiliario> a;
    return a;
}

std::unique_ptr<scZubUtilPrg>& zubUtilPrg()
{
    static std::unique_ptr<scZubUtilPrg> z;
    return z;
}

// An id can be text that reports a failure: "err: x" and a blank id both count as not open, so no
// close is tried on them.
bool idAperto(const QString& id)
{
    return !id.trimmed().isEmpty() && !id.startsWith(QLatin1String("Err:"), Qt::CaseInsensitive);
}

} // namespace

scMenuComandiClie* MenuComandiClie() { return collegamento(); }

scMenuComandiClie& CreaCollegamento(menu::MenuClient* client, bool proprio)
{
    // Only an owned client enters the holder, which deletes the client it held before; a caller's
    // client is never deleted here.
    if (proprio)
        clientProprio().reset(client);
    auto* l = new scMenuComandiClie(client);
    collegamento() = l;
    ggMenuClient = l->ogMenuClient();
    return *l;
}

help::OggettoAusiliario& OggettoAusiliario()
{
    if (!ausiliario())
        ausiliario() = std::make_unique<help::OggettoAusiliario>();
    return *ausiliario();
}

scZubUtilPrg& CreaZubUtilPrg()
{
    if (!zubUtilPrg())
        zubUtilPrg() = std::make_unique<scZubUtilPrg>();
    return *zubUtilPrg();
}

scZubUtilPrg* ZubUtilPrg() { return zubUtilPrg().get(); }

help::AiutoDecod* ZubAiuto() { return zubUtilPrg() ? &zubUtilPrg()->ogZubAiuto() : nullptr; }

help::FormAiuto* FormAiuto() { return ZubAiuto() ? ZubAiuto()->FormAiuto() : nullptr; }

void RilasciaOggetti()
{
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    try {
        db::ConnessioneDb& c = ConnessioneDitta::ggConnessioneDb();
        // The id is read before the handle is replaced, since the empty handle no longer carries
        // it.
        const QString idDao = imp.ggDbAzienda.Id();
        imp.ggDbAzienda = db::Database();
        // When the DAO handle and the company connection share one id, this close is skipped and
        // the next one does it, so the database is closed once.
        if (idAperto(idDao) && idDao != ConnessioneDitta::IdDb())
            c.ChiudiDatabase(idDao);
        if (idAperto(ConnessioneDitta::IdDb()))
            c.ChiudiDatabase(ConnessioneDitta::IdDb());
        if (idAperto(StatoAvvio::Programma().gsIdDbMenu))
            c.ChiudiDatabase(StatoAvvio::Programma().gsIdDbMenu);
        // This comes last because the closes above go through the connection it replaces.
        ConnessioneDitta::SostituisciConnessione(nullptr);
    } catch (const vb::ErroreVb&) {  // any number: what cannot be closed goes with the process
    }
    if (ggMenuClient)
        ggMenuClient->Disconnetti();  // never raises
    // The link may be delivering the command that closes the program: it goes once that ends.
    if (scMenuComandiClie* l = collegamento()) {
        // Cleared before deleteLater(), so MenuComandiClie() already answers nullptr while the
        // object waits for the event loop.
        collegamento() = nullptr;
        l->deleteLater();
    }
}

void RilasciaSeRichiesto(std::int16_t flag)
{
    if (flag == 0)
        return;
    try {
        RilasciaOggetti();
    } catch (const vb::ErroreVb&) {  // any number: the release ignores its errors
    }
}

vb::Variant TerminaConnessioni(std::int16_t flag)
{
    RilasciaSeRichiesto(flag);
    return vb::Variant();
}

void Azzera()
{
    zubUtilPrg().reset();
    ausiliario().reset();
    // The link goes before the client it was made over, so it never outlives an owned client.
    delete collegamento().data();
    collegamento() = nullptr;
    // The global is cleared only when it points to the client about to be deleted; one owned by
    // the caller stays in place.
    if (clientProprio() && ggMenuClient == clientProprio().get())
        ggMenuClient = nullptr;
    clientProprio().reset();
}

} // namespace OggettiProgramma
