/*
 * Shows the sell and buy levels of one instrument and reports which price the user clicks.
 * SetStockCode stores the instrument and sends a request; the answer arrives as a window message,
 * which makes the board fetch the record into currentSnapshot and redraw through fill. The
 * snapshot before it is kept in previousSnapshot, from which fill works out the volume changes.
 * One timer waits for the account list and another repeats the request when the market server
 * changes. The market objects are shared by all boards, so OnSetMarketBoardType must come before
 * SetStockCode to choose the right one.
 */
#include "deskwidgets/market/TZQBiz_QMarketBoard.h"

#include "deskwidgets/market/BoardSnapshotLayout.h"
#include "deskwidgets/market/CTZ_TradeGroupBase.h"
#include "deskwidgets/market/ListRow.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {

// Equals the stock record, the largest of the three formats, so one buffer size holds a record of
// any kind. A larger format would need this raised.
constexpr std::size_t kSnapshotBlock = 412;

QString colourSheet(const QColor& c, bool semicolon = false)
{
    return QStringLiteral("color:rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue())
        + (semicolon ? QStringLiteral(";") : QString());
}

// Each colour fills the next three placeholders, and repeated ones are all replaced. "%%1" with n
// = 4 yields the search text "%4". Patterns must stay within nine placeholders, that is three
// colours, because replacing "%1" would also hit the start of "%10".
QString rgb(const QString& pattern, std::initializer_list<QColor> colours)
{
    QString text = pattern;
    int n = 1;
    for (const QColor& c : colours) {
        text.replace(QStringLiteral("%%1").arg(n++), QString::number(c.red()));
        text.replace(QStringLiteral("%%1").arg(n++), QString::number(c.green()));
        text.replace(QStringLiteral("%%1").arg(n++), QString::number(c.blue()));
    }
    return text;
}

// Raw prices count ten-thousandths of a currency unit: 123400 with two decimals gives "12.34".
QString price(std::uint32_t raw, int decimals)
{
    return QString::number(raw / 10000.0, 'f', decimals);
}

// The block is handed back to the market API rather than deleted here. Nulling the pointer makes
// later tests of clientData see that there is no data.
void release(char*& block)
{
    void* raw = block;
    TZ_MarketReleaseData(raw, true);
    block = nullptr;
}

TZQBiz_QMarketBoard::FetchFunction g_fetch = &TZ_DCMarketGetMaintianData;

} // namespace

// The function is shared by all boards of the process and takes effect at their next fetch. Null
// brings back the default.
void TZQBiz_QMarketBoard::setFetchFunction(FetchFunction fetch)
{
    g_fetch = fetch ? fetch : &TZ_DCMarketGetMaintianData;
}

// The order matters: setupUi creates the widgets that the later calls use, and the rows must exist
// before SetProHQ_Font, which sets fonts only on rows present at that moment.
TZQBiz_QMarketBoard::TZQBiz_QMarketBoard(QWidget* parent)
    : QWidget(parent)
{
    setupUi();
    setAttribute(Qt::WA_StyledBackground);
    // The buffers start zeroed because fill can run before any answer has arrived; zeros then read
    // as an empty code and no prices.
    currentSnapshot = new char[kSnapshotBlock]();
    previousSnapshot = new char[kSnapshotBlock]();
    boardCodeRecord = new STTZ_SecurityCode();
    stockBasicInfo = new CTZDCM_StockBasicInfoData();
    labelStockCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelStockName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelNewPrice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelLimitValue->setAlignment(Qt::AlignCenter);
    labelLimitPercent->setAlignment(Qt::AlignCenter);
    initList(listWidget_Sell);
    initList(listWidget_Buy);
    // The signal carries a pointer to the board's live buffer, not a copy. The next answer
    // overwrites it, so a receiver that needs the record later must copy it.
    connect(btnHighLimit, &QPushButton::clicked, this,
            [this]() { emit ButtonClickedSignal(PRICETYPE_LIMITUP, currentSnapshot); });
    connect(btnLowLimit, &QPushButton::clicked, this,
            [this]() { emit ButtonClickedSignal(PRICETYPE_LIMITDOWN, currentSnapshot); });
    OnSetBSHandicapNum(5);
    SetShowHeadInfo(false);
    SetPrcHQ_Style(1);
    SetProHQ_Font(10, QStringLiteral("Arial"));
    refreshTimer.start(1000, this);
}

// Widgets and layouts are children and are freed by Qt; only the plain records and the fetched
// block need freeing here.
TZQBiz_QMarketBoard::~TZQBiz_QMarketBoard()
{
    delete[] currentSnapshot;
    delete[] previousSnapshot;
    delete boardCodeRecord;
    delete stockBasicInfo;
    release(clientData);
}

