/*
 * Builds the ETF list pane and turns clicks in it into ETF codes for the rest of the window. The
 * tab and filter buttons set the list mode of one shared model, and the context menu pins rows,
 * switches the sort or edits the common lists in the model's store. The basket's ETF is remembered
 * apart from the table selection, so its highlight returns after each model reset. Folding the
 * pane to a strip runs through widthChanged, which attachSplitter turns into splitter sizes. The
 * constructor needs its order: widgets, then buttons, then the table with its model.
 */
#include "fundbasket/panes/leftetflistarea.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/promptbox.h"
#include "fundbasket/etflist/etflistmodel.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "viewkit/table/BaseTableView.h"
#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// Shared by the lists of all module windows.
QString layoutFolder;   // GUI thread only

QString translated(const char* text)
{
    // The literal is read as UTF-8 and comes back unchanged when no translation is installed.
    return QCoreApplication::translate("LeftEtfListArea", text);
}

// The rules find their widgets by object name, so a name changed in setupForm loses its style
// without any error.
const char* const styleSheetText =
    "#btnAllEtf, #btnComEtf {"
    " background-color: #FFFFFF; color: #727D8C; padding: 6px; min-width: 4em; border: none; font-weight: bold; }"
    "#btnAllEtf:checked, #btnComEtf:checked {"
    " background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:0.8,"
    " stop:0 rgba(215, 231, 251, 255), stop:0.8 rgba(255, 255, 255, 0));"
    " color: #4A5666; border-top: 3px solid #3685ED; }"
    "#btnHu, #btnShen, #btnComEtf1, #btnComEtf2, #btnComEtf3 {"
    " background-color: #F0F2F4; color: #7C8EA5; padding: 2px; min-width: 3em; border: none; border-radius: 4px; }"
    "#btnHu:hover, #btnShen:hover, #btnComEtf1:hover, #btnComEtf2:hover, #btnComEtf3:hover {"
    " color: #3685ED; }"
    "#btnHu:checked, #btnShen:checked, #btnComEtf1:checked, #btnComEtf2:checked, #btnComEtf3:checked {"
    " background-color: #FFFFFF; color: #3685ED; border: 1px solid #3685ED; }"
    "#btnHide { background-color: #FFFFFF; border: none; padding: 2px; }"
    "#etfListTable { border: none; }";

QPushButton* makeButton(QWidget* parent, const char* name, const char* text, bool checkable)
{
    // The parent owns the button; the caller keeps a plain pointer and does not delete it.
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(checkable);
    button->setText(translated(text));
    return button;
}

