/*
 * Shows a recordset's rows as a Qt table and carries edits back to it. Reads go to the recordset
 * through a weak pointer, with the waiting values of sospesi_ laid over the stored ones. An edit
 * enters by setData and reaches scrivi at once, or waits in sospesi_ until submit or
 * ScriviInSospeso writes it; ConcludiScrittura must follow the latter. Waiting, refused and
 * written rows are all kept by row number, so they are dropped together when those numbers stop
 * being valid.
 */
#include "platform/db/public/RecordsetModel.h"

#include "platform/db/core/ErroriDb.h"
#include "platform/db/core/Recordset.h"
#include "platform/vb/ErroreVb.h"

namespace db {

// One model per recordset: a view already registered is handed back. The cast holds only while the
// registered view is a RecordsetModel.
RecordsetModel* RecordsetModel::Di(const std::shared_ptr<interno::Recordset>& rs)
{
    if (interno::VistaRecordset* v = rs->vista())
        return static_cast<RecordsetModel*>(v);
    auto* modello = new RecordsetModel(rs);
    rs->impostaVista(modello);
    return modello;
}

RecordsetModel::RecordsetModel(std::shared_ptr<interno::Recordset> rs) : rs_(rs)
{
    // Waiting rows are known by their place: once the rows are read again or move, they are gone.
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, &RecordsetModel::dimenticaSospesi);
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, &RecordsetModel::dimenticaSospesi);
    for (auto segnale : {&QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::rowsAboutToBeInserted})
        connect(this, segnale, this, [this](const QModelIndex&, int prima, int) {
            // With rows 2 and 5 waiting, a change starting at row 6 leaves both in place; one
            // starting at row 5 or above it in the table drops both.
            if (!sospesi_.isEmpty() && prima <= sospesi_.lastKey())
                dimenticaSospesi();
        });
}

RecordsetModel::~RecordsetModel()
{
    // The recordset holds a plain pointer to its view, so it must be told before the model goes,
    // unless it went first.
    if (const auto r = rs_.lock())
        r->staccaVista(this);
}

void RecordsetModel::righeCambiate(int prima, int ultima, int colonne)
{
    emit dataChanged(index(prima, 0), index(ultima, colonne - 1));
}

void RecordsetModel::dopoLEvento(std::function<void()> f)
{
    // Queued, so f runs from the event loop and not inside the current call; Qt discards it if the
    // model is destroyed before then.
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

interno::Recordset& RecordsetModel::rs() const
{
    auto r = rs_.lock();
    if (!r || r->chiuso())
        throw vb::ErroreVb(errore::OggettoNonValido, QStringLiteral("Oggetto non valido o non più impostato."),
                           QStringLiteral("DAO.Recordset"));
    return *r;  // the workspace keeps the recordset alive while its handle is open
}

long RecordsetModel::RecordCount() const { return rs().conta(); }
// The recordset counts from 1: its first row comes out as 0, and its 0 as -1.
long RecordsetModel::AbsolutePosition() const { return rs().posizione() - 1; }
void RecordsetModel::SetAbsolutePosition(long posizione)
{
    // A refused move raises here, so the signal goes out only for a move that was made.
    rs().vaiA(posizione + 1);
    emit PosizioneCambiata();
}
bool RecordsetModel::Bof() const { return rs().inizio(); }
bool RecordsetModel::Eof() const { return rs().fine(); }
void RecordsetModel::MoveFirst()
{
    rs().primo();
    emit PosizioneCambiata();
}
void RecordsetModel::MoveLast()
{
    rs().ultimo();
    emit PosizioneCambiata();
}
void RecordsetModel::MoveNext()
{
    rs().successivo();
    emit PosizioneCambiata();
}
void RecordsetModel::MovePrevious()
{
    rs().precedente();
    emit PosizioneCambiata();
}
Field RecordsetModel::Fields(const QString& nome) const { return rs().campo(rs().indice(nome)); }
int RecordsetModel::FieldCount() const { return rs().visibili(); }

Field RecordsetModel::Fields(int indice) const
{
    if (indice < 0 || indice >= rs().visibili())
        throw vb::ErroreVb(errore::ElementoNonTrovato, QStringLiteral("Elemento non trovato in questo insieme."),
                           QStringLiteral("DAO.Recordset"));
    return rs().campo(indice);
}

int RecordsetModel::rowCount(const QModelIndex& parent) const
{
    // Locks the pointer itself instead of calling rs(): a view may ask for the size after the
    // close, and must get 0, not an exception.
    auto r = rs_.lock();
    return parent.isValid() || !r || r->chiuso() ? 0 : int(r->righeModello());
}

bool RecordsetModel::canFetchMore(const QModelIndex& parent) const
{
    auto r = rs_.lock();
    return !parent.isValid() && r && !r->chiuso() && r->altreDaLeggere();
}

void RecordsetModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        rs_.lock()->leggiAltre();
}

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    auto r = rs_.lock();
    return parent.isValid() || !r || r->chiuso() ? 0 : r->visibili();
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    // Once the recordset is closed both counts are 0, so this also keeps rs() below from raising
    // into a view.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (const auto riga = sospesi_.constFind(index.row()); riga != sospesi_.cend())
        if (const auto v = riga->constFind(index.column()); v != riga->cend())
            return v.value().toQVariant();
    return rs().valoreRiga(index.row(), index.column()).toQVariant();
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return rs().campo(section).Name();
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < columnCount() && rs().colonnaAggiornabile(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordsetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    const vb::Variant valore = vb::Variant::fromQVariant(value);
    if (scrittura_ == Scrittura::Subito) {
        try {
            scrivi(index.row(), {{index.column(), valore}});
            return true;
        } catch (const vb::ErroreVb& e) {
            emit ErroreDati(e.numero(), e.descrizione());
            return false;
        }
    }
    // With row 3 waiting, an edit of row 5 first submits row 3; if that is refused, the new edit
    // is turned away and row 3 keeps waiting.
    if (scrittura_ == Scrittura::PerRiga && RigaInSospeso() >= 0 && RigaInSospeso() != index.row() && !submit())
        return false;
    if (!flags(index).testFlag(Qt::ItemIsEditable))
        return false;
    // A second edit of the same cell replaces the first; other columns of the row gather beside it
    // and go out in one update.
    sospesi_[index.row()].insert(index.column(), valore);
    emit dataChanged(index, index);
    return true;
}

