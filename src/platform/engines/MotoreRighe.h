#pragma once

#include "platform/db/public/AccessoDati.h"
#include "platform/engines/CampoLegato.h"
#include "platform/engines/Comuni.h"
#include "platform/engines/MotoreForm.h"
#include "platform/engines/PortaScrittura.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/controls/ImageList.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/Form.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class ConnessioneDb;
}
namespace help {
class OggettoAusiliario;
}

namespace motori {

class RichiamiRighe;

// The line-grid engine: the rows of one table for one invoice in a grid, the current row in
// bound boxes. States: 0 no row, 1 a row shown, 2 a new row. Every save and delete is one
// transaction with the form's hooks, and the row set is read again after it (the hooks move
// stored keys by SQL). Leaving a changed row saves it without a question; leaving an untouched
// new row drops it; closing asks.
//
// What the user types in the form's other grids (a line's own sub-grid, whose recordset writes
// as its owner says: RecordsetModel::Scrittura::DelProprietario) belongs to the row shown: every
// command but "Punta", "Menu" and "Annulla", and every row change of the grid, first passes the
// form's grids through their gate (Form::LasciaCelle; a refused cell stops it). The rows those
// grids keep waiting are written with the row, in its transaction, once its checks pass ("Salva",
// leaving the row): both or neither. They are asked about with the row's own changes on closing,
// and dropped by "Annulla", which also drops a cell being edited there, refused or not.
//
// Set-up errors: 3265 a bound column missing from the row set, 438 a form lacking
// RichiamiRighe, 35601 an unknown column name. EseguiComando answers "" or the message shown.
class MotoreRighe : public QObject, public MotoreForm {
    Q_OBJECT

public:
    static const QStringList& ChiaviPulsanti();

    MotoreRighe();
    ~MotoreRighe() override;

    // ---- set-up, in the editors' order
    void ImpostaForm(forms::Form& form);
    void ImpostaToolbar(forms::Toolbar& barra);
    void ImpostaConnessione(db::ConnessioneDb& cn) { connessione_ = &cn; }
    void ImpostaDatabase(const QString& idDb) { idDb_ = idDb; }
    void ImpostaTestoPosizione(forms::TextBox& t) { txtRiga_ = &t; }
    void ImpostaGriglia(forms::DataGrid& g);
    void ImpostaDataControl(forms::DataControl& d) { dati_ = &d; }
    void ImpostaTabella(const QString& tabella) { tabella_ = tabella; }
    void ImpostaFormatoData(const QString& formato) { formatoData_ = formato; }
    // 1 column or composite; 2 box; 3 grid caption (a composite: the row-set column showing
    // it); 5 description; 6 and 17 row key; 7 numeric kind (-1, 5 Currency, 7 Double); 8 = 2
    // the caller's key; 12 numeric picture; 13 required; 14 display mask; 15 grid format.
    void DefinisciCampo(const QString& campo, forms::TextBox& casella, const QString& testo1 = {},
                        const vb::Variant& a4 = {}, const QString& testo3 = {}, const vb::Variant& chiaveRiga = {},
                        const vb::Variant& genereNumerico = {}, const vb::Variant& chiaveChiamante = {},
                        const vb::Variant& a9 = {}, const vb::Variant& a10 = {}, const vb::Variant& a11 = {},
                        const vb::Variant& picture = {}, const vb::Variant& obbligatorio = {},
                        const QString& maschera = {}, const QString& formatoGriglia = {}, const vb::Variant& a16 = {},
                        const vb::Variant& chiaveRiga2 = {});
    void ImpostaAiuto(help::OggettoAusiliario* a) { aiuto_ = a; }
    // A control that writes a bound box from the user's choice (an option, a check box): locked
    // with the boxes, so that a read-only form changes nothing it could store.
    void DefinisciSpecchio(forms::Control& c) { specchi_.push_back(&c); }
    void ImpostaCampoNuovo(forms::TextBox& c) { campoNuovo_ = &c; }
    void ImpostaCampoVaria(forms::TextBox& c) { campoVaria_ = &c; }
    void ImpostaColoreTesto(long c) { coloreTesto_ = c; }
    void ImpostaColoreTestoDisab(long c) { coloreTestoDisab_ = c; }
    void ImpostaColoreErrore(long c) { coloreErrore_ = c; }
    void ImpostaColoreSfondo(long c) { coloreSfondo_ = c; }
    void AbilitaOperazione(std::int16_t codice, bool attiva = true);
    void ImpostaModalita(std::int16_t) {}
    void ImpostaImmagini(const QString& tipo, forms::ImageList& piccole, forms::ImageList& grandi);
    void AvviaGriglia(const QString& sql, const vb::Variant& = {}, bool = false, int = 0);
    // Asked before a save of the row with the columns it writes changed (a new row: those it
    // fills), in the binding's order; what it answers ("" nothing) is told once the save is
    // committed (a posted invoice whose journal keeps the old values).
    void DefinisciAvvisoDopoSalvataggio(std::function<QString(const QStringList& colonne)> avviso)
    {
        avvisoDopoSalvataggio_ = std::move(avviso);
    }

