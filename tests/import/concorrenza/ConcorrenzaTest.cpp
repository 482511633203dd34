#include "import/supporto/AmbienteProva.h"

#include "common/ComLock.h"
#include "common/ConnessioneDitta.h"
#include "import/FornitoreXml.h"
#include "platform/db/public/AnalisiSql.h"
#include "platform/db/sqlite/FunzioniSql.h"
#include "platform/db/public/Transazione.h"
#include "platform/util/FileUscita.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdio.h>
#include <sqlite3.h>

using provaimport::AmbienteProva;

namespace {

const char* const VarDatabase = "PLIMOR_PROVA_IMPORT_DB";
const char* const VarPrefisso = "PLIMOR_PROVA_IMPORT_PREFISSO";
const char* const VarFile = "PLIMOR_PROVA_IMPORT_FILE";
const char* const VarQuanti = "PLIMOR_PROVA_IMPORT_QUANTI";
// The server must hold many more: several stations loading at once is its normal case.
const int FilePerProcesso = testkit::SuPostgres() ? 100 : 12;
const int Stazioni = 4;

// Run by the child processes: loads its own files into the shared company database.
TEST(ConcorrenzaFiglio, CaricaISuoiFile)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    if (percorso.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    const QString prefisso = qEnvironmentVariable(VarPrefisso);
    const int quanti = qEnvironmentVariableIsSet(VarQuanti) ? qEnvironmentVariableIntValue(VarQuanti) : FilePerProcesso;
    AmbienteProva amb(percorso);
    for (int i = 1; i <= quanti; ++i) {
        const QString nome = prefisso + QString::number(i) + QStringLiteral(".xml");
        const auto e = amb.carica(amb.copia(QStringLiteral("fattura_semplice.xml"), nome));
        ASSERT_TRUE(e.risultato) << nome.toStdString() << ": " << e.messaggio.toStdString();
        EXPECT_TRUE(e.messaggio.isEmpty()) << e.messaggio.toStdString();
    }
}

// Run by the other station's process: one load of the file named. A short lock wait, so that
// a station kept waiting gives up soon.
TEST(ConcorrenzaFiglio, CaricaUnaFattura)
{
    const QString percorso = qEnvironmentVariable(VarDatabase);
    const QString file = qEnvironmentVariable(VarFile);
    if (percorso.isEmpty() || file.isEmpty())
        GTEST_SKIP() << "eseguito solo come processo figlio";
    db::ConnessioneDb::ImpostaAttesaBlocco(500);
    AmbienteProva amb(percorso);
    const auto e = amb.carica(file);
    ASSERT_TRUE(e.risultato) << e.messaggio.toStdString();
}

// Another station: a child process loading `quanti` files named `prefisso`1.xml ... into the
// company. Its output when it failed.
QString altraStazione(const QString& percorso, const QString& prefisso, int quanti)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(VarDatabase), percorso);
    env.insert(QString::fromLatin1(VarPrefisso), prefisso);
    env.insert(QString::fromLatin1(VarQuanti), QString::number(quanti));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ConcorrenzaFiglio.*")});
    if (!p.waitForFinished(600000))
        return QStringLiteral("l'altra stazione non ha finito");
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return QString();
    return QString::fromLocal8Bit(p.readAll());
}

// Four stations loading the same year at once: none gives up a document, and the numbers run
// 1 to n without a gap or a number taken twice.
TEST(Concorrenza, QuattroStazioniNonRinuncianoMaiAUnDocumento)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    AmbienteProva amb;
    const QString percorso = amb.percorso;

    std::vector<std::unique_ptr<QProcess>> figli;
    for (int s = 1; s <= Stazioni; ++s) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(VarDatabase), percorso);
        env.insert(QString::fromLatin1(VarPrefisso), QStringLiteral("stazione%1_").arg(s));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ConcorrenzaFiglio.*")});
        figli.push_back(std::move(p));
    }
    for (auto& p : figli) {
        ASSERT_TRUE(p->waitForFinished(600000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }

    const long totale = Stazioni * FilePerProcesso;
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), totale);
    EXPECT_EQ(amb.valore(QStringLiteral("Select count(distinct XmlNumRif) as v from FatXmlTest")).toLong(), totale);
    EXPECT_EQ(amb.valore(QStringLiteral("Select max(XmlNumRif) as v from FatXmlTest")).toLong(), totale);
}

// Another station's load of one file into the company, run to its end while this process
// waits: it gets through only if this process holds no lock meanwhile.
struct AltraStazione {
    QString database;
    QString file;
    bool avviata = false;
    bool riuscita = false;
    QByteArray uscita;

