/*
 * Builds the SQL condition of a list from its criteria boxes, runs the search and carries out the
 * toolbar commands that link list and card. The form, list engine, toolbar and criteria are set
 * first, then Avvia fills the boxes and posts the first search. Each search checks the boxes,
 * joins their conditions, lets the form write the statement, adds the sort order and hands the
 * result back to the form. Error colour in a box is shared state: it blocks searching until it is
 * removed.
 */
#include "platform/engines/FiltriElenco.h"

#include "platform/db/public/Field.h"
#include "platform/engines/ImmaginiMotori.h"
#include "platform/engines/Messaggi.h"
#include "platform/engines/MotoreElenco.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/engines/RichiamiElenco.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/LetturaDigitata.h"
#include "platform/vb/TestiValori.h"

namespace motori {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

const QString kSelezioneNonValida = QStringLiteral("Selezione non valida");

} // namespace

FiltriElenco::FiltriElenco() = default;
FiltriElenco::~FiltriElenco() = default;

void FiltriElenco::ImpostaMotoreElenco(MotoreElenco& motore)
{
    motore_ = &motore;
    motore.pannello_ = this;
}

void FiltriElenco::ImpostaForm(forms::Form& form)
{
    // Both members end up pointing at the same object, once as a window and once as the callbacks.
    // The cast is checked before either is stored, so a refused form leaves the earlier setting
    // untouched.
    auto* r = dynamic_cast<RichiamiElenco*>(&form);
    if (!r)
        vb::SollevaErrore(438, form.Name() + QStringLiteral(".PrepSql"));
    form_ = &form;
    richiami_ = r;
}

void FiltriElenco::DefinisciSelezione(const QString& nome, forms::TextBox& casella, const QString& operatore,
                                      const vb::Variant&, const vb::Variant& tipo, const vb::Variant&,
                                      const QString& suffisso)
{
    // The operator is kept trimmed and in lower case, because the condition builder compares it
    // exactly and also writes it into the SQL; " PERS " is therefore accepted as "pers".
    const QString op = operatore.trimmed().toLower();
    if (op != QLatin1String(">=") && op != QLatin1String("<=") && op != QLatin1String("=") && op != QLatin1String("pers"))
        vb::SollevaErrore(5, nome, QStringLiteral("Operatore non valido: ") + operatore);
    const int t = (tipo.IsEmpty() || tipo.IsNull()) ? 0 : tipo.toInt();
    criteri_.push_back(std::make_unique<CampoFiltro>(nome, casella, op, t, suffisso));
}

void FiltriElenco::ImpostaValoreSelezione(const QString& chiave, const QString& valore)
{
    for (auto& c : criteri_)
        if (c->Chiave().compare(chiave, Qt::CaseInsensitive) == 0) {
            // Only the default is stored here. The box receives it in Avvia, so a value set after
            // that call does not appear.
            c->predefinito = valore;
            return;
        }
    vb::SollevaErrore(35601, chiave);
}

void FiltriElenco::ImpostaImmagini(const QString&, forms::ImageList* piccole, forms::ImageList*)
{
    // The order matters: Prepara numbers the pictures by position in this list, so "Torna", the
    // third key, gets image 3.
    static const QStringList chiavi{QStringLiteral("Ricerca"), QStringLiteral("AzzSel"), QStringLiteral("Torna"),
                                    QStringLiteral("Seleziona"), QStringLiteral("Punta"), QStringLiteral("VaiA"),
                                    QStringLiteral("Inizio"), QStringLiteral("Fine"), QStringLiteral("Aggiorna"),
                                    QStringLiteral("Trova"), QStringLiteral("Stampa"), QStringLiteral("Chiudi"),
                                    QStringLiteral("Menu")};
    if (piccole && barra_)
        ImmaginiMotori::Prepara(*barra_, *piccole, chiavi);
}

void FiltriElenco::Avvia()
{
    if (!form_ || !motore_ || !barra_)
        vb::SollevaErrore(91, QStringLiteral("FiltriElenco.Avvia"));
    for (auto& c : criteri_)
        if (c->Casella())
            c->Casella()->setText(c->predefinito);
    // The list opens showing the default selection, once the form is on screen.
    attesaAvvio_ = 500;
    prevediRicercaIniziale(0);
}

// The first search is the form's own work: posted under the runtime's trap, for a form still loaded.
void FiltriElenco::prevediRicercaIniziale(int ritardoMs)
{
    // The guarded pointer lets the posted call do nothing when the panel has been destroyed in the
    // meantime.
    forms::Posticipa(*form_, [io = QPointer<FiltriElenco>(this)] {
        if (io)
            io->ricercaIniziale();
    }, ritardoMs);
}

