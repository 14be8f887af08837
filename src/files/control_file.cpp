/*
 * Turns control files into the in-memory correction table and turns records back into file bytes.
 * A caller tests for the file with ControlFileExists, gets a handle from OpenControlFile and hands
 * it to LoadControlTable. Failures leave as TFileError, located at the control file's opening or
 * its reading.
 */
#include "files/control_file.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "platform/file_error.h"
#include "platform/paths.h"

namespace transformacja {

namespace {

double DecodeLittleEndianDouble(const unsigned char* bytes) {
    std::uint64_t bits = 0;
    // The highest byte is taken first, so byte 0 ends in the low bits whatever the host's byte
    // order: 00 00 00 00 00 00 F0 3F gives 0x3FF0000000000000, which is 1.0.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
    return std::bit_cast<double>(bits);
}

void AppendLittleEndianDouble(std::string& bytes, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    // Lowest byte first, the exact inverse of the decoder, so bit patterns survive a round trip.
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace

std::string EncodeControlFile(const std::vector<TControlRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * ControlRecordSize);
    for (const TControlRecord& r : records) {
        AppendLittleEndianDouble(bytes, r.X);
        AppendLittleEndianDouble(bytes, r.Y);
        AppendLittleEndianDouble(bytes, r.DX);
        AppendLittleEndianDouble(bytes, r.DY);
    }
    return bytes;
}

TControlRecord DecodeControlRecord(const unsigned char* bytes) {
    return {DecodeLittleEndianDouble(bytes), DecodeLittleEndianDouble(bytes + 8),
            DecodeLittleEndianDouble(bytes + 16), DecodeLittleEndianDouble(bytes + 24)};
}

std::string ControlFilePath(const std::string& baseDir, const TDirectionProfile& profile) {
    return JoinPath(FolderPathNow(baseDir), profile.ControlFileName);
}

bool ControlFileExists(const std::string& baseDir, const TDirectionProfile& profile) {
    if (baseDir.empty()) return false;
    switch (PathStateOf(ControlFilePath(baseDir, profile))) {
        case TPathState::RegularFile: return true;
        case TPathState::Absent: return false;
        case TPathState::Unreachable: break;
    }
    // Only Unreachable gets here: answering false would report as missing a file that may well
    // exist.
    TFileError denied(AccessDeniedCode, FolderPathNow(baseDir));
    denied.Locate(TFileRole::Control, TFileStep::Open);
    throw denied;
}

TSystemFile OpenControlFile(const std::string& baseDir, const TDirectionProfile& profile) {
    return LocateFailure(TFileRole::Control, TFileStep::Open,
                         [&] { return TSystemFile(ControlFilePath(baseDir, profile), TFileAccess::Read); });
}

namespace {

void ReadControlTable(TSystemFile& file, TControlTable& table) {
    constexpr std::size_t kTableBytes = ControlCapacity * ControlRecordSize;
    std::vector<unsigned char> bytes(kTableBytes);
    std::size_t filled = 0;
    // One read may return fewer bytes than asked, so reading repeats until the table is full or a
    // zero marks the end of the file.
    while (filled < kTableBytes) {
        std::size_t n = file.ReadSome(bytes.data() + filled, kTableBytes - filled);
        if (n == 0) break;
        filled += n;
    }
    // Integer division drops an incomplete last record: 70 bytes make 2 records.
    const std::size_t records = filled / ControlRecordSize;
    // This test comes before the first write to table, so a short file leaves the caller's table
    // as it was.
    if (records < ControlCapacity) {
        TFileError shortFile(ReadBeyondEndCode, file.Path());
        shortFile.SetRecordsFound(records);
        throw shortFile;
    }
    SetControlCount(table, records);
    for (std::size_t i = 0; i < records; ++i) {
        TControlRecord r = DecodeControlRecord(bytes.data() + i * ControlRecordSize);
        table.X[i] = r.X;
        table.Y[i] = r.Y;
        table.DX[i] = r.DX;
        table.DY[i] = r.DY;
    }
}

}  // namespace

void LoadControlTable(TSystemFile& file, TControlTable& table) {
    LocateFailure(TFileRole::Control, TFileStep::Read, [&] { ReadControlTable(file, table); });
}

}  // namespace transformacja
