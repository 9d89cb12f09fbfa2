// Selection handles: the squares a selected line draws at its ends, over the border of the box
// it meets, taken out of the thresholded picture with the border and the line drawn through.
#include "recognitionsteps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// A handle is 11 pixels at the application's size, its fill 9; these bound the fill from half
// that size to three times.
constexpr int MinHandleFill = 4;
constexpr int MaxHandleFill = 30;
// A circle's inside, short at both ends of its first and last rows as a square's corners cut
// by anti-aliasing are, is 7 pixels at the application's size: smaller than this up to 140 %.
constexpr int MinBothEndsCut = 10;
// The smallest fill lines are looked for across the outline of: at 75 % it is 7 pixels.
constexpr int MinCrossedFill = 6;
// The fill with its outline, which anti-aliasing may draw two pixels thick or more.
constexpr int MaxHandleSide = 40;

struct InkImage
{
    QImage &image;
    bool at(int x, int y) const { return inkAt(image, x, y); }
    bool at(const QPoint &p) const { return at(p.x(), p.y()); }
    void set(int x, int y, bool ink)
    {
        if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
            image.scanLine(y)[x] = ink ? 0 : 255;
    }
};

enum class Side { Clear, Central, Marked, Other };

// The middle of a side a border crosses it in.
int borderBand(int length)
{
    return std::max(2, length / 4);
}

// Whether place i of a side `length` long lies in that middle.
bool inBorderBand(int i, int length)
{
    return std::abs(i - (length - 1) / 2.0) <= borderBand(length);
}

int sideLength(const QRect &square, int side)
{
    return side < 2 ? square.width() : square.height();
}

// The pixel `step` out of one side of square (0 top, 1 bottom, 2 left, 3 right), at place i along it.
QPoint outside(const QRect &square, int side, int i, int step)
{
    return side < 2 ? QPoint(square.left() + i, side == 0 ? square.top() - step : square.bottom() + step)
                    : QPoint(side == 2 ? square.left() - step : square.right() + step, square.top() + i);
}

struct SideInk
{
    Side kind = Side::Clear;
    std::array<bool, MaxHandleSide + 2> inked{};
};

// The pixels just outside one side of square (0 top, 1 bottom, 2 left, 3 right): none inked,
// inked only in its middle (a line crossing it there), a little wider (a crow's foot spreads
// wider than a border), or inked elsewhere.
SideInk sideOutside(const InkImage &ink, const QRect &square, int side)
{
    SideInk result;
    const int length = sideLength(square, side);
    const double middle = (length - 1) / 2.0;
    bool any = false;
    bool offMiddle = false;
    bool offMark = false;
    for (int i = 0; i < length; ++i) {
        const bool on = ink.at(outside(square, side, i, 1));
        result.inked[size_t(i)] = on;
        if (!on)
            continue;
        any = true;
        offMiddle = offMiddle || !inBorderBand(i, length);
        offMark = offMark || std::abs(i - middle) > length / 2 - 1;
    }
    result.kind = !any ? Side::Clear : !offMiddle ? Side::Central : !offMark ? Side::Marked : Side::Other;
    return result;
}

bool lineMeets(Side side)
{
    return side == Side::Central || side == Side::Marked;
}

// How far ink runs straight out of one side of square from place i along it, up to most.
int runOut(const InkImage &ink, const QRect &square, int side, int i, int most)
{
    int step = 1;
    while (step <= most && ink.at(outside(square, side, i, step)))
        ++step;
    return step - 1;
}

// Whether ink beside place i of one side of square, out at step, is inked at i or a place next to it.
bool inkedNear(const InkImage &ink, const QRect &square, int side, int i, int step)
{
    for (int j = i - 1; j <= i + 1; ++j) {
        if (ink.at(outside(square, side, j, step)))
            return true;
    }
    return false;
}