void FiltriElenco::ricercaIniziale()
{
    if (!form_)
        return;
    // While the form is hidden, the search is put off 10 ms at a time, up to 500 times, so for
    // about five seconds at least. After that it runs even with the form still hidden. The counter
    // drops only when the form is not visible.
    if (!form_->Visible() && attesaAvvio_-- > 0) {
        prevediRicercaIniziale(10);
        return;
    }
    try {
        // Silent mode drops the message about an invalid selection, but a failure of the search
        // itself is still shown below.
        ricerca(true);
    } catch (...) {
        MostraErrore(DaEccezione(std::current_exception()));
    }
}

void FiltriElenco::ImpostaMotoreScheda(MotoreScheda* scheda)
{
    scheda_ = scheda;
    if (motore_)
        motore_->aggiornaBarra();
}

MotoreScheda* FiltriElenco::LeggiMotoreScheda() const { return scheda_.data(); }

// The condition part of a criterion: "" when absent; nothing when its value does not read, and
// then why in `motivo`. A date or a number is read as the boxes and the grid's cells read one.
std::optional<QString> FiltriElenco::parte(CampoFiltro& c, QString* motivo)
{
    const QString testo = c.Casella() ? c.Casella()->Text().trimmed() : QString();
    if (testo.isEmpty())
        return QString();
    const QString& op = c.Operatore();
    const QString& col = c.NomeCampo();
    // The form writes this condition itself from the trimmed text, before any reading by type. The
    // callback runs once for the check and again for the condition, so it should give the same
    // answer both times.
    if (op == QLatin1String("pers")) {
        vb::Variant param(vb::Variant::Array{vb::Variant(QString()), vb::Variant(testo)});
        return richiami_ ? richiami_->PersListaVarie(1, c, param).trimmed() : QString();
    }
    const vb::FormaDigitata forma = db::FormaDigitata(c.Tipo());
    if (forma.genere == vb::FormaDigitata::Testo)
        return col + QLatin1Char(' ') + op + QLatin1Char(' ') + ug().FormattaSql(vb::Variant(testo), 8);
    const vb::LetturaDigitata l = vb::LeggiDigitato(testo, forma);
    if (!l.valore) {
        if (motivo)
            *motivo = l.motivo;
        return std::nullopt;
    }
    // A stored date may carry a time, so comparisons work on whole days. For 14 March, "=" becomes
    // from 14 March up to but not including 15 March, and "<=" becomes before 15 March, which
    // keeps a record of 14 March at 18:30.
    if (forma.genere == vb::FormaDigitata::Data) {
        const vb::Date giorno = l.valore->toDate();
        const QString da = ug().FormattaSql(vb::Variant(giorno), 7);
        const QString dopo = ug().FormattaSql(vb::Variant(giorno.addDays(1)), 7);
        if (op == QLatin1String(">="))
            return col + QStringLiteral(" >= ") + da;
        if (op == QLatin1String("<="))
            return col + QStringLiteral(" < ") + dopo;
        return QLatin1Char('(') + col + QStringLiteral(" >= ") + da + QStringLiteral(" AND ") + col + QStringLiteral(" < ") + dopo + QLatin1Char(')');
    }
    // The tests run in order: dbLong gives 3 whatever its form, other whole numbers 2, then
    // currency 6 and the remaining numbers 5.
    const int tipoSql = c.Tipo() == db::dbLong ? 3 : forma.genere == vb::FormaDigitata::Intero ? 2 : forma.valuta ? 6 : 5;
    return col + QLatin1Char(' ') + op + QLatin1Char(' ') + ug().FormattaSql(*l.valore, tipoSql);
}

QString FiltriElenco::Condizione()
{
    QStringList parti;
    for (auto& c : criteri_) {
        // The brackets keep an OR inside one part from spreading to the others. Empty criteria add
        // nothing, and neither do unreadable ones, which is why ricerca calls ControllaSelezioni
        // before this; with no parts the result is "".
        const auto p = parte(*c);
        if (p && !p->isEmpty())
            parti << QLatin1Char('(') + *p + QLatin1Char(')');
    }
    return parti.join(QStringLiteral(" AND "));
}

// Why the first criterion whose text does not read is refused, on a line of its own; "" when
// every one reads.
QString FiltriElenco::motivoSelezione()
{
    for (auto& c : criteri_) {
        QString motivo;
        if (!parte(*c, &motivo) && !motivo.isEmpty())
            return QLatin1Char('\n') + motivo;
    }
    return {};
}

