/*
 * Copies the transmission data and the supplier block of an invoice into columns of the header
 * table, Tabella::Test. Each of the two public readers walks the children of its block, picks a
 * branch by element name and builds the column name from a prefix and that name, while
 * LetturaBlocchi and DatiAnagraficiXml do the reading and writing. Groups inside a block get a
 * longer prefix, so the column shows where the value stood. No state is kept here between calls;
 * whatever is shared travels in the ContestoCaricamento.
 */
#include "import/TestataCedente.h"

#include "import/DatiAnagraficiXml.h"
#include "import/LetturaBlocchi.h"

namespace TestataCedente {

namespace {

using TabelleFatXml::Tabella;

// Fixes the table to the header, so the readers below need to choose only the column.
void scriviTesto(ContestoCaricamento& ctx, const xml::XmlNode& elemento, const QString& colonna)
{
    LetturaBlocchi::ScriviTesto(ctx, Tabella::Test, elemento, colonna);
}

void scriviDataAlbo(ContestoCaricamento& ctx, const xml::XmlNode& elemento)
{
    // Used for both layouts, nested in DatiAnagrafici or directly under the supplier, so the date
    // lands in one column either way.
    const QString colonna = QStringLiteral("CP_DA_DataIscrizioneAlbo");
    LetturaBlocchi::ScriviData(ctx, Tabella::Test, elemento, colonna, colonna, false);
}

// The children of DatiAnagrafici of the supplier.
void leggiDatiAnagrafici(ContestoCaricamento& ctx, const xml::XmlNode& datiAnagrafici)
{
    // The same prefix goes to the shared readers and to the plain children: CodiceFiscale, for
    // example, has no branch and becomes CP_DA_CodiceFiscale.
    const QString prefisso = QStringLiteral("CP_DA_");
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(datiAnagrafici)) {
        const QString nome = figlio.nodeName();
        if (nome == QLatin1String("IdFiscaleIVA"))
            DatiAnagraficiXml::LeggiIdFiscaleIva(ctx, figlio, prefisso);
        else if (nome == QLatin1String("Anagrafica"))
            DatiAnagraficiXml::LeggiAnagrafica(ctx, figlio, prefisso);
        else if (nome == QLatin1String("DataIscrizioneAlbo"))
            scriviDataAlbo(ctx, figlio);
        else
            scriviTesto(ctx, figlio, prefisso + nome);
    }
}

// IscrizioneREA: every child as text, but CapitaleSociale as an amount.
void leggiIscrizioneRea(ContestoCaricamento& ctx, const xml::XmlNode& rea)
{
    const QString prefisso = QStringLiteral("CP_REA_");
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(rea)) {
        // The column follows from the element's name in both branches, so CapitaleSociale goes to
        // CP_REA_CapitaleSociale; only the way its value is read differs.
        const QString colonna = prefisso + figlio.nodeName();
        if (figlio.nodeName() == QLatin1String("CapitaleSociale"))
            LetturaBlocchi::ScriviValuta(ctx, Tabella::Test, figlio, colonna, colonna);
        else
            scriviTesto(ctx, figlio, colonna);
    }
}

} // namespace

void LeggiDatiTrasmissione(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        const QString nome = figlio.nodeName();
        if (nome == QLatin1String("IdTrasmittente")) {
            // The two children are asked for by name, giving DT_IdTrasmittente_IdPaese and
            // DT_IdTrasmittente_IdCodice. Another child of this group would not be copied, unlike
            // the children of the block itself.
            for (const char* sotto : {"IdPaese", "IdCodice"})
                LetturaBlocchi::LetturaFissa(ctx, Tabella::Test, figlio, QString::fromLatin1(sotto),
                                             QStringLiteral("DT_IdTrasmittente_") + QString::fromLatin1(sotto));
        } else if (nome == QLatin1String("ContattiTrasmittente")) {
            for (const char* sotto : {"Telefono", "Email"})
                LetturaBlocchi::LetturaFissa(ctx, Tabella::Test, figlio, QString::fromLatin1(sotto),
                                             QStringLiteral("DT_ContattiTrasmittente_") + QString::fromLatin1(sotto));
        } else {
            // Direct children without a group of their own keep their name after the prefix, so a
            // new one needs a DT_ column of the same name rather than a branch here.
            scriviTesto(ctx, figlio, QStringLiteral("DT_") + nome);
        }
    }
}

// Both layouts fill the same columns: the simplified one (TD07 to TD09) puts IdFiscaleIVA,
// CodiceFiscale, the names and RegimeFiscale straight under CedentePrestatore.
void LeggiCedentePrestatore(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        const QString nome = figlio.nodeName();
        // The order of the tests matters only in that the catch-all stands last: a name that
        // matches nothing above goes to CP_ plus the name. The lists of names before it put the
        // flat children where the nested layout puts them, so a Denominazione directly under the
        // supplier goes to CP_DA_Anagrafica_Denominazione and a RegimeFiscale to
        // CP_DA_RegimeFiscale.
        if (nome == QLatin1String("DatiAnagrafici"))
            leggiDatiAnagrafici(ctx, figlio);
        else if (nome == QLatin1String("Sede"))
            LetturaBlocchi::CopiaGruppo(ctx, Tabella::Test, figlio, QStringLiteral("CP_Sede_"));
        else if (nome == QLatin1String("StabileOrganizzazione"))
            LetturaBlocchi::CopiaGruppo(ctx, Tabella::Test, figlio, QStringLiteral("CP_SO_"));
        else if (nome == QLatin1String("IscrizioneREA"))
            leggiIscrizioneRea(ctx, figlio);
        else if (nome == QLatin1String("Contatti"))
            LetturaBlocchi::CopiaGruppo(ctx, Tabella::Test, figlio, QStringLiteral("CP_Contatti_"));
        else if (nome == QLatin1String("IdFiscaleIVA"))
            DatiAnagraficiXml::LeggiIdFiscaleIva(ctx, figlio, QStringLiteral("CP_DA_"));
        else if (nome == QLatin1String("Anagrafica"))
            DatiAnagraficiXml::LeggiAnagrafica(ctx, figlio, QStringLiteral("CP_DA_"));
        else if (nome == QLatin1String("DataIscrizioneAlbo"))
            scriviDataAlbo(ctx, figlio);
        else if (LetturaBlocchi::NomeTra(nome, {"AlboProfessionale", "ProvinciaAlbo", "NumeroIscrizioneAlbo", "RegimeFiscale",
                                "CodiceFiscale"}))
            scriviTesto(ctx, figlio, QStringLiteral("CP_DA_") + nome);
        else if (LetturaBlocchi::NomeTra(nome, {"Denominazione", "Nome", "Cognome", "Titolo", "CodEORI"}))
            scriviTesto(ctx, figlio, QStringLiteral("CP_DA_Anagrafica_") + nome);
        else
            scriviTesto(ctx, figlio, QStringLiteral("CP_") + nome);
    }
}

} // namespace TestataCedente
