/*
 * Sorts the records of a control file by index into non-finite, implausible and plausible, judges
 * from the counts which system the file holds, and words the first reason that makes it unusable.
 * ClassifyRecords runs first; UnusableFinding then needs its result with the same records in the
 * same order, and UnusableFindingText turns that finding into a message. No state is kept between
 * calls. The number formatters at the end write the values in the messages.
 */
#include "check/control_classification.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace transformacja {

namespace {

double BoundMetres(TDecimalBound bound) { return static_cast<double>(bound.TenThousandths) / 10000.0; }

}  // namespace

double DistanceToBox(const TDirectionProfile& profile, double x, double y) {
    // At most one difference is positive, and inside the box 0.0 wins: for bounds 100 to 200, x =
    // 230 gives max(-130, 0, 30) = 30.
    const double dx = std::max({BoundMetres(profile.XMin) - x, 0.0, x - BoundMetres(profile.XMax)});
    const double dy = std::max({BoundMetres(profile.YMin) - y, 0.0, y - BoundMetres(profile.YMax)});
    return std::hypot(dx, dy);
}

const TDirectionProfile& OtherProfile(const TDirectionProfile& profile) {
    // Profiles are told apart by address, not content, so the argument must be the very object a
    // profile function returns; a copy of the 1965 one would get the 1965 profile back.
    return &profile == &Profile1965To2000() ? Profile2000To1965() : Profile1965To2000();
}

bool IsFiniteRecord(const TControlRecord& r) {
    return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.DX) && std::isfinite(r.DY);
}

bool IsPlausibleRecord(const TControlRecord& r) {
    // Must come first: a NaN correction compares false with the limit below and would pass it.
    if (!IsFiniteRecord(r)) return false;
    if (std::fabs(r.DX) > kPlausibleCorrectionMetres || std::fabs(r.DY) > kPlausibleCorrectionMetres) return false;
    // Either box will do, whatever the file's own direction, so the points of a swapped file stay
    // plausible and are reported as the other system, not as noise.
    return DistanceToBox(Profile1965To2000(), r.X, r.Y) <= kPlausibleDistanceMetres ||
           DistanceToBox(Profile2000To1965(), r.X, r.Y) <= kPlausibleDistanceMetres;
}

TRecordClasses ClassifyRecords(const TDirectionProfile& profile, std::span<const TControlRecord> records) {
    TRecordClasses classes;
    std::size_t finite = 0, ownSystem = 0;
    // Indices are appended in ascending order, so front() of either list is the first such record
    // in the file.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!IsFiniteRecord(records[i])) {
            classes.NonFinite.push_back(i);
            continue;
        }
        ++finite;
        if (!IsPlausibleRecord(records[i])) {
            classes.Implausible.push_back(i);
            continue;
        }
        ++classes.Plausible;
        if (PassesSystemTest(profile, records[i].Y)) ++ownSystem;
    }
    // Half is not enough: 5 plausible of 10 finite give 10 <= 10 and NotCoordinates. When no
    // record is finite, 0 <= 0 ends there too. A tie in the system test, 3 of 6, gives
    // OtherSystem.
    if (records.empty() || 2 * classes.Plausible <= finite)
        classes.Content = TFileContent::NotCoordinates;
    else
        classes.Content = 2 * ownSystem > classes.Plausible ? TFileContent::OwnSystem : TFileContent::OtherSystem;
    return classes;
}

std::optional<TUnusableFinding> UnusableFinding(const TRecordClasses& classes,
                                                std::span<const TControlRecord> records) {
    const auto at = [&](TUnusableKind kind, std::size_t record) {
        // An empty file is NotCoordinates with record 0, which does not exist, so a default record
        // takes its place.
        return TUnusableFinding{kind, record, record < records.size() ? records[record] : TControlRecord{}};
    };
    if (!classes.NonFinite.empty()) return at(TUnusableKind::NonFinite, classes.NonFinite.front());
    if (classes.Content == TFileContent::NotCoordinates) return at(TUnusableKind::NotCoordinates, 0);
    if (classes.Content == TFileContent::OtherSystem) return at(TUnusableKind::OtherSystem, 0);
    if (!classes.Implausible.empty()) return at(TUnusableKind::ImplausibleRecord, classes.Implausible.front());
    return std::nullopt;
}

std::string FixedDecimal(double v, int decimals) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    // A value too long for the buffer, such as 1e300, goes to ControlValueText, which calls back
    // only for magnitudes below 1e12 with three decimals; these fit, so the two cannot recurse
    // without end.
    if (ec != std::errc()) return ControlValueText(v);
    std::string text(buffer, end);
    // No "-0.0": a value that rounds to zero is written as zero.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

std::string ControlValueText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+inf" : "-inf";
    const double magnitude = std::fabs(v);
    // Zero is named apart because it lies below 1e-3 and would otherwise take the general form;
    // 1e12 itself becomes "1e+12".
    if (v == 0 || (magnitude >= 1e-3 && magnitude < 1e12)) return FixedDecimal(v, 3);
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::string UnusableFindingText(const TDirectionProfile& profile, const TUnusableFinding& finding) {
    const TControlRecord& r = finding.Values;
    const std::string record = "rekord " + std::to_string(finding.Record + 1);
    const std::string values = "x " + ControlValueText(r.X) + ", y " + ControlValueText(r.Y) + ", dx " +
                               ControlValueText(r.DX) + ", dy " + ControlValueText(r.DY);
    // A kind added to the enum needs a case here, or its message is only the record number.
    switch (finding.Kind) {
        case TUnusableKind::NonFinite:
            return record + ": wartość nieskończona lub NaN (" + values + ")";
        case TUnusableKind::NotCoordinates:
            return "wartości nie są współrzędnymi układu 1965 ani 2000 (" + record + ": " + values + ")";
        case TUnusableKind::OtherSystem:
            return "punkty leżą w układzie " + std::string(OtherProfile(profile).SourceName) + ", a nie " +
                   std::string(profile.SourceName) + ": to plik " +
                   std::string(OtherProfile(profile).ControlFileName) + "? czy pliki zamieniono?";
        case TUnusableKind::ImplausibleRecord:
            return record + " nie jest punktem dostosowania (" + values + "): poprawka ponad " +
                   FixedDecimal(kPlausibleCorrectionMetres, 0) + " m lub punkt dalej niż " +
                   FixedDecimal(kPlausibleDistanceMetres / 1000, 0) + " km od obszaru obu układów";
    }
    return record;
}

}  // namespace transformacja
