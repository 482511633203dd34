#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Writes chosen attachments of a received invoice's XML file into a folder, without forms:
// the viewer supplies the rows and answers the question about a name already taken.
namespace EstrazioneAllegati {

// A row chosen by the user: the attachment's position among all the document's Allegati
// (1 the first) and its name as shown.
struct Riga {
    int posizione = 0;
    QString nome;
};

enum class Risposta { Sostituisci, Salta, Interrompi };

class Domanda {
public:
    virtual ~Domanda() = default;
    // Something stands at `percorso`: replace it, skip the attachment, or stop.
    virtual Risposta NomeEsistente(const QString& percorso) = 0;
};

struct Esito {
    QStringList scritti;     // paths written
    QStringList nonTrovati;  // names with no attachment in the document
    QStringList rifiutati;   // names that are no file name
    bool interrotto = false;
};

// A free name is written anew. A taken one is asked about: replaced whole (written aside and
// renamed over it; a link or a folder there is never followed nor replaced: error 75), skipped,
// or the extraction stops. The XML file being read is never replaced: its name is refused.
// Raises "File xml non leggibile: " + the parser's reason for a file that does not load, and
// the decoding or writing error of an attachment (what was written before stays listed in
// nothing: the caller shows the error and stops).
Esito Estrai(const QString& fileXml, const QString& cartella, const QList<Riga>& righe, Domanda& domanda);

// "Estrazione terminata" and one line per file written, attachment not found, name refused.
QString Rapporto(const Esito& esito);

} // namespace EstrazioneAllegati
