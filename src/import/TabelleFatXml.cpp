/*
 * Holds the fixed knowledge of the five tables and works out from the live schema which columns a
 * document may fill. The reserved lists build on the keys, and ColonneDocumento subtracts them
 * from the fields the database reports, so a column new to a table counts as a document column
 * unless it is added to the reserved list here. Nothing is cached: each call builds its list
 * again. SelezioneVuota supplies a query for adding rows and relies on the first two key columns,
 * which all five tables share.
 */
#include "import/TabelleFatXml.h"

#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/TableDef.h"

#include <QSet>

namespace TabelleFatXml {

QString Nome(Tabella tabella)
{
    switch (tabella) {
    case Tabella::Test: return QStringLiteral("FatXmlTest");
    case Tabella::Dett: return QStringLiteral("FatXmlDett");
    case Tabella::Iva: return QStringLiteral("FatXmlIva");
    case Tabella::Pag: return QStringLiteral("FatXmlPag");
    case Tabella::DatiGen: return QStringLiteral("FatXmlDatiGen");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a table is added without its name.
    return {};
}

QStringList ColonneChiave(Tabella tabella)
{
    switch (tabella) {
    case Tabella::Test:
        return {QStringLiteral("XmlAnno"), QStringLiteral("XmlNumRif")};
    case Tabella::Dett:
    case Tabella::Iva:
        return {QStringLiteral("XmlAnno"), QStringLiteral("XmlNumRif"), QStringLiteral("XmlRigDet")};
    case Tabella::Pag:
        return {QStringLiteral("XmlAnno"), QStringLiteral("XmlNumRif"), QStringLiteral("XmlRigDet"),
                QStringLiteral("NumCond")};
    case Tabella::DatiGen:
        return {QStringLiteral("XmlAnno"), QStringLiteral("XmlNumRif"), QStringLiteral("XMLIdent"),
                QStringLiteral("XmlRigDet"), QStringLiteral("XmlNumEle")};
    }
    return {};
}

QStringList ColonneRiservate(Tabella tabella)
{
    // The key columns come first, so they are reserved without being listed again below: for Iva,
    // three key columns and then three more, six in all.
    QStringList colonne = ColonneChiave(tabella);
    switch (tabella) {
    case Tabella::Test:
        colonne << QStringLiteral("NomeFile") << QStringLiteral("FEIDHub") << QStringLiteral("DataRicSdi")
                << QStringLiteral("identificativoSdi") << QStringLiteral("Stampato")
                << QStringLiteral("Contabilizzato") << QStringLiteral("PreDoc") << QStringLiteral("Pagamento")
                << QStringLiteral("Ufficio") << QStringLiteral("Ivata") << QStringLiteral("GruppoCassaPrev")
                << QStringLiteral("MastroCassaPrev") << QStringLiteral("ContoCassaPrev")
                << QStringLiteral("GruppoFor") << QStringLiteral("MastroFor") << QStringLiteral("ContoFor")
                << QStringLiteral("Causale") << QStringLiteral("PreProt") << QStringLiteral("Moneta")
                << QStringLiteral("Banca") << ColonnaIdCaricamento;
        break;
    case Tabella::Dett:
        // Written by the line reader from what it works out, or by the line editor.
        colonne << QStringLiteral("QuantitaStr") << QStringLiteral("PrezzoUnitarioStr")
                << QStringLiteral("PrezzoTotaleStr") << QStringLiteral("SM_Tipo")
                << QStringLiteral("SM_Percentuale") << QStringLiteral("SM_Importo")
                << QStringLiteral("SM_ImportoStr") << QStringLiteral("Articolo")
                << QStringLiteral("GruppoCPartita") << QStringLiteral("MastroCPartita")
                << QStringLiteral("ContoCPartita") << QStringLiteral("Omaggio") << QStringLiteral("TipoRiga")
                << QStringLiteral("KitPadreFiglio") << QStringLiteral("KitRifRiga")
                << QStringLiteral("SpesaTrasporto") << QStringLiteral("SpesaBollo")
                << QStringLiteral("SpesaIncasso") << QStringLiteral("NumIvaDoppia") << QStringLiteral("Iva");
        break;
    case Tabella::Iva:
        colonne << QStringLiteral("Iva") << QStringLiteral("AFEIvaEse") << QStringLiteral("NumIvaDoppia");
        break;
    case Tabella::Pag:
        colonne << QStringLiteral("AFETipPag") << QStringLiteral("PagTipo") << QStringLiteral("Banca");
        break;
    case Tabella::DatiGen:
        colonne << QStringLiteral("Iva");
        break;
    }
    return colonne;
}

QStringList ColonneDocumento(Tabella tabella, db::ConnessioneDb& connessione, const QString& idDb)
{
    // Both sides of the comparison are in lower case, so a field the database spells XMLANNO still
    // matches the reserved XmlAnno and is left out.
    QSet<QString> riservate;
    for (const QString& c : ColonneRiservate(tabella))
        riservate.insert(c.toLower());
    QStringList colonne;
    const db::TableDef definizione = connessione.DatabaseDao(idDb).TableDefs(Nome(tabella));
    for (const db::Field& campo : definizione.Fields()) {
        // The lower-case form is also what is returned, so a caller that compares with exact case
        // must bring lower-case element names.
        const QString nome = campo.Name().toLower();
        if (!riservate.contains(nome))
            colonne << nome;
    }
    return colonne;
}

QString SelezioneVuota(Tabella tabella)
{
    // Year -9999 fits a signed 16-bit key column and no invoice date yields it, so the selection
    // has the table's columns but no rows.
    return QStringLiteral("Select * from ") + Nome(tabella) + QStringLiteral(" Where XmlAnno = -9999")
        + QStringLiteral(" And XmlNumRif = -9999");
}

} // namespace TabelleFatXml
