#pragma once

#include <QObject>
#include <QRegion>
#include <vector>

class QWidget;

namespace testkit {

// Counts the paint events the watched widgets receive and where they paint, in each
// widget's own coordinates.
class PaintCounter : public QObject
{
public:
    PaintCounter() = default;
    explicit PaintCounter(const std::vector<QWidget*>& widgets) { watch(widgets); }

    void watch(const std::vector<QWidget*>& widgets);
    void reset();

    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace testkit
