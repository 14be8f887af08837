#include "files/background_sync.h"

#include <system_error>

namespace transformacja {

TBackgroundSync::~TBackgroundSync() { Stop(); }

void TBackgroundSync::Request() {
    {
        std::lock_guard lock(mutex_);
        if (failure_) std::rethrow_exception(failure_);
        requested_ = true;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { Serve(); });
            } catch (const std::system_error&) {
                // No thread to be had: the sync that ends the writing does it all.
                requested_ = false;
            }
            return;
        }
    }
    wake_.notify_one();
}

// Requests made while a sync is under way are served by one more.
void TBackgroundSync::Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return requested_ || stopping_; });
        if (stopping_) return;
        requested_ = false;
        lock.unlock();
        std::exception_ptr failure;
        try {
            file_.Sync();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) {
            failure_ = failure;
            return;
        }
    }
}

void TBackgroundSync::Stop() noexcept {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void TBackgroundSync::Finish() {
    Stop();
    if (failure_) std::rethrow_exception(failure_);
}

}  // namespace transformacja
