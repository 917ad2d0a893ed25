/*
 * Shows the components of one position in a table and sends cancel, repair and close requests for
 * them. setPosition stores the position id and looks up the combination id that the requests also
 * need. refresh, run by the timer, by showEvent and on demand, fetches the records, sums the
 * totals and hands the rows to the model. The button handlers work on a copy of those rows, ask
 * the user, turn the ticks into items and pass them to a replaceable store call. Variants plug in
 * through the protected constructor and the virtual handlers and message boxes.
 */
#include "spreadbook/tabs/TZ_QryPosInfo.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/record/TcTableView.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombTools.h"
#include "spreadbook/common/HeldBackNotes.h"
#include "spreadbook/common/TZ_QListView.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace comb {

namespace {

// Row stride of the raw byte arrays. The model, refresh and both copying methods step by it, so
// they must agree on it.
constexpr int kRecordSize = int(sizeof(ComTradeInfoRecord));
// Index into the column list, not the record. initTable uses it for variants too, so a picked
// subset must keep the code as its third column.
constexpr int kCodeColumn = 2;
constexpr int kHiddenColumn = 16;   // "待平量"
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr int kCentre = Qt::AlignCenter;

// Relies on the numeric order of the status values: whatever is greater than ARBPOS_OPENED counts
// as closing. A new status has to be placed on the right side of it.
bool closingPhase(const ComTradeInfoRecord& record)
{
    return record.status > ARBPOS_OPENED;
}

QByteArray codeOf(const char* record)
{
    // The length is bounded by the field, so a code that fills it without a terminator does not
    // run on into the next field.
    return QByteArray(record + offsetof(ComTradeInfoRecord, code),
                      int(strnlen(record + offsetof(ComTradeInfoRecord, code), sizeof ComTradeInfoRecord::code)));
}

// Copies at most width - 1 bytes of a NUL-terminated field into a zeroed field.
template <std::size_t Width, std::size_t From>
void copyText(char (&to)[Width], const char (&from)[From])
{
    // The source width bounds the read as well. No terminator is written here, which is why the
    // callers zero the whole item first.
    std::memcpy(to, from, strnlen(from, std::min(Width - 1, From)));
}

QPushButton* makeButton(const char* name, const QString& text, int minimumWidth, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumSize(minimumWidth, 25);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return button;
}

QComboBox* makeChoice(const char* name, int minimumWidth, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setView(new QListView(box));
    box->setMinimumSize(minimumWidth, 25);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return box;
}

QLabel* makeLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QHBoxLayout* makeRow(const char* name, int spacing)
{
    // Made without a parent; the row gets its owner when it is added to another layout.
    auto* row = new QHBoxLayout;
    row->setObjectName(name);
    row->setSpacing(spacing);
    return row;
}

// A titled total of the button bar, "-" until the first figures.
QLabel* addTotal(QHBoxLayout* bar, const char* rowName, const char* titleName, const QString& title,
                 const char* valueName, QWidget* parent)
{
    QHBoxLayout* row = makeRow(rowName, 6);
    row->addWidget(makeLabel(titleName, title, parent));
    QLabel* value = makeLabel(valueName, QStringLiteral("-"), parent);
    value->setMinimumWidth(100);
    row->addWidget(value);
    bar->addLayout(row);
    // Just the value label is returned, because showTotals rewrites it later while the title stays
    // fixed.
    return value;
}

// The texts of an action named by its verb ("撤单", "补单", ...).
TZ_QryPosInfo::ActionTexts actionTexts(const QString& verb, const QString& nothingToDo, int noneTickedWidth)
{
    // nothingLeft is not given here and stays empty, which switches off the check for remaining
    // quantity in sendOrderItems. Actions that want the check fill it in afterwards.
    return {QStringLiteral("头寸信息为空，%1失败！").arg(verb), nothingToDo, QStringLiteral("%1失败！").arg(verb),
            QStringLiteral("成分股均设置为不交易，%1失败！").arg(verb), noneTickedWidth};
}

} // namespace

