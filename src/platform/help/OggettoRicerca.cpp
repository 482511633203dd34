/*
 * Gives the lookup options their starting values and keeps the chosen row under lower-case column
 * names, so that recording and reading it agree whatever case the caller uses.
 */
#include "platform/help/OggettoRicerca.h"

namespace help {

OggettoRicerca::OggettoRicerca()
{
    setOvLeggiPar(QStringLiteral("RetZeroRec"), std::int16_t(0));
    setOvLeggiPar(QStringLiteral("MostraImg"), false);
    setOvLeggiPar(QStringLiteral("RetField"), QString());
    setOvLeggiPar(QStringLiteral("Text"), QString());
    parsel_.setOvLeggiPar(QStringLiteral("ForzaPassThrough"), false);
    for (const char* margine : {"MargSopra", "MargSotto", "MargSin", "MargDestra"})
        parsel_.setOvLeggiPar(QString::fromLatin1(margine), std::int16_t(0));
}

vb::Variant OggettoRicerca::RetVal(const QString& colonna) const
{
    return rigaScelta_.value(colonna.toLower());
}

void OggettoRicerca::ImpostaRigaScelta(const QHash<QString, vb::Variant>& riga)
{
    // Cleared first, so that an empty row forgets the last choice and no column of an earlier
    // table lingers.
    rigaScelta_.clear();
    for (auto it = riga.cbegin(); it != riga.cend(); ++it)
        rigaScelta_.insert(it.key().toLower(), it.value());
}

} // namespace help
