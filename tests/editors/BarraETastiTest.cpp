/*
 * Opens invoice editors on top of a calling form and checks their toolbar pictures and their
 * response to Esc. The first two tests loop over four editor kinds through one helper that maps a
 * kind to its form class; the last opens the VAT summary editor directly. Each action is followed
 * by a run of the event loop, so its effects are in place before the checks or the next editor.
 */
#include "ProvaEditori.h"

#include "editors/frmFEPassDatiGen.h"
#include "editors/frmFEPassDett.h"
#include "editors/frmFEPassIva.h"
#include "editors/frmFEPassPagam.h"
#include "platform/engines/ImmaginiMotori.h"
#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/runtime/Costanti.h"

using namespace provaeditori;

namespace {

class BarraETasti : public ProvaEditori {
protected:
    // The form class is a template argument, fixed at compile time, so a runtime kind needs this
    // switch. A kind with no case yields nullptr, which callers must check.
    EditoreFattura* apriTipo(TipoEditore tipo)
    {
        switch (tipo) {
        case TipoEditore::Righe: return apri<frmFEPassDett>(tipo);
        case TipoEditore::Pagamenti: return apri<frmFEPassPagam>(tipo);
        case TipoEditore::RiepilogoIva: return apri<frmFEPassIva>(tipo);
        case TipoEditore::AltriDati: return apri<frmFEPassDatiGen>(tipo);
        }
        return nullptr;
    }
};

// Every visible button of an editor's toolbar shows the picture of its own key.
TEST_F(BarraETasti, OgniPulsanteHaLaSuaImmagine)
{
    for (TipoEditore tipo : {TipoEditore::Righe, TipoEditore::Pagamenti, TipoEditore::RiepilogoIva, TipoEditore::AltriDati}) {
        EditoreFattura* e = apriTipo(tipo);
        ASSERT_NE(e, nullptr) << int(tipo);
        auto* barra = dynamic_cast<forms::Toolbar*>(
            e->Controllo(tipo == TipoEditore::AltriDati ? QStringLiteral("tolComandi") : QStringLiteral("tolVorten")));
        ASSERT_NE(barra, nullptr);
        ASSERT_NE(barra->imageList(), nullptr);
        int controllati = 0;
        for (int i = 1; i <= barra->Buttons().Count(); ++i) {
            const forms::PulsanteToolbar& b = barra->Buttons(i);
            // Only visible buttons of style 0 are compared.
            if (b.Style() != 0 || !b.Visible())
                continue;
            ++controllati;
            // Must stop the test here, because the index is used for the list lookup just below.
            ASSERT_GT(b.Image(), 0) << b.Key().toStdString();
            EXPECT_EQ(barra->imageList()->Item(b.Image()).toImage(),
                      motori::ImmaginiMotori::Immagine(b.Key()).toImage())
                << int(tipo) << " " << b.Key().toStdString();
        }
        // Keeps the test from passing when the loop skipped nearly everything: at least two
        // buttons must have been compared.
        EXPECT_GT(controllati, 1);
        e->Unload();
        testkit::eseguiEventi();
    }
}

// Esc closes each editor, as its close command does; the caller gets its callback.
TEST_F(BarraETasti, EscChiudeGliEditori)
{
    for (TipoEditore tipo : {TipoEditore::Righe, TipoEditore::Pagamenti, TipoEditore::RiepilogoIva, TipoEditore::AltriDati}) {
        // The caller outlives each pass; without clearing, the second editor would find 2
        // callbacks instead of 1.
        chiamante->richiami.clear();
        QPointer<EditoreFattura> e = apriTipo(tipo);
        ASSERT_TRUE(e) << int(tipo);
        testkit::premi(*e, forms::vbKeyEscape);
        testkit::eseguiEventi();
        // Closing may delete the form, which sets the QPointer to null, so that is tested before
        // the call.
        EXPECT_TRUE(!e || !e->Caricata()) << int(tipo);
        EXPECT_EQ(chiamante->richiami.size(), 1) << int(tipo);
        EXPECT_TRUE(chiamante->Enabled()) << int(tipo);
    }
}

// On a new row Esc drops the row and the editor stays.
TEST_F(BarraETasti, EscSuRigaNuovaLaAbbandonaSoltanto)
{
    frmFEPassIva* e = apri<frmFEPassIva>(TipoEditore::RiepilogoIva);
    ASSERT_NE(e, nullptr);
    QPointer<frmFEPassIva> vivo(e);
    e->ButtonComando(QStringLiteral("Nuovo"));
    testkit::eseguiEventi();
    ASSERT_EQ(e->Motore()->LeggiStato(), 2);
    testkit::premi(*e, forms::vbKeyEscape);
    testkit::eseguiEventi();
    // Stops before the raw pointer e is used again, since it would dangle if Esc had destroyed the
    // form.
    ASSERT_TRUE(vivo);
    EXPECT_NE(e->Motore()->LeggiStato(), 2);
    EXPECT_TRUE(chiamante->richiami.isEmpty());
}

} // namespace
