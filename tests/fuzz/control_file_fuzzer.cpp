// Fuzz target for the control-file loader.
//
// Each input is written as "dost65.bin" into a scratch folder and loaded as a run does
// it: existence test, OpenControlFile, LoadControlTable; then once more filled with zero
// bytes to a whole table, as the input is seldom that long. A file of fewer than
// ControlCapacity whole records must be refused as "Read beyond end of file" with the
// number of its records; any other must fill exactly ControlCapacity slots with the
// records' bits, never more. One point is then mapped through the table, whatever
// doubles it holds.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "check/control_classification.h"
#include "files/control_file.h"
#include "fuzz_scratch.h"
#include "platform/file_error.h"
#include "transformation/point_transformation.h"

namespace transformacja {
namespace {

[[noreturn]] void Fail(const char* what, std::size_t size) {
    std::fprintf(stderr, "control_file_fuzzer: %s (file of %zu bytes)\n", what, size);
    std::abort();
}

std::uint64_t LittleEndianBits(const std::uint8_t* bytes) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
    return bits;
}

bool SameBits(double stored, const std::uint8_t* bytes) {
    return std::bit_cast<std::uint64_t>(stored) == LittleEndianBits(bytes);
}

// The table is large; one per process, filled with a marker before every load so
// that a slot written past Count would be seen.
TControlTable& Table() {
    static auto table = std::make_unique<TControlTable>();
    return *table;
}

constexpr double kMarker = -123456.75;

}  // namespace
}  // namespace transformacja

namespace transformacja {
namespace {

void CheckLoad(const std::uint8_t* data, std::size_t size) {
    const TDirectionProfile& profile = Profile1965To2000();
    const std::string& dir = fuzz::ScratchDir();
    fuzz::WriteWholeFile(ControlFilePath(dir, profile), data, size);
    if (!ControlFileExists(dir, profile)) Fail("a written control file is not found", size);

    TControlTable& table = Table();
    table.X.fill(kMarker);
    table.Y.fill(kMarker);
    table.DX.fill(kMarker);
    table.DY.fill(kMarker);
    table.Count = 99999;

    const std::size_t records = std::min(size / ControlRecordSize, ControlCapacity);
    const bool whole = records == ControlCapacity;
    bool damaged = false;  // a kept record holds a NaN or an infinity
    for (std::size_t i = 0; i < records * 4 && !damaged; ++i) {
        damaged = !std::isfinite(std::bit_cast<double>(LittleEndianBits(data + i * 8)));
    }
    TSystemFile file = OpenControlFile(dir, profile);
    try {
        LoadControlTable(file, table);
    } catch (const TFileError& e) {
        if (!whole) {
            if (e.Code() != ReadBeyondEndCode || std::strcmp(e.what(), "Read beyond end of file") != 0)
                Fail("a short file is refused with another failure", size);
            if (e.RecordsFound() != records) Fail("a short file is refused with another record count", size);
        } else {
            Fail("a whole file is refused", size);
        }
        return;
    }
    if (!whole) Fail("a file of fewer records than a table loads", size);
    if (table.Count != records) Fail("Count is not the number of complete records", size);
    for (std::size_t i = 0; i < records; ++i) {
        const std::uint8_t* r = data + i * ControlRecordSize;
        if (!SameBits(table.X[i], r) || !SameBits(table.Y[i], r + 8) || !SameBits(table.DX[i], r + 16) ||
            !SameBits(table.DY[i], r + 24))
            Fail("a slot does not hold its record's bits", size);
    }
    file.Close();

    // The values are judged by the check's classification, which a run applies after
    // loading: a non-finite one makes the file unusable, found at its first record.
    std::vector<TControlRecord> kept(records);
    for (std::size_t i = 0; i < records; ++i) kept[i] = {table.X[i], table.Y[i], table.DX[i], table.DY[i]};
    const std::optional<TUnusableFinding> finding = UnusableFinding(ClassifyRecords(profile, kept), kept);
    if (damaged != (finding && finding->Kind == TUnusableKind::NonFinite))
        Fail("a non-finite value is not what makes the file unusable", size);

    // Whatever the table holds (extreme values, coincident points), mapping a point
    // must stay within defined behaviour.
    (void)TransformPoint(profile.Params, table, 5530000.0, 4736000.0);
    if (std::isfinite(table.X[0]) && std::isfinite(table.Y[0]))
        (void)TransformPoint(profile.Params, table, table.X[0], table.Y[0]);
}

}  // namespace
}  // namespace transformacja

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace transformacja;
    CheckLoad(data, size);
    constexpr std::size_t kTableBytes = ControlCapacity * ControlRecordSize;
    if (size < kTableBytes) {
        static std::vector<std::uint8_t> filled(kTableBytes);
        std::copy(data, data + size, filled.begin());
        std::fill(filled.begin() + static_cast<std::ptrdiff_t>(size), filled.end(), std::uint8_t{0});
        CheckLoad(filled.data(), filled.size());
    }
    return 0;
}