// The places of one side a line meets square in, without the ink that only looks like it: a
// pixel of the outline drawn thicker by anti-aliasing, which nothing goes on from, and the glow
// of a selected line near its box, thresholded a pixel wider on each side just out of the
// handle. Drawn on through the handle that wide, the line would look wider at the border than
// further out, as a crow's foot does. A crow's foot is wider than a thin line, and its prongs
// run on from the side straight or aslant.
void withoutStubs(InkImage &ink, const QRect &square, int side, SideInk &line)
{
    constexpr int GlowReach = 1;
    constexpr int MostGlowed = 4;
    const int length = sideLength(square, side);
    std::array<bool, MaxHandleSide + 2> kept = line.inked;
    bool any = false;
    for (int i = 0; i < length; ++i) {
        kept[size_t(i)] = line.inked[size_t(i)] && inkedNear(ink, square, side, i, GlowReach + 1);
        any = any || kept[size_t(i)];
    }
    // What is left out is part of the handle and goes with it.
    const auto erase = [&](int i) {
        line.inked[size_t(i)] = false;
        for (int step = 1; step <= GlowReach; ++step) {
            const QPoint p = outside(square, side, i, step);
            ink.set(p.x(), p.y(), false);
        }
    };
    for (int i = 0; i < length; ++i) {
        if (line.inked[size_t(i)] && !kept[size_t(i)])
            erase(i);
    }
    if (!any)
        return;
    int first = 0;
    while (!line.inked[size_t(first)])
        ++first;
    int last = length - 1;
    while (!line.inked[size_t(last)])
        --last;
    if (last - first + 1 > MostGlowed)
        return;
    for (int i = first; i <= last; ++i) {
        if (!line.inked[size_t(i)])
            return;
    }
    bool runsOn = false;
    for (int i = first; i <= last && !runsOn; ++i)
        runsOn = runOut(ink, square, side, i, GlowReach + 2) > GlowReach + 1;
    if (!runsOn)
        return;
    while (first < last && runOut(ink, square, side, first, GlowReach + 1) <= GlowReach)
        erase(first++);
    while (last > first && runOut(ink, square, side, last, GlowReach + 1) <= GlowReach)
        erase(last--);
}

// Whether ink runs on straight out of one side of square near its middle for `reach` pixels:
// a border or a line, not the cap of a circle drawn on a line. A gap as wide as a handle's
// outline, with ink past it, is run over: the paper outline of a dark picture's next handle
// cuts the border it stands on, a pixel at the application's size and two at 125 %.
bool runsOut(const InkImage &ink, const QRect &square, int side, int reach)
{
    const int length = sideLength(square, side);
    const int band = borderBand(length);
    const int middle = (length - 1) / 2;
    const int widestGap = std::max(1, (length + 4) / 8);
    int gap = 0;
    for (int step = 1; step <= reach || gap > 0; ++step) {
        bool inked = false;
        for (int i = std::max(0, middle - band); i <= std::min(length - 1, middle + band + 1) && !inked; ++i)
            inked = ink.at(outside(square, side, i, step));
        gap = inked ? 0 : gap + 1;
        if (gap > widestGap)
            return false;
    }
    return true;
}

