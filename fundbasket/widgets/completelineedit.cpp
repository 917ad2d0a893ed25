/*
 * Offers the words that start with the typed text in a list below the edit. Each user edit filters
 * m_words into the popup's model; a click, Enter on a current row or a sole match then puts the
 * entry's code into the edit. While the list shows, keyPressEvent keeps the steering keys from
 * QLineEdit.
 */
#include "fundbasket/widgets/completelineedit.h"

#include <QKeyEvent>
#include <QListView>
#include <QStringListModel>

namespace {
constexpr int codeLength = 6;
} // namespace

CompleteLineEdit::CompleteLineEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_popup(new QListView(this))
    , m_popupModel(new QStringListModel(this))
{
    // a frameless window of its own, so that the list may reach below the panel
    m_popup->setWindowFlags(Qt::ToolTip);
    m_popup->setModel(m_popupModel);
    m_popup->hide();
    connect(this, &QLineEdit::textEdited, this, &CompleteLineEdit::setCompleter);
    connect(m_popup, &QAbstractItemView::clicked, this, &CompleteLineEdit::completeText);
}

void CompleteLineEdit::setWordList(const QStringList& words)
{
    // Compares the shared data, not the contents: an equal list built separately is still stored.
    if (words.isSharedWith(m_words))
        return;
    m_words = words;
}

QListView* CompleteLineEdit::popup() const
{
    return m_popup;
}

void CompleteLineEdit::setCompleter(const QString& text)
{
    // True means idle here. The flag blocks re-entry while a filter runs, so each exit below must
    // set it back.
    if (!m_completing)
        return;
    m_completing = false;
    if (text.isEmpty()) {
        m_popup->hide();
        m_completing = true;
        return;
    }
    QStringList matches;
    for (const QString& word : qAsConst(m_words))
        if (word.startsWith(text, Qt::CaseSensitive))
            matches.append(word);
    m_popupModel->setStringList(matches);
    if (matches.isEmpty()) {
        m_popup->hide();
    } else {
        if (m_popup->isHidden()) {
            m_popup->setFixedWidth(width());
            // The popup is a top-level window and needs global coordinates. Place and width are
            // set only on opening.
            m_popup->move(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)));
            m_popup->show();
        }
        if (matches.size() == 1)
            applyCompletion(matches.first());
    }
    m_completing = true;
}

void CompleteLineEdit::completeText(const QModelIndex& index)
{
    applyCompletion(index.data(Qt::DisplayRole).toString());
}

// Keeps the first six characters: "600000 ABC" gives "600000", and "15990 ABC" gives "15990" after
// trimming.
void CompleteLineEdit::applyCompletion(const QString& entry)
{
    // not a user edit: the list is not filtered again
    setText(entry.left(codeLength).trimmed());
    m_popup->hide();
}

void CompleteLineEdit::moveCurrentRow(int step)
{
    const int count = m_popupModel->rowCount();
    if (count == 0)
        return;
    const QModelIndex current = m_popup->currentIndex();
    // Without a current row, down starts at the first and up at the last. Adding count avoids a
    // negative remainder: with 3 rows, up from row 0 gives (0 - 1 + 3) % 3 = 2.
    int row;
    if (!current.isValid())
        row = step > 0 ? 0 : count - 1;
    else
        row = (current.row() + step + count) % count;
    m_popup->setCurrentIndex(m_popupModel->index(row));
}

void CompleteLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_popup->isHidden()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        m_popup->hide();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // With no current row, Enter is still consumed and the list stays open.
        const QModelIndex current = m_popup->currentIndex();
        if (current.isValid() && current.row() < m_popupModel->rowCount())
            applyCompletion(current.data(Qt::DisplayRole).toString());
        break;
    }
    case Qt::Key_Up:
        moveCurrentRow(-1);
        break;
    case Qt::Key_Down:
        moveCurrentRow(1);
        break;
    default:
        QLineEdit::keyPressEvent(event);
        return;
    }
    // the keys that steer the list are not the edit's while it shows
    event->accept();
}

void CompleteLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
}
