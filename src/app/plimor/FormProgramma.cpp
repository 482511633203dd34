#include "FormProgramma.h"

#include "import/frmFECarXML.h"
#include "register/frmFEPassTest.h"
#include "shell/FormSegnaposto.h"

namespace {

// A form whose subsystem is still to come: its caption and the title it registers with the menu.
DispatcherForm::FabbricaForm segnaposto(const QString& nome, const QString& caption, const QString& titolo = {})
{
    return [=] { return new FormSegnaposto(nome, caption, titolo); };
}

} // namespace

// One line per form: a subsystem puts its own form's factory in place of the placeholder.
QList<DispatcherForm::VoceForm> FormProgramma()
{
    return {
        {QStringLiteral("frmFELisPas"), segnaposto(QStringLiteral("frmFELisPas"), QStringLiteral("Lista Fatture Passive"))},
        {QStringLiteral("frmFELisAtt"), segnaposto(QStringLiteral("frmFELisAtt"), QStringLiteral("Lista Fatture Attive"))},
        {QStringLiteral("frmFEAppo"),
         segnaposto(QStringLiteral("frmFEAppo"), QStringLiteral("Trasferimento dati per fattura elettronica"))},
        {QStringLiteral("frmFECarXML"), [] { return new frmFECarXML; }},
        {QStringLiteral("frmFEInfo"),
         segnaposto(QStringLiteral("frmFEInfo"), QStringLiteral("Informazioni fatturazione elettronica per azienda corrente"))},
        {QStringLiteral("frmFEStFtPass"), segnaposto(QStringLiteral("frmFEStFtPass"), QStringLiteral("Stampa Fatture Passive"),
                                                     QStringLiteral("Stampa Fattura Passiva"))},
        {QStringLiteral("frmFEContab"),
         segnaposto(QStringLiteral("frmFEContab"), QStringLiteral("Contabilizzazione Fatture Passive"),
                    QStringLiteral("Contabilizzazione Fattura Passiva"))},
        {QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }},
    };
}
