#pragma once

#include "deskwidgets/record/TcTableModel.h"
#include <QJsonValue>
#include <QPair>
#include <QSet>
#include <QVector>

// The record model of the module's query views. Its view kind lets the log view (5000) and
// the pre-placed orders view (1001) show their time columns as date and time; every other
// kind shows the inherited texts.
class TZ_QListView : public TcTableModel
{
    Q_OBJECT

public:
    static constexpr int KIND_LOG = 5000;
    static constexpr int KIND_FILLS = 5001;
    static constexpr int KIND_ORDERS = 5002;
    static constexpr int KIND_HOLDINGS = 5003;
    static constexpr int KIND_STATISTICS = 5024;
    static constexpr int KIND_PREPLACED = 1001;

    explicit TZ_QListView(QObject* parent = nullptr);

    void setViewKind(int kind);
    int viewKind() const { return m_viewKind; }
    // Check marks follow a record through a refresh by these byte ranges (offset, size) of
    // the record together, instead of by the compare column's text.
    void setCheckKeyFields(const QVector<QPair<int, int>>& fields) { m_checkKeyFields = fields; }

    void saveCheckState() override;
    void restoreCheckState() override;

    // The column order of the table that shows the model (its parent view), under "order"
    // of the layout file: the logical column at each position.
    QJsonValue saveConfig() override;
    void loadConfig(const QJsonValue& config) override;

    QVariant getTcModelDisplayData(const QModelIndex& index) const override;
    QVariant getTcModelColorData(const QModelIndex& index) const override;

private:
    // The int of the row's record at offset; false when the record is shorter.
    bool recordInt(int row, int offset, int& value) const;

    // The key of the record of a row from the check key fields; empty outside the table.
    QByteArray checkKey(int row) const;

    int m_viewKind = 0;
    QVector<QPair<int, int>> m_checkKeyFields;
    QSet<QByteArray> m_savedCheckKeys;
};
