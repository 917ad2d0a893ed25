#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

// The widget of one row of the remembered-account list: a remove button at the right end.
// The row's text is the list item's own.
class ComboItem : public QWidget
{
    Q_OBJECT

public:
    explicit ComboItem(const QString& key, QWidget* parent = nullptr);

    QString key() const { return m_key; }
    QPushButton* removeButton() const { return m_button; }

signals:
    void itemClicked(QString text);

private:
    QString m_key;
    QPushButton* m_button;
};
