/*
 * Holds the list of row columns the posting may read and the two readers that enforce it. Both
 * pass the table and column names through one lookup in that list: a declared pair goes on to
 * AccessoDati, any other raises error 5 before the recordset is read. Code that needs another
 * column has to declare it first.
 */
#include "posting/RigheLette.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/vb/ErroreVb.h"

namespace ContFatPas {

const QList<ColonnaRigaContabilizzata>& ColonneRigheLette()
{
    using U = UsoColonna;
    // The columns of one table, in its name.
    const auto di = [](const char* tabella) {
        // The inner lambda keeps only the pointer to the table name, which holds because di is
        // called with string literals.
        return [tabella](const char* c, U u) {
            return ColonnaRigaContabilizzata{QString::fromLatin1(tabella), QString::fromLatin1(c), u};
        };
    };
    const auto dett = di("FatXmlDett");
    const auto iva = di("FatXmlIva");
    const auto pag = di("FatXmlPag");
    const auto gen = di("FatXmlDatiGen");
    // Built on the first call and shared afterwards, so the returned reference stays valid. Iva
    // and Imposta occur under more than one table, so an entry is identified by table and column
    // together.
    static const QList<ColonnaRigaContabilizzata> colonne{
        // The line rows of the registration (grouped by VAT code and account).
        dett("NumeroLinea", U::Verifica),
        dett("TipoRiga", U::Registrazione),
        dett("PrezzoTotale", U::Registrazione),
        dett("Iva", U::Registrazione),
        dett("GruppoCPartita", U::Registrazione),
        dett("MastroCPartita", U::Registrazione),
        dett("ContoCPartita", U::Registrazione),
        dett("AliquotaIVA", U::Registrazione),
        dett("Imposta", U::Registrazione),
        dett("NumIvaDoppia", U::Registrazione),
        dett("SM_Importo", U::Registrazione),
        dett("Omaggio", U::Registrazione),
        // The registration's VAT is brought to the summary's, rate by rate.
        iva("AliquotaIVA", U::Registrazione),
        iva("Imposta", U::Registrazione),
        // The due dates, and the payment registrations made with the posting.
        pag("XmlRigDet", U::Verifica),
        pag("NumCond", U::Verifica),
        pag("ImportoPagamento", U::Scadenze),
        pag("DataScadenzaPagamento", U::Scadenze),
        pag("ModalitaPagamento", U::Registrazione),
        pag("PagTipo", U::SoloScadenze),
        pag("IBAN", U::SoloScadenze),
        pag("ABI", U::SoloScadenze),
        pag("CAB", U::SoloScadenze),
        // Cassa previdenziale, withholdings, the document corrected.
        gen("XMLIdent", U::Verifica),
        gen("XmlNumEle", U::Verifica),
        gen("ADG_TipoDato", U::Registrazione),
        gen("Iva", U::Registrazione),
        gen("DGD_DCP_ImportoContributoCassa", U::Registrazione),
        gen("DGD_DCP_TipoCassa", U::Registrazione),
        gen("DGD_DR_TipoRitenuta", U::Registrazione),
        gen("DGD_DR_ImportoRitenuta", U::Registrazione),
        gen("ADG_RiferimentoNumero", U::Registrazione),
        gen("ADG_RiferimentoTesto", U::Registrazione),
        gen("DGD_DFC_IdDocumento", U::Registrazione),
        gen("DGD_DFC_Data", U::Registrazione),
    };
    return colonne;
}

namespace {

// Answers the caller's own string in its own spelling, so the result must be used while that
// argument is alive, as both readers do within one expression. SollevaErrore has to leave by
// raising, since nothing is returned after it.
const QString& dichiarata(const QString& tabella, const QString& colonna)
{
    for (const ColonnaRigaContabilizzata& c : ColonneRigheLette())
        if (c.tabella.compare(tabella, Qt::CaseInsensitive) == 0 && c.colonna.compare(colonna, Qt::CaseInsensitive) == 0)
            return colonna;
    vb::SollevaErrore(5, QStringLiteral("LeggiRiga"), QStringLiteral("Colonna non dichiarata: ") + tabella + u'.' + colonna);
}

} // namespace

// The table name serves only the check: the recordset is read by column name alone, so a joined
// query must expose the right table's column under that name.
vb::Variant LeggiRiga(db::AccessoDati& ad, const QString& h, const QString& tabella, const QString& colonna)
{
    return ad.LeggiCampo(h, dichiarata(tabella, colonna));
}

vb::Variant ValoreRiga(db::AccessoDati& ad, const QString& h, const QString& tabella, const QString& colonna)
{
    return ad.ValoreCampo(h, dichiarata(tabella, colonna));
}

} // namespace ContFatPas
