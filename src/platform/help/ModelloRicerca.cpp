/*
 * Feeds a table view with rows read from the database block by block. Opening, searching and
 * sorting each store their setting and reload: the rows are emptied, the matches counted and the
 * first block read. The view then asks for more until a block comes back short. The number of rows
 * held is the offset of the next block, so rows may only be appended in the order read. A
 * vb::ErroreVb becomes the ErroreLettura signal in fetchMore and sort, while Apri, ImpostaRicerca
 * and Ordina let it through to the caller.
 */
#include "platform/help/ModelloRicerca.h"

#include "platform/db/public/AccessoDati.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"

namespace help {

ModelloRicerca::ModelloRicerca(db::ConnessioneDb& connessione, QString idDb, InterrogazioneAiuto interrogazione,
                               QStringList colonne, QStringList intestazioni, QString condizioneBase,
                               QString formatoData, QObject* parent)
    : QAbstractTableModel(parent), connessione_(connessione), idDb_(std::move(idDb)),
      interrogazione_(std::move(interrogazione)), colonne_(std::move(colonne)), intestazioni_(std::move(intestazioni)),
      condizioneBase_(std::move(condizioneBase)), formatoData_(std::move(formatoData))
{
}

void ModelloRicerca::Apri(const QString& ricerca, int colonnaOrdine, bool discendente)
{
    ricerca_ = ricerca;
    // A column outside the list falls back to 0, the code.
    colonnaOrdine_ = colonnaOrdine < 0 || colonnaOrdine >= columnCount() ? 0 : colonnaOrdine;
    discendente_ = discendente;
    ricarica();
}

void ModelloRicerca::ImpostaRicerca(const QString& testo)
{
    ricerca_ = testo;
    ricarica();
}

void ModelloRicerca::Ordina(int colonna, bool discendente)
{
    if (colonna < 0 || colonna >= columnCount())
        colonna = 0;
    colonnaOrdine_ = colonna;
    discendente_ = discendente;
    ricarica();
}

QString ModelloRicerca::Codice(int riga) const
{
    return riga >= 0 && riga < righe_.size() ? righe_.at(riga).codice : QString();
}

QString ModelloRicerca::Descrizione(int riga) const
{
    // The code is held apart from the values, so valori starts at the description: list column n
    // is valori[n - 1].
    return riga >= 0 && riga < righe_.size() ? testo(righe_.at(riga).valori.value(0)) : QString();
}

QString ModelloRicerca::ColonnaTabella(int colonna) const
{
    const DefinizioneTipo& t = interrogazione_.Tipo();
    // The code cell may join several table columns; the last of them stands for it here.
    if (colonna == 0)
        return t.colonneCodice.last();
    if (colonna == 1)
        return t.colonnaDescrizione;
    // The two fixed columns come first, so list column 2 is colonne_[0]; past the end the name is
    // empty.
    return colonne_.value(colonna - 2);
}

QString ModelloRicerca::TestoCella(int riga, int colonna) const
{
    if (riga < 0 || riga >= righe_.size())
        return QString();
    if (colonna == 0)
        return righe_.at(riga).codice;
    return testo(righe_.at(riga).valori.value(colonna - 1));
}

int ModelloRicerca::RigaDelCodice(const QString& codice)
{
    const QString cercato = codice.trimmed();
    if (cercato.isEmpty())
        return -1;
    // A display code and an edit code of the same account are the same code.
    auto uguale = [this, &cercato](const QString& c) {
        if (interrogazione_.Tipo().CodiceConto())
            return QString(c).remove(QLatin1Char('-')).compare(QString(cercato).remove(QLatin1Char('-')),
                                                               Qt::CaseInsensitive)
                   == 0;
        return c.compare(cercato, Qt::CaseInsensitive) == 0;
    };
    for (int i = 0;; ++i) {
        while (i >= righe_.size()) {
            // Blocks are loaded as the search goes on, up to 50 of them; a code further down gives
            // -1 just like one that is absent. A failed read sets fine_, which also ends this
            // loop.
            if (fine_ || righe_.size() >= 50 * Blocco)
                return -1;
            fetchMore({});
        }
        if (uguale(righe_.at(i).codice))
            return i;
    }
}

int ModelloRicerca::rowCount(const QModelIndex& parent) const
{
    // Qt expects no children under a valid index of a table model.
    return parent.isValid() ? 0 : int(righe_.size());
}

int ModelloRicerca::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2 + int(colonne_.size());
}

QVariant ModelloRicerca::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= righe_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return TestoCella(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() > 0) {
        // The type is taken from the cell's value, not from the column, so a null in a numeric
        // column keeps the default alignment.
        const vb::Variant& v = righe_.at(index.row()).valori.value(index.column() - 1);
        const vb::TipoVar t = v.tipo();
        if (t == vb::TipoVar::Integer || t == vb::TipoVar::Long || t == vb::TipoVar::Double
            || t == vb::TipoVar::Currency)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ModelloRicerca::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("Codice");
    if (section == 1)
        return QStringLiteral("Descrizione");
    const QString intestazione = intestazioni_.value(section - 2);
    // A column without a heading of its own shows its table name.
    return intestazione.isEmpty() ? colonne_.value(section - 2) : intestazione;
}

