#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A document downloaded from the Hub: a plain name inside the folder, the digest checked before
// the file takes an importable name, written through util::FileUscita (a temporary file, synced,
// then named; a link at the target is replaced, never followed).
namespace ScaricoSicuro {

enum class Politica {
    Numera,      // a clash with a file of another document gets "_1", "_2" ... before the extension
    Sostituisci  // the file of the same name is replaced
};

enum class Esito { Scritto, NomeNonValido, DigestErrato };

struct Risultato {
    Esito esito = Esito::Scritto;
    QString percorso;  // the file written (also for a digest mismatch); "" for an invalid name
};

// The plain file name of a Hub name ("" when none is left: "", "." or "..").
QString NomeSemplice(const QString& nomeHub);
// x.xml -> x_1.xml, x.zip -> x_1.zip, x.xml.p7m -> x_1.xml.p7m.
QString NomeNumerato(const QString& nome, int contatore);

// `diverso(percorso)`: with Numera, true when the existing file there belongs to another
// document (then the next number is tried). Raises vb::ErroreVb when the file cannot be written.
Risultato ScriviDocumento(const QString& cartella, const QString& nomeHub, const QByteArray& dati,
                          const QString& sha256Hub, Politica politica,
                          const std::function<bool(const QString& percorso)>& diverso = {});

} // namespace ScaricoSicuro