void TZQBiz_QMarketBoard::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TZQBiz_QMarketBoard"));
    resize(425, 370);
    setMinimumSize(0, 0);
    setMaximumSize(16777215, 16777215);
    setWindowTitle(QStringLiteral("TZStk_QMarketBoard"));
    // The sheets select the lines by object name, so the names given below must match them.
    // SetPrcHQ_Style later replaces this sheet with the one of the theme.
    setStyleSheet(QStringLiteral("#line_1,\n#line_2,\n#line_3,\n#line_4{\nbackground-color:rgb(180,180,180);\n}"));
    auto named = [](QObject* object, const char* name) { object->setObjectName(QString::fromLatin1(name)); };

    verticalLayout_2 = new QVBoxLayout(this);
    named(verticalLayout_2, "verticalLayout_2");
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(1, 0, 1, 0);
    horizontalLayout = new QHBoxLayout();
    named(horizontalLayout, "horizontalLayout");
    horizontalLayout->setSpacing(1);
    horizontalLayout->setContentsMargins(1, 1, 1, 1);
    line_4 = new QFrame(this);
    named(line_4, "line_4");
    line_4->setFrameShape(QFrame::VLine);
    line_4->setFrameShadow(QFrame::Sunken);
    line_4->setLineWidth(2);
    line_4->setFixedWidth(2);
    horizontalLayout->addWidget(line_4);
    verticalLayout = new QVBoxLayout();
    named(verticalLayout, "verticalLayout");
    verticalLayout->setSpacing(1);

    HL_Head = new QHBoxLayout();
    named(HL_Head, "HL_Head");
    HL_Head->setSpacing(6);
    VL_Head = new QVBoxLayout();
    named(VL_Head, "VL_Head");
    VL_Head->setSpacing(3);
    HL_HeadStock = new QHBoxLayout();
    named(HL_HeadStock, "HL_HeadStock");
    HL_HeadStock->setSpacing(6);
    auto label = [this, &named](const char* name) {
        auto* l = new QLabel(this);
        named(l, name);
        return l;
    };
    labelStockCode = label("labelStockCode");
    labelStockName = label("labelStockName");
    HL_HeadStock->addWidget(labelStockCode);
    HL_HeadStock->addWidget(labelStockName);
    HL_HeadValue = new QHBoxLayout();
    named(HL_HeadValue, "HL_HeadValue");
    HL_HeadValue->setSpacing(6);
    labelNewPrice = label("labelNewPrice");
    labelLimitValue = label("labelLimitValue");
    labelLimitPercent = label("labelLimitPercent");
    HL_HeadValue->addWidget(labelNewPrice);
    HL_HeadValue->addWidget(labelLimitValue);
    HL_HeadValue->addWidget(labelLimitPercent);
    VL_Head->addLayout(HL_HeadStock);
    VL_Head->addLayout(HL_HeadValue);
    HL_Head->addLayout(VL_Head);
    HL_Head->addItem(new QSpacerItem(10, 28, QSizePolicy::Fixed, QSizePolicy::Minimum));
    VL_Pos = new QVBoxLayout();
    named(VL_Pos, "VL_Pos");
    VL_Pos->setSpacing(0);
    VL_Pos->setContentsMargins(0, VL_Pos->contentsMargins().top(), VL_Pos->contentsMargins().right(),
                               VL_Pos->contentsMargins().bottom());
    labelPos1 = label("labelPos1");
    labelPos2 = label("labelPos2");
    labelPos1->setMaximumWidth(10);
    labelPos2->setMaximumWidth(10);
    VL_Pos->addWidget(labelPos1);
    VL_Pos->addWidget(labelPos2);
    HL_Head->addLayout(VL_Pos);

    auto hline = [this, &named](const char* name) {
        auto* f = new QFrame(this);
        named(f, name);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        f->setFixedHeight(1);
        return f;
    };
    line_1 = hline("line_1");
    line_2 = hline("line_2");
    line_3 = hline("line_3");
    listWidget_Sell = new QListWidget(this);
    named(listWidget_Sell, "listWidget_Sell");
    listWidget_Buy = new QListWidget(this);
    named(listWidget_Buy, "listWidget_Buy");
    HL_Limit = new QHBoxLayout();
    named(HL_Limit, "HL_Limit");
    HL_Limit->setSpacing(6);
    btnHighLimit = new QPushButton(QStringLiteral("PushButton"), this);
    named(btnHighLimit, "btnHighLimit");
    btnLowLimit = new QPushButton(QStringLiteral("PushButton"), this);
    named(btnLowLimit, "btnLowLimit");
    HL_Limit->addWidget(btnHighLimit);
    HL_Limit->addWidget(btnLowLimit);

    verticalLayout->addLayout(HL_Head);
    verticalLayout->addWidget(line_1);
    verticalLayout->addWidget(listWidget_Sell);
    verticalLayout->addWidget(line_2);
    verticalLayout->addWidget(listWidget_Buy);
    verticalLayout->addWidget(line_3);
    verticalLayout->addLayout(HL_Limit);
    horizontalLayout->addLayout(verticalLayout);
    verticalLayout_2->addLayout(horizontalLayout);
    verticalLayout_2->addItem(new QSpacerItem(20, 21, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void TZQBiz_QMarketBoard::initList(QListWidget* list)
{
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFocusPolicy(Qt::NoFocus);
    // Finds the clicked price type from the word in the row's label rather than from its position.
    // A row reading " 卖一" is trimmed to "卖一" and gives type 10, whether five or ten levels are
    // shown.
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
        auto* row = qobject_cast<ListRow*>(list->itemWidget(item));
        if (!row)
            return;
        emit ButtonClickedSignal(static_cast<PRICETYPE>(ListRow::priceTypeOf(row->typeLabel->text().trimmed())),
                                 currentSnapshot);
    });
}

