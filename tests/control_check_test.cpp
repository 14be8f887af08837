// The control-file check: SHA-256 against known digests, the sample files found sound,
// damaged pairs each named with its status, and the map as well-formed XML with one
// marker per control point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "check/control_check.h"
#include "check/correction_map.h"
#include "check/sha256.h"
#include "files/control_file.h"
#include "cli_fixture.h"

namespace transformacja {
namespace {

using fixtures::CliPath;
using fixtures::MarkersOf;
using fixtures::ReadFile;
using fixtures::RunCli;
using fixtures::RunProcess;
using fixtures::SymlinksPossible;
using fixtures::TProcessResult;
using fixtures::TTempDir;
using fixtures::WriteFile;

const std::string kData = TRANSFORMACJA_DATA_DIR;

TEST(Sha256, KnownDigests) {
    struct Case {
        const char* name;
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Around the block's end: the length fits into the last block, or needs another.
        {"55 x", std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {"56 x", std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {"64 x", std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {"65 x", std::string(65, 'x'), "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sha256Hex(c.message), c.digest);
        TSha256 pieces;  // fed 7 bytes at a time: the same digest
        for (std::size_t i = 0; i < c.message.size(); i += 7)
            pieces.Update(c.message.data() + i, std::min<std::size_t>(7, c.message.size() - i));
        EXPECT_EQ(pieces.HexDigest(), c.digest);
    }
}

// A folder with a pair of control files, run through the program.
class ControlCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        sample65 = ReadFile(kData + "/dost65.bin");
        sample20 = ReadFile(kData + "/dost20.bin");
    }
    TProcessResult Check(const std::string& bytes65, const std::string& bytes20, std::vector<std::string> extra = {}) {
        if (!bytes65.empty()) WriteFile(dir / "dost65.bin", bytes65);
        if (!bytes20.empty()) WriteFile(dir / "dost20.bin", bytes20);
        std::vector<std::string> args{"sprawdz"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(args, {dir.Path().string(), {{"LC_ALL", "pl_PL.UTF-8"}}, -1});
    }
    std::string sample65, sample20;
    TTempDir dir;
};

std::vector<TControlRecord> Decode(const std::string& bytes) {
    std::vector<TControlRecord> records;
    for (std::size_t i = 0; i + ControlRecordSize <= bytes.size(); i += ControlRecordSize)
        records.push_back(DecodeControlRecord(reinterpret_cast<const unsigned char*>(bytes.data() + i)));
    return records;
}

// bytes with each record changed by change.
std::string Changed(const std::string& bytes, const std::function<void(std::size_t, TControlRecord&)>& change) {
    std::vector<TControlRecord> records = Decode(bytes);
    for (std::size_t i = 0; i < records.size(); ++i) change(i, records[i]);
    return EncodeControlFile(records);
}

std::string BigEndian(const std::string& bytes) {
    std::string out = bytes;
    for (std::size_t i = 0; i + 8 <= out.size(); i += 8) std::reverse(out.begin() + i, out.begin() + i + 8);
    return out;
}

// How far the outlier rule lets record i's DX lie from its neighbours': their range (the
// most extreme value at each end left out), and the limit beyond either end of it.
struct TAllowedRange {
    double Lo, Hi, Limit;
};
TAllowedRange AllowedDX(const std::vector<TControlRecord>& records, std::size_t i) {
    std::vector<std::pair<double, std::size_t>> byDistance;
    for (std::size_t j = 0; j < records.size(); ++j)
        if (j != i) byDistance.push_back({std::hypot(records[j].X - records[i].X, records[j].Y - records[i].Y), j});
    std::partial_sort(byDistance.begin(), byDistance.begin() + kOutlierNeighbours, byDistance.end());
    std::vector<double> dx;
    for (std::size_t k = 0; k < kOutlierNeighbours; ++k) dx.push_back(records[byDistance[k].second].DX);
    std::sort(dx.begin(), dx.end());
    const double lo = dx[1], hi = dx[dx.size() - 2];
    return {lo, hi, std::max(hi - lo, kOutlierFloorMetres)};
}

// bytes with record i's DX that many limits above its neighbours' range.
std::string DXBeyondNeighbours(const std::string& bytes, std::size_t i, double limits) {
    const TAllowedRange allowed = AllowedDX(Decode(bytes), i);
    return Changed(bytes, [&](std::size_t k, TControlRecord& r) {
        if (k == i) r.DX = allowed.Hi + limits * allowed.Limit;
    });
}

// Record i's value (0 x, 1 y, 2 dx, 3 dy) set to v.
std::string WithValue(const std::string& bytes, std::size_t i, int value, double v) {
    return Changed(bytes, [&](std::size_t k, TControlRecord& r) {
        if (k != i) return;
        double* fields[] = {&r.X, &r.Y, &r.DX, &r.DY};
        *fields[value] = v;
    });
}

// What a report line must never show: a number that is none ("-nan", "inf") or a
// character that stands for one it could not write ("?"). A value read from the file is
// named for what it is on the line that names its record.
std::string NonNumberIn(const std::string& report) {
    std::size_t start = 0;
    for (std::size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = report.substr(start, end - start);
        if (line.find("wartość nieskończona lub NaN") != std::string::npos) continue;
        if (line.find("czy pliki zamieniono?") != std::string::npos) continue;
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* bad : {"nan", "inf", "?"})
            if (line.find(bad) != std::string::npos) return line;
    }
    return "";
}

// The samples pass every check, and are named as samples: no office surveys with them.
// A pair holding either sample unchanged is worth a look for that alone.
constexpr int kSamplesStatus = ExitCheckNeedsLook;

TEST_F(ControlCheckTest, SampleFilesPassButAreNamedAsSamples) {
    WriteFile(dir / "dost65.bin", sample65);
    WriteFile(dir / "dost20.bin", sample20);
    const TControlCheck check = CheckControlFiles(dir.Path().string(), 0);
    EXPECT_EQ(Verdict(check), TCheckVerdict::NeedsLook);
    for (const TFileCheck* f : {&check.File1965, &check.File2000}) {
        SCOPED_TRACE(f->Path);
        EXPECT_EQ(f->State, TFileState::Usable);
        EXPECT_TRUE(f->IsSample);
        EXPECT_EQ(f->Inside + f->WithinClose + f->WithinMargin, ControlCapacity);
        EXPECT_TRUE(f->Outside.empty() && f->Duplicates.empty() && f->Outliers.empty());
    }
    // The samples are point and image record by record, to well below a millimetre, and
    // close to 0.63 mm at the box's corner, 0.08 mm in the median: 1 mm and 0.2 mm leave
    // room for another PROJ's last bits, and stay far below the 10 mm of a large closure.
    ASSERT_TRUE(check.PairChecked);
    EXPECT_EQ(check.Pairing.Kind, TPairing::Paired);
    EXPECT_LT(check.Pairing.LargestMetres, 0.001);
    for (const TClosure* c : {&check.From1965, &check.From2000}) {
        EXPECT_GT(c->Grid.size(), 3700u);
        EXPECT_LT(c->LargestMillimetres, 1.0);
        EXPECT_LT(c->MedianMillimetres, 0.2);
    }
    // The same report on one thread as on every core.
    EXPECT_EQ(ControlCheckReport(CheckControlFiles(dir.Path().string(), 1)), ControlCheckReport(check));

    const TProcessResult r = Check("", "", {"--mapa", "mapa.svg"});
    EXPECT_EQ(r.ExitStatus, ExitCheckNeedsLook) << r.Out << r.Err;
    for (const auto& [name, bytes] : {std::pair{"dost65.bin", &sample65}, std::pair{"dost20.bin", &sample20}})
        EXPECT_NE(r.Out.find(std::string(name) + ": SHA-256 " + Sha256Hex(*bytes) + "\n" + (dir / name) +
                             ": to przykładowe pliki sterujące: nie do prac geodezyjnych\n"),
                  std::string::npos)
            << r.Out;
    EXPECT_NE(r.Out.find("1965 → 2000 → 1965: zamknięcie mediana"), std::string::npos);
    EXPECT_NE(r.Out.find(": wynik: pliki sterujące wymagają sprawdzenia (zob. wiersze powyżej)\n"), std::string::npos);
    EXPECT_TRUE(r.Err.empty()) << r.Err;
}

// The digests of the samples as the system's own tool gives them.
TEST_F(ControlCheckTest, DigestsOfTheSamplesAreThoseOfSha256sum) {
#ifdef _WIN32
    GTEST_SKIP() << "sha256sum is a program of the Linux side";
#endif
    if (!std::filesystem::exists("/usr/bin/sha256sum")) GTEST_SKIP() << "no sha256sum on this system";
    for (const char* name : {"dost65.bin", "dost20.bin"}) {
        SCOPED_TRACE(name);
        const TProcessResult r = RunProcess("/usr/bin/sha256sum", {kData + "/" + name}, {kData, {}, -1});
        ASSERT_EQ(r.ExitStatus, 0);
        EXPECT_EQ(r.Out.substr(0, 64), Sha256Hex(ReadFile(kData + "/" + name)));
    }
}

TEST_F(ControlCheckTest, DamagedPairsAreNamed) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> make65, make20;  // from the sample's bytes
        int status;
        const char* finding;
    };
    const auto same = [](const std::string& b) { return b; };
    const Case cases[] = {
        {"swapped", [&](const std::string&) { return sample20; }, [&](const std::string&) { return sample65; }, ExitCheckRefused,
         "dost65.bin: punkty leżą w układzie 2000, a nie 1965: to plik dost20.bin? czy pliki zamieniono?; przebieg transformacji odrzuca taki plik"},
        {"big-endian", BigEndian, same, ExitCheckRefused, "dost65.bin: wartości mają sens po odwróceniu kolejności bajtów"},
        {"one correction 5 m off",
         [](const std::string& b) {
             return Changed(b, [](std::size_t i, TControlRecord& r) {
                 if (i == 4999) r.DX += 5;
             });
         },
         same, ExitCheckNeedsLook, "dost65.bin: poprawki odstające od sąsiednich: 1, rekordy nr 5000 "},
        {"one correction 50 mm off",
         [](const std::string& b) {
             return Changed(b, [](std::size_t i, TControlRecord& r) {
                 if (i == 300) r.DY += 0.05;
             });
         },
         same, ExitCheckNeedsLook, "dost65.bin: poprawki odstające od sąsiednich: 1, rekordy nr 301 "},
        {"one NaN", same,
         [](const std::string& b) {
             return Changed(b, [](std::size_t i, TControlRecord& r) {
                 if (i == 123) r.DY = std::numeric_limits<double>::quiet_NaN();
             });
         },
         2, "dost20.bin: wartość nieskończona lub NaN w 1 rekordzie, nr 124"},
        {"truncated", [](const std::string& b) { return b.substr(0, 10000 * ControlRecordSize); }, same, ExitCheckRefused,
         "dost65.bin: za mało rekordów: 10000 z 10121"},
        {"shifted grid", same,
         [](const std::string& b) { return Changed(b, [](std::size_t, TControlRecord& r) { r.Y += 700; }); }, ExitCheckNeedsLook,
         "jeden z plików pochodzi z przesuniętej siatki"},
        {"text",
         [](const std::string&) {
             std::string text;
             while (text.size() < ControlCapacity * ControlRecordSize) text += "1021 5530000.00 4736000.00 słup\r\n";
             return text;
         },
         same, ExitCheckRefused, "dost65.bin: plik jest tekstem"},
        {"another county",
         [](const std::string& b) { return Changed(b, [](std::size_t, TControlRecord& r) { r.X += 60000; }); },
         [](const std::string& b) { return Changed(b, [](std::size_t, TControlRecord& r) { r.X += 60000; }); }, ExitCheckNeedsLook,
         "dost65.bin: punkty dalej niż 5 km od obszaru powiatu"},
        {"corrections of another pair",
         [](const std::string& b) { return Changed(b, [](std::size_t, TControlRecord& r) { r.DX = -r.DX; }); }, same, ExitCheckNeedsLook,
         "pliki dost65.bin i dost20.bin do siebie nie pasują"},
        {"a repeated point",
         [](const std::string& b) {
             const std::vector<TControlRecord> records = Decode(b);
             return Changed(b, [&](std::size_t i, TControlRecord& r) {
                 if (i == 10) r = records[11];
             });
         },
         same, ExitCheckNeedsLook, "dost65.bin: powtórzone punkty: 1, rekordy nr 12 = 11"},
        {"trailing bytes", [](const std::string& b) { return b + std::string(20, '\0'); }, same, ExitCheckNeedsLook,
         "dost65.bin: 20 bajtów niepełnego rekordu"},
        {"two records too many", [](const std::string& b) { return b + b.substr(0, 2 * ControlRecordSize); }, same, ExitCheckNeedsLook,
         "dost65.bin: 2 rekordy ponad 10121; przebieg czyta tylko pierwsze 10121"},
        {"no 2000 file", same, [](const std::string&) { return std::string(); }, ExitCheckRefused,
         "dost20.bin: brak pliku sterującego"},
        // A record that is no control point is named with its values, and every statistic
        // that leaves it out says so.
        {"one correction of 150 m", [](const std::string& b) { return WithValue(b, 4999, 2, 150); }, same,
         ExitCheckRefused,
         "dost65.bin: rekord 5000 nie jest punktem dostosowania (x 5523811.907, y 4751359.352, dx 150.000, dy 0.042)"},
        {"one correction of 10^300 m", [](const std::string& b) { return WithValue(b, 4999, 2, 1e300); }, same,
         ExitCheckRefused, "dost65.bin: poprawki |DX|: mediana 99.0 mm, największa 225.9 mm; |DY|: mediana 59.3 mm, "
                           "największa 328.5 mm (bez rekordu nr 5000)\n"},
        // The outlier limit: where the neighbours' range sets it (record 301, range 15 mm)
        // and where the 10 mm floor does (record 5000, range under 1 mm).
        {"a correction just inside the neighbours' range limit", same,
         [](const std::string& b) { return DXBeyondNeighbours(b, 300, 0.9); }, kSamplesStatus,
         "dost20.bin: poprawki odstające od sąsiednich: brak\n"},
        {"a correction just past the neighbours' range limit", same,
         [](const std::string& b) { return DXBeyondNeighbours(b, 300, 1.1); }, ExitCheckNeedsLook,
         "dost20.bin: poprawki odstające od sąsiednich: 1, rekordy nr 301 "},
        {"a correction just inside the 10 mm floor", same,
         [](const std::string& b) { return DXBeyondNeighbours(b, 4999, 0.9); }, kSamplesStatus,
         "dost20.bin: poprawki odstające od sąsiednich: brak\n"},
        {"a correction just past the 10 mm floor", same,
         [](const std::string& b) { return DXBeyondNeighbours(b, 4999, 1.1); }, ExitCheckNeedsLook,
         "dost20.bin: poprawki odstające od sąsiednich: 1, rekordy nr 5000 "},
    };
    // The two outlier rows test the limit where each of its terms sets it.
    const std::vector<TControlRecord> records20 = Decode(sample20);
    const auto range = [](const TAllowedRange& a) { return a.Hi - a.Lo; };
    EXPECT_GT(range(AllowedDX(records20, 300)), 1.5 * kOutlierFloorMetres);
    EXPECT_LT(range(AllowedDX(records20, 4999)), 0.5 * kOutlierFloorMetres);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "dost65.bin");
        std::filesystem::remove(dir / "dost20.bin");
        const TProcessResult r = Check(c.make65(sample65), c.make20(sample20));
        EXPECT_EQ(r.ExitStatus, c.status) << r.Out;
        EXPECT_NE(r.Out.find(c.finding), std::string::npos) << r.Out;
        const char* verdict = c.status == ExitCheckSound       ? ": wynik: pliki sterujące są w porządku"
                              : c.status == ExitCheckNeedsLook ? ": wynik: pliki sterujące wymagają sprawdzenia"
                                                               : ": wynik: pliki sterujące nie nadają się do użycia";
        EXPECT_NE(r.Out.find(verdict), std::string::npos) << r.Out;
        EXPECT_EQ(NonNumberIn(r.Out), "");
    }
}

