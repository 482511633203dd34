#pragma once

#include <QByteArray>
#include <QString>

namespace util {

// A log the program adds lines to (the e-mail log of the prints, the Hub send log): opened for
// appending and created when missing, never through a link standing at its name, never at the
// name of an open database's files (vb::FileRiservati), and only when it is a regular file (a
// pipe or a device is refused without waiting). Each Scrivi hands every byte to the file or fails.
class FileInAggiunta {
public:
    explicit FileInAggiunta(QString percorso);
    ~FileInAggiunta();
    FileInAggiunta(const FileInAggiunta&) = delete;
    FileInAggiunta& operator=(const FileInAggiunta&) = delete;

    // False with the reason in Errore() and Motivo().
    bool Apri();
    // Appends the bytes; false when the file did not take them all (see Motivo()).
    bool Scrivi(const QByteArray& dati);
    void Chiudi();

    QString Percorso() const { return percorso_; }
    QString Errore() const { return errore_; }
    // The system's error number of the step that failed (0 none).
    int Motivo() const { return motivo_; }

private:
    bool fallisci(int motivo, const QString& testo);

    QString percorso_;
    int descrittore_ = -1;
    QString errore_;
    int motivo_ = 0;
};

} // namespace util