TZ_QryPosInfo::StoreCalls TZ_QryPosInfo::StoreCalls::real()
{
    // Matched to the members by position. The two list calls share one type, as do repair and
    // close, so swapping either pair would still compile.
    return {&TZ_COMPOS_GetAllComInfoByIdentify_1, &TZ_COMPOS_GetAllComTradeInfo_1, &TZ_COMPOS_ComCancelExt,
            &TZ_COMPOS_ComRepairEntrust,          &TZ_COMPOS_ComReEntrust,         &TZ_COMPOS_ComEntrustClose};
}

QList<TcColumnSetItem> TZ_QryPosInfo::componentColumns()
{
    // The numbers after the alignment are the byte offset and size of a field in
    // ComTradeInfoRecord, so a change to the record layout must be repeated here. The order
    // matters too: kCodeColumn and kHiddenColumn count from the check column, which is 0.
    return {
        {QString(), 30, kRight, 0, 0, Tc_Check},
        {QStringLiteral("序"), 30, kRight, 0, 0, Tc_RowNumber},
        {QStringLiteral("代码"), 60, kCentre, 96, 24, Tc_Text},
        {QStringLiteral("名称"), 70, kCentre, 120, 40, Tc_Text},
        {QStringLiteral("账户可卖"), 70, kCentre, 256, 8, Tc_Int64},
        {QStringLiteral("委托方式"), 70, kCentre, 164, 4, Tc_TradeType},
        {QStringLiteral("状态"), 90, kCentre, 168, 4, Tc_Int},
        {QStringLiteral("成交进度"), 70, kCentre, 336, 8, Tc_Double | Tc_ProgressBar},
        {QStringLiteral("委价"), 70, kRight, 192, 8, Tc_Price | Tc_Background},
        {QStringLiteral("委量"), 80, kRight, 320, 8, Tc_Int64 | Tc_Background},
        {QStringLiteral("成交金额"), 100, kRight, 304, 8, Tc_Double},
        {QStringLiteral("现价"), 70, kRight, 172, 8, Tc_Price},
        {QStringLiteral("挂单量"), 80, kRight, 224, 8, Tc_Int64},
        {QStringLiteral("已开量"), 80, kRight, 216, 8, Tc_Int64},
        {QStringLiteral("待开量"), 80, kRight, 208, 8, Tc_Int64},
        {QStringLiteral("已平量"), 80, kRight, 240, 8, Tc_Int64},
        {QStringLiteral("待平量"), 80, kRight, 232, 8, Tc_Int64},
        {QStringLiteral("预估盈亏"), 100, kRight, 352, 8, Tc_Double},
    };
}

QList<TcColumnSetItem> TZ_QryPosInfo::componentColumns(const QStringList& titles)
{
    const QList<TcColumnSetItem> all = componentColumns();
    QList<TcColumnSetItem> picked;
    // The result follows the order of the titles, not that of the full set. A title that matches
    // no column is dropped silently, which moves the later columns one index to the left.
    for (const QString& title : titles) {
        for (const TcColumnSetItem& item : all) {
            if (item.title == title) {
                picked << item;
                break;
            }
        }
    }
    return picked;
}

TZ_QryPosInfo::TZ_QryPosInfo(QWidget* parent)
    : TZ_QryPosInfo(parent, ARB_POS_TYPE, componentColumns(), kHiddenColumn)
{
}

TZ_QryPosInfo::TZ_QryPosInfo(QWidget* parent, std::string key, const QList<TcColumnSetItem>& columns,
                             int hiddenColumn)
    : CombQueryTab(parent), m_key(std::move(key)), m_calls(StoreCalls::real())
{
    // A name that is already set is kept.
    if (objectName().isEmpty())
        setObjectName("TZ_QryPosInfo");
    // The order of these steps is fixed: buildForm creates the view and boxes that initTable
    // fills, and initTable creates the model that the connected slots and the timer's refresh use.
    buildForm();
    initTable(columns, hiddenColumn);
    connectControls();
    // runs whether the tab is shown or not: the components follow the broker all the time
    m_timer.start(RefreshMs, this);
}

