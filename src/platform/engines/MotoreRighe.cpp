#include "platform/engines/MotoreRighe.h"

#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/db/public/RecordsetModel.h"
#include "platform/db/public/Transazione.h"
#include "platform/engines/ImmaginiMotori.h"
#include "platform/engines/Messaggi.h"
#include "platform/engines/RichiamiRighe.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

namespace motori {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

bool vero(const vb::Variant& v)
{
    try {
        return !v.IsNull() && !v.IsEmpty() && v.toBool();
    } catch (const vb::ErroreVb&) {  // 13: not a Boolean
        return false;
    }
}

bool vuoto(const vb::Variant& v)
{
    return v.IsNull() || v.IsEmpty() || v.toString().trimmed().isEmpty();
}

} // namespace

const QStringList& MotoreRighe::ChiaviPulsanti()
{
    static const QStringList k{QStringLiteral("Nuovo"), QStringLiteral("Salva"), QStringLiteral("Cancella"),
                               QStringLiteral("Annulla"), QStringLiteral("Duplica"), QStringLiteral("VarKey"),
                               QStringLiteral("Punta"), QStringLiteral("VaiA"), QStringLiteral("Inizio"),
                               QStringLiteral("Fine"), QStringLiteral("Aggiorna"), QStringLiteral("Trova"),
                               QStringLiteral("Chiudi"), QStringLiteral("Menu")};
    return k;
}

MotoreRighe::MotoreRighe() = default;

MotoreRighe::~MotoreRighe()
{
    try {
        if (dati_)
            dati_->setRecordset(nullptr);
        ad_.ChiudiRecordset(h_);
    } catch (...) {  // the database may be closed already at the end of the run
    }
}

// ---------------------------------------------------------------- set-up

void MotoreRighe::ImpostaForm(forms::Form& form)
{
    auto* r = dynamic_cast<RichiamiRighe*>(&form);
    if (!r)
        vb::SollevaErrore(438, form.Name() + QStringLiteral(".PersVorPri"));
    form_ = &form;
    richiami_ = r;
}

void MotoreRighe::ImpostaToolbar(forms::Toolbar& barra)
{
    barra_ = &barra;
    // The position box stands on the placeholder wherever the toolbar's layout moves it (a
    // button hidden or shown before it).
    connect(&barra, &forms::Toolbar::segnapostoSpostato, this, [this](const QString& chiave) {
        if (chiave == QLatin1String("Posiz"))
            posizionaTestoPosizione();
    });
}

void MotoreRighe::ImpostaGriglia(forms::DataGrid& g)
{
    griglia_ = &g;
    PreparaGriglia(g);
}

void MotoreRighe::DefinisciCampo(const QString& campo, forms::TextBox& casella, const QString& testo1, const vb::Variant&,
                                 const QString& testo3, const vb::Variant& chiaveRiga, const vb::Variant& genereNumerico,
                                 const vb::Variant& chiaveChiamante, const vb::Variant&, const vb::Variant&,
                                 const vb::Variant&, const vb::Variant& picture, const vb::Variant& obbligatorio,
                                 const QString& maschera, const QString& formatoGriglia, const vb::Variant&,
                                 const vb::Variant& chiaveRiga2)
{
    Legame l;
    l.nome = campo;
    l.casella = &casella;
    l.caption = testo1;
    l.descrizione = !testo3.isEmpty() ? testo3 : testo1;
    l.chiaveRiga = vero(chiaveRiga) || vero(chiaveRiga2);
    l.genereNumerico = (genereNumerico.IsEmpty() || genereNumerico.IsNull()) ? -1 : genereNumerico.toInt();
    l.chiaveChiamante = !chiaveChiamante.IsEmpty() && !chiaveChiamante.IsNull() && chiaveChiamante.toInt() == 2;
    l.picture = picture;
    l.obbligatorio = vero(obbligatorio);
    l.maschera = maschera;
    l.formatoGriglia = formatoGriglia;
    legami_.push_back(std::move(l));
}

void MotoreRighe::AbilitaOperazione(std::int16_t codice, bool attiva)
{
    if (attiva)
        operazioni_.insert(codice);
    else
        operazioni_.remove(codice);
}

void MotoreRighe::ImpostaImmagini(const QString&, forms::ImageList& piccole, forms::ImageList&)
{
    if (barra_)
        ImmaginiMotori::Prepara(*barra_, piccole, ChiaviPulsanti());
}

void MotoreRighe::AvviaGriglia(const QString& sql, const vb::Variant&, bool, int)
{
    if (!connessione_ || !richiami_)
        vb::SollevaErrore(91, QStringLiteral("AvviaGriglia"));
    const db::TableDef def = connessione_->DatabaseDao(idDb_).TableDefs(tabella_);
    for (Legame& l : legami_) {
        l.campo = std::make_unique<CampoLegato>(l.nome, l.casella.data(), def);
        l.campo->descrizione = l.descrizione;
        l.campo->picture = Picture::Da(l.picture);
        l.campo->maschera = l.maschera;
        l.campo->formatoData = formatoData_;
    }
    sql_ = sql;
    apri();
    // A bound column that the row set lacks fails the form's load.
    for (Legame& l : legami_)
        for (const QString& c : l.campo->Colonne())
            ad_.CampoDao(h_, c);
    richiami_->DatRefresh();
    cambiaStato(0);
}

void MotoreRighe::Rileggi()
{
    apri();
    if (richiami_)
        richiami_->DatRefresh();
    cambiaStato(0);
}

