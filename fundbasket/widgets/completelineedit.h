#pragma once

#include <QLineEdit>
#include <QStringList>

class QListView;
class QStringListModel;

// A code box that offers, while the user types, the entries ("code  name") that begin with
// the typed text in a list below it; a single match is taken at once, and the box keeps the
// first six characters of the entry taken.
class CompleteLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CompleteLineEdit(QWidget* parent = nullptr);

    // Takes effect at the next edit.
    void setWordList(const QStringList& words);
    QListView* popup() const;

public slots:
    void setCompleter(const QString& text);
    void completeText(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyCompletion(const QString& entry);
    void moveCurrentRow(int step);

    QStringList m_words;
    QListView* m_popup;
    QStringListModel* m_popupModel;
    bool m_completing = true;   // false while setCompleter runs
};
