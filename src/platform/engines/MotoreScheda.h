#pragma once

#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ScrittureProprie.h"
#include "platform/engines/CampoLegato.h"
#include "platform/engines/Comuni.h"
#include "platform/engines/MotoreForm.h"
#include "platform/engines/PortaScrittura.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/runtime/Form.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class ConnessioneDb;
}
namespace help {
class OggettoAusiliario;
}

namespace motori {

class ElencoCollegato;
class RichiamiScheda;

// The record-card engine: one row of one table shown in bound boxes, found by its key,
// navigated in key order, saved (only the changed columns) and deleted, each write one
// transaction with the card's hooks. States: 0 search (the key boxes take the key), 1 a stored
// record shown, 2 a new record not yet saved.
//
// A save of a record changed after it was read (3197) writes nothing and says so
// (testi::RecordCambiato), what was typed staying on screen, until "Annulla" reads it again.
// Only a change this program wrote itself through a recordset on the card's own connection
// (db::AscoltaScrittureProprie: another of its forms posted or printed the invoice), in columns
// the user did not type, is taken without a word: the record is read again under what was
// typed and saved. A change of another station, another program or another connection is never
// taken, nor one this program wrote by a statement, which is not known row by row. A state
// column (DefinisciColonnaStato) that changed is never taken unseen: its own words say what
// changed, unless this program changed it and the user typed only columns it leaves free.
// A record deleted and written anew under the key shown since it was read (a document loaded over
// it) is another record, whatever its columns hold: known when this program wrote it
// (ricordaScrittura, a row inserted under the key shown) or when the instance column
// (DefinisciColonnaIstanza) stored differs from the one read. Its save or delete is refused
// (testi::RecordSostituito) and the card shows what is stored; so is a save, a move, "Duplica" or
// the close with nothing left to save, when the card saved onto the record since it showed it (those
// saves went onto the record replaced); with nothing saved, a move goes on and the close closes.
// A delete or a mark refused because the record changed or went after it was read says that it was
// not done and, when every change is this program's own, that another of its windows made it; the
// card shows what is stored. A record deleted after it was read (3167) is told once and the card
// goes back to the search, so its close asks nothing more. Any other refusal reads the record again
// before it is told, so a failed read is the one error told. Every failed write is told by one tail
// (diciFallimento), in the words of the command that wrote.
//
// Errors raised by the set-up: 3265 unknown column, 438 a card or list lacking its callback
// interface, 35601 unknown field name, 5 invalid argument. EseguiComando lets no error out: it
// rolls back, reports "Errore(n): ..." once and keeps the state it had. Every command but
// "Menu" first passes the card's grids through their gate (Form::LasciaCelle): a refused cell
// stops it.
//
// A QObject released with deleteLater: "Chiudi" unloads the card, which releases the engine
// while the command still runs.
class MotoreScheda : public QObject, public MotoreForm {
    Q_OBJECT

public:
    // The keys of its toolbar buttons, in the order of their pictures (1..15).
    static const QStringList& ChiaviPulsanti();

    MotoreScheda();
    ~MotoreScheda() override;

