/*
 * Runs the single modeless window in which the user edits baskets and their items. The constructor
 * takes a copy of the keeper's baskets, and every edit handler changes that copy, marks it
 * modified and refills the tables from it, so the widgets only mirror the data. Nothing reaches
 * the keeper until SaveBaskets has checked the names and handed over the whole list. m_current is
 * the index of the shown basket, or -1 for none, and must be set before the tables are filled.
 * m_filling silences the selection and checkbox signals while code, not the user, changes the
 * widgets.
 */
#include "platform/listkeeper/CBasketManagerDlg.h"

#include "include/MarketTypes.h"
#include "platform/listkeeper/BasketRecords.h"
#include "platform/listkeeper/CBasketKeeper.h"
#include "platform/win32/CodePage.h"
#include <QDir>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

// The one open window, not owned here. A QPointer turns null by itself when the dialog is
// destroyed, which is what lets ShowManager test it after the window has deleted itself.
QPointer<CBasketManagerDlg> CBasketManagerDlg::s_open;

namespace {

// Measured on the GBK form of the name, not on its QString length; SaveBaskets enforces it, so it
// also covers names that never passed through the name field.
constexpr int MAX_NAME_BYTES = 63;
// The limit holds for one basket and is tested only when an item is added by hand: at 1999 items
// one more is taken, at 2000 it is refused.
constexpr int MAX_ITEMS = 2000;

// The # selectors match object names set in BuildLayout, so renaming a widget there silently drops
// its style. The error selectors read the dynamic property that ShowStatus sets. The text is read
// as Latin-1, so keep it to ASCII.
const char* const managerStyleSheet = R"(
CBasketManagerDlg { background-color: rgb(240,240,240); }
QGroupBox { border: 1px solid rgb(190,190,190); margin-top: 10px; background-color: rgb(248,248,248); }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: rgb(20,68,106); font-weight: bold; }
QTableWidget { outline: 0; background-color: white; alternate-background-color: rgb(244,247,251); border: 1px solid rgb(200,200,200);
               gridline-color: rgb(225,225,225); selection-background-color: rgb(204,228,247); selection-color: black; }
QTableWidget::item:selected { background-color: rgb(204,228,247); color: black; }
QTableWidget::item:focus { border: none; }
QHeaderView::section { background-color: rgb(232,236,241); border: none; border-right: 1px solid rgb(210,210,210);
                       border-bottom: 1px solid rgb(200,200,200); padding: 3px 6px; color: rgb(60,60,60); }
QLineEdit { border: 1px solid rgb(180,180,180); background-color: white; min-height: 22px; padding: 0 4px; }
QLineEdit:focus { border: 1px solid rgb(0,120,215); }
QLineEdit:disabled { background-color: rgb(235,235,235); color: rgb(150,150,150); }
QComboBox { min-height: 22px; }
QPushButton { border: 1px solid rgb(170,170,170); background-color: rgb(250,250,250); min-width: 64px; min-height: 24px; padding: 0 8px; }
QPushButton:hover { background-color: rgb(229,241,251); border-color: rgb(0,120,215); }
QPushButton:pressed { background-color: rgb(204,228,247); }
QPushButton:disabled { color: rgb(160,160,160); border-color: rgb(210,210,210); }
QPushButton#btnSave { background-color: rgb(20,68,106); color: white; border-color: rgb(20,68,106); font-weight: bold; }
QPushButton#btnSave:hover { background-color: rgb(30,90,140); }
QLabel#labelStatus[error="true"] { color: rgb(200,30,30); }
QLabel#labelStatus[error="false"] { color: rgb(30,110,50); }
QLabel#labelCodeTable, QLabel#labelItemSummary { color: rgb(110,110,110); }
)";

// Text for the market column. The four futures markets share one label and so do the two option
// markets, so the label can't be turned back into a market; comparisons must use the number.
QString marketText(std::int32_t market)
{
    switch (market) {
    case TZ_MARKET_SZ: return QStringLiteral("深圳");
    case TZ_MARKET_SH: return QStringLiteral("上海");
    case TZ_MARKET_HK: return QStringLiteral("香港");
    case TZ_MARKET_CFFEX:
    case TZ_MARKET_SHFE:
    case TZ_MARKET_CZCE:
    case TZ_MARKET_DCE: return QStringLiteral("期货");
    case TZ_MARKET_SH_OPTION:
    case TZ_MARKET_SZ_OPTION: return QStringLiteral("期权");
    default: return QStringLiteral("未知");
    }
}

