/*
 * Writes an output file under a temporary name and gives it the final name only once its content
 * is complete on disk. The order is Apri, writing to the device, then Concludi; Annulla, which the
 * destructor also calls, deletes a temporary file that was not concluded. An empty temporary name
 * means that nothing is pending, and each path that finishes or gives up restores that state. The
 * policy decides whether Concludi replaces an existing file or looks for a free numbered name.
 */
#include "platform/print/FileUscita.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace stampa {

namespace {

constexpr int MaxNumero = 9999;

QByteArray nomeSistema(const QString& percorso) { return QFile::encodeName(percorso); }

} // namespace

FileUscita::FileUscita(QString percorso, Politica politica)
    : percorso_(std::move(percorso))
    , politica_(politica)
{
}

FileUscita::~FileUscita() { Annulla(); }

bool FileUscita::Apri()
{
    // The temporary file lives in the destination's own folder because rename and link work only
    // within one file system.
    const QDir cartella = QFileInfo(percorso_).absoluteDir();
    // NewOnly: the temporary name is created afresh (never an existing file or link), with the
    // user's usual permissions.
    for (int tentativo = 0; tentativo < 20; ++tentativo) {
        temporaneo_.setFileName(cartella.filePath(QStringLiteral(".plimor-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                                          QLatin1Char('0'))));
        if (temporaneo_.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        // Another random name helps only if this one was taken. Any other cause, such as a missing
        // folder, would fail again, so the loop stops.
        if (temporaneo_.error() != QFileDevice::OpenError || !QFileInfo::exists(temporaneo_.fileName()))
            break;
    }
    errore_ = QStringLiteral("Impossibile creare il file: ") + percorso_;
    temporaneo_.setFileName(QString());
    return false;
}

bool FileUscita::Concludi()
{
    if (!temporaneo_.isOpen())
        return false;
    // The order matters: flush hands Qt's buffer to the system, and fsync then waits until the
    // system has stored it. Without both, the final name could appear on a file whose data is
    // still incomplete.
    const bool scritto = temporaneo_.flush() && ::fsync(temporaneo_.handle()) == 0 && temporaneo_.error() == QFileDevice::NoError;
    temporaneo_.close();
    if (!scritto) {
        errore_ = QStringLiteral("Impossibile scrivere il file: ") + percorso_;
        Annulla();
        return false;
    }
    const QByteArray da = nomeSistema(temporaneo_.fileName());
    if (politica_ == Politica::Sostituisci) {
        struct stat st {};
        // lstat examines the name itself, so a link is seen as a link and not as its target. When
        // nothing has that name lstat fails, and the rename goes ahead.
        if (::lstat(nomeSistema(percorso_).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            errore_ = QStringLiteral("Impossibile scrivere il file: ") + percorso_ +
                      QStringLiteral(" (al suo posto c'è un collegamento o una cartella)");
            Annulla();
            return false;
        }
        // rename replaces a name, it never follows a link put there meanwhile.
        if (std::rename(da.constData(), nomeSistema(percorso_).constData()) != 0) {
            errore_ = QStringLiteral("Impossibile scrivere il file: ") + percorso_;
            Annulla();
            return false;
        }
        // The file now belongs to its final name; forgetting the temporary one leaves the
        // destructor nothing to delete.
        temporaneo_.setFileName(QString());
        return true;
    }
    // link fails on any name already taken (a link there included): the name is never reused.
    for (int numero = 1; numero <= MaxNumero; ++numero) {
        // Tries the plain name first, then "_2", "_3" and so on up to MaxNumero.
        const QString candidato = numero == 1 ? percorso_ : NomeNumerato(percorso_, numero);
        // link gives the same file a second name, so removing the temporary name afterwards leaves
        // the data in place.
        if (::link(da.constData(), nomeSistema(candidato).constData()) == 0) {
            ::unlink(da.constData());
            temporaneo_.setFileName(QString());
            // Keeps the name actually obtained, which may differ from the one requested.
            percorso_ = candidato;
            return true;
        }
        // Only a taken name justifies trying the next number; other errors would repeat for each
        // candidate.
        if (errno != EEXIST)
            break;
    }
    errore_ = QStringLiteral("Impossibile scrivere il file: ") + percorso_;
    Annulla();
    return false;
}

void FileUscita::Annulla()
{
    // Makes repeated calls harmless, including the destructor's after Concludi.
    if (temporaneo_.fileName().isEmpty())
        return;
    temporaneo_.close();
    QFile::remove(temporaneo_.fileName());
    temporaneo_.setFileName(QString());
}

QString FileUscita::NomeNumerato(const QString& percorso, int numero)
{
    const int barra = int(percorso.lastIndexOf(QLatin1Char('/')));
    const int punto = int(percorso.lastIndexOf(QLatin1Char('.')));
    // The number goes before the last extension: "/a/report.pdf" with 2 becomes "/a/report_2.pdf".
    // A dot in a folder name, or one that starts the file name, does not count: "/a.b/report"
    // gives "/a.b/report_2" and "/a/.conf" gives "/a/.conf_2".
    const int fine = punto > barra + 1 ? punto : int(percorso.size());
    return percorso.left(fine) + QLatin1Char('_') + QString::number(numero) + percorso.mid(fine);
}

QString ScriviFileUscita(const QString& percorso, const QByteArray& dati, FileUscita::Politica politica)
{
    FileUscita f(percorso, politica);
    if (!f.Apri())
        return f.Errore();
    // A short write is a failure too, and the temporary file is discarded before Concludi could
    // publish it.
    if (f.Dispositivo().write(dati) != dati.size()) {
        f.Annulla();
        return QStringLiteral("Impossibile scrivere il file: ") + percorso;
    }
    return f.Concludi() ? QString() : f.Errore();
}

} // namespace stampa
