/*
 * Builds a settings window of four tab pages and three buttons, and lets the buttons act on the
 * pages. The constructor creates the pages first; initConnections() then gives each common page
 * its list number, which loads it, and wires the buttons. Edits stay in the pages' widgets until
 * confirming makes each page save itself.
 */
#include "fundbasket/settingsdialog/etfsettingdialog.h"

#include "fundbasket/common/formparts.h"
#include "fundbasket/common/wheelfocusguard.h"
#include "fundbasket/settingsdialog/tabcommonsetting.h"
#include "fundbasket/settingsdialog/tabfunctionsetting.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char* const DialogStyleSheet =
    "\nQPushButton#btnOk, QPushButton#btnReset, QPushButton#btnCancel{ background-color:#3685ED; "
    "color:#FFFFFF; border:none; padding:3px; min-width:3em; border-radius:2px; }";

} // namespace

EtfSettingDialog::EtfSettingDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("EtfSettingDialog"));
    resize(510, 600);
    setStyleSheet(QString::fromLatin1(DialogStyleSheet));
    auto* layout = namedPart(new QVBoxLayout(this), "verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_pTabWidget = namedPart(new QTabWidget(this), "tabWidget");
    // building the function page stores the first-run values when there is no settings file yet
    m_pTabFunction = namedPart(new TabFunctionSetting(m_pTabWidget), "tabFunction");
    m_pTabWidget->addTab(m_pTabFunction, QStringLiteral("功能"));
    // Types count from 0 and titles from 1: type 0 is tabCommon with the title 常用1.
    const char* const commonNames[3] = {"tabCommon", "tabCommon1", "tabCommon2"};
    for (int type = 0; type < 3; ++type) {
        m_pTabCommon[type] = namedPart(new TabCommonSetting(m_pTabWidget), commonNames[type]);
        m_pTabWidget->addTab(m_pTabCommon[type], QStringLiteral("常用%1").arg(type + 1));
    }
    m_pTabWidget->setCurrentIndex(0);
    layout->addWidget(m_pTabWidget);

    auto* buttons = namedPart(new QHBoxLayout, "horizontalLayout");
    buttons->setSpacing(20);
    int left = 0;
    // Only the left margin is kept from the layout's default; the null pointers skip the other
    // three.
    buttons->getContentsMargins(&left, nullptr, nullptr, nullptr);
    buttons->setContentsMargins(left, 10, 20, 10);
    // The expanding spacer takes the spare width and pushes the buttons to the right.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnReset = namedPart(new QPushButton(QStringLiteral("重置"), this), "btnReset");
    m_pBtnOk = namedPart(new QPushButton(QStringLiteral("确认"), this), "btnOk");
    m_pBtnCancel = namedPart(new QPushButton(QStringLiteral("取消"), this), "btnCancel");
    buttons->addWidget(m_pBtnReset);
    buttons->addWidget(m_pBtnOk);
    buttons->addWidget(m_pBtnCancel);
    layout->addLayout(buttons);

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("ETF设置"));
    // Has to follow the creation of the pages and buttons, whose pointers it uses.
    initConnections();
    // the function page scrolls: its boxes change by the wheel only once they have the focus
    WheelFocusGuard::install(this);
}

EtfSettingDialog::~EtfSettingDialog() = default;

TabCommonSetting* EtfSettingDialog::commonPage(int commonType) const
{
    // Any other type gives null, which the caller has to check for.
    return commonType >= 0 && commonType < 3 ? m_pTabCommon[commonType] : nullptr;
}

void EtfSettingDialog::initConnections()
{
    for (int type = 0; type < 3; ++type)
        m_pTabCommon[type]->setCommonType(type);
    connect(m_pBtnReset, &QPushButton::clicked, this, &EtfSettingDialog::resetCurrentPage);
    connect(m_pBtnOk, &QPushButton::clicked, this, &EtfSettingDialog::confirmAll);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::close);
}

void EtfSettingDialog::resetCurrentPage()
{
    QWidget* shown = m_pTabWidget->currentWidget();
    if (shown == m_pTabFunction) {
        m_pTabFunction->resetDefaults();
        return;
    }
    for (TabCommonSetting* page : m_pTabCommon) {
        if (shown == page)
            page->resetTables();
    }
}

void EtfSettingDialog::confirmAll()
{
    m_pTabFunction->save();
    // The index passed to save() picks the list to replace, the same one that setCommonType() gave
    // the page.
    for (int type = 0; type < 3; ++type)
        m_pTabCommon[type]->save(type);
    // Closes without accept(), so the dialog's result is the same as after cancelling.
    close();
}
