#pragma once

#include "hub/frmFELisBase.h"

// "Lista Fatture Passive": the received documents of the company on the Hub.
class frmFELisPas : public frmFELisBase {
    Q_OBJECT

public:
    frmFELisPas();

    forms::CheckBox* cheNoScar = nullptr;
    forms::CheckBox* CheTrasf = nullptr;
    forms::CheckBox* CheCarica = nullptr;
    forms::CheckBox* CheNoFirma = nullptr;
    forms::Label* LabUteScar = nullptr;
    forms::PictureBox* PicAltriDati = nullptr;
    forms::Frame* FraFornitore = nullptr;
    forms::CheckBox* CheSovrascrivi = nullptr;
    forms::CheckBox* cheEstraAll = nullptr;
    forms::CheckBox* cheCreaForn = nullptr;
    forms::CommandButton* ComProsegui = nullptr;
    forms::CommandButton* ComNoScarica = nullptr;

    // "Trasf." of a Hub id: the imported invoice's reference and marks ("" when not imported).
    QString StatoTrasf(const QString& psIdDoc);
    // The list query.
    void ComLista_Click() override;

    // ---- download and import
    void comDownDoc_Click(int Index);
    void AltriDatiDownDoc();
    void ComNoScarica_Click();
    void ComProsegui_Click();
    bool VerSelez();
    void DownDoc(int piIndex);

protected:
    QString PrefissoIni() const override { return QStringLiteral("FELisPas"); }
    long ContestoAiuto() const override { return 31505; }
    forms::Control* BloccoAngolo() const override { return ComAnnulla; }
    void CaricaPropri() override;
    ElencoDocumentiHub::Filtro FiltroCorrente() const override;
    void AggiornaDescrizioneConto() override;
    QString TipoAiuto(int Index, QString& condizione, QString& colonna, QString& argomento) const override;
    void LasciaCampoProprio(int Index) override;
    QList<forms::Control*> ComandiDaBloccare() const override;
};