    // ---- set-up, in the card's order
    void ImpostaAiuto(help::OggettoAusiliario* aiuto) { aiuto_ = aiuto; }
    void ImpostaTabella(const QString& tabella);
    void ImpostaModalitaA(std::int16_t) {}
    void ImpostaModalitaB(std::int16_t) {}
    void ImpostaModalitaC(std::int16_t) {}
    void ImpostaModalitaD(std::int16_t) {}
    void AbilitaOperazione(std::int16_t codice, bool attiva = true);
    // V1 description; V2 = 1 key; V7 default; V8 numeric picture; V9 = 1 progressive key;
    // V10 display mask; the others are accepted and ignored. The column is checked against
    // the table when Inizializza ends the binding (3265).
    void DefinisciCampo(const QString& campo, forms::TextBox& casella, const vb::Variant& V1 = {},
                        const vb::Variant& V2 = {}, const vb::Variant& V3 = {}, const vb::Variant& V4 = {},
                        const vb::Variant& V5 = {}, const vb::Variant& V6 = {}, const vb::Variant& V7 = {},
                        const vb::Variant& V8 = {}, const vb::Variant& V9 = {}, const vb::Variant& V10 = {},
                        const vb::Variant& V11 = {}, std::int16_t intero = 0, const QString& operatore = {});
    // A column that decides what the user may still do with the record (posted, printed). When
    // it changed after the record was read, a save is refused with `testo`(value read, value
    // now), whoever changed it; only when this program changed it and the user typed none of
    // `vincolate` (the columns the state fixes; empty: every column) is the change taken as any
    // other of the program's own. Checked in the order given. `dopoSalvataggio`(value read, the
    // columns of `vincolate` the save changed, in the binding's order), when given, is asked before
    // a save of a stored record that changes any of them: what it answers ("" nothing) is told once
    // the save is committed (a posted invoice whose journal keeps the old values).
    void DefinisciColonnaStato(const QString& colonna, const QStringList& vincolate,
                               std::function<QString(const vb::Variant& letto, const vb::Variant& ora)> testo,
                               std::function<QString(const vb::Variant& letto, const QStringList& cambiate)>
                                   dopoSalvataggio = {});
    // A column that only a record written anew under the key changes (a load's own mark), whatever
    // the other columns hold: a record whose stored value differs from the one read was replaced.
    // A table that lacks it (a file the program could not add it to) leaves a record replaced by
    // another station unknown: IstanzaMancante, for the card's write door to refuse.
    void DefinisciColonnaIstanza(const QString& colonna) { colonnaIstanza_ = colonna; }
    bool IstanzaMancante() const { return istanzaMancante_; }
    // A box of the card's own that writes a bound box when the user leaves it (a date or time shown
    // apart, a text shown on lines): locked with the bound boxes, so that a read-only card shows
    // nothing it could not store.
    void DefinisciSpecchio(forms::TextBox& casella) { specchi_.push_back(&casella); }
    void ImpostaCampoChiave(forms::TextBox& casella) { campoChiave_ = &casella; }
    void ImpostaCampoVaria(forms::TextBox& casella) { campoVaria_ = &casella; }
    void ImpostaContenitoreChiave(forms::Control& c) { contChiave_ = &c; }
    void ImpostaContenitoreDati(forms::Control& c) { contDati_ = &c; }
    forms::Control* LeggiContenitoreDati() const { return contDati_; }
    void ImpostaColoreTesto(long c) { coloreTesto_ = c; }
    void ImpostaColoreTestoDisab(long c) { coloreTestoDisab_ = c; }
    void ImpostaColoreErrore(long c) { coloreErrore_ = c; }
    void ImpostaColoreSfondo(long c) { coloreSfondo_ = c; }
    // The card (a RichiamiScheda), the connection and database, the list form (may be null; an
    // ElencoCollegato), handed back unchanged. Ends the binding and enters the search state.
    void Inizializza(forms::Form& scheda, db::ConnessioneDb& connessione, const QString& idDb, forms::Form*& lista);
    // Creates the list form again when "Lista" finds it unloaded.
    void ImpostaCreaLista(std::function<forms::Form*()> crea) { creaLista_ = std::move(crea); }
    // The write door of every save and delete (its level is oiAbilRW): the card's own check goes
    // there. A refusal that turns the card read only lasts until a record is shown anew or the
    // search comes back, whose next write asks again.
    PortaScrittura& Porta() { return porta_; }
    void ImpostaToolbar(const QString& tipoImmagini, forms::Toolbar& barra, forms::ImageList& piccole,
                        forms::ImageList& grandi);

    // ---- runtime
    void LeggiStato(std::int16_t& stato) const { stato = stato_; }
    std::int16_t LeggiStato() const { return stato_; }
    void EseguiComando(const QString& chiave);
    // A record shown that was replaced since it was read (see above), by this program or another
    // station; reads the stored instance column. False in any other state.
    bool RecordSostituito();
    // The record shown replaced: the card shows what is stored and says so, `esito` saying what
    // became of the command (testi::RecordSostituito).
    void MostraSostituito(const QString& esito);
    // A column of the record shown written by a command of the card's own (a mark) with nothing
    // typed (5 otherwise: its callers save first), as a save writes: through the write door in one
    // transaction of `operazioni`, only while the row is as it was read. A row changed since only in
    // other columns, by anyone (a print's mark, another station's save), is read again and written
    // once more: the mark writes nothing anyone else wrote. `dopo` runs once the write's level has
    // ended, before anything is told. True when written; else the refusal was told, `esito` saying
    // what became of the mark ("la fattura non è stata ..."), never words about typing: a record
    // replaced, or changed in the marked column, since it was read, the card then showing what is
    // stored (so the next try writes onto it); one deleted, the card back to the search; any other
    // error as an error, nothing written.
    bool Segna(const QString& colonna, const vb::Variant& valore, const QString& esito,
               const db::GuardiaTransazione::Operazioni& operazioni, const std::function<void()>& dopo);
    db::AccessoDati& LeggiGestoreRecordset() { return ad_; }
    QString LeggiChiaveRecordset() const { return h_; }
    // The field of a column or composite text; 35601 when none.
    CampoLegato& LeggiCampi(const QString& nome);
    // The column (or composite text) of a bound box; 35601 for an unbound one.
    QString NomeCampo(const forms::Control& casella) const;
    void CampoGotFocus(const QString& nome);
    // The box leaves its edit form: a text that reads shows in the display form and is taken
    // (true); one that does not takes the error colour and is refused (false).
    bool CampoLostFocus(const QString& nome);
    void CampoModificato() {}
    bool PuoChiudere();
    void ImpostaListaAperta(std::int16_t aperta);
    // For the list's selection panel: the key columns, the record of a key (values in that
    // order) shown on the card, the card itself.
    QStringList ChiaviScheda() const;
    bool MostraRecord(const QVector<vb::Variant>& chiave, bool chiediPrima = true);
    forms::Form* Form() const { return scheda_; }