// Text for an item's own direction. A value outside the three constants is shown with its number,
// for example 无效(7), rather than being passed off as one of them.
QString directionText(std::int32_t direction)
{
    switch (direction) {
    case BASKET_DIRECTION_BUY: return QStringLiteral("买入");
    case BASKET_DIRECTION_SELL: return QStringLiteral("卖出");
    case BASKET_DIRECTION_NONE: return QStringLiteral("未指定");
    default: return QStringLiteral("无效(%1)").arg(direction);
    }
}

// Makes a read-only table cell: the flags leave out ItemIsEditable. The caller gives the item to
// setItem, after which the table owns it and deletes it when the cell is replaced or its row
// removed.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(int(alignment));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Makes an empty table that selects one whole row at a time, which lets the handlers treat the
// current row as the chosen basket or item. It has no parent yet; the layout it is put in gives it
// one.
QTableWidget* makeTable(const QStringList& headers, const char* objectName)
{
    auto* table = new QTableWidget(0, headers.size());
    table->setObjectName(QLatin1String(objectName));
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(24);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->setShowGrid(true);
    return table;
}

QPushButton* makeButton(const QString& text, const char* objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(objectName));
    // Push buttons in a QDialog are auto-default, so Enter in a line edit would also click one of
    // them. Here Enter must do no more than the returnPressed connections ask for.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Shows the window, building it on the first call or after the last one was destroyed. An open
// window is only brought to the front, so unsaved edits in it survive a second call.
CBasketManagerDlg* CBasketManagerDlg::ShowManager()
{
    if (!s_open) {
        s_open = new CBasketManagerDlg();
        // Closing destroys the dialog and its edited copy; the next window starts again from what
        // the keeper holds.
        s_open->setAttribute(Qt::WA_DeleteOnClose);
    }
    s_open->show();
    s_open->raise();
    s_open->activateWindow();
    return s_open;
}

// Returns the open window, or null when there is none; unlike ShowManager it never creates one.
CBasketManagerDlg* CBasketManagerDlg::OpenManager()
{
    return s_open;
}

// The order matters: the widgets must exist before anything is filled, and the baskets must be
// copied before the tables read them. An empty list is shown as index -1, which disables the
// editor.
CBasketManagerDlg::CBasketManagerDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CBasketManagerDlg"));
    setWindowTitle(QStringLiteral("篮子管理"));
    setWindowModality(Qt::NonModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setStyleSheet(QLatin1String(managerStyleSheet));
    BuildLayout();
    m_baskets = CBasketKeeper::Instance().Baskets();
    LoadCodeTable();
    FillBasketTable();
    ShowBasket(m_baskets.empty() ? -1 : 0);
    // The user must learn that the baskets shown are the defaults and not those of the file. The
    // wording depends on whether a copy of the broken file exists, an empty path meaning there is
    // none.
    if (CBasketKeeper::Instance().FileBroken()) {
        const QString copy = CBasketKeeper::Instance().BrokenFileCopy();
        ShowStatus(copy.isEmpty() ? QStringLiteral("篮子文件已损坏，现显示默认篮子；原文件无法另存，在另存之前不会保存")
                                  : QStringLiteral("篮子文件已损坏，现显示默认篮子；原文件已另存为%1")
                                        .arg(QDir::toNativeSeparators(copy)),
                   true);
    }
}

CBasketManagerDlg::~CBasketManagerDlg() = default;

