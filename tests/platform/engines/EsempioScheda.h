#pragma once

#include "common/FormComandi.h"
#include "common/GestioneForm.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/engines/ImmaginiMotori.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/engines/RichiamiScheda.h"
#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/PictureBox.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "platform/util/UtilGenerali.h"

#include <QPointer>
#include <QStringList>
#include <functional>

// A list form as the card's engine sees it.
class frmListaFinta : public forms::Form, public motori::ElencoCollegato {
public:
    frmListaFinta() : forms::Form(QStringLiteral("frmListaFinta")) { setCaption(QStringLiteral("Lista")); }
    void impOggBase(motori::MotoreScheda& m) override
    {
        // The list keeps the engine without owning it; the count shows a test whether it was
        // linked more than once.
        motore = &m;
        ++collegamenti;
    }
    void ListaAvanti() override { chiamate << QStringLiteral("Avanti"); }
    void ListaIndietro() override { chiamate << QStringLiteral("Indietro"); }

    // Goes null by itself when the card's engine is deleted, which is what lets Form_Unload test
    // it when the list outlives the card.
    QPointer<motori::MotoreScheda> motore;
    int collegamenti = 0;
    QStringList chiamate;

protected:
    void Form_Unload(int&) override
    {
        // Tells the engine that its list is gone, whichever way the list was closed.
        if (motore)
            motore->ImpostaListaAperta(0);
    }
};

// An example record card over FatXmlTest, built as the register's card is: the key panel,
// the data panel with a dozen bound boxes, the engine's toolbar. Its hooks do what the card's
// do for codes 4, 10 and 16 and record every call.
class frmEsempioScheda : public forms::Form, public motori::RichiamiScheda, public FormComandi {
public:
    // The connection is held by reference and must outlive the card. The list pointer is plain and
    // is read in Form_Load, so that list must still exist when the card loads.
    frmEsempioScheda(db::ConnessioneDb& cn, const QString& idDb, frmListaFinta* lista = nullptr,
                     std::function<forms::Form*()> creaLista = {})
        : forms::Form(QStringLiteral("frmEsempioScheda")), cn_(cn), idDb_(idDb), listaIniziale_(lista),
          creaLista_(std::move(creaLista))
    {
        setCaption(QStringLiteral("Gestione archivio trasferimento fatture elettroniche passive"));
        Move(0, 0, 10500, 6600);
        tolTirsel = Aggiungi<forms::Toolbar>(QStringLiteral("tolTirsel"));
        // Each pair is a button's key and its tooltip. The key is also the command text that
        // ButtonComando hands to the engine, so changing one changes the command.
        const char* pulsanti[][2] = {
            {"Ricerca", "(R) Ricerca"}, {"Salva", "(S) Salva"}, {"Cancella", "(C) Cancella"},
            {"Annulla", "(A) Annulla"}, {"Duplica", "(D) Duplica"}, {"VarKey", "(V) Varia campi chiave"},
            {"Lista", "(L) Lista"}, {"ListaInd", "(-) Precedente nella lista"},
            {"ListaAvanti", "(+) Successivo nella lista"}, {"Inizio", "(I) Inizio Archivio"},
            {"Precedente", "(P) Precedente"}, {"Successivo", "(U) Successivo"}, {"Fine", "(F) Fine Archivio"},
            {"Chiudi", "(H) Chiudi"}, {"Menu", "(M) Menu"}, {"Dettaglio", "(E - F10) Linee di dettaglio"}};
        for (const auto& p : pulsanti)
            tolTirsel->AddButton(QString::fromUtf8(p[0])).setToolTipText(QString::fromUtf8(p[1]));
        tolTirsel->ButtonClick = [this](forms::PulsanteToolbar& b) { ButtonComando(b.Key()); };
        ImagePiccole = Aggiungi<forms::ImageList>(QStringLiteral("ImagePiccole"));
        lblTipOpe = Aggiungi<forms::Label>(QStringLiteral("lblTipOpe"), {.Left = 120, .Top = 600, .Width = 1500, .Height = 285, .Caption = QStringLiteral("Ricerca")});
        picTest = Aggiungi<forms::PictureBox>(QStringLiteral("picTest"), {.Left = 1800, .Top = 500, .Width = 5000, .Height = 500});
        // The array indices are the numbers Form_Load binds columns to: 10 holds XmlNumRif and 20
        // holds XmlAnno. The number comes first in tab order, the year second.
        txt.Crea(10, {.Left = 120, .Top = 60, .Width = 1200, .Height = 315, .TabIndex = 0, .Container = picTest});
        txt.Crea(20, {.Left = 1500, .Top = 60, .Width = 800, .Height = 315, .TabIndex = 1, .Container = picTest});
        PicDett = Aggiungi<forms::PictureBox>(QStringLiteral("PicDett"), {.Left = 120, .Top = 1100, .Width = 10000, .Height = 4800});
        int i = 0;
        // Three boxes to a row, in the order listed. Box 910 has i = 7, so column 1 and row 2:
        // Left 120 + 3300 = 3420, Top 120 + 900 = 1020, TabIndex 9.
        for (int indice : {40, 50, 60, 70, 80, 120, 1230, 910, 1240, 1250, 1260, 1295}) {
            txt.Crea(indice, {.Left = 120 + (i % 3) * 3300, .Top = 120 + (i / 3) * 450, .Width = 3000, .Height = 315,
                              .TabIndex = 2 + i, .Container = PicDett});
            ++i;
        }
        txt.eventi().GotFocus = [this](int k) { conCampo(k, [this](const QString& n) { motore->CampoGotFocus(n); }); };
        txt.eventi().LostFocus = [this](int k) { conCampo(k, [this](const QString& n) { motore->CampoLostFocus(n); }); };
        // The boxes exist before Form_Load creates the engine, so a change of text can arrive
        // while there is none to tell.
        txt.eventi().Change = [this](int) {
            if (motore)
                motore->CampoModificato();
        };
        // The form must see keys before the box that has the focus, or Form_KeyDown would miss
        // those typed in a box.
        setKeyPreview(true);
    }

