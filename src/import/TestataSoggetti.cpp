#include "import/TestataSoggetti.h"

#include "import/DatiAnagraficiXml.h"
#include "import/LetturaBlocchi.h"

namespace TestataSoggetti {

namespace {

using TabelleFatXml::Tabella;

void scriviTesto(ContestoCaricamento& ctx, const xml::XmlNode& elemento, const QString& colonna)
{
    LetturaBlocchi::ScriviTesto(ctx, Tabella::Test, elemento, colonna);
}

// IdentificativiFiscali of the simplified layout: IdFiscaleIVA and CodiceFiscale.
void leggiIdentificativiFiscali(ContestoCaricamento& ctx, const xml::XmlNode& gruppo)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(gruppo)) {
        if (figlio.nodeName() == QLatin1String("IdFiscaleIVA"))
            DatiAnagraficiXml::LeggiIdFiscaleIva(ctx, figlio, QStringLiteral("CC_DA_"));
        else
            scriviTesto(ctx, figlio, QStringLiteral("CC_DA_") + figlio.nodeName());
    }
}

// The customer's fiscal representative: IdFiscaleIVA, then its names as text.
void leggiRappresentanteCliente(ContestoCaricamento& ctx, const xml::XmlNode& gruppo)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(gruppo)) {
        if (figlio.nodeName() == QLatin1String("IdFiscaleIVA"))
            DatiAnagraficiXml::LeggiIdFiscaleIva(ctx, figlio, QStringLiteral("CC_RF_"));
        else
            scriviTesto(ctx, figlio, QStringLiteral("CC_RF_") + figlio.nodeName());
    }
}

// The groups that stand either under CessionarioCommittente or under AltriDatiIdentificativi.
// False when `figlio` is none of them.
bool leggiGruppoSede(ContestoCaricamento& ctx, const xml::XmlNode& figlio)
{
    const QString nome = figlio.nodeName();
    if (nome == QLatin1String("Sede"))
        LetturaBlocchi::CopiaGruppo(ctx, Tabella::Test, figlio, QStringLiteral("CC_Sede_"));
    else if (nome == QLatin1String("StabileOrganizzazione"))
        LetturaBlocchi::CopiaGruppo(ctx, Tabella::Test, figlio, QStringLiteral("CC_SO_"));
    else if (nome == QLatin1String("RappresentanteFiscale"))
        leggiRappresentanteCliente(ctx, figlio);
    else
        return false;
    return true;
}

// AltriDatiIdentificativi of the simplified layout. The customer's names are its own children
// only: a Denominazione of its RappresentanteFiscale must not pass for the customer's. Each
// name column is written, with an empty text when the customer lacks that name.
void leggiAltriDatiIdentificativi(ContestoCaricamento& ctx, const xml::XmlNode& gruppo)
{
    const QVector<xml::XmlNode> figli = LetturaBlocchi::FigliElemento(gruppo);
    for (const char* sotto : {"Denominazione", "Nome", "Cognome"}) {
        const QString nome = QString::fromLatin1(sotto);
        QString valore;
        for (const xml::XmlNode& figlio : figli) {
            if (figlio.nodeName() == nome) {
                valore = figlio.text();
                break;
            }
        }
        LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::Test, QStringLiteral("CC_DA_Anagrafica_") + nome, valore,
                                               nome);
    }
    for (const xml::XmlNode& figlio : figli)
        leggiGruppoSede(ctx, figlio);
}

// TerzoIntermediarioOSoggettoEmittente and RappresentanteFiscale: only DatiAnagrafici counts.
void leggiSoggettoConDatiAnagrafici(ContestoCaricamento& ctx, const xml::XmlNode& blocco, const QString& prefisso)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        if (figlio.nodeName() == QLatin1String("DatiAnagrafici"))
            DatiAnagraficiXml::LeggiDatiAnagrafici(ctx, figlio, prefisso);
    }
}

} // namespace

// Both layouts fill the same CC_DA_ and CC_Sede_ columns: the simplified one (TD07 to TD09)
// holds IdentificativiFiscali and AltriDatiIdentificativi.
void LeggiCessionarioCommittente(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        const QString nome = figlio.nodeName();
        if (nome == QLatin1String("IdentificativiFiscali"))
            leggiIdentificativiFiscali(ctx, figlio);
        else if (nome == QLatin1String("DatiAnagrafici"))
            DatiAnagraficiXml::LeggiDatiAnagrafici(ctx, figlio, QStringLiteral("CC_DA_"));
        else if (nome == QLatin1String("AltriDatiIdentificativi"))
            leggiAltriDatiIdentificativi(ctx, figlio);
        else if (leggiGruppoSede(ctx, figlio))
            continue;
        else if (nome == QLatin1String("IdFiscaleIVA"))
            DatiAnagraficiXml::LeggiIdFiscaleIva(ctx, figlio, QStringLiteral("CC_DA_"));
        else if (nome == QLatin1String("Anagrafica"))
            DatiAnagraficiXml::LeggiAnagrafica(ctx, figlio, QStringLiteral("CC_DA_"));
        else if (nome == QLatin1String("CodiceFiscale"))
            scriviTesto(ctx, figlio, QStringLiteral("CC_DA_CodiceFiscale"));
        else if (nome == QLatin1String("Denominazione") || nome == QLatin1String("Nome")
                 || nome == QLatin1String("Cognome") || nome == QLatin1String("Titolo")
                 || nome == QLatin1String("CodEORI"))
            scriviTesto(ctx, figlio, QStringLiteral("CC_DA_Anagrafica_") + nome);
        else
            scriviTesto(ctx, figlio, QStringLiteral("CC_") + nome);
    }
}

void LeggiTerzoIntermediario(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    leggiSoggettoConDatiAnagrafici(ctx, blocco, QStringLiteral("TISE_DA_"));
}

// The code of who issued the document (CC, TZ); an empty element writes an empty text.
void LeggiSoggettoEmittente(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    LetturaBlocchi::ScriviTesto(ctx, Tabella::Test, blocco, QStringLiteral("SoggettoEmittente"));
}

void LeggiRappresentanteFiscale(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    leggiSoggettoConDatiAnagrafici(ctx, blocco, QStringLiteral("RF_DA_"));
}

} // namespace TestataSoggetti
