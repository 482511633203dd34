#include "hub/ListaHubComune.h"

#include "common/FunVarie.h"
#include "common/frmMsgCom.h"
#include "hub/WebService.h"
#include "hub/frmFELisBase.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/Formato.h"
#include "shell/ImpostazioniAvvio.h"

#include <QScopeGuard>

namespace ListaHubComune {

void Messaggio(const QString& testo, double dimensioneCarattere)
{
    ElaborazioneHub::Messaggio(testo, dimensioneCarattere);
}

bool ControlliDate(frmFELisBase& form)
{
    util::UtilGenerali& ug = util::UtilGenerali::Globale();
    QString nome;
    int indice = -1;
    bool trovato = false;
    ug.CercaCampoErrato(form, ImpostazioniAvvio::Programma().ColoreErrore, nome, indice, trovato);
    if (trovato) {
        if (nome.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 && indice >= 0 && form.txt.Esiste(indice))
            form.txt(indice).SetFocus();
        Messaggio(QStringLiteral("Valore Errato"), 12);
        return false;
    }
    if (ug.VerificaDaA(form.txt(10), form.txt(20), 7) == 1) {
        Messaggio(QStringLiteral("Si prega di inserire le date in ordine crescente"));
        return false;
    }
    return true;
}

bool ApriSessione(frmFELisBase& form, int interrompi)
{
    // Busy before the login, which may wait long on the Hub: a close meanwhile asks first.
    const bool avviata = !form.InElaborazione();
    if (avviata)
        form.InizioElaborazione(interrompi);
    const auto fine = [&] {
        if (avviata)
            form.FineElaborazione();
    };
    try {
        if (form.mbSessioneHub && WebService::giHubSessioni() > 0)
            return true;
        if (WebService::ApriSessioneHub().toLong() == 0) {
            form.mbSessioneHub = true;
            return true;
        }
        const auto& r = WebService::ggHubRisposta();
        Messaggio(QStringLiteral("Errore nella connessione all'HUB") + QStringLiteral("\r\n") + (r ? r->DescrizioneErrore : QString()));
    } catch (...) {
        fine();
        throw;
    }
    fine();
    return false;
}

void NascondiElenco(frmFELisBase& form)
{
    form.picComandi->setVisible(false);
    form.PicContenitore->setVisible(false);
    form.HScr->setVisible(false);
    form.VScr->setVisible(false);
}

bool ApriLettura(frmFELisBase& form)
{
    if (!ApriSessione(form, 0))
        return false;
    form.PicLettura->setVisible(true);
    form.labLettura->setCaption(QStringLiteral("Scaricamento dati"));
    forms::DoEvents();
    return true;
}

void ChiudiLettura(frmFELisBase& form)
{
    form.PicLettura->setVisible(false);
    FunVarie::Clessidra(false);
    form.FineElaborazione();
}

bool RispostaConDati(frmFELisBase& form, const hub::HubRisposta& risposta)
{
    if (risposta.CodiceStato != 0) {
        ChiudiLettura(form);
        Messaggio(QStringLiteral("Errore nella lettura dei dati\r\n") + risposta.DescrizioneErrore);
        return false;
    }
    if (risposta.TestoRisposta.isEmpty()) {
        ChiudiLettura(form);
        Messaggio(QStringLiteral("Non ci sono dati estratti"));
        return false;
    }
    return true;
}

bool MostraElenco(frmFELisBase& form, long numero, const QString& totale, const std::function<void()>& primaDelleRighe)
{
    form.labLetti->setCaption(vb::Format(vb::Variant(std::int32_t(numero)), QStringLiteral("#,##0")));
    form.LabTotale->setCaption(totale);
    if (numero < 1) {
        Messaggio(QStringLiteral("Non ci sono documenti con i dati richiesti"));
        return false;
    }
    if (primaDelleRighe)
        primaDelleRighe();
    form.Rielabora(false);
    form.picComandi->setVisible(true);
    form.HScr->setVisible(form.PicCampi->Width() - form.LabCampi(0).Left() >= form.PicContenitore->ScaleWidth());
    form.elenco.ApplicaOrdineSalvato();
    {
        // Shown once filled (or its fill stopped): a fill that waits on the server must not show
        // rows that are still copies of the first.
        const auto mostra = qScopeGuard([&] { form.PicContenitore->setVisible(true); });
        form.RidipingiDallInizio();
    }
    return true;
}

} // namespace ListaHubComune
