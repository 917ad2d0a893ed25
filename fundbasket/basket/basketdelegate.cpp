#include "fundbasket/basket/basketdelegate.h"

#include "fundbasket/basket/basketmodel.h"
#include "viewkit/table/BaseTableProxy.h"
#include "viewkit/table/CellPainting.h"

BasketDelegate::BasketDelegate(QObject* parent)
    : BaseTableDelegate(parent)
{
}

BasketDelegate::~BasketDelegate() = default;

void BasketDelegate::setBasketModel(BasketModel* basketModel)
{
    model = basketModel;
}

void BasketDelegate::setBasketProxy(BaseTableProxy* basketProxy)
{
    proxy = basketProxy;
}

void BasketDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    if (!index.isValid() || !model || !proxy)
        return;
    QStyleOptionViewItem cell(option);
    const QModelIndex source = index.model() == proxy ? proxy->mapToSource(index) : index;
    const BasketListInfo* info = source.model() == model ? model->rowRecord(source.row()) : nullptr;
    const int column = source.column();
    if (info && column >= 0 && column < model->columnCount() - 1) {
        const QVariant font = index.data(Qt::FontRole);
        if (font.isValid()) {
            cell.font = qvariant_cast<QFont>(font).resolve(cell.font);
            cell.fontMetrics = QFontMetrics(cell.font);
        }
        cell.features |= QStyleOptionViewItem::HasDisplay;
        cell.palette.setColor(QPalette::All, QPalette::Text, model->getTextColor());
        cell.displayAlignment = model->columnAlignment(column);
        if (column == BasketModel::UntradeColumn) {
            cell.features |= QStyleOptionViewItem::HasCheckIndicator;
            cell.checkState = model->getRowCheck(source.row()) ? Qt::Checked : Qt::Unchecked;
        } else if (column == BasketModel::OrderColumn) {
            cell.text = QString::number(index.row() + 1);   // the place in the shown order
        } else {
            cell.text = model->cellText(*info, column);
            cell.palette.setColor(QPalette::All, QPalette::Text, model->cellColor(*info, column));
        }
    }
    cell.state &= ~QStyle::State_HasFocus;
    CellPainting::keepTextColourWhenSelected(cell);
    CellPainting::draw(painter, cell);
}
