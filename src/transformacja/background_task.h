#pragma once
// Work done off the window's thread, its result handed back to the window's thread.

#include <QObject>

#include <memory>
#include <thread>
#include <utility>

namespace transformacja {

// One piece of work at a time on a thread of its own. The object waits for its thread
// when it is destroyed; a result whose receiver is gone by then is dropped by Qt.
class TBackgroundTask {
public:
    TBackgroundTask() = default;
    TBackgroundTask(const TBackgroundTask&) = delete;
    TBackgroundTask& operator=(const TBackgroundTask&) = delete;
    ~TBackgroundTask() { Wait(); }

    // Runs work() on the task's thread, then done(result) on receiver's thread, from its
    // event loop. Waits first for the work started before, if any.
    template <typename Work, typename Done>
    void Start(QObject* receiver, Work work, Done done) {
        Wait();
        thread_ = std::thread([receiver, work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<decltype(work())>(work());
            QMetaObject::invokeMethod(
                receiver, [done = std::move(done), result] { done(std::move(*result)); }, Qt::QueuedConnection);
        });
    }

    void Wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace transformacja
