#pragma once

#include "platform/print/DescrittoreFont.h"
#include "platform/print/Interfacce.h"
#include "platform/print/MotoreStampa.h"
#include "platform/print/OpzioniStampa.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/vb/Currency.h"
#include "platform/vb/Date.h"
#include "platform/util/UtilGenerali.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <array>
#include <functional>
#include <memory>
#include <vector>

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
        QString paese, codiceFiscale;  // of the supplier, with partitaIva its identity
        int anno = 0;                  // the invoice's key in this company's tables (XmlAnno,
        long numRif = 0;               // XmlNumRif), which a reload keeps
    };
    // The path of the automatic PDF: inside `cartella`, values from the invoice or the menu
    // made harmless for a file name, a name already in `usati` numbered "_2", "_3" ... The
    // answer is added to `usati`.
    static QString NomePdfAutomatico(const DatiNomePdf& dati, QSet<QString>& usati);
    // The document an automatic PDF belongs to, written into the file: the supplier's country,
    // VAT and tax codes, the document's type, number and date, and the invoice's key in this
    // company's tables. Two invoices are never one document, not even two loads of one file
    // (the published samples share supplier, number and date); an invoice loaded again over
    // itself keeps its key, so a reprint replaces its own file.
    static QString DocumentoPdf(const DatiNomePdf& dati);
    // The folder of the automatic PDF files from the INI keys of "Base".
    static QString LeggiCartellaPdf();
    // Where a run to a PDF printer with these options writes its files: the automatic names'
    // folder, else the folder the job gives a bare name.
    static QString CartellaDeiPdf(const stampa::OpzioniStampa& opzioni, bool pdfAutom);
    // At most the first 50 lines of `testo`, then how many were left out.
    static QString ErroriDaMostrare(const QString& testo, std::int32_t numero);

private:
    // The documents printed whole in the open job: those to mark once its output is out, and
    // those already marked.
    struct DocumentiDelLavoro {
        QList<QPair<int, long>> daSegnare;
        int giaSegnati = 0;
    };
    // Why a run left its selection before the end.
    enum class Arresto {
        Nessuno,       // it went to the end
        Interruzione,  // the user stopped it (the progress window, the preview left) or an error did
        UltimaPagina   // the last page of the options' range was printed
    };

    void StampaDoc(bool& ok);
    void AccodaErroreStampa(long numero, const QString& testo);
    bool SegnaStampate(const QList<QPair<int, long>>& chiavi);
    // After a job's output closed: its documents are marked when it came out, and counted.
    void ConcludiUscita(DocumentiDelLavoro& documenti, bool pdfAutom);
    static QString StampaFermata(Arresto motivo, long segnate, long totale);

    std::unique_ptr<stampa::MotoreStampa> ogStampa;
    db::AccessoDati ad_;
    QString RecTestata;
    QString RoutineCorrente;
    bool DocumentoStampato = false;
    long StampateESegnate = 0;  // invoices of the run that came out whole and are marked
    std::int32_t PaginaDocumento = 0, PagineStampa = 0;
    vb::Currency TotaleMerce;
    const QString TitoloStampa = QStringLiteral("Stampa Fattura Passiva");
    const QString MascheraPiede = QStringLiteral("#,##0.00");

    // ---- the page: zones, primitives, header, lines, blocks, payment terms, footer
public:
    // Display rules of the number texts of a FatturaPA document.
    static std::int16_t XmlCalcNumDec(const QString& psNumDec);
    static QString XmlAllinStr(const QString& psStrVal, std::int16_t piNumDec);
    // The bank text of an instalment.
    static QString TestoBanca(const QString& modalita, const QString& iban, const QString& abi, const QString& cab,
                              const QString& istituto);
    // The payment code and description of an "ASWTIPOPAG" text.
    static void DividiTipoPag(const QString& testo, QString& codice, QString& descrizione);
    // The printed text of an other-management-data row of a line ("" = the row is skipped);
    // `prezzoLordo` tells the gross-price row.
    static QString TestoAltroDato(const QString& tipo, const QString& testo, const vb::Variant& numero,
                                  const vb::Variant& data, bool& prezzoLordo);
    // The lines of the supplier block and of the customer block, read through `campo`.
    using LettoreCampo = std::function<QString(const char*)>;
    static QStringList RigheFornitore(const LettoreCampo& campo);
    static QStringList RigheCliente(const LettoreCampo& campo);

