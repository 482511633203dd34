/*
 * Ties one text box to one column of a table, or to several columns joined by a separator, and
 * converts both ways between the stored values and the text on screen. The constructor takes type,
 * size and decimals from the table definition and picks the kind that steers all later formatting
 * and reading. Showing a record keeps its values beside the box; the change tests read the box
 * text back and compare it with those kept values, so these must be loaded before a change means
 * anything. Entering the box swaps a masked number for its plain form, and leaving it checks the
 * text and formats it again. Unreadable text travels as an empty optional, distinct from a
 * readable blank, which is Null.
 */
#include "platform/engines/CampoLegato.h"

#include "platform/db/public/Field.h"
#include "platform/db/public/TableDef.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/vb/TestiValori.h"
#include "platform/vb/Testo.h"

#include <cmath>
#include <limits>

namespace motori {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

// Booleans count as whole numbers here, so a Boolean column takes the Intero kind and is shown
// through toLong or its mask.
bool intero(int tipo) { return tipo == db::dbBoolean || tipo == db::dbByte || tipo == db::dbInteger || tipo == db::dbLong; }
bool decimale(int tipo) { return tipo == db::dbCurrency || tipo == db::dbSingle || tipo == db::dbDouble; }

bool vuoto(const vb::Variant& v)
{
    return v.IsNull() || v.IsEmpty() || (v.tipo() == vb::TipoVar::String && v.toString().isEmpty());
}

} // namespace

// Packs three limits into one number: the sign says whether negatives are allowed, the whole part
// how many whole digits, the first decimal how many decimals. For example -8.2 gives segno true,
// interi 8, decimali 2. Null, zero, unreadable text and other non-numeric values leave presente
// false, which means no limits.
Picture Picture::Da(const vb::Variant& valore)
{
    Picture p;
    if (valore.IsNull() || valore.IsEmpty())
        return p;
    double d = 0;
    if (valore.tipo() == vb::TipoVar::String) {
        QString t = valore.toString().trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        d = t.toDouble(&ok);
        if (!ok)
            return p;
    } else if (valore.IsNumeric()) {
        d = valore.toDouble();
    }
    if (d == 0)
        return p;
    p.presente = true;
    p.segno = d < 0;
    const double a = std::fabs(d);
    // The small addend keeps a double that lies just under a whole number from losing a digit:
    // 5.9999999999 gives 6, and the decimal digit then rounds to 0.
    p.interi = int(std::floor(a + 1e-9));
    p.decimali = int(std::lround((a - p.interi) * 10)) % 10;
    return p;
}

// A name starting with a bar describes a composite: "|-|A|B" has its second bar at index 2, so the
// separator is "-" and the columns are A and B. Any other name is a single column.
CampoLegato::CampoLegato(const QString& nome, forms::TextBox* casella, const db::TableDef& tabella)
    : nome_(nome), casella_(casella)
{
    if (nome.startsWith(QLatin1Char('|'))) {
        const int fine = int(nome.indexOf(QLatin1Char('|'), 1));
        // Below 2 means either no closing bar (-1) or an empty separator (1, as in "||A"); both
        // raise error 5.
        if (fine < 2)
            vb::SollevaErrore(5, nome);
        separatore_ = nome.mid(1, fine - 1);
        colonne_ = nome.mid(fine + 1).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (colonne_.isEmpty())
            vb::SollevaErrore(5, nome);
        genere_ = Genere::Composto;
    } else {
        colonne_ = {nome};
    }
    for (const QString& c : colonne_) {
        const db::Field& f = tabella.Fields(c);  // 3265 naming the column
        tipi_.append(f.Type());
        dimensioni_.append(f.Size());
        decimali_.append(f.Decimals());
        soloData_.append(f.SoloData());
    }
    if (genere_ != Genere::Composto) {
        const int t = tipi_.first();
        genere_ = intero(t) ? Genere::Intero : decimale(t) ? Genere::Decimale : t == db::dbDate ? Genere::Data : Genere::Testo;
        // Only a single text column limits typing in the box; the parts of a composite are checked
        // when they are read, since the box also holds separators.
        if (genere_ == Genere::Testo && casella_ && dimensioni_.first() > 0)
            casella_->setMaxLength(int(dimensioni_.first()));
    }
    memorizzati_ = Valori(colonne_.size(), vb::Variant::Null());
}