// Whether square sits on a border: a line runs through it from two opposite sides near their
// middle, a line meets it from one of the other two, each running on past it two fifths as far
// as the square is long (a second handle may stand less than half its length away along the
// border), and the fourth (the box's inside) may hold anything. The handle is then erased and
// those lines drawn on through it, the border across and the line up to the border.
bool eraseIfOnBorder(InkImage &ink, const QRect &square)
{
    std::array<SideInk, 4> sides;
    for (int side = 0; side < 4; ++side)
        sides[size_t(side)] = sideOutside(ink, square, side);
    int borderPair = -1;
    const int length = std::max(square.width(), square.height());
    const int reach = 2 * length / 5;
    const auto lineOut = [&](int side) {
        return lineMeets(sides[size_t(side)].kind) && runsOut(ink, square, side, reach);
    };
    for (const int pair : {0, 2}) {
        const int other = 2 - pair;
        if (sides[size_t(pair)].kind == Side::Central && sides[size_t(pair + 1)].kind == Side::Central
            && runsOut(ink, square, pair, reach) && runsOut(ink, square, pair + 1, reach)
            && (lineOut(other) || lineOut(other + 1))) {
            borderPair = pair;
            break;
        }
    }
    if (borderPair < 0)
        return false;
    for (const int side : {2 - borderPair, 3 - borderPair}) {
        if (lineMeets(sides[size_t(side)].kind))
            withoutStubs(ink, square, side, sides[size_t(side)]);
    }
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x)
            ink.set(x, y, false);
    }
    // Top and bottom crossed: the border runs down through the square, the line across.
    const bool downward = borderPair == 0;
    const int borderLength = downward ? square.width() : square.height();
    const int lineLength = downward ? square.height() : square.width();
    const int start = downward ? square.left() : square.top();
    int borderFirst = (borderLength - 1) / 2;
    int borderLast = borderLength / 2;
    bool borderDrawn = false;
    for (int i = 0; i < borderLength; ++i) {
        if (!sides[size_t(borderPair)].inked[size_t(i)] || !sides[size_t(borderPair + 1)].inked[size_t(i)])
            continue;
        borderFirst = borderDrawn ? borderFirst : i;
        borderLast = i;
        borderDrawn = true;
        for (int j = 0; j < lineLength; ++j)
            downward ? ink.set(square.left() + i, square.top() + j, true)
                     : ink.set(square.left() + j, square.top() + i, true);
    }
    // The line is drawn on up to the border along the rows it meets the handle in, and so are
    // the prongs of a crow's foot the handle cut off, still spread: the end keeps its mark.
    const int other = 2 - borderPair;
    for (const int side : {other, other + 1}) {
        if (!lineMeets(sides[size_t(side)].kind))
            continue;
        const bool before = side == other;
        const int from = before ? 0 : borderLast;
        const int to = before ? borderFirst : borderLength - 1;
        for (int i = 0; i < lineLength; ++i) {
            if (!sides[size_t(side)].inked[size_t(i)])
                continue;
            for (int j = from; j <= to; ++j)
                downward ? ink.set(start + j, square.top() + i, true) : ink.set(square.left() + i, start + j, true);
        }
    }
    return true;
}

bool isSquarish(const QRect &r)
{
    return std::abs(r.width() - r.height()) <= std::max(2, r.width() / 6) && r.width() <= MaxHandleSide
        && r.height() <= MaxHandleSide;
}

// A handle's middle, its fill, is a square of one value (paper in a light picture, whose fill
// is lighter than the threshold; ink in a dark one, inverted) framed by the other, its outline.
// Anti-aliased, the square may be a pixel longer one way, and its first and last rows a pixel
// short at one end or both.
std::optional<QRect> filledSquareFrom(const InkImage &ink, int x, int y, int width, bool fill)
{
    // On a dark ground at small sizes the outline is thin enough for the lines the handle
    // stands on to cross it and touch the fill, running on straight out from there: the border
    // in the middle of a side, the line it covers the end of, and that end's mark. Only there
    // is the fill as inked as the lines.
    const auto crossed = [&](QPoint p, const QPoint &step) {
        if (!fill || width < MinCrossedFill)
            return false;
        for (int k = 0; k < width / 2; ++k, p += step) {
            if (ink.at(p.x(), p.y()) != fill)
                return false;
        }
        return true;
    };
    const auto rowIsFill = [&](int row, int from, int to) {
        for (int i = from; i <= to; ++i) {
            if (ink.at(x + i, row) != fill)
                return false;
        }
        return (ink.at(x - 1, row) != fill || crossed(QPoint(x - 1, row), QPoint(-1, 0)))
            && (ink.at(x + width, row) != fill || crossed(QPoint(x + width, row), QPoint(1, 0)));
    };
    // The row a line touches may come before the first whole row framed alike.
    int top = y;
    while (y - top <= width && rowIsFill(top - 1, 0, width - 1))
        --top;
    int height = y - top + 1;
    while (height <= width + 1 && rowIsFill(top + height, 0, width - 1))
        ++height;
    // Short at one end, or at both where the square is larger than a circle's inside at the
    // sizes pictures are read at.
    const auto cutRow = [&](int row) {
        return rowIsFill(row, 1, width - 1) || rowIsFill(row, 0, width - 2)
            || (width >= MinBothEndsCut && rowIsFill(row, 1, width - 2));
    };
    QRect square(x, top, width, height);
    if (cutRow(square.top() - 1))
        square.setTop(square.top() - 1);
    if (cutRow(square.bottom() + 1))
        square.setBottom(square.bottom() + 1);
    if (std::abs(square.height() - width) > std::max(1, width / 8))
        return std::nullopt;
    // Where a border crosses the outline, anti-aliasing may ink a pixel beside it there too.
    for (const auto &[row, way] : {std::pair(square.top() - 1, -1), std::pair(square.bottom() + 1, 1)}) {
        bool crossing = false;
        for (int i = 0; i < width && !crossing; ++i)
            crossing = inBorderBand(i, width) && ink.at(x + i, row) == fill
                && crossed(QPoint(x + i, row), QPoint(0, way));
        for (int i = -1; i <= width; ++i) {
            if (ink.at(x + i, row) == fill && !(inBorderBand(i, width) && crossing))
                return std::nullopt;
        }
    }
    return square;
}

