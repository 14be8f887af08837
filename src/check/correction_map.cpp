/*
 * Draws a control check as one SVG page: a map panel for each of the two files side by side, with
 * a legend below. CorrectionMapSvg lays out the panels, derives one colour and vector scale from
 * both files, and appends markup to a TSvg in paint order, so later elements cover earlier ones.
 * TPanel turns metres into page pixels for whatever is drawn on a map. The style block ties class
 * names to colours, so the names written by the drawing functions must match it. Closure results
 * are read only when the pair was checked.
 */
#include "check/correction_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace transformacja {

namespace {

// Map lengths in metres are divided by this to get pixels, so 10 km is 100 pixels.
constexpr double kMetresPerPixel = 100;  // the panels' scale, 1 : 100 000 at 1 mm a pixel
constexpr double kPad = 20;              // around the drawing and between its parts
constexpr double kTitleHeight = 64;
constexpr double kCaptionHeight = 22;
constexpr double kLegendHeight = 150;
constexpr double kPointRadius = 1.8;
constexpr double kFlagHalf = 6;

// Eight colours from dark blue to yellow, even in lightness, readable in grey print.
constexpr std::array<const char*, 8> kCorrectionColours = {"#440154", "#46327e", "#365c8d", "#277f8e",
                                                           "#1fa187", "#4ac16d", "#a0da39", "#fde725"};

// The closure field's shades, with the upper limit of each in millimetres; the last is
// the large closure of the check.
struct TShade {
    // The limit is exclusive: a closure of exactly 0.5 mm takes the next shade. The rows must
    // ascend, and the INFINITY row catches what is left.
    double UpTo;
    const char* Colour;
    const char* Opacity;
};
constexpr std::array<TShade, 6> kClosureShades = {{
    {0.1, "#9e9e9e", "0.08"},
    {0.5, "#9e9e9e", "0.22"},
    {1, "#9e9e9e", "0.40"},
    {5, "#e08050", "0.45"},
    {kLargeClosureMillimetres, "#d62728", "0.55"},
    {INFINITY, "#b00000", "0.80"},
}};

// One decimal is a tenth of a pixel, 10 m on the map, which keeps the file small without a visible
// shift.
std::string Num(double v) { return FixedDecimal(v, 1); }

std::string XmlEscaped(const std::string& text) {
    std::string out;
    // Going byte by byte is enough for the Polish texts: in UTF-8 each byte of a non-ASCII letter
    // is above 127 and never equals one of the four characters replaced.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The smallest of 1, 2, 2.5, 5 times a power of ten not below v (v > 0).
double NiceAbove(double v) {
    // For v = 0.034 the power is 0.01, and the first step that reaches v is 5, giving 0.05.
    // Callers test for v > 0 first, since the logarithm of zero is minus infinity.
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    // The tiny tolerance keeps a v that is a round number but for rounding error, such as 0.05
    // computed a hair too large, from jumping to the next step.
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * power >= v * (1 - 1e-12)) return step * power;
    return 10 * power;
}

double CorrectionLength(const TControlRecord& r) { return std::hypot(r.DX, r.DY); }

// A NaN or an infinity would put words instead of numbers into the path data, so such records are
// left out of both the drawing and the scale. Finite but implausible records are still drawn.
bool Drawable(const TControlRecord& r) {
    return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.DX) && std::isfinite(r.DY);
}

// One system's panel: the box widened by the margin, north up.
struct TPanel {
    // Both pointers are borrowed: the file check and the closure must outlive the panel.
    const TFileCheck* File;
    const TClosure* Closure;
    double Left, Top;
    double XMin, XMax, YMin, YMax;  // metres, the area shown
    // Y is the easting and X the northing, so the width comes from Y and the height from X.
    double Width() const { return (YMax - YMin) / kMetresPerPixel; }
    double Height() const { return (XMax - XMin) / kMetresPerPixel; }
    // Page coordinates of a point, held a little beyond the panel when far outside.
    double PageX(double y) const {
        // A point more than 1 km outside the panel stops 10 pixels beyond the edge. The clip path
        // hides its circle and flag there, and the page numbers stay small however wild the
        // coordinate.
        return std::clamp(Left + (y - YMin) / kMetresPerPixel, Left - 10, Left + Width() + 10);
    }
    double PageY(double x) const {
        // Page y grows downwards, so it is measured from XMax: the northernmost x lies at Top.
        return std::clamp(Top + (XMax - x) / kMetresPerPixel, Top - 10, Top + Height() + 10);
    }
};

