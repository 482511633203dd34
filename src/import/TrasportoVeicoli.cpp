/*
 * Copies the transport and vehicle blocks of an invoice into header columns. Each reader takes the
 * block's children one at a time and chooses by element name whether the value is read as an
 * amount, a date, a group or text. Column names are a prefix plus the element's name, and a name
 * without a branch is written as text. The carrier's data go through the same DatiAnagraficiXml
 * readers as the other parties' data.
 */
#include "import/TrasportoVeicoli.h"

#include "import/DatiAnagraficiXml.h"
#include "import/LetturaBlocchi.h"

namespace TrasportoVeicoli {

namespace {

using TabelleFatXml::Tabella;

void leggiVettore(ContestoCaricamento& ctx, const xml::XmlNode& vettore)
{
    // The carrier's tax id and names share this prefix with its plain children, so
    // NumeroLicenzaGuida becomes DGD_DT_DAV_NumeroLicenzaGuida.
    const QString prefisso = QStringLiteral("DGD_DT_DAV_");
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(vettore)) {
        const QString nome = figlio.nodeName();
        if (nome == QLatin1String("IdFiscaleIVA"))
            DatiAnagraficiXml::LeggiIdFiscaleIva(ctx, figlio, prefisso);
        else if (nome == QLatin1String("Anagrafica"))
            DatiAnagraficiXml::LeggiAnagrafica(ctx, figlio, prefisso);
        else
            LetturaBlocchi::ScriviTesto(ctx, Tabella::Test, figlio, prefisso + nome);
    }
}

} // namespace

// A date-time (DataOraRitiro, DataOraConsegna) keeps its date only.
void LeggiDatiTrasporto(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        const QString nome = figlio.nodeName();
        // Built before the tests because three of the five branches use it; the carrier and
        // IndirizzoResa replace it with prefixes of their own.
        const QString colonna = QStringLiteral("DGD_DT_") + nome;
        if (nome == QLatin1String("DatiAnagraficiVettore"))
            leggiVettore(ctx, figlio);
        else if (LetturaBlocchi::NomeTra(nome, {"NumeroColli", "PesoLordo", "PesoNetto"}))
            LetturaBlocchi::ScriviValuta(ctx, Tabella::Test, figlio, colonna, colonna);
        else if (LetturaBlocchi::NomeTra(nome, {"DataOraRitiro", "DataInizioTrasporto", "DataOraConsegna"}))
            LetturaBlocchi::ScriviData(ctx, Tabella::Test, figlio, colonna, colonna, false);
        else if (nome == QLatin1String("IndirizzoResa"))
            LetturaBlocchi::CopiaGruppo(ctx, Tabella::Test, figlio, QStringLiteral("DGD_DT_IR_"));
        else
            LetturaBlocchi::ScriviTesto(ctx, Tabella::Test, figlio, colonna);
    }
}

void LeggiDatiVeicoli(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        // The Data child becomes DV_Data and is read as a date; the other children are stored as
        // text.
        const QString colonna = QStringLiteral("DV_") + figlio.nodeName();
        if (figlio.nodeName() == QLatin1String("Data"))
            LetturaBlocchi::ScriviData(ctx, Tabella::Test, figlio, colonna, colonna, false);
        else
            LetturaBlocchi::ScriviTesto(ctx, Tabella::Test, figlio, colonna);
    }
}

} // namespace TrasportoVeicoli
