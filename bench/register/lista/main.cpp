// bench_register_lista [invoices]
//
// A demo company with N headers (default 20,000) over 24 months and 50 suppliers; the card opened
// through the dispatcher and its list shown by "Lista", every year selected; then timed: the
// "Ricerca" of all rows, 1,000 one-row moves from the top and from the bottom, "Fine" and
// "Inizio", a sort by a column title, a "Ricerca" narrowed to one supplier and the unposted
// invoices; last, plain Qt SQL stepping through the same statement.
#include "common/ConnessioneDitta.h"
#include "common/RicercheAiuto.h"
#include "platform/db/ConnessioneDb.h"
#include "platform/db/RecordsetModel.h"
#include "platform/engines/Messaggi.h"
#include "platform/engines/MotoreElenco.h"
#include "platform/forms/Applicazione.h"
#include "platform/forms/Costanti.h"
#include "platform/help/AiutoDecod.h"
#include "platform/menu/MenuClientFinto.h"
#include "register/frmFEPassTest.h"
#include "register/frmFEPassTestLis.h"
#include "schema/CreaDatabase.h"
#include "shell/DispatcherForm.h"
#include "shell/ImpostazioniAvvio.h"
#include "shell/OggettiProgramma.h"
#include "shell/Parametri.h"
#include "shell/TabelleAvvio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Passi = 1000;

void riempi(const QString& idDb, int fatture)
{
    ConnessioneDitta::ggConnessioneDb().EseguiSql(
        idDb, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile, DGD_Numero, DGD_Data, DataRicSdi, "
                             "Causale, CP_DA_IdFiscaleIVA_IdCodice, GruppoFor, MastroFor, ContoFor, "
                             "DGD_ImportoTotaleDocumento, Stampato, Contabilizzato) "
                             "SELECT 2023 + (i - 1) % 2, i, 'f' || i || '.xml', 'N' || i, "
                             "date('2023-01-01', '+' || (i % 730) || ' days'), "
                             "datetime('2023-01-01 08:00:00', '+' || (i % 730) || ' days', '+' || (i % 600) || ' minutes'), "
                             "'FA', printf('%011d', i % 50), '40', '01', printf('%04d', i % 50 + 1), "
                             "i * 1.25, CASE WHEN i % 3 = 0 THEN 'S' END, CASE WHEN i % 4 = 0 THEN 'S' ELSE 'N' END FROM n")
                 .arg(fatture));
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

frmFEPassTestLis* lista()
{
    for (forms::Form* f : forms::Forms())
        if (auto* l = dynamic_cast<frmFEPassTestLis*>(f); l && l->Caricata())
            return l;
    return nullptr;
}

long righe(frmFEPassTestLis& l)
{
    db::RecordsetModel* rs = l.Motore()->LeggiRecordset();
    return rs ? rs->RecordCount() : 0;
}

// Mean milliseconds of one move of the list over Passi moves.
double spostamenti(frmFEPassTestLis& l, const QString& comando)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Passi; ++i) {
        l.ButtonComando(comando);
        QCoreApplication::processEvents();
    }
    return ms(t) / Passi;
}

