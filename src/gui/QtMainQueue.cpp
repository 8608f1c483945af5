#include "gui/QtMainQueue.h"

#include <QMetaObject>
#include <QTimer>

namespace kestrine {

QtMainQueue::QtMainQueue(QObject* context) : context_(context) {}

void QtMainQueue::post(Task task) {
    QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

void QtMainQueue::postAfter(std::chrono::milliseconds delay, Task task) {
    // The timer must be started on the GUI thread, so hop there first.
    QObject* context = context_;
    post([context, delay, task = std::move(task)]() mutable {
        QTimer::singleShot(delay, context, std::move(task));
    });
}

}  // namespace kestrine
