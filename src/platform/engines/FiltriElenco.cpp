#include "platform/engines/FiltriElenco.h"

#include "platform/db/Field.h"
#include "platform/engines/ImmaginiMotori.h"
#include "platform/engines/Messaggi.h"
#include "platform/engines/MotoreElenco.h"
#include "platform/engines/MotoreScheda.h"
#include "platform/engines/RichiamiElenco.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Testo.h"

#include <QRegularExpression>
#include <cmath>

namespace motori {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

const QString kSelezioneNonValida = QStringLiteral("Selezione non valida");

// A date as typed in a criterion box.
std::optional<vb::Date> dataCriterio(const QString& t)
{
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    static const QRegularExpression cifre(QStringLiteral(R"(^(\d{2})(\d{2})(\d{2}|\d{4})$)"));
    static const QRegularExpression separatori(QStringLiteral(R"(^\d{1,2}([/.-])\d{1,2}\1(\d{2}|\d{4})$)"));
    if (const auto m = iso.match(t); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return d.isValid() ? std::optional(vb::Date(d)) : std::nullopt;
    }
    if (const auto m = cifre.match(t); m.hasMatch())
        return vb::Date::parse(m.captured(1) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(3));
    if (separatori.match(t).hasMatch())
        return vb::Date::parse(t);
    return std::nullopt;
}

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
            c->predefinito = valore;
            return;
        }
    vb::SollevaErrore(35601, chiave);
}

void FiltriElenco::ImpostaImmagini(const QString&, forms::ImageList* piccole, forms::ImageList*)
{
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
    forms::Posticipa(*form_, [io = QPointer<FiltriElenco>(this)] {
        if (io)
            io->ricercaIniziale();
    }, ritardoMs);
}

void FiltriElenco::ricercaIniziale()
{
    if (!form_)
        return;
    if (!form_->Visible() && attesaAvvio_-- > 0) {
        prevediRicercaIniziale(10);
        return;
    }
    try {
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

// The condition part of a criterion: "" when absent, nothing when its value does not read.
std::optional<QString> FiltriElenco::parte(CampoFiltro& c)
{
    const QString testo = c.Casella() ? c.Casella()->Text().trimmed() : QString();
    if (testo.isEmpty())
        return QString();
    const QString& op = c.Operatore();
    const QString& col = c.NomeCampo();
    if (op == QLatin1String("pers")) {
        vb::Variant param(vb::Variant::Array{vb::Variant(QString()), vb::Variant(testo)});
        return richiami_ ? richiami_->PersListaVarie(1, c, param).trimmed() : QString();
    }
    switch (c.Tipo()) {
    case db::dbDate: {
        const auto d = dataCriterio(testo);
        if (!d)
            return std::nullopt;
        const QString giorno = ug().FormattaSql(vb::Variant(d->soloData()), 7);
        const QString dopo = ug().FormattaSql(vb::Variant(d->soloData().addDays(1)), 7);
        if (op == QLatin1String(">="))
            return col + QStringLiteral(" >= ") + giorno;
        if (op == QLatin1String("<="))
            return col + QStringLiteral(" < ") + dopo;
        return QLatin1Char('(') + col + QStringLiteral(" >= ") + giorno + QStringLiteral(" AND ") + col + QStringLiteral(" < ") + dopo + QLatin1Char(')');
    }
    case db::dbBoolean: case db::dbByte: case db::dbInteger: case db::dbLong:
    case db::dbCurrency: case db::dbSingle: case db::dbDouble: {
        std::optional<double> n;
        try {
            n = vb::LeggiDouble(testo);
        } catch (const vb::ErroreVb&) {  // 6: beyond any number
        }
        const bool intero = c.Tipo() != db::dbCurrency && c.Tipo() != db::dbSingle && c.Tipo() != db::dbDouble;
        if (!n || (intero && std::floor(*n) != *n))
            return std::nullopt;
        try {
            const int tipoSql = c.Tipo() == db::dbLong ? 3 : intero ? 2 : c.Tipo() == db::dbCurrency ? 6 : 4;
            const vb::Variant v = intero ? vb::Variant(static_cast<long long>(*n)) : vb::Variant(*n);
            return col + QLatin1Char(' ') + op + QLatin1Char(' ') + ug().FormattaSql(v, tipoSql);
        } catch (const vb::ErroreVb&) {  // 6: out of the column's range
            return std::nullopt;
        }
    }
    default:
        return col + QLatin1Char(' ') + op + QLatin1Char(' ') + ug().FormattaSql(vb::Variant(testo), 8);
    }
}

QString FiltriElenco::Condizione()
{
    QStringList parti;
    for (auto& c : criteri_) {
        const auto p = parte(*c);
        if (p && !p->isEmpty())
            parti << QLatin1Char('(') + *p + QLatin1Char(')');
    }
    return parti.join(QStringLiteral(" AND "));
}

bool FiltriElenco::ControllaSelezioni(const vb::Variant&, QString* uscita)
{
    for (auto& c : criteri_) {
        forms::TextBox* b = c->Casella();
        if (!b)
            continue;
        const bool rosso = b->BackColor() == coloreErrore_;
        if (rosso || !parte(*c)) {
            b->setBackColor(coloreErrore_);
            ug().DaiFuoco(*b);
            if (uscita)
                *uscita = testi::ValoreNonValido(c->Chiave());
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
    if (!richiami_->VerSelez() || ControllaSelezioni()) {
        if (!silenziosa)
            Messaggio(kSelezioneNonValida);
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
            if (!richiami_->PersListaKey(rit)) {
                if (!rit.toString().isEmpty())
                    Messaggio(rit.toString());
                return rit.toString();
            }
            if (!scheda_->MostraRecord(ChiaveLista()))
                return {};
            richiami_->CompilaKey();
            if (form_)
                form_->Hide();
            if (scheda_ && scheda_->Form())
                scheda_->Form()->SetFocus();
        } else if (k == QLatin1String("Torna")) {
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
