/*
 * Trades a basket into a combination position that exists already, using the basket choice,
 * pricing and order question of the base window. A position chosen in the box goes through
 * announcePosition, which sets the closing tip and tells the main window. Methods that refill the
 * box block its signals meanwhile, so a refill leads to at most one announcement. The trade button
 * runs the link, position and name checks, then the question, the conflict check and the pricing,
 * and last placeAdjustment, which stops at the first step that fails.
 */
#include "spreadbook/tabs/TZ_BasketAdjust.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/TZ_QComboBox.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/CombModule.h"
#include "spreadbook/common/CombTools.h"
#include "spreadbook/common/HeldBackNotes.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cstring>

namespace comb {

namespace {

QHBoxLayout* makeRow(const char* name)
{
    auto* row = new QHBoxLayout;
    row->setObjectName(name);
    row->setSpacing(6);
    return row;
}

QSpacerItem* stretch()
{
    // The spacer has no owner until it is added; the layout that takes it deletes it.
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QString idText(const char* id)
{
    // The length is bounded by the record's id field, so an id that fills the field without a
    // terminating zero is not read past its end.
    return win32::fromGbk(id, int(strnlen(id, sizeof(ArbPositionRecord::id))));
}

} // namespace

TZ_BasketAdjust::TZ_BasketAdjust(QWidget* parent) : TZ_BasketTrade(parent, Variant::Adjust)
{
    buildPositionRows();
    connect(m_btnNewPos, &QPushButton::clicked, this, [this] { OnBtnNewPos(); });
    connect(m_cmbSelectPos, &TZ_QComboBox::clicked, this, [this] { LoadPositionList(); });
    connect(m_cmbSelectPos, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { OnPositionChosen(index); });
}

TZ_BasketAdjust::~TZ_BasketAdjust() = default;

// The new-position row and the position box go above the basket's rows, the tip below the
// switches.
void TZ_BasketAdjust::buildPositionRows()
{
    QHBoxLayout* row = makeRow("horizontalLayout");
    row->addItem(stretch());
    m_btnNewPos = new QPushButton(QStringLiteral("新建头寸"));
    m_btnNewPos->setObjectName("btnNewPos");
    m_btnNewPos->setFixedSize(75, 25);
    row->addWidget(m_btnNewPos);
    // The insert order matters: the button row takes index 0, then the position row takes index 1
    // below it, which moves the base's first row, the basket choice, to index 2.
    m_layout->insertLayout(0, row);

    row = makeRow("horizontalLayout_2");
    auto* label = new QLabel(QStringLiteral("选中头寸："));
    label->setObjectName("labelSelectPos");
    row->addWidget(label);
    m_cmbSelectPos = new TZ_QComboBox;
    m_cmbSelectPos->setObjectName("cmbSelectPos");
    m_cmbSelectPos->setMinimumSize(130, 25);
    m_cmbSelectPos->setView(new QListView(m_cmbSelectPos));
    row->addWidget(m_cmbSelectPos);
    row->addItem(stretch());
    m_layout->insertLayout(1, row);

    row = makeRow("horizontalLayout_7");
    // shown only while the chosen position is closing (no orders go into it then)
    m_labelTip = new QLabel(QStringLiteral("已平仓头寸不能进行"));
    m_labelTip->setObjectName("labelTip");
    m_labelTip->hide();
    row->addWidget(m_labelTip);
    row->addItem(stretch());
    // The layout's last item is the base's expanding spacer. The base adds 8 rows and the spacer,
    // the two inserts above make 11 items, so index 10 puts the tip between the last row and the
    // spacer.
    m_layout->insertLayout(m_layout->count() - 1, row);
}

void TZ_BasketAdjust::announcePosition(const QString& positionId, LPARAM front)
{
    const QByteArray id = win32::toGbk(positionId);
    showClosedTip(positionId);
    // SendMessage returns after the main window has handled the message, so the pointer into the
    // local id stays valid. A posted message would arrive after the id is gone, and a receiver
    // that needs the id later has to copy it.
    SendMessage(CombModule::mainWindow(), WM_COMB_POS_SELECTED, reinterpret_cast<WPARAM>(id.constData()), front);
}

void TZ_BasketAdjust::showClosedTip(const QString& positionId)
{
    // The state is asked by id at each call instead of being read from m_positions, whose records
    // date from the last refill.
    m_labelTip->setVisible(combTools().isClosingPosition(win32::toGbk(positionId).toStdString()));
}

void TZ_BasketAdjust::OnPositionChosen(int index)
{
    // Clearing the box gives -1 and a refill without positions ends with it; neither is a choice
    // to announce.
    if (index >= 0)
        announcePosition(m_cmbSelectPos->itemText(index), 0);
}

void TZ_BasketAdjust::ActivatePosition(const ArbPositionRecord& record)
{
    if (record.id[0] == '\0')
        return;
    {
        const QSignalBlocker quiet(m_cmbSelectPos);
        m_cmbSelectPos->clear();
        m_positions.assign(1, record);
        m_cmbSelectPos->addItem(idText(record.id));
        // Adding to an empty box makes entry 0 current by itself. Without going back to -1 here,
        // the setCurrentIndex(0) after the block would change nothing, send no signal and leave
        // the position unannounced.
        m_cmbSelectPos->setCurrentIndex(-1);
    }
    m_cmbSelectPos->setCurrentIndex(0);
}

void TZ_BasketAdjust::emptyPositions()
{
    // The box and m_positions are emptied together, since they are kept in the same order. When
    // signals are not blocked, the clear reports -1, which OnPositionChosen ignores.
    m_cmbSelectPos->clear();
    m_positions.clear();
    showClosedTip(QString());
}

void TZ_BasketAdjust::OnPositionDeleted(bool all, const char* positionId)
{
    // The id may be null when all positions go. It is compared as decoded text because that is
    // what the box holds; deleting a position that is not shown leaves this window as it is until
    // the next refill.
    const bool shown = positionId && positionId[0] && m_cmbSelectPos->currentText() == idText(positionId);
    if (!all && !shown)
        return;
    emptyPositions();
    ResetBasket();
}

void TZ_BasketAdjust::LoadPositionList()
{
    // Read before emptyPositions clears the box, or there would be nothing to find the former
    // choice by.
    const QString kept = m_cmbSelectPos->currentText();
    int chosen = -1;
    {
        // the refill itself announces nothing: the final choice is announced once below
        const QSignalBlocker quiet(m_cmbSelectPos);
        emptyPositions();
        m_positions = combTools().openPositions();
        for (const ArbPositionRecord& record : m_positions) {
            const QString id = idText(record.id);
            m_cmbSelectPos->addItem(id);
            if (id == kept)
                chosen = m_cmbSelectPos->count() - 1;
        }
        // When the kept position is gone, the first open one takes its place: with B shown and
        // only A and C still open, chosen becomes 0, which is A. Without open positions it stays
        // -1.
        if (chosen < 0 && !m_positions.empty())
            chosen = 0;
        m_cmbSelectPos->setCurrentIndex(chosen);
    }
    // Called directly because the blocked box sent no signal. It also announces a position that
    // merely stayed chosen.
    OnPositionChosen(chosen);
}

void TZ_BasketAdjust::OnBtnNewPos()
{
    std::string positionId;
    if (!TZ_COMPOS_CreateArbPos(ARB_POS_TYPE, 0, positionId, std::string())) {
        showMessage(QStringLiteral("创建头寸失败！"));
        // A zero id tells the main window that no position is chosen, as showEvent does for an
        // empty box.
        PostMessage(CombModule::mainWindow(), WM_COMB_POS_SELECTED, 0, 0);
        return;
    }
    const QString name = m_basketSource ? m_cmbSelectBasket->currentText() : m_lineEditBasket->text();
    if (!name.isEmpty() && !TZ_COMPOS_SetArbPosName(ARB_POS_TYPE, positionId, win32::toGbk(name).toStdString())) {
        showMessage(QStringLiteral("设置头寸名称失败！"));
        return;
    }
    const QString id = win32::fromGbk(positionId.c_str(), int(positionId.size()));
    {
        // inserting shifts the current entry; only the new position's choice is announced
        const QSignalBlocker quiet(m_cmbSelectPos);
        m_cmbSelectPos->insertItem(0, id);
        ArbPositionRecord record;
        std::memset(&record, 0, sizeof record);
        if (TZ_COMPOS_GetArbPosInfoByIdentify(ARB_POS_TYPE, positionId, reinterpret_cast<char*>(&record)))
            m_positions.insert(m_positions.begin(), record);
        m_cmbSelectPos->setCurrentIndex(0);
    }
    announcePosition(id, 0);
    // Posted, so it is handled from the message queue after the announcement above, which was sent
    // and is already done.
    PostMessage(CombModule::mainWindow(), WM_COMB_REFRESH_POSLIST, 0, 0);
}

void TZ_BasketAdjust::OnBtnAdjust()
{
    if (!linksReady())
        return;
    const QString positionId = m_cmbSelectPos->currentText();
    if (positionId.isEmpty()) {
        showMessage(QStringLiteral("请新建头寸或选中已有头寸进行调整！"), QSize(320, 150));
        return;
    }
    QString name;
    // This call also reads the controls into m_settings, which the question and the orders below
    // work from, so it has to come before them.
    if (!checkedBasketName(name))
        return;
    // Filled only by the percentage row, which the adjust window does not have; it stays 0 and is
    // not used further.
    double noPercentage = 0;
    // the position id and the basket name are data: they show as written, never as markup
    const QString heading =
        tr("<br>调入头寸：") + positionId.toHtmlEscaped() + tr("<br>批量调整：") + name.toHtmlEscaped();
    if (!confirmOrder(heading, noPercentage))
        return;
    const std::string id = win32::toGbk(positionId).toStdString();
    // An empty basket skips the comparison here and is reported by pricedOrders below.
    if (!m_items.empty() && combTools().conflictsWithPosition(id, m_items)) {
        OnMessageBoxWnd(this, QStringLiteral("提示"),
                        QStringLiteral("部分个股委托方式与原头寸内个股开仓方式不一致,不允许委托！"), QSize(450, 150),
                        QRect(5, 0, 5, 0), QColor(240, 240, 240));
        return;
    }
    std::vector<ComEntrustItem> orders;
    if (pricedOrders(orders, QStringLiteral("成分股没有委托数量，不能调整！"), QSize(280, 150)))
        placeAdjustment(positionId, name, orders);
}

// Steps from the position's state to the adjustment orders; the position is announced after
// the orders were handed over, whether they were taken or not.
bool TZ_BasketAdjust::placeAdjustment(const QString& positionId, const QString& name,
                                      const std::vector<ComEntrustItem>& orders)
{
    const std::string id = win32::toGbk(positionId).toStdString();
    ArbPositionRecord position;
    std::memset(&position, 0, sizeof position);
    // The record is fetched anew by id, because the position may have changed since the box was
    // filled or while the question was open.
    if (!TZ_COMPOS_GetArbPosInfoByIdentify(ARB_POS_TYPE, id, reinterpret_cast<char*>(&position))) {
        showMessage(QStringLiteral("获取头寸信息失败！"));
        return false;
    }
    if (position.status >= CombTools::kClosingStatus) {
        showMessage(QStringLiteral("不允许向非开仓状态的头寸调入篮子！"), QSize(320, 150));
        return false;
    }
    std::string comId;
    // A null result means success with comId filled in; otherwise the result is the UTF-8 text to
    // show.
    if (const char* failed = combTools().combinationOf(id, currentAccountEntry(), comId)) {
        showMessage(QString::fromUtf8(failed));
        return false;
    }
    // The basket's name is given only to a position without one, so a name it already has is kept.
    if (position.name[0] == '\0' && !name.isEmpty()
        && !TZ_COMPOS_SetArbPosName(ARB_POS_TYPE, id, win32::toGbk(name).toStdString())) {
        showMessage(QStringLiteral("设置头寸名称失败！"));
        return false;
    }
    // Both limit switches go to the combination before the orders, with the state the boxes have
    // now.
    if (!TZ_COMPOS_SetComLimitUpDown(ARB_POS_TYPE, id, comId, m_checkHighLimitUnSell->isChecked(),
                                     m_checkLowLimitUnBuy->isChecked())) {
        showMessage(QStringLiteral("设置涨跌停限制失败！"));
        return false;
    }
    const bool adjusted = HeldBackNotes::placeAndTell(
        ARB_POS_TYPE, id, QStringLiteral("调整失败！"),
        [&] { return TZ_COMPOS_ComAdjustEntrust(ARB_POS_TYPE, id, comId, orders, nullptr); },
        [this](const QString& text, const QSize& size) { showMessage(text, size); });
    // The 1 marks an announcement after placing orders; a plain choice in the box sends 0.
    announcePosition(positionId, 1);
    return adjusted;
}

void TZ_BasketAdjust::showEvent(QShowEvent* event)
{
    TZ_BasketTrade::showEvent(event);
    // switching to this tab makes the position tabs follow the position chosen here
    if (m_cmbSelectPos->currentText().isEmpty())
        PostMessage(CombModule::mainWindow(), WM_COMB_POS_SELECTED, 0, 0);
    else
        announcePosition(m_cmbSelectPos->currentText(), 0);
}

} // namespace comb
