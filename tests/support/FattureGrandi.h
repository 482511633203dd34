#pragma once

// Large invoices made from a small one, for the tests and the benchmarks of what a load costs:
// a real one of many lines, and ordinary ones carrying blocks that cost the DOM far more than
// their bytes. Each is the model's bytes with blocks added, so it keeps the model's encoding.

#include "platform/xml/LimitiMarcatori.h"

#include <QByteArray>

namespace testkit::fattureGrandi {

// The model with `blocchi` just before the end of its first body.
inline QByteArray ConBlocchi(const QByteArray& modello, const QByteArray& blocchi)
{
    QByteArray x = modello;
    const qsizetype fine = x.indexOf("</FatturaElettronicaBody>");
    return fine < 0 ? QByteArray() : x.insert(fine, blocchi);
}

// The model with the lines of its first body replaced by `righe` lines of 15 elements each,
// written without layout, as most programs write them (the costliest form for the DOM).
inline QByteArray ConRighe(const QByteArray& modello, int righe)
{
    const qsizetype inizio = modello.indexOf("<DettaglioLinee>");
    const qsizetype fine = modello.lastIndexOf("</DettaglioLinee>", modello.indexOf("</DatiBeniServizi>", inizio));
    if (inizio < 0 || fine < inizio)
        return {};
    QByteArray linee;
    linee.reserve(qsizetype(righe) * 500);
    for (int i = 1; i <= righe; ++i) {
        const QByteArray n = QByteArray::number(i);
        linee += "<DettaglioLinee><NumeroLinea>" + n
            + "</NumeroLinea><CodiceArticolo><CodiceTipo>SKU</CodiceTipo><CodiceValore>ART" + n
            + "</CodiceValore></CodiceArticolo><Descrizione>ARTICOLO " + n
            + "</Descrizione><Quantita>1.00</Quantita><UnitaMisura>PZ</UnitaMisura>"
              "<PrezzoUnitario>1.00</PrezzoUnitario><PrezzoTotale>1.00</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA>"
              "<AltriDatiGestionali><TipoDato>LOTTO</TipoDato><RiferimentoTesto>L"
            + n + "</RiferimentoTesto><RiferimentoData>2024-01-31</RiferimentoData></AltriDatiGestionali></DettaglioLinee>";
    }
    return modello.left(inizio) + linee + modello.mid(fine + qsizetype(sizeof("</DettaglioLinee>") - 1));
}

// `n` empty elements: four bytes each.
inline QByteArray ElementiVuoti(qint64 n)
{
    return QByteArray("<z/>").repeated(n);
}

// `elementi` empty elements of `attributi` (at most 676) empty attributes each, of two letters.
inline QByteArray ElementiConAttributi(int elementi, int attributi)
{
    QByteArray elemento = "<z";
    for (int i = 0; i < attributi; ++i)
        elemento += QByteArray(" ") + char('a' + i / 26) + char('a' + i % 26) + "=\"\"";
    return elemento.append("/>").repeated(elementi);
}

// `n` empty elements, each with an xml:id of its own.
inline QByteArray ElementiConId(qint64 n)
{
    QByteArray x;
    for (qint64 i = 0; i < n; ++i)
        x += "<z xml:id=\"i" + QByteArray::number(i) + "\"/>";
    return x;
}

// The model carrying `blocchi` and the least plain text beside them that the estimate of its tree
// lets load (xml::detail::EsaminaMarcatori): the costliest document of that shape that loads.
// Empty when the blocks cost more than 70 times their size. Each byte of text adds one to the size,
// so FattoreMemoria to what may load, and two to the estimate.
inline QByteArray AlLimite(const QByteArray& modello, const QByteArray& blocchi)
{
    using namespace xml::detail;
    const auto conTesto = [&](qsizetype testo) {
        return ConBlocchi(modello, blocchi + "<f>" + QByteArray(testo, 'x') + "</f>");
    };
    // With this much text the document loads, and its estimate is whole.
    const qsizetype molto = 4 * blocchi.size();
    const QByteArray largo = conTesto(molto);
    const EsitoMarcatori stima = EsaminaMarcatori(largo, false);
    if (stima.rifiuto != EsitoMarcatori::Rifiuto::Nessuno)
        return {};
    const qint64 margine = FattoreMemoria * largo.size() + MemoriaMinima - stima.memoria;
    return conTesto(molto - qsizetype(margine / (FattoreMemoria - 2)));
}

// One attachment of `byte` bytes, written in Base64 (a third more) on lines of 76 characters.
inline QByteArray Allegato(qint64 byte)
{
    const QByteArray riga = QByteArray(57, 'x').toBase64() + '\n';
    return "<Allegati><NomeAttachment>grande.pdf</NomeAttachment><Attachment>" + riga.repeated(byte / 57)
        + "</Attachment></Allegati>";
}

} // namespace testkit::fattureGrandi
