/*
 * Moves the contents of document elements into the columns of a pending table row. Callers walk a
 * block with FigliElemento and hand each child to a text or typed writer; these all end in
 * ScriviColonnaDocumento, which checks the column, writes through the load's data access and
 * rewords refusals so that they name the element. Nothing here starts or saves a row: the caller
 * must have one pending on the table's recordset.
 */
#include "import/LetturaBlocchi.h"

#include "common/TestoXml.h"
#include "import/ConversioniXml.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/vb/ErroreVb.h"
#include "platform/xml/XmlNodeList.h"

namespace LetturaBlocchi {

using TabelleFatXml::Tabella;

// Text, CDATA, comment and document nodes have DOM names that begin with "#". A processing
// instruction is named after its target, so only the test on its value keeps it out.
bool EElemento(const xml::XmlNode& nodo)
{
    // Elements are the only nodes with a name of their own and no value of their own.
    return !nodo.isNull() && !nodo.nodeName().startsWith(QLatin1Char('#')) && !nodo.nodeValue().isValid();
}

QVector<xml::XmlNode> FigliElemento(const xml::XmlNode& blocco)
{
    QVector<xml::XmlNode> figli;
    const xml::XmlNodeList nodi = blocco.childNodes();
    figli.reserve(nodi.length());
    for (const xml::XmlNode& nodo : nodi) {
        if (EElemento(nodo))
            figli.append(nodo);
    }
    return figli;
}

void ScriviColonnaDocumento(ContestoCaricamento& ctx, Tabella tabella, const QString& colonna,
                            const vb::Variant& valore, const QString& elemento)
{
    // Checked outside the try block, so this error keeps its own wording and no write is
    // attempted.
    if (!ctx.HaColonnaDocumento(tabella, colonna))
        throw vb::ErroreVb(db::errore::ElementoNonTrovato,
                           QStringLiteral("Elemento ") + elemento + QStringLiteral(" non previsto: la tabella ")
                               + TabelleFatXml::Nome(tabella) + QStringLiteral(" non ha la colonna ") + colonna,
                           QStringLiteral("LetturaBlocchi"));
    // A lambda, so that the text is put together only when a write has failed.
    const auto dove = [&] {
        return QStringLiteral(" (colonna ") + colonna + QStringLiteral(" della tabella ") + TabelleFatXml::Nome(tabella)
            + QStringLiteral(")");
    };
    try {
        // Identifiers are matched later: blanks around them would make another party of them.
        const bool identificativo = valore.tipo() == vb::TipoVar::String
            && NomeTra(elemento, {"IdPaese", "IdCodice", "CodiceFiscale"});
        // The element name decides, not the column, which may carry a group prefix. " IT " in
        // IdPaese is stored as "IT"; values that are not strings pass unchanged.
        ctx.AccessoXml.ScriviCampo(ctx.Recordset(tabella), colonna,
                                   identificativo ? vb::Variant(valore.toString().trimmed()) : valore);
    } catch (const db::errore::ImportoNonConservabile& e) {
        throw e.Per(QStringLiteral("dell'elemento ") + elemento + dove());
    } catch (const vb::ErroreVb& e) {
        switch (e.numero()) {
        case db::errore::CampoTroppoPiccolo:
            throw vb::ErroreVb(e.numero(), QStringLiteral("Testo troppo lungo nell'elemento ") + elemento + dove(),
                               e.sorgente());
        // Type mismatch and overflow share one wording, but the original number is kept, so
        // callers can still tell them apart.
        case 13:
        case 6:
            throw vb::ErroreVb(e.numero(), QStringLiteral("Valore non valido nell'elemento ") + elemento + dove(),
                               e.sorgente());
        default:
            // Rethrows the original exception, with its number, text and source untouched.
            throw;
        }
    }
}

void ScriviTesto(ContestoCaricamento& ctx, Tabella tabella, const xml::XmlNode& elemento, const QString& colonna)
{
    ScriviColonnaDocumento(ctx, tabella, colonna, elemento.text(), elemento.nodeName());
}

void CopiaGruppo(ContestoCaricamento& ctx, Tabella tabella, const xml::XmlNode& gruppo, const QString& prefisso)
{
    // With prefix "X_" a child Comune goes to column X_Comune. A refused child stops the loop with
    // the earlier ones already in the pending row, which is why the caller has to discard the row
    // on failure.
    for (const xml::XmlNode& figlio : FigliElemento(gruppo))
        ScriviTesto(ctx, tabella, figlio, prefisso + figlio.nodeName());
}

void LetturaFissa(ContestoCaricamento& ctx, Tabella tabella, const xml::XmlNode& composto,
                  const QString& sottoElemento, const QString& colonna)
{
    // Required by the call but not consulted: a missing sub-element is written like an empty one.
    bool trovato = false;
    const vb::Variant valore =
        TestoXml::LeggiValoreNodoXml(composto, sottoElemento, QString(), QString(), trovato, 0);
    ScriviColonnaDocumento(ctx, tabella, colonna, valore, sottoElemento);
}

void ScriviData(ContestoCaricamento& ctx, Tabella tabella, const xml::XmlNode& elemento, const QString& colonna,
                const QString& etichetta, bool nessunaData)
{
    // Two names are passed on purpose: the label appears in the message about an unreadable value,
    // the element name in the error about a refused write. The amount and number readers below
    // work the same way.
    const vb::Variant valore = ConversioniXml::LeggiDataTag(elemento, etichetta, ctx.Messaggio, nessunaData);
    ScriviColonnaDocumento(ctx, tabella, colonna, valore, elemento.nodeName());
}

void ScriviValuta(ContestoCaricamento& ctx, Tabella tabella, const xml::XmlNode& elemento, const QString& colonna,
                  const QString& etichetta)
{
    const vb::Variant valore = ConversioniXml::LeggiValutaTag(elemento, etichetta, ctx.Messaggio);
    ScriviColonnaDocumento(ctx, tabella, colonna, valore, elemento.nodeName());
}

void ScriviNumero(ContestoCaricamento& ctx, Tabella tabella, const xml::XmlNode& elemento, const QString& colonna,
                  const QString& etichetta)
{
    const vb::Variant valore = ConversioniXml::LeggiNumeroTag(elemento, etichetta, ctx.Messaggio);
    ScriviColonnaDocumento(ctx, tabella, colonna, valore, elemento.nodeName());
}

bool NomeTra(const QString& nome, std::initializer_list<const char*> nomi)
{
    for (const char* n : nomi) {
        if (nome == QLatin1String(n))
            return true;
    }
    return false;
}

} // namespace LetturaBlocchi
