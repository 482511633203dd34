#include "AziendaDemo.h"

#include "ArchivioMenu.h"
#include "VociMenu.h"
#include "platform/ini/PrivateProfile.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <utility>

namespace AziendaDemo {

namespace {

bool fallisci(QString* errore, const QString& testo)
{
    if (errore)
        *errore = testo;
    return false;
}

bool creaAzienda(const QString& file, QString* errore)
{
    if (QFile::exists(file))
        return true;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return fallisci(errore, QStringLiteral("Impossibile creare %1: %2").arg(file, f.errorString()));
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool scriviIni(const QString& cartella, QString* errore)
{
    const QString ini = FileIni(cartella);
    if (QFile::exists(ini))
        return true;
    const QDir d(cartella);
    const std::pair<QString, QString> base[] = {
        {QStringLiteral("DriveDb"), cartella},
        {QStringLiteral("DirFe"), d.filePath(QStringLiteral("fe"))},
        {QStringLiteral("DirFeScar"), d.filePath(QStringLiteral("fe-scaricate"))},
        {QStringLiteral("DirCarica"), d.filePath(QStringLiteral("da-caricare"))},
        {QStringLiteral("DirFatPas"), d.filePath(QStringLiteral("fatture-passive"))},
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
    ok = ok && ini::PrivateProfile::WriteString(ini, QStringLiteral("Menu"), QStringLiteral("NomeDB"), FileComune(cartella));
    ok = ok && ini::PrivateProfile::WriteString(ini, QStringLiteral("Menu"), QStringLiteral("DriveDB"), QString());
    ok = ok && ini::PrivateProfile::WriteString(ini, QStringLiteral("Menu"), QStringLiteral("Connect"), QString());
    if (!ok)
        return fallisci(errore, QStringLiteral("Impossibile scrivere %1").arg(ini));
    return true;
}

// The menu's set-up for the demo company: session keys, company parameters "Table.Field"
// and the personal options that steer the demo.
void scriviParametri(ArchivioMenu& archivio, const QString& cartella)
{
    const std::pair<const char*, const char*> testi[] = {
        {"DescAzie", "Azienda dimostrativa"},
        {"codiceazie", "DEMO"},
        {"idazienda", "1"},
        {"Versione", "1.0"},
        {"DataVersione", "01/01/2026"},
        {"VersMenu", "1.0"},
        {"OSPlatform", "Linux"},
        {"ConnectDBAzie", ""},
        {"PwdDbAzie", ""},
        {"AccMenuPwd", ""},
        {"SqlLogin", ""},
        {"SqlPwd", ""},
        {"ChiediPwdSql", ""},
        {"FEHubLogin", ""},
        {"FEHubPwd", ""},
        {"ColBackGotFocus", ""},
        {"ColBacklostFocus", ""},
        {"Gruppo", ""},
        {"Ditta.PartIva", "09876543210"},
        {"Ditta.Moneta", "Euro"},
        {"Ditta.CodLira", "L."},
        {"Ditta.CodEuro", "Euro"},
        {"Ditta.OperCambio", "/"},
        {"Ditta.CambioLiraEuro", "1936,27"},
        {"Ditta.NumNcSepar", "N"},
        {"Ditta.PercRitAccFor", "20"},
        {"Ditta.RegIvaVen", "R"},
        {"Mag.NumDecQta", "2"},
        {"Fat.FEHubAzie", "001"},
        {"Fat.ContFatt", ""},
        {"Fat.FattCreaScad", ""},
        {"CoGe.AnnoCorr", "2017"},
        {"CoGe.DataInizCont", "01/01/2017"},
        {"CoGe.DataFineCont", "31/12/2017"},
        {"CoGe.ApertoPrec", "N"},
        {"CoGe.IvaCassaAttiva", "N"},
        {"CoGe.IvaPerCassaDa", ""},
        {"CoGe.IvaPerCassaA", ""},
        {"Coge.Azzera", "S"},
        {"Coge.AnnoAzzera", ""},
        {"CauCon.GruppoFornitori", "40"},
        {"CauCon.MastroFornitori", "01"},
        {"CauCon.GruppoAcq", "60"},
        {"CauCon.MastroAcq", "01"},
        {"CauCon.ContoAcq", "0001"},
        {"CauCon.GruppoIvaAcq", "02"},
        {"CauCon.MastroIvaAcq", "01"},
        {"CauCon.ContoIvaAcq", "0001"},
        {"CauCon.GruppoIvaCassaF", "02"},
        {"CauCon.MastroIvaCassaF", "01"},
        {"CauCon.ContoIvaCassaF", "0002"},
        {"CauCon.GruppoRitAcc", "02"},
        {"CauCon.MastroRitAcc", "03"},
        {"CauCon.ContoRitAcc", "0001"},
        {"CauCon.GruppoOmaggi", "60"},
        {"CauCon.MastroOmaggi", "03"},
        {"CauCon.ContoOmaggi", "0001"},
        {"CauCon.CausOmaggi", "OM"},
        {"CauCon.GruppoIvaVen", "02"},
        {"CauCon.MastroIvaVen", "02"},
        {"CauCon.ContoIvaVen", "0001"},
        {"CauCon.SaldaCauPagamenti", "PA"},
        {"CauCon.GruppoCassaCont", "01"},
        {"CauCon.MastroCassaCont", "01"},
        {"CauCon.ContoCassaCont", "0001"},
    };
    QList<QPair<QString, vb::Variant>> valori{{QStringLiteral("NomeDBAzie"), FileAzienda(cartella)}};
    for (const auto& [chiave, valore] : testi)
        valori.append({QString::fromUtf8(chiave), QString::fromUtf8(valore)});
    archivio.ImpostaPredefiniti(valori);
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

bool Prepara(const QString& cartella, ArchivioMenu& archivio, const QString& terminale, QString* errore)
{
    if (!QDir().mkpath(cartella))
        return fallisci(errore, QStringLiteral("Impossibile creare la cartella %1").arg(cartella));
    QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!creaAzienda(FileAzienda(cartella), errore) || !scriviIni(cartella, errore))
        return false;
    if (!archivio.Apri(FileComune(cartella), terminale, errore))
        return false;
    if (!archivio.SenzaPredefiniti())
        return true;
    try {
        scriviParametri(archivio, cartella);
    } catch (const vb::ErroreVb& e) {
        return fallisci(errore, e.descrizione());
    }
    return true;
}

} // namespace AziendaDemo
