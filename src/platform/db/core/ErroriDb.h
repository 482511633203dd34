#pragma once

#include "platform/vb/Currency.h"
#include "platform/vb/ErroreVb.h"

#include <QString>

// The numbers of the database errors that callers test, as the suite's DAO engine gives them.
namespace db::errore {

constexpr long Generico = 3000;             // any other engine failure, with its message
constexpr long TipoNonValido = 3001;        // an argument of the wrong kind (open type ...)
constexpr long AggiornaSenzaModifica = 3020;  // field written or update without edit/new
constexpr long NessunRecordCorrente = 3021;
constexpr long ChiaveDuplicata = 3022;
constexpr long FileNonTrovato = 3024;
constexpr long ErroreDisco = 3043;        // the file could not be written (or read): the disk or its system failed
constexpr long TransazioneChiusa = 3034;  // the operation's transaction was ended under it
constexpr long SpazioEsaurito = 3026;     // the disk is full, or too full for what is asked
constexpr long SolaLettura = 3027;
constexpr long DatabaseDanneggiato = 3049;
constexpr long FileSystemDiRete = 3050;   // locks may not hold: network, a folder's view, ground unknown
constexpr long ParametriInsufficienti = 3061;  // a column the statement names does not exist
constexpr long SintassiSql = 3075;
constexpr long TabellaNonTrovata = 3078;
constexpr long ScritturaNonAmmessa = 3113;   // a watched table written outside every write scope (PorteScrittura.h)
constexpr long CaratteriDopoIstruzione = 3142;  // more than one statement in one text
constexpr long LoginNonValido = 3059;     // the server refused the user or password
constexpr long ChiamataOdbc = 3146;
constexpr long ConnessioneOdbc = 3151;    // the server or data source cannot be reached, or was lost
constexpr long CampoTroppoPiccolo = 3163;
constexpr long CampoNonAggiornabile = 3164;
constexpr long CambiatoDaAltri = 3197;  // the data was changed by another user meanwhile
constexpr long RecordCancellato = 3167;
constexpr long RecordCorrelatoRichiesto = 3201;  // foreign key
constexpr long Bloccato = 3260;
constexpr long ElementoNonTrovato = 3265;
constexpr long CampoNonNullo = 3314;
constexpr long RegolaValidazione = 3317;
constexpr long CampoNumericoTraboccato = 3349;  // a value the column cannot keep as it is
constexpr long FormatoNonRiconosciuto = 3343;
constexpr long OggettoNonValido = 3420;     // unknown database id or recordset handle
constexpr long AnnullataDaOggettoAssociato = 3426;  // a bound grid kept what is typed in it

// The description of 3151 when the connection of an open database is lost: what happened and
// what the user does meanwhile. The program goes on: once the server answers again, the next
// statement opens a new connection (see ConnessioneDb).
inline QString DescrizioneConnessionePersa()
{
    return QStringLiteral("La connessione con il server del database si è interrotta: l'operazione in corso non è "
                          "stata completata e le sue modifiche non sono state salvate. Non chiudere il programma né "
                          "le finestre con dati da salvare: quando il server sarà di nuovo raggiungibile, ripetere "
                          "l'operazione.");
}

// The description of 3151 when the connection is lost under a read made outside a transaction:
// nothing of the user's was being saved, the data was not read.
inline QString DescrizioneLetturaPersa()
{
    return QStringLiteral("La connessione con il server del database si è interrotta: i dati non sono stati letti. "
                          "Non chiudere il programma né le finestre con dati da salvare: quando il server sarà di "
                          "nuovo raggiungibile, ripetere l'operazione.");
}

// 3260 from a file whose write lock another connection held past the lock wait: another program
// is writing to it (a shell's open transaction, a backup). The file's locks name no holder, and no
// station's lock row is being written: a caller that takes a wait for another station's row tells
// this one as it is (FileOccupato). Told apart by its cause, which every copy of the error keeps
// (vb::ErroreVb::conDescrizione), not by its words.
constexpr long CausaFileOccupato = 1;
inline QString DescrizioneFileOccupato()
{
    return QStringLiteral("Impossibile aggiornare: il file del database è occupato da un altro programma che vi sta "
                          "scrivendo. Riprovare quando avrà finito.");
}
inline bool FileOccupato(const vb::ErroreVb& e)
{
    return e.numero() == Bloccato && e.causa() == CausaFileOccupato;
}

// What a commit that could not write (a full disk, an error of the disk) adds to the error's own
// words: the transaction was rolled back whole.
inline QString NienteSalvato() { return QStringLiteral("Le modifiche non sono state salvate."); }
inline bool ScritturaNonRiuscita(long numero) { return numero == SpazioEsaurito || numero == ErroreDisco; }

// 3151 from a commit whose answer the connection lost (the user's "Interrompi", a network that
// went): the COMMIT was sent, and the server may have committed the whole transaction or none of
// it. A write sent outside a transaction is its own commit, and is told the same way. The caller
// that needs to know reads its data again once the server answers; the description says as much
// to whoever shows it. Told apart by its cause (EsitoIgnoto), which every copy of the error keeps.
constexpr long CausaEsitoIgnoto = 2;
class ConsolidaSenzaRisposta : public vb::ErroreVb {
public:
    ConsolidaSenzaRisposta(const QString& sorgente, const QString& database)
        : vb::ErroreVb(ConnessioneOdbc, Descrizione(), sorgente, database, CausaEsitoIgnoto)
    {
    }
    static QString Descrizione()
    {
        return QStringLiteral("La connessione con il server del database si è interrotta mentre il server confermava "
                              "le modifiche: non è noto se siano state salvate. Non chiudere il programma: quando il "
                              "server sarà di nuovo raggiungibile, controllare i dati prima di ripetere l'operazione.");
    }
};

inline bool EsitoIgnoto(const vb::ErroreVb& e)
{
    return e.numero() == ConnessioneOdbc && e.causa() == CausaEsitoIgnoto;
}

// 3034 from a write of an operation whose transaction another level ended meanwhile (it runs
// outside any transaction otherwise), and from the commit of one whose transaction was rolled back:
// what it wrote is gone.
class TransazioneFinita : public vb::ErroreVb {
public:
    TransazioneFinita(const QString& sorgente, bool annullata)
        : vb::ErroreVb(TransazioneChiusa, annullata ? DescrizioneAnnullata() : DescrizioneConclusa(), sorgente)
    {
    }
    static QString DescrizioneAnnullata()
    {
        return QStringLiteral("La transazione dell'operazione è stata annullata: le modifiche non sono state salvate.");
    }
    static QString DescrizioneConclusa()
    {
        return QStringLiteral("La transazione dell'operazione si è già conclusa: la modifica non è stata salvata.");
    }
};

// What the forms tell the user when the row being saved was changed (3197) or deleted (3167)
// after it was read, the record cards, the line editors and the grids alike; "" for any other
// number. Where the text says so, the form keeps what was typed on screen and reads the row
// again with "Annulla".
inline QString DescrizioneDopoLettura(long numero)
{
    switch (numero) {
    case CambiatoDaAltri:
        return QStringLiteral("Il record è stato modificato da un'altra postazione dopo che è stato letto: le modifiche "
                              "non sono state salvate. I dati digitati restano a video; con Annulla si rilegge il record.");
    case RecordCancellato:
        return QStringLiteral("Il record è stato eliminato da un'altra postazione o da un'altra finestra dopo che è "
                              "stato letto: le modifiche non sono state salvate.");
    default:
        return {};
    }
}

// A value refused for one column: a Null where the column takes none (3314), a text longer than
// the column (3163), an amount a file cannot keep exactly (3349). The layer knows the column only,
// and a table's or a column's name means nothing to the user: its description names no field (the
// column goes to the log). Who knows the field as the form shows it names it with DelCampo; one
// catch (of this class) serves every such refusal.
class RifiutoDiColonna : public vb::ErroreVb {
public:
    const QString& Colonna() const { return colonna_; }
    // The same refusal (number, source, database), said of the field `nome` as the user sees it.
    virtual vb::ErroreVb DelCampo(const QString& nome) const = 0;

protected:
    RifiutoDiColonna(long numero, const QString& descrizione, const QString& sorgente, const QString& database,
                     const QString& colonna);

private:
    QString colonna_;
};

// 3314: a Null for a column that takes none.
class CampoNullo : public RifiutoDiColonna {
public:
    CampoNullo(const QString& colonna, const QString& sorgente, const QString& database = {});
    vb::ErroreVb DelCampo(const QString& nome) const override;
};

// 3163: a text of `caratteri` characters for a column that holds `massimo`.
class TestoTroppoLungo : public RifiutoDiColonna {
public:
    TestoTroppoLungo(const QString& colonna, int caratteri, int massimo, const QString& sorgente);
    vb::ErroreVb DelCampo(const QString& nome) const override;

private:
    int caratteri_;
    int massimo_;
};

// 3349 for an amount an SQLite file cannot keep exactly (from 549.755.813.888 up with more than
// 15 figures).
class ImportoNonConservabile : public RifiutoDiColonna {
public:
    ImportoNonConservabile(const QString& colonna, vb::Currency importo, const QString& sorgente);
    // The same refusal, with where the amount was going in the user's words: "del campo 'Prezzo
    // unitario'", "dell'elemento PrezzoUnitario (...)".
    vb::ErroreVb Per(const QString& dove) const;
    vb::ErroreVb DelCampo(const QString& nome) const override;

private:
    vb::Currency importo_;
};

// A duplicate key on either engine: 3022 on the file, 3146 from the server (as through
// ODBC, where 3146 may also stand for another refusal, so retries on it stay bounded).
constexpr bool ChiaveDoppia(long numero) { return numero == ChiaveDuplicata || numero == ChiamataOdbc; }

} // namespace db::errore
