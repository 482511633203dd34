#include "FormProgramma.h"

#include "hub/frmFEAppo.h"
#include "hub/frmFEInfo.h"
#include "hub/frmFELisAtt.h"
#include "hub/frmFELisPas.h"
#include "import/frmFECarXML.h"
#include "invoice_print/frmFEStFtPass.h"
#include "posting_followups/frmFEContab.h"
#include "register/frmFEPassTest.h"
#include "shell/FormSegnaposto.h"

namespace {

// A form whose subsystem is still to come: its caption and the title it registers with the menu.
[[maybe_unused]] DispatcherForm::FabbricaForm segnaposto(const QString& nome, const QString& caption, const QString& titolo = {})
{
    return [=] { return new FormSegnaposto(nome, caption, titolo); };
}

} // namespace

// One line per form: a subsystem puts its own form's factory in place of the placeholder.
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
