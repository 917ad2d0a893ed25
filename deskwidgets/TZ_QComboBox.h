#pragma once

#include <QComboBox>

// A combo box that also signals a left-button press, before its list opens, so that the
// owner can refill the list first.
class TZ_QComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TZ_QComboBox(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
