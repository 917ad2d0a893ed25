/*
 * Refills a combo box from a list and renews its popup view.
 */
#include "fundbasket/common/formparts.h"

#include <QComboBox>
#include <QListView>

void fillNameBox(QComboBox* box, const QStringList& names)
{
    box->clear();
    box->addItems(names);
    box->setMaxVisibleItems(names.size());
    box->setView(new QListView(box));
}
