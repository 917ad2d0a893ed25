/*
 * Shows the logged-in trading accounts in a combo box beside four money figures, and tells four
 * holdings tabs which type of account is selected. The constructor builds the row and creates the
 * tabs; start() then sets their queries going. A change in the list stores its text and runs
 * selectAccount, which looks that text up in the server's account list and passes the account type
 * found to the tabs. The bar is also reachable through one static pointer.
 */
#include "frame/window/NavigationMainTab.h"

#include "frame/status/HoldingsTab.h"
#include "frame/status/HoldingsTradeCalls.h"
#include "frame/status/TZ_QTabHoldCredit.h"
#include "frame/status/TZ_QTabHoldFuture.h"
#include "frame/status/TZ_QTabHoldOption.h"
#include "frame/status/TZ_QTabHoldStock.h"
#include "platform/win32/CodePage.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cstring>

namespace {

NavigationMainTab* navigationInstance = nullptr;

const char* kFont = "微软雅黑";

} // namespace

NavigationMainTab::NavigationMainTab(QWidget* parent) : QWidget(parent)
{
    navigationInstance = this;
    BuildForm();
    setAttribute(Qt::WA_StyledBackground);
    // The four tabs are created without a parent, so Qt does not delete them; the destructor does.
    m_stock = new TZ_QTabHoldStock();
    m_credit = new TZ_QTabHoldCredit();
    m_future = new TZ_QTabHoldFuture();
    m_option = new TZ_QTabHoldOption();
    // The combo box's default delegate ignores the ::item rules of a style sheet, so the hover
    // colours below need a QStyledItemDelegate.
    m_delegate = new QStyledItemDelegate(this);
    m_accountList->setItemDelegate(m_delegate);
    m_accountList->setStyleSheet("QComboBox QAbstractItemView::item:hover {color:#333;background-color: #e9f2ff;}");
    connect(m_addAccount, &QPushButton::clicked, this, &NavigationMainTab::OnAddAccount);
    connect(m_accountList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &NavigationMainTab::OnSelectionChanged);
}

NavigationMainTab::~NavigationMainTab()
{
    // A bar built later may have taken over the pointer, which then has to stay.
    if (navigationInstance == this)
        navigationInstance = nullptr;
    delete m_stock;
    delete m_credit;
    delete m_future;
    delete m_option;
}

void NavigationMainTab::BuildForm()
{
    setWindowTitle("NavigationMainTab");
    resize(1060, 25);
    auto* grid = new QGridLayout(this);
    grid->setObjectName("gridLayout_2");
    grid->setSpacing(0);
    grid->setContentsMargins(43, 0, 51, 0);
    auto* column = new QVBoxLayout();
    column->setObjectName("verticalLayout");
    column->setSpacing(0);
    grid->addLayout(column, 0, 0);
    m_row = new QWidget(this);
    m_row->setObjectName("widget");
    column->addWidget(m_row);
    auto* row = new QHBoxLayout(m_row);
    row->setObjectName("horizontalLayout_4");
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    m_addAccount = new QPushButton(m_row);
    m_addAccount->setObjectName("pushButtonAddAccount");
    m_addAccount->setFixedSize(25, 20);
    m_addAccount->setStyleSheet("image: url(:/deskhost/Skin/MenuSource/pushButtonAddAccount.png);");
    row->addWidget(m_addAccount);
    QLabel* account = AddLabel("labelFundAccount", QStringLiteral("账号："));
    account->setMaximumHeight(20);
    m_accountList = new QComboBox(m_row);
    m_accountList->setObjectName("comboBoxFundAccountText");
    m_accountList->setMinimumWidth(115);
    m_accountList->setMaximumWidth(130);
    m_accountList->setFont(QFont(kFont));
    row->addWidget(m_accountList);

    // The object names matter: they are the keys for findChild, as in the two calls at the end of
    // this method.
    struct PairForm { const char* title; const char* value; const char* text; };
    const PairForm pairs[] = {
        {"labelAssetGross", "labelAssetGrossText", "总资产："},
        {"labelAvbFund", "labelAvbFundText", "可用资金："},
        {"labelStockBalance", "labelStockBalanceText", "市值："},
        {"labelDrawFund", "labelDrawFundText", "可取资金："},
    };
    for (const PairForm& p : pairs) {
        row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // No widths of their own: a label is as wide as its text, so the option account's long
        // titles ("已占用保证金及冻结金额:") and the largest figures show whole, each apart from the other.
        QLabel* title = AddLabel(p.title, QString::fromUtf8(p.text));
        title->setContentsMargins(0, 0, 4, 0);
        AddLabel(p.value, "-");
    }
    findChild<QLabel*>("labelAssetGross")->setMaximumHeight(20);
    findChild<QLabel*>("labelAssetGrossText")->setFixedHeight(20);
}

// Adds the label at the right end of the row, so the order of the calls is the order on the
// screen. m_row must already have its layout.
QLabel* NavigationMainTab::AddLabel(const char* name, const QString& text)
{
    auto* label = new QLabel(text, m_row);
    label->setObjectName(name);
    label->setFont(QFont(kFont));
    m_row->layout()->addWidget(label);
    return label;
}

NavigationMainTab* NavigationMainTab::instance()
{
    return navigationInstance;
}

void NavigationMainTab::ClearInstance()
{
    navigationInstance = nullptr;
}

void NavigationMainTab::start()
{
    m_stock->StartQuery();
    m_credit->StartQuery();
    m_future->StartQuery();
    m_option->StartQuery();
    selectAccount();
}

// A new account shows up in the list when the holdings tab of its type finds it.
void NavigationMainTab::OnAddAccount()
{
    HoldingsTradeCalls::current().RunAccountLogin();
}

// Also runs when the first account enters an empty list, since Qt then makes that entry current.
void NavigationMainTab::OnSelectionChanged(int)
{
    m_currentAccount = m_accountList->currentText();
    selectAccount();
}

// Finds the account whose decoded number equals m_currentAccount and hands its type to the tabs.
// Without a match, or when the list cannot be read, type and figures stay as they are.
void NavigationMainTab::selectAccount()
{
    HoldingsTradeCalls& calls = HoldingsTradeCalls::current();
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    if (calls.GetServerAccounts(list, count) == 0 && list && count > 0) {
        for (int i = 0; i < count; ++i) {
            if (!list[i].accounts)
                continue;
            std::memcpy(&m_workAccount, list[i].accounts, sizeof m_workAccount);
            // The account number is a GBK field of fixed size, so it is decoded before it is
            // compared with the combo box text.
            const QString text = win32::fromGbk(m_workAccount.fundAccount, int(sizeof m_workAccount.fundAccount));
            if (text != m_currentAccount)
                continue;
            // the figures of the account left behind go at once, not at the next tick
            if (list[i].accountType != m_accountType)
                HoldingsTab::ClearFigures();
            // Comes after the comparison with the old type; set earlier, it would hide the change
            // and the old figures would stay. The four tabs are all told, so those of the other
            // types learn that they are not selected.
            m_accountType = list[i].accountType;
            for (HoldingsTab* tab : std::initializer_list<HoldingsTab*>{m_stock, m_credit, m_future, m_option})
                tab->SetSelectedType(m_accountType);
            break;
        }
    }
    // Reached on each path, with a match, without one and after a failed call.
    calls.ReleaseServerAccounts(list);
}
