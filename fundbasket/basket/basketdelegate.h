#pragma once

#include "viewkit/table/BaseTableDelegate.h"

class BaseTableProxy;
class BasketModel;

// Paints each basket cell straight from the row record (text and colour), not through the
// model's display role; a coloured value keeps its colour in the selected row.
class BasketDelegate : public BaseTableDelegate
{
    Q_OBJECT

public:
    explicit BasketDelegate(QObject* parent = nullptr);
    ~BasketDelegate() override;

    // Neither is owned; painting needs both.
    void setBasketModel(BasketModel* basketModel);
    void setBasketProxy(BaseTableProxy* basketProxy);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    BasketModel* model = nullptr;
    BaseTableProxy* proxy = nullptr;
};