// Only stores the kind: nothing is cleared, requested or redrawn until SetStockCode or the next
// answer.
void TZQBiz_QMarketBoard::OnSetMarketBoardType(int type)
{
    boardType = type;
}

// Rebuilds both lists with the given number of rows; a count other than the two accepted ones
// leaves the board as it was.
void TZQBiz_QMarketBoard::OnSetBSHandicapNum(int levels)
{
    if (levels != PRCBOARD_FIVE && levels != PRCBOARD_TEN)
        return;
    levelCount = levels;
    auto build = [this](QListWidget* list, int firstType, bool ask) {
        list->clear();
        for (int i = 0; i < levelCount; ++i) {
            auto* item = new QListWidgetItem(list);
            item->setSizeHint(QSize(30, 30));
            auto* row = new ListRow(QString::number(ask ? levelCount - i : i), list);
            list->setItemWidget(item, row);
            BoardRowData data;
            data.priceType = firstType + i;
            row->setRowData(data);
        }
    };
    build(listWidget_Buy, PRICETYPE_BID1, false);
    // The sell list starts at its farthest level, so the first level ends up at the bottom, next
    // to the buy list. With five levels the first row has type PRICETYPE_ASK1 - 4. The item
    // numbers in fill depend on this order.
    build(listWidget_Sell, PRICETYPE_ASK1 + 1 - levelCount, true);
    // The rows are new widgets and carry no colour yet, so the theme's text colour has to be
    // applied again.
    paintRowLabels();
    btnHighLimit->setText(QStringLiteral(" 涨停 "));
    btnLowLimit->setText(QStringLiteral(" 跌停 "));
}

// Theme 0 is the dark one and 1 the light one; any other value keeps the present colours and just
// sets the sheets again. Prices, volumes and changes take the new colours at the next fill, which
// colours those labels itself.
void TZQBiz_QMarketBoard::SetPrcHQ_Style(int theme)
{
    if (theme == 0) {
        panelColor = QColor(0, 0, 0);
        textColor = QColor(255, 255, 0);
        hoverColor = QColor(39, 11, 11);
        upColor = QColor(255, 50, 50);
        downColor = QColor(0, 230, 0);
        flatColor = QColor(184, 179, 179);
        lineColor = QColor(44, 44, 44);
    } else if (theme == 1) {
        // The light panel takes the palette's button colour at the time of the call, so it follows
        // a later palette change only when the theme is set again.
        panelColor = QApplication::palette().color(QPalette::Button);
        textColor = QColor(0, 0, 0);
        hoverColor = QColor(91, 155, 213);
        upColor = QColor(200, 0, 0);
        downColor = QColor(0, 128, 0);
        flatColor = QColor(128, 128, 128);
        lineColor = QColor(128, 128, 128);
    }
    setStyleSheet(rgb(QStringLiteral("\n*{\nbackground-color:rgb(%1,%2,%3);\n}\nQPushButton{\nborder:none;\ntext-align:left "
                                     "center;\nheight:30;\n}\nQPushButton:hover{\nbackground-color:rgb(%4,%5,%6);\n}\n"),
                      {panelColor, hoverColor}));
    const QString lists = rgb(
        QStringLiteral("\nQListWidget{\nborder:0;\npadding:0;\nmargin:0;\nbackground-color:rgb(%1,%2,%3);\n}\nQListWidget::"
                       "item,\nQListWidget::item:selected:!hover,\nQListWidget::item:selected:!active{\nbackground-color:"
                       "rgb(%1,%2,%3);\ncolor:black;\n}\nQListWidget::item:hover,\nQListWidget::item:selected:hover{\n"
                       "background-color:rgb(%4,%5,%6);\n}\nQListWidget QLabel{\nbackground-color:transparent;\ncolor:"
                       "rgb(%7,%8,%9);\n}\n"),
        {panelColor, hoverColor, textColor});
    listWidget_Sell->setStyleSheet(lists);
    listWidget_Buy->setStyleSheet(lists);
    const QString buttons =
        rgb(QStringLiteral("\nbackground-color:rgb(%1,%2,%3);\ncolor:rgb(%4,%5,%6);\n"), {panelColor, textColor});
    btnHighLimit->setStyleSheet(buttons);
    btnLowLimit->setStyleSheet(buttons);
    const QString lines =
        rgb(QStringLiteral("\n#line_1,\n#line_2,\n#line_3{\nbackground-color:rgb(%1,%2,%3);\nheight:1;\n}\n"), {lineColor});
    for (QFrame* line : {line_1, line_2, line_3})
        line->setStyleSheet(lines);
    paintRowLabels();
}

