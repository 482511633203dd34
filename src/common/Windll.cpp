/*
 * Answers questions about the screen, the desktop panel, the placement of forms and the remote
 * session, using Qt and the process environment. Screen measures come through SchermoCorrente and
 * session data through AmbienteCorrente; each returns an imposed value, held in static storage,
 * before it looks at the real one. Qt gives pixels while forms are measured in twips, so sizes are
 * converted on the way. LeggiDimForm writes the codes -1 and -2 that ImpostaDimForm reads back, so
 * the two must change together.
 */
#include "common/Windll.h"

#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

#include <QGuiApplication>
#include <QHostAddress>
#include <QScreen>
#include <cmath>

namespace Windll {

namespace {

// Empty means that the real screen is used; an imposed one stays in force until ImpostaSchermo is
// given an empty value.
std::optional<Schermo>& schermoImpostato()
{
    static std::optional<Schermo> s;
    return s;
}

std::optional<QProcessEnvironment>& ambienteImpostato()
{
    static std::optional<QProcessEnvironment> a;
    return a;
}

// Written by each call of IndirizzoSessione, also when ElencoSessioni makes it; 0 until the first
// one.
long sessioneLetta = 0;

long arrotondaLong(double v) { return long(std::lround(v)); }

// The address a remote login gives first: SSH_CONNECTION, else SSH_CLIENT.
QString variabileRemota(const QProcessEnvironment& env)
{
    // The order is the preference. A variable that holds only blanks counts as missing, so the
    // next one is tried.
    for (const char* nome : {"SSH_CONNECTION", "SSH_CLIENT"}) {
        const QString v = env.value(QString::fromLatin1(nome)).trimmed();
        if (!v.isEmpty())
            return v;
    }
    return {};
}

} // namespace

// ---- screen

Schermo SchermoCorrente()
{
    // An imposed screen is taken whole, its twips per pixel included.
    if (schermoImpostato())
        return *schermoImpostato();
    Schermo s;
    s.twipsPerPixel = forms::TwipsPerPixelX();
    if (const QScreen* q = QGuiApplication::primaryScreen()) {
        s.geometria = q->geometry();
        s.areaUtile = q->availableGeometry();
    } else {
        // Without a screen both rectangles are the same 800 x 600, so no panel will be found on
        // it.
        s.geometria = s.areaUtile = QRect(0, 0, 800, 600);
    }
    return s;
}

void ImpostaSchermo(const std::optional<Schermo>& schermo) { schermoImpostato() = schermo; }

int LarghezzaSchermo()
{
    const Schermo s = SchermoCorrente();
    // In twips: at 15 per pixel, a width of 1920 gives 28800.
    return s.geometria.width() * s.twipsPerPixel;
}

int AltezzaSchermo()
{
    const Schermo s = SchermoCorrente();
    return s.geometria.height() * s.twipsPerPixel;
}

double RapportoRisoluzione(int& larghezza, int& altezza)
{
    const Schermo s = SchermoCorrente();
    // These two outputs are in pixels, unlike the results of LarghezzaSchermo and AltezzaSchermo.
    larghezza = s.geometria.width();
    altezza = s.geometria.height();
    const util::UtilGenerali& ug = util::UtilGenerali::Globale();
    // Each ratio as a Single, as the forms' fitting always computed it.
    const float orizzontale = float(larghezza) / 800.0F;
    const float verticale = float(altezza) / 600.0F;
    // The smaller ratio is used so that a form drawn for 800 x 600 fits both ways: 1920 x 1080
    // gives 2.4 and 1.8, and 1.8 goes on to the rounding.
    const vb::Variant minimo = ug.Minimo({vb::Variant(double(orizzontale)), vb::Variant(double(verticale))});
    const double rapporto = ug.Arrotonda(minimo, QStringLiteral("A"), 1, -2).toDouble();
    // A ratio rounded down to zero would wipe out any size multiplied by it, so it becomes 1.
    return rapporto == 0 ? 1 : rapporto;
}

// Finds the panel by comparing the whole screen with its usable area. When there is none, `bordo`
// is -1 and the four coordinates keep what the caller had in them.
bool StatoBarraApplicazioni(int& bordo, int& sempreInPrimoPiano, long& alto, long& sinistra, long& destra,
                            long& basso)
{
    const Schermo s = SchermoCorrente();
    const QRect& g = s.geometria;
    const QRect& u = s.areaUtile;
    // A panel is what the usable area leaves out at one edge; the bottom one first, as a
    // taskbar usually stands there.
    QRect barra;
    bordo = -1;
    if (u.isValid() && u != g) {
        if (u.bottom() < g.bottom()) {
            bordo = ABE_BOTTOM;
            // QRect's bottom is the last pixel inside. With 1080 rows of which 1040 are usable,
            // the area ends at 1039, the panel covers 1040 to 1079, and `basso` comes out as 1080.
            barra = QRect(QPoint(g.left(), u.bottom() + 1), g.bottomRight());
        } else if (u.top() > g.top()) {
            bordo = ABE_TOP;
            barra = QRect(g.topLeft(), QPoint(g.right(), u.top() - 1));
        } else if (u.left() > g.left()) {
            bordo = ABE_LEFT;
            barra = QRect(g.topLeft(), QPoint(u.left() - 1, g.bottom()));
        } else if (u.right() < g.right()) {
            bordo = ABE_RIGHT;
            barra = QRect(QPoint(u.right() + 1, g.top()), g.bottomRight());
        }
    }
    sempreInPrimoPiano = bordo >= 0 ? -1 : 0;
    if (bordo >= 0) {
        // Right and bottom as the system gives them: one past the last pixel.
        alto = barra.top();
        sinistra = barra.left();
        destra = barra.right() + 1;
        basso = barra.bottom() + 1;
    }
    // The result says whether the panel is hidden, which is how AltezzaSchermoUtile reads it; here
    // it is false in every case.
    return false;
}

long AltezzaSchermoUtile()
{
    long altezza = AltezzaSchermo();
    int bordo = -1;
    int primoPiano = 0;
    long alto = 0, sinistra = 0, destra = 0, basso = 0;
    const bool nascosta = StatoBarraApplicazioni(bordo, primoPiano, alto, sinistra, destra, basso);
    // Only a bottom panel shortens the height; one at another edge leaves the full screen. Its top
    // is in pixels: 1040 at 15 twips gives 15600 instead of 16200.
    if (!nascosta && bordo == ABE_BOTTOM)
        altezza = arrotondaLong(double(alto) * SchermoCorrente().twipsPerPixel);
    return altezza;
}

void LeggiDimForm(const forms::Form& form, long& larghezza, long& altezza, long& sinistra, long& alto)
{
    sinistra = 0;
    alto = 0;
    // -2 in both sizes stands for a maximized form, whose own measures are not reported.
    if (form.WindowState() == forms::vbMaximized) {
        larghezza = -2;
        altezza = -2;
        return;
    }
    // A form exactly as wide as the screen is noted as -1 with left 0, not by its measure, so that
    // it can fill a screen of another size later. The height below follows the same rule on its
    // own.
    if (form.Width() != LarghezzaSchermo()) {
        larghezza = form.Width();
        sinistra = form.Left();
    } else {
        larghezza = -1;
    }
    if (form.Height() != AltezzaSchermo()) {
        altezza = form.Height();
        alto = form.Top();
    } else {
        altezza = -1;
    }
}

void ImpostaDimForm(forms::Form& form, long larghezza, long altezza, long sinistra, long alto)
{
    // Each step on its own: a value the window refuses leaves the others to be set.
    const auto passo = [](const auto& azione) {
        try {
            azione();
        } catch (const vb::ErroreVb&) {
            // 380 and the like: a size the window refuses keeps the one it has.
        }
    };
    // One -2 is enough to maximize, and the remaining values are then ignored.
    if (larghezza == -2 || altezza == -2) {
        passo([&] { form.setWindowState(forms::vbMaximized); });
        return;
    }
    // -1 is resolved against the screen of this moment, not the one the size was read on.
    if (larghezza == -1) {
        passo([&] { form.setLeft(0); });
        passo([&] { form.setWidth(LarghezzaSchermo()); });
    } else {
        // Zero means nothing to set: the form keeps the width, or the position, it already has.
        if (larghezza != 0)
            passo([&] { form.setWidth(double(larghezza)); });
        if (sinistra != 0)
            passo([&] { form.setLeft(double(sinistra)); });
    }
    if (altezza == -1) {
        passo([&] { form.setTop(0); });
        passo([&] { form.setHeight(AltezzaSchermo()); });
    } else {
        if (altezza != 0)
            passo([&] { form.setHeight(double(altezza)); });
        if (alto != 0)
            passo([&] { form.setTop(double(alto)); });
    }
}

// ---- sessions

QProcessEnvironment AmbienteCorrente()
{
    // Without an imposed environment the process's own is read again at each call, so later
    // changes to it are seen.
    return ambienteImpostato() ? *ambienteImpostato() : QProcessEnvironment::systemEnvironment();
}

void ImpostaAmbiente(const std::optional<QProcessEnvironment>& ambiente) { ambienteImpostato() = ambiente; }

long SessioneTerminale(QString& indirizzo)
{
    QList<InfoSessione> elenco;
    // The list only serves to tell whether the session is remote. A local one gives 0 and an empty
    // address, and leaves the remembered number as it was.
    if (!ElencoSessioni(elenco)) {
        indirizzo.clear();
        return 0;
    }
    long sessione = 0;
    indirizzo = IndirizzoSessione(sessione);
    return sessione;
}

bool ElencoSessioni(QList<InfoSessione>& elenco)
{
    elenco.clear();
    const QProcessEnvironment env = AmbienteCorrente();
    if (variabileRemota(env).isEmpty())
        return false;
    InfoSessione s;
    long numero = 0;
    // Called for the number alone; the address it returns is dropped.
    IndirizzoSessione(numero);
    s.SessionId = numero;
    s.pWinStationName = QStringLiteral("SSH");
    s.State = 0;
    elenco.append(s);
    return true;
}

QString IndirizzoSessione(long& sessione)
{
    const QProcessEnvironment env = AmbienteCorrente();
    bool ok = false;
    const QString id = env.value(QStringLiteral("XDG_SESSION_ID")).trimmed();
    const long numero = id.toLong(&ok);
    // An id that is not a plain number, such as "c2", or is negative counts as 0. The number is
    // remembered before the address is examined, so it is kept even when no address can be read.
    sessione = ok && numero >= 0 ? numero : 0;
    sessioneLetta = sessione;

    const QString remota = variabileRemota(env);
    // The variable holds several fields divided by blanks, and the client's address is the first.
    const QString primo = remota.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    QHostAddress indirizzo;
    if (primo.isEmpty() || !indirizzo.setAddress(primo))
        return QStringLiteral("0.0.0.0");
    bool ipv4 = false;
    const quint32 v4 = indirizzo.toIPv4Address(&ipv4);
    // An IPv4 address carried inside an IPv6 one converts too and comes out in the short dotted
    // form; a true IPv6 address goes on to the last line.
    if (ipv4)
        return QHostAddress(v4).toString();
    return indirizzo.toString().trimmed();
}

long SessioneLetta() { return sessioneLetta; }

} // namespace Windll