// Creates the widgets and layouts, then connects the signals. The connections come last because
// they use member widgets created above them.
void CBasketManagerDlg::BuildLayout()
{
    resize(900, 560);

    auto* basketBox = new QGroupBox(QStringLiteral("篮子列表"));
    m_basketTable = makeTable({QStringLiteral("篮子名称"), QStringLiteral("成分数"), QStringLiteral("委托方向")},
                              "tableBaskets");
    m_basketTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_basketTable->setColumnWidth(1, 56);
    m_basketTable->setColumnWidth(2, 72);
    auto* newButton = makeButton(QStringLiteral("新建篮子"), "btnNewBasket");
    m_deleteBasketButton = makeButton(QStringLiteral("删除篮子"), "btnDeleteBasket");
    auto* basketButtons = new QHBoxLayout;
    basketButtons->addWidget(newButton);
    basketButtons->addWidget(m_deleteBasketButton);
    basketButtons->addStretch();
    auto* basketLayout = new QVBoxLayout(basketBox);
    basketLayout->setContentsMargins(8, 14, 8, 8);
    basketLayout->addWidget(m_basketTable);
    basketLayout->addLayout(basketButtons);
    basketBox->setFixedWidth(300);

    auto* itemBox = new QGroupBox(QStringLiteral("篮子成分"));
    m_nameEdit = new QLineEdit;
    m_nameEdit->setObjectName(QStringLiteral("editBasketName"));
    // GBK takes at most two bytes for a character, so 31 characters come to 62 bytes at most,
    // within MAX_NAME_BYTES.
    m_nameEdit->setMaxLength(31);
    m_ownDirections = new QCheckBox(QStringLiteral("篮子自设委托方向"));
    m_ownDirections->setObjectName(QStringLiteral("checkOwnDirections"));
    m_ownDirections->setToolTip(QStringLiteral("勾选后按每只成分股设定的方向委托；不勾选时由交易窗口选择买入或卖出"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("篮子名称：")));
    nameRow->addWidget(m_nameEdit, 1);
    nameRow->addSpacing(16);
    nameRow->addWidget(m_ownDirections);

    m_itemTable = makeTable({QStringLiteral("序号"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
                             QStringLiteral("市场"), QStringLiteral("每份数量"), QStringLiteral("委托方向")},
                            "tableItems");
    m_itemTable->setColumnWidth(0, 44);
    m_itemTable->setColumnWidth(1, 84);
    m_itemTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_itemTable->setColumnWidth(3, 56);
    m_itemTable->setColumnWidth(4, 100);
    m_itemTable->setColumnWidth(5, 110);

    m_codeEdit = new QLineEdit;
    m_codeEdit->setObjectName(QStringLiteral("editCode"));
    m_codeEdit->setPlaceholderText(QStringLiteral("如 600000"));
    // Accepts 1 to 12 letters or digits and an optional market suffix in all upper or all lower
    // case: 600000 and 600000.sh pass, 600000.Sh does not. Whether the code exists is checked
    // later, in ItemFromEditor.
    m_codeEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Za-z]{1,12}(\\.(SH|SZ|HK|sh|sz|hk))?")), m_codeEdit));
    m_codeEdit->setFixedWidth(110);
    m_quantityEdit = new QLineEdit;
    m_quantityEdit->setObjectName(QStringLiteral("editQuantity"));
    // Digits only, so no sign and no thousands separators. Twelve digits, at most 999999999999,
    // fit easily in the 64-bit number ItemFromEditor converts to.
    m_quantityEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,12}")),
                                                                 m_quantityEdit));
    m_quantityEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_quantityEdit->setFixedWidth(100);
    m_directionBox = new QComboBox;
    m_directionBox->setObjectName(QStringLiteral("cmbDirection"));
    // The direction constant travels as item data. OnItemRowChanged finds the entry by it and
    // ItemFromEditor reads it back, so the order and the texts of the entries can change freely.
    m_directionBox->addItem(QStringLiteral("买入"), BASKET_DIRECTION_BUY);
    m_directionBox->addItem(QStringLiteral("卖出"), BASKET_DIRECTION_SELL);
    m_directionBox->setFixedWidth(72);
    m_addButton = makeButton(QStringLiteral("添加"), "btnAddItem");
    m_modifyButton = makeButton(QStringLiteral("修改"), "btnModifyItem");
    m_deleteItemButton = makeButton(QStringLiteral("删除"), "btnDeleteItem");
    auto* editorRow = new QHBoxLayout;
    editorRow->addWidget(new QLabel(QStringLiteral("证券代码：")));
    editorRow->addWidget(m_codeEdit);
    editorRow->addSpacing(8);
    editorRow->addWidget(new QLabel(QStringLiteral("每份数量：")));
    editorRow->addWidget(m_quantityEdit);
    editorRow->addSpacing(8);
    editorRow->addWidget(new QLabel(QStringLiteral("方向：")));
    editorRow->addWidget(m_directionBox);
    editorRow->addStretch();
    editorRow->addWidget(m_addButton);
    editorRow->addWidget(m_modifyButton);
    editorRow->addWidget(m_deleteItemButton);

    m_itemSummary = new QLabel;
    m_itemSummary->setObjectName(QStringLiteral("labelItemSummary"));
    auto* itemLayout = new QVBoxLayout(itemBox);
    itemLayout->setContentsMargins(8, 14, 8, 8);
    itemLayout->addLayout(nameRow);
    itemLayout->addWidget(m_itemTable, 1);
    itemLayout->addWidget(m_itemSummary);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgb(210,210,210);"));
    itemLayout->addWidget(line);
    itemLayout->addLayout(editorRow);

    auto* panes = new QHBoxLayout;
    panes->setSpacing(8);
    panes->addWidget(basketBox);
    panes->addWidget(itemBox, 1);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("labelStatus"));
    m_codeTableState = new QLabel;
    m_codeTableState->setObjectName(QStringLiteral("labelCodeTable"));
    m_saveButton = makeButton(QStringLiteral("保存"), "btnSave");
    auto* closeButton = makeButton(QStringLiteral("关闭"), "btnClose");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_codeTableState);
    bottom->addSpacing(12);
    bottom->addWidget(m_saveButton);
    bottom->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 10);
    layout->setSpacing(8);
    layout->addLayout(panes, 1);
    layout->addLayout(bottom);

    connect(newButton, &QPushButton::clicked, this, [this] { OnNewBasket(); });
    connect(m_deleteBasketButton, &QPushButton::clicked, this, [this] { OnDeleteBasket(); });
    // Selecting a row shows that basket. While m_filling is set the signal comes from a refill,
    // and reacting to it would move m_current to whatever row the table passes through.
    connect(m_basketTable, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!m_filling)
            ShowBasket(row);
    });
    // textEdited fires only for typing by the user, not for setText, so this connection needs no
    // m_filling test.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString& text) { OnBasketNameEdited(text); });
    // toggled also fires when ShowBasket calls setChecked. Without the test, merely looking at
    // another basket would mark the list as modified.
    connect(m_ownDirections, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_filling)
            OnOwnDirectionsToggled(checked);
    });
    connect(m_itemTable, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_filling)
            OnItemRowChanged();
    });
    connect(m_addButton, &QPushButton::clicked, this, [this] { OnAddItem(); });
    // A line edit with a validator emits returnPressed only for acceptable text, so Enter does
    // nothing in an empty field. The add button has no such filter, which is why ItemFromEditor
    // tests for empty input itself.
    connect(m_codeEdit, &QLineEdit::returnPressed, this, [this] { OnAddItem(); });
    connect(m_quantityEdit, &QLineEdit::returnPressed, this, [this] { OnAddItem(); });
    connect(m_modifyButton, &QPushButton::clicked, this, [this] { OnModifyItem(); });
    connect(m_deleteItemButton, &QPushButton::clicked, this, [this] { OnDeleteItem(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { SaveBaskets(); });
    // close() goes through closeEvent, so this button also asks about unsaved changes.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

// Loads the securities used to check codes and shows how many there are. An empty table is not an
// error here; ItemFromEditor tries again when a code has to be checked.
void CBasketManagerDlg::LoadCodeTable()
{
    m_codes.Load();
    if (m_codes.IsEmpty())
        m_codeTableState->setText(QStringLiteral("行情代码表未就绪"));
    else
        m_codeTableState->setText(QStringLiteral("代码表：%1 只证券").arg(m_codes.Size()));
}

// Rebuilds the basket list from m_baskets and puts the selection back on m_current, which it never
// changes. Callers that add or remove a basket must therefore set m_current first.
void CBasketManagerDlg::FillBasketTable()
{
    // The flag is set and cleared, not counted: a fill started inside another one would clear it
    // too early, so the filling blocks must not be nested.
    m_filling = true;
    m_basketTable->setRowCount(static_cast<int>(m_baskets.size()));
    for (int row = 0; row < static_cast<int>(m_baskets.size()); ++row) {
        const Basket& basket = m_baskets[static_cast<std::size_t>(row)];
        m_basketTable->setItem(row, 0, cell(basket.name));
        m_basketTable->setItem(row, 1, cell(QString::number(basket.items.size()), Qt::AlignRight | Qt::AlignVCenter));
        m_basketTable->setItem(row, 2, cell(basket.ownDirections ? QStringLiteral("自设") : QStringLiteral("窗口"),
                                            Qt::AlignCenter));
    }
    if (m_current >= 0 && m_current < m_basketTable->rowCount())
        m_basketTable->setCurrentCell(m_current, 0);
    m_filling = false;
}

// Takes a basket kept for this run into an open window. It replaces the shown one with the same id
// that is also marked forThisRun, so another basket that happens to have that id is left alone;
// otherwise it is appended. The list is not marked modified. The current basket stays selected, or
// the first is shown if there was none, and the editor is reloaded in case that very basket was
// replaced.
void CBasketManagerDlg::ShowKeptBasket(const Basket& basket)
{
    auto earlier = std::find_if(m_baskets.begin(), m_baskets.end(),
                                [&](const Basket& shown) { return shown.forThisRun && shown.id == basket.id; });
    if (earlier != m_baskets.end())
        *earlier = basket;
    else
        m_baskets.push_back(basket);
    FillBasketTable();
    ShowBasket(m_current >= 0 ? m_current : 0);
}

// Rebuilds the item table from the current basket and keeps the selected row as near as possible
// to where it was. With no current basket the table and the summary end up empty.
void CBasketManagerDlg::FillItemTable()
{
    m_filling = true;
    // Read before setRowCount, because shrinking the table can move the current row.
    const int previousRow = m_itemTable->currentRow();
    const Basket* basket = CurrentBasket();
    const int rows = basket ? static_cast<int>(basket->items.size()) : 0;
    m_itemTable->setRowCount(rows);
    // Counts the items with quantity 0. They are allowed in a basket, and the summary tells the
    // user how many there are.
    std::int64_t zero = 0;
    for (int row = 0; row < rows; ++row) {
        const BasketItem& item = basket->items[static_cast<std::size_t>(row)];
        m_itemTable->setItem(row, 0, cell(QString::number(row + 1), Qt::AlignCenter));
        m_itemTable->setItem(row, 1, cell(item.code));
        m_itemTable->setItem(row, 2, cell(item.name));
        m_itemTable->setItem(row, 3, cell(marketText(item.market), Qt::AlignCenter));
        m_itemTable->setItem(row, 4, cell(QLocale(QLocale::Chinese).toString(qlonglong(item.quantity)),
                                          Qt::AlignRight | Qt::AlignVCenter));
        // Without own directions the stored direction has no effect, so the cell says that the
        // trading window decides, in grey, whatever the item holds.
        QTableWidgetItem* direction = cell(basket->ownDirections ? directionText(item.direction)
                                                                 : QStringLiteral("由交易窗口决定"),
                                           Qt::AlignCenter);
        if (basket->ownDirections && item.direction == BASKET_DIRECTION_BUY)
            direction->setForeground(QColor(200, 30, 30));
        else if (basket->ownDirections && item.direction == BASKET_DIRECTION_SELL)
            direction->setForeground(QColor(0, 140, 60));
        else
            direction->setForeground(QColor(130, 130, 130));
        m_itemTable->setItem(row, 5, direction);
        if (item.quantity == 0)
            ++zero;
    }
    // The bound keeps the selection valid after a deletion: with row 4 of five items deleted, four
    // rows remain and row 3 is selected. A previous row of -1 becomes 0. With no rows the upper
    // bound would be -1, hence the test.
    if (rows > 0)
        m_itemTable->setCurrentCell(qBound(0, previousRow, rows - 1), 1);
    m_filling = false;
    m_itemSummary->setText(basket ? QStringLiteral("共 %1 只成分股%2").arg(rows).arg(
                                        zero ? QStringLiteral("，其中 %1 只每份数量为 0（交易时跳过）").arg(zero) : QString())
                                  : QString());
    // The selection signal was silenced during the fill, and would not come anyway if the row
    // number stayed the same, so the editor fields and buttons are brought up to date by hand.
    OnItemRowChanged();
}

// Makes a basket the current one and loads the whole right-hand side from it. An index outside the
// list becomes -1, which clears and disables the editor, so callers may pass -1 for an empty list.
void CBasketManagerDlg::ShowBasket(int index)
{
    m_current = (index >= 0 && index < static_cast<int>(m_baskets.size())) ? index : -1;
    const Basket* basket = CurrentBasket();
    m_filling = true;
    m_nameEdit->setText(basket ? basket->name : QString());
    m_ownDirections->setChecked(basket && basket->ownDirections);
    // Keeps the list in step when the call did not come from a click there, for example when
    // SaveBaskets jumps to a basket with a bad name.
    if (m_current >= 0 && m_basketTable->currentRow() != m_current)
        m_basketTable->setCurrentCell(m_current, 0);
    m_filling = false;
    const bool present = basket != nullptr;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_nameEdit, m_ownDirections, m_codeEdit, m_quantityEdit,
                                                           m_addButton, m_deleteBasketButton})
        widget->setEnabled(present);
    // The direction can be chosen only in a basket with its own directions; present is tested
    // first because basket may be null.
    m_directionBox->setEnabled(present && basket->ownDirections);
    // Emptying the table resets its current row to -1, so FillItemTable starts at the first item
    // instead of carrying over the row of the basket shown before.
    m_itemTable->setRowCount(0);
    FillItemTable();
}

