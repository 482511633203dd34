#include "platform/forms/grid/DataGrid.h"

#include "platform/db/RecordsetModel.h"
#include "platform/forms/controls/DataControl.h"
#include "platform/forms/dialogs/Dialoghi.h"
#include "platform/forms/runtime/Colori.h"
#include "platform/forms/runtime/FinoAlCapoRiga.h"
#include "platform/forms/runtime/TestiValori.h"
#include "platform/forms/runtime/Trappola.h"
#include "platform/forms/runtime/Twips.h"
#include "platform/vb/ErroreVb.h"
#include "platform/vb/Formato.h"
#include "platform/vb/Testo.h"
#include "platform/vb/Variant.h"

#include <QAbstractProxyModel>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace forms {

namespace {

// The width of a text in a font, kept: a new recordset, its captions and its widths measure
// the same headings and first rows again (shaping a text is most of the cost).
int larghezzaTesto(const QFont& font, const QString& testo)
{
    struct Misure {
        QFont font;
        QHash<QString, int> larghezze;
    };
    static std::vector<Misure> perFont;
    auto it = std::find_if(perFont.begin(), perFont.end(), [&](const Misure& m) { return m.font == font; });
    if (it == perFont.end()) {
        if (perFont.size() >= 8)
            perFont.clear();
        perFont.push_back({font, {}});
        it = perFont.end() - 1;
    }
    if (auto l = it->larghezze.constFind(testo); l != it->larghezze.cend())
        return l.value();
    if (it->larghezze.size() >= 4096)
        it->larghezze.clear();
    return it->larghezze.insert(testo, QFontMetrics(font).horizontalAdvance(testo)).value();
}

// A value as the program shows and edits it, never by the process's locale: a date
// "dd/mm/yyyy" (with its time of day when it has one), a number with "," and every decimal it
// holds, no thousands.
QString testoDelProgramma(const vb::Variant& v)
{
    if (v.IsNull() || v.IsEmpty())
        return {};
    if (v.tipo() == vb::TipoVar::Date)
        return vb::Format(v, v.toDate().haOra() ? QStringLiteral("dd/mm/yyyy hh:mm:ss") : QStringLiteral("dd/mm/yyyy"));
    return v.toString();
}

const QRegularExpression& figura()
{
    static const QRegularExpression r(QStringLiteral("^[-+]?[0-9][0-9.,/: -]*$"));
    return r;
}

} // namespace

// The model the view shows: the grid's columns over the bound model's fields, the values
// formatted by NumberFormat, and with AllowAddNew one empty row at the end for a new record.
class ModelloGriglia : public QAbstractProxyModel {
public:
    explicit ModelloGriglia(DataGrid& g) : g_(g) {}

    // `poi` runs inside the same reset: the view lays out the new source once.
    void impostaSorgente(QAbstractItemModel* m, const std::function<void()>& poi = {})
    {
        beginResetModel();
        for (const auto& c : collegamenti_)
            disconnect(c);
        collegamenti_.clear();
        sorgente_ = m;
        if (m) {
            collegamenti_ << connect(m, &QAbstractItemModel::dataChanged, this,
                                     [this](const QModelIndex& a, const QModelIndex& b) {
                                         if (columnCount() > 0)
                                             emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
                                     });
            collegamenti_ << connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                     [this](const QModelIndex&, int a, int b) { beginInsertRows({}, a, b); });
            collegamenti_ << connect(m, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
            collegamenti_ << connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                     [this](const QModelIndex&, int a, int b) { beginRemoveRows({}, a, b); });
            collegamenti_ << connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
            collegamenti_ << connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
            // The columns are matched inside the source's reset: the view lays out once.
            collegamenti_ << connect(m, &QAbstractItemModel::modelReset, this, [this] {
                g_.abbina();
                endResetModel();
                g_.applicaColonne();
            });
            collegamenti_ << connect(m, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
            collegamenti_ << connect(m, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
            collegamenti_ << connect(m, &QAbstractItemModel::columnsAboutToBeInserted, this, [this] { beginResetModel(); });
            collegamenti_ << connect(m, &QAbstractItemModel::columnsInserted, this, [this] { endResetModel(); g_.abbinaColonne(); });
            collegamenti_ << connect(m, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this] { beginResetModel(); });
            collegamenti_ << connect(m, &QAbstractItemModel::columnsRemoved, this, [this] { endResetModel(); g_.abbinaColonne(); });
        }
        if (poi)
            poi();
        endResetModel();
    }

    void ricarica()
    {
        beginResetModel();
        endResetModel();
    }

    int righeSorgente() const { return sorgente_ ? sorgente_->rowCount() : 0; }
    bool rigaNuova(int riga) const { return g_.allowAddNew_ && riga == righeSorgente(); }