// The row labels take the theme's text colour themselves: the lists' rule for their labels
// does not reach the labels of the item widgets on every style.
void TZQBiz_QMarketBoard::paintRowLabels()
{
    for (QListWidget* list : {listWidget_Sell, listWidget_Buy})
        for (int i = 0; list && i < list->count(); ++i)
            if (auto* row = qobject_cast<ListRow*>(list->itemWidget(list->item(i))))
                row->typeLabel->setStyleSheet(colourSheet(textColor, true));
}

// A name that matches none of the six gives the text colour.
QColor TZQBiz_QMarketBoard::themeColor(const char* which) const
{
    const std::string name(which);
    if (name == "up") return upColor;
    if (name == "down") return downColor;
    if (name == "flat") return flatColor;
    if (name == "hover") return hoverColor;
    if (name == "line") return lineColor;
    if (name == "panel") return panelColor;
    return textColor;
}

// A QFont holds either a pixel or a point size, and the last one set counts, so size is in points.
// With 10, the code and name use 15 points and everything else 10. Weights 75 and 50 are bold and
// normal on the Qt 5 scale.
void TZQBiz_QMarketBoard::SetProHQ_Font(int size, QString family)
{
    QFont base(family);
    base.setPixelSize(size);
    base.setPointSize(size);
    QFont head = base;
    head.setPointSize(size + 5);
    QFont code = head;
    code.setWeight(75);
    labelStockCode->setFont(code);
    QFont name = head;
    name.setWeight(50);
    labelStockName->setFont(name);
    for (QWidget* w : std::initializer_list<QWidget*>{labelNewPrice, labelLimitValue, labelLimitPercent, btnHighLimit,
                                                      btnLowLimit})
        w->setFont(base);
    for (QListWidget* list : {listWidget_Sell, listWidget_Buy})
        for (int i = 0; i < list->count(); ++i)
            if (auto* row = qobject_cast<ListRow*>(list->itemWidget(list->item(i))))
                for (QLabel* l : {row->typeLabel, row->priceLabel, row->volumeLabel, row->changeLabel})
                    l->setFont(base);
}

void TZQBiz_QMarketBoard::SetShowHeadInfo(bool show)
{
    showHeadInfo = show;
    for (QWidget* w : std::initializer_list<QWidget*>{labelStockCode, labelStockName, labelNewPrice, labelLimitValue,
                                                      labelLimitPercent, line_1})
        w->setVisible(show);
}

// Emptying boardCode makes OnMsgMarketCenter drop snapshot answers still on their way, and
// stopping the watch timer ends repeated requests. The zeroed snapshots then make the redraw blank
// out the prices and volumes.
void TZQBiz_QMarketBoard::clearBoard()
{
    std::memset(boardCode, 0, sizeof boardCode);
    boardMarket = -1;
    serverWatchTimer.stop();
    std::memset(currentSnapshot, 0, kSnapshotBlock);
    std::memset(previousSnapshot, 0, kSnapshotBlock);
    UpdateMarketBoardData();
}

void TZQBiz_QMarketBoard::SetStockCode(const char* code, int market)
{
    // A null or empty code, or a negative market, is the way to blank the board.
    if (!code || !code[0] || market < 0) {
        clearBoard();
        return;
    }
    // The code must be stored before the request goes out, since answers are ignored while
    // boardCode is empty. Clearing first and copying one byte less than the array keeps it
    // terminated.
    std::memset(boardCode, 0, sizeof boardCode);
    std::strncpy(boardCode, code, sizeof boardCode - 1);
    boardMarket = market;
    std::memset(stockBasicInfo, 0, sizeof *stockBasicInfo);
    const BoardSnapshotLayout* layout = BoardSnapshotLayout::ofKind(boardType);
    if (!layout)
        return;
    CTZ_TradeGroupBase* access = TZQBiz_TradeGroupBase();
    if (boardType == TZTRADE_STOCK || boardType == TZTRADE_STOCK2)
        access->CTZMarketStock::GetStockBasicInfo(code, market, *stockBasicInfo);
    // This record is used twice: it goes out with the request, and OnGetCodeMarket passes it again
    // to fetch the answer. It therefore has to live as long as the board shows this code.
    std::memset(boardCodeRecord, 0, sizeof *boardCodeRecord);
    std::strncpy(boardCodeRecord->code, code, sizeof boardCodeRecord->code - 1);
    boardCodeRecord->market = market;
    // Starts the new instrument from zeros. The first answer with differing levels then moves
    // these zeros into previousSnapshot, and a previous total of zero makes fill show no changes,
    // so two instruments are not compared with each other.
    std::memset(currentSnapshot, 0, layout->size);
    requestBoardData();
    // Restarts the wait for the account list at a shorter interval; timerEvent stops it once the
    // list is there. The second timer keeps running until the board is cleared.
    refreshTimer.start(300, this);
    serverWatchTimer.start(1000, this);
}

