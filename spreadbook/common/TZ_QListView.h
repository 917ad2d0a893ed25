#pragma once

#include "deskwidgets/record/TcTableModel.h"

namespace comb {

// The record table model of the combination tables (and of the ETF module's position tabs):
// a table kind selects how a few columns, found by their header title, turn into text; one
// colour rule serves every kind.
class TZ_QListView : public TcTableModel
{
    Q_OBJECT
public:
    enum Kind {
        KindPosition = 10001,
        KindBasketItem = 10002,
        KindComponent = 10003,
        KindCancellable = 10004,
        KindFill = 10005,
        KindOrder = 10006,
        KindHolding = 10007,
        KindLog = 10008,
    };

    explicit TZ_QListView(QObject* parent = nullptr);

    // Set once, right after the model is attached to its view.
    void setTableKind(int kind);
    int tableKind() const { return m_tableKind; }

    QVariant getTcModelDisplayData(const QModelIndex& index) const override;
    QVariant getTcModelColorData(const QModelIndex& index) const override;

private:
    QString columnTitle(int column) const;
    QVariant kindText(const QString& title, const QModelIndex& index) const;
    double priceChange(int row) const;

    int m_tableKind = 0;
};

} // namespace comb
