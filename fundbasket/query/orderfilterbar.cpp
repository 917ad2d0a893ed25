/*
 * Builds a filter row of a code field and a kind box in a tab and decides which records pass both.
 * The changed callback carries no filter values: a record test reads the widgets as they stand at
 * the call. The wiring of the code field and the kind test are static, so they also work without a
 * bar object.
 */
#include "fundbasket/query/orderfilterbar.h"

#include "fundbasket/common/clocktimer.h"
#include "platform/win32/CodePage.h"
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <cstring>

OrderFilterBar::OrderFilterBar(QWidget* tab, QBoxLayout* layout, std::function<void()> changed)
{
    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    auto* label = new QLabel(QStringLiteral("  过滤代码:"), tab);
    label->setObjectName(QStringLiteral("label"));
    horizontalLayout->addWidget(label);
    m_pCodeEdit = new QLineEdit(tab);
    m_pCodeEdit->setObjectName(QStringLiteral("lineEdit"));
    m_pCodeEdit->setFixedWidth(100);
    horizontalLayout->addWidget(m_pCodeEdit);
    auto* label2 = new QLabel(QStringLiteral("  类型:"), tab);
    label2->setObjectName(QStringLiteral("label_2"));
    horizontalLayout->addWidget(label2);
    m_pKindBox = new QComboBox(tab);
    m_pKindBox->setObjectName(QStringLiteral("comboBox"));
    m_pKindBox->setFixedWidth(70);
    m_pKindBox->setView(new QListView(m_pKindBox));
    horizontalLayout->addWidget(m_pKindBox);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(horizontalLayout);

    attachCodeField(tab, m_pCodeEdit, changed);
    m_pKindBox->clear();
    m_pKindBox->addItems({QStringLiteral("全部"), QStringLiteral("买入"), QStringLiteral("卖出"), QStringLiteral("其他")});
    // Connected after the items are in, since filling an empty box moves its index from -1 to 0
    // and would already run changed.
    QObject::connect(m_pKindBox, QOverload<int>::of(&QComboBox::currentIndexChanged), tab, [changed] { changed(); });
}

void OrderFilterBar::attachCodeField(QWidget* tab, QLineEdit* edit, const std::function<void()>& changed)
{
    // An empty field is not acceptable to this pattern, so editingFinished stays silent for it;
    // clearing the filter takes effect through the typing pause.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,6}")), edit));
    auto* pause = new ClockTimer(tab);
    pause->setInterval(TypingPauseMs);
    QObject::connect(pause, &ClockTimer::timeout, tab, changed);
    // textEdited reports user edits only; a setText from code starts no pause.
    QObject::connect(edit, &QLineEdit::textEdited, pause, [pause] { pause->start(TypingPauseMs); });
    QObject::connect(edit, &QLineEdit::editingFinished, tab, changed);
}

bool OrderFilterBar::keeps(const char* code, std::size_t width, int tradeType) const
{
    if (!keepsKind(m_pKindBox->currentIndex(), tradeType))
        return false;
    const QString fragment = m_pCodeEdit->text();
    // strnlen stops at the field width because a full field may have no terminator. The fragment
    // may sit anywhere in the code: 030 keeps 510300.
    return fragment.isEmpty() || win32::fromGbk(code, int(strnlen(code, width))).contains(fragment);
}

bool OrderFilterBar::keepsKind(int kindIndex, int tradeType)
{
    switch (kindIndex) {
    case 1:
        return tradeType == 1;
    case 2:
        return tradeType == 2;
    case 3:
        return tradeType != 1 && tradeType != 2;
    default:
        return true;
    }
}