    int rowCount(const QModelIndex& p = {}) const override
    {
        return p.isValid() || !sorgente_ ? 0 : righeSorgente() + (g_.allowAddNew_ ? 1 : 0);
    }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(g_.colonne_.size()); }
    QModelIndex index(int r, int c, const QModelIndex& p = {}) const override
    {
        return p.isValid() || r < 0 || c < 0 || r >= rowCount() || c >= columnCount() ? QModelIndex() : createIndex(r, c);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }

    QModelIndex mapToSource(const QModelIndex& i) const override
    {
        if (!i.isValid() || !sorgente_ || i.row() >= righeSorgente() || i.column() >= columnCount())
            return {};
        const int s = g_.colonne_[size_t(i.column())]->sorgente_;
        return s < 0 ? QModelIndex() : sorgente_->index(i.row(), s);
    }
    QModelIndex mapFromSource(const QModelIndex& s) const override
    {
        if (!s.isValid())
            return {};
        for (size_t c = 0; c < g_.colonne_.size(); ++c)
            if (g_.colonne_[c]->sorgente_ == s.column())
                return index(s.row(), int(c));
        return {};
    }

    QVariant data(const QModelIndex& i, int ruolo) const override
    {
        if (!i.isValid())
            return {};
        const ColonnaGriglia& col = *g_.colonne_[size_t(i.column())];
        const QModelIndex s = mapToSource(i);
        if (ruolo == Qt::TextAlignmentRole) {
            int a = col.allineamento_;
            if (a == 3) {
                const QVariant v = s.isValid() ? sorgente_->data(s, Qt::EditRole) : QVariant();
                a = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ? 1 : 0;
            }
            return int((a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        if (!s.isValid())
            return {};
        if (ruolo == Qt::EditRole)
            return sorgente_->data(s, Qt::EditRole);
        if (ruolo != Qt::DisplayRole)
            return sorgente_->data(s, ruolo);
        const QVariant v = sorgente_->data(s, Qt::DisplayRole);
        if (v.isNull())
            return v;
        if (col.numberFormat_.isEmpty()) {
            const int tipo = v.typeId();
            if (tipo == QMetaType::QDate || tipo == QMetaType::QDateTime || tipo == QMetaType::Double)
                return testoDelProgramma(vb::Variant::fromQVariant(v));
            return v;
        }
        try {
            return vb::Format(vb::Variant::fromQVariant(v), col.numberFormat_);
        } catch (const vb::ErroreVb&) {
            return v;  // 13: a value the mask cannot format is shown as it is
        }
    }

    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo) const override
    {
        if (ruolo != Qt::DisplayRole)
            return {};
        if (verso == Qt::Horizontal)
            return sezione >= 0 && sezione < columnCount() ? g_.colonne_[size_t(sezione)]->caption_ : QString();
        return rigaNuova(sezione) ? QStringLiteral("*") : QString();
    }

    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        if (!i.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        const ColonnaGriglia& col = *g_.colonne_[size_t(i.column())];
        if (col.locked_ || col.sorgente_ < 0)
            return f;
        if (rigaNuova(i.row()))
            return f | Qt::ItemIsEditable;
        const QModelIndex s = mapToSource(i);
        if (g_.allowUpdate_ && s.isValid() && sorgente_->flags(s).testFlag(Qt::ItemIsEditable))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& i, const QVariant& valore, int ruolo) override
    {
        if (!i.isValid() || ruolo != Qt::EditRole || !sorgente_)
            return false;
        const int colonnaSorgente = g_.colonne_[size_t(i.column())]->sorgente_;
        try {
            if (rigaNuova(i.row())) {
                const int riga = righeSorgente();
                if (!sorgente_->insertRows(riga, 1))
                    return false;
                return sorgente_->setData(sorgente_->index(riga, colonnaSorgente), valore, Qt::EditRole);
            }
            return sorgente_->setData(mapToSource(i), valore, Qt::EditRole);
        } catch (const vb::ErroreVb& e) {
            g_.ErroreDati(e.numero(), e.descrizione());
            return false;
        }
    }

private:
    DataGrid& g_;
    QPointer<QAbstractItemModel> sorgente_;
    QList<QMetaObject::Connection> collegamenti_;
};

// What a column holds, for its cell editor: the kind of value, the decimals or the characters
// it keeps, and the name its messages give it.
struct GenereCella {
    enum Genere { Testo, Intero, Decimale, Data } genere = Testo;
    int tipo = db::dbText;  // DAO type code
    int decimali = -1;      // -1: floating point
    long caratteri = 0;     // a text column's length; 0 no limit
    bool conOra = false;    // a date column that keeps the time of day
    QString nome;           // the column's caption, else its field
};

// A typed text read for its column: the value, or the message that refuses it.
struct LetturaCella {
    std::optional<QVariant> valore;
    QString rifiuto;
};

// A cell's editor: the value as a text in the program's Italian form, typed over and taken whole,
// up to its first line break.
class EditorCella : public QLineEdit {
public:
    EditorCella(const QModelIndex& i, QWidget* padre) : QLineEdit(padre), indice(i)
    {
        setValidator(new FinoAlCapoRiga(*this, daCodice_));
    }
    const QPersistentModelIndex indice;
    QString originale;  // the text it opened with: the cell is written only when this changed
    bool cambiata() const { return text() != originale; }
    void apri(const QString& testo)
    {
        const QScopedValueRollback daCodice(daCodice_, true);
        originale = testo;
        setText(testo);
    }

private:
    bool daCodice_ = false;
};

// The cells' editors. A cell opens as the text the program's boxes show for its value (a date
// "dd/mm/yyyy", a number with "," and every decimal it holds); leaving it (Tab, Enter, another
// row, "Salva") writes the typed text, read by the rules of the column's type, and nothing when
// the text is the one it opened with. A text the column cannot take (a day that does not exist,
// a decimal in a whole number, more decimals or characters than the column keeps) is refused
// with the program's message, which says why, and the editor stays open with it. Qt's own
// editors (spin boxes) do neither: they round to two decimals, keep parts of the old date and
// write untouched cells.
class EditoriCelle : public QStyledItemDelegate {
public:
    EditoriCelle(DataGrid& g, QObject* padre) : QStyledItemDelegate(padre), g_(g) {}

    QWidget* createEditor(QWidget* padre, const QStyleOptionViewItem&, const QModelIndex& indice) const override
    {
        auto* e = new EditorCella(indice, padre);
        e->setFrame(false);
        e->setAlignment(Qt::Alignment(indice.data(Qt::TextAlignmentRole).toInt()));
        aperti_.append(e);
        return e;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& indice) const override
    {
        dimentica(editor);
        QStyledItemDelegate::destroyEditor(editor, indice);
    }

    // The view closes the editor: from now on it is no longer the cell's.
    void dimentica(QWidget* editor) const { aperti_.removeAll(editor); }

    // The editors open now (a hidden grid's included).
    QList<QWidget*> aperti() const
    {
        QList<QWidget*> r;
        for (const QPointer<QWidget>& e : aperti_)
            if (e)
                r.append(e);
        return r;
    }

    void setEditorData(QWidget* editor, const QModelIndex& indice) const override
    {
        auto* e = dynamic_cast<EditorCella*>(editor);
        if (!e || e->isModified())
            return;  // what the user typed stays, whatever the row shows meanwhile
        e->apri(testoModifica(indice.data(Qt::EditRole), genere(indice)));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override
    {
        auto* e = dynamic_cast<EditorCella*>(editor);
        if (!e || !e->cambiata())
            return;
        if (const auto v = leggi(e->text(), genere(indice)).valore)
            modello->setData(indice, *v, Qt::EditRole);
    }

    // The editor's text may be written: unchanged, or a value of the column.
    bool accettabile(QWidget* editor) const
    {
        auto* e = dynamic_cast<EditorCella*>(editor);
        if (!e || !e->cambiata())
            return true;
        return !e->indice.isValid() || leggi(e->text(), genere(e->indice)).valore.has_value();
    }

    // The message for a text the column cannot take; the editor keeps it and the focus.
    void rifiuta(QWidget* editor) const
    {
        auto* cella = dynamic_cast<EditorCella*>(editor);
        if (avvisando_ || !cella || !cella->indice.isValid())
            return;
        QPointer<QWidget> e(editor);
        const QString testo = leggi(cella->text(), genere(cella->indice)).rifiuto;
        avvisando_ = true;
        Intercetta([&] { MsgBox(testo, vbExclamation, {}, &g_.Parent()); });
        avvisando_ = false;
        if (e) {
            e->activateWindow();  // the message's window gave the activation back to no one
            e->setFocus(Qt::OtherFocusReason);
        }
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        // The focus gone elsewhere (a field, a button, the message itself) is no way out of the
        // cell: a refused text stays open in it, and the next way out tells the user.
        auto* editor = dynamic_cast<EditorCella*>(oggetto);
        if (editor && evento->type() == QEvent::FocusOut && !accettabile(editor))
            return false;
        return QStyledItemDelegate::eventFilter(oggetto, evento);
    }

private:
    GenereCella genere(const QModelIndex& indice) const
    {
        GenereCella g;
        if (!indice.isValid() || indice.column() >= int(g_.colonne_.size()))
            return g;
        const ColonnaGriglia& col = *g_.colonne_[size_t(indice.column())];
        g.nome = col.caption_.isEmpty() ? col.dataField_ : col.caption_;
        const int sorgente = col.sorgente_;
        if (auto* rs = qobject_cast<db::RecordsetModel*>(g_.sorgente_.data()); rs && sorgente >= 0) {
            try {
                const db::Field f = rs->Fields(sorgente);
                g.tipo = f.Type();
                g.decimali = f.Decimals();
                g.conOra = g.tipo == db::dbDate && !f.SoloData();
                if (g.tipo == db::dbText)
                    g.caratteri = f.Size();
            } catch (const vb::ErroreVb&) {
                return g;  // 3420: a recordset closed under the editor; its text is kept as text
            }
        } else {
            // A plain model: the kind of the value it holds.
            switch (indice.data(Qt::EditRole).typeId()) {
            case QMetaType::QDate:
            case QMetaType::QDateTime: g.tipo = db::dbDate; break;
            case QMetaType::Int:
            case QMetaType::LongLong: g.tipo = db::dbLong; g.decimali = 0; break;
            case QMetaType::Double: g.tipo = db::dbDouble; break;
            default: break;
            }
        }
        switch (g.tipo) {
        case db::dbBoolean:
        case db::dbByte:
        case db::dbInteger:
        case db::dbLong: g.genere = GenereCella::Intero; break;
        case db::dbCurrency:
        case db::dbSingle:
        case db::dbDouble: g.genere = GenereCella::Decimale; break;
        case db::dbDate: g.genere = GenereCella::Data; break;
        default: break;
        }
        return g;
    }

    // The text a value is edited as: the program's own form (a Currency column's double is
    // the Currency it was read from).
    static QString testoModifica(const QVariant& valore, const GenereCella& g)
    {
        const vb::Variant v = vb::Variant::fromQVariant(valore);
        if (g.tipo == db::dbCurrency && v.tipo() == vb::TipoVar::Double)
            return vb::Variant(vb::Currency::fromDouble(v.toDouble())).toString();
        return testoDelProgramma(v);
    }

    // The value of a typed text for the column, or the message that refuses it, saying why. A
    // blank date or number is no value (Null); a text is taken as typed, up to its column's length.
    static LetturaCella leggi(const QString& testo, const GenereCella& g)
    {
        const auto rifiuto = [&](const QString& motivo) { return LetturaCella{std::nullopt, testi::ValoreNonValido(g.nome, motivo)}; };
        if (g.genere == GenereCella::Testo) {
            const int caratteri = vb::LunghezzaCaratteri(testo);
            if (g.caratteri > 0 && caratteri > g.caratteri)
                return rifiuto(testi::AlMassimoCaratteri(int(g.caratteri), caratteri));
            return {QVariant(testo), {}};
        }
        if (testo.trimmed().isEmpty())
            return {QVariant(), {}};
        if (g.genere == GenereCella::Data) {
            if (const auto d = vb::Date::parseDigitata(testo, g.conOra))
                return {g.conOra ? vb::Variant(*d).toQVariant() : QVariant(d->toQDate()), {}};
            return {std::nullopt, testi::DataNonValida()};
        }
        using Limiti = std::pair<std::int64_t, std::int64_t>;
        const Limiti limiti = g.tipo == db::dbByte ? Limiti{0, 255}
                              : g.tipo == db::dbLong ? Limiti{INT32_MIN, INT32_MAX}
                                                     : Limiti{INT16_MIN, INT16_MAX};
        const auto fuoriLimiti = [&] {
            if (g.genere != GenereCella::Intero)
                return rifiuto(testi::NumeroTroppoGrande());
            const auto mostra = [](std::int64_t n) { return vb::Format(vb::Variant(std::int32_t(n)), QStringLiteral("#,##0")); };
            return rifiuto(testi::NumeriDaA(mostra(limiti.first), mostra(limiti.second)));
        };
        try {
            if (g.genere == GenereCella::Intero) {
                const auto c = vb::LeggiCurrencyDigitata(testo, 0);
                if (!c)
                    return rifiuto(testi::SoloNumeriInteri());
                const std::int64_t n = c->raw() / vb::Currency::Scala;
                if (n < limiti.first || n > limiti.second)
                    return fuoriLimiti();
                return {QVariant(int(n)), {}};
            }
            // A Currency keeps four decimals at most, whatever its column declares.
            const int decimali = g.tipo == db::dbCurrency && (g.decimali < 0 || g.decimali > 4) ? 4 : g.decimali;
            if (g.tipo == db::dbCurrency) {
                if (const auto c = vb::LeggiCurrencyDigitata(testo, decimali))
                    return {QVariant::fromValue(*c), {}};
            } else if (const auto d = vb::LeggiDoubleDigitato(testo, decimali)) {
                return {QVariant(*d), {}};
            }
            if (decimali >= 0 && vb::LeggiDoubleDigitato(testo, -1))
                return rifiuto(decimali == 0 ? testi::SoloNumeriInteri() : testi::AlMassimoDecimali(decimali));
            return rifiuto(testi::SoloNumeri());
        } catch (const vb::ErroreVb&) {
            return fuoriLimiti();  // 6: beyond what the column's type holds
        }
    }

    DataGrid& g_;
    mutable QList<QPointer<QWidget>> aperti_;
    mutable bool avvisando_ = false;  // the message shows: the focus it takes refuses nothing more
};

// The view: Delete removes the rows chosen with the record selectors when AllowDelete is on.
class VistaGriglia : public QTableView {
public:
    explicit VistaGriglia(DataGrid& g) : g_(g), editori_(new EditoriCelle(g, this)) { setItemDelegate(editori_); }

    // The gate (DataGrid::LasciaCella): the open cell's text handed to the model and the editor
    // closed; false, with the message and the editor left open, when the text is refused.
    bool lascia()
    {
        for (QWidget* editor : editori_->aperti()) {
            if (!editori_->accettabile(editor)) {
                editori_->rifiuta(editor);
                return false;
            }
            commitData(editor);
            chiudi(editor, QAbstractItemDelegate::NoHint);
        }
        return true;
    }

    // The open cell closed, its text dropped (the user's "Annulla").
    void abbandona()
    {
        for (QWidget* editor : editori_->aperti())
            chiudi(editor, QAbstractItemDelegate::NoHint);
    }

    // An open cell holds a text its column cannot take.
    bool cellaRifiutata() const
    {
        const QList<QWidget*> aperti = editori_->aperti();
        return std::any_of(aperti.cbegin(), aperti.cend(), [&](QWidget* e) { return !editori_->accettabile(e); });
    }

    bool cellaCambiata() const
    {
        const QList<QWidget*> aperti = editori_->aperti();
        return std::any_of(aperti.cbegin(), aperti.cend(), [](QWidget* e) {
            auto* cella = dynamic_cast<EditorCella*>(e);
            return cella && cella->cambiata();
        });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier && g_.allowDelete_ && g_.SelBookmarksCount() > 0) {
            g_.cancellaSelezionate();
            return;
        }
        QTableView::keyPressEvent(e);
    }

    // The cell's own ways out (Tab, Enter) pass the gate; Esc drops what was typed.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        if (hint != QAbstractItemDelegate::RevertModelCache && !editori_->accettabile(editor)) {
            editori_->rifiuta(editor);
            return;
        }
        chiudi(editor, hint);
    }

    // Whatever closes an editor, a text its column cannot take is never written.
    void commitData(QWidget* editor) override
    {
        if (editori_->accettabile(editor))
            QTableView::commitData(editor);
    }