    // ---- RichiamiScheda
    vb::Variant PersPagPri(std::int16_t op, vb::Variant& pvRit, vb::Variant& pvArray) override
    {
        // Recorded before any early return, so a refused or failing operation still shows in
        // ganci.
        registra(QStringLiteral("Pri"), op, pvRit, pvArray);
        // The two save switches share this branch, and the error wins when both are set. A refusal
        // is told twice, in pvRit and in the returned 1.
        if (op == 4 && (rifiutaSalva || erroreSalvaPri)) {
            if (erroreSalvaPri)
                vb::SollevaErrore(5, QStringLiteral("PersPagPri"), QStringLiteral("guasto del gancio"));
            pvRit = std::int16_t(1);
            return std::int16_t(1);
        }
        // Comes after the refusal, so a refused save does not run it. It lets a test slip in a
        // change of its own once the save has begun.
        if (op == 4 && inserisciPrima)
            inserisciPrima();
        if (op == 10) {
            // The date-time field shows its time only when the stored value has one.
            const QString v = motore->LeggiGestoreRecordset()
                                  .LeggiCampo(motore->LeggiChiaveRecordset(), QStringLiteral("DataRicSdi"))
                                  .toString()
                                  .trimmed();
            // Decided by length: "15/03/2024" has 10 characters and gets the date format, while
            // "15/03/2024 10:30:00" has 19 and gets the time as well.
            motore->LeggiCampi(QStringLiteral("DataRicSdi")).osFormato =
                v.size() > 10 ? QStringLiteral("dd/mm/yyyy hh:mm:ss") : QStringLiteral("dd/mm/yyyy");
        }
        if (op == 16) {
            if (rifiutaCancella) {
                pvRit = std::int16_t(1);
                return std::int16_t(1);
            }
            util::UtilGenerali& ug = util::UtilGenerali::Globale();
            try {
                // The four deletes stand or fall together: a vb::ErroreVb from one of them rolls
                // back those before it and refuses the operation.
                ug.AvviaTransazione();
                // A hook writes under a scope of its own, as the program's card's delete does.
                const db::ScritturaAmmessa ammessa(db::Cancellazioni, {"FatXmlDett", "FatXmlPag", "FatXmlIva", "FatXmlDatiGen"},
                                                   "the example card's delete of the invoice's rows, a hook of its delete");
                const QString dove = QStringLiteral(" WHERE XmlAnno = ") + txt(20).Text() + QStringLiteral(" AND XmlNumRif = ")
                                     + ug.FormattaSql(vb::Variant(txt(10).Text()), 3);
                // The same four tables as the write scope above names; keep the two lists in step.
                for (const char* t : {"FatXmlDett", "FatXmlPag", "FatXmlIva", "FatXmlDatiGen"})
                    cn_.EseguiSql(idDb_, QStringLiteral("DELETE FROM ") + QString::fromLatin1(t) + dove);
                ug.ConsolidaTransazione();
            } catch (const vb::ErroreVb&) {
                ug.RipristinaTransazione();
                pvRit = std::int16_t(1);
                return std::int16_t(1);
            }
        }
        return std::int16_t(0);
    }
    vb::Variant PersPagDop(std::int16_t op, vb::Variant& pvRit, vb::Variant& pvArray) override
    {
        registra(QStringLiteral("Dop"), op, pvRit, pvArray);
        // The call is already in ganci when this is raised, so a test can tell a failure after the
        // save from a hook that was not reached.
        if (op == 4 && erroreSalvaDop)
            vb::SollevaErrore(3000, QStringLiteral("PersPagDop"), QStringLiteral("guasto dopo"));
        if (op == 16) {
            util::UtilGenerali& ug = util::UtilGenerali::Globale();
            // Here pvRit is read, not set: 0 commits, another value rolls back.
            if (pvRit.toLong() == 0)
                ug.ConsolidaTransazione();
            else
                ug.RipristinaTransazione();
        }
        return std::int16_t(0);
    }
    // Only asks for the unload; Form_Unload can still refuse it when the engine says the card may
    // not close.
    void ChiudiFrm() override { Unload(); }
    void MenuFrm() override { ganci << QStringLiteral("MenuFrm"); }
    void AbilDisabVariaz(bool vuoto, bool) override { ganci << QStringLiteral("Abil(%1)").arg(vuoto ? 1 : 0); }
    void MostraCasella(forms::TextBox& casella) override { ganci << QStringLiteral("Mostra(%1)").arg(casella.Index()); }

