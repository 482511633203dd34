// bench_invoice_print [N]
//
// The received-invoice print of N copies (default 1,000) of one ordinary invoice of ten lines
// (fattura_dieci_righe.xml beside this file, loaded once through the import, then copied by SQL
// with new keys and numbers), run by `AvviaStampa` to the virtual PDF printer with one PDF for
// the run. Each size runs in a process of its own (`--misura N`), at 100 (three times) and at N,
// for its peak memory. Beside the run two anchors on the same invoices:
//   - the run's recorded pages drawn straight with QPdfWriter/QPainter (no database, forms or
//     print engine in the timed part); the pages come from a second, unmeasured run whose job
//     keeps them, since a job as the program runs it holds none;
//   - xsltproc turning the same N invoices' XML into HTML with fattura.xsl beside this file.
// Prints the figures and the target ratios with OK or MISSED (the time per invoice also by
// processor time, which other programs on a busy machine do not change); asserts nothing.
#include "../DittaBench.h"
#include "../Misure.h"
#include "../import/CopieFattura.h"
#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "common/frmMsgCom.h"
#include "import/CaricaXml.h"
#include "invoice_print/StFatPas.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ConnessioneQt.h"
#include "platform/db/public/Database.h"
#include "platform/engines/Messaggi.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/forms/runtime/Form.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClientFinto.h"
#include "platform/print/MotoreStampa.h"
#include "platform/print/OpzioniStampa.h"
#include "platform/print/Pagina.h"
#include "printing/frmStampaInCorso.h"
#include "schema/CreaDatabase.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Kilobytes of a line of /proc/self/status ("VmHWM", "VmRSS"); -1 when unreadable.
long memoria(const char* voce)
{
    QFile f(s("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression r(s("^%1:\\s+(\\d+) kB").arg(s(voce)), QRegularExpression::MultilineOption);
    const auto m = r.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

// Resets the process's peak memory to what it holds now, so that the peak read afterwards is
// that of the run; false where the kernel refuses.
bool azzeraPicco()
{
    QFile f(s("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// The demo parameters of the menu, as the demo company's own script sets them.
void parametriDemo(menu::MenuClientFinto& menu)
{
    static const QRegularExpression valori(s("VALUES\\s*\\('((?:[^']|'')*)',\\s*'((?:[^']|'')*)',\\s*'((?:[^']|'')*)'\\)"));
    for (const QString& istruzione : schema::IstruzioniSql(schema::TestoScript(s("demo/common.sql")))) {
        if (!istruzione.contains(s("ParametriMenu"), Qt::CaseInsensitive))
            continue;
        const auto m = valori.match(istruzione);
        if (m.hasMatch() && m.captured(1).isEmpty())
            menu.ImpostaParametro(m.captured(2).replace(s("''"), s("'")), m.captured(3).replace(s("''"), s("'")));
    }
}

// The tables of an imported invoice, keyed by XmlAnno and XmlNumRif.
const char* const TabelleFattura[] = {"FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen"};

// Copies the invoice of key `numero` `copie` times with the keys numero + 1 ..., each with its
// own document number "B<key>" and file name. False on a failed statement.
bool copiaFatture(const QString& ditta, int numero, int copie)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(s("QSQLITE"), s("copie"));
        db.setDatabaseName(ditta);
        ok = db.open() && db::PreparaConnessioneQt(db.driver()->handle(), false).isEmpty();
        QSqlQuery q(db);
        ok = ok && q.exec(s("CREATE TEMP TABLE n(i INTEGER PRIMARY KEY)")) &&
             q.exec(s("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                      "INSERT INTO n SELECT i FROM c").arg(copie));
        ok = ok && q.exec(s("SELECT XmlAnno FROM FatXmlTest WHERE XmlNumRif = %1").arg(numero)) && q.next();
        const int anno = ok ? q.value(0).toInt() : 0;
        q.finish();
        ok = ok && db.transaction();
        for (const char* tabella : TabelleFattura) {
            if (!ok)
                break;
            QStringList colonne, valori;
            const QSqlRecord r = db.record(s(tabella));
            for (int i = 0; i < r.count(); ++i) {
                const QString c = r.fieldName(i);
                colonne << c;
                if (c.compare(s("XmlNumRif"), Qt::CaseInsensitive) == 0)
                    valori << s("t.XmlNumRif + n.i");
                else if (c.compare(s("DGD_Numero"), Qt::CaseInsensitive) == 0)
                    valori << s("'B' || (t.XmlNumRif + n.i)");
                else if (c.compare(s("NomeFile"), Qt::CaseInsensitive) == 0)
                    valori << s("'copia_' || (t.XmlNumRif + n.i) || '.xml'");
                else
                    valori << s("t.") + c;
            }
            ok = q.exec(s("INSERT INTO %1 (%2) SELECT %3 FROM %1 t, n WHERE t.XmlAnno = %4 AND t.XmlNumRif = %5")
                            .arg(s(tabella), colonne.join(u','), valori.join(u','))
                            .arg(anno)
                            .arg(numero));
            if (!ok)
                std::fprintf(stderr, "copia di %s: %s\n", tabella, qPrintable(q.lastError().text()));
        }
        ok = ok ? db.commit() : (db.rollback(), false);
    }
    QSqlDatabase::removeDatabase(s("copie"));
    return ok;
}

// Answers every modal window of the run (a message means the run went wrong) and keeps its text.
class RisposteModali : public QObject {
public:
    RisposteModali()
    {
        connect(&forms::Modali::istanza(), &forms::Modali::aperta, this, [this](QWidget*) {
            QTimer::singleShot(0, this, [this] {
                forms::Form* f = forms::Modali::istanza().formModale();
                if (!f)
                    return;
                auto* m = dynamic_cast<frmMsgCom*>(f);
                testi << (m ? (m->LabMessaggio->Caption().isEmpty() ? m->txtMessaggio->Text() : m->LabMessaggio->Caption())
                            : f->Caption());
                f->Unload();
            });
        });
    }
    QStringList testi;
};

// Keeps the pages the job recorded when its progress window goes away at the end of the run,
// before the job itself is gone.
class RegistrazionePagine : public QObject {
public:
    RegistrazionePagine() { qApp->installEventFilter(this); }
    ~RegistrazionePagine() override { qApp->removeEventFilter(this); }
    QList<stampa::Pagina> pagine;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            if (frmStampaInCorso* f = frmStampaInCorso::Esistente())
                if (f->ogStampa_ && f->ogStampa_->PagineProdotte().size() > pagine.size())
                    pagine = f->ogStampa_->PagineProdotte();
        return false;
    }
};

// ---------------------------------------------------------------- anchor: the pages replayed

// The metric twins of the layout's fonts, as the fonts of the machine have them.
QFont fontDiretto(const QFont& registrato, double dpiMisura)
{
    static const QHash<QString, QString> gemelli{{s("arial"), s("Liberation Sans")},
                                                 {s("courier new"), s("Liberation Mono")},
                                                 {s("times new roman"), s("Liberation Serif")}};
    QFont f = registrato;
    const QString gemello = gemelli.value(registrato.family().toLower());
    if (!gemello.isEmpty())
        f.setFamilies({gemello});
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setPixelSize(std::max(1, int(std::lround(registrato.pointSizeF() * dpiMisura / 72.0))));
    return f;
}

// Draws the recorded pages into `pdf` with QPdfWriter and QPainter alone: the same texts,
// fonts, places, lines, boxes and fills. Seconds; -1 on failure.
double replica(const QList<stampa::Pagina>& pagine, const QString& pdf)
{
    QElapsedTimer t;
    t.start();
    QFile file(pdf);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    QPdfWriter writer(&file);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    if (!p.begin(&writer))
        return -1;
    // Texts are placed on a 1200 dpi grid scaled to the device, as the layout measured them.
    constexpr double Misura = 1200;
    const double dpi = writer.resolution();
    const double mm = dpi / 25.4;
    QHash<QString, QFont> fonts;
    bool prima = true;
    for (const stampa::Pagina& pagina : pagine) {
        if (!prima)
            writer.newPage();
        prima = false;
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int passo = 0; passo < 2; ++passo) {
            for (const stampa::Operazione& op : pagina.operazioni) {
                if ((passo == 0) != op.grigio)
                    continue;
                const QRectF box = QRectF(QPointF(op.x * mm, op.y * mm), QPointF(op.x2 * mm, op.y2 * mm)).normalized();
                switch (op.tipo) {
                case stampa::Operazione::Tipo::Testo: {
                    const QString chiave = op.font.key();
                    auto it = fonts.find(chiave);
                    if (it == fonts.end())
                        it = fonts.insert(chiave, fontDiretto(op.font, Misura));
                    p.save();
                    p.scale(dpi / Misura, dpi / Misura);
                    p.setFont(*it);
                    p.setPen(op.colore);
                    p.drawText(QPointF(op.x * Misura / 25.4, op.y * Misura / 25.4 + QFontMetricsF(*it).ascent()), op.testo);
                    p.restore();
                    break;
                }
                case stampa::Operazione::Tipo::Linea: {
                    QPen penna(op.colore, std::max(1.0, op.spessore * mm));
                    penna.setCapStyle(Qt::FlatCap);
                    p.setPen(penna);
                    p.drawLine(QPointF(op.x * mm, op.y * mm), QPointF(op.x2 * mm, op.y2 * mm));
                    break;
                }
                case stampa::Operazione::Tipo::Rettangolo: {
                    QPen penna(op.colore, std::max(1.0, op.spessore * mm));
                    penna.setJoinStyle(Qt::MiterJoin);
                    p.setPen(penna);
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(box);
                    break;
                }
                case stampa::Operazione::Tipo::Riempimento:
                    p.fillRect(box, op.colore);
                    break;
                }
            }
        }
    }
    if (!p.end())
        return -1;
    file.close();
    return t.nsecsElapsed() / 1e9;
}

// ---------------------------------------------------------------- anchor: xsltproc

// Seconds of xsltproc turning the files into HTML (appended to the file `uscita`); -1 when
// unavailable.
double tempoXsltproc(const QString& foglio, const QStringList& file, const QString& uscita)
{
    const QString programma = QStandardPaths::findExecutable(s("xsltproc"));
    if (programma.isEmpty())
        return -1;
    QElapsedTimer t;
    t.start();
    // In blocks, to stay below the length limit of a command line.
    for (qsizetype i = 0; i < file.size(); i += 500) {
        QProcess p;
        p.setStandardOutputFile(uscita, QIODevice::Append);
        p.start(programma, QStringList{foglio} + file.mid(i, 500));
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::fprintf(stderr, "xsltproc: %s\n", p.readAllStandardError().constData());
            return -1;
        }
    }
    return t.nsecsElapsed() / 1e9;
}

// ---------------------------------------------------------------- one size

struct Misura {
    int fatture = 0;
    double stampa = 0;     // s
    double processore = 0; // s of processor time in the run
    int pagine = 0;
    qint64 pdf = 0;        // bytes
    long picco = 0;        // kB, during the run
    long prima = 0;        // kB held before the run
    bool piccoDelRun = false;
    double replica = 0;    // s
    qint64 pdfReplica = 0; // bytes
    double xslt = -1;      // s
};

int misura(int n)
{
    const QString cartellaBench = s(PLIMOR_SORGENTI) + s("/bench/invoice_print");
    const QString modello = cartellaBench + s("/fattura_dieci_righe.xml");
    DittaBench base;
    menu::MenuClientFinto& menu = base.menu;
    parametriDemo(menu);
    menu.ImpostaCodiceUtente(s("BENCH"));
    menu.ImpostaParametro(s("CauCon.GruppoAcq"), s("60"));
    menu.ImpostaParametro(s("CauCon.MastroAcq"), s("01"));
    menu.ImpostaParametro(s("CauCon.ContoAcq"), s("0001"));
    menu.ImpostaParametro(s("UsaPdfCreator"), s("S"));
    ImpostazioniAvvio& avvio = ImpostazioniAvvio::Programma();
    avvio.gtDataLavoro = vb::Date(2024, 5, 10);
    avvio.gsMoneta = s("Euro");
    avvio.gsOperCambio = s("/");
    avvio.giNumDec = 2;
    avvio.giNumDecEuro = 2;
    avvio.giNumDecQta = 2;
    if (!base.Prepara())
        return 1;
    const QTemporaryDir& dir = base.cartella;
    const QString& ditta = base.ditta;

    RisposteModali risposte;
    motori::ImpostaMessaggi([&risposte](const QString& testo, int stile) {
        risposte.testi << testo;
        return (stile & 7) == 0 ? forms::vbOK : forms::vbNo;
    });

    // The model invoice through the import, then its copies by SQL.
    QString messaggio, partitaIva;
    std::int32_t numero = 0;
    if (!CaricaXml::CaricaFileXml(modello, messaggio, false, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, false, s("40"),
                                  s("01"), true, partitaIva, numero)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(modello), qPrintable(messaggio));
        return 1;
    }
    if (n > 1 && !copiaFatture(ditta, numero, n - 1)) {
        std::fprintf(stderr, "copie non riuscite\n");
        return 1;
    }

    // The run: printer destination, the virtual PDF printer, one PDF for the run.
    const QString cartellaPdf = dir.filePath(s("pdf"));
    QDir().mkpath(cartellaPdf);
    gsFileIni = dir.filePath(s("plimor.ini"));
    {
        QFile ini(gsFileIni);
        if (!ini.open(QIODevice::WriteOnly) || ini.write((s("[Base]\r\nDirFatPas=") + cartellaPdf + s("\r\n")).toLocal8Bit()) < 0)
            return 1;
    }
    const QString nome = s("fatture");
    stampa::OpzioniStampa opzioni;
    opzioni.osNomeStampante = s("PDFCreator");
    opzioni.ImpostaOpzione(s("PdfAutomAbil"), 12, true);
    opzioni.ImpostaOpzione(s("PdfNomeFile"), 12, cartellaPdf + u'/' + nome);
    // How many invoices the run marked printed; the marks are then cleared for the next run.
    const auto stampate = [&ditta] {
        QSqlDatabase db = QSqlDatabase::addDatabase(s("QSQLITE"), s("verifica"));
        db.setDatabaseName(ditta);
        long v = -1;
        if (db.open() && db::PreparaConnessioneQt(db.driver()->handle(), false).isEmpty()) {
            QSqlQuery q(s("SELECT count(*) FROM FatXmlTest WHERE Stampato = 'S'"), db);
            v = q.next() ? long(q.value(0).toLongLong()) : -1;
            q.finish();
            if (!q.exec(s("UPDATE FatXmlTest SET Stampato = NULL")))
                v = -1;
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(s("verifica"));
        return v;
    };
    // One run of the print; the size of its PDF, -1 when it went wrong.
    const auto esegui = [&](double& secondi, double& processore) -> qint64 {
        StFatPas st;
        st.ogOpzSta = &opzioni;
        st.obPdfAutom = true;
        st.obPdfUno = true;
        st.osPdfNomeRiep = nome;
        st.oiNumCopie = 1;
        st.CartellaTemp = dir.path() + u'/';
        const double processorePrima = misure::TempoProcessore();
        QElapsedTimer t;
        t.start();
        st.AvviaStampa();
        secondi = t.nsecsElapsed() / 1e9;
        processore = misure::TempoProcessore() - processorePrima;
        const QStringList pdf = QDir(cartellaPdf).entryList({s("*.pdf")}, QDir::Files);
        if (pdf.size() != 1 || !risposte.testi.isEmpty() || st.NumErrori != 0) {
            std::fprintf(stderr, "la stampa non ha scritto un pdf (%lld file); messaggi: %s\n", qlonglong(pdf.size()),
                         qPrintable(risposte.testi.join(s(" | "))));
            return -1;
        }
        const long segnate = stampate();
        if (segnate != n) {
            std::fprintf(stderr, "fatture segnate stampate: %ld su %d\n", segnate, n);
            return -1;
        }
        const QString file = cartellaPdf + u'/' + pdf.first();
        const qint64 dimensione = QFileInfo(file).size();
        QFile::remove(file);
        return dimensione;
    };

    // The measured run, as the program prints: the job keeps no page once drawn.
    Misura m;
    m.fatture = n;
    m.prima = memoria("VmRSS");
    m.piccoDelRun = azzeraPicco();
    m.pdf = esegui(m.stampa, m.processore);
    m.picco = memoria("VmHWM");
    if (m.pdf < 0)
        return 1;
    // The same run again with the job keeping its pages, for the replay.
    stampa::MotoreStampa::ConservaPagine(true);
    RegistrazionePagine registrazione;
    double secondi = 0, processore = 0;
    if (esegui(secondi, processore) < 0)
        return 1;
    stampa::MotoreStampa::ConservaPagine(false);
    m.pagine = registrazione.pagine.size();

    // The anchors.
    m.replica = replica(registrazione.pagine, dir.filePath(s("replica.pdf")));
    m.pdfReplica = QFileInfo(dir.filePath(s("replica.pdf"))).size();
    const QString cartellaXml = dir.filePath(s("xml"));
    QDir().mkpath(cartellaXml);
    const QStringList file = copiefattura::ScriviCopie(modello, cartellaXml, n);
    if (file.size() == n)
        m.xslt = tempoXsltproc(cartellaBench + s("/fattura.xsl"), file, dir.filePath(s("fatture.html")));

    motori::ImpostaMessaggi({});

    // One line for the parent process.
    std::printf("MISURA %d %.6f %d %lld %ld %ld %d %.6f %lld %.6f %.6f\n", m.fatture, m.stampa, m.pagine, qlonglong(m.pdf),
                m.picco, m.prima, m.piccoDelRun ? 1 : 0, m.replica, qlonglong(m.pdfReplica), m.xslt, m.processore);
    return 0;
}

// Runs one size in a process of its own; its figures, or nullopt.
std::optional<Misura> misuraInProcesso(const QString& programma, int n)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programma, {s("--misura"), QString::number(n)});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    const QString uscita = QString::fromUtf8(p.readAllStandardOutput());
    const auto r = QRegularExpression(s("^MISURA (.*)$"), QRegularExpression::MultilineOption).match(uscita);
    if (!r.hasMatch())
        return std::nullopt;
    const QStringList v = r.captured(1).split(u' ');
    if (v.size() != 11)
        return std::nullopt;
    Misura m;
    m.fatture = v[0].toInt();
    m.stampa = v[1].toDouble();
    m.pagine = v[2].toInt();
    m.pdf = v[3].toLongLong();
    m.picco = v[4].toLong();
    m.prima = v[5].toLong();
    m.piccoDelRun = v[6] == s("1");
    m.replica = v[7].toDouble();
    m.pdfReplica = v[8].toLongLong();
    m.xslt = v[9].toDouble();
    m.processore = v[10].toDouble();
    return m;
}

void stampaMisura(const Misura& m)
{
    std::printf("%d fatture di dieci righe\n", m.fatture);
    std::printf("  AvviaStampa su un pdf:        %8.3f s  %8.1f fatture/s  %6.2f ms/fattura  %d pagine  pdf %.1f kB\n",
                m.stampa, m.fatture / m.stampa, m.stampa * 1000 / m.fatture, m.pagine, m.pdf / 1024.0);
    std::printf("  tempo di processore:          %8.3f s  %6.2f ms/fattura\n", m.processore, m.processore * 1000 / m.fatture);
    std::printf("  memoria: picco %s %.1f MB (%.1f MB prima della stampa)\n",
                m.piccoDelRun ? "durante la stampa" : "del processo", m.picco / 1024.0, m.prima / 1024.0);
    std::printf("  QPdfWriter sulle stesse pagine: %8.3f s  %8.1f fatture/s  pdf %.1f kB\n", m.replica,
                m.fatture / m.replica, m.pdfReplica / 1024.0);
    if (m.xslt > 0)
        std::printf("  xsltproc in HTML:              %8.3f s  %8.1f fatture/s\n", m.xslt, m.fatture / m.xslt);
    else
        std::printf("  xsltproc non disponibile\n");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList argomenti = app.arguments();
    if (argomenti.size() > 2 && argomenti.at(1) == s("--misura"))
        return misura(std::max(1, argomenti.at(2).toInt()));

    const int n = argomenti.size() > 1 ? std::max(1, argomenti.at(1).toInt()) : 1000;
    const int piccolo = std::min(100, n);
    // The small run lasts about a second, which a busy machine can stretch by half: it runs
    // three times and the ratios take the median of each figure.
    QList<Misura> piccole;
    for (int i = 0; i < 3; ++i)
        if (const auto m = misuraInProcesso(app.applicationFilePath(), piccolo))
            piccole << *m;
    const auto b = misuraInProcesso(app.applicationFilePath(), n);
    if (piccole.size() != 3 || !b) {
        std::fprintf(stderr, "misura non riuscita\n");
        return 1;
    }
    const auto mediana = [&piccole](double Misura::*campo) {
        QList<double> v;
        for (const Misura& m : piccole)
            v << m.*campo;
        std::sort(v.begin(), v.end());
        return v.at(1);
    };
    std::sort(piccole.begin(), piccole.end(), [](const Misura& x, const Misura& y) { return x.stampa < y.stampa; });
    const Misura* a = &piccole.at(1);
    stampaMisura(*a);
    stampaMisura(*b);
    std::printf("obiettivi (N = %d: la mediana di tre misure):\n", piccolo);
    const double rapportoReplica = b->stampa / b->replica;
    const double perFattura = (b->stampa / b->fatture) / (mediana(&Misura::stampa) / piccolo);
    const double perFatturaProcessore = (b->processore / b->fatture) / (mediana(&Misura::processore) / piccolo);
    const double memoria = double(b->picco) / double(a->picco);
    std::printf("  stampa / QPdfWriter (N = %d):           %6.2fx (obiettivo <= 4x) %s\n", n, rapportoReplica,
                misure::Esito(rapportoReplica, 4));
    std::printf("  tempo per fattura N = %d / N = %d:    %6.2fx (obiettivo <= 1.3x) %s\n", n, piccolo, perFattura,
                misure::Esito(perFattura, 1.3));
    // The same by processor time: the other programs of a busy machine change the clock's figure.
    std::printf("  processore per fattura N = %d / N = %d: %5.2fx (obiettivo <= 1.3x) %s\n", n, piccolo,
                perFatturaProcessore, misure::Esito(perFatturaProcessore, 1.3));
    std::printf("  picco di memoria N = %d / N = %d:     %6.2fx (obiettivo <= 1.5x) %s\n", n, piccolo, memoria,
                misure::Esito(memoria, 1.5));
    return 0;
}