void MotoreRighe::apri()
{
    InOperazione op(*this);
    h_ = ad_.ApriRecordset(*connessione_, idDb_, h_, sql_);
    if (dati_) {
        dati_->setRecordset(ad_.RecordsetDao(h_));
        if (griglia_)
            griglia_->setDataSource(dati_.data());
    }
}

// ---------------------------------------------------------------- state

MotoreRighe::Legame* MotoreRighe::legame(const QString& nome)
{
    for (Legame& l : legami_)
        if (l.nome.compare(nome, Qt::CaseInsensitive) == 0 && l.campo)
            return &l;
    return nullptr;
}

CampoLegato& MotoreRighe::LeggiCampi(const QString& nome)
{
    if (Legame* l = legame(nome))
        return *l->campo;
    vb::SollevaErrore(35601, nome);
}

bool MotoreRighe::gancio(bool prima, std::int16_t op, vb::Variant& rit, const vb::Variant& arg)
{
    if (!richiami_)
        return false;
    vb::Variant arr{vb::Variant::Array{}};
    if (!arg.IsEmpty())
        arr = vb::Variant(vb::Variant::Array{arg});
    if (prima)
        return richiami_->PersVorPri(op, rit, arr) != 0;
    richiami_->PersVorDop(op, rit, arr);
    return false;
}

bool MotoreRighe::gancio(bool prima, std::int16_t op)
{
    vb::Variant rit = QString();
    return gancio(prima, op, rit);
}

long MotoreRighe::posizione() const
{
    return h_.isEmpty() ? 0 : const_cast<db::AccessoDati&>(ad_).PosizioneRecord(h_);
}

long MotoreRighe::totale() const
{
    return h_.isEmpty() ? 0 : const_cast<db::AccessoDati&>(ad_).ContaRecord(h_);
}

void MotoreRighe::cambiaStato(std::int16_t s)
{
    const bool cambia = s != stato_;
    if (cambia) {
        vb::Variant rit = QString();
        gancio(true, 7, rit, vb::Variant(s));
    }
    stato_ = s;
    const bool bloccati = porta_.SolaLettura() || s == 0;
    for (Legame& l : legami_) {
        if (!l.casella || l.chiaveChiamante)
            continue;
        l.casella->setLocked(bloccati);
        l.casella->setForeColor(bloccati ? coloreTestoDisab_ : coloreTesto_);
    }
    for (forms::Control* c : specchi_)
        if (c)
            c->setLocked(bloccati);
    // Read only: the form's other grids take no typing either (their rows go with the row's save).
    if (porta_.SolaLettura() && form_)
        for (forms::Control* c : form_->Controls())
            if (auto* g = qobject_cast<forms::DataGrid*>(c); g && g != griglia_ && g->AllowUpdate())
                g->setAllowUpdate(false);
    if (cambia) {
        vb::Variant rit = QString();
        gancio(false, 7, rit, vb::Variant(s));
    }
    aggiornaBarra();
    aggiornaPosizione();
}

void MotoreRighe::aggiornaBarra()
{
    forms::Toolbar* b = barra_;
    if (!b)
        return;
    const bool scrive = !porta_.SolaLettura();
    const bool righe = totale() > 0;
    Abilita(b, QStringLiteral("Nuovo"), scrive && stato_ != 2);
    Abilita(b, QStringLiteral("Salva"), scrive && stato_ != 0);
    Abilita(b, QStringLiteral("Cancella"), scrive && stato_ == 1);
    Abilita(b, QStringLiteral("Duplica"), scrive && stato_ == 1);
    Abilita(b, QStringLiteral("Annulla"), stato_ != 0);
    Abilita(b, QStringLiteral("VarKey"), false);
    Abilita(b, QStringLiteral("Punta"), stato_ == 1);
    for (const char* k : {"Inizio", "Fine", "Trova"})
        Abilita(b, QString::fromLatin1(k), righe);
    for (const char* k : {"Aggiorna", "Chiudi", "Menu"})
        Abilita(b, QString::fromLatin1(k), true);
}

void MotoreRighe::aggiornaPosizione()
{
    if (txtRiga_) {
        long c = 0, t = 0;
        RecCorrSuTot(c, t);
        txtRiga_->setText(QStringLiteral("%1 / %2").arg(c).arg(t));
    }
}

void MotoreRighe::RecCorrSuTot(long& corrente, long& tot)
{
    tot = totale();
    corrente = stato_ == 1 ? posMostrata_ : 0;
}

void MotoreRighe::oiAbilRW(std::int16_t livello)
{
    porta_.ImpostaLivello(livello);
}

void MotoreRighe::applicaLivello(std::int16_t livello)
{
    // A new row already typed stays on screen, locked: a save refused keeps what was typed.
    if (livello == 0 && stato_ == 2 && !qualcosaDigitato()) {
        cambiaStato(0);
        if (totale() > 0)
            vaiA(std::max(1L, posPrimaDelNuovo_));
    } else {
        cambiaStato(stato_);
    }
}

QString MotoreRighe::TastoPremuto(int keyCode)
{
    return barra_ ? TastoDaTooltip(*barra_, keyCode) : QString();
}

// ---------------------------------------------------------------- showing

void MotoreRighe::svuota()
{
    for (Legame& l : legami_) {
        if (l.chiaveChiamante)
            continue;
        l.campo->Svuota();
        if (l.casella)
            l.casella->setBackColor(coloreSfondo_);
    }
}

// The current row's values of the columns `l` binds.
CampoLegato::Valori MotoreRighe::valoriDi(const Legame& l)
{
    CampoLegato::Valori v;
    for (const QString& c : l.campo->Colonne())
        v << ad_.ValoreCampo(h_, c);
    return v;
}

