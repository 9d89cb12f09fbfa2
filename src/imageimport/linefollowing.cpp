// Following one drawn line from a box to the box it ends at, in the picture as drawn.
#include "linefollowing.h"

#include "recognitionsteps.h"

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

Q_LOGGING_CATEGORY(lcFollow, "velmora.imageimport.follow", QtWarningMsg)

namespace {

// A line is followed within this many pixels of its middle: its width and a pixel of slack,
// narrow enough to keep apart lines drawn four pixels apart.
constexpr double BandHalf = 1.5;
// A line this wide or narrower is one line, not a crossing one or a mark.
constexpr int ThinRun = 4;
// Past the marks at its box, a line's middle is measured again from its own ink.
constexpr int SettleReach = 18;
// A line going on square to the followed one where its ink ends shows ink on one side from
// StrokeFrom pixels off the followed line's middle, in at least StrokeInk of StrokeLength.
constexpr int StrokeFrom = 6;
constexpr int StrokeLength = 10;
constexpr int StrokeInk = 8;
// The line turned into lies up to TurnBack pixels back from where the followed ink ends and
// up to TurnOn on: a rounded corner ends the ink before the line it turns into.
constexpr int TurnBack = 3;
constexpr int TurnOn = 6;
// Or up to BarBack back, where the bar of a mark on it lies along the followed line's way.
constexpr int BarBack = 6;
// The rounded corner of a turn lies this many pixels off both lines, in the quarter the line
// turns through; where a line goes on both ways, the turn is taken where the corner shows by
// at least CornerLead pixels more than in the other quarter.
constexpr int CornerNear = 2;
constexpr int CornerFar = 3;
constexpr int CornerLead = 2;
constexpr int CornerInk = 2;
constexpr int CornerBeyond = 3;
// A corner rounded wider than the band leaves it before the line it turns into: across the
// gap, its curve lies on one side within WideCornerReach pixels of the middle, drifting out,
// and the line it turns into lies within WideCornerReach on from where the band's ink came back.
constexpr int WideCornerReach = 16;
// A line crossing the followed one shows ink this far off its middle on the far side.
constexpr int PastBand = 3;
// After a turn, the corner's curve leaves this many pixels of the new line off its middle.
constexpr int CornerSlack = 4;
// A line's ink may break for this many pixels and go on: the hole of a circle mark, a dash's
// gap. What follows the break is the line going on when it runs at least GoOnRun pixels.
constexpr int GapReach = 12;
constexpr int GoOnRun = 4;
// A line ends at a box when its ink reaches that close to the box's rectangle; a line that
// comes out across the box within GapReach of it passes under it.
constexpr int ArrivalReach = 2;
// Within this many pixels of a box lie the marks of the lines ending at it.
constexpr int MarksReach = 14;
// A line leaves its box at least this many pixels from the box's corners.
constexpr int CornerClear = 2;
// A way through a tangle turning more than this is no line the drawing shows plainly.
constexpr int MaxTurns = 64;
// Where the drawing leaves the way open, the followed line may go each way; past this many
// ways it is not followed.
constexpr int MaxWays = 24;
constexpr int CellSize = 64;

} // namespace

struct DrawnLineFollower::Walk
{
    QPoint step;        // along the line
    int along = 0;      // where its ink has been followed to, on the step's axis
    double middle = 0;  // its middle, square to the step
    int taken = 0;      // pixels followed so far
    int settleAt = -1;  // where, past its marks, its middle is measured from its own ink
    int checkFrom = 0;  // from where on lines it passes are looked at: past its marks or its corner
    int turns = 0;
    int curve = 0;      // the side a wide corner's curve lay on, across the last gap crossed
    int curveEnd = 0;   // where the band's ink came back past that gap
    int sign() const { return step.x() + step.y(); }
    bool horizontal() const { return step.y() == 0; }
    QPoint at(int a, int across) const { return horizontal() ? QPoint(a, across) : QPoint(across, a); }
};

