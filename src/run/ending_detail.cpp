/*
 * Turns the facts of how a run ended (a refused line, a stop, a file failure or a finished
 * conversion) into a TEndingDetail: the file, the line and a Polish sentence. The builders hold no
 * state between calls and take the facts as already decided, so they word a refusal rather than
 * make it; DetailLine then joins the three parts into one text. Coordinates are shown beside their
 * bounds through ComparedValueText and BoundText, which work on exact decimals so that the printed
 * inequality is true as read. Text taken from a list goes through QuotedFieldText, which cuts it
 * first and escapes it second.
 */
#include "run/ending_detail.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/paths.h"
#include "transformation/point_transformation.h"

namespace transformacja {

namespace {

// Counted in bytes of the source text, before escaping: 60 control bytes still come out as 240
// characters.
constexpr std::size_t kQuotedBytes = 60;

// Tests for the bit pattern 10xxxxxx. In "ł" (C5 82) the second byte gives 82 & C0 = 80 and is a
// continuation, while the first gives C0 and starts the character.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Compares two decimal texts in fixed notation ("-12.5", "5633489.168") by their exact
// values: negative, zero or positive as a is below, equal to or above b.
int CompareDecimalTexts(std::string_view a, std::string_view b) {
    struct TParts {
        bool Negative;
        std::string_view Whole, Fraction;
    };
    // Brings each text to one form, so that equal numbers have equal parts: "007.50" becomes Whole
    // "7" and Fraction "5". An exponent is not understood here, so scientific notation must not be
    // passed in.
    const auto split = [](std::string_view t) {
        TParts p{!t.empty() && t.front() == '-', {}, {}};
        if (p.Negative) t.remove_prefix(1);
        const std::size_t point = t.find('.');
        p.Whole = t.substr(0, point);
        p.Fraction = point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
        while (!p.Whole.empty() && p.Whole.front() == '0') p.Whole.remove_prefix(1);
        while (!p.Fraction.empty() && p.Fraction.back() == '0') p.Fraction.remove_suffix(1);
        if (p.Whole.empty() && p.Fraction.empty()) p.Negative = false;  // -0 is 0
        return p;
    };
    const TParts x = split(a), y = split(b);
    if (x.Negative != y.Negative) return x.Negative ? -1 : 1;
    // Without leading zeros the longer whole part is the larger number; plain text order would put
    // 999 above 1000. Only parts of equal length are compared digit by digit.
    int magnitude = x.Whole.size() != y.Whole.size() ? (x.Whole.size() < y.Whole.size() ? -1 : 1)
                                                     : x.Whole.compare(y.Whole);
    if (magnitude == 0) magnitude = x.Fraction.compare(y.Fraction);  // no trailing zeros: plain order
    // For two negatives the larger magnitude is the smaller number: -12.5 against -12.25 compares
    // "5" above "25", and the negated result puts -12.5 below. The result may be any nonzero int,
    // so callers must look at its sign alone.
    return x.Negative ? -magnitude : magnitude;
}

// v as it was compared with bound: the fewest digits that read back as the very double
// v and lie on the same side of the bound's exact decimal value as v does
// ("5633489.1679999996 < 5633489.168", where 5633489.168 reads as that double too).
// Fixed notation from 0.0001 up to 10^15 in magnitude; beyond, far from every bound,
// scientific ("1e+300", "4.9e-324").
std::string ComparedValueText(double v, TDecimalBound bound) {
    if (v == 0) v = 0;  // -0 compares as 0, and is shown so
    const double magnitude = std::fabs(v);
    // BoundText holds a bound as a 64-bit count of ten-thousandths, so none reaches 10^15, and a
    // nonzero value under 0.0001 lies between 0 and the nearest other bound. Outside the fixed
    // range the side is therefore plain without comparing digits.
    const bool fixed = v == 0 || (magnitude >= 1e-4 && magnitude < 1e15);
    const int side = CompareWithBound(v, bound);
    const std::string boundText = BoundText(bound);
    // Room for the longest text asked for: in fixed notation a sign, 15 whole digits, the point
    // and 40 decimals make 57 characters, and scientific notation with 40 decimals is shorter.
    char text[96];
    // Tries ever more decimals until both tests hold. For the double just under 5633489.168, three
    // decimals read back as v but equal the bound, so the text would deny the inequality; the loop
    // goes on to ten decimals, 5633489.1679999996.
    for (int digits = 0; digits <= 40; ++digits) {
        const auto [end, ec] = std::to_chars(text, text + sizeof text, v,
                                             fixed ? std::chars_format::fixed : std::chars_format::scientific, digits);
        if (ec != std::errc()) break;
        double back = 0;
        if (std::from_chars(text, end, back).ec != std::errc() || back != v) continue;
        const std::string_view candidate(text, static_cast<std::size_t>(end - text));
        const int candidateSide = fixed ? CompareDecimalTexts(candidate, boundText) : side;
        // Both sides are reduced to -1, 0 or 1 first, since a comparison may return a number of
        // any size.
        if ((candidateSide > 0) - (candidateSide < 0) == (side > 0) - (side < 0)) return std::string(candidate);
    }
    // Reached when no candidate passed, as with a NaN, which never equals what it reads back as.
    // The shortest form is given then, or an empty text if even that fails.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return std::string(text, ec == std::errc() ? end : text);
}

std::string_view FieldName(TLineField field) {
    switch (field) {
        case TLineField::Number: return "numer punktu";
        case TLineField::X: return "x";
        case TLineField::Y: return "y";
    }
    return "";
}

// An unknown role gives the bare "plik", so that the sentence FileFailureDetail builds on it still
// begins with a noun.
std::string_view RoleName(TFileRole role) {
    switch (role) {
        case TFileRole::Input: return "plik wejściowy";
        case TFileRole::Result: return "plik wynikowy";
        case TFileRole::Control: return "plik sterujący";
        case TFileRole::Unknown: break;
    }
    return "plik";
}

// The step as it ends "błąd …".
std::string_view StepName(TFileStep step) {
    switch (step) {
        case TFileStep::Open: return "otwarcia";
        case TFileStep::Read: return "odczytu";
        case TFileStep::Write: return "zapisu";
        case TFileStep::Close: return "zamknięcia";
        // These have no word. FileFailureDetail returns early for Convert and leaves the step out
        // for Unknown, so "błąd " is not left without its ending.
        case TFileStep::Convert:
        case TFileStep::Unknown: break;
    }
    return "";
}

std::string_view PointsWord(std::uint64_t n) { return CountWord(n, "punkt", "punkty", "punktów"); }

// "x 5489341.999 < 5489342" when v lies beyond one of the bounds, else nothing.
std::string BeyondBound(std::string_view name, double v, TDecimalBound min, TDecimalBound max) {
    const char* sign = nullptr;
    TDecimalBound passed{};
    // Both tests are strict: a value equal to a bound is within it. The bound passed is kept,
    // because ComparedValueText needs the same one to choose its digits.
    if (CompareWithBound(v, min) < 0) {
        sign = " < ";
        passed = min;
    } else if (CompareWithBound(v, max) > 0) {
        sign = " > ";
        passed = max;
    }
    // OutsideDetail takes this empty text as the sign to try the other coordinate.
    if (sign == nullptr) return {};
    return std::string(name) + " " + ComparedValueText(v, passed) + sign + BoundText(passed);
}

}  // namespace

std::string DetailLine(const TEndingDetail& detail) {
    std::string text = detail.File;
    if (detail.Line > 0) {
        text += ':';
        text += std::to_string(detail.Line);
    }
    // The separator depends on the file part gathered so far, so a detail without a file is its
    // text alone.
    if (!text.empty()) text += ": ";
    text += detail.Text;
    return text;
}

std::string EscapedControlBytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Made unsigned before comparing: where char is signed, the bytes of "ł" would be
        // negative, fall below 0x20 and be escaped as control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Backslash, x, two hex digits and the terminating zero.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text;
}