TZ_QryPosInfo::~TZ_QryPosInfo()
{
    // The array of the last query is still held at this point, because refresh releases it just
    // before the next one.
    TZ_COMPOS_ReleasePtr(&m_records, 1);
}

void TZ_QryPosInfo::buildForm()
{
    resize(1114, 253);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 1);
    m_view = new TcTableView(this);
    m_view->setObjectName("tableViewPosInfo");
    // The stretch factor gives spare height to the table; the button bar below stays between 25
    // and 30 pixels.
    layout->addWidget(m_view, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("scrollArea");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setLineWidth(0);
    // With both scroll bars off, a narrow window cuts the bar at the edge. The scroll area is what
    // lets the tab become narrower than its buttons.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->setMinimumHeight(25);
    scroll->setMaximumHeight(30);
    auto* contents = new QWidget;
    contents->setObjectName("scrollAreaWidgetContents");
    contents->setGeometry(0, 0, 1112, 33);
    auto* outer = new QHBoxLayout(contents);
    outer->setObjectName("horizontalLayout_6");
    outer->setSpacing(20);
    outer->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* bar = makeRow("horizontalLayout_5", 20);
    // setContentsMargins takes the four sides together, so the defaults are read first to keep the
    // right one.
    const QMargins defaults = bar->contentsMargins();
    bar->setContentsMargins(8, 3, defaults.right(), 3);
    outer->addLayout(bar);

    QHBoxLayout* price = makeRow("horizontalLayout", 6);
    QLabel* priceLabel = makeLabel("label", QStringLiteral("取价："), contents);
    priceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    price->addWidget(priceLabel);
    m_cmbPriceType = makeChoice("cmbPriceType", 100, contents);
    m_cmbFloatType = makeChoice("cmbFloatType", 65, contents);
    price->addWidget(m_cmbPriceType);
    price->addWidget(m_cmbFloatType);
    bar->addLayout(price);

    m_checkAll = new QCheckBox(QStringLiteral("全选"), contents);
    m_checkAll->setObjectName("checkAll");
    bar->addWidget(m_checkAll);

    QHBoxLayout* cancelRepair = makeRow("horizontalLayout_2", 6);
    m_btnCancel = makeButton("btnCancel", QStringLiteral("撤单"), 50, contents);
    m_btnAdd = makeButton("btnAdd", QStringLiteral("补单"), 50, contents);
    cancelRepair->addWidget(m_btnCancel);
    cancelRepair->addWidget(m_btnAdd);
    bar->addLayout(cancelRepair);
    m_btnCancelAdd = makeButton("btnCancelAdd", QStringLiteral("撤+补"), 65, contents);
    bar->addWidget(m_btnCancelAdd);
    m_btnPosClose = makeButton("btnPosClose", QStringLiteral("平仓"), 50, contents);
    bar->addWidget(m_btnPosClose);

    m_entrustTotal = addTotal(bar, "horizontalLayout_3", "label_2", QStringLiteral("委托总金额："),
                              "labelEntrustTotalMoney", contents);
    m_businessTotal = addTotal(bar, "horizontalLayout_4", "label_3", QStringLiteral("已成交金额："),
                               "labelBusinessMoney", contents);
    // Takes up the remaining width, which keeps the controls and totals at the left.
    bar->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // The scroll area becomes the owner of contents, which was created without a parent. Its
    // layout must be set by now for the area to size it.
    scroll->setWidget(contents);
    layout->addWidget(scroll);
}

