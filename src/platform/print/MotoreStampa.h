#pragma once

#include "platform/print/DescrittoreFont.h"
#include "platform/print/Interfacce.h"
#include "platform/print/OpzioniStampa.h"
#include "platform/print/Pagina.h"
#include "platform/print/Stampanti.h"
#include "platform/vb/Variant.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <optional>

namespace stampa {

class TrasportoEmail;
struct LavoroCoda;

// What became of one output of a job (a document on a printer or in a file, a text file).
struct EsitoUscita {
    enum class Stato {
        Inviata,    // the printer queue took it
        Scritta,    // the file has its name
        Rifiutata,  // the queue or the file system refused it (errore says why)
        Scartata    // the job was stopped before the document ended: no file is left
    };
    Stato stato = Stato::Scritta;
    QString destinazione;  // the queue or the file
    QString errore;
};

// An interface pointer that reads as nullptr once the object behind it (a form) is gone.
template <class T>
class Riferimento {
public:
    Riferimento() = default;
    Riferimento(T* p) { *this = p; }
    Riferimento& operator=(T* p)
    {
        p_ = p;
        guardia_ = dynamic_cast<QObject*>(p);
        conGuardia_ = guardia_ != nullptr;
        return *this;
    }
    T* get() const { return conGuardia_ && guardia_.isNull() ? nullptr : p_; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* p_ = nullptr;
    QPointer<QObject> guardia_;
    bool conGuardia_ = false;
};

// One print job. The caller draws pages in millimetres; the job records each page and replays
// it onto the destination of its options: the preview window, a printer queue (through a PDF),
// a PDF file, a text file or a fixed-length file.
class MotoreStampa : public QObject {
    Q_OBJECT

public:
    MotoreStampa();
    ~MotoreStampa() override;

    // ---- binding and set-up
    Riferimento<FinestraAnteprima> ofrmVStampa;
    QPointer<QObject> ofrmVStaPar;
    Riferimento<FinestraAvanzamento> ofrmStampaInCorso;
    Stampante ogPrtStam;
    void ImpostaTerminale(const QString& nome) { terminale_ = nome; }
    QString Terminale() const { return terminale_; }
    QString CartellaTemp;
    // Where a PDF printer puts a file named without a folder (the program's "DirPdf"); "" leaves
    // it to the options' INI files, else to the user's documents folder.
    QString CartellaPdf;
    bool obMsgErrori = false;
    QString FontLabPredef;
    QString FontCampoPredef;
    QString CodSta;
    QPointer<OpzioniStampa> ogOpzSta;
    Riferimento<ChiamanteStampa> Chiamante;
    float MrSin = 0, MrDes = 0, MrAlt = 0, MrBas = 0;
    float Fatt = 1, Dx = 0, Dy = 0, Interl = 0;
    std::int16_t ForzaVert = 0;
    std::int16_t RichiestaStop = 0;  // 0 run, 1 interrupt, 2 leave the preview
    std::int16_t Orientamento = 1;   // 1 portrait, 2 landscape (ForzaVert -1 keeps portrait)

    // ---- named options of the job ("AttivaPdfAutom" and "FinePdfAutom" are computed)
    void ImpostaOpzione(const QString& nome, int tipo, const vb::Variant& valore);
    vb::Variant LeggiOpzione(const QString& nome, int tipo = 12) const;

    // ---- fonts
    void AggiungiFont(const DescrittoreFont& descrittore, const QString& nome);
    void FontAdd(const DescrittoreFont& descrittore, const QString& nome) { AggiungiFont(descrittore, nome); }
    // The registered descriptor itself; for an unknown name one whose Esiste is false.
    DescrittoreFont& Font(const QString& nome);
    // 5 when no font bears the name.
    void SelezionaFont(const QString& nome);
    QStringList NomiFont() const { return ordineFont_; }

    // ---- run
    void ApriStampa(int n, std::int16_t& risposta);
    void ImpostaModo(int modo) { modo_ = modo; }
    void IniziaDocumento();
    std::int16_t VerificaInterruzione();
    void NuovaPagina();
    void FineDocumento();
    void FineStampa();
    bool obFineStampa = false;

    // ---- drawing (millimetres; the margins and offsets are added by the job)
    float PosizioneX = 0, PosizioneY = 0, XInizioCampo = 0, XFineCampo = 0;
    QString Allineamento = QStringLiteral("S");
    std::int16_t MultiRiga = 0;
    vb::Variant StampaTesto(int modo, const QString& testo, const vb::Variant& nonUsato = {});
    QString TestoResiduo;
    std::int32_t ContaRighe = 0;
    std::int16_t SpessoreLinea = 1;
    std::int16_t ModoDisegno = 13;
    void Linea(double x1, double y1, double x2, double y2, std::optional<long> colore = {},
               const QString& modo = {});