std::string QuotedFieldText(std::string_view bytes) { return "„" + ShortFieldText(bytes) + "”"; }

std::string ShortFieldText(std::string_view bytes) {
    std::size_t kept = bytes.size();
    if (kept > kQuotedBytes) {
        // The text is longer than this, so bytes[kept] exists and is the first byte left out. If a
        // two-byte letter fills bytes 59 and 60, byte 60 is a continuation and kept drops to 59,
        // leaving the whole letter out. Three steps back are enough, as a UTF-8 character has at
        // most three continuation bytes.
        kept = kQuotedBytes;
        // Back to the start of a character cut in two, when the text is UTF-8 there.
        for (std::size_t back = 0; back < 3 && kept > 0 && IsUtf8Continuation(bytes[kept]); ++back) --kept;
        // Still a continuation byte after three steps means the text is not UTF-8 here, so there
        // is no character to spare and the plain cut at 60 stands.
        if (IsUtf8Continuation(bytes[kept])) kept = kQuotedBytes;
    }
    // Escaping follows the cut, so that a \xnn is never split; kept also counts source bytes,
    // which escaping would change.
    std::string text = EscapedControlBytes(bytes.substr(0, kept));
    if (kept < bytes.size()) text += "…";
    return text;
}

namespace {

// The refused field's text with the CRs dropped from within it, or from its ends, put back.
std::string FieldAsWritten(const BadNumber& bad, std::span<const std::size_t> droppedCarriageReturns) {
    // The offsets count in the line as it is without its CRs. With Offset 5, Text "1234" and a CR
    // dropped at 7, this copies "12", adds the CR and then copies "34". Two CRs dropped at one
    // place have the same offset, and the second adds its CR after copying nothing.
    std::string bytes;
    std::size_t copied = 0;
    for (const std::size_t at : droppedCarriageReturns) {
        if (at < bad.Offset) continue;
        // The bound itself is let through, so a CR right after the field's last byte is shown too.
        // Stopping here relies on the offsets being in rising order.
        if (at > bad.Offset + bad.Text.size()) break;
        bytes.append(bad.Text, copied, at - bad.Offset - copied);
        bytes += '\r';
        copied = at - bad.Offset;
    }
    bytes.append(bad.Text, copied);
    return bytes;
}

}  // namespace