void TZ_QryPosInfo::initTable(const QList<TcColumnSetItem>& columns, int hiddenColumn)
{
    m_model = new TZ_QListView(m_view);
    m_view->setTcTableModel(m_model);
    m_model->setTableKind(TZ_QListView::KindComponent);
    // a reload keeps the ticks of the codes that were ticked, wherever their rows are now
    m_model->setCheckCompareColumn(kCodeColumn);
    // Must equal the stride of the array that refresh passes to setByteData, otherwise the columns
    // would read from the wrong records.
    m_model->setTcItemSize(kRecordSize);
    m_view->setTcColumnSet(columns);
    if (hiddenColumn >= 0)
        m_view->setColumnHidden(hiddenColumn, true);
    m_view->sortByColumn(0, Qt::AscendingOrder);

    m_menu = new QMenu(m_view);
    // Goes through reloadKeepingTicks instead of refresh, since the rows are cleared and the ticks
    // have to be put back.
    connect(m_menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, [this] { reloadKeepingTicks(); });
    connect(m_menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [this] { m_view->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    m_view->setContextMenu(m_menu);

    m_cmbPriceType->addItems(priceKindChoices());
    // The preset depends on the order of the choice list, and priceTypeFromIndex translates the
    // same index when an action is sent. Reordering the list affects both.
    m_cmbPriceType->setCurrentIndex(1);   // "自动盘口"
    m_cmbFloatType->addItems(floatChoices());
    m_cmbFloatType->setCurrentIndex(5);   // "不浮动"
}

void TZ_QryPosInfo::connectControls()
{
    connect(m_checkAll, &QCheckBox::toggled, this, [this](bool checked) { m_model->checkAllRow(checked); });
    // The lambdas call virtual handlers at click time, so a variant's override runs even though
    // the connection is made in this base constructor.
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { cancelComponents(); });
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { repairComponents(); });
    connect(m_btnCancelAdd, &QPushButton::clicked, this, [this] { cancelAndRepair(); });
    connect(m_btnPosClose, &QPushButton::clicked, this, [this] { closePosition(); });
}

void TZ_QryPosInfo::setPosition(const char* positionId)
{
    // The old id is saved to tell a real change from the same position being set again. Both
    // members are zeroed in full, so the comparison below sees no leftovers and the copied text
    // stays terminated. The argument must not be the pointer from positionId(), as that buffer is
    // cleared before the copy.
    char previous[sizeof m_positionId];
    std::memcpy(previous, m_positionId, sizeof previous);
    std::memset(m_positionId, 0, sizeof m_positionId);
    std::memset(m_comId, 0, sizeof m_comId);
    if (positionId && positionId[0] != '\0')
        std::memcpy(m_positionId, positionId, strnlen(positionId, sizeof m_positionId - 1));
    // ticks belong to the components of one position: another position starts unticked
    if (std::memcmp(previous, m_positionId, sizeof previous) != 0)
        m_model->clearModelData();
    // Without an id there is no combination to look up, and refresh empties the table and the
    // totals.
    if (m_positionId[0] == '\0') {
        refresh();
        return;
    }
    char* combinations = nullptr;
    int count = 0;
    // If the lookup fails or finds nothing, m_comId stays empty. The components are still listed,
    // but hasPosition is then false and the actions stop with their notice.
    if (m_calls.combinations(m_key, std::string(m_positionId), &combinations, &count) && combinations && count > 0) {
        // the first combination record begins with its id
        std::memcpy(m_comId, combinations, strnlen(combinations, 31));
    }
    // Reached on success and on failure alike; the id has been copied out before.
    TZ_COMPOS_ReleasePtr(&combinations, 1);
    refresh();
}

void TZ_QryPosInfo::onPositionDeleted(bool all, const char* positionId)
{
    // An empty id on either side is no match, so a tab without a position does not react to a
    // single deletion.
    const bool shown = positionId && positionId[0] != '\0' && m_positionId[0] != '\0'
                       && std::strcmp(positionId, m_positionId) == 0;
    if (!all && !shown)
        return;
    std::memset(m_positionId, 0, sizeof m_positionId);
    std::memset(m_comId, 0, sizeof m_comId);
    // With the id now empty, refresh takes its clearing branch and makes no query.
    refresh();
}

