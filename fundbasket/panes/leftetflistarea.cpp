#include "fundbasket/panes/leftetflistarea.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/workers/marketoperate.h"
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

LeftEtfListArea::LeftEtfListArea(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LeftEtfListArea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pTable = new QTableView(this);
    m_pTable->setObjectName(QStringLiteral("tableEtfList"));
    auto* model = new QStandardItemModel(0, 4, m_pTable);
    model->setHorizontalHeaderLabels({QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("溢价率"),
                                      QStringLiteral("最新价")});
    m_pTable->setModel(model);
    m_pTable->verticalHeader()->hide();
    layout->addWidget(m_pTable);

    m_pMenu = new QMenu(this);
    connect(m_pMenu->addAction(QStringLiteral("刷新")), &QAction::triggered, this,
            &LeftEtfListArea::updateEtfListClicked);
    connect(m_pMenu->addAction(QStringLiteral("新增套利")), &QAction::triggered, this,
            &LeftEtfListArea::multipleClicked);
    m_pTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pTable, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pMenu->popup(m_pTable->viewport()->mapToGlobal(pos)); });
}

LeftEtfListArea::~LeftEtfListArea() = default;

void LeftEtfListArea::setDataManager(DataManager* dm)
{
    if (!dm || !dm->marketOperate())
        return;
    connect(this, &LeftEtfListArea::updateEtfListClicked, dm->marketOperate(), &MarketOperate::manualGetEtfListData);
}

void LeftEtfListArea::attachSplitter(QSplitter* splitter, int index)
{
    if (!splitter || index < 0)
        return;
    m_pSplitter = splitter;
    m_nSplitterIndex = index;
}
