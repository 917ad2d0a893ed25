#pragma once

#include "fundbasket/common/etfrecords.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>

// The ETFs of one exchange at a time for the ETF picker: group 0 shows the Shenzhen list,
// group 1 the Shanghai list; each row reads "code  name".
class EtfComboModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Group { ShenzhenGroup = 0, ShanghaiGroup = 1 };

    explicit EtfComboModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The row of the ETF whose code begins with the six characters of text, in the Shenzhen
    // list first, then in the Shanghai list; the model switches to the list it was found in.
    // -1 when text is not six characters or no ETF matches.
    int findCode(const QString& text);
    // The row's whole 24-byte code field (NUL padding included); empty outside the list.
    QByteArray codeAt(int row) const;
    int group() const;
    // Another group resets the model to the other list.
    void setGroup(int group);

public slots:
    // Lists of the same sizes only refresh the rows (the current row survives); others reset.
    void setEtfList(const QList<ETFMonitor>& shenzhenList, const QList<ETFMonitor>& shanghaiList);

signals:
    void currentGroupChanged();

private:
    const QList<ETFMonitor>& currentList() const;
    static int findIn(const QList<ETFMonitor>& list, const QByteArray& prefix);

    int m_group = ShenzhenGroup;
    QList<ETFMonitor> m_shenzhenList;
    QList<ETFMonitor> m_shanghaiList;
};
