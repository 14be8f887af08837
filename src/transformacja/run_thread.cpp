#include "transformacja/run_thread.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <future>
#include <thread>
#include <utility>

#include "platform/run_stop.h"

namespace transformacja {

namespace {

constexpr int kWakeIntervalMs = 10;

// Calls call() on receiver's thread and waits for what it gives or raises.
template <typename Call>
auto OnReceiverThread(QObject* receiver, Call call) -> decltype(call()) {
    std::packaged_task<decltype(call())()> task(std::move(call));
    auto result = task.get_future();
    QMetaObject::invokeMethod(receiver, [&task] { task(); }, Qt::QueuedConnection);
    return result.get();
}

}  // namespace

void TThreadDialogs::ShowMessageBox(const std::string& text) {
    OnReceiverThread(receiver_, [&] { shown_.ShowMessageBox(text); });
}

void TThreadDialogs::ShowClosingBox(const std::string& text, const TEndingDetail& detail) {
    OnReceiverThread(receiver_, [&] { shown_.ShowClosingBox(text, detail); });
}

std::optional<std::string> TThreadDialogs::ChooseInputFile() {
    return OnReceiverThread(receiver_, [&] { return shown_.ChooseInputFile(); });
}

void TThreadDialogs::ShowProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) {
    IUserDialogs& shown = shown_;
    QMetaObject::invokeMethod(
        receiver_, [&shown, bytesRead, totalBytes] { shown.ShowProgress(bytesRead, totalBytes); },
        Qt::QueuedConnection);
}

std::exception_ptr RunOnThreadOfItsOwn(const std::function<void()>& run) {
    QEventLoop loop;
    std::atomic<bool> ended{false};
    std::exception_ptr failure;
    std::thread thread([&] {
        {
            const TRunThreadMark mark;
            try {
                run();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        ended.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A stop wakes the run's thread from a system call that waits, again and again,
    // since a wake just before the call begins is lost; nothing is done until one is
    // asked for.
    QTimer waker;
    QObject::connect(&waker, &QTimer::timeout, [] { WakeRunThread(); });
    waker.start(kWakeIntervalMs);
    // The application's quit ends every event loop at once: the run is stopped and
    // waited for, its boxes shown no more, rather than left running on.
    while (!ended.load()) {
        loop.exec();
        if (!ended.load()) {
            RequestRunStop();
            WakeRunThread();
        }
    }
    thread.join();
    return failure;
}

}  // namespace transformacja