void TZQBiz_QMarketBoard::requestBoardData()
{
    CTZ_TradeGroupBase* access = TZQBiz_TradeGroupBase();
    // Remembers which server was asked, so that timerEvent can notice when another one takes over.
    requestedServerId = access->marketServerId(boardType);
    if (boardType == TZTRADE_OPTION) {
        int counts[5] = {0, 0, 0, 0, 0};
        int sizes[5] = {static_cast<int>(sizeof(STTZ_SecurityCode)), 0, 0, 0, 0};
        // Options need a second request because their snapshot has no limit prices. Both answers
        // come to this window as the same message and are told apart by the id in their head.
        CTZ_MarketManager::SendMarketRequset(requestedServerId, win32::handleOf(this), DATATYPE_OPTION_BASICINFO,
                                             counts, 5, sizes, 5, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                             nullptr, WM_MARKET_ANSWER);
    }
    access->ReqMarketSnapShot(boardType, reinterpret_cast<const char*>(boardCodeRecord), win32::handleOf(this));
}

void TZQBiz_QMarketBoard::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == serverWatchTimer.timerId()) {
        const int serverId = TZQBiz_TradeGroupBase()->marketServerId(boardType);
        // Asks again once for each change of server. If 3 was asked and 5 is now in use,
        // requestBoardData stores 5 and the next tick finds nothing to do. A negative id means
        // there is nobody to ask, and an empty code that there is nothing to ask for.
        if (boardCode[0] && serverId >= 0 && serverId != requestedServerId)
            requestBoardData();
        return;
    }
    if (event->timerId() != refreshTimer.timerId())
        return;
    CTZ_TradeGroupBase* access = TZQBiz_TradeGroupBase();
    int serverId = -1;
    // Pointers to the shared members are kept rather than their values, because
    // GetMarketAccountInfo below may change them and the final test has to see the new list and
    // count.
    CTZDCMarketServerAccountInfo** list = nullptr;
    int* count = nullptr;
    switch (boardType) {
    case TZTRADE_STOCK:
    case TZTRADE_STOCK2:
        serverId = access->stockServerId;
        list = &access->stockAccountList;
        count = &access->stockAccountCount;
        break;
    case TZTRADE_FUTURE:
        serverId = access->futureServerId;
        list = &access->futureAccountList;
        count = &access->futureAccountCount;
        break;
    case TZTRADE_OPTION:
        serverId = access->optionServerId;
        list = &access->optionAccountList;
        count = &access->optionAccountCount;
        break;
    default:
        // A kind without a market has no account list to wait for.
        refreshTimer.stop();
        return;
    }
    if (serverId == -1)
        access->GetMarketAccountInfo(boardType);
    if (*list && *count > 0)
        refreshTimer.stop();
}

bool TZQBiz_QMarketBoard::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType == "windows_generic_MSG") {
        auto* msg = static_cast<MSG*>(message);
        if (!msg)
            return false;
        if (msg->message == WM_MARKET_ANSWER)
            return OnMsgMarketCenter(msg);
    }
    return QWidget::nativeEvent(eventType, message, result);
}

// Handles an answer whose head lies at the address in wParam. Each path returns true, so the
// message counts as consumed even when it is ignored; an answer with a non-zero result leaves the
// display as it is.
bool TZQBiz_QMarketBoard::OnMsgMarketCenter(MSG* msg)
{
    if (!msg->wParam)
        return true;
    AnswerHead head;
    std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
    if (head.result != 0)
        return true;
    if (head.id == DATATYPE_OPTION_BASICINFO) {
        // Refreshes the shared option list only. The limit prices on the buttons follow at the
        // next fill.
        TZQBiz_TradeGroupBase()->GetMarketBasicInfo(TZTRADE_OPTION);
        return true;
    }
    const BoardSnapshotLayout* answered = BoardSnapshotLayout::ofDataType(head.id);
    if (!answered || !boardCode[0])
        return true;
    // OnGetCodeMarket overwrites currentSnapshot, so the old record must be saved first for the
    // comparison.
    char old[kSnapshotBlock];
    std::memcpy(old, currentSnapshot, answered->size);
    OnGetCodeMarket();
    // The old record becomes the previous one only when a level has changed. If a volume goes from
    // 500 to 800 and the next answer repeats 800, previousSnapshot still holds 500, so the change
    // stays visible instead of vanishing at once.
    if (clientData && clientCount > 0 && ShowFloat(old))
        std::memcpy(previousSnapshot, old, answered->size);
    UpdateMarketBoardData();
    return true;
}