TPanel PanelFor(const TFileCheck& file, const TClosure& closure, double left, double top) {
    const TDirectionProfile& p = *file.Profile;
    auto metres = [](TDecimalBound b) { return static_cast<double>(b.TenThousandths) / 10000.0; };
    // The values fill TPanel in the order its fields are declared; reordering the fields means
    // reordering these.
    return {&file,
            &closure,
            left,
            top,
            metres(p.XMin) - kMarginMetres,
            metres(p.XMax) + kMarginMetres,
            metres(p.YMin) - kMarginMetres,
            metres(p.YMax) + kMarginMetres};
}

// How the corrections are drawn: the colour bins and the vectors' scale.
struct TCorrectionScale {
    // These defaults stay in force when there are no corrections to measure or all of them are
    // zero.
    double BinMetres = 0.025;   // width of one colour bin
    double VectorScale = 1000;  // map metres per metre of correction
};

std::size_t ColourBin(const TCorrectionScale& s, double length) {
    // With bins of 0.025 m a correction of 0.06 m gives 2.4, so bin 2.
    const double bin = std::floor(length / s.BinMetres);
    // Compared as a double before the cast, because converting a huge quotient to an integer type
    // would be undefined. Everything past the last bin shares the last colour.
    return bin >= static_cast<double>(kCorrectionColours.size() - 1) ? kCorrectionColours.size() - 1
                                                                     : static_cast<std::size_t>(bin);
}

TCorrectionScale ScaleFor(const TControlCheck& check) {
    std::vector<double> lengths;
    std::vector<double> spacings;
    for (const TFileCheck* f : {&check.File1965, &check.File2000}) {
        // The lengths in a file of noise would stretch the scale and flatten the other file's
        // panel.
        if (f->Classes.Content == TFileContent::NotCoordinates) continue;
        for (std::size_t i = 0; i < f->Records.size(); ++i)
            if (Drawable(f->Records[i]) && !std::binary_search(f->Outliers.begin(), f->Outliers.end(), i))
                lengths.push_back(CorrectionLength(f->Records[i]));
        // A median of zero carries no spacing, and taken as the minimum below it would collapse
        // the vector scale.
        if (f->Spacing.Median > 0) spacings.push_back(f->Spacing.Median);
    }
    TCorrectionScale s;
    // Returning here also protects the index arithmetic below, where size() - 1 would wrap round
    // for an empty list.
    if (lengths.empty()) return s;
    std::sort(lengths.begin(), lengths.end());
    // The colours span the corrections but the largest hundredth, so one wild record
    // does not wash out the rest; it takes the last colour.
    const double top = lengths[std::min(lengths.size() - 1, lengths.size() * 99 / 100)];
    // A top of 0.3 m over eight colours is 0.0375 m a bin, rounded up to 0.05 m, so the top falls
    // in bin 6.
    if (top > 0) s.BinMetres = NiceAbove(top / static_cast<double>(kCorrectionColours.size()));
    // A median correction drawn about as long as the median spacing of the points.
    const double median = lengths[(lengths.size() - 1) / 2];
    // The denser file decides, so its vectors do not run over their neighbours; 1000 m is assumed
    // when neither file has a spacing.
    const double spacing = spacings.empty() ? 1000 : *std::min_element(spacings.begin(), spacings.end());
    // A spacing of 1000 m and a median of 0.03 m give 26 667, rounded up to 50 000: the median
    // vector then covers 1500 m, or 15 pixels. The rounding can at most double the intended 0.8 of
    // the spacing.
    if (median > 0) s.VectorScale = NiceAbove(0.8 * spacing / median);
    return s;
}

