#include "check/sample_control_files.h"

#include <string>
#include <vector>

#include "check/sha256.h"
#include "files/control_file.h"
#include "platform/file_error.h"
#include "sample_digests.h"

namespace transformacja {

bool IsSampleDigest(std::string_view sha256Hex) {
    return sha256Hex == TRANSFORMACJA_SAMPLE_1965_SHA256 || sha256Hex == TRANSFORMACJA_SAMPLE_2000_SHA256;
}

namespace {

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

}  // namespace

bool IsSampleControlTable(const TControlTable& table) {
    if (table.Count == 0) return false;
    // An office's file parts from the samples at its first record, before any digest
    // is taken (a run's 2 ms spared).
    const std::string first = Hex(EncodeControlFile({{table.X[0], table.Y[0], table.DX[0], table.DY[0]}}));
    if (first != TRANSFORMACJA_SAMPLE_1965_FIRST_RECORD && first != TRANSFORMACJA_SAMPLE_2000_FIRST_RECORD) return false;
    // A sample holds exactly the records a run loads, so the table encoded again is the
    // file's bytes.
    std::vector<TControlRecord> records(table.Count);
    for (std::size_t i = 0; i < table.Count; ++i) records[i] = {table.X[i], table.Y[i], table.DX[i], table.DY[i]};
    return IsSampleDigest(Sha256Hex(EncodeControlFile(records)));
}

namespace {

bool IsSampleFile(const std::string& baseDir, const TDirectionProfile& profile) {
    if (!ControlFileExists(baseDir, profile)) return false;
    try {
        TSystemFile file = OpenControlFile(baseDir, profile);
        // A sample holds exactly the records a run loads; nothing else is read whole.
        constexpr std::size_t kSampleBytes = ControlCapacity * ControlRecordSize;
        if (file.Size() != kSampleBytes) return false;
        std::string bytes(kSampleBytes, '\0');
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const std::size_t n = file.ReadSome(bytes.data() + filled, bytes.size() - filled);
            if (n == 0) return false;
            filled += n;
        }
        return IsSampleDigest(Sha256Hex(bytes));
    } catch (const TFileError&) {
        return false;  // the run and the check say what is wrong with it
    }
}

}  // namespace

bool HoldsSampleControlFile(const std::string& baseDir) {
    return IsSampleFile(baseDir, Profile1965To2000()) || IsSampleFile(baseDir, Profile2000To1965());
}

void AddSampleNotice(TEndingDetail& detail) {
    if (!detail.Text.empty()) detail.Text += "; ";
    detail.Text += SampleNotice;
}

}  // namespace transformacja
