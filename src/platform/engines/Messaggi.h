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
// document loaded again over it, by this program or another): `cancellazione` for a delete.
inline QString RecordSostituito(bool cancellazione)
{
    return QStringLiteral("Il record è stato sostituito da un altro con la stessa chiave dopo che è stato letto: ")
        + (cancellazione ? QStringLiteral("non è stato cancellato.") : QStringLiteral("le modifiche non sono state salvate."))
        + QStringLiteral(" La maschera mostra ora il record registrato.");
}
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