// The current row of the row set shown: hooks 8, 16, 7.
void MotoreRighe::mostraRiga()
{
    InOperazione op(*this);
    gancio(true, 8);
    svuota();
    gancio(false, 8);
    gancio(true, 16);
    for (Legame& l : legami_)
        if (!l.chiaveChiamante)
            l.campo->Mostra(valoriDi(l));
    posMostrata_ = posizione();
    gancio(false, 16);
    cambiaStato(1);
    if (griglia_ && posizioneGriglia() != posMostrata_ && dati_ && dati_->Recordset())
        dati_->Recordset()->SetAbsolutePosition(posMostrata_ - 1);
}

// The grid's current row in the row set, 1-based (0 when none); Row() counts from the first
// row on screen, which differs once the grid has scrolled.
long MotoreRighe::posizioneGriglia() const
{
    const QVariant b = griglia_ ? griglia_->Bookmark() : QVariant();
    return b.isValid() ? b.toInt() + 1 : 0;
}

void MotoreRighe::vaiA(long pos)
{
    const long t = totale();
    if (t == 0) {
        InOperazione op(*this);
        gancio(true, 8);
        svuota();
        gancio(false, 8);
        cambiaStato(0);
        return;
    }
    ad_.VaiAPosizione(h_, std::clamp(pos, 1L, t));
    mostraRiga();
}

void MotoreRighe::MostraIniziale()
{
    mostrata_ = true;
    try {
        if (totale() > 0)
            vaiA(1);
        else
            cambiaStato(0);
    } catch (...) {
        MostraErrore(DaEccezione(std::current_exception()));
    }
}

QVector<vb::Variant> MotoreRighe::chiaveRiga() const
{
    QVector<vb::Variant> r;
    for (const Legame& l : legami_)
        if (l.chiaveRiga)
            r << l.campo->ValoriCasella().value_or(l.campo->Memorizzati()).value(0);
    return r;
}

// After a re-read: the row of that key current, else the row at `ripiego`.
void MotoreRighe::riposiziona(const QVector<vb::Variant>& chiave, long ripiego)
{
    const long t = totale();
    if (!chiave.isEmpty()) {
        for (long p = 1; p <= t; ++p) {
            ad_.VaiAPosizione(h_, p);
            bool uguale = true;
            int i = 0;
            for (const Legame& l : legami_)
                if (l.chiaveRiga)
                    uguale = uguale && CampoLegato::Uguali(ad_.ValoreCampo(h_, l.nome), chiave.value(i++));
            if (uguale) {
                mostraRiga();
                return;
            }
        }
    }
    vaiA(std::min(std::max(1L, ripiego), t));
}

QString MotoreRighe::modificati() const
{
    if (stato_ == 0)
        return {};
    QStringList d;
    for (const Legame& l : legami_)
        if (!l.chiaveChiamante && l.campo->Modificato())
            d << l.campo->Descrizione();
    return d.join(QStringLiteral(", "));
}

bool MotoreRighe::qualcosaDigitato() const
{
    return !modificati().isEmpty();
}

// ---------------------------------------------------------------- writes

QString MotoreRighe::ControllaCampi(bool, QString* messaggio, vb::Variant*)
{
    vb::Variant rit = QString();
    QString esito;
    if (gancio(true, 4, rit)) {
        esito = rit.toString().isEmpty() ? testi::ValoreNonValido(QString()) : rit.toString();
    } else {
        for (Legame& l : legami_) {
            if (l.chiaveChiamante)
                continue;
            // Only what the user changed is read back: a stored value the picture would not
            // accept (more decimals than it shows) stays as it is.
            const auto v = l.campo->Modificato() ? l.campo->ValoriCasella() : l.campo->Memorizzati();
            QString m;
            if (!v)
                m = l.campo->Rifiuto();
            else if (l.obbligatorio && std::all_of(v->begin(), v->end(), vuoto))
                m = testi::CampoObbligatorio(l.campo->Descrizione());
            if (!m.isEmpty()) {
                if (l.casella)
                    l.casella->setBackColor(coloreErrore_);
                if (esito.isEmpty())
                    esito = m;
            }
        }
        vb::Variant dop = esito;
        gancio(false, 4, dop);
    }
    if (messaggio)
        *messaggio = esito;
    return esito;
}

