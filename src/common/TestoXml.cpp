/*
 * Cuts, swaps and fills pieces of text by 1-based positions, where 0 means not found, and reads
 * values out of DOM nodes. A value read by path goes through TrovaNodoXml, which takes its steps
 * from passiDi, and then, for a node without children, through valorePerModo, which the attribute
 * reader shares. The value and attribute readers turn an ErroreVb into the caller's default with
 * `trovato` false, while TrovaNodoXml lets it out unless told to intercept it. The split paths are
 * the one thing this code itself keeps between calls.
 */
#include "common/TestoXml.h"

#include "common/frmMsgCom.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"
#include "platform/xml/XmlNodeList.h"

#include <QHash>
#include <QStringList>

namespace TestoXml {

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

// The value of a node in one of the three reading modes; Empty for another mode.
vb::Variant valorePerModo(const xml::XmlNode& n, int modo, bool& modoNoto)
{
    // `modoNoto` tells an unknown mode apart from a node whose value is itself Empty; the callers
    // test it before they add the prefix.
    modoNoto = true;
    switch (modo) {
    case 0:
        return vb::Variant::fromQVariant(n.nodeValue());
    case 1: {
        const QVariant v = n.nodeTypedValue();
        // A typed value can arrive as bytes: Latin-1 turns each byte into the character of the
        // same code, so the caller gets a string that the prefix can be joined to.
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromLatin1(v.toByteArray());
        return vb::Variant::fromQVariant(v);
    }
    case 2:
        return n.text();
    default:
        modoNoto = false;
        return vb::Variant();
    }
}

// The steps of a node path as Dividi gives them (1-based). The readers ask for the same few
// dozen paths in every document: each is split once per thread, a bounded number kept.
QStringList passiDi(const QString& percorso)
{
    // One cache per thread, so no lock is needed; the lists go out by value, and emptying the
    // cache later cannot disturb a caller that still holds one.
    thread_local QHash<QString, QStringList> noti;
    if (auto it = noti.constFind(percorso); it != noti.cend())
        return it.value();
    // At 256 paths the whole cache is dropped, not just one entry, and it fills again from the
    // path being asked for.
    if (noti.size() >= 256)
        noti.clear();
    QStringList passi;
    ug().Dividi(percorso, QStringLiteral("/"), passi);
    return noti.insert(percorso, passi).value();
}

} // namespace

QString SistemaSeparatori(const QString& testo)
{
    const QString decimali = ug().SeparatoreDecimali();
    const QString migliaia = ug().SeparatoreMigliaia();
    // The rightmost separator decides. With "," as decimal and "." as thousands separator,
    // "1.234,50" meets the "," first and comes back unchanged, while "1,234.50" meets the "." and
    // is swapped.
    for (qsizetype i = testo.size() - 1; i >= 0; --i) {
        const QStringView c = QStringView(testo).mid(i, 1);
        if (c == decimali)
            return testo;
        if (c == migliaia) {
            // Swapped through a placeholder, on one copy; without a decimal separator or the
            // placeholder in the text, the first and last steps change nothing.
            const QString segnaposto = QStringLiteral("$%&");
            // Without the placeholder step the two kinds would merge: in "1,234.50" turning "."
            // into "," first would leave two commas that nothing can tell apart. The text passes
            // through "1$%&234.50" and "1$%&234,50" to "1.234,50".
            QString t = testo;
            if (!t.contains(decimali) && !t.contains(segnaposto))
                return t.replace(migliaia, decimali);
            return t.replace(decimali, segnaposto).replace(migliaia, decimali).replace(segnaposto, migliaia);
        }
    }
    return testo;
}

QString CampoTraCancelletti(const QString& valore)
{
    // For "abc#def#" the last "#" is at 8, which leaves "abc#def"; the one before it is at 4, so
    // the field starts at 5 and reads "def". With fewer than two "#" the answer is empty.
    const int ultimo = ug().UltimaPosizione(valore, QStringLiteral("#"));
    if (ultimo == 0)
        return QString();
    const QString prima = vb::Left(valore, ultimo - 1);
    const int penultimo = ug().UltimaPosizione(prima, QStringLiteral("#"));
    if (penultimo == 0)
        return QString();
    return vb::Mid(prima, penultimo + 1);
}

