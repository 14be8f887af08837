#pragma once
// The check of a directory's two control files before an office trusts them: each file
// on its own (size, records, SHA-256, values, where its points lie, their spacing, the
// corrections), then the pair (whether its records are point and image, and how far a
// 1 km grid comes back from a conversion there and back with the program's own
// conversion). The findings are data; control_check_report.cpp words them, and
// correction_map.cpp draws them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check/control_classification.h"
#include "files/control_file.h"
#include "transformation/direction_profile.h"
#include "transformation/point_transformation.h"

namespace transformacja {

// Thresholds of the check, in metres unless named otherwise.

// "Near" the county box: a control network reaches beyond the county so that the
// correction at its edge is interpolated from both sides, not extrapolated; the samples
// reach 3 km out. Points within 1 km are counted apart, points up to 5 km out are the
// network's margin, and a point farther than 5 km supports nothing inside the county
// and suggests a file of another area or a shifted one.
inline constexpr double kCloseToBoxMetres = 1000;
inline constexpr double kMarginMetres = 5000;

// A correction is an outlier when its DX or DY lies beyond the range of its 8 nearest
// neighbours' values (the most extreme at each end left out) by more than that range
// and by more than 10 mm. A smooth field, even where it is steep at the network's edge,
// continues its neighbours' trend by less than their own spread; a broken record jumps
// far beyond it. 10 mm: differences nobody can survey are never flagged.
inline constexpr std::size_t kOutlierNeighbours = 8;
inline constexpr double kOutlierFloorMetres = 0.010;

// The closure of the pair: the two polynomials undo each other to 1 mm and a pair made
// from the same points closes to a fraction of that (the samples: 0.5 mm). 10 mm, the
// unit of a result's last decimal ten times over, is where the two files no longer
// describe the same field.
inline constexpr double kLargeClosureMillimetres = 10;
inline constexpr double kGridStepMetres = 1000;

// Records of the two files are point and image when the 2000 file's point lies within
// 10 mm of where the 1965 file's point converts to (the samples: under 1 mm).
inline constexpr double kPairedRecordMetres = 0.010;

// The records are the same points all moved by one vector when the differences from
// their median vector are mostly within 10 mm or 1 % of its length; different points
// differ from it by about as much as its length.
inline constexpr double kShiftTolerance = 0.01;

// How many record numbers a finding lists.
inline constexpr std::size_t kFirstFew = 5;

enum class TFileState {
    Usable,       // read whole, records and values fit for a run
    Missing,      // no regular file of that name
    Unreadable,   // could not be opened or read
    Short,        // fewer than ControlCapacity whole records: a run refuses it
    Unusable,     // records a run refuses to load: see control_classification.h
};

// Least, median and largest of a set of values (all 0 for an empty set).
struct TSpread {
    double Least = 0, Median = 0, Largest = 0;
};

struct TFileCheck {
    const TDirectionProfile* Profile = nullptr;
    std::string Path;
    TFileState State = TFileState::Missing;
    std::string FailureText;  // Unreadable: the error box text of the failure

    std::uint64_t Size = 0;
    std::uint64_t WholeRecords = 0;  // Size / 32
    std::uint64_t TrailingBytes = 0;
    std::string Sha256;
    bool IsSample = false;  // the digest is a sample's (sample_control_files.h)
    // The first ControlCapacity records, those a run loads.
    std::vector<TControlRecord> Records;

    TRecordClasses Classes;                    // of Records
    std::optional<TUnusableFinding> Unusable;  // what a run refuses the file for
    bool LooksLikeText = false;       // the first bytes are printable text
    bool BigEndianPlausible = false;  // the values make sense read in the other byte order

    // Of the finite records, by distance from the box of the file's own system.
    std::size_t Inside = 0, WithinClose = 0, WithinMargin = 0;
    std::vector<std::size_t> Outside;  // farther than kMarginMetres

    std::vector<std::size_t> DuplicateOf;  // per duplicate record: the earlier record
    std::vector<std::size_t> Duplicates;   // records repeating an earlier point
    TSpread Spacing;                       // to the nearest other point, metres
    TSpread AbsDX, AbsDY;                  // of the corrections, metres
    std::vector<std::size_t> Outliers;     // see kOutlierNeighbours

    std::unique_ptr<TControlTable> Table;  // loaded as a run loads it, when Usable
};

// The pair's records compared point with image.
enum class TPairing {
    Paired,     // the records are point and image (see kPairedRecordMetres)
    Shifted,    // the same points, all moved by one vector
    Unrelated,  // different points: only the grid tells whether they agree
};

struct TRecordPairing {
    TPairing Kind = TPairing::Unrelated;
    double MedianMetres = 0, LargestMetres = 0;  // |2000 point - converted 1965 point|
    std::vector<std::size_t> Mismatched;         // Paired: records farther than the limit
    TPlanePoint Shift{0, 0};                     // Shifted: the common vector
};

// A grid over one box converted there and back.
struct TClosure {
    std::vector<TPlanePoint> Grid;  // in the box's system, row by row
    std::vector<double> Millimetres;
    double MedianMillimetres = 0, LargestMillimetres = 0;
    TPlanePoint Worst{0, 0};  // the grid point of the largest, the first on ties
};

struct TControlCheck {
    std::string BaseDir;
    TFileCheck File1965, File2000;
    bool PairChecked = false;
    TRecordPairing Pairing;
    TClosure From1965, From2000;
};

enum class TCheckVerdict {
    Sound,      // both files fit for use
    NeedsLook,  // usable, but a finding needs a look
    Unusable,   // a file missing, unreadable, or one a run refuses
};

// Checks the control files of baseDir, as the runs find them, converting on threads
// threads (0: every core). Never writes anything; file failures become findings.
TControlCheck CheckControlFiles(const std::string& baseDir, unsigned threads);

// The verdict of the check.
TCheckVerdict Verdict(const TControlCheck& check);

// The verdict of one file on its own, the pair's findings left aside.
TCheckVerdict FileVerdict(const TFileCheck& file);

// Whether the record of the file is flagged by a finding (outside, duplicate, outlier,
// not paired with its image, not finite).
bool IsFlagged(const TControlCheck& check, const TFileCheck& file, std::size_t record);

// The report, one finding a line as "FILE: text", in Polish, each line ended by LF; the
// last line is the verdict (control_check_report.cpp).
std::string ControlCheckReport(const TControlCheck& check);

// The verdict's words alone, for the map's title.
std::string VerdictText(TCheckVerdict verdict);

}  // namespace transformacja
