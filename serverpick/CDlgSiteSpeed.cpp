/*
 * Shows market and trade sites in two tables, fills in their speed-test ratings and lets the user
 * choose one site of each kind. The caller supplies both lists with the current indices and reads
 * the choices back through GetSelectSite. Speed answers arrive as window messages; the handlers
 * fetch the records, match them to rows by address and port, and release the data. A market row
 * number is also its index in the market list, whereas trade rows are filtered by account type, so
 * trade choices are translated between row and list index.
 */
#include "serverpick/CDlgSiteSpeed.h"
#include "ui_CDlgSiteSpeed.h"

#include "include/AnswerHead.h"
#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "include/WindowMessageIds.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "serverpick/CDlgSiteManager.h"
#include "serverpick/MarketSiteCalls.h"

#include <QCloseEvent>
#include <QStandardItemModel>
#include <algorithm>
#include <cstring>

namespace {

// The port is kept as an integer under its own role beside the displayed text, so that matching a
// row compares numbers and does not parse the cell.
constexpr int portRole = Qt::UserRole + 1;

struct RatingLook
{
    int rating;
    const char* text;
    QColor colour;
};
// Maps a rating code to the text and colour of the state column. ShowRating searches it by code,
// so the order of the entries does not matter.
const RatingLook ratingLooks[] = {
    {-2, "连接中", QColor(225, 135, 0)},
    {-1, "连接失败", QColor(220, 20, 60)},
    {0, "超时", QColor(255, 0, 0)},
    {1, "良好", QColor(0, 127, 0)},
    {2, "一般", QColor(255, 140, 0)},
    {3, "差", QColor(244, 164, 96)},
    {4, "连接成功", QColor(0, 220, 0)},
};

void setUpModel(QStandardItemModel* model)
{
    // clear() drops the headers and the column count too, so both are set again here. The later
    // refills use removeRows, which keeps them.
    model->clear();
    model->setColumnCount(5);
    model->setHorizontalHeaderLabels({QString::fromUtf8("主站名称"), QString::fromUtf8("站点地址"),
                                      QString::fromUtf8("端口"), QString::fromUtf8("延时(ms)"),
                                      QString::fromUtf8("连接状态")});
}

// Builds one row in the column order that the rest of the code addresses by number: 0 name, 1
// address, 2 port, 3 delay, 4 state. Delay starts at -1 and state as not connected until a speed
// answer matches the row. The items belong to the model once appended.
QList<QStandardItem*> siteRow(const char* name, int nameSize, const char* address, int addressSize, int port)
{
    auto* portItem = new QStandardItem(QString::number(port));
    portItem->setData(port, portRole);
    auto* stateItem = new QStandardItem(QString::fromUtf8("未连接"));
    stateItem->setTextAlignment(Qt::AlignCenter);
    return {new QStandardItem(win32::fromGbk(name, nameSize)), new QStandardItem(win32::fromGbk(address, addressSize)),
            portItem, new QStandardItem(QStringLiteral("-1")), stateItem};
}

QString gbkField(const char* field, int size)
{
    return win32::fromGbk(field, size);
}

} // namespace

CDlgSiteSpeed::CDlgSiteSpeed(int accountType, QWidget* parent)
    : CSiteDialogFrame(parent)
    , ui(new Ui::CDlgSiteSpeed)
    , marketModel(new QStandardItemModel(this))
    , tradeModel(new QStandardItemModel(this))
    , accountType(accountType)
{
    ui->setupUi(body());
    // The widgets are built inside body() but the slots are on this dialog, so the connection by
    // name is made on this. It must follow setupUi, because it looks up child widgets that have to
    // exist by then.
    QMetaObject::connectSlotsByName(this);
    adoptForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setUpModel(marketModel);
    setUpModel(tradeModel);
    ui->tV_MSite->setModel(marketModel);
    ui->tV_TSite->setModel(tradeModel);
    ShowChosenTable();
    marketSites.clear();
    tradeSites.clear();
}