std::string XmlFault(std::string_view xml);

// A value no control point has, in any of the four values of a record of either file:
// the file is unusable, the record is named with its values, every statistic that
// leaves it out says so, and no line or map shows a number that is none.
TEST_F(ControlCheckTest, EveryRecordLeftOutIsNamedWithItsValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double subnormal = std::numeric_limits<double>::denorm_min();
    struct Case {
        double value;
        const char* named;  // how the finding shows it
    };
    const Case values[] = {{nan, "NaN"}, {-inf, "-inf"}, {1e300, "1e+300"}, {-1e6, "-1000000.000"}, {subnormal, "4.94066e-324"}};
    const char* fieldNames[] = {"x ", "y ", "dx ", "dy "};
    for (const bool in1965 : {true, false}) {
        for (int field = 0; field < 4; ++field) {
            for (const Case& c : values) {
                // A subnormal correction is a correction of 0 mm: only a point there is none.
                if (c.value == subnormal && field >= 2) continue;
                SCOPED_TRACE(std::string(in1965 ? "dost65.bin " : "dost20.bin ") + fieldNames[field] + c.named);
                const std::string name = in1965 ? "dost65.bin" : "dost20.bin";
                const std::string bytes = WithValue(in1965 ? sample65 : sample20, 1234, field, c.value);
                const TProcessResult r =
                    Check(in1965 ? bytes : sample65, in1965 ? sample20 : bytes, {"--mapa", "mapa.svg"});
                EXPECT_EQ(r.ExitStatus, ExitCheckRefused) << r.Out;
                EXPECT_NE(r.Out.find(std::string(fieldNames[field]) + c.named), std::string::npos) << r.Out;
                EXPECT_NE(r.Out.find("rekord 1235"), std::string::npos) << r.Out;
                EXPECT_NE(r.Out.find(name + ": poprawki odstające od sąsiednich: brak (bez rekordu nr 1235)\n"),
                          std::string::npos)
                    << r.Out;
                EXPECT_EQ(NonNumberIn(r.Out), "");
                const std::string svg = ReadFile(dir / "mapa.svg");
                EXPECT_EQ(svg.find("nan"), std::string::npos);
                EXPECT_EQ(svg.find("inf"), std::string::npos);
                EXPECT_EQ(XmlFault(svg), "");
            }
        }
    }
}