private:
    // Qt's close moves the focus and may move the cursor before it lets the editor go: by then
    // the gate no longer counts it as open.
    void chiudi(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
    {
        editori_->dimentica(editor);
        QTableView::closeEditor(editor, hint);
    }

    DataGrid& g_;
    EditoriCelle* editori_;
};

// Every move of the current cell passes here, the user's (keys, clicks, the record selectors)
// and the code's (Row, Col, Bookmark, the recordset followed), and first through the gate: a
// cell whose typed text is refused keeps the cursor, and the selection stays as it is meanwhile.
class SelezioneGriglia : public QItemSelectionModel {
public:
    SelezioneGriglia(DataGrid& g, QAbstractItemModel* modello, QObject* padre) : QItemSelectionModel(modello, padre), g_(g) {}

    void setCurrentIndex(const QModelIndex& indice, SelectionFlags comando) override
    {
        if (indice != currentIndex() && !g_.LasciaCella())
            return;
        QItemSelectionModel::setCurrentIndex(indice, comando);
    }

    void clearCurrentIndex() override
    {
        if (azzerando_ || g_.LasciaCella())
            QItemSelectionModel::clearCurrentIndex();
    }

    void clear() override
    {
        if (azzerando_ || g_.LasciaCella())
            QItemSelectionModel::clear();
    }

