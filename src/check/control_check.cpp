/*
 * Judges two control files separately and then as a pair, and returns the findings as plain data
 * that a verdict is drawn from. CheckFile hashes the bytes and decodes the leading records,
 * AnalyseRecords derives places, spreads, duplicates and outliers from them, and a second reading
 * loads the conversion table once the file has passed. CheckControlFiles goes on to PairRecords
 * and ThereAndBack only when both files passed in their own systems, because both functions
 * dereference the loaded tables. The record lists built here are filled in ascending order, which
 * the binary searches of IsFlagged depend on.
 */
#include "check/control_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "check/sample_control_files.h"
#include "check/sha256.h"
#include "platform/file_error.h"
#include "transformation/conversion_threads.h"

namespace transformacja {

namespace {

// The quotient is rounded to a double, so it can land slightly to either side of the decimal
// bound; GridOverBox corrects for that.
double BoundMetres(TDecimalBound bound) { return static_cast<double>(bound.TenThousandths) / 10000.0; }

// The lower median of values (0 for none); values is reordered.
double LowerMedian(std::vector<double>& values) {
    if (values.empty()) return 0;
    // The index (size - 1) / 2 is 2 for five values and 1 for four, so the result is one of the
    // values and not an average of two.
    auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    // Only the middle place is certain to hold its sorted value afterwards. Callers that still
    // need the original order pass a copy.
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

TSpread SpreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    const auto [least, largest] = std::minmax_element(values.begin(), values.end());
    // The extremes are copied out before LowerMedian runs, since it moves the elements that the
    // two iterators point to.
    TSpread s{*least, 0, *largest};
    s.Median = LowerMedian(values);
    return s;
}

// Whether the bytes a run would load are a text, or records in the other byte order.
void NoteForeignLayout(TFileCheck& file, const std::vector<unsigned char>& kept) {
    // Records was decoded from kept, so kept holds at least records * ControlRecordSize bytes, and
    // the swapping loop stays within it.
    const std::size_t records = file.Records.size();
    constexpr std::size_t kTextProbe = 256;
    const std::size_t probe = std::min(kept.size(), kTextProbe);
    // Text: tabs, line ends and printable characters (UTF-8 among them), no other control byte.
    const auto textByte = [](unsigned char c) {
        return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0x7F);
    };
    // The test for a non-empty probe is needed because all_of is true of an empty range, which
    // would make an empty file a text.
    file.LooksLikeText =
        probe > 0 && std::all_of(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(probe), textByte);
    std::size_t plausibleSwapped = 0;
    for (std::size_t i = 0; i < records; ++i) {
        std::array<unsigned char, ControlRecordSize> swapped;
        // Each 8-byte value is reversed on its own while the four values keep their places: for v
        // = 1, byte 8 of the swapped record comes from byte 15 of the original.
        for (std::size_t v = 0; v < 4; ++v)
            for (std::size_t b = 0; b < 8; ++b) swapped[v * 8 + b] = kept[i * ControlRecordSize + v * 8 + 7 - b];
        if (IsPlausibleRecord(DecodeControlRecord(swapped.data()))) ++plausibleSwapped;
    }
    // A strict majority is needed: of 100 records 50 plausible ones do not suffice, 51 do.
    file.BigEndianPlausible = records > 0 && 2 * plausibleSwapped > records;
}

// Reads the whole file: its size, its digest and the records a run would load.
void ReadControlBytes(TFileCheck& file, const std::string& baseDir) {
    TSystemFile f = OpenControlFile(baseDir, *file.Profile);
    constexpr std::size_t kKeptBytes = ControlCapacity * ControlRecordSize;
    std::vector<unsigned char> kept;
    kept.reserve(kKeptBytes);
    std::vector<unsigned char> chunk(1 << 16);
    TSha256 sha;
    std::uint64_t size = 0;
    for (;;) {
        // The loop takes whatever number of bytes a read returns; 0 ends it.
        const std::size_t n = f.ReadSome(chunk.data(), chunk.size());
        if (n == 0) break;
        sha.Update(chunk.data(), n);
        size += n;
        // Size and digest cover every byte, but kept stops growing at kKeptBytes: from then on
        // keep is 0, so a huge file takes no more memory than a normal one.
        const std::size_t keep = std::min(n, kKeptBytes - kept.size());
        kept.insert(kept.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(keep));
    }
    file.Size = size;
    file.WholeRecords = size / ControlRecordSize;
    file.TrailingBytes = size % ControlRecordSize;
    // The digest is set only after the last byte was read. An empty Sha256 in an Unreadable file
    // therefore tells ReportFile that this first reading failed.
    file.Sha256 = sha.HexDigest();
    file.IsSample = IsSampleDigest(file.Sha256);
    // The division drops an incomplete last record: 100 kept bytes make 3 records, and the other 4
    // bytes are never decoded.
    const std::size_t records = kept.size() / ControlRecordSize;
    file.Records.reserve(records);
    for (std::size_t i = 0; i < records; ++i)
        file.Records.push_back(DecodeControlRecord(kept.data() + i * ControlRecordSize));
    NoteForeignLayout(file, kept);
}

// The k nearest other points of each point, found through a grid of buckets: for point
// i, Index[i * k + j] and Distance[i * k + j], j = 0 the nearest; ties go to the lower
// index, so the answer does not depend on the bucket layout.
struct TNeighbours {
    // Neighbours held per point, which is fewer than were wanted when there are not enough points.
    std::size_t K = 0;
    std::vector<std::size_t> Index;
    std::vector<double> Distance;
};

// Sorts the points into square buckets, then searches outwards from each point's own bucket in
// rings until a farther ring cannot hold anything nearer.
TNeighbours NearestNeighbours(const std::vector<TPlanePoint>& points, std::size_t wanted) {
    TNeighbours result;
    const std::size_t n = points.size();
    // Five points with 8 wanted give K = 4. The test of n > 1 comes first because n - 1 would wrap
    // round for an empty set.
    result.K = n > 1 ? std::min(wanted, n - 1) : 0;
    if (result.K == 0) return result;
    double minX = points[0].X, maxX = minX, minY = points[0].Y, maxY = minY;
    for (const TPlanePoint& p : points) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    // About two points a bucket, at most 2048 buckets a side.
    constexpr double kMostCells = 2047;
    // The root is the side of a square that holds one point on average, and 1.4 times the side
    // doubles its area. The floor of 1.0 keeps the cell above zero when the points coincide or lie
    // along one axis.
    double cell = std::sqrt(std::max((maxX - minX) * (maxY - minY), 1.0) / static_cast<double>(n)) * 1.4;
    // The two spans bound the bucket count of a long, thin set: a span of 409400 m forces cells of
    // at least 200 m, hence at most 2048 buckets along it.
    cell = std::max({cell, (maxX - minX) / kMostCells, (maxY - minY) / kMostCells, 1e-3});
    const std::size_t nx = static_cast<std::size_t>((maxX - minX) / cell) + 1;
    const std::size_t ny = static_cast<std::size_t>((maxY - minY) / cell) + 1;
    // The clamp to the last bucket keeps a point at the maximum inside the grid however the
    // division rounds.
    auto cellX = [&](double x) { return std::min(static_cast<std::size_t>((x - minX) / cell), nx - 1); };
    auto cellY = [&](double y) { return std::min(static_cast<std::size_t>((y - minY) / cell), ny - 1); };
    std::vector<std::size_t> start(nx * ny + 1, 0);
    // A bucket's count is stored one place later, so that after the running sum start[c] and
    // start[c + 1] bound the members of bucket c. Counts of 2, 0 and 3 become 0, 2, 2, 5.
    for (const TPlanePoint& p : points) ++start[cellX(p.X) * ny + cellY(p.Y) + 1];
    for (std::size_t c = 0; c < nx * ny; ++c) start[c + 1] += start[c];
    std::vector<std::size_t> members(n);
    {
        // The write positions advance in a copy, because the search below still needs start
        // unchanged.
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i) members[fill[cellX(points[i].X) * ny + cellY(points[i].Y)]++] = i;
    }