TEST_F(ControlCheckTest, WrongArgumentsAndAMapThatWouldReplaceAControlFile) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {{{"--mapa"}, ExitUsage},
                          {{"--mapa", ""}, ExitUsage},
                          {{"extra"}, ExitUsage},
                          {{"--mapa", "a.svg", "b"}, ExitUsage},
                          {{"--mapa", "dost65.bin"}, ExitCheckRefused}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
        const TProcessResult r = Check(sample65, sample20, c.args);
        EXPECT_EQ(r.ExitStatus, c.status) << r.Err;
        EXPECT_EQ(ReadFile(dir / "dost65.bin"), sample65);
    }
}

std::vector<std::string> EntriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The map takes its name only when it is whole; a name it must not take is refused, and
// the failure names the map, whichever file the system failed on.
TEST_F(ControlCheckTest, MapTakesItsNameOnlyWhole) {
    const TProcessResult whole = Check(sample65, sample20, {"--mapa", "mapa.svg"});
    ASSERT_EQ(whole.ExitStatus, kSamplesStatus) << whole.Err;
    const std::string map = ReadFile(dir / "mapa.svg");

    // "-" is standard output, as a filter's FILE is; the report then goes to standard error.
    const TProcessResult toStandardOutput = Check("", "", {"--mapa", "-"});
    EXPECT_EQ(toStandardOutput.ExitStatus, kSamplesStatus);
    EXPECT_TRUE(toStandardOutput.Out == map) << "the map on standard output differs from the map file";
    EXPECT_EQ(toStandardOutput.Err, whole.Out);
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));

    std::filesystem::create_directory(dir / "folder.svg");
    WriteFile(dir / "folder.svg/inside", "kept");
    struct Case {
        const char* name;
        std::string path;
        const char* failure;
    };
    std::vector<Case> cases = {{"a folder", dir / "folder.svg", "File access denied."},
                               {"the control file itself", dir / "dost20.bin", "I/O error 32."}};
    if (SymlinksPossible()) {
        std::filesystem::create_symlink(dir / "dost65.bin", dir / "link.svg");
        cases.push_back({"a link to a control file", dir / "link.svg", "I/O error 32."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TProcessResult r = Check("", "", {"--mapa", c.path});
        EXPECT_EQ(r.ExitStatus, ExitCheckRefused);
        EXPECT_EQ(r.Err, std::string(c.failure) + "\n" + c.path + ": mapa nie została zapisana\n");
        EXPECT_EQ(r.Out, whole.Out);
    }
    EXPECT_EQ(ReadFile(dir / "dost65.bin"), sample65);
    EXPECT_EQ(ReadFile(dir / "dost20.bin"), sample20);
    EXPECT_EQ(ReadFile(dir / "folder.svg/inside"), "kept");
#ifdef _WIN32
    std::printf("[   NOTE   ] Windows has no file size limit to fill the disk with, nor a shell to close a stream\n");
#else
    // A full disk (a file size limit): the name keeps what it held, and no part of the
    // map is left in the folder.
    WriteFile(dir / "mapa.svg", "an earlier map");
    for (const char* name : {"mapa.svg", "nowa.svg"}) {
        SCOPED_TRACE(name);
        const TProcessResult full = RunCli({"sprawdz", "--mapa", name}, {dir.Path().string(), {}, 64 << 10});
        EXPECT_EQ(full.ExitStatus, ExitCheckRefused);
        EXPECT_EQ(full.Err, "Disk full.\n" + dir / name + ": mapa nie została zapisana\n");
        EXPECT_EQ(ReadFile(dir / "mapa.svg"), "an earlier map");
        EXPECT_EQ(EntriesOf(dir.Path()),
                  (std::vector<std::string>{"dost20.bin", "dost65.bin", "folder.svg", "link.svg", "mapa.svg"}));
    }
#ifdef __SANITIZE_ADDRESS__
    std::printf("[   NOTE   ] the sanitizers need open files of their own: four open files in the plain build only\n");
#else
    // As few open files as the program can start with (the shell closes what the test
    // leaves open): the check and its map still done.
    const TProcessResult fewFiles = RunProcess(
        "/bin/sh", {"-c", "for fd in 3 4 5 6 7 8 9; do eval \"exec $fd>&-\"; done; ulimit -n 4; exec \"$0\" sprawdz --mapa mapa.svg", CliPath}, {dir.Path().string(), {}, -1});
    EXPECT_EQ(fewFiles.ExitStatus, kSamplesStatus) << fewFiles.Err;
    EXPECT_TRUE(ReadFile(dir / "mapa.svg") == map) << "the map written with four open files differs";
#endif
#endif
}

// One finding a line, whatever bytes the folder's name holds: a line feed in it is
// written as the details write it.
TEST_F(ControlCheckTest, ReportIsOneFindingALine) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no line feed in a folder's name";
#else
    const std::string folder = dir / "a\nb";
    std::filesystem::create_directory(folder);
    WriteFile(folder + "/dost65.bin", sample65);
    WriteFile(folder + "/dost20.bin", sample20);
    const TProcessResult r = RunCli({"sprawdz"}, {folder, {}, -1});
    EXPECT_EQ(r.ExitStatus, kSamplesStatus);
    const std::string shown = dir / "a\\x0ab";
    std::size_t lines = 0;
    for (std::size_t start = 0, end; (end = r.Out.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        EXPECT_EQ(r.Out.compare(start, shown.size(), shown), 0) << r.Out.substr(start, end - start);
    EXPECT_EQ(lines, 22u);
#endif
}

// A report that did not reach its reader is a failure, never a finding: standard output
// on a full disk, or closed.
TEST_F(ControlCheckTest, ReportNotWrittenIsAFailure) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/full and no shell to close a stream";
#else
    WriteFile(dir / "dost65.bin", sample65);
    WriteFile(dir / "dost20.bin", sample20);
    const TProcessResult full = RunCli({"sprawdz", "--mapa", "mapa.svg"}, {dir.Path().string(), {}, -1}, {"", "/dev/full"});
    EXPECT_EQ(full.ExitStatus, ExitCheckRefused);
    EXPECT_EQ(full.Err, "transformacja-cli: report not written: Disk full.\n");
    EXPECT_EQ(XmlFault(ReadFile(dir / "mapa.svg")), "") << "the map is written all the same";

    const TProcessResult closed =
        RunProcess("/bin/sh", {"-c", "exec \"$0\" sprawdz >&-", CliPath}, {dir.Path().string(), {}, -1});
    EXPECT_EQ(closed.ExitStatus, ExitCheckRefused);
    EXPECT_EQ(closed.Err, "transformacja-cli: report not written: I/O error 9.\n");

    const TProcessResult mapFull = RunCli({"sprawdz", "--mapa", "-"}, {dir.Path().string(), {}, -1}, {"", "/dev/full"});
    EXPECT_EQ(mapFull.ExitStatus, ExitCheckRefused);
    EXPECT_TRUE(mapFull.Err.ends_with(": wynik: pliki sterujące wymagają sprawdzenia (zob. wiersze powyżej)\nDisk full.\n"
                                      "-: mapa nie została zapisana\n"))
        << mapFull.Err;
#endif
}

// A small checker of well-formed XML: one root, tags nested and closed, attribute
// values quoted, no bare "<" or "&" in text. Returns "" or what is wrong.
std::string XmlFault(std::string_view xml) {
    std::vector<std::string_view> open;
    std::size_t i = 0, roots = 0;
    auto nameAt = [&](std::size_t& at) {
        const std::size_t from = at;
        while (at < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[at])) || xml[at] == '-' ||
                                   xml[at] == ':' || xml[at] == '_' || xml[at] == '.'))
            ++at;
        return xml.substr(from, at - from);
    };
    auto entityOk = [&](std::size_t at) {
        const std::size_t end = xml.find(';', at);
        if (end == std::string_view::npos) return false;
        const std::string_view e = xml.substr(at + 1, end - at - 1);
        return e == "amp" || e == "lt" || e == "gt" || e == "quot" || e == "apos" || (!e.empty() && e[0] == '#');
    };
    if (xml.substr(0, 5) == "<?xml") i = xml.find("?>") + 2;
    while (i < xml.size()) {
        if (xml[i] == '&' && !entityOk(i)) return "bad entity at " + std::to_string(i);
        if (xml[i] != '<') {
            if (open.empty() && !std::isspace(static_cast<unsigned char>(xml[i]))) return "text outside the root";
            ++i;
            continue;
        }
        if (xml.substr(i, 4) == "<!--") {
            i = xml.find("-->", i);
            if (i == std::string_view::npos) return "open comment";
            i += 3;
            continue;
        }
        if (xml.substr(i, 2) == "</") {
            i += 2;
            const std::string_view name = nameAt(i);
            if (open.empty() || open.back() != name || i >= xml.size() || xml[i] != '>')
                return "unmatched </" + std::string(name) + ">";
            open.pop_back();
            ++i;
            continue;
        }
        ++i;
        const std::string_view name = nameAt(i);
        if (name.empty()) return "bare < at " + std::to_string(i);
        if (open.empty() && ++roots > 1) return "two roots";
        for (;;) {
            while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i]))) ++i;
            if (xml.substr(i, 2) == "/>") {
                i += 2;
                break;
            }
            if (i < xml.size() && xml[i] == '>') {
                open.push_back(name);
                ++i;
                break;
            }
            if (nameAt(i).empty() || i + 1 >= xml.size() || xml[i] != '=' || xml[i + 1] != '"')
                return "bad attribute in <" + std::string(name) + ">";
            const std::size_t end = xml.find('"', i + 2);
            if (end == std::string_view::npos) return "open attribute";
            for (std::size_t k = i + 2; k < end; ++k) {
                if (xml[k] == '<') return "< in an attribute";
                if (xml[k] == '&' && !entityOk(k)) return "bad entity in an attribute";
            }
            i = end + 1;
        }
    }
    if (!open.empty()) return "unclosed <" + std::string(open.back()) + ">";
    return roots == 1 ? "" : "no root";
}


