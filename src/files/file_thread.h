#pragma once
// A file's written bytes forced to its disk on a thread of its own while writing goes
// on, so that the sync that ends the writing has little left to wait for: a disk's
// cache is emptied at a sync, in a time that grows with the bytes written since the one
// before.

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
    // Stops the thread quietly: a sync's failure is then the caller's to find by a sync
    // of its own.
    ~TFileThread();
    TFileThread(const TFileThread&) = delete;
    TFileThread& operator=(const TFileThread&) = delete;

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
    bool syncRequested_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace transformacja
