/*
 * Carries the amounts, rate and flags of one VAT code as plain fields, with no logic of its own,
 * for the posting steps to read.
 */
#pragma once

#include "platform/vb/Currency.h"

#include <QString>

// One VAT code of the summary of a registration (amount pairs: registration currency first).
class scIvaApp {
public:
    QString osIva;
    vb::Currency ouImponibileMon;
    vb::Currency ouImponibile;
    vb::Currency ouImpostaMon;
    vb::Currency ouImposta;
    vb::Currency ouImponibileNDMon;
    vb::Currency ouImponibileND;
    vb::Currency ouImpostaNDMon;
    vb::Currency ouImpostaND;
    double odAliquota = 0;
    QString osTipoIva;
    double odPercNonDetr = 0;
    QString osForzatura;
    // The reverse charge step takes this in place of ouImpostaMon when osForzatura is "S".
    vb::Currency ouImpostaTotRigheMon;
    vb::Currency ouImpostaTotRighe;
    vb::Currency ouImpostaNDTotRigheMon;
    vb::Currency ouImpostaNDTotRighe;
    vb::Currency ouImponibileRighe;
    vb::Currency ouImpVentilazione;
    QString osSbiancaIndetrIva;
    QString osRevCharge;
};