QString TogliEstensione(const QString& nomeFile, int tutti)
{
    QString nome = nomeFile;
    // The body runs at least once, so "a.b.c" gives "a.b" when `tutti` is 0 and "a" otherwise.
    // Each round shortens the name, so the loop ends when no point is left.
    do {
        const int punto = ug().UltimaPosizione(nome, QStringLiteral("."));
        if (punto == 0)
            break;
        nome = vb::Left(nome, punto - 1);
    } while (tutti != 0);
    return nome;
}

// Works in two passes: the loop resolves the placeholders that carry a count, then the last line
// handles the plain ones. With delimiter "%", name "N" and value "ROSSI", the text "%N,3%" becomes
// "ROS" in the loop.
QString SostituisciSegnaposto(const QString& testo, const QString& delimitatore, const QString& nome,
                              const QString& valore, int inizio, int confronto)
{
    const vb::Confronto modo = confronto == 1 ? vb::Confronto::Testo : vb::Confronto::Binario;
    const QString apertura = delimitatore + nome + QStringLiteral(",");
    QString risultato = testo;
    int cerca = qMax(1, inizio);
    // An empty delimiter skips this pass, because the end of a placeholder could not be
    // recognised.
    while (!delimitatore.isEmpty() && cerca <= risultato.size()) {
        const int pos = vb::InStr(cerca, risultato, apertura, modo);
        if (pos == 0)
            break;
        const int dopoVirgola = pos + int(apertura.size());
        // An opening that ends the text has nothing after its comma, so the search for the closing
        // delimiter is not even started; an unclosed placeholder ends the pass and stays as
        // written.
        const int chiusura = dopoVirgola <= risultato.size() ? vb::InStr(dopoVirgola, risultato, delimitatore, modo) : 0;
        if (chiusura == 0)
            break;
        const int quanti = ug().ValoreIntero(vb::Mid(risultato, dopoVirgola, chiusura - dopoVirgola));
        const QString segnaposto = vb::Mid(risultato, pos, chiusura + int(delimitatore.size()) - pos);
        // A negative count is raised to 0 and so writes nothing.
        const QString sostituto = vb::Left(valore, qMax(0, int(quanti)));
        risultato = ug().SostituisciTesto(qMax(1, inizio), risultato, segnaposto, sostituto, confronto);
        // Go on after what was written, so a value that holds a placeholder cannot loop.
        cerca = pos + int(sostituto.size());
    }
    if (delimitatore.isEmpty() && nome.isEmpty())
        return risultato;  // nothing to look for
    return ug().SostituisciTesto(qMax(1, inizio), risultato, delimitatore + nome + delimitatore, valore, confronto);
}

QString DataDaHub(const QString& testo)
{
    QString t = vb::Trim(testo);
    if (t.size() <= 7)
        return t;
    // Only a point followed by a single last character is cut; a longer fraction stays. The length
    // test above guarantees that this position exists.
    if (t.at(t.size() - 2) == QLatin1Char('.'))
        t.chop(2);
    QString ora = vb::Mid(t, 11);
    // The "T" of an ISO date-time reads as a blank between date and time.
    if (ora.startsWith(QLatin1Char('T')))
        ora[0] = QLatin1Char(' ');
    // The pieces are taken by position, not parsed: day at 9, month at 6, year at 1. A bare date
    // such as "2019-03-15" leaves `ora` empty and gives "15/03/2019".
    return vb::Mid(t, 9, 2) + QLatin1Char('/') + vb::Mid(t, 6, 2) + QLatin1Char('/') + vb::Mid(t, 1, 4) + ora;
}

QString TogliDichiarazioneXml(const QString& testoXml)
{
    const int pos = vb::InStr(testoXml, QStringLiteral("?>"));
    if (pos == 0)
        return testoXml;
    return vb::Mid(testoXml, pos + 2);
}

