#pragma once

#include "platform/util/ScritturaIntera.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace util {

// One file the program writes for the user (a print, a document downloaded from the Hub). It is
// written under a temporary name in its folder, synced, and takes its name only once whole: every
// byte written reached the file (a short write on a full disk is a failure, whoever wrote) and the
// file holds as many as were written. A link standing at the name is never followed and nothing
// the run did not write is overwritten unless the policy says so. Works on file systems without
// hard links (FAT, SMB/CIFS, some NFS).
class FileUscita {
public:
    enum class Politica {
        Numera,          // a taken name becomes name_1, name_2 ... (before the extension, from the
                         // first number given); never replaces
        Sostituisci,     // takes the name from a regular file or a link there (the name, never the link's target)
        SostituisciFile  // replaces only a regular file; a link, a folder or anything else refuses
    };

    // With Numera: a regular file at a taken name that `sostituibile` accepts is replaced
    // instead of numbered past (the same document downloaded again).
    using Sostituibile = std::function<bool(const QString& percorso)>;

    // The Hub's downloads number a taken name from 1, the print's outputs from 2 (as the
    // automatic PDF names do).
    FileUscita(QString percorso, Politica politica, Sostituibile sostituibile = {}, int primoNumero = 1);
    // With Numera: a regular file at a taken name that `uguale` accepts (it holds these bytes
    // already) is taken as it is, before `sostituibile` is asked: nothing is written to it or
    // renamed over it, the temporary file goes, and Percorso() names it.
    void TieniUguale(Sostituibile uguale) { uguale_ = std::move(uguale); }
    ~FileUscita();  // not concluded: the temporary file goes
    FileUscita(const FileUscita&) = delete;
    FileUscita& operator=(const FileUscita&) = delete;

    // False when the folder does not take a new file, or the name is one of an open database's
    // files (vb::FileRiservati), which nothing but the database engine writes (see Errore()).
    bool Apri();
    // Write-only and sequential; a write the file system refuses fails there and then, and the
    // file can no longer be concluded.
    QIODevice& Dispositivo() { return temporaneo_; }
    // The slow part of Concludi, for a caller that names the file later: writes out what is
    // buffered, syncs the file, checks its size and closes it, still under its temporary name (no
    // descriptor stays open meanwhile). Concludi then only names it. False as Concludi.
    bool Prepara();
    // Writes out what is buffered, syncs the file, checks its size and gives it its name; false
    // with the reason in Errore() (a full disk says so) and Motivo(). The temporary file is gone
    // on failure. With Numera and no `sostituibile`, the taken numbers are passed by halving, so
    // thousands of files of one name cost a few looks each, not one per file before them.
    bool Concludi();
    void Annulla();
    // The name the file has once concluded (numbered with Numera); the asked name before.
    QString Percorso() const { return percorso_; }
    QString Errore() const { return errore_; }
    // The system's error number of the step that failed (0 none).
    int Motivo() const { return motivo_; }

    // x.pdf -> x_1.pdf, x -> x_1, x.xml.p7m -> x_1.xml.p7m (a signed file keeps both extensions);
    // only the last part of a path is numbered.
    static QString NomeNumerato(const QString& percorso, int numero);
    // Where the extension of a file name starts (its length when it has none).
    static int InizioEstensione(const QString& nome);

    // The step that gives a file a name only when the name is free: 0, or the system's error
    // number (EEXIST for a taken name). Tests replace it to act as a file system that has no
    // such operation; nullptr goes back to renameat2(RENAME_NOREPLACE).
    using RinominaEsclusiva = int (*)(const char* da, const char* a);
    static void ImpostaRinominaEsclusiva(RinominaEsclusiva funzione);
    // Called with the name asked for as each file is about to be created: tests act there as
    // another program would at that moment. nullptr: nothing is called.
    using OsservaCreazione = void (*)(const QString& percorso);
    static void ImpostaOsservaCreazione(OsservaCreazione funzione);

private:
    bool fallisci(int motivo, const QString& testo);
    int posaSenzaSostituire(const QByteArray& da, const QByteArray& a);
    QString candidato(int numero) const;
    int primoNumeroLibero() const;

    QString percorso_;
    Politica politica_;
    Sostituibile sostituibile_;
    Sostituibile uguale_;
    int primoNumero_;
    ScritturaIntera temporaneo_;
    QString nomeTemporaneo_;  // empty once named or removed
    bool preparato_ = false;  // written, synced and closed: only the name is left to give
    QString errore_;
    int motivo_ = 0;
};

} // namespace util