TEndingDetail BadNumberDetail(const BadNumber& bad, const std::string& file, std::uint64_t line,
                              std::span<const std::size_t> droppedCarriageReturns) {
    const std::string field = FieldAsWritten(bad, droppedCarriageReturns);
    std::string text;
    // The look of the whole line is tested before the field: in a UTF-16 or tab-separated line,
    // the field that failed is only a symptom.
    if (bad.Look == TLineLook::Utf16) {
        text = "plik zapisany w UTF-16: zapisz go w kodowaniu UTF-8 albo Windows-1250";
    } else if (bad.Look == TLineLook::TabSeparated) {
        text = "pola rozdzielone tabulatorami";
        // The text is quoted only if it holds a tab, which then shows as \x09 and lets the reader
        // see the cause.
        if (bad.Text.find('\t') != std::string::npos) {
            text += ' ';
            text += QuotedFieldText(bad.Text);
        }
        text += ", a potrzebne są spacje: nr x y tekst";
    } else if (bad.Field == TLineField::Number) {
        text = "pusty wiersz: brak numeru punktu i współrzędnych";
    } else if (bad.Field == TLineField::X && bad.Missing) {
        text = "brak pól x i y: wiersz bez spacji";
        // An empty field is left out rather than shown as an empty pair of quotation marks.
        if (!field.empty()) {
            text += ' ';
            text += QuotedFieldText(field);
        }
    } else if (bad.Missing) {
        // Number and a missing x are dealt with above, so this names y.
        text = "brak pola " + std::string(FieldName(bad.Field));
    } else {
        text = "pole " + std::string(FieldName(bad.Field)) + " " + QuotedFieldText(field) + " nie jest liczbą";
    }
    return {file, line, text};
}

namespace {

std::string ColumnName(std::size_t column) {
    switch (column) {
        case 1: return "kolumna 1 (numer punktu)";
        case 2: return "kolumna x";
        case 3: return "kolumna y";
        default: return "kolumna " + std::to_string(column);
    }
}

}  // namespace