// The row and what the form's other grids keep waiting for it, in one transaction: written only
// once the row's hooks and checks pass, and both or neither. Without a change of its own the row
// is not written, nor its hooks and checks run: only the other grids' rows.
QString MotoreRighe::salva(bool mostra)
{
    InOperazione op(*this);
    if (const QString rifiuto = porta_.Chiedi(); !rifiuto.isEmpty())
        return mostraMessaggio(rifiuto);
    rileggiDopoEsitoNoto();
    const QList<db::RecordsetModel*> altre = righeAltreGriglie();
    const bool riga = stato_ == 2 || !modificati().isEmpty();
    // The session that sends the COMMIT: should its answer be lost, the row is read again once it has ended.
    const QString sessione = riga ? connessione_->ContrassegnoSessione(idDb_) : QString();
    const bool nuova = stato_ == 2;
    // The row-key boxes as they were: a failed attempt gives them back.
    std::vector<QString> primaDelTentativo;
    for (Legame& l : legami_)
        primaDelTentativo.push_back(l.casella ? l.casella->Text() : QString());
    const long posPrima = posMostrata_;
    const QString avviso = riga ? avvisoDopoSalvataggio() : QString();
    db::GuardiaTransazione transazione;
    transazione.Avvia();
    // Asked again inside the level, before any row is written: the invoice may have been taken since.
    if (const QString rifiuto = porta_.Chiedi(); !rifiuto.isEmpty()) {
        (void)transazione.Annulla();
        return mostraMessaggio(rifiuto);
    }
    // The row of the engine's table, and the other grids' rows waiting for it; a hook writes
    // under a scope of its own.
    const db::ScritturaAmmessa ammessa(nuova ? db::Inserimenti : db::Modifiche, QStringList{tabella_},
                                       "the line grid's save of its row, its door asked inside the level");
    QStringList tabelleAltre;
    for (const db::RecordsetModel* rs : altre)
        tabelleAltre << rs->TabelleScritte();
    const db::ScritturaAmmessa ammesseAltre(db::Modifiche, tabelleAltre,
                                            "the rows of the form's other grids that wait for the line grid's save");
    QString messaggio;
    long numero = 0;
    bool dopChiamato = false;
    bool rigaScritta = false;  // the row set holds what a rollback then undoes
    bool rigaEliminata = false;
    ColonneScritte scritte;
    try {
        if (riga) {
            vb::Variant rit = QString();
            if (gancio(true, 10, rit)) {
                (void)transazione.Annulla();
                return mostraMessaggio(rit.toString());
            }
            messaggio = ControllaCampi();
        }
        if (messaggio.isEmpty()) {
            for (db::RecordsetModel* rs : altre)
                rs->ScriviInSospeso();
            if (riga) {
                try {
                    scritte = scriviRiga();
                } catch (const vb::ErroreVb& e) {
                    rigaEliminata = e.numero() == db::errore::RecordCancellato;
                    throw;
                }
                rigaScritta = true;
            }
        }
        if (riga) {
            vb::Variant dop = messaggio;
            dopChiamato = true;
            gancio(false, 10, dop);
        }
        if (messaggio.isEmpty())
            transazione.Consolida();
    } catch (...) {
        const ErroreCatturato e =
            DaEccezione(std::current_exception(), [this](const QString& c) { return DescrizioneColonna(legami_, c); });
        numero = e.numero;
        messaggio = testi::SalvataggioRifiutato(e.numero, e.descrizione);
        if (e.esitoIgnoto && rigaScritta && !sessione.isEmpty())
            incerta_ = ScritturaIncerta{sessione, chiaveRiga(), std::move(scritte), nuova};
        if (riga && !dopChiamato) {
            vb::Variant dop = messaggio;
            try {
                gancio(false, 10, dop);
            } catch (...) {  // the first error is the one reported
            }
        }
    }
    if (!messaggio.isEmpty()) {
        (void)transazione.Annulla();
        // The other grids' rows as they were read, still waiting with what was typed.
        for (db::RecordsetModel* rs : altre)
            rs->ConcludiScrittura(false);
        if (rigaEliminata) {
            // Gone: what was typed for it cannot be saved. The rows as they are now.
            try {
                annullaAltreGriglie();
                ad_.RieseguiQuery(h_);
                vaiA(posPrima);
            } catch (...) {  // the row set is read again at the next move; the deletion is what is told
            }
            return mostraMessaggio(messaggio);
        }
        try {
            // Rows another station changed stay as they were read, not read again unseen: each
            // save is refused until the user reads them again (Annulla). Anything else, and a row
            // written before the rollback, is read again.
            if (rigaScritta || (numero != db::errore::CambiatoDaAltri && numero != db::errore::RecordCancellato))
                ad_.RieseguiQuery(h_);
            if (posPrima > 0 && posPrima <= totale())
                ad_.VaiAPosizione(h_, posPrima);
        } catch (...) {  // the row set is read again at the next move
        }
        for (size_t i = 0; i < legami_.size(); ++i)
            if (legami_[i].chiaveRiga && legami_[i].casella)
                legami_[i].casella->setText(primaDelTentativo[i]);
        return mostraMessaggio(messaggio);
    }
    for (db::RecordsetModel* rs : altre)
        rs->ConcludiScrittura(true);
    if (!riga)
        return {};
    const QVector<vb::Variant> chiave = chiaveRiga();
    ad_.RieseguiQuery(h_);
    if (mostra)
        riposiziona(chiave, posPrima);
    if (!avviso.isEmpty())
        Messaggio(avviso);
    return {};
}

// The columns the save of the shown row writes with a value other than the stored one (a new
// row: every column it fills), handed to DefinisciAvvisoDopoSalvataggio's function.
QString MotoreRighe::avvisoDopoSalvataggio()
{
    if (!avvisoDopoSalvataggio_ || (stato_ != 1 && stato_ != 2))
        return {};
    QStringList cambiate;
    for (const Legame& l : legami_) {
        if (l.chiaveChiamante)
            continue;
        const auto v = l.campo->ValoriCasella();
        for (int i = 0; v && i < l.campo->Colonne().size(); ++i) {
            const bool cambiata = stato_ == 2 ? !vuoto(v->value(i))
                                              : !CampoLegato::Uguali(v->value(i), l.campo->Memorizzati().value(i));
            if (cambiata && !cambiate.contains(l.campo->Colonne()[i], Qt::CaseInsensitive))
                cambiate << l.campo->Colonne()[i];
        }
    }
    return cambiate.isEmpty() ? QString() : avvisoDopoSalvataggio_(cambiate);
}