// Returns null when no basket is shown. The pointer leads into m_baskets, so adding or erasing a
// basket makes it invalid; fetch it again after such a change.
Basket* CBasketManagerDlg::CurrentBasket()
{
    if (m_current < 0 || m_current >= static_cast<int>(m_baskets.size()))
        return nullptr;
    return &m_baskets[static_cast<std::size_t>(m_current)];
}

void CBasketManagerDlg::SetModified()
{
    m_modified = true;
    setWindowTitle(QStringLiteral("篮子管理 *"));
}

void CBasketManagerDlg::ShowStatus(const QString& text, bool error)
{
    m_status->setText(text);
    m_status->setProperty("error", error);
    // Qt does not apply property selectors again when a dynamic property changes. Unpolishing and
    // polishing makes the style read error anew; without it the text would keep its earlier
    // colour.
    m_status->style()->unpolish(m_status);
    m_status->style()->polish(m_status);
}

// Appends an empty basket with an unused id and name, then selects it with the name ready to be
// typed over.
void CBasketManagerDlg::OnNewBasket()
{
    std::int32_t nextId = 1;
    std::set<QString> names;
    for (const Basket& basket : m_baskets) {
        // One above the highest id in the window, and 1 for an empty list: ids 1, 5 and 3 give 6.
        // Gaps are not filled.
        nextId = std::max(nextId, basket.id + 1);
        names.insert(basket.name);
    }
    Basket basket;
    basket.id = nextId;
    // The empty name forces the first round. If 新建篮子1 is taken the next round tries 新建篮子2, until a
    // free name turns up.
    for (int n = 1; basket.name.isEmpty() || names.count(basket.name); ++n)
        basket.name = QStringLiteral("新建篮子%1").arg(n);
    m_baskets.push_back(basket);
    m_current = static_cast<int>(m_baskets.size()) - 1;
    SetModified();
    FillBasketTable();
    ShowBasket(m_current);
    m_nameEdit->setFocus();
    m_nameEdit->selectAll();
    ShowStatus(QStringLiteral("已新建篮子，请输入名称并添加成分股"), false);
}

