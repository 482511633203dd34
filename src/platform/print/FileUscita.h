#pragma once

#include <QFile>
#include <QString>

namespace stampa {

// One output file of a print. It is written under a temporary name in its folder and takes its
// name only once whole; nothing is ever written through a link standing at that name.
class FileUscita {
public:
    enum class Politica {
        Sostituisci,  // a regular file of that name is replaced; a link or anything else is refused
        Numera        // a taken name becomes name_2, name_3 ... (before the extension)
    };

    FileUscita(QString percorso, Politica politica);
    ~FileUscita();  // not concluded: the temporary file goes
    FileUscita(const FileUscita&) = delete;
    FileUscita& operator=(const FileUscita&) = delete;

    // False when the folder does not take a new file (see Errore()).
    bool Apri();
    QIODevice& Dispositivo() { return temporaneo_; }
    // Gives the file its name; false with the reason in Errore(). The file is gone on failure.
    bool Concludi();
    void Annulla();
    // The name the file has (numbered with Numera) once concluded; the asked name before.
    QString Percorso() const { return percorso_; }
    QString Errore() const { return errore_; }

    // x.pdf -> x_2.pdf; a name without extension gets the number at its end.
    static QString NomeNumerato(const QString& percorso, int numero);

private:
    QString percorso_;
    Politica politica_;
    QFile temporaneo_;
    QString errore_;
};

// Writes `dati` to `percorso` as FileUscita does; "" when written, else the reason.
QString ScriviFileUscita(const QString& percorso, const QByteArray& dati, FileUscita::Politica politica);

} // namespace stampa
