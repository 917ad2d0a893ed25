#pragma once

#include <QComboBox>
#include <QStringList>

class ComboView;

// An editable combo box whose rows each carry a remove button (the remembered accounts).
// A removal takes the row out and emits itemRemoved with the row's key text.
class RemovableComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit RemovableComboBox(QWidget* parent = nullptr);

    // One row per position, showing displays[i] and keyed by keys[i]; nothing when the
    // lists are empty or differ in length. The combo is cleared first.
    void SetItems(const QStringList& keys, const QStringList& displays);
    // The button style of the rows' remove buttons.
    void SetRemoveButtonStyle(const QString& styleSheet);

    ComboView* listView() const { return m_view; }
    // The key text of the row at index, empty when there is none.
    QString keyAt(int index) const;

signals:
    void itemRemoved(QString text);
    void buttonClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void removeItem(const QString& key);

    ComboView* m_view;
    QString m_buttonStyle;
};