    void carica()
    {
        avviata = true;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(VarDatabase), database);
        env.insert(QString::fromLatin1(VarFile), file);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ConcorrenzaFiglio.CaricaUnaFattura")});
        riuscita = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        uscita = p.readAll();
    }
};
// One while the first attachment of a load is written, one when it takes its name.
AltraStazione allaScrittura;
AltraStazione allaNomina;

void creaMentreCaricaLAltra(const QString& percorso)
{
    if (!allaScrittura.avviata && QFileInfo(percorso).fileName().startsWith(QLatin1String("allegati")))
        allaScrittura.carica();
}

int rinominaMentreCaricaLAltra(const char* da, const char* a)
{
    if (!allaNomina.avviata)
        allaNomina.carica();
    return ::renameat2(AT_FDCWD, da, AT_FDCWD, a, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// Writing a load's attachments, and naming them, keeps no other station waiting: another
// station's load of the same company, run while the attachments are written and again while
// they take their names, goes through.
TEST(Concorrenza, GliAllegatiNonFannoAttendereLAltraStazione)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    AmbienteProva amb;
    const QString conAllegati = amb.copia(QStringLiteral("righe_allegati.xml"), QStringLiteral("allegati.xml"));
    allaScrittura = AltraStazione{amb.percorso, amb.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("altra.xml")), false, false, {}};
    allaNomina = AltraStazione{amb.percorso, amb.copia(QStringLiteral("fornitore_persona.xml"), QStringLiteral("terza.xml")), false, false, {}};

    util::FileUscita::ImpostaOsservaCreazione(creaMentreCaricaLAltra);
    util::FileUscita::ImpostaRinominaEsclusiva(rinominaMentreCaricaLAltra);
    QString messaggio;
    QString partitaIva;
    std::int32_t numero = 0;
    const bool caricata = CaricaXml::CaricaFileXml(amb.contesto, conAllegati, messaggio, false, {}, {}, {}, {}, {}, {}, {},
                                                   {}, {}, {}, true, {}, {}, false, partitaIva, numero);
    util::FileUscita::ImpostaOsservaCreazione(nullptr);
    util::FileUscita::ImpostaRinominaEsclusiva(nullptr);

    ASSERT_TRUE(caricata) << messaggio.toStdString();
    for (const AltraStazione* s : {&allaScrittura, &allaNomina}) {
        SCOPED_TRACE(s->file.toStdString());
        ASSERT_TRUE(s->avviata);
        EXPECT_TRUE(s->riuscita) << s->uscita.toStdString();
    }
    EXPECT_EQ(amb.conta(QStringLiteral("FatXmlTest")), 3);
    EXPECT_TRUE(QFile::exists(amb.cartella.file(QStringLiteral("allegati_a_b"))));
}

// One station of two on the same company: its own connection and load context, and the
// company id of the program's shared connection while it numbers.
struct Stazione {
    explicit Stazione(const QString& percorso = {}) : amb(percorso) {}
    template <typename F>
    auto come(F&& f)
    {
        const QString prima = ConnessioneDitta::IdDb();
        ConnessioneDitta::IdDb() = amb.idDb;
        struct Ripristino {
            QString id;
            ~Ripristino() { ConnessioneDitta::IdDb() = id; }
        } ripristino{prima};
        return f();
    }
    AmbienteProva amb;
};

struct Numerazione {
    const char* nome;
    std::function<QString(Stazione&)> prendi;               // the number (or code) a new row would take
    std::function<void(Stazione&, const QString&)> scrivi;  // the row saved with it
};

const Numerazione Numerazioni[] = {
    {"chiave della fattura ricevuta",
     [](Stazione& s) {
         s.amb.contesto.DataFattura = vb::Date(2024, 3, 1);
         CaricaXml::NuovoNumRifXml(s.amb.contesto);
         return QString::number(s.amb.contesto.XmlNumRif);
     },
     [](Stazione& s, const QString& n) {
         s.amb.esegui(QStringLiteral("INSERT INTO FatXmlTest (XmlAnno, XmlNumRif, NomeFile) VALUES (2024, %1, 'f%1.xml')").arg(n));
     }},
    {"registrazione di prima nota",
     [](Stazione& s) {
         return s.come([] {
             return QString::number(ComLock::ProssimoNumero(2024, QStringLiteral("MovPnTesFatt"), QStringLiteral("NumReg"), 0));
         });
     },
     [](Stazione& s, const QString& n) {
         s.amb.esegui(QStringLiteral("INSERT INTO MovPnTesFatt (Anno, NumReg) VALUES (2024, %1)").arg(n));
     }},
    {"scadenza",
     [](Stazione& s) {
         return s.come([] {
             return QString::number(ComLock::ProssimoNumero(2024, QStringLiteral("Scadenze"), QStringLiteral("NumProg"), 0));
         });
     },
     [](Stazione& s, const QString& n) {
         s.amb.esegui(QStringLiteral("INSERT INTO Scadenze (Anno, NumProg) VALUES (2024, %1)").arg(n));
     }},
    {"codice del nuovo fornitore",
     [](Stazione& s) {
         return FornitoreXml::NuovoCodiceFornitore(s.amb.contesto, QStringLiteral("40"), QStringLiteral("01"));
     },
     [](Stazione& s, const QString& codice) {
         s.amb.esegui(QStringLiteral("INSERT INTO PianoConti (Gruppo, Mastro, Conto) VALUES ('40', '01', '%1')").arg(codice));
     }},
};

