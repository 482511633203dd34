#include "shell/AzioniProgramma.h"

#include "platform/forms/runtime/Applicazione.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/help/FormAiuto.h"
#include "platform/vb/ErroreVb.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/ContrattoLancio.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/InterfacciaShell.h"
#include "shell/OggettiProgramma.h"
#include "shell/StatoAvvio.h"

void AzioniProgramma::ImpostaInChiusura(bool inChiusura) { ImpostazioniAvvio::Programma().gbInChiusura = inChiusura; }

vb::Variant AzioniProgramma::ChiudiProgrammaHook()
{
    // A posting or a batch run holds the menu's commands: the menu hears at once why the
    // program stays, and nothing closes later by surprise.
    if (Chiusura::RifiutaDuranteLOperazione())
        return vb::Variant(false);
    const quint64 domandePrima = forms::Modali::istanza().domandeIniziate();
    const vb::Variant chiuso = Avvio::ChiudiProgrammaHook();
    // A form that refused ("No Chiudi"; a modal window keeps its own reason) without asking: the
    // user, who closed the menu, is told which window keeps the program open, above that window.
    // Told after the answer has reached the menu, which does not wait on the user. A user who was
    // asked ("Salvare le modifiche?") and chose to stay has been told enough.
    const bool chiesto = forms::Modali::istanza().domandeIniziate() != domandePrima;
    if (forms::Form* resta = Chiusura::FormCheNonSiChiude(); resta && !chiesto && Chiusura::MotivoNoChiusura().isEmpty()) {
        forms::Posticipa(*resta, [resta] {
            InterfacciaShell::Programma().MsgBoxSopra(*resta, TestoChiusuraRifiutata(resta->Caption()), forms::vbExclamation);
        });
    }
    return chiuso;
}

QString AzioniProgramma::TestoChiusuraRifiutata(const QString& caption)
{
    return QStringLiteral("Il menu non può chiudersi: la finestra \"%1\" ha modifiche non salvate o un lavoro in corso.\n"
                          "Salvare o annullare le modifiche, o attendere la fine del lavoro, poi chiudere di nuovo il menu.")
        .arg(caption);
}

QString AzioniProgramma::MotivoNoChiusura() const { return Chiusura::MotivoNoChiusura(); }

int AzioniProgramma::NumeroFormCaricate() const { return int(forms::Forms().size()); }

void AzioniProgramma::PassaA(int indice)
{
    const QList<forms::Form*>& forme = forms::Forms();
    if (indice < 0 || indice >= forme.size())
        vb::SollevaErrore(9, QStringLiteral("PassaA"));
    auto* c = dynamic_cast<ContrattoLancio*>(forme[indice]);
    if (!c)
        vb::SollevaErrore(438, forme[indice]->Name());
    c->PassaA();
}

bool AzioniProgramma::FormCaricata(const QString& nome) const { return DispatcherForm::IndiceForm(nome) >= 0; }

bool AzioniProgramma::FormAiutoVisibile() const
{
    const help::FormAiuto* f = OggettiProgramma::FormAiuto();
    return f && f->Visible();
}

void AzioniProgramma::AggiornaFormAiuto()
{
    if (help::FormAiuto* f = OggettiProgramma::FormAiuto())
        f->ButtonComando(QStringLiteral("Aggiorna"));
}

void AzioniProgramma::FuocoAllaFormAttiva()
{
    forms::Form* f = forms::Screen::ActiveForm();
    if (!f)
        vb::SollevaErrore(91, QStringLiteral("Screen.ActiveForm"));
    f->SetFocus();
}

void AzioniProgramma::ApriForm(const QString& nomeForm, int lancio, const QString& chiave, const QString& chiaveLancia,
                               const QString& keySecLancia, const QString& paramLancia)
{
    DispatcherForm::ApriForm(nomeForm, std::int16_t(lancio), chiave, chiaveLancia, keySecLancia, paramLancia);
}

QString AzioniProgramma::LanciaKeyPrim() const { return StatoAvvio::Programma().gsLanciaKeyPrim; }

QString AzioniProgramma::LanciaKeySec() const { return StatoAvvio::Programma().gsLanciaKeySec; }

void AzioniProgramma::MostraMessaggio(const QString& testo)
{
    InterfacciaShell::Programma().MsgCom(testo, {QStringLiteral("&Ok")});
}