    // The model read again (Qt's reset clears through clear() and clearCurrentIndex()): the rows
    // the editor was on are gone already, there is no way to stay.
    void reset() override
    {
        const QScopedValueRollback azzerando(azzerando_, true);
        QItemSelectionModel::reset();
    }

    // A click or a key refused by the gate goes on to select: the message was given once.
    void select(const QItemSelection& selezione, SelectionFlags comando) override
    {
        if (!g_.vista_->cellaRifiutata())
            QItemSelectionModel::select(selezione, comando);
    }
    using QItemSelectionModel::select;

private:
    DataGrid& g_;
    bool azzerando_ = false;
};

// ---- column

// A column is never narrower than its heading, nor than the figures and dates of its first
// rows: those must read whole (descriptions may end in an ellipsis).
int DataGrid::larghezzaMinima(int colonna) const
{
    QStyle* stile = vista_->style();
    const QString testata = modello_->headerData(colonna, Qt::Horizontal, Qt::DisplayRole).toString();
    const int minimo = testata.isEmpty() ? 0
                                         : larghezzaTesto(vista_->horizontalHeader()->font(), testata)
                                               + 2 * stile->pixelMetric(QStyle::PM_HeaderMargin, nullptr, vista_->horizontalHeader()) + 2;
    return std::max(minimo, larghezzaCelle(colonna));
}