// While one station holds a number it has not committed, another asking for the next one of the
// same sequence waits for it, and never reads the same maximum: when the wait ends it gets the
// lock error, and after the commit the number that follows.
TEST(Concorrenza, UnNumeroNonConfermatoFaAttendereLAltraStazione)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    for (const Numerazione& n : Numerazioni) {
        SCOPED_TRACE(n.nome);
        db::ConnessioneDb::ImpostaAttesaBlocco(200);
        Stazione prima;
        Stazione seconda(prima.amb.percorso);
        db::ConnessioneDb::ImpostaAttesaBlocco(5000);

        db::Transazione::Avvia();
        const QString preso = n.prendi(prima);
        n.scrivi(prima, preso);
        EXPECT_EQ(testkit::numeroErrore([&] { ADD_FAILURE() << "stesso numero letto: " << n.prendi(seconda).toStdString(); }),
                  3260);
        db::Transazione::Consolida();

        db::Transazione::Avvia();
        const QString seguente = n.prendi(seconda);
        db::Transazione::Consolida();
        EXPECT_EQ(seguente.toInt(), preso.toInt() + 1) << seguente.toStdString();
    }
}

// fattura_semplice.xml with `righe` lines of a long description, the last of them carrying an
// element the lines have no column for: the load writes every line, then refuses the document.
QByteArray fatturaRifiutataInFondo(int righe)
{
    QFile f(provaimport::fixtureImport(QStringLiteral("fattura_semplice.xml")));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "fixture non letta";
        return {};
    }
    QByteArray x = f.readAll();
    const qsizetype inizio = x.indexOf("<DettaglioLinee>");
    const qsizetype fine = x.indexOf("</DettaglioLinee>") + qsizetype(strlen("</DettaglioLinee>"));
    const QByteArray descrizione(1000, 'd');
    QByteArray linee;
    for (int i = 1; i <= righe; ++i)
        linee += "<DettaglioLinee><NumeroLinea>" + QByteArray::number(i) + "</NumeroLinea><Descrizione>" + descrizione
                 + "</Descrizione><PrezzoUnitario>100.00</PrezzoUnitario><PrezzoTotale>100.00</PrezzoTotale>"
                   "<AliquotaIVA>22.00</AliquotaIVA>"
                 + (i == righe ? "<Iva>22</Iva>" : "") + "</DettaglioLinee>";
    x.replace(inizio, fine - inizio, linee);
    return x;
}

// What a reader finds in a company file: its integrity check, and every row of the five tables
// with each value's type, sorted.
struct Contenuto {
    QString integrita;
    QStringList righe;
};

Contenuto contenuto(const QString& file)
{
    Contenuto c;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        c.integrita = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_close(h);
        return c;
    }
    // The program's collation of codes, without which the file's indexes cannot be checked.
    db::interno::RegistraCollazione(h, db::Collazione);
    // The rows of `sql`, each as `prefisso` then |type:value for each column (the value alone
    // without a prefix); an error as a row.
    auto leggi = [&](const QString& prefisso, const QByteArray& sql) {
        QStringList righe;
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            if ((rc = sqlite3_step(st)) != SQLITE_ROW)
                break;
            QStringList valori;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const QString testo = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                valori << (prefisso.isEmpty() ? testo : QString::number(sqlite3_column_type(st, i)) + u':' + testo);
            }
            righe << (prefisso.isEmpty() ? valori.join(u'|') : prefisso + u'|' + valori.join(u'|'));
        }
        if (rc != SQLITE_DONE)
            righe << prefisso + QStringLiteral(" errore: ") + QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(st);
        return righe;
    };
    c.integrita = leggi(QString(), "PRAGMA integrity_check").join(u'\n');
    // Each load marks its document with a value of its own: compared as there or not.
    sqlite3_exec(h, "UPDATE FatXmlTest SET IdCaricamento = 'caricamento' WHERE IdCaricamento IS NOT NULL", nullptr, nullptr,
                 nullptr);
    for (const char* t : {"FatXmlTest", "FatXmlDett", "FatXmlIva", "FatXmlPag", "FatXmlDatiGen"})
        c.righe << leggi(QString::fromLatin1(t), QByteArrayLiteral("SELECT * FROM ") + t);
    sqlite3_close(h);
    c.righe.sort();
    return c;
}