// The row's changed columns (an edited row), or every value typed (a new row); answers what it wrote.
MotoreRighe::ColonneScritte MotoreRighe::scriviRiga()
{
    ColonneScritte scritte;
    if (stato_ == 1) {
        ad_.VaiAPosizione(h_, posMostrata_);
        ad_.ModificaRecord(h_);
        for (Legame& l : legami_) {
            if (l.chiaveChiamante || !l.campo->Modificato())
                continue;
            const auto v = *l.campo->ValoriCasella();
            for (int i = 0; i < l.campo->Colonne().size(); ++i) {
                const vb::Variant& letto = l.campo->Memorizzati().value(i);
                if (CampoLegato::Uguali(v.value(i), letto))
                    continue;
                ad_.ScriviCampo(h_, l.campo->Colonne()[i], v.value(i));
                scritte.insert(l.campo->Colonne()[i].toLower(), {letto, v.value(i)});
            }
        }
    } else {
        ad_.NuovoRecord(h_);
        for (Legame& l : legami_) {
            const auto v = l.chiaveChiamante ? l.campo->Leggi(l.casella ? l.casella->Text() : QString())
                                             : l.campo->ValoriCasella();
            if (!v)
                continue;
            for (int i = 0; i < l.campo->Colonne().size(); ++i)
                if (!vuoto(v->value(i))) {
                    ad_.ScriviCampo(h_, l.campo->Colonne()[i], v->value(i));
                    scritte.insert(l.campo->Colonne()[i].toLower(), {vb::Variant::Null(), v->value(i)});
                }
        }
    }
    ad_.AggiornaRecord(h_);
    return scritte;
}

// The row whose save's COMMIT was left without answer, shown again, is read again once the
// session that sent it has ended, before its next save: the row set's read of it may come before
// that COMMIT, which may have gone through since. The row as stored then is taken as read, under
// what is typed (CampoLegato::Rileggi), when every column that differs from the row set's read is
// one that save wrote, stored as read or as written; else the row set keeps its read, and the
// save is refused as changed by another station (3197).
// A new row still shown as new: stored at the key that save gave it, with every value it wrote,
// it is that save's row, shown under what is typed, and the next save an update of it; else it
// was not stored, and the save inserts it.
void MotoreRighe::rileggiDopoEsitoNoto()
{
    const bool nuova = incerta_ && incerta_->nuova && stato_ == 2;
    if (!incerta_ || (stato_ != 1 && !nuova))
        return;
    const QVector<vb::Variant> chiave = nuova ? incerta_->chiave : chiaveRiga();
    for (int i = 0; i < chiave.size(); ++i)
        if (!CampoLegato::Uguali(chiave[i], incerta_->chiave.value(i)))
            return;
    if (!connessione_->SessioneFinita(idDb_, incerta_->sessione))
        return;
    const ScritturaIncerta incerta = *std::exchange(incerta_, std::nullopt);
    QStringList colonneChiave;
    for (const Legame& l : legami_)
        if (l.chiaveRiga)
            colonneChiave << l.nome;
    QString h;
    db::ChiusuraRecordset chiudi{ad_, h};
    h = ad_.ApriRecordset(*connessione_, idDb_, {}, sql_, false, db::AccessoDati::Snapshot);
    const long memorizzata = ad_.TrovaChiave(h, colonneChiave, chiave);
    if (memorizzata == 0)
        return;  // deleted since, or a new row not stored: the save tells it, or inserts it
    ad_.VaiAPosizione(h, memorizzata);
    if (nuova) {
        for (auto s = incerta.colonne.cbegin(); s != incerta.colonne.cend(); ++s)
            if (!CampoLegato::Uguali(ad_.ValoreCampo(h, s.key()), s->second))
                return;  // another row at that key
    } else {
        ad_.VaiAPosizione(h_, posMostrata_);
        const db::RecordsetModel* letta = ad_.RecordsetDao(h_);
        for (int i = 0; i < letta->FieldCount(); ++i) {
            const QString c = letta->Fields(i).Name();
            const vb::Variant ora = ad_.ValoreCampo(h, c);
            if (CampoLegato::Uguali(ora, ad_.ValoreCampo(h_, c)))
                continue;
            const auto s = incerta.colonne.constFind(c.toLower());
            if (s == incerta.colonne.cend() || !(CampoLegato::Uguali(ora, s->first) || CampoLegato::Uguali(ora, s->second)))
                return;
        }
    }
    ad_.RieseguiQuery(h_);
    const long pos = ad_.TrovaChiave(h_, colonneChiave, chiave);
    if (pos == 0)
        return;
    ad_.VaiAPosizione(h_, pos);
    posMostrata_ = pos;
    for (Legame& l : legami_)
        if (!l.chiaveChiamante)
            l.campo->Rileggi(valoriDi(l));
    if (nuova)
        cambiaStato(1);
    if (griglia_ && dati_ && dati_->Recordset())
        dati_->Recordset()->SetAbsolutePosition(posMostrata_ - 1);
}

