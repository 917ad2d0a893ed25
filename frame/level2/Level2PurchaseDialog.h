#pragma once

#include <QDialog>

// Where a user without the Level2 entitlement learns how to get it.
class Level2PurchaseDialog : public QDialog
{
    Q_OBJECT

public:
    explicit Level2PurchaseDialog(QWidget* parent = nullptr);
};
