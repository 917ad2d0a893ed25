#pragma once

#include <QListView>

class EtfComboModel;

// The ETF list behind the picker, never shown: its current row is the picker's current ETF.
class EtfComboView : public QListView
{
    Q_OBJECT

public:
    explicit EtfComboView(QWidget* parent = nullptr);

    EtfComboModel* comboModel() const;
    // -1 without a current row.
    int currentRow() const;
    // Nothing for a negative row, the current row or a row beyond the list.
    void setCurrentRow(int row);
    // Makes the ETF of a six-digit code current (switching the exchange when needed); the row,
    // or -1 when no ETF has that code.
    int select(const QString& text);
    // The current row's "code  name"; without a current row the first ETF becomes current.
    QString currentText();
    // One row further down or up and its text; at the end of the list the current text.
    QString nextText();
    QString previousText();

signals:
    void modelReseted();
    void currentRowChanged(int row);

private:
    QString textOf(int row) const;

    EtfComboModel* m_model;
};