DrawnLineFollower::DrawnLineFollower(const QImage &drawn, const QList<QRectF> &boxes)
    : m_drawn(drawn)
    , m_boxes(boxes)
    , m_cellColumns(drawn.width() / CellSize + 1)
    , m_cellRows(drawn.height() / CellSize + 1)
    , m_cells(size_t(m_cellColumns) * size_t(m_cellRows))
{
    for (qsizetype b = 0; b < boxes.size(); ++b) {
        const QRect reach = boxes.at(b).toAlignedRect().adjusted(-MarksReach, -MarksReach, MarksReach, MarksReach);
        const int left = std::clamp(reach.left() / CellSize, 0, m_cellColumns - 1);
        const int right = std::clamp(reach.right() / CellSize, 0, m_cellColumns - 1);
        const int top = std::clamp(reach.top() / CellSize, 0, m_cellRows - 1);
        const int bottom = std::clamp(reach.bottom() / CellSize, 0, m_cellRows - 1);
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column)
                m_cells[size_t(row) * size_t(m_cellColumns) + size_t(column)].push_back(int(b));
        }
    }
}

// The first box whose rectangle, grown by grow pixels, holds p; -1 for none.
int DrawnLineFollower::boxAt(const QPoint &p, int grow) const
{
    if (p.x() < 0 || p.y() < 0 || p.x() >= m_drawn.width() || p.y() >= m_drawn.height())
        return -1;
    for (int b : m_cells[size_t(p.y() / CellSize) * size_t(m_cellColumns) + size_t(p.x() / CellSize)]) {
        if (m_boxes.at(b).adjusted(-grow, -grow, grow, grow).contains(QPointF(p)))
            return b;
    }
    return -1;
}

// Whether the line's band holds ink at a, along it.
bool DrawnLineFollower::bandInk(const Walk &walk, int a) const
{
    const int low = int(std::ceil(walk.middle - BandHalf));
    const int high = int(std::floor(walk.middle + BandHalf));
    for (int j = low; j <= high; ++j) {
        const QPoint p = walk.at(a, j);
        if (inkIn(m_drawn, p))
            return true;
    }
    return false;
}

// Ink coming back within reach pixels on from `from` and running on: the walk then stands
// where it comes back.
bool DrawnLineFollower::goesOn(Walk &walk, int from, int reach) const
{
    for (int k = 1; k <= reach; ++k) {
        const int a = from + walk.sign() * k;
        int run = 0;
        while (run < GoOnRun && bandInk(walk, a + walk.sign() * run))
            ++run;
        if (run >= GoOnRun) {
            walk.along = a;
            return true;
        }
    }
    return false;
}

// The line's middle measured from its own ink at along, where it runs alone there.
void DrawnLineFollower::settle(Walk &walk) const
{
    const int middle = qRound(walk.middle);
    for (int d : {0, -1, 1, -2, 2}) {
        if (!inkIn(m_drawn, walk.at(walk.along, middle + d)))
            continue;
        const auto [low, high] = runAcross(walk, walk.along, middle + d);
        if (high - low < ThinRun)
            walk.middle = (low + high) / 2.0;
        return;
    }
}

// The run of ink across the walk at along a through the inked pixel at j, as its first and
// last pixel across, grown no further than ThinRun past its first: a line is thinner.
std::pair<int, int> DrawnLineFollower::runAcross(const Walk &walk, int a, int j) const
{
    const auto inked = [&](int k) { return inkIn(m_drawn, walk.at(a, k)); };
    int low = j;
    int high = j;
    while (high - low < ThinRun && inked(low - 1))
        --low;
    while (high - low < ThinRun && inked(high + 1))
        ++high;
    return {low, high};
}

// Whether a line goes off square to the followed one at a, on side (-1 or 1): ink off it, in a
// row at most a line's width thick.
bool DrawnLineFollower::armAt(const Walk &walk, int a, int side) const
{
    int count = 0;
    for (int j = StrokeFrom; j < StrokeFrom + StrokeLength; ++j) {
        const QPoint p = walk.at(a, qRound(walk.middle + side * j));
        count += inkIn(m_drawn, p);
    }
    return count >= StrokeInk;
}

