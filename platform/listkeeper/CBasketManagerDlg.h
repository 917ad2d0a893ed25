#pragma once

#include "platform/listkeeper/BasketData.h"
#include "platform/listkeeper/CBasketCodeTable.h"
#include <QDialog>
#include <QPointer>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The basket-manager window: the stored baskets on the left, the items of the chosen one on
// the right with an editor row below them. Edits stay in the window until "保存" writes them
// all at once. One window at a time, not modal.
class CBasketManagerDlg : public QDialog
{
    Q_OBJECT

public:
    // Opens the window, or brings the open one to the front.
    static CBasketManagerDlg* ShowManager();
    // The open window, or null.
    static CBasketManagerDlg* OpenManager();

    ~CBasketManagerDlg() override;

    bool IsModified() const { return m_modified; }
    // Writes every basket; false (with the reason in the status line) when a basket name is
    // empty or used twice or the file cannot be written.
    bool SaveBaskets();
    // A basket just kept for this run shows at once, in place of one of its name kept before;
    // the user's unsaved edits stay as they are.
    void ShowKeptBasket(const Basket& basket);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit CBasketManagerDlg(QWidget* parent = nullptr);

    void BuildLayout();
    void LoadCodeTable();
    void FillBasketTable();
    void FillItemTable();
    void ShowBasket(int index);
    Basket* CurrentBasket();
    void SetModified();
    void ShowStatus(const QString& text, bool error);

    void OnNewBasket();
    void OnDeleteBasket();
    void OnBasketNameEdited(const QString& text);
    void OnOwnDirectionsToggled(bool checked);
    void OnItemRowChanged();
    void OnAddItem();
    void OnModifyItem();
    void OnDeleteItem();
    // The item the editor row describes, checked against the code table; false with a message.
    bool ItemFromEditor(BasketItem& item);

    static QPointer<CBasketManagerDlg> s_open;

    std::vector<Basket> m_baskets;      // the window's working copy
    int m_current = -1;                 // index into m_baskets
    bool m_modified = false;
    bool m_filling = false;             // tables are being refilled: no reaction to their signals
    CBasketCodeTable m_codes;

    QTableWidget* m_basketTable = nullptr;
    QTableWidget* m_itemTable = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QCheckBox* m_ownDirections = nullptr;
    QLineEdit* m_codeEdit = nullptr;
    QLineEdit* m_quantityEdit = nullptr;
    QComboBox* m_directionBox = nullptr;
    QPushButton* m_deleteBasketButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_modifyButton = nullptr;
    QPushButton* m_deleteItemButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_codeTableState = nullptr;
    QLabel* m_itemSummary = nullptr;
};
