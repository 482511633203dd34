/*
 * Builds run-time error values that carry a number, a description, a source, a database and a
 * cause, and turns other failures into the same form. Raising by number goes through
 * SollevaErrore, which takes the description from a fixed table of Italian texts when the caller
 * gives none, then throws. At a catching edge, ErroreDaEccezione maps a std::exception back to
 * such a value. The error objects are not altered by the methods here: rewording or re-sourcing
 * one yields a new object through the same constructor, so the text behind what() stays in step
 * with the description. The table is the one piece of shared state, filled on first use and
 * read-only afterwards.
 */
#include "platform/vb/ErroreVb.h"

#include <QHash>
#include <QtDebug>
#include <new>

namespace vb {

// The strings are taken by value and moved into the members, so after the initialiser list the
// parameters are spent. That is why the body reads descrizione_ and not descrizione.
ErroreVb::ErroreVb(long numero, QString descrizione, QString sorgente, QString database, long causa)
    : numero_(numero), causa_(causa), descrizione_(std::move(descrizione)), sorgente_(std::move(sorgente)),
      database_(std::move(database))
{
    // The text is composed once and stored, because what() is noexcept and hands out a pointer
    // into testo_; that pointer lives as long as this object does. The description is substituted
    // last, so a "%1" inside it stays as written. Number 6 with "Overflow" gives "Errore(6):
    // Overflow".
    testo_ = QStringLiteral("Errore(%1): %2").arg(numero_).arg(descrizione_).toStdString();
}

// Unlike SollevaErrore, an empty description is kept empty here, with no lookup in the table.
ErroreVb ErroreVb::conDescrizione(QString descrizione) const
{
    // The database and the cause have defaults in the constructor: leaving either out would still
    // compile, but the new error would silently lose it.
    return ErroreVb(numero_, std::move(descrizione), sorgente_, database_, causa_);
}

// The source is not part of testo_, so what() reads the same on the new error as on this one.
ErroreVb ErroreVb::conSorgente(QString sorgente) const
{
    return ErroreVb(numero_, descrizione_, std::move(sorgente), database_, causa_);
}

// The table is a function-local static: the language runs its construction once, even with several
// threads calling, and later calls just look up. Keys must stay distinct, since a number listed
// twice would keep a single text.
QString DescrizioneErrore(long numero)
{
    // The runtime's own Italian texts: the description is shown inside Italian messages.
    static const QHash<long, QString> descrizioni = {
        {3, QStringLiteral("Return senza GoSub")},
        {5, QStringLiteral("Chiamata di routine o argomento non validi")},
        {6, QStringLiteral("Overflow")},
        {7, QStringLiteral("Memoria esaurita")},
        {9, QStringLiteral("Indice non compreso nell'intervallo")},
        {11, QStringLiteral("Divisione per zero")},
        {13, QStringLiteral("Tipo non corrispondente")},
        {51, QStringLiteral("Errore interno")},
        {52, QStringLiteral("Nome o numero di file non valido")},
        {53, QStringLiteral("File non trovato")},
        {54, QStringLiteral("Modalità del file non valida")},
        {55, QStringLiteral("File già aperto")},
        {57, QStringLiteral("Errore di I/O sul dispositivo")},
        {58, QStringLiteral("File già esistente")},
        {61, QStringLiteral("Disco pieno")},
        {62, QStringLiteral("Input oltre la fine del file")},
        {67, QStringLiteral("Troppi file")},
        {68, QStringLiteral("Periferica non disponibile")},
        {70, QStringLiteral("Autorizzazione negata")},
        {71, QStringLiteral("Disco non pronto")},
        {75, QStringLiteral("Errore di accesso al percorso/file")},
        {76, QStringLiteral("Impossibile trovare il percorso")},
        {91, QStringLiteral("Variabile oggetto o variabile del blocco With non impostata")},
        {94, QStringLiteral("Utilizzo non valido di Null")},
        {340, QStringLiteral("L'elemento della matrice di controlli non esiste")},
        {360, QStringLiteral("Oggetto già caricato")},
        {362, QStringLiteral("Impossibile scaricare controlli creati in fase di progettazione")},
        {364, QStringLiteral("L'oggetto è stato scaricato")},
        {380, QStringLiteral("Valore della proprietà non valido")},
        {381, QStringLiteral("Indice della matrice di proprietà non valido")},
        {383, QStringLiteral("La proprietà è di sola lettura")},
        {400, QStringLiteral("Form già visualizzato; impossibile visualizzarlo come modale")},
        {401, QStringLiteral("Impossibile visualizzare un form non modale quando è visualizzato un form modale")},
        {429, QStringLiteral("Il componente ActiveX non può creare l'oggetto")},
        {438, QStringLiteral("Proprietà o metodo non supportati")},
        {481, QStringLiteral("Immagine non valida")},
        // Database engine.
        {3000, QStringLiteral("Errore del database.")},
        {3001, QStringLiteral("Argomento non valido.")},
        {3020, QStringLiteral("Aggiornamento senza NuovoRecord o ModificaRecord.")},
        {3021, QStringLiteral("Nessun record corrente.")},
        {3022, QStringLiteral("Impossibile apportare le modifiche richieste alla tabella: verrebbero creati valori duplicati "
                              "nell'indice, nella chiave primaria o nella relazione.")},
        {3024, QStringLiteral("Impossibile trovare il file.")},
        {3026, QStringLiteral("Spazio su disco insufficiente.")},
        {3027, QStringLiteral("Impossibile aggiornare. Il database o l'oggetto è di sola lettura.")},
        {3034, QStringLiteral("La transazione è già stata conclusa o annullata.")},
        {3043, QStringLiteral("Errore del disco.")},
        {3049, QStringLiteral("Il database è danneggiato.")},
        {3050, QStringLiteral("Impossibile bloccare il file.")},
        {3059, QStringLiteral("Accesso al server non riuscito: utente o password non validi.")},
        {3061, QStringLiteral("Parametri insufficienti.")},
        {3075, QStringLiteral("Errore di sintassi nell'istruzione SQL.")},
        {3078, QStringLiteral("Impossibile trovare la tabella o la query di input.")},
        {3113, QStringLiteral("Impossibile aggiornare: nessuna porta di scrittura aperta.")},
        {3142, QStringLiteral("Caratteri trovati dopo la fine dell'istruzione SQL.")},
        {3146, QStringLiteral("Chiamata ODBC non riuscita.")},
        {3151, QStringLiteral("Connessione ODBC non riuscita.")},
        {3163, QStringLiteral("Il campo è troppo piccolo per accettare la quantità di dati che si è tentato di aggiungere.")},
        {3164, QStringLiteral("Impossibile aggiornare il campo.")},
        {3167, QStringLiteral("Il record è stato eliminato.")},
        {3186, QStringLiteral("Impossibile salvare: attualmente bloccato da un altro utente.")},
        {3197, QStringLiteral("I dati sono stati modificati da un altro utente.")},
        {3201, QStringLiteral("Impossibile aggiungere o modificare un record: è necessario un record correlato.")},
        {3219, QStringLiteral("Operazione non valida.")},
        {3260, QStringLiteral("Impossibile aggiornare: attualmente bloccato da un altro utente.")},
        {3265, QStringLiteral("Elemento non trovato in questo insieme.")},
        {3314, QStringLiteral("Il campo non può contenere un valore Null.")},
        {3315, QStringLiteral("Il campo non può essere una stringa di lunghezza zero.")},
        {3317, QStringLiteral("Regola di convalida violata.")},
        {3343, QStringLiteral("Formato di database non riconosciuto.")},
        {3349, QStringLiteral("Overflow del campo numerico.")},
        {3420, QStringLiteral("Oggetto non valido o non più impostato.")},
        {3426, QStringLiteral("Azione annullata da un oggetto associato.")},
        // Controls: grids, lists, collections, the common dialog.
        {6148, QStringLiteral("Numero di riga non valido")},
        {6149, QStringLiteral("Numero di colonna non valido")},
        {30009, QStringLiteral("Valore di Row non valido")},
        {30010, QStringLiteral("Valore di Col non valido")},
        {30011, QStringLiteral("Valore di FixedRows non valido")},
        {30012, QStringLiteral("Valore di FixedCols non valido")},
        {30015, QStringLiteral("Impossibile rimuovere l'ultima riga non fissa")},
        {32755, QStringLiteral("È stato scelto Annulla.")},
        {35600, QStringLiteral("Indice non compreso nei limiti")},
        {35601, QStringLiteral("Elemento non trovato")},
        {35602, QStringLiteral("La chiave non è univoca nell'insieme")},
    };
    // A number missing from the table, zero and negatives included, gets the generic text, and the
    // lookup adds no entry. The result is therefore never empty.
    return descrizioni.value(numero, QStringLiteral("Errore definito dall'applicazione o dall'oggetto"));
}

// The tests run from the most specific outcome to the catch-all, and the result is returned, not
// thrown, so the caller decides whether to raise it again.
ErroreVb ErroreDaEccezione(const std::exception& e)
{
    // The cast is on a pointer, so a mismatch gives null instead of throwing std::bad_cast. A
    // match is copied whole, with its source, database and cause.
    if (const auto* errore = dynamic_cast<const ErroreVb*>(&e))
        return *errore;
    // Types derived from std::bad_alloc, such as std::bad_array_new_length, match too and become
    // error 7.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return ErroreVb(7, DescrizioneErrore(7));
    // The original text must be logged here, because the error returned below does not carry it.
    // It is passed through "%s" so that percent signs in it are not read as format directives.
    qWarning("Errore interno: %s", e.what());
    return ErroreVb(51, DescrizioneErrore(51));
}

// The source comes before the description, so a caller with its own description must pass a source
// too, even an empty one. The error thrown has no database and cause 0; a layer that needs those
// has to construct ErroreVb itself.
void SollevaErrore(long numero, const QString& sorgente, const QString& descrizione)
{
    // A null string and an empty one both count as empty, while a description of blanks is kept.
    // With 13 and nothing else, the error carries "Tipo non corrispondente" and what() reads
    // "Errore(13): Tipo non corrispondente".
    throw ErroreVb(numero, descrizione.isEmpty() ? DescrizioneErrore(numero) : descrizione, sorgente);
}

} // namespace vb