class TSvg {
public:
    // Appends without escaping, so text that may hold markup characters must go through Text or
    // XmlEscaped first.
    void Raw(const std::string& text) { svg_ += text; }
    void Text(double x, double y, const std::string& text, const char* cls = "t") {
        svg_ +=
            "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" class=\"" + cls + "\">" + XmlEscaped(text) + "</text>\n";
    }
    void Rect(double x, double y, double w, double h, const std::string& attributes) {
        svg_ += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) + "\" " +
                attributes + "/>\n";
    }
    // Callable only on an rvalue, because it moves the buffer out and the object has no page left
    // afterwards.
    std::string Take() && { return std::move(svg_); }

private:
    std::string svg_;
};

std::string FileTitle(const TFileCheck& f) {
    std::string title(f.Profile->ControlFileName);
    // An empty hash marks a file that was not read; otherwise its first 12 digits identify the
    // content.
    if (!f.Sha256.empty())
        title += " (SHA-256 " + f.Sha256.substr(0, 12) + "…)";
    else
        title += " (brak pliku lub nie można go odczytać)";
    return title;
}

void DrawClosureField(TSvg& svg, const TPanel& panel) {
    const TClosure& c = *panel.Closure;
    const double cell = kGridStepMetres / kMetresPerPixel;
    // Millimetres runs parallel to Grid: the same index is the closure at that grid point.
    for (std::size_t i = 0; i < c.Grid.size(); ++i) {
        // The search stops at the first limit above the value: 0.5 mm fails 0.1 and 0.5, passes 1
        // and gets shade 2. Written as a negated "less than", the test sends a NaN closure to the
        // last, most alarming shade.
        std::size_t shade = 0;
        while (shade + 1 < kClosureShades.size() && !(c.Millimetres[i] < kClosureShades[shade].UpTo)) ++shade;
        // The square is centred on its grid point, so neighbouring squares meet and fill the
        // field.
        svg.Rect(panel.PageX(c.Grid[i].Y) - cell / 2, panel.PageY(c.Grid[i].X) - cell / 2, cell, cell,
                 "class=\"z" + std::to_string(shade) + "\"");
    }
}

