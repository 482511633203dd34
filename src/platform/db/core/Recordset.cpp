#include "platform/db/core/Recordset.h"

#include "platform/db/core/AnalisiSql.h"
#include "platform/db/core/ConteggioSottofondo.h"
#include "platform/db/core/DiarioDb.h"
#include "platform/db/core/ElencoSuRichiesta.h"
#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/NomiDichiarati.h"
#include "platform/db/core/PorteScrittura.h"
#include "platform/db/core/AttesaInCorso.h"
#include "platform/db/core/Registro.h"
#include "platform/vb/ErroreVb.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <utility>

namespace db::interno {
namespace {

const QString Sorgente = QStringLiteral("AccessoDati");

[[noreturn]] void solleva(long numero, const QString& descrizione) { throw vb::ErroreVb(numero, descrizione, Sorgente); }

[[noreturn]] void nessunCorrente() { solleva(errore::NessunRecordCorrente, QStringLiteral("Nessun record corrente.")); }

[[noreturn]] void cancellato() { solleva(errore::RecordCancellato, QStringLiteral("Il record è stato eliminato.")); }

[[noreturn]] void solaLettura()
{
    solleva(errore::SolaLettura, QStringLiteral("Impossibile aggiornare. Il database o l'oggetto è di sola lettura."));
}

QString senzaVirgolette(QString s)
{
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'[' || s.front() == u'`'))
        return s.mid(1, s.size() - 2);
    return s;
}

bool uguali(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

[[noreturn]] void cambiatoDaAltri(const QString& tabella)
{
    SollevaDalMotore(errore::CambiatoDaAltri,
                     QStringLiteral("Il record è stato modificato da un'altra postazione dopo che è stato letto: le "
                                    "modifiche non sono state salvate. Rileggere il record per vedere i dati attuali."),
                     QStringLiteral("riga di %1 cambiata dopo la lettura").arg(tabella), Sorgente);
}

// The same value as stored: Null only beside Null, texts to the character (case and blanks),
// amounts and dates exactly, numbers by value whatever width their reader gave them.
bool stessoValore(const vb::Variant& a, const vb::Variant& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    if ((a.tipo() == vb::TipoVar::String) != (b.tipo() == vb::TipoVar::String))
        return false;  // VB's "=" would take "1" for 1
    try {
        return a == b;
    } catch (const vb::ErroreVb&) {  // 13: values of unlike kinds differ
        return false;
    }
}

// The write transaction open on the database now (its number's low bits), 0 when none: a row
// written in it stays locked to other connections until it ends (the file's write lock, the
// server's row lock).
quint32 transazioneAperta(const DatabaseAperto& d)
{
    return d.inTransazione && !d.autocommit() ? quint32(d.transazioniScrittura) : 0;
}

// A list's columns come from its SELECT list and FROM clause alone: the lists of one form share
// one layout whatever their criteria and order (a new search then asks the server nothing more).
QString testoColonne(const QString& sql)
{
    QString testo = sql.trimmed();
    while (testo.endsWith(u';'))
        testo.chop(1);
    if (db::HaLimite(testo))
        return sql;
    testo = db::SostituisciOrdinamento(testo, {});
    const AnalisiSelect a = AnalizzaSelect(testo);
    return (a.semplice && a.posizioneWhere > 0 ? testo.left(a.posizioneWhere) : testo).trimmed();
}

// `scrivi` in the caller's transaction, or, where there is none and `propria`, in one of its own,
// committed after it and rolled back by any error (the error reported is the one that stopped it).
template <typename F>
void scriviInTransazione(Registro& registro, bool propria, F&& scrivi)
{
    if (propria)
        registro.avvia();
    try {
        scrivi();
        if (propria)
            registro.consolida();
    } catch (...) {
        if (propria) {
            try {
                registro.ripristina();
            } catch (const vb::ErroreVb&) {  // any: the error reported is the one that stopped the write
            }
        }
        throw;
    }
}

} // namespace

Recordset::Recordset(QString idDb, QString sql, bool aggiornabile)
    : idDb_(std::move(idDb)), sql_(std::move(sql)), aggiornabile_(aggiornabile)
{
}

Recordset::~Recordset() { *conteggioSuperato_ = true; }

DatabaseAperto& Recordset::db() const { return Registro::istanza().database(idDb_); }

