#include "platform/db/core/ElencoSuRichiesta.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/Field.h"
#include "platform/db/core/Registro.h"
#include "platform/vb/ErroreVb.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace db::interno {
namespace {

const QString Sorgente = QStringLiteral("AccessoDati");
constexpr long RigheBlocco = 200;
constexpr long RigheTenute = 1000;  // the window kept around the rows last asked for

QString senzaVirgolette(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'[' || s.front() == u'`'))
        return s.mid(1, s.size() - 2);
    return s;
}

// The ORDER BY list split at its top-level commas (brackets and quotes kept together).
QStringList termini(const QString& lista)
{
    QStringList r;
    int livello = 0;
    QChar virgolette;
    int inizio = 0;
    for (int i = 0; i < lista.size(); ++i) {
        const QChar c = lista[i];
        if (!virgolette.isNull()) {
            if (c == virgolette)
                virgolette = QChar();
        } else if (c == u'\'' || c == u'"') {
            virgolette = c;
        } else if (c == u'[') {
            virgolette = u']';
        } else if (c == u'(') {
            ++livello;
        } else if (c == u')') {
            --livello;
        } else if (c == u',' && livello == 0) {
            r << lista.mid(inizio, i - inizio).trimmed();
            inizio = i + 1;
        }
    }
    if (!lista.trimmed().isEmpty())
        r << lista.mid(inizio).trimmed();
    return r;
}

bool ugualeChiave(const vb::Variant& a, const vb::Variant& b)
{
    return !a.IsNull() && !b.IsNull() && a.toString() == b.toString();
}

} // namespace

DatabaseAperto& ElencoSuRichiesta::db() const { return Registro::istanza().database(idDb_); }

