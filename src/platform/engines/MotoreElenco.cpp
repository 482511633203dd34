/*
 * Runs a read-only list: opens its statement as a recordset, binds that to the grid and carries
 * out the toolbar's commands on it. ApriElenco does the opening; sorting and refreshing hand a
 * statement to the form's SettaRecordset callback instead of opening it themselves. The handle h_
 * is shared by these methods, and while it is empty no list is open. Rows are numbered from 1
 * here, with 0 for none, whereas SetAbsolutePosition and the grid's bookmark count from 0. The
 * database has to be set before ApriElenco and the form before a command.
 */
#include "platform/engines/MotoreElenco.h"

#include "platform/db/public/AnalisiSql.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/engines/FiltriElenco.h"
#include "platform/engines/Messaggi.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/engines/RichiamiElenco.h"
#include "platform/forms/controls/ComboBox.h"
#include "platform/forms/controls/Frame.h"
#include "platform/forms/controls/OptionButton.h"
#include "platform/forms/runtime/Modali.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/LetturaDigitata.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <utility>

namespace motori {

namespace {

// An action run once the paints asked for before it are done.
class DopoIlDisegno : public QEvent {
public:
    explicit DopoIlDisegno(std::function<void()> a) : QEvent(tipo()), azione(std::move(a)) {}
    static QEvent::Type tipo()
    {
        static const auto t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    std::function<void()> azione;
};

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

MotoreElenco::FunzioneStampa& funzioneStampa()
{
    static MotoreElenco::FunzioneStampa f;
    return f;
}

MotoreElenco::FabbricaLavoro& fabbricaLavoro()
{
    static MotoreElenco::FabbricaLavoro f;
    return f;
}

} // namespace

void MotoreElenco::ImpostaStampa(FunzioneStampa f) { funzioneStampa() = std::move(f); }
void MotoreElenco::ImpostaFabbricaLavoro(FabbricaLavoro f) { fabbricaLavoro() = std::move(f); }

MotoreElenco::MotoreElenco() = default;

MotoreElenco::~MotoreElenco()
{
    // The data control lets go of the recordset before it is closed, so that it isn't left on
    // closed rows. An exception leaving a destructor would end the program, hence the catch-all;
    // once a step throws, the later ones are skipped.
    try {
        if (dati_)
            dati_->setRecordset(nullptr);
        chiudiSostituiti();
        ad_.ChiudiRecordset(h_);
    } catch (...) {  // the database may be closed already at the end of the run
    }
}

// ---------------------------------------------------------------- set-up

void MotoreElenco::ImpostaForm(forms::Form& form)
{
    auto* r = dynamic_cast<RichiamiElenco*>(&form);
    // Checked before either member is set, so a refused form leaves the earlier set-up as it was.
    // richiami_ is a plain pointer into the form and, unlike form_, doesn't clear itself: the form
    // has to outlive the engine's use of it.
    if (!r)
        vb::SollevaErrore(438, form.Name() + QStringLiteral(".PrepSql"));
    form_ = &form;
    richiami_ = r;
}

void MotoreElenco::ImpostaGriglia(forms::DataGrid& g)
{
    griglia_ = &g;
    PreparaGriglia(g);
}

void MotoreElenco::ImpostaDatabase(const db::Database& database)
{
    idDb_ = database.Id();
}

void MotoreElenco::ovLeggiPar(const QString& nome, const vb::Variant& valore)
{
    parametri_.Scrivi(nome, valore);
    if (nome.compare(QLatin1String("RisVidFatta"), Qt::CaseInsensitive) == 0)
        Ridimensiona();
}

// ---------------------------------------------------------------- the list

long MotoreElenco::posizione() const
{
    return h_.isEmpty() ? 0 : const_cast<db::AccessoDati&>(ad_).PosizioneRecord(h_);
}

long MotoreElenco::totale() const
{
    return h_.isEmpty() ? 0 : const_cast<db::AccessoDati&>(ad_).ContaRecord(h_);
}

long MotoreElenco::totaleNoto() const
{
    // Without an open list the answer is 0, a known count, not -1: callers testing for >= 0 then
    // take the list as counted and empty.
    return h_.isEmpty() ? 0 : const_cast<db::AccessoDati&>(ad_).ContaRecordNoto(h_);
}

bool MotoreElenco::haRighe() const { return !h_.isEmpty() && !const_cast<db::AccessoDati&>(ad_).NessunRecord(h_); }

QStringList MotoreElenco::ColonneChiave() const
{
    // ChiaveCorrente and VaiAChiave both take their columns from here, so a key saved from one
    // opening fits a later one only while the same source still answers with the same columns.
    if (pannello_ && pannello_->LeggiMotoreScheda())
        return pannello_->LeggiMotoreScheda()->ChiaviScheda();
    // The primary key of the statement's first table.
    if (const QString tabella = db::PrimaTabella(sql_); !tabella.isEmpty()) {
        try {
            return db::Database(idDb_).ChiavePrimaria(tabella);
        } catch (const vb::ErroreVb&) {  // 3265: a view or a subquery, no key of its own
        }
    }
    db::RecordsetModel* rs = LeggiRecordset();
    if (rs && rs->FieldCount() > 0)
        return {rs->Fields(0).Name()};
    return {};
}

QVector<vb::Variant> MotoreElenco::ChiaveCorrente() const
{
    QVector<vb::Variant> r;
    if (!haRighe() || posizione() == 0)
        return r;
    for (const QString& c : ColonneChiave())
        r << const_cast<db::AccessoDati&>(ad_).ValoreCampo(h_, c);
    return r;
}

bool MotoreElenco::VaiAChiave(const QVector<vb::Variant>& chiave)
{
    const QStringList colonne = ColonneChiave();
    // One value is needed for each key column: with two key columns, a single value is refused
    // before any search. ListaKey isn't called in this method; the callers do that after a
    // successful move.
    if (chiave.isEmpty() || chiave.size() != colonne.size() || h_.isEmpty())
        return false;
    const long p = ad_.TrovaChiave(h_, colonne, chiave);
    if (p == 0)
        return false;
    LeggiRecordset()->SetAbsolutePosition(p - 1);
    aggiornaPosizione();
    return true;
}

bool MotoreElenco::Sposta(long delta)
{
    // From row 5 a delta of -5 gives 0 and is refused; a delta of 2 gives 7 and is refused when 6
    // rows are known. While the count is unknown (-1) the upper test is skipped, and error 3021
    // marks the end instead.
    const long p = posizione() + delta;
    const long noto = totaleNoto();
    if (p < 1 || (noto >= 0 && p > noto))
        return false;
    try {
        LeggiRecordset()->SetAbsolutePosition(p - 1);
    } catch (const vb::ErroreVb& e) {
        if (e.numero() != 3021)
            throw;
        return false;  // 3021: past the last row, found only now
    }
    aggiornaPosizione();
    if (richiami_)
        richiami_->ListaKey();
    return true;
}

QString MotoreElenco::ApplicaOrdinamento(const QString& sql) const
{
    return ordine_.isEmpty() ? sql : db::SostituisciOrdinamento(sql, ordine_);
}

void MotoreElenco::ApriElenco(const QString& sql, const vb::Variant&, bool, const vb::Variant&)
{
    // The same statement opened again is a refresh: key and position are read now, while h_ still
    // names the old rows. Another statement starts at the first row.
    const bool stesso = sql == sql_ && !h_.isEmpty();
    const QVector<vb::Variant> chiave = stesso ? ChiaveCorrente() : QVector<vb::Variant>();
    const long pos = stesso ? posizione() : 0;
    connessione_.DatabaseDao(idDb_);  // 3420 for a database that is not open
    // The rows before stay bound until the new ones are (closed first, their emptying would lay
    // the grid out once more), and are let go once the new ones are painted.
    const QString prima = h_;
    // Should the opening throw, h_ and sql_ still describe the old list, as neither has been
    // assigned yet.
    h_ = ad_.ApriRecordsetElenco(connessione_, idDb_, {}, sql);
    if (!prima.isEmpty()) {
        sostituiti_ << prima;
        // The event is addressed to this object, and Qt drops events still waiting for an object
        // that is destroyed, so the captured pointer isn't used after its end. The destructor then
        // closes the waiting handles itself.
        QCoreApplication::postEvent(this, new DopoIlDisegno([this] { chiudiSostituiti(); }), Qt::LowEventPriority - 1);
    }
    sql_ = sql;
    erroreMostrato_ = false;
    if (db::RecordsetModel* rs = ad_.RecordsetDao(h_)) {
        // The description for the grid's Error event, which the form hands to ErroreDati.
        connect(rs, &db::RecordsetModel::ErroreDati, this, [this](long, const QString& descrizione) { descrizioneErrore_ = descrizione; });
        // Rows that reads find gone or added as the grid scrolls change the count shown.
        connect(rs, &QAbstractItemModel::rowsInserted, this, &MotoreElenco::aggiornaPosizione);
        connect(rs, &QAbstractItemModel::rowsRemoved, this, &MotoreElenco::aggiornaPosizione);
        if (dati_)
            dati_->setRecordset(rs);
        // A grid bound to the data control follows it already: binding it again redoes its columns.
        if (griglia_ && dati_ && griglia_->DataSource() != rs)
            griglia_->setDataSource(dati_.data());
    }
    if (richiami_)
        richiami_->DatRefresh();
    // A refresh returns to the same key or, if that row is gone, to the same place cut to the new
    // length: place 40 with 25 rows left gives 25, index 24. For place 0 or 1 totale() isn't
    // called, which spares counting the whole list.
    if (haRighe() && !(stesso && VaiAChiave(chiave)))
        LeggiRecordset()->SetAbsolutePosition((pos > 1 ? std::clamp(pos, 1L, totale()) : 1) - 1);
    aggiornaPosizione();
    aggiornaBarra();
    if (richiami_)
        richiami_->ListaKey();
    // The count is read apart and shown when known; where it cannot be, here after the first
    // screen is painted (posted below the paint's priority).
    if (totaleNoto() >= 0)
        return;
    auto mostraConteggio = [io = QPointer<MotoreElenco>(this), h = h_, rs = QPointer<db::RecordsetModel>(LeggiRecordset())] {
        // The count can arrive after the engine is gone or another search has replaced the list.
        // Handle and recordset must both still be the ones captured, or the result is dropped.
        if (!io || h != io->h_ || !rs || io->LeggiRecordset() != rs)
            return;
        try {
            io->totale();  // not read apart: counted here
        } catch (...) {
            io->mostraErroreLettura(DaEccezione(std::current_exception()));
        }
        io->aggiornaPosizione();
    };
    if (!ad_.ContaInSottofondo(h_, mostraConteggio))
        QCoreApplication::postEvent(this, new DopoIlDisegno(mostraConteggio), Qt::LowEventPriority - 1);
}

void MotoreElenco::chiudiSostituiti()
{
    // std::exchange empties the member before the loop, so a handle isn't closed twice. Several
    // quick searches post several events: the first closes what has gathered, the later ones find
    // an empty list.
    for (const QString& h : std::exchange(sostituiti_, {}))
        ad_.ChiudiRecordset(h);
}

void MotoreElenco::customEvent(QEvent* e)
{
    if (e->type() == DopoIlDisegno::tipo())
        static_cast<DopoIlDisegno*>(e)->azione();
}

db::RecordsetModel* MotoreElenco::LeggiRecordset() const
{
    return h_.isEmpty() ? nullptr : const_cast<db::AccessoDati&>(ad_).RecordsetDao(h_);
}

void MotoreElenco::LeggiPosizione(QString& pos, QString& tot) const
{
    const long noto = totaleNoto();
    pos = QString::number(haRighe() ? posizione() : 0);
    tot = noto >= 0 ? QString::number(noto) : QStringLiteral("…");
}

void MotoreElenco::RecCorrSuTot(long& corrente, long& tot)
{
    tot = totale();
    corrente = tot > 0 ? posizione() : 0;
}

void MotoreElenco::aggiornaPosizione()
{
    if (txtRiga_) {
        QString p, t;
        LeggiPosizione(p, t);
        txtRiga_->setText(p + QStringLiteral(" / ") + t);
    }
}

void MotoreElenco::CambioRiga(const QVariant&, int, std::int16_t& flag, QString& pos, QString& tot)
{
    flag = 0;
    if (griglia_ && haRighe()) {
        // The grid's Row counts from its first visible row; the bookmark is the row in the list.
        const QVariant segno = griglia_->Bookmark();
        // The bookmark counts from 0, so bookmark 6 becomes row 7; an invalid one becomes 0 and
        // moves nothing. The recordset is moved only when the rows differ, so that an event
        // following a move made elsewhere in this class doesn't start another.
        const long riga = segno.isValid() ? segno.toLongLong() + 1 : 0;
        const db::RecordsetModel* rs = LeggiRecordset();
        if (riga >= 1 && rs && riga <= rs->rowCount() && riga != posizione())
            ad_.VaiAPosizione(h_, riga);
        flag = 1;
    }
    aggiornaPosizione();
    LeggiPosizione(pos, tot);
    if (richiami_)
        richiami_->ListaKey();
}

void MotoreElenco::aggiornaBarra()
{
    forms::Toolbar* b = barra_;
    if (!b)
        return;
    const bool righe = haRighe();
    const bool scheda = pannello_ && pannello_->LeggiMotoreScheda();
    for (const char* k : {"Ricerca", "AzzSel", "Aggiorna", "Chiudi", "Menu"})
        Abilita(b, QString::fromLatin1(k), true);
    Abilita(b, QStringLiteral("Torna"), scheda);
    Abilita(b, QStringLiteral("Seleziona"), scheda && righe);
    for (const char* k : {"Inizio", "Fine", "Punta", "Trova", "Stampa"})
        Abilita(b, QString::fromLatin1(k), righe);
    if (richiami_)
        Abilita(b, QStringLiteral("VaiA"), !richiami_->ovfrmBookmark().toString().isEmpty());
}

int MotoreElenco::OrdinaColonna(int col, QString& sql)
{
    if (!richiami_)
        return 1;
    const vb::Variant tipo = richiami_->ovField(col, QStringLiteral("type"));
    if (!tipo.IsEmpty() && !tipo.IsNull() && (tipo.toInt() == db::dbLongBinary || tipo.toInt() == db::dbMemo))
        return 1;
    QString colonna;
    const QString tabella = richiami_->ovField(col, QStringLiteral("sourcetable")).toString();
    const QString campo = richiami_->ovField(col, QStringLiteral("sourcefield")).toString();
    if (!tabella.isEmpty() && !campo.isEmpty())
        colonna = tabella + QLatin1Char('.') + campo;
    else
        colonna = richiami_->ColToSourceField(col);
    if (colonna.trimmed().isEmpty())
        return 1;
    // A second click on the same column turns the order round, and another column starts
    // ascending: clicks on columns 2, 2, 2, 3 sort ascending, descending, ascending, ascending.
    discendente_ = colonnaOrdine_ == col ? !discendente_ : false;
    colonnaOrdine_ = col;
    // Alike on both engines: a text column of a table case-blind (a computed one as it is), Null
    // first; a key column holds no Null and keeps the plain term, which an index can serve.
    const QStringList chiavi = ColonneChiave();
    const bool testo = !tabella.isEmpty() && !campo.isEmpty() && !tipo.IsEmpty() && !tipo.IsNull()
                       && tipo.toInt() == db::dbText;
    QStringList parti{chiavi.contains(colonna, Qt::CaseInsensitive)
                          ? colonna + (discendente_ ? QStringLiteral(" DESC") : QString())
                          : db::TermineOrdinamento(colonna, discendente_, testo)};
    // The other key columns follow as tie-breakers, so that rows with equal values keep a fixed
    // order: sorting on Citta with the key Id gives the term for Citta, then Id.
    for (const QString& k : chiavi)
        if (k.compare(colonna, Qt::CaseInsensitive) != 0)
            parti << k;
    ordine_ = parti.join(QStringLiteral(", "));
    sql = db::SostituisciOrdinamento(sql.isEmpty() ? sql_ : sql, ordine_);
    // Read before the form reopens the list: a statement with another order isn't the same one for
    // ApriElenco, which then starts at the first row. VaiAChiave below brings the user back to the
    // row they were on.
    const QVector<vb::Variant> chiave = ChiaveCorrente();
    richiami_->SettaRecordset(sql);
    if (VaiAChiave(chiave))
        richiami_->ListaKey();
    return 0;
}

void MotoreElenco::ErroreDati(long numero, int& risposta, db::RecordsetModel*)
{
    risposta = 0;
    mostraErroreLettura({numero, descrizioneErrore_.isEmpty() ? vb::DescrizioneErrore(numero) : descrizioneErrore_, {}, {}});
}

void MotoreElenco::mostraErroreLettura(const ErroreCatturato& e)
{
    if (erroreMostrato_)
        return;
    // Set before the message is shown: while the box is open the grid can repaint and fail on the
    // same rows, which would otherwise open a second box. ApriElenco clears it for the next list.
    erroreMostrato_ = true;
    Messaggio(testi::Errore(e.numero, e.descrizione));
}

void MotoreElenco::AggiornaDivisioni()
{
    if (griglia_)
        griglia_->Refresh();
}

void MotoreElenco::Ridimensiona(bool, std::int16_t, long inizio)
{
    if (!form_ || !griglia_)
        return;
    // Places things from inizio downwards: first the search frame, if visible, then the grid 60
    // units below it with the height that remains. With inizio 400 and a frame 500 high the grid
    // starts at 960. The std::max calls keep sizes from going negative in a very small window.
    long alto = inizio;
    if (auto* fra = form_->Controllo(QStringLiteral("FraCerca")); fra && fra->Visible()) {
        fra->Move(fra->Left(), double(inizio), std::max(0, form_->ScaleWidth() - 2 * fra->Left()));
        alto = fra->Top() + fra->Height() + 60;
    }
    griglia_->Move(griglia_->Left(), double(alto), std::max(0, form_->ScaleWidth() - 2 * griglia_->Left()),
                   std::max(0L, long(form_->ScaleHeight()) - alto));
    if (txtRiga_ && barra_ && barra_->Buttons().Esiste(QStringLiteral("Posiz"))) {
        const forms::PulsanteToolbar& p = barra_->Buttons(QStringLiteral("Posiz"));
        txtRiga_->Move(barra_->Left() + p.Left(), barra_->Top() + p.Top(), p.Width(), p.Height());
    }
}

void MotoreElenco::FormattaGriglia(bool&, const QString&, int, const QString& formatoData)
{
    if (griglia_ && form_ && dati_)
        ug().FormattaGriglia(*form_, *griglia_, LeggiRecordset(), h_, {}, {}, formatoData);
}

void MotoreElenco::IntestaColonna(int indice, const QString& caption)
{
    if (griglia_)
        griglia_->Columns(indice).setCaption(caption);
}

void MotoreElenco::FormattaColonna(const QString& caption, double larghezza)
{
    if (!griglia_)
        return;
    // The first column with this caption gets the width times RisVid: 1000 at 1.5 gives 1500. A
    // caption that isn't found raises an error instead of passing unnoticed.
    for (int c = 0; c < griglia_->ColumnsCount(); ++c)
        if (griglia_->Columns(c).Caption().compare(caption, Qt::CaseInsensitive) == 0) {
            griglia_->Columns(c).setWidth(larghezza * parametri_.RisVid());
            return;
        }
    vb::SollevaErrore(35601, caption);
}

QString MotoreElenco::TastoPremuto(int keyCode)
{
    return barra_ ? TastoDaTooltip(*barra_, keyCode) : QString();
}

// ---------------------------------------------------------------- commands

void MotoreElenco::EseguiComando(const QString& chiave, const vb::Variant& mancante, bool& flag, vb::Variant& risultato)
{
    risultato = EseguiComando(chiave, mancante, flag);
}

QString MotoreElenco::EseguiComando(const QString& k, const vb::Variant&, bool)
{
    if (!richiami_)
        return {};
    if (k == QLatin1String("Chiudi")) {
        richiami_->ChiudiFrm();
        return {};
    }
    if (k == QLatin1String("Menu")) {
        richiami_->MenuFrm();
        return {};
    }
    QString messaggio;
    try {
        const bool grigliaAttiva = griglia_ && form_ && form_->ActiveControl() == griglia_.data();
        const bool righe = haRighe();
        if (k == QLatin1String("Inizio") && righe) {
            // Sposta takes a distance, so the current row is subtracted from the target: from row
            // 12 the first row is -11 away and, in a list of 300, the last is 288. Fine has to
            // count the list for that.
            Sposta(1 - posizione());
        } else if (k == QLatin1String("Fine") && righe) {
            Sposta(totale() - posizione());
        } else if ((k == QLatin1String("Precedente") || k == QLatin1String("Successiva")) && !grigliaAttiva && righe) {
            Sposta(k == QLatin1String("Precedente") ? -1 : 1);
        } else if (k == QLatin1String("Punta") && righe) {
            // The key values are joined with a bar: 2024 and 17 become "2024|17". VaiA splits the
            // text again and, if the number of parts doesn't fit the key columns, answers that no
            // record was found.
            QStringList parti;
            for (const vb::Variant& v : ChiaveCorrente())
                parti << v.toString();
            richiami_->ovfrmBookmark(parti.join(QLatin1Char('|')));
        } else if (k == QLatin1String("VaiA")) {
            QVector<vb::Variant> chiave;
            for (const QString& p : richiami_->ovfrmBookmark().toString().split(QLatin1Char('|')))
                chiave << vb::Variant(p);
            if (!VaiAChiave(chiave))
                messaggio = testi::NessunRecord();
            else
                richiami_->ListaKey();
        } else if (k == QLatin1String("Aggiorna")) {
            if (!sql_.isEmpty()) {
                // The form gets a copy, so its callback can't write into sql_. Passed on
                // unchanged, the statement counts as the same one in ApriElenco, which then
                // returns to the current row.
                QString sql = sql_;
                richiami_->SettaRecordset(sql);
            }
        } else if (k == QLatin1String("Trova")) {
            trova();
        } else if (k == QLatin1String("Cerca")) {
            cerca();
        } else if (k == QLatin1String("Stampa")) {
            const DatiStampaElenco* d = pannello_ ? &pannello_->LeggiStampa() : nullptr;
            if (righe && richiami_->oiStaAtt() == 0 && d && d->ofrmParselStampa) {
                if (auto* dialogo = dynamic_cast<DialogoStampaElenco*>(d->ofrmParselStampa.data())) {
                    dialogo->ogParsel(this);
                    // Modeless, so that the preview and the progress window of the print it starts
                    // can show; modal only over a form already shown modally.
                    d->ofrmParselStampa->Show(forms::Modali::istanza().formModaleAperta() ? forms::vbModal : forms::vbModeless);
                }
            }
        }
    } catch (...) {
        const ErroreCatturato e = DaEccezione(std::current_exception());
        messaggio = testi::Errore(e.numero, e.descrizione);
        // The rows of this opening then fail as well: their error is not shown again.
        erroreMostrato_ = true;
    }
    // Reached after a failure too, so the buttons match the rows before the message box opens. The
    // text is also returned to the caller, empty when there is nothing to report.
    aggiornaBarra();
    if (!messaggio.isEmpty())
        Messaggio(messaggio);
    return messaggio;
}

void MotoreElenco::trova()
{
    auto* fra = form_ ? form_->Controllo(QStringLiteral("FraCerca")) : nullptr;
    if (!fra)
        return;
    fra->setVisible(!fra->Visible());
    if (fra->Visible()) {
        if (auto* cob = dynamic_cast<forms::ComboBox*>(form_->Controllo(QStringLiteral("CobCerca"))); cob && griglia_) {
            cob->Clear();
            for (int c = 0; c < griglia_->ColumnsCount(); ++c)
                if (griglia_->Columns(c).Visible())
                    cob->AddItem(griglia_->Columns(c).Caption());
            if (cob->ListCount() > 0 && cob->ListIndex() < 0)
                cob->setListIndex(0);
        }
        if (auto* t = form_->Controllo(QStringLiteral("txtCerca")))
            ug().DaiFuoco(*t);
    }
    // A frame just shown keeps its own top as the start of the layout. Once it is hidden, the
    // start is the place the panel gives or, without a panel, the grid's present top.
    long inizio = griglia_ ? griglia_->Top() : 0;
    if (fra->Visible())
        inizio = fra->Top();
    else if (pannello_)
        inizio = pannello_->DatiRidimensiona();
    Ridimensiona(false, 0, inizio);
}

void MotoreElenco::cerca()
{
    auto* txt = form_->Controllo(QStringLiteral("txtCerca"));
    auto* cob = dynamic_cast<forms::ComboBox*>(form_->Controllo(QStringLiteral("CobCerca")));
    if (!txt || !cob || !griglia_ || !haRighe() || cob->ListIndex() < 0)
        return;
    QString campo;
    const QString caption = cob->List(cob->ListIndex());
    for (int c = 0; c < griglia_->ColumnsCount(); ++c)
        if (griglia_->Columns(c).Caption() == caption)
            campo = griglia_->Columns(c).DataField();
    if (campo.isEmpty())
        return;
    int direzione = 0;
    for (int i = 0; i < 4; ++i)
        if (auto* o = dynamic_cast<forms::OptionButton*>(form_->Controllo(QStringLiteral("optDirez"), i)); o && o->Value())
            direzione = i;
    const long t = totale();
    // With 200 rows and row 50 current, direction 0 starts at 0 and direction 1 at 50, both
    // forwards; direction 2 starts at 50 and direction 3 at 201, both backwards. The values 0 and
    // 201 lie just outside rows 1 to 200.
    const long da = direzione == 0 ? 0 : direzione == 3 ? t + 1 : posizione();
    const bool avanti = direzione == 0 || direzione == 1;
    // A text the column cannot hold is refused, saying why, rather than not found.
    const vb::LetturaDigitata letto = vb::LeggiDigitato(txt->Text().trimmed(), db::FormaDigitata(ad_.CampoDao(h_, campo)));
    if (!letto.valore) {
        Messaggio(vb::testi::ValoreNonValido(caption, letto.motivo));
        return;
    }
    const long p = ad_.CercaTesto(h_, campo, txt->Text(), da, avanti);
    if (p == 0) {
        Messaggio(testi::TestoNonTrovato());
        return;
    }
    Sposta(p - posizione());
}

// ---------------------------------------------------------------- print

QObject* MotoreElenco::ogSta()
{
    // lavoro_ clears itself when its object is destroyed, so the next call makes a new job; until
    // then repeated calls get the same one. Without a factory the answer is null.
    if (!lavoro_ && fabbricaLavoro())
        lavoro_ = fabbricaLavoro()(*this);
    return lavoro_;
}

void MotoreElenco::AvviaStampa(QFont& font, std::int16_t orientamento, const QString& colonne)
{
    if (!richiami_ || !griglia_ || !LeggiRecordset())
        return;
    // Marks a print as under way, which keeps EseguiComando from opening the print dialog again.
    // It is put back to 0 here only on failure; otherwise the print's job clears it.
    richiami_->oiStaAtt(1);
    try {
        if (!funzioneStampa())
            vb::SollevaErrore(5, QStringLiteral("AvviaStampa"), QStringLiteral("Stampa della lista non disponibile"));
        FonteStampaElenco fonte(*griglia_, *LeggiRecordset());
        funzioneStampa()(*this, fonte, font, orientamento, colonne);
        // A used job must not serve the next print, so success and failure both drop it, and ogSta
        // then makes another.
        lavoro_ = nullptr;
    } catch (...) {
        lavoro_ = nullptr;
        richiami_->oiStaAtt(0);
        MostraErrore(DaEccezione(std::current_exception()));
    }
}

} // namespace motori
