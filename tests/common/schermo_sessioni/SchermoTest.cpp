/*
 * Checks how forms are fitted to the screen resolution and how their size is saved, without
 * depending on the monitor the tests run on. Tests that need a known screen install one through
 * Windll::ImpostaSchermo, then set the global startup settings and the ini, and call RisVid or
 * Windll. Settings, state and screen are process-wide, so the fixture resets them around each
 * test. The factor handed to AdattaRisoluzione is also a request: the tests pass -2 to have it
 * worked out and -1 to have no scaling.
 */
#include "common/MembriForm.h"
#include "common/RisVid.h"
#include "common/Windll.h"
#include "platform/forms/controls/Image.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/Line.h"
#include "platform/forms/controls/ListBox.h"
#include "platform/forms/controls/StatusBar.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "shell/ContrattoLancio.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/StatoAvvio.h"
#include "support/TestKit.h"

#include <QFile>
#include <QPixmap>
#include <cmath>
#include <gtest/gtest.h>

using namespace forms;

namespace {

// A null `utile` means no taskbar: the usable area is then the whole screen. At 15 twips per pixel
// a 1024 x 768 screen measures 15360 x 11520 twips, the unit the forms are measured in.
Windll::Schermo schermo(int larghezza, int altezza, QRect utile = {})
{
    Windll::Schermo s;
    s.geometria = QRect(0, 0, larghezza, altezza);
    s.areaUtile = utile.isNull() ? s.geometria : utile;
    s.twipsPerPixel = 15;
    return s;
}

// A form drawn for 800 x 600, with one control of each kind the fitting treats apart.
class FormDaAdattare : public Form, public ContrattoLancio, public MembriForm {
public:
    FormDaAdattare() : Form(QStringLiteral("frmAdatta"))
    {
        Move(0, 0, 6000, 4000);
        txt.Crea(1, {.Left = 1000, .Top = 500, .Width = 1500, .Height = 300});
        txt.Crea(2, {.Left = 1000, .Top = 900, .Width = 1500, .Height = 300});
        lblNome = Aggiungi<Label>(QStringLiteral("lblNome"), {.Left = 100, .Top = 500, .Width = 800, .Height = 300, .Caption = QStringLiteral("Nome")});
        imgFissa = Aggiungi<Image>(QStringLiteral("imgFissa"), {.Left = 3000, .Top = 500, .Width = 600, .Height = 600});
        imgScala = Aggiungi<Image>(QStringLiteral("imgScala"), {.Left = 3000, .Top = 1500, .Width = 600, .Height = 600});
        // Only this image stretches. The resizing test relies on the difference, since an image
        // that does not stretch is neither moved nor sized.
        imgScala->setStretch(true);
        lstVoci = Aggiungi<ListBox>(QStringLiteral("lstVoci"), {.Left = 100, .Top = 1500, .Width = 1500, .Height = 1000});
        linSepara = Aggiungi<Line>(QStringLiteral("linSepara"));
        linSepara->setX1(100);
        linSepara->setY1(2800);
        linSepara->setX2(5000);
        linSepara->setY2(2800);
        staStato = Aggiungi<StatusBar>(QStringLiteral("staStato"));
        staStato->AddPanel(QStringLiteral("p1"), QStringLiteral("Pronto")).setWidth(2000);
        // A known size of 8 lets the resizing test tell a doubled font (the label, 16) from a kept
        // one (the array, 8). The casts give the braced list a single element type.
        for (Control* c : {static_cast<Control*>(txt.elemento(1)), static_cast<Control*>(lblNome)})
            c->setFontSize(8);
    }
    void PassaA() override {}