// Removes the shown basket from the window's copy without asking; the status text says that it
// takes effect on saving.
void CBasketManagerDlg::OnDeleteBasket()
{
    const Basket* basket = CurrentBasket();
    if (!basket)
        return;
    // A copy, because erasing the basket leaves the pointer invalid and the name is still needed
    // for the status text.
    const QString name = basket->name;
    m_baskets.erase(m_baskets.begin() + m_current);
    SetModified();
    // The basket that moves up into the gap is shown, or the new last one: deleting index 2 of
    // three gives min(2, 1) = 1. Deleting the only basket gives -1, which clears the editor.
    const int next = std::min(m_current, static_cast<int>(m_baskets.size()) - 1);
    m_current = next;
    FillBasketTable();
    ShowBasket(next);
    ShowStatus(QStringLiteral("已删除篮子【%1】，保存后生效").arg(name), false);
}

// Follows each keystroke. The stored name is trimmed while the field keeps what was typed, so a
// name of blanks is stored empty and SaveBaskets refuses it. Only the one list cell is changed,
// leaving the selection alone.
void CBasketManagerDlg::OnBasketNameEdited(const QString& text)
{
    Basket* basket = CurrentBasket();
    if (!basket)
        return;
    basket->name = text.trimmed();
    SetModified();
    if (QTableWidgetItem* item = m_basketTable->item(m_current, 0))
        item->setText(basket->name);
}