    // ---- FormComandi
    QString ButtonComando(const QString& chiave, const QString& = {}) override
    {
        // Noted even when there is no engine to run it, so comandi shows what was asked, not what
        // was done.
        comandi << chiave;
        if (motore)
            motore->EseguiComando(chiave);
        return {};
    }
    MotoreForm* ogTirsel() const override { return motore.data(); }

    forms::Toolbar* tolTirsel;
    forms::ImageList* ImagePiccole;
    forms::Label* lblTipOpe;
    forms::PictureBox* picTest;
    forms::PictureBox* PicDett;
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    // Null until Form_Load and again once the engine is deleted; code that can run outside that
    // span tests it first.
    QPointer<motori::MotoreScheda> motore;
    QPointer<forms::Form> lista;

    // One list for the hooks and the other callbacks, so their order relative to each other can be
    // checked.
    QStringList ganci;    // "Pri(10)", "Dop(1:2)", "Dop(16:0)" ...
    QStringList comandi;
    // The switches and inserisciPrima are set by a test before the command they are to affect;
    // they stay in force until the test changes them.
    bool rifiutaSalva = false;
    bool erroreSalvaPri = false;
    bool erroreSalvaDop = false;
    bool rifiutaCancella = false;
    bool ricercaDopoSalva = false;
    std::function<void()> inserisciPrima;

protected:
    void Form_Load() override
    {
        // Created without a parent, so its release rests on the deleteLater in Form_Unload.
        motore = new motori::MotoreScheda;
        motore->ImpostaTabella(QStringLiteral("FatXmlTest"));
        motore->ImpostaModalitaA(0);
        motore->ImpostaModalitaD(1);
        for (std::int16_t c : {16, 5, 3, 8, 1, 12, 10, 4})
            motore->AbilitaOperazione(c, true);
        const vb::Variant no;
        // The empty variant fills the places of arguments a field does without, since they go by
        // position.
        motore->DefinisciCampo(QStringLiteral("XmlAnno"), txt(20), QStringLiteral("Anno"), 1, no, no, no, no, std::int16_t(2024), 4);
        motore->DefinisciCampo(QStringLiteral("XmlNumRif"), txt(10), no, 1, no, no, no, no, no, 6, 1, QStringLiteral("0"));
        motore->DefinisciCampo(QStringLiteral("DGD_Numero"), txt(40));
        motore->DefinisciCampo(QStringLiteral("DGD_Data"), txt(50));
        motore->DefinisciCampo(QStringLiteral("DataRicSdi"), txt(60));
        motore->DefinisciCampo(QStringLiteral("Stampato"), txt(70));
        motore->DefinisciCampo(QStringLiteral("Contabilizzato"), txt(80));
        // One box over three columns. The list's tests write the same three as "40-01-0001": group
        // 40, mastro 01, conto 0001.
        motore->DefinisciCampo(QStringLiteral("|-|GruppoFor|MastroFor|ContoFor"), txt(120), QStringLiteral("Fornitore"));
        motore->DefinisciCampo(QStringLiteral("Causale"), txt(1230));
        motore->DefinisciCampo(QStringLiteral("NomeFile"), txt(910));
        motore->DefinisciCampo(QStringLiteral("DGD_ImportoTotaleDocumento"), txt(1240), no, no, no, no, no, no, no, -14.2, no, QStringLiteral("#,###.^^"));
        motore->DefinisciCampo(QStringLiteral("DGD_DR_AliquotaRitenuta"), txt(1250), no, no, no, no, no, no, no, 6.2, no, QStringLiteral("#,###.^^"));
        motore->DefinisciCampo(QStringLiteral("DGD_DR_TipoRitenuta"), txt(1260));
        motore->DefinisciCampo(QStringLiteral("DGD_Causale"), txt(1295));
        motore->ImpostaCampoChiave(txt(10));
        motore->ImpostaCampoVaria(txt(40));
        motore->ImpostaContenitoreChiave(*picTest);
        motore->ImpostaContenitoreDati(*PicDett);
        motore->ImpostaColoreTesto(0);
        motore->ImpostaColoreTestoDisab(0x808080);
        motore->ImpostaColoreErrore(255);
        motore->ImpostaColoreSfondo(0xFFFFFF);
        motore->ImpostaModalitaB(1);
        if (creaLista_)
            motore->ImpostaCreaLista(creaLista_);
        forms::Form* l = listaIniziale_;
        // Fields, key box and containers are all set on the engine before this call; the toolbar
        // is handed over after it.
        motore->Inizializza(*this, cn_, idDb_, l);
        lista = l;
        motore->ImpostaToolbar(QStringLiteral("p"), *tolTirsel, *ImagePiccole, *ImagePiccole);
        tolTirsel->Buttons(QStringLiteral("Dettaglio")).setImage(ImagePiccole->Add(motori::ImmaginiMotori::Immagine(QStringLiteral("Dettaglio"))));
        motore->ImpostaModalitaC(0);
    }
    void Form_Unload(int& Cancel) override
    {
        // Asked before anything is taken down: when the engine refuses, Cancel keeps the form open
        // with its list and engine untouched.
        if (motore && !motore->PuoChiudere()) {
            Cancel = 1;
            return;
        }
        // The list goes while the engine is still there, because its own unload may call back into
        // it.
        if (lista && lista->Caricata())
            lista->Unload();
        // Deferred, not immediate: the unload can start from ChiudiFrm, a callback of the engine,
        // which must still exist when that call returns.
        if (motore)
            motore->deleteLater();
    }
    void Form_KeyDown(int& KeyCode, int Shift) override
    {
        QString primo, secondo;
        // primo and secondo are there for the call's sake and are not read afterwards.
        GestioneForm::TastiNavigazione(KeyCode, Shift, *this, {.scheda = true}, primo, secondo, ricercaDopoSalva);
    }

private:
    void conCampo(int indice, const std::function<void(const QString&)>& f)
    {
        // Focus events can come before the engine exists or after it has gone; they are then
        // ignored.
        if (!motore)
            return;
        try {
            f(motore->NomeCampo(txt(indice)));
        } catch (const vb::ErroreVb&) {  // 35601: a box the engine does not bind
        }
    }
    void registra(const QString& quando, std::int16_t op, const vb::Variant& rit, const vb::Variant& arr)
    {
        QString s = quando + QLatin1Char('(') + QString::number(op);
        // For operation 1 the suffix is the array's first element, so a first element of 2 gives
        // "Dop(1:2)"; with an empty array it is plain "Dop(1)". For 4 and 16 only the Dop entry
        // carries the outcome, as in "Dop(16:0)", since at Pri time the hook has not yet set it.
        if (op == 1 && arr.IsArray() && !arr.toArray().isEmpty())
            s += QLatin1Char(':') + arr.toArray().first().toString();
        else if (quando == QLatin1String("Dop") && (op == 16 || op == 4))
            s += QLatin1Char(':') + rit.toString();
        ganci << s + QLatin1Char(')');
    }

    db::ConnessioneDb& cn_;
    QString idDb_;
    frmListaFinta* listaIniziale_;
    std::function<forms::Form*()> creaLista_;
};
