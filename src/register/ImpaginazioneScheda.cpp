/*
 * Turns the field table of CampiTestata into placed rows and frames, once, at the first call of
 * Impagina. For each page vociDellaPagina picks, sorts and pairs the lines, then impagina reserves
 * their height column by column and riga works out the boxes inside each line. The line count in
 * Voce and the space riga fills must agree, since the next line is stacked by that count. Free
 * rows carry page positions, rows of a group carry positions inside their frame. The toolbar lists
 * at the end are fixed data, apart from this layout.
 */
#include "register/ImpaginazioneScheda.h"

#include "register/CampiTestata.h"

#include <algorithm>

namespace ImpaginazioneScheda {

namespace {

constexpr int Colonne = 3;
constexpr int LarghezzaColonna = 3800;
// The column width plus a gap of 60: the third column starts at 60 + 2 * 3860 = 7780 and ends at
// 11580, within LarghezzaDati.
constexpr int PassoColonna = 3860;
constexpr int PassoRiga = 300;
constexpr int Margine = 60;
constexpr int TestaGruppo = 240;
constexpr int PiedeGruppo = 90;
constexpr int DidascaliaLibera = 1900;
constexpr int DidascaliaGruppo = 1850;

// A line before it is placed.
struct Voce {
    int ordine = 0;  // the box number it sorts by
    QString gruppo;
    QString didascalia;
    QList<int> caselle;
    int righe = 1;
};

QString suggerimento(const QString& gruppo, const QString& didascalia)
{
    QString testo = didascalia.trimmed();
    while (testo.endsWith(QLatin1Char(':')) || testo.endsWith(QLatin1Char(';')))
        testo.chop(1);
    return gruppo.isEmpty() ? testo : gruppo + QStringLiteral(" - ") + testo;
}

bool conAiuto(int casella)
{
    // These lines count as two rows, one for the box with its button and one for the description
    // label.
    return casella == 120 || casella == 1220 || casella == 1230 || casella == 1360 || casella == 1370;
}

QList<Voce> vociDellaPagina(int pagina)
{
    QList<Voce> voci;
    for (const CampiTestata::Campo& c : CampiTestata::Tabella()) {
        if (c.pagina != pagina)
            continue;
        if (!c.nascosta) {
            // A hidden field gives no line, except the three below, which put display boxes in its
            // place. They keep the hidden field's number as their sort key, so 1672 and 1674 stand
            // where 1670 would.
            voci.append({c.casella, c.gruppo, c.didascalia, {c.casella}, conAiuto(c.casella) ? 2 : 1});
        } else if (c.casella == 1290) {
            voci.append({c.casella, c.gruppo, QStringLiteral("Causale:"), {1295}, 3});
        } else if (c.casella == 1670) {
            voci.append({c.casella, c.gruppo, QStringLiteral("Data e ora ritiro;"), {1672, 1674}});
        } else if (c.casella == 1690) {
            voci.append({c.casella, c.gruppo, QStringLiteral("Data e ora consegna:"), {1692, 1694}});
        }
    }
    // Must come before the pairing, which compares a line only with the one just before it.
    std::sort(voci.begin(), voci.end(), [](const Voce& a, const Voce& b) { return a.ordine < b.ordine; });
    // A fiscal identifier: the country box and the code box share one caption.
    QList<Voce> unite;
    for (const Voce& v : voci) {
        if (!unite.isEmpty()) {
            Voce& prima = unite.last();
            // Null for a box the table does not hold, and such a line is never paired. The size
            // test keeps a finished pair from taking a third box; the pair shows the first line's
            // caption.
            const auto* a = CampiTestata::DiCasella(prima.caselle.constFirst());
            const auto* b = CampiTestata::DiCasella(v.caselle.constFirst());
            if (a && b && prima.caselle.size() == 1 && a->colonna.endsWith(QLatin1String("_IdPaese"))
                && b->colonna.endsWith(QLatin1String("_IdCodice")) && a->gruppo == b->gruppo) {
                prima.caselle.append(v.caselle.constFirst());
                continue;
            }
        }
        unite.append(v);
    }
    return unite;
}

// The row of a line at (left, top) within `larghezza`.
Riga riga(const Voce& v, int left, int top, int larghezza, int larghezzaDidascalia)
{
    Riga r;
    r.didascalia = v.didascalia;
    r.suggerimento = suggerimento(v.gruppo, v.didascalia);
    r.left = left;
    r.top = top;
    r.larghezzaDidascalia = larghezzaDidascalia;
    const int primo = v.caselle.constFirst();
    // The 15 left off keeps stacked boxes apart: one row gives 285, three give 885. A line with a
    // help button has a box one row high, though it counts two.
    r.height = (conAiuto(primo) ? 1 : v.righe) * PassoRiga - 15;
    const int x = left + larghezzaDidascalia;
    const int spazio = larghezza - larghezzaDidascalia;
    if (v.caselle.size() == 2 && (primo == 1672 || primo == 1692)) {
        r.caselle = {{primo, x, 1000}, {v.caselle.at(1), x + 1030, spazio - 1030}};
    } else if (v.caselle.size() == 2) {
        // The first box takes 420, a gap 30 and the second the rest: in a frame, where 3620 - 1850
        // = 1770 is free, it gets 1320.
        r.caselle = {{primo, x, 420}, {v.caselle.at(1), x + 450, spazio - 450}};
    } else if (conAiuto(primo)) {
        const int box = (primo == 120 || primo == 1370) ? 1150 : 700;
        r.caselle = {{primo, x, box}};
        r.aiuto = true;
        r.aiutoLeft = x + box + 15;
        r.labLeft = x;
        r.labTop = top + PassoRiga;
        r.labWidth = spazio;
    } else {
        r.caselle = {{primo, x, spazio}};
    }
    return r;
}

QList<Elemento> impagina()
{
    QList<Elemento> elementi;
    // Runs on across the pages, so a frame number is unique in the whole card.
    int numeroGruppo = 0;
    for (int pagina = 0; pagina < 6; ++pagina) {
        const QList<Voce> voci = vociDellaPagina(pagina);
        int colonna = 0;
        int y = Margine;
        // Reserves height and returns its top. With y at 4000, a row of 300 would pass 4200 and
        // goes to the top of the next column. An element too tall for an empty column stays there,
        // and the last column takes whatever is left, even past the page's end. It may change
        // colonna, so callers compute the left position only after calling it.
        auto posto = [&](int altezza) {
            if (y + altezza > AltezzaPagina - Margine && y > Margine && colonna < Colonne - 1) {
                ++colonna;
                y = Margine;
            }
            const int top = y;
            y += altezza;
            return top;
        };
        for (int i = 0; i < voci.size();) {
            const Voce& v = voci.at(i);
            if (v.gruppo.isEmpty()) {
                const int top = posto(v.righe * PassoRiga);
                Elemento e;
                e.pagina = pagina;
                e.riga = riga(v, Margine + colonna * PassoColonna, top, LarghezzaColonna, DidascaliaLibera);
                e.left = e.riga.left;
                e.top = top;
                e.width = LarghezzaColonna;
                e.height = v.righe * PassoRiga;
                elementi.append(e);
                ++i;
                continue;
            }
            int fine = i;
            // Only neighbours in box order share a frame: a group split by another line would give
            // two frames.
            while (fine < voci.size() && voci.at(fine).gruppo == v.gruppo)
                ++fine;
            int righe = 0;
            for (int k = i; k < fine; ++k)
                righe += voci.at(k).righe;
            // This group gets one more row, for the button at bottoneTop. With 4 rows the height
            // is 240 + 5 * 300 + 90 = 1830 and the button stands at 1440. The other groups get the
            // button position too, but no room for it.
            const bool ritenute = v.gruppo == QLatin1String("Dati Ritenuta");
            const int altezza = TestaGruppo + (righe + (ritenute ? 1 : 0)) * PassoRiga + PiedeGruppo;
            // The margin is reserved as a gap under the frame and is not part of its height.
            const int top = posto(altezza + Margine);
            Gruppo g;
            g.numero = ++numeroGruppo;
            g.didascalia = v.gruppo;
            int riga0 = TestaGruppo;
            for (int k = i; k < fine; ++k) {
                g.righe.append(riga(voci.at(k), 90, riga0, LarghezzaColonna - 180, DidascaliaGruppo));
                riga0 += voci.at(k).righe * PassoRiga;
            }
            g.bottoneLeft = 90 + DidascaliaGruppo;
            g.bottoneTop = riga0;
            Elemento e;
            e.pagina = pagina;
            e.left = Margine + colonna * PassoColonna;
            e.top = top;
            e.width = LarghezzaColonna;
            e.height = altezza;
            e.gruppo = g;
            elementi.append(e);
            i = fine;
        }
    }
    return elementi;
}

} // namespace

const QList<Elemento>& Impagina()
{
    // Built once and kept, so the field table must be complete before the first call.
    static const QList<Elemento> elementi = impagina();
    return elementi;
}

bool CasellaDiVisualizzazione(int indice)
{
    // The same boxes that vociDellaPagina puts in place of hidden fields: a new one there belongs
    // here too.
    return indice == 1295 || indice == 1672 || indice == 1674 || indice == 1692 || indice == 1694;
}

const QList<QPair<QString, QString>>& PulsantiBarra()
{
    // The last ten keys are those of PulsantiPropri, which lists them in another order, so the two
    // are matched by key and not by position.
    static const QList<QPair<QString, QString>> pulsanti{
        {QStringLiteral("Ricerca"), QStringLiteral("(R) Ricerca")},
        {QStringLiteral("Salva"), QStringLiteral("(S) Salva")},
        {QStringLiteral("Cancella"), QStringLiteral("(C) Cancella")},
        {QStringLiteral("Annulla"), QStringLiteral("(A) Annulla")},
        {QStringLiteral("Duplica"), QStringLiteral("(D) Duplica")},
        {QStringLiteral("VarKey"), QStringLiteral("(V) Varia campi chiave")},
        {QStringLiteral("Lista"), QStringLiteral("(L) Lista")},
        {QStringLiteral("ListaInd"), QStringLiteral("(-) Precedente nella lista")},
        {QStringLiteral("ListaAvanti"), QStringLiteral("(+) Successivo nella lista")},
        {QStringLiteral("Inizio"), QStringLiteral("(I) Inizio Archivio")},
        {QStringLiteral("Precedente"), QStringLiteral("(P) Precedente")},
        {QStringLiteral("Successivo"), QStringLiteral("(U) Successivo")},
        {QStringLiteral("Fine"), QStringLiteral("(F) Fine Archivio")},
        {QStringLiteral("Chiudi"), QStringLiteral("(H) Chiudi")},
        {QStringLiteral("Menu"), QStringLiteral("(M) Menu")},
        {QStringLiteral("Dettaglio"), QStringLiteral("(E - F10) Linee di dettaglio")},
        {QStringLiteral("DettPagam"), QStringLiteral("(G) Dettaglio pagamenti")},
        {QStringLiteral("DettIva"), QStringLiteral("(J) Riepilogo Iva")},
        {QStringLiteral("AltriDati"), QStringLiteral("(O) - Altri dati")},
        {QStringLiteral("Stampa"), QStringLiteral("(T) sTampa")},
        {QStringLiteral("DeStampa"), QStringLiteral("(N) Annulla la stampa")},
        {QStringLiteral("Contabil"), QStringLiteral("(K) Contabilizza")},
        {QStringLiteral("DeContab"), QStringLiteral("(B) Annulla contabilizzazione")},
        {QStringLiteral("Magaz"), QStringLiteral("(W) Crea Mov. magazzino")},
        {QStringLiteral("Allegati"), QStringLiteral("(X) - Estrai allegati")},
    };
    return pulsanti;
}

const QStringList& PulsantiNascosti()
{
    // These keys stay in PulsantiBarra as well, so hiding a button does not change the order of
    // the others.
    static const QStringList chiavi{
        QStringLiteral("Allegati"), QStringLiteral("Duplica"),  QStringLiteral("Magaz"),
    };
    return chiavi;
}

} // namespace ImpaginazioneScheda
