#pragma once

#include <QListWidget>

// The popup list of the remembered-account combo: each row spans the whole width, less the
// vertical scroll bar while it shows, so that the remove buttons line up at the right edge.
class ComboView : public QListWidget
{
    Q_OBJECT

public:
    explicit ComboView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
};