void TZ_QryPosInfo::reloadKeepingTicks()
{
    // by code, not by row: a reload may bring the components back in another order
    QSet<QByteArray> tickedCodes;
    // The codes must be collected before clearModelData removes the rows they are read from.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->getItemChecked(row))
            tickedCodes.insert(codeOf(m_model->getItemData(row)));
    }
    m_model->clearModelData();
    refresh();
    // Each row is set explicitly, ticked or not. With A and C ticked and the rows coming back as
    // C, B, A, rows 0 and 2 end up ticked and row 1 unticked; a code that is gone is simply
    // forgotten.
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->checkRow(row, tickedCodes.contains(codeOf(m_model->getItemData(row))));
}

void TZ_QryPosInfo::refresh()
{
    if (m_positionId[0] == '\0') {
        m_model->clearModelData();
        showTotals(0, 0);
        update();
        return;
    }
    // The query overwrites the pointer, so the previous array has to be released first or it would
    // be lost. The count is reset so that a failed query leaves no old number behind.
    TZ_COMPOS_ReleasePtr(&m_records, 1);
    m_count = 0;
    if (m_calls.components(m_key, std::string(m_positionId), &m_records, &m_count) && m_records && m_count > 0) {
        double orderAmount = 0;
        double filledAmount = 0;
        for (int i = 0; i < m_count; ++i) {
            char* bytes = m_records + std::size_t(i) * kRecordSize;
            // Copied into a real record object, because the byte array need not be aligned for
            // one. The copy also keeps the original figures while the row itself is patched.
            ComTradeInfoRecord record;
            std::memcpy(&record, bytes, sizeof record);
            // One column serves both phases, so the closing quantity is written over the opening
            // one in the row. With 1000 to open and 400 to close, a closing component shows 400.
            // Code that reads rows back from the model therefore finds the close quantity in
            // openOrderQty.
            if (closingPhase(record)) {
                // "委量" shows the quantity of the phase the component is in
                std::memcpy(bytes + offsetof(ComTradeInfoRecord, openOrderQty), &record.closeOrderQty,
                            sizeof record.closeOrderQty);
                orderAmount += record.closeOrderAmount;
                filledAmount += record.closeFilledAmount;
            } else {
                // Each component adds the amounts of its own phase: one opening with 1000 ordered
                // and one closing with 400 ordered give a total of 1400.
                orderAmount += record.openOrderAmount;
                filledAmount += record.openFilledAmount;
            }
        }
        // Handed over after the loop, when the quantities of the closing rows have been replaced.
        m_model->setByteData(m_records, m_count);
        showTotals(orderAmount, filledAmount);
    } else {
        m_model->clearModelData();
        showTotals(0, 0);
    }
    update();
}

void TZ_QryPosInfo::showTotals(double orderAmount, double filledAmount)
{
    const auto text = [](double value) {
        // Zero, negative and vanishingly small sums show as a dash; 12.5 becomes "12.50".
        return value >= 0.00000001 ? QString::number(value, 'f', 2) : QStringLiteral("-");
    };
    m_entrustTotal->setText(text(orderAmount));
    m_businessTotal->setText(text(filledAmount));
}

void TZ_QryPosInfo::showEvent(QShowEvent* event)
{
    CombQueryTab::showEvent(event);
    // Brings the figures up to date at once instead of waiting up to a second for the timer.
    refresh();
}

void TZ_QryPosInfo::timerEvent(QTimerEvent* event)
{
    // Timers other than the refresh timer belong to the base class.
    if (event->timerId() != m_timer.timerId()) {
        CombQueryTab::timerEvent(event);
        return;
    }
    // A tick that arrives while an earlier one is still being handled is dropped, as a nested
    // refresh would release m_records while the outer one is using it.
    if (m_busy)
        return;
    m_busy = true;
    refresh();
    m_busy = false;
}

void TZ_QryPosInfo::notify(const QString& text, int width)
{
    OnMessageBoxWnd(this, QStringLiteral("提示"), text, QSize(width, 150), QRect(25, 0, 25, 0), QColor(240, 240, 240));
}

