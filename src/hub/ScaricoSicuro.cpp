#include "hub/ScaricoSicuro.h"

#include "hub/UtilMath.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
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

// A temporary file in the folder, then renamed over the target.
void scrivi(const QString& cartella, const QString& percorso, const QByteArray& dati)
{
    QTemporaryFile temporaneo(QDir(cartella).filePath(QStringLiteral(".scarico-XXXXXX")));
    temporaneo.setAutoRemove(true);
    if (!temporaneo.open() || temporaneo.write(dati) != dati.size() || !temporaneo.flush())
        throw vb::ErroreVb(75, QStringLiteral("Scrittura non riuscita: ") + QFileInfo(percorso).fileName(), Sorgente);
    temporaneo.close();
    if (std::rename(QFile::encodeName(temporaneo.fileName()).constData(), QFile::encodeName(percorso).constData()) != 0)
        throw vb::ErroreVb(75, QStringLiteral("Scrittura non riuscita: ") + QFileInfo(percorso).fileName(), Sorgente);
    temporaneo.setAutoRemove(false);
}

} // namespace

QString NomeSemplice(const QString& nomeHub)
{
    QString nome = nomeHub.mid(std::max(nomeHub.lastIndexOf(QLatin1Char('/')), nomeHub.lastIndexOf(QLatin1Char('\\'))) + 1);
    nome.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    if (nome.trimmed().isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        return QString();
    return nome;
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
        scrivi(cartella, r.percorso, dati);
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
    scrivi(cartella, candidato, dati);
    r.percorso = candidato;
    return r;
}

} // namespace ScaricoSicuro