    // The write door of every save and delete (its level is oiAbilRW): the form's own check goes
    // there. A refusal that turns the form read only lasts: the form no longer holds what it shows.
    PortaScrittura& Porta() { return porta_; }

    // ---- runtime
    // The rows read again by the grid's statement, before MostraIniziale: what is stored once the
    // form holds the record it shows (another station may have written it since AvviaGriglia read).
    void Rileggi();
    void MostraIniziale();
    // A command that one of the form's grids stopped answers testi::FermatoDaGriglia().
    QString EseguiComando(const QString& chiave);
    void CambioRiga(const QVariant& LastRow, int LastCol, std::int16_t& flag, long& corrente, long& totale);
    void CambioSelezione(bool& Cancel);
    void LeggiStato(std::int16_t& s) const { s = stato_; }
    std::int16_t LeggiStato() const { return stato_; }
    bool PuoChiudere();
    void InizioModificaCampo(const QString& col, int = 0);
    QString LeggiValoreCampo(const QString& col);
    void ImpostaValoreCampo(const QString& col, const QString& testo);
    void FormattaGriglia(bool&, const QString& = {}, int = 0, const QString& formatoData = {});
    void FormattaColonna(const QString& col, double larghezza, const QString& formato = {});
    void IntestaColonna(const QString& col, const QString& caption);
    void NascondiColonna(const QString& col, int = 0, int = 0);
    void ImpostaPosInserimento(long pos) { posInserimento_ = pos; }
    void ImpostaRigaGriglia(long riga) { rigaGriglia_ = riga; }
    void ImpostaModoInserimento(std::int16_t modo) { modoInserimento_ = modo; }
    void Ridimensiona();
    QString VerificaModifiche(bool = false);
    QString SalvaModifiche();
    void ConfermaModifiche();
    QString ControllaCampi(bool = false, QString* messaggio = nullptr, vb::Variant* = nullptr);
    db::AccessoDati& LeggiGestoreRecordset() { return ad_; }
    QString LeggiChiaveRecordset() const { return h_; }
    CampoLegato& LeggiCampi(const QString& nome);

    // ---- MotoreForm
    void ovLeggiPar(const QString& nome, const vb::Variant& valore) override { parametri_.Scrivi(nome, valore); }
    vb::Variant ovLeggiPar(const QString& nome) const override { return parametri_.Leggi(nome); }
    std::int16_t oiAbilRW() const override { return porta_.Livello(); }
    void oiAbilRW(std::int16_t livello) override;
    void RecCorrSuTot(long& corrente, long& totale) override;
    QString TastoPremuto(int keyCode) override;

private:
    struct Legame {
        std::unique_ptr<CampoLegato> campo;
        QString nome;
        QPointer<forms::TextBox> casella;
        QString caption, descrizione, maschera, formatoGriglia;
        bool chiaveRiga = false, chiaveChiamante = false, obbligatorio = false;
        int genereNumerico = -1;
        vb::Variant picture;
    };
    // An operation of the engine: row changes of the grid are its own while it runs.
    struct InOperazione {
        MotoreRighe& m;
        explicit InOperazione(MotoreRighe& x) : m(x) { ++m.operazione_; }
        ~InOperazione() { --m.operazione_; }
    };