bool TZ_QryPosInfo::confirm(const QString& text, int width)
{
    // The answer of the box is the result; false ends the action before anything is sent.
    return OnMessageBoxWnd(this, QStringLiteral("确认"), text, QSize(width, 150), QRect(25, 0, 25, 0),
                           QColor(240, 240, 240));
}

std::vector<TZ_QryPosInfo::Component> TZ_QryPosInfo::copyComponents() const
{
    // a copy: the one-second refresh replaces the model's rows while a box is open
    QByteArray rows;
    // The rows and the ticks are fetched separately and paired by index, so both must be in the
    // same row order.
    m_model->getListData(rows);
    QList<bool> ticks;
    m_model->getAllItemChecked(ticks);
    std::vector<Component> components;
    // Integer division leaves out an incomplete record at the end.
    const int count = rows.size() / kRecordSize;
    for (int row = 0; row < count; ++row) {
        Component component;
        std::memcpy(&component.record, rows.constData() + std::size_t(row) * kRecordSize, sizeof component.record);
        // A row without a tick entry counts as unticked.
        component.ticked = ticks.value(row, false);
        components.push_back(component);
    }
    return components;
}

bool TZ_QryPosInfo::hasPosition() const
{
    // Both ids are needed because the sending calls pass them together.
    return m_positionId[0] != '\0' && m_comId[0] != '\0';
}

bool TZ_QryPosInfo::takeComponents(const ActionTexts& texts, std::vector<Component>& components)
{
    // Cleared first, so the caller gets an empty list whenever the result is false.
    components.clear();
    if (!hasPosition()) {
        notify(texts.emptyPosition);
        return false;
    }
    components = copyComponents();
    if (components.empty()) {
        notify(texts.nothingToDo);
        return false;
    }
    return true;
}

bool TZ_QryPosInfo::anyTicked(const std::vector<Component>& components)
{
    return std::any_of(components.begin(), components.end(), [](const Component& c) { return c.ticked; });
}

bool TZ_QryPosInfo::anyPending(const std::vector<Component>& components)
{
    // Ticks play no part here: one pending row is enough, even if it is not ticked.
    return std::any_of(components.begin(), components.end(), [](const Component& c) { return c.record.pending > 0; });
}

std::vector<TZ_QryPosInfo::Component> TZ_QryPosInfo::freshComponents(const std::vector<Component>& shown) const
{
    // the table may be a second old: what is left is judged on the manager's figures now, the
    // ticks staying on their components
    char* records = nullptr;
    // Uses its own pointer and count, which leaves m_records, the table's array, untouched. If the
    // query fails the result is empty, anyLeft is then false, and the order action ends with its
    // "nothing left" notice.
    int count = 0;
    std::vector<Component> fresh;
    if (m_calls.components(m_key, std::string(m_positionId), &records, &count) && records && count > 0) {
        for (int i = 0; i < count; ++i) {
            Component component;
            std::memcpy(&component.record, records + std::size_t(i) * kRecordSize, sizeof component.record);
            // Code and direction must both match, as one code can be held in both directions. A
            // component that was not in the shown rows starts unticked.
            component.ticked = std::any_of(shown.begin(), shown.end(), [&](const Component& c) {
                return c.ticked && std::strncmp(c.record.code, component.record.code, sizeof c.record.code) == 0
                    && c.record.direction == component.record.direction;
            });
            fresh.push_back(component);
        }
    }
    // The records have been copied into the vector, so the array can go back now.
    TZ_COMPOS_ReleasePtr(&records, 1);
    return fresh;
}

