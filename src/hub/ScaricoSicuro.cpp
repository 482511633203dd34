#include "hub/ScaricoSicuro.h"

#include "hub/UtilMath.h"
#include "import/AllegatiXml.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>

namespace ScaricoSicuro {

namespace {

const QString Sorgente = QStringLiteral("ScaricoSicuro");

// Where the name's extension starts: ".xml.p7m" counts as one.
int inizioEstensione(const QString& nome)
{
    if (nome.endsWith(QLatin1String(".xml.p7m"), Qt::CaseInsensitive) && nome.size() > 8)
        return nome.size() - 8;
    const int punto = nome.lastIndexOf(QLatin1Char('.'));
    return punto > 0 ? punto : nome.size();
}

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
    const int estensione = inizioEstensione(nome);
    QString radice = nome.left(estensione);
    const QString coda = nome.mid(estensione);
    while (!radice.isEmpty() && QFile::encodeName(radice + coda).size() > LunghezzaMassimaNome) {
        radice.chop(1);
        if (!radice.isEmpty() && radice.back().isHighSurrogate())
            radice.chop(1);
    }
    return radice.isEmpty() ? QString() : radice + coda;
}

// A temporary file in the folder, then renamed over the target. False when the file system
// refuses the name; raises when the file cannot be written.
bool scrivi(const QString& cartella, const QString& percorso, const QByteArray& dati)
{
    QTemporaryFile temporaneo(QDir(cartella).filePath(QStringLiteral(".scarico-XXXXXX")));
    temporaneo.setAutoRemove(true);
    if (!temporaneo.open() || temporaneo.write(dati) != dati.size() || !temporaneo.flush())
        throw vb::ErroreVb(75, QStringLiteral("Scrittura non riuscita: ") + QFileInfo(percorso).fileName(), Sorgente);
    temporaneo.close();
    if (std::rename(QFile::encodeName(temporaneo.fileName()).constData(), QFile::encodeName(percorso).constData()) != 0) {
        if (errno == ENAMETOOLONG || errno == EINVAL || errno == EILSEQ || errno == EISDIR)
            return false;
        throw vb::ErroreVb(75, QStringLiteral("Scrittura non riuscita: ") + QFileInfo(percorso).fileName(), Sorgente);
    }
    temporaneo.setAutoRemove(false);
    return true;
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
    const int estensione = inizioEstensione(nome);
    return nome.left(estensione) + QLatin1Char('_') + QString::number(contatore) + nome.mid(estensione);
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
        r.esito = Esito::DigestErrato;
        r.percorso = dir.filePath(nome + QStringLiteral(".sha256-errato"));
        if (!scrivi(cartella, r.percorso, dati))
            return {Esito::NomeNonValido, QString()};
        return r;
    }
    QString candidato = dir.filePath(nome);
    if (politica == Politica::Numera) {
        // Anything that is not a regular file of the same document counts as another one.
        const auto occupato = [&](const QString& percorso) {
            const QFileInfo info(percorso);
            if (!info.exists() && !info.isSymLink())
                return false;
            if (info.isSymLink() || !info.isFile())
                return true;
            return !diverso || diverso(percorso);
        };
        for (int contatore = 1; occupato(candidato); ++contatore)
            candidato = dir.filePath(NomeNumerato(nome, contatore));
    } else if (QFileInfo(candidato).isDir()) {
        r.esito = Esito::NomeNonValido;
        return r;
    }
    if (!scrivi(cartella, candidato, dati)) {
        r.esito = Esito::NomeNonValido;
        return r;
    }
    r.percorso = candidato;
    return r;
}

} // namespace ScaricoSicuro