// ---- showing

namespace {

// A box shows a fraction with two decimals at least where its mask allows them: "#,###.^^" gives
// "337,20", never "337,2"; "2,125" and "337" stay as they are.
QString conDueDecimali(const QString& testo, const QString& maschera)
{
    // The mask marks decimals with a point, the formatted text with a comma. With "#,###.^^" two
    // characters follow the point, and "337,2" has one digit after its comma, so a zero is added.
    const qsizetype punto = maschera.indexOf(QLatin1Char('.'));
    const qsizetype virgola = testo.indexOf(QLatin1Char(','));
    if (punto < 0 || maschera.size() - punto - 1 < 2 || virgola < 0 || testo.size() - virgola - 1 != 1)
        return testo;
    return testo + QLatin1Char('0');
}

} // namespace

QString CampoLegato::NomeMostrato() const
{
    if (!descrizione.isEmpty())
        return descrizione;
    return casella_ ? casella_->ToolTipText().trimmed() : QString();
}

QString CampoLegato::Descrizione() const
{
    const QString nome = NomeMostrato();
    return nome.isEmpty() ? nome_ : nome;
}

// With modifica true the mask is skipped, giving the plain number to type over; dates and texts
// look the same either way.
QString CampoLegato::mostraSemplice(const vb::Variant& v, bool modifica) const
{
    if (v.IsNull() || v.IsEmpty())
        return {};
    switch (genere_) {
    case Genere::Intero:
        if (!modifica && !maschera.isEmpty())
            return ug().FormattaConMaschera(v, maschera);
        return QString::number(v.toLong());
    case Genere::Decimale:
        if (!modifica && !maschera.isEmpty())
            return conDueDecimali(ug().FormattaConMaschera(v, maschera), maschera);
        return ug().NumeroInTesto(v);
    case Genere::Data: {
        if (v.tipo() != vb::TipoVar::Date)
            return v.toString();
        const vb::Date d = v.toDate();
        // osFormato, when set, wins outright; otherwise the time is appended only to a date that
        // carries one.
        QString formato = osFormato;
        if (formato.isEmpty())
            formato = formatoData + (d.haOra() ? QStringLiteral(" hh:mm:ss") : QString());
        return vb::Format(v, formato);
    }
    default:
        return v.toString();
    }
}

QString CampoLegato::TestoMostrato(const Valori& v) const
{
    if (genere_ != Genere::Composto)
        return mostraSemplice(v.value(0), false);
    QStringList parti;
    bool tutteVuote = true;
    for (int i = 0; i < colonne_.size(); ++i) {
        const vb::Variant x = v.value(i);
        const QString p = (x.IsNull() || x.IsEmpty()) ? QString() : x.toString();
        tutteVuote = tutteVuote && p.isEmpty();
        parti << p;
    }
    // All parts empty give an empty box rather than bare separators. A partly filled value keeps
    // every separator, so A, Null, C with "-" shows "A--C" and Leggi puts each part back in its
    // own column.
    return tutteVuote ? QString() : parti.join(separatore_);
}

QString CampoLegato::TestoModifica(const Valori& v) const
{
    if (genere_ != Genere::Composto)
        return mostraSemplice(v.value(0), true);
    return TestoMostrato(v);
}

// ---- reading