bool TZ_QryPosInfo::anyLeft(const std::vector<Component>& components, bool closing)
{
    return std::any_of(components.begin(), components.end(), [closing](const Component& c) {
        const ComTradeInfoRecord& r = c.record;
        // what is neither done nor on a working order: to open, or to close (the working
        // orders of an opening phase are buys, which leave the close as it is)
        const std::int64_t working = closingPhase(r) ? r.pending : 0;
        // Opening with a target of 1000, 300 opened and 200 pending leaves 500 to send. Closing
        // with 1000 opened, 400 closed and 600 pending leaves 0. A close requested while still
        // opening counts the 300 opened and ignores the 200 pending. A repair in the closing phase
        // also measures what is left to close.
        const std::int64_t left = closing || closingPhase(r) ? r.opened - r.closed - working
                                                             : r.targetQty - r.opened - r.pending;
        return c.ticked && left > 0;
    });
}

std::vector<ComCancelItem> TZ_QryPosInfo::cancelItems(const std::vector<Component>& components)
{
    std::vector<ComCancelItem> items;
    for (const Component& component : components) {
        // Unticked components are left out altogether, unlike in entrustItems, so an empty result
        // means that nothing was ticked.
        if (!component.ticked)
            continue;
        ComCancelItem item;
        // Zeroing gives copyText its terminator and leaves unset fields at 0.
        std::memset(&item, 0, sizeof item);
        copyText(item.code, component.record.code);
        item.market = CTZ_TradeManager::TradeExchangeToMarketExchange(component.record.exchange);
        // a code may sit in the position in both directions: the cancel names this component
        item.direction = component.record.direction;
        items.push_back(item);
    }
    return items;
}

std::vector<ComEntrustItem> TZ_QryPosInfo::entrustItems(const std::vector<Component>& components, bool closing) const
{
    // Both choices are read once before the loop, so the items of one request share the same price
    // settings.
    const int priceType = combTools().priceTypeFromIndex(m_cmbPriceType->currentIndex());
    const int floatType = combTools().floatTypeFromIndex(m_cmbFloatType->currentIndex());
    std::vector<ComEntrustItem> items;
    for (const Component& component : components) {
        const ComTradeInfoRecord& record = component.record;
        ComEntrustItem item;
        std::memset(&item, 0, sizeof item);
        copyText(item.code, record.code);
        copyText(item.name, record.name);
        item.market = CTZ_TradeManager::TradeExchangeToMarketExchange(record.exchange);
        // the record keeps the direction the component entered with, in every phase; a close
        // trades against it
        item.direction = closing ? combTools().oppositeDirection(record.direction) : record.direction;
        item.priceType = priceType;
        item.floatType = floatType;
        // The flag is the inverse of the tick: 0 for a ticked component, 1 for one that stays in
        // the list but is not to be traded.
        item.notTraded = component.ticked ? 0 : 1;
        items.push_back(item);
    }
    return items;
}

ComReEntrustParams TZ_QryPosInfo::reEntrustParams() const
{
    ComReEntrustParams params;
    std::memset(&params, 0, sizeof params);
    // Cancel items have no price settings of their own, so the cancel-and-repair call receives
    // them here, once for the whole request.
    params.priceType = combTools().priceTypeFromIndex(m_cmbPriceType->currentIndex());
    params.floatType = combTools().floatTypeFromIndex(m_cmbFloatType->currentIndex());
    params.reserved20 = 1;
    return params;
}

// sendCancelItems passes its result here, while sendOrderItems leaves the failure notice to
// placeAndTell.
void TZ_QryPosInfo::report(bool accepted, const ActionTexts& texts)
{
    // accepted: the next refresh shows the new state
    if (!accepted)
        notify(texts.failure);
}

void TZ_QryPosInfo::sendCancelItems(const ActionTexts& texts, const QString& question, int questionWidth,
                                    bool needsPending, const CancelSend& send)
{
    std::vector<Component> components;
    if (!takeComponents(texts, components))
        return;
    // any pending quantity will do here: the ticks are looked at after the question
    if (needsPending && !anyPending(components)) {
        notify(texts.nothingToDo);
        return;
    }
    // The rows were copied before the question, so the ticks that count are those at the time of
    // the click, not changes made later.
    if (!confirm(question, questionWidth))
        return;
    // The tick check comes after the question: a user who ticked nothing confirms first and then
    // gets the noneTicked notice.
    const std::vector<ComCancelItem> items = cancelItems(components);
    if (items.empty()) {
        notify(texts.noneTicked, texts.noneTickedWidth);
        return;
    }
    report(send(items), texts);
}

