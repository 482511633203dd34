#pragma once

#include "platform/db/public/AccessoDati.h"
#include "posting/scIvaApp.h"
#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"

#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>
#include <cstdint>

// One VAT rate of the per-rate check: the VAT of the rows built at that rate, and the first
// of them, which takes the correction.
struct AliquotaPosting {
    vb::Currency aliquota;
    vb::Currency imposta;
    std::int32_t primaRiga = 0;
    bool indetraibile = false;
    double percNonDetr = 0;
};

// The state of one posting of a received invoice, shared by every routine of the posting and
// of its follow-ups. A new one is made for every posting.
struct ContestoContabilizzazione {
    db::AccessoDati mgAccessoDati;
    QString msHndFatXmlTest;
    QString msHndDettGruppi;
    QString msHndDatiGen;

    // Invoice and registrations.
    std::int16_t miXmlAnno = 0;
    std::int32_t mlXmlNumRif = 0;
    std::int16_t miAnno = 0;
    std::int32_t mlNumReg = 0;
    std::int32_t mlNumRegRit = 0;
    QVector<std::int32_t> mlNumRegPag{0};
    std::int32_t mlNumRegRevCharge = 0;
    std::int32_t mlNumRegGiro = 0;
    std::int32_t mlNumRegOmaggi = 0;
    std::int16_t miAnnoPn = 0;
    std::int32_t mlNumRegPn = 0;

    // Dates, numbers and document data.
    vb::Date mtDataReg;
    vb::Date mtDataDoc;
    vb::Date mtDataProt;
    QString msPreProt;
    std::int32_t mlNumProt = 0;
    QString msPreDoc;
    QString msNumDoc;
    QString msPreDocOrig;
    QString msNumDocOrig;
    vb::Date mtDataDocOrig = vb::Date::NessunaData();
    QString msIvaPerCassa = QStringLiteral("N");
    std::int16_t miPeriodoIva = -1;
    std::int16_t miAnnoIva = 0;
    QString msAttivita;
    QString msIvaPerCassaDa;
    QString msIvaPerCassaA;
    QString msInValuta = QStringLiteral("N");
    bool mbFatturaSemplificata = false;

    // Causale.
    QString msCausale;
    QString msTipoCausale;
    QString msSegnoPrinc;
    QString msCausConcatenata;
    QString msRevCharge;
    QString msRegimeMargine;
    QString msCausRit;
    QString msTipoReg;
    QString msTrasportatori;
    QString msFattDett;

    // Accounts.
    QString msIvaGruppo, msIvaMastro, msIvaConto;
    QString msIvaCassaGruppo, msIvaCassaMastro, msIvaCassaConto;
    QString msRitGruppo, msRitMastro, msRitConto;
    QString msCassaPrevGruppo, msCassaPrevMastro, msCassaPrevConto;
    QString msOmaggiGruppo, msOmaggiMastro, msOmaggiConto;
    QString msCausOmaggi;
    QString msCFCollGruppo, msCFCollMastro, msCFCollConto;
    QString msClienteGruppo, msClienteMastro, msClienteConto;
    QString msRitInValuta = QStringLiteral("N");
    QString msRitSegnoPrinc;

    // Supplier.
    QString msIvaCassaDisabil;
    QString msPartIvaFornitore;
    QString msDataProcConcDa;
    QString msDataProcConcA;
    QString msTipoContabilita;

    // Parameters.
    std::int16_t miRitAccFornAutom = 0;
    QString msCassaPrevCreaReg;
    QString msPagAutomNoData;
    QString msCreaPagAut;
    QString msScadNoData;
    bool mbDataRegRicezione = false;
    QString msCausalePag;
    QString msContoCassa;
    QString msTipoContoCassa;

    // Amounts of the row builder and the side registrations.
    vb::Currency muRitenuta;
    vb::Currency muCassaPrevRitenuta;
    QString msTipoCassaPrev;
    vb::Currency muTotImponibile;
    vb::Currency muTotImposta;
    vb::Currency muTotIndetraibile;
    vb::Currency muImportoFornitore;
    vb::Currency muTotaleDocumento;
    vb::Currency muTotOmaggi;
    QVector<AliquotaPosting> muTabAliquote;
    // VAT summary of the main registration, one record per code in insertion order.
    QVector<scIvaApp> mgRiepilogoIva;

    // Instalments (XmlRigDet, NumCond) paid by an automatic payment registration of this posting.
    QSet<QPair<std::int16_t, std::int16_t>> mRatePagate;

    // Reverse charge (set by the follow-ups).
    vb::Date mtDataRegRc;
    vb::Date mtDataProtRc;
    QString msTabDettRc;
    QString msTabDettRc2;
    QString msTabIvaRc;
    vb::Currency muRcImporto1, muRcImporto2, muRcImporto3, muRcImporto4;
};