xml::XmlNode TrovaNodoXml(const xml::XmlNode& nodo, const QString& percorso, long indice,
                          int intercettaErrori, int mostraErrore, bool& trovato)
{
    trovato = false;
    try {
        const QStringList passi = passiDi(percorso);
        const int numero = int(passi.size()) - 1;
        xml::XmlNode corrente = nodo;
        // Element 0 of the list is not a step, so the walk starts at 1. `indice` counts only
        // there; the later steps pass 0.
        for (int i = 1; i <= numero; ++i) {
            corrente = corrente.elementoPerNome(passi.at(i), i == 1 ? indice : 0);
            // Children are required only before the last step, so an empty element can still be
            // the result. This exit is not an error: it returns quietly even when
            // `intercettaErrori` is 0.
            if (i < numero && !corrente.hasChildNodes())
                return xml::XmlNode();
        }
        trovato = !corrente.isNull();
        return corrente;
    } catch (const vb::ErroreVb& e) {
        if (intercettaErrori == 0)
            throw;
        if (mostraErrore != 0)
            frmMsgCom::MsgErrfrm(e);
        trovato = false;
        return xml::XmlNode();
    }
}

vb::Variant LeggiValoreNodoXml(const xml::XmlNode& nodo, const QString& percorso,
                               const vb::Variant& predefinito, const QString& prefisso, bool& trovato, int modo)
{
    try {
        bool trovatoPercorso = false;
        // Called without interception, so a failed step lands in the catch below and becomes the
        // default, with no error box.
        const xml::XmlNode n = TrovaNodoXml(nodo, percorso, 0, 0, 0, trovatoPercorso);
        if (n.isNull()) {
            // What reading the missing node would fail with, without the cost of the error.
            trovato = false;
            return predefinito;
        }
        trovato = true;
        // With children `modo` is ignored and only the first child's nodeValue is read, which for
        // a plain text element is its text.
        if (n.hasChildNodes())
            return vb::Variant::concat(prefisso, vb::Variant::fromQVariant(n.childNodes().item(0).nodeValue()));
        bool modoNoto = true;
        const vb::Variant valore = valorePerModo(n, modo, modoNoto);
        // An unknown mode gives Empty without the prefix, and `trovato` stays true because the
        // node does exist.
        if (!modoNoto)
            return vb::Variant();
        return vb::Variant::concat(prefisso, valore);
    } catch (const vb::ErroreVb&) {
        trovato = false;  // any failure: the default, as the callers expect
        return predefinito;
    }
}

vb::Variant LeggiAttributoXml(const xml::XmlNode& nodo, const QString& nome, const vb::Variant& predefinito,
                              const QString& prefisso, bool& trovato, int modo)
{
    trovato = false;
    try {
        vb::Variant risultato = predefinito;
        bool trovatoQui = false;
        const auto attributi = nodo.attributes();
        for (const xml::XmlNode& a : attributi) {
            // The comparison leaves out the namespace prefix, so several attributes can match; the
            // loop does not stop at the first, which is how the last one wins.
            if (a.baseName() != nome)
                continue;
            trovatoQui = true;
            bool modoNoto = true;
            const vb::Variant valore = valorePerModo(a, modo, modoNoto);
            // With an unknown mode a matching attribute leaves the default in place, yet `trovato`
            // becomes true.
            if (modoNoto)
                risultato = vb::Variant::concat(prefisso, valore);
        }
        trovato = trovatoQui;
        return risultato;
    } catch (const vb::ErroreVb&) {
        trovato = false;  // any failure: the default
        return predefinito;
    }
}

QString LeggiTestoNodoXml(const xml::XmlNode& nodo, const QString& xpath)
{
    try {
        return vb::Trim(nodo.selectSingleNode(xpath).text());
    } catch (const vb::ErroreVb&) {
        return QString();  // a missing node (91) or a bad expression (5) reads as no text
    }
}

} // namespace TestoXml