void RecordsetModel::scrivi(int riga, const QHash<int, vb::Variant>& valori)
{
    interno::Recordset& r = rs();
    try {
        // Moves the current row shared with the handle, and does so without PosizioneCambiata. The
        // edit opened next applies to that row, so the move comes first.
        r.vaiA(riga + 1);
        r.modifica();
        for (auto v = valori.cbegin(); v != valori.cend(); ++v)
            r.scrivi(v.key(), v.value());
        r.aggiorna();
    } catch (const vb::ErroreVb&) {
        // Drops the half-filled edit before the error travels on, so that the next write starts
        // afresh.
        r.annullaPendente();
        throw;
    }
}

bool RecordsetModel::submit()
{
    if (scrittura_ == Scrittura::DelProprietario || sospesi_.isEmpty())
        return true;
    const int riga = sospesi_.firstKey();
    // Only a frame can fail after the row was written, so only then are the old values needed.
    const QVector<vb::Variant> prima = cornice_ ? rs().valoriRiga(riga) : QVector<vb::Variant>();
    bool scritta = false;
    try {
        const auto scrittura = [&] {
            scrivi(riga, sospesi_.value(riga));
            scritta = true;
        };
        if (cornice_)
            cornice_(scrittura);
        else
            scrittura();
    } catch (const vb::ErroreVb& e) {
        if (scritta)
            rs().ripristinaRiga(riga, prima);  // its frame's commit failed: the row as stored
        rifiutate_.insert(riga);
        const QString dopoLettura = errore::DescrizioneDopoLettura(e.numero());
        emit ErroreDati(e.numero(), dopoLettura.isEmpty() ? e.descrizione() : dopoLettura);
        return false;
    }
    // Reached only when the write and its frame both succeeded; until then the edits stay in
    // place.
    sospesi_.remove(riga);
    rifiutate_.remove(riga);
    return true;
}

void RecordsetModel::ScriviInSospeso()
{
    for (auto riga = sospesi_.cbegin(); riga != sospesi_.cend(); ++riga) {
        // Keeps the first picture of the row: if a cell held 10 and an earlier pass wrote 20, a
        // second call must not record 20 as the value to restore.
        if (!scritte_.contains(riga.key()))
            scritte_.insert(riga.key(), rs().valoriRiga(riga.key()));
        try {
            scrivi(riga.key(), riga.value());
        } catch (const vb::ErroreVb&) {
            rifiutate_.insert(riga.key());
            throw;
        }
    }
}

QStringList RecordsetModel::TabelleScritte() const { return rs().tabelleScritte(); }

void RecordsetModel::ConcludiScrittura(bool consolidata)
{
    // Emptied first, so that the next round of writes takes new pictures of its rows.
    const QMap<int, QVector<vb::Variant>> scritte = std::exchange(scritte_, {});
    if (consolidata) {
        for (auto riga = scritte.cbegin(); riga != scritte.cend(); ++riga) {
            sospesi_.remove(riga.key());
            rifiutate_.remove(riga.key());
        }
        return;
    }
    for (auto riga = scritte.cbegin(); riga != scritte.cend(); ++riga)
        if (riga.key() < rowCount())
            rs().ripristinaRiga(riga.key(), riga.value());
}

bool RecordsetModel::LasciaViste()
{
    return viste_.chiedi([](const std::function<bool()>& lascia) { return lascia(); });
}

void RecordsetModel::LegaVista(QObject* vista, std::function<bool()> lascia) { viste_.lega(vista, std::move(lascia)); }

void RecordsetModel::SciogliVista(QObject* vista) { viste_.sciogli(vista); }

void RecordsetModel::revert()
{
    // Rows and refusals are copied before clearing, and cleared before notifying: data() must
    // already answer with the stored values when the views ask again.
    const QList<int> righe = sospesi_.keys();
    const QSet<int> rifiutate = std::exchange(rifiutate_, {});
    dimenticaSospesi();
    for (int riga : righe) {
        if (riga >= rowCount())
            continue;
        if (rifiutate.contains(riga)) {
            try {
                rs().rileggiRiga(riga);
            } catch (const vb::ErroreVb&) {  // any: the row shows as it was read, and the next write tells
            }
        }
        // Sent even when reading again failed, since the typed values are gone from the model
        // either way.
        notificaRiga(riga);
    }
}

void RecordsetModel::notificaRiga(int riga)
{
    emit dataChanged(index(riga, 0), index(riga, columnCount() - 1));
}

void RecordsetModel::dimenticaSospesi()
{
    // All three share the same row numbers; a picture left in scritte_ could be restored onto a
    // different row.
    sospesi_.clear();
    rifiutate_.clear();
    scritte_.clear();
}

} // namespace db