    // Initialized before the constructor's body runs, which is why the body can already call Crea
    // on it.
    ControlArray<TextBox> txt{*this, QStringLiteral("txt")};
    Label* lblNome;
    Image* imgFissa;
    Image* imgScala;
    ListBox* lstVoci;
    Line* linSepara;
    StatusBar* staStato;
};

class SchermoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImpostazioniAvvio::Programma() = ImpostazioniAvvio();
        StatoAvvio::Programma() = StatoAvvio();
        StatoAvvio::Programma().gsChiavePrg = QStringLiteral("Plimor");
        // Only the path is set here; the file exists once ini() or a write creates it.
        gsFileIni = cartella.file(QStringLiteral("zubarno.ini"));
        gsFileIniDBase.clear();
    }
    void TearDown() override
    {
        // Without this the fake screen would carry over into tests run later in the same process.
        Windll::ImpostaSchermo(std::nullopt);
        ImpostazioniAvvio::Programma() = ImpostazioniAvvio();
        StatoAvvio::Programma() = StatoAvvio();
        gsFileIni.clear();
    }

    // Replaces the whole file, since WriteOnly truncates. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    void ini(const QByteArray& testo)
    {
        QFile f(gsFileIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }

    testkit::CartellaTemp cartella;
};

TEST_F(SchermoTest, ScreenRatioToEightHundredBySixHundred)
{
    struct Caso {
        int w, h;
        double rapporto;
    };
    // The smaller of width/800 and height/600 wins: 1280 x 1024 gives 1.6 and 1.71, so 1.6; 1920 x
    // 1080 gives 2.4 and 1.8, so 1.8. A smaller screen goes below 1, and a 0 x 0 one gives 1
    // rather than 0.
    for (const Caso& c : {Caso{1024, 768, 1.28}, Caso{1280, 1024, 1.6}, Caso{800, 600, 1}, Caso{1920, 1080, 1.8},
                          Caso{640, 480, 0.8}, Caso{0, 0, 1}}) {
        Windll::ImpostaSchermo(schermo(c.w, c.h));
        int w = -1, h = -1;
        EXPECT_DOUBLE_EQ(Windll::RapportoRisoluzione(w, h), c.rapporto) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(SchermoTest, TaskbarAndUsableHeight)
{
    struct Caso {
        QRect utile;
        int bordo;
        long alto, sinistra, destra, basso;
        long altezzaUtile;
    };
    // The bar is the strip the usable area leaves free: 728 of 768 rows usable puts it at the
    // bottom, from 728 to 768. Only a bottom bar lowers the usable height, to 728 * 15 = 10920
    // twips; with a bar on another side it stays 768 * 15 = 11520.
    const Caso casi[] = {
        {QRect(0, 0, 1024, 728), Windll::ABE_BOTTOM, 728, 0, 1024, 768, 728 * 15},
        {QRect(0, 32, 1024, 736), Windll::ABE_TOP, 0, 0, 1024, 32, 768 * 15},
        {QRect(64, 0, 960, 768), Windll::ABE_LEFT, 0, 0, 64, 768, 768 * 15},
        {QRect(0, 0, 1000, 768), Windll::ABE_RIGHT, 0, 1000, 1024, 768, 768 * 15},
        {QRect(), -1, 7, 7, 7, 7, 768 * 15},  // no panel: the rectangle is left as given
    };
    for (const Caso& c : casi) {
        Windll::ImpostaSchermo(schermo(1024, 768, c.utile));
        // The starting 9s and 7s are values no case produces for a bar, so an output that was not
        // written shows up.
        int bordo = 9, primoPiano = 9;
        long alto = 7, sinistra = 7, destra = 7, basso = 7;
        // The result is False even when a bar is found; the edge and the rectangle come back
        // through the arguments.
        EXPECT_FALSE(Windll::StatoBarraApplicazioni(bordo, primoPiano, alto, sinistra, destra, basso));
        EXPECT_EQ(bordo, c.bordo);
        EXPECT_EQ(primoPiano, c.bordo >= 0 ? -1 : 0);
        EXPECT_EQ(QList<long>({alto, sinistra, destra, basso}), QList<long>({c.alto, c.sinistra, c.destra, c.basso}))
            << c.bordo;
        EXPECT_EQ(Windll::AltezzaSchermoUtile(), c.altezzaUtile) << c.bordo;
    }
}

TEST_F(SchermoTest, ScalingSwitchedOffLeavesTheFormAlone)
{
    ImpostazioniAvvio::Programma().gdRisVidGenerale = -1;
    FormDaAdattare f;
    // Starts away from 1 to show that the call resets it even when nothing is scaled.
    f.odRisVidVal = 3;
    double fattore = -2;
    const vb::Variant r = RisVid::AdattaRisoluzione(f, false, fattore);
    // The Integer type marks a form left alone; an applied factor comes back as a Double.
    EXPECT_EQ(r.tipo(), vb::TipoVar::Integer);
    EXPECT_EQ(r.toInt(), 1);
    EXPECT_EQ(fattore, -2);
    EXPECT_EQ(f.odRisVidVal, 1);
    EXPECT_EQ(f.Width(), 6000);
    EXPECT_EQ(f.txt(1).Left(), 1000);

    // -1 asked by the caller: the same.
    ImpostazioniAvvio::Programma().gdRisVidGenerale = 0;
    // The general setting no longer forbids scaling, so the -1 passed here is what stops it.
    fattore = -1;
    EXPECT_EQ(RisVid::AdattaRisoluzione(f, false, fattore).tipo(), vb::TipoVar::Integer);
    EXPECT_EQ(fattore, -1);
    EXPECT_EQ(f.Width(), 6000);
}

TEST_F(SchermoTest, FactorOfTheFormsOwnKeyOrTheFallBack)
{
    Windll::ImpostaSchermo(schermo(1024, 768));
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    imp.gdRisVidGenerale = -2;
    imp.gdRisVidPersBase = 1.25;
    // The key is the program key, a dash and the form's osKeySec, as in Plimor-K1, unless
    // osRisVidKey names one outright. Decimals are written with a comma.
    ini("[Risoluzione Video]\r\nPlimor-K1=1,1\r\nStaVid=1,5\r\nPlimor-K3=-2\r\n");
    struct Caso {
        const char* osKeySec;
        const char* osRisVidKey;
        double atteso;
    };
    // K2 has no entry and K3 holds -2, so both fall back to 1.25. With StaVid given, its 1.5 wins
    // over the 1.1 of Plimor-K1.
    for (const Caso& c : {Caso{"K1", "", 1.1}, Caso{"K2", "", 1.25}, Caso{"K3", "", 1.25}, Caso{"K1", "StaVid", 1.5}}) {
        FormDaAdattare f;
        f.osKeySec(QString::fromLatin1(c.osKeySec));
        f.osRisVidKey = QString::fromLatin1(c.osRisVidKey);
        double fattore = -2;
        EXPECT_DOUBLE_EQ(RisVid::AdattaRisoluzione(f, true, fattore).toDouble(), c.atteso) << c.osKeySec << c.osRisVidKey;
        EXPECT_DOUBLE_EQ(fattore, c.atteso);
        EXPECT_DOUBLE_EQ(f.odRisVidVal, c.atteso);
        EXPECT_EQ(f.Width(), 6000) << "compute-only";
    }

    // A form that can name no key of its own takes the fall-back.
    Form semplice(QStringLiteral("frmSemplice"));
    double fattore = -2;
    EXPECT_DOUBLE_EQ(RisVid::AdattaRisoluzione(semplice, true, fattore).toDouble(), 1.25);
}

TEST_F(SchermoTest, FactorLoweredToKeepTheFormOnTheUsableScreen)
{
    ImpostazioniAvvio& imp = ImpostazioniAvvio::Programma();
    struct Caso {
        const char* nome;
        double generale;
        QRect utile;      // of a 1024 x 768 screen
        int left, top;    // of the 6000 x 4000 form
        double atteso;
    };
    // The form's 4000 twips of height at 1.28 make 5120, over the 4800 left by 320 usable pixels,
    // so the factor drops to 4800 / 4000 = 1.2. At left 7000 the right edge is 13000, and 13000 *
    // 1.28 = 16640 passes 15360, giving about 1.18. A factor from the setting is lowered for
    // height only: 1.5 stays although 13000 * 1.5 passes the edge. Under a top taskbar the full
    // 11520 counts, so 6000 fits.
    const Caso casi[] = {
        {"computed, fits", 0, {}, 0, 0, 1.28},
        {"computed, over a bottom taskbar", 0, QRect(0, 0, 1024, 320), 0, 0, 4800.0 / 4000},
        {"computed, past the right edge", 0, {}, 7000, 0, 15360.0 / 13000},
        {"setting, fits", 1.5, {}, 7000, 0, 1.5},
        {"setting, over a bottom taskbar", 1.5, QRect(0, 0, 1024, 320), 7000, 0, 4800.0 / 4000},
        {"setting, over a top taskbar", 1.5, QRect(0, 400, 1024, 368), 0, 0, 1.5},
    };
    for (const Caso& c : casi) {
        Windll::ImpostaSchermo(schermo(1024, 768, c.utile));
        imp.gdRisVidGenerale = c.generale;
        // A new form for each case, because the call really resizes it.
        FormDaAdattare f;
        f.Move(c.left, c.top);
        double fattore = -2;
        const vb::Variant r = RisVid::AdattaRisoluzione(f, false, fattore);
        EXPECT_EQ(r.tipo(), vb::TipoVar::Double) << c.nome;
        EXPECT_NEAR(r.toDouble(), c.atteso, 1e-9) << c.nome;
        EXPECT_NEAR(f.odRisVidVal, c.atteso, 1e-9) << c.nome;
        EXPECT_EQ(f.txt(1).Left(), std::lround(1000 * c.atteso)) << c.nome;
    }
}

TEST_F(SchermoTest, ResizingMovesSizesAndScalesFontsButForTheExceptions)
{
    FormDaAdattare f;
    double fattore = 2;
    // Names match regardless of case, and index -1 covers every element of the array. The flags
    // combine with a bitwise or.
    RisVid::RidimensionaControlli(f, fattore, {{QStringLiteral("TXT"), -1, RisVid::MANTIENI_DIMENSIONI | RisVid::MANTIENI_CARATTERI},
                                               {QStringLiteral("imgScala"), 5, RisVid::MANTIENI_POSIZIONE}});
    EXPECT_EQ(f.Width(), 12000);
    EXPECT_EQ(f.Height(), 8000);
    // The array moves, keeping its size and font.
    EXPECT_EQ(f.txt(2).Top(), 1800);
    EXPECT_EQ(f.txt(2).Width(), 1500);
    EXPECT_DOUBLE_EQ(f.txt(1).FontSize(), 8);
    // A control outside arrays matches its name whatever the index.
    EXPECT_EQ(f.imgScala->Left(), 3000);
    EXPECT_EQ(f.imgScala->Width(), 1200);
    // A picture that does not stretch is left as it is.
    EXPECT_EQ(f.imgFissa->Left(), 3000);
    EXPECT_EQ(f.imgFissa->Width(), 600);
    EXPECT_EQ(f.lblNome->Left(), 200);
    EXPECT_EQ(f.lblNome->Width(), 1600);
    EXPECT_DOUBLE_EQ(f.lblNome->FontSize(), 16);
    EXPECT_EQ(f.linSepara->X2(), 10000);
    EXPECT_EQ(f.linSepara->Y1(), 5600);
    EXPECT_EQ(f.staStato->Panels(1).Width(), 4000);

    // Scaled down, a list box too low for a row grows back above 60 twips.
    f.lstVoci->setHeight(50);
    // 50 * 0.8 would leave 40 twips; the list box ends at 61 instead. This pass also takes the
    // form from 12000 to the 9600 checked below.
    double riduzione = 0.8;
    RisVid::RidimensionaControlli(f, riduzione);
    EXPECT_EQ(f.lstVoci->Height(), 61);

    // A factor of exactly 1 touches nothing.
    double uno = 1;
    f.setFontSize(9);
    RisVid::RidimensionaControlli(f, uno);
    EXPECT_EQ(f.Width(), 9600);
    EXPECT_DOUBLE_EQ(f.FontSize(), 9);
}

TEST_F(SchermoTest, SavedFormSizeRoundTripsThroughTheIni)
{
    Windll::ImpostaSchermo(std::nullopt);
    // Starts without a Dimensioni section, so what is restored can only come from salva.
    ini("[Base]\r\n");
    // Stored as width;height;left;top, while Move takes left and top first. The key is the form's
    // name, so a copy must bear the same name to find its entry.
    const auto salva = [](const Form& f) {
        long w = 0, h = 0, l = 0, t = 0;
        Windll::LeggiDimForm(f, w, h, l, t);
        Parametri::ScriviIni(QStringLiteral("Dimensioni"), f.Name(),
                             QStringLiteral("%1;%2;%3;%4").arg(w).arg(h).arg(l).arg(t));
    };
    const auto ripristina = [](Form& f) {
        QString v;
        Parametri::LeggiIni(QStringLiteral("Dimensioni"), f.Name(), QString(), v);
        const QStringList p = v.split(QLatin1Char(';'));
        // Guards the indexing below. On failure it leaves only the lambda, not the test.
        ASSERT_EQ(p.size(), 4) << v.toStdString();
        Windll::ImpostaDimForm(f, p[0].toLong(), p[1].toLong(), p[2].toLong(), p[3].toLong());
        return;
    };

    Form normale(QStringLiteral("frmNormale"));
    normale.Move(300, 200, 6000, 4000);
    salva(normale);
    Form copia(QStringLiteral("frmNormale"));
    ripristina(copia);
    EXPECT_EQ(QList<int>({copia.Left(), copia.Top(), copia.Width(), copia.Height()}), QList<int>({300, 200, 6000, 4000}));

    Form massima(QStringLiteral("frmMassima"));
    massima.setWindowState(vbMaximized);
    long w = 0, h = 0, l = 9, t = 9;
    Windll::LeggiDimForm(massima, w, h, l, t);
    // A maximized form is stored as -2 for both sizes with left and top 0, and restoring that
    // maximizes the copy.
    EXPECT_EQ(QList<long>({w, h, l, t}), QList<long>({-2, -2, 0, 0}));
    salva(massima);
    Form copiaMassima(QStringLiteral("frmMassima"));
    ripristina(copiaMassima);
    EXPECT_EQ(copiaMassima.WindowState(), vbMaximized);

    Form larga(QStringLiteral("frmLarga"));
    larga.Move(500, 200, Screen::Width(), 3000);
    Windll::LeggiDimForm(larga, w, h, l, t);
    // A width equal to the screen's is stored as -1 and its left of 500 as 0, while height and top
    // are kept. Restoring turns -1 back into the current screen width.
    EXPECT_EQ(QList<long>({w, h, l, t}), QList<long>({-1, 3000, 0, 200}));
    salva(larga);
    Form copiaLarga(QStringLiteral("frmLarga"));
    // Placed elsewhere first, so that the position and size checked below must come from the ini.
    copiaLarga.Move(800, 900, 1000, 1000);
    ripristina(copiaLarga);
    EXPECT_EQ(QList<int>({copiaLarga.Left(), copiaLarga.Top(), copiaLarga.Width(), copiaLarga.Height()}),
              QList<int>({0, 200, Screen::Width(), 3000}));
}

} // namespace
