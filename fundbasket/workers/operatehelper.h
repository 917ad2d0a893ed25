#pragma once

#include <QObject>
#include <QString>

// Relay of the single-order results: the order work in the worker thread emits these, the
// order panels receive them queued in the GUI thread.
class OperateHelper : public QObject
{
    Q_OBJECT

public:
    explicit OperateHelper(QObject* parent = nullptr);

signals:
    // dForcastEarn NaN: the estimate is unknown (constituents without a price)
    void showForcastEarnResult(bool empty, double dForcastEarn, qlonglong nAmount);
    void entrustOrderResult1(QString msg);
    void entrustOrderResult2(qlonglong iEntrustNum);
    void entrustOrderResult3(QString msg);
    void entrustOrderResult4(qlonglong nRet);   // the request key, negative on failure
    void entrustOrderResult5(qlonglong iEntrustNum);
};
