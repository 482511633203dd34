#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace util {
class FileUscita;
}

// The attachments of a document written to files beside the loaded XML file.
namespace AllegatiXml {

// Decodes the Base64 content of an Attachment element and writes it to a new file in the
// folder of the loaded file (ctx.CartellaFile), named after the loaded file without its
// extension, "_" and the attachment name: "fattura.xml" with "doc.pdf" gives
// "fattura_doc.pdf" (CreaFileNuovo).
//
// The attachment name comes from the document: it is reduced to a plain file name (path
// separators, ":", control characters and ".." become "_", the length is bounded), so the
// file can only land in that folder. The file is created anew, never through a symbolic link
// and never over an existing file: when the name is taken a number is added before the
// extension ("fattura_doc_1.pdf"). A half-written file never shows under its name.
//
// No content: the message line "Allegato da estrarre mancante" and no file. Content that is
// not Base64, or a file that cannot be written, raises (the load fails and is rolled back).
// Answers the path written, empty when none. Within a load that prepared the element
// (AllegatiDelCaricamento::Prepara) nothing is written here: the file prepared is marked, to take
// its name once the load commits, and the path answered is the one asked for.
QString EstraiAllegatoXml(ContestoCaricamento& ctx, const xml::XmlNode& pgElemento, const QString& psNomeAllegato);

// Past this many attachments (Allegati blocks of the body, or Attachment elements in them) a
// document is refused before anything is written. An invoice carries a few (its PDF copy, the
// delivery notes); a thousand leaves room for a summary invoice with one per delivery note, and
// keeps the files of one load to seconds of writing and far from the numbers of one name.
constexpr int AllegatiMassimi = 1000;

// The refusal (after "File: " + path) of a body with more than AllegatiMassimi attachments;
// empty otherwise.
QString ControllaNumeroAllegati(const xml::XmlNode& corpo);

// The file name of an attachment: `nomeFileXml` without its last extension, "_" and the
// attachment name made safe.
QString NomeFileAllegato(const QString& nomeFileXml, const QString& nomeAllegato);

// Unicode direction overrides and isolates (U+202A-U+202E, U+2066-U+2069): in a file name they
// make "x.xml<U+202E>gpj.exe" read as another name, so names from outside drop them.
bool ControlloDirezione(QChar c);

// A name from a document as a plain file name: path separators, ":", control characters and
// ".." become "_", the length is bounded.
QString NomeSicuro(const QString& nome);

// Writes the bytes to a new file in the folder, through util::FileUscita: under a temporary
// name, named only once whole, never over anything there and never through a link; a taken name
// is numbered ("doc_1.pdf"). Answers the path written; raises 75 when it cannot be written.
QString CreaFileNuovo(const QString& cartella, const QString& nome, const QByteArray& dati);

// Replaces the regular file `nome` of the folder (or writes it when the name is free) with the
// bytes, whole: written aside and renamed over it. A link or a folder at the name is never
// followed nor replaced: raises 75, as when the file cannot be written.
QString SostituisciFile(const QString& cartella, const QString& nome, const QByteArray& dati);

// The attachments of one load. Writing them is the long part (each file is synced), so it is
// done before the load's transaction (Prepara): the other stations never wait on it. The load's
// EstraiAllegatoXml marks each file prepared that it meets; once the load has committed (or may
// have), Nomina gives each its name. Whatever way the load ends otherwise, no file of it stays:
// the files prepared, and those written meanwhile without one, are removed with the guard. A file
// at the name (or a numbered one) that holds the same bytes already, as a load whose outcome was
// not known leaves it, is taken at Nomina as it is (not written, not renamed over: its owner,
// mode and times stay) instead of writing a copy beside it; a file there with other bytes keeps
// its own, and the attachment takes the next number.
class AllegatiDelCaricamento {
public:
    explicit AllegatiDelCaricamento(ContestoCaricamento& ctx);
    ~AllegatiDelCaricamento();
    AllegatiDelCaricamento(const AllegatiDelCaricamento&) = delete;
    AllegatiDelCaricamento& operator=(const AllegatiDelCaricamento&) = delete;

    // Every Attachment of the body's Allegati blocks, decoded and written under a temporary name
    // in ctx.CartellaFile, for the name the load will give it. Raises as EstraiAllegatoXml.
    void Prepara(const xml::XmlNode& corpo);
    // The load committed, or may have (its commit's answer lost): the files marked take their
    // names and stay. A name that cannot be given adds a line to ctx.Messaggio, and that file goes.
    void Nomina();
    // The paths the load's attachments have (after Nomina).
    const QStringList& File() const { return file_; }

private:
    struct Preparato;
    Preparato* preparato(const xml::XmlNode& elemento);

    friend QString EstraiAllegatoXml(ContestoCaricamento&, const xml::XmlNode&, const QString&);
    ContestoCaricamento* ctx_;
    AllegatiDelCaricamento* precedente_;
    std::vector<std::unique_ptr<Preparato>> preparati_;
    QSet<QString> nominati_;  // the names the files of this load took
    std::size_t prossimo_ = 0;  // where the next element met is looked for first
    QStringList file_;
    bool conserva_ = false;
};

} // namespace AllegatiXml