std::shared_ptr<StrutturaRecordset> Recordset::costruisciStruttura(DatabaseAperto& d, const FormaIstruzione& forma,
                                                                   std::optional<QVector<QVector<vb::Variant>>>& righe) const
{
    const QString& sql = forma.testo;
    QVector<Colonna> colonne;
    // A list learns its columns without reading its rows, where an engine must run a statement to
    // learn them.
    QString senzaRighe;
    if (elenco_) {
        QString testo = sql.trimmed();
        while (testo.endsWith(u';'))
            testo.chop(1);
        if (!db::HaLimite(testo))
            senzaRighe = db::SostituisciOrdinamento(testo, {}) + QStringLiteral(" LIMIT 0");
    }
    Descrizione descritta = d.motore().descrivi(sql, forma.valori, senzaRighe, Sorgente);
    righe = std::move(descritta.righe);
    // The server folds unquoted names: named as the schema or the statement writes them.
    const QStringList scritti = d.motore().server() ? NomiScritti(sql) : QStringList();
    for (const ColonnaDescritta& cd : std::as_const(descritta.colonne)) {
        Colonna c;
        c.nomeMotore = cd.nome;
        c.nome = NomeRisultato(cd.nome, cd.tabella, cd.origine, scritti);
        c.tabella = cd.tabella;
        c.origine = cd.origine;
        c.tipo = cd.tipo;
        colonne << c;
    }
    const int visibili = colonne.size();

    // The tables the columns come from, and how the FROM clause names each of them.
    const AnalisiSelect analisi = AnalizzaSelect(sql);
    QVector<TabellaBase> tabelle;
    for (Colonna& c : colonne) {
        if (c.tabella.isEmpty())
            continue;
        int b = 0;
        while (b < tabelle.size() && !uguali(tabelle[b].nome, c.tabella))
            ++b;
        if (b == tabelle.size()) {
            TabellaBase t;
            t.nome = c.tabella;
            int trovati = 0;
            for (const RiferimentoTabella& r : analisi.tabelle)
                if (uguali(r.tabella, c.tabella)) {
                    ++trovati;
                    t.riferimento = r.riferimento;
                }
            if (trovati != 1)
                t.riferimento.clear();  // absent (a view, a derived table) or joined twice
            t.alias = senzaVirgolette(t.riferimento);
            tabelle << t;
        }
        c.base = b;
    }

    // Updatable: every table needs its primary key in the row; add the missing key columns.
    QString sqlEffettivo = sql;
    const bool scrivibile = aggiornabile_ && analisi.semplice && analisi.posizioneFrom > 0;
    if (scrivibile) {
        QString aggiunte;
        for (int b = 0; b < tabelle.size(); ++b) {
            TabellaBase& t = tabelle[b];
            const InfoTabella* info = d.tabella(t.nome);
            if (!info)
                continue;
            t.inseribile = true;
            t.autoNumero = info->autoNumero;
            t.haPredefiniti = info->haPredefiniti;
            for (Colonna& c : colonne)
                if (c.base == b && info->autoNumero && uguali(c.origine, info->chiave.value(0)))
                    c.autoNumero = true;
            if (info->chiave.isEmpty() || t.riferimento.isEmpty())
                continue;
            t.modificabile = true;
            t.nomiChiave = info->chiave;
            for (const QString& k : info->chiave) {
                int trovata = -1;
                for (int i = 0; i < visibili && trovata < 0; ++i)
                    if (colonne[i].base == b && uguali(colonne[i].origine, k))
                        trovata = i;
                if (trovata < 0) {
                    Colonna c;
                    c.nome = QStringLiteral("__chiave%1").arg(colonne.size());
                    c.tabella = t.nome;
                    c.origine = k;
                    c.tipo = info->colonne[info->indice(k)].tipo;
                    c.base = b;
                    trovata = colonne.size();
                    colonne << c;
                    aggiunte += QStringLiteral(", %1.%2 AS %3").arg(t.riferimento, NomeQuotato(k), NomeQuotato(c.nome));
                }
                t.chiave << trovata;
            }
        }
        if (!aggiunte.isEmpty())
            sqlEffettivo = sql.left(analisi.posizioneFrom) + aggiunte + u' ' + sql.mid(analisi.posizioneFrom);
    } else {
        for (Colonna& c : colonne)
            c.base = -1;
        for (TabellaBase& t : tabelle)
            t.modificabile = t.inseribile = false;
    }

    // The columns that stand for the same column of a table (SELECT *, Conto ...): a write
    // keeps them equal.
    for (int i = 0; i < colonne.size(); ++i)
        for (int j = 0; j < colonne.size(); ++j)
            if (j != i && colonne[i].base >= 0 && colonne[j].base == colonne[i].base
                && uguali(colonne[j].origine, colonne[i].origine))
                colonne[i].gemelle << j;

    auto struttura = std::make_shared<StrutturaRecordset>();
    struttura->tipi.reserve(colonne.size());
    for (const Colonna& c : std::as_const(colonne))
        struttura->tipi << c.tipo;
    struttura->colonne = std::move(colonne);
    struttura->visibili = visibili;
    struttura->tabelle = std::move(tabelle);
    struttura->sqlEffettivo = sqlEffettivo;
    return struttura;
}

void Recordset::carica()
{
    lasciaViste();
    carica(true);
}

void Recordset::lasciaViste()
{
    if (vista_ && !chiuso_ && !vista_->lasciaViste())
        solleva(errore::AnnullataDaOggettoAssociato, vb::DescrizioneErrore(errore::AnnullataDaOggettoAssociato));
}

void Recordset::carica(bool riprova)
{
    DatabaseAperto& d = db();
    d.verificaSchema();
    // The layout depends only on the query's shape and the schema: worked out once per connection,
    // and the statement prepared once, whatever key values the text carries. A list keeps its text.
    const FormaIstruzione forma = elenco_ ? FormaIstruzione{sql_, {}} : FormaDi(sql_, d.motore().server());
    const QString chiave = (aggiornabile_ ? QStringLiteral("1:") : elenco_ ? QStringLiteral("E:") : QStringLiteral("0:")) +
                           (elenco_ ? testoColonne(sql_) : forma.testo);
    std::shared_ptr<StrutturaRecordset> struttura = d.struttura(chiave);
    std::optional<QVector<QVector<vb::Variant>>> letto;
    if (!struttura) {
        struttura = costruisciStruttura(d, forma, letto);
        d.conservaStruttura(chiave, struttura);
    }
    const QVector<Colonna>& colonne = struttura->colonne;
    // A list's layout may come from another list of the same columns: its own text is run.
    const QString& sqlEffettivo = elenco_ ? forma.testo : struttura->sqlEffettivo;

    QVector<Riga> righe;
    std::unique_ptr<ElencoSuRichiesta> suRichiesta;
    if (elenco_) {
        QStringList nomi;
        QVector<TipoColonna> tipi;
        for (int i = 0; i < struttura->visibili; ++i) {
            nomi << colonne[i].nomeMotore;
            tipi << colonne[i].tipo;
        }
        suRichiesta = ElencoSuRichiesta::crea(d, sql_, nomi, tipi);
        if (suRichiesta)
            suRichiesta->primaSchermata();
    }
    if (suRichiesta) {
    } else {
        const int versione = d.versioneSchema();
        if (!letto || sqlEffettivo != forma.testo)
            letto = d.motore().leggi(sqlEffettivo, forma.valori, struttura->tipi, Sorgente);
        const bool altreColonne = !letto->isEmpty() && letto->at(0).size() != colonne.size();
        if (riprova && (altreColonne || d.versioneSchema() != versione)) {
            // Another process changed a table under the layout kept here: worked out again.
            if (d.versioneSchema() == versione)
                d.schemaCambiato();
            carica(false);
            return;
        }
        if (altreColonne)
            solleva(errore::Generico, QStringLiteral("Errore del database: colonne della query inattese."));
        righe.reserve(letto->size());
        for (QVector<vb::Variant>& valori : *letto)
            righe << Riga{prossimoId_++, std::move(valori)};
    }

    if (vista_)
        vista_->inizioAzzeramento();
    struttura_ = struttura;
    colonne_ = struttura->colonne;
    visibili_ = struttura->visibili;
    tabelle_ = struttura->tabelle;
    nuoveSoloChiave_ = tabelle_.size() == 1 && std::as_const(tabelle_)[0].modificabile &&
                       std::all_of(colonne_.cbegin(), colonne_.cend(), [](const Colonna& c) { return c.base == 0; });
    righe_ = std::move(righe);
    *conteggioSuperato_ = true;
    conteggioSuperato_ = std::make_shared<std::atomic_bool>(false);
    suRichiesta_ = std::move(suRichiesta);
    righeModello_ = suRichiesta_ ? suRichiesta_->note() : 0;
    spostamentoVisto_ = spostamentoModello_ = 0;
    allineamentoInCoda_ = false;
    erroreSegnalato_ = false;
    righeMancanti_ = false;
    modo_ = Modo::Nessuno;
    ultimoModificato_ = 0;
    suCancellato_ = false;
    cur_ = 0;
    bof_ = eof_ = nessunRecord();
    if (vista_)
        vista_->fineAzzeramento();
}

