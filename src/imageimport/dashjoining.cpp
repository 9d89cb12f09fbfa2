// Dashed lines (the links of views) are drawn as short pieces of ink with gaps between them,
// and other tools' square lines may stop short of the box they end at, their end mark standing
// alone in the gap: the gaps are inked so that connector tracing follows the line as one.
#include "boxtouchindex.h"
#include "recognitionsteps.h"

#include <QImage>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcLinks)

namespace {

// A dash is a small piece of ink of some length; a gap between dashes is a few pixels.
constexpr int MaxDashPixels = 150;
constexpr int MinDashLength = 5;
constexpr int MaxDashGap = 10;
// How far back from its tip a dash's direction is taken.
constexpr int TipReach = 6;
// A line's loose end is joined to a box straight ahead within this many pixels, over nothing
// but background and small pieces of ink (its end mark: a bar, a circle). graphviz's square
// lines stop 14 pixels short of a bar standing 6 pixels off the box.
constexpr int MaxLooseGap = 40;
// A loose end is the end of a line running straight and thin behind it for this many pixels.
constexpr int LooseEndRun = 20;
constexpr int MaxLooseEndWidth = 4;
// A line running this close beside a box's border is turning round the box where it stops.
constexpr int BesideBorderReach = 6;

constexpr std::array<QPoint, 8> Neighbours = {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1),
                                              QPoint(1, 1), QPoint(1, -1), QPoint(-1, 1), QPoint(-1, -1)};

int squaredDistance(const QPoint &a, const QPoint &b)
{
    const QPoint d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

QPoint farthestFrom(const std::vector<QPoint> &pixels, const QPoint &from)
{
    QPoint far = from;
    for (const QPoint &p : pixels) {
        if (squaredDistance(p, from) > squaredDistance(far, from))
            far = p;
    }
    return far;
}

class DashJoiner
{
public:
    DashJoiner(const QImage &working, const QList<QRectF> &boxes)
        : m_joined(working)
        , m_width(working.width())
        , m_height(working.height())
        , m_index(boxes, coveringBoxes(working, boxes), working.size())
        , m_piece(size_t(m_width) * size_t(m_height), -1)
    {
    }

    const QImage &joined() const { return m_joined; }

    void joinDashes()
    {
        std::vector<QPoint> pixels;
        int piece = 0;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                if (m_piece[at(x, y)] >= 0 || !traceable(x, y))
                    continue;
                collectPiece(QPoint(x, y), piece, pixels);
                if (isDash(pixels))
                    m_dashes.push_back({piece, pixels});
                m_pieceSizes.push_back(int(pixels.size()));
                ++piece;
            }
        }
        for (const Dash &dash : m_dashes) {
            const QPoint one = farthestFrom(dash.pixels, dash.pixels.front());
            const QPoint other = farthestFrom(dash.pixels, one);
            bridgeFrom(dash, one);
            bridgeFrom(dash, other);
        }
    }

    // Joins each loose end of a line, running along a row or column, to the box it points at
    // across a gap of background and small pieces, in the working image and in inked (the
    // thresholded picture it was closed from, where the line's marks are read), there as wide
    // as the line runs in it. Pieces are those joinDashes found.
    void joinLooseEnds(QImage &inked)
    {
        struct Gap
        {
            QPoint tip;
            QPoint step;
            int length;
        };
        std::vector<Gap> gaps;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                const int piece = m_piece[at(x, y)];
                if (piece < 0 || m_pieceSizes[size_t(piece)] <= MaxDashPixels)
                    continue;
                for (const QPoint &step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint tip(x, y);
                    if (const int length = gapToBox(tip, step); length > 0)
                        gaps.push_back({tip, step, length});
                }
            }
        }
        qCDebug(lcLinks, "loose line ends joined to a box ahead: %d", int(gaps.size()));
        // Inked only now, so that no gap joined makes another line's end look loose or not.
        for (const Gap &gap : gaps) {
            const QPoint across(gap.step.y(), gap.step.x());
            // The line's rows in inked, where it runs a little behind the tip; the closing may
            // have carried the tip a pixel past the line as drawn.
            const QPoint behind = gap.tip - gap.step * 2;
            int low = 0;
            int high = 0;
            if (inkIn(inked, behind)) {
                while (low > -MaxLooseEndWidth && inkIn(inked, behind + across * (low - 1)))
                    --low;
                while (high < MaxLooseEndWidth && inkIn(inked, behind + across * (high + 1)))
                    ++high;
            }
            for (int t = -1; t <= gap.length; ++t) {
                const QPoint p = gap.tip + gap.step * t;
                if (t > 0)
                    m_joined.scanLine(p.y())[p.x()] = 0;
                for (int k = low; k <= high; ++k) {
                    const QPoint q = p + across * k;
                    if (inked.rect().contains(q) && !m_index.isCovered(q.x(), q.y()))
                        inked.scanLine(q.y())[q.x()] = 0;
                }
            }
        }
    }