QFrame* makeLine(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

// Holds plain pointers to widgets and layouts that Qt's parent chain owns, so deleting the form
// frees the struct alone. The outer layout wraps an inner one with four parts: tab row, line,
// filter row, and the row shared by the table and the strip label.
struct LeftEtfListArea::Form
{
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnAllEtf = nullptr;
    QPushButton* btnComEtf = nullptr;
    QFrame* line_2 = nullptr;
    QPushButton* btnHide = nullptr;
    QFrame* line = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* btnShen = nullptr;
    QPushButton* btnHu = nullptr;
    QPushButton* btnComEtf1 = nullptr;
    QPushButton* btnComEtf2 = nullptr;
    QPushButton* btnComEtf3 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    BaseTableView* etfListTable = nullptr;
};

LeftEtfListArea::LeftEtfListArea(QWidget* parent)
    : QWidget(parent)
    , ui(new Form)
{
    // The buttons are wired before the table has a model, so their handlers ask model() for null.
    // setupTable then picks the Shenzhen list to match the buttons checked in wireButtons.
    setupForm();
    setAttribute(Qt::WA_StyledBackground);
    wireButtons();
    setupTable();
}

LeftEtfListArea::~LeftEtfListArea()
{
    // a layout that cannot be written (no Data folder) is not worth a message at close
    ui->etfListTable->saveConfig(QString());
    delete ui;
}

QString LeftEtfListArea::layoutFilePath()
{
    // With no folder set, the layout file sits below the program's own directory.
    const QString folder = layoutFolder.isEmpty() ? QCoreApplication::applicationDirPath() : layoutFolder;
    return folder + QStringLiteral("/Data/QtEtfTable.json");
}

void LeftEtfListArea::setLayoutFolder(const QString& folder)
{
    // Takes effect for lists built afterwards: setupTable hands the path to the table once, during
    // construction.
    layoutFolder = folder;
}

void LeftEtfListArea::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LeftEtfListArea"));
    resize(329, 555);
    setStyleSheet(QString::fromUtf8(styleSheetText));
    ui->verticalLayout_2 = new QVBoxLayout(this);
    ui->verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    ui->verticalLayout_2->setSpacing(0);
    ui->verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    ui->verticalLayout = new QVBoxLayout();
    ui->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui->verticalLayout->setSpacing(0);

    ui->horizontalLayout = new QHBoxLayout();
    ui->horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui->horizontalLayout->setSpacing(0);
    ui->btnAllEtf = makeButton(this, "btnAllEtf", "全部ETF", true);
    ui->horizontalLayout->addWidget(ui->btnAllEtf);
    ui->btnComEtf = makeButton(this, "btnComEtf", "常用ETF", true);
    ui->horizontalLayout->addWidget(ui->btnComEtf);
    // The expanding spacer pushes the divider and the hide button to the right edge.
    ui->horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->line_2 = makeLine(this, "line_2", QFrame::VLine);
    ui->horizontalLayout->addWidget(ui->line_2);
    ui->btnHide = makeButton(this, "btnHide", "<<", false);
    // the collapsed strip (30) holds this button and the line beside it
    ui->btnHide->setMaximumWidth(24);
    ui->horizontalLayout->addWidget(ui->btnHide);
    ui->verticalLayout->addLayout(ui->horizontalLayout);

    ui->line = makeLine(this, "line", QFrame::HLine);
    ui->verticalLayout->addWidget(ui->line);

    ui->horizontalLayout_3 = new QHBoxLayout();
    ui->horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    ui->horizontalLayout_3->setSpacing(4);
    // A margin of -1 leaves that side at the layout's default.
    ui->horizontalLayout_3->setContentsMargins(9, 6, -1, 6);
    ui->btnShen = makeButton(this, "btnShen", "深市", true);
    ui->btnHu = makeButton(this, "btnHu", "沪市", true);
    ui->btnComEtf1 = makeButton(this, "btnComEtf1", "常用1", true);
    ui->btnComEtf2 = makeButton(this, "btnComEtf2", "常用2", true);
    ui->btnComEtf3 = makeButton(this, "btnComEtf3", "常用3", true);
    for (QPushButton* button : {ui->btnShen, ui->btnHu, ui->btnComEtf1, ui->btnComEtf2, ui->btnComEtf3})
        ui->horizontalLayout_3->addWidget(button);
    ui->horizontalLayout_3->addItem(new QSpacerItem(40, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->verticalLayout->addLayout(ui->horizontalLayout_3);

    ui->horizontalLayout_2 = new QHBoxLayout();
    ui->horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    ui->horizontalLayout_2->setSpacing(6);
    ui->horizontalLayout_2->setContentsMargins(-1, 0, -1, -1);
    ui->etfListTable = new BaseTableView(this);
    ui->etfListTable->setObjectName(QStringLiteral("etfListTable"));
    ui->horizontalLayout_2->addWidget(ui->etfListTable);
    ui->verticalLayout->addLayout(ui->horizontalLayout_2);

    ui->verticalLayout_2->addLayout(ui->verticalLayout);
    setWindowTitle(translated("LeftEtfListArea"));
}

void LeftEtfListArea::wireButtons()
{
    // Checked before the groups are connected, so no handler runs for the starting state.
    ui->btnAllEtf->setChecked(true);
    ui->btnShen->setChecked(true);
    for (QPushButton* button : {ui->btnComEtf1, ui->btnComEtf2, ui->btnComEtf3})
        button->hide();

    // A button group is exclusive by default, so one button of each group is checked at a time.
    // The handlers below work on the ids given here, not on the buttons.
    m_pTabGroup = new QButtonGroup(this);
    m_pTabGroup->addButton(ui->btnAllEtf, 0);
    m_pTabGroup->addButton(ui->btnComEtf, 1);
    m_pExchangeGroup = new QButtonGroup(this);
    m_pExchangeGroup->addButton(ui->btnShen, 0);
    m_pExchangeGroup->addButton(ui->btnHu, 1);
    m_pCommonGroup = new QButtonGroup(this);
    m_pCommonGroup->addButton(ui->btnComEtf1, 0);
    m_pCommonGroup->addButton(ui->btnComEtf2, 1);
    m_pCommonGroup->addButton(ui->btnComEtf3, 2);

    connect(m_pTabGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A switch reports twice, once for the button that loses the check and once for the one
        // that gains it. The list changes on the second kind alone.
        if (!checked)
            return;
        const bool common = id == 1;
        ui->btnShen->setVisible(!common);
        ui->btnHu->setVisible(!common);
        for (QPushButton* button : {ui->btnComEtf1, ui->btnComEtf2, ui->btnComEtf3})
            button->setVisible(common);
        // Entering the common tab returns to the first common list, whichever was shown before. If
        // that button is already checked it sends no signal, so the list mode is also set
        // explicitly below.
        if (common)
            ui->btnComEtf1->setChecked(true);
        if (EtfListModel* listModel = model())
            listModel->setListMode(common ? EtfListModel::CommonList1
                                          : (ui->btnShen->isChecked() ? EtfListModel::ShenzhenList
                                                                      : EtfListModel::ShanghaiList));
    });
    connect(m_pExchangeGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && model())
            model()->setListMode(id == 0 ? EtfListModel::ShenzhenList : EtfListModel::ShanghaiList);
    });
    connect(m_pCommonGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // The group id is added to the first common mode: id 2 gives CommonList1 + 2. The three
        // common modes must therefore stay consecutive and in button order.
        if (checked && model())
            model()->setListMode(EtfListModel::CommonList1 + id);
    });
    connect(ui->btnHide, &QPushButton::clicked, this, [this] { setCollapsed(!m_bCollapsed); });

    // The label shares a row with the table, and setCollapsed shows one of the two. Its text runs
    // downwards, one character to a line, to fit the narrow strip.
    m_pVerticalLabel = new QLabel(this);
    m_pVerticalLabel->setObjectName(QStringLiteral("verticalLabel"));
    m_pVerticalLabel->setWordWrap(true);
    m_pVerticalLabel->setAlignment(Qt::AlignCenter);
    m_pVerticalLabel->setText(QStringLiteral("E\n\nT\n\nF\n\n列\n\n表"));
    ui->horizontalLayout_2->addWidget(m_pVerticalLabel);
    m_pVerticalLabel->hide();
}

