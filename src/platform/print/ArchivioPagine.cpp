/*
 * Keeps preview pages on disk as BMP files and reads them back, turning each failure into a
 * numbered error. The map of written sizes links the methods: Salva records a page once its file
 * is complete, Carica serves only recorded pages and uses the size as its reading limit, and
 * Svuota deletes just the recorded files.
 */
#include "platform/print/ArchivioPagine.h"

#include "platform/util/FileUscita.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/FileInLettura.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <new>

namespace stampa {

namespace {

const QString Sorgente = QStringLiteral("ArchivioPagine");

} // namespace

ArchivioPagineFile::ArchivioPagineFile(QString prefisso)
    : prefisso_(std::move(prefisso))
{
}

// With the prefix "job", page 7 is "job.007" and page 1234 is "job.1234": the padding never
// shortens a number.
QString ArchivioPagineFile::FilePagina(int numero) const
{
    return prefisso_ + QLatin1Char('.') + QString::number(numero).rightJustified(3, QLatin1Char('0'));
}

void ArchivioPagineFile::Salva(int numero, const QImage& immagine)
{
    if (immagine.isNull())
        vb::SollevaErrore(7, Sorgente);
    try {
        util::FileUscita file(FilePagina(numero), util::FileUscita::Politica::SostituisciFile);
        if (!file.Apri())
            vb::SollevaErrore(75, Sorgente);
        QImageWriter scrittore(&file.Dispositivo(), "BMP");
        if (!scrittore.write(immagine))
            vb::SollevaErrore(75, Sorgente);
        // The size has to be read while the device still holds the finished image, before
        // Concludi.
        const qint64 byte = file.Dispositivo().size();
        if (!file.Concludi())
            vb::SollevaErrore(75, Sorgente);
        // Reached only when every step succeeded, so a page that failed to save gets no new entry.
        scritte_[numero] = byte;
    } catch (const std::bad_alloc&) {
        vb::SollevaErrore(7, Sorgente);
    }
}

QImage ArchivioPagineFile::Carica(int numero)
{
    const auto scritta = scritte_.constFind(numero);
    // A file that this object did not write is not read, even if one exists under the page's name.
    if (scritta == scritte_.cend())
        vb::SollevaErrore(53, Sorgente);
    try {
        vb::FileInLettura file = vb::FileInLettura::Leggi(FilePagina(numero), *scritta);
        switch (file.esito()) {
        case vb::FileInLettura::Esito::Letto:
            break;
        case vb::FileInLettura::Esito::Mancante:
            vb::SollevaErrore(53, Sorgente);
        // A file larger than the recorded size, or something that is not a plain file, is no
        // longer the page that was saved, so it counts as a bad picture.
        case vb::FileInLettura::Esito::TroppoGrande:
        case vb::FileInLettura::Esito::Cartella:
        case vb::FileInLettura::Esito::NonOrdinario:
            vb::SollevaErrore(481, Sorgente);
        default:
            vb::SollevaErrore(75, Sorgente);
        }
        QBuffer dati;
        dati.setData(file.dati());
        dati.open(QIODevice::ReadOnly);
        QImageReader lettore(&dati, "BMP");
        // The page was ours: its size is bounded by what the preview could draw, not by the
        // reader's guard against hostile files.
        lettore.setAllocationLimit(0);
        // Asked before read(), so that the header's size is at hand if decoding fails and the
        // cause must be told apart.
        const QSize dimensione = lettore.size();
        QImage immagine = lettore.read();
        if (!immagine.isNull())
            return immagine;
        // A sound header whose image cannot be made is memory, not a bad picture.
        if (dimensione.isValid() && QImage(dimensione, QImage::Format_RGB32).isNull())
            vb::SollevaErrore(7, Sorgente);
        vb::SollevaErrore(481, Sorgente);
    } catch (const std::bad_alloc&) {
        vb::SollevaErrore(7, Sorgente);
    }
}

QString ArchivioPagineFile::Svuota()
{
    QString rimasto;
    for (auto it = scritte_.cbegin(); it != scritte_.cend(); ++it) {
        const QString file = FilePagina(it.key());
        // A file that is already gone is not a failure. The loop carries on after one that stays,
        // and reports the lowest such page because the map is ordered by number.
        if (!QFile::remove(file) && QFileInfo::exists(file) && rimasto.isEmpty())
            rimasto = file;
    }
    scritte_.clear();
    // rmdir removes only an empty folder, so one that still holds a file stays in place.
    if (!prefisso_.isEmpty())
        QDir().rmdir(QFileInfo(prefisso_).absolutePath());
    return rimasto;
}

} // namespace stampa