// Kept until the rows, the columns or a format change: a new recordset, its captions and its
// widths ask for it column by column.
int DataGrid::larghezzaCelle(int colonna) const
{
    const QFont font = vista_->font();
    if (font != fontCelle_) {
        larghezzeCelle_.clear();
        fontCelle_ = font;
    }
    if (auto it = larghezzeCelle_.constFind(colonna); it != larghezzeCelle_.cend())
        return it.value();
    const int margine = 2 * (vista_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista_) + 1) + 2;
    int massimo = 0;
    for (int r = 0; r < std::min(modello_->rowCount(), 20); ++r) {
        const QString testo = modello_->index(r, colonna).data(Qt::DisplayRole).toString().trimmed();
        if (!testo.isEmpty() && figura().match(testo).hasMatch())
            massimo = std::max(massimo, larghezzaTesto(font, testo) + margine);
    }
    larghezzeCelle_.insert(colonna, massimo);
    return massimo;
}

void ColonnaGriglia::setDataField(const QString& campo)
{
    if (!griglia_.LasciaCella())
        return;
    dataField_ = campo;
    griglia_.abbinaColonne();
}

void ColonnaGriglia::setCaption(const QString& c)
{
    caption_ = c;
    emit griglia_.modello_->headerDataChanged(Qt::Horizontal, indice_, indice_);
    if (!griglia_.vista_->isColumnHidden(indice_)) {
        griglia_.ridimensionando_ = true;
        griglia_.vista_->setColumnWidth(indice_, std::max(PixelDaTwipsX(larghezza_), griglia_.larghezzaMinima(indice_)));
        griglia_.ridimensionando_ = false;
    }
}

int ColonnaGriglia::Width() const
{
    const int px = griglia_.vista_->columnWidth(indice_);
    return px > 0 ? TwipsDaPixelX(px) : larghezza_;
}

void ColonnaGriglia::setWidth(double twips)
{
    if (twips < 0)
        vb::SollevaErrore(380, griglia_.Name());
    larghezza_ = int(twips);
    griglia_.ridimensionando_ = true;
    griglia_.vista_->setColumnWidth(indice_, std::max(PixelDaTwipsX(larghezza_), griglia_.larghezzaMinima(indice_)));
    griglia_.ridimensionando_ = false;
}

void ColonnaGriglia::setNumberFormat(const QString& maschera)
{
    numberFormat_ = maschera;
    griglia_.larghezzeCelle_.remove(indice_);
    griglia_.vista_->viewport()->update();
}

void ColonnaGriglia::setVisible(bool v)
{
    visibile_ = v;
    // Hiding is no resize: the column keeps its width and no ColResize fires.
    griglia_.ridimensionando_ = true;
    griglia_.vista_->setColumnHidden(indice_, !v);
    griglia_.ridimensionando_ = false;
}

void ColonnaGriglia::setAlignment(int a)
{
    if (a < 0 || a > 3)
        vb::SollevaErrore(380, griglia_.Name());
    allineamento_ = a;
    griglia_.vista_->viewport()->update();
}

QVariant ColonnaGriglia::Value() const
{
    const QModelIndex c = griglia_.vista_->currentIndex();
    return c.isValid() ? griglia_.modello_->index(c.row(), indice_).data(Qt::EditRole) : QVariant();
}

QString ColonnaGriglia::Text() const
{
    const QModelIndex c = griglia_.vista_->currentIndex();
    return c.isValid() ? griglia_.modello_->index(c.row(), indice_).data(Qt::DisplayRole).toString() : QString();
}

// ---- grid