QAction* LeftEtfListArea::addMenuEntry(const QString& text, void (LeftEtfListArea::*handler)())
{
    // Needs m_pMenu to exist, so setupTable creates the menu before its first entry.
    QAction* action = m_pMenu->addAction(text);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void LeftEtfListArea::setupTable()
{
    BaseTableView* view = ui->etfListTable;
    auto* listModel = new EtfListModel(view);
    // Set before modelReset is connected, so choosing the first list does not call the highlight.
    listModel->setListMode(EtfListModel::ShenzhenList);
    view->setTableModel(listModel);
    // a new list, another exchange or common list: the basket's ETF keeps the highlight
    connect(listModel, &QAbstractItemModel::modelReset, this, &LeftEtfListArea::highlightShownEtf);
    // the header's own minimum follows the widest glyph of its font and would hold the narrow
    // pin column (20) and narrow stored widths above what they say
    view->horizontalHeader()->setMinimumSectionSize(10);
    view->setHorHeaderLabels(EtfListModel::columnDeclarations());
    // the pin mark and a six-digit code must show whole, whatever the font the system falls
    // back to: "51..." would not tell 510050 from 510300
    const QFontMetrics cellFont(listModel->cellFont());
    for (const auto& [column, sample] : {std::pair<int, QString>{EtfListModel::PinColumn, QStringLiteral("置顶")},
                                         std::pair<int, QString>{EtfListModel::CodeColumn, QStringLiteral("000000")}})
        view->setColumnWidth(column, std::max(view->columnWidth(column), cellFont.horizontalAdvance(sample) + 12));
    // the model's own order (pinned rows, smart sort) until the user sorts by a column
    view->tableSortByColumn(-1, 0);

    // The flag and the two menu entries must agree: sorting starts switched on, so the entry that
    // turns it on is hidden below.
    m_bSmartSort = true;
    m_pMenu = new QMenu(view);
    m_pPinAction = addMenuEntry(QStringLiteral("置顶"), &LeftEtfListArea::pinCurrentRow);
    m_pUnpinAction = addMenuEntry(QStringLiteral("取消置顶"), &LeftEtfListArea::unpinCurrentRow);
    m_pSmartOnAction = m_pMenu->addAction(QStringLiteral("开启智能排序"));
    connect(m_pSmartOnAction, &QAction::triggered, this, [this] { switchSmartSort(true); });
    m_pSmartOffAction = m_pMenu->addAction(QStringLiteral("关闭智能排序"));
    connect(m_pSmartOffAction, &QAction::triggered, this, [this] { switchSmartSort(false); });
    for (int list = 0; list < 3; ++list) {
        // The lists count from 0 in code and from 1 in the menu text; the lambda copies the
        // number, since the loop variable is gone when the entry is clicked.
        m_pCommonActions[list] = m_pMenu->addAction(QStringLiteral("设为常用%1").arg(list + 1));
        connect(m_pCommonActions[list], &QAction::triggered, this, [this, list] { addCurrentToCommon(list); });
    }
    m_pRemoveCommonAction = addMenuEntry(QStringLiteral("取消常用"), &LeftEtfListArea::removeCurrentFromCommon);
    // The menu entry triggers the signal that setDataManager connects to the market worker's
    // manual fetch.
    connect(m_pMenu->addAction(QStringLiteral("刷新")), &QAction::triggered, this,
            &LeftEtfListArea::updateEtfListClicked);
    addMenuEntry(QStringLiteral("复制"), &LeftEtfListArea::copyTable);
    connect(m_pMenu->addAction(QStringLiteral("新增套利")), &QAction::triggered, this,
            &LeftEtfListArea::multipleClicked);
    view->setContextMenu(m_pMenu);
    // The pane starts on an exchange list, where there is no common list to remove an ETF from.
    m_pSmartOnAction->setVisible(false);
    m_pRemoveCommonAction->setVisible(false);

    // the list re-sorts about every second: a click opens the ETF that was under the pointer
    // when the button went down, whatever row it has when the button comes up
    view->viewport()->installEventFilter(this);
    connect(ui->btnComEtf, &QPushButton::toggled, this, &LeftEtfListArea::showCommonMenu);
    // Pin and unpin depend on the row, so they are chosen at each right click rather than at each
    // selection change.
    connect(view, &BaseTableView::tableRightClicked, this, &LeftEtfListArea::adjustPinEntries);

    // The path has to be set before the layout is loaded.
    view->setConfigPath(layoutFilePath());
    view->loadConfig(QString());
    const QString notice = view->keptLayoutNotice();
    if (!notice.isEmpty()) {
        // Shown without blocking, because this still runs inside the constructor. The box deletes
        // itself when closed.
        QMessageBox* box = PromptBox::create(this, notice, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    }
}

// Watches the presses and releases of the table's viewport. Events still go on to the base class,
// so the table handles them as usual.
bool LeftEtfListArea::eventFilter(QObject* watched, QEvent* event)
{
    BaseTableView* view = ui->etfListTable;
    if (watched != view->viewport() || !model())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A press with another button clears the remembered code, so a later left release cannot
        // open an old ETF.
        m_baPressedCode = press->button() == Qt::LeftButton
                              ? model()->codeAt(view->modelDataIndex(view->indexAt(press->pos())))
                              : QByteArray();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        // Reading the code also clears it, so one press opens at most one ETF. If 510050 was
        // pressed and a re-sort puts 510300 in that row before the release, 510050 opens. A
        // release outside the rows opens nothing.
        const QByteArray pressed = std::exchange(m_baPressedCode, QByteArray());
        // released over a row: whichever ETF the row shows by now, the pressed one opens
        if (release->button() == Qt::LeftButton && !pressed.isEmpty() && view->indexAt(release->pos()).isValid()) {
            model()->highlightCode(view, pressed);
            emit etfCodeClicked(pressed);
            // a locked basket keeps its ETF: so does the highlight
            highlightShownEtf();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LeftEtfListArea::setShownEtf(QByteArray etfCode)
{
    // Stored even if the list does not hold this ETF now: the highlight is tried again at each
    // model reset.
    m_baShownEtf = etfCode;
    highlightShownEtf();
}

void LeftEtfListArea::highlightShownEtf()
{
    // With no ETF in the basket, the table keeps its present highlight.
    if (!m_baShownEtf.isEmpty() && model())
        model()->highlightCode(ui->etfListTable, m_baShownEtf);
}

BaseTableView* LeftEtfListArea::table() const
{
    return ui->etfListTable;
}

EtfListModel* LeftEtfListArea::model() const
{
    // Null until setupTable has set the model, or if the table holds a model of another type.
    return qobject_cast<EtfListModel*>(ui->etfListTable->getTableModel());
}

void LeftEtfListArea::setDataManager(DataManager* dm)
{
    // Without a market worker nothing is connected and the list gets no data from here. Each
    // successful call adds its connections anew, so a second call with the same manager would
    // deliver each update twice.
    if (!dm || !dm->marketOperate())
        return;
    if (EtfListModel* listModel = model())
        connect(dm->marketOperate(), &MarketOperate::etfListDataUpdated, listModel, &EtfListModel::setEtfListData);
    connect(this, &LeftEtfListArea::updateEtfListClicked, dm->marketOperate(), &MarketOperate::manualGetEtfListData);
}

// The index is this pane's place in the splitter. The splitter is the context of the first
// connection, so the captured pointer is not used after the splitter is destroyed.
void LeftEtfListArea::attachSplitter(QSplitter* splitter, int index)
{
    if (!splitter || index < 0)
        return;
    connect(this, &LeftEtfListArea::widthChanged, splitter, [splitter, index](int width) {
        QList<int> sizes = splitter->sizes();
        // The last pane has no right-hand neighbour to trade width with.
        if (index >= sizes.size() - 1)
            return;
        // the neighbour takes up or gives back the difference
        sizes[index + 1] += sizes[index] - width;
        sizes[index] = width;
        splitter->setSizes(sizes);
    });
    connect(splitter, &QSplitter::splitterMoved, this, [this, index](int pos, int handle) {
        // Handle n lies to the left of pane n, so the handle at this pane's right edge is index +
        // 1. Drags of other handles are ignored.
        if (handle == index + 1)
            onSplitterMoved(pos, handle);
    });
}

// The position counts from the splitter's left edge. Beyond the strip width an open pane just
// follows the drag, while a folded one opens to its saved width, not to the pointer. At the strip
// width or below, an open pane folds and a folded one is put back.
void LeftEtfListArea::onSplitterMoved(int pos, int)
{
    if (pos > m_nCollapsedWidth)
        setCollapsed(false);
    else if (m_bCollapsed)
        emit widthChanged(m_nCollapsedWidth);   // snaps back to the strip
    else
        setCollapsed(true);
}

void LeftEtfListArea::setCollapsed(bool collapse)
{
    // Returning early keeps an ordinary drag of an open pane from sending its old width back to
    // the splitter.
    if (collapse == m_bCollapsed)
        return;
    m_bCollapsed = collapse;
    if (collapse)
        m_nSavedWidth = std::max(width(), 2 * m_nCollapsedWidth);
    ui->btnHide->setText(collapse ? QStringLiteral(">>") : QStringLiteral("<<"));
    const bool expanded = !collapse;
    ui->btnAllEtf->setVisible(expanded);
    ui->btnComEtf->setVisible(expanded);
    // On opening, the filter row shows the buttons of the checked tab, exchanges or common lists,
    // and not both sets.
    ui->btnShen->setVisible(expanded && ui->btnAllEtf->isChecked());
    ui->btnHu->setVisible(expanded && ui->btnAllEtf->isChecked());
    for (QPushButton* button : {ui->btnComEtf1, ui->btnComEtf2, ui->btnComEtf3})
        button->setVisible(expanded && ui->btnComEtf->isChecked());
    ui->etfListTable->setVisible(expanded);
    m_pVerticalLabel->setVisible(collapse);
    // Sent last: the splitter respects minimum widths, so the wide children must be hidden before
    // the pane can shrink to the strip.
    emit widthChanged(collapse ? m_nCollapsedWidth : m_nSavedWidth);
}

void LeftEtfListArea::showCommonMenu(bool commonShown)
{
    // In a common list an ETF can be removed but not added or pinned. Back on an exchange list
    // both pin entries become visible, and adjustPinEntries picks one at the next right click.
    for (QAction* action : {m_pCommonActions[0], m_pCommonActions[1], m_pCommonActions[2], m_pPinAction,
                            m_pUnpinAction})
        action->setVisible(!commonShown);
    m_pRemoveCommonAction->setVisible(commonShown);
    m_pSmartOnAction->setVisible(!m_bSmartSort);
    m_pSmartOffAction->setVisible(m_bSmartSort);
}

void LeftEtfListArea::adjustPinEntries()
{
    EtfListModel* listModel = model();
    const int mode = listModel->listMode();
    // In a common list the pin entries stay hidden as showCommonMenu left them.
    if (mode != EtfListModel::ShenzhenList && mode != EtfListModel::ShanghaiList)
        return;
    const QModelIndex row = currentRow();
    if (!row.isValid())
        return;
    // The mode goes along with the code, so the answer is for the exchange list on screen.
    const bool pinned = listModel->isPinned(listModel->rowAt(row).code, mode);
    m_pPinAction->setVisible(!pinned);
    m_pUnpinAction->setVisible(pinned);
}

QModelIndex LeftEtfListArea::currentRow() const
{
    // The table's index is mapped to the model's own row, since the shown order can differ from
    // the model's. The menu handlers check the result and do nothing without a current row.
    return ui->etfListTable->modelDataIndex(ui->etfListTable->currentIndex());
}

void LeftEtfListArea::pinCurrentRow()
{
    const QModelIndex row = currentRow();
    if (row.isValid())
        model()->pinCode(model()->rowAt(row), model()->listMode());
}

void LeftEtfListArea::unpinCurrentRow()
{
    const QModelIndex row = currentRow();
    if (row.isValid())
        model()->unpinCode(model()->rowAt(row), model()->listMode());
}

void LeftEtfListArea::switchSmartSort(bool on)
{
    m_bSmartSort = on;
    // The flag, the model and the two entries change together, so the menu offers the one switch
    // that would change something.
    model()->setSmartSort(on);
    m_pSmartOffAction->setVisible(on);
    m_pSmartOnAction->setVisible(!on);
}

void LeftEtfListArea::addCurrentToCommon(int commonType)
{
    const QModelIndex row = currentRow();
    if (!row.isValid())
        return;
    ConfigManager* store = model()->store();
    const STTZ_SecurityCode code = EtfListModel::securityCodeOf(model()->rowAt(row));
    // Counts from 0 as the menu does; the default branch takes list 2, the last one setupTable
    // creates an entry for.
    switch (commonType) {
    case 0: store->addCommon1Code(code); break;
    case 1: store->addCommon2Code(code); break;
    default: store->addCommon3Code(code); break;
    }
}

void LeftEtfListArea::removeCurrentFromCommon()
{
    const QModelIndex row = currentRow();
    if (!row.isValid())
        return;
    ConfigManager* store = model()->store();
    const STTZ_SecurityCode code = EtfListModel::securityCodeOf(model()->rowAt(row));
    // The list on screen decides where the ETF is removed. The menu entry is visible on the common
    // tab alone, so the default branch stands for the third common list.
    switch (model()->listMode()) {
    case EtfListModel::CommonList1: store->removeCommon1Code(code); break;
    case EtfListModel::CommonList2: store->removeCommon2Code(code); break;
    default: store->removeCommon3Code(code); break;
    }
}

void LeftEtfListArea::copyTable()
{
    ui->etfListTable->copyAllDataToClipboard(QModelIndex(), QModelIndex());
}