TEndingDetail SpreadsheetRefusalDetail(const TSpreadsheetRefusal& refusal, char separator, const std::string& file,
                                       std::uint64_t line) {
    const std::string column = ColumnName(refusal.Column);
    std::string text;
    switch (refusal.Fault) {
        case TSpreadsheetFault::MissingColumn:
            // A row that ends before column x has neither coordinate, and its text is quoted to
            // show that the separator is absent. Any separator but a tab is called a semicolon.
            text = refusal.Column <= 2 ? std::string("brak kolumn x i y: wiersz bez ") +
                                             (separator == '\t' ? "tabulatorów " : "średników ") +
                                             QuotedFieldText(refusal.Text)
                                       : "brak kolumny y";
            break;
        case TSpreadsheetFault::NotANumber:
            text = column + " " + QuotedFieldText(refusal.Text) + " nie jest liczbą";
            break;
        case TSpreadsheetFault::OpenQuote:
            text = column + ": koniec wiersza w cudzysłowie " + QuotedFieldText(refusal.Text) +
                   ", a pole nie może obejmować kilku wierszy";
            break;
        case TSpreadsheetFault::AfterQuote:
            text = column + ": znaki po cudzysłowie zamykającym " + QuotedFieldText(refusal.Text);
            break;
        case TSpreadsheetFault::CarriageReturn:
            // The doubled backslash makes the message show the four characters \x0d, not a CR.
            text = "znak CR (\\x0d) wewnątrz wiersza: wiersze mają się kończyć znakami CR LF albo LF";
            break;
    }
    return {file, line, text};
}

TEndingDetail LineTooLongDetail(const std::string& file, std::uint64_t line, std::size_t limitBytes) {
    std::string limit = std::to_string(limitBytes) + " bajtów";
    constexpr std::size_t kMebibyte = std::size_t{1} << 20;
    // Whole mebibytes are shown as such: 2097152 becomes "2 MiB", while 1500000 stays "1500000
    // bajtów".
    if (limitBytes % kMebibyte == 0) limit = std::to_string(limitBytes / kMebibyte) + " MiB";
    return {file, line, "wiersz dłuższy niż " + limit};
}

TEndingDetail WrongSystemDetail(const TDirectionProfile& profile, double y, const std::string& file,
                                std::uint64_t line) {
    // The sign comes from the profile's test and not from comparing y again, so y must already
    // have failed that test. A test for at most 8000000 is failed by a greater easting.
    const char* sign = profile.SystemTest == TSystemTest::EastingAtMost8000000 ? " > " : " < ";
    constexpr TDecimalBound kZoneEasting = DecimalBound("8000000");
    return {file, line,
            "y " + ComparedValueText(y, kZoneEasting) + sign + BoundText(kZoneEasting) + ": to nie jest układ " +
                std::string(profile.SourceName)};
}

TEndingDetail OutsideDetail(const TDirectionProfile& profile, double x, double y, const std::string& file,
                            std::uint64_t line) {
    // With both coordinates outside, only x is reported. The point must already be known to lie
    // outside, since one within both ranges would leave nothing before the colon.
    std::string beyond = BeyondBound("x", x, profile.XMin, profile.XMax);
    if (beyond.empty()) beyond = BeyondBound("y", y, profile.YMin, profile.YMax);
    return {file, line, beyond + ": poza obszarem powiatu"};
}

TEndingDetail NoControlFileDetail(const TDirectionProfile& profile, const std::string& baseDir) {
    // Without a start directory there is no path to show, so the file's name stands alone.
    if (baseDir.empty())
        return {std::string(profile.ControlFileName), 0,
                "nie szukano: katalog startowy programu jest nieznany (usunięty?)"};
    return {JoinPath(baseDir, profile.ControlFileName), 0, "brak pliku sterującego"};
}

// The line is 0 because the refusal turns on the file's name, not on anything in it.
TEndingDetail OwnResultChosenDetail(const std::string& chosen) {
    return {chosen, 0, "to plik wynikowy tego kierunku transformacji"};
}

TEndingDetail StoppedDetail(const std::string& resultPath) {
    return {resultPath, 0, "przerwano przed końcem przeliczenia; plik pozostał taki, jaki był"};
}

// ConvertStandardInput puts this in place of the StoppedDetail that EndingOrStop starts with, as a
// stream cannot take back what it was sent.
TEndingDetail StoppedStreamDetail() {
    return {"-", 0, "przerwano przed końcem przeliczenia; wypisane wiersze są tylko początkiem wyniku"};
}

