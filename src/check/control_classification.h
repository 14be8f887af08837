#pragma once
// Whether the records of a control file can be those of its direction at all: the one
// rule by which the check calls a file unusable and a run refuses to load it. A file is
// unusable when a value is not finite, when most of its points are no coordinates of
// either system (another byte order, a text, noise), when most lie in the other system
// (the two files swapped), or when one record is no control point (a correction beyond
// kPlausibleCorrectionMetres, or a point farther than kPlausibleDistanceMetres from both
// boxes): one such record moves every result near it by as much.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/control_file.h"
#include "transformation/direction_profile.h"

namespace transformacja {

// A point is a coordinate of the country at all when it lies within 500 km of a box
// of either system (Poland spans about 700 km) and its correction is below 100 m (the
// polynomial leaves residuals of decimetres).
inline constexpr double kPlausibleDistanceMetres = 500000;
inline constexpr double kPlausibleCorrectionMetres = 100;

enum class TFileContent {
    OwnSystem,       // most plausible points pass the file's own system test
    OtherSystem,     // most are of the other system: the files are swapped
    NotCoordinates,  // no more than half of the finite records are plausible
};

// The records of one file sorted by what they are.
struct TRecordClasses {
    std::vector<std::size_t> NonFinite;    // a NaN or an infinity among the four values
    std::vector<std::size_t> Implausible;  // finite, but no control point (see above)
    std::size_t Plausible = 0;
    TFileContent Content = TFileContent::OwnSystem;
};

// Why the records are unusable, with the first record concerned (from 0).
enum class TUnusableKind { NonFinite, NotCoordinates, OtherSystem, ImplausibleRecord };
struct TUnusableFinding {
    TUnusableKind Kind;
    std::size_t Record = 0;
    TControlRecord Values{};
};

// The plane distance, metres, from (x, y) to the profile's box; 0 inside it.
double DistanceToBox(const TDirectionProfile& profile, double x, double y);

const TDirectionProfile& OtherProfile(const TDirectionProfile& profile);

bool IsFiniteRecord(const TControlRecord& r);
bool IsPlausibleRecord(const TControlRecord& r);

// Classifies the records of the profile's control file.
TRecordClasses ClassifyRecords(const TDirectionProfile& profile, std::span<const TControlRecord> records);

// What makes the records unusable, the first finding in the order of TUnusableKind;
// nothing when they can be the profile's.
std::optional<TUnusableFinding> UnusableFinding(const TRecordClasses& classes,
                                                std::span<const TControlRecord> records);

// The finding in Polish, naming the record as a run counts them (from 1), as the check's
// report and a refused run's detail both say it.
std::string UnusableFindingText(const TDirectionProfile& profile, const TUnusableFinding& finding);

// v with the given decimals and a full stop, whatever the locale; no "-0".
std::string FixedDecimal(double v, int decimals);

// A value read from a control file, whatever it is: three decimals for a coordinate,
// else six significant digits ("1.5e+300"), and "NaN", "+inf", "-inf" by name.
std::string ControlValueText(double v);

}  // namespace transformacja