// Fetches one record for boardCodeRecord, using the layout of the board's own kind. Without a
// layout or a usable server it returns early and changes nothing.
void TZQBiz_QMarketBoard::OnGetCodeMarket()
{
    const BoardSnapshotLayout* layout = BoardSnapshotLayout::ofKind(boardType);
    if (!layout)
        return;
    CTZ_TradeGroupBase* access = TZQBiz_TradeGroupBase();
    const int serverId = access->marketServerId(boardType);
    if (serverId <= 0)
        return;
    g_fetch(serverId, layout->dataType, clientData, clientCount, clientSize,
                               reinterpret_cast<char*>(boardCodeRecord), 1, TICKDATA_DEFAULT);
    if (clientData && clientCount > 0) {
        // Makes sure clientSize covers the records held: one stock record needs at least 412
        // bytes.
        clientSize = std::max(clientSize, clientCount * static_cast<int>(layout->size));
        std::memcpy(currentSnapshot, clientData, layout->size);
        return;
    }
    // With no data the block is given back and both snapshots are zeroed, so the board goes blank
    // and the next record is not compared with an outdated one.
    release(clientData);
    clientCount = 0;
    clientSize = 0;
    std::memset(currentSnapshot, 0, layout->size);
    std::memset(previousSnapshot, 0, layout->size);
}

// Tells whether any compared level differs in price or volume between the fetched record and the
// old one. The last price and the total volume play no part.
bool TZQBiz_QMarketBoard::ShowFloat(char* oldSnapshot)
{
    const BoardSnapshotLayout* layout = BoardSnapshotLayout::ofKind(boardType);
    if (!layout || !clientData || clientCount <= 0 || !oldSnapshot || levelCount <= 0)
        return false;
    const char* fresh = clientData;
    const int time = BoardSnapshotLayout::read<std::int32_t>(fresh, layout->time);
    // At or beyond either bound the previous snapshot is cleared, and with its total volume at
    // zero fill shows no changes. A time of exactly 93000000 is still outside.
    if (time >= 145700000 || time <= 93000000) {
        std::memset(previousSnapshot, 0, layout->size);
        return false;
    }
    // A futures or option record holds five levels: only those are compared.
    const int levels = std::min(levelCount, layout->levels);
    // Levels count from 1, as the layout's accessors subtract one themselves. With ten rows on a
    // five-level record the loop ends at 5, which keeps the reads inside the arrays.
    for (int i = 1; i <= levels; ++i) {
        if (layout->askPriceOf(fresh, i) != layout->askPriceOf(oldSnapshot, i)
            || layout->askVolumeOf(fresh, i) != layout->askVolumeOf(oldSnapshot, i)
            || layout->bidPriceOf(fresh, i) != layout->bidPriceOf(oldSnapshot, i)
            || layout->bidVolumeOf(fresh, i) != layout->bidVolumeOf(oldSnapshot, i))
            return true;
    }
    return false;
}

void TZQBiz_QMarketBoard::UpdateMarketBoardData()
{
    if (!currentSnapshot)
        return;
    switch (boardType) {
    case TZTRADE_STOCK:
    case TZTRADE_STOCK2: UpdateStockData(); break;
    case TZTRADE_FUTURE: UpdateFutureData(); break;
    case TZTRADE_OPTION: UpdateOptionData(); break;
    default: break;
    }
}

void TZQBiz_QMarketBoard::UpdateStockData()
{
    fill(BoardSnapshotLayout::stock());
}

void TZQBiz_QMarketBoard::UpdateFutureData()
{
    fill(BoardSnapshotLayout::future());
}

void TZQBiz_QMarketBoard::UpdateOptionData()
{
    fill(BoardSnapshotLayout::option());
}

