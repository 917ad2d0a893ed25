#pragma once

#include <QLabel>

// A label of the order panel that reports every mouse press, shown with the pointing hand.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