QString MotoreRighe::cancella()
{
    InOperazione op(*this);
    if (const QString rifiuto = porta_.Chiedi(); !rifiuto.isEmpty())
        return mostraMessaggio(rifiuto);
    QList<int> selezionate = griglia_ ? griglia_->SelBookmarks() : QList<int>();
    if (selezionate.size() <= 1)
        selezionate = {int(posMostrata_ - 1)};
    const QString domanda = selezionate.size() > 1
                                ? QStringLiteral("Confermi la cancellazione delle %1 righe selezionate?").arg(selezionate.size())
                                : QStringLiteral("Confermi la cancellazione della riga?");
    if (!ConfermaCancellazione(domanda))
        return {};
    const long pos = posMostrata_;
    db::GuardiaTransazione transazione;
    transazione.Avvia();
    // Asked again after the question: the invoice may have been taken while it showed.
    if (const QString rifiuto = porta_.Chiedi(); !rifiuto.isEmpty()) {
        (void)transazione.Annulla();
        return mostraMessaggio(rifiuto);
    }
    // A hook writes under a scope of its own.
    const db::ScritturaAmmessa ammessa(db::Cancellazioni, QStringList{tabella_},
                                       "the line grid's delete of its rows, its door asked inside the level");
    QString messaggio;
    bool dopChiamato = false;
    try {
        vb::Variant rit = QString();
        if (gancio(true, 17, rit, vb::Variant(int(selezionate.size())))) {
            (void)transazione.Annulla();
            return mostraMessaggio(rit.toString());
        }
        std::sort(selezionate.begin(), selezionate.end(), std::greater<>());
        for (int r : selezionate) {
            ad_.VaiAPosizione(h_, r + 1);
            ad_.CancellaRecord(h_);
        }
        vb::Variant dop = QString();
        gancio(false, 17, dop);
        dopChiamato = true;
        transazione.Consolida();
    } catch (...) {
        const ErroreCatturato e = DaEccezione(std::current_exception());
        messaggio = testi::Errore(e.numero, e.descrizione);
        vb::Variant dop = messaggio;
        try {
            if (!dopChiamato)
                gancio(false, 17, dop);
        } catch (...) {  // the first error is the one reported
        }
    }
    (void)transazione.Annulla();  // nothing after a commit
    ad_.RieseguiQuery(h_);
    vaiA(std::min(pos, totale()));
    return messaggio.isEmpty() ? QString() : mostraMessaggio(messaggio);
}

void MotoreRighe::nuovo(bool duplica)
{
    InOperazione op(*this);
    std::vector<CampoLegato::Valori> copia;
    for (Legame& l : legami_)
        copia.push_back(l.campo->ValoriCasella().value_or(l.campo->Memorizzati()));
    posPrimaDelNuovo_ = posMostrata_;
    // Another new row is not the one whose insert was left without answer.
    if (incerta_ && incerta_->nuova)
        incerta_.reset();
    gancio(true, 8);
    svuota();
    gancio(false, 8);
    if (duplica) {
        for (size_t i = 0; i < legami_.size(); ++i)
            if (!legami_[i].chiaveRiga && !legami_[i].chiaveChiamante && legami_[i].casella)
                legami_[i].casella->setText(legami_[i].campo->TestoMostrato(copia[i]));
        if (richiami_)
            richiami_->AggNonText();
    }
    cambiaStato(2);
    // An insert: the grid stays on the row where the new one goes while it is entered.
    if (modoInserimento_ == 1 && posInserimento_ > 0 && posInserimento_ <= totale() && dati_ && dati_->Recordset())
        dati_->Recordset()->SetAbsolutePosition(posInserimento_ - 1);
    else if (griglia_)
        griglia_->setBookmark(QVariant());  // a row added at the end is in no row of the grid yet
    modoInserimento_ = 0;
    if (campoNuovo_ && form_ && form_->Visible())
        ug().DaiFuoco(*campoNuovo_);
}

// Leaving the shown row for another: a change is saved without a question; an untouched new
// row is dropped. A read-only form has nothing to save: the next row is shown as stored. Typing a
// refusal left on screen goes with its row, and the rows are read again: another station holds
// the invoice and may have changed them.
bool MotoreRighe::lasciaRiga()
{
    if (porta_.SolaLettura()) {
        if (qualcosaDigitato())
            ad_.RieseguiQuery(h_);
        return true;
    }
    if (stato_ == 2 && !qualcosaDigitato()) {
        cambiaStato(totale() > 0 ? 1 : 0);
        return true;
    }
    if (modificati().isEmpty() && righeAltreGriglie().isEmpty())
        return true;
    return salva(false).isEmpty();
}

QList<db::RecordsetModel*> MotoreRighe::righeAltreGriglie() const
{
    QList<db::RecordsetModel*> r;
    if (!form_)
        return r;
    for (forms::Control* c : form_->Controls()) {
        auto* g = qobject_cast<forms::DataGrid*>(c);
        if (!g || g == griglia_)
            continue;
        if (auto* rs = qobject_cast<db::RecordsetModel*>(g->DataSource()); rs && rs->RigaInSospeso() >= 0)
            r << rs;
    }
    return r;
}

bool MotoreRighe::altreGriglieCambiate() const
{
    if (!form_)
        return false;
    for (forms::Control* c : form_->Controls())
        if (auto* g = qobject_cast<forms::DataGrid*>(c); g && g != griglia_ && g->DataChanged())
            return true;
    return false;
}

void MotoreRighe::annullaAltreGriglie()
{
    if (!form_)
        return;
    // Through their data controls, as the user's "Annulla" of a grid.
    for (forms::Control* c : form_->Controls())
        if (auto* d = qobject_cast<forms::DataControl*>(c); d && d != dati_)
            d->UpdateControls();
}

QString MotoreRighe::mostraMessaggio(const QString& m)
{
    if (!m.isEmpty())
        Messaggio(m);
    return m;
}

// ---------------------------------------------------------------- commands

QString MotoreRighe::EseguiComando(const QString& chiave)
{
    if (!connessione_ || h_.isEmpty())
        return {};
    // "Annulla" gives up what the form's grids hold, a refused cell too.
    if (chiave != QLatin1String("Punta") && chiave != QLatin1String("Menu") && chiave != QLatin1String("Annulla") && form_
        && !form_->LasciaCelle())
        return testi::FermatoDaGriglia();
    if (chiave == QLatin1String("Chiudi") || chiave == QLatin1String("Menu")) {
        RichiamiRighe* r = richiami_;
        if (chiave == QLatin1String("Chiudi"))
            r->ChiudiFrm();
        else
            r->MenuFrm();
        return {};
    }
    try {
        return comando(chiave);
    } catch (...) {
        const ErroreCatturato e = DaEccezione(std::current_exception());
        const QString m = testi::Errore(e.numero, e.descrizione);
        Messaggio(m);
        return m;
    }
}

