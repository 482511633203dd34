/*
 * Reads columns and cells from a live grid and its record model, keeping no copy of either. Column
 * questions go to the grid, and Testo joins the two by field name.
 */
#include "platform/engines/StampaElenco.h"

#include "platform/db/public/RecordsetModel.h"
#include "platform/forms/grid/DataGrid.h"
#include "platform/vb/Formato.h"
#include "platform/vb/Variant.h"

namespace motori {

// QPointer turns null when the grid is destroyed, which then counts as zero columns.
int FonteStampaElenco::NumeroColonne() const { return griglia_ ? griglia_->ColumnsCount() : 0; }
QString FonteStampaElenco::Titolo(int col) const { return griglia_->Columns(col).Caption(); }
int FonteStampaElenco::Larghezza(int col) const { return griglia_->Columns(col).Width(); }
int FonteStampaElenco::Allineamento(int col) const { return griglia_->Columns(col).Alignment(); }
bool FonteStampaElenco::Visibile(int col) const { return griglia_->Columns(col).Visible(); }
long FonteStampaElenco::NumeroRighe() const { return righe_ ? righe_->RecordCount() : 0; }

QString FonteStampaElenco::Testo(long riga, int col) const
{
    const forms::ColonnaGriglia& c = griglia_->Columns(col);
    // Case is ignored and the first matching header wins; -1, no such field, prints an empty cell.
    const int campo = [&] {
        for (int i = 0; i < righe_->columnCount(); ++i)
            if (righe_->headerData(i, Qt::Horizontal).toString().compare(c.DataField(), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }();
    if (campo < 0)
        return {};
    const QVariant v = righe_->data(righe_->index(int(riga), campo), Qt::EditRole);
    if (!v.isValid() || v.isNull())
        return {};
    // The format is applied to the edit-role value, not to display text.
    if (!c.NumberFormat().isEmpty())
        return vb::Format(vb::Variant::fromQVariant(v), c.NumberFormat());
    return righe_->data(righe_->index(int(riga), campo), Qt::DisplayRole).toString();
}

} // namespace motori