private:
    friend class StFatPasProva;

    // One row of the VAT summary, ready to print.
    struct RigaRiepilogoIva {
        QString codice;      // code text with the chargeability suffix
        QString aliquota;    // empty when the row shows no rate and tax
        QString imponibile;
        QString imposta;
    };
    struct RiepilogoIva {
        bool calcolato = false;
        QList<RigaRiepilogoIva> righe;
        QStringList note;
        vb::Currency imponibile, iva, esente, speseAccessorie;
    };
    static constexpr int RigheBandaIva = 6;

    void PreparaDocumento();
    void PosizioneZona(float& x, float& y);
    void FP_StampaLinea(float& pnLinX, float& pnLinY, float& pnLinX1, float& pnLinY1, const QString& psLinBox,
                        std::int16_t piLinDrawWidth, const QString& psLinOmbra, const QString& psLinGrigio);
    void FatPasFont(vb::Currency puFontSize, QString& psFontName, const QString& psGrassetto,
                    const QString& psSottolineato, const QString& psStrikethrough, const QString& psItalico);
    void FatPasFont(vb::Currency puFontSize, const QString& psGrassetto);
    void FatPasStCampo(float pnPosX, float pnposY, float lnLarghezza, const QString& psCampoStampa, QString& psResto,
                       const QString& psMultiRiga, bool pbTogliReturn, bool pbCtrRiga);
    void FatPasStCampo(float pnPosX, float pnposY, float lnLarghezza, const QString& psCampoStampa);
    void FatPasStMemo(float pnPosX, float pnposY, float lnLarghezza, const QString& psCampoStampa, bool pbCtrRiga);
    bool ctrRiga(std::int16_t liNumRighe, float pnSpzAdd);
    std::int32_t LeggiADG(QString& psRecADG, const QString& psXMLIdent, const QString& psADG_TipoDato);
    void LeggiNumDec();
    QString Decodifica(const QString& tabella, const vb::Variant& codice);
    bool Fermata() const;

    void StampaTestata(bool pbPrimaPag);
    void StampaDettaglio();
    void StampaAltriDati(std::int32_t& plRiga);
    void StCausale();
    void StCassaPrevid();
    void StRitAcconto();
    void StampaBloccoRitenuta(const QString& h);
    void StPagamenti();
    QString DescPagBanca();
    void StPiede(bool pbUltima);
    void StampaIvaDet();
    void CalcolaRiepilogoIva();
    void StRiepilogoIvaSegue();

    // The detail and payment rows of the current document; `righeProprie_` is the detail
    // handle the page routines opened themselves.
    QString RecDettagli;
    QString RecPagamenti;
    QString righeProprie_;

    // Layout members (millimetres), set again at every run.
    float OrigineTestata = 0, RiduzioneTestata = 25, AltezzaTestata = 97, AltezzaCorpo = 122;
    float AltezzaRiga = 4, AltezzaRigaIva = 4;
    long ColoreGrigio = 0xDCDCDC;  // RGB(220, 220, 220)
    long ColoreOmbra = 0;
    QString ZonaStampa;
    QString FontCorrente;  // key of the font FatPasFont selected last
    float PosizioneCorpo = 0;
    float ScostamentoPiede = 0;
    std::int16_t DecimaliQuantita = 0, DecimaliPrezzo = 2, DecimaliTotale = 2;
    bool FatturaSemplificata = false;
    bool NascondiRigheZero = true;
    // Simplified-invoice VAT buckets: [j][0] rate, [j][1] taxable, [j][2] tax; texts [j][1]
    // VAT code, [j][2] legal reference. Bucket 0 always exists.
    std::vector<std::array<vb::Currency, 3>> RiepilogoImporti;
    std::vector<std::array<QString, 3>> RiepilogoTesti;
    QString SpesaTrasportoStr, SpesaIncassoStr;
    vb::Currency TotalePagare;
    RiepilogoIva riepilogoIva_;
    // The memo's own line iterator: every memo starts at its text's first line.
    util::UtilGenerali righeMemo_;

    // ---- run and selection
    void SqlDettagliFattura(QString& testo);
    void SqlPagamentiFattura(QString& testo);
    void SqlIvaFattura(QString& testo);
    void NuovoLavoro(std::int16_t modo, const QString& sezione);
    void PreparaFinestraAvanzamento();
    void DefinisciFont();
    DatiNomePdf DatiPdfDocumento();
    bool UscitaRiuscita(bool pdfAutom);
    void Messaggio(const QString& testo);
    QString CartellaPdf;
    QSet<QString> NomiPdfUsati;
    bool FontDefiniti = false;
    std::int16_t CopiaCorrente = 0;
    stampa::DescrittoreFont DescrittoreFontStampa;
};