// The ink in the corner between the way the walk came (back 1, or the way it goes on, -1) and
// a line going off on side at along `at`: a line coming this way and turning off there rounds
// the corner behind, one joining the way ahead rounds the one ahead.
int DrawnLineFollower::cornerInk(const Walk &walk, int at, int side, int back) const
{
    // Ink running on further back, or further out, is a line beside one of the two, not a
    // corner's curve.
    const auto inkAt = [&](int u, int v) {
        const QPoint p = walk.at(at - walk.sign() * back * u, qRound(walk.middle + side * v));
        return inkIn(m_drawn, p);
    };
    int count = 0;
    for (int u = CornerNear; u <= CornerFar; ++u) {
        for (int v = CornerNear; v <= CornerFar; ++v)
            count += inkAt(u, v) && !(inkAt(u + CornerBeyond, v) && inkAt(u + 2 * CornerBeyond, v))
                && !(inkAt(u, v + CornerBeyond) && inkAt(u, v + 2 * CornerBeyond));
    }
    return count;
}

// The side a corner rounded wider than the band turns to, where its ink left the band at
// along `from` and came back at `to`: every row between shows ink on that side, none on the
// other, drifting out. 0 where the gap shows no such curve.
int DrawnLineFollower::curveSide(const Walk &walk, int from, int to) const
{
    const int sign = walk.sign();
    const int rows = (to - from) * sign - 1;
    if (rows < 2)
        return 0;
    // Per side, the nearest ink off the band in each row, or 0 where there is none.
    const auto nearest = [&](int a, int side) {
        for (int v = int(std::floor(BandHalf)) + 1; v <= WideCornerReach; ++v) {
            if (inkIn(m_drawn, walk.at(a, qRound(walk.middle) + side * v)))
                return v;
        }
        return 0;
    };
    for (const int side : {-1, 1}) {
        int first = 0;
        int last = 0;
        bool whole = true;
        for (int k = 1; k <= rows && whole; ++k) {
            const int a = from + sign * k;
            const int near = nearest(a, side);
            whole = near > 0 && nearest(a, -side) == 0 && near >= last;
            first = k == 1 ? near : first;
            last = near;
        }
        if (whole && last > first)
            return side;
    }
    return 0;
}

// Follows the line's ink straight on from walk.along while its band holds ink, across other
// lines and marks. It stops where the ink ends, where it runs further than any line could, or
// past a line going off where a line coming its way turns off: the followed line may be that
// one, or go on.
DrawnLineFollower::Stop DrawnLineFollower::walk(Walk &walk) const
{
    const int limit = 2 * (m_drawn.width() + m_drawn.height());
    std::array<int, 2> armRows = {0, 0};
    while (bandInk(walk, walk.along + walk.sign())) {
        walk.along += walk.sign();
        if (++walk.taken > limit)
            return {Stop::Lost};
        if (walk.along == walk.settleAt)
            settle(walk);
        // Inside a box's border the line has ended at it, whatever the box holds.
        if (boxAt(walk.at(walk.along, qRound(walk.middle)), -ArrivalReach - 1) >= 0)
            return {Stop::Ended};
        if ((walk.along - walk.checkFrom) * walk.sign() < 0)
            continue;
        for (int s = 0; s < 2; ++s) {
            const int side = s == 0 ? -1 : 1;
            if (armAt(walk, walk.along, side)) {
                ++armRows[size_t(s)];
                continue;
            }
            const int rows = armRows[size_t(s)];
            armRows[size_t(s)] = 0;
            const double arm = walk.along - walk.sign() * (rows + 1) / 2.0;
            if (rows == 0 || rows > ThinRun)
                continue;
            // A line coming this way may turn off where the corner behind shows it, or at a T
            // whose corners show nothing (drawn square); where the line going off crosses, or
            // rounds the corner ahead into the way, the followed line goes on.
            const auto inkOff = [&](int a, int v) {
                const QPoint p = walk.at(a, qRound(walk.middle - side * v));
                return inkIn(m_drawn, p);
            };
            // A line going on past the followed one's far edge crosses it, if only to turn: a
            // corner rounded just past it rises off the line's rows by a pixel.
            const int nearRow = walk.along - walk.sign() * (rows + 1);
            bool crossing = armAt(walk, qRound(arm), -side);
            for (int k = 0; k <= rows + 1 && !crossing; ++k) {
                const int a = nearRow + walk.sign() * k;
                crossing = inkOff(a, PastBand) && inkOff(a, PastBand + 1);
            }
            if (cornerInk(walk, qRound(arm), side, 1) >= CornerInk
                || (!crossing && cornerInk(walk, qRound(arm), side, -1) < CornerInk))
                return {Stop::TurnsOff, side, arm};
        }
    }
    return {Stop::Ended};
}

