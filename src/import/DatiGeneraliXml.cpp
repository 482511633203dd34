/*
 * Reads one DatiGenerali block by dispatching each child element on its name: the document's
 * general data goes to header columns, transport data to TrasportoVeicoli, and repeated blocks
 * become rows through DatiGenXml::ScriviDatiGen. Everything passes through the load context `ctx`,
 * and the header record RsTest is both written and read back. What the header already holds
 * decides where a withholding goes: the first fills the DGD_DR_ columns, a later one becomes a
 * row. A withholding can also start the search for the pension-fund account, whose result stays in
 * `ctx` and stops later searches.
 */
#include "import/DatiGeneraliXml.h"

#include "common/SeparatoreCausale.h"
#include "import/DatiGenXml.h"
#include "import/LetturaBlocchi.h"
#include "import/TrasportoVeicoli.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/util/UtilGenerali.h"
#include "shell/TabelleAvvio.h"

namespace DatiGeneraliXml {

namespace {

using TabelleFatXml::Tabella;


// Kinds of TipiDatiGen read here.
constexpr std::int16_t TipoCassaPrevidenziale = 7;
constexpr std::int16_t TipoScontoMaggiorazione = 8;
constexpr std::int16_t TipoDatiRitenuta = 13;
// An inclusive bound: the loop in LeggiDatiGenerali compares names with indices 0 to 6 only. Kinds
// 7, 8 and 13 sit one level deeper, inside DatiGeneraliDocumento, and are written from there.
constexpr int UltimoTipoDatiGenerali = 6;  // kinds 0 to 6 are children of DatiGenerali

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

void scriviDatiGen(ContestoCaricamento& ctx, const xml::XmlNode& blocco, std::int16_t tipo)
{
    // ScriviDatiGen hands codes back by reference, so it needs real variables. Only kind 10 fills
    // them, and no caller of this helper passes that kind, so they are dropped.
    QString codiceTipo;
    QString codiceValore;
    DatiGenXml::ScriviDatiGen(ctx, blocco, tipo, 0, codiceTipo, codiceValore, false);
}

void scriviValuta(ContestoCaricamento& ctx, const xml::XmlNode& elemento, const QString& colonna)
{
    LetturaBlocchi::ScriviValuta(ctx, Tabella::Test, elemento, colonna, colonna);
}

// True while no withholding has reached the header: every DGD_DR_ column is still empty. A
// first block without TipoRitenuta has filled some of them, and the next block must not
// overwrite it.
bool ritenutaLibera(ContestoCaricamento& ctx)
{
    // startsWith compares with case, so this prefix matches only column names listed in lower
    // case, although the writes below spell it DGD_DR_.
    const QString prefisso = QStringLiteral("dgd_dr_");
    for (const QString& colonna : ctx.ColonneDocumento(Tabella::Test)) {
        if (!colonna.startsWith(prefisso))
            continue;
        const vb::Variant valore = ctx.AccessoXml.ValoreCampo(ctx.RsTest, colonna);
        if (!valore.IsNull() && !ug().EVuoto(valore, 8))
            return false;
    }
    return true;
}

// Once a DGD_DR_ column is filled, a further block becomes a kind 13 row and the method returns
// before the account search. With an RT01 block followed by an RT04 one, RT01 fills the header,
// RT04 becomes a row, and this method starts no search for either.
void leggiRitenuta(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    if (!ritenutaLibera(ctx)) {
        scriviDatiGen(ctx, blocco, TipoDatiRitenuta);
        return;
    }
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        const QString nome = figlio.nodeName();
        const QString colonna = QStringLiteral("DGD_DR_") + nome;
        if (nome == QLatin1String("ImportoRitenuta") || nome == QLatin1String("AliquotaRitenuta"))
            scriviValuta(ctx, figlio, colonna);
        else
            LetturaBlocchi::ScriviTesto(ctx, Tabella::Test, figlio, colonna);
    }
    // Withholdings of workers (RT01) and companies (RT02) have no pension fund behind them.
    const QString tipo = ctx.AccessoXml.LeggiCampo(ctx.RsTest, QStringLiteral("DGD_DR_TipoRitenuta")).toString();
    // The type is read back from the header after the loop, because the children may come in any
    // order. An empty type passes this test too: the search then has no text and, in mode 0,
    // compares Percentuale with the default Currency value.
    if (tipo != QLatin1String("RT01") && tipo != QLatin1String("RT02"))
        CercaContoCassaPrev(ctx, vb::Currency(), 0, tipo);
}

void leggiBollo(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        // The column follows from the element name: BolloVirtuale goes to DGD_DB_BolloVirtuale.
        // Only ImportoBollo takes the amount route.
        const QString colonna = QStringLiteral("DGD_DB_") + figlio.nodeName();
        if (figlio.nodeName() == QLatin1String("ImportoBollo"))
            scriviValuta(ctx, figlio, colonna);
        else
            LetturaBlocchi::ScriviTesto(ctx, Tabella::Test, figlio, colonna);
    }
}