    const std::size_t k = result.K;
    result.Index.resize(n * k);
    result.Distance.resize(n * k);
    // Kept sorted by distance, then by index, which is how pairs compare; that order is what
    // settles ties.
    std::vector<std::pair<double, std::size_t>> best;
    best.reserve(k + 1);
    for (std::size_t i = 0; i < n; ++i) {
        best.clear();
        const std::size_t ci = cellX(points[i].X), cj = cellY(points[i].Y);
        auto consider = [&](std::size_t a, std::size_t b) {
            for (std::size_t m = start[a * ny + b]; m < start[a * ny + b + 1]; ++m) {
                const std::size_t j = members[m];
                // The point is skipped by its index and not by its place, so another record at the
                // same place is found at distance 0. The search for duplicates depends on this.
                if (j == i) continue;
                const std::pair<double, std::size_t> candidate{
                    std::hypot(points[j].X - points[i].X, points[j].Y - points[i].Y), j};
                if (best.size() == k && !(candidate < best.back())) continue;
                // Inserting before trimming makes the list briefly k + 1 long, hence the space
                // reserved above.
                best.insert(std::upper_bound(best.begin(), best.end(), candidate), candidate);
                if (best.size() > k) best.pop_back();
            }
        };
        // This many rings reach every bucket from any starting one. As K is at most n - 1, best is
        // full when the loop ends.
        const std::size_t rings = std::max(nx, ny);
        for (std::size_t r = 0; r <= rings; ++r) {
            // Stops at 0, since the unsigned subtraction would wrap round at the grid's lower
            // edge. Only buckets exactly r steps away are then considered: the inner ones were
            // searched in earlier rings and would enter their points twice.
            const auto lo = [r](std::size_t c) { return c >= r ? c - r : 0; };
            const std::size_t a0 = lo(ci), a1 = std::min(ci + r, nx - 1);
            const std::size_t b0 = lo(cj), b1 = std::min(cj + r, ny - 1);
            for (std::size_t a = a0; a <= a1; ++a)
                for (std::size_t b = b0; b <= b1; ++b)
                    if (std::max(a > ci ? a - ci : ci - a, b > cj ? b - cj : cj - b) == r) consider(a, b);
            // Every point of ring r + 1 and beyond lies at least r cells away.
            if (best.size() == k && best.back().first <= static_cast<double>(r) * cell) break;
        }
        for (std::size_t j = 0; j < k; ++j) {
            result.Distance[i * k + j] = best[j].first;
            result.Index[i * k + j] = best[j].second;
        }
    }
    return result;
}

