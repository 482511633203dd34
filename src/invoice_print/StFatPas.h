#pragma once

#include "platform/print/DescrittoreFont.h"
#include "platform/print/Interfacce.h"
#include "platform/print/MotoreStampa.h"
#include "platform/print/OpzioniStampa.h"
#include "platform/db/AccessoDati.h"
#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>

// The printing class of received invoices: selects the imported invoices, prints each one in the
// received-invoice layout and marks it printed.
class StFatPas : public stampa::ChiamanteStampa {
public:
    StFatPas();
    ~StFatPas() override;

    QString osFETipoDoc;
    QString osAnnoRifDa, osAnnoRifA;
    std::int32_t olNumRifDa = 0, olNumRifA = 0;
    vb::Date otDataDocDa = vb::Date::NessunaData(), otDataDocA = vb::Date::NessunaData();
    QString osNumDoc;
    vb::Date otDataRiceDa = vb::Date::NessunaData(), otDataRiceA = vb::Date::NessunaData();
    QString osPartIva;
    QString osCodFisc;
    std::int16_t oiNumCopie = 1;
    bool obNonStamp = false;
    std::int16_t oiXMLAnno = 0;
    std::int32_t olXMLNumRif = 0;
    std::int16_t oiOrdine = 0;
    bool obSelDaFile = false;
    bool obSelLocale = false;
    QString osProgramma;
    bool obPdfAutom = false;
    bool obPdfUno = false;
    QString osPdfNomeIni, osPdfNomeData, osPdfNomeFin, osPdfNomeRiep, osPdfNomeDoc, osPdfRiepData, osPdfNomeMostra;
    stampa::OpzioniStampa* ogOpzSta = nullptr;
    bool obStaAtt = false;

    std::int16_t oiStaAtt() const override;
    void oiStaAtt(std::int16_t piNewValue) override;

    void AvviaStampa();

    // The collected error lines of the last run.
    QString TestoErrori;
    std::int16_t NumErrori = 0;
    // The folder of the job's page files (tests put it in their own folder).
    QString CartellaTemp;

    // The selection of the run (public so the selection table test reaches it).
    void PrepSql(QString& sql);

    // ---- run and selection
    // The filter conditions of the selection (" Where ..."), Empty when no filter is set.
    vb::Variant Selezioni(const QString& psAltro = {});

    // What the automatic PDF name of one document is made of.
    struct DatiNomePdf {
        QString cartella;
        bool pdfUno = false;
        QString nomeIni, nomeData, nomeFin, nomeRiep, nomeDoc, riepData;
        vb::Date dataDoc = vb::Date::NessunaData();
        vb::Date dataLavoro = vb::Date::NessunaData();
        QString numero, partitaIva, tipoDoc, denominazione, cognome, nome, conto, terminale, login, gruppo;
    };
    // The path of the automatic PDF: inside `cartella`, values from the invoice or the menu
    // made harmless for a file name, a name already in `usati` numbered "_2", "_3" ... The
    // answer is added to `usati`.
    static QString NomePdfAutomatico(const DatiNomePdf& dati, QSet<QString>& usati);
    // The folder of the automatic PDF files from the INI keys of "Base".
    static QString LeggiCartellaPdf();
    // At most the first 50 lines of `testo`, then how many were left out.
    static QString ErroriDaMostrare(const QString& testo, std::int32_t numero);

private:
    void StampaDoc(bool& ok);
    void AccodaErroreStampa(long numero, const QString& testo);
    void StampaTestata(bool primaPag);
    void StampaDettaglio();
    void StPiede(bool ultima);
    void ctrRiga(int righe);
    void FatPasStCampo(float x, float y, float xFine, const QString& testo, const QString& font,
                       const QString& allin = QStringLiteral("S"));
    void FP_StampaLinea(float x1, float y1, float x2, float y2, const QString& modo = {});
    void SegnaStampate(const QList<QPair<int, long>>& chiavi);

    std::unique_ptr<stampa::MotoreStampa> ogStampa;
    db::AccessoDati ad_;
    QString RecTestata;
    QString RoutineCorrente;
    bool DocumentoStampato = false;
    std::int32_t PaginaDocumento = 0, PagineStampa = 0;
    float PosizioneCorpo = 0;
    vb::Currency TotaleMerce;
    const QString TitoloStampa = QStringLiteral("Stampa Fattura Passiva");
    const QString MascheraPiede = QStringLiteral("#,##0.00");
    const float AltezzaTestata = 97, AltezzaCorpo = 122, AltezzaRiga = 4;

    // ---- run and selection
    void SqlDettagliFattura(QString& testo);
    void SqlPagamentiFattura(QString& testo);
    void SqlIvaFattura(QString& testo);
    void NuovoLavoro(std::int16_t modo, const QString& sezione);
    void PreparaFinestraAvanzamento();
    void DefinisciFont();
    QString NomePdfDocumento();
    bool ChiusuraPdfOk(bool pdfAutom);
    void Messaggio(const QString& testo);
    QString RecDettagli, RecPagamenti;
    QString CartellaPdf;
    QSet<QString> NomiPdfUsati;
    bool FontDefiniti = false;
    bool FatturaSemplificata = false;
    bool NascondiRigheZero = true;
    std::int16_t CopiaCorrente = 0;
    stampa::DescrittoreFont DescrittoreFontStampa;
};
