/*
 * Records submitted jobs in memory; a preset error is answered before anything is recorded.
 */
#include "support/CodaStampaFinta.h"

#include "platform/vb/FileInLettura.h"

namespace testkit {

QString CodaStampaFinta::Invia(const stampa::LavoroCoda& l)
{
    if (!Errore.isEmpty())
        return Errore;
    Inviati << l;
    const vb::FileInLettura file = vb::FileInLettura::Leggi(l.File, 64LL * 1024 * 1024);
    // An unread file still adds an empty entry, keeping both lists' indexes aligned.
    Contenuti << (file.esito() == vb::FileInLettura::Esito::Letto ? file.dati() : QByteArray());
    return {};
}

} // namespace testkit
