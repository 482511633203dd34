#include "import/ConversioniXml.h"

#include "common/TestoXml.h"
#include "platform/ini/Cp1252.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"

namespace ConversioniXml {

namespace {

const QString CrLf = QStringLiteral("\r\n");

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// The content between the opening and the closing tag. The tags are found by their brackets
// rather than cut by the length of the name, so a tag with attributes or a namespace prefix
// reads as well; an element written as one empty tag has no content.
QString contenutoElemento(const QString& s)
{
    const qsizetype chiusura = s.lastIndexOf(QLatin1String("</"));
    if (chiusura < 0 && s.startsWith(QLatin1Char('<')) && s.endsWith(QLatin1String("/>")))
        return QString();
    const qsizetype apertura = s.indexOf(QLatin1Char('>'));
    if (!s.startsWith(QLatin1Char('<')) || apertura < 0 || chiusura < apertura)
        vb::SollevaErrore(5, QStringLiteral("TestoElementoXml"),
                          QStringLiteral("Il testo non è un elemento XML: ") + vb::Left(s, 40));
    return s.mid(apertura + 1, chiusura - apertura - 1);
}

// The character of a three-digit reference: the ANSI code page up to 255, Unicode above.
QString carattereDi(int codice)
{
    if (codice <= 255)
        return ini::DaCp1252(QByteArray(1, char(codice)));
    return QString(QChar(char16_t(codice)));
}

// "&#" followed by three digits and ";" becomes its character; any other "&#" stays, so
// "&#65;B" and "&#8364;" come back unchanged.
QString decodificaRiferimenti(const QString& testo)
{
    QString risultato;
    risultato.reserve(testo.size());
    qsizetype da = 0;
    for (;;) {
        const qsizetype i = testo.indexOf(QLatin1String("&#"), da);
        if (i < 0)
            break;
        risultato += testo.mid(da, i - da);
        const QString cifre = testo.mid(i + 2, 3);
        const bool treCifre = cifre.size() == 3 && cifre.at(0).isDigit() && cifre.at(1).isDigit()
            && cifre.at(2).isDigit() && cifre.at(0).unicode() < 128 && cifre.at(1).unicode() < 128
            && cifre.at(2).unicode() < 128;
        const int codice = treCifre ? cifre.toInt() : 0;
        if (codice > 0 && i + 5 < testo.size() && testo.at(i + 5) == QLatin1Char(';')) {
            risultato += carattereDi(codice);
            da = i + 6;
        } else {
            risultato += QLatin1String("&#");
            da = i + 2;
        }
    }
    risultato += testo.mid(da);
    return risultato;
}

} // namespace

vb::Variant TestoElementoXml(const vb::Variant& serializzato, const QString& nome)
{
    if (ug().EVuoto(nome, 8))
        return serializzato;

    QString t = contenutoElemento(serializzato.toString());
    if (vb::Left(t, 9).compare(QLatin1String("<![CDATA["), Qt::CaseInsensitive) == 0) {
        t = t.mid(9);
        t.chop(3);
    }

    t = ug().SostituisciTesto(t, QStringLiteral("&#13;"), QStringLiteral("\r"));
    t = ug().SostituisciTesto(t, QStringLiteral("&#10;"), QStringLiteral("\n"));
    t = ug().SostituisciTesto(1, t, QStringLiteral("&#xD;"), QStringLiteral("\r"), 1);
    t = ug().SostituisciTesto(1, t, QStringLiteral("&#xA;"), QStringLiteral("\n"), 1);
    t = decodificaRiferimenti(t);
    t = ug().SostituisciTesto(t, QStringLiteral("&amp;"), QStringLiteral("&"));
    t = ug().SostituisciTesto(t, QStringLiteral("&lt;"), QStringLiteral("<"));
    t = ug().SostituisciTesto(t, QStringLiteral("&gt;"), QStringLiteral(">"));
    t = ug().SostituisciTesto(t, QStringLiteral("&quot;"), QStringLiteral("\""));
    t = ug().SostituisciTesto(t, QStringLiteral("&apos;"), QStringLiteral("'"));
    t = ug().SostituisciTesto(1, t, QStringLiteral("<br />"), CrLf, 1);
    t = ug().SostituisciTesto(1, t, QStringLiteral("<br/>"), CrLf, 1);
    return t;
}

vb::Variant LeggiDataTag(const xml::XmlNode& elemento, const QString& etichetta, QString& messaggio, bool nessunaData)
{
    try {
        QString t = vb::Left(elemento.text(), 10);
        t = ug().SostituisciTesto(1, t, QStringLiteral("T"), QStringLiteral(" "), 1);
        return ug().ValoreData(t, true);
    } catch (const std::exception&) {  // any unreadable date: Null and the message line
        messaggio += CrLf + QStringLiteral("Tag ") + etichetta + QStringLiteral(" con data non valida");
        if (nessunaData)
            return vb::Date::NessunaData();
        return vb::Variant::Null();
    }
}

std::optional<vb::Currency> ValutaDiTesto(const QString& testo)
{
    try {
        return ug().ValoreValuta(TestoXml::SistemaSeparatori(testo), false);
    } catch (const std::exception&) {  // any unreadable amount
        return std::nullopt;
    }
}

vb::Variant LeggiValutaTag(const xml::XmlNode& elemento, const QString& etichetta, QString& messaggio)
{
    if (const auto valore = ValutaDiTesto(elemento.text()))
        return *valore;
    messaggio += CrLf + QStringLiteral("Tag ") + etichetta + QStringLiteral(" con valore di tipo valuta non valida");
    return vb::Variant::Null();
}

vb::Variant LeggiNumeroTag(const xml::XmlNode& elemento, const QString&, QString&)
{
    try {
        return vb::Currency(ug().ValoreLungo(elemento.text(), false));
    } catch (const std::exception&) {  // not a number: Null, reported by no one
        return vb::Variant::Null();
    }
}

} // namespace ConversioniXml
