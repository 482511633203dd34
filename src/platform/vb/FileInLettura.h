#pragma once

#include <QByteArray>
#include <QString>

namespace vb {

// A file opened for one read of its whole content, at most `limite` bytes. What it is (a
// regular file, its size) is checked on the file opened, never on its name before: a name
// changed in between (a link to a device, a file grown or gone) cannot slip past the checks.
// A pipe or a device is refused without a byte read and without waiting for a writer; a file
// that holds more than the limit is read only to the limit and a probe of 8 bytes, then refused.
// A file of a database the process holds open (FileRiservati.h) is refused by its name, before
// any open: opening and closing it would cancel the database engine's locks.
class FileInLettura {
public:
    enum class Esito {
        Aperto,        // checked, not read yet
        Letto,         // dati() holds the whole file
        Mancante,      // no such file (also a dangling link)
        Cartella,
        NonOrdinario,  // a pipe, a device, a socket
        NonLeggibile,  // no permission to read it
        TroppoGrande,  // above the limit, by its size or by what a read found
        ErroreLettura, // the system refused the read
        DelDatabase,   // a file of an open database: only the database engine opens it
    };

    FileInLettura(const QString& percorso, qint64 limite);
    ~FileInLettura();
    FileInLettura(FileInLettura&& altro) noexcept;
    FileInLettura(const FileInLettura&) = delete;
    FileInLettura& operator=(const FileInLettura&) = delete;
    FileInLettura& operator=(FileInLettura&&) = delete;

    // The file opened and checked, read whole: Letto, or why not.
    static FileInLettura Leggi(const QString& percorso, qint64 limite);

    // Reads the file opened (once: later calls answer the same). Letto, TroppoGrande or
    // ErroreLettura; nothing is kept of a read refused.
    Esito leggi();

    Esito esito() const { return esito_; }
    const QByteArray& dati() const { return dati_; }

private:
    int fd_ = -1;
    qint64 limite_;
    qint64 dimensione_ = 0;  // as the check found it
    Esito esito_ = Esito::Aperto;
    QByteArray dati_;
};

} // namespace vb
