/*
 * Shows a list widget as the combo's popup, each item carrying a row widget with a key and a
 * remove button. Combo and list share one model, so adding or taking a list item changes the
 * combo's entries too. A row's click signal leads to removeItem, which finds the row by key.
 */
#include "signon/RemovableComboBox.h"

#include "signon/ComboItem.h"
#include "signon/ComboView.h"
#include <QPushButton>

RemovableComboBox::RemovableComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_view(new ComboView(this))
{
    // The model must be set before the view: setView hands the combo's model to the view, and a
    // QListWidget works only with its own.
    setModel(m_view->model());
    setView(m_view);
    setEditable(true);
}

void RemovableComboBox::SetItems(const QStringList& keys, const QStringList& displays)
{
    clear();
    if (keys.isEmpty() || displays.isEmpty() || keys.size() != displays.size())
        return;
    for (int i = 0; i < keys.size(); ++i) {
        auto* item = new QListWidgetItem(displays[i], m_view);
        auto* row = new ComboItem(keys[i]);
        if (!m_buttonStyle.isEmpty())
            row->removeButton()->setStyleSheet(m_buttonStyle);
        m_view->setItemWidget(item, row);
        connect(row, &ComboItem::itemClicked, this, &RemovableComboBox::removeItem);
    }
}

void RemovableComboBox::SetRemoveButtonStyle(const QString& styleSheet)
{
    m_buttonStyle = styleSheet;
    for (int i = 0; i < m_view->count(); ++i)
        if (auto* row = qobject_cast<ComboItem*>(m_view->itemWidget(m_view->item(i))))
            row->removeButton()->setStyleSheet(styleSheet);
}

QString RemovableComboBox::keyAt(int index) const
{
    if (index < 0 || index >= m_view->count())
        return QString();
    const auto* row = qobject_cast<ComboItem*>(m_view->itemWidget(m_view->item(index)));
    return row ? row->key() : QString();
}

void RemovableComboBox::mousePressEvent(QMouseEvent* event)
{
    QComboBox::mousePressEvent(event);
}

void RemovableComboBox::removeItem(const QString& key)
{
    hidePopup();
    for (int i = 0; i < m_view->count(); ++i) {
        auto* row = qobject_cast<ComboItem*>(m_view->itemWidget(m_view->item(i)));
        if (!row || row->key() != key)
            continue;
        // the row's own button is running this: the view deletes its widget later
        m_view->removeItemWidget(m_view->item(i));
        // takeItem gives up ownership, hence the delete. The signal follows it, so slots already
        // see the shortened list.
        delete m_view->takeItem(i);
        emit itemRemoved(key);
        // Stops at the first match; a second row with the same key stays.
        return;
    }
}