// How far v lies beyond the range of its neighbours' values, their most extreme value
// at each end left out (so that a second broken record nearby does not widen the range
// enough to hide the first); outliers: see kOutlierNeighbours.
bool BeyondNeighbours(double v, std::vector<double>& neighbours) {
    std::sort(neighbours.begin(), neighbours.end());
    // Needs at least three values, which CorrectionOutliers ensures. Of eight sorted values these
    // are the second and the seventh.
    const double lo = neighbours[1], hi = neighbours[neighbours.size() - 2];
    const double excess = std::max({lo - v, v - hi, 0.0});
    // With neighbours from 0.020 to 0.050 m the range is 0.030 m: a value of 0.085 lies 0.035
    // beyond it and is an outlier, one of 0.075 lies 0.025 beyond and is not. The floor takes over
    // where the neighbours are nearly equal.
    return excess > std::max(hi - lo, kOutlierFloorMetres);
}

// The neighbour indices are positions in considered, not record numbers, so each is translated
// through considered before a record is read or reported.
std::vector<std::size_t> CorrectionOutliers(const std::vector<TControlRecord>& records,
                                            const std::vector<std::size_t>& considered, const TNeighbours& nb) {
    std::vector<std::size_t> outliers;
    if (nb.K < 3) return outliers;
    std::vector<double> dx(nb.K), dy(nb.K);
    for (std::size_t i = 0; i < considered.size(); ++i) {
        // Both lists are refilled for every point, since BeyondNeighbours sorts them and the
        // pairing of dx with dy is lost.
        for (std::size_t j = 0; j < nb.K; ++j) {
            const TControlRecord& neighbour = records[considered[nb.Index[i * nb.K + j]]];
            dx[j] = neighbour.DX;
            dy[j] = neighbour.DY;
        }
        const TControlRecord& r = records[considered[i]];
        if (BeyondNeighbours(r.DX, dx) || BeyondNeighbours(r.DY, dy)) outliers.push_back(considered[i]);
    }
    return outliers;
}