// One station's load outgrows the page cache, so pages reach the log before its last line is
// refused and it rolls back; another process then commits into the same log; then this station
// loads again and closes, or only closes. The file stays sound and holds, row by row, what the
// same loads leave with nothing refused before them.
TEST(Concorrenza, UnCaricamentoAnnullatoNonScriveSuiDocumentiDiUnAltroProcesso)
{
    if (!qEnvironmentVariable(VarDatabase).isEmpty())
        GTEST_SKIP();
    if (testkit::SuPostgres())
        GTEST_SKIP() << "il log condiviso tra i processi e' quello del file";
    constexpr int DellAltraStazione = 60;
    const QByteArray rifiutata = fatturaRifiutataInFondo(2500);
    testkit::CartellaTemp cartella;
    // A company as a station finds it in the morning: opened before, its log written back into
    // the file at the close, so that nothing of it is read from the log at the rollback.
    auto nuovaDitta = [&](const QString& nome) {
        QString errore;
        const QString file = cartella.file(nome);
        EXPECT_TRUE(schema::CreaDatabaseDitta(file, schema::Contenuto::SoloSchema, &errore)) << errore.toStdString();
        db::ConnessioneDb c;
        c.ChiudiDatabase(c.ApriDatabase(file));
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
        return file;
    };

    for (const bool caricaAncora : {true, false}) {
        SCOPED_TRACE(caricaAncora ? "un altro caricamento, poi la chiusura" : "la sola chiusura");
        const QString ditta = nuovaDitta(QStringLiteral("ditta%1.db").arg(caricaAncora));
        {
            AmbienteProva a(ditta);
            const QString log = ditta + QStringLiteral("-wal");
            const provaimport::Esito e = a.carica(a.scrivi(QStringLiteral("grande.xml"), rifiutata));
            EXPECT_FALSE(e.risultato) << e.messaggio.toStdString();
            EXPECT_TRUE(e.messaggio.contains(QStringLiteral("Errore(3265): Elemento Iva non previsto")))
                << e.messaggio.toStdString();
            // Nothing but the refused load has written the log since the open. Read by its size
            // alone: this station touches nothing of the file until the other has committed.
            ASSERT_GT(QFileInfo(log).size(), 0) << "nessuna pagina del caricamento annullato nel log";

            const QString altra = altraStazione(ditta, QStringLiteral("b"), DellAltraStazione);
            ASSERT_TRUE(altra.isEmpty()) << altra.toStdString();
            if (caricaAncora) {
                const provaimport::Esito ancora =
                    a.carica(a.copia(QStringLiteral("fattura_semplice.xml"), QStringLiteral("a.xml")));
                EXPECT_TRUE(ancora.risultato) << ancora.messaggio.toStdString();
            }
        }

        const QString riferimento = nuovaDitta(QStringLiteral("riferimento%1.db").arg(caricaAncora));
        {
            AmbienteProva r(riferimento);
            QStringList nomi;
            for (int i = 1; i <= DellAltraStazione; ++i)
                nomi << QStringLiteral("b%1.xml").arg(i);
            if (caricaAncora)
                nomi << QStringLiteral("a.xml");
            for (const QString& nome : nomi) {
                const provaimport::Esito e = r.carica(r.copia(QStringLiteral("fattura_semplice.xml"), nome));
                ASSERT_TRUE(e.risultato && e.messaggio.isEmpty())
                    << nome.toStdString() << ": " << e.messaggio.toStdString();
            }
        }
        const Contenuto atteso = contenuto(riferimento);
        ASSERT_EQ(atteso.righe.filter(QStringLiteral("FatXmlTest|")).size(),
                  DellAltraStazione + (caricaAncora ? 1 : 0));
        const Contenuto trovato = contenuto(ditta);
        EXPECT_EQ(trovato.integrita.toStdString(), "ok");
        EXPECT_EQ(trovato.righe.join(u'\n').toStdString(), atteso.righe.join(u'\n').toStdString());
    }
}

} // namespace