CDlgSiteSpeed::~CDlgSiteSpeed()
{
    delete ui;
}

void CDlgSiteSpeed::ShowChosenTable()
{
    const bool market = ui->rBtn_Market->isChecked();
    ui->tV_MSite->setVisible(market);
    ui->tV_TSite->setVisible(!market);
}

void CDlgSiteSpeed::SetMarketSites(const std::vector<TZ_MarketInfo>& sites, int current)
{
    marketModel->removeRows(0, marketModel->rowCount());
    if (sites.empty())
        return;
    for (const auto& site : sites)
        marketModel->appendRow(siteRow(site.Name, sizeof site.Name, site.Address, sizeof site.Address, site.Port));
    ColourRow(marketModel, current, true);
    ui->tV_MSite->resizeColumnsToContents();
    marketSites = sites;
    selectedMarket = current;
}

// Lists only the sites of this dialog's account type but stores the whole list, so current and
// selectedTrade are indices into the full list and not row numbers. With account type 1, sites of
// types 0, 1, 1 and current 2, the table has two rows and row 1 is coloured.
void CDlgSiteSpeed::SetTradeSites(const std::vector<TZ_TradeInfo>& sites, int current)
{
    tradeModel->removeRows(0, tradeModel->rowCount());
    if (!sites.empty()) {
        for (size_t k = 0; k < sites.size(); ++k) {
            const TZ_TradeInfo& site = sites[k];
            if (site.AccountType != accountType)
                continue;
            tradeModel->appendRow(siteRow(site.Name, sizeof site.Name, site.Address, sizeof site.Address, site.Port));
            if (static_cast<int>(k) == current)
                ColourRow(tradeModel, tradeModel->rowCount() - 1, true);
        }
        ui->tV_TSite->resizeColumnsToContents();
        tradeSites = sites;
        selectedTrade = current;
        tradeRowCount = tradeModel->rowCount();
    }
    // Registers this window with the manager even when the list is empty. The cast gives null for
    // no parent or one of another class, and then nothing is registered.
    if (auto* manager = qobject_cast<CDlgSiteManager*>(parentWidget()))
        manager->SetSpeedWnd(win32::handleOf(this));
}

void CDlgSiteSpeed::GetSelectSite(int& market, int& trade) const
{
    market = selectedMarket;
    trade = selectedTrade;
}

// Closing from the title bar hands the choices back as "返回" does.
void CDlgSiteSpeed::closeEvent(QCloseEvent* event)
{
    // accept() ends the dialog with the accepted result; the default close handling of QDialog
    // would reject it.
    accept();
    event->accept();
}

// Takes the two speed messages, whose wParam carries a pointer to the answer head, and leaves
// everything else to the base class. Returning true stops Qt from handling the message further.
bool CDlgSiteSpeed::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType == "windows_generic_MSG" && message) {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_MARKET_SPEED_RESULT)
            return OnMarketSpeedAnswer(reinterpret_cast<const char*>(msg->wParam));
        if (msg->message == WM_TRADE_SPEED_RESULT)
            return OnTradeSpeedAnswer(reinterpret_cast<char*>(msg->wParam));
    }
    return CSiteDialogFrame::nativeEvent(eventType, message, result);
}

