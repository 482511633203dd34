/*
 * Turns button tooltips into shortcut keys, sets up grids, keeps option values and reduces caught
 * exceptions to one plain record. A key press goes through the toolbar in order, and the first
 * button whose bracketed character matches gives its key. A failure takes two steps: DaEccezione
 * converts it, then MostraErrore rebuilds an error from that record for display.
 */
#include "platform/engines/Comuni.h"

#include "platform/db/public/ErroriDb.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/vb/ErroreVb.h"

#include <QRegularExpression>

namespace motori {

namespace {

// The key codes that a bracketed tooltip letter stands for.
bool corrisponde(const QString& lettera, int keyCode)
{
    if (lettera == QLatin1String("+"))
        return keyCode == forms::vbKeyAdd || keyCode == 187;
    if (lettera == QLatin1String("-"))
        return keyCode == forms::vbKeySubtract || keyCode == 189;
    // Expects a non-empty string, which TastoDaTooltip checks first. Letters and digits have their
    // upper-case ASCII code as key code, so "r" is compared as 82; anything beyond ASCII never
    // matches.
    const QChar c = lettera.at(0).toUpper();
    return (c.isLetterOrNumber() && c.unicode() < 128 && keyCode == c.unicode());
}

// The single character at the start of "(X ...)", "" when the bracket holds no single one.
QString letteraTooltip(const QString& tooltip)
{
    // The character must be followed by a space or the closing bracket: "(E - F10)" gives E, while
    // "(F10)" gives nothing because F is followed by 1.
    static const QRegularExpression re(QStringLiteral(R"(^\s*\(\s*([^\s\)])(?=[\s\)]))"));
    const auto m = re.match(tooltip);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QString TastoDaTooltip(forms::Toolbar& barra, int keyCode)
{
    for (const auto& p : barra.Buttons()) {
        if (p->Style() == 3 || p->Style() == 4)
            continue;
        const QString lettera = letteraTooltip(p->ToolTipText());
        if (!lettera.isEmpty() && corrisponde(lettera, keyCode))
            return p->Key();
    }
    return {};
}

void PreparaGriglia(forms::DataGrid& g)
{
    g.setAllowAddNew(false);
    g.setAllowDelete(false);
    g.setAllowUpdate(false);
    g.setRecordSelectors(true);
    g.setMarqueeStyle(3);
}

void Abilita(forms::Toolbar* barra, const QString& chiave, bool abilitato)
{
    if (barra && barra->Buttons().Esiste(chiave))
        barra->Buttons(chiave).setEnabled(abilitato);
}

vb::Variant ParametriMotore::Leggi(const QString& nome) const
{
    // RisVid goes through its own reader to get its default; another name never written reads as
    // an empty string, not as Empty.
    if (nome.compare(QLatin1String("RisVid"), Qt::CaseInsensitive) == 0)
        return RisVid();
    return valori_.value(nome.toLower(), vb::Variant(QString()));
}

void ParametriMotore::Scrivi(const QString& nome, const vb::Variant& valore)
{
    valori_.insert(nome.toLower(), valore);
}

double ParametriMotore::RisVid() const
{
    const vb::Variant v = valori_.value(QStringLiteral("risvid"));
    if (v.IsNull() || v.IsEmpty() || !v.IsNumeric())
        return 1.0;
    const double d = v.toDouble();
    return d > 0 ? d : 1.0;
}

ErroreCatturato DaEccezione(std::exception_ptr e, const std::function<QString(const QString& colonna)>& nomeCampo)
{
    try {
        // Rethrowing is the way to reach the type held by the pointer, which must not be null. The
        // column refusal is caught first, so that the field name can enter its text before the
        // general handler applies.
        std::rethrow_exception(e);
    } catch (const db::errore::RifiutoDiColonna& err) {
        const QString nome = nomeCampo ? nomeCampo(err.Colonna()) : QString();
        const vb::ErroreVb errore = nome.isEmpty() ? vb::ErroreVb(err) : err.DelCampo(nome);
        return {errore.numero(), errore.descrizione(), errore.sorgente(), errore.database()};
    } catch (const std::exception& err) {
        const vb::ErroreVb errore = vb::ErroreDaEccezione(err);
        return {errore.numero(), errore.descrizione(), errore.sorgente(), errore.database(), db::errore::EsitoIgnoto(errore)};
    }
}

void MostraErrore(const ErroreCatturato& e)
{
    forms::DiciUnaVoltaPerAzione(vb::ErroreVb(e.numero, e.descrizione, e.sorgente, e.database), [&] {
        Messaggio(testi::Errore(e.numero, e.descrizione), forms::vbOKOnly | forms::vbCritical);
        return true;
    });
}

} // namespace motori
