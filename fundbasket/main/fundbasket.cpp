#include "fundbasket/main/fundbasket.h"

#include "deskwidgets/market/TZ_QEtfListPopup.h"
#include "fundbasket/common/constants.h"
#include "fundbasket/common/promptbox.h"
#include "fundbasket/main/etfinfocalls.h"
#include "fundbasket/main/modulestylesheet.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/panes/leftetflistarea.h"
#include "fundbasket/panes/rightboardarea.h"
#include "fundbasket/panes/singletradepanel.h"
#include "fundbasket/panes/stockmarketboard.h"
#include "fundbasket/panes/stockmarketdisplay.h"
#include "fundbasket/panes/topbasketlistarea.h"
#include "fundbasket/settingsdialog/etfsettingdialog.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/WindowMessageIds.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "signon/CrashDumpRoutine.h"
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <algorithm>
#include <cstring>

int fundbasket::s_nOpenCount = 0;
bool fundbasket::s_bMessageBoxBusy = false;

namespace {

// The quote board's ten levels are taller than the window on a 768-line screen: there the
// board scrolls instead of being cut off, and widens by the scroll bar while it shows.
QScrollArea* boardScroller(QWidget* board)
{
    auto* scroller = new QScrollArea(board->parentWidget());
    scroller->setObjectName(QStringLiteral("rightScroll"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidgetResizable(true);
    scroller->setWidget(board);
    const int width = board->maximumWidth();
    scroller->setFixedWidth(width);
    QObject::connect(scroller->verticalScrollBar(), &QScrollBar::rangeChanged, scroller, [scroller, width](int, int max) {
        const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
        scroller->setFixedWidth(width + (max > 0 ? bar : 0));
    });
    return scroller;
}

} // namespace

struct fundbasket::Form
{
    QHBoxLayout* horizontalLayout = nullptr;
    QSplitter* splitterHor = nullptr;
    LeftEtfListArea* leftArea = nullptr;
    QSplitter* splitterVer = nullptr;
    TopBasketListArea* topArea = nullptr;
    BottomQueryArea* bottomArea = nullptr;
    RightBoardArea* rightArea = nullptr;
};

fundbasket::fundbasket(QWidget* parent)
    : QWidget(parent)
    , ui(new Form)
    , m_dataManager(this)
    , m_openRecord{}
    , m_pParent(parent)
{
    setupForm();
    InstallCrashHandler();
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(WindowTitle);
    ui->leftArea->resize(310, 100);
    ui->splitterVer->setStretchFactor(0, 1);
    ui->splitterVer->setStretchFactor(1, 0);
    // the order panels have a column of their own, so the queries need only a few rows
    ui->bottomArea->setMinimumHeight(QueryAreaMinimumHeight);
    ui->splitterHor->setStretchFactor(0, 0);
    ui->splitterHor->setStretchFactor(1, 1);
    ui->leftArea->attachSplitter(ui->splitterHor, 0);
    ui->splitterVer->installEventFilter(this);
    ui->splitterHor->installEventFilter(this);
    connect(ui->splitterVer, &QSplitter::splitterMoved, this, [this] { m_bSplitDragged = true; });
    initConnections();
    ++s_nOpenCount;
}

fundbasket::~fundbasket()
{
    --s_nOpenCount;
    delete ui;
    // the message bridge member then stops the worker thread, before the panes go
}

void fundbasket::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("fundbasket"));
    resize(569, 248);
    setStyleSheet(moduleStyleSheet());
    ui->horizontalLayout = new QHBoxLayout(this);
    ui->horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui->horizontalLayout->setSpacing(0);
    ui->horizontalLayout->setContentsMargins(0, 0, 0, 0);
    ui->splitterHor = new QSplitter(this);
    ui->splitterHor->setObjectName(QStringLiteral("splitterHor"));
    ui->splitterHor->setOrientation(Qt::Horizontal);
    ui->splitterHor->setHandleWidth(3);
    ui->leftArea = new LeftEtfListArea(ui->splitterHor);
    ui->leftArea->setObjectName(QStringLiteral("leftArea"));
    ui->splitterHor->addWidget(ui->leftArea);
    ui->splitterVer = new QSplitter(ui->splitterHor);
    ui->splitterVer->setObjectName(QStringLiteral("splitterVer"));
    ui->splitterVer->setOrientation(Qt::Vertical);
    ui->splitterVer->setHandleWidth(3);
    ui->splitterVer->setChildrenCollapsible(false);
    ui->topArea = new TopBasketListArea(ui->splitterVer);
    ui->topArea->setObjectName(QStringLiteral("topArea"));
    ui->splitterVer->addWidget(ui->topArea);
    ui->bottomArea = new BottomQueryArea(ui->splitterVer);
    ui->bottomArea->setObjectName(QStringLiteral("bottomArea"));
    ui->splitterVer->addWidget(ui->bottomArea);
    ui->splitterHor->addWidget(ui->splitterVer);
    ui->horizontalLayout->addWidget(ui->splitterHor);
    // Below the basket the order panels would leave no room for its rows on a 1280x800 or
    // 1366x768 screen; beside the quote board they have the window's whole height.
    QTabWidget* panels = ui->bottomArea->panelTabs();
    panels->setMinimumWidth(std::max(panels->minimumWidth(), panels->minimumSizeHint().width()));
    // the column keeps its width: what the window or a collapsed list gives goes to the basket
    panels->setMaximumWidth(panels->minimumWidth());
    ui->horizontalLayout->addWidget(panels);
    ui->rightArea = new RightBoardArea(this);
    ui->rightArea->setObjectName(QStringLiteral("rightArea"));
    ui->rightArea->setMinimumSize(200, 0);
    ui->rightArea->setMaximumSize(200, 16777215);
    // the quote head takes what the board leaves; it keeps at least its first lines (name, latest
    // price, change) and the column scrolls below that
    ui->rightArea->marketDisplay()->setMinimumHeight(QuoteHeadMinimumHeight);
    ui->horizontalLayout->addWidget(boardScroller(ui->rightArea));
    setWindowTitle(tr("fundbasket"));
    QMetaObject::connectSlotsByName(this);
}