    // ---- MotoreForm
    void ovLeggiPar(const QString& nome, const vb::Variant& valore) override { parametri_.Scrivi(nome, valore); }
    vb::Variant ovLeggiPar(const QString& nome) const override { return parametri_.Leggi(nome); }
    std::int16_t oiAbilRW() const override { return porta_.Livello(); }
    void oiAbilRW(std::int16_t livello) override;
    QString TastoPremuto(int keyCode) override;
    std::int16_t oiFlagOpe() const override { return stato_; }
    vb::Variant VarDati(int quale = -1) override;

private:
    struct Legame {
        std::unique_ptr<CampoLegato> campo;
        QString nome;
        QPointer<forms::TextBox> casella;
        bool chiave = false;
        bool progressivo = false;
        vb::Variant predefinito;
        vb::Variant picture;
        QString descrizione;
        QString maschera;
    };

    // Steps of the commands.
    bool comando(const QString& chiave);  // false: not an engine key
    bool lascia();                        // leaves the record: false = stay
    bool ricerca();
    // `unire`: a record this program changed in columns the user did not type is read again
    // and saved once more (cambiatoDopoLettura).
    bool salva(bool unire = true);
    // What the save's level came to, told once the level has ended.
    struct EsitoSalvataggio {
        bool fermato = false;                   // the card's before-hook stopped it, and told why
        QString rifiuto;                        // the door's or the engine's own check's refusal
        forms::TextBox* rifiutata = nullptr;    // the box the refusal or the database's error is about
        ErroreCatturato errore;                 // what the write or the commit raised
        QVector<vb::Variant> chiave;            // the record saved
    };
    EsitoSalvataggio scriviNellaTransazione();
    QVector<vb::Variant> aggiornaRecord();
    QVector<vb::Variant> inserisciRecord();
    vb::Variant prossimoProgressivo(const Legame& prog);
    bool dopoSalvataggioFallito(const EsitoSalvataggio& esito, bool unire);
    std::optional<QString> cambiatoDopoLettura();
    // The record as stored now beside the one read: the columns that changed (lower-case), and
    // whether each holds what this program wrote into it (ricordaScrittura). `h` holds the row read
    // now; nullopt when there is none.
    struct Confronto {
        QSet<QString> cambiate;
        bool tuttoProprio = true;
        QHash<QString, vb::Variant> letto;
    };
    std::optional<Confronto> confrontaMemorizzato(QString& h);
    // A record left with nothing to save (a move, "Duplica", the close): false when the card saved
    // onto it since it showed it and it was replaced since (told, the stored record shown).
    bool lasciaSostituito();
    // A failed write of the record shown as a value, its level ended: the record replaced, changed
    // (3197) or deleted (3167) since it was read, or any other error. Worded only by diciFallimento.
    struct Fallimento {
        enum class Genere { Sostituito, Cambiato, Eliminato, Altro };
        Genere genere = Genere::Altro;
        ErroreCatturato errore;
    };
    Fallimento fallimento(const ErroreCatturato& errore);
    // What the command that wrote says of its failures.
    struct Parole {
        QString esito;             // what became of the command, after a replacement (testi::RecordSostituito)
        QString cambiato;          // the row changed after it was read
        QString eliminato;         // the row deleted after it was read
        bool digitato = false;     // a save: what was typed stays on screen over the record as it was read
    };
    void diciFallimento(const Fallimento& f, const Parole& parole, forms::TextBox* casella = nullptr);
    // The record as stored changed since it was read, every change one this program wrote itself.
    bool cambiatoDaQuestoProgramma();
    // The row read into `h` becomes the one shown: the fields take it under what was typed.
    void prendiLetto(QString& h);
    QString avvisoDopoSalvataggio();
    void ricordaScrittura(const db::RigaScritta& riga);
    void cancella();
    ErroreCatturato cancellaNellaTransazione(db::GuardiaTransazione& transazione);
    void annulla();
    void nuovoRecord(bool duplica);
    void tornaARicerca(bool variaChiave, bool predefiniti);
    bool naviga(const QString& verso);
    void lista();
    void versoLista(bool avanti);
    bool mostraCorrente();
    QString selezioneRecord(const QVector<vb::Variant>& chiave) const;
    bool apriPerChiave(const QVector<vb::Variant>& chiave);
    bool rileggiDopoErrore(const QVector<vb::Variant>& chiave, const ErroreCatturato& errore);
    void cambiaStato(std::int16_t nuovo);
    void aggiornaBarra();
    void applicaStato();

