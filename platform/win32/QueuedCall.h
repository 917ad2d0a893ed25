#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <functional>
#include <future>

namespace win32 {

// One call queued to the thread of an object, carried by a QObject of its own that lives on
// that thread: the hand-off is told to ThreadSanitizer after everything the call needs is
// allocated and before Qt queues it, so the call sees what its caller wrote. The call is
// dropped when its object died first, as Qt drops a queued call to a deleted object.
class QueuedCall : public QObject
{
public:
    // Runs call on the thread of context: at once when that is this thread and type is not
    // queued, else queued there; a blocking type waits for the call and sees what it wrote.
    // Returns false when context is null or has no thread.
    static bool invoke(QObject* context, std::function<void()> call, Qt::ConnectionType type);

protected:
    bool event(QEvent* event) override;

private:
    QueuedCall(QObject* context, std::function<void()> call);

    QPointer<QObject> m_context;
    std::function<void()> m_call;
    std::promise<void> m_done;   // kept for a blocking caller; set when the call went
    const void* m_doneKey = nullptr;   // the blocking caller's own (this object dies first)
};

} // namespace win32
