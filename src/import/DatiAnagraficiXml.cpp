/*
 * Copies identity groups into prefixed columns of the Test table. The two group readers walk a
 * fixed list of names, while LeggiDatiAnagrafici follows the children actually present: it hands
 * the two known groups to those readers and writes the rest as text, so a missing plain child
 * causes no write here.
 */
#include "import/DatiAnagraficiXml.h"

#include "import/LetturaBlocchi.h"

namespace DatiAnagraficiXml {

using TabelleFatXml::Tabella;

void LeggiIdFiscaleIva(ContestoCaricamento& ctx, const xml::XmlNode& idFiscale, const QString& prefisso)
{
    for (const char* sotto : {"IdPaese", "IdCodice"}) {
        const QString nome = QString::fromLatin1(sotto);
        // The column name joins three parts: with prefisso "X_", IdPaese goes to
        // "X_IdFiscaleIVA_IdPaese".
        LetturaBlocchi::LetturaFissa(ctx, Tabella::Test, idFiscale, nome, prefisso + QStringLiteral("IdFiscaleIVA_") + nome);
    }
}

void LeggiAnagrafica(ContestoCaricamento& ctx, const xml::XmlNode& anagrafica, const QString& prefisso)
{
    for (const char* sotto : {"Denominazione", "Nome", "Cognome", "Titolo", "CodEORI"}) {
        const QString nome = QString::fromLatin1(sotto);
        LetturaBlocchi::LetturaFissa(ctx, Tabella::Test, anagrafica, nome, prefisso + QStringLiteral("Anagrafica_") + nome);
    }
}

void LeggiDatiAnagrafici(ContestoCaricamento& ctx, const xml::XmlNode& datiAnagrafici, const QString& prefisso)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(datiAnagrafici)) {
        const QString nome = figlio.nodeName();
        // The comparison is case-sensitive; any other spelling falls through to the plain text
        // write.
        if (nome == QLatin1String("IdFiscaleIVA"))
            LeggiIdFiscaleIva(ctx, figlio, prefisso);
        else if (nome == QLatin1String("Anagrafica"))
            LeggiAnagrafica(ctx, figlio, prefisso);
        else
            LetturaBlocchi::ScriviTesto(ctx, Tabella::Test, figlio, prefisso + nome);
    }
}

} // namespace DatiAnagraficiXml
