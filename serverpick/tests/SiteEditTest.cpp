/*
 * Drives the site editor through its named child widgets, as a user would, and checks what it
 * accepts and hands out. A table of entries covers the validation, and the other tests cover
 * loading a site, switching between IP and domain, and cancelling. Each test makes its own dialog,
 * so no typed text carries over.
 */
#include "SiteTestSupport.h"

#include "serverpick/CDlgSiteEdit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Looks the widget up by object name and type. The name is added to the failure message, since
// otherwise a renamed widget would show only as a null pointer.
template <typename T>
T* child(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// One form entry and whether OK should take it. The address goes into the domain or the IP field
// according to domain, and the port is text so that entries which are no number can be tried.
struct EntryCase
{
    const char* label;
    const char* name;
    bool domain;
    const char* address;
    const char* port;
    bool accepted;
};
// The port limits are tested from both sides: 1 and 65535 pass, 0 and 65536 do not. An address of
// three spaces passes, which fixes that the text is neither trimmed nor checked for its form.
const EntryCase entryCases[] = {
    {"complete IP site", "新站点", false, "127.0.0.1", "7701", true},
    {"complete domain site", "新站点", true, "quote.example.cn", "7702", true},
    {"highest port", "新站点", false, "127.0.0.1", "65535", true},
    {"lowest port", "新站点", false, "127.0.0.1", "1", true},
    {"address of spaces counts as filled", "新站点", false, "   ", "7701", true},
    {"no name", "", false, "127.0.0.1", "7701", false},
    {"no IP address", "新站点", false, "", "7701", false},
    {"no domain", "新站点", true, "", "7701", false},
    {"no port", "新站点", false, "127.0.0.1", "", false},
    {"port of letters", "新站点", false, "127.0.0.1", "abc", false},
    {"port zero", "新站点", false, "127.0.0.1", "0", false},
    {"port above 65535", "新站点", false, "127.0.0.1", "65536", false},
    {"negative port", "新站点", false, "127.0.0.1", "-5", false},
};

TEST(SiteEdit, OnlyCompleteEntriesWithAUsablePortAreAccepted)
{
    for (const auto& c : entryCases) {
        SCOPED_TRACE(c.label);
        CDlgSiteEdit editor;
        editor.show();
        child<QLineEdit>(editor, "edit_Name")->setText(QString::fromUtf8(c.name));
        // The kind is chosen before the address is typed, because the field of the other kind is
        // disabled.
        QTest::mouseClick(child<QRadioButton>(editor, c.domain ? "rBtn_Domain" : "rBtn_IP"), Qt::LeftButton);
        child<QLineEdit>(editor, c.domain ? "edit_Domain" : "edit_IP")->setText(QString::fromUtf8(c.address));
        child<QLineEdit>(editor, "edit_Port")->setText(QString::fromUtf8(c.port));

        // Set up before the click, because the click itself brings up the message box whose text
        // is compared below.
        sitetest::MessageBoxAnswerer answerer;
        QTest::mouseClick(child<QPushButton>(editor, "btn_OK"), Qt::LeftButton);
        EXPECT_EQ(editor.result() == QDialog::Accepted, c.accepted);
        // A refused entry must leave the dialog open, so the user can correct it.
        EXPECT_EQ(editor.isVisible(), !c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(answerer.texts().isEmpty());
            QString name, address;
            // Starts as the opposite of the expected value, so the check below fails if
            // GetSiteInfo does not write it.
            bool domain = !c.domain;
            int port = 0;
            editor.GetSiteInfo(name, domain, address, port);
            EXPECT_EQ(name, QString::fromUtf8(c.name));
            EXPECT_EQ(domain, c.domain);
            EXPECT_EQ(address, QString::fromUtf8(c.address));
            EXPECT_EQ(port, QString::fromUtf8(c.port).toInt());
        } else {
            EXPECT_EQ(answerer.texts(), QStringList{QString::fromUtf8("请输入完整有效的站点信息!")});
        }
    }
}

TEST(SiteEdit, ModifyModeLoadsTheSiteAndKeepsItsName)
{
    // Mode 1 locks the name field, while mode 0, tried at the end, leaves it open for typing.
    CDlgSiteEdit editor(1, nullptr);
    editor.SetSiteInfo(QString::fromUtf8("深圳联通行情"), true, "quote.example.cn", 7703);
    EXPECT_FALSE(child<QLineEdit>(editor, "edit_Name")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(editor, "edit_Name")->text(), QString::fromUtf8("深圳联通行情"));
    EXPECT_TRUE(child<QRadioButton>(editor, "rBtn_Domain")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(editor, "edit_Domain")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(editor, "edit_IP")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(editor, "edit_Domain")->text(), "quote.example.cn");
    EXPECT_EQ(child<QLineEdit>(editor, "edit_Port")->text(), "7703");
    EXPECT_EQ(editor.windowTitle(), QString::fromUtf8("站点编辑"));

    // Loading a second site of the other kind into the same dialog shows that the enabled field
    // follows the kind each time, not just on the first load.
    editor.SetSiteInfo(QString::fromUtf8("上海电信行情"), false, "127.0.0.1", 7701);
    EXPECT_TRUE(child<QRadioButton>(editor, "rBtn_IP")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(editor, "edit_IP")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(editor, "edit_Domain")->isEnabled());

    CDlgSiteEdit adding(0, nullptr);
    EXPECT_TRUE(child<QLineEdit>(adding, "edit_Name")->isEnabled());
}

// Both address fields keep their text while the radio buttons change; the selected kind only
// decides which one GetSiteInfo returns. The values are read without pressing OK, so no validation
// stands in the way.
TEST(SiteEdit, SwitchingTheKindKeepsBothAddressesAndHandsOutTheChosenOne)
{
    CDlgSiteEdit editor;
    editor.show();
    child<QLineEdit>(editor, "edit_IP")->setText("10.0.0.1");
    QTest::mouseClick(child<QRadioButton>(editor, "rBtn_Domain"), Qt::LeftButton);
    EXPECT_FALSE(child<QLineEdit>(editor, "edit_IP")->isEnabled());
    child<QLineEdit>(editor, "edit_Domain")->setText("trade.example.cn");
    // GetSiteInfo turns a port that does not parse into 0, and port starts at -1 so that a 0 must
    // have been written.
    child<QLineEdit>(editor, "edit_Port")->setText("x1");

    QString name, address;
    bool domain = false;
    int port = -1;
    editor.GetSiteInfo(name, domain, address, port);
    EXPECT_TRUE(domain);
    EXPECT_EQ(address, "trade.example.cn");
    EXPECT_EQ(port, 0);   // not a number

    QTest::mouseClick(child<QRadioButton>(editor, "rBtn_IP"), Qt::LeftButton);
    editor.GetSiteInfo(name, domain, address, port);
    EXPECT_FALSE(domain);
    EXPECT_EQ(address, "10.0.0.1");
    // The domain is still in its field although the IP address is the one handed out now.
    EXPECT_EQ(child<QLineEdit>(editor, "edit_Domain")->text(), "trade.example.cn");
}

TEST(SiteEdit, CancelRejects)
{
    CDlgSiteEdit editor;
    editor.show();
    // No field is filled in, so this also shows that cancelling needs no valid entry.
    QTest::mouseClick(child<QPushButton>(editor, "btn_Cancel"), Qt::LeftButton);
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_FALSE(editor.isVisible());
}

} // namespace