bool FiltriElenco::ControllaSelezioni(const vb::Variant&, QString* uscita)
{
    for (auto& c : criteri_) {
        forms::TextBox* b = c->Casella();
        if (!b)
            continue;
        // A box already in error colour is refused without reading its text, so its message
        // carries no reason. This method never restores the normal colour; the AzzSel command
        // does. Checking stops at the first refused box, which gets the focus.
        const bool rosso = b->BackColor() == coloreErrore_;
        QString motivo;
        if (rosso || !parte(*c, &motivo)) {
            b->setBackColor(coloreErrore_);
            ug().DaiFuoco(*b);
            if (uscita)
                *uscita = motivo.isEmpty() ? testi::ValoreNonValido(c->Chiave()) : vb::testi::ValoreNonValido(c->Chiave(), motivo);
            return true;
        }
    }
    if (uscita)
        uscita->clear();
    return false;
}

bool FiltriElenco::ricerca(bool silenziosa)
{
    if (!richiami_ || !motore_)
        return false;
    // The form's own check comes first, and when it refuses, the boxes are neither checked nor
    // coloured.
    if (!richiami_->VerSelez() || ControllaSelezioni()) {
        if (!silenziosa)
            Messaggio(kSelezioneNonValida + motivoSelezione());
        return false;
    }
    QString sql = motore_->ApplicaOrdinamento(richiami_->PrepSql(Condizione()));
    richiami_->SettaRecordset(sql);
    if (motore_->griglia_ && form_ && form_->Visible())
        ug().DaiFuoco(*motore_->griglia_);
    return true;
}

QString FiltriElenco::EseguiComando(const QString& k)
{
    if (!richiami_)
        return {};
    try {
        if (k == QLatin1String("Ricerca")) {
            ricerca(false);
        } else if (k == QLatin1String("AzzSel")) {
            // Boxes are emptied, not put back to their defaults. The colour must be reset too, or
            // ControllaSelezioni would go on refusing a box that is now empty.
            for (auto& c : criteri_)
                if (c->Casella()) {
                    c->Casella()->setText(QString());
                    c->Casella()->setBackColor(coloreSfondo_);
                }
            if (!criteri_.empty() && criteri_.front()->Casella())
                ug().DaiFuoco(*criteri_.front()->Casella());
        } else if (k == QLatin1String("Seleziona")) {
            if (!scheda_ || !motore_ || motore_->totale() == 0)
                return {};
            vb::Variant rit = QString();
            // The form can veto the choice and leave its reason in the variant; an empty reason
            // stops the command without a message.
            if (!richiami_->PersListaKey(rit)) {
                if (!rit.toString().isEmpty())
                    Messaggio(rit.toString());
                return rit.toString();
            }
            // The list is hidden only after the card has shown the record, so a failed load leaves
            // the user on the list.
            if (!scheda_->MostraRecord(ChiaveLista()))
                return {};
            richiami_->CompilaKey();
            if (form_)
                form_->Hide();
            // The card is tested again because the callback and the hiding of the form ran in
            // between, and the guarded pointer becomes null if the card was destroyed.
            if (scheda_ && scheda_->Form())
                scheda_->Form()->SetFocus();
        } else if (k == QLatin1String("Torna")) {
            // A list without a card has nowhere to return to, so the form is asked to close and
            // the method leaves at once, without refreshing the toolbar.
            if (!scheda_) {
                richiami_->ChiudiFrm();
                return {};
            }
            if (form_)
                form_->Hide();
            if (forms::Form* f = scheda_->Form()) {
                f->Show();
                f->SetFocus();
            }
        }
    } catch (...) {
        const ErroreCatturato e = DaEccezione(std::current_exception());
        MostraErrore(e);
        return testi::Errore(e.numero, e.descrizione);
    }
    if (motore_)
        motore_->aggiornaBarra();
    return {};
}

QVector<vb::Variant> FiltriElenco::ChiaveLista() const
{
    return motore_ ? motore_->ChiaveCorrente() : QVector<vb::Variant>();
}

void FiltriElenco::riga(long delta)
{
    if (!motore_ || !scheda_)
        return;
    try {
        // The card is loaded only if the list really moved; otherwise it keeps the record it
        // shows.
        if (motore_->Sposta(delta))
            scheda_->MostraRecord(ChiaveLista(), false);
    } catch (...) {
        MostraErrore(DaEccezione(std::current_exception()));
    }
}

void FiltriElenco::RigaSuccessiva() { riga(1); }
void FiltriElenco::RigaPrecedente() { riga(-1); }

long FiltriElenco::DatiRidimensiona() const
{
    // Finds the lowest bottom edge among the boxes and adds a margin of 60: a box at 120 with
    // height 300 gives 480, and no boxes at all give 60.
    long basso = 0;
    for (const auto& c : criteri_)
        if (forms::TextBox* b = c->Casella())
            basso = std::max(basso, long(b->Top() + b->Height()));
    return basso + 60;
}

QString FiltriElenco::TastoPremuto(int keyCode)
{
    return barra_ ? TastoDaTooltip(*barra_, keyCode) : QString();
}

} // namespace motori
