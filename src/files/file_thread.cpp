#include "files/file_thread.h"

#include <system_error>

namespace transformacja {

TFileThread::~TFileThread() { Stop(); }

bool TFileThread::Running() {
    if (thread_.joinable()) return true;
    try {
        thread_ = std::thread([this] { Serve(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void TFileThread::RequestSync() {
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    // No thread to be had: the sync that ends the writing does it all.
    if (!Running()) return;
    syncRequested_ = true;
    wake_.notify_one();
}

// Sync requests made while a sync is under way are served by one more.
void TFileThread::Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return syncRequested_ || stopping_; });
        if (stopping_) return;
        syncRequested_ = false;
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

void TFileThread::Stop() noexcept {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void TFileThread::Finish() {
    Stop();
    if (failure_) std::rethrow_exception(failure_);
}

}  // namespace transformacja
