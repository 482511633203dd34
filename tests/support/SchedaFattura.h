#pragma once

// The record card of received invoices as the tests drive it. Header only: for tests that link
// the register.
#include "common/FormAttivataDaAltri.h"
#include "register/frmFEPassTest.h"
#include "shell/ContrattoLancio.h"
#include "shell/DispatcherForm.h"
#include "support/TestKit.h"

#include <QPointer>
#include <QString>
#include <cstdint>

namespace testkit {

// The key of the invoice `anno`/`numero` in the card's boxes and "Ricerca": the invoice shows.
inline void MostraFattura(frmFEPassTest& scheda, int anno, int numero)
{
    scheda.txt(20).setText(QString::number(anno));
    scheda.txt(10).setText(QString::number(numero));
    scheda.ButtonComando(QStringLiteral("Ricerca"));
    eseguiEventi();
}

// The print form as the card reaches it: a dispatcher form taking the invoice handed over, which
// it keeps as "partita IVA|numero|anno|riferimento".
class StampaFinta : public forms::Form, public ContrattoLancio, public FormAttivataDaAltri {
public:
    StampaFinta() : forms::Form(QStringLiteral("frmFEStFtPass")) { Move(0, 0, 3000, 2000); }
    void PassaA() override {}
    using ContrattoLancio::AttivatoDaAltri;
    void AttivatoDaAltri(QString& partitaIva, QString& numDoc, std::int16_t& anno, std::int32_t& numRif) override
    {
        ricevuto = QStringLiteral("%1|%2|%3|%4").arg(partitaIva, numDoc).arg(anno).arg(numRif);
    }
    QString ricevuto;

protected:
    void Form_Load() override { oiLoadOk = 1; }
};

// The card and the print form stand-in, as the menu's dispatcher knows them; `stampa` gets the
// print form when the card opens it.
inline void FormeConStampa(QPointer<StampaFinta>& stampa)
{
    DispatcherForm::ImpostaForm({{QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }},
                                 {QStringLiteral("frmFEStFtPass"), [&stampa] {
                                      stampa = new StampaFinta;
                                      return stampa.data();
                                  }}});
}

} // namespace testkit