// Returns true without fetching for a null head, another data type or a failed answer. Otherwise
// the result tells whether there were both records and rows to compare, not whether a row was
// updated.
bool CDlgSiteSpeed::OnMarketSpeedAnswer(const char* head)
{
    if (!head)
        return true;
    AnswerHead answer;
    // Copying into a local gives properly aligned access whatever the alignment of the incoming
    // buffer.
    std::memcpy(&answer, head, sizeof answer);
    if (answer.id != DATATYPE_MARKET_SPEED || answer.result != 0)
        return true;

    serverpick::MarketSiteCalls& calls = serverpick::MarketSiteCalls::current();
    char* data = nullptr;
    int count = 0;
    const int fetched = calls.GetSpeedData(data, count);
    bool handled = false;
    if (fetched != -1 && data && count > 0 && marketModel->rowCount() > 0) {
        for (int row = 0; row < marketModel->rowCount(); ++row) {
            const QString address = marketModel->item(row, 1)->text();
            const int port = marketModel->item(row, 2)->data(portRole).toInt();
            for (int i = 0; i < count; ++i) {
                SpeedTestRecord record;
                std::memcpy(&record, data + i * sizeof(SpeedTestRecord), sizeof record);
                // The integer test comes first, so the GBK address is converted only for records
                // with the same port. The first match wins, and a row without a match keeps its
                // earlier rating.
                if (record.server.port == port && gbkField(record.server.address, 128) == address) {
                    ShowRating(marketModel, row, record.rating, record.delay);
                    break;
                }
            }
        }
        handled = true;
    }
    void* raw = data;
    // The release has to come after the matching loop, which reads the records straight from this
    // buffer.
    calls.ReleaseData(raw, true);
    return handled;
}

// Works like the market handler, except that the fetch needs the answer head itself and a record
// must also have this dialog's account type, since one address and port may serve several types.
bool CDlgSiteSpeed::OnTradeSpeedAnswer(char* head)
{
    if (!head)
        return true;
    AnswerHead answer;
    std::memcpy(&answer, head, sizeof answer);
    if (answer.id != TRADE_SPEED_DATA_TYPE || answer.result != 0)
        return true;

    char* data = nullptr;
    int count = 0;
    const int fetched = TZ_DCTradeGetSpeedData(head, 0, data, count, 0);
    bool handled = false;
    if (fetched != -1 && data && count > 0 && tradeModel->rowCount() > 0) {
        for (int row = 0; row < tradeModel->rowCount(); ++row) {
            const QString address = tradeModel->item(row, 1)->text();
            const int port = tradeModel->item(row, 2)->data(portRole).toInt();
            for (int i = 0; i < count; ++i) {
                TradeSpeedTestRecord record;
                std::memcpy(&record, data + i * sizeof(TradeSpeedTestRecord), sizeof record);
                if (record.site.port == port && record.site.accountType == accountType &&
                    gbkField(record.site.address, 128) == address) {
                    ShowRating(tradeModel, row, record.rating, record.delay);
                    break;
                }
            }
        }
        handled = true;
    }
    TZ_DCTrade_ReleasePointer(data, true);
    return handled;
}

void CDlgSiteSpeed::ShowRating(QStandardItemModel* model, int row, int rating, int delay)
{
    QStandardItem* state = model->item(row, 4);
    // Text and colour are reset first, so a code missing from the table leaves the state blank and
    // not showing the previous rating. Rating 1 with delay 35 gives a green "良好" and "35"; rating
    // 9 gives an empty state, with the delay still written.
    state->setText(QString());
    state->setForeground(QBrush());
    for (const auto& look : ratingLooks) {
        if (look.rating == rating) {
            state->setText(QString::fromUtf8(look.text));
            state->setForeground(QBrush(look.colour, Qt::SolidPattern));
        }
    }
    model->item(row, 3)->setText(QString::number(delay));
}

// Marks a row as chosen or sets it back to white, leaving the state column untouched. Rows out of
// range are ignored, so callers can pass -1 for "no such row" without checking.
void CDlgSiteSpeed::ColourRow(QStandardItemModel* model, int row, bool chosen)
{
    if (row < 0 || row >= model->rowCount())
        return;
    const QBrush background(chosen ? QColor(0, 160, 0) : QColor(Qt::white));
    for (int column = 0; column < 4; ++column)
        model->item(row, column)->setBackground(background);
}

void CDlgSiteSpeed::on_rBtn_Trade_clicked()
{
    ShowChosenTable();
}

void CDlgSiteSpeed::on_rBtn_Market_clicked()
{
    ShowChosenTable();
}

