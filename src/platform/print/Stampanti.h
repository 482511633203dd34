#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace stampa {

// The runtime's printer object: a CUPS queue, or one of the built-in PDF printers.
struct Stampante {
    QString DeviceName;
    QString Port;
    short PaperSize = 0;  // number of the queue's default paper choice (1..n), 0 unknown
};

// The printers built into the engine: they write PDF files instead of printing.
QStringList StampantiPdf();
bool EStampantePdf(const QString& nome);
inline const QString PortaPdf = QStringLiteral("PDF:");

// A queue as the printer layer sees it: its name, whether it is the system default, and its
// tray (InputSlot) and paper (PageSize) choices as "key/readable text", in the queue's order.
struct CodaCups {
    QString Nome;
    bool Predefinita = false;
    QStringList Cassetti;
    QStringList Carte;
    int CartaPredefinita = 0;  // 1-based index into Carte, 0 none
};

// Where the queues come from: CUPS for the program, a fake for the tests.
class RegistroStampanti {
public:
    virtual ~RegistroStampanti() = default;
    virtual QList<CodaCups> Code() = 0;
};

// The CUPS queues of the machine (QPrinterInfo, and `lpoptions -p <queue> -l` for the choices).
class RegistroStampantiCups : public RegistroStampanti {
public:
    QList<CodaCups> Code() override;
};

// Queues given by the test.
class RegistroStampantiFinto : public RegistroStampanti {
public:
    explicit RegistroStampantiFinto(QList<CodaCups> code = {}) : code_(std::move(code)) {}
    QList<CodaCups> Code() override { return code_; }
    void Imposta(QList<CodaCups> code) { code_ = std::move(code); }

private:
    QList<CodaCups> code_;
};

// Replaces the printer source (nullptr goes back to CUPS); the current printer is chosen again.
void ImpostaRegistro(std::shared_ptr<RegistroStampanti> registro);

// Every printer known to the process: the queues, then the PDF printers.
QList<Stampante> Printers();
// The current printer of the process (initially the default queue, else the first printer).
Stampante Printer();
void ImpostaPrinter(const Stampante& p);
// The printer of that name (case ignored) among Printers(); false when there is none.
bool TrovaStampante(const QString& nome, Stampante* trovata = nullptr);

// Tray and paper names of a printer, numbered 1..n in the queue's order; the PDF printers
// have no trays and the paper sizes the engine writes.
QStringList CassettiStampante(const QString& nome);
QStringList CarteStampante(const QString& nome);
// The CUPS choice key of tray / paper n (1-based) of the queue, "" when out of range.
QString ChiaveCassetto(const QString& nome, int n);
QString ChiaveCarta(const QString& nome, int n);

// The user's WIN.INI as the printer layer reads it: the default printer ("windows" "device",
// "name,winspool,port") and one "PrinterPorts" key per printer the process can use.
namespace Profilo {
QString Device();
QStringList ChiaviPorte();
QString ValorePorta(const QString& stampante);
// Writes the default printer and tells the listeners; Printer() follows it.
bool ScriviDevice(const QString& valore);
// Rewrites "PrinterPorts" from Printers() (done at the first read).
void AggiornaPorte();
}

} // namespace stampa