// The fill of the three kinds: stocks show volumes in hundreds (funds and bonds in tens or
// units) and their changes in rounded hundreds, futures and options contracts; the limit
// prices of options come from their basic information.
void TZQBiz_QMarketBoard::fill(const BoardSnapshotLayout& layout)
{
    const char* s = currentSnapshot;
    const char* p = previousSnapshot;
    // Comparing addresses is enough, since stock() returns the same object each time.
    const bool stock = &layout == &BoardSnapshotLayout::stock();
    const int decimals = layout.decimalsOf(s);
    const std::uint32_t last = BoardSnapshotLayout::read<std::uint32_t>(s, layout.last);
    const std::uint32_t reference = BoardSnapshotLayout::read<std::uint32_t>(s, layout.reference);
    const std::string code = layout.textOf(s, layout.code, 24);

    ListRow::setText(labelStockCode, QString::fromStdString(win32::gbkToUtf8(code)));
    ListRow::setText(labelStockName, QString::fromStdString(win32::gbkToUtf8(layout.textOf(s, layout.name, 32))));
    ListRow::setSheet(labelStockCode, colourSheet(textColor));
    ListRow::setSheet(labelStockName, colourSheet(textColor));
    // Both prices are unsigned 32-bit values, so they are widened before subtracting to allow a
    // negative result. For last 95000 and reference 100000 the difference is -5000, shown with two
    // decimals as "-0.50" and "-5.00%".
    const std::int64_t d = static_cast<std::int64_t>(last) - static_cast<std::int64_t>(reference);
    const std::int64_t magnitude = d < 0 ? -d : d;
    ListRow::setText(labelNewPrice, last ? QString::number(last / 10000.0, 'f', decimals) : QString());
    ListRow::setText(labelLimitValue, last ? (d < 0 ? QStringLiteral("-") : QString())
                                        + QString::number(magnitude / 10000.0, 'f', decimals)
                                  : QString());
    // The percentage also needs a reference price other than zero, as it is the divisor.
    ListRow::setText(labelLimitPercent, last && reference ? (d < 0 ? QStringLiteral("-") : QString())
                                                       + QString::number(magnitude * 100.0 / reference, 'f', decimals)
                                                       + QStringLiteral("%")
                                                 : QString());
    const QColor& headColour = last > reference ? upColor : last < reference ? downColor : flatColor;
    for (QLabel* l : {labelNewPrice, labelLimitValue, labelLimitPercent})
        ListRow::setSheet(l, colourSheet(headColour));

    // Formats without these fields get 0 and -1, values that match none of the special cases
    // below.
    const int kind = layout.kind >= 0 ? BoardSnapshotLayout::read<std::int32_t>(s, layout.kind) : 0;
    const int marketFlag = layout.marketFlag >= 0 ? BoardSnapshotLayout::read<std::int32_t>(s, layout.marketFlag) : -1;
    // Only the upper four bits of the low byte decide: 0x31 counts, while 21, which is 0x15, does
    // not.
    const bool fundOrBond = stock && ((kind & 0xF0) == 0x30 || (kind & 0xF0) == 0x40);
    const std::int64_t previousTotal = BoardSnapshotLayout::read<std::int64_t>(p, layout.totalVolume);
    const std::int64_t currentTotal = BoardSnapshotLayout::read<std::int64_t>(s, layout.totalVolume);
    // r runs through both lists from top to bottom, with sell rows below 10. For five levels it
    // goes from 5 to 14: r = 5 is sell level 5 with type 6, r = 9 sell level 1 with type 10, r =
    // 10 buy level 1 with type 12, and r = 14 buy level 5 with type 16. Type 11, the latest price,
    // is skipped.
    for (int r = std::max(10 - levelCount, 0); r <= levelCount + 9; ++r) {
        const bool ask = r < 10;
        const int level = ask ? 10 - r : r - 9;
        const int type = ask ? r + 1 : r + 2;
        BoardRowData row;
        row.priceType = type;
        row.decimals = decimals;
        row.priceColor = row.volumeColor = textColor;
        // A futures or option record holds five levels: the rows beyond stay empty.
        if (level <= layout.levels) {
            const std::uint32_t raw = ask ? layout.askPriceOf(s, level) : layout.bidPriceOf(s, level);
            const std::int64_t v = ask ? layout.askVolumeOf(s, level) : layout.bidVolumeOf(s, level);
            row.price = raw / 10000.0;
            row.priceColor = row.volumeColor = raw > reference ? upColor : raw < reference ? downColor : textColor;
            // The division drops the remainder: a volume of 1234 shows as 12 for an ordinary
            // stock, as 123 for a fund or bond with market flag 0, and as 1234 with flag 1.
            if (!stock || (fundOrBond && marketFlag == 1))
                row.volume = v;
            else if (fundOrBond && marketFlag == 0)
                row.volume = v / 10;
            else
                row.volume = v / 100;
            // Both totals must be above zero, which rules out comparing with a cleared snapshot.
            if (raw > 0 && previousTotal > 0 && currentTotal > 0) {
                // Looks for the same price in the previous record instead of the same level,
                // because levels shift as the price moves. Either side may match, the sell side
                // first at each level. A price not found among the compared levels leaves the
                // change at zero.
                for (int j = 1; j <= std::min(levelCount, layout.levels); ++j) {
                    // -1 marks a price that was not found, so a previous volume of 0 still counts
                    // as a match.
                    std::int64_t pv = -1;
                    if (layout.askPriceOf(p, j) == raw)
                        pv = layout.askVolumeOf(p, j);
                    else if (layout.bidPriceOf(p, j) == raw)
                        pv = layout.bidVolumeOf(p, j);
                    if (pv < 0)
                        continue;
                    // Each volume is rounded to hundreds before subtracting: 1260 becomes 13 and
                    // 1149 becomes 11, so the change is +2.
                    row.change = stock ? static_cast<int>((v + 50) / 100 - (pv + 50) / 100) : static_cast<int>(v - pv);
                    break;
                }
            }
            if (row.change > 0)
                row.changeColor = upColor;
            else if (row.change < 0)
                row.changeColor = downColor;
        }
        QListWidget* list = ask ? listWidget_Sell : listWidget_Buy;
        // Turns the type into a row number from the top. With five levels, sell type 6 gives 6 - 6
        // = 0 and type 10 gives 4; buy type 12 gives 0. This has to match the order in which
        // OnSetBSHandicapNum builds the rows.
        const int item = ask ? type - (11 - levelCount) : type - 12;
        if (auto* widget = qobject_cast<ListRow*>(list->itemWidget(list->item(item))))
            widget->setRowData(row);
    }

    // An empty code means no record is held, so the buttons show their captions without a price.
    if (code.empty()) {
        ListRow::setText(btnHighLimit, QStringLiteral(" 涨停 "));
        ListRow::setText(btnLowLimit, QStringLiteral(" 跌停 "));
        ListRow::setSheet(btnHighLimit, colourSheet(textColor));
        ListRow::setSheet(btnLowLimit, colourSheet(textColor));
        return;
    }
    if (fundOrBond) {
        ListRow::setText(btnHighLimit, QStringLiteral(" 涨停 -"));
        ListRow::setText(btnLowLimit, QStringLiteral(" 跌停 -"));
        return;
    }
    QString up;
    QString down;
    // For this case fixed limit texts replace the prices of the record. The flag is read by its
    // byte offset in stockBasicInfo, which SetStockCode zeroes before each lookup so that the
    // previous stock's flag is gone.
    if (stock && kind == 21 && reinterpret_cast<const char*>(stockBasicInfo)[188] == 'P') {
        up = QStringLiteral("9999.99");
        down = QStringLiteral("0.01");
    } else if (layout.limitUp >= 0) {
        up = price(BoardSnapshotLayout::read<std::uint32_t>(s, static_cast<std::size_t>(layout.limitUp)), decimals);
        down = price(BoardSnapshotLayout::read<std::uint32_t>(s, static_cast<std::size_t>(layout.limitDown)), decimals);
    } else {
        // Layouts with -1 as limit offset take this path and search the shared option list for the
        // code on the board.
        up = price(GetUpDownLimitData(boardCode, boardMarket, true), decimals);
        down = price(GetUpDownLimitData(boardCode, boardMarket, false), decimals);
    }
    ListRow::setText(btnHighLimit, QStringLiteral(" 涨停 ") + up);
    ListRow::setText(btnLowLimit, QStringLiteral(" 跌停 ") + down);
    ListRow::setSheet(btnHighLimit, colourSheet(upColor));
    ListRow::setSheet(btnLowLimit, colourSheet(downColor));
}