TEST(XmlFault, TellsWellFormedFromBroken) {
    EXPECT_EQ(XmlFault("<?xml version=\"1.0\"?>\n<a x=\"1\"><b/>t &amp; u</a>\n"), "");
    for (const char* broken : {"<a><b></a></b>", "<a x=1/>", "<a>&</a>", "<a/><b/>", "<a>", "<a x=\"<\"/>"}) {
        SCOPED_TRACE(broken);
        EXPECT_NE(XmlFault(broken), "");
    }
}

TEST_F(ControlCheckTest, MapIsWellFormedWithOneMarkerPerControlPoint) {
    struct Case {
        const char* name;
        std::string bytes65, bytes20;
        int status;
    };
    const Case cases[] = {
        {"samples", sample65, sample20, ExitCheckNeedsLook},
        {"one correction 5 m off",
         Changed(sample65,
                 [](std::size_t i, TControlRecord& r) {
                     if (i == 4999) r.DX += 5;
                 }),
         sample20, ExitCheckNeedsLook},
        {"big-endian", BigEndian(sample65), sample20, ExitCheckRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TProcessResult r = Check(c.bytes65, c.bytes20, {"--mapa", "mapa.svg"});
        EXPECT_EQ(r.ExitStatus, c.status);
        const std::string svg = ReadFile(dir / "mapa.svg");
        EXPECT_EQ(XmlFault(svg), "");
        EXPECT_LT(svg.size(), 4u << 20);
        EXPECT_EQ(MarkersOf(svg, "punkty-1965"), ControlCapacity);
        EXPECT_EQ(MarkersOf(svg, "punkty-2000"), ControlCapacity);
        EXPECT_NE(svg.find("dost65.bin (SHA-256 " + Sha256Hex(c.bytes65).substr(0, 12)), std::string::npos);
        EXPECT_NE(svg.find("dost20.bin (SHA-256 " + Sha256Hex(c.bytes20).substr(0, 12)), std::string::npos);
    }
}

}  // namespace
}  // namespace transformacja