void Recordset::chiudi()
{
    if (chiuso_)
        return;
    if (vista_)
        vista_->inizioAzzeramento();
    chiuso_ = true;
    *conteggioSuperato_ = true;
    // Let go, not clear(): the columns are shared with the kept layout, and clearing a shared
    // list allocates an empty one of the same capacity.
    righe_ = {};
    suRichiesta_.reset();
    righeModello_ = 0;
    colonne_ = {};
    visibili_ = 0;
    modo_ = Modo::Nessuno;
    if (vista_) {
        vista_->fineAzzeramento();
        vista_->rilascia();
    }
}

void Recordset::annullaPendente()
{
    // The buffers are read only while a row is pending: keep them for the next one. A grid shows
    // an edit's pending values on its row until then (an update refused leaves them there).
    const bool modifica = modo_ == Modo::Modifica;
    modo_ = Modo::Nessuno;
    if (modifica && haCorrente())
        notificaRiga(cur_);
}

void Recordset::primo()
{
    annullaPendente();
    suCancellato_ = false;
    if (suRichiesta_) {
        try {
            suRichiesta_->cima();
        } catch (const vb::ErroreVb& e) {
            segnalaErrore(e);
        }
        seguiLettura();
    }
    cur_ = 0;
    bof_ = eof_ = nessunRecord();
    allineaModello();
}

void Recordset::ultimo()
{
    annullaPendente();
    suCancellato_ = false;
    if (suRichiesta_) {
        // The last rows by the reversed order, after the count.
        suRichiesta_->ultima();
        cur_ = int(suRichiesta_->note()) - 1;
    } else {
        cur_ = int(righe_.size()) - 1;
    }
    bof_ = eof_ = nessunRecord();
    allineaModello();
}

void Recordset::successivo()
{
    if (eof_)
        nessunCorrente();
    annullaPendente();
    if (suCancellato_)
        suCancellato_ = false;  // the row after the deleted one is already at cur_
    else if (bof_)
        cur_ = 0;
    else
        ++cur_;
    bof_ = false;
    // A list reads the row now: rows deleted meanwhile may have moved the end.
    eof_ = suRichiesta_ ? !rigaSuRichiesta(cur_) : !esiste(cur_);
    allineaModello();
}

void Recordset::precedente()
{
    if (bof_)
        nessunCorrente();
    annullaPendente();
    suCancellato_ = false;
    if (eof_)
        cur_ = int(righeEsistenti());
    --cur_;
    eof_ = false;
    // A list reads the row now: rows added or deleted meanwhile may have moved the top.
    if (suRichiesta_ && cur_ >= 0)
        rigaSuRichiesta(cur_);
    bof_ = cur_ < 0;
    allineaModello();
}

long Recordset::posizione() const { return haCorrente() ? cur_ + 1 : 0; }

void Recordset::vaiA(long posizione)
{
    const long visto = spostamentoVisto_;
    if (posizione < 1 || !esiste(posizione - 1)) {
        allineaModello();
        nessunCorrente();
    }
    allineaModello();
    annullaPendente();
    suCancellato_ = false;
    cur_ = int(posizione - 1 + spostamentoVisto_ - visto);
    bof_ = eof_ = false;
}

void Recordset::vaiUltimoModificato()
{
    // From the end: a row added is the last one.
    for (int i = int(righe_.size()) - 1; i >= 0; --i)
        if (righe_[i].id == ultimoModificato_ && ultimoModificato_ != 0) {
            vaiA(i + 1);
            return;
        }
    nessunCorrente();
}

int Recordset::indiceSeEsiste(const QString& richiesto) const
{
    // Callers name a field the same way each time: the text as given is the cache key.
    if (!struttura_)
        return -1;
    StrutturaRecordset& s = *struttura_;
    for (const StrutturaRecordset::NomeRecente& r : s.recenti)
        if (r.indice >= 0 && r.nome.constData() == richiesto.constData() && r.nome.size() == richiesto.size())
            return r.indice;
    const auto ricorda = [&s, &richiesto](int indice) {
        s.recenti[size_t(s.prossimoRecente)] = {richiesto, indice};
        s.prossimoRecente = (s.prossimoRecente + 1) % int(s.recenti.size());
        return indice;
    };
    QHash<QString, int>& nomi = s.nomi;
    if (auto it = nomi.constFind(richiesto); it != nomi.cend())
        return ricorda(it.value());
    const QString& chiave = richiesto;
    const QString campo = senzaVirgolette(richiesto.trimmed());
    int trovato = -1;
    for (int i = 0; i < visibili_ && trovato < 0; ++i)
        if (uguali(colonne_[i].nome, campo))
            trovato = i;
    const int punto = campo.indexOf(u'.');
    if (trovato < 0 && punto > 0) {
        const QString tabella = senzaVirgolette(campo.left(punto));
        const QString nome = senzaVirgolette(campo.mid(punto + 1));
        for (int i = 0; i < visibili_ && trovato < 0; ++i) {
            const Colonna& c = colonne_[i];
            const bool stessaTabella =
                !c.tabella.isEmpty() &&
                (uguali(c.tabella, tabella) || (c.base >= 0 && uguali(tabelle_[c.base].alias, tabella)));
            if (stessaTabella && (uguali(c.origine, nome) || uguali(c.nome, nome)))
                trovato = i;
        }
        for (int i = 0; i < visibili_ && trovato < 0; ++i)
            if (uguali(colonne_[i].nome, nome))
                trovato = i;
    }
    if (trovato < 0)
        return trovato;
    nomi.insert(chiave, trovato);
    return ricorda(trovato);
}

int Recordset::indice(const QString& campo) const
{
    const int i = indiceSeEsiste(campo);
    if (i < 0)
        solleva(errore::ElementoNonTrovato, QStringLiteral("Elemento non trovato in questo insieme: '%1'.").arg(campo));
    return i;
}

Field Recordset::campo(int i) const
{
    const Colonna& c = colonne_[i];
    return Field(c.nome, c.tipo.tipo == 0 ? int(dbText) : c.tipo.tipo, c.tipo.dimensione, c.tabella, c.origine,
                 colonnaAggiornabile(i), c.tipo.decimali, c.tipo.soloData);
}

