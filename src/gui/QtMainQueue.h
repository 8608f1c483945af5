#pragma once

#include <QObject>

#include "core/util/MainQueue.h"

namespace kestrine {

// The main queue on the Qt event loop: tasks posted from any thread run on the GUI thread.
class QtMainQueue final : public MainQueue {
public:
    explicit QtMainQueue(QObject* context);

    void post(Task task) override;
    void postAfter(std::chrono::milliseconds delay, Task task) override;

private:
    QObject* context_;
};

}  // namespace kestrine