// Where the points lie and how they are spread, and the corrections.
void AnalyseRecords(TFileCheck& file) {
    const std::vector<TControlRecord>& records = file.Records;
    file.Classes = ClassifyRecords(*file.Profile, records);
    file.Unusable = UnusableFinding(file.Classes, records);
    // Values that are no coordinates have no box to be measured from, so all counts and spreads
    // keep their zeros.
    if (file.Classes.Content == TFileContent::NotCoordinates) return;
    // A file holding the other system's coordinates is measured from that system's box; from its
    // own box all its points would seem far away.
    const TDirectionProfile& box =
        file.Classes.Content == TFileContent::OwnSystem ? *file.Profile : OtherProfile(*file.Profile);

    std::vector<std::size_t> considered;
    std::vector<TPlanePoint> points;
    std::vector<double> absDX, absDY;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TControlRecord& r = records[i];
        if (!IsFiniteRecord(r)) continue;
        const double d = DistanceToBox(box, r.X, r.Y);
        if (InBox(box, r.X, r.Y))
            ++file.Inside;
        else if (d <= kCloseToBoxMetres)
            ++file.WithinClose;
        else if (d <= kMarginMetres)
            ++file.WithinMargin;
        else
            file.Outside.push_back(i);
        // A finite but implausible record has been counted by its place above, but it must not
        // enter the neighbour search or the spreads, which its values would distort. From here
        // considered, points and the corrections grow in step.
        if (!IsPlausibleRecord(r)) continue;
        considered.push_back(i);
        points.push_back({r.X, r.Y});
        absDX.push_back(std::fabs(r.DX));
        absDY.push_back(std::fabs(r.DY));
    }
    file.AbsDX = SpreadOf(std::move(absDX));
    file.AbsDY = SpreadOf(std::move(absDY));

    const TNeighbours nb = NearestNeighbours(points, kOutlierNeighbours);
    // With fewer than two plausible points there is no spacing, and neither duplicates nor
    // outliers can be found.
    if (nb.K == 0) return;
    std::vector<double> spacing(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        spacing[i] = nb.Distance[i * nb.K];
        std::size_t earliest = considered[i];
        // Neighbours come nearest first, so those at distance 0 lead the list. If records 3, 10
        // and 20 share a place, 10 and 20 are both entered as duplicates of 3, while 3 itself is
        // not entered.
        for (std::size_t j = 0; j < nb.K && nb.Distance[i * nb.K + j] == 0; ++j)
            earliest = std::min(earliest, considered[nb.Index[i * nb.K + j]]);
        if (earliest != considered[i]) {
            file.Duplicates.push_back(considered[i]);
            file.DuplicateOf.push_back(earliest);
        }
    }
    file.Spacing = SpreadOf(std::move(spacing));
    file.Outliers = CorrectionOutliers(records, considered, nb);
}

// Turns a TFileError into a state and a text, so that one unreadable file does not keep the other
// from being checked.
TFileCheck CheckFile(const std::string& baseDir, const TDirectionProfile& profile) {
    TFileCheck file;
    file.Profile = &profile;
    file.Path = ControlFilePath(baseDir, profile);
    try {
        if (!ControlFileExists(baseDir, profile)) {
            file.State = TFileState::Missing;
            return file;
        }
        ReadControlBytes(file, baseDir);
    } catch (const TFileError& e) {
        file.State = TFileState::Unreadable;
        file.FailureText = ErrorBoxText(e.what());
        return file;
    }
    // Runs before the state is settled, so a short or refused file still has findings to report. A
    // file both short and unusable counts as Short.
    AnalyseRecords(file);
    if (file.WholeRecords < ControlCapacity)
        file.State = TFileState::Short;
    else if (file.Unusable)
        file.State = TFileState::Unusable;
    else
        file.State = TFileState::Usable;
    if (file.State != TFileState::Usable) return file;
    // The table as a run loads it, from the run's own loader.
    try {
        // The file is opened and read a second time here, and this can fail although the first
        // reading succeeded. The findings of the first reading are then kept beside the Unreadable
        // state.
        file.Table = std::make_unique<TControlTable>();
        TSystemFile f = OpenControlFile(baseDir, profile);
        LoadControlTable(f, *file.Table);
    } catch (const TFileError& e) {
        // Drops a table that may be only partly filled: a Table is present only in a Usable file.
        file.Table.reset();
        file.State = TFileState::Unreadable;
        file.FailureText = ErrorBoxText(e.what());
    }
    return file;
}