// Where the followed ink ends, the lines it may turn into, as the sides they go off on with
// their middles along the walk: one going on square to it on one side, or on both with the
// corner shown on one, else both. None where there is none or it cannot be told.
std::vector<std::pair<int, double>> DrawnLineFollower::onwardTurns(const Walk &walk) const
{
    const int end = walk.along;
    const int sign = walk.sign();
    // Per side, the middle of the nearest line going on square to the followed one: rows of
    // ink off the followed line at most a line's width thick, within the reach of a turn.
    // Thicker ink (a crow's foot, a box's border and text) is no line to turn into.
    const auto strokeMiddle = [&](int side, int back) -> std::optional<double> {
        const auto inked = [&](int a) { return armAt(walk, a, side); };
        std::optional<double> nearest;
        int nearestOff = 0;
        int t = -TurnBack - ThinRun;
        while (t <= TurnOn + ThinRun) {
            if (!inked(end + sign * t)) {
                ++t;
                continue;
            }
            const int first = t;
            while (t <= TurnOn + 2 * ThinRun && inked(end + sign * t))
                ++t;
            const int last = t - 1;
            const double middle = (first + last) / 2.0;
            if (last - first < ThinRun && middle >= -back && middle <= TurnOn
                && (!nearest || std::abs(middle) < nearestOff)) {
                nearest = end + sign * middle;
                nearestOff = int(std::abs(middle));
            }
        }
        return nearest;
    };
    // A box's border is no line to turn onto.
    const auto line = [&](int side, std::optional<double> middle) -> std::optional<double> {
        const QPoint into = walk.horizontal() ? QPoint(0, side) : QPoint(side, 0);
        if (middle && boxAt(walk.at(qRound(*middle), qRound(walk.middle)) + into * StrokeFrom, 1) >= 0)
            return std::nullopt;
        return middle;
    };
    // Past the marks at the box the walk left, or past its last corner.
    const bool pastMarks = (walk.along - walk.checkFrom) * sign >= 0;
    std::optional<double> before = line(-1, strokeMiddle(-1, TurnBack));
    std::optional<double> after = line(1, strokeMiddle(1, TurnBack));
    // Past a line going off, the followed ink may run on over the bar of a mark drawn on that
    // line, by half the bar. Where no line goes off within TurnBack, past the marks at the box
    // the walk left, and the ink ends as thin as a bar seen end on (wider, it is a crow's foot
    // or another line's bend), a line up to BarBack back is taken.
    const auto thinEnd = [&] {
        int from = int(std::ceil(walk.middle - BandHalf));
        while (from <= walk.middle + BandHalf && !inkIn(m_drawn, walk.at(end, from)))
            ++from;
        if (from > walk.middle + BandHalf)
            return false;
        const auto [low, high] = runAcross(walk, end, from);
        return high - low < ThinRun;
    };
    if (!before && !after && pastMarks && thinEnd()) {
        before = line(-1, strokeMiddle(-1, BarBack));
        after = line(1, strokeMiddle(1, BarBack));
    }
    // Past a wide corner's curve, the line it turns into shows thick on the curve's side, the
    // curve's ink beside it: the way goes on that side, where the line on the other runs on.
    const bool pastCurve =
        walk.curve != 0 && (end - walk.curveEnd) * sign >= 0 && (end - walk.curveEnd) * sign <= WideCornerReach;
    const std::optional<double> onCurve = walk.curve < 0 ? before : after;
    const std::optional<double> offCurve = walk.curve < 0 ? after : before;
    std::vector<std::pair<int, double>> ways;
    if (pastCurve && !onCurve && offCurve && armAt(walk, qRound(*offCurve), walk.curve)) {
        ways.push_back({walk.curve, *offCurve});
    } else if (bool(before) != bool(after)) {
        // A line the followed one meets at a T, going on past it, may hide that the followed
        // line's own corner turns the other way: drawn larger, its curve is too thick to be a
        // line there. The way goes where the corner is rounded.
        const int side = before ? -1 : 1;
        const int at = qRound(before ? *before : *after);
        const bool otherWay = cornerInk(walk, at, side, 1) == 0 && cornerInk(walk, at, -side, 1) >= CornerInk
            && armAt(walk, at, -side);
        ways.push_back({otherWay ? -side : side, before ? *before : *after});
    } else if (before && after && pastMarks) {
        const int one = cornerInk(walk, qRound(*before), -1, 1);
        const int other = cornerInk(walk, qRound(*after), 1, 1);
        // A T among the marks at a box, or just past a corner, shows their ink, not the turn,
        // unless one corner alone is rounded.
        if (boxAt(walk.at(end, qRound(walk.middle)), MarksReach) < 0) {
            if (other < one + CornerLead)
                ways.push_back({-1, *before});
            if (one < other + CornerLead)
                ways.push_back({1, *after});
        } else if (std::min(one, other) == 0 && std::max(one, other) >= CornerInk) {
            ways.push_back(one > other ? std::pair(-1, *before) : std::pair(1, *after));
        }
    }
    // A turn straight into a box within the reach of its marks follows their ink. One along a
    // border, touching it, runs on beside the box.
    const auto intoBox = [&](const std::pair<int, double> &way) { return intoMarks(walk, way.first, way.second); };
    ways.erase(std::remove_if(ways.begin(), ways.end(), intoBox), ways.end());
    return ways;
}