void DrawPanel(TSvg& svg, const TControlCheck& check, const TPanel& panel, const TCorrectionScale& scale) {
    const TFileCheck& f = *panel.File;
    const TDirectionProfile& p = *f.Profile;
    // The id must differ between the panels, since both live in one document and each clip path is
    // found by its id.
    const std::string id = "panel" + std::string(p.SourceName);
    svg.Raw("<clipPath id=\"" + id + "\"><rect x=\"" + Num(panel.Left) + "\" y=\"" + Num(panel.Top) + "\" width=\"" +
            Num(panel.Width()) + "\" height=\"" + Num(panel.Height()) + "\"/></clipPath>\n");
    svg.Text(panel.Left, panel.Top - 7,
             std::string(p.ControlFileName) + ": układ " + std::string(p.SourceName) +
                 ", obszar powiatu i pas 5 km wokół niego, 1 px = 100 m",
             "c");
    svg.Rect(panel.Left, panel.Top, panel.Width(), panel.Height(), "class=\"frame\"");
    // Everything up to the closing tag is cut at the panel's edge; the caption before it and the
    // scale bar after it lie outside the frame and must stay out of the group.
    svg.Raw("<g clip-path=\"url(#" + id + ")\">\n");
    if (check.PairChecked) DrawClosureField(svg, panel);

    auto metres = [](TDecimalBound b) { return static_cast<double>(b.TenThousandths) / 10000.0; };
    // The upper left corner is the smallest Y and the largest X, which makes the width and height
    // below positive.
    const double boxLeft = panel.PageX(metres(p.YMin)), boxTop = panel.PageY(metres(p.XMax));
    svg.Rect(boxLeft, boxTop, panel.PageX(metres(p.YMax)) - boxLeft, panel.PageY(metres(p.XMin)) - boxTop,
             "class=\"box\"");

    // The vectors, north up: DX along the northing, DY along the easting.
    std::string vectors;
    // All vectors go into a single path, a move and a relative line for each, which is much
    // shorter than an element per record.
    for (const TControlRecord& r : f.Records) {
        if (!Drawable(r)) continue;
        // Each component is held to 2000 pixels, so a huge correction cannot put enormous numbers
        // into the path; a vector cut this way may change direction.
        const double dx = std::clamp(r.DY * scale.VectorScale / kMetresPerPixel, -2000.0, 2000.0);
        // The sign turns because page y grows downwards: DX = 0.03 m at scale 50 000 gives -15,
        // which is 15 pixels up, to the north.
        const double dy = std::clamp(-r.DX * scale.VectorScale / kMetresPerPixel, -2000.0, 2000.0);
        vectors += "M" + Num(panel.PageX(r.Y)) + " " + Num(panel.PageY(r.X)) + "l" + Num(dx) + " " + Num(dy);
    }
    svg.Raw("<path class=\"v\" d=\"" + vectors + "\"/>\n");

    svg.Raw("<g id=\"punkty-" + std::string(p.SourceName) + "\">\n");
    // Circles come after the vectors so that a point's colour is not crossed by the lines starting
    // at it.
    for (const TControlRecord& r : f.Records) {
        if (!Drawable(r)) continue;
        svg.Raw("<circle cx=\"" + Num(panel.PageX(r.Y)) + "\" cy=\"" + Num(panel.PageY(r.X)) + "\" r=\"" +
                Num(kPointRadius) + "\" class=\"c" + std::to_string(ColourBin(scale, CorrectionLength(r))) + "\"/>\n");
    }
    svg.Raw("</g>\n");

    std::string flags;
    // The loop goes by index because IsFlagged identifies a record by its position in the file.
    for (std::size_t i = 0; i < f.Records.size(); ++i) {
        if (!Drawable(f.Records[i]) || !IsFlagged(check, f, i)) continue;
        // A square centred on the point: from its upper left corner 12 pixels right, 12 down, 12
        // back, then closed.
        flags += "M" + Num(panel.PageX(f.Records[i].Y) - kFlagHalf) + " " +
                 Num(panel.PageY(f.Records[i].X) - kFlagHalf) + "h" + Num(2 * kFlagHalf) + "v" + Num(2 * kFlagHalf) +
                 "h" + Num(-2 * kFlagHalf) + "z";
    }
    // Red on a white halo, to stand out on dark points and on the red of a large closure.
    if (!flags.empty())
        svg.Raw("<path class=\"halo\" d=\"" + flags + "\"/>\n<path class=\"flag\" d=\"" + flags + "\"/>\n");
    // With an empty grid no worst point was found, so there is nothing to mark.
    if (check.PairChecked && !panel.Closure->Grid.empty()) {
        const double x = panel.PageX(panel.Closure->Worst.Y), y = panel.PageY(panel.Closure->Worst.X);
        // Two strokes of 14 by 14 pixels from the left corners cross exactly at the worst point.
        svg.Raw("<path class=\"worst\" d=\"M" + Num(x - 7) + " " + Num(y - 7) + "l14 14M" + Num(x - 7) + " " +
                Num(y + 7) + "l14 -14\"/>\n");
    }
    svg.Raw("</g>\n");
    // A 10 km scale bar under the panel's lower left corner.
    const double bar = 10000 / kMetresPerPixel;
    const double barY = panel.Top + panel.Height() + 14;
    svg.Raw("<path class=\"bar\" d=\"M" + Num(panel.Left) + " " + Num(barY) + "h" + Num(bar) + "\"/>\n");
    svg.Text(panel.Left + bar + 6, barY + 4, "10 km");
}

