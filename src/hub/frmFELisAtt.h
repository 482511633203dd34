/*
 * Declares the issued-documents form on top of a shared base, which drives the grid and the runs.
 * The overrides supply what differs: query, filter, loading, account description and the controls
 * locked during a run.
 */
#pragma once

#include "hub/frmFELisBase.h"

// "Lista Fatture Attive": the issued documents of the company on the Hub.
class frmFELisAtt : public frmFELisBase {
    Q_OBJECT

public:
    frmFELisAtt();

    forms::ControlArray<forms::Label>& Lab = lab;
    forms::ComboBox* cobStati = nullptr;
    forms::ControlArray<forms::PictureBox> PicSelez{*this, QStringLiteral("PicSelez")};
    forms::CommandButton* ComCambiaSelez = nullptr;
    forms::PictureBox* PicVisibile = nullptr;
    forms::CommandButton* comInviaDoc = nullptr;
    forms::CheckBox* CheFileFirmati = nullptr;
    forms::ComboBox* cobCambioStato = nullptr;
    forms::CommandButton* comDatiSdi = nullptr;
    forms::Label* LabTotTit = nullptr;

    // The list query.
    void ComLista_Click() override;

    // ---- commands on the selected documents
    bool VerSelez(const QString& psStatiValidi);
    void comDownDoc_Click(int Index);
    void comDatiSdi_Click();
    void comInviaDoc_Click();

protected:
    // Starts the ini keys under which the base keeps size and sort, for example FELisAttLarg.
    QString PrefissoIni() const override { return QStringLiteral("FELisAtt"); }
    long ContestoAiuto() const override { return 31500; }
    // The base keeps this control in the bottom right corner and disables it during a run.
    forms::Control* BloccoAngolo() const override { return PicVisibile; }
    void CaricaPropri() override;
    ElencoDocumentiHub::Filtro FiltroCorrente() const override;
    void AggiornaDescrizioneConto() override;
    QList<forms::Control*> ComandiDaBloccare() const override;
};
