/*
 * Turns one general-data block of an invoice into one row of the DatiGen recordset. ScriviDatiGen
 * opens the row, makes a single pass over the child elements and picks a reader by element name,
 * then runs the closing step that some kinds need and saves the row. Along the way it leaves
 * rates, line type, payment codes and free-goods marks in the shared load context. The children's
 * order matters: in an AltriDatiGestionali block, TipoDato sets the state by which the later
 * RiferimentoTesto and RiferimentoNumero are understood.
 */
#include "import/DatiGenXml.h"

#include "common/TestoXml.h"
#include "import/AllegatiXml.h"
#include "import/ConversioniXml.h"
#include "import/DatiGeneraliXml.h"
#include "import/IvaXml.h"
#include "import/LetturaBlocchi.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/TabelleAvvio.h"

#include <array>

namespace DatiGenXml {

namespace {

using TabelleFatXml::Tabella;

const QString CrLf = QStringLiteral("\r\n");

// Indexed by the block kind, so the order is fixed. Positions 3 and 13 share "DGD_DR_", so their
// rows fill the same columns and differ by XMLIdent and by their own counter. Raising
// NumeroTipiDatiGen without adding a prefix here would leave a null pointer, and so an empty
// prefix.
const std::array<const char*, NumeroTipiDatiGen> Prefissi = {
    "DGD_DOA_", "DGD_DCT_", "DGD_DCO_", "DGD_DR_", "DGD_DFC_", "DGD_DS_",  "DGD_DDT_",
    "DGD_DCP_", "DGD_SM_",  "ALL_",     "CA_",     "ART_SM_", "ADG_",     "DGD_DR_",
};

// Amount columns a new row starts Null in, whatever its kind.
const QString ColonneNulle[] = {
    QStringLiteral("DGD_DCP_AlCassa"),        QStringLiteral("DGD_DCP_ImportoContributoCassa"),
    QStringLiteral("DGD_DCP_ImponibileCassa"), QStringLiteral("DGD_DCP_AliquotaIVA"),
    QStringLiteral("DGD_SM_Percentuale"),     QStringLiteral("DGD_SM_Importo"),
    QStringLiteral("ART_SM_Percentuale"),     QStringLiteral("ART_SM_Importo"),
    QStringLiteral("ADG_RiferimentoNumero"),  QStringLiteral("DGD_DS_RiferimentoFase"),
    QStringLiteral("DGD_DR_ImportoRitenuta"), QStringLiteral("DGD_DR_AliquotaRitenuta"),
};

// What the TipoDato of an AltriDatiGestionali block announces (Assosoftware codes).
enum class CodiceAsw {
    // Also the state before TipoDato has been read and after an unknown code: the texts that
    // follow then only go through the free-goods check.
    Nessuno,
    TipoDocumento,    // aswtipodoc
    CaratteriDoc,     // aswcardoc
    TrattamentoFisc,  // aswtratfis
    TipoPagamento,    // aswtipopag
    TipoRiga,         // aswtriga
    RiferimentoRiga,  // aswrifriga
    DestinatarioB2B,  // aswdestb2b
    SpesaAccessoria,  // aswspacces
    CodiceIva,        // aswcodiva
    CassaPrev,        // cassa-prev, cassaprev
};

constexpr int LunghezzaTipoRiga = 4;

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

bool contiene(const QString& testo, const QString& marca)
{
    return testo.contains(marca, Qt::CaseInsensitive);
}

// Ignores case but wants the whole text to match, so "AswTRiga" is recognised and "aswtriga1"
// gives Nessuno.
CodiceAsw codiceAsw(const QString& tipoDato)
{
    const QString t = tipoDato.toLower();
    if (t == QLatin1String("aswtipodoc")) return CodiceAsw::TipoDocumento;
    if (t == QLatin1String("aswcardoc")) return CodiceAsw::CaratteriDoc;
    if (t == QLatin1String("aswtratfis")) return CodiceAsw::TrattamentoFisc;
    if (t == QLatin1String("aswtipopag")) return CodiceAsw::TipoPagamento;
    if (t == QLatin1String("aswtriga")) return CodiceAsw::TipoRiga;
    if (t == QLatin1String("aswrifriga")) return CodiceAsw::RiferimentoRiga;
    if (t == QLatin1String("aswdestb2b")) return CodiceAsw::DestinatarioB2B;
    if (t == QLatin1String("aswspacces")) return CodiceAsw::SpesaAccessoria;
    if (t == QLatin1String("aswcodiva")) return CodiceAsw::CodiceIva;
    if (t == QLatin1String("cassa-prev") || t == QLatin1String("cassaprev")) return CodiceAsw::CassaPrev;
    return CodiceAsw::Nessuno;
}

// The line type of an aswtriga block: descriptive and free-goods marks, the code cut to the
// column's four characters.
void tipoRiga(ContestoCaricamento& ctx, const QString& testo, const QString& codice)
{
    // The marks exclude one another in this order: a text holding both #DE# and #OC# counts as
    // descriptive and leaves OmaggioAsw alone.
    if (contiene(testo, QStringLiteral("#DE#")) || contiene(testo, QStringLiteral("#ID#"))) {
        ctx.RigaConValori = false;
    } else if (contiene(testo, QStringLiteral("#OC#"))) {
        ctx.OmaggioAsw = QStringLiteral("I");
    } else if (contiene(testo, QStringLiteral("#OS#"))) {
        ctx.OmaggioAsw = QStringLiteral("S");
    }
    // The explicit code wins. Only when it is empty and the line carries no values does the mark
    // supply "ID" or "DE"; RigaConValori may already be false on entry, and then a text with
    // neither mark gives "DE".
    ctx.TipoRiga = codice;
    if (ctx.TipoRiga.isEmpty() && !ctx.RigaConValori)
        ctx.TipoRiga = contiene(testo, QStringLiteral("#ID#")) ? QStringLiteral("ID") : QStringLiteral("DE");
    // A code "ABCDE" is kept as "ABCD"; the message quotes the whole original text, so the lost
    // part can still be traced.
    if (ctx.TipoRiga.size() > LunghezzaTipoRiga) {
        ctx.TipoRiga = ctx.TipoRiga.left(LunghezzaTipoRiga);
        ctx.Messaggio += CrLf + QStringLiteral("Troncato tipo riga: ") + testo;
    }
}

// RiferimentoTesto of an AltriDatiGestionali block, by the code its TipoDato announced.
void riferimentoTesto(ContestoCaricamento& ctx, CodiceAsw stato, const QString& testo)
{
    // Some codes store the whole text and others only this extracted field, so the two are not
    // interchangeable in the cases below.
    const QString codice = TestoXml::CampoTraCancelletti(testo);
    switch (stato) {
    case CodiceAsw::Nessuno:
        break;
    case CodiceAsw::TipoDocumento:
        ctx.CodiciAswDoc[1] = testo;
        break;
    case CodiceAsw::CaratteriDoc:
        ctx.CodiciAswDoc[2] = testo;
        if (codice.toLower() == QLatin1String("cd13"))
            ctx.Ivata = QStringLiteral("S");
        break;
    case CodiceAsw::TrattamentoFisc:
        ctx.CodiciAswDoc[3] = testo;
        break;
    case CodiceAsw::TipoPagamento:
        ctx.AFETipPagDoc = codice;
        break;
    case CodiceAsw::TipoRiga:
        tipoRiga(ctx, testo, codice);
        break;
    // Any text that starts with neither word clears the kit mark, so that one from an earlier
    // block does not linger. The row reference is updated in all three cases.
    case CodiceAsw::RiferimentoRiga: {
        const QString t = testo.toLower();
        if (t.startsWith(QLatin1String("kitpadre")))
            ctx.KitPadreFiglio = QStringLiteral("P");
        else if (t.startsWith(QLatin1String("kitfiglio")))
            ctx.KitPadreFiglio = QStringLiteral("F");
        else
            ctx.KitPadreFiglio.clear();
        ctx.KitRifRiga = ug().ValoreLungo(codice, true);
        break;
    }
    case CodiceAsw::DestinatarioB2B:
        ctx.Ufficio = testo;
        break;
    // Only SP01, SP02 and SP03 raise a flag, but any code starting with SP is recorded as the
    // expense type. The comparison uses upper case while the stored code keeps its spelling:
    // "sp03" sets SpesaTrasporto and stores "sp03".
    case CodiceAsw::SpesaAccessoria: {
        const QString c = codice.toUpper();
        if (c == QLatin1String("SP03"))
            ctx.SpesaTrasporto = QStringLiteral("S");
        else if (c == QLatin1String("SP02"))
            ctx.SpesaBollo = QStringLiteral("S");
        else if (c == QLatin1String("SP01"))
            ctx.SpesaIncasso = QStringLiteral("S");
        if (c.startsWith(QLatin1String("SP")))
            ctx.TipoSpesaRiga = codice;
        break;
    }
    case CodiceAsw::CodiceIva:
        ctx.AFEIvaEseRiga = codice;
        break;
    // Here the account search gets no rate and no withholding type; the third argument alone tells
    // Enasarco (-1) from the other funds (1). The closing steps of ScriviDatiGen pass 0 instead.
    case CodiceAsw::CassaPrev: {
        const bool enasarco =
            contiene(codice, QStringLiteral("enasarco")) || codice.toLower() == QLatin1String("tc07");
        DatiGeneraliXml::CercaContoCassaPrev(ctx, vb::Currency(), enasarco ? -1 : 1, QString());
        break;
    }
    }

    // Free goods told by the description, whatever the code.
    if (ctx.OmaggioAsw == QLatin1String("N")) {
        // Reached only while OmaggioAsw is "N", so an #OC# or #OS# mark set by tipoRiga earlier in
        // this same call takes precedence over the wording. The result goes to OmaggioDescr, which
        // keeps the two sources apart.
        if (contiene(testo, QStringLiteral("con rivalsa di iva")) || contiene(testo, QStringLiteral("con rivalsa iva")))
            ctx.OmaggioDescr = QStringLiteral("I");
        else if (contiene(testo, QStringLiteral("senza rivalsa di iva"))
                 || contiene(testo, QStringLiteral("senza rivalsa iva"))
                 || contiene(testo, QStringLiteral("Omaggio fuori campo Iva")))
            ctx.OmaggioDescr = QStringLiteral("S");
    }
}

// RiferimentoNumero of a payment-type or line-type block: the instalment it names, or the
// line's VAT pairing number.
void riferimentoNumero(ContestoCaricamento& ctx, CodiceAsw stato, const QString& testo)
{
    if (stato != CodiceAsw::TipoPagamento && stato != CodiceAsw::TipoRiga)
        return;
    // The document writes decimals with a point, so it is replaced by the separator in use before
    // the conversion: with a decimal comma, "2.00" is read as "2,00".
    const std::int16_t n = ug().ValoreIntero(QString(testo).replace(QLatin1Char('.'), ug().SeparatoreDecimali()));
    if (stato == CodiceAsw::TipoPagamento) {
        if (n > 0) {
            // The list is indexed directly by instalment number. With n = 3 and an empty list it
            // grows to four entries, 0 to 3, and only entry 3 receives the code. The code is
            // whatever AFETipPagDoc holds now, so RiferimentoTesto has to come before
            // RiferimentoNumero in the block.
            while (ctx.AFETipPagRate.size() <= n)
                ctx.AFETipPagRate.append(QString());
            ctx.AFETipPagRate[n] = ctx.AFETipPagDoc;
        }
    } else {
        ctx.NumIvaDoppia = n;
    }
}

// A cassa previdenziale entry: its VAT code (with its combination, for the VAT summary) and
// the cassa account.
void chiudiCassa(ContestoCaricamento& ctx, const vb::Currency& aliquotaCassa)
{
    // The search relies on the rate and natura that the element loop has left in the context, so
    // this must run after the loop.
    QString codice = IvaXml::CercaIvaRiga(ctx);
    RigaCombinazioneIva combinazione;
    if (IvaXml::HaMarcaCoppia(codice)) {
        // A pair mark points to one of the default rates 1 to 3; with any other number the rate
        // and natura of the combination stay empty.
        const int k = IvaXml::NumeroCoppia(codice);
        const bool valida = k >= 1 && k <= 3;
        combinazione[CombAliquota] = valida ? ctx.AliquotaIvaDef[k].toString() : QString();
        combinazione[CombNatura] = valida ? ctx.FENaturaIvaDef[k] : QString();
    } else {
        combinazione[CombAliquota] = ctx.AliquotaIvaRiga;
        combinazione[CombNatura] = ctx.NaturaRiga;
    }
    combinazione[CombNumIvaDoppia] = QString::number(ctx.NumIvaDoppia);
    combinazione[CombAFEIvaEse] = ctx.AFEIvaEseRiga;
    combinazione[CombCodice] = codice;
    combinazione[CombStato] = QStringLiteral("N");
    ctx.CombinazioniIva.append(combinazione);

    // The combination above keeps the code with its pair mark, while the Iva column gets the bare
    // code, so the mark must not be removed any earlier.
    codice = IvaXml::TogliMarcaCoppia(codice);
    ctx.AccessoXml.ScriviCampo(ctx.RsDatiGen, QStringLiteral("Iva"), codice);
    DatiGeneraliXml::CercaContoCassaPrev(ctx, aliquotaCassa, 0, QString());
}

QString identificativo(std::int16_t tipo)
{
    // The identifiers are loaded on first use: an empty one triggers the initialisation, and the
    // lookup is then repeated.
    if (TabelleAvvio::TipoDatiGen(tipo).isEmpty())
        TabelleAvvio::InitTipiDatiGen();
    return TabelleAvvio::TipoDatiGen(tipo);
}

} // namespace

QString Prefisso(std::int16_t tipo)
{
    // ScriviDatiGen calls this before it opens a record, so an invalid kind such as -1 raises
    // error 9 without starting a row.
    if (tipo < 0 || tipo >= NumeroTipiDatiGen)
        vb::SollevaErrore(9, QStringLiteral("DatiGenXml"));
    return QString::fromLatin1(Prefissi[std::size_t(tipo)]);
}

void ScriviDatiGen(ContestoCaricamento& ctx, const xml::XmlNode& pgElemento, std::int16_t piTipo, std::int32_t plRigDet,
                   QString& psCodiceTipo, QString& psCodiceValore, bool piEstrai)
{
    const QString prefisso = Prefisso(piTipo);
    const QString ident = identificativo(piTipo);

    if (piTipo == TipoCassaPrevidenziale) {
        // The cassa's VAT search sees only this block's rate and natura.
        ctx.AliquotaIvaRiga.clear();
        ctx.NaturaRiga.clear();
        ctx.AFEIvaEseRiga.clear();
        ctx.AliquotaRiga = vb::Currency();
        ctx.NumIvaDoppia = 0;
    }

    db::AccessoDati& acc = ctx.AccessoXml;
    const QString& rs = ctx.RsDatiGen;
    acc.NuovoRecord(rs);
    for (const QString& colonna : ColonneNulle)
        acc.ScriviCampo(rs, colonna, vb::Variant::Null());
    acc.ScriviCampo(rs, QStringLiteral("XmlAnno"), vb::Variant(ctx.XmlAnno));
    acc.ScriviCampo(rs, QStringLiteral("XmlNumRif"), vb::Variant(ctx.XmlNumRif));
    acc.ScriviCampo(rs, QStringLiteral("XMLIdent"), ident);
    acc.ScriviCampo(rs, QStringLiteral("XmlRigDet"), vb::Variant(plRigDet));
    // Each kind has its own counter, raised before it is written: from 0, the first block of a
    // kind gets XmlNumEle 1.
    auto& numero = ctx.NumEleDatiGen[std::size_t(piTipo)];
    numero = std::int16_t(numero + 1);
    acc.ScriviCampo(rs, QStringLiteral("XmlNumEle"), vb::Variant(numero));

    CodiceAsw stato = CodiceAsw::Nessuno;
    vb::Currency aliquotaCassa;
    QString riferimentiLinea;
    QString nomeAllegato;

    for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(pgElemento)) {
        const QString nome = figlio.nodeName();
        const QString colonna = prefisso + nome;
        if (nome == QLatin1String("RiferimentoNumeroLinea")) {
            // The element can repeat, so its values are gathered here and written once after the
            // loop. Each gets a leading comma: 1 and 3 give ",1,3", and mid(1) then leaves "1,3".
            riferimentiLinea += QLatin1Char(',') + figlio.text();
        } else if (nome == QLatin1String("Data") || nome == QLatin1String("DataDDT")
                   || nome == QLatin1String("RiferimentoData")) {
            LetturaBlocchi::ScriviData(ctx, Tabella::DatiGen, figlio, colonna, ident + QLatin1Char('_') + nome);
        } else if (nome == QLatin1String("RiferimentoFase")) {
            LetturaBlocchi::ScriviNumero(ctx, Tabella::DatiGen, figlio, colonna, colonna);
        } else if (nome == QLatin1String("AlCassa")) {
            aliquotaCassa = ug().ValoreValuta(TestoXml::SistemaSeparatori(figlio.text()), true);
            LetturaBlocchi::ScriviValuta(ctx, Tabella::DatiGen, figlio, colonna, colonna);
        } else if (nome == QLatin1String("AliquotaIVA")) {
            // The rate is kept in two forms: the raw text, which ends up in the VAT combination,
            // and the amount in AliquotaRiga.
            ctx.AliquotaIvaRiga = figlio.text();
            const vb::Variant valore = ConversioniXml::LeggiValutaTag(figlio, colonna, ctx.Messaggio);
            // An unreadable rate stays Null and matches no VAT code.
            ctx.AliquotaRiga = valore.IsNull() ? vb::Currency() : valore.toCurrency();
            LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::DatiGen, colonna, valore, nome);
        } else if (nome == QLatin1String("ImportoContributoCassa") || nome == QLatin1String("ImponibileCassa")
                   || nome == QLatin1String("Percentuale") || nome == QLatin1String("Importo")
                   || nome == QLatin1String("ImportoRitenuta") || nome == QLatin1String("AliquotaRitenuta")) {
            LetturaBlocchi::ScriviValuta(ctx, Tabella::DatiGen, figlio, colonna, colonna);
        } else if (nome == QLatin1String("RiferimentoNumero")) {
            riferimentoNumero(ctx, stato, figlio.text());
            LetturaBlocchi::ScriviValuta(ctx, Tabella::DatiGen, figlio, colonna, colonna);
        } else if (nome == QLatin1String("Attachment")) {
            // With piEstrai false the content is skipped altogether, not even written to a column.
            // The name passed on is the one from a NomeAttachment already met, so it is still
            // empty if that element comes later.
            if (piEstrai)
                AllegatiXml::EstraiAllegatoXml(ctx, figlio, nomeAllegato);
        } else {
            const QString testo = figlio.text();
            if (piTipo == TipoAltriDatiGestionali) {
                if (nome == QLatin1String("TipoDato"))
                    stato = codiceAsw(testo);
                else if (nome == QLatin1String("RiferimentoTesto"))
                    riferimentoTesto(ctx, stato, testo);
            } else if (piTipo == TipoAllegati && nome == QLatin1String("NomeAttachment")) {
                nomeAllegato = testo;
            }
            LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::DatiGen, colonna, testo, nome);
            // Kept for chiudiCassa, which copies it into the combination when the VAT code has no
            // pair mark.
            if (nome == QLatin1String("Natura"))
                ctx.NaturaRiga = testo;
        }

        // A separate test, because these elements have already been written as columns above. For
        // other kinds, or when an element is missing, the caller's strings keep their previous
        // values.
        if (piTipo == TipoCodiceArticolo) {
            if (nome == QLatin1String("CodiceTipo"))
                psCodiceTipo = figlio.text();
            else if (nome == QLatin1String("CodiceValore"))
                psCodiceValore = figlio.text();
        }
    }

    if (!ug().EVuoto(riferimentiLinea, 8))
        LetturaBlocchi::ScriviColonnaDocumento(ctx, Tabella::DatiGen, prefisso + QStringLiteral("RiferimentoNumeroLinea"),
                                               riferimentiLinea.mid(1), QStringLiteral("RiferimentoNumeroLinea"));

    // Both closing steps need the complete block, and chiudiCassa still writes the Iva column, so
    // they stand between the loop and the save.
    if (piTipo == TipoCassaPrevidenziale) {
        chiudiCassa(ctx, aliquotaCassa);
    } else if (piTipo == TipoDatiRitenuta) {
        // Read back from the open row, where the generic branch of the loop has put it.
        const QString tipoRitenuta = acc.LeggiCampo(rs, QStringLiteral("DGD_DR_TipoRitenuta")).toString();
        DatiGeneraliXml::CercaContoCassaPrev(ctx, vb::Currency(), 0, tipoRitenuta);
    }

    acc.AggiornaRecord(rs);
}

} // namespace DatiGenXml