// Changes no row itself; the ratings are updated when the speed messages reach nativeEvent.
void CDlgSiteSpeed::on_btn_Speed_clicked()
{
    if (auto* manager = qobject_cast<CDlgSiteManager*>(parentWidget()))
        manager->ReSpeedServer(win32::handleOf(this));
}

// With nothing selected the current index is invalid and its row is -1, which both choosing
// methods ignore.
void CDlgSiteSpeed::on_btn_Select_clicked()
{
    if (ui->rBtn_Market->isChecked())
        ChooseMarketRow(ui->tV_MSite->currentIndex().row());
    else
        ChooseTradeRow(ui->tV_TSite->currentIndex().row());
}

void CDlgSiteSpeed::on_btn_Cancel_clicked()
{
    accept();
}

void CDlgSiteSpeed::on_tV_MSite_doubleClicked(const QModelIndex& index)
{
    ChooseMarketRow(index.row());
}

void CDlgSiteSpeed::on_tV_TSite_doubleClicked(const QModelIndex& index)
{
    ChooseTradeRow(index.row());
}

void CDlgSiteSpeed::ChooseMarketRow(int row)
{
    if (row < 0 || row >= static_cast<int>(marketSites.size()))
        return;
    if (row != selectedMarket) {
        // The old row must lose its colour while selectedMarket still names it, that is, before
        // the assignment below.
        ColourRow(marketModel, selectedMarket, false);
        ColourRow(marketModel, row, true);
    }
    selectedMarket = row;
}

// Turns a table row into an index of the full trade list by comparing name, address, port and
// account type, because the filter shifts the row numbers. Entries equal in all four resolve to
// the first one; -1 means none was found.
int CDlgSiteSpeed::FindTradeSiteOfRow(int row) const
{
    if (row < 0 || row >= tradeModel->rowCount())
        return -1;
    const QString name = tradeModel->item(row, 0)->text();
    const QString address = tradeModel->item(row, 1)->text();
    const int port = tradeModel->item(row, 2)->data(portRole).toInt();
    for (size_t k = 0; k < tradeSites.size(); ++k) {
        const TZ_TradeInfo& site = tradeSites[k];
        if (site.AccountType == accountType && site.Port == port &&
            gbkField(site.Name, sizeof site.Name) == name && gbkField(site.Address, sizeof site.Address) == address)
            return static_cast<int>(k);
    }
    return -1;
}

int CDlgSiteSpeed::FindRowOfTradeSite(int site) const
{
    if (site < 0 || site >= static_cast<int>(tradeSites.size()))
        return -1;
    const TZ_TradeInfo& info = tradeSites[static_cast<size_t>(site)];
    const QString name = gbkField(info.Name, sizeof info.Name);
    const QString address = gbkField(info.Address, sizeof info.Address);
    // tradeRowCount dates from the last non-empty fill, while the model may have been emptied
    // since. Taking the smaller value keeps item() from returning null for a missing row.
    const int rows = std::min(tradeRowCount, tradeModel->rowCount());
    for (int row = 0; row < rows; ++row) {
        if (tradeModel->item(row, 0)->text() == name && tradeModel->item(row, 1)->text() == address &&
            tradeModel->item(row, 2)->data(portRole).toInt() == info.Port)
            return row;
    }
    return -1;
}

// With account type 1, sites of types 0, 1, 1 and site 2 selected, choosing row 0 finds site 1,
// turns row 1 white, colours row 0 and stores 1. A row that maps to no site leaves the choice
// unchanged.
void CDlgSiteSpeed::ChooseTradeRow(int row)
{
    if (row < 0)
        return;
    const int site = FindTradeSiteOfRow(row);
    if (site < 0)
        return;
    if (site != selectedTrade) {
        ColourRow(tradeModel, FindRowOfTradeSite(selectedTrade), false);
        ColourRow(tradeModel, row, true);
    }
    selectedTrade = site;
}