LeftEtfListArea* fundbasket::leftArea() const
{
    return ui->leftArea;
}

TopBasketListArea* fundbasket::topArea() const
{
    return ui->topArea;
}

BottomQueryArea* fundbasket::bottomArea() const
{
    return ui->bottomArea;
}

RightBoardArea* fundbasket::rightArea() const
{
    return ui->rightArea;
}

void fundbasket::initConnections()
{
    ui->leftArea->setDataManager(&m_dataManager);
    ui->topArea->setDataManager(&m_dataManager);
    ui->bottomArea->setDataManager(&m_dataManager);

    connect(ui->leftArea, &LeftEtfListArea::etfCodeClicked, ui->topArea, &TopBasketListArea::setEtfCode);
    // chosen in the list, the code box or the picker: the list highlights the basket's ETF
    connect(ui->topArea, &TopBasketListArea::updateBasketCodeChanged, ui->leftArea, &LeftEtfListArea::setShownEtf);
    connect(ui->topArea, &TopBasketListArea::updateTitleChanged, this, &QWidget::setWindowTitle);
    connect(ui->topArea, &TopBasketListArea::basketLocalTradeSignal, ui->bottomArea,
            &BottomQueryArea::basketLocalTradeSlot);
    connect(ui->topArea, &TopBasketListArea::singleCalCountSignal, ui->bottomArea, &BottomQueryArea::calCount);
    connect(ui->topArea, &TopBasketListArea::stkCostInfoSignal, ui->bottomArea, &BottomQueryArea::updateStkCostData);

    SingleTradePanel* const panels[3] = {ui->bottomArea->orderPanel1(), ui->bottomArea->orderPanel2(),
                                         ui->bottomArea->orderPanel3()};
    for (SingleTradePanel* panel : panels)
        connect(panel, &SingleTradePanel::stockCodeChanged, ui->rightArea, &RightBoardArea::setStockCode);
    // each panel offers its code to the two others
    const int sharing[6][2] = {{2, 1}, {2, 0}, {1, 2}, {1, 0}, {0, 1}, {0, 2}};
    for (const auto& pair : sharing)
        connect(panels[pair[0]], &SingleTradePanel::sendStockCode, panels[pair[1]], &SingleTradePanel::setStockCodeText);
    for (SingleTradePanel* panel : panels)
        connect(ui->rightArea->marketBoard(), &StockMarketBoard::stockPriceClicked, panel,
                &SingleTradePanel::setPriceFromBoard);
    connect(ui->rightArea, &RightBoardArea::updateImportBasket, m_dataManager.marketOperate(),
            &MarketOperate::updateImportBasket, Qt::QueuedConnection);

    // the instance number counts the windows living now, this one included
    m_openRecord.instance = s_nOpenCount + 1;
    m_openRecord.groupId = 20000;
    m_openRecord.windowId = 20101;
    win32::copyGbk(m_openRecord.title, int(sizeof m_openRecord.title), WindowTitle);

    connect(ui->topArea, &TopBasketListArea::multipleClicked, ui->topArea, [this] { openAnotherWindow(); });
    connect(ui->leftArea, &LeftEtfListArea::multipleClicked, ui->leftArea, [this] { openAnotherWindow(); });
    connect(ui->topArea, &TopBasketListArea::etfListClicked, ui->topArea, [this] { showEtfList(); });
    connect(ui->topArea, &TopBasketListArea::settingClicked, ui->topArea, [this] { openSettings(); });

    emit ui->leftArea->updateEtfListClicked();
}

