/*
 * Backs the write door: without the lock it refuses nothing, with it BloccoFattura decides; it
 * also marks the caption, once.
 */
#include "editors/EditoreFattura.h"

#include "common/BloccoFattura.h"

motori::RifiutoScrittura EditoreFattura::controlloScrittura() const
{
    if (!bloccata_)
        return {};
    return BloccoFattura::RifiutoScrittura(std::int16_t(osXmlAnno.toInt()), osXmlNumRif.toInt(), true);
}

void EditoreFattura::segnaSolaLettura()
{
    if (!Caption().endsWith(QStringLiteral(" (sola lettura)")))
        setCaption(Caption() + QStringLiteral(" (sola lettura)"));
}
