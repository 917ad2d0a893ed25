// Shows the combination module's position list over positions of the manager and saves its
// picture; built on request only (a look at the table under a real screen).
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/win32/CodePage.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include "spreadbook/shell/spreadbook.h"
#include <QApplication>
#include <QPixmap>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const char* names[] = {"沪深300套利", "中证500组合", "红利篮子"};
    for (const char* name : names) {
        std::string id;
        TZ_COMPOS_CreateArbPos(comb::ARB_POS_TYPE, 0, id, std::string());
        TZ_COMPOS_SetArbPosName(comb::ARB_POS_TYPE, id, win32::toGbk(QString::fromUtf8(name)).toStdString());
    }
    comb::TZStk_PosScan list;
    list.setObjectName("wndPosScan");
    list.setStyleSheet(comb::spreadbook::moduleStyleSheet());
    list.resize(1200, 240);
    list.show();
    list.refresh();
    app.processEvents();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("position-list.png");
    return list.grab().save(out) ? 0 : 1;
}
