#pragma once

#include <QWidget>

class QLabel;

namespace comb {

// The account bar above the query area; for now it shows the current position id ("-" for
// none).
class TZWnd_BasketInfo : public QWidget
{
public:
    explicit TZWnd_BasketInfo(QWidget* parent = nullptr);
    void setPositionText(const QString& positionId);   // empty shows "-"
    QString positionText() const;

private:
    QLabel* m_position;
};

} // namespace comb