bool Recordset::colonnaAggiornabile(int i) const
{
    const Colonna& c = colonne_[i];
    return c.base >= 0 && (tabelle_[c.base].modificabile || tabelle_[c.base].inseribile) && !c.autoNumero;
}

const QVector<vb::Variant>* Recordset::valoriCorrenti() const
{
    if (modo_ != Modo::Nessuno)
        return &pendente_;
    if (suCancellato_)
        cancellato();
    if (!haCorrente())
        return nullptr;
    if (suRichiesta_)
        return rigaSuRichiesta(cur_);
    if (!completa(cur_))
        cancellato();
    return &righe_[cur_].valori;
}

vb::Variant Recordset::valore(int i) const
{
    const auto* v = valoriCorrenti();
    return v ? (*v)[i] : vb::Variant::Null();
}

vb::Variant Recordset::leggi(int i) const
{
    const auto* v = valoriCorrenti();
    if (!v || (*v)[i].IsNull())
        return ValoreVuoto(colonne_[i].tipo);
    return (*v)[i];
}

vb::Variant Recordset::valoreRiga(int riga, int i) const
{
    riga += int(spostamentoVisto_ - spostamentoModello_);  // the model's rows until it is told
    if (modo_ != Modo::Nessuno && haCorrente() && riga == cur_)
        return pendente_[i];
    if (suRichiesta_) {
        // A row the model keeps past the end a read has just found reads empty, with no statement.
        if (riga >= suRichiesta_->note() && suRichiesta_->totaleNoto()) {
            seguiLettura();
            return vb::Variant::Null();
        }
        const QVector<vb::Variant>* valori = rigaPerModello(riga);
        return valori ? valori->value(i, vb::Variant::Null()) : vb::Variant::Null();
    }
    try {
        if (!completa(riga))
            return vb::Variant::Null();
    } catch (const vb::ErroreVb&) {  // any: a grid cell cannot raise, the row reads empty
        return vb::Variant::Null();
    }
    return righe_[riga].valori.value(i, vb::Variant::Null());
}

QVector<vb::Variant> Recordset::valoriRiga(long riga) const
{
    if (suRichiesta_ || riga < 0 || riga >= righe_.size() || !completa(riga))
        return {};
    return righe_[riga].valori;
}

void Recordset::ripristinaRiga(long riga, const QVector<vb::Variant>& valori)
{
    if (suRichiesta_ || riga < 0 || riga >= righe_.size() || valori.size() != colonne_.size())
        return;
    righe_[riga].valori = valori;
    righe_[riga].soloChiave = false;
    righe_[riga].scrittaIn = 0;
    notificaRiga(int(riga));
}

void Recordset::rileggiRiga(long riga)
{
    QVector<vb::Variant> valori = valoriRiga(riga);
    if (valori.isEmpty())
        return;
    for (int b = 0; b < tabelle_.size(); ++b) {
        const TabellaBase& t = std::as_const(tabelle_)[b];
        if (t.chiave.isEmpty() || std::any_of(t.chiave.cbegin(), t.chiave.cend(), [&](int k) { return valori[k].IsNull(); }))
            continue;
        if (!rileggi(valori, b))
            return;
    }
    ripristinaRiga(riga, valori);
}

bool Recordset::completa(long riga) const
{
    Riga& r = righe_[riga];
    if (!r.soloChiave)
        return true;
    const TabellaBase& t = tabelle_[0];
    QVector<vb::Variant> valori(colonne_.size(), vb::Variant::Null());
    for (int k = 0; k < t.chiave.size(); ++k)
        valori[t.chiave[k]] = r.valori[k];
    if (!rileggi(valori, 0))
        return false;
    r.valori = std::move(valori);
    r.soloChiave = false;
    return true;
}

void Recordset::controllaCorrenteScrivibile() const
{
    if (!aggiornabile_)
        solaLettura();
    if (suCancellato_)
        cancellato();
    if (!haCorrente())
        nessunCorrente();
}

void Recordset::togliCorrente()
{
    // A view told of the removal may move this cursor before the row goes (a grid following its
    // current row): the row removed and the cursor left on it are the ones deleted.
    const int riga = cur_;
    const bool bof = bof_, eof = eof_;
    const Modo modo = modo_;
    if (vista_)
        vista_->inizioRimozione(riga, riga);
    righe_.remove(riga);
    cur_ = riga;
    bof_ = bof;
    eof_ = eof;
    modo_ = modo;
    suCancellato_ = true;
    if (vista_)
        vista_->fineRimozione();
}

void Recordset::modifica()
{
    controllaCorrenteScrivibile();
    annullaPendente();
    // A row kept by its key alone is read whole now; any other is edited as it was read, and the
    // update writes it only while the database still holds it so.
    if (!completa(cur_)) {
        togliCorrente();
        cancellato();
    }
    pendente_ = righe_[cur_].valori;
    scritto_.fill(false, colonne_.size());
    modo_ = Modo::Modifica;
}

void Recordset::nuovo()
{
    if (!aggiornabile_)
        solaLettura();
    bool inseribile = false;
    for (const TabellaBase& t : std::as_const(tabelle_))
        inseribile = inseribile || t.inseribile;
    if (!inseribile)
        solaLettura();
    annullaPendente();
    pendente_.resize(colonne_.size());
    pendente_.fill(vb::Variant::Null());
    scritto_.fill(false, colonne_.size());
    giaInserita_.fill(false, tabelle_.size());
    modo_ = Modo::Nuovo;
}

void Recordset::scrivi(int i, const vb::Variant& valore)
{
    if (modo_ == Modo::Nessuno)
        solleva(errore::AggiornaSenzaModifica,
                QStringLiteral("Aggiornamento senza NuovoRecord o ModificaRecord: il campo '%1' non è in modifica.")
                    .arg(std::as_const(colonne_)[i].nome));
    const Colonna& c = std::as_const(colonne_)[i];
    if (c.base < 0)
        solleva(errore::CampoNonAggiornabile, QStringLiteral("Impossibile aggiornare il campo '%1'.").arg(c.nome));
    const TabellaBase& t = std::as_const(tabelle_)[c.base];
    if (modo_ == Modo::Modifica ? !t.modificabile : !t.inseribile)
        solaLettura();
    const vb::Variant v = ConvertiPerScrittura(valore, c.tipo, c.nome);
    if (c.tipo.tipo == dbCurrency && !db().motore().server())
        ControllaImportoFile(v, c.nome);
    pendente_[i] = v;
    scritto_[i] = true;
    for (int j : c.gemelle)
        pendente_[j] = v;
}