std::vector<TPlanePoint> GridOverBox(const TDirectionProfile& profile) {
    // The first grid line is the smallest double not below the bound.
    auto firstLine = [](TDecimalBound bound) {
        double v = BoundMetres(bound);
        // A first line rounded to just below the bound would fail InBox, and the whole first row
        // or column of the grid would be lost.
        if (CompareWithBound(v, bound) < 0) v = std::nextafter(v, std::numeric_limits<double>::infinity());
        return v;
    };
    const double x0 = firstLine(profile.XMin), y0 = firstLine(profile.YMin);
    std::vector<TPlanePoint> grid;
    for (int i = 0;; ++i) {
        // Each line is computed from the first one and not by repeated addition, so rounding
        // errors do not build up. A box 2500 m wide gets lines at 0, 1000 and 2000 m from its
        // first.
        const double x = x0 + i * kGridStepMetres;
        if (CompareWithBound(x, profile.XMax) > 0) break;
        for (int j = 0;; ++j) {
            const double y = y0 + j * kGridStepMetres;
            if (CompareWithBound(y, profile.YMax) > 0) break;
            if (InBox(profile, x, y)) grid.push_back({x, y});
        }
    }
    return grid;
}

// Both files must have their tables loaded. Each leg uses the parameters and the table of the file
// it starts from, so the closure shows where the two disagree.
TClosure ThereAndBack(const TFileCheck& from, const TFileCheck& to, unsigned threads) {
    TClosure closure;
    closure.Grid = GridOverBox(*from.Profile);
    const std::size_t n = closure.Grid.size();
    std::vector<TPlanePoint> there(n), back(n);
    TransformPoints(from.Profile->Params, *from.Table, closure.Grid, there, threads);
    TransformPoints(to.Profile->Params, *to.Table, there, back, threads);
    closure.Millimetres.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double mm = 1000.0 * std::hypot(back[i].X - closure.Grid[i].X, back[i].Y - closure.Grid[i].Y);
        closure.Millimetres[i] = mm;
        // The strict comparison keeps the first of equal largest values.
        if (mm > closure.LargestMillimetres) {
            closure.LargestMillimetres = mm;
            closure.Worst = closure.Grid[i];
        }
    }
    // The median is taken from a copy, because Millimetres must stay in step with Grid.
    std::vector<double> values = closure.Millimetres;
    closure.MedianMillimetres = LowerMedian(values);
    // If every point comes back exactly, no value exceeds the initial 0 and Worst would stay at 0,
    // 0, which need not be a grid point.
    if (n > 0 && closure.LargestMillimetres == 0) closure.Worst = closure.Grid[0];
    return closure;
}

// The 2000 file's records against the 1965 file's records converted, record by record.
TRecordPairing PairRecords(const TFileCheck& f1965, const TFileCheck& f2000, unsigned threads) {
    TRecordPairing pairing;
    const std::size_t n = std::min(f1965.Records.size(), f2000.Records.size());
    std::vector<TPlanePoint> points(n), images(n);
    for (std::size_t i = 0; i < n; ++i) points[i] = {f1965.Records[i].X, f1965.Records[i].Y};
    TransformPoints(f1965.Profile->Params, *f1965.Table, points, images, threads);
    std::vector<double> mx(n), my(n), length(n);
    for (std::size_t i = 0; i < n; ++i) {
        mx[i] = f2000.Records[i].X - images[i].X;
        my[i] = f2000.Records[i].Y - images[i].Y;
        length[i] = std::hypot(mx[i], my[i]);
    }
    pairing.LargestMetres = n > 0 ? *std::max_element(length.begin(), length.end()) : 0;
    std::vector<double> values = length;
    pairing.MedianMetres = LowerMedian(values);
    // The median decides, so a minority of broken records does not hide that the files belong
    // together; those records are listed as mismatched.
    if (pairing.MedianMetres <= kPairedRecordMetres) {
        pairing.Kind = TPairing::Paired;
        for (std::size_t i = 0; i < n; ++i)
            if (length[i] > kPairedRecordMetres) pairing.Mismatched.push_back(i);
        return pairing;
    }
    // The medians of x and y are taken in a scratch copy, since mx[i] and my[i] must still belong
    // to the same record below.
    values = mx;
    const double sx = LowerMedian(values);
    values = my;
    const double sy = LowerMedian(values);
    // What remains of each difference once the median vector is taken away. For a vector of 300
    // and 400 m, 500 m long, the median remainder may be up to 5 m; below a length of 1 m the
    // fixed 10 mm is the larger limit.
    for (std::size_t i = 0; i < n; ++i) values[i] = std::hypot(mx[i] - sx, my[i] - sy);
    // The shift is the same everywhere but for the polynomial's change of scale over the
    // county and the correction field, some parts in ten thousand of the shift.
    if (LowerMedian(values) <= std::max(kPairedRecordMetres, kShiftTolerance * std::hypot(sx, sy))) {
        pairing.Kind = TPairing::Shifted;
        pairing.Shift = {sx, sy};
    }
    return pairing;
}

