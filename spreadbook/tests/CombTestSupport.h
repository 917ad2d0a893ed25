#pragma once

#include <QStringList>
#include <functional>

class QTimer;

namespace combtest {

// Answers every box of the widget library that opens while it lives (OK unless told
// otherwise) and keeps the texts; duringBox runs once per box before it is answered.
class LibraryBoxAnswerer
{
public:
    explicit LibraryBoxAnswerer(bool confirm = true);
    ~LibraryBoxAnswerer();
    QStringList texts;
    bool confirm;
    std::function<void()> duringBox;

private:
    QTimer* m_timer;
};

} // namespace combtest