TEndingDetail ConvertedDetail(const std::string& resultPath, std::uint64_t points,
                              const std::optional<TSpreadsheetForm>& spreadsheet,
                              std::uint64_t loneCarriageReturns) {
    // The parts are joined with semicolons into one line, so the optional ones must stay free of
    // line breaks.
    std::string text = "przeliczono " + std::to_string(points) + " " + std::string(PointsWord(points));
    if (spreadsheet) text += "; arkusz: " + SpreadsheetFormText(*spreadsheet);
    if (loneCarriageReturns > 0)
        text += "; lista ma znaki CR, które nie kończą wierszy (" + std::to_string(loneCarriageReturns) +
                "): wiersze kończy LF, a CR bez LF nie (plik ze starego komputera Macintosh?)";
    return {resultPath, 0, text};
}

// The cases run from the most specific to the least, and the first that fits is the answer: a
// failed conversion, the failure's own reason, a wrong record count, a folder closed to writing,
// and last the step alone. RefuseUnusableControlData, for one, sets a reason and so ends at the
// second.
TEndingDetail FileFailureDetail(const TFileError& failure) {
    if (failure.Step() == TFileStep::Convert)
        return {failure.Path(), failure.Line(), "wynik punktu nie jest liczbą skończoną: sprawdź plik sterujący"};
    std::string text(RoleName(failure.Role()));
    if (!failure.Reason().empty()) return {failure.Path(), failure.Line(), text + ": " + failure.Reason()};
    if (failure.RecordsFound())
        return {failure.Path(), 0,
                text + ": " + std::to_string(*failure.RecordsFound()) + " " +
                    std::string(CountWord(*failure.RecordsFound(), "rekord", "rekordy", "rekordów")) + " zamiast " +
                    std::to_string(ControlCapacity)};
    // A result that may not be made where the list lies (a list among a program's
    // installed examples, say): what the clerk can do about it. A folder of the result's
    // name is refused with the same code, and said as before.
    if (failure.Role() == TFileRole::Result && failure.Step() == TFileStep::Open &&
        failure.Code() == AccessDeniedCode && failure.Path() != "-" && !DirectoryExists(failure.Path())) {
        std::string folder = DirectoryPart(failure.Path());
        // Drops the closing separator for reading, "/dane/" to "/dane", but keeps it in a root:
        // "/" is too short to be cut, and "C:\" without it would mean the current folder of that
        // drive.
        if (folder.size() > 1 && IsPathSeparator(folder.back()) && folder[folder.size() - 2] != ':') folder.pop_back();
        return {failure.Path(), 0,
                "brak uprawnień do zapisu w folderze " + folder +
                    ": skopiuj listę do folderu, w którym możesz zapisywać"};
    }
    if (failure.Step() != TFileStep::Unknown) text += ", błąd " + std::string(StepName(failure.Step()));
    return {failure.Path(), failure.Line(), text};
}

std::string_view CountWord(std::uint64_t n, std::string_view one, std::string_view few, std::string_view many) {
    if (n == 1) return one;
    const std::uint64_t lastTwo = n % 100;
    const std::uint64_t last = n % 10;
    // The numbers ending in 12 to 14 are the exception: 22 and 104 take few, but 12 and 112 take
    // many. 0 and 21 take many as well, since one is for 1 alone.
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return few;
    return many;
}

std::string BoundText(TDecimalBound bound) {
    const std::int64_t n = bound.TenThousandths;
    // Negated as an unsigned number, because the lowest 64-bit value has no positive counterpart
    // and negating it as signed would overflow.
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // The sign is written apart from the digits: -5000 is -0.5, and its whole part 0 could not
    // carry the minus.
    std::string text = n < 0 ? "-" : "";
    text += std::to_string(magnitude / 10000);
    // Adding 10000 and dropping the first digit keeps the leading zeros: a remainder of 25 gives
    // "10025", then "0025". For 56334891680 the whole part is 5633489 and the remainder 1680,
    // which ends as "168".
    std::string decimals = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    if (!decimals.empty()) {
        text += '.';
        text += decimals;
    }
    return text;
}

}  // namespace transformacja