// Whether a turn at along `at` onto side goes straight into a box within the reach of its
// marks: it follows their ink, as lines leave their boxes square, further out.
bool DrawnLineFollower::intoMarks(const Walk &walk, int side, double at) const
{
    const QPoint corner = walk.at(qRound(at), qRound(walk.middle));
    const QPoint into = walk.horizontal() ? QPoint(0, side) : QPoint(side, 0);
    return boxAt(corner + into * MarksReach, -ArrivalReach) >= 0;
}

// The walk turned at along `at` onto the line going off on side with its middle there.
DrawnLineFollower::Walk DrawnLineFollower::turned(const Walk &walk, int side, double at) const
{
    Walk onto = walk;
    onto.step = walk.horizontal() ? QPoint(0, side) : QPoint(side, 0);
    onto.along = qRound(walk.middle);
    onto.middle = at;
    onto.checkFrom = onto.along + side * (CornerSlack + ThinRun + CornerFar);
    onto.curve = 0;
    ++onto.turns;
    return onto;
}

// Where the line meets box: whether it goes on under it, the box drawn over it there
// (bridged holds the pixels joining such lines across their boxes), and comes out across it;
// the walk then stands where it comes out.
bool DrawnLineFollower::passUnder(Walk &walk, int box, const std::vector<QPoint> &bridged) const
{
    const QRect rect = m_boxes.at(box).toAlignedRect();
    const bool under = std::any_of(bridged.cbegin(), bridged.cend(), [&](const QPoint &p) {
        const double across = walk.horizontal() ? p.y() : p.x();
        return rect.contains(p) && std::abs(across - walk.middle) <= BandHalf + 1;
    });
    if (!under)
        return false;
    const int far = walk.horizontal() ? (walk.sign() > 0 ? rect.right() : rect.left())
                                      : (walk.sign() > 0 ? rect.bottom() : rect.top());
    return goesOn(walk, far + walk.sign() * ArrivalReach, GapReach - ArrivalReach);
}

