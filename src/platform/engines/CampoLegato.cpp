#include "platform/engines/CampoLegato.h"

#include "platform/db/Field.h"
#include "platform/db/TableDef.h"
#include "platform/forms/TextBox.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/vb/Testo.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace motori {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

bool testo(int tipo) { return tipo == db::dbText || tipo == db::dbMemo || tipo == db::dbLongBinary; }
bool intero(int tipo) { return tipo == db::dbBoolean || tipo == db::dbByte || tipo == db::dbInteger || tipo == db::dbLong; }
bool decimale(int tipo) { return tipo == db::dbCurrency || tipo == db::dbSingle || tipo == db::dbDouble; }

// Digits of an integer part, leading zeros aside.
int cifre(const QString& parteIntera)
{
    QString s = parteIntera;
    while (s.size() > 1 && s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    return int(s.size());
}

// A date as the utility's date check accepts it, optionally followed by a blank and hh:mm[:ss].
std::optional<vb::Date> leggiData(const QString& t)
{
    static const QRegularExpression forma(QStringLiteral(R"(^(\S+)(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    const auto m = forma.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QString giorno = m.captured(1);
    std::optional<vb::Date> d;
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    static const QRegularExpression soloCifre(QStringLiteral(R"(^(\d{2})(\d{2})(\d{2}|\d{4})$)"));
    static const QRegularExpression conSeparatori(QStringLiteral(R"(^\d{1,2}([/-])\d{1,2}\1(\d{2}|\d{4})$)"));
    if (const auto i = iso.match(giorno); i.hasMatch()) {
        const QDate q(i.captured(1).toInt(), i.captured(2).toInt(), i.captured(3).toInt());
        if (q.isValid())
            d = vb::Date(q);
    } else if (const auto c = soloCifre.match(giorno); c.hasMatch()) {
        d = vb::Date::parse(c.captured(1) + QLatin1Char('/') + c.captured(2) + QLatin1Char('/') + c.captured(3));
    } else if (conSeparatori.match(giorno).hasMatch()) {
        d = vb::Date::parse(giorno);
    }
    if (!d)
        return std::nullopt;
    if (!m.captured(2).isEmpty()) {
        const int ore = m.captured(2).toInt(), minuti = m.captured(3).toInt();
        const int secondi = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
        if (ore > 23 || minuti > 59 || secondi > 59)
            return std::nullopt;
        d = vb::Date(d->year(), d->month(), d->day(), ore, minuti, secondi);
    }
    return d;
}

bool vuoto(const vb::Variant& v)
{
    return v.IsNull() || v.IsEmpty() || (v.tipo() == vb::TipoVar::String && v.toString().isEmpty());
}

} // namespace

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
    p.interi = int(std::floor(a + 1e-9));
    p.decimali = int(std::lround((a - p.interi) * 10)) % 10;
    return p;
}

CampoLegato::CampoLegato(const QString& nome, forms::TextBox* casella, const db::TableDef& tabella)
    : nome_(nome), casella_(casella)
{
    if (nome.startsWith(QLatin1Char('|'))) {
        const int fine = int(nome.indexOf(QLatin1Char('|'), 1));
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
    }
    if (genere_ != Genere::Composto) {
        const int t = tipi_.first();
        genere_ = intero(t) ? Genere::Intero : decimale(t) ? Genere::Decimale : t == db::dbDate ? Genere::Data : Genere::Testo;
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
    const qsizetype punto = maschera.indexOf(QLatin1Char('.'));
    const qsizetype virgola = testo.indexOf(QLatin1Char(','));
    if (punto < 0 || maschera.size() - punto - 1 < 2 || virgola < 0 || testo.size() - virgola - 1 != 1)
        return testo;
    return testo + QLatin1Char('0');
}

} // namespace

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
    return tutteVuote ? QString() : parti.join(separatore_);
}

QString CampoLegato::TestoModifica(const Valori& v) const
{
    if (genere_ != Genere::Composto)
        return mostraSemplice(v.value(0), true);
    return TestoMostrato(v);
}

// ---- reading

