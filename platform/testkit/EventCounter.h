#pragma once

#include <QEvent>
#include <QObject>
#include <vector>

namespace testkit {

// Counts the events of one type that the watched objects receive (restylings, layout requests).
class EventCounter : public QObject
{
public:
    EventCounter(QEvent::Type type, const std::vector<QObject*>& watched);

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEvent::Type m_type;
};

} // namespace testkit
