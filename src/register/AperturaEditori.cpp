#include "register/AperturaEditori.h"

#include "common/FunVarie.h"
#include "common/Intercetta.h"
#include "register/DirittoScrittura.h"
#include "register/StatiFattura.h"
#include "register/frmFEPassTest.h"

#include <QPointer>

void AperturaEditori::Apri(TipoEditore tipo, bool altreRit)
{
    if (!diritto_.SalvaPrima() || scheda_.oiInDett > 0)
        return;
    DatiEditore valori;
    valori.osParam = scheda_.osParam;
    valori.osXmlNumRif = scheda_.txt(10).Text();
    valori.osXmlAnno = scheda_.txt(20).Text();
    valori.osFornCodice = scheda_.Lab(30).Caption();
    valori.osFornDescr = scheda_.Lab(35).Caption();
    valori.osFattNum = scheda_.txt(40).Text();
    valori.osFattData = scheda_.txt(50).Text();
    if (tipo == TipoEditore::AltriDati) {
        valori.osFileXml = scheda_.txt(910).Text();
        valori.obAltreRit = altreRit;
    }
    valori.osKeySec = scheda_.osKeySec();
    // The states belong to the card: nothing is said once it is gone.
    valori.avvisoDopoSalvataggio = [carta = QPointer<frmFEPassTest>(&scheda_), stati = &stati_](
                                       const QString& tabella, const QList<std::pair<QString, QString>>& campi) {
        return carta ? stati->RigheInvariate(tabella, campi) : QString();
    };
    const bool contabilizzata = scheda_.txt(80).Text().compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0;
    const std::int16_t livello =
        tipo == TipoEditore::RiepilogoIva && contabilizzata ? std::int16_t(0) : diritto_.Livello();
    scheda_.oiInDett = 1;
    if (!ApriEditore(tipo, scheda_, valori, livello))
        scheda_.oiInDett = -1;
}

// The steps every return routine shares once its own reset and reload ran.
void AperturaEditori::dopoEditore()
{
    if (scheda_.TasPagine->SelectedItem())
        scheda_.visDecodPagina(scheda_.TasPagine->SelectedItem()->Index() - 1);
    FunVarie::Clessidra(false);
    if (!scheda_.InChiusura())
        scheda_.timTirsel->setEnabled(true);
}

// The grid the editor changed is read again from its first row.
void AperturaEditori::dopoGriglia(std::int32_t& posizione, void (frmFEPassTest::*mostra)())
{
    if (scheda_.InChiusura())
        return;
    scheda_.setEnabled(true);
    // A reload that fails (told by the box) leaves the grid to be read again; the card goes on.
    Intercetta([&] {
        scheda_.setVisible(true);
        posizione = -1;
        (scheda_.*mostra)();
    });
    Intercetta([&] { dopoEditore(); });
    scheda_.oiInDett = -1;
}

void AperturaEditori::DopoRighe() { dopoGriglia(posizioneRighe_, &frmFEPassTest::MostraDett); }

void AperturaEditori::DopoPagamenti() { dopoGriglia(posizionePagamenti_, &frmFEPassTest::MostraPag); }