void fundbasket::closeEvent(QCloseEvent* event)
{
    TradeOperate* trade = m_dataManager.tradeOperate();
    const QStringList armed = trade ? trade->armedFollowUps() : QStringList();
    if (!armed.isEmpty()) {
        const QString text = QStringLiteral("以下自动交易尚未完成：\n%1\n关闭窗口将终止它们，是否关闭？").arg(armed.join(QLatin1Char('\n')));
        if (PromptBox::exec(this, text, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
            event->ignore();
            return;
        }
        trade->logDroppedFollowUps(armed);
    }
    QWidget::closeEvent(event);
}

void fundbasket::openAnotherWindow()
{
    if (s_nOpenCount >= MaxOpenCount) {
        showMessageBox(this, QStringLiteral("达到窗口多开数量上限"), QMessageBox::Ok);
        return;
    }
    // a window outside the frame has no frame to open the next one
    if (!m_pParent)
        return;
    SendMessage(TZ_GetMainHwnd(), WM_FRAME_OPEN_FUNCTION, reinterpret_cast<WPARAM>(&m_openRecord), 0);
}

void fundbasket::showEtfList()
{
    static const QString noList = QStringLiteral("未获取到对应的ETF清单！");
    UiDataManager* store = m_dataManager.uiDataManager();
    const QByteArray code = store->currentEtfCode();
    if (code.isEmpty() || code.at(0) == '\0') {
        showMessageBox(this, noList, QMessageBox::Ok);
        return;
    }
    CTZMD_struETFRedemptionHead head = store->currentEtfHead();
    char* headOut = nullptr;
    char* listOut = nullptr;
    EtfInfoCalls& calls = EtfInfoCalls::current();
    calls.etfInfo(m_dataManager.marketOperate()->marketServerId(), head.code, head.market, headOut, listOut);
    if (headOut && listOut) {
        CTZMD_struETFRedemptionHead listHead;
        std::memcpy(&listHead, headOut, sizeof listHead);
        // the popup copies the head and the constituents it counts: the library hands the list
        // out whole, with the head of that list
        TZ_QEtfListPopup popup(listHead, reinterpret_cast<CTZMD_struETFRedemptionCodeList*>(listOut),
                               std::max(listHead.componentCount, 0), this);
        popup.exec();
    } else {
        showMessageBox(this, noList, QMessageBox::Ok);
    }
    void* headBuffer = headOut;
    void* listBuffer = listOut;
    if (headBuffer)
        calls.release(headBuffer);
    if (listBuffer)
        calls.release(listBuffer);
}

void fundbasket::openSettings()
{
    {
        EtfSettingDialog dialog(this);
        dialog.exec();
    }
    // the shown query tab follows the settings whatever the dialog ended with
    ui->bottomArea->refreshCurrentTab();
}

int fundbasket::showMessageBox(QWidget* parent, const QString& text, int buttons)
{
    if (s_bMessageBoxBusy)
        return QMessageBox::Cancel;
    s_bMessageBoxBusy = true;
    const int result = PromptBox::exec(parent, text, buttons);
    s_bMessageBoxBusy = false;
    return result;
}

bool fundbasket::eventFilter(QObject* watched, QEvent* event)
{
    // Until the user drags the split, each size of the window shares its height again: the
    // basket keeps its rows and more than half of it, the queries the rest.
    if (watched == ui->splitterVer && event->type() == QEvent::Resize && !m_bSplitDragged) {
        const int room = ui->splitterVer->height() - ui->splitterVer->handleWidth();
        const int top = std::max(ui->topArea->heightForBasketRows(BasketRowsShown), room * 11 / 20);
        ui->splitterVer->setSizes({top, std::max(room - top, 0)});
    }
    // a window too narrow for the basket's stacked form takes the room from an open list,
    // which keeps its codes and names
    if (watched == ui->splitterHor && event->type() == QEvent::Resize && !ui->leftArea->isCollapsed()) {
        QList<int> sizes = ui->splitterHor->sizes();
        const int wanted = ui->topArea->narrowWidth() - sizes.value(1);
        const int spare = sizes.value(0) - EtfListNarrowWidth;
        if (sizes.size() == 2 && wanted > 0 && spare > 0) {
            const int moved = std::min(wanted, spare);
            ui->splitterHor->setSizes({sizes[0] - moved, sizes[1] + moved});
        }
    }
    return QWidget::eventFilter(watched, event);
}

void fundbasket::keyPressEvent(QKeyEvent* event)
{
    // F1 and F2 from the order panels, which no longer sit inside the query area
    if (event->key() == Qt::Key_F1 || event->key() == Qt::Key_F2)
        ui->bottomArea->panelTabs()->setCurrentIndex(event->key() == Qt::Key_F1 ? 1 : 2);
    else
        QWidget::keyPressEvent(event);
}

bool fundbasket::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    // the trade settings changed: the price check and the fee rates are read again; the base
    // handling still sees every message
    if (eventType == "windows_generic_MSG" && message
        && static_cast<const MSG*>(message)->message == WM_TRADESET_CHANGED) {
        OemSetManager::instance()->reloadParams();
        ConfigManager::instance()->reloadFeeRates();
    }
    return QWidget::nativeEvent(eventType, message, result);
}
