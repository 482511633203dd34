#pragma once

#include "platform/db/public/Database.h"
#include "platform/help/EventiAiuto.h"
#include "platform/help/FormAiuto.h"
#include "platform/help/OggettoOpzioni.h"
#include "platform/help/OggettoRicerca.h"
#include "platform/help/OpzioneAiuto.h"
#include "platform/vb/Variant.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>

namespace db {
class ConnessioneDb;
}
namespace forms {
class Control;
class Form;
}
namespace menu {
class MenuClient;
}

namespace help {

class InterrogazioneAiuto;
class OggettoAusiliario;
struct DefinizioneTipo;

// The suite's help and lookup object: lookup lists and code decodings of the field kinds of
// RegistroTipi over the company database, its own help form, the lookup and options objects
// and named properties. One object for the run, initialised once (Inizializza) with the
// company database and the colours it paints fields with.
//
// Errors (vb::ErroreVb): 91 before Inizializza; 5 for a field kind it does not know (after
// asking the program through ClsPrepDecod); 3265 for a description column or a field name the
// table does not have; the database layer's errors of the queries.
class AiutoDecod {
public:
    // What a code that does not exist shows in its description.
    static inline const QString Inesistente = QStringLiteral("** INESISTENTE **");

    AiutoDecod();
    ~AiutoDecod();
    AiutoDecod(const AiutoDecod&) = delete;
    AiutoDecod& operator=(const AiutoDecod&) = delete;

    EventiAiuto* Eventi() { return eventi_.get(); }
    help::FormAiuto* FormAiuto();

    // Takes the run's context: the main form, the menu client, the auxiliary object (linked to
    // this object so the engines reach the lookups through it), the connection and the id of
    // the company database, its DAO database, the normal back colour of fields, the error
    // colour, the image-set code and the date format of the lists. The objects come back as
    // they were given.
    void Inizializza(forms::Form*& principale, menu::MenuClient*& menuClient, OggettoAusiliario*& ausiliario,
                     db::ConnessioneDb*& connessione, QString& idDb, db::Database& dbAzienda, long& coloreSfondo,
                     long& coloreErrore, QString& tipoImmagini, QString& formatoData);

    // Named properties ("PathDbMenu", "MostraImg", "DoveMostraImg", "NomeColImg", "DirImgArt",
    // "ImgRapVertOriz", "ImgDimReali"); the type code plays no part. Names ignore case.
    void ImpostaProprieta(const QString& nome, int tipo, const vb::Variant& valore);
    vb::Variant LeggiProprieta(const QString& nome) const;

    help::OggettoRicerca& OggettoRicerca() { return ricerca_; }
    help::OggettoOpzioni& OggettoOpzioni() { return opzioni_; }

    // Opens the lookup list of the kind over `sopra` for the key code: 113 (F2) sorted by code,
    // 114 (F3) by description, both on the whole list positioned on the field's code; 115-123
    // and negative codes (the lookup after a code that does not exist) search for the field's
    // text. Other key codes open nothing and answer Empty. `colonne` names further columns
    // (checked against the table); `filtro` is the caller's SQL condition.
    // A choice writes the code into `codice` (not for the e-mail lookup, option "x..."), the
    // description into `descrizione`, records the row for OggettoRicerca().RetVal and the cell
    // in "RetField"/"Text", sets `scelto` to -1 and answers -1; leaving answers 0. With
    // "RetZeroRec" 1 a search that finds no row opens nothing: the description shows
    // Inesistente and the answer is 1.
    vb::Variant ApriRicerca(const QString& tipo, forms::Control& codice, forms::Control& descrizione, int codiceTasto,
                            forms::Form* sopra, const OpzioneAiuto& opzione, int& scelto, int flagRicerca,
                            const QString& colonne, const QString& filtro);

    // Decodes the code of a field: -1 when it exists, its description (or the column
    // `colonnaDescrizione`) in `descrizione` and the field's error colour taken away; a code
    // that does not exist shows Inesistente, paints the field with the error colour (unless
    // `silenzioso` is not 0) and answers 0; an empty code empties the description and answers
    // 0. `campi` holds a column name or an array of them and receives their values (Empty when
    // there is no row).
    vb::Variant DecodificaCodice(const QString& tipo, forms::Control& codice, forms::Control& descrizione,
                                 const OpzioneAiuto& opzione, int silenzioso, const QString& colonnaDescrizione,
                                 int passThrough, vb::Variant& campi, const QString& filtro);

    // Decodes a code value: -1 when it exists, with its description in `descrizione`; an
    // empty or unknown code leaves the description "" and the fields Empty and answers 0.
    vb::Variant DecodificaEstesa(const QString& tipo, const vb::Variant& codice, QString& descrizione,
                                 const OpzioneAiuto& opzione, int riservato, int passThrough1, int passThrough2,
                                 const QString& passThrough3, int passThrough4, vb::Variant& campi,
                                 const QString& filtro);

    // The context given to Inizializza.
    db::ConnessioneDb* Connessione() const { return connessione_; }
    const QString& IdDb() const { return idDb_; }
    long ColoreSfondo() const { return coloreSfondo_; }
    long ColoreErrore() const { return coloreErrore_; }
    const QString& FormatoData() const { return formatoData_; }

private:
    const DefinizioneTipo& definizione(const QString& tipo, const QString& codice, bool soloDecodifica);
    InterrogazioneAiuto interrogazione(const DefinizioneTipo& def) const;
    // The first row of the code, every column; no row = empty.
    QHash<QString, vb::Variant> leggiRiga(const InterrogazioneAiuto& q, const QString& codice,
                                          const OpzioneAiuto& opzione, const QString& filtro) const;
    long contaRighe(const InterrogazioneAiuto& q, const QString& condizione) const;
    void riempiCampi(vb::Variant& campi, const QHash<QString, vb::Variant>* riga) const;
    QString valoreColonna(const QHash<QString, vb::Variant>& riga, const QString& colonna) const;

    std::unique_ptr<EventiAiuto> eventi_;
    QPointer<help::FormAiuto> formAiuto_;
    help::OggettoRicerca ricerca_;
    help::OggettoOpzioni opzioni_;
    QHash<QString, vb::Variant> proprieta_;  // by lower-case name

    db::ConnessioneDb* connessione_ = nullptr;
    QString idDb_;
    long coloreSfondo_ = 0;
    long coloreErrore_ = 255;
    QString tipoImmagini_;
    QString formatoData_ = QStringLiteral("dd/mm/yyyy");
    bool inizializzato_ = false;
};

} // namespace help