// Switches between directions set for each item and one chosen in the trading window. Switching
// off leaves the items' directions as they are, so switching on again brings them back.
void CBasketManagerDlg::OnOwnDirectionsToggled(bool checked)
{
    Basket* basket = CurrentBasket();
    if (!basket)
        return;
    basket->ownDirections = checked;
    int defaulted = 0;
    if (checked) {
        // an own-directions basket must say buy or sell for every item it trades
        for (BasketItem& item : basket->items) {
            if (item.direction == BASKET_DIRECTION_NONE) {
                item.direction = BASKET_DIRECTION_BUY;
                ++defaulted;
            }
        }
    }
    SetModified();
    m_directionBox->setEnabled(checked);
    FillBasketTable();
    FillItemTable();
    // Shown only if some item was changed, so that a buy direction the user never chose does not
    // go unnoticed.
    if (defaulted)
        ShowStatus(QStringLiteral("%1 只未指定方向的成分股已设为买入").arg(defaulted), false);
}

// Copies the selected item into the editor fields, overwriting what was typed there. With no valid
// row the modify and delete buttons are disabled and the fields keep their text.
void CBasketManagerDlg::OnItemRowChanged()
{
    const Basket* basket = CurrentBasket();
    const int row = m_itemTable->currentRow();
    const bool chosen = basket && row >= 0 && row < static_cast<int>(basket->items.size());
    m_modifyButton->setEnabled(chosen);
    m_deleteItemButton->setEnabled(chosen);
    if (!chosen)
        return;
    const BasketItem& item = basket->items[static_cast<std::size_t>(row)];
    m_codeEdit->setText(item.code);
    // Plain digits, unlike the grouped number in the table: the field's validator would not accept
    // a separator.
    m_quantityEdit->setText(QString::number(qlonglong(item.quantity)));
    // An item without a direction has no entry in the box, so findData gives -1 and the last
    // choice stays.
    const int index = m_directionBox->findData(item.direction);
    if (index >= 0)
        m_directionBox->setCurrentIndex(index);
}