double comando(frmFEPassTestLis& l, const QString& k)
{
    QElapsedTimer t;
    t.start();
    l.ButtonComando(k);
    QCoreApplication::processEvents();
    return ms(t);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int fatture = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    QTemporaryDir cartella;
    const QString ditta = cartella.filePath(QStringLiteral("ditta.sqlite"));
    QString errore;
    if (!schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, &errore)) {
        std::fprintf(stderr, "%s\n", qPrintable(errore));
        return 1;
    }
    menu::MenuClientFinto menu;
    OggettiProgramma::CreaCollegamento(&menu, false);
    ggMenuClient = &menu;
    menu.ImpostaParametro(QStringLiteral("CoGe.AnnoCorr"), QStringLiteral("2024"));
    menu.ImpostaParametro(QStringLiteral("CoGe.DataInizCont"), QStringLiteral("01/01/2024"));
    menu.ImpostaParametro(QStringLiteral("CoGe.DataFineCont"), QStringLiteral("31/12/2024"));
    ImpostazioniAvvio::Programma().gtDataLavoro = vb::Date(2024, 5, 10);
    TabelleAvvio::InitTipiDatiGen();
    const QString idDb = ConnessioneDitta::ggConnessioneDb().ApriDatabase(ditta);
    ConnessioneDitta::IdDb() = idDb;
    riempi(idDb, fatture);
    help::AiutoDecod aiuto;
    {
        forms::Form* principale = nullptr;
        menu::MenuClient* client = &menu;
        help::OggettoAusiliario* aux = nullptr;
        db::ConnessioneDb* conn = &ConnessioneDitta::ggConnessioneDb();
        QString id = idDb;
        db::Database dao(idDb);
        long sfondo = 0xFFFFFF;
        long colErrore = 255;
        QString immagini = QStringLiteral("p");
        QString formato = QStringLiteral("dd/mm/yyyy");
        aiuto.Inizializza(principale, client, aux, conn, id, dao, sfondo, colErrore, immagini, formato);
        RicercheAiuto::ImpostazioniCorrenti().ggZubAiuto = &aiuto;
    }
    int messaggi = 0;
    motori::ImpostaMessaggi([&messaggi](const QString&, int stile) {
        ++messaggi;
        return (stile & 7) == 0 ? forms::vbOK : forms::vbNo;
    });
    DispatcherForm::ImpostaForm({{QStringLiteral("frmFEPassTest"), [] { return new frmFEPassTest; }}});
    DispatcherForm::ApriForm(QStringLiteral("frmFEPassTest"), -1, QStringLiteral("W001"), QString(), QString(), QString());
    frmFEPassTest* scheda = nullptr;
    for (forms::Form* form : forms::Forms())
        if (auto* c = dynamic_cast<frmFEPassTest*>(form))
            scheda = c;
    if (!scheda) {
        std::fprintf(stderr, "la scheda non si apre\n");
        return 1;
    }
    scheda->Show();
    QElapsedTimer apertura;
    apertura.start();
    scheda->ButtonComando(QStringLiteral("Lista"));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const double tApertura = ms(apertura);
    frmFEPassTestLis* l = lista();
    if (!l) {
        std::fprintf(stderr, "la lista non si apre\n");
        return 1;
    }
    l->txt(10).setText({});
    l->txt(20).setText({});
    const double tRicerca = comando(*l, QStringLiteral("Ricerca"));
    const long tutte = righe(*l);
    l->txt(30).SetFocus();  // the arrow keys of a criterion box move the list
    QCoreApplication::processEvents();
    const double tGiu = spostamenti(*l, QStringLiteral("Successiva"));
    const QString dopoGiu = l->txtRiga->Text();
    const double tFine = comando(*l, QStringLiteral("Fine"));
    const double tSu = spostamenti(*l, QStringLiteral("Precedente"));
    const QString dopoSu = l->txtRiga->Text();
    const double tInizio = comando(*l, QStringLiteral("Inizio"));
    QElapsedTimer ordine;
    ordine.start();
    l->dbgRiga->HeadClick(8);  // "TotaleDoc"
    QCoreApplication::processEvents();
    const double tOrdine = ms(ordine);
    l->txt(90).setText(QStringLiteral("40-01-0007"));
    l->txt(120).setText(QStringLiteral("N"));
    const double tFiltro = comando(*l, QStringLiteral("Ricerca"));
    const long filtrate = righe(*l);

    QSqlDatabase qt = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    qt.setDatabaseName(ditta);
    qt.open();
    QElapsedTimer tq;
    tq.start();
    QSqlQuery q(qt);
    q.setForwardOnly(true);
    q.exec(l->PrepSql({}));
    long lette = 0;
    while (q.next()) {
        q.value(0);
        ++lette;
    }
    const double tQt = ms(tq);

    std::printf("%d fatture (%ld elencate)\n", fatture, tutte);
    std::printf("lista aperta dalla scheda:       %8.2f ms\n", tApertura);
    std::printf("Ricerca di tutte:                %8.2f ms\n", tRicerca);
    std::printf("riga successiva dall'inizio:     %8.3f ms/passo (%d passi, a %s)\n", tGiu, Passi, qPrintable(dopoGiu));
    std::printf("Fine:                            %8.2f ms\n", tFine);
    std::printf("riga precedente dalla fine:      %8.3f ms/passo (%d passi, a %s)\n", tSu, Passi, qPrintable(dopoSu));
    std::printf("Inizio:                          %8.2f ms\n", tInizio);
    std::printf("ordinamento per TotaleDoc:       %8.2f ms\n", tOrdine);
    std::printf("Ricerca fornitore + non contab.: %8.2f ms (%ld righe)\n", tFiltro, filtrate);
    std::printf("Qt SQL, tutta l'istruzione:      %8.2f ms (%ld righe)\n", tQt, lette);
    if (messaggi > 0)
        std::printf("attenzione: %d messaggi durante la misura\n", messaggi);
    return 0;
}
