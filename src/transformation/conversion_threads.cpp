#include "transformation/conversion_threads.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/processors.h"
#include "transformation/batch_kernel.h"

namespace transformacja {

// No more threads than processors: beyond that each thread more only waits its turn
// for one, and every work waits for every thread to have served it (512 threads on 15
// processors took 7.8 times as long as 15).
TConversionThreads::TConversionThreads(unsigned count) {
    count = std::min(count, AllCoresThreadCount() - 1);
    if (count == 0) return;
    try {
        threads_.reserve(count);
        starter_ = std::thread([this, count] { StartThreads(count); });
    } catch (const std::system_error&) {
        // No thread to be had: the callers do all the work.
    }
}

TConversionThreads::~TConversionThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Once the starter has ended, no thread is started any more.
    if (starter_.joinable()) starter_.join();
    for (std::thread& t : threads_) t.join();
}

// On the starter, which ends once it has started them: the threads, each serving as
// soon as it runs. (When the starter served too, whole runs on Linux took 1.5 per cent
// longer, for a reason not found.)
void TConversionThreads::StartThreads(unsigned count) {
    for (unsigned t = 0; t < count; ++t) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        try {
            threads_.emplace_back([this] { Serve(JoinWorks()); });
        } catch (const std::exception&) {
            // No more threads to be had (or no memory for one): those started and the
            // callers do all the work.
            break;
        }
    }
}

// Counts a thread that has just started among those serving the works begun from now
// on, and among those of the works under way that still wait for a thread to serve
// them, so that it helps with them too; gives the number of works it counts as served.
std::uint64_t TConversionThreads::JoinWorks() {
    std::lock_guard lock(mutex_);
    ++serving_;
    const std::uint64_t begun = begun_.load(std::memory_order_relaxed);
    // A work is served by its threads in the order begun, so once one no longer takes a
    // thread more, none begun before it does.
    std::uint64_t served = begun;
    for (std::uint64_t n = begun; n > 0 && n + kQueuedWorks > begun; --n) {
        TUnitWork* work = works_[n % kQueuedWorks];
        if (work == nullptr || !work->CountOneThreadMore()) break;
        served = n - 1;
    }
    return served;
}

// The loop of one thread: each work begun after those it counts as served is served
// once, by every thread, in the order begun.
void TConversionThreads::Serve(std::uint64_t served) {
    for (;;) {
        const auto begun = [&] { return begun_.load(std::memory_order_acquire) != served; };
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || begun(); });
            if (!begun()) return;
        }
        // The work stays in its place until this thread has served it.
        ++served;
        TUnitWork& work = *works_[served % kQueuedWorks];
        work.TakeUnits();
        if (work.threadsLeft_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // Under the lock, so that AwaitAll cannot miss it between its test and its wait.
            std::lock_guard lock(mutex_);
            done_.notify_all();
        }
    }
}

void TConversionThreads::Begin(TUnitWork& work) {
    {
        std::lock_guard lock(mutex_);
        const std::size_t slot = (begun_.load(std::memory_order_relaxed) + 1) % kQueuedWorks;
        if (works_[slot] != nullptr)
            throw std::logic_error("a conversion was begun on threads that serve two others");
        works_[slot] = &work;
        work.slot_ = slot;
        // The caller counts too, until it awaits the work, so that threads that start
        // meanwhile can join it even when none served it to begin with.
        work.threadsLeft_.store(serving_ + 1, std::memory_order_relaxed);
        begun_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
}

void TConversionThreads::AwaitAll(TUnitWork& work) {
    // The caller's own count first: once the count is 0, no thread joins the work.
    work.threadsLeft_.fetch_sub(1, std::memory_order_acq_rel);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&work] { return work.threadsLeft_.load(std::memory_order_acquire) == 0; });
    works_[work.slot_] = nullptr;
}

TUnitWork::TUnitWork(std::size_t units, std::function<void(std::size_t)> work, TConversionThreads& helpers)
    : work_(std::move(work)), helpers_(helpers), units_(units) {
    if (units_ == 0) {
        finished_ = true;
        return;
    }
    helpers_.Begin(*this);
}

// A thread more may serve the work only while a thread or the caller is still to serve
// it: once none is, AwaitAll may have returned and the work may be gone.
bool TUnitWork::CountOneThreadMore() noexcept {
    std::size_t left = threadsLeft_.load(std::memory_order_acquire);
    while (left > 0)
        if (threadsLeft_.compare_exchange_weak(left, left + 1, std::memory_order_acq_rel)) return true;
    return false;
}

// Which thread takes which unit changes nothing that a unit's work gives.
void TUnitWork::TakeUnits() {
    for (std::size_t u; (u = nextUnit_.fetch_add(1, std::memory_order_relaxed)) < units_;) work_(u);
}

void TUnitWork::Finish() {
    if (finished_) return;
    TakeUnits();
    helpers_.AwaitAll(*this);
    finished_ = true;
}

TUnitWork::~TUnitWork() {
    if (finished_) return;
    nextUnit_.store(units_, std::memory_order_relaxed);
    helpers_.AwaitAll(*this);
}

TPointConversion::TPointConversion(const TPolynomialParams& params, const TControlTable& table,
                                   std::span<const TPlanePoint> in, std::span<TPlanePoint> out,
                                   TConversionThreads& helpers)
    : params_(params), table_(table), in_(in.first(std::min(in.size(), out.size()))), out_(out),
      rootInRange_(!in_.empty() && PrepareKernel(table_, in_)),
      work_((in_.size() + ConversionUnitPoints - 1) / ConversionUnitPoints,
            [this](std::size_t unit) { ConvertUnit(unit); }, helpers) {}

// Each point's result depends on that point alone, so which thread takes which unit
// changes no bit of the output.
void TPointConversion::ConvertUnit(std::size_t unit) {
    const std::size_t first = unit * ConversionUnitPoints;
    ConvertWithKernel(params_, table_, in_.data() + first, out_.data() + first,
                      std::min(ConversionUnitPoints, in_.size() - first), rootInRange_);
}

void TransformPoints(const TPolynomialParams& params, const TControlTable& table,
                     std::span<const TPlanePoint> in, std::span<TPlanePoint> out,
                     unsigned threads) {
    if (threads == 0) threads = AllCoresThreadCount();
    const std::size_t units = (std::min(in.size(), out.size()) + ConversionUnitPoints - 1) / ConversionUnitPoints;
    TConversionThreads helpers(static_cast<unsigned>(std::min<std::size_t>(threads - 1, units > 0 ? units - 1 : 0)));
    TPointConversion(params, table, in, out, helpers).Finish();
}

}  // namespace transformacja