bool ModelloRicerca::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !fine_;
}

void ModelloRicerca::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || fine_)
        return;
    try {
        leggiBlocco();
    } catch (const vb::ErroreVb& e) {
        // Marks the list as finished so that the view does not ask again and repeat the same
        // error; the rows already read stay.
        fine_ = true;
        emit ErroreLettura(e.numero(), e.descrizione());
    }
}

// The view calls this when a header is clicked, and the error is turned into a signal because an
// exception must not travel through Qt's event handling.
void ModelloRicerca::sort(int column, Qt::SortOrder order)
{
    try {
        Ordina(column, order == Qt::DescendingOrder);
    } catch (const vb::ErroreVb& e) {
        emit ErroreLettura(e.numero(), e.descrizione());
    }
}

void ModelloRicerca::ricarica()
{
    // The reset has to be closed before leggiBlocco, which announces its own insertion, and the
    // rows must be cleared by then so that its offset starts at 0.
    beginResetModel();
    righe_.clear();
    fine_ = false;
    totale_ = 0;
    endResetModel();

    db::AccessoDati ad;
    const QString h = ad.ApriRecordset(connessione_, idDb_, QString(), interrogazione_.SqlConteggio(condizione()),
                                       false, db::AccessoDati::Snapshot);
    db::ChiusuraRecordset chiusura{ad, h};
    // Counts all the matching rows, not just those loaded; the alias Righe comes from
    // SqlConteggio.
    totale_ = ad.LeggiCampo(h, QStringLiteral("Righe")).toLong();
    leggiBlocco();
}

void ModelloRicerca::leggiBlocco()
{
    const DefinizioneTipo& t = interrogazione_.Tipo();
    // With two full blocks held, the next one starts at 2 * Blocco.
    const QString sql = interrogazione_.SqlElenco(colonne_, condizione(), colonnaOrdineSql(), discendente_, Blocco,
                                                  int(righe_.size()));
    QVector<RigaElenco> nuove;
    {
        db::AccessoDati ad;
        const QString h = ad.ApriRecordset(connessione_, idDb_, QString(), sql, false, db::AccessoDati::Snapshot);
        // Declared after ad, so it is destroyed first, while ad still exists. Both are gone at the
        // closing brace, before the view hears of the new rows and can call back.
        db::ChiusuraRecordset chiusura{ad, h};
        for (; !ad.FineRecordset(h); ad.RecordSuccessivo(h)) {
            RigaElenco r;
            QStringList parti;
            for (const QString& col : t.colonneCodice)
                parti.append(testo(ad.ValoreCampo(h, col)));
            r.codice = interrogazione_.CodiceDaParti(parti);
            r.valori.append(ad.ValoreCampo(h, t.colonnaDescrizione));
            for (const QString& col : colonne_)
                r.valori.append(ad.ValoreCampo(h, col));
            nuove.append(std::move(r));
        }
    }
    // A short block is the last. When the total is an exact multiple of Blocco, one more read
    // finds nothing, and the return below avoids announcing an empty range.
    if (nuove.size() < Blocco)
        fine_ = true;
    if (nuove.isEmpty())
        return;
    // The last index is inclusive: 100 rows held and 30 new ones announce 100 to 129.
    beginInsertRows({}, int(righe_.size()), int(righe_.size() + nuove.size() - 1));
    righe_.append(nuove);
    endInsertRows();
}

QString ModelloRicerca::condizione() const
{
    const QString ricerca = interrogazione_.CondizioneRicerca(ricerca_, colonne_);
    if (condizioneBase_.trimmed().isEmpty())
        return ricerca;
    if (ricerca.isEmpty())
        return condizioneBase_;
    // The search condition brings its own brackets, so the AND covers all its alternatives.
    return condizioneBase_ + QStringLiteral(" AND ") + ricerca;
}

QString ModelloRicerca::testo(const vb::Variant& v) const
{
    // Nulls are settled before the type is looked at; the parts of a code pass through here too,
    // so a null part becomes an empty one.
    if (v.IsNull() || v.IsEmpty())
        return QString();
    if (v.tipo() == vb::TipoVar::Date)
        return vb::Format(v, formatoData_);
    if (v.tipo() == vb::TipoVar::Boolean)
        return v.toBool() ? QStringLiteral("Sì") : QStringLiteral("No");
    return v.toString();
}

QString ModelloRicerca::colonnaOrdineSql() const
{
    // With no name SqlElenco sorts by all the code columns together, in the direction asked for.
    return colonnaOrdine_ == 0 ? QString() : ColonnaTabella(colonnaOrdine_);
}

} // namespace help
