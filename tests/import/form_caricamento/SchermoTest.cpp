#include "ProvaForm.h"

#include "platform/help/FinestraRicerca.h"

#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QWidget>

// On a real X display, the windows opened over the loading form reach the screen itself: the
// root window's pixels where each one stands are its own, not a black or flat rectangle.
// Offscreen there is no screen to look at; the xcb run of `make test` runs these.

namespace {

using namespace provaform;

class SchermoReale : public FormCaricamento {
protected:
    void SetUp() override
    {
        if (!testkit::displayReale())
            GTEST_SKIP() << "solo su un display X (QT_QPA_PLATFORM=xcb)";
        FormCaricamento::SetUp();
    }
};

// The check reads the screen, not the window: a black window laid over the form fails it.
TEST_F(SchermoReale, UnaFinestraNeraSopraLaFormNonPassa)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    QWidget nera(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette p = nera.palette();
    p.setColor(QPalette::Window, Qt::black);
    nera.setPalette(p);
    nera.setAutoFillBackground(true);
    const QPoint origine = form->finestra()->mapToGlobal(QPoint(0, 0));
    nera.setGeometry(QRect(origine, form->finestra()->size()));
    nera.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nera));
    // The screen shows the black window before the check looks.
    ASSERT_TRUE(testkit::attendiFinche([&] {
        const QImage visto = nera.screen()->grabWindow(0, origine.x(), origine.y(), nera.width(), nera.height()).toImage();
        return !visto.isNull() && visto.pixelColor(visto.width() / 2, visto.height() / 2) == QColor(Qt::black);
    }));
    QString motivo;
    EXPECT_FALSE(testkit::dipintaSulloSchermo(*form, &motivo, 500));
    nera.hide();
    EXPECT_TRUE(testkit::dipintaSulloSchermo(*form, &motivo)) << motivo.toStdString();
}

TEST_F(SchermoReale, IlRapportoDelCaricamentoSiVedeSulloSchermo)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    QString motivo;
    ASSERT_TRUE(testkit::dipintaSulloSchermo(*form, &motivo)) << motivo.toStdString();

    form->txt(10).setText(copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")));
    bool dipinta = false;
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& f) {
            dipinta = testkit::dipintaSulloSchermo(f, &motivo);
            rispondi(&testi)(f);
        });
        testkit::clic(*form->ComEstrai);
    }
    EXPECT_TRUE(dipinta) << motivo.toStdString();
    ASSERT_EQ(testi.size(), 1);
    EXPECT_TRUE(testi[0].startsWith(QStringLiteral("Fatture caricate"))) << testi[0].toStdString();
    // Back on the loading form, it is painted again where the message stood.
    EXPECT_TRUE(testkit::dipintaSulloSchermo(*form, &motivo)) << motivo.toStdString();
}

TEST_F(SchermoReale, LaRicercaDelCampoSiVedeSulloSchermo)
{
    frmFECarXML* form = apri();
    ASSERT_NE(form, nullptr);
    bool dipinta = false;
    QString motivo;
    {
        testkit::RisposteModali risposte;
        risposte.form([&](forms::Form& f) {
            auto* finestra = dynamic_cast<help::FinestraRicerca*>(&f);
            ASSERT_NE(finestra, nullptr) << f.Name().toStdString();
            dipinta = testkit::dipintaSulloSchermo(f, &motivo);
            testkit::premi(*finestra->txtCerca, forms::vbKeyEscape);
        });
        testkit::clic(form->ComHlp(40));
    }
    EXPECT_TRUE(dipinta) << motivo.toStdString();
}

} // namespace
