// Opens the lines editor on one invoice of N lines (the import tests' small invoice with its
// line repeated, loaded through the import into a new demo company), then moves down M rows
// with the Down key (its command "Successiva" from a field). Prints the time to the first display and the mean time per row change,
// next to a plain AccessoDati read of the same rows.
//
//   bench_editors [N=5000] [M=500]
#include "../DittaBench.h"
#include "common/ConnessioneDitta.h"
#include "editors/ApriEditore.h"
#include "editors/ChiamanteEditori.h"
#include "editors/RegistraEditori.h"
#include "editors/frmFEPassDett.h"
#include "import/CaricaXml.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/forms/runtime/Applicazione.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClientFinto.h"
#include "common/RicercheAiuto.h"
#include "schema/CreaDatabase.h"
#include "shell/AvvioProgramma.h"
#include "shell/Chiusura.h"
#include "shell/InterfacciaForms.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Gives the editor the caller it needs. The callbacks are empty, so the times measured contain no
// work of a calling window.
class Chiamante : public forms::Form, public ChiamanteEditori {
public:
    Chiamante() : forms::Form(QStringLiteral("frmChiamante")) {}
    std::int32_t olPosDett() const override { return -1; }
    std::int32_t olPosPag() const override { return -1; }
    void DopoGestDettaglio() override {}
    void DopoGestDettPag() override {}
    void DopoGestDettIva() override {}
    void DopoGestDatiGen() override {}
};

