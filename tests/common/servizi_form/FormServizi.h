/*
 * Runs the shared form code on a small form with fake engines and an in-memory menu.
 * ServiziFormTest resets the global settings and opens a FormServizi, which passes its engine
 * flags to GestioneForm on load and on key presses, and answers the engine getters with its own
 * MotoreFinto members or null according to those flags. What the shared code does is left in
 * public fields, such as opzioni and comandi, for the test to read. The menu must outlast the
 * forms, so TearDown unloads them before it clears the menu pointer.
 */
#pragma once

#include "common/FormComandi.h"
#include "common/GestioneForm.h"
#include "common/ImportiIvaMonete.h"
#include "common/MembriForm.h"
#include "platform/engines/MotoreForm.h"
#include "platform/forms/controls/CommandButton.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/ControlArray.h"
#include "platform/forms/runtime/Form.h"
#include "platform/menu/MenuClientFinto.h"
#include "shell/ContrattoLancio.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/Parametri.h"
#include "shell/StatoAvvio.h"
#include "support/TestKit.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

// An engine that records what the form code hands it.
class MotoreFinto : public MotoreForm {
public:
    // Keeps the last value for each name: a second call with the same name replaces the first, and
    // the order of calls is not kept.
    void ovLeggiPar(const QString& nome, const vb::Variant& valore) override { opzioni[nome] = valore; }
    std::int16_t oiAbilRW() const override { return abilRW; }
    void oiAbilRW(std::int16_t livello) override { abilRW = livello; }
    // Answers through its two references with whatever the test put in riga and righe, so an
    // untouched engine reports 0 of 0.
    void RecCorrSuTot(long& corrente, long& totale) override
    {
        corrente = riga;
        totale = righe;
    }
    // A key missing from tastiAlt gives an empty string.
    QString TastoPremuto(int keyCode) override { return tastiAlt.value(keyCode); }
    std::int16_t oiFlagOpe() const override { return flagOpe; }
    // The index is ignored: whatever item is asked for, the answer is chiaveDati.
    vb::Variant VarDati(int) override { return chiaveDati; }

    QHash<QString, vb::Variant> opzioni;
    std::int16_t abilRW = -5;
    long riga = 0;
    long righe = 0;
    QHash<int, QString> tastiAlt;
    std::int16_t flagOpe = 0;
    // Applied by FormServizi::ButtonComando, not by this class. With flagOpe 1 and this at 0, a
    // "Salva" brings flagOpe to 0; a negative value leaves it at 1.
    std::int16_t flagDopoSalva = -1;  // the operation after a save; -1 unchanged
    QString chiaveDati;
};