QString MotoreRighe::comando(const QString& k)
{
    const bool scrive = !porta_.SolaLettura();
    const bool grigliaAttiva = griglia_ && form_ && form_->ActiveControl() == griglia_.data();
    if (k == QLatin1String("Inserisci")) {
        // The form completes the insert request and answers the command to run.
        QString chiave = k;
        if (richiami_)
            richiami_->CompletaInserisci(chiave);
        return chiave.isEmpty() || chiave == k ? QString() : comando(chiave);
    }
    if (k == QLatin1String("Nuovo")) {
        if (scrive && stato_ != 2 && lasciaRiga())
            nuovo(false);
    } else if (k == QLatin1String("Salva")) {
        // The level is the write door's to check: a read-only form is told so there.
        if (stato_ != 0) {
            if (stato_ == 1 && modificati().isEmpty() && righeAltreGriglie().isEmpty())
                return {};
            return salva(true);
        }
    } else if (k == QLatin1String("Cancella")) {
        if (stato_ == 1)
            return cancella();
    } else if (k == QLatin1String("Annulla")) {
        const bool chiedi = ovLeggiPar(QStringLiteral("MsgAnn")).toString().compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;
        if (stato_ != 0 && chiedi && (qualcosaDigitato() || altreGriglieCambiate()) && !ConfermaAnnullare())
            return {};
        annullaAltreGriglie();
        if (stato_ == 1) {
            ad_.RieseguiQuery(h_);
            vaiA(posMostrata_);
        } else if (stato_ == 2) {
            vaiA(posPrimaDelNuovo_);
        }
    } else if (k == QLatin1String("Duplica")) {
        if (scrive && stato_ == 1 && lasciaRiga())
            nuovo(true);
    } else if (k == QLatin1String("Punta")) {
        if (stato_ == 1 && richiami_) {
            QStringList parti;
            for (const vb::Variant& v : chiaveRiga())
                parti << v.toString();
            richiami_->ovfrmBookmark(parti.join(QLatin1Char('|')));
        }
    } else if (k == QLatin1String("VaiA")) {
        if (richiami_ && lasciaRiga()) {
            QVector<vb::Variant> chiave;
            for (const QString& p : richiami_->ovfrmBookmark().toString().split(QLatin1Char('|')))
                chiave << vb::Variant(p);
            riposiziona(chiave, posMostrata_);
        }
    } else if (k == QLatin1String("Inizio") || k == QLatin1String("Fine")) {
        if (lasciaRiga())
            vaiA(k == QLatin1String("Inizio") ? 1 : totale());
    } else if (k == QLatin1String("Precedente") || k == QLatin1String("Successiva") || k == QLatin1String("PageUp")
               || k == QLatin1String("PageDown")) {
        if (grigliaAttiva)
            return {};
        const long passo = (k.startsWith(QLatin1String("Page")) && griglia_) ? std::max(1, griglia_->VisibleRows()) : 1;
        const long verso = (k == QLatin1String("Precedente") || k == QLatin1String("PageUp")) ? -passo : passo;
        if (totale() > 0 && lasciaRiga())
            vaiA(std::max(1L, posMostrata_) + verso);
    } else if (k == QLatin1String("Aggiorna")) {
        if (lasciaRiga()) {
            const QVector<vb::Variant> chiave = stato_ == 1 ? chiaveRiga() : QVector<vb::Variant>();
            if (richiami_)
                sql_ = richiami_->PrepSql();
            apri();
            if (richiami_)
                richiami_->DatRefresh();
            riposiziona(chiave, posMostrata_);
        }
    } else if (k == QLatin1String("Trova")) {
        const QString cerca = forms::InputBox(QStringLiteral("Testo da cercare:"), QStringLiteral("Trova"));
        if (cerca.isEmpty() || !griglia_ || totale() == 0)
            return {};
        if (!lasciaRiga())
            return {};
        const long t = totale();
        for (long i = 1; i <= t; ++i) {
            const long p = (std::max(1L, posMostrata_) - 1 + i) % t + 1;
            ad_.VaiAPosizione(h_, p);
            for (int c = 0; c < griglia_->ColumnsCount(); ++c) {
                const forms::ColonnaGriglia& col = griglia_->Columns(c);
                if (!col.Visible() || col.DataField().isEmpty())
                    continue;
                // An empty cell (Null) holds nothing to find.
                const vb::Variant valore = ad_.ValoreCampo(h_, col.DataField());
                if (!valore.IsNull() && valore.toString().contains(cerca, Qt::CaseInsensitive)) {
                    mostraRiga();
                    return {};
                }
            }
        }
        ad_.VaiAPosizione(h_, std::max(1L, posMostrata_));
        return mostraMessaggio(testi::TestoNonTrovato());
    }
    return {};
}

