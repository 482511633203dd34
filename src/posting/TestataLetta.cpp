/*
 * Lets the posting read an invoice header only through a declared list of columns, each marked
 * with the use made of it. LeggiTestata and ValoreTestata both pass the requested name through the
 * same check before they touch the open header recordset. A new read of the header therefore needs
 * its column added to the list first, or it raises an error at run time.
 */
#include "posting/TestataLetta.h"

#include "platform/vb/ErroreVb.h"
#include "posting/ContestoContabilizzazione.h"

namespace ContFatPas {

// Built on the first call and shared afterwards; callers get a reference to the one list, not a
// copy.
const QList<ColonnaContabilizzata>& ColonneLette()
{
    static const QList<ColonnaContabilizzata> colonne{
        {QStringLiteral("Contabilizzato"), UsoColonna::Verifica},
        {QStringLiteral("NomeFile"), UsoColonna::Verifica},
        {QStringLiteral("CP_DA_IdFiscaleIVA_IdCodice"), UsoColonna::Verifica},
        {QStringLiteral("DGD_Divisa"), UsoColonna::Verifica},
        {QStringLiteral("DGD_TipoDocumento"), UsoColonna::Registrazione},
        {QStringLiteral("DataRicSdi"), UsoColonna::Registrazione},
        {QStringLiteral("Causale"), UsoColonna::Registrazione},
        {QStringLiteral("PreProt"), UsoColonna::Registrazione},
        {QStringLiteral("DGD_Causale"), UsoColonna::Registrazione},
        {QStringLiteral("DGD_DR_TipoRitenuta"), UsoColonna::Registrazione},
        {QStringLiteral("DGD_DR_ImportoRitenuta"), UsoColonna::Registrazione},
        {QStringLiteral("GruppoCassaPrev"), UsoColonna::Registrazione},
        {QStringLiteral("MastroCassaPrev"), UsoColonna::Registrazione},
        {QStringLiteral("ContoCassaPrev"), UsoColonna::Registrazione},
        {QStringLiteral("GruppoFor"), UsoColonna::Scadenze},
        {QStringLiteral("MastroFor"), UsoColonna::Scadenze},
        {QStringLiteral("ContoFor"), UsoColonna::Scadenze},
        {QStringLiteral("PreDoc"), UsoColonna::Scadenze},
        {QStringLiteral("DGD_Numero"), UsoColonna::Scadenze},
        {QStringLiteral("DGD_Data"), UsoColonna::Scadenze},
    };
    return colonne;
}

namespace {

// Compares without regard to case, so "predoc" matches "PreDoc", and hands back the caller's own
// string, not the list's spelling.
const QString& dichiarata(const QString& colonna)
{
    for (const ColonnaContabilizzata& c : ColonneLette())
        if (c.colonna.compare(colonna, Qt::CaseInsensitive) == 0)
            return colonna;
    vb::SollevaErrore(5, QStringLiteral("LeggiTestata"), QStringLiteral("Colonna non dichiarata: ") + colonna);
}

} // namespace

vb::Variant LeggiTestata(ContestoContabilizzazione& ctx, const QString& colonna)
{
    // The name is checked while the argument is evaluated, so an undeclared column raises its
    // error before the recordset is read.
    return ctx.mgAccessoDati.LeggiCampo(ctx.msHndFatXmlTest, dichiarata(colonna));
}

vb::Variant ValoreTestata(ContestoContabilizzazione& ctx, const QString& colonna)
{
    return ctx.mgAccessoDati.ValoreCampo(ctx.msHndFatXmlTest, dichiarata(colonna));
}

} // namespace ContFatPas