DataGrid::DataGrid(Form& form, const QString& nome, int indice, Control* contenitore)
    : Control(form, nome, indice, contenitore), vista_(new VistaGriglia(*this)),
      modello_(std::make_unique<ModelloGriglia>(*this))
{
    backColor_ = vbWindowBackground;
    foreColor_ = vbWindowText;
    vista_->setModel(modello_.get());
    {
        QItemSelectionModel* diQt = vista_->selectionModel();
        vista_->setSelectionModel(new SelezioneGriglia(*this, modello_.get(), vista_));
        delete diQt;
    }
    const auto dimentica = [this] { larghezzeCelle_.clear(); };
    connect(modello_.get(), &QAbstractItemModel::modelReset, this, dimentica);
    connect(modello_.get(), &QAbstractItemModel::dataChanged, this, dimentica);
    connect(modello_.get(), &QAbstractItemModel::rowsInserted, this, dimentica);
    connect(modello_.get(), &QAbstractItemModel::rowsRemoved, this, dimentica);
    connect(modello_.get(), &QAbstractItemModel::layoutChanged, this, dimentica);
    vista_->setTabKeyNavigation(false);
    vista_->setFocusPolicy(Qt::StrongFocus);
    vista_->setSelectionBehavior(QAbstractItemView::SelectItems);
    vista_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vista_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    vista_->verticalHeader()->setDefaultSectionSize(PixelDaTwipsY(240));
    vista_->verticalHeader()->setFixedWidth(PixelDaTwipsX(240));
    impostaWidget(vista_);
    registraWidget(vista_->viewport());
    vista_->viewport()->setMouseTracking(true);

    connect(vista_->selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::rigaCorrenteCambiata);
    connect(vista_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        bool cancel = false;
        if (SelChange)
            Intercetta([&] { SelChange(cancel); });
    });
    // The headings keep a font of their own (HeadFont): changing the grid's font leaves them,
    // so the screen fitting that scales both does not scale the headings twice.
    {
        QFont testata = vista_->horizontalHeader()->font();
        testata.setFamilies(testata.families());  // marked as the header's own, not inherited
        testata.setPointSizeF(testata.pointSizeF());
        testata.setWeight(testata.weight());
        testata.setItalic(testata.italic());
        vista_->horizontalHeader()->setFont(testata);
        // Qt marks the columns of the selection with bold headings, which then outgrow the
        // widths measured for them; the grid's headings keep one font, as VB's do.
        vista_->horizontalHeader()->setHighlightSections(false);
    }
    connect(vista_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (HeadClick)
            Intercetta([&] { HeadClick(c); });
    });
    connect(vista_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int vecchia, int) {
        if (ridimensionando_ || c < 0 || c >= ColumnsCount())
            return;
        bool cancel = false;
        if (ColResize)
            Intercetta([&] { ColResize(c, cancel); });
        if (cancel) {
            ridimensionando_ = true;
            vista_->setColumnWidth(c, vecchia);
            ridimensionando_ = false;
        } else {
            colonne_[size_t(c)]->larghezza_ = TwipsDaPixelX(vista_->columnWidth(c));
        }
    });
}

DataGrid::~DataGrid()
{
    // The form's window, and the view with it, may already be gone.
    if (widget())
        vista_->setModel(nullptr);
}

void DataGrid::setDataSource(DataControl* dati)
{
    if (!LasciaCella())
        return;
    for (const auto& c : collegamenti_)
        disconnect(c);
    collegamenti_.clear();
    dati_ = dati;
    if (!dati) {
        setDataSource(static_cast<QAbstractItemModel*>(nullptr));
        return;
    }
    auto lega = [this] {
        db::RecordsetModel* rs = dati_ ? dati_->Recordset() : nullptr;
        if (sorgente_ && sorgente_ != rs)
            disconnect(sorgente_, nullptr, this, nullptr);
        sorgente_ = rs;
        if (rs) {
            connect(rs, &db::RecordsetModel::PosizioneCambiata, this, &DataGrid::seguiRecordset, Qt::UniqueConnection);
        }
        modello_->impostaSorgente(rs, [this] { abbina(); });
        applicaColonne();
        seguiRecordset();
    };
    // Data errors reach the grid through its data control, which raises its own Error first.
    collegamenti_ << connect(dati, &DataControl::erroreNonGestito, this, &DataGrid::ErroreDati);
    collegamenti_ << connect(dati, &DataControl::chiudiCella, this, [this](bool tieni, bool* rifiutata) {
        if (!tieni)
            vista_->abbandona();
        else if (!LasciaCella() && rifiutata)
            *rifiutata = true;
    });
    collegamenti_ << connect(dati, &DataControl::recordsetCambiato, this, lega);
    collegamenti_ << connect(dati, &DataControl::aggiornato, this, &DataGrid::Refresh);
    lega();
}

void DataGrid::setDataSource(QAbstractItemModel* modello)
{
    if (!LasciaCella())
        return;
    if (!dati_ || (dati_ && static_cast<QAbstractItemModel*>(dati_->Recordset()) != modello)) {
        for (const auto& c : collegamenti_)
            disconnect(c);
        collegamenti_.clear();
        dati_ = nullptr;
    }
    sorgente_ = modello;
    modello_->impostaSorgente(modello, [this] { abbina(); });
    applicaColonne();
}

// The model's fields in its order. A field the grid showed before keeps its column as the form
// left it (caption, width, visibility, format, alignment): a save, a delete or a refresh reads
// the rows again, often through a new row set, never the form's layout. Without a model the
// columns wait for the next one; ClearFields starts afresh.
void DataGrid::colonneDaModello()
{
    if (!sorgente_)
        return;
    std::vector<std::unique_ptr<ColonnaGriglia>> prima = std::move(colonne_);
    colonne_.clear();
    for (int c = 0; c < sorgente_->columnCount(); ++c) {
        const QString campo = sorgente_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        auto stessa = std::find_if(prima.begin(), prima.end(), [&](const std::unique_ptr<ColonnaGriglia>& p) {
            return p && p->dataField_.compare(campo, Qt::CaseInsensitive) == 0;
        });
        if (stessa != prima.end()) {
            colonne_.push_back(std::move(*stessa));
            continue;
        }
        auto col = std::unique_ptr<ColonnaGriglia>(new ColonnaGriglia(*this));
        col->dataField_ = campo;
        col->caption_ = campo;
        colonne_.push_back(std::move(col));
    }
}