void DrawLegend(TSvg& svg, const TCorrectionScale& scale, double left, double top) {
    svg.Text(left, top, "Długość poprawki (DX, DY) punktu kontrolnego:", "c");
    for (std::size_t i = 0; i < kCorrectionColours.size(); ++i) {
        const double x = left + static_cast<double>(i) * 92;
        svg.Raw("<circle cx=\"" + Num(x + 6) + "\" cy=\"" + Num(top + 16) + "\" r=\"5\" class=\"c" + std::to_string(i) +
                "\"/>\n");
        // The limits are in millimetres: with bins of 0.025 m, colour 2 reads 50–75 mm. The last
        // colour has no upper limit, as ColourBin puts all longer corrections there.
        const double from = 1000 * scale.BinMetres * static_cast<double>(i);
        const std::string label =
            i + 1 < kCorrectionColours.size()
                ? FixedDecimal(from, 0) + "–" + FixedDecimal(from + 1000 * scale.BinMetres, 0) + " mm"
                : "≥ " + FixedDecimal(from, 0) + " mm";
        svg.Text(x + 15, top + 20, label);
    }
    const double closureTop = top + 44;
    svg.Text(left, closureTop, "Zamknięcie siatki co 1 km (tam i z powrotem), pole 1 km × 1 km:", "c");
    // Written out by hand in the order of kClosureShades, so a limit changed there, or in
    // kLargeClosureMillimetres, must be changed here too.
    static constexpr std::array<const char*, 6> kClosureLabels = {
        "< 0.1 mm", "0.1–0.5 mm", "0.5–1 mm", "1–5 mm", "5–10 mm", "≥ 10 mm: pliki nie pasują"};
    for (std::size_t i = 0; i < kClosureShades.size(); ++i) {
        const double x = left + static_cast<double>(i) * 110;
        svg.Rect(x, closureTop + 8, 12, 12, "class=\"z" + std::to_string(i) + "\"");
        svg.Text(x + 17, closureTop + 19, kClosureLabels[i]);
    }
    const double marksTop = closureTop + 46;
    // The reference vector: as long as the colours reach.
    const double referenceMetres = scale.BinMetres * static_cast<double>(kCorrectionColours.size());
    // With bins of 0.05 m the reference is 0.4 m, and at scale 50 000 it is drawn 200 pixels long.
    const double reference = referenceMetres * scale.VectorScale / kMetresPerPixel;
    svg.Raw("<path class=\"v\" d=\"M" + Num(left) + " " + Num(marksTop) + "h" + Num(reference) + "\"/>\n");
    svg.Text(left + reference + 8, marksTop + 4,
             "wektor poprawki " + FixedDecimal(1000 * referenceMetres, 0) +
                 " mm (skala wektorów 1 : " + FixedDecimal(scale.VectorScale, 0) +
                 ", 1 mm poprawki = " + FixedDecimal(scale.VectorScale / 1000, 1) + " m na mapie; północ w górę)");
    // The marks in this row are redrawn by hand with the classes used in the panels, so a change
    // of a mark's shape there has to be repeated here.
    const double row = marksTop + 24;
    svg.Raw("<path class=\"flag\" d=\"M" + Num(left) + " " + Num(row - 8) + "h8v8h-8z\"/>\n");
    svg.Text(left + 14, row, "rekord z uwagą: poza obszarem, powtórzony, odstający, bez obrazu w drugim pliku");
    svg.Raw("<path class=\"worst\" d=\"M" + Num(left + 560) + " " + Num(row - 10) + "l12 12M" + Num(left + 560) + " " +
            Num(row + 2) + "l12 -12\"/>\n");
    svg.Text(left + 578, row, "największe zamknięcie");
    svg.Rect(left + 740, row - 9, 24, 10, "class=\"box\"");
    svg.Text(left + 770, row, "obszar powiatu");
}

}  // namespace