// The small invoice with its first line repeated n times, numbered 1..n.
bool scriviFattura(const QString& percorso, int n)
{
    // PLIMOR_SORGENTI is a string literal joined to the path at compile time, so the fixture is
    // read from the source tree whatever the current folder.
    QFile f(QStringLiteral(PLIMOR_SORGENTI "/tests/import/fixtures/fattura_semplice.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString testo = QString::fromUtf8(f.readAll());
    // The lazy `.*?` stops at the first closing tag; a greedy one would run from the first line's
    // start to the last line's end. The dot must match newlines too, as a block may span several.
    const QRegularExpression blocco(QStringLiteral("<DettaglioLinee>.*?</DettaglioLinee>"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = blocco.match(testo);
    if (!m.hasMatch())
        return false;
    const QRegularExpression numero(QStringLiteral("<NumeroLinea>[^<]*</NumeroLinea>"));
    QString righe;
    for (int i = 1; i <= n; ++i) {
        // A fresh copy of the captured block in each pass; only its line number changes, so n = 3
        // gives three equal blocks numbered 1, 2 and 3.
        QString r = m.captured(0);
        r.replace(numero, QStringLiteral("<NumeroLinea>%1</NumeroLinea>").arg(i));
        righe += r;
    }
    // Removes every line block, not just the first. The first block's start is still the right
    // place to insert, since nothing before it has changed.
    testo.remove(blocco);
    testo.insert(m.capturedStart(), righe);
    QFile out(percorso);
    return out.open(QIODevice::WriteOnly) && out.write(testo.toUtf8()) > 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, which is when Qt chooses its platform; a value already in
    // the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to the minimum, here 2 lines. The
    // minimum of 1 for `m` keeps the mean's division away from zero.
    const int n = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 5000;
    const int m = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 500;

    DittaBench base;
    // The temporary folder exists as soon as `base` is constructed, so the invoice can be written
    // before Prepara() makes the company.
    const QString xml = base.cartella.filePath(QStringLiteral("fattura.xml"));
    if (!scriviFattura(xml, n)) {
        std::fprintf(stderr, "fattura non scritta\n");
        return 1;
    }
    InterfacciaShell::Imposta(std::make_unique<InterfacciaForms>());
    base.menu.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2024"));
    Chiusura::ImpostaFineEsecuzione([] {});
    if (!base.Prepara())
        return 1;
    QString messaggio, partitaIva;
    std::int32_t numero = 0;
    // On success `numero` identifies the stored invoice: the queries below and the editor use it
    // as XmlNumRif. On failure `messaggio` is printed as the reason.
    if (!CaricaXml::CaricaFileXml(xml, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false,
                                  QStringLiteral("40"), QStringLiteral("01"), true, partitaIva, numero)) {
        std::fprintf(stderr, "caricamento: %s\n", qPrintable(messaggio));
        return 1;
    }
    db::AccessoDati ad;
    // Read back from the stored header, because the lines are looked up by year and number
    // together.
    QString annoFattura;
    {
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {},
                                           QStringLiteral("Select XmlAnno from FatXmlTest Where XmlNumRif = %1").arg(numero),
                                           false, db::AccessoDati::Snapshot);
        annoFattura = ad.ValoreCampo(h, QStringLiteral("XmlAnno")).toString();
        ad.ChiudiRecordset(h);
    }

    // The plain read of the same rows.
    QElapsedTimer t;
    t.start();
    {
        const QString h = ad.ApriRecordset(ConnessioneDitta::ggConnessioneDb(), ConnessioneDitta::IdDb(), {},
                                           QStringLiteral("Select * from FatXmlDett Where XmlAnno = %1 And XmlNumRif = %2 "
                                                          "Order BY XmlRigDet")
                                               .arg(annoFattura)
                                               .arg(numero),
                                           false, db::AccessoDati::Dynaset);
        long righe = 0;
        // Steps through the rows without reading a field, so the reference is the cost of the
        // query and of moving along it.
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h))
            ++righe;
        ad.ChiudiRecordset(h);
        if (righe != n)
            std::fprintf(stderr, "righe lette: %ld\n", righe);
    }
    const double lettura = t.nsecsElapsed() / 1e6;

    RegistraEditoriFattura();
    auto* chiamante = new Chiamante;
    DatiEditore d;
    d.osXmlNumRif = QString::number(numero);
    d.osXmlAnno = annoFattura;
    // The first display is timed from here: opening the editor, finding its form, the first timer
    // tick and the events it leaves pending.
    t.restart();
    if (!ApriEditore(TipoEditore::Righe, *chiamante, d, 1)) {
        std::fprintf(stderr, "editore non aperto\n");
        return 1;
    }
    frmFEPassDett* e = nullptr;
    // ApriEditore answers only whether it succeeded, so the form is found by its type among the
    // open ones.
    for (forms::Form* f : forms::Forms())
        if (auto* x = dynamic_cast<frmFEPassDett*>(f))
            e = x;
    e->timVorten_Timer();  // the first display, as the first tick runs it
    forms::DoEvents();
    const double prima = t.nsecsElapsed() / 1e6;

    // Focus goes to a field first, as when the user presses the key there; the events it raises
    // are handled before the clock restarts.
    e->txt(20).SetFocus();
    forms::DoEvents();
    t.restart();
    // What the Down key runs from a field.
    for (int i = 0; i < m; ++i)
        e->ButtonComando(QStringLiteral("Successiva"));
    // The loop does not run the event loop itself, so work that a move merely queues is outside
    // the mean.
    const double spostamenti = t.nsecsElapsed() / 1e6;

    std::printf("%d righe, %d spostamenti\n", n, m);
    std::printf("  lettura con AccessoDati:             %9.1f ms\n", lettura);
    // The target follows the plain read of the same rows: a read of 40 ms allows 3 x 40 + 300 =
    // 420 ms.
    std::printf("  prima visualizzazione dell'editore:  %9.1f ms  (obiettivo: entro 3 x lettura + 300 ms = %.1f ms)\n",
                prima, 3 * lettura + 300);
    std::printf("  cambio di riga (Giù), media:         %9.2f ms  (obiettivo: sotto 20 ms); riga %s\n", spostamenti / m,
                qPrintable(e->txtRiga->Text()));
    // The editor goes before the caller it was opened from, and both before `base`, whose
    // destructor closes the company database.
    e->Unload();
    delete chiamante;
    return 0;
}
