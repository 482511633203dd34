/*
 * Settles on one scale factor for a form, then multiplies the form and its controls by it. The
 * factor starts as a special value or a number, is resolved through the settings or the screen
 * ratio into a positive number, and may then be lowered to fit the screen. Property changes run as
 * separate guarded steps, so a refused one costs that property alone. Sizes are multiplied from
 * their current values, so a second pass over the same form compounds the first.
 */
#include "common/RisVid.h"

#include "common/MembriForm.h"
#include "common/Windll.h"
#include "platform/forms/controls/Image.h"
#include "platform/forms/controls/Line.h"
#include "platform/forms/controls/ListBox.h"
#include "platform/forms/controls/StatusBar.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/Control.h"
#include "platform/forms/runtime/Form.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "shell/ContrattoLancio.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/StatoAvvio.h"

namespace RisVid {

namespace {

// Runs one step of the fitting; a run-time error (a control without the property, a value
// the control refuses) leaves what the step would have changed as it was.
template <class F>
void passo(F&& azione)
{
    try {
        azione();
    } catch (const vb::ErroreVb&) {
        // 438 (no such property), 380 (value refused) ...: the fitting goes on without it.
    }
}

// A form that is not a MembriForm has nowhere to keep the factor and is passed over silently.
void registraFattore(forms::Form& form, double valore)
{
    if (auto* m = dynamic_cast<MembriForm*>(&form))
        m->odRisVidVal = valore;
}

// The form's own key in "Risoluzione Video"; empty when the form can give none.
QString chiaveForm(forms::Form& form)
{
    if (auto* m = dynamic_cast<MembriForm*>(&form); m && !m->osRisVidKey.isEmpty())
        return m->osRisVidKey;
    if (auto* c = dynamic_cast<ContrattoLancio*>(&form))
        return StatoAvvio::Programma().gsChiavePrg + QStringLiteral("-") + c->osKeySec();
    return {};
}

double fattoreConfigurato(forms::Form& form)
{
    const ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    if (imp.gdRisVidGenerale != -2)
        return imp.gdRisVidGenerale;
    const QString chiave = chiaveForm(form);
    if (chiave.isEmpty())
        return imp.gdRisVidPersBase;
    QString valore;
    Parametri::LeggiIni(QStringLiteral("Risoluzione Video"), chiave, QStringLiteral("-2"), valore);
    const double f = util::UtilGenerali::Globale().ValoreDoppio(valore, true);
    // The default handed to the read is -2 as well, so a missing key and a key holding -2 both end
    // at the base value.
    return f == -2 ? imp.gdRisVidPersBase : f;
}

int flagEccezione(const forms::Control& c, const QList<Eccezione>& eccezioni)
{
    // The first match wins and flags of several entries are not combined: an entry with indice -1
    // placed before one for index 2 of the same name hides it.
    for (const Eccezione& e : eccezioni)
        if (e.nome.compare(c.Name(), Qt::CaseInsensitive) == 0
            && (e.indice == -1 || c.Index() == -1 || e.indice == c.Index()))
            return e.flag;
    return 0;
}

// The kinds whose fonts follow the factor.
bool caratteriScalati(const QString& tipo)
{
    static const QStringList tipi{
        QStringLiteral("CommandButton"), QStringLiteral("TextBox"),   QStringLiteral("Label"),
        QStringLiteral("ComboBox"),      QStringLiteral("ListBox"),   QStringLiteral("CheckBox"),
        QStringLiteral("OptionButton"),  QStringLiteral("Frame"),     QStringLiteral("DataGrid"),
        QStringLiteral("MSFlexGrid"),    QStringLiteral("FlexGrid"),  QStringLiteral("TabStrip"),
        QStringLiteral("StatusBar")};
    return tipi.contains(tipo);
}

void ridimensionaControllo(forms::Control& c, double f, int flag)
{
    // The early return skips position too: at factor 1.5 such an image with Left 1200 stays at
    // 1200.
    if (auto* img = qobject_cast<forms::Image*>(&c); img && !img->Stretch())
        return;
    if (!(flag & MANTIENI_POSIZIONE)) {
        passo([&] { c.setTop(c.Top() * f); });
        passo([&] { c.setLeft(c.Left() * f); });
    }
    if (!(flag & MANTIENI_DIMENSIONI)) {
        passo([&] { c.setWidth(c.Width() * f); });
        passo([&] { c.setHeight(c.Height() * f); });
    }
    // Leaving here also skips the per-kind work below, so a Line with this flag keeps its end
    // points and a ListBox is not grown.
    if (flag & MANTIENI_CARATTERI)
        return;
    if (caratteriScalati(c.TypeName()))
        passo([&] { c.setFontSize(c.FontSize() * f); });
    if (auto* g = qobject_cast<forms::DataGrid*>(&c)) {
        passo([&] {
            QFont h = g->HeadFont();
            // Qt reports -1 for a font sized in pixels, which has no point size to multiply.
            if (h.pointSizeF() > 0) {
                h.setPointSizeF(h.pointSizeF() * f);
                g->setHeadFont(h);
            }
        });
    } else if (auto* l = qobject_cast<forms::Line*>(&c)) {
        passo([&] { l->setX1(l->X1() * f); });
        passo([&] { l->setY1(l->Y1() * f); });
        passo([&] { l->setX2(l->X2() * f); });
        passo([&] { l->setY2(l->Y2() * f); });
    } else if (auto* s = qobject_cast<forms::StatusBar*>(&c)) {
        for (const auto& p : s->Panels())
            passo([&] { p->setWidth(p->Width() * f); });
    } else if (auto* lista = qobject_cast<forms::ListBox*>(&c)) {
        // A list box too low shows no row: it grows a twip at a time until it takes a height
        // above 60 (bounded, for a box that refuses every height).
        passo([&] {
            // The height is read back on every turn because the box may not take the one asked,
            // while h keeps climbing regardless. From 45, a box accepting every value stops at 61
            // after 16 turns.
            for (int h = lista->Height(), prove = 0; lista->Height() <= 60 && prove < 1000; ++prove)
                lista->setHeight(++h);
        });
    }
}

} // namespace

vb::Variant AdattaRisoluzione(forms::Form& form, bool soloCalcolo, double& fattore, const QList<Eccezione>& eccezioni)
{
    // The early returns below leave this 1 recorded, matching a form that was not scaled.
    registraFattore(form, 1);

    if (fattore == -2) {
        if (ImpostazioniAvvio::Programma().gdRisVidGenerale == -1)
            return vb::Variant(std::int16_t(1));
        passo([&] { fattore = fattoreConfigurato(form); });
    }
    if (fattore == -1)
        return vb::Variant(std::int16_t(1));

    // Still -2 means the configured lookup failed or itself gave -2; the screen ratio is used
    // instead.
    if (fattore == -2)
        fattore = 0;
    // Decides which limits apply: 0 none, 1 the height, 2 or more height and width. A computed
    // ratio starts at 2, and a bottom taskbar adds 1.
    int peso = 0;
    if (fattore == 0) {
        int larghezza = 0, altezza = 0;
        passo([&] { fattore = Windll::RapportoRisoluzione(larghezza, altezza); });
        peso = 2;
    }
    if (fattore <= 0)
        fattore = 1;

    // With soloCalcolo the screen limits are skipped too, so the answer may exceed what a real
    // fitting would use.
    if (fattore != 1 && !soloCalcolo) {
        passo([&] {
            long limite = Windll::AltezzaSchermo();
            int bordo = -1, primoPiano = 0;
            long alto = 0, sinistra = 0, destra = 0, basso = 0;
            const bool nascosta = Windll::StatoBarraApplicazioni(bordo, primoPiano, alto, sinistra, destra, basso);
            if (!nascosta && bordo == Windll::ABE_BOTTOM) {
                // The taskbar's top edge comes in pixels and the form measures in twips: 1040
                // pixels at 15 twips each give 15600.
                limite = long(std::lround(double(alto) * Windll::SchermoCorrente().twipsPerPixel));
                ++peso;
            }
            const double basso_ = double(form.Top()) + form.Height();
            // A bottom edge at 9000 with factor 1.6 reaches 14400; against a limit of 12000 the
            // factor drops to 1.333. The width test then starts from this lowered value.
            if (peso > 0 && basso_ * fattore > limite)
                fattore = limite / basso_;
            const double destra_ = double(form.Left()) + form.Width();
            if (peso >= 2 && float(destra_ * fattore) > Windll::LarghezzaSchermo())
                fattore = Windll::LarghezzaSchermo() / destra_;
        });
    }

    // Recorded before the resizing, so events run by the setters already read the final factor.
    registraFattore(form, fattore);
    if (!soloCalcolo)
        RidimensionaControlli(form, fattore, eccezioni);
    return vb::Variant(fattore);
}

void RidimensionaControlli(forms::Form& form, double& fattore, const QList<Eccezione>& eccezioni)
{
    // Written as a negation so that a NaN factor is turned away as well.
    if (!(fattore > 0) || fattore == 1)
        return;
    // A copy, since fattore is the caller's variable and an event could change it midway.
    const double f = fattore;
    passo([&] { form.setWidth(form.Width() * f); });
    passo([&] { form.setHeight(form.Height() * f); });
    passo([&] { form.setFontSize(form.FontSize() * f); });
    // A copy: nothing here adds or removes controls, but a control's setter may run events.
    const QList<forms::Control*> controlli = form.Controls();
    for (forms::Control* c : controlli)
        if (c)
            ridimensionaControllo(*c, f, flagEccezione(*c, eccezioni));
}

} // namespace RisVid