void leggiDatiGeneraliDocumento(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    // Causale can occur more than once. The pieces are gathered here and written once after the
    // loop, since they all belong to the one column DGD_Causale.
    QString causale;
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        const QString nome = figlio.nodeName();
        // The stored date is ctx.DataFattura, not the text of this element, so the load must have
        // set it before this block is read.
        if (nome == QLatin1String("Data"))
            LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::Test, QStringLiteral("DGD_Data"),
                                                   vb::Variant(ctx.DataFattura), nome);
        else if (nome == QLatin1String("DatiRitenuta"))
            leggiRitenuta(ctx, figlio);
        else if (nome == QLatin1String("DatiBollo"))
            leggiBollo(ctx, figlio);
        else if (nome == QLatin1String("DatiCassaPrevidenziale"))
            scriviDatiGen(ctx, figlio, TipoCassaPrevidenziale);
        else if (nome == QLatin1String("ScontoMaggiorazione"))
            scriviDatiGen(ctx, figlio, TipoScontoMaggiorazione);
        else if (nome == QLatin1String("Arrotondamento") || nome == QLatin1String("ImportoTotaleDocumento"))
            scriviValuta(ctx, figlio, QStringLiteral("DGD_") + nome);
        else if (nome == QLatin1String("Causale"))
            causale += SeparatoreCausale + figlio.text();
        else
            LetturaBlocchi::ScriviTesto(ctx, Tabella::Test, figlio, QStringLiteral("DGD_") + nome);
    }
    // Each piece was added with the separator in front, so mid() drops the first one. Writing "|"
    // for the separator, pieces A and B build "|A|B" and "A|B" is stored.
    if (!causale.isEmpty())
        LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::Test, QStringLiteral("DGD_Causale"),
                                               causale.mid(SeparatoreCausale.size()), QStringLiteral("Causale"));
}

// The LIKE pattern "contains `testo`", the document's own % and _ taken as plain characters.
QString contiene(const QString& testo)
{
    QString t = testo;
    // The backslash is doubled first: doing it last would also double those just put before % and
    // _. For example, 50%_a becomes 50\%\_a.
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('%'), QLatin1String("\\%"));
    t.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QStringLiteral("lower(") + ug().FormattaSql(QStringLiteral("%") + t + QStringLiteral("%"), 8)
        + QStringLiteral(") ESCAPE '\\'");
}

} // namespace

void LeggiDatiGenerali(ContestoCaricamento& ctx, const xml::XmlNode& blocco)
{
    // A load run where the start-up did not fill the kinds would drop orders, contracts and DDTs.
    if (TabelleAvvio::TipiDatiGen()[0].isEmpty())
        TabelleAvvio::InitTipiDatiGen();
    // The index in this table is the kind number passed on for the row, so the order of its names
    // matters as much as the names.
    const auto& tipi = TabelleAvvio::TipiDatiGen();
    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
        const QString nome = figlio.nodeName();
        if (nome == QLatin1String("DatiGeneraliDocumento")) {
            leggiDatiGeneraliDocumento(ctx, figlio);
        } else if (nome == QLatin1String("DatiTrasporto")) {
            TrasportoVeicoli::LeggiDatiTrasporto(ctx, figlio);
        } else if (nome == QLatin1String("FatturaPrincipale")) {
            // Not kept: nothing of the main invoice's reference is stored.
        } else {
            // A name that matches none of the seven kinds writes nothing and raises nothing.
            for (int tipo = 0; tipo <= UltimoTipoDatiGenerali; ++tipo) {
                if (tipi[std::size_t(tipo)] == nome)
                    scriviDatiGen(ctx, figlio, std::int16_t(tipo));
            }
        }
    }
}

// Builds one condition, with `testo` taking precedence over `modo`, and repeats the search without
// it when no row matches. With importo 4, modo 0 and no text it asks for Percentuale = 4; if no
// expense has that rate, the first CassaPrev "S" expense by Spesa is taken. `ctx` stays as it was
// when no such expense exists at all.
void CercaContoCassaPrev(ContestoCaricamento& ctx, const vb::Currency& importo, std::int16_t modo,
                         const QString& testo)
{
    if (!ug().EVuoto(ctx.GruppoCassaPrev, 8))
        return;

    const QString base = QStringLiteral("Select Gruppo, Mastro, Conto from Spese") + QStringLiteral(" Where CassaPrev = ")
        + ug().FormattaSql(QStringLiteral("S"), 8);
    // Stays empty for a mode other than -1 and 0 without text: the first query is then already the
    // broad one, and the retry is skipped.
    QString condizione;
    if (!ug().EVuoto(testo, 8))
        condizione = QStringLiteral(" And lower(Descrizione) like ") + contiene(testo);
    else if (modo == -1)
        condizione = QStringLiteral(" And lower(Descrizione) like ") + contiene(QStringLiteral("enasarco"));
    else if (modo == 0)
        condizione = QStringLiteral(" And Percentuale = ") + ug().FormattaSql(vb::Variant(importo), 6);
    // Several matching expenses: the first by code, the same on every engine.
    const QString ordine = QStringLiteral(" Order by Spesa");

    db::AccessoDati accesso;
    QString rs = accesso.ApriRecordset(ctx.ambiente->Connessione(), ctx.ambiente->IdDb(), QString(),
                                       base + condizione + ordine, false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{accesso, rs};
    // No expense of that rate, type or name: any pension-fund expense is better than none.
    if (accesso.NessunRecord(rs) && !condizione.isEmpty())
        rs = accesso.ApriRecordset(ctx.ambiente->Connessione(), ctx.ambiente->IdDb(), rs, base + ordine, false,
                                   db::AccessoDati::Snapshot);
    // Only the first record is read, which is why the query needs its order. Group, ledger and
    // account are taken from the same row.
    if (!accesso.NessunRecord(rs)) {
        ctx.GruppoCassaPrev = accesso.LeggiCampo(rs, QStringLiteral("Gruppo")).toString();
        ctx.MastroCassaPrev = accesso.LeggiCampo(rs, QStringLiteral("Mastro")).toString();
        ctx.ContoCassaPrev = accesso.LeggiCampo(rs, QStringLiteral("Conto")).toString();
    }
}

} // namespace DatiGeneraliXml
