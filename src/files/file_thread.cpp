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

void TFileThread::BeginEmptying() {
    {
        std::lock_guard lock(mutex_);
        if (Running()) {
            emptyingAsked_ = true;
            emptyingEnded_.store(false, std::memory_order_relaxed);
            wake_.notify_one();
            return;
        }
    }
    file_.Truncate(0);
}

void TFileThread::WaitUntilEmptied() {
    std::unique_lock lock(mutex_);
    emptied_.wait(lock, [this] { return emptyingEnded_.load(std::memory_order_relaxed); });
    if (failure_) std::rethrow_exception(failure_);
}

void TFileThread::RequestSync() {
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    // No thread to be had: the sync that ends the writing does it all.
    if (!Running()) return;
    syncRequested_ = true;
    wake_.notify_one();
}

// An emptying asked for is done before the thread stops, so that the file is never left
// with its old bytes once the caller has begun it. Sync requests made while a sync is
// under way are served by one more.
void TFileThread::Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return emptyingAsked_ || syncRequested_ || stopping_; });
        const bool emptying = emptyingAsked_;
        if (!emptying && stopping_) return;
        emptyingAsked_ = false;
        if (!emptying) syncRequested_ = false;
        lock.unlock();
        std::exception_ptr failure;
        try {
            if (emptying)
                file_.Truncate(0);
            else
                file_.Sync();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) failure_ = failure;
        if (emptying) {
            emptyingEnded_.store(true, std::memory_order_release);
            emptied_.notify_all();
        }
        if (failure) return;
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
