// The words of the control-file check: one finding a line, "FILE: text", in Polish.
// Numbers are written with a full stop whatever the locale.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "check/control_check.h"
#include "check/sample_control_files.h"
#include "run/ending_detail.h"

namespace transformacja {

namespace {

constexpr const char* kRunRefuses = "przebieg transformacji odrzuca taki plik";

// Takes metres, as the findings hold them: 0.0123 is shown as 12.3 mm.
std::string Millimetres(double metres) { return FixedDecimal(1000.0 * metres, 1) + " mm"; }

// The three words are the Polish forms for one, a few and many, such as bajt, bajty and bajtów;
// CountWord picks the one that agrees with n.
std::string Count(std::uint64_t n, std::string_view one, std::string_view few, std::string_view many) {
    return std::to_string(n) + " " + std::string(CountWord(n, one, few, many));
}

// Record numbers as a run counts them, from 1: the first few, then how many more.
std::string RecordNumbers(const std::vector<std::size_t>& records) {
    // The lists count records from 0, hence the + 1. Indices 0 to 6 are written as "1, 2, 3, 4, 5
    // i 2 dalszych".
    std::string text;
    for (std::size_t i = 0; i < records.size() && i < kFirstFew; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(records[i] + 1);
    }
    if (records.size() > kFirstFew) text += " i " + std::to_string(records.size() - kFirstFew) + " dalszych";
    return text;
}

// What a statistic leaves out, as its line ends: " (bez rekordu nr 5000)". The records
// are findings of their own, named with their values on lines of their own.
std::string LeftOut(const std::vector<std::size_t>& a, const std::vector<std::size_t>& b = {}) {
    std::vector<std::size_t> records;
    // Both lists must be ascending for the merge, and the numbers then come out ascending too.
    // With nothing left out the suffix is empty and the line ends as it stands.
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(records));
    if (records.empty()) return "";
    return std::string(records.size() == 1 ? " (bez rekordu nr " : " (bez rekordów nr ") + RecordNumbers(records) + ")";
}

std::string Values(const TControlRecord& r) {
    return "x " + ControlValueText(r.X) + ", y " + ControlValueText(r.Y) + ", dx " + ControlValueText(r.DX) +
           ", dy " + ControlValueText(r.DY);
}

std::string Point(double x, double y) { return "x " + FixedDecimal(x, 3) + ", y " + FixedDecimal(y, 3); }

class TReport {
public:
    // One finding a line, whatever bytes the folder's name holds.
    void Line(const std::string& file, const std::string& text) {
        // Only the file name is escaped. The text is added unchanged, so callers must pass it
        // without a line break to keep one finding to a line.
        text_ += EscapedControlBytes(file) + ": " + text + "\n";
    }
    // Callable only on an expiring report, because it moves the collected lines out instead of
    // copying them.
    std::string Text() && { return std::move(text_); }

private:
    std::string text_;
};

// The directory the pair's lines name; "." when the system could not tell it.
std::string DirectoryLabel(const TControlCheck& check) { return check.BaseDir.empty() ? "." : check.BaseDir; }

// Only a shortage of records is worded as a refusal. Surplus records and trailing bytes are
// reported as content that a run does not read.
void ReportSize(TReport& r, const TFileCheck& f) {
    r.Line(f.Path, Count(f.Size, "bajt", "bajty", "bajtów") + ", " +
                       Count(f.WholeRecords, "pełny rekord", "pełne rekordy", "pełnych rekordów") + " po 32 bajty");
    if (f.WholeRecords < ControlCapacity)
        r.Line(f.Path, "za mało rekordów: " + std::to_string(f.WholeRecords) + " z " + std::to_string(ControlCapacity) +
                           "; " + kRunRefuses);
    if (f.WholeRecords > ControlCapacity)
        r.Line(f.Path, Count(f.WholeRecords - ControlCapacity, "rekord", "rekordy", "rekordów") + " ponad " +
                           std::to_string(ControlCapacity) + "; przebieg czyta tylko pierwsze " +
                           std::to_string(ControlCapacity));
    if (f.TrailingBytes > 0)
        r.Line(f.Path, Count(f.TrailingBytes, "bajt", "bajty", "bajtów") +
                           " niepełnego rekordu na końcu pliku; przebieg ich nie czyta");
    // The digest covers the surplus and trailing bytes too, so a sample file with a single byte
    // added is no longer recognised as a sample.
    r.Line(f.Path, "SHA-256 " + f.Sha256);
    if (f.IsSample) r.Line(f.Path, std::string(SampleNotice));
}

void ReportValues(TReport& r, const TFileCheck& f) {
    // Without records the list of non-finite ones is empty as well, and the next test would report
    // that all values are finite.
    if (f.Records.empty()) return;
    // Only the first offending record is shown with its values, the others by number. The index is
    // used as it is to fetch the record and raised by 1 to print it.
    if (f.Classes.NonFinite.empty())
        r.Line(f.Path, "wszystkie wartości są liczbami skończonymi");
    else
        r.Line(f.Path, "wartość nieskończona lub NaN w " +
                           Count(f.Classes.NonFinite.size(), "rekordzie", "rekordach", "rekordach") + ", nr " +
                           RecordNumbers(f.Classes.NonFinite) + " (rekord " +
                           std::to_string(f.Classes.NonFinite.front() + 1) + ": " +
                           Values(f.Records[f.Classes.NonFinite.front()]) + "); " + kRunRefuses);
}

void ReportPlaces(TReport& r, const TFileCheck& f) {
    const std::string own(f.Profile->SourceName);
    switch (f.Classes.Content) {
        // Returns instead of breaking out, because AnalyseRecords stops at this content and leaves
        // no places, spacing or corrections to report. The lines on text and byte order offer a
        // reason for the strange values.
        case TFileContent::NotCoordinates:
            if (!f.Records.empty())
                r.Line(f.Path, "wartości nie są współrzędnymi układu 1965 ani 2000 (rekord 1: x " +
                                   ControlValueText(f.Records[0].X) + ", y " + ControlValueText(f.Records[0].Y) +
                                   "); to nie jest plik sterujący");
            if (f.LooksLikeText) r.Line(f.Path, "plik jest tekstem, a nie ciągiem rekordów binarnych");
            if (f.BigEndianPlausible)
                r.Line(f.Path,
                       "wartości mają sens po odwróceniu kolejności bajtów: plik zapisano w kolejności "
                       "big-endian, a program czyta little-endian");
            return;
        // Goes on to the lines after the switch: spacing, duplicates and corrections compare the
        // points with each other, so they hold in either system.
        case TFileContent::OtherSystem:
            r.Line(f.Path, UnusableFindingText(*f.Profile, {TUnusableKind::OtherSystem}) + "; " + kRunRefuses);
            break;
        case TFileContent::OwnSystem:
            // Only the non-finite records are left out of these counts. An implausible record with
            // finite values has a distance from the box and is counted, unlike in the statistics
            // further down.
            r.Line(f.Path, "punkty: " + std::to_string(f.Inside) + " w obszarze powiatu w układzie " + own + ", " +
                               std::to_string(f.WithinClose) + " do 1 km od niego, " + std::to_string(f.WithinMargin) +
                               " od 1 do 5 km, " + std::to_string(f.Outside.size()) + " dalej" +
                               LeftOut(f.Classes.NonFinite));
            if (!f.Outside.empty())
                r.Line(f.Path, "punkty dalej niż 5 km od obszaru powiatu: " + std::to_string(f.Outside.size()) +
                                   ", rekordy nr " + RecordNumbers(f.Outside));
            break;
    }
    if (const std::vector<std::size_t>& implausible = f.Classes.Implausible; !implausible.empty()) {
        // The first implausible record is named with its values and the others only by number:
        // indices 4, 9 and 12 give a finding on the first and then "nr 10, 13".
        const TUnusableFinding first{TUnusableKind::ImplausibleRecord, implausible.front(), f.Records[implausible.front()]};
        std::string more;
        if (implausible.size() > 1)
            more = " (i dalsze, nr " + RecordNumbers({implausible.begin() + 1, implausible.end()}) + ")";
        r.Line(f.Path, UnusableFindingText(*f.Profile, first) + more + "; " + kRunRefuses);
    }
    // The spacing, the repeated points, the corrections and their outliers are of the
    // control points alone.
    const std::string leftOut = LeftOut(f.Classes.NonFinite, f.Classes.Implausible);
    if (f.Duplicates.empty()) {
        r.Line(f.Path, "powtórzone punkty: brak" + leftOut);
    } else {
        std::string pairs;
        // Duplicates and DuplicateOf run in step. Indices 10 and 3 are written as "11 = 4",
        // meaning that record 11 repeats the point of record 4.
        for (std::size_t i = 0; i < f.Duplicates.size() && i < kFirstFew; ++i)
            pairs += (i > 0 ? ", " : "") + std::to_string(f.Duplicates[i] + 1) + " = " +
                     std::to_string(f.DuplicateOf[i] + 1);
        if (f.Duplicates.size() > kFirstFew)
            pairs += " i " + std::to_string(f.Duplicates.size() - kFirstFew) + " dalszych";
        r.Line(f.Path, "powtórzone punkty: " + std::to_string(f.Duplicates.size()) + ", rekordy nr " + pairs + leftOut);
    }
    // With fewer than two points to compare, the spacing keeps its defaults and is written as
    // zeros.
    r.Line(f.Path, "odstęp do najbliższego sąsiada: najmniejszy " + FixedDecimal(f.Spacing.Least, 1) + " m, mediana " +
                       FixedDecimal(f.Spacing.Median, 1) + " m, największy " + FixedDecimal(f.Spacing.Largest, 1) +
                       " m" + leftOut);
    r.Line(f.Path, "poprawki |DX|: mediana " + Millimetres(f.AbsDX.Median) + ", największa " +
                       Millimetres(f.AbsDX.Largest) + "; |DY|: mediana " + Millimetres(f.AbsDY.Median) +
                       ", największa " + Millimetres(f.AbsDY.Largest) + leftOut);
    if (f.Outliers.empty()) {
        r.Line(f.Path, "poprawki odstające od sąsiednich: brak" + leftOut);
    } else {
        std::string list;
        for (std::size_t i = 0; i < f.Outliers.size() && i < kFirstFew; ++i) {
            // An outlier's corrections are shown with their signs, whereas the line before gives
            // medians and maxima of absolute values.
            const TControlRecord& rec = f.Records[f.Outliers[i]];
            list += (i > 0 ? ", " : "") + std::to_string(f.Outliers[i] + 1) + " (DX " + Millimetres(rec.DX) + ", DY " +
                    Millimetres(rec.DY) + ")";
        }
        if (f.Outliers.size() > kFirstFew) list += " i " + std::to_string(f.Outliers.size() - kFirstFew) + " dalszych";
        r.Line(f.Path,
               "poprawki odstające od sąsiednich: " + std::to_string(f.Outliers.size()) + ", rekordy nr " + list +
                   leftOut);
    }
}

// Writes what is known of one file, as far as its reading got: nothing but the absence, nothing
// but the failure, or the full findings.
void ReportFile(TReport& r, const TFileCheck& f, const std::string& baseDir) {
    if (f.State == TFileState::Missing) {
        // As a run says it (a directory the system could not tell included).
        const TEndingDetail missing = NoControlFileDetail(*f.Profile, baseDir);
        r.Line(missing.File, missing.Text);
        return;
    }
    // An empty digest means that the first reading failed, so there are no contents to describe.
    // An Unreadable file with a digest failed only when its table was loaded.
    if (f.State == TFileState::Unreadable && f.Sha256.empty()) {
        r.Line(f.Path, "nie można odczytać pliku: " + f.FailureText);
        return;
    }
    ReportSize(r, f);
    ReportValues(r, f);
    ReportPlaces(r, f);
    // The second reading failed after the contents had been judged, so the findings stand above
    // and the failure is added after them.
    if (f.State == TFileState::Unreadable) r.Line(f.Path, "przebieg nie wczytał pliku: " + f.FailureText);
}

// The lines are filed under the file whose box holds the grid and whose table makes the first leg,
// although the result depends on both files.
void ReportClosure(TReport& r, const TFileCheck& from, const TFileCheck& to, const TClosure& c) {
    const std::string a(from.Profile->SourceName), b(to.Profile->SourceName);
    r.Line(from.Path, "siatka co 1 km w obszarze powiatu w układzie " + a + " (" +
                          Count(c.Grid.size(), "punkt", "punkty", "punktów") + "), " + a + " → " + b + " → " + a +
                          ": zamknięcie mediana " + FixedDecimal(c.MedianMillimetres, 2) + " mm, największe " +
                          FixedDecimal(c.LargestMillimetres, 2) + " mm w " + Point(c.Worst.X, c.Worst.Y));
    // Uses the same limit and the same strict comparison as Verdict, so this line appears exactly
    // when the closure would lower the verdict of two usable files.
    if (c.LargestMillimetres > kLargeClosureMillimetres)
        r.Line(from.Path, "zamknięcie większe niż " + FixedDecimal(kLargeClosureMillimetres, 0) + " mm: pliki " +
                              std::string(from.Profile->ControlFileName) + " i " +
                              std::string(to.Profile->ControlFileName) + " do siebie nie pasują");
}

void ReportPair(TReport& r, const TControlCheck& check) {
    const TFileCheck& f65 = check.File1965;
    const TFileCheck& f20 = check.File2000;
    // Leaves before the closures are printed: unchecked, they hold zeros and would read as a pair
    // that closes perfectly.
    if (!check.PairChecked) {
        r.Line(DirectoryLabel(check),
               "para plików nie została sprawdzona: potrzeba obu plików, każdego w swoim układzie");
        return;
    }
    const TRecordPairing& p = check.Pairing;
    const std::string from65(f65.Profile->ControlFileName);
    switch (p.Kind) {
        case TPairing::Paired:
            // The largest difference is taken over all compared records, the mismatched ones
            // included, so it can be large while the median stays within the limit.
            r.Line(f20.Path, "rekordy to obrazy punktów z " + from65 + " o tych samych numerach: rozbieżność mediana " +
                                 Millimetres(p.MedianMetres) + ", największa " + Millimetres(p.LargestMetres));
            if (!p.Mismatched.empty())
                r.Line(f20.Path, "rekordy dalej niż " + Millimetres(kPairedRecordMetres) +
                                     " od obrazu punktu z " + from65 + ": " + std::to_string(p.Mismatched.size()) +
                                     ", nr " + RecordNumbers(p.Mismatched));
            break;
        case TPairing::Shifted:
            // Here dx and dy are the common displacement of the points, in metres, and not the
            // corrections that other lines call DX and DY.
            r.Line(f20.Path, "punkty przesunięte względem obrazów punktów z " + from65 + " o dx " +
                                 FixedDecimal(p.Shift.X, 3) + " m, dy " + FixedDecimal(p.Shift.Y, 3) +
                                 " m: jeden z plików pochodzi z przesuniętej siatki");
            break;
        case TPairing::Unrelated:
            // No fault is claimed here, in keeping with Verdict, which leaves the judgement of
            // such a pair to the closures.
            r.Line(f20.Path, "rekordy nie są obrazami punktów z " + from65 + " (rozbieżność mediana " +
                                 FixedDecimal(p.MedianMetres, 3) + " m); zgodność pary pokazuje siatka");
            break;
    }
    // Both directions are reported whatever the pairing, since each grid covers the box of a
    // different system and starts with a different table.
    ReportClosure(r, f65, f20, check.From1965);
    ReportClosure(r, f20, f65, check.From2000);
}

}  // namespace

std::string VerdictText(TCheckVerdict verdict) {
    switch (verdict) {
        case TCheckVerdict::Sound:
            return "pliki sterujące są w porządku";
        case TCheckVerdict::NeedsLook:
            // The words point to the lines above, so they suit a place that follows the findings,
            // as in the report.
            return "pliki sterujące wymagają sprawdzenia (zob. wiersze powyżej)";
        case TCheckVerdict::Unusable:
            return "pliki sterujące nie nadają się do użycia";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

// The order of the calls is the order of the lines. The verdict has to come last, because its
// wording can refer the reader to the findings above it.
std::string ControlCheckReport(const TControlCheck& check) {
    TReport r;
    ReportFile(r, check.File1965, check.BaseDir);
    ReportFile(r, check.File2000, check.BaseDir);
    ReportPair(r, check);
    r.Line(DirectoryLabel(check), "wynik: " + VerdictText(Verdict(check)));
    // Text needs an expiring object, hence the move; r holds nothing useful afterwards.
    return std::move(r).Text();
}

}  // namespace transformacja
