#include "hub/ScaricoSicuro.h"

#include "hub/UtilMath.h"
#include "import/AllegatiXml.h"
#include "platform/util/FileUscita.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace ScaricoSicuro {

namespace {

const QString Sorgente = QStringLiteral("ScaricoSicuro");

bool dentro(const QString& cartella, const QString& percorso)
{
    const QString base = QDir::cleanPath(QFileInfo(cartella).absoluteFilePath()) + QLatin1Char('/');
    const QString pieno = QDir::cleanPath(QFileInfo(percorso).absoluteFilePath());
    return pieno.startsWith(base) && pieno.indexOf(QLatin1Char('/'), base.size()) < 0;
}

// Room left under the 255 bytes of a Linux file name for a number or the ".sha256-errato" mark.
constexpr int LunghezzaMassimaNome = 200;

// The name cut before its extension to LunghezzaMassimaNome bytes of the file system's encoding.
QString limitaLunghezza(const QString& nome)
{
    if (QFile::encodeName(nome).size() <= LunghezzaMassimaNome)
        return nome;
    const int estensione = util::FileUscita::InizioEstensione(nome);
    QString radice = nome.left(estensione);
    const QString coda = nome.mid(estensione);
    while (!radice.isEmpty() && QFile::encodeName(radice + coda).size() > LunghezzaMassimaNome) {
        radice.chop(1);
        if (!radice.isEmpty() && radice.back().isHighSurrogate())
            radice.chop(1);
    }
    return radice.isEmpty() ? QString() : radice + coda;
}

// The name errors of the file system: the Hub's name cannot be a file name here.
bool nomeRifiutato(int motivo)
{
    return motivo == ENAMETOOLONG || motivo == EINVAL || motivo == EILSEQ || motivo == EISDIR;
}

// Through the program's one safe write: a temporary file in the folder, synced, then named.
// False when the file system refuses the name; raises when the file cannot be written.
bool scrivi(util::FileUscita& file, const QByteArray& dati)
{
    const QString nome = QFileInfo(file.Percorso()).fileName();
    if (!file.Apri() || file.Dispositivo().write(dati) != dati.size()) {
        file.Annulla();
        throw vb::ErroreVb(75, QStringLiteral("Scrittura non riuscita: ") + nome, Sorgente);
    }
    if (file.Concludi())
        return true;
    if (nomeRifiutato(file.Motivo()))
        return false;
    throw vb::ErroreVb(75, QStringLiteral("Scrittura non riuscita: ") + nome, Sorgente);
}

} // namespace

QString NomeSemplice(const QString& nomeHub)
{
    QString nome = nomeHub.mid(std::max(nomeHub.lastIndexOf(QLatin1Char('/')), nomeHub.lastIndexOf(QLatin1Char('\\'))) + 1);
    nome.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F || AllegatiXml::ControlloDirezione(c); });
    if (nome.trimmed().isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        return QString();
    return limitaLunghezza(nome);
}

QString NomeNumerato(const QString& nome, int contatore)
{
    return util::FileUscita::NomeNumerato(nome, contatore);
}

Risultato ScriviDocumento(const QString& cartella, const QString& nomeHub, const QByteArray& dati, const QString& sha256Hub,
                          Politica politica, const std::function<bool(const QString&)>& diverso)
{
    Risultato r;
    const QString nome = NomeSemplice(nomeHub);
    if (nome.isEmpty() || !dentro(cartella, QDir(cartella).filePath(nome))) {
        r.esito = Esito::NomeNonValido;
        return r;
    }
    const QDir dir(cartella);
    if (UtilMath::CalcolaSha256(dati, true).compare(sha256Hub.trimmed(), Qt::CaseInsensitive) != 0) {
        // Never under an importable name.
        util::FileUscita file(dir.filePath(nome + QStringLiteral(".sha256-errato")), util::FileUscita::Politica::Sostituisci);
        if (!scrivi(file, dati))
            return {Esito::NomeNonValido, QString()};
        return {Esito::DigestErrato, file.Percorso()};
    }
    // Numbered past anything that is not a regular file of the same document.
    util::FileUscita file(dir.filePath(nome),
                          politica == Politica::Numera ? util::FileUscita::Politica::Numera : util::FileUscita::Politica::Sostituisci,
                          politica == Politica::Numera && diverso ? [&](const QString& percorso) { return !diverso(percorso); }
                                                                  : util::FileUscita::Sostituibile());
    if (!scrivi(file, dati)) {
        r.esito = Esito::NomeNonValido;
        return r;
    }
    r.percorso = file.Percorso();
    return r;
}

} // namespace ScaricoSicuro
