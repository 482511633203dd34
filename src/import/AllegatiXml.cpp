#include "import/AllegatiXml.h"

#include "common/TestoXml.h"
#include "import/LetturaBlocchi.h"
#include "platform/util/FileUscita.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

[[noreturn]] void nonScritto(const util::FileUscita& file)
{
    const int motivo = file.Motivo();
    vb::SollevaErrore(75, QStringLiteral("EstraiAllegatoXml"),
                      QStringLiteral("Impossibile scrivere l'allegato ") + file.Percorso()
                          + (motivo ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(motivo)) : QString()));
}

// The element's content as bytes; Null when it has none (the element's data type is set to
// Base64 when it has none).
QVariant contenutoDi(const xml::XmlNode& pgElemento)
{
    xml::XmlNode elemento = pgElemento;
    if (elemento.dataType().isNull())
        elemento.setDataType(QStringLiteral("bin.base64"));
    return elemento.nodeTypedValue();
}

// Whether the regular file holds exactly these bytes, read no further than their size.
bool stessiByte(const QString& percorso, const QByteArray& dati)
{
    const vb::FileInLettura file = vb::FileInLettura::Leggi(percorso, dati.size());
    return file.esito() == vb::FileInLettura::Esito::Letto && file.dati() == dati;
}

// Through the safe writer: under a temporary name, named only once whole, never through a link.
QString scrivi(const QString& cartella, const QString& nome, const QByteArray& dati, util::FileUscita::Politica politica)
{
    util::FileUscita file(QDir(cartella.isEmpty() ? QStringLiteral(".") : cartella).filePath(nome), politica);
    if (file.Apri() && file.Dispositivo().write(dati) == dati.size() && file.Concludi())
        return file.Percorso();
    file.Annulla();
    nonScritto(file);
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

struct AllegatiDelCaricamento::Preparato {
    xml::XmlNode elemento;
    QString nomeAllegato;
    std::unique_ptr<util::FileUscita> file;
    bool usato = false;
};

QString EstraiAllegatoXml(ContestoCaricamento& ctx, const xml::XmlNode& pgElemento, const QString& psNomeAllegato)
{
    AllegatiDelCaricamento* guardia = attivo();
    while (guardia && guardia->ctx_ != &ctx)
        guardia = guardia->precedente_;
    if (guardia) {
        if (AllegatiDelCaricamento::Preparato* p = guardia->preparato(pgElemento)) {
            if (p->nomeAllegato == psNomeAllegato) {
                p->usato = true;
                return p->file->Percorso();
            }
            p->file.reset();  // prepared for another name: written below under this one
        }
    }

    const QVariant contenuto = contenutoDi(pgElemento);
    if (contenuto.isNull()) {
        ctx.Messaggio += CrLf + QStringLiteral("Allegato da estrarre mancante");
        return QString();
    }
    const QString nome = NomeFileAllegato(ug().NomeFileDi(ctx.PercorsoFile), psNomeAllegato);
    const QString percorso = CreaFileNuovo(ctx.CartellaFile, nome, contenuto.toByteArray());
    if (guardia)
        guardia->file_.append(percorso);
    return percorso;
}

QString ControllaNumeroAllegati(const xml::XmlNode& corpo)
{
    int blocchi = 0;
    int contenuti = 0;
    for (const xml::XmlNode& blocco : LetturaBlocchi::FigliElemento(corpo)) {
        if (blocco.nodeName() != QLatin1String("Allegati"))
            continue;
        ++blocchi;
        for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco))
            contenuti += figlio.nodeName() == QLatin1String("Attachment");
    }
    const int allegati = std::max(blocchi, contenuti);
    if (allegati <= AllegatiMassimi)
        return QString();
    return QStringLiteral(" File con ") + QString::number(allegati) + QStringLiteral(" allegati (al massimo ")
        + QString::number(AllegatiMassimi) + QStringLiteral("): non caricato");
}

AllegatiDelCaricamento::AllegatiDelCaricamento(ContestoCaricamento& ctx) : ctx_(&ctx), precedente_(attivo())
{
    attivo() = this;
}

AllegatiDelCaricamento::~AllegatiDelCaricamento()
{
    attivo() = precedente_;
    preparati_.clear();  // the files not named go with their writers
    if (conserva_)
        return;
    for (const QString& percorso : file_)
        QFile::remove(percorso);
}

// The name follows the block as the other-data writer reads it: the last NomeAttachment met
// before the Attachment.
void AllegatiDelCaricamento::Prepara(const xml::XmlNode& corpo)
{
    const QString base = ug().NomeFileDi(ctx_->PercorsoFile);
    for (const xml::XmlNode& blocco : LetturaBlocchi::FigliElemento(corpo)) {
        if (blocco.nodeName() != QLatin1String("Allegati"))
            continue;
        QString nomeAllegato;
        for (const xml::XmlNode& figlio : LetturaBlocchi::FigliElemento(blocco)) {
            const QString nome = figlio.nodeName();
            if (nome == QLatin1String("NomeAttachment")) {
                nomeAllegato = figlio.text();
                continue;
            }
            if (nome != QLatin1String("Attachment"))
                continue;
            const QVariant contenuto = contenutoDi(figlio);
            if (contenuto.isNull())
                continue;
            const QByteArray dati = contenuto.toByteArray();
            const QString percorso = QDir(ctx_->CartellaFile.isEmpty() ? QStringLiteral(".") : ctx_->CartellaFile)
                                         .filePath(NomeFileAllegato(base, nomeAllegato));
            // A name already taken may hold this very attachment, left by a load of this document
            // whose outcome was not known: that file is taken as it is instead of a numbered
            // copy, nothing written to it. Only then are the taken names read, and never one
            // this load named.
            auto file = std::make_unique<util::FileUscita>(percorso, util::FileUscita::Politica::Numera);
            if (QFileInfo::exists(percorso))
                file->TieniUguale([this, dati](const QString& preso) {
                    return !nominati_.contains(preso) && stessiByte(preso, dati);
                });
            if (!file->Apri() || file->Dispositivo().write(dati) != dati.size() || !file->Prepara()) {
                file->Annulla();
                nonScritto(*file);
            }
            preparati_.push_back(std::make_unique<Preparato>(Preparato{figlio, nomeAllegato, std::move(file), false}));
        }
    }
}

AllegatiDelCaricamento::Preparato* AllegatiDelCaricamento::preparato(const xml::XmlNode& elemento)
{
    const std::size_t n = preparati_.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (prossimo_ + k) % n;
        Preparato* p = preparati_[i].get();
        if (p->file && p->elemento == elemento) {
            prossimo_ = i + 1;
            return p;
        }
    }
    return nullptr;
}

void AllegatiDelCaricamento::Nomina()
{
    conserva_ = true;
    for (const auto& p : preparati_) {
        if (!p->file || !p->usato)
            continue;
        if (p->file->Concludi()) {
            file_.append(p->file->Percorso());
            nominati_.insert(p->file->Percorso());
        } else {
            ctx_->Messaggio += CrLf + QStringLiteral("Impossibile scrivere l'allegato ") + p->file->Percorso()
                + (p->file->Motivo() ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(p->file->Motivo()))
                                     : QString());
        }
    }
    preparati_.clear();
}

} // namespace AllegatiXml