// A form of the program as the shared code sees it: the launch contract, engines and toolbars,
// the fields txt(1..3), a multi-line txt(4), a field in a frame, a label with "&", the row
// counter. Its key handlers are the ones every form has.
class FormServizi : public forms::Form, public ContrattoLancio, public FormComandi, public MembriForm {
public:
    explicit FormServizi(GestioneForm::Motori motori = {})
        : forms::Form(QStringLiteral("frmServizi")), motori_(motori)
    {
        setCaption(QStringLiteral("Prova servizi"));
        Move(0, 0, 7200, 5400);
        tolTirsel = Aggiungi<forms::Toolbar>(QStringLiteral("tolTirsel"));
        for (const char* k : {"Precedente", "Successivo", "Inizio", "Fine", "Salva", "Ricerca", "Dettaglio"})
            tolTirsel->AddButton(QString::fromLatin1(k), QString::fromLatin1(k));
        tolVorten = Aggiungi<forms::Toolbar>(QStringLiteral("tolVorten"));
        tolVorten->AddButton(QStringLiteral("Cancella"), QStringLiteral("Cancella"));
        tolParsel = Aggiungi<forms::Toolbar>(QStringLiteral("tolParsel"));
        tolParsel->AddButton(QStringLiteral("Stampa"), QStringLiteral("Stampa"));
        lblCodice = Aggiungi<forms::Label>(QStringLiteral("lblCodice"), {.Left = 120, .Top = 600, .Width = 1200, .Height = 285, .Caption = QStringLiteral("&Codice")});
        txt.Crea(1, {.Left = 1440, .Top = 600, .Width = 1500, .Height = 315, .TabIndex = 0});
        txt.Crea(2, {.Left = 1440, .Top = 1000, .Width = 1500, .Height = 315, .TabIndex = 1});
        txt.Crea(3, {.Left = 1440, .Top = 1400, .Width = 1500, .Height = 315, .TabIndex = 2});
        txt.Crea(4, {.Left = 1440, .Top = 1800, .Width = 3000, .Height = 900, .TabIndex = 3})->setMultiLine(true);
        fraDati = Aggiungi<forms::Frame>(QStringLiteral("fraDati"), {.Left = 120, .Top = 2900, .Width = 4000, .Height = 1000, .Caption = QStringLiteral("Dati")});
        // Must come after fraDati is created, since .Container takes that pointer and it has no
        // value before.
        txtNote = Aggiungi<forms::TextBox>(QStringLiteral("txtNote"), {.Left = 120, .Top = 300, .Width = 2000, .Height = 315, .TabIndex = 4, .Container = fraDati});
        txtRiga = Aggiungi<forms::TextBox>(QStringLiteral("txtRiga"), {.Left = 5000, .Top = 600, .Width = 1000, .Height = 315, .TabIndex = 5});
        cmdOk = Aggiungi<forms::CommandButton>(QStringLiteral("cmdOk"), {.Left = 5000, .Top = 1400, .Width = 1000, .Height = 375, .Caption = QStringLiteral("Ok"), .TabIndex = 6});
        // Records index, key and shift state as one string: Enter (13) released in txt(2) without
        // modifiers gives "2:13:0". The handler belongs to the array, so txtNote and txtRiga leave
        // no entry here.
        txt.eventi().KeyUp = [this](int Index, int& KeyCode, int Shift) { tastiRilasciati << QStringLiteral("%1:%2:%3").arg(Index).arg(KeyCode).arg(Shift); };
    }

    void PassaA() override {}
    // Records the key of each command in order, before any effect. Only "Salva" changes state, and
    // it acts on scheda whichever toolbar the command came from.
    QString ButtonComando(const QString& chiave, const QString&) override
    {
        comandi << chiave;
        // A save that ends the operation in progress, as the page engine's does.
        if (chiave == QLatin1String("Salva") && scheda.flagDopoSalva >= 0)
            scheda.flagOpe = scheda.flagDopoSalva;
        return {};
    }
    // Null stands for a form without that engine. The getters are const but must return an engine
    // the caller can change, hence the cast; the engine is a member, so the pointer is good only
    // while the form lives.
    MotoreForm* ogTirsel() const override { return motori_.scheda ? &const_cast<MotoreFinto&>(scheda) : nullptr; }
    MotoreForm* ogVorten() const override { return motori_.righe ? &const_cast<MotoreFinto&>(righe) : nullptr; }
    MotoreForm* ogParsel() const override
    {
        // The list panel implies the list: with pannelloElenco alone both this and ogLisPag
        // answer, with elenco alone only this one does.
        return motori_.elenco || motori_.pannelloElenco ? &const_cast<MotoreFinto&>(elenco) : nullptr;
    }
    MotoreForm* ogLisPag() const override { return motori_.pannelloElenco ? &const_cast<MotoreFinto&>(pannello) : nullptr; }

    // Initialised here, before the constructor's body runs, because the body already calls Crea on
    // it.
    forms::ControlArray<forms::TextBox> txt{*this, QStringLiteral("txt")};
    forms::Toolbar* tolTirsel;
    forms::Toolbar* tolVorten;
    forms::Toolbar* tolParsel;
    forms::Label* lblCodice;
    forms::Frame* fraDati;
    forms::TextBox* txtNote;
    forms::TextBox* txtRiga;
    forms::CommandButton* cmdOk;

