/*
 * Three actions on a position's components share a pattern: copy the components, build the order
 * items, show a notice or a question, and pass the items to the store calls, whose result goes to
 * report(). All boxes go through showBox(), which works with one flag per tab and one shared by
 * the tabs. Cancelling makes its checks itself, while the other two actions start with
 * takeComponents().
 */
#include "fundbasket/query/tz_qryposinfo.h"

#include "fundbasket/common/promptbox.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

bool TZ_QryPosInfo::s_moduleBoxOpen = false;

namespace {

QList<TcColumnSetItem> positionTabColumns()
{
    return comb::TZ_QryPosInfo::componentColumns({QString(), QStringLiteral("序"), QStringLiteral("代码"),
                                                  QStringLiteral("名称"), QStringLiteral("委托方式"),
                                                  QStringLiteral("状态"), QStringLiteral("成交进度"),
                                                  QStringLiteral("委价"), QStringLiteral("委量"),
                                                  QStringLiteral("成交金额"), QStringLiteral("挂单量"),
                                                  QStringLiteral("已开量"), QStringLiteral("待开量")});
}

// The texts of an action of this tab; the none-ticked notice is the action's own.
comb::TZ_QryPosInfo::ActionTexts actionTexts(const QString& verb, const QString& nothingToDo,
                                             const QString& noneTicked)
{
    // With the verb 撤单 the first text becomes 头寸信息为空，撤单失败！ and the third 撤单失败！
    return {QStringLiteral("头寸信息为空，%1失败！").arg(verb), nothingToDo, QStringLiteral("%1失败！").arg(verb),
            noneTicked, 250};
}

} // namespace

TZ_QryPosInfo::TZ_QryPosInfo(QWidget* parent)
    : comb::TZ_QryPosInfo(parent, OemSetManager::etfTransactionId(), positionTabColumns(), -1)
{
    // emitted from inside the menu's action: the receiver must not destroy the tab right there
    connect(contextMenu()->addAction(QStringLiteral("关闭当前标签")), &QAction::triggered, this,
            [this] { emit currentLabelClose(); });
    closeButton()->hide();
}

int TZ_QryPosInfo::showBox(const QString& text, int buttons)
{
    // m_boxOpen stays untouched here; confirm() reads the result as a refusal, and a notice is
    // dropped.
    if (s_moduleBoxOpen)
        return QMessageBox::Cancel;
    m_boxOpen = true;
    const int pressed = PromptBox::execOnce(s_moduleBoxOpen, this, text, buttons);
    m_boxOpen = false;
    return pressed;
}

// The width is ignored, so the 250 that callers pass has no effect on this tab.
void TZ_QryPosInfo::notify(const QString& text, int)
{
    showBox(text, QMessageBox::Ok);
}

bool TZ_QryPosInfo::confirm(const QString& text, int)
{
    return showBox(text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool TZ_QryPosInfo::confirmTicked(const ActionTexts& texts, bool anyTicked, const QString& question)
{
    if (!anyTicked) {
        notify(texts.noneTicked, texts.noneTickedWidth);
        return false;
    }
    return confirm(question, 250);
}

void TZ_QryPosInfo::cancelComponents()
{
    static const ActionTexts texts = actionTexts(QStringLiteral("撤单"), QStringLiteral("无需要撤单的成分股！"),
                                                 QStringLiteral("请勾选需要撤单的数据！"));
    // the ticks come first here, before the position is looked at
    const std::vector<Component> components = copyComponents();
    // With nothing ticked and no position, the user gets the none-ticked notice, not the
    // empty-position one.
    const std::vector<ComCancelItem> items = cancelItems(components);
    if (items.empty()) {
        notify(texts.noneTicked, texts.noneTickedWidth);
        return;
    }
    if (!hasPosition()) {
        notify(texts.emptyPosition, 250);
        return;
    }
    // The pending check is given all the copied components, not just the ticked ones.
    if (components.empty() || !anyPending(components)) {
        notify(texts.nothingToDo, 250);
        return;
    }
    if (!confirm(QStringLiteral("请确认对选择的成分股进行撤单操作！"), 250))
        return;
    // The items were fixed before the question was shown; the key and the ids are read after the
    // answer.
    report(storeCalls().cancel(key(), positionId(), combinationId(), items), texts);
}

void TZ_QryPosInfo::repairComponents()
{
    static const ActionTexts texts = actionTexts(QStringLiteral("补单"), QStringLiteral("当前无可以补单的成分股！"),
                                                 QStringLiteral("请勾选需要进行补单的数据！"));
    std::vector<Component> components;
    // On false the action ends without a notice from here.
    if (!takeComponents(texts, components))
        return;
    // only the ticked components go, none of them flagged not traded
    components.erase(std::remove_if(components.begin(), components.end(), [](const Component& c) { return !c.ticked; }),
                     components.end());
    const std::vector<ComEntrustItem> items = entrustItems(components, false);
    // The items decide, not the ticks: ticked components that yield no item lead to the
    // none-ticked notice as well.
    if (!confirmTicked(texts, !items.empty(), QStringLiteral("请确认进行补单操作！")))
        return;
    report(storeCalls().repair(key(), positionId(), combinationId(), items), texts);
}

void TZ_QryPosInfo::cancelAndRepair()
{
    static const ActionTexts texts = actionTexts(QStringLiteral("撤+补"), QStringLiteral("当前无可以撤+补的成分股！"),
                                                 QStringLiteral("请勾选需要进行，撤+补的数据！"));
    std::vector<Component> components;
    if (!takeComponents(texts, components))
        return;
    const std::vector<ComCancelItem> items = cancelItems(components);
    if (!confirmTicked(texts, !items.empty(), QStringLiteral("请确认进行撤+补操作！")))
        return;
    // reEntrustParams() is read only after the user has agreed, unlike the items.
    report(storeCalls().reEntrust(key(), positionId(), combinationId(), items, reEntrustParams()), texts);
}
