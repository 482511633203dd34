#pragma once

// A company for the print tests: the demo company, the lookup object the decodings use, the
// small SQL fixtures of tests/invoice_print/fixtures and the PDF read back word by word.

#include "accounting/supporto/AziendaDemo.h"
#include "common/RicercheAiuto.h"
#include "invoice_print/StFatPas.h"
#include "platform/db/public/Database.h"
#include "platform/help/AiutoDecod.h"
#include "platform/print/OpzioniStampa.h"
#include "printing/UtilStampe.h"
#include "schema/CreaDatabase.h"
#include "shell/Parametri.h"
#include "support/AiutoDitta.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <optional>

namespace provapagina {

using provacont::s;

// A tool the PDF checks need: missing, the test fails with the reason.
inline bool strumento(const char* nome)
{
    if (!QStandardPaths::findExecutable(QString::fromLatin1(nome)).isEmpty())
        return true;
    ADD_FAILURE() << nome << " non trovato: installare poppler-utils (scripts/setup)";
    return false;
}

// The lookup object that the decodings of the print go through.
struct AiutoProva {
    help::AiutoDecod aiuto;
    explicit AiutoProva(menu::MenuClient& menu)
    {
        testkit::ImpostaAiutoDitta(aiuto, &menu, ConnessioneDitta::IdDb());
    }
    ~AiutoProva() { RicercheAiuto::ImpostazioniCorrenti() = RicercheAiuto::Impostazioni(); }
};

struct Ambiente {
    provacont::AziendaDemo azienda;
    AiutoProva aiuto{azienda.menu};

    // Runs tests/invoice_print/fixtures/<nome>.sql.
    bool carica(const char* nome)
    {
        QFile f(testkit::cartellaSorgenti() + s("/tests/invoice_print/fixtures/") + s(nome) + s(".sql"));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "fixture mancante: " << nome;
            return false;
        }
        for (const QString& istruzione : schema::IstruzioniSql(QString::fromUtf8(f.readAll())))
            azienda.esegui(istruzione);
        return true;
    }

    // Prints the selection of `st` to one PDF through the PDF printer, named `nome` in the
    // PDF folder of the INI; answers its path.
    QString stampa(StFatPas& st, const QString& nome = s("fattura"))
    {
        const QString cartellaPdf = azienda.cartella.file(s("pdf"));
        QDir().mkpath(cartellaPdf);
        const QString iniPrima = gsFileIni;
        gsFileIni = azienda.cartella.file(s("plimor.ini"));
        QFile ini(gsFileIni);
        if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ini.write((s("[Base]\r\nDirFatPas=") + cartellaPdf + s("\r\n")).toLocal8Bit());
        ini.close();
        azienda.menu.ImpostaParametro(s("UsaPdfCreator"), s("S"));
        const QString pdf = cartellaPdf + s("/") + nome;
        opzioni.osNomeStampante = s("PDFCreator");
        opzioni.ImpostaOpzione(s("PdfAutomAbil"), 12, true);
        opzioni.ImpostaOpzione(s("PdfNomeFile"), 12, pdf);
        st.ogOpzSta = &opzioni;
        st.obPdfAutom = true;
        st.obPdfUno = true;
        st.osPdfNomeRiep = nome;
        st.CartellaTemp = azienda.cartella.percorso() + s("/");
        st.AvviaStampa();
        gsFileIni = iniPrima;
        // A print makes its PDF printer the program's printer: the next test starts afresh.
        UtilStampe::StampanteCambiata = 0;
        return pdf + s(".pdf");
    }

    stampa::OpzioniStampa opzioni;
};

// A text of the page as pdftotext places it: words of one line joined when they stand close.
struct Testo {
    QString testo;
    int pagina = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // mm from the sheet's top-left corner
};

inline QList<Testo> testiPdf(const QString& pdf)
{
    QList<Testo> parole;
    if (!strumento("pdftotext"))
        return parole;
    QProcess p;
    p.start(s("pdftotext"), {s("-bbox"), pdf, s("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext non ha letto " << pdf.toStdString();
        return parole;
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression pagina(s("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                             "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const double mm = 25.4 / 72;
    int n = 0;
    for (auto it = pagina.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(s("<page"))) {
            ++n;
            continue;
        }
        QString t = m.captured(5);
        t.replace(s("&amp;"), s("&")).replace(s("&apos;"), s("'")).replace(s("&quot;"), s("\"")).replace(s("&lt;"), s("<")).replace(s("&gt;"), s(">"));
        parole << Testo{t, n, m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm, m.captured(3).toDouble() * mm,
                        m.captured(4).toDouble() * mm};
    }
    // Words of one line closer than 1 mm (a blank) belong to one text.
    QList<Testo> testi;
    for (const Testo& w : parole) {
        if (!testi.isEmpty()) {
            Testo& u = testi.last();
            if (u.pagina == w.pagina && std::abs(u.y1 - w.y1) < 0.2 && w.x1 >= u.x2 - 0.1 && w.x1 - u.x2 < 1.0) {
                u.testo += u' ' + w.testo;
                u.x2 = w.x2;
                u.y2 = std::max(u.y2, w.y2);
                continue;
            }
        }
        testi << w;
    }
    return testi;
}

// The texts equal to `testo` on the page.
inline QList<Testo> trova(const QList<Testo>& testi, const QString& testo, int pagina = 1)
{
    QList<Testo> r;
    for (const Testo& t : testi)
        if (t.pagina == pagina && t.testo == testo)
            r << t;
    return r;
}

inline int pagine(const QList<Testo>& testi) { return testi.isEmpty() ? 0 : testi.last().pagina; }

} // namespace provapagina

namespace provapagina {

// One text where the layout puts it: field from x to x + larghezza (page millimetres without
// the left margin), alignment "S", "D" or "C", top of the line at y.
struct Posto {
    const char* testo;
    char allineamento;
    double x, larghezza, y;
};

// Checks every text against its place, relative to the "DATA RICEZIONE" label of the page
// (x 2, y 51.5), within 0.5 mm on the edge its alignment fixes and on the line's top.
inline void controllaPosti(const QList<Testo>& testi, std::initializer_list<Posto> posti, int pagina = 1)
{
    const QList<Testo> ancora = trova(testi, s("DATA RICEZIONE"), pagina);
    ASSERT_EQ(ancora.size(), 1) << "pagina " << pagina;
    const double dx = ancora.at(0).x1 - 2, dy = ancora.at(0).y1 - 51.5;
    for (const Posto& p : posti) {
        const QList<Testo> trovati = trova(testi, s(p.testo), pagina);
        bool ok = false;
        QString visti;
        for (const Testo& t : trovati) {
            const double bordo = p.allineamento == 'S' ? t.x1 : p.allineamento == 'D' ? t.x2 : (t.x1 + t.x2) / 2;
            const double atteso = dx + (p.allineamento == 'S' ? p.x : p.allineamento == 'D' ? p.x + p.larghezza
                                                                                          : p.x + p.larghezza / 2);
            ok = ok || (std::abs(bordo - atteso) <= 0.5 && std::abs(t.y1 - dy - p.y) <= 0.5);
            visti += QString::asprintf(" (%.2f, %.2f)", bordo - dx, t.y1 - dy);
        }
        EXPECT_TRUE(ok) << '"' << p.testo << "\" atteso a " << p.x << (p.allineamento == 'S' ? "" : "+") << " y " << p.y
                        << " pagina " << pagina << ", trovato:" << (visti.isEmpty() ? s(" nessuno") : visti).toStdString();
    }
}

} // namespace provapagina