std::optional<vb::Variant> CampoLegato::leggiSemplice(const QString& testoBox, int tipo, long dimensione) const
{
    const QString t = testoBox.trimmed();
    if (testo(tipo)) {
        if (dimensione > 0 && testoBox.size() > dimensione)
            return std::nullopt;
        return vb::Variant(testoBox);
    }
    if (t.isEmpty())
        return vb::Variant::Null();
    const bool segnoAmmesso = !picture.presente || picture.segno;
    if (intero(tipo)) {
        static const QRegularExpression re(QStringLiteral(R"(^(-)?(\d{1,3}(?:\.\d{3})+|\d+)$)"));
        const auto m = re.match(t);
        if (!m.hasMatch() || (!m.captured(1).isEmpty() && !segnoAmmesso))
            return std::nullopt;
        QString digits = m.captured(2);
        digits.remove(QLatin1Char('.'));
        if (picture.presente && picture.interi > 0 && cifre(digits) > picture.interi)
            return std::nullopt;
        bool ok = false;
        const qlonglong n = (m.captured(1) + digits).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        if (tipo == db::dbByte && (n < 0 || n > 255))
            return std::nullopt;
        if ((tipo == db::dbInteger || tipo == db::dbBoolean) && (n < -32768 || n > 32767))
            return std::nullopt;
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        if (tipo == db::dbLong)
            return vb::Variant(std::int32_t(n));
        return vb::Variant(std::int16_t(n));
    }
    if (decimale(tipo)) {
        static const QRegularExpression re(QStringLiteral(R"(^(-)?(\d{1,3}(?:\.\d{3})+|\d*)(?:,(\d+))?$)"));
        const auto m = re.match(t);
        if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
            return std::nullopt;
        if (!m.captured(1).isEmpty() && !segnoAmmesso)
            return std::nullopt;
        QString interi = m.captured(2);
        interi.remove(QLatin1Char('.'));
        const QString decimali = m.captured(3);
        if (picture.presente) {
            if ((picture.interi > 0 && cifre(interi) > picture.interi) || decimali.size() > picture.decimali)
                return std::nullopt;
        }
        if (tipo == db::dbCurrency && decimali.size() > 4)
            return std::nullopt;
        const QString normale = m.captured(1) + (interi.isEmpty() ? QStringLiteral("0") : interi)
                                + (decimali.isEmpty() ? QString() : QLatin1Char(',') + decimali);
        try {
            if (tipo == db::dbCurrency) {
                const auto c = vb::LeggiCurrency(normale);
                return c ? std::optional<vb::Variant>(vb::Variant(*c)) : std::nullopt;
            }
            const auto d = vb::LeggiDouble(normale);
            return d ? std::optional<vb::Variant>(vb::Variant(*d)) : std::nullopt;
        } catch (const vb::ErroreVb&) {  // 6: beyond the column type
            return std::nullopt;
        }
    }
    if (tipo == db::dbDate) {
        const auto d = leggiData(t);
        return d ? std::optional<vb::Variant>(vb::Variant(*d)) : std::nullopt;
    }
    return vb::Variant(testoBox);
}

std::optional<CampoLegato::Valori> CampoLegato::Leggi(const QString& t) const
{
    if (genere_ != Genere::Composto) {
        const auto v = leggiSemplice(t, tipi_.first(), dimensioni_.first());
        if (!v)
            return std::nullopt;
        return Valori{*v};
    }
    const int n = int(colonne_.size());
    QStringList parti;
    const QString s = t.trimmed();
    if (s.isEmpty()) {
        parti = QStringList(n, QString());
    } else if (s.contains(separatore_)) {
        parti = s.split(separatore_);
        if (parti.size() > n)
            return std::nullopt;
    } else {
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
    while (parti.size() < n)
        parti << QString();
    Valori v;
    for (int i = 0; i < n; ++i) {
        const QString p = parti[i].trimmed();
        if (p.isEmpty()) {
            v << vb::Variant::Null();
            continue;
        }
        const auto x = leggiSemplice(p, tipi_[i], dimensioni_[i]);
        if (!x)
            return std::nullopt;
        v << *x;
    }
    return v;
}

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

void CampoLegato::Svuota()
{
    memorizzati_ = Valori(colonne_.size(), vb::Variant::Null());
    if (casella_)
        casella_->setText(QString());
}

std::optional<CampoLegato::Valori> CampoLegato::ValoriCasella() const
{
    if (!casella_)
        return memorizzati_;
    return Leggi(casella_->Text());
}

bool CampoLegato::ColonnaModificata(int i) const
{
    const auto v = ValoriCasella();
    if (!v)
        return true;
    return !Uguali(v->value(i), memorizzati_.value(i));
}

bool CampoLegato::Modificato() const
{
    if (!casella_)
        return false;
    const QString t = casella_->Text();
    if (t == TestoMostrato(memorizzati_))
        return false;
    const auto v = Leggi(t);
    if (!v)
        return true;
    for (int i = 0; i < colonne_.size(); ++i)
        if (!Uguali(v->value(i), memorizzati_.value(i)))
            return true;
    return false;
}

void CampoLegato::EntraModifica()
{
    if (!casella_ || (genere_ != Genere::Intero && genere_ != Genere::Decimale))
        return;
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
    const QString mostrato = TestoMostrato(*v);
    if (genere_ != Genere::Testo && casella_->Text() != mostrato)
        casella_->setText(mostrato);
    casella_->setBackColor(coloreSfondo);
    return true;
}

} // namespace motori
