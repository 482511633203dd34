#pragma once

#include "platform/engines/MotoreElenco.h"
#include "platform/print/MotoreStampa.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <cstdint>

// The list engine as the list print dialog reaches it: its print job and the print itself.
class ElencoStampabile {
public:
    virtual ~ElencoStampabile() = default;
    virtual stampa::MotoreStampa& ogSta() = 0;
    virtual void AvviaStampa(QFont& font, std::int16_t orientamento, const QString& colonne) = 0;
};

// The program's list engine behind that interface; 5 when the engine is gone or its print is
// not installed.
class ElencoMotore : public ElencoStampabile {
public:
    void Imposta(motori::MotoreElenco* motore) { motore_ = motore; }
    stampa::MotoreStampa& ogSta() override;
    void AvviaStampa(QFont& font, std::int16_t orientamento, const QString& colonne) override;

private:
    QPointer<motori::MotoreElenco> motore_;
};

// Installs into the list engine its print job (caller: the list form's oiStaAtt) and the print
// of its rows through the framework's windows.
void CollegaStampaElenco();