std::string CorrectionMapSvg(const TControlCheck& check) {
    // Stands in for the closures when the pair was not checked. The panels keep its address, so it
    // has to live until they are drawn.
    const TClosure none;
    const TPanel first =
        PanelFor(check.File1965, check.PairChecked ? check.From1965 : none, kPad, kTitleHeight + kCaptionHeight);
    // The second panel starts 40 pixels to the right of the first one's edge, so its place depends
    // on the width of the first.
    const TPanel second = PanelFor(check.File2000, check.PairChecked ? check.From2000 : none,
                                   first.Left + first.Width() + 2 * kPad, kTitleHeight + kCaptionHeight);
    const double width = second.Left + second.Width() + kPad;
    // The taller panel sets the bottom; the extra 30 pixels hold the scale bar and its label,
    // which hang below the panel.
    const double panelsBottom = kTitleHeight + kCaptionHeight + std::max(first.Height(), second.Height()) + 30;
    const double height = panelsBottom + kLegendHeight;
    // One scale serves both panels, so colours and vector lengths can be compared between them and
    // a single legend holds for both.
    const TCorrectionScale scale = ScaleFor(check);

    TSvg svg;
    svg.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg.Raw("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Num(width) + "\" height=\"" +
            Num(height) + "\" viewBox=\"0 0 " + Num(width) + " " + Num(height) + "\">\n");
    // Raw does not escape, so the file titles are escaped here, unlike the heading below, which
    // goes through Text.
    svg.Raw("<title>Poprawki plików sterujących " + XmlEscaped(FileTitle(check.File1965)) + " i " +
            XmlEscaped(FileTitle(check.File2000)) + "</title>\n");
    std::string style =
        "<style>\n"
        "text{font-family:'Liberation Sans',Arial,sans-serif;font-size:12px;fill:#222}\n"
        ".h{font-size:17px;font-weight:bold}.c{font-size:13px;font-weight:bold}\n"
        ".frame{fill:#fff;stroke:#888;stroke-width:1}\n"
        ".box{fill:none;stroke:#000;stroke-width:1.5}\n"
        ".v{fill:none;stroke:#333;stroke-width:0.6;stroke-opacity:0.7}\n"
        ".flag{fill:none;stroke:#e00;stroke-width:2}.halo{fill:none;stroke:#fff;stroke-width:4.5}\n"
        ".worst{fill:none;stroke:#000;stroke-width:2}\n"
        ".bar{stroke:#000;stroke-width:3}\n";
    // The numbered classes follow the table index, the same number that ColourBin returns and the
    // legend counts through.
    for (std::size_t i = 0; i < kCorrectionColours.size(); ++i)
        style += ".c" + std::to_string(i) + "{fill:" + kCorrectionColours[i] + "}";
    style += "\n";
    for (std::size_t i = 0; i < kClosureShades.size(); ++i)
        style += ".z" + std::to_string(i) + "{fill:" + kClosureShades[i].Colour +
                 ";fill-opacity:" + kClosureShades[i].Opacity + "}";
    style += "\n</style>\n";
    svg.Raw(style);
    // The white page comes before all other shapes, since it would cover whatever was drawn
    // earlier.
    svg.Rect(0, 0, width, height, "fill=\"#fff\"");

    svg.Text(kPad, 26, "Pliki sterujące " + FileTitle(check.File1965) + " i " + FileTitle(check.File2000), "h");
    std::string subtitle = "wynik: " + VerdictText(Verdict(check));
    // The largest closures mean something only for a checked pair; otherwise the subtitle ends
    // with the verdict.
    if (check.PairChecked)
        subtitle += "; największe zamknięcie siatki: 1965 → 2000 → 1965 " +
                    FixedDecimal(check.From1965.LargestMillimetres, 2) + " mm, 2000 → 1965 → 2000 " +
                    FixedDecimal(check.From2000.LargestMillimetres, 2) + " mm";
    svg.Text(kPad, 48, subtitle);

    DrawPanel(svg, check, first, scale);
    DrawPanel(svg, check, second, scale);
    DrawLegend(svg, scale, kPad, panelsBottom + 10);
    svg.Raw("</svg>\n");
    return std::move(svg).Take();
}

}  // namespace transformacja