void DataGrid::abbinaColonne()
{
    abbina();
    modello_->ricarica();
    applicaColonne();
}

void DataGrid::abbina()
{
    if (colonneAutomatiche_)
        colonneDaModello();
    for (size_t i = 0; i < colonne_.size(); ++i) {
        ColonnaGriglia& col = *colonne_[i];
        col.indice_ = int(i);
        col.sorgente_ = -1;
        if (!sorgente_ || col.dataField_.isEmpty())
            continue;
        for (int c = 0; c < sorgente_->columnCount(); ++c)
            if (sorgente_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().compare(col.dataField_, Qt::CaseInsensitive) == 0) {
                col.sorgente_ = c;
                break;
            }
    }
}


void DataGrid::applicaColonne()
{
    ridimensionando_ = true;
    for (const auto& col : colonne_) {
        vista_->setColumnWidth(col->indice_, std::max(PixelDaTwipsX(col->larghezza_), larghezzaMinima(col->indice_)));
        vista_->setColumnHidden(col->indice_, !col->visibile_);
    }
    ridimensionando_ = false;
}


ColonnaGriglia& DataGrid::Columns(int indice) const
{
    if (indice < 0 || indice >= ColumnsCount())
        vb::SollevaErrore(9, Name());
    return *colonne_[size_t(indice)];
}

ColonnaGriglia& DataGrid::Columns(const QString& nome) const
{
    for (const auto& c : colonne_)
        if (c->dataField_.compare(nome, Qt::CaseInsensitive) == 0)
            return *c;
    for (const auto& c : colonne_)
        if (c->caption_.compare(nome, Qt::CaseInsensitive) == 0)
            return *c;
    vb::SollevaErrore(9, Name());
}

ColonnaGriglia& DataGrid::AddColumn(int indice, const QString& caption)
{
    if (indice < 0 || indice > ColumnsCount())
        vb::SollevaErrore(9, Name());
    if (!LasciaCella())
        vb::SollevaErrore(5, Name());
    colonneAutomatiche_ = false;
    auto col = std::unique_ptr<ColonnaGriglia>(new ColonnaGriglia(*this));
    col->caption_ = caption;
    ColonnaGriglia& r = *col;
    colonne_.insert(colonne_.begin() + indice, std::move(col));
    abbinaColonne();
    return r;
}

void DataGrid::RemoveColumn(int indice)
{
    Columns(indice);
    if (!LasciaCella())
        return;
    colonneAutomatiche_ = false;
    colonne_.erase(colonne_.begin() + indice);
    abbinaColonne();
}

void DataGrid::ClearFields()
{
    if (!LasciaCella())
        return;
    colonne_.clear();
    colonneAutomatiche_ = true;
    modello_->ricarica();
}

void DataGrid::ReBind()
{
    if (!LasciaCella())
        return;
    abbinaColonne();
    seguiRecordset();
}

void DataGrid::setAllowAddNew(bool v)
{
    if (!LasciaCella())
        return;
    allowAddNew_ = v;
    modello_->ricarica();
    applicaColonne();
}

void DataGrid::setAllowUpdate(bool v)
{
    if (!v && !LasciaCella())  // an edit left open would write past the permission
        return;
    allowUpdate_ = v;
    vista_->viewport()->update();
}

bool DataGrid::RecordSelectors() const { return !vista_->verticalHeader()->isHidden(); }
void DataGrid::setRecordSelectors(bool v) { vista_->verticalHeader()->setVisible(v); }
bool DataGrid::ColumnHeaders() const { return !vista_->horizontalHeader()->isHidden(); }
void DataGrid::setColumnHeaders(bool v) { vista_->horizontalHeader()->setVisible(v); }