bool Recordset::rileggi(QVector<vb::Variant>& valori, int b, bool perAggiornare) const
{
    const TabellaBase& t = tabelle_[b];
    StrutturaRecordset::Rilettura& voce = struttura_->rilettura[b];
    if (voce.sql.isEmpty()) {
        QStringList campi;
        for (int i = 0; i < colonne_.size(); ++i)
            if (colonne_[i].base == b) {
                voce.indici << i;
                voce.tipi << colonne_[i].tipo;
                campi << NomeQuotato(colonne_[i].origine);
            }
        QStringList condizioni;
        for (int k = 0; k < t.nomiChiave.size(); ++k)
            condizioni << QStringLiteral("%1 = %2").arg(NomeQuotato(t.nomiChiave[k]), db().segnaposto(k + 1));
        voce.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                       .arg(campi.join(u','), NomeQuotato(t.nome), condizioni.join(QLatin1String(" AND ")));
    }
    // A copy (shared, not copied): what runs while the engine waits may add to the layout's table.
    const StrutturaRecordset::Rilettura rilettura = voce;
    QVector<vb::Variant> chiave;
    chiave.reserve(t.chiave.size());
    for (int k : t.chiave)
        chiave << valori[k];
    std::optional<QVector<vb::Variant>> letta =
        db().motore().rileggi(rilettura.sql, chiave, rilettura.tipi, perAggiornare, Sorgente);
    if (!letta)
        return false;
    for (int k = 0; k < rilettura.indici.size(); ++k)
        valori[rilettura.indici[k]] = std::move((*letta)[k]);
    return true;
}

void Recordset::inserisci(int b, const QVector<int>& colonne)
{
    const TabellaBase& t = std::as_const(tabelle_)[b];
    QString sql;
    auto& inserimenti = struttura_->sqlInserimento;
    for (const auto& [insieme, testo] : std::as_const(inserimenti))
        if (insieme.first == b && insieme.second == colonne)
            sql = testo;
    if (sql.isEmpty()) {
        QStringList campi;
        QStringList segnaposto;
        for (int i : colonne) {
            campi << NomeQuotato(std::as_const(colonne_)[i].origine);
            segnaposto << db().segnaposto(int(segnaposto.size()) + 1);
        }
        sql = colonne.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(NomeQuotato(t.nome))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(NomeQuotato(t.nome), campi.join(u','), segnaposto.join(u','));
        if (inserimenti.size() < 16)
            inserimenti.push_back({{b, colonne}, sql});
    }
    DatabaseAperto& d = db();
    Registro::istanza().primaDiScrivere(d);
    if (SorveglianzaAttiva())
        ControllaScrittura({{t.nome, Inserimenti}}, sql, Sorgente);
    SessioneMotore& m = d.motore();
    // The list of the last row serves again, as aggiorna's lists do.
    QVector<vb::Variant> valori = std::exchange(valoriNuovi_, {});
    valori.reserve(colonne.size());
    for (int i : colonne)
        valori << std::as_const(pendente_)[i];
    // The server answers the stored row with the insert: the key it numbered and the defaults,
    // without reading the row again. A row kept by its key needs the numbered key alone; the
    // defaults are read with the row.
    QStringList campi;
    QVector<int> indici;
    QVector<TipoColonna> tipi;
    if (m.server())
        for (int i = 0; i < colonne_.size(); ++i)
            if (std::as_const(colonne_)[i].base == b && (!nuoveSoloChiave_ || t.chiave.contains(i))) {
                campi << NomeQuotato(std::as_const(colonne_)[i].origine);
                indici << i;
                tipi << std::as_const(colonne_)[i].tipo;
            }
    const bool ritorna = !campi.isEmpty() && (t.autoNumero || (t.haPredefiniti && !nuoveSoloChiave_));
    const SessioneMotore::Inserita inserita = m.inserisci(sql, valori, ritorna ? campi : QStringList(), tipi, Sorgente);
    valori.clear();
    valoriNuovi_ = std::move(valori);
    giaInserita_[b] = true;
    if (m.server()) {
        if (inserita.riga)
            for (int k = 0; k < indici.size(); ++k)
                pendente_[indici[k]] = (*inserita.riga)[k];
        return;
    }
    // The key the engine gave, then the defaults of the columns not written.
    bool chiaveNota = !t.chiave.isEmpty();
    for (int k : t.chiave) {
        if (std::as_const(pendente_)[k].IsNull() && t.autoNumero)
            pendente_[k] = inserita.chiaveNumerata;
        chiaveNota = chiaveNota && !std::as_const(pendente_)[k].IsNull();
    }
    // A row kept by its key reads its defaults when it is read.
    if (chiaveNota && t.modificabile && t.haPredefiniti && !nuoveSoloChiave_)
        rileggi(pendente_, b);
}

QString Recordset::testoAggiornamento(int b, const QVector<int>& colonne) const
{
    auto& aggiornamenti = struttura_->sqlAggiornamento;
    for (const auto& [insieme, testo] : std::as_const(aggiornamenti))
        if (insieme.first == b && insieme.second == colonne)
            return testo;
    const TabellaBase& t = tabelle_[b];
    QStringList assegnazioni;
    for (int i : colonne)
        assegnazioni << QStringLiteral("%1 = %2").arg(NomeQuotato(colonne_[i].origine), db().segnaposto(int(assegnazioni.size()) + 1));
    QStringList condizioni;
    for (int k = 0; k < t.chiave.size(); ++k)
        condizioni << QStringLiteral("%1 = %2").arg(NomeQuotato(t.nomiChiave[k]), db().segnaposto(int(colonne.size()) + k + 1));
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(NomeQuotato(t.nome), assegnazioni.join(u','), condizioni.join(QLatin1String(" AND ")));
    if (aggiornamenti.size() < 16)
        aggiornamenti.push_back({{b, colonne}, sql});
    return sql;
}