// Builds an item from the editor fields. It returns false after telling the user why, and writes
// to item only when every check has passed, so a failed call leaves it untouched.
bool CBasketManagerDlg::ItemFromEditor(BasketItem& item)
{
    const QString text = m_codeEdit->text().trimmed();
    if (text.isEmpty()) {
        ShowStatus(QStringLiteral("请输入证券代码"), true);
        m_codeEdit->setFocus();
        return false;
    }
    bool ok = false;
    // An empty field fails the conversion and is refused; 0 is a valid quantity.
    const qlonglong quantity = m_quantityEdit->text().toLongLong(&ok);
    if (!ok || quantity < 0) {
        ShowStatus(QStringLiteral("请输入每份数量（股）"), true);
        m_quantityEdit->setFocus();
        return false;
    }
    // Loaded again only while empty. If it is still empty the input is refused, since a code can't
    // be told from a typing error without the table.
    if (m_codes.IsEmpty())
        LoadCodeTable();   // the market-data link may have come up since the window opened
    if (m_codes.IsEmpty()) {
        ShowStatus(QStringLiteral("行情代码表未就绪，无法校验证券代码，请稍后再试"), true);
        return false;
    }
    const std::vector<CBasketCodeTable::Security> found = m_codes.Find(text);
    if (found.empty()) {
        ShowStatus(QStringLiteral("证券代码 %1 不存在，请检查后重新输入").arg(text), true);
        m_codeEdit->setFocus();
        m_codeEdit->selectAll();
        return false;
    }
    // Only the first match is used. The reference points into found, so the fields must be copied
    // out before that vector goes away.
    const CBasketCodeTable::Security& security = found.front();
    if (security.marketType == BASKET_MARKET_INDEX) {
        ShowStatus(QStringLiteral("%1 %2 是指数，不能加入篮子").arg(security.code, security.name), true);
        m_codeEdit->setFocus();
        m_codeEdit->selectAll();
        return false;
    }
    // Code, name and market come from the table, not from the typed text, so a code typed with a
    // suffix is stored and compared in the table's own form.
    item.code = security.code;
    item.name = security.name;
    item.market = security.market;
    item.marketType = security.marketType;
    item.quantity = quantity;
    const Basket* basket = CurrentBasket();
    // The direction box is ignored for a basket without own directions. Such an item gets its
    // direction in OnOwnDirectionsToggled if the basket is switched over later.
    item.direction = basket && basket->ownDirections ? m_directionBox->currentData().toInt() : BASKET_DIRECTION_NONE;
    return true;
}