    bool gancio(bool prima, std::int16_t codice, vb::Variant& pvRit, const vb::Variant& arg = {});
    bool gancio(bool prima, std::int16_t codice);
    bool primaDellaTransazione(std::int16_t codice);  // the card's questions, before the level
    void dopoLaTransazione(std::int16_t codice);      // what the card took for it let go, after the level
    QVector<Legame*> chiavi() const;
    Legame* legameDi(const forms::Control* c) const;
    Legame* progressivo() const;
    QVector<vb::Variant> chiaveMostrata() const;
    std::optional<QVector<vb::Variant>> chiaveDigitata() const;
    QString condizioneChiave(const QVector<vb::Variant>& valori) const;
    QString letterale(const vb::Variant& v, const Legame& l) const;
    void fuoco(forms::TextBox* c);
    forms::TextBox* casellaDellaColonna(const QString& colonna) const;  // null when no box shows it
    // A box whose value a save refused: shown by the card, told (`messaggio`), then focused.
    void diciRifiuto(forms::TextBox* c, const QString& messaggio);
    QString modificati() const;

    help::OggettoAusiliario* aiuto_ = nullptr;
    QString tabella_;
    QSet<int> operazioni_;
    std::vector<Legame> legami_;
    std::vector<QPointer<forms::TextBox>> specchi_;
    QPointer<forms::TextBox> campoChiave_;
    QPointer<forms::TextBox> campoVaria_;
    QPointer<forms::Control> contChiave_;
    QPointer<forms::Control> contDati_;
    long coloreTesto_ = 0x80000008L;
    long coloreTestoDisab_ = 0x80000011L;
    long coloreErrore_ = 255;
    long coloreSfondo_ = 0x80000005L;

    QPointer<forms::Form> scheda_;
    RichiamiScheda* richiami_ = nullptr;
    db::ConnessioneDb* connessione_ = nullptr;
    QString idDb_;
    QPointer<forms::Form> lista_;
    QPointer<forms::Form> listaCollegata_;  // the list load that impOggBase was given
    std::function<forms::Form*()> creaLista_;
    bool listaAperta_ = false;
    QPointer<forms::Toolbar> barra_;

    struct ColonnaStato {
        QString colonna;           // lower-case, as the others below
        QSet<QString> vincolate;
        std::function<QString(const vb::Variant&, const vb::Variant&)> testo;
        std::function<QString(const vb::Variant&, const QStringList&)> dopoSalvataggio;
    };
    std::vector<ColonnaStato> stati_;
    QStringList colonneTabella_;
    quint64 ascoltoScritture_ = 0;
    // What this program wrote into the record shown since it was read, by column (lower-case).
    QHash<QString, vb::Variant> scrittureProprie_;
    // A row of the key shown was inserted by this program since it was read: the record was replaced.
    bool sostituito_ = false;
    // This card saved onto the record shown since it showed it (a replacement then takes those saves).
    bool salvatoSulRecord_ = false;
    QString colonnaIstanza_;
    bool istanzaMancante_ = false;  // declared, and not in the table

    db::AccessoDati ad_;
    QString h_;
    std::int16_t stato_ = 0;
    PortaScrittura porta_{[this](std::int16_t) { applicaStato(); }};
    ParametriMotore parametri_;
};

} // namespace motori
