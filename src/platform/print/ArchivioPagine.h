#pragma once

#include <QImage>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

namespace stampa {

// Where the preview keeps the pages already seen, to show them again. Its errors are the ones
// the preview tells apart: 7 when memory runs out (a page image that could not be made, which
// arrives as a null image, counts as such), so that storing can be switched off.
class ArchivioPagine {
public:
    virtual ~ArchivioPagine() = default;
    // Keeps `immagine` as page `numero`: 7 out of memory, 75 when it cannot be written.
    virtual void Salva(int numero, const QImage& immagine) = 0;
    // Page `numero` as kept: 53 never kept (or gone), 481 not a picture, 75 unreadable,
    // 7 out of memory.
    virtual QImage Carica(int numero) = 0;
    // Deletes every page kept; the first file that stays, empty when none.
    virtual QString Svuota() = 0;
};

// Makes the store of one job's pages from the job's page-file prefix.
using FabbricaArchivioPagine = std::function<std::unique_ptr<ArchivioPagine>(const QString& prefisso)>;

// The pages as bitmap files: page n is the prefix, a dot and n in at least three digits.
// Written under a temporary name and renamed (never through a link at the name), read back
// only up to the size written.
class ArchivioPagineFile : public ArchivioPagine {
public:
    explicit ArchivioPagineFile(QString prefisso);

    QString FilePagina(int numero) const;
    void Salva(int numero, const QImage& immagine) override;
    QImage Carica(int numero) override;
    // Also removes the job's page folder once it is empty.
    QString Svuota() override;

private:
    QString prefisso_;
    QMap<int, qint64> scritte_;  // page -> bytes written
};

} // namespace stampa