// The outline around a handle's fill, up to `most` pixels thick on each side. On a dark ground
// the border and the line may cross a thin outline in the middle of a side: the outline runs on
// past them.
QRect withOutline(const InkImage &ink, const QRect &fill, bool fillInk, int most)
{
    QRect outer = fill;
    const auto lineIsOutline = [&](const QPoint &from, const QPoint &step, int length) {
        for (int i = 0; i < length; ++i) {
            if (ink.at(from.x() + step.x() * i, from.y() + step.y() * i) == fillInk
                && !(fillInk && inBorderBand(i, length)))
                return false;
        }
        return true;
    };
    for (int grown = 0; grown < most && lineIsOutline({outer.left() - 1, fill.top()}, {0, 1}, fill.height()); ++grown)
        outer.setLeft(outer.left() - 1);
    for (int grown = 0; grown < most && lineIsOutline({outer.right() + 1, fill.top()}, {0, 1}, fill.height()); ++grown)
        outer.setRight(outer.right() + 1);
    for (int grown = 0; grown < most && lineIsOutline({fill.left(), outer.top() - 1}, {1, 0}, fill.width()); ++grown)
        outer.setTop(outer.top() - 1);
    for (int grown = 0; grown < most && lineIsOutline({fill.left(), outer.bottom() + 1}, {1, 0}, fill.width()); ++grown)
        outer.setBottom(outer.bottom() + 1);
    return outer;
}

} // namespace

QList<QRect> eraseSelectionHandles(QImage &thresholded)
{
    QList<QRect> handles;
    if (thresholded.isNull() || thresholded.format() != QImage::Format_Grayscale8)
        return handles;
    InkImage ink{thresholded};
    const int width = thresholded.width();
    const int height = thresholded.height();
    for (int y = 1; y + MinHandleFill < height; ++y) {
        for (int x = 1; x + MinHandleFill < width;) {
            const bool value = ink.at(x, y);
            int run = 1;
            while (x + run < width && run <= MaxHandleFill && ink.at(x + run, y) == value)
                ++run;
            const bool framed = ink.at(x - 1, y) != value && x + run < width && ink.at(x + run, y) != value;
            const std::optional<QRect> fill = framed && run >= MinHandleFill && run <= MaxHandleFill
                ? filledSquareFrom(ink, x, y, run, value)
                : std::nullopt;
            if (fill) {
                // The outline is thicker on a larger handle: at twice the size three pixels. Anti-
                // aliasing may thicken a side of it over part of its length only: the square is
                // looked at a pixel wider too. On a dark ground the outline is paper, as the
                // ground around it is: taken no thicker than drawn, or it reaches the end's marks.
                const int most = value ? std::max(1, run / 6) : std::max(2, run / 6 + 1);
                const QRect outlined = withOutline(ink, *fill, value, most);
                QRect square;
                for (int grown = 0; grown <= 1 && square.isNull() && isSquarish(outlined); ++grown) {
                    const QRect candidate = outlined.adjusted(-grown, -grown, grown, grown);
                    if (eraseIfOnBorder(ink, candidate))
                        square = candidate;
                }
                if (!square.isNull()) {
                    handles.append(square);
                    x = square.right() + 1;
                    continue;
                }
            }
            x += run;
        }
    }
    return handles;
}