void Recordset::aggiorna()
{
    if (modo_ == Modo::Nessuno)
        solleva(errore::AggiornaSenzaModifica, QStringLiteral("Aggiornamento senza NuovoRecord o ModificaRecord."));
    DatabaseAperto& d = db();
    if (modo_ == Modo::Modifica) {
        if (!haCorrente())
            nessunCorrente();
        const QVector<vb::Variant>& originale = righe_[cur_].valori;
        QVector<std::pair<int, QVector<int>>> scritture;
        for (int b = 0; b < tabelle_.size(); ++b) {
            QVector<int> colonne;
            for (int i = 0; i < colonne_.size(); ++i) {
                if (!scritto_[i] || std::as_const(colonne_)[i].base != b)
                    continue;
                // A column of the table named twice in the query is set once.
                bool giaScritta = false;
                for (int j : std::as_const(colonne_)[i].gemelle)
                    giaScritta = giaScritta || (j < i && scritto_[j]);
                if (!giaScritta)
                    colonne << i;
            }
            if (colonne.isEmpty())
                continue;
            const TabellaBase& t = std::as_const(tabelle_)[b];
            if (!t.modificabile)
                solaLettura();
            for (int k = 0; k < t.chiave.size(); ++k) {
                if (originale[t.chiave[k]].IsNull())
                    solaLettura();  // the outer join found no row of this table to update
            }
            scritture.push_back({b, std::move(colonne)});
        }
        if (!scritture.isEmpty())
            scriviModifiche(d, scritture);
        if (tabelle_.size() > 1)
            for (const auto& [b, colonne] : std::as_const(scritture))
                seguiScrittura(b, righe_[cur_].valori);
        righe_[cur_].valori = pendente_;
        ultimoModificato_ = righe_[cur_].id;
        annullaPendente();  // the grid shows the row as written
        return;
    }

    // A new row: one INSERT into each table whose columns were written; a column named twice
    // in the query (its twins) is written once, by the first of them written.
    // The lists of the last row serve again (taken, so that a write nested in this one would
    // make its own): rows are added by the hundred thousand.
    QVector<QVector<int>> perTabella = std::exchange(colonneNuove_, {});
    perTabella.resize(tabelle_.size());
    const QVector<Colonna>& colonne = colonne_;
    for (QVector<int>& scritte : perTabella) {
        scritte.clear();
        scritte.reserve(colonne.size());
    }
    for (int i = 0; i < colonne.size(); ++i)
        if (std::as_const(scritto_)[i] && colonne[i].base >= 0) {
            bool doppia = false;
            for (int j : colonne[i].gemelle)
                doppia = doppia || (j < i && std::as_const(scritto_)[j]);
            if (!doppia)
                perTabella[colonne[i].base] << i;
        }
    bool qualcosa = false;
    for (const QVector<int>& scritte : std::as_const(perTabella))
        qualcosa = qualcosa || !scritte.isEmpty();
    for (int b = 0; b < tabelle_.size(); ++b) {
        const QVector<int>& scritte = std::as_const(perTabella)[b];
        const bool daInserire = qualcosa ? !scritte.isEmpty() : std::as_const(tabelle_)[b].inseribile;
        if (daInserire && !std::as_const(giaInserita_)[b]) {
            inserisci(b, scritte);
            raccontaScrittura(Registro::istanza(), b, scritte, true);
            if (!qualcosa)
                break;
        }
    }
    colonneNuove_ = std::move(perTabella);
    Riga r{prossimoId_++, {}};
    r.scrittaIn = tabelle_.size() == 1 ? transazioneAperta(d) : 0;
    if (nuoveSoloChiave_) {
        for (int k : std::as_const(tabelle_)[0].chiave)
            r.valori << std::as_const(pendente_)[k];
        r.soloChiave = std::none_of(r.valori.cbegin(), r.valori.cend(), [](const vb::Variant& v) { return v.IsNull(); });
    }
    if (!r.soloChiave) {
        r.valori = std::move(pendente_);
        pendente_ = {};
    }
    ultimoModificato_ = r.id;
    if (vista_)
        vista_->inizioInserimento(int(righe_.size()), int(righe_.size()));
    righe_ << std::move(r);
    annullaPendente();
    if (vista_)
        vista_->fineInserimento();
}

// An edited row is written only while the database holds each of its tables' rows as they were
// read (3167 when one is gone, 3197 when another connection changed it). The check and the writes
// run under the lock that keeps other connections out until the transaction ends (the file's write
// lock, the server's row lock taken by the check's read): in the caller's transaction, or in one
// of their own. A row this recordset wrote in the transaction still open is locked already.
void Recordset::scriviModifiche(DatabaseAperto& d, const QVector<std::pair<int, QVector<int>>>& scritture)
{
    Registro& registro = Registro::istanza();
    RigaRecordset& riga = righe_[cur_];
    const bool verifica = riga.scrittaIn == 0 || riga.scrittaIn != transazioneAperta(d);
    scriviInTransazione(registro, verifica && registro.livello() == 0, [&] {
        registro.primaDiScrivere(d);
        if (verifica)
            for (const auto& [b, colonne] : scritture)
                verificaInvariata(b);
        for (const auto& [b, colonne] : scritture)
            aggiornaTabella(d, b, colonne);
        for (const auto& [b, colonne] : scritture)
            raccontaScrittura(registro, b, colonne);
    });
    riga.scrittaIn = tabelle_.size() == 1 ? transazioneAperta(d) : 0;
}

// Held by the workspace until the commit, for whoever listens to the table's own writes.
void Recordset::raccontaScrittura(Registro& registro, int b, const QVector<int>& colonne, bool nuova) const
{
    const TabellaBase& t = tabelle_[b];
    if (!registro.ascoltata(t.nome))
        return;
    RigaScritta r{idDb_, t.nome, t.nomiChiave, {}, {}, {}, nuova};
    for (int k : t.chiave)
        r.chiave << pendente_[k];
    for (int i : colonne) {
        r.colonne << colonne_[i].origine;
        r.valori << pendente_[i];
    }
    registro.scritta(std::move(r));
}

void Recordset::verificaInvariata(int b) const
{
    const QVector<vb::Variant>& letta = righe_[cur_].valori;
    QVector<vb::Variant> ora = letta;
    if (!rileggi(ora, b, true))
        cancellato();
    for (int i = 0; i < colonne_.size(); ++i)
        if (colonne_[i].base == b && !stessoValore(ora[i], letta[i]))
            cambiatoDaAltri(tabelle_[b].nome);
}

void Recordset::aggiornaTabella(DatabaseAperto& d, int b, const QVector<int>& colonne)
{
    const TabellaBase& t = std::as_const(tabelle_)[b];
    const QVector<vb::Variant>& originale = righe_[cur_].valori;
    const QString sql = testoAggiornamento(b, colonne);
    QVector<vb::Variant> valori;
    valori.reserve(colonne.size() + t.chiave.size());
    for (int i : colonne)
        valori << pendente_[i];
    for (int k : t.chiave)
        valori << originale[k];
    if (SorveglianzaAttiva())
        ControllaScrittura({{t.nome, Modifiche}}, sql, Sorgente);
    if (d.motore().modifica(sql, valori, Sorgente) == 0)
        cancellato();
}