// What a box reads is what a grid cell of the same column reads (vb::LeggiDigitato); the
// binding's picture then narrows a number: no more decimals than it shows, no sign where it
// has none, no more whole digits than it has.
vb::LetturaDigitata CampoLegato::leggiSemplice(const QString& testoBox, int i) const
{
    vb::FormaDigitata forma = db::FormaDigitata(tipi_[i], decimali_[i], dimensioni_[i], !soloData_[i]);
    const bool numero = forma.genere == vb::FormaDigitata::Intero || forma.genere == vb::FormaDigitata::Decimale;
    // The picture can only tighten the column's decimals; a negative count in forma gives way to
    // the picture's.
    if (forma.genere == vb::FormaDigitata::Decimale && picture.presente
        && (forma.decimali < 0 || picture.decimali < forma.decimali))
        forma.decimali = picture.decimali;
    const vb::LetturaDigitata l = vb::LeggiDigitato(testoBox, forma);
    if (numero && l.valore && !l.valore->IsNull())
        if (const QString motivo = fuoriPicture(*l.valore); !motivo.isEmpty())
            return {std::nullopt, motivo};
    return l;
}

// Why a number is outside the picture; "" when it is within.
QString CampoLegato::fuoriPicture(const vb::Variant& numero) const
{
    if (!picture.presente)
        return {};
    const bool valuta = numero.tipo() == vb::TipoVar::Currency;
    const bool negativo = valuta ? numero.toCurrency().raw() < 0 : numero.toDouble() < 0;
    if (negativo && !picture.segno)
        return vb::testi::NumeriNonNegativi();
    if (picture.interi <= 0)
        return {};
    // Currency is measured on its scaled integer, without passing through a double first. With
    // interi 3, 999 is below 10^3 and passes, while 1000 is refused. An interi of 0, handled
    // above, sets no limit on whole digits.
    const double interi = valuta ? double(std::abs(numero.toCurrency().raw() / vb::Currency::Scala))
                                 : std::floor(std::fabs(numero.toDouble()));
    return interi < std::pow(10.0, picture.interi) ? QString() : vb::testi::AlMassimoCifreIntere(picture.interi);
}

// On success returns one value per column, Null for a blank one; on refusal returns nullopt and
// writes the reason, if the caller asked for it. motivo is left untouched on success.
std::optional<CampoLegato::Valori> CampoLegato::Leggi(const QString& t, QString* motivo) const
{
    const auto rifiuta = [&](const QString& perche) {
        if (motivo)
            *motivo = perche;
        return std::nullopt;
    };
    if (genere_ != Genere::Composto) {
        const vb::LetturaDigitata l = leggiSemplice(t, 0);
        if (!l.valore)
            return rifiuta(l.motivo);
        return Valori{*l.valore};
    }
    const int n = int(colonne_.size());
    QStringList parti;
    const QString s = t.trimmed();
    if (s.isEmpty()) {
        parti = QStringList(n, QString());
    } else if (s.contains(separatore_)) {
        parti = s.split(separatore_);
        if (parti.size() > n)
            return rifiuta(vb::testi::AlMassimoParti(n, separatore_));
    } else {
        // Without a separator the text is cut by column sizes: sizes 2 and 4 turn "AB1234" into
        // "AB" and "1234". The last column takes whatever remains, so excess text reaches its own
        // check instead of being dropped. An earlier column without a size takes all the rest.
        int pos = 0;
        for (int i = 0; i < n; ++i) {
            if (i == n - 1) {
                parti << s.mid(pos);
            } else {
                const int lung = int(dimensioni_[i] > 0 ? dimensioni_[i] : s.size());
                parti << s.mid(pos, lung);
                pos += lung;
            }
        }
    }
    // Too few parts are allowed: the missing trailing columns become Null.
    while (parti.size() < n)
        parti << QString();
    Valori v;
    for (int i = 0; i < n; ++i) {
        const QString p = parti[i].trimmed();
        if (p.isEmpty()) {
            v << vb::Variant::Null();
            continue;
        }
        const vb::LetturaDigitata l = leggiSemplice(p, i);
        if (!l.valore)
            return rifiuta(l.motivo);
        v << *l.valore;
    }
    return v;
}