void DataGrid::setAllowRowResizing(bool v)
{
    allowRowResizing_ = v;
    vista_->verticalHeader()->setSectionResizeMode(v ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void DataGrid::setMarqueeStyle(int s)
{
    if (s < 0 || s > 7)
        vb::SollevaErrore(380, Name());
    marqueeStyle_ = s;
    vista_->setSelectionBehavior(s == 3 ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DataGrid::setTabAction(int a)
{
    if (a < 0 || a > 2)
        vb::SollevaErrore(380, Name());
    tabAction_ = a;
    vista_->setTabKeyNavigation(a != 0);
}

QFont DataGrid::HeadFont() const { return vista_->horizontalHeader()->font(); }
void DataGrid::setHeadFont(const QFont& f)
{
    vista_->horizontalHeader()->setFont(f);
    applicaColonne();  // the headings' new size
}

int DataGrid::FirstRow() const
{
    const int r = vista_->rowAt(0);
    return r < 0 ? 0 : r;
}

int DataGrid::Row() const
{
    const QModelIndex c = vista_->currentIndex();
    return c.isValid() ? c.row() - FirstRow() : -1;
}

void DataGrid::setRow(int riga)
{
    const int assoluta = FirstRow() + riga;
    if (riga < 0 || assoluta >= modello_->rowCount())
        vb::SollevaErrore(6148, Name());
    vista_->setCurrentIndex(modello_->index(assoluta, std::max(Col(), 0)));
}

int DataGrid::Col() const
{
    const QModelIndex c = vista_->currentIndex();
    return c.isValid() ? c.column() : -1;
}

void DataGrid::setCol(int colonna)
{
    if (colonna < 0 || colonna >= ColumnsCount())
        vb::SollevaErrore(6149, Name());
    const QModelIndex c = vista_->currentIndex();
    vista_->setCurrentIndex(modello_->index(c.isValid() ? c.row() : 0, colonna));
}

QVariant DataGrid::Bookmark() const
{
    const QModelIndex c = vista_->currentIndex();
    return c.isValid() ? QVariant(c.row()) : QVariant();
}

void DataGrid::setBookmark(const QVariant& riga)
{
    if (!riga.isValid()) {
        vista_->selectionModel()->clear();  // no current row, none highlighted
        return;
    }
    const int r = riga.toInt();
    if (r < 0 || r >= modello_->rowCount())
        vb::SollevaErrore(6148, Name());
    vista_->setCurrentIndex(modello_->index(r, std::max(Col(), 0)));
    vista_->scrollTo(vista_->currentIndex());
}

int DataGrid::VisibleRows() const
{
    const int altezza = vista_->viewport()->height();
    const int riga = std::max(1, vista_->verticalHeader()->defaultSectionSize());
    return std::min(altezza / riga, std::max(0, modello_->rowCount() - FirstRow()));
}

int DataGrid::RowTop(int riga) const
{
    const int y = vista_->rowViewportPosition(FirstRow() + riga);
    const int testata = vista_->horizontalHeader()->isHidden() ? 0 : vista_->horizontalHeader()->height();
    return TwipsDaPixelY(y + testata + vista_->frameWidth());
}

int DataGrid::RowHeight() const { return TwipsDaPixelY(vista_->verticalHeader()->defaultSectionSize()); }

void DataGrid::setRowHeight(double twips)
{
    if (twips <= 0)
        vb::SollevaErrore(380, Name());
    vista_->verticalHeader()->setDefaultSectionSize(PixelDaTwipsY(twips));
}

QList<int> DataGrid::SelBookmarks() const
{
    QList<int> r;
    for (const QModelIndex& i : vista_->selectionModel()->selectedRows())
        r.append(i.row());
    std::sort(r.begin(), r.end());
    return r;
}

int DataGrid::SelBookmarksCount() const { return int(SelBookmarks().size()); }

QString DataGrid::Text() const
{
    const QModelIndex c = vista_->currentIndex();
    return c.isValid() ? c.data(Qt::DisplayRole).toString() : QString();
}

void DataGrid::setText(const QString& t)
{
    const QModelIndex c = vista_->currentIndex();
    if (!c.isValid())
        return;
    if (!modello_->flags(c).testFlag(Qt::ItemIsEditable))
        vb::SollevaErrore(383, Name(), QStringLiteral("La proprietà 'Text' è di sola lettura"));
    modello_->setData(c, t, Qt::EditRole);
}

void DataGrid::Refresh()
{
    if (!LasciaCella())
        return;
    modello_->ricarica();
    applicaColonne();
    seguiRecordset();
}

bool DataGrid::LasciaCella() { return vista_->lascia(); }

bool DataGrid::DataChanged() const
{
    if (vista_->cellaCambiata())
        return true;
    const auto* rs = qobject_cast<const db::RecordsetModel*>(sorgente_.data());
    return rs && rs->RigaInSospeso() >= 0;
}

void DataGrid::ErroreDati(long numero, const QString& descrizione)
{
    int risposta = 1;  // show the message
    if (Error)
        Intercetta([&] { Error(int(numero), risposta); });
    if (risposta != 0)
        MsgBox(descrizione, vbExclamation);
}

void DataGrid::rigaCorrenteCambiata(const QModelIndex& ora, const QModelIndex& prima)
{
    if (prima.isValid() && ora.row() != prima.row() && sorgente_) {
        try {
            sorgente_->submit();
        } catch (const vb::ErroreVb& e) {
            ErroreDati(e.numero(), e.descrizione());
        }
    }
    if (ora.isValid() && dati_ && dati_->Recordset() && ora.row() < modello_->righeSorgente()) {
        try {
            if (dati_->Recordset()->AbsolutePosition() != ora.row())
                dati_->Recordset()->SetAbsolutePosition(ora.row());
        } catch (const vb::ErroreVb& e) {
            ErroreDati(e.numero(), e.descrizione());
        }
    }
    if (RowColChange && (ora.row() != prima.row() || ora.column() != prima.column()))
        Intercetta([&] {
            RowColChange(prima.isValid() ? QVariant(prima.row()) : QVariant(), prima.isValid() ? prima.column() : -1);
        });
}

// The grid's current row follows the data control's recordset.
void DataGrid::seguiRecordset()
{
    if (!dati_ || !dati_->Recordset())
        return;
    try {
        const long p = dati_->Recordset()->AbsolutePosition();
        if (p >= 0 && p < modello_->rowCount() && vista_->currentIndex().row() != p) {
            vista_->setCurrentIndex(modello_->index(int(p), std::max(Col(), 0)));
            vista_->scrollTo(vista_->currentIndex());
        }
    } catch (const vb::ErroreVb&) {
        // 3420 and the like: a recordset already closed shows nothing to follow
    }
}

bool DataGrid::cancellaSelezionate()
{
    const QList<int> righe = SelBookmarks();
    try {
        for (auto it = righe.crbegin(); it != righe.crend(); ++it)
            if (*it < modello_->righeSorgente() && !sorgente_->removeRows(*it, 1))
                return false;
    } catch (const vb::ErroreVb& e) {
        ErroreDati(e.numero(), e.descrizione());
        return false;
    }
    return true;
}

int DataGrid::RuoloSfondo() const { return QPalette::Base; }
int DataGrid::RuoloTesto() const { return QPalette::Text; }

} // namespace forms
