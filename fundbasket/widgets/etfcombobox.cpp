/*
 * Joins a text edit with a hidden list so that six typed digits, or the Up and Down keys, pick one
 * ETF. Typing starts a short wait; when it ends or the edit finishes, resolveText looks the text
 * up in the view, which makes the row current, and writes "code  name" back into the edit. The
 * signals about a new row come from the view's row change, before the edit shows the new text. The
 * view's current row is the choice that counts; the edit displays it or holds what is being typed.
 */
#include "fundbasket/widgets/etfcombobox.h"

#include "fundbasket/common/clocktimer.h"
#include "fundbasket/common/promptbox.h"
#include "fundbasket/widgets/etfcombomodel.h"
#include "fundbasket/widgets/etfcomboview.h"
#include "platform/win32/CodePage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
constexpr int typingPauseMs = 300;
constexpr int selectAllDelayMs = 10;
constexpr int codeLength = 6;
} // namespace

bool EtfComboBox::s_unknownCodeBoxOpen = false;

EtfComboBox::EtfComboBox(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_edit(new QLineEdit(this))
    , m_timer(new ClockTimer(this))
    , m_view(new EtfComboView(this))
{
    // A child widget is shown together with its parent, so the list has to be hidden explicitly.
    m_view->hide();
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // one to six digits; the empty text is allowed while typing
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,6}")), m_edit));
    m_edit->installEventFilter(this);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(1);
    m_layout->addWidget(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    initControls();
}

EtfComboBox::~EtfComboBox() = default;

void EtfComboBox::initControls()
{
    connect(m_edit, &QLineEdit::textChanged, this, &EtfComboBox::currentTextChanged);
    // textEdited is not emitted for setText, so the texts this class writes that way start no
    // wait.
    connect(m_edit, &QLineEdit::textEdited, this, [this]() { m_timer->start(typingPauseMs); });
    connect(m_edit, &QLineEdit::editingFinished, this, &EtfComboBox::resolveText);
    connect(m_timer, &ClockTimer::timeout, this, &EtfComboBox::resolveText);
    connect(m_view, &EtfComboView::currentRowChanged, this, &EtfComboBox::onCurrentRowChanged);
    connect(m_view, &EtfComboView::modelReseted, this, &EtfComboBox::onModelReseted);
}

void EtfComboBox::onCurrentRowChanged(int row)
{
    emit currentIndexChanged(row);
    // The row is read again because a slot of currentIndexChanged may have moved it. The code is
    // the full field with its NUL padding.
    const QByteArray code = m_view->comboModel()->codeAt(m_view->currentRow());
    if (!code.isEmpty())
        emit currentCodeChanged(code);
}

void EtfComboBox::onModelReseted()
{
    // the first lists choose the first ETF of the exchange; later resets leave what the user sees
    if (!m_edit->text().isEmpty())
        return;
    m_timer->stop();
    // After a reset no row is current, so currentText makes row 0 current and announces it before
    // its text arrives here.
    m_edit->setText(m_view->currentText());
}

void EtfComboBox::resolveText()
{
    // leaving the box resolves at once; the pause must not resolve (and undo) a second time
    m_timer->stop();
    const QString typed = m_edit->text();
    // Only a text of exactly six characters can match, so an already resolved "code  name" passes
    // this test and the next without effect.
    if (m_view->select(typed) >= 0) {
        m_edit->setText(m_view->currentText());
        return;
    }
    if (typed.size() != codeLength)
        return;
    m_edit->undo();
    // The box takes the focus, which can bring editingFinished and a second call here while exec
    // still runs; the flag keeps that call, and those of other pickers, from opening another box.
    if (s_unknownCodeBoxOpen)
        return;
    s_unknownCodeBoxOpen = true;
    PromptBox::exec(this, QStringLiteral("无此品种，请重新输入!"), QMessageBox::Ok);
    s_unknownCodeBoxOpen = false;
}

void EtfComboBox::setCurrentCode(const QByteArray& code)
{
    const QString text = win32::fromGbk(code.constData(), code.size());
    if (m_view->select(text) >= 0)
        m_edit->setText(m_view->currentText());
    else
        m_edit->setText(text);
    // setText leaves the cursor at the end, which would scroll the code out of a narrow box.
    m_edit->setCursorPosition(0);
}

QString EtfComboBox::text() const
{
    return m_edit->text();
}

EtfComboModel* EtfComboBox::comboModel() const
{
    return m_view->comboModel();
}

int EtfComboBox::border() const
{
    return m_layout->contentsMargins().left();
}

void EtfComboBox::setBorder(int border)
{
    m_layout->setContentsMargins(border, border, border, border);
    m_layout->setSpacing(border);
}

QLineEdit* EtfComboBox::lineEdit() const
{
    return m_edit;
}

EtfComboView* EtfComboBox::comboView() const
{
    return m_view;
}

bool EtfComboBox::isUnknownCodeBoxOpen()
{
    return s_unknownCodeBoxOpen;
}

bool EtfComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up) {
                m_timer->stop();
                m_edit->setText(m_view->previousText());
            } else if (key == Qt::Key_Down) {
                m_timer->stop();
                m_edit->setText(m_view->nextText());
            }
        } else if (event->type() == QEvent::FocusIn) {
            // after the click that focused the edit has placed the cursor
            ClockTimer::singleShot(selectAllDelayMs, m_edit, [this]() { m_edit->selectAll(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}