FollowedWays DrawnLineFollower::follow(int box, const QRect &contact, const std::vector<QPoint> &bridged) const
{
    FollowedWays ways;
    if (box < 0 || box >= m_boxes.size() || contact.isNull() || m_drawn.isNull())
        return ways;
    const QRectF rect = m_boxes.at(box);
    const QPointF c = QRectF(contact).center();
    const int side = contactSide(rect, contact);
    // A contact off the end of its side, by the box's corner, is a line passing the corner as
    // often as one leaving the box.
    const double along = side < 2 ? c.y() : c.x();
    if (along < (side < 2 ? rect.top() : rect.left()) + CornerClear
        || along > (side < 2 ? rect.bottom() : rect.right()) - CornerClear)
        return ways;
    Walk first;
    first.step = SideSteps[size_t(side)];
    const QRect edge = rect.toAlignedRect();
    first.along = side == 0 ? edge.left() : side == 1 ? edge.right() : side == 2 ? edge.top() : edge.bottom();
    first.middle = first.horizontal() ? c.y() : c.x();
    const int start = first.along;
    first.settleAt = start + first.sign() * SettleReach;
    first.checkFrom = first.settleAt;
    qCDebug(lcFollow) << "follow from" << box << contact;
    // Out of its own box's border, and its marks' gaps.
    if (!goesOn(first, first.along, CornerSlack)) {
        qCDebug(lcFollow) << "  no line out";
        ways.lost = true;
        ways.tangled = true;
        return ways;
    }
    int branches = 0;
    // A way lost once the line turned or branched is lost among other lines; one lost on its
    // first straight run may be a line drawn as the follower does not read lines, slanting.
    const auto lostWay = [&](const Walk &walk) {
        FollowedWays lost;
        lost.lost = true;
        lost.tangled = walk.turns > 0 || branches > 0;
        return lost;
    };
    // Each way still to follow, from where it branched off.
    std::vector<std::pair<Walk, FollowedLine>> open = {{first, FollowedLine()}};
    const auto branch = [&](const Walk &walk, const FollowedLine &line) {
        if (++branches > MaxWays)
            return false;
        open.push_back({walk, line});
        return true;
    };
    while (!open.empty()) {
        auto [walk, line] = open.back();
        open.pop_back();
        while (true) {
            const Stop stop = this->walk(walk);
            if (stop.kind == Stop::Lost) {
                qCDebug(lcFollow) << "  lost";
                return lostWay(walk);
            }
            if (stop.kind == Stop::TurnsOff) {
                // The followed line goes on, or is the one turning off.
                qCDebug(lcFollow) << "  a line turns off at" << walk.at(walk.along, qRound(walk.middle));
                // Where the followed line goes on, a line turning off into a box's marks
                // is the line ending there that it crosses, its crow's foot spread round it.
                if (intoMarks(walk, stop.side, stop.arm)) {
                    qCDebug(lcFollow) << "  into a box's marks";
                    continue;
                }
                Walk onto = turned(walk, stop.side, stop.arm);
                if (!goesOn(onto, onto.along, CornerSlack)) {
                    qCDebug(lcFollow) << "  no line off";
                    ways.passedTurns = true;
                    continue;
                }
                if (!branch(onto, line)) {
                    qCDebug(lcFollow) << "  too many ways";
                    return {};
                }
                continue;
            }
            const QPoint ahead = walk.at(walk.along + walk.sign(), qRound(walk.middle));
            int reached = boxAt(ahead, ArrivalReach);
            const std::vector<std::pair<int, double>> onward = onwardTurns(walk);
            // A line turning away beside a border, touching it, does not end there.
            if (reached >= 0 && boxAt(walk.at(walk.along, qRound(walk.middle)), 0) < 0 && !onward.empty())
                reached = -1;
            if (reached >= 0 && !(reached == box && walk.turns == 0 && std::abs(walk.along - start) <= GapReach)) {
                line.boxes.push_back(reached);
                line.end = walk.at(walk.along, qRound(walk.middle));
                qCDebug(lcFollow) << "  meets" << reached << line.end;
                if (int(line.boxes.size()) > m_boxes.size() || !passUnder(walk, reached, bridged)) {
                    ways.lines.push_back(line);
                    break;
                }
                continue;
            }
            qCDebug(lcFollow) << "  ink ends" << walk.at(walk.along, qRound(walk.middle)) << walk.step;
            if (!onward.empty()) {
                for (size_t k = 1; k < onward.size(); ++k) {
                    Walk onto = turned(walk, onward[k].first, onward[k].second);
                    if (onto.turns > MaxTurns || !goesOn(onto, onto.along, CornerSlack) || !branch(onto, line))
                        return {};
                }
                walk = turned(walk, onward.front().first, onward.front().second);
                if (walk.turns > MaxTurns || !goesOn(walk, walk.along, CornerSlack)) {
                    qCDebug(lcFollow) << "  no line out of the corner";
                    return lostWay(walk);
                }
                continue;
            }
            const int inkEnd = walk.along;
            if (goesOn(walk, walk.along, GapReach)) {
                walk.curve = curveSide(walk, inkEnd, walk.along);
                walk.curveEnd = walk.along;
            } else {
                qCDebug(lcFollow) << "  ends in nothing";
                FollowedWays lost = lostWay(walk);
                const QPoint last = walk.at(walk.along, qRound(walk.middle));
                for (int k = ArrivalReach + 1; k <= MarksReach && lost.shortOf < 0; ++k)
                    lost.shortOf = boxAt(last + walk.step * k, 0);
                return lost;
            }
        }
    }
    return ways;
}