QString CampoLegato::Rifiuto() const
{
    QString motivo;
    if (!casella_ || Leggi(casella_->Text(), &motivo))
        return {};
    return vb::testi::ValoreNonValido(Descrizione(), motivo);
}

// Null, Empty and "" are equal to each other and differ from anything else, so a blank box matches
// a stored empty string. If either side is a string, both are compared as text.
bool CampoLegato::Uguali(const vb::Variant& a, const vb::Variant& b)
{
    if (vuoto(a) || vuoto(b))
        return vuoto(a) && vuoto(b);
    try {
        if (a.tipo() == vb::TipoVar::String || b.tipo() == vb::TipoVar::String)
            return a.toString() == b.toString();
        return vb::Variant::compare(a, b) == 0;
    } catch (const vb::ErroreVb&) {  // 13: values of unlike kinds differ
        return false;
    }
}

// ---- the box

void CampoLegato::Mostra(const Valori& memorizzati)
{
    memorizzati_ = memorizzati;
    while (memorizzati_.size() < colonne_.size())
        memorizzati_ << vb::Variant::Null();
    if (casella_)
        casella_->setText(TestoMostrato(memorizzati_));
}

void CampoLegato::Rileggi(const Valori& memorizzati)
{
    // The test must run against the old stored values, before they are replaced. A box with
    // pending typing keeps its text and only its baseline moves, so later change tests measure
    // against the new values.
    if (!Modificato()) {
        Mostra(memorizzati);
        return;
    }
    memorizzati_ = memorizzati;
    while (memorizzati_.size() < colonne_.size())
        memorizzati_ << vb::Variant::Null();
}

void CampoLegato::Svuota()
{
    memorizzati_ = Valori(colonne_.size(), vb::Variant::Null());
    if (casella_)
        casella_->setText(QString());
}

std::optional<CampoLegato::Valori> CampoLegato::ValoriCasella() const
{
    // Without a box the stored values stand in, so no column can appear changed.
    if (!casella_)
        return memorizzati_;
    return Leggi(casella_->Text());
}

bool CampoLegato::ColonnaModificata(int i) const
{
    const auto v = ValoriCasella();
    // Text that cannot be read counts as a change in every column, so that it is not passed over
    // as untouched.
    if (!v)
        return true;
    return !Uguali(v->value(i), memorizzati_.value(i));
}

bool CampoLegato::Modificato() const
{
    if (!casella_)
        return false;
    const QString t = casella_->Text();
    // Text identical to what was shown is no edit, even where the mask hides digits: 2.125
    // displayed with two decimals would read back as a different number.
    if (t == TestoMostrato(memorizzati_))
        return false;
    const auto v = Leggi(t);
    if (!v)
        return true;
    // Different text may still hold the same value, such as a number whose mask was removed by
    // EntraModifica, so the values decide.
    for (int i = 0; i < colonne_.size(); ++i)
        if (!Uguali(v->value(i), memorizzati_.value(i)))
            return true;
    return false;
}

void CampoLegato::EntraModifica()
{
    if (!casella_ || (genere_ != Genere::Intero && genere_ != Genere::Decimale))
        return;
    // Starts from the box, not the stored values, so typing not yet saved survives; unreadable
    // text stays as it is for correction.
    if (const auto v = ValoriCasella())
        casella_->setText(TestoModifica(*v));
}

bool CampoLegato::EsciModifica(long coloreErrore, long coloreSfondo)
{
    if (!casella_)
        return true;
    const auto v = ValoriCasella();
    if (!v) {
        casella_->setBackColor(coloreErrore);
        return false;
    }
    // Accepted input is rewritten in display form, so a composite typed as "AB1234" becomes
    // "AB-1234" with separator "-". Plain text stays exactly as typed. The stored values are not
    // touched, so the field still counts as modified.
    const QString mostrato = TestoMostrato(*v);
    if (genere_ != Genere::Testo && casella_->Text() != mostrato)
        casella_->setText(mostrato);
    casella_->setBackColor(coloreSfondo);
    return true;
}

} // namespace motori
