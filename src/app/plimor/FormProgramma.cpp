#include "FormProgramma.h"

#include "hub/frmFEAppo.h"
#include "hub/frmFEInfo.h"
#include "hub/frmFELisAtt.h"
#include "hub/frmFELisPas.h"
#include "import/frmFECarXML.h"
#include "invoice_print/frmFEStFtPass.h"
#include "posting_followups/frmFEContab.h"
#include "register/frmFEPassTest.h"

// One line per form of the program.
QList<DispatcherForm::VoceForm> FormProgramma()
{
    return {
        {QStringLiteral("frmFELisPas"), [] { return new frmFELisPas; }},
        {QStringLiteral("frmFELisAtt"), [] { return new frmFELisAtt; }},
        {QStringLiteral("frmFEAppo"), [] { return new frmFEAppo; }},
        {QStringLiteral("frmFECarXML"), [] { return new frmFECarXML; }},
        {QStringLiteral("frmFEInfo"), [] { return new frmFEInfo; }},
        {QStringLiteral("frmFEStFtPass"), [] { return new frmFEStFtPass; }},
        {QStringLiteral("frmFEContab"), [] { return new frmFEContab; }},
        {QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }},
    };
}
