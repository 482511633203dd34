#include "ProvaEditori.h"

#include "common/BloccoFattura.h"
#include "editors/frmFEPassDatiGen.h"

using namespace provaeditori;

namespace {

class AltriDati : public ProvaEditori {
protected:
    void SetUp() override
    {
        ProvaEditori::SetUp();
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, DGD_DR_TipoRitenuta, "
                              "DGD_DR_CausalePagamento) VALUES (2024, 7, 'DatiRitenuta', 0, 1, 'RT02', 'A')"));
        esegui(QStringLiteral("INSERT INTO FatXmlDatiGen (XmlAnno, XmlNumRif, XMLIdent, XmlRigDet, XmlNumEle, ALL_NomeAttachment) "
                              "VALUES (2024, 7, 'Allegati', 0, 1, 'a.pdf')"));
    }
    frmFEPassDatiGen* apriViewer(bool altreRit, std::int16_t livello = 1)
    {
        DatiEditore d = dati();
        d.obAltreRit = altreRit;
        d.osFileXml = QStringLiteral("f7.xml");
        if (!ApriEditore(TipoEditore::AltriDati, *chiamante, d, livello))
            return nullptr;
        for (forms::Form* f : forms::Forms())
            if (auto* v = dynamic_cast<frmFEPassDatiGen*>(f)) {
                testkit::mostra(*v);
                return v;
            }
        return nullptr;
    }
};

TEST_F(AltriDati, GruppiColonneERigheDiDocumento)
{
    frmFEPassDatiGen* v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->LabTitolo->Caption(), QStringLiteral("Altre Ritenute"));
    // Only the document-level row: the line's DatiRitenuta row stays out.
    ASSERT_TRUE(v->dbgAltriDati->Visible());
    EXPECT_EQ(v->DatRigaAltri->Recordset()->RecordCount(), 1);
    const struct {
        int colonna;
        const char* caption;
    } attese[] = {{4, "Progr."}, {5, "Tipo"}, {6, "ImportoRitenuta"}, {7, "Aliquota"}, {8, "CausalePagamento"}};
    for (const auto& a : attese)
        EXPECT_EQ(v->dbgAltriDati->Columns(a.colonna).Caption(), QString::fromLatin1(a.caption)) << a.colonna;
    for (int i = 0; i <= 4; ++i)
        EXPECT_TRUE(v->dbgAltriDati->Columns(i).Locked()) << i;
    EXPECT_FALSE(v->tolComandi->Buttons(QStringLiteral("Estrai")).Visible());
    // An empty group: its title and the label, neither grid nor toolbar.
    testkit::clic(v->ComDatiGen(8));
    EXPECT_EQ(v->LabTitolo->Caption(), QStringLiteral("Sconto Maggiorazione"));
    EXPECT_TRUE(v->LabNonDisp->Visible());
    EXPECT_FALSE(v->dbgAltriDati->Visible());
    EXPECT_FALSE(v->tolComandi->Visible());
    // Attachments: "Estrai", and nothing selected gives the message.
    testkit::clic(v->ComDatiGen(9));
    EXPECT_TRUE(v->tolComandi->Buttons(QStringLiteral("Estrai")).Visible());
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        v->tolComandi_ButtonClick(v->tolComandi->Buttons(QStringLiteral("Estrai")));
    }
    EXPECT_EQ(testi, QStringList{QStringLiteral("Selezionare gli allegati da estrarre")});
    testkit::fotografa(*v, QStringLiteral("frmFEPassDatiGen.png"));
    v->Unload();
    EXPECT_EQ(chiamante->richiami, QStringList{QStringLiteral("DatiGen")});
}

TEST_F(AltriDati, VariazioneSottoBloccoEDalLivello)
{
    frmFEPassDatiGen* v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->dbgAltriDati->AllowUpdate());
    testkit::clic(*v->comAbilDisab);
    EXPECT_TRUE(v->dbgAltriDati->AllowUpdate());
    EXPECT_EQ(v->comAbilDisab->Caption(), QStringLiteral("DisA&bilita variazione"));
    EXPECT_EQ(righeBlocco(), 1);
    testkit::clic(v->ComDatiGen(9));
    EXPECT_TRUE(v->dbgAltriDati->AllowUpdate()) << "the permission survives a group change";
    testkit::clic(*v->comAbilDisab);
    EXPECT_EQ(v->comAbilDisab->Caption(), QStringLiteral("A&bilita variazione"));
    EXPECT_EQ(righeBlocco(), 0);
    v->Unload();

    v = apriViewer(false, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->picDati->Visible());
    EXPECT_FALSE(v->comAbilDisab->Enabled());
    v->Unload();

    // Another program holds the invoice: editing stays off, with the message.
    esegui(QStringLiteral("INSERT INTO LockGest (Tipo, Anno, NumReg, Utente, Stato) VALUES ('FX', 2024, 7, 'MARIO', '0')"));
    v = apriViewer(true);
    ASSERT_NE(v, nullptr);
    QStringList testi;
    {
        testkit::RisposteModali risposte;
        risposte.form(rispondi(&testi));
        testkit::clic(*v->comAbilDisab);
    }
    EXPECT_EQ(testi, QStringList{QStringLiteral("La fattura 7/2024 è in uso da MARIO")});
    EXPECT_FALSE(v->dbgAltriDati->AllowUpdate());
    v->Unload();
}

} // namespace
