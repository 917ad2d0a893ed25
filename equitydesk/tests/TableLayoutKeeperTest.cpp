#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TableLayoutKeeper.h"
#include "equitydesk/tests/PrePayTestSupport.h"
#include "platform/testkit/TestSupport.h"
#include "viewkit/table/BaseTableView.h"
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <gtest/gtest.h>

namespace {

// The module's table layouts: a layout file that is no layout is kept aside, the table keeps
// its widths, and the user hears once where the copy is.
TEST(TableLayoutKeeperTest, ALayoutFileThatCannotBeReadIsKeptAsideAndNamed)
{
    testkit::TempFolder settings;
    equitydesk::setModuleSettingsFolder(settings.path());
    const QString path = TableLayoutKeeper::layoutPath(QStringLiteral("Test"));
    const QByteArray damaged = "{\"width\": [50, 6";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    BaseTableView view;
    view.setHorHeaderLabels(QList<BaseHeaderSetItem>{{"代码", 80, int(Qt::AlignLeft), nullptr}});
    BoxAnswers answers({true});
    {
        TableLayoutKeeper keeper;
        keeper.keep(&view, QStringLiteral("Test"));
        EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 80);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return answers.opened() == 1; }));
    }
    const QStringList copies = QDir(settings.path()).entryList({"EquityDeskTable_Test.json.broken-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(settings.path() + "/" + copies.front());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    EXPECT_TRUE(answers.texts.at(0).contains(copies.front())) << answers.texts.at(0).toStdString();
    // the keeper's save at its end replaced the file with the table's layout
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\"width\""));
    equitydesk::setModuleSettingsFolder(QString());
}

} // namespace
