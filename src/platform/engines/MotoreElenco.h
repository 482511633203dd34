#pragma once

#include "platform/db/public/AccessoDati.h"
#include "platform/db/public/ConnessioneDb.h"
#include "platform/engines/Comuni.h"
#include "platform/engines/MotoreForm.h"
#include "platform/engines/StampaElenco.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/forms/runtime/Form.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace db {
class Database;
}

namespace motori {

class FiltriElenco;
class RichiamiElenco;

// The list engine: a read-only grid over the list's statement, its commands (moves, bookmark,
// refresh, the search row, sort by a column) and the hand-over to the list print. Set-up
// errors: 438 a form lacking RichiamiElenco, 35601 an unknown column caption.
class MotoreElenco : public QObject, public MotoreForm {
    Q_OBJECT

public:
    // The list print, installed by the print framework: prints the source on the job.
    using FunzioneStampa = std::function<void(MotoreElenco&, FonteStampaElenco&, QFont&, std::int16_t, const QString&)>;
    static void ImpostaStampa(FunzioneStampa f);
    using FabbricaLavoro = std::function<QObject*(MotoreElenco&)>;
    static void ImpostaFabbricaLavoro(FabbricaLavoro f);

    MotoreElenco();
    ~MotoreElenco() override;

    // ---- set-up
    void ImpostaForm(forms::Form& form);
    void ImpostaToolbar(forms::Toolbar& barra) { barra_ = &barra; }
    void ImpostaTestoPosizione(forms::TextBox& t) { txtRiga_ = &t; }
    void ImpostaGriglia(forms::DataGrid& g);
    void ImpostaDataControl(forms::DataControl& d) { dati_ = &d; }
    void ImpostaDatabase(const db::Database& database);
    void AttivaOpzione(std::int16_t&) {}
    void ImpostaIndicatore(bool&) {}

    // ---- runtime
    void ApriElenco(const QString& sql, const vb::Variant& = {}, bool = false, const vb::Variant& = {});
    db::RecordsetModel* LeggiRecordset() const;
    void LeggiPosizione(QString& pos, QString& tot) const;
    void CambioRiga(const QVariant& LastRow, int LastCol, std::int16_t& flag, QString& pos, QString& tot);
    // Sorts by the clicked column (0-based); 1 for a memo or binary column (nothing changes).
    int OrdinaColonna(int col, QString& sql);
    void ErroreDati(long numero, int& risposta, db::RecordsetModel* = nullptr);
    int NumeroDivisioni() const { return 1; }
    void AggiornaDivisioni();
    void Ridimensiona(bool = false, std::int16_t = 0, long inizio = 0);
    void FormattaGriglia(bool&, const QString& = {}, int = 0, const QString& formatoData = QStringLiteral("dd/mm/yyyy"));
    void IntestaColonna(int indice, const QString& caption);
    void FormattaColonna(const QString& caption, double larghezza);
    QString EseguiComando(const QString& chiave, const vb::Variant& = {}, bool = false);
    void EseguiComando(const QString& chiave, const vb::Variant& mancante, bool& flag, vb::Variant& risultato);
    // The key values of the current row (the card's key columns, else the list's first column).
    QVector<vb::Variant> ChiaveCorrente() const;
    QStringList ColonneChiave() const;
    // Moves to the row of a key; false when it is not listed.
    bool VaiAChiave(const QVector<vb::Variant>& chiave);
    bool Sposta(long delta);  // one row up / down; false at the ends
    const QString& Ordinamento() const { return ordine_; }
    QString ApplicaOrdinamento(const QString& sql) const;

    // The list print. Each print has a job of its own: the engine forgets the job once its print
    // has run, and the factory's owner of it decides when it goes.
    QObject* ogSta();
    void AvviaStampa(QFont& font, std::int16_t orientamento, const QString& colonne);

    // ---- MotoreForm
    void ovLeggiPar(const QString& nome, const vb::Variant& valore) override;
    vb::Variant ovLeggiPar(const QString& nome) const override { return parametri_.Leggi(nome); }
    std::int16_t oiAbilRW() const override { return 1; }
    void oiAbilRW(std::int16_t) override {}
    void RecCorrSuTot(long& corrente, long& totale) override;
    QString TastoPremuto(int keyCode) override;

    // The list form's callbacks (the list print's job clears its oiStaAtt at the end).
    RichiamiElenco* Richiami() const { return richiami_; }

protected:
    void customEvent(QEvent* e) override;

private:
    friend class FiltriElenco;
    void aggiornaBarra();
    void aggiornaPosizione();
    void cerca();
    void mostraErroreLettura(const ErroreCatturato& e);  // once per opening
    void chiudiSostituiti();
    void trova();
    long posizione() const;
    long totale() const;      // counts a list read on demand when not known yet
    long totaleNoto() const;  // -1 while not known
    bool haRighe() const;

    QPointer<forms::Form> form_;
    RichiamiElenco* richiami_ = nullptr;
    QPointer<FiltriElenco> pannello_;
    QPointer<forms::Toolbar> barra_;
    QPointer<forms::TextBox> txtRiga_;
    QPointer<forms::DataGrid> griglia_;
    QPointer<forms::DataControl> dati_;
    db::ConnessioneDb connessione_;
    QString idDb_;
    db::AccessoDati ad_;
    QString h_;
    QStringList sostituiti_;  // the recordsets of the searches before, closed after the next paint
    QString sql_;
    QString ordine_;
    int colonnaOrdine_ = -1;
    bool discendente_ = false;
    bool erroreMostrato_ = false;     // one message per opening, not one per cell or repaint
    QString descrizioneErrore_;
    QPointer<QObject> lavoro_;
    ParametriMotore parametri_;
};

} // namespace motori