std::unique_ptr<ElencoSuRichiesta> ElencoSuRichiesta::crea(DatabaseAperto& d, const QString& sql,
                                                           const QStringList& nomi, const QVector<TipoColonna>& tipi)
{
    QString base = sql.trimmed();
    while (base.endsWith(u';'))
        base = base.left(base.size() - 1).trimmed();
    if (HaLimite(base))
        return nullptr;
    const QString ordine = OrdinamentoDi(base);
    base = SostituisciOrdinamento(base, {});
    const AnalisiSelect analisi = AnalizzaSelect(base);
    if (!analisi.semplice || analisi.posizioneFrom <= 0 || analisi.tabelle.isEmpty())
        return nullptr;
    const RiferimentoTabella& prima = analisi.tabelle.first();
    const InfoTabella* info = d.tabella(prima.tabella);
    if (!info || info->chiave.isEmpty() || prima.riferimento.isEmpty())
        return nullptr;

    std::unique_ptr<ElencoSuRichiesta> e(new ElencoSuRichiesta);
    e->idDb_ = d.id;
    e->server_ = d.motore().server();
    e->nomi_ = nomi;
    e->visibili_ = int(nomi.size());
    e->tipi_ = tipi;
    QString aggiunte;
    static const QRegularExpression nulls(QStringLiteral("\\s+NULLS\\s+(FIRST|LAST)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression direzione(QStringLiteral("\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression collazione(QStringLiteral("\\s+COLLATE\\s+(\\w+|\"[^\"]+\")$"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression numero(QStringLiteral("^[0-9]+$"));
    for (QString t : termini(ordine)) {
        std::optional<bool> nullPrima;
        if (const auto m = nulls.match(t); m.hasMatch()) {
            nullPrima = m.captured(1).compare(QLatin1String("FIRST"), Qt::CaseInsensitive) == 0;
            t = t.left(m.capturedStart()).trimmed();
        }
        bool discendente = false;
        if (const auto m = direzione.match(t); m.hasMatch()) {
            discendente = m.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            t = t.left(m.capturedStart()).trimmed();
        }
        QString collata;
        if (const auto m = collazione.match(t); m.hasMatch()) {
            collata = m.captured(0);
            t = t.left(m.capturedStart()).trimmed();
        }
        // Where the engine puts Null when not told: SQLite below every value, PostgreSQL above.
        const bool nulli = nullPrima.value_or(e->server_ ? discendente : !discendente);
        // An output column (by number, or by a name the statement gives it) is read as it is.
        int colonna = -1;
        if (numero.match(t).hasMatch())
            colonna = t.toInt() - 1;
        else if (!t.contains(u'.') && !t.contains(u'('))
            for (int i = 0; i < nomi.size(); ++i)
                if (nomi[i].compare(senzaVirgolette(t), Qt::CaseInsensitive) == 0) {
                    if (colonna >= 0)
                        return nullptr;  // two output columns of that name
                    colonna = i;
                }
        if (colonna >= nomi.size())
            return nullptr;
        if (colonna >= 0) {
            e->termini_ << Termine{QStringLiteral("plimor_elenco.") + NomeQuotato(nomi[colonna]) + collata, colonna,
                                   discendente, nulli};
            continue;
        }
        const QString alias = QStringLiteral("plimor_o%1").arg(e->termini_.size());
        aggiunte += QStringLiteral(", %1 AS %2").arg(t, alias);
        e->termini_ << Termine{QStringLiteral("plimor_elenco.") + alias + collata, int(e->tipi_.size()), discendente,
                               nulli};
        e->tipi_ << TipoColonna{};
    }
    // The key ends the order, so that ties keep one order and every row has a place.
    for (const QString& k : info->chiave) {
        const QString alias = QStringLiteral("plimor_k%1").arg(e->chiavi_);
        aggiunte += QStringLiteral(", %1.%2 AS %3").arg(prima.riferimento, NomeQuotato(k), alias);
        const TipoColonna tipo = info->colonne[info->indice(k)].tipo;
        e->termini_ << Termine{QStringLiteral("plimor_elenco.") + alias, int(e->tipi_.size()), false,
                               !e->server_};  // a key holds no Null: the engine's own order
        e->tipi_ << tipo;
        e->tipiChiave_ << tipo;
        e->nomiChiave_ << k;
        ++e->chiavi_;
    }
    e->interno_ = base.left(analisi.posizioneFrom) + aggiunte + u' ' + base.mid(analisi.posizioneFrom);
    return e;
}

ElencoSuRichiesta::Condizione ElencoSuRichiesta::dopo(const QVector<vb::Variant>& tupla, bool indietro,
                                                      bool inclusa) const
{
    // Each term puts Null first or last (see crea); the reversed order turns it round.
    Condizione c;
    QStringList alternative;
    QString uguali;
    QVector<vb::Variant> valoriUguali;
    for (int i = 0; i < termini_.size(); ++i) {
        const Termine& t = termini_[i];
        const bool discendente = t.discendente != indietro;
        const bool nullPrima = t.nullPrima != indietro;
        const QString op = discendente ? QStringLiteral(" < ") : QStringLiteral(" > ");
        const vb::Variant& v = tupla[i];
        QString oltre;
        if (v.IsNull())
            oltre = nullPrima ? t.riferimento + QStringLiteral(" IS NOT NULL") : QString();
        else
            oltre = nullPrima ? t.riferimento + op + QStringLiteral("{?}")
                              : u'(' + t.riferimento + op + QStringLiteral("{?} OR ") + t.riferimento + QStringLiteral(" IS NULL)");
        if (!oltre.isEmpty()) {
            alternative << u'(' + (uguali.isEmpty() ? QString() : uguali + QStringLiteral(" AND ")) + oltre + u')';
            c.valori << valoriUguali;
            if (!v.IsNull())
                c.valori << v;
        }
        uguali += (uguali.isEmpty() ? QString() : QStringLiteral(" AND "))
                  + (v.IsNull() ? t.riferimento + QStringLiteral(" IS NULL") : t.riferimento + QStringLiteral(" = {?}"));
        if (!v.IsNull())
            valoriUguali << v;
    }
    if (inclusa) {
        alternative << u'(' + uguali + u')';
        c.valori << valoriUguali;
    }
    if (alternative.isEmpty()) {
        c.sql = QStringLiteral("1 = 0");
        c.valori.clear();
        return c;
    }
    c.sql = u'(' + alternative.join(QStringLiteral(" OR ")) + u')';
    // The first sort value bounds the range, so that an index on it can serve; where Null sorts
    // last, the rows with no first value follow apart (an OR would take the index away).
    const Termine& t = termini_.first();
    const bool discendente = t.discendente != indietro;
    if (!tupla.first().IsNull()) {
        c.sql = t.riferimento + (discendente ? QStringLiteral(" <= {?}") : QStringLiteral(" >= {?}")) + QStringLiteral(" AND ") + c.sql;
        c.valori.prepend(tupla.first());
        if (t.nullPrima == indietro)
            c.coda = t.riferimento + QStringLiteral(" IS NULL");
    }
    return c;
}

namespace {
// "{?}" becomes the engine's numbered parameters, from `primo`.
QString numera(QString sql, const DatabaseAperto& d, int primo = 1)
{
    int n = primo;
    for (int i = sql.indexOf(QStringLiteral("{?}")); i >= 0; i = sql.indexOf(QStringLiteral("{?}"), i)) {
        const QString p = d.segnaposto(n++);
        sql.replace(i, 3, p);
        i += int(p.size());
    }
    return sql;
}

} // namespace

QVector<ElencoSuRichiesta::Riga> ElencoSuRichiesta::leggi(const Condizione& c, bool indietro, long quante, long salta)
{
    QVector<Riga> righe = leggiParte(c.sql, c.valori, indietro, quante, salta);
    if (!c.coda.isEmpty() && righe.size() < quante)
        righe << leggiParte(c.coda, c.valoriCoda, indietro, quante - long(righe.size()), 0);
    lette_ += righe.size();
    if (indietro)
        std::reverse(righe.begin(), righe.end());
    return righe;
}

QVector<ElencoSuRichiesta::Riga> ElencoSuRichiesta::leggiParte(const QString& dove, const QVector<vb::Variant>& valori,
                                                               bool indietro, long quante, long salta)
{
    DatabaseAperto& d = db();
    QStringList ordine;
    // The server's sort values are read as its text, exactly as stored (a timestamp's fraction of a
    // second, a NUMERIC's decimals beyond a Currency's): those of the statement's own columns once
    // more after every column.
    QString copie;
    for (const Termine& t : termini_) {
        const bool discendente = t.discendente != indietro;
        ordine << t.riferimento + (discendente ? QStringLiteral(" DESC") : QString());
        // Null where the term puts it, told only where the engine would put it elsewhere.
        const bool nullPrima = t.nullPrima != indietro;
        if (nullPrima != (server_ ? discendente : !discendente))
            ordine.last() += nullPrima ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        if (server_ && t.indice < visibili_)
            copie += QStringLiteral(", ") + t.riferimento;
    }
    QString sql = QStringLiteral("SELECT plimor_elenco.*") + copie + QStringLiteral(" FROM (") + interno_ +
                  QStringLiteral(") plimor_elenco");
    if (!dove.isEmpty())
        sql += QStringLiteral(" WHERE ") + dove;
    sql += QStringLiteral(" ORDER BY ") + ordine.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT ") + QString::number(quante);
    if (salta > 0)
        sql += QStringLiteral(" OFFSET ") + QString::number(salta);
    sql = numera(sql, d);
    QVector<int> posizioni;
    for (const Termine& t : termini_)
        posizioni << t.indice;
    return d.motore().leggiOrdinate(sql, valori, tipi_, visibili_, posizioni, Sorgente);
}

long ElencoSuRichiesta::contaDove(const Condizione& c)
{
    return contaParte(c.sql, c.valori) + (c.coda.isEmpty() ? 0 : contaParte(c.coda, c.valoriCoda));
}

QString ElencoSuRichiesta::testoConteggio() const
{
    return QStringLiteral("SELECT COUNT(*) FROM (") + interno_ + QStringLiteral(") plimor_elenco");
}

void ElencoSuRichiesta::impostaTotale(long n)
{
    if (totale_ >= 0)
        return;
    totale_ = n;
    rivedi();  // rows read meanwhile beyond it count as well
}

long ElencoSuRichiesta::contaParte(const QString& dove, const QVector<vb::Variant>& valori)
{
    DatabaseAperto& d = db();
    QString sql = testoConteggio();
    if (!dove.isEmpty())
        sql += QStringLiteral(" WHERE ") + dove;
    sql = numera(sql, d);
    return d.motore().conta(sql, valori, Sorgente);
}

void ElencoSuRichiesta::imposta(QVector<Riga> righe, long inizio)
{
    finestra_ = std::move(righe);
    inizio_ = inizio;
    rivedi();
}

// What the window tells of the rows that exist.
void ElencoSuRichiesta::rivedi()
{
    note_ = std::max(note_, inizio_ + long(finestra_.size()));
    if (totale_ < 0)
        return;
    if (note_ > totale_)
        fineLetta_ = false;  // rows past the end: more may follow them
    totale_ = note_ = std::max(totale_, note_);
}

void ElencoSuRichiesta::fineTrovata(long righe)
{
    totale_ = note_ = righe;
    fineLetta_ = true;
}

bool ElencoSuRichiesta::leggiOltre(long quante)
{
    const long fine = inizio_ + long(finestra_.size());
    QVector<Riga> nuove = leggi(dopo(finestra_.last().ordine, false, false), false, quante);
    const bool ultime = nuove.size() < quante;
    finestra_ << nuove;
    if (ultime)
        fineTrovata(fine + long(nuove.size()));  // also when rows went meanwhile
    else
        rivedi();
    return ultime;
}

void ElencoSuRichiesta::taglia(long vicino)
{
    if (finestra_.size() <= RigheTenute)
        return;
    const long da = std::clamp(vicino - RigheTenute / 2, inizio_, inizio_ + long(finestra_.size()) - RigheTenute);
    finestra_ = finestra_.mid(da - inizio_, RigheTenute);
    inizio_ = da;
}

void ElencoSuRichiesta::primaSchermata()
{
    finestra_.clear();
    totale_ = -1;
    note_ = 0;
    fineLetta_ = false;
    // One row more than a screen tells whether there is more.
    imposta(leggi({}, false, RigheBlocco + 1), 0);
    if (finestra_.size() <= RigheBlocco)
        fineTrovata(finestra_.size());
}

long ElencoSuRichiesta::note() const { return totale_ >= 0 ? totale_ : note_; }

std::optional<long> ElencoSuRichiesta::totaleNoto() const
{
    return totale_ >= 0 ? std::optional<long>(totale_) : std::nullopt;
}

long ElencoSuRichiesta::totale()
{
    if (totale_ < 0) {
        totale_ = contaDove({});
        rivedi();  // never fewer than the rows read: those gone since stay as read
    }
    return totale_;
}

void ElencoSuRichiesta::sposta(long righe)
{
    inizio_ += righe;
    note_ += righe;
    if (totale_ >= 0)
        totale_ += righe;
    spostamento_ += righe;
}

void ElencoSuRichiesta::leggiPrima(long p)
{
    const long quante = std::min(inizio_, inizio_ - p + RigheBlocco);
    // One row more tells whether rows still lie before those read.
    const Condizione prima = dopo(finestra_.first().ordine, true, false);
    QVector<Riga> nuove = leggi(prima, true, quante + 1);
    const long lette = nuove.size();
    if (lette <= quante)
        sposta(lette - inizio_);  // the top: these are all the rows before the window
    else if (lette > inizio_)
        sposta(std::max(contaDove(prima), lette) - inizio_);  // more rows before it than it counted
    finestra_ = nuove + finestra_;
    inizio_ -= lette;
    rivedi();
}

const ElencoSuRichiesta::Riga* ElencoSuRichiesta::riga(long p)
{
    if (p < 0)
        return nullptr;
    // Past the count only from the last row: rows added since follow it.
    if (totale_ >= 0 && p >= totale_) {
        if (p >= totale_ + 2 * RigheBlocco || totale_ == 0)
            return nullptr;
        if (finestra_.isEmpty() || inizio_ + long(finestra_.size()) != totale_)
            return ultima() ? riga(p) : nullptr;
    }
    const long fine = inizio_ + long(finestra_.size());
    if (p >= inizio_ && p < fine) {
        // a row read: nothing more to read, unless it is the last one counted (below)
    } else if (!finestra_.isEmpty() && p >= fine && p < fine + 2 * RigheBlocco) {
        leggiOltre(p - fine + 1 + RigheBlocco);
    } else if (!finestra_.isEmpty() && p < inizio_ && p >= inizio_ - 2 * RigheBlocco) {
        const long prima = spostamento_;
        leggiPrima(p);
        p += spostamento_ - prima;
        if (p < 0)
            return nullptr;
    } else if (totale_ >= 0 && p >= totale_ - RigheBlocco) {
        return ultima() ? riga(p) : nullptr;
    } else {
        const long da = std::max(0L, p - RigheBlocco / 2);
        QVector<Riga> nuove = leggi({}, false, RigheBlocco + 1, da);
        if (nuove.size() <= RigheBlocco)
            fineTrovata(da + long(nuove.size()));
        imposta(std::move(nuove), da);
    }
    // The last row of a count that no read has reached: the count may be short of the rows the
    // list holds (read before rows among them left it), so the rows after it are read too.
    if (totale_ >= 0 && !fineLetta_ && p == totale_ - 1 && inizio_ + long(finestra_.size()) == totale_)
        leggiOltre(RigheBlocco + 1);
    taglia(p);
    if (p < inizio_ || p >= inizio_ + long(finestra_.size()))
        return nullptr;
    return &finestra_[p - inizio_];
}

const ElencoSuRichiesta::Riga* ElencoSuRichiesta::letta(long p) const
{
    return p >= inizio_ && p < inizio_ + long(finestra_.size()) ? &finestra_[p - inizio_] : nullptr;
}

const ElencoSuRichiesta::Riga* ElencoSuRichiesta::ultima()
{
    const long fine = inizio_ + long(finestra_.size());
    // The count may be older than rows added after the last one read.
    if (!finestra_.isEmpty() && totale_ >= 0 && fine == totale_ && leggiOltre(RigheBlocco + 1)) {
        taglia(totale_ - 1);
        return &finestra_.last();
    }
    totale();
    QVector<Riga> nuove = leggi({}, true, RigheBlocco);
    if (nuove.isEmpty()) {
        finestra_.clear();
        inizio_ = 0;
        fineTrovata(0);
        return nullptr;
    }
    // Fewer rows than counted: the list shrank meanwhile; more: it grew.
    fineTrovata(nuove.size() < RigheBlocco ? long(nuove.size()) : std::max(totale_, long(nuove.size())));
    const long inizio = totale_ - long(nuove.size());
    imposta(std::move(nuove), inizio);
    return &finestra_.last();
}

void ElencoSuRichiesta::cima()
{
    // Near the top the rows before the window are read to it; far from it the first screen again.
    while (!finestra_.isEmpty() && inizio_ <= 2 * RigheBlocco) {
        leggiPrima(0);
        if (inizio_ == 0) {
            taglia(0);
            return;
        }
    }
    QVector<Riga> nuove = leggi({}, false, RigheBlocco + 1);
    if (nuove.size() <= RigheBlocco)
        fineTrovata(nuove.size());
    imposta(std::move(nuove), 0);
}

long ElencoSuRichiesta::posizioneDi(const QVector<vb::Variant>& valori)
{
    if (valori.size() != chiavi_)
        return -1;
    const int primaChiave = int(termini_.size()) - chiavi_;
    for (int r = 0; r < finestra_.size(); ++r) {
        bool uguale = true;
        for (int k = 0; k < chiavi_ && uguale; ++k)
            uguale = ugualeChiave(finestra_[r].ordine[primaChiave + k], valori[k]);
        if (uguale)
            return inizio_ + r;
    }
    Condizione c;
    QStringList uguali;
    for (int k = 0; k < chiavi_; ++k) {
        uguali << termini_[primaChiave + k].riferimento + QStringLiteral(" = {?}");
        try {
            c.valori << ConvertiPerScrittura(valori[k], tipiChiave_[k], QString());
        } catch (const vb::ErroreVb&) {  // 13, 6, 3163: no key of this list has that value
            return -1;
        }
    }
    c.sql = uguali.join(QStringLiteral(" AND "));
    QVector<Riga> trovata = leggi(c, false, 1);
    if (trovata.isEmpty())
        return -1;
    const long p = contaDove(dopo(trovata.first().ordine, true, false));
    imposta(std::move(trovata), p);
    return p;
}

long ElencoSuRichiesta::cerca(int colonna, const QString& condizione, const QVector<vb::Variant>& valori, long da,
                              bool avanti)
{
    Condizione c;
    c.sql = u'(' + QString(condizione).replace(QStringLiteral("{c}"), QStringLiteral("plimor_elenco.") + NomeQuotato(nomi_[colonna])).replace(u'?', QStringLiteral("{?}")) + u')';
    c.valori = valori;
    const Riga* partenza = da >= 0 ? riga(da) : nullptr;
    if (partenza) {
        const Condizione oltre = dopo(partenza->ordine, !avanti, false);
        if (!oltre.coda.isEmpty()) {
            c.coda = c.sql + QStringLiteral(" AND ") + oltre.coda;
            c.valoriCoda = c.valori;
        }
        c.sql += QStringLiteral(" AND ") + oltre.sql;
        c.valori << oltre.valori;
    } else if (avanti ? da >= 0 : da < 0) {
        return -1;
    }
    QVector<Riga> trovata = leggi(c, !avanti, 1);
    if (trovata.isEmpty())
        return -1;
    const long p = contaDove(dopo(trovata.first().ordine, true, false));
    note_ = std::max(note_, p + 1);
    return p;
}

} // namespace db::interno
