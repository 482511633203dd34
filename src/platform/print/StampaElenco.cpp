/*
 * Prints a list as a table through a print job. The columns are chosen first, then the job is
 * opened, and the destination decides the path: for a file the cells go out as text rows,
 * otherwise titles and rows are placed cell by cell, with a new page and repeated titles when the
 * height runs out. Both paths end with FineStampa, which a job that refused to open does not get.
 */
#include "platform/print/StampaElenco.h"

#include "platform/print/MotoreStampa.h"

#include <QVector>

namespace stampa {

namespace {

QString taglia(const QFont& font, const QString& testo, double larghezza)
{
    if (LarghezzaTesto(font, testo) <= larghezza)
        return testo;
    // Binary search for the longest prefix that fits. The midpoint rounds up because lo = m must
    // advance: with lo 3 and hi 4, rounding down would give 3 again without end. A negative width
    // yields an empty text.
    int lo = 0, hi = int(testo.size());
    while (lo < hi) {
        const int m = (lo + hi + 1) / 2;
        if (LarghezzaTesto(font, testo.left(m)) <= larghezza)
            lo = m;
        else
            hi = m - 1;
    }
    return testo.left(lo);
}

// File destination: the cells as they are, titles first.
void scriviCelle(MotoreStampa& job, const SorgenteElenco& s, const QVector<int>& cols)
{
    OpzioniStampa& o = *job.ogOpzSta;
    QStringList righe;
    auto riga = [&](auto cella) {
        QStringList campi;
        for (int c : cols) {
            QString t = cella(c);
            if (o.FileForm == 1) {
                // 120 twips count as one character, so a column of 1440 twips is 12 characters
                // wide.
                const int car = std::max(1, s.LarghezzaColonna(c) / 120);
                t = s.AllineamentoColonna(c) == 1 ? t.left(car).rightJustified(car) : t.left(car).leftJustified(car);
            } else if (!o.DelimStr.isEmpty()) {
                // A delimiter inside the text is doubled: with a quote as delimiter, a"b becomes
                // "a""b".
                t = o.DelimStr + t.replace(o.DelimStr, o.DelimStr + o.DelimStr) + o.DelimStr;
            }
            campi << t;
        }
        righe << (o.FileForm == 1 ? campi.join(QLatin1Char(' ')).trimmed() : campi.join(o.SepCampi.isEmpty() ? QStringLiteral(";") : o.SepCampi));
    };
    riga([&](int c) { return s.TitoloColonna(c); });
    for (int r = 0; r < s.NumeroRighe(); ++r)
        riga([&](int c) { return s.TestoCella(r, c); });
    job.AccodaRigheFile(righe);
}

} // namespace

bool StampaElenco(MotoreStampa& job, const SorgenteElenco& s, const QFont& font, int orientamento, const QString& colonne)
{
    job.Orientamento = orientamento == 2 ? 2 : 1;
    QVector<int> cols;
    const bool soloVisibili = colonne.compare(QLatin1String("V"), Qt::CaseInsensitive) == 0;
    // cols maps print positions to source columns; a column without width is left out even when
    // all are asked for.
    for (int c = 0; c < s.NumeroColonne(); ++c)
        if ((!soloVisibili || s.ColonnaVisibile(c)) && s.LarghezzaColonna(c) > 0)
            cols << c;
    std::int16_t risposta = 0;
    job.ApriStampa(0, risposta);
    if (risposta != 0)
        return false;
    if (job.ogOpzSta && job.ogOpzSta->oiStaVid == 2) {
        scriviCelle(job, s, cols);
        job.FineStampa();
        return true;
    }
    QFont grassetto = font;
    grassetto.setBold(true);
    job.AggiungiFont(DescrittoreFont(grassetto), QStringLiteral("ElencoTitoli"));
    job.AggiungiFont(DescrittoreFont(font), QStringLiteral("ElencoRighe"));
    job.IniziaDocumento();

    const double utile = job.LarghezzaFoglio() - job.MrSin - job.MrDes;
    double totale = 0;
    for (int c : cols)
        totale += s.LarghezzaColonna(c) * 25.4 / 1440;
    // Shrinks a table that is too wide but does not stretch a narrow one: 380 mm of columns on 190
    // mm usable give 0.5.
    const double scala = totale > utile && totale > 0 ? utile / totale : 1;
    QVector<double> x0, x1;
    double x = 0;
    for (int c : cols) {
        x0 << x;
        x += s.LarghezzaColonna(c) * 25.4 / 1440 * scala;
        // Leaves 1 mm between neighbouring columns; after the loop x is the width of the whole
        // table.
        x1 << x - 1;
    }
    const double passo = std::max(AltezzaRiga(font), AltezzaRiga(grassetto)) + job.Interl * 25.4 / 72;
    const double fondo = job.AltezzaFoglio() - job.MrAlt - job.MrBas;
    const bool grigia = job.LeggiOpzione(QStringLiteral("UltRigaGrigia")).IsEmpty()
                            ? false
                            : job.LeggiOpzione(QStringLiteral("UltRigaGrigia")).toBool();

    double y = 0;
    auto cella = [&](int i, const QString& testo, const QFont& f) {
        const int c = cols[i];
        job.XInizioCampo = float(job.MrSin + x0[i]);
        job.XFineCampo = float(job.MrSin + std::max(x0[i] + 0.1, x1[i]));
        job.PosizioneY = float(job.MrAlt + y);
        const int al = s.AllineamentoColonna(c);
        job.Allineamento = al == 1 ? QStringLiteral("D") : al == 2 ? QStringLiteral("C") : QStringLiteral("S");
        // The text is cut by the measure of f, so f must be the font currently selected in the
        // job.
        job.StampaTesto(0, taglia(f, testo, x1[i] - x0[i]));
    };
    auto titoli = [&] {
        job.SelezionaFont(QStringLiteral("ElencoTitoli"));
        for (int i = 0; i < cols.size(); ++i)
            cella(i, s.TitoloColonna(cols[i]), grassetto);
        y += passo;
        // The rule lies half of Interl above the next row, as 25.4 / 144 is half a point in
        // millimetres.
        job.Linea(job.MrSin, job.MrAlt + y - job.Interl * 25.4 / 144, job.MrSin + x, job.MrAlt + y - job.Interl * 25.4 / 144);
        job.SelezionaFont(QStringLiteral("ElencoRighe"));
    };
    job.MultiRiga = 0;
    titoli();
    for (int r = 0; r < s.NumeroRighe(); ++r) {
        if (job.VerificaInterruzione() != 0)
            break;
        // Tested once per row, so a page too low for the titles and one row still gets a row and
        // the loop moves on.
        if (y + passo > fondo) {
            job.NuovaPagina();
            y = 0;
            titoli();
        }
        if (grigia && r == s.NumeroRighe() - 1) {
            job.ModoDisegno = 10;
            job.Linea(job.MrSin, job.MrAlt + y, job.MrSin + x, job.MrAlt + y + passo, 0xC0C0C0L, QStringLiteral("BF"));
            job.ModoDisegno = 13;
        }
        for (int i = 0; i < cols.size(); ++i)
            cella(i, s.TestoCella(r, cols[i]), font);
        y += passo;
    }
    job.FineStampa();
    return true;
}

} // namespace stampa
