#pragma once
// A file's slow system work on a thread of its own while writing goes on: emptying the
// file before the first byte is written, and forcing written bytes to its disk, so that
// the sync that ends the writing has little left to wait for. Emptying a long file takes
// the system a while (it frees every page the file held), and a disk's cache is emptied
// at a sync, in a time that grows with the bytes written since the one before.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/system_file.h"

namespace transformacja {

class TFileThread {
public:
    // file must stay open until Finish or the destructor returns.
    explicit TFileThread(TSystemFile& file) : file_(file) {}
    // Stops the thread quietly, once an emptying begun is done: a sync's failure is then
    // the caller's to find by a sync of its own.
    ~TFileThread();
    TFileThread(const TFileThread&) = delete;
    TFileThread& operator=(const TFileThread&) = delete;

    // Starts the thread emptying the file, the first of its work, before any sync is
    // requested; nothing may be written to the file until WaitUntilEmptied returns.
    // Without a thread to be had, empties it at once and raises its failure.
    void BeginEmptying();
    // Whether the emptying begun has ended, successfully or not, without waiting.
    bool EmptyingEnded() const noexcept { return emptyingEnded_.load(std::memory_order_acquire); }
    // Waits for the emptying begun to end and raises its failure, if any; the file is then
    // as it was.
    void WaitUntilEmptied();

    // Asks for a sync of what has been written so far, without waiting for it; the thread
    // starts with the first request, if it has not yet. Raises the failure of an earlier
    // sync, so that writing stops at a disk that has failed.
    void RequestSync();

    // Waits for the work under way, stops the thread and raises its failure, if any: on
    // Linux a file's write-back error is reported to one sync only, so a later sync of
    // the caller's would not see it. A sync request still pending is left to that sync of
    // the caller's, which every writer makes last.
    void Finish();

private:
    // Starts the thread unless it runs; false when no thread is to be had. Under mutex_.
    bool Running();
    void Serve();
    void Stop() noexcept;

    TSystemFile& file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable emptied_;
    bool emptyingAsked_ = false;
    std::atomic<bool> emptyingEnded_{true};
    bool syncRequested_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace transformacja
