#pragma once

#include "platform/db/public/ErroriDb.h"
#include "platform/forms/runtime/Costanti.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/TestiValori.h"

#include <QString>
#include <functional>

// The messages of the form engines: one function shows them all, so the program can give them
// the look of its own question dialog once at start.
namespace motori {

using FunzioneMessaggio = std::function<int(const QString& testo, int stile)>;

// Shows `testo` with the buttons of `stile` (forms::MsgBox codes) and answers vbYes, vbNo,
// vbCancel or vbOK; forms::MsgBox until ImpostaMessaggi installs another (empty = MsgBox again).
int Messaggio(const QString& testo, int stile = forms::vbOKOnly);
void ImpostaMessaggi(FunzioneMessaggio funzione);

// The texts shared by every engine.
namespace testi {
inline QString SalvareModifiche() { return QStringLiteral("Salvare le modifiche?"); }
inline QString AnnullareModifiche() { return QStringLiteral("Annullare le modifiche?"); }
inline QString ConfermiCancellazione() { return QStringLiteral("Confermi la cancellazione?"); }
inline QString ValoreNonValido(const QString& descrizione) { return vb::testi::ValoreNonValido(descrizione); }
inline QString CampoObbligatorio(const QString& descrizione) { return QStringLiteral("Campo obbligatorio: ") + descrizione; }
inline QString NessunRecord() { return QStringLiteral("Nessun record trovato"); }
inline QString ChiaveEsistente() { return QStringLiteral("Esiste già un record con questa chiave"); }
inline QString RecordCambiato() { return db::errore::DescrizioneDopoLettura(db::errore::CambiatoDaAltri); }
// The record shown was deleted and a new one of the same key written since it was read (a
// document loaded again over it, by this program or another): `esito` says what became of the
// command ("" none); the card then shows what is stored.
inline QString RecordSostituito(const QString& esito)
{
    return QStringLiteral("Il record è stato sostituito da un altro con la stessa chiave dopo che è stato letto")
        + (esito.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + esito)
        + QStringLiteral(" La maschera mostra ora il record registrato.");
}
inline QString NonSalvate() { return QStringLiteral("le modifiche non sono state salvate."); }
inline QString NonCancellato() { return QStringLiteral("non è stato cancellato."); }
// A save or a move with nothing left to save: what was saved before went onto the record replaced.
inline QString SalvateSulSostituito() { return QStringLiteral("le modifiche salvate prima non sono nel nuovo record."); }
// `cancellazione` for a delete, else a save.
inline QString RecordSostituito(bool cancellazione) { return RecordSostituito(cancellazione ? NonCancellato() : NonSalvate()); }
// A write with nothing typed (a delete, a mark) refused because the record changed after it was
// read; the card then shows what is stored. `esito` says what became of the command.
// `daQuestoProgramma`: every change is one this program wrote itself (another of its windows), else
// who made it is not known.
inline QString RecordModificato(const QString& esito, bool daQuestoProgramma)
{
    return QStringLiteral("Il record è stato modificato ")
        + (daQuestoProgramma ? QStringLiteral("da un'altra finestra di questo programma")
                             : QStringLiteral("da un'altra postazione o da un'altra finestra"))
        + QStringLiteral(" dopo che è stato letto: ") + esito + QStringLiteral(" La maschera mostra ora il record registrato.");
}
// A write refused because the record went (3167) after it was read: `esito` says what became of the
// command; the card then goes back to the search.
inline QString RecordEliminato(const QString& esito)
{
    return QStringLiteral("Il record è stato eliminato da un'altra postazione o da un'altra finestra dopo che è stato "
                          "letto: ")
        + esito;
}
// A delete refused because the record changed (3197) or went (3167) after it was read; the card
// then shows what is stored.
inline QString CancellazioneRifiutata(long numero, bool daQuestoProgramma)
{
    if (numero == db::errore::RecordCancellato)
        return QStringLiteral("Il record era già stato eliminato da un'altra postazione o da un'altra finestra dopo che "
                              "è stato letto.");
    return RecordModificato(NonCancellato(), daQuestoProgramma);
}
// A save refused because the record went after it was read, in the database layer's words.
inline QString RecordEliminato() { return db::errore::DescrizioneDopoLettura(db::errore::RecordCancellato); }
inline QString TestoNonTrovato() { return QStringLiteral("Testo non trovato"); }
// A save or delete asked of a form opened read only.
inline QString SolaLettura() { return QStringLiteral("Aperta in sola lettura: non è possibile salvare né cancellare"); }
// The answer of a command that one of the form's grids stopped (a cell refused, a row it kept
// waiting that could not be written): the grid itself told why.
inline QString FermatoDaGriglia() { return vb::DescrizioneErrore(db::errore::AnnullataDaOggettoAssociato); }
QString Errore(long numero, const QString& descrizione);
// A save the database refused: the row changed or deleted after it was read in words, any other
// error as Errore.
QString SalvataggioRifiutato(long numero, const QString& descrizione);
} // namespace testi

// The three questions, answered as the engines need them.
int ChiediSalvare();          // vbYes, vbNo or vbCancel
bool ConfermaAnnullare();     // Sì
bool ConfermaCancellazione(const QString& testo = testi::ConfermiCancellazione());  // Sì; default No

} // namespace motori