void MotoreRighe::CambioRiga(const QVariant&, int, std::int16_t& flag, long& corrente, long& tot)
{
    flag = 0;
    if (mostrata_ && operazione_ == 0 && griglia_ && totale() > 0) {
        const long riga = posizioneGriglia();
        // While a new row is entered the grid shows none of it: any row reached there is another.
        if (riga >= 1 && (riga != posMostrata_ || stato_ == 2)) {
            try {
                if ((!form_ || form_->LasciaCelle()) && lasciaRiga()) {
                    vaiA(riga);
                    flag = 1;
                } else if (dati_ && dati_->Recordset()) {
                    // The save failed: the grid goes back to the row being edited.
                    InOperazione op(*this);
                    dati_->Recordset()->SetAbsolutePosition(posMostrata_ - 1);
                }
            } catch (...) {
                MostraErrore(DaEccezione(std::current_exception()));
            }
        }
    }
    RecCorrSuTot(corrente, tot);
}

void MotoreRighe::CambioSelezione(bool& Cancel)
{
    if (operazione_ == 0 && stato_ == 2)
        Cancel = true;
}

bool MotoreRighe::PuoChiudere()
{
    // Read only: nothing to ask about, nothing is saved.
    if (porta_.SolaLettura()) {
        annullaAltreGriglie();
        return true;
    }
    // The row's own changes; an untouched new row has none.
    const bool riga = !modificati().isEmpty();
    if (!riga && righeAltreGriglie().isEmpty())
        return true;
    // Refused by the door now (told): the editor stays, what was typed on screen.
    if (const PortaScrittura::Uscita u = porta_.PrimaDiUscire(); u != PortaScrittura::Uscita::ChiediSalvare)
        return u == PortaScrittura::Uscita::SenzaSalvare;
    switch (ChiediSalvare()) {
    case forms::vbYes: return salva(true).isEmpty();
    case forms::vbNo: annullaAltreGriglie(); return true;
    default: return false;
    }
}

QString MotoreRighe::VerificaModifiche(bool)
{
    if (stato_ == 0)
        return QStringLiteral("-1");
    if (porta_.SolaLettura())
        return QStringLiteral("-2");
    if (stato_ == 2 && !qualcosaDigitato())
        return {};
    return modificati();
}

QString MotoreRighe::SalvaModifiche()
{
    try {
        return salva(false);
    } catch (...) {
        const ErroreCatturato e = DaEccezione(std::current_exception());
        return mostraMessaggio(testi::Errore(e.numero, e.descrizione));
    }
}

void MotoreRighe::ConfermaModifiche()
{
    riposiziona(chiaveRiga(), posMostrata_);
}

// ---------------------------------------------------------------- fields and grid

void MotoreRighe::InizioModificaCampo(const QString& col, int)
{
    LeggiCampi(col).EntraModifica();
}

QString MotoreRighe::LeggiValoreCampo(const QString& col)
{
    const CampoLegato& c = LeggiCampi(col);
    return c.Casella() ? c.Casella()->Text() : QString();
}

void MotoreRighe::ImpostaValoreCampo(const QString& col, const QString& testo)
{
    CampoLegato& c = LeggiCampi(col);
    if (c.Casella())
        c.Casella()->setText(testo);
    c.EsciModifica(coloreErrore_, coloreSfondo_);
}

void MotoreRighe::FormattaGriglia(bool&, const QString&, int, const QString& formatoData)
{
    if (!griglia_ || !form_ || !dati_)
        return;
    ug().FormattaGriglia(*form_, *griglia_, dati_->Recordset(), h_, {}, {},
                         formatoData.isEmpty() ? formatoData_ : formatoData);
    for (Legame& l : legami_) {
        const QString nomeGriglia = l.campo->genere() == CampoLegato::Genere::Composto ? l.caption : l.nome;
        try {
            forms::ColonnaGriglia& c = griglia_->Columns(nomeGriglia);
            if (!l.formatoGriglia.isEmpty())
                c.setNumberFormat(l.formatoGriglia);
            if (!l.caption.isEmpty() && l.campo->genere() != CampoLegato::Genere::Composto)
                c.setCaption(l.caption);
        } catch (const vb::ErroreVb&) {  // 9: a field the grid does not show
        }
    }
}

void MotoreRighe::FormattaColonna(const QString& col, double larghezza, const QString& formato)
{
    if (!griglia_)
        return;
    try {
        forms::ColonnaGriglia& c = griglia_->Columns(col);
        c.setWidth(larghezza * parametri_.RisVid());
        if (!formato.isEmpty())
            c.setNumberFormat(formato);
    } catch (const vb::ErroreVb&) {
        vb::SollevaErrore(35601, col);
    }
}

void MotoreRighe::IntestaColonna(const QString& col, const QString& caption)
{
    if (!griglia_)
        return;
    try {
        griglia_->Columns(col).setCaption(caption);
    } catch (const vb::ErroreVb&) {
        vb::SollevaErrore(35601, col);
    }
}

void MotoreRighe::NascondiColonna(const QString& col, int, int)
{
    if (!griglia_)
        return;
    try {
        griglia_->Columns(col).setVisible(false);
    } catch (const vb::ErroreVb&) {
        vb::SollevaErrore(35601, col);
    }
}

void MotoreRighe::Ridimensiona()
{
    if (!griglia_ || !form_)
        return;
    griglia_->setWidth(std::max(0, form_->ScaleWidth() - 2 * griglia_->Left()));
    posizionaTestoPosizione();
}

void MotoreRighe::posizionaTestoPosizione()
{
    if (txtRiga_ && barra_ && barra_->Buttons().Esiste(QStringLiteral("Posiz"))) {
        const forms::PulsanteToolbar& p = barra_->Buttons(QStringLiteral("Posiz"));
        txtRiga_->Move(barra_->Left() + p.Left(), barra_->Top() + p.Top(), p.Width(), p.Height());
    }
}

} // namespace motori
