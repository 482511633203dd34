#include "printing/FrmSceltaStam.h"

#include "common/StampaAttiva.h"
#include "platform/forms/Costanti.h"
#include "platform/ini/WinIni.h"
#include "platform/menu/MenuClientFinto.h"
#include "shell/Parametri.h"
#include "platform/print/Stampanti.h"
#include "support/FormsKit.h"
#include "support/TestKit.h"

#include <gtest/gtest.h>

namespace {

class FrmSceltaStamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ggMenuClient = &menu;
        ini::WinIni::ImpostaFile(cartella.file(QStringLiteral("win.ini")));
        stampa::ImpostaRegistro(std::make_shared<stampa::RegistroStampantiFinto>(QList<stampa::CodaCups>{
            {QStringLiteral("Laser"), true, {QStringLiteral("T1/Cassetto 1"), QStringLiteral("T2/Cassetto 2")},
             {QStringLiteral("A4/A4"), QStringLiteral("A3/A3")}, 1},
            {QStringLiteral("Ufficio"), false, {}, {}, 0}}));
        f = new FrmSceltaStam;
        f->Load();
        f->ogOpzSta(&opzioni);
    }
    void TearDown() override
    {
        if (f) {
            opzioni.oiStaVid = 0;
            opzioni.ImpostaOpzione(QStringLiteral("PaginaDa"), 2, 0);
            f->Unload();
        }
        stampa::ImpostaRegistro(nullptr);
        ini::WinIni::ImpostaFile({});
        ggMenuClient = nullptr;
    }

    testkit::CartellaTemp cartella;
    menu::MenuClientFinto menu;
    stampa::OpzioniStampa opzioni;
    QPointer<FrmSceltaStam> f;
};

TEST_F(FrmSceltaStamTest, RifiutaMentreUnaStampaEInCorso)
{
    testkit::RisposteModali risposte;
    risposte.msgBox(forms::vbOK);
    StampaAttiva = 1;
    EXPECT_FALSE(f->VisDecodOk());
    StampaAttiva = 0;
    EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("C'è una stampa in esecuzione. Non è possibile variare i parametri di stampa")});
    EXPECT_FALSE(f->Visible());
}

TEST_F(FrmSceltaStamTest, DestinazioniStampantiCassettiEPagine)
{
    opzioni.DestinazioneDisabilitata[3] = true;
    ASSERT_TRUE(f->VisDecodOk());
    testkit::mostra(*f);
    EXPECT_FALSE(f->OptStampaSu(3).Enabled());
    EXPECT_EQ(f->GriPri->TextMatrix(0, 1), QStringLiteral("Nome"));
    EXPECT_EQ(f->labTotStamp->Caption(), QStringLiteral("4"));  // two queues and the two PDF printers
    testkit::clic(f->OptStampaSu(1));
    EXPECT_EQ(opzioni.oiStaVid, 1);
    EXPECT_TRUE(opzioni.VideoScelto);
    testkit::clic(f->OptStampaSu(0));

    // The grid's row takes the printer; tray and paper go back to 0 and the lists are rebuilt.
    opzioni.ImpostaOpzione(QStringLiteral("NumCassetto"), 2, 2);
    f->GriPri->setRow(1);
    f->ScegliStampante(false);
    EXPECT_EQ(opzioni.osNomeStampante, QStringLiteral("Laser"));
    EXPECT_EQ(opzioni.LeggiOpzione(QStringLiteral("NumCassetto")).toInt(), 0);
    ASSERT_EQ(f->cboCassetti->ListCount(), 3);
    EXPECT_EQ(f->cboCassetti->List(1), QStringLiteral("     1 - Cassetto 1"));
    EXPECT_EQ(f->cboTipoCarta->List(1), QStringLiteral("1 - A4 (ATTUALE)"));
    f->cboCassetti->setListIndex(2);
    EXPECT_EQ(opzioni.LeggiOpzione(QStringLiteral("NumCassetto")).toInt(), 2);
    testkit::fotografa(*f, QStringLiteral("FrmSceltaStam.png"));

    // A page typed on the printer page shows on the video page; 3 to nothing cannot close.
    testkit::digita(f->txt(10), QStringLiteral("3"));
    testkit::fuoco(f->txt(20));
    EXPECT_EQ(f->txt(30).Text(), QStringLiteral("3"));
    EXPECT_EQ(opzioni.LeggiOpzione(QStringLiteral("PaginaDa")).toInt(), 3);
    {
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        testkit::clic(*f->ComChiudi);
        EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("Selezione Pagina Da maggiore di Pagina A")});
        EXPECT_FALSE(f.isNull());
    }
    opzioni.ImpostaOpzione(QStringLiteral("PaginaDa"), 2, 0);
    testkit::clic(f->OptStampaSu(2));
    {
        testkit::RisposteModali risposte;
        risposte.msgBox(forms::vbOK);
        f->Unload();  // the window's own close runs the same checks
        EXPECT_EQ(risposte.testi(), QStringList{QStringLiteral("In caso di stampa su file è obbligatorio specificare il nome file.")});
    }
    opzioni.FileName = cartella.file(QStringLiteral("x.csv"));
    EXPECT_TRUE(f->Unload());
}

} // namespace
