/*
 * Keeps the printers the process can use and its current one, and reads and writes the matching
 * WIN.INI entries. The queues are read from the registry on first need and held in one shared
 * state; the built-in PDF printers are added behind them when a list is asked for. Unless one was
 * set before, the first call of Printer() settles the current printer from the profile, the
 * default queue or the first printer, in that order. ImpostaRegistro discards all of this, so the
 * next call reads anew. The state has no lock, so calls must not overlap between threads.
 */
#include "platform/print/Stampanti.h"

#include "platform/ini/WinIni.h"
#include "platform/vb/AvvioProcesso.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <optional>

namespace stampa {

namespace {

// An empty optional means not read yet, which differs from an empty list: a machine without queues
// is not asked again.
struct Stato {
    std::shared_ptr<RegistroStampanti> registro;
    std::optional<QList<CodaCups>> code;
    std::optional<Stampante> corrente;
    bool porteScritte = false;
};

Stato& stato()
{
    static Stato s;
    return s;
}

// The reference, and the pointers coda() returns, hold until ImpostaRegistro clears the list.
const QList<CodaCups>& code()
{
    Stato& s = stato();
    if (!s.code) {
        if (!s.registro)
            s.registro = std::make_shared<RegistroStampantiCups>();
        s.code = s.registro->Code();
    }
    return *s.code;
}

const CodaCups* coda(const QString& nome)
{
    for (const CodaCups& c : code())
        if (c.Nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// "key/text" → text (the key when there is no text).
QString testoScelta(const QString& scelta)
{
    const int barra = scelta.indexOf(QLatin1Char('/'));
    return barra < 0 ? scelta : scelta.mid(barra + 1);
}

QString chiaveScelta(const QString& scelta)
{
    const int barra = scelta.indexOf(QLatin1Char('/'));
    return barra < 0 ? scelta : scelta.left(barra);
}

const QStringList& cartePdf()
{
    // The order is the paper number: A4 must stay first because Printers() gives the PDF printers
    // PaperSize 1.
    static const QStringList carte{QStringLiteral("A4/A4"), QStringLiteral("A3/A3"), QStringLiteral("A5/A5"),
                                   QStringLiteral("Letter/Letter"), QStringLiteral("Legal/Legal")};
    return carte;
}

} // namespace

QStringList StampantiPdf()
{
    return {QStringLiteral("PDFCreator"), QStringLiteral("PDF995")};
}

bool EStampantePdf(const QString& nome)
{
    return StampantiPdf().contains(nome, Qt::CaseInsensitive);
}

QList<CodaCups> RegistroStampantiCups::Code()
{
    QList<CodaCups> risultato;
    const QString predefinita = QPrinterInfo::defaultPrinterName();
    for (const QString& nome : QPrinterInfo::availablePrinterNames()) {
        CodaCups c;
        c.Nome = nome;
        c.Predefinita = nome == predefinita;
        QProcess p;
        vb::PreparaFiglio(p);
        p.start(QStringLiteral("lpoptions"), {QStringLiteral("-p"), nome, QStringLiteral("-l")});
        // A queue whose lpoptions fails or takes over five seconds stays in the list without
        // choices; a process still running is ended by the destructor of p.
        if (p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            // "PageSize/Media Size: Letter *A4 Legal"
            for (const QString& riga : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
                const int dp = riga.indexOf(QLatin1Char(':'));
                if (dp < 0)
                    continue;
                const QString chiave = riga.left(dp).section(QLatin1Char('/'), 0, 0).trimmed();
                const QStringList scelte = riga.mid(dp + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                QStringList voci;
                int predef = 0;
                for (QString s : scelte) {
                    if (s.startsWith(QLatin1Char('*'))) {
                        s.remove(0, 1);
                        // The size before appending plus one is this choice's number: in "Letter
                        // *A4 Legal" the default is 2. Without a star it stays 0.
                        predef = int(voci.size()) + 1;
                    }
                    // The output line names just the key, so it serves as the readable text too.
                    voci << s + QLatin1Char('/') + s;
                }
                if (chiave == QLatin1String("PageSize")) {
                    c.Carte = voci;
                    c.CartaPredefinita = predef;
                } else if (chiave == QLatin1String("InputSlot")) {
                    c.Cassetti = voci;
                }
            }
        }
        risultato << c;
    }
    return risultato;
}

void ImpostaRegistro(std::shared_ptr<RegistroStampanti> registro)
{
    Stato& s = stato();
    s.registro = std::move(registro);
    s.code.reset();
    s.corrente.reset();
    // The ports in the profile belong to the old source and are written again at the next read.
    s.porteScritte = false;
}

QList<Stampante> Printers()
{
    QList<Stampante> elenco;
    // A queue's port is its own name; PortaPdf in that place marks a PDF printer for
    // AggiornaPorte.
    for (const CodaCups& c : code())
        elenco << Stampante{c.Nome, c.Nome, short(c.CartaPredefinita)};
    for (const QString& pdf : StampantiPdf())
        elenco << Stampante{pdf, PortaPdf, 1};
    return elenco;
}

bool TrovaStampante(const QString& nome, Stampante* trovata)
{
    // Queues come first in the list, so one named like a PDF printer wins; trovata stays untouched
    // when nothing matches.
    for (const Stampante& p : Printers()) {
        if (p.DeviceName.compare(nome, Qt::CaseInsensitive) == 0) {
            if (trovata)
                *trovata = p;
            return true;
        }
    }
    return false;
}

Stampante Printer()
{
    Stato& s = stato();
    if (!s.corrente) {
        // The WIN.INI default when the process can use it, else the system's default queue.
        const QString nome = Profilo::Device().section(QLatin1Char(','), 0, 0).trimmed();
        Stampante p;
        if (!nome.isEmpty() && TrovaStampante(nome, &p)) {
            s.corrente = p;
        } else {
            const QList<Stampante> tutte = Printers();
            // Assigned first because the loop writes through &*s.corrente, which needs a value;
            // the default queue, if there is one, then replaces it.
            s.corrente = tutte.value(0);
            for (const CodaCups& c : code())
                if (c.Predefinita)
                    TrovaStampante(c.Nome, &*s.corrente);
        }
    }
    return *s.corrente;
}

void ImpostaPrinter(const Stampante& p)
{
    stato().corrente = p;
}

QStringList CassettiStampante(const QString& nome)
{
    QStringList testi;
    if (const CodaCups* c = coda(nome))
        for (const QString& s : c->Cassetti)
            testi << testoScelta(s);
    return testi;
}

QStringList CarteStampante(const QString& nome)
{
    QStringList testi;
    const QStringList* carte = nullptr;
    if (const CodaCups* c = coda(nome))
        carte = &c->Carte;
    else if (EStampantePdf(nome))
        carte = &cartePdf();
    if (carte)
        for (const QString& s : *carte)
            testi << testoScelta(s);
    return testi;
}

QString ChiaveCassetto(const QString& nome, int n)
{
    const CodaCups* c = coda(nome);
    // n counts from 1: with three trays, 3 reads index 2, while 0 and 4 give an empty key.
    return c && n >= 1 && n <= c->Cassetti.size() ? chiaveScelta(c->Cassetti.at(n - 1)) : QString();
}

QString ChiaveCarta(const QString& nome, int n)
{
    const QStringList* carte = nullptr;
    if (const CodaCups* c = coda(nome))
        carte = &c->Carte;
    else if (EStampantePdf(nome))
        carte = &cartePdf();
    return carte && n >= 1 && n <= carte->size() ? chiaveScelta(carte->at(n - 1)) : QString();
}

namespace Profilo {

void AggiornaPorte()
{
    stato().porteScritte = true;
    const QStringList esistenti = ini::WinIni::GetProfileKeys(QStringLiteral("PrinterPorts"));
    QStringList nomi;
    for (const Stampante& p : Printers()) {
        nomi << p.DeviceName;
        // "driver,port" as the profile holds it: CUPS queues and the engine's PDF writer.
        const QString valore = (p.Port == PortaPdf ? QStringLiteral("pdf,") : QStringLiteral("cups,")) + p.Port + QStringLiteral(",15,45");
        // Writes just what differs, so an up-to-date profile is left alone.
        if (ini::WinIni::GetProfileString(QStringLiteral("PrinterPorts"), p.DeviceName, {}) != valore)
            ini::WinIni::WriteProfileString(QStringLiteral("PrinterPorts"), p.DeviceName, valore);
    }
    // Printers the process can no longer use leave the list.
    for (const QString& k : esistenti)
        if (!nomi.contains(k, Qt::CaseInsensitive))
            ini::WinIni::WriteProfileString(QStringLiteral("PrinterPorts"), k, {});
}

QString Device()
{
    // The suite's own default when the process can use that printer, else the system's.
    const QString valore = ini::WinIni::GetProfileString(QStringLiteral("windows"), QStringLiteral("device"), QStringLiteral(",,,"));
    // Must not go through Printer(), which calls Device() itself to find its first value. An
    // unknown name gives way to the default queue, returned in the form "Ufficio,cups,Ufficio";
    // without such a queue the stored value is returned as it is.
    if (TrovaStampante(valore.section(QLatin1Char(','), 0, 0).trimmed()))
        return valore;
    QString predefinita;
    for (const CodaCups& c : code())
        if (c.Predefinita)
            predefinita = c.Nome;
    if (predefinita.isEmpty())
        return valore;
    return predefinita + QStringLiteral(",cups,") + predefinita;
}

QStringList ChiaviPorte()
{
    if (!stato().porteScritte)
        AggiornaPorte();
    QStringList chiavi;
    // Keys whose value reads empty are passed over, such as those AggiornaPorte cleared.
    for (const QString& k : ini::WinIni::GetProfileKeys(QStringLiteral("PrinterPorts")))
        if (!ini::WinIni::GetProfileString(QStringLiteral("PrinterPorts"), k, {}).isEmpty())
            chiavi << k;
    return chiavi;
}

QString ValorePorta(const QString& stampante)
{
    if (!stato().porteScritte)
        AggiornaPorte();
    return ini::WinIni::GetProfileString(QStringLiteral("PrinterPorts"), stampante, {});
}

bool ScriviDevice(const QString& valore)
{
    const bool ok = ini::WinIni::WriteProfileString(QStringLiteral("windows"), QStringLiteral("device"), valore);
    // The current printer changes before the notice, so a listener that asks Printer() gets the
    // new one. A name that matches no printer is still stored and announced, but the current
    // printer stays. After a failed write neither step happens.
    if (ok) {
        Stampante p;
        if (TrovaStampante(valore.section(QLatin1Char(','), 0, 0).trimmed(), &p))
            ImpostaPrinter(p);
        ini::WinIni::BroadcastSettingChange(QStringLiteral("windows"));
    }
    return ok;
}

} // namespace Profilo

} // namespace stampa
