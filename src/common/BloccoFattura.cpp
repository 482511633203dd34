#include "common/BloccoFattura.h"

#include "common/ComLock.h"

#include <QHash>
#include <QPair>

namespace BloccoFattura {

namespace {

struct Presa {
    QString handle;
    int conteggio = 0;
};

QHash<QPair<std::int16_t, std::int32_t>, Presa>& prese()
{
    static QHash<QPair<std::int16_t, std::int32_t>, Presa> p;
    return p;
}

} // namespace

Esito Prendi(std::int16_t anno, std::int32_t numero, QString& utente)
{
    utente.clear();
    auto& p = prese();
    const auto chiave = qMakePair(anno, numero);
    if (auto it = p.find(chiave); it != p.end()) {
        ++it->conteggio;
        return Esito::Preso;
    }
    QString handle;
    std::int16_t modo = ComLock::ModoPrendi;
    QString gestione, varie, statoDetentore;
    const std::int16_t esito = ComLock::BloccaRecord(QStringLiteral("0"), Tipo, anno, numero, modo, 0, handle, QString(),
                                                     utente, gestione, varie, 0, QString(), 0, 0, 0, statoDetentore);
    switch (esito) {
    case ComLock::BloccoPreso:
        p.insert(chiave, Presa{handle, 1});
        return Esito::Preso;
    case ComLock::BloccoOccupato:
    case ComLock::BloccoStessoUtente:
        ComLock::SbloccaRecord(&handle, -1);  // closes the recordset; the holder's row stays
        return Esito::Occupato;
    case ComLock::BloccoConteso:
        ComLock::SbloccaRecord(&handle, -1);
        return Esito::Conteso;
    default:
        ComLock::SbloccaRecord(&handle, -1);
        utente = ComLock::DescrizioneUltimoErrore();
        return Esito::Errore;
    }
}

void Rilascia(std::int16_t anno, std::int32_t numero)
{
    auto& p = prese();
    auto it = p.find(qMakePair(anno, numero));
    if (it == p.end() || --it->conteggio > 0)
        return;
    QString handle = it->handle;
    p.erase(it);
    ComLock::SbloccaRecord(&handle, -1);
}

bool Tenuto(std::int16_t anno, std::int32_t numero) { return prese().contains(qMakePair(anno, numero)); }

QString Guardia::Messaggio() const
{
    QString testo = QStringLiteral("La fattura ") + QString::number(numero_) + u'/' + QString::number(anno_)
        + QStringLiteral(" è in uso");
    if (esito_ == Esito::Occupato)
        testo += QStringLiteral(" da ") + utente_;
    return testo;
}

} // namespace BloccoFattura
