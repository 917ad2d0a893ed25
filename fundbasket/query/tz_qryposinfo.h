#pragma once

#include "spreadbook/tabs/TZ_QryPosInfo.h"

// The tab of one combination position that a basket order of this module opened: the
// combination module's summary tab under the module's transaction key, with fewer columns, no
// close action, the module's prompt box and a menu entry that asks the bottom area to close it.
class TZ_QryPosInfo : public comb::TZ_QryPosInfo
{
    Q_OBJECT

public:
    explicit TZ_QryPosInfo(QWidget* parent = nullptr);

    void cancelComponents() override;
    void repairComponents() override;
    void cancelAndRepair() override;

    // A prompt box of this tab runs: its action goes on when the box returns, so the tab must
    // not be destroyed before.
    bool isBoxOpen() const { return m_boxOpen; }
    // A prompt box of any position tab runs; another one is answered Cancel unseen meanwhile.
    static bool isModuleBoxOpen() { return s_moduleBoxOpen; }

signals:
    // "关闭当前标签" was chosen in the table's menu.
    void currentLabelClose();

protected:
    void notify(const QString& text, int width) override;
    bool confirm(const QString& text, int width) override;

private:
    int showBox(const QString& text, int buttons);
    // Without a ticked component the action's notice, else the question; true for OK.
    bool confirmTicked(const ActionTexts& texts, bool anyTicked, const QString& question);

    bool m_boxOpen = false;
    static bool s_moduleBoxOpen;
};
