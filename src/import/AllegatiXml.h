#pragma once

#include "import/ContestoCaricamento.h"
#include "platform/xml/XmlNode.h"

#include <QString>
#include <QStringList>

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
// Answers the path written, empty when none.
QString EstraiAllegatoXml(ContestoCaricamento& ctx, const xml::XmlNode& pgElemento, const QString& psNomeAllegato);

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

// The attachments written while one load runs. The load keeps one for its whole run; the
// files written meanwhile are removed when it ends, unless the load committed and called
// Conserva. Without a guard the files are the caller's.
class AllegatiDelCaricamento {
public:
    explicit AllegatiDelCaricamento(const ContestoCaricamento& ctx);
    ~AllegatiDelCaricamento();
    AllegatiDelCaricamento(const AllegatiDelCaricamento&) = delete;
    AllegatiDelCaricamento& operator=(const AllegatiDelCaricamento&) = delete;

    // The load committed: its files stay.
    void Conserva();
    const QStringList& File() const { return file_; }

private:
    friend QString EstraiAllegatoXml(ContestoCaricamento&, const xml::XmlNode&, const QString&);
    const ContestoCaricamento* ctx_;
    AllegatiDelCaricamento* precedente_;
    QStringList file_;
    bool conserva_ = false;
};

} // namespace AllegatiXml