// A join repeats the row of a table in several of its rows (the balance row of each journal row
// on the same account): each holds it as now stored.
void Recordset::seguiScrittura(int b, const QVector<vb::Variant>& letta)
{
    const TabellaBase& t = std::as_const(tabelle_)[b];
    for (int r = 0; r < righe_.size(); ++r) {
        if (r == cur_ || righe_[r].soloChiave)
            continue;
        QVector<vb::Variant>& valori = righe_[r].valori;
        bool stessa = true;
        for (int k : t.chiave)
            stessa = stessa && stessoValore(valori[k], letta[k]);
        if (!stessa)
            continue;
        for (int i = 0; i < colonne_.size(); ++i)
            if (std::as_const(colonne_)[i].base == b)
                valori[i] = pendente_[i];
        notificaRiga(r);
    }
}

int Recordset::tabellaPerCancellare() const
{
    for (int i = 0; i < visibili_; ++i)
        if (colonne_[i].base >= 0 && tabelle_[colonne_[i].base].modificabile)
            return colonne_[i].base;
    return -1;
}

void Recordset::cancella()
{
    controllaCorrenteScrivibile();
    annullaPendente();
    if (!completa(cur_)) {
        togliCorrente();
        cancellato();
    }
    const int b = tabellaPerCancellare();
    if (b < 0)
        solaLettura();
    const TabellaBase& t = std::as_const(tabelle_)[b];
    QStringList condizioni;
    DatabaseAperto& d = db();
    for (int k = 0; k < t.chiave.size(); ++k)
        condizioni << QStringLiteral("%1 = %2").arg(NomeQuotato(t.nomiChiave[k]), d.segnaposto(k + 1));
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(NomeQuotato(t.nome), condizioni.join(QLatin1String(" AND ")));
    QVector<vb::Variant> chiave;
    for (int k : t.chiave)
        chiave << righe_[cur_].valori[k];
    // As an update: the row goes only while it is as it was read, under the same lock.
    Registro& registro = Registro::istanza();
    const RigaRecordset& riga = righe_[cur_];
    const bool verifica = riga.scrittaIn == 0 || riga.scrittaIn != transazioneAperta(d);
    scriviInTransazione(registro, verifica && registro.livello() == 0, [&] {
        registro.primaDiScrivere(d);
        if (verifica)
            verificaInvariata(b);
        if (SorveglianzaAttiva())
            ControllaScrittura({{t.nome, Cancellazioni}}, sql, Sorgente);
        if (d.motore().modifica(sql, chiave, Sorgente) == 0)
            cancellato();
    });
    togliCorrente();
}

QStringList Recordset::tabelleScritte() const
{
    QStringList nomi;
    for (const TabellaBase& t : tabelle_)
        nomi << t.nome;
    return nomi;
}

void Recordset::copiaDa(const Recordset& origine)
{
    const QVector<vb::Variant>* sorgente = origine.valoriCorrenti();
    if (!sorgente)
        nessunCorrente();
    const QVector<vb::Variant> valori = *sorgente;  // the source may be this recordset
    nuovo();
    for (int j = 0; j < visibili_; ++j) {
        const Colonna& c = std::as_const(colonne_)[j];
        if (c.base < 0 || c.autoNumero || !std::as_const(tabelle_)[c.base].inseribile)
            continue;
        int i = origine.indiceSeEsiste(c.nome);
        if (i < 0 && !uguali(c.nome, c.origine))
            i = origine.indiceSeEsiste(c.origine);
        if (i < 0)
            continue;  // a column the source lacks keeps its default
        scrivi(j, valori[i]);
    }
}

void Recordset::notificaRiga(int riga)
{
    if (vista_ && visibili_ > 0)
        vista_->righeCambiate(riga, riga, visibili_);
}

// ---------------------------------------------------------------- rows on demand

bool Recordset::nessunRecord() const { return righeEsistenti() == 0; }

// A row known to exist is read only when its values are asked for.
bool Recordset::esiste(long riga) const
{
    if (riga < righeEsistenti())
        return true;
    return suRichiesta_ && rigaSuRichiesta(riga);
}

long Recordset::righeEsistenti() const { return suRichiesta_ ? suRichiesta_->note() : long(righe_.size()); }

long Recordset::conta() const
{
    if (!suRichiesta_)
        return righe_.size();
    const long n = suRichiesta_->totale();
    allineaModello();
    return n;
}

std::optional<long> Recordset::contaNota() const
{
    if (!suRichiesta_)
        return long(righe_.size());
    return suRichiesta_->totaleNoto();
}

long Recordset::righeLette() const { return suRichiesta_ ? suRichiesta_->righeLette() : long(righe_.size()); }

long Recordset::righeModello() const { return suRichiesta_ ? righeModello_ : long(righe_.size()); }

bool Recordset::altreDaLeggere() const { return suRichiesta_ && !suRichiesta_->totaleNoto(); }

bool Recordset::contaInSottofondo(std::function<void()> quandoNoto)
{
    if (!suRichiesta_ || suRichiesta_->totaleNoto())
        return false;
    DatabaseAperto& d = db();
    if (!d.autocommit())
        return false;
    auto risposta = [questo = weak_from_this(), superato = conteggioSuperato_,
                     quandoNoto = std::move(quandoNoto)](std::optional<long> n) {
        const std::shared_ptr<Recordset> rs = questo.lock();
        if (!rs || *superato || !rs->suRichiesta_)
            return;
        if (n) {
            rs->suRichiesta_->impostaTotale(*n);
            rs->allineaModello();
        }
        quandoNoto();
    };
    d.conteggio().chiedi(suRichiesta_->testoConteggio(), {}, conteggioSuperato_, std::move(risposta));
    return true;
}

void Recordset::leggiAltre()
{
    if (!suRichiesta_)
        return;
    rigaPerModello(righeModello_);
    allineaModello();
}

// A failed read is reported once through the model and reads as no row.
const QVector<vb::Variant>* Recordset::rigaSuRichiesta(long riga) const
{
    try {
        const ElencoSuRichiesta::Riga* r = suRichiesta_->riga(riga);
        seguiLettura();
        return r ? &r->valori : nullptr;
    } catch (const vb::ErroreVb& e) {
        seguiLettura();
        segnalaErrore(e);
        return nullptr;
    }
}

void Recordset::segnalaErrore(const vb::ErroreVb& e) const
{
    if (erroreSegnalato_)
        return;
    erroreSegnalato_ = true;
    if (vista_)
        vista_->erroreDati(e.numero(), e.descrizione());
}