// Returns the raw upper or lower limit price of an option, or 0 when the input is unusable, no
// list is available or the code is not in it. The caller formats 0 like any other price.
unsigned TZQBiz_QMarketBoard::GetUpDownLimitData(char* code, int market, bool up)
{
    if (!code || !code[0] || market < 0)
        return 0;
    CTZ_TradeGroupBase* access = TZQBiz_TradeGroupBase();
    // Loads the list when the shared object holds none yet, which can happen before the answer to
    // the basic information request has come.
    if (!access->optionBasicInfo || access->optionBasicInfoCount <= 0)
        access->GetMarketBasicInfo(TZTRADE_OPTION);
    if (!access->optionBasicInfo || access->optionBasicInfoCount <= 0)
        return 0;
    for (int i = 0; i < access->optionBasicInfoCount; ++i) {
        const char* record = reinterpret_cast<const char*>(&access->optionBasicInfo[i]);
        // Comparing 16 bytes and requiring a code shorter than 16 includes the terminator in the
        // match, so a code that is merely the beginning of a longer one is not accepted. The
        // market must agree as well, since the same code could be listed in two markets.
        if (std::strncmp(record, code, 16) == 0 && std::strlen(code) < 16
            && BoardSnapshotLayout::read<std::int32_t>(record, 232) == market)
            return BoardSnapshotLayout::read<std::uint32_t>(record, up ? 148 : 152);
    }
    return 0;
}