// Gathers the findings that leave a file usable; both callers have ruled out the other states
// first.
bool FileNeedsLook(const TFileCheck& f) {
    return f.IsSample || f.TrailingBytes > 0 || f.WholeRecords > ControlCapacity || f.Classes.Content != TFileContent::OwnSystem ||
           !f.Outside.empty() || !f.Duplicates.empty() || !f.Outliers.empty();
}

}  // namespace

TControlCheck CheckControlFiles(const std::string& baseDir, unsigned threads) {
    TControlCheck check;
    check.BaseDir = baseDir;
    check.File1965 = CheckFile(baseDir, Profile1965To2000());
    check.File2000 = CheckFile(baseDir, Profile2000To1965());
    // Usable means that the table is loaded. The system matters as well, since the profile's
    // parameters are applied to the file's own coordinates.
    const auto fit = [](const TFileCheck& f) {
        return f.State == TFileState::Usable && f.Classes.Content == TFileContent::OwnSystem;
    };
    if (fit(check.File1965) && fit(check.File2000)) {
        // While this is false, Pairing and both closures hold only their zero defaults, which must
        // not be read as a perfect match.
        check.PairChecked = true;
        check.Pairing = PairRecords(check.File1965, check.File2000, threads);
        check.From1965 = ThereAndBack(check.File1965, check.File2000, threads);
        check.From2000 = ThereAndBack(check.File2000, check.File1965, threads);
    }
    return check;
}

TCheckVerdict Verdict(const TControlCheck& check) {
    // The gravest outcome is settled first; past this point both files are known to be usable.
    if (check.File1965.State != TFileState::Usable || check.File2000.State != TFileState::Usable)
        return TCheckVerdict::Unusable;
    if (FileNeedsLook(check.File1965) || FileNeedsLook(check.File2000) || !check.PairChecked)
        return TCheckVerdict::NeedsLook;
    // An Unrelated pairing does not lower the verdict by itself: files made from different points
    // can still agree, and the closures tested next decide that.
    if (check.Pairing.Kind == TPairing::Shifted || !check.Pairing.Mismatched.empty()) return TCheckVerdict::NeedsLook;
    if (check.From1965.LargestMillimetres > kLargeClosureMillimetres ||
        check.From2000.LargestMillimetres > kLargeClosureMillimetres)
        return TCheckVerdict::NeedsLook;
    return TCheckVerdict::Sound;
}

TCheckVerdict FileVerdict(const TFileCheck& file) {
    if (file.State != TFileState::Usable) return TCheckVerdict::Unusable;
    return FileNeedsLook(file) ? TCheckVerdict::NeedsLook : TCheckVerdict::Sound;
}

// The record number counts from 0. The binary search needs ascending lists, so a finding added
// here must keep that order.
bool IsFlagged(const TControlCheck& check, const TFileCheck& file, std::size_t record) {
    auto holds = [record](const std::vector<std::size_t>& sorted) {
        return std::binary_search(sorted.begin(), sorted.end(), record);
    };
    if (holds(file.Classes.NonFinite) || holds(file.Classes.Implausible) || holds(file.Outside) || holds(file.Outliers) || holds(file.Duplicates)) return true;
    // A mismatch concerns the same record number in both files, so it flags the record in
    // whichever file is asked about.
    return check.PairChecked && holds(check.Pairing.Mismatched);
}

}  // namespace transformacja