// The rows a grid asks for while it paints or scrolls, where nothing may wait for a new connection
// to the server (seconds, when the server does not answer) nor open a message. On a session that
// is open a row is read as any other. Where the session is lost, the rows read show and the
// others blank, with no statement. A row that cannot be read is told once, after the event in
// hand, and the server is tried then if a new session may be tried now (else the next rows asked
// for try it once the pause is over). Once rows are read again or the database has a new session,
// the model redraws its rows: those shown blank are read in place. Inside a wait for the server
// (a statement of the window's thread waiting for its answer) the rows read show and the others
// blank, with no statement and nothing told: the session is that statement's until it ends.
const QVector<vb::Variant>* Recordset::rigaPerModello(long riga) const
{
    try {
        if (db().motore().server() && AttesaInCorso()) {
            if (const ElencoSuRichiesta::Riga* r = suRichiesta_->letta(riga))
                return &r->valori;
            righeMancanti_ = true;
            rigaMancante_ = riga;
            return nullptr;
        }
        if (!db().sessioneAperta()) {
            if (const ElencoSuRichiesta::Riga* r = suRichiesta_->letta(riga))
                return &r->valori;
            rigaNonLetta(riga, errore::ConnessioneOdbc, errore::DescrizioneLetturaPersa());
            return nullptr;
        }
        const long lettePrima = suRichiesta_->righeLette();
        const ElencoSuRichiesta::Riga* r = suRichiesta_->riga(riga);
        seguiLettura();
        if (suRichiesta_->righeLette() != lettePrima)
            mostraMancanti();
        return r ? &r->valori : nullptr;
    } catch (const vb::ErroreVb& e) {
        seguiLettura();
        rigaNonLetta(riga, e.numero(), e.descrizione());
        return nullptr;
    }
}

void Recordset::rigaNonLetta(long riga, long numero, const QString& descrizione) const
{
    righeMancanti_ = true;
    rigaMancante_ = riga;
    if (!vista_)
        return;  // no grid asks
    if (!erroreSegnalato_) {
        erroreSegnalato_ = true;
        dopoLEvento([numero, descrizione](const Recordset& rs) {
            if (rs.vista_)
                rs.vista_->erroreDati(numero, descrizione);
        });
    }
    const DatabaseAperto* d = Registro::istanza().trova(idDb_);
    if (!tentativoInCoda_ && d && d->riapribileOra()) {
        tentativoInCoda_ = true;
        dopoLEvento([](const Recordset& rs) { rs.riprovaMancanti(); });
    }
}

void Recordset::riprovaMancanti() const
{
    tentativoInCoda_ = false;
    if (!righeMancanti_ || !suRichiesta_)
        return;
    try {
        suRichiesta_->riga(rigaMancante_);
        seguiLettura();
        mostraMancanti();
    } catch (const vb::ErroreVb& e) {
        seguiLettura();
        segnalaErrore(e);
    }
}

void Recordset::mostraMancanti() const
{
    if (!righeMancanti_)
        return;
    righeMancanti_ = false;
    erroreSegnalato_ = false;  // a later failure is told again
    dopoLEvento([](const Recordset& rs) {
        if (rs.vista_ && rs.righeModello_ > 0 && rs.visibili_ > 0)
            rs.vista_->righeCambiate(0, int(rs.righeModello_) - 1, rs.visibili_);
    });
}

void Recordset::sessioneRiaperta() const
{
    if (suRichiesta_)
        mostraMancanti();
}

void Recordset::dopoLEvento(std::function<void(const Recordset&)> f) const
{
    if (!vista_)
        return;
    vista_->dopoLEvento([questo = weak_from_this(), f = std::move(f)] {
        if (const auto rs = questo.lock(); rs && !rs->chiuso())
            f(*rs);
    });
}

void Recordset::seguiLettura() const
{
    if (const long righe = suRichiesta_->spostamento() - spostamentoVisto_; righe != 0) {
        spostamentoVisto_ += righe;
        if (cur_ >= 0)
            cur_ = std::max(-1, int(cur_ + righe));
    }
    const bool daAllineare = spostamentoVisto_ != spostamentoModello_ ||
                            (suRichiesta_->totaleNoto() && suRichiesta_->note() != righeModello_);
    if (!vista_ || !daAllineare || allineamentoInCoda_)
        return;
    // A grid may be painting: its rows change after that.
    allineamentoInCoda_ = true;
    dopoLEvento([](const Recordset& rs) { rs.allineaModello(); });
}

void Recordset::allineaModello() const
{
    if (!suRichiesta_)
        return;
    allineamentoInCoda_ = false;
    // Rows found added or deleted before those read: the model's rows move at the top first.
    if (const long spostate = spostamentoVisto_ - spostamentoModello_; spostate != 0) {
        spostamentoModello_ = spostamentoVisto_;
        const long via = std::min(-spostate, righeModello_);
        if (!vista_) {
            righeModello_ = spostate > 0 ? righeModello_ + spostate : righeModello_ - via;
        } else if (spostate > 0) {
            vista_->inizioInserimento(0, int(spostate - 1));
            righeModello_ += spostate;
            vista_->fineInserimento();
        } else if (via > 0) {
            vista_->inizioRimozione(0, int(via - 1));
            righeModello_ -= via;
            vista_->fineRimozione();
        }
    }
    const long n = suRichiesta_->note();
    if (n == righeModello_)
        return;
    if (!vista_) {
        righeModello_ = n;
        return;
    }
    if (n > righeModello_) {
        vista_->inizioInserimento(int(righeModello_), int(n - 1));
        righeModello_ = n;
        vista_->fineInserimento();
    } else {
        vista_->inizioRimozione(int(n), int(righeModello_ - 1));
        righeModello_ = n;
        vista_->fineRimozione();
    }
}

std::optional<long> Recordset::posizioneChiave(const QStringList& colonne, const QVector<vb::Variant>& valori)
{
    if (!suRichiesta_)
        return std::nullopt;
    const QStringList& chiave = suRichiesta_->nomiChiave();
    if (colonne.size() != chiave.size() || valori.size() != colonne.size())
        return std::nullopt;
    QVector<vb::Variant> ordinati;  // in key order
    for (const QString& k : chiave) {
        int j = 0;
        while (j < colonne.size() && !uguali(senzaVirgolette(colonne[j].trimmed()), k))
            ++j;
        if (j == colonne.size())
            return std::nullopt;
        ordinati << valori[j];
    }
    const long p = suRichiesta_->posizioneDi(ordinati);
    allineaModello();
    return p + 1;
}

std::optional<long> Recordset::cercaPosizione(int indice, const QString& condizione, const QVector<vb::Variant>& valori,
                                              long da, bool avanti)
{
    if (!suRichiesta_)
        return std::nullopt;
    const long p = suRichiesta_->cerca(indice, condizione, valori, da - 1, avanti);
    allineaModello();
    return p + 1;
}

} // namespace db::interno