private:
    struct Dash
    {
        int piece;
        std::vector<QPoint> pixels;
    };

    size_t at(int x, int y) const { return size_t(y) * size_t(m_width) + size_t(x); }
    bool inside(const QPoint &p) const { return p.x() >= 0 && p.y() >= 0 && p.x() < m_width && p.y() < m_height; }
    bool traceable(int x, int y) const { return m_joined.constScanLine(y)[x] == 0 && !m_index.isCovered(x, y); }

    void collectPiece(const QPoint &start, int piece, std::vector<QPoint> &pixels)
    {
        pixels.assign(1, start);
        m_piece[at(start.x(), start.y())] = piece;
        for (size_t head = 0; head < pixels.size(); ++head) {
            for (const QPoint &step : Neighbours) {
                const QPoint n = pixels[head] + step;
                if (inside(n) && m_piece[at(n.x(), n.y())] < 0 && traceable(n.x(), n.y())) {
                    m_piece[at(n.x(), n.y())] = piece;
                    pixels.push_back(n);
                }
            }
        }
    }

    static bool isDash(const std::vector<QPoint> &pixels)
    {
        if (pixels.size() > size_t(MaxDashPixels))
            return false;
        QRect bounds;
        for (const QPoint &p : pixels)
            bounds |= QRect(p, QSize(1, 1));
        return std::max(bounds.width(), bounds.height()) >= MinDashLength;
    }

    // Looks ahead of the tip, along the way the dash runs there, for the next piece of the
    // line or a box's border, and inks the gap up to it.
    void bridgeFrom(const Dash &dash, const QPoint &tip)
    {
        QPointF back;
        int near = 0;
        for (const QPoint &p : dash.pixels) {
            if (squaredDistance(p, tip) <= TipReach * TipReach) {
                back += QPointF(p);
                ++near;
            }
        }
        QPointF direction = QPointF(tip) - back / std::max(near, 1);
        const double length = std::hypot(direction.x(), direction.y());
        if (length < 1.0)
            return;
        direction /= length;
        const QPoint across(qRound(-direction.y()), qRound(direction.x()));
        for (int step = 1; step <= MaxDashGap + 1; ++step) {
            const QPoint ahead = tip + QPointF(direction * step).toPoint();
            for (const QPoint &candidate : {ahead, ahead + across, ahead - across}) {
                if (!inside(candidate))
                    continue;
                const bool border = m_index.isCovered(candidate.x(), candidate.y());
                const int piece = m_piece[at(candidate.x(), candidate.y())];
                if (border || (piece >= 0 && piece != dash.piece)) {
                    if (step > 1)
                        inkBetween(tip, candidate);
                    return;
                }
            }
        }
    }

    bool inkOutside(const QPoint &p) const { return inside(p) && traceable(p.x(), p.y()); }

    // How many pixels of gap lie between tip, the last pixel of a line running thin and
    // straight up to it along step, and a box's cover straight ahead; 0 where tip is no such
    // end, or where no box lies ahead within MaxLooseGap over nothing but background and small
    // pieces of ink.
    int gapToBox(const QPoint &tip, const QPoint &step) const
    {
        const QPoint across(step.y(), step.x());
        const QPoint next = tip + step;
        if (!inside(next) || m_index.isCovered(next.x(), next.y()) || inkOutside(next) || inkOutside(next + across)
            || inkOutside(next - across))
            return 0;
        for (int k = 0; k < LooseEndRun; ++k) {
            const QPoint p = tip - step * k;
            if (!inkOutside(p))
                return 0;
            int width = 1;
            for (const int way : {1, -1}) {
                for (int w = 1; width <= MaxLooseEndWidth && inkOutside(p + across * way * w); ++w)
                    ++width;
            }
            if (width > MaxLooseEndWidth)
                return 0;
            for (int w = -BesideBorderReach; w <= BesideBorderReach; ++w) {
                const QPoint beside = p + across * w;
                if (inside(beside) && m_index.isCovered(beside.x(), beside.y()))
                    return 0;
            }
        }
        for (int t = 1; t <= MaxLooseGap; ++t) {
            const QPoint p = tip + step * t;
            if (!inside(p))
                return 0;
            if (m_index.isCovered(p.x(), p.y()))
                return t - 1;
            const int piece = m_piece[at(p.x(), p.y())];
            if (piece >= 0 && m_pieceSizes[size_t(piece)] > MaxDashPixels)
                return 0;
        }
        return 0;
    }

    void inkBetween(const QPoint &from, const QPoint &to)
    {
        const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
        for (int i = 1; i < steps; ++i) {
            const QPoint p(from.x() + qRound(double(to.x() - from.x()) * i / steps),
                           from.y() + qRound(double(to.y() - from.y()) * i / steps));
            if (!m_index.isCovered(p.x(), p.y()))
                m_joined.scanLine(p.y())[p.x()] = 0;
        }
    }

    QImage m_joined;
    int m_width;
    int m_height;
    BoxTouchIndex m_index;
    std::vector<int> m_piece;
    std::vector<Dash> m_dashes;
    std::vector<int> m_pieceSizes;
};

} // namespace

QImage joinDashes(const QImage &working, const QList<QRectF> &boxes)
{
    if (working.isNull())
        return working;
    DashJoiner joiner(working, boxes);
    joiner.joinDashes();
    return joiner.joined();
}

JoinedLines joinLineGaps(const QImage &working, const QImage &inked, const QList<QRectF> &boxes)
{
    if (working.isNull() || inked.size() != working.size())
        return {joinDashes(working, boxes), inked};
    DashJoiner joiner(working, boxes);
    joiner.joinDashes();
    JoinedLines joined{QImage(), inked};
    joiner.joinLooseEnds(joined.inked);
    joined.working = joiner.joined();
    return joined;
}