void TZ_QryPosInfo::sendOrderItems(const ActionTexts& texts, const QString& question, bool closing,
                                   const StoreCalls::Send<ComEntrustItem>& send)
{
    std::vector<Component> components;
    if (!takeComponents(texts, components))
        return;
    if (!confirm(question))
        return;
    // Tested on the list itself, because entrustItems returns an item for unticked components too
    // and would not come back empty.
    if (!anyTicked(components)) {
        notify(texts.noneTicked, texts.noneTickedWidth);
        return;
    }
    // An empty nothingLeft text skips both the check and its extra query. The fresh figures just
    // decide whether to go on; the items are built from the first copy and set no quantity.
    if (!texts.nothingLeft.isEmpty() && !anyLeft(freshComponents(components), closing)) {
        notify(texts.nothingLeft);
        return;
    }
    const std::vector<ComEntrustItem> items = entrustItems(components, closing);
    // The call is wrapped in a lambda so that placeAndTell makes it itself. It captures items by
    // reference and must run before this function returns. The second lambda passes on the width
    // alone, since notify fixes the height.
    HeldBackNotes::placeAndTell(
        m_key, m_positionId, texts.failure, [&] { return send(m_key, m_positionId, m_comId, items); },
        [this](const QString& text, const QSize& size) { notify(text, size.width()); });
}

void TZ_QryPosInfo::cancelComponents()
{
    // Built on the first use and shared by later calls.
    static const ActionTexts texts =
        actionTexts(QStringLiteral("撤单"), QStringLiteral("无需要撤单的成分股！"), 300);
    // The true asks for at least one pending quantity before the question is shown.
    sendCancelItems(texts, QStringLiteral("确定对选择的成分股进行撤单操作？"), 300, true,
                    [this](const std::vector<ComCancelItem>& items) {
                        return m_calls.cancel(m_key, m_positionId, m_comId, items);
                    });
}

void TZ_QryPosInfo::repairComponents()
{
    static const ActionTexts texts = [] {
        ActionTexts made = actionTexts(QStringLiteral("补单"), QStringLiteral("当前无可以补单的成分股！"), 300);
        // Filling this text turns on the check for remaining quantity in sendOrderItems.
        made.nothingLeft = QStringLiteral("无需补单");
        return made;
    }();
    // With closing false the items keep the direction in which each component entered.
    sendOrderItems(texts, QStringLiteral("确认进行补单操作？"), false, m_calls.repair);
}

void TZ_QryPosInfo::cancelAndRepair()
{
    static const ActionTexts texts =
        actionTexts(QStringLiteral("撤+补"), QStringLiteral("当前无可以撤+补的成分股！"), 310);
    // No pending quantity is required here, so the action also goes ahead when no order is
    // working. reEntrustParams runs inside the lambda, after the question, and takes the price
    // choices as they are then.
    sendCancelItems(texts, QStringLiteral("确认进行撤+补操作？"), 250, false,
                    [this](const std::vector<ComCancelItem>& items) {
                        return m_calls.reEntrust(m_key, m_positionId, m_comId, items, reEntrustParams());
                    });
}

void TZ_QryPosInfo::closePosition()
{
    static const ActionTexts texts = [] {
        ActionTexts made = actionTexts(QStringLiteral("平仓"), QStringLiteral("当前无可以平仓的成分股！"), 300);
        made.nothingLeft = QStringLiteral("无需平仓");
        return made;
    }();
    // With closing true the items trade against the entry direction, and what is left is measured
    // as opened minus closed.
    sendOrderItems(texts, QStringLiteral("确认进行平仓操作？"), true, m_calls.close);
}

} // namespace comb
