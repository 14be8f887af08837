#pragma once
// The batch kernel spread over threads: helper threads kept for a whole run and woken
// for each block of points.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "transformation/point_transformation.h"

namespace transformacja {

// Maps in[k] to out[k], bit for bit what TransformPoint(params, table, in[k].X, in[k].Y)
// returns, whatever the SIMD target and the thread count. threads = 0 uses every core
// (AllCoresThreadCount, platform/processors.h), 1 works on the calling thread alone.
// out must hold in.size() points; no more than out.size() are written. Same
// preconditions as TransformPoint.
void TransformPoints(const TPolynomialParams& params, const TControlTable& table,
                     std::span<const TPlanePoint> in, std::span<TPlanePoint> out,
                     unsigned threads = 0);

class TUnitWork;

// Threads kept for a series of TUnitWorks (such as TPointConversions), so that each
// only wakes them instead of starting threads of its own. Serves two at a time, in the
// order they were begun, so that a second can be begun while the first is under way and
// the threads go on to it without waiting; a third begun before the first is done is
// refused with std::logic_error. The threads are started by a thread of their own, so
// that the caller goes on at once (starting a thread took a third of a millisecond under
// Wine, 15 threads 10 to 30 ms before a run's first block): each joins the works under
// way as it starts, and work begun before any has started is done by the caller's Finish.
class TConversionThreads {
public:
    // Starts count threads, or as many as the system gives, but never more than one
    // fewer than the processors (AllCoresThreadCount): the caller is the last.
    explicit TConversionThreads(unsigned count);
    ~TConversionThreads();
    TConversionThreads(const TConversionThreads&) = delete;
    TConversionThreads& operator=(const TConversionThreads&) = delete;

private:
    friend class TUnitWork;
    static constexpr std::size_t kQueuedWorks = 2;

    void StartThreads(unsigned count);
    std::uint64_t JoinWorks();
    void Serve(std::uint64_t served);
    void Begin(TUnitWork& work);
    void AwaitAll(TUnitWork& work);

    // A thread out of work sleeps until the next is begun: spinning a while first, as
    // these threads once did, gained nothing on an idle machine and cost a loaded one.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::array<TUnitWork*, kQueuedWorks> works_{};  // work n at n % kQueuedWorks, until AwaitAll
    std::atomic<std::uint64_t> begun_{0};           // works begun; changed under mutex_
    unsigned serving_ = 0;                          // threads started and serving; under mutex_
    bool stopping_ = false;
    std::thread starter_;               // starts the threads, then ends
    std::vector<std::thread> threads_;  // grown by the starter alone, until it is joined
};

// Units of work 0 to units - 1 done on helper threads, each unit by one thread calling
// work(unit), so that the calling thread can do other work first and then join in:
// the helpers start at once, Finish has the calling thread take the units left and
// returns when every unit is done. work must not throw; it and helpers must stay valid
// until Finish or the destructor returns; the destructor of unfinished work takes no
// more units and waits for those under way.
class TUnitWork {
public:
    TUnitWork(std::size_t units, std::function<void(std::size_t)> work, TConversionThreads& helpers);
    ~TUnitWork();
    TUnitWork(const TUnitWork&) = delete;
    TUnitWork& operator=(const TUnitWork&) = delete;

    void Finish();

    // True once every unit has been handed to a thread: from then on, joining in with
    // Finish only waits.
    bool AllUnitsTaken() const noexcept { return nextUnit_.load(std::memory_order_relaxed) >= units_; }

private:
    friend class TConversionThreads;
    void TakeUnits();
    bool CountOneThreadMore() noexcept;

    std::function<void(std::size_t)> work_;
    TConversionThreads& helpers_;
    bool finished_ = false;
    std::size_t units_ = 0;
    std::atomic<std::size_t> nextUnit_{0};
    std::atomic<std::size_t> threadsLeft_{0};  // helper threads yet to serve it, and the caller until it awaits it
    std::size_t slot_ = 0;                     // its place in the helpers' works_
};

// TransformPoints begun on helper threads, so that the calling thread can do other work
// first and then join in: the helpers start at once, Finish has the calling thread take
// the points left and returns when every point is converted. The same bits as
// TransformPoints, however the work is shared. in, out and helpers must stay valid until
// Finish or the destructor returns; the destructor of an unfinished conversion stops it,
// leaving out partly written.
class TPointConversion {
public:
    TPointConversion(const TPolynomialParams& params, const TControlTable& table,
                     std::span<const TPlanePoint> in, std::span<TPlanePoint> out,
                     TConversionThreads& helpers);
    TPointConversion(const TPointConversion&) = delete;
    TPointConversion& operator=(const TPointConversion&) = delete;

    void Finish() { work_.Finish(); }

private:
    void ConvertUnit(std::size_t unit);

    const TPolynomialParams& params_;
    const TControlTable& table_;
    std::span<const TPlanePoint> in_;
    std::span<TPlanePoint> out_;
    bool rootInRange_ = false;
    TUnitWork work_;
};

// Points per unit of work handed to a thread by TPointConversion: a multiple of the x86
// lane counts, small enough to balance the threads' loads, large enough that taking one
// costs nothing.
inline constexpr std::size_t ConversionUnitPoints = 16;

}  // namespace transformacja
