#include "fundbasket/panes/topbasketlistarea.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/workers/uidatamanager.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TopBasketListArea::TopBasketListArea(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TopBasketListArea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* settingsRow = new QHBoxLayout;
    settingsRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    settingsRow->setSpacing(10);
    settingsRow->addStretch();
    btnEtfList = new QPushButton(QStringLiteral("ETF清单"), this);
    btnEtfList->setObjectName(QStringLiteral("btnEtfList"));
    btnSetting = new QPushButton(QStringLiteral("设置"), this);
    btnSetting->setObjectName(QStringLiteral("btnSetting"));
    btnAdd = new QPushButton(QStringLiteral("+"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    settingsRow->addWidget(btnEtfList);
    settingsRow->addWidget(btnSetting);
    settingsRow->addWidget(btnAdd);
    layout->addLayout(settingsRow);
    auto* table = new QTableView(this);
    table->setObjectName(QStringLiteral("tableBasket"));
    layout->addWidget(table, 1);

    connect(btnAdd, &QPushButton::clicked, this, &TopBasketListArea::multipleClicked);
    connect(btnEtfList, &QPushButton::clicked, this, &TopBasketListArea::etfListClicked);
    connect(btnSetting, &QPushButton::clicked, this, &TopBasketListArea::settingClicked);
}

TopBasketListArea::~TopBasketListArea() = default;

void TopBasketListArea::setDataManager(DataManager* dm)
{
    m_pDataManager = dm;
}

void TopBasketListArea::setEtfCode(QByteArray etfCode)
{
    m_baEtfCode = etfCode;
    if (m_pDataManager && m_pDataManager->uiDataManager())
        m_pDataManager->uiDataManager()->setCurrentEtfCode(etfCode);
    emit updateBasketCodeChanged(etfCode);
}
