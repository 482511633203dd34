#pragma once

#include <QByteArray>
#include <QIODevice>

namespace util {

// A write-only device over an open file that hands every byte to the file or fails. QFile passes
// a short write (a full disk, a quota, a file-size limit) on as a smaller count with no error, and
// the writers that draw on a device (QPdfWriter, QImageWriter) never compare the counts: here a
// short write is written again from where it stopped, and what the file system will not take is
// an error that every later write repeats. Writes are gathered in a buffer of its own; Svuota()
// passes them on. Sequential: nothing seeks in it.
class ScritturaIntera : public QIODevice {
public:
    ScritturaIntera() = default;
    ~ScritturaIntera() override;
    ScritturaIntera(const ScritturaIntera&) = delete;
    ScritturaIntera& operator=(const ScritturaIntera&) = delete;

    // Takes the descriptor of a file opened for writing; close() closes it.
    bool Apri(int descrittore);
    // Hands the buffer to the file; false at the first failure (see Motivo()).
    bool Svuota();
    // The system's error number of the first failure (0 none).
    int Motivo() const { return motivo_; }
    // The bytes written to the device so far, the buffered ones included.
    qint64 Scritti() const { return scritti_; }
    int Descrittore() const { return descrittore_; }

    // Closes the file; what Svuota() did not write is dropped.
    void close() override;
    bool isSequential() const override { return true; }
    qint64 size() const override { return scritti_; }

    // Writes `n` bytes, again after a short write or an interrupting signal: 0, or the system's
    // error number of the step that failed.
    static int ScriviTutto(int descrittore, const char* dati, qint64 n);

protected:
    qint64 readData(char* dati, qint64 massimo) override;
    qint64 writeData(const char* dati, qint64 n) override;

private:
    bool fallisci(int motivo);

    int descrittore_ = -1;
    int motivo_ = 0;
    qint64 scritti_ = 0;
    QByteArray buffer_;
};

} // namespace util
