#pragma once
// A file's written bytes forced to its disk on a thread of its own while writing goes on,
// so that the sync that ends the writing has little left to wait for: a disk's cache is
// emptied at a sync, and the time that takes grows with the bytes written since the one
// before.

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/system_file.h"

namespace transformacja {

class TBackgroundSync {
public:
    // file must stay open until Finish or the destructor returns.
    explicit TBackgroundSync(TSystemFile& file) : file_(file) {}
    // Stops the thread quietly: a failure is then the caller's to find by a sync of its own.
    ~TBackgroundSync();
    TBackgroundSync(const TBackgroundSync&) = delete;
    TBackgroundSync& operator=(const TBackgroundSync&) = delete;

    // Asks for a sync of what has been written so far, without waiting for it; the thread
    // starts with the first request. Raises the failure of an earlier sync, so that
    // writing stops at a disk that has failed.
    void Request();

    // Waits for a sync under way, stops the thread and raises its failure, if any: on
    // Linux a file's write-back error is reported to one sync only, so a later sync of
    // the caller's would not see it. A request still pending is left to that sync of the
    // caller's, which every writer makes last.
    void Finish();

private:
    void Serve();
    void Stop() noexcept;

    TSystemFile& file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace transformacja
