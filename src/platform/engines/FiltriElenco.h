#pragma once

#include "platform/engines/CampoFiltro.h"
#include "platform/engines/Comuni.h"
#include "platform/engines/MotoreForm.h"
#include "platform/engines/StampaElenco.h"
#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/runtime/Form.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

namespace motori {

class MotoreElenco;
class MotoreScheda;
class RichiamiElenco;

// The list's selection panel: the criteria boxes, the condition they make (every value a
// literal of the criterion's type, typed text never pasted), and the link between the list and
// its record card. Set-up errors: 438 a form lacking RichiamiElenco, 5 an unknown operator,
// 35601 an unknown criterion key, 91 Avvia without form, engine or toolbar.
class FiltriElenco : public QObject, public MotoreForm {
    Q_OBJECT

public:
    FiltriElenco();
    ~FiltriElenco() override;

    void ImpostaToolbar(forms::Toolbar& barra) { barra_ = &barra; }
    void ImpostaMotoreElenco(MotoreElenco& motore);
    void ImpostaForm(forms::Form& form);
    DatiStampaElenco& LeggiStampa() { return stampa_; }
    void DefinisciSelezione(const QString& nome, forms::TextBox& casella, const QString& operatore,
                            const vb::Variant& = {}, const vb::Variant& tipo = {}, const vb::Variant& = {},
                            const QString& suffisso = {});
    void ImpostaValoreSelezione(const QString& chiave, const QString& valore);
    void ImpostaColoreErrore(long c) { coloreErrore_ = c; }
    void ImpostaColoreSfondo(long c) { coloreSfondo_ = c; }
    // The pictures of the list's buttons, into the list given (null = none).
    void ImpostaImmagini(const QString& tipo, forms::ImageList* piccole, forms::ImageList* grandi);
    void Avvia();
    void ImpostaMotoreScheda(MotoreScheda* scheda);
    MotoreScheda* LeggiMotoreScheda() const;
    // True when the selection is NOT valid (`uscita` the message).
    bool ControllaSelezioni(const vb::Variant& = {}, QString* uscita = nullptr);
    QString EseguiComando(const QString& chiave);
    QVector<vb::Variant> ChiaveLista() const;
    void RigaSuccessiva();
    void RigaPrecedente();
    long DatiRidimensiona() const;
    // The condition the criteria make now (parts joined by " AND ").
    QString Condizione();
    const std::vector<std::unique_ptr<CampoFiltro>>& Criteri() const { return criteri_; }

    // ---- MotoreForm
    void ovLeggiPar(const QString& nome, const vb::Variant& valore) override { parametri_.Scrivi(nome, valore); }
    vb::Variant ovLeggiPar(const QString& nome) const override { return parametri_.Leggi(nome); }
    QString TastoPremuto(int keyCode) override;

private:
    bool ricerca(bool silenziosa);
    void prevediRicercaIniziale(int ritardoMs);
    void ricercaIniziale();
    std::optional<QString> parte(CampoFiltro& c, QString* motivo = nullptr);
    QString motivoSelezione();
    void riga(long delta);

    QPointer<forms::Form> form_;
    RichiamiElenco* richiami_ = nullptr;
    QPointer<MotoreElenco> motore_;
    QPointer<MotoreScheda> scheda_;
    QPointer<forms::Toolbar> barra_;
    std::vector<std::unique_ptr<CampoFiltro>> criteri_;
    long coloreErrore_ = 255, coloreSfondo_ = 0x80000005L;
    DatiStampaElenco stampa_;
    int attesaAvvio_ = 0;
    ParametriMotore parametri_;
};

} // namespace motori
