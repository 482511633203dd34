#include "AziendaDemo.h"

#include "ArchivioMenu.h"
#include "VociMenu.h"
#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/ConnessioneQt.h"
#include "platform/db/public/Transazione.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/util/FileUscita.h"
#include "platform/vb/ErroreVb.h"
#include "schema/CreaDatabase.h"

#include <QDir>
#include <QDate>
#include <QFile>
#include <QStandardPaths>
#include <functional>
#include <utility>

namespace AziendaDemo {

namespace {

bool fallisci(QString* errore, const QString& testo)
{
    if (errore)
        *errore = testo;
    return false;
}

// A file of the demo's folders, through the safe writer: whole or not at all, never through a
// link standing at its name.
bool scriviFile(const QString& percorso, const QByteArray& dati, util::FileUscita::Politica politica)
{
    util::FileUscita file(percorso, politica);
    return file.Apri() && file.Dispositivo().write(dati) == dati.size() && file.Concludi();
}

// The company database and the common database with the demo rows, those that are missing.
bool creaDatabasi(const QString& cartella, QString* errore)
{
    const QString ditta = FileAzienda(cartella);
    const QString comune = FileComune(cartella);
    const bool c1 = QFile::exists(ditta);
    const bool c2 = QFile::exists(comune);
    if (!c1 && !c2)
        return schema::CreaDatabasi(ditta, comune, schema::Contenuto::ConDemo, errore);
    if (!c1)
        return schema::CreaDatabaseDitta(ditta, schema::Contenuto::ConDemo, errore);
    if (!c2)
        return schema::CreaDatabaseComune(comune, schema::Contenuto::ConDemo, errore, ditta);
    return true;
}

bool scriviIni(const QString& cartella, QString* errore)
{
    const QString ini = FileIni(cartella);
    const QDir d(cartella);
    if (QFile::exists(ini)) {
        // A demo made before its prints' PDFs went into the pdf folder with the others.
        const QString vecchia = d.filePath(QStringLiteral("fatture-passive"));
        if (ini::PrivateProfile::GetString(QStringLiteral("Base"), QStringLiteral("DirFatPas"), QString(), ini) == vecchia)
            ini::PrivateProfile::WriteString(ini, QStringLiteral("Base"), QStringLiteral("DirFatPas"), d.filePath(QStringLiteral("pdf")));
        return true;
    }
    const std::pair<QString, QString> base[] = {
        {QStringLiteral("DriveDb"), cartella},
        {QStringLiteral("DirFe"), d.filePath(QStringLiteral("fe"))},
        {QStringLiteral("DirFeScar"), d.filePath(QStringLiteral("fe-scaricate"))},
        {QStringLiteral("DirCarica"), d.filePath(QStringLiteral("da-caricare"))},
        // Every PDF of the demo's prints in one folder, the one `make demo` names.
        {QStringLiteral("DirFatPas"), d.filePath(QStringLiteral("pdf"))},
        {QStringLiteral("DirPdf"), d.filePath(QStringLiteral("pdf"))},
        {QStringLiteral("DirImmagini"), d.filePath(QStringLiteral("immagini"))},
        {QStringLiteral("DirImgEmail"), d.filePath(QStringLiteral("immagini"))},
        {QStringLiteral("DirImgArt"), d.filePath(QStringLiteral("immagini"))},
    };
    bool ok = true;
    for (const auto& [chiave, valore] : base) {
        if (chiave != QLatin1String("DriveDb"))
            ok = ok && d.mkpath(valore);
        ok = ok && ini::PrivateProfile::WriteString(ini, QStringLiteral("Base"), chiave, valore);
    }
    ok = ok && ini::PrivateProfile::WriteString(ini, QStringLiteral("Parametri Generali"), QStringLiteral("OrdIniDBase"), ini);
    // The demo's prints start on the screen preview.
    ok = ok && ini::PrivateProfile::WriteString(ini, QStringLiteral("Opzioni Stampa"), QStringLiteral("StaVid"), QStringLiteral("1"));
    ok = ok && ini::PrivateProfile::WriteString(ini, QStringLiteral("Menu"), QStringLiteral("NomeDB"), FileComune(cartella));
    ok = ok && ini::PrivateProfile::WriteString(ini, QStringLiteral("Menu"), QStringLiteral("DriveDB"), QString());
    ok = ok && ini::PrivateProfile::WriteString(ini, QStringLiteral("Menu"), QStringLiteral("Connect"), QString());
    if (!ok)
        return fallisci(errore, QStringLiteral("Impossibile scrivere %1").arg(ini));
    return true;
}

// The demo's own received invoice, ready to be loaded, in the downloaded e-invoices folder.
bool copiaFatturaDemo(const QString& cartella, QString* errore)
{
    const QString nome = QStringLiteral("IT01234567890_FPR90.xml");
    const QDir d(QDir(cartella).filePath(QStringLiteral("fe-scaricate")));
    if (!d.exists() || QFile::exists(d.filePath(nome)))
        return true;
    QFile modello(QStringLiteral(":/schema/demo/") + nome);
    if (!modello.open(QIODevice::ReadOnly) || !scriviFile(d.filePath(nome), modello.readAll(), util::FileUscita::Politica::Numera))
        return fallisci(errore, QStringLiteral("Impossibile scrivere %1").arg(d.filePath(nome)));
    return true;
}

// Issued invoices of the last weeks queued for the Hub ("A"): three under the user's code (the
// terminal the issued list proposes), one under another code, one never printed; their
// FatturaPA files in the e-invoice folder. Written into the company database `idDb` inside the
// caller's transaction; raises vb::ErroreVb.
void aggiungiFattureEmesse(db::ConnessioneDb& connessione, const QString& idDb, const QString& cartella,
                           const QString& utente)
{
    const QString sorgente = QStringLiteral("AziendaDemo");
    QFile modello(QStringLiteral(":/schema/demo/fattura-emessa.xml"));
    if (!modello.open(QIODevice::ReadOnly))
        throw vb::ErroreVb(53, QStringLiteral("Modello della fattura dimostrativa mancante"), sorgente);
    const QString testo = QString::fromUtf8(modello.readAll());
    const QDir fe(QDir(cartella).filePath(QStringLiteral("fe")));
    if (!QDir().mkpath(fe.path()))
        throw vb::ErroreVb(75, QStringLiteral("Impossibile creare la cartella %1").arg(fe.path()), sorgente);
    struct Fattura {
        int giorniFa;
        const char* documento;
        const char* stato;
        bool altroTerminale;
        double imponibile;
    };
    const Fattura fatture[] = {
        {3, "FT", "S", false, 1200.00}, {6, "FT", "S", false, 450.50}, {9, "NC", "S", false, 80.00},
        {12, "FT", "S", true, 300.00},  {15, "FT", "", false, 99.90},
    };
    db::AccessoDati accesso;
    const QString testata = accesso.ApriRecordset(connessione, idDb, QString(), QStringLiteral("Select * From FatTest Where 1 = 0"));
    db::ChiusuraRecordset chiudiTestata{accesso, testata};
    const QString datiFe = accesso.ApriRecordset(connessione, idDb, QString(), QStringLiteral("Select * From FatTestFE Where 1 = 0"));
    db::ChiusuraRecordset chiudiDatiFe{accesso, datiFe};
    const QDate oggi = QDate::currentDate();
    int numRif = 0;
    for (const Fattura& f : fatture) {
        ++numRif;
        const QDate data = oggi.addDays(-f.giorniFa);
        const int numero = 100 + numRif;
        const double imposta = qRound(f.imponibile * 22.0) / 100.0;
        QString xml = testo;
        xml.replace(QStringLiteral("@PROGRESSIVO@"), QStringLiteral("DEM%1").arg(numRif, 2, 10, QLatin1Char('0')))
            .replace(QStringLiteral("@TIPO@"), QLatin1String(f.documento) == QLatin1String("NC") ? QStringLiteral("TD04")
                                                                                                 : QStringLiteral("TD01"))
            .replace(QStringLiteral("@DATA@"), data.toString(Qt::ISODate))
            .replace(QStringLiteral("@NUMERO@"), QString::number(numero))
            .replace(QStringLiteral("@IMPONIBILE@"), QString::number(f.imponibile, 'f', 2))
            .replace(QStringLiteral("@IMPOSTA@"), QString::number(imposta, 'f', 2))
            .replace(QStringLiteral("@TOTALE@"), QString::number(f.imponibile + imposta, 'f', 2));
        const QString percorso = fe.filePath(QStringLiteral("IT09876543210_DEM%1.xml").arg(numRif, 2, 10, QLatin1Char('0')));
        if (!scriviFile(percorso, xml.toUtf8(), util::FileUscita::Politica::SostituisciFile))
            throw vb::ErroreVb(75, QStringLiteral("Impossibile scrivere %1").arg(percorso), sorgente);
        const vb::Date giorno(data);
        accesso.NuovoRecord(testata);
        accesso.ScriviCampo(testata, QStringLiteral("Anno"), std::int16_t(data.year()));
        accesso.ScriviCampo(testata, QStringLiteral("NumRif"), numRif);
        accesso.ScriviCampo(testata, QStringLiteral("FattDocumento"), QString::fromLatin1(f.documento));
        accesso.ScriviCampo(testata, QStringLiteral("Stato"), QString::fromLatin1(f.stato));
        accesso.ScriviCampo(testata, QStringLiteral("DataDoc"), giorno);
        accesso.ScriviCampo(testata, QStringLiteral("NumDoc"), numero);
        accesso.ScriviCampo(testata, QStringLiteral("PreDoc"), QString());
        accesso.ScriviCampo(testata, QStringLiteral("ContoCli"), QStringLiteral("30010001"));
        accesso.AggiornaRecord(testata);
        accesso.NuovoRecord(datiFe);
        accesso.ScriviCampo(datiFe, QStringLiteral("Anno"), std::int16_t(data.year()));
        accesso.ScriviCampo(datiFe, QStringLiteral("NumRif"), numRif);
        accesso.ScriviCampo(datiFe, QStringLiteral("FEHubInvio"), QStringLiteral("A"));
        accesso.ScriviCampo(datiFe, QStringLiteral("FEHubTermInvio"), f.altroTerminale ? QStringLiteral("ALTRO") : utente);
        accesso.ScriviCampo(datiFe, QStringLiteral("FEFileXML"), percorso);
        accesso.AggiornaRecord(datiFe);
    }
}

// How an opening that fails is told: after what was being done, or in its own words (which name
// the file and what was found there).
enum class AperturaFallita { DopoCosa, NelleSueParole };

// Runs `passo` on the company database (a file or a server database) in one transaction;
// false with `cosa` and the reason when it fails, nothing of it kept.
bool inTransazioneDitta(const QString& ditta, const QString& cosa, QString* errore,
                        const std::function<void(db::ConnessioneDb&, const QString&)>& passo,
                        AperturaFallita apertura = AperturaFallita::DopoCosa)
{
    db::ConnessioneDb connessione;
    QString idDb;
    try {
        idDb = connessione.ApriDatabase(ditta);
    } catch (const vb::ErroreVb& e) {
        return fallisci(errore, apertura == AperturaFallita::NelleSueParole ? e.descrizione() : cosa + e.descrizione());
    }
    try {
        db::GuardiaTransazione transazione;
        transazione.Avvia();
        passo(connessione, idDb);
        transazione.Consolida();
    } catch (const vb::ErroreVb& e) {
        // Rolled back by the guard as the error left its scope.
        connessione.ChiudiDatabase(idDb);
        return fallisci(errore, cosa + e.descrizione());
    }
    connessione.ChiudiDatabase(idDb);
    return true;
}

// A company database named in place of the folder's file (a server's, or another station's
// company file): an empty database gets the demo company, its years and its issued invoices in one
// transaction; one that has tables is kept as it is. It is opened as the program opens it, and an
// opening that fails (a server that cannot be reached, a login refused, a file with a second name, a
// disk where its locks do not hold) is told in the opening's words, which name the database: nothing
// was being created yet.
bool preparaDittaIndicata(const QString& ditta, const QString& cartella, const QString& utente, QString* errore)
{
    QString motivo;
    const QStringList script = schema::ScriptDitta(schema::Contenuto::ConDemo, &motivo);
    if (script.isEmpty())
        return fallisci(errore, motivo);
    const bool server = db::NomeDiServer(ditta);
    const QString cosa = server ? QStringLiteral("Impossibile creare la ditta dimostrativa sul server: ")
                                : QStringLiteral("Impossibile creare la ditta dimostrativa in '%1': ").arg(ditta);
    return inTransazioneDitta(ditta, cosa, errore,
                              [&](db::ConnessioneDb& connessione, const QString& idDb) {
                                  if (!db::Database(idDb).TableDefs().isEmpty())
                                      return;
                                  for (const QString& testo : script)
                                      for (const QString& istruzione : schema::IstruzioniSql(testo))
                                          connessione.EseguiSql(idDb, istruzione, db::ConnessioneDb::PassThrough);
                                  aggiungiFattureEmesse(connessione, idDb, cartella, utente);
                              },
                              AperturaFallita::NelleSueParole);
}

// What the menu itself says of the session, beside the company's parameters of the demo
// rows, and the program's entries in the menu.
void scriviParametri(ArchivioMenu& archivio, const QString& cartella)
{
    const std::pair<const char*, const char*> testi[] = {
        {"DescAzie", "Azienda dimostrativa"},
        {"idazienda", "1"},
        {"Versione", "1.0"},
        {"DataVersione", "01/01/2026"},
        {"VersMenu", "1.0"},
        {"OSPlatform", "Linux"},
        {"ConnectDBAzie", ""},
        {"Gruppo", ""},
    };
    QList<QPair<QString, vb::Variant>> valori{
        {QStringLiteral("NomeDBAzie"), FileAzienda(cartella)},
        // The PDF printer with automatic names into the demo's pdf folder.
        {QStringLiteral("UsaPdfCreator"), QStringLiteral("S")},
        {QStringLiteral("PdfNomeFile"), QDir(cartella).filePath(QStringLiteral("pdf/§CodSta§_§DataRov§_§Ora§"))}};
    for (const auto& [chiave, valore] : testi)
        valori.append({QString::fromUtf8(chiave), QString::fromUtf8(valore)});
    archivio.AggiungiPredefinitiMancanti(valori);
    for (const VoceMenu& v : VociMenu::Tutte())
        archivio.ImpostaVoceMenu(VociMenu::ChiaveProgramma(), v.chiaveSec, v.caption, v.descrizione);
}

} // namespace

QString CartellaPredefinita()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("plimor/demo"));
}

