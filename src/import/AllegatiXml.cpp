#include "import/AllegatiXml.h"

#include "common/TestoXml.h"
#include "platform/util/FileUscita.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace AllegatiXml {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Room left under the 255 bytes of a Linux file name for the number of a taken name.
constexpr int LunghezzaMassimaNome = 200;
constexpr int LunghezzaMassimaEstensione = 16;

AllegatiDelCaricamento*& attivo()
{
    static AllegatiDelCaricamento* guardia = nullptr;
    return guardia;
}

// Separators, ":", control characters and ".." of a name from the document become "_".
QString nomeSemplice(const QString& nome)
{
    QString t;
    t.reserve(nome.size());
    for (const QChar c : nome) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u == u':' || u < 0x20 || u == 0x7f)
            t += QLatin1Char('_');
        else if (ControlloDirezione(c))
            continue;
        else
            t += c;
    }
    while (t.contains(QLatin1String("..")))
        t.replace(QLatin1String(".."), QLatin1String("_"));
    return t;
}

// The name split before its extension (".pdf"); no extension for a name that starts with
// its only dot or whose "extension" is too long to be one.
void dividiEstensione(const QString& nome, QString& radice, QString& estensione)
{
    const qsizetype punto = nome.lastIndexOf(QLatin1Char('.'));
    if (punto > 0 && nome.size() - punto <= LunghezzaMassimaEstensione) {
        radice = nome.left(punto);
        estensione = nome.mid(punto);
    } else {
        radice = nome;
        estensione.clear();
    }
}

// The name cut, before its extension, to LunghezzaMassimaNome bytes of UTF-8.
QString limitaLunghezza(const QString& nome)
{
    if (QFile::encodeName(nome).size() <= LunghezzaMassimaNome)
        return nome;
    QString radice;
    QString estensione;
    dividiEstensione(nome, radice, estensione);
    while (!radice.isEmpty() && QFile::encodeName(radice + estensione).size() > LunghezzaMassimaNome) {
        radice.chop(1);
        if (!radice.isEmpty() && radice.back().isHighSurrogate())
            radice.chop(1);
    }
    return radice + estensione;
}

// Through the safe writer: under a temporary name, named only once whole, never through a link.
QString scrivi(const QString& cartella, const QString& nome, const QByteArray& dati, util::FileUscita::Politica politica)
{
    util::FileUscita file(QDir(cartella.isEmpty() ? QStringLiteral(".") : cartella).filePath(nome), politica);
    if (file.Apri() && file.Dispositivo().write(dati) == dati.size() && file.Concludi())
        return file.Percorso();
    const int motivo = file.Motivo();
    file.Annulla();
    vb::SollevaErrore(75, QStringLiteral("EstraiAllegatoXml"),
                      QStringLiteral("Impossibile scrivere l'allegato ") + file.Percorso()
                          + (motivo ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(motivo)) : QString()));
}

} // namespace

bool ControlloDirezione(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString CreaFileNuovo(const QString& cartella, const QString& nome, const QByteArray& dati)
{
    return scrivi(cartella, nome, dati, util::FileUscita::Politica::Numera);
}

QString SostituisciFile(const QString& cartella, const QString& nome, const QByteArray& dati)
{
    return scrivi(cartella, nome, dati, util::FileUscita::Politica::SostituisciFile);
}

namespace {

util::UtilGenerali& ug()
{
    return util::UtilGenerali::Globale();
}

} // namespace

QString NomeSicuro(const QString& nome)
{
    return limitaLunghezza(nomeSemplice(nome));
}

QString NomeFileAllegato(const QString& nomeFileXml, const QString& nomeAllegato)
{
    return limitaLunghezza(nomeSemplice(TestoXml::TogliEstensione(nomeFileXml, 0) + QLatin1Char('_') + nomeAllegato));
}

QString EstraiAllegatoXml(ContestoCaricamento& ctx, const xml::XmlNode& pgElemento, const QString& psNomeAllegato)
{
    xml::XmlNode elemento = pgElemento;
    if (elemento.dataType().isNull())
        elemento.setDataType(QStringLiteral("bin.base64"));
    const QVariant contenuto = elemento.nodeTypedValue();
    if (contenuto.isNull()) {
        ctx.Messaggio += CrLf + QStringLiteral("Allegato da estrarre mancante");
        return QString();
    }

    const QString nome = NomeFileAllegato(ug().NomeFileDi(ctx.PercorsoFile), psNomeAllegato);
    const QString percorso = CreaFileNuovo(ctx.CartellaFile, nome, contenuto.toByteArray());
    for (AllegatiDelCaricamento* g = attivo(); g; g = g->precedente_) {
        if (g->ctx_ == &ctx) {
            g->file_.append(percorso);
            break;
        }
    }
    return percorso;
}

AllegatiDelCaricamento::AllegatiDelCaricamento(const ContestoCaricamento& ctx) : ctx_(&ctx), precedente_(attivo())
{
    attivo() = this;
}

AllegatiDelCaricamento::~AllegatiDelCaricamento()
{
    attivo() = precedente_;
    if (conserva_)
        return;
    for (const QString& percorso : file_)
        QFile::remove(percorso);
}

void AllegatiDelCaricamento::Conserva()
{
    conserva_ = true;
}

} // namespace AllegatiXml