    MotoreFinto scheda, righe, elenco, pannello;
    QStringList comandi;
    QStringList tastiRilasciati;
    QHash<int, QString> lettereDellaForm;  // Alt letters of the record card's own commands
    bool ricercaDopoSalva = false;

protected:
    void Form_Load() override
    {
        // Both steps get the same engine flags, and preparation comes before completion. Both also
        // ask for adaptation to the resolution, so a test that wants scaling has to change
        // gdRisVidGenerale before the form loads.
        GestioneForm::PreparaForm(*this, {.motori = motori_, .controlloSolaLettura = true,
                                          .senzaFinestraCaricamento = true, .adattaRisoluzione = true});
        GestioneForm::CompletaForm(*this, {.motori = motori_, .mantieniFinestraCaricamento = true,
                                           .adattaRisoluzione = true});
    }
    void Form_KeyDown(int& KeyCode, int Shift) override
    {
        // A positive result means the key has been dealt with; going on would let navigation act
        // on it a second time.
        if (GestioneForm::GestisciTasti(KeyCode, Shift, *this) > 0)
            return;
        QString primo;
        // The form's own letters count only with Alt held: an entry for key 68 is passed on for
        // Alt+D and left empty for a plain D. Both strings are local, so nothing carries over from
        // one key to the next.
        QString secondo = (Shift & forms::vbAltMask) ? lettereDellaForm.value(KeyCode) : QString();
        GestioneForm::TastiNavigazione(KeyCode, Shift, *this, motori_, primo, secondo, ricercaDopoSalva);
    }
    // KeyAscii is a reference, so the filtered value must be written back for the caller to see
    // it.
    void Form_KeyPress(int& KeyAscii) override { KeyAscii = GestioneForm::FiltraTasto(KeyAscii); }

private:
    GestioneForm::Motori motori_;
};

// The run's settings as a test wants them, and the in-memory menu.
class ServiziFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whole objects are replaced first and single fields set afterwards; in the other order
        // the -1 in gdRisVidGenerale would be lost.
        ImpostazioniAvvio::Programma() = ImpostazioniAvvio();
        StatoAvvio::Programma() = StatoAvvio();
        ImportiIvaMonete::ImpostazioniCorrenti().gsDescAzie = QStringLiteral("Ditta Prova Srl");
        // No scaling unless a test asks for it.
        ImpostazioniAvvio::Programma().gdRisVidGenerale = -1;
        // This state lives outside the form, so keys pressed in an earlier test would otherwise
        // count in this one.
        GestioneForm::AzzeraStatoTasti();
        ggMenuClient = &menu;
    }
    void TearDown() override
    {
        // Walks a copy of the list, since unloading a form may change the list of open forms
        // during the loop.
        const QList<forms::Form*> aperte = forms::Forms();
        for (forms::Form* f : aperte)
            f->Unload();
        // Runs while ggMenuClient is still set, so that work queued by the unloading finds the
        // menu.
        testkit::eseguiEventi();
        ggMenuClient = nullptr;
        ImpostazioniAvvio::Programma() = ImpostazioniAvvio();
        StatoAvvio::Programma() = StatoAvvio();
        ImportiIvaMonete::ImpostazioniCorrenti() = ImportiIvaMonete::Impostazioni();
    }

    // A loaded and shown form.
    FormServizi& apri(GestioneForm::Motori motori = {}, const QString& param = {})
    {
        auto* f = new FormServizi(motori);
        // Set before Load, so that the load code can already read the parameter.
        f->osParam = param;
        f->Load();
        f->Show();
        testkit::eseguiEventi();
        // A second pass handles events that the first one queued.
        testkit::eseguiEventi();
        // The load has already run by now: values set on the returned form's engines affect only
        // later calls, such as key presses.
        return *f;
    }

    menu::MenuClientFinto menu;
};
