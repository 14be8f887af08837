#include "transformation/conversion_threads.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <system_error>

#include "platform/processors.h"
#include "transformation/batch_kernel.h"

namespace transformacja {

namespace {

// Points per unit of work handed to a thread: a multiple of the x86 lane counts, small
// enough to balance the threads' loads, large enough that taking one costs nothing.
constexpr std::size_t UnitPoints = 16;

}  // namespace

TConversionThreads::TConversionThreads(unsigned count) {
    threads_.reserve(count);
    try {
        for (unsigned t = 0; t < count; ++t)
            threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and the callers do all the work.
    }
}

TConversionThreads::~TConversionThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

// The loop of one thread: each conversion begun is served once, by every thread.
void TConversionThreads::Serve() {
    std::uint64_t served = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || round_ != served; });
        if (stopping_) return;
        served = round_;
        TPointConversion* conversion = conversion_;
        lock.unlock();
        conversion->TakeUnits();
        lock.lock();
        if (--busy_ == 0) done_.notify_all();
    }
}

void TConversionThreads::Begin(TPointConversion& conversion) {
    {
        std::lock_guard lock(mutex_);
        if (conversion_ != nullptr)
            throw std::logic_error("a conversion was begun on threads that serve another");
        conversion_ = &conversion;
        if (threads_.empty()) return;
        busy_ = threads_.size();
        ++round_;
    }
    wake_.notify_all();
}

void TConversionThreads::AwaitAll() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
    conversion_ = nullptr;
}

TPointConversion::TPointConversion(const TPolynomialParams& params, const TControlTable& table,
                                   std::span<const TPlanePoint> in, std::span<TPlanePoint> out,
                                   TConversionThreads& helpers)
    : params_(params), table_(table), in_(in.first(std::min(in.size(), out.size()))), out_(out),
      helpers_(helpers) {
    if (in_.empty()) {
        finished_ = true;
        return;
    }
    rootInRange_ = PrepareKernel(table_, in_);
    units_ = (in_.size() + UnitPoints - 1) / UnitPoints;
    helpers_.Begin(*this);
}

// Each point's result depends on that point alone, so which thread takes which unit
// changes no bit of the output.
void TPointConversion::TakeUnits() {
    for (std::size_t u; (u = nextUnit_.fetch_add(1, std::memory_order_relaxed)) < units_;) {
        const std::size_t first = u * UnitPoints;
        ConvertWithKernel(params_, table_, in_.data() + first, out_.data() + first,
                          std::min(UnitPoints, in_.size() - first), rootInRange_);
    }
}

void TPointConversion::Finish() {
    if (finished_) return;
    TakeUnits();
    helpers_.AwaitAll();
    finished_ = true;
}

TPointConversion::~TPointConversion() {
    if (finished_) return;
    nextUnit_.store(units_, std::memory_order_relaxed);
    helpers_.AwaitAll();
}

void TransformPoints(const TPolynomialParams& params, const TControlTable& table,
                     std::span<const TPlanePoint> in, std::span<TPlanePoint> out,
                     unsigned threads) {
    if (threads == 0) threads = AllCoresThreadCount();
    const std::size_t units = (std::min(in.size(), out.size()) + UnitPoints - 1) / UnitPoints;
    TConversionThreads helpers(static_cast<unsigned>(std::min<std::size_t>(threads - 1, units > 0 ? units - 1 : 0)));
    TPointConversion(params, table, in, out, helpers).Finish();
}

}  // namespace transformacja