    QString comando(const QString& k);
    bool gancio(bool prima, std::int16_t op, vb::Variant& rit, const vb::Variant& arg = {});
    bool gancio(bool prima, std::int16_t op);
    void apri();
    void mostraRiga();
    void svuota();
    void cambiaStato(std::int16_t s);
    void aggiornaBarra();
    void aggiornaPosizione();
    void posizionaTestoPosizione();
    QString modificati() const;
    QString avvisoDopoSalvataggio();
    bool qualcosaDigitato() const;
    bool lasciaRiga();          // save a change silently, drop an untouched new row
    // The recordsets of the form's other grids that keep rows waiting.
    QList<db::RecordsetModel*> righeAltreGriglie() const;
    // The form's other grids hold something typed (an open cell, rows waiting).
    bool altreGriglieCambiate() const;
    // What the form's other grids hold is dropped: open cells, refused or not, and waiting rows.
    void annullaAltreGriglie();
    void applicaLivello(std::int16_t livello);
    // The columns that a save wrote: lower-case name -> {as read, as written} (a new row: Null as read).
    using ColonneScritte = QHash<QString, std::pair<vb::Variant, vb::Variant>>;
    QString salva(bool mostra); // "" or the message
    ColonneScritte scriviRiga();
    void rileggiDopoEsitoNoto();
    QString cancella();
    void nuovo(bool duplica);
    void vaiA(long pos);
    long posizioneGriglia() const;
    long posizione() const;
    long totale() const;
    QVector<vb::Variant> chiaveRiga() const;
    void riposiziona(const QVector<vb::Variant>& chiave, long ripiego);
    Legame* legame(const QString& nome);
    CampoLegato::Valori valoriDi(const Legame& l);
    QString mostraMessaggio(const QString& m);

    help::OggettoAusiliario* aiuto_ = nullptr;
    QPointer<forms::Form> form_;
    RichiamiRighe* richiami_ = nullptr;
    QPointer<forms::Toolbar> barra_;
    QPointer<forms::TextBox> txtRiga_;
    QPointer<forms::DataGrid> griglia_;
    QPointer<forms::DataControl> dati_;
    QPointer<forms::TextBox> campoNuovo_, campoVaria_;
    db::ConnessioneDb* connessione_ = nullptr;
    QString idDb_, tabella_, sql_;
    QString formatoData_ = QStringLiteral("dd/mm/yyyy");
    std::vector<Legame> legami_;
    std::vector<QPointer<forms::Control>> specchi_;
    QSet<int> operazioni_;
    long coloreTesto_ = 0x80000008L, coloreTestoDisab_ = 0x80000011L, coloreErrore_ = 255, coloreSfondo_ = 0x80000005L;
    long posInserimento_ = 0, rigaGriglia_ = 0;
    std::int16_t modoInserimento_ = 0;
    long posPrimaDelNuovo_ = 0;

    db::AccessoDati ad_;
    QString h_;
    long posMostrata_ = 0;
    std::int16_t stato_ = 0;
    int operazione_ = 0;
    bool mostrata_ = false;  // MostraIniziale ran: grid moves are the user's from then on
    // The save of a row whose COMMIT was left without answer: the session that sent it, the row's
    // key and what it wrote, until the row is read again once that session has ended. `nuova`: an
    // insert, kept while that new row is shown.
    struct ScritturaIncerta {
        QString sessione;
        QVector<vb::Variant> chiave;
        ColonneScritte colonne;
        bool nuova = false;
    };
    std::optional<ScritturaIncerta> incerta_;
    ParametriMotore parametri_;
    std::function<QString(const QStringList&)> avvisoDopoSalvataggio_;
    PortaScrittura porta_{[this](std::int16_t livello) { applicaLivello(livello); }};
};

} // namespace motori
