#include "platform/engines/MotoreScheda.h"

#include "platform/db/public/ConnessioneDb.h"
#include "platform/db/public/Database.h"
#include "platform/db/public/ErroriDb.h"
#include "platform/db/public/PorteScrittura.h"
#include "platform/db/public/TableDef.h"
#include "platform/db/public/Transazione.h"
#include "platform/engines/ImmaginiMotori.h"
#include "platform/engines/Messaggi.h"
#include "platform/engines/RichiamiScheda.h"
#include "platform/forms/controls/Label.h"
#include "platform/forms/controls/TextBox.h"
#include "platform/forms/controls/Toolbar.h"
#include "platform/forms/runtime/Form.h"
#include "platform/util/UtilGenerali.h"
#include "platform/vb/ErroreVb.h"

#include <QScopeGuard>

namespace motori {

namespace {

util::UtilGenerali& ug() { return util::UtilGenerali::Globale(); }

const QString kRicerca = QStringLiteral("Ricerca");

bool uno(const vb::Variant& v)
{
    try {
        return !v.IsNull() && !v.IsEmpty() && v.IsNumeric() && v.toLong() == 1;
    } catch (const vb::ErroreVb&) {  // 6/13: not the number 1
        return false;
    }
}

// The utility's SQL type code of a DAO column type.
int tipoSql(int tipoDao)
{
    switch (tipoDao) {
    case db::dbBoolean: case db::dbByte: case db::dbInteger: return 2;
    case db::dbLong: return 3;
    case db::dbCurrency: return 6;
    case db::dbSingle: case db::dbDouble: return 4;
    case db::dbDate: return 7;
    default: return 8;
    }
}

bool chiaveDoppia(long n) { return n == 3022 || n == 3146; }

// The same value as stored: Null (or Empty) only beside Null, a text only beside the same text,
// numbers and dates by value.
bool stessoValore(const vb::Variant& a, const vb::Variant& b)
{
    const bool nullaA = a.IsNull() || a.IsEmpty();
    const bool nullaB = b.IsNull() || b.IsEmpty();
    if (nullaA || nullaB)
        return nullaA && nullaB;
    const bool testoA = a.tipo() == vb::TipoVar::String;
    if (testoA != (b.tipo() == vb::TipoVar::String))
        return false;
    if (testoA)
        return a.toString() == b.toString();
    try {
        return vb::Variant::compare(a, b) == 0;
    } catch (const vb::ErroreVb&) {  // 13: values of unlike kinds differ
        return false;
    }
}

} // namespace

const QStringList& MotoreScheda::ChiaviPulsanti()
{
    static const QStringList k{
        QStringLiteral("Ricerca"), QStringLiteral("Salva"), QStringLiteral("Cancella"), QStringLiteral("Annulla"),
        QStringLiteral("Duplica"), QStringLiteral("VarKey"), QStringLiteral("Lista"), QStringLiteral("ListaInd"),
        QStringLiteral("ListaAvanti"), QStringLiteral("Inizio"), QStringLiteral("Precedente"),
        QStringLiteral("Successivo"), QStringLiteral("Fine"), QStringLiteral("Chiudi"), QStringLiteral("Menu")};
    return k;
}

MotoreScheda::MotoreScheda() = default;

MotoreScheda::~MotoreScheda()
{
    db::TogliAscoltoScritture(ascoltoScritture_);
    try {
        ad_.ChiudiRecordset(h_);
    } catch (...) {  // the database may be closed already at the end of the run
    }
    // The list this engine opened goes with it; its unload still finds the engine alive. One
    // made but never shown is only deleted.
    if (lista_)
        lista_->Unload();
}

// ---------------------------------------------------------------- set-up

void MotoreScheda::ImpostaTabella(const QString& tabella)
{
    if (tabella.trimmed().isEmpty())
        vb::SollevaErrore(5, QStringLiteral("ImpostaTabella"));
    tabella_ = tabella;
}

void MotoreScheda::AbilitaOperazione(std::int16_t codice, bool attiva)
{
    if (attiva)
        operazioni_.insert(codice);
    else
        operazioni_.remove(codice);
}

void MotoreScheda::DefinisciCampo(const QString& campo, forms::TextBox& casella, const vb::Variant& V1,
                                  const vb::Variant& V2, const vb::Variant&, const vb::Variant&, const vb::Variant&,
                                  const vb::Variant&, const vb::Variant& V7, const vb::Variant& V8,
                                  const vb::Variant& V9, const vb::Variant& V10, const vb::Variant&, std::int16_t,
                                  const QString&)
{
    if (campo.trimmed().isEmpty())
        vb::SollevaErrore(5, QStringLiteral("DefinisciCampo"));
    Legame l;
    l.nome = campo;
    l.casella = &casella;
    l.descrizione = (V1.IsNull() || V1.IsEmpty()) ? QString() : V1.toString();
    l.chiave = uno(V2);
    l.predefinito = V7;
    l.picture = V8;
    l.progressivo = uno(V9);
    l.maschera = (V10.IsNull() || V10.IsEmpty()) ? QString() : V10.toString();
    legami_.push_back(std::move(l));
}

void MotoreScheda::DefinisciColonnaStato(const QString& colonna, const QStringList& vincolate,
                                         std::function<QString(const vb::Variant&, const vb::Variant&)> testo,
                                         std::function<QString(const vb::Variant&, const QStringList&)> dopoSalvataggio)
{
    if (colonna.trimmed().isEmpty() || !testo)
        vb::SollevaErrore(5, QStringLiteral("DefinisciColonnaStato"));
    ColonnaStato s{colonna.toLower(), {}, std::move(testo), std::move(dopoSalvataggio)};
    for (const QString& c : vincolate)
        s.vincolate.insert(c.toLower());
    stati_.push_back(std::move(s));
}

void MotoreScheda::Inizializza(forms::Form& scheda, db::ConnessioneDb& connessione, const QString& idDb,
                               forms::Form*& lista)
{
    auto* richiami = dynamic_cast<RichiamiScheda*>(&scheda);
    if (!richiami)
        vb::SollevaErrore(438, scheda.Name() + QStringLiteral(".PersPagPri"));
    if (lista && !dynamic_cast<ElencoCollegato*>(lista))
        vb::SollevaErrore(438, lista->Name() + QStringLiteral(".impOggBase"));
    if (tabella_.isEmpty())
        vb::SollevaErrore(5, QStringLiteral("Inizializza"));
    const db::TableDef def = connessione.DatabaseDao(idDb).TableDefs(tabella_);
    for (Legame& l : legami_) {
        l.campo = std::make_unique<CampoLegato>(l.nome, l.casella.data(), def);  // 3265
        l.campo->descrizione = l.descrizione;
        l.campo->picture = Picture::Da(l.picture);
        l.campo->maschera = l.maschera;
        if (l.progressivo && !l.chiave)
            vb::SollevaErrore(5, l.nome, QStringLiteral("Progressivo su un campo non chiave"));
        if (l.chiave && l.campo->genere() == CampoLegato::Genere::Composto)
            vb::SollevaErrore(5, l.nome);
    }
    if (chiavi().isEmpty())
        vb::SollevaErrore(5, tabella_, QStringLiteral("Nessun campo chiave"));
    // Key fields in the table's column order: the order of navigation.
    std::stable_sort(legami_.begin(), legami_.end(), [&](const Legame& a, const Legame& b) {
        if (!a.chiave || !b.chiave)
            return false;
        auto pos = [&](const QString& c) {
            for (int i = 0; i < def.Fields().size(); ++i)
                if (def.Fields()[i].Name().compare(c, Qt::CaseInsensitive) == 0)
                    return i;
            return 0;
        };
        return pos(a.nome) < pos(b.nome);
    });
    scheda_ = &scheda;
    richiami_ = richiami;
    connessione_ = &connessione;
    idDb_ = idDb;
    colonneTabella_.clear();
    for (const db::Field& f : def.Fields())
        colonneTabella_ << f.Name();
    istanzaMancante_ = !colonnaIstanza_.isEmpty() && !colonneTabella_.contains(colonnaIstanza_, Qt::CaseInsensitive);
    db::TogliAscoltoScritture(ascoltoScritture_);
    ascoltoScritture_ = db::AscoltaScrittureProprie(tabella_, [this](const db::RigaScritta& r) { ricordaScrittura(r); });
    lista_ = lista;
    for (Legame& l : legami_)
        if (l.chiave)
            l.campo->Mostra({l.predefinito.IsEmpty() ? vb::Variant::Null() : l.predefinito});
    tornaARicerca(false, true);
}

void MotoreScheda::ImpostaToolbar(const QString&, forms::Toolbar& barra, forms::ImageList& piccole,
                                  forms::ImageList&)
{
    barra_ = &barra;
    ImmaginiMotori::Prepara(barra, piccole, ChiaviPulsanti());
    aggiornaBarra();
}

// ---------------------------------------------------------------- fields

QVector<MotoreScheda::Legame*> MotoreScheda::chiavi() const
{
    QVector<Legame*> r;
    for (const Legame& l : legami_)
        if (l.chiave)
            r << const_cast<Legame*>(&l);
    return r;
}

MotoreScheda::Legame* MotoreScheda::legameDi(const forms::Control* c) const
{
    for (const Legame& l : legami_)
        if (l.casella && l.casella.data() == c)
            return const_cast<Legame*>(&l);
    return nullptr;
}

MotoreScheda::Legame* MotoreScheda::progressivo() const
{
    for (Legame* l : chiavi())
        if (l->progressivo)
            return l;
    return nullptr;
}

CampoLegato& MotoreScheda::LeggiCampi(const QString& nome)
{
    for (Legame& l : legami_)
        if (l.nome.compare(nome, Qt::CaseInsensitive) == 0 && l.campo)
            return *l.campo;
    vb::SollevaErrore(35601, nome);
}

QString MotoreScheda::NomeCampo(const forms::Control& casella) const
{
    if (const Legame* l = legameDi(&casella))
        return l->nome;
    vb::SollevaErrore(35601, casella.Name());
}

void MotoreScheda::CampoGotFocus(const QString& nome)
{
    LeggiCampi(nome).EntraModifica();
}

bool MotoreScheda::CampoLostFocus(const QString& nome)
{
    return LeggiCampi(nome).EsciModifica(coloreErrore_, coloreSfondo_);
}

QString MotoreScheda::modificati() const
{
    if (stato_ == 0)
        return {};
    QStringList d;
    for (const Legame& l : legami_)
        if (l.campo && (!l.chiave || stato_ == 2) && l.campo->Modificato())
            d << l.campo->Descrizione();
    return d.join(QStringLiteral(", "));
}

vb::Variant MotoreScheda::VarDati(int)
{
    QString m = modificati();
    if (stato_ == 2 && m.isEmpty()) {
        QStringList d;
        for (const Legame* l : chiavi())
            d << l->campo->Descrizione();
        m = d.join(QStringLiteral(", "));
    }
    return m;
}

QVector<vb::Variant> MotoreScheda::chiaveMostrata() const
{
    QVector<vb::Variant> r;
    for (const Legame* l : chiavi())
        r << l->campo->Memorizzati().value(0);
    return r;
}

// The key typed in the boxes; nothing when a box is empty or unreadable.
std::optional<QVector<vb::Variant>> MotoreScheda::chiaveDigitata() const
{
    QVector<vb::Variant> r;
    for (const Legame* l : chiavi()) {
        const auto v = l->campo->ValoriCasella();
        if (!v || v->value(0).IsNull())
            return std::nullopt;
        r << v->value(0);
    }
    return r;
}

QString MotoreScheda::letterale(const vb::Variant& v, const Legame& l) const
{
    return ug().FormattaSql(v, tipoSql(l.campo->TipoColonna()));
}

QString MotoreScheda::condizioneChiave(const QVector<vb::Variant>& valori) const
{
    QStringList parti;
    const auto k = chiavi();
    for (int i = 0; i < k.size(); ++i)
        parti << k[i]->nome + QStringLiteral(" = ") + letterale(valori.value(i), *k[i]);
    return parti.join(QStringLiteral(" AND "));
}

void MotoreScheda::fuoco(forms::TextBox* c)
{
    if (c && scheda_ && scheda_->Visible() && scheda_->ActiveControl() != c)
        ug().DaiFuoco(*c);
}

forms::TextBox* MotoreScheda::casellaDellaColonna(const QString& colonna) const
{
    for (const Legame& l : legami_)
        if (l.campo->Colonne().contains(colonna, Qt::CaseInsensitive))
            return l.casella;
    return nullptr;
}

void MotoreScheda::diciRifiuto(forms::TextBox* c, const QString& messaggio)
{
    QPointer<forms::TextBox> casella(c);
    if (casella && richiami_)
        richiami_->MostraCasella(*casella);
    Messaggio(messaggio);
    if (casella)
        fuoco(casella);
}

// ---------------------------------------------------------------- hooks and state

bool MotoreScheda::gancio(bool prima, std::int16_t codice, vb::Variant& pvRit, const vb::Variant& arg)
{
    if (!operazioni_.contains(codice) || !richiami_)
        return false;
    vb::Variant pvArray{vb::Variant::Array{}};
    if (!arg.IsEmpty())
        pvArray = vb::Variant(vb::Variant::Array{arg});
    if (prima)
        return uno(richiami_->PersPagPri(codice, pvRit, pvArray));
    richiami_->PersPagDop(codice, pvRit, pvArray);
    return false;
}

bool MotoreScheda::primaDellaTransazione(std::int16_t codice)
{
    return !operazioni_.contains(codice) || !richiami_ || richiami_->PrimaDellaTransazione(codice);
}

void MotoreScheda::dopoLaTransazione(std::int16_t codice)
{
    if (operazioni_.contains(codice) && richiami_)
        richiami_->DopoLaTransazione(codice);
}

bool MotoreScheda::gancio(bool prima, std::int16_t codice)
{
    vb::Variant rit(std::int16_t(0));
    return gancio(prima, codice, rit);
}

void MotoreScheda::cambiaStato(std::int16_t nuovo)
{
    if (nuovo == stato_) {
        applicaStato();
        return;
    }
    vb::Variant rit(std::int16_t(0));
    gancio(true, 1, rit, vb::Variant(nuovo));
    stato_ = nuovo;
    applicaStato();
    vb::Variant rit2(std::int16_t(0));
    gancio(false, 1, rit2, vb::Variant(nuovo));
    if (richiami_)
        richiami_->AbilDisabVariaz(stato_ == 0, true);
}

void MotoreScheda::applicaStato()
{
    if (contChiave_)
        contChiave_->setEnabled(stato_ == 0);
    if (contDati_)
        contDati_->setEnabled(stato_ != 0);
    const bool bloccati = porta_.SolaLettura();
    const auto blocca = [&](forms::TextBox& casella) {
        casella.setLocked(bloccati);
        casella.setForeColor(bloccati ? coloreTestoDisab_ : coloreTesto_);
    };
    for (Legame& l : legami_)
        if (l.casella && !l.chiave)
            blocca(*l.casella);
    for (forms::TextBox* casella : specchi_)
        if (casella)
            blocca(*casella);
    if (scheda_) {
        if (auto* etichetta = dynamic_cast<forms::Label*>(scheda_->Controllo(QStringLiteral("lblTipOpe")))) {
            const QString t = stato_ == 0 ? kRicerca
                              : stato_ == 2 ? QStringLiteral("Inserimento")
                              : porta_.SolaLettura() ? QStringLiteral("Visualizzazione")
                                             : QStringLiteral("Variazione");
            etichetta->setCaption(t);
        }
    }
    aggiornaBarra();
}

void MotoreScheda::aggiornaBarra()
{
    forms::Toolbar* b = barra_;
    if (!b)
        return;
    const bool scrive = !porta_.SolaLettura();
    for (const char* k : {"Ricerca", "Inizio", "Precedente", "Successivo", "Fine", "Chiudi", "Menu"})
        Abilita(b, QString::fromLatin1(k), true);
    Abilita(b, QStringLiteral("Salva"), stato_ != 0 && scrive);
    Abilita(b, QStringLiteral("Cancella"), stato_ == 1 && scrive);
    Abilita(b, QStringLiteral("Duplica"), stato_ == 1 && scrive);
    Abilita(b, QStringLiteral("Annulla"), stato_ != 0);
    Abilita(b, QStringLiteral("VarKey"), stato_ == 1);
    Abilita(b, QStringLiteral("Lista"), !lista_.isNull() || bool(creaLista_));
    Abilita(b, QStringLiteral("ListaInd"), listaAperta_ && lista_);
    Abilita(b, QStringLiteral("ListaAvanti"), listaAperta_ && lista_);
}

void MotoreScheda::oiAbilRW(std::int16_t livello)
{
    porta_.ImpostaLivello(livello);
}

QString MotoreScheda::TastoPremuto(int keyCode)
{
    return barra_ ? TastoDaTooltip(*barra_, keyCode) : QString();
}

void MotoreScheda::ImpostaListaAperta(std::int16_t aperta)
{
    listaAperta_ = aperta != 0;
    aggiornaBarra();
}

// ---------------------------------------------------------------- showing

QString MotoreScheda::selezioneRecord(const QVector<vb::Variant>& chiave) const
{
    return QStringLiteral("SELECT * FROM ") + tabella_ + QStringLiteral(" WHERE ") + condizioneChiave(chiave);
}

bool MotoreScheda::apriPerChiave(const QVector<vb::Variant>& chiave)
{
    scrittureProprie_.clear();  // the record as read now holds them
    sostituito_ = false;
    const QVector<vb::Variant> mostrata = chiaveMostrata();
    if (stato_ != 1 || !std::equal(chiave.cbegin(), chiave.cend(), mostrata.cbegin(), mostrata.cend(), stessoValore))
        salvatoSulRecord_ = false;  // another record: nothing of the card's saved onto it yet
    h_ = ad_.ApriRecordset(*connessione_, idDb_, h_, selezioneRecord(chiave));
    return !ad_.NessunRecord(h_);
}

// The record read again after a save or a delete that failed: true when it is there. A failure of
// the read is the error the command reports, but after a lost connection: what became of the change
// (not saved, or not known after a commit whose answer was lost) is what the user must hear, and the
// read only meets the same loss. The record shown then stays as it was read.
bool MotoreScheda::rileggiDopoErrore(const QVector<vb::Variant>& chiave, const ErroreCatturato& errore)
{
    if (errore.numero != db::errore::ConnessioneOdbc)
        return apriPerChiave(chiave);
    try {
        return apriPerChiave(chiave);
    } catch (const vb::ErroreVb&) {
        return false;
    }
}

// The current row of the recordset shown: hooks 10, (1), 5.
bool MotoreScheda::mostraCorrente()
{
    if (gancio(true, 10))
        return false;
    for (Legame& l : legami_) {
        CampoLegato::Valori v;
        for (const QString& c : l.campo->Colonne())
            v << ad_.ValoreCampo(h_, c);
        l.campo->Mostra(v);
        if (l.casella)
            l.casella->setBackColor(coloreSfondo_);
    }
    gancio(false, 10);
    // A record shown anew is writable again if only the door's refusal made it read only: its
    // next write asks the door again.
    porta_.RipristinaLivello();
    const bool cambia = stato_ != 1;
    cambiaStato(1);
    gancio(true, 5);
    gancio(false, 5);
    if (!cambia && richiami_)
        richiami_->AbilDisabVariaz(false, true);
    fuoco(campoVaria_);
    return true;
}

void MotoreScheda::tornaARicerca(bool variaChiave, bool predefiniti)
{
    if (variaChiave && gancio(true, 12))
        return;
    porta_.RipristinaLivello();  // the record the refusal was about is left
    salvatoSulRecord_ = false;
    const QVector<vb::Variant> mostrata = chiaveMostrata();
    const std::int16_t prima = stato_;
    gancio(true, 8);
    for (Legame& l : legami_) {
        if (!l.chiave)
            l.campo->Svuota();
        if (l.casella)
            l.casella->setBackColor(coloreSfondo_);
    }
    gancio(false, 8);
    if (prima == 0 && stato_ == 0) {
        vb::Variant rit(std::int16_t(0));
        gancio(true, 1, rit, vb::Variant(std::int16_t(0)));
        applicaStato();
        gancio(false, 1, rit, vb::Variant(std::int16_t(0)));
        if (richiami_)
            richiami_->AbilDisabVariaz(true, true);
    } else {
        cambiaStato(0);
    }
    if (variaChiave)
        gancio(false, 12);
    // Key boxes: the defaults, or the key kept (the number emptied unless the key varies).
    const auto k = chiavi();
    for (int i = 0; i < k.size(); ++i) {
        Legame* l = k[i];
        vb::Variant v = predefiniti ? (l->predefinito.IsEmpty() ? vb::Variant::Null() : l->predefinito)
                        : prima == 1 ? mostrata.value(i)
                                     : l->campo->ValoriCasella().value_or(CampoLegato::Valori{vb::Variant::Null()}).value(0);
        if (!variaChiave && !predefiniti && l->casella.data() == campoChiave_.data())
            v = vb::Variant::Null();
        l->campo->Mostra({vb::Variant::Null()});
        if (l->casella)
            l->casella->setText(l->campo->TestoMostrato({v}));
    }
    ad_.ChiudiRecordset(h_);
    h_.clear();
    fuoco(campoChiave_);
    if (variaChiave && campoChiave_) {
        campoChiave_->setSelStart(0);
        campoChiave_->setSelLength(int(campoChiave_->Text().size()));
    }
}

void MotoreScheda::nuovoRecord(bool duplica)
{
    if (gancio(true, 3))
        return;
    // What the new record starts from: the shown values (duplicate) or the defaults.
    std::vector<CampoLegato::Valori> iniziali;
    for (Legame& l : legami_) {
        if (duplica) {
            iniziali.push_back(l.campo->ValoriCasella().value_or(l.campo->Memorizzati()));
            if (l.progressivo)
                iniziali.back() = CampoLegato::Valori{vb::Variant::Null()};
        } else if (l.chiave) {
            iniziali.push_back(l.campo->ValoriCasella().value_or(CampoLegato::Valori{vb::Variant::Null()}));
        } else {
            CampoLegato::Valori v(l.campo->Colonne().size(), vb::Variant::Null());
            if (!l.predefinito.IsEmpty())
                v[0] = l.predefinito;
            iniziali.push_back(v);
        }
    }
    gancio(true, 8);
    for (Legame& l : legami_)
        if (!l.chiave)
            l.campo->Svuota();
    gancio(false, 8);
    ad_.ChiudiRecordset(h_);
    h_.clear();
    salvatoSulRecord_ = false;
    for (size_t i = 0; i < legami_.size(); ++i) {
        legami_[i].campo->Mostra(iniziali[i]);
        if (legami_[i].casella)
            legami_[i].casella->setBackColor(coloreSfondo_);
    }
    cambiaStato(2);
    gancio(false, 3);
    fuoco(campoVaria_);
}

// ---------------------------------------------------------------- commands

void MotoreScheda::EseguiComando(const QString& chiave)
{
    if (!connessione_)
        return;
    // A refused cell in one of the card's grids stops the command (the grid told why).
    if (chiave != QLatin1String("Menu") && scheda_ && !scheda_->LasciaCelle())
        return;
    if (chiave == QLatin1String("Chiudi") || chiave == QLatin1String("Menu")) {
        RichiamiScheda* r = richiami_;
        // Nothing of the engine is touched after these: ChiudiFrm may release it.
        try {
            if (chiave == QLatin1String("Chiudi"))
                r->ChiudiFrm();
            else
                r->MenuFrm();
        } catch (...) {
            MostraErrore(DaEccezione(std::current_exception()));
        }
        return;
    }
    const std::int16_t prima = stato_;
    const QVector<vb::Variant> mostrata = chiaveMostrata();
    try {
        comando(chiave);
    } catch (...) {
        const ErroreCatturato e = DaEccezione(std::current_exception());
        try {
            // What is shown is read again: the row as stored now.
            if (prima == 1 && stato_ == 1)
                apriPerChiave(mostrata);
            stato_ = prima;
            applicaStato();
        } catch (...) {  // reported below with the first error
        }
        MostraErrore(e);
    }
}

bool MotoreScheda::comando(const QString& k)
{
    if (k == QLatin1String("Ricerca")) {
        if (stato_ == 0)
            ricerca();
        else if (lascia())
            tornaARicerca(false, false);
    } else if (k == QLatin1String("Salva")) {
        // The level is the write door's to check: a read-only card is told so there.
        if (stato_ != 0)
            salva();
    } else if (k == QLatin1String("Cancella")) {
        if (stato_ == 1)
            cancella();
    } else if (k == QLatin1String("Annulla")) {
        annulla();
    } else if (k == QLatin1String("Duplica")) {
        // What is copied is what the card shows: never a record whose saves a replacement took unseen.
        if (stato_ == 1 && !porta_.SolaLettura() && (!modificati().isEmpty() || lasciaSostituito()))
            nuovoRecord(true);
    } else if (k == QLatin1String("VarKey")) {
        if (stato_ == 1 && lascia())
            tornaARicerca(true, false);
    } else if (k == QLatin1String("Inizio") || k == QLatin1String("Fine") || k == QLatin1String("Precedente")
               || k == QLatin1String("Successivo")) {
        if (stato_ == 0 || lascia())
            naviga(k);
    } else if (k == QLatin1String("Lista")) {
        lista();
    } else if (k == QLatin1String("ListaInd") || k == QLatin1String("ListaAvanti")) {
        if (listaAperta_ && lista_ && lascia())
            versoLista(k == QLatin1String("ListaAvanti"));
    } else {
        return false;
    }
    return true;
}

// Leaving the record: a pending change asks whether to save it. A read-only card has nothing
// to save; one the door refuses now stays on the record, what was typed shown, and says why (read
// only from then on, the next command leaves it).
bool MotoreScheda::lascia()
{
    if (stato_ == 0 || porta_.SolaLettura())
        return true;
    if (modificati().isEmpty())
        return lasciaSostituito();
    if (const PortaScrittura::Uscita u = porta_.PrimaDiUscire(); u != PortaScrittura::Uscita::ChiediSalvare)
        return u == PortaScrittura::Uscita::SenzaSalvare;
    switch (ChiediSalvare()) {
    case forms::vbYes: return salva();
    case forms::vbNo: return true;
    default: return false;
    }
}

bool MotoreScheda::ricerca()
{
    QVector<vb::Variant> chiave;
    bool progressivoVuoto = false;
    for (Legame* l : chiavi()) {
        const auto v = l->campo->ValoriCasella();
        if (!v) {
            Messaggio(l->campo->Rifiuto());
            fuoco(l->casella);
            return false;
        }
        if (v->value(0).IsNull() || v->value(0).toString().trimmed().isEmpty()) {
            if (l->progressivo) {
                progressivoVuoto = true;
            } else {
                Messaggio(testi::CampoObbligatorio(l->campo->Descrizione()));
                fuoco(l->casella);
                return false;
            }
        }
        chiave << v->value(0);
    }
    if (!progressivoVuoto && apriPerChiave(chiave))
        return mostraCorrente();
    if (porta_.SolaLettura()) {
        ad_.ChiudiRecordset(h_);
        h_.clear();
        Messaggio(testi::NessunRecord());
        return false;
    }
    nuovoRecord(false);
    return true;
}

// A save: the door and the card's checks before the level, the record written in one transaction,
// then what became of it told. Each step below is one of these.
bool MotoreScheda::salva(bool unire)
{
    if (stato_ == 1 && modificati().isEmpty() && !(richiami_ && richiami_->CaselleRifiutate()))
        return lasciaSostituito();
    // A replacement known already: nothing of the typing goes onto the new record.
    if (stato_ == 1 && sostituito_) {
        MostraSostituito(testi::NonSalvate());
        return false;
    }
    if (const QString rifiuto = porta_.Chiedi(); !rifiuto.isEmpty()) {
        Messaggio(rifiuto);
        return false;
    }
    const QString avviso = avvisoDopoSalvataggio();
    // The card's checks, its lock and their messages come before the level opens.
    if (!primaDellaTransazione(4))
        return false;
    EsitoSalvataggio esito;
    {
        const auto fine = qScopeGuard([this] { dopoLaTransazione(4); });
        esito = scriviNellaTransazione();
    }
    if (esito.fermato)
        return false;
    if (!esito.rifiuto.isEmpty()) {
        if (esito.rifiutata)
            diciRifiuto(esito.rifiutata, esito.rifiuto);
        else
            Messaggio(esito.rifiuto);
        return false;
    }
    if (esito.errore.numero != 0)
        return dopoSalvataggioFallito(esito, unire);
    if (apriPerChiave(esito.chiave)) {
        salvatoSulRecord_ = true;
        mostraCorrente();
    }
    if (!avviso.isEmpty())
        Messaggio(avviso);
    return true;
}

// The level of the save: the door asked again (after the last question, before any row), the
// card's before-hook, the engine's check of the boxes, the record written, the after-hook, the
// commit. Nothing is told here: the level has ended when the caller tells what became of it.
MotoreScheda::EsitoSalvataggio MotoreScheda::scriviNellaTransazione()
{
    EsitoSalvataggio esito;
    db::GuardiaTransazione transazione;
    transazione.Avvia();
    if (esito.rifiuto = porta_.Chiedi(); !esito.rifiuto.isEmpty())
        return esito;  // rolled back by the guard: nothing written
    // A hook writes under a scope of its own.
    const db::ScritturaAmmessa ammessa(stato_ == 1 ? db::Modifiche : db::Inserimenti, QStringList{tabella_},
                                       "the card's save of its record, its door asked inside the level");
    vb::Variant rit(std::int16_t(0));
    if (gancio(true, 4, rit)) {
        esito.fermato = true;  // the card told why
        return esito;
    }
    // The engine's own check: the first box that does not read.
    for (Legame& l : legami_) {
        if (!l.campo->Valido()) {
            vb::Variant fallito(std::int16_t(1));
            gancio(false, 4, fallito);
            esito.rifiuto = l.campo->Rifiuto();
            esito.rifiutata = l.casella;
            return esito;
        }
    }
    try {
        esito.chiave = stato_ == 1 ? aggiornaRecord() : inserisciRecord();
    } catch (...) {
        esito.errore = DaEccezione(std::current_exception(), [this, &esito](const QString& c) {
            esito.rifiutata = casellaDellaColonna(c);
            return DescrizioneColonna(legami_, c);
        });
    }
    vb::Variant risultato = esito.errore.numero == 0 ? vb::Variant(std::int16_t(0)) : vb::Variant(int(esito.errore.numero));
    try {
        gancio(false, 4, risultato);
        // A commit refused or left without answer has rolled back: the save failed as any other.
        if (esito.errore.numero == 0)
            transazione.Consolida();
    } catch (...) {
        if (esito.errore.numero == 0)
            esito.errore = DaEccezione(std::current_exception());
    }
    return esito;
}

// The changed columns of the record shown; answers its key.
QVector<vb::Variant> MotoreScheda::aggiornaRecord()
{
    ad_.ModificaRecord(h_);
    for (Legame& l : legami_) {
        if (l.chiave)
            continue;
        const auto v = *l.campo->ValoriCasella();
        for (int i = 0; i < l.campo->Colonne().size(); ++i)
            if (!CampoLegato::Uguali(v.value(i), l.campo->Memorizzati().value(i)))
                ad_.ScriviCampo(h_, l.campo->Colonne()[i], v.value(i));
    }
    ad_.AggiornaRecord(h_);
    return chiaveMostrata();
}

// A new record with every value typed; a progressive key left empty takes max + 1 within the
// other key fields (again on a duplicate, another station having taken it). Answers its key.
QVector<vb::Variant> MotoreScheda::inserisciRecord()
{
    Legame* prog = progressivo();
    for (Legame* l : chiavi()) {
        const vb::Variant v = l->campo->ValoriCasella()->value(0);
        if ((v.IsNull() || v.toString().trimmed().isEmpty()) && l != prog)
            vb::SollevaErrore(3315, l->campo->Descrizione(), testi::CampoObbligatorio(l->campo->Descrizione()));
    }
    QString hn;
    db::ChiusuraRecordset chiudi{ad_, hn};
    hn = ad_.ApriRecordset(*connessione_, idDb_, {}, QStringLiteral("SELECT * FROM ") + tabella_ + QStringLiteral(" WHERE 1=0"));
    ad_.NuovoRecord(hn);
    for (Legame& l : legami_) {
        const auto v = *l.campo->ValoriCasella();
        for (int i = 0; i < l.campo->Colonne().size(); ++i)
            if (!v.value(i).IsNull() && !(v.value(i).tipo() == vb::TipoVar::String && v.value(i).toString().isEmpty()))
                ad_.ScriviCampo(hn, l.campo->Colonne()[i], v.value(i));
    }
    vb::Variant numero;
    if (prog && prog->campo->ValoriCasella()->value(0).IsNull()) {
        numero = prossimoProgressivo(*prog);
        ad_.ScriviCampo(hn, prog->nome, numero);
    }
    for (int tentativo = 0;; ++tentativo) {
        try {
            ad_.AggiornaRecord(hn);
            break;
        } catch (const vb::ErroreVb& e) {
            if (!chiaveDoppia(e.numero()))
                throw;
            if (numero.IsEmpty() || tentativo > 1000)
                vb::SollevaErrore(e.numero(), tabella_, testi::ChiaveEsistente());
            numero = vb::Variant(std::int32_t(numero.toLong() + 1));
            ad_.ScriviCampo(hn, prog->nome, numero);
        }
    }
    QVector<vb::Variant> chiave;
    for (Legame* l : chiavi())
        chiave << (l == prog && !numero.IsEmpty() ? numero : l->campo->ValoriCasella()->value(0));
    return chiave;
}

// max + 1 of the progressive key within the other key fields, under the named lock of that range.
vb::Variant MotoreScheda::prossimoProgressivo(const Legame& prog)
{
    QStringList dove;
    QStringList ambito;
    for (Legame* l : chiavi()) {
        if (l == &prog)
            continue;
        const vb::Variant valore = l->campo->ValoriCasella()->value(0);
        dove << l->nome + QStringLiteral(" = ") + letterale(valore, *l);
        ambito << valore.toString();
    }
    connessione_->BloccaProgressivo(idDb_, tabella_, prog.nome, ambito);
    QString hm;
    db::ChiusuraRecordset chiudiMax{ad_, hm};
    hm = ad_.ApriRecordset(*connessione_, idDb_, {},
                           QStringLiteral("SELECT MAX(") + prog.nome + QStringLiteral(") AS Massimo FROM ") + tabella_
                               + (dove.isEmpty() ? QString() : QStringLiteral(" WHERE ") + dove.join(QStringLiteral(" AND "))),
                           false, db::AccessoDati::Snapshot);
    const vb::Variant m = ad_.ValoreCampo(hm, QStringLiteral("Massimo"));
    return vb::Variant(std::int32_t((m.IsNull() || m.IsEmpty()) ? 1 : m.toLong() + 1));
}

// A save that failed, its level ended: a record this program changed in columns the user did not
// type is taken and saved once more (`unire`); else what was typed stays and the refusal is told.
bool MotoreScheda::dopoSalvataggioFallito(const EsitoSalvataggio& esito, bool unire)
{
    const Fallimento f = fallimento(esito.errore);
    std::optional<QString> detto;
    if (f.genere == Fallimento::Genere::Cambiato && unire) {
        detto = cambiatoDopoLettura();
        if (!detto)
            return salva(false);
    }
    diciFallimento(f, {testi::NonSalvate(), detto.value_or(testi::RecordCambiato()), testi::RecordEliminato(), true},
                   esito.rifiutata);
    return false;
}

// What a save of the record shown is to be followed by: the words of each state column whose
// value as read fixes a column the save changes (DefinisciColonnaStato's `dopoSalvataggio`).
QString MotoreScheda::avvisoDopoSalvataggio()
{
    if (stato_ != 1)
        return {};
    QStringList cambiate;
    for (const Legame& l : legami_) {
        const auto v = l.chiave ? std::nullopt : l.campo->ValoriCasella();
        for (int i = 0; v && i < l.campo->Colonne().size(); ++i)
            if (!CampoLegato::Uguali(v->value(i), l.campo->Memorizzati().value(i)))
                cambiate << l.campo->Colonne()[i];
    }
    QStringList testi;
    for (const ColonnaStato& s : stati_) {
        QStringList fissate;
        for (const QString& c : std::as_const(cambiate))
            if (s.vincolate.isEmpty() || s.vincolate.contains(c.toLower()))
                fissate << c;
        if (s.dopoSalvataggio && !fissate.isEmpty())
            testi << s.dopoSalvataggio(ad_.ValoreCampo(h_, s.colonna), fissate);
    }
    testi.removeAll(QString());
    return testi.join(QStringLiteral("\r\n\r\n"));
}

// This program's own write of a row of the table: kept when it is the record shown.
void MotoreScheda::ricordaScrittura(const db::RigaScritta& riga)
{
    if (stato_ != 1 || riga.idDb != idDb_)
        return;
    const QVector<vb::Variant> mostrata = chiaveMostrata();
    const auto k = chiavi();
    for (int i = 0; i < k.size(); ++i) {
        const auto j = std::find_if(riga.colonneChiave.cbegin(), riga.colonneChiave.cend(), [&](const QString& c) {
            return c.compare(k[i]->nome, Qt::CaseInsensitive) == 0;
        });
        if (j == riga.colonneChiave.cend() || !stessoValore(riga.chiave.value(int(j - riga.colonneChiave.cbegin())), mostrata.value(i)))
            return;
    }
    // A row inserted under the key shown: the one read was deleted, and nothing of the new one is
    // the record the user typed on.
    if (riga.nuova)
        sostituito_ = true;
    for (int i = 0; i < riga.colonne.size(); ++i)
        scrittureProprie_.insert(riga.colonne[i].toLower(), riga.valori.value(i));
}

// The record shown was changed after it was read (3197): what the user is told, or nothing when
// the record as stored now was taken under what was typed (the boxes the user did not touch show
// it, the typed ones keep what was typed) and the save may be made again. Taken only when every
// column that changed holds what this program wrote into it (ricordaScrittura), the user typed
// none of them, and no state column changed that fixes a typed one. The record shown stays as it
// was read when it is not taken: each save is refused again until "Annulla" reads it.
std::optional<QString> MotoreScheda::cambiatoDopoLettura()
{
    QString h;
    db::ChiusuraRecordset chiudi{ad_, h};
    const std::optional<Confronto> confronto = confrontaMemorizzato(h);
    if (!confronto)
        return testi::RecordCambiato();
    const QHash<QString, vb::Variant>& letto = confronto->letto;
    const QSet<QString>& cambiate = confronto->cambiate;
    const bool tuttoProprio = confronto->tuttoProprio;
    QSet<QString> digitate;
    for (const Legame& l : legami_)
        if (!l.chiave && l.campo->Modificato())
            for (const QString& c : l.campo->Colonne())
                digitate.insert(c.toLower());
    for (const ColonnaStato& s : stati_) {
        if (!cambiate.contains(s.colonna))
            continue;
        if (!tuttoProprio || s.vincolate.isEmpty() || s.vincolate.intersects(digitate))
            return s.testo(letto.value(s.colonna), ad_.ValoreCampo(h, s.colonna));
    }
    if (!tuttoProprio || cambiate.intersects(digitate))
        return testi::RecordCambiato();
    prendiLetto(h);
    return std::nullopt;
}

void MotoreScheda::prendiLetto(QString& h)
{
    std::vector<CampoLegato::Valori> ora;
    for (Legame& l : legami_) {
        CampoLegato::Valori v;
        for (const QString& c : l.campo->Colonne())
            v << ad_.ValoreCampo(h, c);
        ora.push_back(std::move(v));
    }
    std::swap(h, h_);  // the record as read now is the one shown; the other is closed
    scrittureProprie_.clear();
    for (size_t i = 0; i < legami_.size(); ++i)
        legami_[i].campo->Rileggi(ora[i]);
}

bool MotoreScheda::cambiatoDaQuestoProgramma()
{
    QString h;
    db::ChiusuraRecordset chiudi{ad_, h};
    const std::optional<Confronto> confronto = confrontaMemorizzato(h);
    return confronto && !confronto->cambiate.isEmpty() && confronto->tuttoProprio;
}

// The record as read: a refused save leaves what was typed pending in the recordset shown, so the
// bound columns are taken from their fields.
std::optional<MotoreScheda::Confronto> MotoreScheda::confrontaMemorizzato(QString& h)
{
    h = ad_.ApriRecordset(*connessione_, idDb_, h, selezioneRecord(chiaveMostrata()));
    if (ad_.NessunRecord(h))
        return std::nullopt;
    Confronto c;
    for (const QString& colonna : std::as_const(colonneTabella_))
        c.letto.insert(colonna.toLower(), ad_.ValoreCampo(h_, colonna));
    for (const Legame& l : legami_)
        for (int i = 0; i < l.campo->Colonne().size(); ++i)
            c.letto.insert(l.campo->Colonne()[i].toLower(), l.campo->Memorizzati().value(i));
    for (const QString& colonna : std::as_const(colonneTabella_)) {
        const vb::Variant ora = ad_.ValoreCampo(h, colonna);
        if (stessoValore(c.letto.value(colonna.toLower()), ora))
            continue;
        c.cambiate.insert(colonna.toLower());
        const auto scritto = scrittureProprie_.constFind(colonna.toLower());
        c.tuttoProprio = c.tuttoProprio && scritto != scrittureProprie_.cend() && stessoValore(*scritto, ora);
    }
    return c;
}

bool MotoreScheda::RecordSostituito()
{
    if (stato_ != 1 || h_.isEmpty())
        return false;
    if (sostituito_)
        return true;
    if (colonnaIstanza_.isEmpty() || istanzaMancante_)
        return false;
    QString h;
    db::ChiusuraRecordset chiudi{ad_, h};
    h = ad_.ApriRecordset(*connessione_, idDb_, h,
                          QStringLiteral("SELECT ") + colonnaIstanza_ + QStringLiteral(" FROM ") + tabella_
                              + QStringLiteral(" WHERE ") + condizioneChiave(chiaveMostrata()),
                          false, db::AccessoDati::Snapshot);
    // A record gone is not replaced: its own words come from the write that meets it.
    return !ad_.NessunRecord(h) && !stessoValore(ad_.ValoreCampo(h, colonnaIstanza_), ad_.ValoreCampo(h_, colonnaIstanza_));
}

void MotoreScheda::MostraSostituito(const QString& esito)
{
    diciFallimento({Fallimento::Genere::Sostituito, {}}, {esito, {}, {}, false});
}

// Nothing typed is pending, but what this card saved went onto a record replaced since: the user
// hears it and sees what is stored, instead of leaving it believing the record holds it. A card that
// saved nothing onto the record leaves it as any other.
bool MotoreScheda::lasciaSostituito()
{
    if (!salvatoSulRecord_ || !RecordSostituito())
        return true;
    MostraSostituito(testi::SalvateSulSostituito());
    return false;
}

MotoreScheda::Fallimento MotoreScheda::fallimento(const ErroreCatturato& errore)
{
    using G = Fallimento::Genere;
    if (stato_ != 1)
        return {G::Altro, errore};
    const bool cambiato = errore.numero == db::errore::CambiatoDaAltri;
    const bool eliminato = errore.numero == db::errore::RecordCancellato;
    if ((cambiato || eliminato) && RecordSostituito())
        return {G::Sostituito, errore};
    return {cambiato ? G::Cambiato : eliminato ? G::Eliminato : G::Altro, errore};
}

// The one tail of every failed write of the record shown (a save, a mark, a delete), its level ended.
// A record replaced is another record: what is stored is shown, what the command meant for the old
// one goes. A record deleted is told and the card goes back to the search, on its key. A record
// changed: a save keeps what was typed over the record as it was read (each save refused again until
// "Annulla"), the others, with nothing typed, show what is stored. Any other error reads the record
// again first (a failed read is then the one error told; a save keeps its typing on screen).
void MotoreScheda::diciFallimento(const Fallimento& f, const Parole& parole, forms::TextBox* casella)
{
    const QVector<vb::Variant> chiave = chiaveMostrata();
    const auto mostraMemorizzato = [&] {
        if (rileggiDopoErrore(chiave, f.errore))
            mostraCorrente();
        else
            tornaARicerca(false, false);
    };
    const auto di = [&](const QString& testo) {
        if (casella)
            diciRifiuto(casella, testo);
        else
            Messaggio(testo);
    };
    switch (f.genere) {
    case Fallimento::Genere::Sostituito:
        mostraMemorizzato();
        salvatoSulRecord_ = false;  // told: the record shown now holds nothing of the card's
        Messaggio(testi::RecordSostituito(parole.esito));
        return;
    case Fallimento::Genere::Eliminato:
        // Nothing left to write into: the card goes back to the search, on its key.
        di(parole.eliminato);
        tornaARicerca(false, false);
        return;
    case Fallimento::Genere::Cambiato:
        if (!parole.digitato)
            mostraMemorizzato();
        di(parole.cambiato);
        return;
    case Fallimento::Genere::Altro:
        if (stato_ == 1 && rileggiDopoErrore(chiave, f.errore) && !parole.digitato)
            mostraCorrente();
        if (!parole.digitato)
            MostraErrore(f.errore);
        else if (chiaveDoppia(f.errore.numero) || f.errore.descrizione == testi::ChiaveEsistente())
            di(testi::ChiaveEsistente());
        else
            di(testi::SalvataggioRifiutato(f.errore.numero, f.errore.descrizione));
        return;
    }
}

bool MotoreScheda::Segna(const QString& colonna, const vb::Variant& valore, const QString& esito,
                         const db::GuardiaTransazione::Operazioni& operazioni, const std::function<void()>& dopo)
{
    bool finito = false;
    const auto fine = [&] {
        if (!std::exchange(finito, true) && dopo)
            dopo();
    };
    const auto sempre = qScopeGuard(fine);
    if (stato_ != 1 || h_.isEmpty())
        return false;
    if (!modificati().isEmpty())
        vb::SollevaErrore(5, QStringLiteral("Segna"));
    if (sostituito_) {
        fine();
        MostraSostituito(esito);
        return false;
    }
    QString rifiuto;
    bool scritto = false;
    Fallimento fallito;
    // At most twice: once more on the row as stored now, when it changed only where the mark does not write.
    for (int tentativo = 0; tentativo < 2; ++tentativo) {
        ErroreCatturato errore;
        try {
            rifiuto = porta_.Scrivi(
                db::Modifiche, {tabella_}, "the card's mark on its record, through its door", [&] {
                    ad_.ModificaRecord(h_);
                    ad_.ScriviCampo(h_, colonna, valore);
                    ad_.AggiornaRecord(h_);
                },
                operazioni);
            scritto = rifiuto.isEmpty();
        } catch (...) {
            errore = DaEccezione(std::current_exception());
        }
        if (scritto || !rifiuto.isEmpty())
            break;
        try {
            ad_.ModificaRecord(h_);  // the value refused goes: the row pending is the one read
        } catch (const vb::ErroreVb&) {  // 3167: the row is gone, as the write said
        }
        fallito = fallimento(errore);
        if (fallito.genere != Fallimento::Genere::Cambiato || tentativo > 0)
            break;
        QString h;
        db::ChiusuraRecordset chiudi{ad_, h};
        const std::optional<Confronto> confronto = confrontaMemorizzato(h);
        if (!confronto || confronto->cambiate.contains(colonna.toLower()))
            break;
        prendiLetto(h);
    }
    fine();
    if (scritto)
        return true;
    if (!rifiuto.isEmpty()) {
        Messaggio(rifiuto);
        return false;
    }
    const bool daQuestoProgramma = fallito.genere == Fallimento::Genere::Cambiato && cambiatoDaQuestoProgramma();
    diciFallimento(fallito, {esito, testi::RecordModificato(esito, daQuestoProgramma), testi::RecordEliminato(esito), false});
    return false;
}

void MotoreScheda::cancella()
{
    if (const QString rifiuto = porta_.Chiedi(); !rifiuto.isEmpty()) {
        Messaggio(rifiuto);
        return;
    }
    // A replacement known already: the new record is not deleted in its place.
    if (sostituito_) {
        MostraSostituito(testi::NonCancellato());
        return;
    }
    if (!operazioni_.contains(16) && !ConfermaCancellazione())
        return;
    // The card's questions (and the lock it takes) come before the level opens: a question shown
    // inside a transaction holds what it wrote, a file's write lock, while it waits for the user.
    if (!primaDellaTransazione(16))
        return;
    QString rifiuto;
    ErroreCatturato errore;
    bool fermato = false;
    {
        const auto fine = qScopeGuard([this] { dopoLaTransazione(16); });
        db::GuardiaTransazione transazione;
        try {
            transazione.Avvia();
        } catch (...) {
            vb::Variant esito(int(DaEccezione(std::current_exception()).numero));
            gancio(false, 16, esito);
            throw;
        }
        // Asked again after the last question: the record may have been taken while it showed.
        rifiuto = porta_.Chiedi();
        vb::Variant rit(std::int16_t(0));
        if (rifiuto.isEmpty()) {
            // A hook writes under a scope of its own.
            const db::ScritturaAmmessa ammessa(db::Cancellazioni, QStringList{tabella_},
                                               "the card's delete of its record, its door asked inside the level");
            fermato = gancio(true, 16, rit);
            if (!fermato)
                errore = cancellaNellaTransazione(transazione);
        }
        fermato = fermato || !rifiuto.isEmpty();
    }
    if (!rifiuto.isEmpty()) {
        Messaggio(rifiuto);
        return;
    }
    if (fermato)
        return;
    if (errore.numero != 0) {
        const Fallimento f = fallimento(errore);
        // Who changed it is known only when every change is one this program wrote itself.
        const bool daQuestoProgramma = f.genere == Fallimento::Genere::Cambiato && cambiatoDaQuestoProgramma();
        diciFallimento(f, {testi::NonCancellato(), testi::CancellazioneRifiutata(db::errore::CambiatoDaAltri, daQuestoProgramma),
                           testi::CancellazioneRifiutata(db::errore::RecordCancellato, false), false});
        return;
    }
    tornaARicerca(false, false);
}

// The record deleted, the after-hook told, the level committed; what raised on the way, the
// level then rolled back.
ErroreCatturato MotoreScheda::cancellaNellaTransazione(db::GuardiaTransazione& transazione)
{
    ErroreCatturato errore;
    try {
        ad_.CancellaRecord(h_);
    } catch (...) {
        errore = DaEccezione(std::current_exception());
    }
    vb::Variant esito = errore.numero == 0 ? vb::Variant(std::int16_t(0)) : vb::Variant(int(errore.numero));
    try {
        gancio(false, 16, esito);
        if (errore.numero == 0)
            transazione.Consolida();
    } catch (...) {
        if (errore.numero == 0)
            errore = DaEccezione(std::current_exception());
    }
    if (errore.numero != 0)
        (void)transazione.Annulla();
    return errore;
}

void MotoreScheda::annulla()
{
    const bool chiedi = ovLeggiPar(QStringLiteral("MsgAnn")).toString().compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;
    if (stato_ == 1) {
        if (chiedi && !modificati().isEmpty() && !ConfermaAnnullare())
            return;
        if (apriPerChiave(chiaveMostrata()))
            mostraCorrente();
        else
            tornaARicerca(false, false);
    } else if (stato_ == 2) {
        if (chiedi && !modificati().isEmpty() && !ConfermaAnnullare())
            return;
        tornaARicerca(false, false);
    }
}

bool MotoreScheda::naviga(const QString& verso)
{
    const bool avanti = verso == QLatin1String("Successivo") || verso == QLatin1String("Inizio");
    const bool estremo = verso == QLatin1String("Inizio") || verso == QLatin1String("Fine");
    const auto k = chiavi();
    std::optional<QVector<vb::Variant>> da;
    if (!estremo)
        da = stato_ == 1 ? std::optional(chiaveMostrata()) : chiaveDigitata();
    QStringList dove;
    for (Legame* l : k) {
        if (l->campo->oiKeyFisso != 2)
            continue;
        const auto v = l->campo->ValoriCasella();
        const vb::Variant x = stato_ == 1 ? l->campo->Memorizzati().value(0) : (v ? v->value(0) : vb::Variant::Null());
        if (!x.IsNull())
            dove << l->nome + QStringLiteral(" = ") + letterale(x, *l);
    }
    if (da) {
        // (k1 > a) OR (k1 = a AND k2 > b) ...
        const QString op = avanti ? QStringLiteral(" > ") : QStringLiteral(" < ");
        QStringList alternative;
        for (int i = 0; i < k.size(); ++i) {
            QStringList termini;
            for (int j = 0; j < i; ++j)
                termini << k[j]->nome + QStringLiteral(" = ") + letterale(da->value(j), *k[j]);
            termini << k[i]->nome + op + letterale(da->value(i), *k[i]);
            alternative << QLatin1Char('(') + termini.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        dove << QLatin1Char('(') + alternative.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    QStringList ordine;
    for (Legame* l : k)
        ordine << l->nome + (avanti ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    QStringList colonne;
    for (Legame* l : k)
        colonne << l->nome;
    const QString sql = QStringLiteral("SELECT ") + colonne.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tabella_
                        + (dove.isEmpty() ? QString() : QStringLiteral(" WHERE ") + dove.join(QStringLiteral(" AND ")))
                        + QStringLiteral(" ORDER BY ") + ordine.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT 1");
    QString hk;
    db::ChiusuraRecordset chiudi{ad_, hk};
    hk = ad_.ApriRecordset(*connessione_, idDb_, {}, sql, false, db::AccessoDati::Snapshot);
    if (ad_.NessunRecord(hk)) {
        if (!da)  // not even one row: an empty table or year
            Messaggio(testi::NessunRecord());
        return false;
    }
    QVector<vb::Variant> trovata;
    for (Legame* l : k)
        trovata << ad_.ValoreCampo(hk, l->nome);
    if (apriPerChiave(trovata))
        return mostraCorrente();
    return false;
}

QStringList MotoreScheda::ChiaviScheda() const
{
    QStringList r;
    for (const Legame* l : chiavi())
        r << l->nome;
    return r;
}

bool MotoreScheda::MostraRecord(const QVector<vb::Variant>& chiave, bool chiediPrima)
{
    if (!connessione_)
        return false;
    try {
        if (chiediPrima && !lascia())
            return false;
        if (!apriPerChiave(chiave)) {
            if (stato_ == 1)
                apriPerChiave(chiaveMostrata());
            Messaggio(testi::NessunRecord());
            return false;
        }
        mostraCorrente();
        if (scheda_) {
            scheda_->Show();
            scheda_->ZOrder(0);
        }
        return true;
    } catch (...) {
        MostraErrore(DaEccezione(std::current_exception()));
        return false;
    }
}

bool MotoreScheda::PuoChiudere()
{
    if (porta_.SolaLettura())
        return true;
    if (modificati().isEmpty()) {
        try {
            return lasciaSostituito();
        } catch (...) {
            // Nothing typed is lost: the close goes on once the failed check is told.
            MostraErrore(DaEccezione(std::current_exception()));
            return true;
        }
    }
    if (const PortaScrittura::Uscita u = porta_.PrimaDiUscire(); u != PortaScrittura::Uscita::ChiediSalvare)
        return u == PortaScrittura::Uscita::SenzaSalvare;
    switch (ChiediSalvare()) {
    case forms::vbYes:
        try {
            // A record deleted meanwhile left nothing to save (the user was told): the card closes.
            return (salva() && modificati().isEmpty()) || stato_ == 0;
        } catch (...) {
            MostraErrore(DaEccezione(std::current_exception()));
            return false;
        }
    case forms::vbNo: return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- the list

void MotoreScheda::lista()
{
    // A list that was loaded and has been unloaded since is on its way to deletion.
    const bool scaricata = lista_ && listaCollegata_.data() == lista_.data() && !lista_->Caricata();
    if ((!lista_ || scaricata) && creaLista_) {
        forms::Form* nuova = creaLista_();
        if (nuova && !dynamic_cast<ElencoCollegato*>(nuova))
            vb::SollevaErrore(438, nuova->Name() + QStringLiteral(".impOggBase"));
        lista_ = nuova;
    }
    if (!lista_)
        return;
    QPointer<forms::Form> l = lista_;
    if (!l->Caricata())
        l->Load();
    if (!l)
        return;
    if (listaCollegata_.data() != l.data()) {
        listaCollegata_ = l;
        dynamic_cast<ElencoCollegato*>(l.data())->impOggBase(*this);
    }
    listaAperta_ = true;
    aggiornaBarra();
    if (l)
        l->Show();
}

void MotoreScheda::versoLista(bool avanti)
{
    auto* e = dynamic_cast<ElencoCollegato*>(lista_.data());
    if (!e)
        return;
    if (avanti)
        e->ListaAvanti();
    else
        e->ListaIndietro();
}

} // namespace motori