QString FileComune(const QString& cartella)
{
    return QDir(cartella).filePath(QStringLiteral("comune.db"));
}

QString FileIni(const QString& cartella)
{
    return QDir(cartella).filePath(QStringLiteral("zubarno.ini"));
}

QString FileAzienda(const QString& cartella)
{
    return QDir(cartella).filePath(QStringLiteral("azienda.db"));
}

bool Prepara(const QString& cartella, ArchivioMenu& archivio, const QString& terminale, const QString& utente,
             QString* errore, const QString& dittaServer)
{
    // Nothing of the company is written where the common database is refused (a network disk, a
    // view of another folder), not even its folder: a missing one is judged by the folder it would
    // be made in.
    try {
        db::VerificaDiscoLocaleComune(FileComune(cartella));
    } catch (const vb::ErroreVb& e) {
        return fallisci(errore, e.descrizione());
    }
    if (!QDir().mkpath(cartella))
        return fallisci(errore, QStringLiteral("Impossibile creare la cartella %1").arg(cartella));
    QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!dittaServer.isEmpty()) {
        if (!QFile::exists(FileComune(cartella))
            && !schema::CreaDatabaseComune(FileComune(cartella), schema::Contenuto::ConDemo, errore))
            return false;
        if (!scriviIni(cartella, errore) || !copiaFatturaDemo(cartella, errore)
            || !preparaDittaIndicata(dittaServer, cartella, utente, errore))
            return false;
    } else {
        const bool nuovaAzienda = !QFile::exists(FileAzienda(cartella));
        if (!creaDatabasi(cartella, errore) || !scriviIni(cartella, errore) || !copiaFatturaDemo(cartella, errore))
            return false;
        if (nuovaAzienda
            && !inTransazioneDitta(FileAzienda(cartella), QStringLiteral("Impossibile scrivere le fatture emesse dimostrative: "),
                                   errore, [&](db::ConnessioneDb& connessione, const QString& idDb) {
                                       aggiungiFattureEmesse(connessione, idDb, cartella, utente);
                                   }))
            return false;
    }
    if (!archivio.Apri(FileComune(cartella), terminale, errore))
        return false;
    try {
        scriviParametri(archivio, cartella);
    } catch (const vb::ErroreVb& e) {
        return fallisci(errore, e.descrizione());
    }
    return true;
}

} // namespace AziendaDemo