// Adds the item in the editor to the current basket, if it passes ItemFromEditor, is not there
// already and fits the limit. The basket changes only after all three checks.
void CBasketManagerDlg::OnAddItem()
{
    Basket* basket = CurrentBasket();
    if (!basket)
        return;
    BasketItem item;
    if (!ItemFromEditor(item))
        return;
    for (std::size_t i = 0; i < basket->items.size(); ++i) {
        const BasketItem& other = basket->items[i];
        // An item is identified by code and market together, so the same code may stand once for
        // each market.
        if (other.code == item.code && other.market == item.market) {
            ShowStatus(QStringLiteral("%1 已在篮子中，请选中后修改").arg(item.code), true);
            // Selecting the existing row also loads it into the editor, ready to be modified.
            m_itemTable->setCurrentCell(static_cast<int>(i), 1);
            return;
        }
    }
    if (static_cast<int>(basket->items.size()) >= MAX_ITEMS) {
        ShowStatus(QStringLiteral("一个篮子最多 %1 只成分股").arg(MAX_ITEMS), true);
        return;
    }
    basket->items.push_back(item);
    SetModified();
    // The basket list shows the number of items, so it must be refilled as well as the item table.
    FillBasketTable();
    FillItemTable();
    m_itemTable->setCurrentCell(static_cast<int>(basket->items.size()) - 1, 1);
    m_itemTable->scrollToBottom();
    ShowStatus(QStringLiteral("已添加 %1 %2").arg(item.code, item.name), false);
    // Must come after the new row is selected, as that puts its code back into the field. The
    // quantity stays for the next item.
    m_codeEdit->clear();
    m_codeEdit->setFocus();
}

// Replaces the selected item with the one in the editor, which may be a different security. The
// basket list is not refilled because the number of items stays the same.
void CBasketManagerDlg::OnModifyItem()
{
    Basket* basket = CurrentBasket();
    const int row = m_itemTable->currentRow();
    if (!basket || row < 0 || row >= static_cast<int>(basket->items.size()))
        return;
    BasketItem item;
    if (!ItemFromEditor(item))
        return;
    for (std::size_t i = 0; i < basket->items.size(); ++i) {
        // The row being replaced is left out of the search; otherwise changing only its quantity
        // would be refused as a duplicate.
        if (static_cast<int>(i) != row && basket->items[i].code == item.code && basket->items[i].market == item.market) {
            ShowStatus(QStringLiteral("%1 已在篮子中").arg(item.code), true);
            return;
        }
    }
    basket->items[static_cast<std::size_t>(row)] = item;
    SetModified();
    FillItemTable();
    ShowStatus(QStringLiteral("已修改 %1 %2").arg(item.code, item.name), false);
}

void CBasketManagerDlg::OnDeleteItem()
{
    Basket* basket = CurrentBasket();
    const int row = m_itemTable->currentRow();
    if (!basket || row < 0 || row >= static_cast<int>(basket->items.size()))
        return;
    // Copied before the erase, which destroys the item the status text names.
    const QString code = basket->items[static_cast<std::size_t>(row)].code;
    basket->items.erase(basket->items.begin() + row);
    SetModified();
    FillBasketTable();
    FillItemTable();
    ShowStatus(QStringLiteral("已删除 %1").arg(code), false);
}

// Checks all names and then gives the whole list to the keeper. It stops at the first bad name,
// shows that basket and returns false with nothing written; closeEvent relies on the result.
bool CBasketManagerDlg::SaveBaskets()
{
    std::set<QString> names;
    for (std::size_t i = 0; i < m_baskets.size(); ++i) {
        const QString& name = m_baskets[i].name;
        QString problem;
        // The order counts: a name enters the set only after passing the first two tests. For the
        // names A, B, A the insert fails at index 2, so the later of the two is shown to the user.
        if (name.isEmpty())
            problem = QStringLiteral("篮子名称不能为空");
        else if (win32::toGbk(name).size() > MAX_NAME_BYTES)
            problem = QStringLiteral("篮子名称【%1】过长").arg(name);
        else if (!names.insert(name).second)
            problem = QStringLiteral("篮子名称【%1】重复").arg(name);
        if (!problem.isEmpty()) {
            ShowBasket(static_cast<int>(i));
            m_nameEdit->setFocus();
            ShowStatus(problem + QStringLiteral("，未保存"), true);
            return false;
        }
    }
    QString error;
    // On failure the modified mark stays, so the user can try again and closing the window still
    // asks.
    if (!CBasketKeeper::Instance().Save(m_baskets, error)) {
        ShowStatus(error, true);
        return false;
    }
    m_modified = false;
    setWindowTitle(QStringLiteral("篮子管理"));
    ShowStatus(QStringLiteral("已保存 %1 个篮子").arg(m_baskets.size()), false);
    return true;
}

// Asks about unsaved changes before the window goes. Discard falls through to accept, and the
// edited copy is lost with the dialog.
void CBasketManagerDlg::closeEvent(QCloseEvent* event)
{
    if (m_modified) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, QStringLiteral("提示"), QStringLiteral("篮子已修改，是否保存？"),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        // SaveBaskets runs only if Save was chosen. If it fails the window stays open, with the
        // reason in the status line and the edits intact.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !SaveBaskets())) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