    // ---- preview state
    std::int16_t PaginaVideo = 1;
    std::int16_t UltimaPagina = 1;
    std::int16_t UltimaPagMemorizzata = 0;
    bool obMemorizza = true;
    // The name part of the preview's page files: "<a folder of the job's own>/pag", relative to
    // CartellaTemp (made on first use).
    QString NomeFilePagine();

    // ---- for tests and the tools: pages produced so far (the ones not dropped), files written.
    // The pages are kept only while ConservaPagine is on: a run of thousands of pages holds
    // none of them once drawn.
    const QList<Pagina>& PagineProdotte() const { return prodotte_; }
    static void ConservaPagine(bool si);
    QStringList FileScritti() const { return fileScritti_; }
    const QList<EsitoUscita>& Esiti() const { return esiti_; }
    // Every output closed so far went out (the preview: the job opened). False before any
    // output closed, so a caller marks only what came out.
    bool UscitaRiuscita() const;
    int Destinazione() const { return destinazione_; }
    double LarghezzaFoglio() const;
    double AltezzaFoglio() const;
    // The page rendered as the preview shows it.
    QImage ImmaginePagina(const Pagina& pagina) const;

    // Lines that the file destinations write as they are (the list print's cells).
    void AccodaRigheFile(const QStringList& righe) { scriviRighe(righe); }

    static void ImpostaTrasporto(std::shared_ptr<TrasportoEmail> t);

    // The job's named option "PdfDocumento" names the document of an automatic PDF: the file
    // carries it in its metadata, and a file already at the PDF's name is replaced only when it
    // carries the same (a reprint); another document's file is kept and the new one numbered.
    // A file at the name that the user made read-only is kept too, and the user told.
    // The document a PDF written so names ("" for any other file).
    static QString DocumentoDelPdf(const QString& file);
    // The folder where a PDF printer puts a file named without a folder: `cartellaPdf` (a job's
    // CartellaPdf), else "Base" "DirPdf" of the INI files the options' "PdfAutomImpPar" names,
    // else the user's documents folder (`documenti` says so). What a print form shows is what
    // its job does.
    static QString CartellaNomiSemplici(const QString& cartellaPdf, const OpzioniStampa& o, bool* documenti = nullptr);

private:
    struct Documento;
    struct FileTesto;

    OpzioniStampa& opzioni() const;
    bool pdfAutomatico() const;
    QString nomeStampanteOpzioni() const;
    void assicuraPagina();
    void chiudiPagina(bool ultima);
    void mostraAnteprima(const Pagina& pagina, bool attendi);
    void nascondiAvanzamento();
    void apriDocumentoPdf();
    void chiudiDocumento();
    void concludi();
    bool apriFileTesto();
    void scriviByte(const QByteArray& byte);
    void scriviRighe(const QStringList& righe);
    void chiudiFileTesto();
    void inviaEmail(const QString& pdf);
    void inviaAllaCoda(const LavoroCoda& lavoro);
    void registra(EsitoUscita::Stato stato, const QString& destinazione, const QString& errore);
    bool interrotto() const;
    void messaggio(const QString& testo) const;
    Operazione testoOp(const QString& testo, double x, double y, double xCampo) const;
    QFont fontCorrente() const;

    QString terminale_;
    int modo_ = 0;
    QHash<QString, std::shared_ptr<DescrittoreFont>> font_;
    QStringList ordineFont_;
    DescrittoreFont mancante_{QFont(), false};
    QString fontCorrente_;
    QHash<QString, vb::Variant> opzioni_;
    std::int16_t finePdf_ = 0;
    int destinazione_ = 0;
    bool aperto_ = false;
    bool finito_ = false;
    bool fermato_ = false;
    bool paginaAperta_ = false;
    bool inSospeso_ = false;
    Pagina corrente_;
    Pagina sospesa_;
    int numeroPagina_ = 0;
    QList<Pagina> prodotte_;
    std::unique_ptr<Documento> documento_;
    int documentiCoda_ = 0;
    QList<EsitoUscita> esiti_;
    QStringList fileScritti_;
    std::unique_ptr<FileTesto> testo_;
    QString nomeFilePagine_;
    std::unique_ptr<QTemporaryDir> cartellaPagine_;
    std::unique_ptr<OpzioniStampa> opzioniVuote_;
};

} // namespace stampa
