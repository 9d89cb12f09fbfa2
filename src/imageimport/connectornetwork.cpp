// Splitting a traced connector into the lines it is made of: its ends are where it meets box
// borders, and each end's line is followed through the connector's thinned ink.
#include "connectornetwork.h"

#include "boxtouchindex.h"
#include "linefollowing.h"
#include "recognitionsteps.h"

#include <QDebug>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <queue>
#include <tuple>

Q_LOGGING_CATEGORY(lcLinks, "velmora.imageimport.links", QtWarningMsg)

namespace {

// The ink of a line's end reaches this far from the border it meets.
constexpr int EndDepth = 4;
// Contacts with one box this close together are one end: the prongs of a crow's foot.
constexpr int EndMergeDistance = 12;
// A line leaving its box turned aside from the row or column by no more than this (as a
// tangent) leaves it square: curved lines of other tools leave at a slant.
constexpr double SquareSlant = 0.2;
// A branch this short that ends in nothing is a marker's bar or a bump of the ink, in a
// picture drawn at the application's size, or smaller.
constexpr int SpurLength = 8;
// The lines of that drawing, closed, are this many pixels wide, and this many more for each
// time larger they are drawn: its marks grow with them.
constexpr int OwnSizeWidth = 4;
constexpr double WidthPerScale = 2.0;
// Lines are measured across no further than this either way from their thinned middle: the
// width taken is a narrow one, and a pixel on a long straight line would otherwise run its
// whole length.
constexpr int WidthReach = 32;
// Junctions this close together are one: the thinned crossing of two thick lines.
constexpr int JunctionMergeLength = 4;
// The arcs of a circle marker between the junctions on it are at most this long, in a picture
// whose rows are drawn at the application's size. Shorter ones on a ring are merged into a
// junction at any size: longer, the tracks of lines side by side would be too.
constexpr int RingArcLength = 20;
// How far along a line its direction at a junction is measured.
constexpr int ArmSample = 12;
constexpr int ArmSkip = 2;
// Where two lines merge, rounding into one from the same side, their arms leave the junction
// within about 60 degrees of each other over its first few pixels, however far apart they run
// further off: a way from one into the other would turn back on itself.
constexpr int TangentReach = 4;
constexpr double MergingCosine = 0.5;
// Lines within about 30 degrees of the way one came in go straight on.
constexpr double StraightCosine = 0.85;
// Beyond these a connector is no drawing of lines (noise, a screenshot of a grid): it links
// every box it meets, as lines are not followed through it.
constexpr size_t MaxNetworkPixels = 2000000;
constexpr size_t MaxNetworkChains = 5000;
// A rounded corner makes the arm a line bends into bend this much less than the arm across
// from it; a square crossing or T shows no such difference.
constexpr double CornerMargin = 0.12;
// A line turning at a crossing rounds its corner: a few pixels off both lines the corner it
// turns through holds at least CornerInk pixels of ink, CornerLead more than any other.
constexpr int CornerNear = 2;
constexpr int CornerFar = 4;
constexpr int CornerInk = 3;
constexpr int CornerLead = 2;
constexpr double CornerAxisCosine = 0.9;
// A line leaving a wide end from a junction touching it meets the border within this many
// pixels of where the junction is nearest: about half a crow's foot's width.
constexpr int OwnContactReach = 6;
// A line's end marks lie within this many pixels of its box.
constexpr int MarkReach = 24;
// A line as drawn, up to twice the size, meets its border no wider than this where it shows
// no crow's foot there.
constexpr int ThinContact = 5;
// An end that this many lines leave is several lines' ends side by side.
constexpr int SharedEndLines = 3;
// What a turn adds to a way's length, so that a line goes straight on where it can.
constexpr double TurnCost = 16.0;
// Lines leaving an end this close together that meet again within ProngLength pixels are the
// prongs of a crow's foot; lines leaving it further apart are lines of their own.
constexpr int ProngLength = 24;
constexpr int ProngSpread = 20;
// These hold for pictures drawn at up to this many times the application's size; drawn larger,
// they grow with the lines.
constexpr double ProngsHeld = 2.0;
// A line ends at a box when it leaves it within about 60 degrees of square to its border.
constexpr double LeavingCosine = 0.5;
// A line turning round a box's corner close to it touches the box this close to the corner.
constexpr double PassingCornerReach = 24.0;
// An end this much wider along its border than any crow's foot is a line running beside it.
constexpr int PassingContactSpread = 2 * MaxForkSpread;
// A port left without a partner costs more than any way through a connector.
constexpr double AlonePenalty = 1e6;
// Pairings whose costs lie this close are equally good.
constexpr double PairingTolerance = 8.0;
// A junction near a box with this many arms is a lump of merged ones: the closed ink there
// joins lines a few pixels apart. So is one holding a circle marker, whose ring merges into the
// junctions just beside it.
constexpr size_t LumpArms = 5;
// A circle marker is a ring of two arcs between the junctions where its line goes in and out,
// about as wide as it is high; two lines side by side make long narrow rings.
constexpr double CircleAspect = 0.75;
// What stepping a pixel aside adds to a way going straight on through a lump.
constexpr double SideStepCost = 2.0;
// At a plain crossing, long arms across from each other this far apart, a line's width, are
// one line going straight on; further apart they are two lines turning.
constexpr size_t CrossingArms = 4;
constexpr double JogWidth = 2.0;
constexpr int JogReach = 3 * ArmSample;
// Lines side by side at most this far apart run beside each other as twins.
constexpr double TwinApart = 3 * JogWidth;
// A way coming back within this many steps to a junction it passed loops round a blot.
constexpr int LoopSteps = 3;
constexpr int MaxPairingRounds = 50;
// A line sharing its end with another, or running between two tracks, is taken only along a
// way with about two turns and no detour: no pairing of its own confirms it.
constexpr double MaxSharingDetour = 2 * TurnCost;
// Stretches no pairing explains are followed up to this many per connector, which bounds the
// time a tangle of noise takes.
constexpr int MaxFollowedStretches = 64;
// A stretch followed to its ports through more turns than this where other lines go on has
// been led from track to track: no line of its own.
constexpr int MaxStretchTurns = 3;
// A line that meets one box at two places and gets this far from it loops back to it, in a
// picture whose rows are drawn at the application's size; the reach grows and shrinks with
// them.
constexpr double SelfLoopReach = 18.0;
// Drawn smaller than 70 %, lines passing by a box keep no further off it than its loop does:
// there the reach stays the application's, and no loop is taken for one so close. Rows drawn
// at 75 % measure about 72 % in whole pixels.
constexpr double SmallestLoopScale = 0.7;
// A loop back to its box keeps off the box but where it goes out and comes in: no more of its
// cells than this many times the reach lie within the reach of the box.
constexpr double SelfLoopNearReaches = 4.0;
// A crow's foot meets its box at least this much wider than the line at its other end; ends
// this close in width are alike.
constexpr int ForkSpreadMargin = 4;
constexpr int AlikeSpread = 1;
// Wide ends, as a picture drawn larger shows them, differ more in width for one kind of end:
// ends apart by no more than this share of the wider one's width are nearly alike.
constexpr int SpreadShare = 6;
// What ends closer in width than ForkSpreadMargin add to a pairing's weight, at most for ends
// the same width: it only breaks ties of cost.
constexpr double AlikeTilt = 0.05;
// What joining ends alike adds to a pairing: enough to choose between pairings of the same
// cost, too little to outweigh any difference of way.
constexpr double AlikeWeight = 1.0;

// What pairing a line with one meeting its box bare adds, where the connector's other lines
// mostly end in marks: more than a turn, so that a marked line bending twice between boxes
// stacked close keeps its own ends rather than the bare line turning once into either.
constexpr double BarePenalty = 1.5 * TurnCost;
// What pairing two lines along a way that turns where both could go straight on adds: more
// than the detour of a line bending round back to a box beside it.
constexpr double DoubtfulTurnPenalty = 8 * TurnCost;
// What pairing two lines takes off where a row of one's box names the other's: lines drawn over
// each other through junctions whose corners are lost in the ink read a few turns longer paired
// as drawn than paired across.
constexpr double NamedPairWeight = 5 * TurnCost;
// A line stepping aside between two boxes turns off its way and back onto it within this many
// pixels.
constexpr double JogSpan = 24.0;
// A pairing of two ports each with a way this much cheaper, taken by another, is a leftover.
constexpr double LeftoverDetour = 8 * TurnCost;

enum class EndKinds { Unknown, OneAndMany, Alike };

// The point of a rectangle of pixels nearest to at.
QPointF nearestIn(const QRect &rect, const QPointF &at)
{
    return QPointF(std::clamp(at.x(), qreal(rect.left()), qreal(rect.right())),
                   std::clamp(at.y(), qreal(rect.top()), qreal(rect.bottom())));
}

// The stretch of a contact within OwnContactReach of where a line at `at` meets it: that
// line's own place on a contact other lines share.
QRect ownContactAt(const QRect &contact, const QPointF &at)
{
    const QPoint meets = nearestIn(contact, at).toPoint();
    return QRect(meets, meets)
        .adjusted(-OwnContactReach, -OwnContactReach, OwnContactReach, OwnContactReach)
        .intersected(contact);
}

// The part of a contact beyond a side of its box (out: the side's outward normal), as deep as
// an end reaches; null where the contact does not reach past that side.
QRect alongSide(const QRect &contact, const QRectF &box, const QPointF &out)
{
    const QRect strip = out.x() < 0   ? QRect(contact.left(), contact.top(), EndDepth, contact.height())
                        : out.x() > 0 ? QRect(contact.right() - EndDepth + 1, contact.top(), EndDepth, contact.height())
                        : out.y() < 0 ? QRect(contact.left(), contact.top(), contact.width(), EndDepth)
                                      : QRect(contact.left(), contact.bottom() - EndDepth + 1, contact.width(), EndDepth);
    const bool beyond = out.x() < 0   ? contact.left() < box.left()
                        : out.x() > 0 ? contact.right() > box.right()
                        : out.y() < 0 ? contact.top() < box.top()
                                      : contact.bottom() > box.bottom();
    return beyond ? strip.intersected(contact) : QRect();
}

// Where a line at `at` meets a contact, along its length: within OwnContactReach of its low
// extreme (-1) or its high one (+1), or between them (0).
int contactExtreme(const QRect &contact, const QPointF &at)
{
    const QPoint meets = nearestIn(contact, at).toPoint();
    const bool across = contact.width() > contact.height();
    const int along = across ? meets.x() : meets.y();
    if (along <= (across ? contact.left() : contact.top()) + OwnContactReach)
        return -1;
    return along >= (across ? contact.right() : contact.bottom()) - OwnContactReach ? 1 : 0;
}

constexpr std::array<QPoint, 8> Ring = {QPoint(0, -1), QPoint(1, -1), QPoint(1, 0), QPoint(1, 1),
                                        QPoint(0, 1), QPoint(-1, 1), QPoint(-1, 0), QPoint(-1, -1)};

// The way out of the side of box that point lies beyond.
QPointF outwardNormal(const QRectF &box, const QPointF &point)
{
    const std::array<double, 4> beyond = {box.left() - point.x(), point.x() - box.right(), box.top() - point.y(),
                                          point.y() - box.bottom()};
    static constexpr std::array<QPointF, 4> Normals = {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)};
    return Normals[size_t(std::max_element(beyond.cbegin(), beyond.cend()) - beyond.cbegin())];
}

int contactSpread(const QRect &contact)
{
    return contact.isNull() ? 0 : std::max(contact.width(), contact.height());
}

QRect contactsOf(const TracedConnector &connector, int box)
{
    QRect rect;
    for (const auto &[pixel, touched] : connector.contacts) {
        if (touched == box)
            rect |= QRect(pixel, QSize(1, 1));
    }
    return rect;
}

// The one other box that box meets, edge to edge or drawn over it; -1 for none or several.
int meetingBox(const QList<QRectF> &boxes, int box)
{
    const QRectF reach = boxes.at(box).adjusted(-MeetingGap, -MeetingGap, MeetingGap, MeetingGap);
    int met = -1;
    for (qsizetype b = 0; b < boxes.size(); ++b) {
        if (int(b) == box || !reach.intersects(boxes.at(b)))
            continue;
        if (met >= 0)
            return -1;
        met = int(b);
    }
    return met;
}

// Whether all of a connector's contact with box is where a line goes in under it and turns.
bool runsOnAt(const TracedConnector &connector, int box)
{
    bool any = false;
    for (const auto &[pixel, touched] : connector.contacts) {
        if (touched != box)
            continue;
        any = true;
        if (std::none_of(connector.runsOn.cbegin(), connector.runsOn.cend(), [&](const QRect &entry) {
                return entry.adjusted(-1, -1, 1, 1).contains(pixel);
            }))
            return false;
    }
    return any;
}

// Whether a line meeting a box along contact goes in under it and turns there.
bool runsOnAtContact(const TracedConnector &connector, const QRect &contact)
{
    const QRect touch = contact.adjusted(-1, -1, 1, 1);
    return !contact.isNull() && std::any_of(connector.runsOn.cbegin(), connector.runsOn.cend(),
                                            [&](const QRect &entry) { return touch.intersects(entry); });
}

// Whether two boxes meet each other and no other box.
bool meetOnlyEachOther(const QList<QRectF> &boxes, int one, int other)
{
    return one != other && meetingBox(boxes, one) == other && meetingBox(boxes, other) == one;
}

std::vector<ConnectorJoin> allPairs(std::vector<int> boxes, const TracedConnector &connector)
{
    std::sort(boxes.begin(), boxes.end());
    std::vector<ConnectorJoin> joins;
    const bool oriented = boxes.size() == 2;
    for (size_t a = 0; a < boxes.size(); ++a) {
        for (size_t b = a + 1; b < boxes.size(); ++b) {
            ConnectorJoin join{boxes[a], boxes[b], 0, 0, {}, {}};
            if (oriented) {
                join.firstContact = contactsOf(connector, boxes[a]);
                join.secondContact = contactsOf(connector, boxes[b]);
                join.firstSpread = contactSpread(join.firstContact);
                join.secondSpread = contactSpread(join.secondContact);
            }
            joins.push_back(join);
        }
    }
    return joins;
}

double cosine(const QPointF &a, const QPointF &b)
{
    const double la = std::hypot(a.x(), a.y());
    const double lb = std::hypot(b.x(), b.y());
    return la > 0 && lb > 0 ? (a.x() * b.x() + a.y() * b.y()) / (la * lb) : 0.0;
}

int findRoot(std::vector<int> &parent, int i)
{
    while (parent[size_t(i)] != i) {
        parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        i = parent[size_t(i)];
    }
    return i;
}

// Three pairs p-q, r-s and t-u re-paired round as q-r, s-t and u-p where that costs clearly
// less: lines sharing long tracks can need three partners changed at once where no exchange
// of two helps. Makes the first such change found; false when there is none.
bool rotateThreePairs(const std::vector<std::vector<double>> &weight, std::vector<int> &partner)
{
    const int n = int(partner.size());
    const auto w = [&](int a, int b) { return weight[size_t(a)][size_t(b)]; };
    // Only ports with a way between them can be paired: walking those keeps a network of
    // many ports from costing the cube of their number.
    std::vector<std::vector<int>> reachable(static_cast<size_t>(n));
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            if (std::isfinite(w(a, b)))
                reachable[size_t(a)].push_back(b);
        }
    }
    for (int p = 0; p < n; ++p) {
        const int q = partner[size_t(p)];
        if (q < 0)
            continue;
        for (int r : reachable[size_t(q)]) {
            const int s = partner[size_t(r)];
            if (s < 0 || r == p || r == q)
                continue;
            for (int t : reachable[size_t(s)]) {
                const int u = partner[size_t(t)];
                if (u < 0 || t == p || t == q || t == r || t == s || !std::isfinite(w(u, p)))
                    continue;
                if (w(q, r) + w(s, t) + w(u, p) + 0.5 >= w(p, q) + w(r, s) + w(t, u))
                    continue;
                partner[size_t(q)] = r;
                partner[size_t(r)] = q;
                partner[size_t(s)] = t;
                partner[size_t(t)] = s;
                partner[size_t(u)] = p;
                partner[size_t(p)] = u;
                return true;
            }
        }
    }
    return false;
}

// The connector's ink on a grid of its own, one pixel of background around it.
class LocalGrid
{
public:
    explicit LocalGrid(const std::vector<QPoint> &pixels)
    {
        QRect bounds;
        for (const QPoint &p : pixels)
            bounds |= QRect(p, QSize(1, 1));
        m_origin = bounds.topLeft() - QPoint(1, 1);
        m_width = bounds.width() + 2;
        m_height = bounds.height() + 2;
    }

    size_t size() const { return size_t(m_width) * size_t(m_height); }
    int width() const { return m_width; }
    int at(const QPoint &picture) const
    {
        return (picture.y() - m_origin.y()) * m_width + (picture.x() - m_origin.x());
    }
    QPoint point(int cell) const { return QPoint(cell % m_width, cell / m_width) + m_origin; }
    int step(int cell, const QPoint &offset) const { return cell + offset.y() * m_width + offset.x(); }

private:
    QPoint m_origin;
    int m_width = 0;
    int m_height = 0;
};

struct End
{
    int box = -1;
    QRect contact;
    QRectF rect;  // the box's
};

struct Chain
{
    int from = -1;
    int to = -1;
    std::vector<int> cells;  // from the from side to the to side, nodes excluded
    bool removed = false;
};

class Network
{
public:
    Network(const TracedConnector &connector, const QList<QRectF> &boxes, const QImage *drawn, double loopReach,
            int ringArcLength)
        : m_drawn(drawn)
        , m_loopReach(loopReach)
        , m_ringArcLength(ringArcLength)
        , m_grid(connector.pixels)
        , m_ink(m_grid.size(), 0)
        , m_anchor(m_grid.size(), 0)
        , m_endOf(m_grid.size(), -1)
        , m_pieceOf(m_grid.size(), -1)
    {
        for (const auto &contact : connector.contacts)
            m_anchor[size_t(m_grid.at(contact.first))] = 1;
        // Away from the boxes the lines are traced as drawn: thickening them joins lines a few
        // pixels apart. Near a box the thickened ink keeps each end's marks in one piece.
        std::vector<uchar> &nearBox = m_nearBox;
        nearBox.assign(m_grid.size(), 0);
        const bool asDrawn = m_drawn && !m_drawn->isNull();
        if (asDrawn) {
            const QRect local(m_grid.point(0), m_grid.point(int(m_grid.size()) - 1));
            std::vector<int> seen;
            for (const auto &contact : connector.contacts) {
                if (std::find(seen.cbegin(), seen.cend(), contact.second) != seen.cend())
                    continue;
                seen.push_back(contact.second);
                const QRect near = boxes.at(contact.second)
                                       .toAlignedRect()
                                       .adjusted(-MarkReach, -MarkReach, MarkReach, MarkReach)
                                       .intersected(local);
                for (int y = near.top(); y <= near.bottom(); ++y) {
                    const int row = m_grid.at(QPoint(near.left(), y));
                    std::fill(nearBox.begin() + row, nearBox.begin() + row + near.width(), uchar(1));
                }
            }
        }
        for (const QPoint &p : connector.pixels) {
            const int cell = m_grid.at(p);
            m_ink[size_t(cell)] = !asDrawn || m_anchor[size_t(cell)] || nearBox[size_t(cell)]
                || (m_drawn->valid(p) && m_drawn->constScanLine(p.y())[p.x()] == 0);
        }
        // A line passing under a box is not drawn there, nor quite up to the box's cover.
        for (const QPoint &p : connector.bridged)
            m_ink[size_t(m_grid.at(p))] = 1;
        findEnds(connector, boxes);
        thin(connector);
        m_drawnScale = std::max(1.0, 1.0 + (lineWidth(connector) - OwnSizeWidth) / WidthPerScale);
        buildGraph();
        if (m_chains.size() > MaxNetworkChains)
            return;
        pruneSpurs(spurLength());
        mergeJunctions();
        measureArms();
        m_crossedAt.assign(m_ends.size(), {-1, -1});
        findPorts(false);
        const bool crossed = joinCrossedEnds();
        if (crossed)
            measureArms();
        if (crossed || m_partedTurns)
            findPorts(true);
        // A line that goes in under its box there and does not come out across it ends at
        // some other box, hidden: the box it meets here is none of its ends.
        for (Port &port : m_ports) {
            port.runsOn = port.bare && runsOnAtContact(connector, contactOf(port));
            // Nor does one leaving bare, by a junction touching it, an end wider than a crow's
            // foot: a line running along the border there, or lines ending side by side, whose
            // marks stand for theirs. It comes out from under the box, or along its border.
            port.runsOn = port.runsOn || (port.bare && !port.near.isNull());
        }
        findPassingLines();
        findMeetings(boxes);
    }

    // Whether the connector's lines could be traced: not when it is too tangled.
    bool isFollowed() const { return !m_arms.empty(); }
    // Pairs of ports left out as uncertain are counted in *uncertain. Of two pairings costing
    // about the same, the one joining more of the pairs in named is taken.
    std::vector<ConnectorJoin> joins(int *uncertain, const NamedBoxPairs *named = nullptr) const;

private:
    struct Arm
    {
        int chain;
        bool atFrom;  // the chain leaves the node from its from side
        bool operator==(const Arm &other) const { return chain == other.chain && atFrom == other.atFrom; }
        bool operator!=(const Arm &other) const { return !(*this == other); }
    };

    void findEnds(const TracedConnector &connector, const QList<QRectF> &boxes);
    void thin(const TracedConnector &connector);
    bool thinningPass(std::vector<int> &live, bool first);
    void removeStaircases(std::vector<int> &live);
    void buildGraph();
    void walkChain(int start);
    int lineWidth(const TracedConnector &connector) const;
    void pruneSpurs(int longest);
    void mergeJunctions();
    std::vector<uchar> onCycles(const std::vector<int> &arcs) const;
    void findCircles(const std::vector<int> &arcs, const std::vector<uchar> &onRing);
    void measureArms();
    bool joinCrossedEnds();
    int otherNode(const Arm &arm) const;
    QPointF armDirection(const Arm &arm) const;
    bool merging(int node, const Arm &a, const Arm &b) const;
    double sideStep(const Arm &from, const Arm &to) const;
    int nodeCount() const { return int(m_nodeParent.size()); }
    int node(int raw) const { return findRootConst(raw); }
    int findRootConst(int i) const
    {
        while (m_nodeParent[size_t(i)] != i)
            i = m_nodeParent[size_t(i)];
        return i;
    }
    bool isEnd(int n) const { return n < int(m_ends.size()); }
    static int stateOf(const Arm &arm) { return arm.chain * 2 + (arm.atFrom ? 0 : 1); }
    static Arm armOf(int state) { return Arm{state / 2, state % 2 == 0}; }
    // One line leaving an end: its arms (several for the prongs of a crow's foot).
    struct Port
    {
        int end = -1;
        std::vector<Arm> arms;
        QPointF direction;
        bool terminal = false;  // the line ends at the box rather than passing along it
        int prongsMeet = -1;    // the node where its prongs meet, -1 for a single arm
        QRect contact;          // where its own ink meets the border, within its end's
        int through = -1;       // the port of its end it runs straight on into, passing the box
        bool bare = false;      // it meets its box without a mark where most lines show one
        bool runsOn = false;    // it goes on under its box, not coming out across it: no end of its line
        QRect near;             // where it leaves a wide end by a junction touching it, null otherwise
        QRect meets;            // where it meets a border another line runs along, null otherwise
        QRect own;              // its own ink across a contact it shares with other lines, as drawn; null if not read
    };
    void findPorts(bool partedEnds);
    void findPassingLines();
    void findMeetings(const QList<QRectF> &boxes);
    bool hiddenBetween(int p, int q) const;
    QRect drawnRunAt(const QRect &contact, const QPoint &at) const;
    // The middle of a node's pixels.
    QPointF nodeCentre(int node) const { return m_nodeSum[size_t(node)] / std::max(1, m_nodePixels[size_t(node)]); }
    bool nearCorner(const End &end) const;
    int boxOf(int port) const { return m_ends[size_t(m_ports[size_t(port)].end)].box; }
    // Where a port's own ink meets its border, or its end's where that is not told apart.
    QRect contactOf(const Port &port) const
    {
        return port.contact.isNull() ? m_ends[size_t(port.end)].contact : port.contact;
    }
    // The cheapest way from some arms to each terminal port: its cost, the state (an arm
    // travelled) that arrives there, and each state's predecessor.
    struct Ways
    {
        std::vector<double> cost;
        std::vector<int> arrival;
        std::vector<int> parent;
    };
    Ways reach(const std::vector<Arm> &from) const;
    std::vector<Arm> wayArms(const Ways &ways, int port) const;
    std::vector<Arm> wayBetween(const std::vector<Ways> &ways, int p, int q) const;
    double bend(const Arm &from, const Arm &to) const;
    Arm straightOn(int node, const Arm &arm) const;
    bool turns(int node, const Arm &a, const Arm &b) const;
    bool footCrossing(int node, const Arm &a, const Arm &b) const;
    int cornerInk(const QPointF &centre, const QPointF &one, const QPointF &other) const;
    bool cornerShownWhereLinesMeet(int node, const Arm &a, const Arm &b) const;
    QPointF pastJunction(const Arm &arm) const;
    bool turnShownAt(const QPointF &centre, const QPointF &da, const QPointF &db) const;
    bool cornerShown(int node, const Arm &a, const Arm &b) const;
    bool footArm(const Arm &arm) const;
    int footPort(const Arm &arm) const;
    std::vector<int> leavingShared(const std::vector<Arm> &way) const;
    bool plainTee(int node) const;
    Arm teeArm(int node, const Arm &back, const Arm &out) const;
    bool passEachOther(int p, int q) const;
    bool straightAcross(int p, int q, const std::vector<Arm> &way) const;
    bool joinedUnexplained(const std::vector<Ways> &ways, int p, int q, const std::vector<uchar> &explained,
                           const std::function<bool(int)> &mayShareEnd) const;
    bool joinsAnotherTrack(const Arm &arm, const std::vector<uchar> &explained) const;
    double jog(const Arm &from, const Arm &to) const;
    bool stepsAside(int node, const Arm &from, const Arm &to) const;
    bool feetAside(const Arm &a, const Arm &b) const;
    bool facingFeet(int node, const Arm &from, const Arm &to) const;
    bool takesTwinsWay(int node, const Arm &from, const Arm &to) const;
    bool turnsOffShown(int node, const Arm &from, const Arm &to) const;
    // Per arm state: up to three boxes the ports its line reaches lie on, once looked up.
    using OnwardBoxes = std::vector<std::optional<std::vector<int>>>;
    bool turnsAcrossStraightWays(const std::vector<Ways> &ways, int p, int q, OnwardBoxes &onwardBoxes) const;
    bool jogs(const std::vector<Ways> &ways, int p, int q) const;
    bool sharedTurnSpan(const std::vector<Arm> &one, const std::vector<Arm> &other) const;
    bool sameChains(const std::vector<Arm> &one, const std::vector<Arm> &other, const std::vector<Arm> &first,
                    const std::vector<Arm> &second) const;
    void cover(const Ways &ways, int port, std::vector<uchar> &covered) const;
    int cellsNear(const Ways &ways, int port, const QRectF &box) const;
    void logPairing(const std::vector<std::vector<double>> &cost, const std::vector<int> &partner) const;
    QPointF placeOf(int port) const { return QRectF(m_ends[size_t(m_ports[size_t(port)].end)].contact).center(); }

    const QImage *m_drawn = nullptr;
    double m_loopReach = SelfLoopReach;
    // A circle's arc drawn at the picture's size.
    int m_ringArcLength = RingArcLength;
    LocalGrid m_grid;
    std::vector<uchar> m_ink;
    std::vector<uchar> m_anchor;
    std::vector<int> m_endOf;
    std::vector<int> m_pieceOf;           // per cell: the piece of ink round one contact it lies in
    std::vector<QRect> m_pieceContacts;   // per piece: its contact pixels
    std::vector<End> m_ends;
    std::vector<int> m_nodeOf;       // per cell: the raw node of a skeleton node pixel, else -1
    std::vector<int> m_nodeParent;   // raw nodes merged into one: ends first, then junctions
    std::vector<QPointF> m_nodeSum;  // per raw node: sum of its pixels
    std::vector<int> m_nodePixels;
    std::vector<Chain> m_chains;
    double m_drawnScale = 1.0;  // how much larger than the application's size it is drawn, at least 1
    double prongScale() const { return std::max(1.0, m_drawnScale / ProngsHeld); }
    int prongLength() const { return int(std::lround(ProngLength * prongScale())); }
    // The longest loose branch that is a marker's bar, grown with the drawing.
    int spurLength() const { return int(std::lround(SpurLength * m_drawnScale)); }
    std::vector<uchar> m_walked;
    std::vector<std::vector<Arm>> m_arms;  // per root node
    std::vector<std::array<QPointF, 2>> m_directions;  // per chain: away from its from and to nodes
    std::vector<std::array<QPointF, 2>> m_tangents;  // the same over its first few pixels; null when shorter
    std::vector<uchar> m_nearBox;  // per cell: traced as closed, near a box
    std::vector<int> m_meets;      // per end: the one other box its box meets, -1 for none or several
    std::vector<uchar> m_lump;     // per root node: a lump of merged junctions
    std::vector<int> m_circled;    // raw nodes on a circle marker's ring merged into a junction
    std::vector<uchar> m_circleLump;  // per root node: a lump holding a circle marker
    std::vector<uchar> m_crossingNearBox;  // per root node: a plain crossing traced as closed
    std::vector<std::array<QPointF, 2>> m_places;  // per chain: a point of it a little way from its from and to nodes
    std::vector<double> m_lengths;  // per chain: its length along rows and columns, as the distance between ends
    std::vector<Port> m_ports;
    std::vector<int> m_portOf;  // per arm state: the port it leaves an end by, else -1
    std::vector<uchar> m_passing;  // per end: a line passes the box there rather than ending
    std::vector<int> m_passOn;     // per arm state: the arm a line passing a row of crow's feet goes on by, else -1
    std::vector<std::array<int, 2>> m_crossedAt;  // per end: the arm states of a line crossing its foot, else -1
    bool m_partedTurns = false;  // an end was read as a line turning though its ports meet the border apart
};

// Each box's contacts grow into the ink within a few pixels of its border; pieces that are
// close together on one box are one end.
void Network::findEnds(const TracedConnector &connector, const QList<QRectF> &boxes)
{
    std::vector<End> raw;
    std::vector<int> queue;
    const QSize unbounded(std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2);
    for (const auto &[pixel, box] : connector.contacts) {
        const int start = m_grid.at(pixel);
        if (m_endOf[size_t(start)] >= 0)
            continue;
        const QRectF cover = boxCover(boxes.at(box));
        const BoxTouchIndex::PixelSpan zone = BoxTouchIndex::pixelsOf(
            cover.adjusted(-EndDepth, -EndDepth, EndDepth, EndDepth), unbounded);
        const int id = int(raw.size());
        raw.push_back({box, QRect(), QRectF()});
        m_endOf[size_t(start)] = id;
        queue.assign(1, start);
        for (size_t head = 0; head < queue.size(); ++head) {
            for (const QPoint &offset : Ring) {
                const int n = m_grid.step(queue[head], offset);
                const QPoint p = m_grid.point(n);
                if (m_ink[size_t(n)] && m_endOf[size_t(n)] < 0 && zone.contains(p.x(), p.y())) {
                    m_endOf[size_t(n)] = id;
                    queue.push_back(n);
                }
            }
        }
    }
    for (const auto &[pixel, box] : connector.contacts) {
        const int id = m_endOf[size_t(m_grid.at(pixel))];
        if (raw[size_t(id)].box == box)
            raw[size_t(id)].contact |= QRect(pixel, QSize(1, 1));
    }
    std::vector<int> parent(raw.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (size_t a = 0; a < raw.size(); ++a) {
        for (size_t b = a + 1; b < raw.size(); ++b) {
            if (raw[a].box != raw[b].box || raw[a].contact.isNull() || raw[b].contact.isNull())
                continue;
            const QRect near = raw[a].contact.adjusted(-EndMergeDistance, -EndMergeDistance, EndMergeDistance,
                                                       EndMergeDistance);
            if (near.intersects(raw[b].contact))
                parent[size_t(findRoot(parent, int(b)))] = findRoot(parent, int(a));
        }
    }
    std::vector<int> endOfRaw(raw.size(), -1);
    for (size_t i = 0; i < raw.size(); ++i) {
        const int root = findRoot(parent, int(i));
        if (endOfRaw[size_t(root)] < 0) {
            endOfRaw[size_t(root)] = int(m_ends.size());
            m_ends.push_back({raw[i].box, QRect(), QRectF()});
        }
        endOfRaw[i] = endOfRaw[size_t(root)];
        m_ends[size_t(endOfRaw[i])].contact |= raw[i].contact;
    }
    m_pieceContacts.reserve(raw.size());
    for (const End &piece : raw)
        m_pieceContacts.push_back(piece.contact);
    for (size_t cell = 0; cell < m_endOf.size(); ++cell) {
        int &end = m_endOf[cell];
        if (end >= 0) {
            m_pieceOf[cell] = end;
            end = endOfRaw[size_t(end)];
        }
    }
    for (End &end : m_ends)
        end.rect = boxes.at(end.box);
}

// Thinning to lines one pixel wide (two alternating passes that peel the ink from opposite
// sides, so the line stays in the middle), then the corner pixels of staircases go. Contact
// pixels stay, so each line still reaches its border.
void Network::thin(const TracedConnector &connector)
{
    std::vector<int> live;
    live.reserve(connector.pixels.size());
    for (const QPoint &p : connector.pixels)
        live.push_back(m_grid.at(p));
    std::sort(live.begin(), live.end());
    bool changed = true;
    while (changed) {
        changed = thinningPass(live, true);
        changed = thinningPass(live, false) || changed;
    }
    removeStaircases(live);
}

bool Network::thinningPass(std::vector<int> &live, bool first)
{
    std::vector<int> removed;
    for (int cell : live) {
        if (m_anchor[size_t(cell)])
            continue;
        std::array<int, 8> v{};
        for (size_t i = 0; i < Ring.size(); ++i)
            v[i] = m_ink[size_t(m_grid.step(cell, Ring[i]))];
        const int count = std::accumulate(v.cbegin(), v.cend(), 0);
        int transitions = 0;
        for (size_t i = 0; i < v.size(); ++i)
            transitions += v[i] == 0 && v[(i + 1) % v.size()] == 1;
        if (count < 2 || count > 6 || transitions != 1)
            continue;
        // v: north, north-east, east, south-east, south, south-west, west, north-west
        const bool peel = first ? (v[0] * v[2] * v[4] == 0 && v[2] * v[4] * v[6] == 0)
                                : (v[0] * v[2] * v[6] == 0 && v[0] * v[4] * v[6] == 0);
        if (peel)
            removed.push_back(cell);
    }
    for (int cell : removed)
        m_ink[size_t(cell)] = 0;
    if (!removed.empty())
        live.erase(std::remove_if(live.begin(), live.end(), [&](int cell) { return !m_ink[size_t(cell)]; }),
                   live.end());
    return !removed.empty();
}

// A pixel whose neighbours hang together without it, and which is no line's last pixel,
// only thickens the line: its neighbours would otherwise count as junctions.
void Network::removeStaircases(std::vector<int> &live)
{
    for (int cell : live) {
        if (m_anchor[size_t(cell)])
            continue;
        std::array<int, 8> v{};
        int count = 0;
        for (size_t i = 0; i < Ring.size(); ++i) {
            v[i] = m_ink[size_t(m_grid.step(cell, Ring[i]))];
            count += v[i];
        }
        if (count < 2)
            continue;
        std::array<int, 8> parent{};
        std::iota(parent.begin(), parent.end(), 0);
        const auto root = [&](int i) {
            while (parent[size_t(i)] != i)
                i = parent[size_t(i)];
            return i;
        };
        for (size_t a = 0; a < Ring.size(); ++a) {
            for (size_t b = a + 1; b < Ring.size(); ++b) {
                const QPoint d = Ring[a] - Ring[b];
                if (v[a] && v[b] && std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1)
                    parent[size_t(root(int(b)))] = root(int(a));
            }
        }
        int groups = 0;
        for (size_t i = 0; i < Ring.size(); ++i)
            groups += v[i] && root(int(i)) == int(i);
        if (groups == 1)
            m_ink[size_t(cell)] = 0;
    }
    live.erase(std::remove_if(live.begin(), live.end(), [&](int cell) { return !m_ink[size_t(cell)]; }), live.end());
}

// Nodes: the ends, and the pixels where the thinned ink does not simply run on (junctions
// and loose ends), 8-connected pixels of one kind being one node. Chains run between nodes.
void Network::buildGraph()
{
    m_nodeOf.assign(m_grid.size(), -1);
    for (size_t i = 0; i < m_ends.size(); ++i) {
        m_nodeParent.push_back(int(i));
        m_nodeSum.push_back(QPointF(m_ends[i].contact.center()));
        m_nodePixels.push_back(1);
    }
    const auto degree = [&](int cell) {
        int count = 0;
        for (const QPoint &offset : Ring)
            count += m_ink[size_t(m_grid.step(cell, offset))];
        return count;
    };
    for (int cell = 0; cell < int(m_grid.size()); ++cell) {
        if (m_ink[size_t(cell)] && m_endOf[size_t(cell)] >= 0)
            m_nodeOf[size_t(cell)] = m_endOf[size_t(cell)];
    }
    std::vector<int> queue;
    for (int cell = 0; cell < int(m_grid.size()); ++cell) {
        if (!m_ink[size_t(cell)] || m_nodeOf[size_t(cell)] >= 0 || degree(cell) == 2)
            continue;
        const int id = int(m_nodeParent.size());
        m_nodeParent.push_back(id);
        m_nodeSum.push_back(QPointF());
        m_nodePixels.push_back(0);
        m_nodeOf[size_t(cell)] = id;
        queue.assign(1, cell);
        for (size_t head = 0; head < queue.size(); ++head) {
            m_nodeSum.back() += QPointF(m_grid.point(queue[head]));
            ++m_nodePixels.back();
            for (const QPoint &offset : Ring) {
                const int n = m_grid.step(queue[head], offset);
                if (m_ink[size_t(n)] && m_nodeOf[size_t(n)] < 0 && m_endOf[size_t(n)] < 0 && degree(n) != 2) {
                    m_nodeOf[size_t(n)] = id;
                    queue.push_back(n);
                }
            }
        }
    }
    m_walked.assign(m_grid.size(), 0);
    QSet<QPair<int, int>> touching;
    for (int cell = 0; cell < int(m_grid.size()); ++cell) {
        if (!m_ink[size_t(cell)])
            continue;
        const int here = m_nodeOf[size_t(cell)];
        if (here < 0) {
            if (!m_walked[size_t(cell)])
                walkChain(cell);
            continue;
        }
        // Two nodes side by side are joined by a chain without pixels.
        for (const QPoint &offset : Ring) {
            const int there = m_nodeOf[size_t(m_grid.step(cell, offset))];
            if (there >= 0 && there != here && !touching.contains({std::min(here, there), std::max(here, there)})) {
                touching.insert({std::min(here, there), std::max(here, there)});
                m_chains.push_back({std::min(here, there), std::max(here, there), {}, false});
            }
        }
    }
}

// Follows the run of pixels through start both ways to the nodes at its ends.
void Network::walkChain(int start)
{
    std::array<std::vector<int>, 2> sides;
    std::array<int, 2> nodes = {-1, -1};
    std::array<int, 2> firstSteps = {-1, -1};
    int found = 0;
    for (const QPoint &offset : Ring) {
        const int n = m_grid.step(start, offset);
        if (m_ink[size_t(n)] && found < 2)
            firstSteps[size_t(found++)] = n;
    }
    m_walked[size_t(start)] = 1;
    for (size_t side = 0; side < 2; ++side) {
        int previous = start;
        int current = firstSteps[side];
        while (current >= 0 && m_nodeOf[size_t(current)] < 0) {
            if (m_walked[size_t(current)])
                return;  // a closed loop without a node
            m_walked[size_t(current)] = 1;
            sides[side].push_back(current);
            int next = -1;
            for (const QPoint &offset : Ring) {
                const int n = m_grid.step(current, offset);
                if (n != previous && m_ink[size_t(n)] && !(m_nodeOf[size_t(n)] < 0 && m_walked[size_t(n)])) {
                    next = n;
                    break;
                }
            }
            previous = current;
            current = next;
        }
        nodes[side] = current >= 0 ? m_nodeOf[size_t(current)] : -1;
    }
    if (nodes[0] < 0 || nodes[1] < 0)
        return;
    Chain chain;
    chain.from = nodes[0];
    chain.to = nodes[1];
    chain.cells.assign(sides[0].rbegin(), sides[0].rend());
    chain.cells.push_back(start);
    chain.cells.insert(chain.cells.end(), sides[1].begin(), sides[1].end());
    // A chain that leaves a node and comes back at once is a kink of the node itself.
    if (chain.from == chain.to && int(chain.cells.size()) <= SpurLength)
        return;
    m_chains.push_back(std::move(chain));
}

int Network::otherNode(const Arm &arm) const
{
    const Chain &chain = m_chains[size_t(arm.chain)];
    return node(arm.atFrom ? chain.to : chain.from);
}

// How wide a connector's closed lines are where they run alone: across the thinned lines, the
// narrower of the ink's row and column through each pixel, a quarter of the way up (lines
// running side by side close up into wider ink, and a line's corners and crossings measure
// wider still).
int Network::lineWidth(const TracedConnector &connector) const
{
    std::vector<uchar> closed(m_grid.size(), 0);
    for (const QPoint &p : connector.pixels)
        closed[size_t(m_grid.at(p))] = 1;
    std::vector<int> widths;
    for (const QPoint &p : connector.pixels) {
        const int cell = m_grid.at(p);
        if (!m_ink[size_t(cell)])
            continue;
        const auto across = [&](const QPoint &step) {
            int run = 1;
            for (const QPoint &way : {step, -step}) {
                int c = m_grid.step(cell, way);
                for (int k = 0; k < WidthReach && closed[size_t(c)]; ++k, c = m_grid.step(c, way))
                    ++run;
            }
            return run;
        };
        widths.push_back(std::min(across(QPoint(1, 0)), across(QPoint(0, 1))));
    }
    if (widths.empty())
        return OwnSizeWidth;
    std::nth_element(widths.begin(), widths.begin() + std::ptrdiff_t(widths.size() / 4), widths.end());
    return widths[widths.size() / 4];
}

// Loose branches no longer than longest, a marker's bar, go, repeatedly, so that a junction
// left with two lines is a plain bend of one.
void Network::pruneSpurs(int longest)
{
    bool changed = true;
    while (changed) {
        changed = false;
        std::vector<int> degree(m_nodeParent.size(), 0);
        for (const Chain &chain : m_chains) {
            if (chain.removed)
                continue;
            ++degree[size_t(chain.from)];
            ++degree[size_t(chain.to)];
        }
        for (Chain &chain : m_chains) {
            if (chain.removed || int(chain.cells.size()) > longest)
                continue;
            const bool looseFrom = !isEnd(chain.from) && degree[size_t(chain.from)] == 1;
            const bool looseTo = !isEnd(chain.to) && degree[size_t(chain.to)] == 1;
            if (looseFrom || looseTo) {
                chain.removed = true;
                --degree[size_t(chain.from)];
                --degree[size_t(chain.to)];
                changed = true;
            }
        }
    }
}

void Network::mergeJunctions()
{
    for (Chain &chain : m_chains) {
        if (chain.removed || isEnd(chain.from) || isEnd(chain.to) || int(chain.cells.size()) > JunctionMergeLength)
            continue;
        const int a = findRoot(m_nodeParent, chain.from);
        const int b = findRoot(m_nodeParent, chain.to);
        chain.removed = true;
        if (a != b)
            m_nodeParent[size_t(std::max(a, b))] = std::min(a, b);
    }
    // A small ring of short lines between junctions is a circle marker the line runs through:
    // it is one junction, or a line entering it would run round the ring. Only the short lines
    // on a ring are merged: a short stretch of track leading to it is a line of its own, which
    // other lines join or leave there.
    const auto isArc = [&](const Chain &chain) {
        return !chain.removed && !isEnd(chain.from) && !isEnd(chain.to) && int(chain.cells.size()) <= RingArcLength;
    };
    std::vector<int> arcs;
    for (size_t c = 0; c < m_chains.size(); ++c) {
        if (isArc(m_chains[c]))
            arcs.push_back(int(c));
    }
    const std::vector<uchar> onRing = onCycles(arcs);
    findCircles(arcs, onRing);
    for (size_t k = 0; k < arcs.size(); ++k) {
        if (!onRing[k])
            continue;
        Chain &chain = m_chains[size_t(arcs[k])];
        chain.removed = true;
        const int a = findRoot(m_nodeParent, chain.from);
        const int b = findRoot(m_nodeParent, chain.to);
        if (a != b)
            m_nodeParent[size_t(std::max(a, b))] = std::min(a, b);
    }
    for (int i = 0; i < nodeCount(); ++i) {
        const int root = node(i);
        if (root != i) {
            m_nodeSum[size_t(root)] += m_nodeSum[size_t(i)];
            m_nodePixels[size_t(root)] += m_nodePixels[size_t(i)];
        }
    }
}

// The rings of circle markers among the arcs on cycles: two arcs joining the same two junctions
// that span about as much across as along, their junctions kept in m_circled.
void Network::findCircles(const std::vector<int> &arcs, const std::vector<uchar> &onRing)
{
    QHash<QPair<int, int>, int> firstBetween;  // per pair of junctions: the first arc on a ring joining them
    for (size_t k = 0; k < arcs.size(); ++k) {
        if (!onRing[k])
            continue;
        const Chain &one = m_chains[size_t(arcs[k])];
        const QPair<int, int> ends(std::min(one.from, one.to), std::max(one.from, one.to));
        const auto first = firstBetween.constFind(ends);
        if (first == firstBetween.cend()) {
            firstBetween.insert(ends, arcs[k]);
            continue;
        }
        const Chain &other = m_chains[size_t(first.value())];
        QRect span;
        for (const Chain *chain : {&one, &other}) {
            for (int cell : chain->cells)
                span |= QRect(m_grid.point(cell), QSize(1, 1));
        }
        if (std::min(span.width(), span.height()) >= CircleAspect * std::max(span.width(), span.height()))
            m_circled.push_back(one.from);
    }
}

// Which of the chains arcs lie on a cycle of them: those that are no bridge between the
// junctions they join (an iterative depth-first search keeping the lowest discovery time
// reachable from each junction's subtree).
std::vector<uchar> Network::onCycles(const std::vector<int> &arcs) const
{
    std::vector<uchar> cyclic(arcs.size(), 0);
    QHash<int, int> index;  // junction root -> its place in the search
    std::vector<std::vector<std::pair<int, int>>> links;  // per junction: (other junction, arc)
    const auto place = [&](int raw) {
        const int root = findRootConst(raw);
        const auto found = index.constFind(root);
        if (found != index.cend())
            return found.value();
        index.insert(root, int(links.size()));
        links.emplace_back();
        return int(links.size()) - 1;
    };
    for (size_t k = 0; k < arcs.size(); ++k) {
        const Chain &chain = m_chains[size_t(arcs[k])];
        const int a = place(chain.from);
        const int b = place(chain.to);
        if (a == b) {
            cyclic[k] = 1;  // a loop at one junction
            continue;
        }
        links[size_t(a)].push_back({b, int(k)});
        links[size_t(b)].push_back({a, int(k)});
    }
    const int count = int(links.size());
    std::vector<int> discovered(size_t(count), -1);
    std::vector<int> low(size_t(count), 0);
    int time = 0;
    struct Frame
    {
        int junction;
        int viaArc;
        size_t next;
    };
    std::vector<Frame> stack;
    std::vector<uchar> bridge(arcs.size(), 0);
    for (int start = 0; start < count; ++start) {
        if (discovered[size_t(start)] >= 0)
            continue;
        discovered[size_t(start)] = low[size_t(start)] = time++;
        stack.push_back({start, -1, 0});
        while (!stack.empty()) {
            Frame &frame = stack.back();
            const auto &out = links[size_t(frame.junction)];
            if (frame.next < out.size()) {
                const auto [other, arc] = out[frame.next++];
                if (arc == frame.viaArc)
                    continue;
                if (discovered[size_t(other)] < 0) {
                    discovered[size_t(other)] = low[size_t(other)] = time++;
                    stack.push_back({other, arc, 0});
                } else {
                    low[size_t(frame.junction)] = std::min(low[size_t(frame.junction)], discovered[size_t(other)]);
                }
                continue;
            }
            const Frame done = frame;
            stack.pop_back();
            if (!stack.empty()) {
                const int parent = stack.back().junction;
                low[size_t(parent)] = std::min(low[size_t(parent)], low[size_t(done.junction)]);
                if (low[size_t(done.junction)] > discovered[size_t(parent)])
                    bridge[size_t(done.viaArc)] = 1;
            }
        }
    }
    for (size_t k = 0; k < arcs.size(); ++k) {
        const Chain &chain = m_chains[size_t(arcs[k])];
        if (findRootConst(chain.from) != findRootConst(chain.to))
            cyclic[k] = !bridge[k];
    }
    return cyclic;
}

void Network::measureArms()
{
    m_arms.assign(m_nodeParent.size(), {});
    m_directions.assign(m_chains.size(), {});
    m_tangents.assign(m_chains.size(), {});
    m_lengths.assign(m_chains.size(), 0.0);
    m_places.assign(m_chains.size(), {});
    const auto position = [&](int n) {
        const int root = node(n);
        return isEnd(root) ? QPointF(m_ends[size_t(root)].contact.center())
                           : nodeCentre(root);
    };
    // The lines leaving each end.
    std::vector<int> shared(m_ends.size(), 0);
    for (const Chain &chain : m_chains) {
        for (const int n : {node(chain.from), node(chain.to)}) {
            if (!chain.removed && isEnd(n))
                ++shared[size_t(n)];
        }
    }
    for (size_t c = 0; c < m_chains.size(); ++c) {
        const Chain &chain = m_chains[c];
        if (chain.removed)
            continue;
        const int count = int(chain.cells.size());
        double length = 2;
        for (int i = 1; i < count; ++i) {
            const QPoint step = m_grid.point(chain.cells[size_t(i)]) - m_grid.point(chain.cells[size_t(i - 1)]);
            length += std::abs(step.x()) + std::abs(step.y());
        }
        m_lengths[c] = length;
        const auto sample = [&](int i) { return QPointF(m_grid.point(chain.cells[size_t(i)])); };
        if (count > 0) {
            const int reach = std::min(ArmSample, count - 1);
            m_places[c] = {sample(reach), sample(count - 1 - reach)};
        } else {
            m_places[c] = {position(chain.to), position(chain.from)};
        }
        if (count > TangentReach) {
            m_tangents[c][0] = sample(TangentReach) - sample(0);
            m_tangents[c][1] = sample(count - 1 - TangentReach) - sample(count - 1);
        }
        if (count >= ArmSkip + 2) {
            const int skip = std::min(ArmSkip, count - 1);
            const int far = std::min(ArmSample, count - 1);
            m_directions[c][0] = sample(far) - sample(skip);
            m_directions[c][1] = sample(count - 1 - far) - sample(count - 1 - skip);
        } else if (isEnd(node(chain.from)) != isEnd(node(chain.to)) && count > 0
                   && shared[size_t(node(isEnd(node(chain.from)) ? chain.from : chain.to))] >= SharedEndLines) {
            // A few pixels between a box and the first junction: the middle of an end that several
            // lines share says nothing of this one's way; its own first pixel does.
            const bool fromEnd = isEnd(node(chain.from));
            const QPointF out = position(fromEnd ? chain.to : chain.from) - sample(fromEnd ? 0 : count - 1);
            m_directions[c][fromEnd ? 0 : 1] = out;
            m_directions[c][fromEnd ? 1 : 0] = -out;
        } else if (count == 0 && isEnd(node(chain.from)) != isEnd(node(chain.to))) {
            // A junction touching a box: the line leaves the end where it is nearest, not at the
            // middle of an end that may run far along the border.
            const bool fromEnd = isEnd(node(chain.from));
            const QPointF at = position(fromEnd ? chain.to : chain.from);
            const QRect contact = m_ends[size_t(node(fromEnd ? chain.from : chain.to))].contact;
            const QPointF near = nearestIn(contact, at);
            m_directions[c][fromEnd ? 0 : 1] = at - near;
            m_directions[c][fromEnd ? 1 : 0] = near - at;
        } else {
            m_directions[c][0] = position(chain.to) - position(chain.from);
            m_directions[c][1] = -m_directions[c][0];
        }
        m_arms[size_t(node(chain.from))].push_back({int(c), true});
        m_arms[size_t(node(chain.to))].push_back({int(c), false});
    }
    m_lump.assign(m_arms.size(), 0);
    m_crossingNearBox.assign(m_arms.size(), 0);
    for (size_t n = m_ends.size(); n < m_arms.size() && !m_nearBox.empty(); ++n) {
        const size_t arms = m_arms[n].size();
        if (arms != CrossingArms && arms < LumpArms)
            continue;
        const QPointF centre = position(int(n));
        const uchar nearBox = m_nearBox[size_t(m_grid.at(QPoint(qRound(centre.x()), qRound(centre.y()))))];
        (arms == CrossingArms ? m_crossingNearBox : m_lump)[n] = nearBox;
    }
    m_circleLump.assign(m_arms.size(), 0);
    for (int raw : m_circled) {
        const size_t n = size_t(node(raw));
        m_circleLump[n] = !isEnd(int(n)) && m_arms[n].size() >= LumpArms;
        m_lump[n] = m_lump[n] || m_circleLump[n];
    }
}

// A line running just off a box's border crosses the prongs of the crow's foot of a line
// ending there: the closed ink makes them one blot, whose thinned middle leaves the end by
// one half of the passing line and by a junction touching the end, where the other half and
// the foot's own line part. The end then reads as a line along the border turning away from
// it, but a line turning round a corner has no way on beyond it. Where both halves run on
// along the border straight across from each other, and one line leaves the box, the
// junctions are the end's own: the passing line goes on through it, and the other ends.
bool Network::joinCrossedEnds()
{
    bool joined = false;
    for (int end = 0; end < int(m_ends.size()); ++end) {
        if (!m_passing[size_t(end)])
            continue;
        std::vector<int> group(1, end);
        for (const Arm &arm : m_arms[size_t(end)]) {
            const int far = otherNode(arm);
            if (!isEnd(far) && int(m_chains[size_t(arm.chain)].cells.size()) <= JunctionMergeLength
                && std::find(group.cbegin(), group.cend(), far) == group.cend())
                group.push_back(far);
        }
        if (group.size() < 2)
            continue;
        const auto inGroup = [&](int n) { return std::find(group.cbegin(), group.cend(), n) != group.cend(); };
        const End &e = m_ends[size_t(end)];
        const QPointF out = outwardNormal(e.rect, QRectF(e.contact).center());
        std::vector<Arm> along;
        int leaving = 0;
        for (const int n : group) {
            for (const Arm &arm : m_arms[size_t(n)]) {
                if (inGroup(otherNode(arm)))
                    continue;
                const double c = cosine(armDirection(arm), out);
                if (std::abs(c) < LeavingCosine && int(m_chains[size_t(arm.chain)].cells.size()) >= ArmSample)
                    along.push_back(arm);
                else if (c >= LeavingCosine)
                    ++leaving;
            }
        }
        Arm one{-1, true};
        Arm other{-1, true};
        for (size_t a = 0; a < along.size() && one.chain < 0; ++a) {
            for (size_t b = a + 1; b < along.size(); ++b) {
                if (bend(along[a], along[b]) >= StraightCosine && sideStep(along[a], along[b]) <= JogWidth) {
                    one = along[a];
                    other = along[b];
                    break;
                }
            }
        }
        if (leaving != 1 || one.chain < 0)
            continue;
        for (Chain &chain : m_chains) {
            if (!chain.removed && inGroup(node(chain.from)) && inGroup(node(chain.to)))
                chain.removed = true;
        }
        for (size_t k = 1; k < group.size(); ++k)
            m_nodeParent[size_t(group[k])] = end;
        m_crossedAt[size_t(end)] = {stateOf(one), stateOf(other)};
        joined = true;
    }
    return joined;
}

// How far a line going straight on from one arm into another steps aside, across the longer
// arm (whose direction is measured, not taken from a node's middle), along a row or column
// where that runs nearly so: the same either way along the line.
double Network::sideStep(const Arm &from, const Arm &to) const
{
    QPointF d = m_lengths[size_t(from.chain)] > m_lengths[size_t(to.chain)] ? armDirection(from) : armDirection(to);
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0)
        return 0.0;
    if (std::abs(d.x()) >= CornerAxisCosine * length)
        d = QPointF(1, 0);
    else if (std::abs(d.y()) >= CornerAxisCosine * length)
        d = QPointF(0, 1);
    else
        d /= length;
    const QPointF apart = m_places[size_t(to.chain)][to.atFrom ? 0 : 1] - m_places[size_t(from.chain)][from.atFrom ? 0 : 1];
    return std::abs(apart.x() * d.y() - apart.y() * d.x());
}

// How far apart sideways two arms run beyond the bends of their node, where both run on
// straight along the row or column joining them; 0 for arms too short or bending away.
double Network::jog(const Arm &from, const Arm &to) const
{
    const auto at = [&](const Arm &arm, int along) {
        const std::vector<int> &cells = m_chains[size_t(arm.chain)].cells;
        return QPointF(m_grid.point(cells[size_t(arm.atFrom ? along : int(cells.size()) - 1 - along)]));
    };
    for (const Arm &arm : {from, to}) {
        if (int(m_chains[size_t(arm.chain)].cells.size()) <= 2 * JogReach)
            return 0.0;
    }
    const QPointF d = at(to, JogReach) - at(from, JogReach);
    const bool upright = std::abs(d.y()) >= CornerAxisCosine * std::hypot(d.x(), d.y());
    if (!upright && std::abs(d.x()) < CornerAxisCosine * std::hypot(d.x(), d.y()))
        return 0.0;
    for (const Arm &arm : {from, to}) {
        const QPointF on = at(arm, 2 * JogReach) - at(arm, JogReach);
        if (std::abs(upright ? on.y() : on.x()) < CornerAxisCosine * std::hypot(on.x(), on.y()))
            return 0.0;
    }
    return std::abs(upright ? d.x() : d.y());
}

// Whether two arms are crow's feet of different ends straight across from each other but more
// than a line's width aside, one of the ends running along its border further than lines
// ending side by side spread: a line passing along that border turns into the lump there, and
// the two are two lines' ends closed into one lump, not one line stepping over.
bool Network::feetAside(const Arm &a, const Arm &b) const
{
    const int portA = footPort(a);
    const int portB = footPort(b);
    if (portA < 0 || portB < 0 || bend(a, b) < StraightCosine || sideStep(a, b) <= JogWidth)
        return false;
    const int one = m_ports[size_t(portA)].end;
    const int other = m_ports[size_t(portB)].end;
    return one != other
        && std::max(contactSpread(m_ends[size_t(one)].contact), contactSpread(m_ends[size_t(other)].contact))
        > PassingContactSpread;
}

// Whether a way turning at a lump from one arm into another turns off a line going straight on
// through it into a crow's foot facing, across the lump, another end's foot aside from it: ends
// closed into one lump with a track, whose lines may as well go on along it.
bool Network::facingFeet(int node, const Arm &from, const Arm &to) const
{
    const auto goesOn = [&](const Arm &arm) {
        const Arm on = straightOn(node, arm);
        return on.chain >= 0 && !footArm(arm) && !footArm(on) && sideStep(arm, on) <= JogWidth;
    };
    const auto faced = [&](const Arm &foot) {
        return std::any_of(m_arms[size_t(node)].cbegin(), m_arms[size_t(node)].cend(),
                           [&](const Arm &other) { return other != foot && feetAside(foot, other); });
    };
    return (goesOn(from) && faced(to)) || (goesOn(to) && faced(from));
}

// Whether a line going straight on at node from one arm into another would step across from
// one line to another running beside it: the two arms lie more than a line's width apart
// sideways, and each has an arm of its own straight across from it, within a line's width
// or nearer than halfway over to the other.
bool Network::stepsAside(int node, const Arm &from, const Arm &to) const
{
    const double side = sideStep(from, to);
    if (side <= JogWidth)
        return false;
    const auto goesOn = [&](const Arm &arm, const Arm &other) {
        return std::any_of(m_arms[size_t(node)].cbegin(), m_arms[size_t(node)].cend(), [&](const Arm &on) {
            const bool taken = on == arm || on == other;
            if (taken || bend(arm, on) < StraightCosine)
                return false;
            const double own = sideStep(arm, on);
            return own <= JogWidth || 2 * own < side;
        });
    };
    return goesOn(from, to) && goesOn(to, from);
}

// Whether a line coming in beside another at a junction of more than 4 arms away from the
// boxes would go straight on into the other's own way on: the two come in side by side, a few
// pixels apart, and the arm they would go on by lies in line with the other, more than a line's
// width aside from this one. Where its own line shows no way on there, it turns.
bool Network::takesTwinsWay(int node, const Arm &from, const Arm &to) const
{
    if (!m_drawn || m_drawn->isNull() || m_arms[size_t(node)].size() <= CrossingArms || m_lump[size_t(node)]
        || sideStep(from, to) <= JogWidth || sideStep(from, to) > TwinApart)
        return false;
    // Its own line going on beyond the junction, drawn where the arm it would go on by is.
    QPointF d = m_lengths[size_t(from.chain)] > m_lengths[size_t(to.chain)] ? armDirection(from) : armDirection(to);
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0)
        return false;
    d /= length;
    // Just beyond the junction, before other lines' bends further along the arm.
    if (int(m_chains[size_t(to.chain)].cells.size()) <= ArmSkip)
        return false;
    const QPointF own = m_places[size_t(from.chain)][from.atFrom ? 0 : 1];
    const QPointF beyond = pastJunction(to);
    const QPointF along = beyond - own;
    const QPointF onOwn = own + d * (along.x() * d.x() + along.y() * d.y());
    // Its ink and the pixel beside it away from the other line, which may lie a pixel or two off.
    QPointF side(-d.y(), d.x());
    if ((beyond.x() - onOwn.x()) * side.x() + (beyond.y() - onOwn.y()) * side.y() > 0)
        side = -side;
    for (int k = 0; k <= 1; ++k) {
        const QPoint p = (onOwn + side * k).toPoint();
        if (m_drawn->valid(p) && m_drawn->constScanLine(p.y())[p.x()] == 0)
            return false;
    }
    return std::any_of(m_arms[size_t(node)].cbegin(), m_arms[size_t(node)].cend(), [&](const Arm &twin) {
        return twin != from && twin != to && cosine(armDirection(twin), armDirection(from)) >= StraightCosine
            && bend(twin, to) >= StraightCosine && sideStep(twin, to) <= JogWidth;
    });
}

// Whether a way going straight on at a junction of more than 4 arms, stepping more than a
// line's width aside, leaves an arm whose line the drawing shows turning there into another.
bool Network::turnsOffShown(int node, const Arm &from, const Arm &to) const
{
    if (m_arms[size_t(node)].size() <= CrossingArms || m_lump[size_t(node)] || sideStep(from, to) <= JogWidth)
        return false;
    const auto turnsOff = [&](const Arm &arm, const Arm &other) {
        return std::any_of(m_arms[size_t(node)].cbegin(), m_arms[size_t(node)].cend(), [&](const Arm &into) {
            return into != arm && into != other && std::abs(bend(arm, into)) < 1 - StraightCosine
                && cornerShownWhereLinesMeet(node, arm, into);
        });
    };
    return turnsOff(from, to) || turnsOff(to, from);
}

QPointF Network::armDirection(const Arm &arm) const
{
    return m_directions[size_t(arm.chain)][arm.atFrom ? 0 : 1];
}

// Whether arms a and b of a junction are two lines merging into one: right at it they run the
// same way. The arms of a lump leave it from places apart, where lines side by side may well
// run the same way.
bool Network::merging(int node, const Arm &a, const Arm &b) const
{
    if (isEnd(node) || m_lump[size_t(node)])
        return false;
    const QPointF ta = m_tangents[size_t(a.chain)][a.atFrom ? 0 : 1];
    const QPointF tb = m_tangents[size_t(b.chain)][b.atFrom ? 0 : 1];
    return !ta.isNull() && !tb.isNull() && cosine(ta, tb) >= MergingCosine;
}

// How straight a line runs on from one arm of a node into another: 1 straight through,
// 0 square, -1 back on itself. The same either way along the line.
double Network::bend(const Arm &from, const Arm &to) const
{
    return cosine(-armDirection(from), armDirection(to));
}

// The arm of the node running straight on from arm, or none (chain -1).
Network::Arm Network::straightOn(int node, const Arm &arm) const
{
    Arm found{-1, true};
    double best = StraightCosine;
    for (const Arm &other : m_arms[size_t(node)]) {
        if ((other.chain != arm.chain || other.atFrom != arm.atFrom) && bend(arm, other) >= best) {
            best = bend(arm, other);
            found = other;
        }
    }
    return found;
}

// Whether a line may turn at node from one arm into another. A rounded corner shows which
// way a line joining a track runs along it: the arm it bends into bends less than the one
// straight across from it. A turn clearly the other way is no line's; where lines cross, a
// line turns only into a corner shown; at a plain T either way is open.
bool Network::turns(int node, const Arm &a, const Arm &b) const
{
    // An arm whose straight way on is another line's, beside it, has none of its own.
    const auto across = [&](const Arm &arm) {
        const Arm on = straightOn(node, arm);
        return on.chain >= 0 && takesTwinsWay(node, arm, on) ? Arm{-1, true} : on;
    };
    const Arm acrossB = across(b);
    const Arm acrossA = across(a);
    // The direction of a short arm is that of its end's middle or of a thinned blot, too
    // rough to compare by.
    const auto measured = [&](const Arm &arm) {
        return arm.chain >= 0 && int(m_chains[size_t(arm.chain)].cells.size()) >= ArmSample;
    };
    constexpr double open = std::numeric_limits<double>::infinity();
    const double winA = measured(acrossB) && measured(b) ? bend(a, b) - bend(a, acrossB) : open;
    const double winB = measured(acrossA) && measured(a) ? bend(b, a) - bend(b, acrossA) : open;
    if (std::min(winA, winB) <= -CornerMargin)
        return false;
    // A lump of merged junctions shows no corner a line turns by; the pairing tells its way.
    if (m_lump[size_t(node)])
        return true;
    if (acrossA.chain >= 0 && acrossB.chain >= 0)
        return (std::isfinite(winA) && winA >= CornerMargin) || (std::isfinite(winB) && winB >= CornerMargin)
            || cornerShown(node, a, b) || cornerShownWhereLinesMeet(node, a, b);
    if (footCrossing(node, a, b))
        return cornerShown(node, a, b);
    return true;
}

// Whether a and b meet at a crossing just out from a crow's foot, one on the line crossing and
// the other on the foot's line going on away from the foot. The foot's arm is too short, and
// the other arm may bend away too soon, for them to show running straight on into each other,
// but the crossing is no T: its fourth arm lies across from the foot.
bool Network::footCrossing(int node, const Arm &a, const Arm &b) const
{
    const std::vector<Arm> &arms = m_arms[size_t(node)];
    if (arms.size() != CrossingArms)
        return false;
    const auto isFoot = [this](const Arm &arm) { return footArm(arm); };
    const auto foot = std::find_if(arms.cbegin(), arms.cend(), isFoot);
    if (foot == arms.cend() || std::any_of(foot + 1, arms.cend(), isFoot) || *foot == a || *foot == b)
        return false;
    std::vector<Arm> rest;
    std::copy_if(arms.cbegin(), arms.cend(), std::back_inserter(rest), [&](const Arm &arm) { return arm != *foot; });
    // Two of the other arms run straight on into each other: the crossing line. The third is
    // the foot's line.
    for (size_t i = 0; i < rest.size(); ++i) {
        const Arm &on = rest[i];
        const Arm &one = rest[(i + 1) % rest.size()];
        const Arm &other = rest[(i + 2) % rest.size()];
        if (bend(one, other) < StraightCosine || bend(on, one) >= StraightCosine || bend(on, other) >= StraightCosine
            || bend(*foot, on) <= 0)
            continue;
        const auto crossing = [&](const Arm &arm) { return arm == one || arm == other; };
        return (on == a && crossing(b)) || (on == b && crossing(a));
    }
    return false;
}

// The drawn ink in the corner between two square directions from a point, a few pixels off
// both lines: where a line turns at a crossing, its rounded bend fills that corner. -1 when
// the directions are not square to each other along rows and columns.
int Network::cornerInk(const QPointF &centre, const QPointF &one, const QPointF &other) const
{
    const auto axis = [](const QPointF &d) {
        const double length = std::hypot(d.x(), d.y());
        if (length <= 0)
            return QPoint();
        if (std::abs(d.x()) >= CornerAxisCosine * length)
            return QPoint(d.x() > 0 ? 1 : -1, 0);
        if (std::abs(d.y()) >= CornerAxisCosine * length)
            return QPoint(0, d.y() > 0 ? 1 : -1);
        return QPoint();
    };
    const QPoint u = axis(one);
    const QPoint v = axis(other);
    if (u.isNull() || v.isNull() || u.x() * v.x() + u.y() * v.y() != 0)
        return -1;
    const QPoint c(qRound(centre.x()), qRound(centre.y()));
    int ink = 0;
    for (int i = CornerNear; i <= CornerFar; ++i) {
        for (int j = CornerNear; j <= CornerFar; ++j) {
            const QPoint p = c + u * i + v * j;
            if (m_drawn->valid(p) && m_drawn->constScanLine(p.y())[p.x()] == 0)
                ++ink;
        }
    }
    return ink;
}

// At a junction of more than 4 arms, where lines side by side or a few crossings thin into
// one, the node's middle lies on none of the lines: whether the drawing shows a line turning
// from arm a into arm b, looked at where the two arms' lines meet.
bool Network::cornerShownWhereLinesMeet(int node, const Arm &a, const Arm &b) const
{
    if (!m_drawn || m_drawn->isNull() || m_arms[size_t(node)].size() <= CrossingArms || m_lump[size_t(node)]
        || footArm(a) || footArm(b))
        return false;
    const QPointF da = armDirection(a);
    const QPointF db = armDirection(b);
    const QPointF pa = pastJunction(a);
    const QPointF pb = pastJunction(b);
    if (pa.isNull() || pb.isNull())
        return false;
    // a runs along a column or a row; b square to it.
    const bool upright = std::abs(da.y()) > std::abs(da.x());
    return turnShownAt(upright ? QPointF(pa.x(), pb.y()) : QPointF(pb.x(), pa.y()), da, db);
}

// The pixel ArmSkip along an arm from its junction (its last for a shorter arm): on the arm's
// own line, clear of the junction's blot. Null for an arm of no pixels.
QPointF Network::pastJunction(const Arm &arm) const
{
    const std::vector<int> &cells = m_chains[size_t(arm.chain)].cells;
    const int i = std::min(ArmSkip, int(cells.size()) - 1);
    return i < 0 ? QPointF() : QPointF(m_grid.point(cells[size_t(arm.atFrom ? i : int(cells.size()) - 1 - i)]));
}

// Whether the corner between directions da and db round centre holds clearly more ink than
// the other three: a line's rounded bend fills the corner it turns through.
bool Network::turnShownAt(const QPointF &centre, const QPointF &da, const QPointF &db) const
{
    const int turning = cornerInk(centre, da, db);
    if (turning < CornerInk)
        return false;
    for (const auto &[one, other] : {std::pair{-da, db}, std::pair{da, -db}, std::pair{-da, -db}}) {
        if (cornerInk(centre, one, other) + CornerLead > turning)
            return false;
    }
    return true;
}

// Where the way into a port joins a track at a T, turning into it where the track goes on
// behind, and further along passes a T where a line turns off the track from the side it came
// in by: along that stretch two lines run, and either may be the one turning off. The chains
// turning off.
std::vector<int> Network::leavingShared(const std::vector<Arm> &way) const
{
    std::vector<int> leaving;
    bool shared = false;
    for (size_t i = 1; i < way.size(); ++i) {
        const Arm &in = way[i - 1];
        const Arm &out = way[i];
        const int at = otherNode(in);
        const Arm back{in.chain, !in.atFrom};
        const bool straight = bend(back, out) >= StraightCosine;
        const Arm third = teeArm(at, back, out);
        if (third.chain < 0)
            shared = shared && straight;
        else if (!straight)
            shared = bend(out, third) >= StraightCosine;
        else if (shared && turns(at, third, back) && !turns(at, third, out))
            leaving.push_back(third.chain);
    }
    return leaving;
}

// Whether node is where three lines meet, away from any box and not in a lump of ink.
bool Network::plainTee(int node) const
{
    return m_arms[size_t(node)].size() == 3 && !m_lump[size_t(node)] && !isEnd(node);
}

// The arm of a plain T a way passes from back into out that the way does not take; none (chain
// -1) at a node of any other kind.
Network::Arm Network::teeArm(int node, const Arm &back, const Arm &out) const
{
    if (!plainTee(node))
        return Arm{-1, true};
    const std::vector<Arm> &arms = m_arms[size_t(node)];
    const auto third = std::find_if(arms.cbegin(), arms.cend(), [&](const Arm &arm) {
        return arm != back && arm != out;
    });
    return third == arms.cend() ? Arm{-1, true} : *third;
}

// Whether the lines of two ports leaving facing borders of two boxes towards each other, on
// rows (or columns) more than a line's width apart, run on as drawn past each other before
// either stops: two lines each turning off, not one stepping aside between the boxes, whose
// two straight pieces would meet where it steps.
bool Network::passEachOther(int p, int q) const
{
    if (!m_drawn || m_drawn->isNull() || boxOf(p) == boxOf(q))
        return false;
    const QPointF dp = m_ports[size_t(p)].direction;
    const QPointF dq = m_ports[size_t(q)].direction;
    if (cosine(dp, -dq) < StraightCosine)
        return false;
    const bool across = std::abs(dp.x()) > std::abs(dp.y());
    const QPoint step = across ? QPoint(dp.x() > 0 ? 1 : -1, 0) : QPoint(0, dp.y() > 0 ? 1 : -1);
    const QPoint side(step.y(), step.x());
    const QPoint from = contactOf(m_ports[size_t(p)]).center();
    const QPoint to = contactOf(m_ports[size_t(q)]).center();
    const int apart = across ? to.y() - from.y() : to.x() - from.x();
    const int between = across ? (to.x() - from.x()) * step.x() : (to.y() - from.y()) * step.y();
    if (std::abs(apart) <= 2 * JogWidth || between <= 0)
        return false;
    const auto inked = [&](const QPoint &at) { return m_drawn->valid(at) && m_drawn->constScanLine(at.y())[at.x()] == 0; };
    // How far the drawn line runs straight on from start by dir, a pixel aside at most.
    const auto run = [&](const QPoint &start, const QPoint &dir) {
        int reached = 0;
        for (int t = 1; t <= between; ++t) {
            const QPoint at = start + dir * t;
            if (!inked(at) && !inked(at + side) && !inked(at - side))
                break;
            reached = t;
        }
        return reached;
    };
    const int one = run(from, step);
    const int other = run(to, -step);
    // A run stopping at a third box's border may go on into it as another line along that row
    // or column: it shows no line turning off.
    const auto intoThirdBox = [&](const QPoint &start, const QPoint &dir, int reached) {
        const QPointF past(start + dir * (reached + 2));
        return std::any_of(m_ends.cbegin(), m_ends.cend(), [&](const End &end) {
            return end.box != boxOf(p) && end.box != boxOf(q) && end.rect.contains(past);
        });
    };
    return one < between && other < between && one + other > between + 2 && !intoThirdBox(from, step, one)
        && !intoThirdBox(to, -step, other);
}

// Whether p and q leave facing borders towards each other on one row (or column), a line's
// width apart at most, and the way joining them runs straight on at every junction. The row is
// where their ends meet the borders, or where their lines run on from them: the crow's feet of
// lines ending side by side meet a border as one, a few pixels off each line.
bool Network::straightAcross(int p, int q, const std::vector<Arm> &way) const
{
    if (boxOf(p) == boxOf(q))
        return false;
    const QPointF dp = m_ports[size_t(p)].direction;
    const QPointF dq = m_ports[size_t(q)].direction;
    if (cosine(dp, -dq) < StraightCosine)
        return false;
    if (way.empty())
        return false;
    const bool across = std::abs(dp.x()) > std::abs(dp.y());
    const auto apart = [&](const QPointF &from, const QPointF &to) {
        return std::abs(across ? to.y() - from.y() : to.x() - from.x()) > 2 * JogWidth;
    };
    if (apart(contactOf(m_ports[size_t(p)]).center(), contactOf(m_ports[size_t(q)]).center())
        && apart(m_places[size_t(way.front().chain)][way.front().atFrom ? 0 : 1],
                 m_places[size_t(way.back().chain)][way.back().atFrom ? 1 : 0]))
        return false;
    for (size_t i = 1; i < way.size(); ++i) {
        if (bend(Arm{way[i - 1].chain, !way[i - 1].atFrom}, way[i]) < StraightCosine)
            return false;
    }
    return true;
}

// Whether a line no pairing explains joins the straight way between two boxes facing each other.
// Lines leaving facing boxes on one row that turn off, each past where the other did, are drawn
// over each other between their turns and read as one line straight across, leaving the turns
// to lines no pairing explains; where one turn hides in a crow's foot or a crossing, one is left.
// A line joining the way at a single T may instead share an end of it, coming from a port left
// alone, or run from this track to another; at two such Ts, one unexplained is enough. Lines
// shorter than a rounded corner, as where two lines round their corners into a track one just
// after the other, do not count.
bool Network::joinedUnexplained(const std::vector<Ways> &ways, int p, int q, const std::vector<uchar> &explained,
                                const std::function<bool(int)> &mayShareEnd) const
{
    const std::vector<Arm> way = wayBetween(ways, p, q);
    if (!straightAcross(p, q, way))
        return false;
    int joining = 0;
    bool unexplained = false;
    bool unshared = false;
    for (size_t i = 1; i < way.size(); ++i) {
        const Arm third = teeArm(otherNode(way[i - 1]), Arm{way[i - 1].chain, !way[i - 1].atFrom}, way[i]);
        if (third.chain < 0 || m_lengths[size_t(third.chain)] < ArmSample)
            continue;
        ++joining;
        if (explained[size_t(third.chain)])
            continue;
        unexplained = true;
        if (unshared || joinsAnotherTrack(third, explained))
            continue;
        const std::vector<double> &reached = reach({third}).cost;
        bool shared = false;
        for (int r = 0; r < int(reached.size()) && !shared; ++r)
            shared = std::isfinite(reached[size_t(r)]) && mayShareEnd(r);
        unshared = !shared;
    }
    return unexplained && (joining >= 2 || unshared);
}

// Whether arm runs on to a plain T on another track that a pairing's way passes straight along.
bool Network::joinsAnotherTrack(const Arm &arm, const std::vector<uchar> &explained) const
{
    const int node = otherNode(arm);
    if (!plainTee(node))
        return false;
    const Arm back{arm.chain, !arm.atFrom};
    std::vector<Arm> track;
    for (const Arm &other : m_arms[size_t(node)]) {
        if (other != back)
            track.push_back(other);
    }
    return track.size() == 2 && explained[size_t(track[0].chain)] && explained[size_t(track[1].chain)]
        && bend(track[0], track[1]) >= StraightCosine;
}

// The arms a way travels from where it set out to port, in order; none where it does not reach it.
std::vector<Network::Arm> Network::wayArms(const Ways &ways, int port) const
{
    std::vector<Arm> arms;
    if (ways.arrival.empty())
        return arms;
    for (int state = ways.arrival[size_t(port)]; state >= 0; state = ways.parent[size_t(state)])
        arms.push_back(armOf(state));
    std::reverse(arms.begin(), arms.end());
    return arms;
}

// The way joining p and q, from whichever of them it was reached.
std::vector<Network::Arm> Network::wayBetween(const std::vector<Ways> &ways, int p, int q) const
{
    const bool fromP = !(ways[size_t(p)].arrival.empty() || ways[size_t(p)].arrival[size_t(q)] < 0);
    return fromP ? wayArms(ways[size_t(p)], q) : wayArms(ways[size_t(q)], p);
}

// Whether an arm is a crow's foot's, short and reaching an end.
bool Network::footArm(const Arm &arm) const
{
    return isEnd(otherNode(arm)) && m_portOf[size_t(stateOf(Arm{arm.chain, !arm.atFrom}))] >= 0
        && int(m_chains[size_t(arm.chain)].cells.size()) <= prongLength();
}

// The port a crow's foot's arm runs out to at the box, or -1 where the arm is no foot's.
int Network::footPort(const Arm &arm) const
{
    return footArm(arm) ? m_portOf[size_t(stateOf(Arm{arm.chain, !arm.atFrom}))] : -1;
}

// Whether the drawing shows a line turning from arm a into arm b at a crossing too small for
// the arms' directions to show the bend: the corner between them holds clearly more ink than
// any other corner of the crossing.
bool Network::cornerShown(int node, const Arm &a, const Arm &b) const
{
    // Only a plain crossing of two lines: a lump of merged junctions has corners of all kinds,
    // and the corners beside a crow's foot hold its prongs.
    if (!m_drawn || m_drawn->isNull() || m_arms[size_t(node)].size() != 4 || footArm(a) || footArm(b))
        return false;
    return turnShownAt(nodeCentre(node), armDirection(a), armDirection(b));
}

// Where the lines leaving by some arms run: the terminal ports they reach, each with the least
// cost of a way there. At a junction a line goes straight on, or turns where turns() lets
// it at a cost; a line never turns back, and ends at the first box it meets but for
// one turning round that box's corner.
Network::Ways Network::reach(const std::vector<Arm> &from) const
{
    Ways ways;
    ways.cost.assign(m_ports.size(), std::numeric_limits<double>::infinity());
    ways.arrival.assign(m_ports.size(), -1);
    ways.parent.assign(m_chains.size() * 2, -1);
    std::vector<double> best(m_chains.size() * 2, std::numeric_limits<double>::infinity());
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (const Arm &arm : from) {
        best[size_t(stateOf(arm))] = 0;
        queue.push({0.0, stateOf(arm)});
    }
    while (!queue.empty()) {
        const auto [length, state] = queue.top();
        queue.pop();
        if (length > best[size_t(state)])
            continue;
        const Arm arm{state / 2, state % 2 == 0};
        const double there = length + m_lengths[size_t(arm.chain)];
        const int at = otherNode(arm);
        const Arm back{arm.chain, !arm.atFrom};
        // A line that meets a box near its corner running along the border, and leaves it
        // along the border again, turns round the corner: it goes on by the end's other lines
        // running along the border.
        int grazing = -1;
        int through = -1;
        if (isEnd(at) && !m_passing[size_t(at)]) {
            const int port = m_portOf[size_t(stateOf(back))];
            // A line meeting a box ends there, or passes it too close to be followed.
            if (port >= 0 && m_ports[size_t(port)].terminal && there < ways.cost[size_t(port)]) {
                ways.cost[size_t(port)] = there;
                ways.arrival[size_t(port)] = state;
            }
            if (port >= 0 && m_ports[size_t(port)].through >= 0)
                through = m_ports[size_t(port)].through;
            else if (port < 0 || m_ports[size_t(port)].terminal || !nearCorner(m_ends[size_t(at)]))
                continue;
            else
                grazing = port;
        }
        // A line passing an end goes on by the port across from the one it came in by.
        const std::vector<Arm> &leaving = through >= 0 ? m_ports[size_t(through)].arms : m_arms[size_t(at)];
        // A line crossing the junction just out from a crow's foot, where the foot's line has a
        // way on of its own, keeps its way: it does not turn into the foot, nor the foot's line
        // into it. Where another arm also runs straight on from the crossing line, which line
        // crosses cannot be told, and the turn stays open.
        const auto crosses = [&](const Arm &arm, const Arm &foot) {
            const Arm across = straightOn(at, arm);
            if (across.chain < 0 || across == foot)
                return false;
            bool wayOn = false;
            for (const Arm &other : m_arms[size_t(at)]) {
                if (other == foot || other == arm || other == across)
                    continue;
                if (bend(arm, other) >= StraightCosine || bend(across, other) >= StraightCosine)
                    return false;
                wayOn = wayOn || !footArm(other);
            }
            return wayOn;
        };
        // A circle merged into the junction hides which way the foot's line goes on from it.
        const bool crossingNearFoot =
            through < 0 && m_arms[size_t(at)].size() >= CrossingArms && !m_circleLump[size_t(at)];
        // A line passing a row of crow's feet goes on by its own arm; the feet's lines never
        // take it.
        const int passOn = grazing < 0 && through < 0 ? m_passOn[size_t(stateOf(back))] : -1;
        // Nor does it come back within a few steps to a junction it has passed: the ways
        // between are one line's ink thinned apart, or a border's ink it ran into and out of.
        std::array<int, LoopSteps> passed;
        passed.fill(-1);
        for (int k = 0, s = state; k < LoopSteps && s >= 0; ++k, s = ways.parent[size_t(s)])
            passed[size_t(k)] = otherNode(Arm{s / 2, s % 2 != 0});
        const auto loopsBack = [&](const Arm &next) {
            const int to = otherNode(next);
            return to != at && std::find(passed.cbegin(), passed.cend(), to) != passed.cend();
        };
        std::vector<Arm> onward;
        for (const Arm &next : leaving) {
            if (next == back || loopsBack(next) || merging(at, back, next))
                continue;
            if (grazing < 0 && through < 0
                && (passOn >= 0 ? stateOf(next) != passOn : m_passOn[size_t(stateOf(next))] >= 0))
                continue;
            if (grazing >= 0) {
                const int port = m_portOf[size_t(stateOf(next))];
                if (port < 0 || port == grazing || m_ports[size_t(port)].terminal)
                    continue;
            }
            if (crossingNearFoot && ((footArm(back) && crosses(next, back)) || (footArm(next) && crosses(back, next))))
                continue;
            onward.push_back(next);
        }
        for (const Arm &next : onward) {
            double step = there;
            if (onward.size() > 1) {
                const double c = bend(back, next);
                // Through a lump, lines running side by side each go on along their own.
                if (c >= StraightCosine && m_lump[size_t(at)]) {
                    // Two crow's feet of different ends straight across a lump but well aside
                    // are two lines' ends, not one line stepping over.
                    if (feetAside(back, next))
                        continue;
                    step += SideStepCost * sideStep(back, next);
                }
                // Near a box the closed ink may join two lines' bends into one crossing: the long
                // arms going on across from each other then lie apart.
                else if (c >= StraightCosine && m_crossingNearBox[size_t(at)])
                    step += SideStepCost * std::max(0.0, jog(back, next) - JogWidth);
                // Away from the boxes, lines a few pixels apart crossed by another thin into one
                // junction, where stepping from one's arm into the other's runs nearly straight.
                else if (c >= StraightCosine && m_arms[size_t(at)].size() > CrossingArms
                         && (stepsAside(at, back, next) || takesTwinsWay(at, back, next)
                             || turnsOffShown(at, back, next)))
                    continue;
                if (c < StraightCosine) {
                    if (!turns(at, back, next))
                        continue;
                    // A turn costs less the more its corner bends its way.
                    step += TurnCost * (1.0 - c);
                }
            }
            const int key = stateOf(next);
            if (step < best[size_t(key)]) {
                best[size_t(key)] = step;
                ways.parent[size_t(key)] = state;
                queue.push({step, key});
            }
        }
    }
    return ways;
}

// Whether the way joining p and q turns at a plain crossing showing no corner, where the lines
// coming in by both its arms could as well go on straight to other boxes.
bool Network::turnsAcrossStraightWays(const std::vector<Ways> &ways, int p, int q, OnwardBoxes &onwardBoxes) const
{
    const std::vector<Arm> way = wayBetween(ways, p, q);
    // Three boxes reached are enough to tell whether one is neither p's nor q's.
    const auto onward = [&](const Arm &arm) {
        std::optional<std::vector<int>> &found = onwardBoxes[size_t(stateOf(arm))];
        if (!found) {
            const Ways on = reach({arm});
            found.emplace();
            for (int r = 0; r < int(m_ports.size()) && found->size() < 3; ++r) {
                if (std::isfinite(on.cost[size_t(r)])
                    && std::find(found->cbegin(), found->cend(), boxOf(r)) == found->cend())
                    found->push_back(boxOf(r));
            }
        }
        return std::any_of(found->cbegin(), found->cend(), [&](int box) { return box != boxOf(p) && box != boxOf(q); });
    };
    for (size_t i = 1; i < way.size(); ++i) {
        const Arm &in = way[i - 1];
        const Arm &out = way[i];
        const int at = otherNode(in);
        const Arm back{in.chain, !in.atFrom};
        // A lump shows no corner either; a turn off a track into one of two feet facing across
        // it is as doubtful.
        if (m_lump[size_t(at)] && bend(back, out) < StraightCosine && facingFeet(at, back, out))
            return true;
        if (m_arms[size_t(at)].size() != CrossingArms || m_lump[size_t(at)] || bend(back, out) >= StraightCosine
            || cornerShown(at, back, out))
            continue;
        const Arm onIn = straightOn(at, back);
        const Arm onOut = straightOn(at, out);
        // Arms across from each other but well apart are no line going straight on.
        if (onIn.chain < 0 || onOut.chain < 0 || jog(back, onIn) > JogWidth || jog(out, onOut) > JogWidth)
            continue;
        if (onward(onIn) && onward(onOut))
            return true;
    }
    return false;
}

void Network::cover(const Ways &ways, int port, std::vector<uchar> &covered) const
{
    for (const Arm &arm : wayArms(ways, port))
        covered[size_t(arm.chain)] = 1;
}

// How many cells of the way into a port lie on or within the loop reach of a box.
int Network::cellsNear(const Ways &ways, int port, const QRectF &box) const
{
    const QRectF around = box.adjusted(-m_loopReach, -m_loopReach, m_loopReach, m_loopReach);
    int near = 0;
    for (const Arm &arm : wayArms(ways, port)) {
        for (const int cell : m_chains[size_t(arm.chain)].cells)
            near += around.contains(QPointF(m_grid.point(cell))) ? 1 : 0;
    }
    return near;
}

// The run of drawn ink along contact's middle row or column where a line at `at` meets it,
// within the contact; null where the line shows no ink there.
QRect Network::drawnRunAt(const QRect &contact, const QPoint &at) const
{
    const bool across = contact.width() > contact.height();
    const QPoint step = across ? QPoint(1, 0) : QPoint(0, 1);
    QPoint from = nearestIn(contact, QPointF(at)).toPoint();
    if (across)
        from.setY(contact.center().y());
    else
        from.setX(contact.center().x());
    const auto inked = [&](const QPoint &p) { return contact.contains(p) && inkIn(*m_drawn, p); };
    // The thickened line's middle may lie a pixel off the drawn one's.
    if (!inked(from))
        from = inked(from + step) ? from + step : from - step;
    if (!inked(from))
        return QRect();
    int low = 0;
    int high = 0;
    while (inked(from - step * (low + 1)))
        ++low;
    while (inked(from + step * (high + 1)))
        ++high;
    return QRect(from - step * low, from + step * high);
}

// Whether an end reaches to within a line's turn of one of its box's corners.
bool Network::nearCorner(const End &end) const
{
    const QRectF around = QRectF(end.contact).adjusted(-PassingCornerReach, -PassingCornerReach, PassingCornerReach,
                                                       PassingCornerReach);
    return around.contains(end.rect.topLeft()) || around.contains(end.rect.topRight())
        || around.contains(end.rect.bottomLeft()) || around.contains(end.rect.bottomRight());
}

// The ports of the ends: each line leaving an end is one, the prongs of a crow's foot that
// meet again close by being one line. A port leaving its box along the border rather than
// away from it is a line passing the box, not ending there. With partedEnds, two ports meeting
// the border apart are two lines, not one turning there.
void Network::findPorts(bool partedEnds)
{
    m_partedTurns = false;
    m_ports.clear();
    m_portOf.assign(m_chains.size() * 2, -1);
    m_passing.assign(m_ends.size(), 0);
    for (int end = 0; end < int(m_ends.size()); ++end) {
        const End &e = m_ends[size_t(end)];
        const int first = int(m_ports.size());
        std::vector<QPoint> starts;  // per port: where its first arm leaves the end
        // The nodes the end touches itself, by an arm of no pixels.
        std::vector<int> touched;
        for (const Arm &arm : m_arms[size_t(end)]) {
            if (m_chains[size_t(arm.chain)].cells.empty())
                touched.push_back(otherNode(arm));
        }
        for (const Arm &arm : m_arms[size_t(end)]) {
            const Chain &chain = m_chains[size_t(arm.chain)];
            const int far = otherNode(arm);
            const QPoint start = chain.cells.empty() ? QRect(e.contact).center()
                                                     : m_grid.point(arm.atFrom ? chain.cells.front() : chain.cells.back());
            // In an end no wider than a crow's foot, a few pixels along the border into a node
            // the end touches itself are a bar's half beside its line, thinned apart from the
            // end where a noisy picture's speck on the border left a gap between them: no line
            // of its own. Along a longer end they may be a line passing along the border.
            if (!chain.cells.empty() && int(chain.cells.size()) <= EndDepth && contactSpread(e.contact) <= MaxForkSpread
                && std::find(touched.cbegin(), touched.cend(), far) != touched.cend()
                && cosine(armDirection(arm), outwardNormal(e.rect, QPointF(start))) < LeavingCosine)
                continue;
            const bool prong = int(chain.cells.size()) <= prongLength() && !isEnd(far);
            int port = -1;
            for (int p = first; prong && p < int(m_ports.size()); ++p) {
                const QPoint apart = start - starts[size_t(p - first)];
                if (m_ports[size_t(p)].prongsMeet == far
                    && std::max(std::abs(apart.x()), std::abs(apart.y())) <= ProngSpread * prongScale())
                    port = p;
            }
            if (port < 0) {
                port = int(m_ports.size());
                m_ports.push_back({end, {}, QPointF(), false, prong ? far : -1, QRect(), -1, false, false, QRect(), QRect(), QRect()});
                starts.push_back(start);
            }
            m_ports[size_t(port)].arms.push_back(arm);
            // The line's own contact: that of the pieces of the end its first pixel touches.
            // Lines ending side by side on one border are one end, whose whole contact is
            // theirs together and shows no one line's marks.
            if (!chain.cells.empty()) {
                const int cell = arm.atFrom ? chain.cells.front() : chain.cells.back();
                for (const QPoint &offset : Ring) {
                    const int piece = m_pieceOf[size_t(m_grid.step(cell, offset))];
                    if (piece >= 0 && m_endOf[size_t(m_grid.step(cell, offset))] == end)
                        m_ports[size_t(port)].contact |= m_pieceContacts[size_t(piece)];
                }
            }
            m_ports[size_t(port)].direction += armDirection(arm) / std::max(1.0, std::hypot(armDirection(arm).x(),
                                                                                            armDirection(arm).y()));
            m_portOf[size_t(stateOf(arm))] = port;
        }
        // A line leaving an end wider than a crow's foot by a junction touching it leaves
        // where the junction is nearest, and meets the border there about as wide as a foot:
        // whether it shows a mark is read there.
        for (int p = first; p < int(m_ports.size()) && contactSpread(e.contact) > MaxForkSpread; ++p) {
            Port &port = m_ports[size_t(p)];
            if (port.arms.size() != 1 || !m_chains[size_t(port.arms.front().chain)].cells.empty())
                continue;
            const int far = otherNode(port.arms.front());
            const QPointF at = nodeCentre(far);
            port.near = ownContactAt(e.contact, at);
        }
        int along = 0;
        const QPointF side = outwardNormal(e.rect, QRectF(e.contact).center());
        for (int p = first; p < int(m_ports.size()); ++p) {
            Port &port = m_ports[size_t(p)];
            along += cosine(port.direction, side) >= LeavingCosine ? 0 : 1;
            // Whether it ends here is judged by the side it leaves from: an end at a box's corner
            // takes in two sides.
            port.terminal = cosine(port.direction, outwardNormal(e.rect, QPointF(starts[size_t(p - first)])))
                >= LeavingCosine;
        }
        const auto runsAlong = [&](const Port &port) { return cosine(port.direction, side) < LeavingCosine; };
        // A port leaving square from its side (terminal, as judged above) where that side runs:
        // not past the corner.
        const auto leavesBeside = [&](int p) {
            const QPointF start(starts[size_t(p - first)]);
            const bool acrossX = outwardNormal(e.rect, start).x() != 0.0;
            return m_ports[size_t(p)].terminal
                && (acrossX ? start.y() >= e.rect.top() && start.y() <= e.rect.bottom()
                            : start.x() >= e.rect.left() && start.x() <= e.rect.right());
        };
        // A line leaving square from between the extremes of a contact running along the
        // border, longer than lines ending side by side span, ends where it meets the border:
        // the ink along the border goes on past it both ways, another line's. One meeting it
        // at an extreme may be the line turning there to run along it.
        for (int p = first; p < int(m_ports.size()); ++p) {
            Port &port = m_ports[size_t(p)];
            const QRect run = contactOf(port);
            if (!port.terminal || port.arms.size() != 1 || contactSpread(run) <= AlongBorderSpread
                || std::min(run.width(), run.height()) > EndDepth)
                continue;
            const QPointF start(starts[size_t(p - first)]);
            if (contactExtreme(run, start) != 0)
                continue;
            port.meets = ownContactAt(run, start);
            qCDebug(lcLinks) << "  port" << p << "meets its border at" << port.meets;
        }
        // Two lines leaving straight on into each other, as passes tells, are one line followed
        // on through the end, and end here neither way.
        const auto passThrough = [&](const auto &passes) {
            for (int p = first; p < int(m_ports.size()); ++p) {
                for (int q = p + 1; q < int(m_ports.size()); ++q) {
                    Port &one = m_ports[size_t(p)];
                    Port &other = m_ports[size_t(q)];
                    if (one.through >= 0 || other.through >= 0 || cosine(one.direction, -other.direction) < StraightCosine
                        || !passes(one, other))
                        continue;
                    one.through = q;
                    other.through = p;
                    one.terminal = other.terminal = false;
                }
            }
        };
        // A line turning at the border meets it at one place: two ports whose own contacts
        // lie apart along one side are two lines, each ending there or passing. Round a
        // corner they lie apart on two sides.
        const auto apart = [&](int p, int q) {
            const QRect a = m_ports[size_t(p)].contact;
            const QRect b = m_ports[size_t(q)].contact;
            return !a.isNull() && !b.isNull() && !a.adjusted(-1, -1, 1, 1).intersects(b)
                && outwardNormal(e.rect, QRectF(a).center()) == outwardNormal(e.rect, QRectF(b).center());
        };
        // A line crossing the end's foot goes on through it, and ends here neither way.
        const std::array<int, 2> &crossed = m_crossedAt[size_t(end)];
        const int crossing = crossed[0] >= 0 ? m_portOf[size_t(crossed[0])] : -1;
        const int crossingOn = crossed[1] >= 0 ? m_portOf[size_t(crossed[1])] : -1;
        if (crossing >= 0 && crossingOn >= 0 && crossing != crossingOn) {
            m_ports[size_t(crossing)].through = crossingOn;
            m_ports[size_t(crossingOn)].through = crossing;
            m_ports[size_t(crossing)].terminal = m_ports[size_t(crossingOn)].terminal = false;
        }
        // A line running along the border here and turning away from the box passes it at
        // its corner: nothing ends here, and the line is followed through. Where more lines
        // meet at one end (a corner of a small box) that cannot be told. Two lines each leaving
        // square from its own side, beside the box rather than past its corner, both end there:
        // lines drawn to either side of a corner close by it. Ports meeting the border apart
        // are read so only until crossed ends are joined: a line crossing a foot just off the
        // border shows them so too.
        else if (along == 1 && int(m_ports.size()) - first == 2 && !(leavesBeside(first) && leavesBeside(first + 1))
                 && !(partedEnds && apart(first, first + 1))) {
            m_partedTurns = m_partedTurns || apart(first, first + 1);
            m_passing[size_t(end)] = 1;
            for (int p = first; p < int(m_ports.size()); ++p)
                m_ports[size_t(p)].terminal = false;
        }
        // An end running along its border far further than a crow's foot spreads is a line
        // passing close by the box (or over the closed gap beside it): two of its lines running
        // on along the border straight across from each other are that line, followed on
        // through the end; the lines leaving it square end there.
        if (!m_passing[size_t(end)] && contactSpread(e.contact) > PassingContactSpread
            && std::min(e.contact.width(), e.contact.height()) <= EndDepth)
            passThrough([&](const Port &one, const Port &other) { return runsAlong(one) && runsAlong(other); });
        // A crow's foot belongs to one line. Two more lines leaving an end no wider than a foot
        // straight on into each other, one of them along the border, are one line passing close
        // by the foot: it is followed on through the end, and ends there neither way.
        if (!m_passing[size_t(end)] && int(m_ports.size()) - first > 2 && contactSpread(e.contact) <= MaxForkSpread)
            passThrough([&](const Port &one, const Port &other) { return runsAlong(one) || runsAlong(other); });
        // A line passing close by along the whole of a long end may turn off at its far end,
        // beside the box: it comes in along the border at one extreme of the contact and
        // leaves at the other, still heading on, or comes round the box's corner there close
        // by, along the box's other side. It is followed on through the end; the lines leaving
        // between its extremes end here, each where it meets the border, not along the
        // passing line's length. An end reaching along two sides of its box (a line rounding
        // the corner close by) is read so along each side.
        const auto passesBy = [&](const QRect &run, const QPointF &outward) {
            const bool across = run.width() > run.height();
            const bool ownEnd = run == e.contact;
            const auto onRun = [&](int p) {
                const QPointF at(starts[size_t(p - first)]);
                const QPointF off = at - nearestIn(run, at);
                return ownEnd || std::max(std::abs(off.x()), std::abs(off.y())) <= EndDepth;
            };
            // +1 or -1 at an extreme of the contact, pointing on past it; 0 between.
            const auto extreme = [&](int p) { return contactExtreme(run, QPointF(starts[size_t(p - first)])); };
            const auto heading = [&](const Port &port) {
                const QPointF d = port.direction / std::max(1e-9, std::hypot(port.direction.x(), port.direction.y()));
                return across ? d.x() : d.y();
            };
            const auto leaves = [&](const Port &port) { return cosine(port.direction, outward) >= LeavingCosine; };
            // The extreme reaches the box's corner, and the line leaves it across the box.
            const auto rounds = [&](const Port &port, int from) {
                const int tip = from < 0 ? (across ? run.left() : run.top()) : (across ? run.right() : run.bottom());
                const double corner = from < 0 ? (across ? e.rect.left() : e.rect.top())
                                               : (across ? e.rect.right() : e.rect.bottom());
                return from * (tip - corner) >= 0.0 && cosine(port.direction, -outward) >= StraightCosine;
            };
            bool passedBy = false;
            for (int p = first; p < int(m_ports.size()) && !passedBy; ++p) {
                for (int q = first; q < int(m_ports.size()) && !passedBy; ++q) {
                    Port &in = m_ports[size_t(p)];
                    Port &out = m_ports[size_t(q)];
                    if (p == q || in.through >= 0 || out.through >= 0 || !onRun(p) || !onRun(q))
                        continue;
                    const int from = extreme(p);
                    const int to = extreme(q);
                    if (from == 0 || to != -from || leaves(in) || !leaves(out) || to * heading(out) < 0.0
                        || (from * heading(in) < StraightCosine && !rounds(in, from)))
                        continue;
                    in.through = q;
                    out.through = p;
                    in.terminal = out.terminal = false;
                    passedBy = true;
                }
            }
            for (int p = first; p < int(m_ports.size()) && passedBy; ++p) {
                Port &port = m_ports[size_t(p)];
                if (port.through >= 0 || !onRun(p))
                    continue;
                port.contact = port.near.isNull() ? ownContactAt(run, QPointF(starts[size_t(p - first)])) : port.near;
            }
        };
        if (!m_passing[size_t(end)] && int(m_ports.size()) - first > 2 && contactSpread(e.contact) > PassingContactSpread
            && std::min(e.contact.width(), e.contact.height()) <= EndDepth)
            passesBy(e.contact, side);
        else if (!m_passing[size_t(end)] && int(m_ports.size()) - first > 2
                 && std::min(e.contact.width(), e.contact.height()) > MaxForkSpread) {
            for (const QPoint &step : SideSteps) {
                const QRect leg = alongSide(e.contact, e.rect, QPointF(step));
                if (!leg.isNull() && contactSpread(leg) > PassingContactSpread)
                    passesBy(leg, QPointF(step));
            }
        }
        // Lines ending side by side close together meet the border as one contact no wider
        // than a crow's foot, their bars run together in the thickened ink. Where each line
        // ending there meets it as thin as drawn, further apart than a crow's foot's prongs,
        // each has its own contact, where its line is.
        for (int p = first; p < int(m_ports.size()) && m_drawn && !m_drawn->isNull(); ++p) {
            const QRect contact = contactOf(m_ports[size_t(p)]);
            const auto onContact = [&](const Port &other) { return contactOf(other) == contact; };
            // Each contact once, from the first of its ports.
            if (contact.isNull() || contactSpread(contact) > MaxForkSpread
                || std::any_of(m_ports.cbegin() + first, m_ports.cbegin() + p, onContact))
                continue;
            std::vector<int> sharing;
            for (int q = p; q < int(m_ports.size()); ++q) {
                if (onContact(m_ports[size_t(q)]))
                    sharing.push_back(q);
            }
            std::vector<QRect> runs;
            for (const int q : sharing) {
                const Port &port = m_ports[size_t(q)];
                if (!port.terminal || port.through >= 0 || !port.near.isNull() || port.arms.size() != 1)
                    break;
                // A line leaving by a junction on the end has no pixel of its own there: it
                // leaves where the junction lies.
                const int far = otherNode(port.arms.front());
                const QPoint at = !m_chains[size_t(port.arms.front().chain)].cells.empty()
                    ? starts[size_t(q - first)]
                    : nodeCentre(far).toPoint();
                const QRect run = drawnRunAt(contact, at);
                // Farther apart than a crow's foot's prongs, which cross the contact as thin.
                const bool apart = std::none_of(runs.cbegin(), runs.cend(), [&](const QRect &r) {
                    return r.adjusted(-ThinContact, -ThinContact, ThinContact, ThinContact).intersects(run);
                });
                if (run.isNull() || contactSpread(run) > ThinContact || !apart)
                    break;
                runs.push_back(run);
            }
            if (sharing.size() < 2 || runs.size() != sharing.size())
                continue;
            for (size_t k = 0; k < sharing.size(); ++k)
                m_ports[size_t(sharing[k])].own = runs[k];
        }
    }
    // Where most lines of a connector end in marks, a line meeting a box bare most likely runs
    // on under it. A crow's foot's prongs, or an end wider than one, show a mark whatever the
    // reading says.
    if (m_drawn && !m_drawn->isNull()) {
        std::vector<int> marking(m_ports.size(), 0);
        int marked = 0;
        int bare = 0;
        for (size_t p = 0; p < m_ports.size(); ++p) {
            const Port &port = m_ports[p];
            const QRect contact = port.near.isNull() ? contactOf(port) : port.near;
            if (!port.terminal || port.arms.size() > 1 || contactSpread(contact) > MaxForkSpread)
                continue;
            marking[p] = endMarking(*m_drawn, m_ends[size_t(port.end)].rect, contact);
            marked += marking[p] > 0;
            bare += marking[p] < 0;
        }
        for (size_t p = 0; p < m_ports.size(); ++p)
            m_ports[p].bare = marked > bare && marking[p] < 0;
    }
}

// A line running along a row of crow's feet through their tips, close to the border, closes
// with them into one lump, but is none of the feet's lines: an arm along the border nearer to
// it than the lump's middle goes on by the arm straight across the lump, and no foot's line
// takes either.
void Network::findPassingLines()
{
    m_passOn.assign(m_chains.size() * 2, -1);
    for (int n = int(m_ends.size()); n < nodeCount(); ++n) {
        if (!m_lump[size_t(n)] || node(n) != n)
            continue;
        const std::vector<Arm> &arms = m_arms[size_t(n)];
        std::vector<int> ends;
        for (const Arm &arm : arms) {
            const int port = footPort(arm);
            if (port >= 0 && std::find(ends.cbegin(), ends.cend(), m_ports[size_t(port)].end) == ends.cend())
                ends.push_back(m_ports[size_t(port)].end);
        }
        for (const int end : ends) {
            std::vector<int> ports;
            for (const Arm &arm : arms) {
                const int port = footPort(arm);
                if (port >= 0 && m_ports[size_t(port)].end == end
                    && std::find(ports.cbegin(), ports.cend(), port) == ports.cend())
                    ports.push_back(port);
            }
            if (ports.size() < 2)
                continue;
            const End &e = m_ends[size_t(end)];
            const QPointF border = QRectF(e.contact).center();
            const QPointF out = outwardNormal(e.rect, border);
            const auto beyond = [&](const QPointF &p) { return QPointF::dotProduct(p - border, out); };
            const double middle = beyond(nodeCentre(n));
            const auto free = [&](const Arm &arm) { return footPort(arm) < 0 && m_passOn[size_t(stateOf(arm))] < 0; };
            const auto along = [&](const Arm &arm) { return std::abs(cosine(armDirection(arm), out)) < LeavingCosine; };
            for (const Arm &passing : arms) {
                if (!free(passing) || !along(passing)
                    || beyond(m_places[size_t(passing.chain)][passing.atFrom ? 0 : 1]) >= middle)
                    continue;
                // Of the arms straight across, the one least aside: lines beside it run on along
                // their own.
                Arm on{-1, true};
                double aside = std::numeric_limits<double>::infinity();
                for (const Arm &other : arms) {
                    if (free(other) && stateOf(other) != stateOf(passing) && bend(passing, other) >= StraightCosine
                        && sideStep(passing, other) < aside) {
                        aside = sideStep(passing, other);
                        on = other;
                    }
                }
                if (on.chain < 0)
                    continue;
                m_passOn[size_t(stateOf(passing))] = stateOf(on);
                m_passOn[size_t(stateOf(on))] = stateOf(passing);
            }
        }
    }
}

// What a connector's lines were taken to be, for looking into a link found or missed: its
// ends, and each port with its partner and the cost of its ways to the others.
void Network::logPairing(const std::vector<std::vector<double>> &cost, const std::vector<int> &partner) const
{
    qCDebug(lcLinks) << "connector of" << m_ends.size() << "ends," << m_ports.size() << "ports," << m_chains.size()
                     << "chains";
    for (size_t e = 0; e < m_ends.size(); ++e) {
        qCDebug(lcLinks).nospace() << "  end " << e << ": box " << m_ends[e].box << " " << m_ends[e].rect
                                   << ", contact " << m_ends[e].contact << (m_passing[e] ? ", passed" : "")
                                   << (m_crossedAt[e][0] >= 0 ? ", crossed" : "");
    }
    for (size_t p = 0; p < m_ports.size(); ++p) {
        const Port &port = m_ports[p];
        QStringList ways;
        for (size_t q = 0; q < m_ports.size(); ++q) {
            if (std::isfinite(cost[p][q]))
                ways.append(QStringLiteral("%1:%2").arg(q).arg(cost[p][q], 0, 'f', 1));
        }
        qCDebug(lcLinks).nospace() << "  port " << p << ": end " << port.end << ", box " << boxOf(int(p))
                                   << (port.terminal ? "" : ", passing") << (port.bare ? " bare" : "")
                                   << (port.runsOn ? ", runs on" : "")
                                   << qPrintable(port.through >= 0 ? QStringLiteral(", through %1").arg(port.through) : QString())
                                   << ", leaves " << port.direction << ", contact " << contactOf(port)
                                   << ", own " << port.own
                                   << ", " << port.arms.size() << " arms, partner " << partner[p] << ", ways "
                                   << ways.join(u' ');
    }
}

// Whether the way joining p and q steps aside: it turns off its way and within JogSpan pixels
// runs on again as it came, as a line between two boxes a little offset does. Where the ink
// of lines side by side thins into one, the second turn may show only as the way running on
// aslant.
bool Network::jogs(const std::vector<Ways> &ways, int p, int q) const
{
    const std::vector<Arm> path = wayBetween(ways, p, q);
    // Looked at both ways along: along holds the arms travelled, in order.
    const auto stepsAsideAlong = [&](const std::vector<Arm> &along) {
        for (size_t i = 1; i + 1 < along.size(); ++i) {
            const Arm back{along[i - 1].chain, !along[i - 1].atFrom};
            if (bend(back, along[i]) >= StraightCosine || m_lengths[size_t(along[i].chain)] > JogSpan)
                continue;
            const QPointF came = -armDirection(back);
            const QPointF on = nodeCentre(otherNode(along[i + 1])) - nodeCentre(otherNode(along[i]));
            const double length = std::hypot(on.x(), on.y());
            if (length > 0 && came.x() * on.x() + came.y() * on.y() >= StraightCosine * length)
                return true;
        }
        return false;
    };
    std::vector<Arm> reversed(path.size());
    std::transform(path.crbegin(), path.crend(), reversed.begin(), [](const Arm &arm) { return Arm{arm.chain, !arm.atFrom}; });
    return stepsAsideAlong(path) || stepsAsideAlong(reversed);
}

// Whether exchanging p-q and r-s for a-r and b-s (a, b being p, q either way) only swaps which
// line goes on where two lines run together round a corner: the stretch the pairing's two ways
// share turns, spanning more than JogSpan both across and along (sharedTurnSpan), and the
// exchanged ways run along the same pieces of line as the pairing (sameChains). The lines meet
// and part at the same junctions, making the same turns either way, and what the detour favours
// there is only how far apart the ports are.
bool Network::sharedTurnSpan(const std::vector<Arm> &one, const std::vector<Arm> &other) const
{
    QRect span;
    for (const Arm &arm : one) {
        if (std::none_of(other.cbegin(), other.cend(), [&](const Arm &o) { return o.chain == arm.chain; }))
            continue;
        for (const int cell : m_chains[size_t(arm.chain)].cells)
            span |= QRect(m_grid.point(cell), QSize(1, 1));
    }
    return span.width() > JogSpan && span.height() > JogSpan;
}

bool Network::sameChains(const std::vector<Arm> &one, const std::vector<Arm> &other, const std::vector<Arm> &first,
                         const std::vector<Arm> &second) const
{
    if (one.empty() || other.empty() || first.empty() || second.empty())
        return false;
    const auto chainsOf = [](const std::vector<Arm> &x, const std::vector<Arm> &y) {
        std::vector<int> chains;
        for (const std::vector<Arm> *way : {&x, &y}) {
            for (const Arm &arm : *way)
                chains.push_back(arm.chain);
        }
        std::sort(chains.begin(), chains.end());
        return chains;
    };
    return chainsOf(one, other) == chainsOf(first, second);
}

// Each end's box and the one other box it meets, edge to edge or drawn over it, where it
// meets exactly one.
void Network::findMeetings(const QList<QRectF> &boxes)
{
    m_meets.assign(m_ends.size(), -1);
    for (size_t e = 0; e < m_ends.size(); ++e)
        m_meets[e] = meetingBox(boxes, m_ends[e].box);
}

// Whether two ports' lines each go in under their box and turn there, the two boxes meeting
// each other and no other: each line's hidden end lies where they meet, at the other box, and
// the line joins the two with its marks out of sight.
bool Network::hiddenBetween(int p, int q) const
{
    const Port &one = m_ports[size_t(p)];
    const Port &other = m_ports[size_t(q)];
    return one.runsOn && other.runsOn && boxOf(p) != boxOf(q) && m_meets[size_t(one.end)] == boxOf(q)
        && m_meets[size_t(other.end)] == boxOf(p);
}

// The ports paired once each with the least total cost of their ways, a pair's two ports
// on different boxes or at two places of one box its line loops back to; a port without a
// way to any other stays alone. A pair is kept only
// where no other pairing of about the same cost joins other boxes: lines that share a track
// over its whole length cannot be told apart, and a wrong link is worse than a missing one.
// Where rows name the boxes (named), the pairing joining more boxes named so is taken.
std::vector<ConnectorJoin> Network::joins(int *uncertain, const NamedBoxPairs *named) const
{
    std::vector<ConnectorJoin> joins;
    if (m_arms.empty())
        return joins;
    const int n = int(m_ports.size());
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> cost(size_t(n), std::vector<double>(size_t(n), infinity));
    std::vector<Ways> ways(static_cast<size_t>(n));
    std::vector<std::vector<uchar>> alongBox(size_t(n), std::vector<uchar>(size_t(n), 0));
    // A way costs what it runs beyond the distance between its ends.
    const auto detour = [&](int p, int q, double length) {
        const QPointF from = placeOf(p);
        const QPointF to = placeOf(q);
        return length - std::abs(to.x() - from.x()) - std::abs(to.y() - from.y());
    };
    for (int p = 0; p < n; ++p) {
        if (!m_ports[size_t(p)].terminal)
            continue;
        ways[size_t(p)] = reach(m_ports[size_t(p)].arms);
        const std::vector<double> &found = ways[size_t(p)].cost;
        for (int q = 0; q < n; ++q) {
            if (q == p || !std::isfinite(found[size_t(q)]))
                continue;
            const double d = detour(p, q, found[size_t(q)]);
            // Two places of one box are joined by a line that leaves it and comes back, as a
            // box's relationship with itself does, never by one running along it.
            if (boxOf(q) == boxOf(p) && (m_ports[size_t(q)].end == m_ports[size_t(p)].end || d < 2 * m_loopReach))
                continue;
            // One coming back along the border, close by, to go in is no loop either; the two
            // ports may still be one line's, which then links nothing.
            if (boxOf(q) == boxOf(p)
                && cellsNear(ways[size_t(p)], q, m_ends[size_t(m_ports[size_t(p)].end)].rect)
                    > SelfLoopNearReaches * m_loopReach)
                alongBox[size_t(p)][size_t(q)] = alongBox[size_t(q)][size_t(p)] = 1;
            cost[size_t(p)][size_t(q)] = std::min(cost[size_t(p)][size_t(q)], d);
        }
    }
    for (int p = 0; p < n; ++p) {
        for (int q = p + 1; q < n; ++q) {
            const double c = std::min(cost[size_t(p)][size_t(q)], cost[size_t(q)][size_t(p)]);
            cost[size_t(p)][size_t(q)] = cost[size_t(q)][size_t(p)] = c;
        }
    }
    // A line usually joins a one end with a many end, whose crow's foot meets its box wider.
    // Where pairings cost the same, one joining such ends beats one joining ends alike.
    const auto spreadOf = [&](int p) {
        const Port &port = m_ports[size_t(p)];
        return port.own.isNull() ? contactSpread(port.contact) : contactSpread(port.own);
    };
    const auto known = [&](int p) { return !m_ports[size_t(p)].contact.isNull() || !m_ports[size_t(p)].own.isNull(); };
    const auto apartOf = [&](int p, int q) { return std::abs(spreadOf(p) - spreadOf(q)); };
    const auto ends = [&](int p, int q) {
        if (!known(p) || !known(q))
            return EndKinds::Unknown;
        const int apart = apartOf(p, q);
        return apart >= ForkSpreadMargin ? EndKinds::OneAndMany
            : apart <= AlikeSpread       ? EndKinds::Alike
                                         : EndKinds::Unknown;
    };
    // Ends whose widths are both known and not plainly one and many: two wide ends, as a
    // picture drawn larger shows crow's feet, may differ by the margin and still be alike.
    const auto nearlyAlike = [&](int p, int q) {
        return known(p) && known(q)
            && (ends(p, q) != EndKinds::OneAndMany
                || apartOf(p, q) * SpreadShare <= std::max(spreadOf(p), spreadOf(q)));
    };
    // Lines drawn over each other along a stretch and parting after it cost the same paired
    // either way; a row of one box naming the other tells which boxes they link.
    const auto names = [&](int x, int y) {
        return named && boxOf(x) != boxOf(y) && named->contains(namedPairOf(boxOf(x), boxOf(y)));
    };
    const auto namedJoins = [&](int a, int b, int c, int d) { return int(names(a, b)) + int(names(c, d)); };
    // What the pairing weighs: the cost, and a little more for ends alike, so that of two
    // pairings the same but for that, the other is taken.
    std::vector<std::vector<double>> weight = cost;
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            if (std::isfinite(cost[size_t(p)][size_t(q)]) && ends(p, q) == EndKinds::Alike)
                weight[size_t(p)][size_t(q)] += AlikeWeight;
            // Of pairings costing the same to a hair, the one joining ends less alike.
            if (std::isfinite(cost[size_t(p)][size_t(q)]) && known(p) && known(q))
                weight[size_t(p)][size_t(q)] +=
                    AlikeTilt * std::max(0, ForkSpreadMargin - apartOf(p, q)) / ForkSpreadMargin;
            if (std::isfinite(cost[size_t(p)][size_t(q)]) && (m_ports[size_t(p)].bare || m_ports[size_t(q)].bare))
                weight[size_t(p)][size_t(q)] += BarePenalty;
            if (std::isfinite(cost[size_t(p)][size_t(q)]) && names(p, q))
                weight[size_t(p)][size_t(q)] -= NamedPairWeight;
        }
    }
    // A pairing whose way turns at a plain crossing where both lines could go on, or whose two
    // lines run on as drawn past each other, is left uncertain below; weighed as such, it does
    // not take ports from pairings that can be sure.
    OnwardBoxes onwardBoxes(m_chains.size() * 2);
    std::vector<std::vector<uchar>> doubtful(size_t(n), std::vector<uchar>(size_t(n), 0));
    for (int p = 0; p < n; ++p) {
        for (int q = p + 1; q < n; ++q) {
            if (std::isfinite(cost[size_t(p)][size_t(q)])
                && (turnsAcrossStraightWays(ways, p, q, onwardBoxes) || passEachOther(p, q))) {
                doubtful[size_t(p)][size_t(q)] = doubtful[size_t(q)][size_t(p)] = 1;
                weight[size_t(p)][size_t(q)] += DoubtfulTurnPenalty;
                weight[size_t(q)][size_t(p)] += DoubtfulTurnPenalty;
            }
        }
    }
    // Greedy pairs, cheapest first, then improved by exchanging partners while that helps.
    std::vector<int> partner(size_t(n), -1);
    std::vector<std::tuple<double, int, int>> candidates;
    for (int p = 0; p < n; ++p) {
        for (int q = p + 1; q < n; ++q) {
            if (std::isfinite(weight[size_t(p)][size_t(q)]))
                candidates.push_back({weight[size_t(p)][size_t(q)], p, q});
        }
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto &[c, p, q] : candidates) {
        if (partner[size_t(p)] < 0 && partner[size_t(q)] < 0) {
            partner[size_t(p)] = q;
            partner[size_t(q)] = p;
        }
    }
    // What a port and its partner cost together; a port alone costs more than any way.
    const auto held = [&](int p, int q) { return q < 0 ? AlonePenalty : weight[size_t(p)][size_t(q)]; };
    for (int round = 0; round < MaxPairingRounds; ++round) {
        bool improved = false;
        for (int p = 0; p < n; ++p) {
            for (int r = 0; r < n; ++r) {
                const int q = partner[size_t(p)];
                const int s = partner[size_t(r)];
                if (r == p || r == q || !std::isfinite(weight[size_t(p)][size_t(r)]))
                    continue;
                // p-q and r-s become p-r and q-s.
                const double now = held(p, q) + held(r, s);
                const double rest = q >= 0 && s >= 0 ? std::min(weight[size_t(q)][size_t(s)], 2 * AlonePenalty)
                                                     : (q >= 0 || s >= 0 ? AlonePenalty : 0.0);
                if (weight[size_t(p)][size_t(r)] + rest + 0.5 >= now)
                    continue;
                const bool restPaired = q >= 0 && s >= 0 && weight[size_t(q)][size_t(s)] < 2 * AlonePenalty;
                if (q >= 0)
                    partner[size_t(q)] = restPaired ? s : -1;
                if (s >= 0)
                    partner[size_t(s)] = restPaired ? q : -1;
                partner[size_t(p)] = r;
                partner[size_t(r)] = p;
                improved = true;
            }
        }
        // A port left alone takes a paired one's partner whose own partner can pair with
        // another port left alone.
        for (int p = 0; p < n; ++p) {
            for (int r = 0; r < n && partner[size_t(p)] < 0; ++r) {
                const int s = partner[size_t(r)];
                if (r == p || s < 0 || !std::isfinite(cost[size_t(p)][size_t(r)]))
                    continue;
                int t = -1;
                for (int u = 0; u < n; ++u) {
                    if (u != p && u != s && partner[size_t(u)] < 0 && std::isfinite(cost[size_t(s)][size_t(u)])
                        && (t < 0 || cost[size_t(s)][size_t(u)] < cost[size_t(s)][size_t(t)]))
                        t = u;
                }
                if (t < 0)
                    continue;
                partner[size_t(p)] = r;
                partner[size_t(r)] = p;
                partner[size_t(s)] = t;
                partner[size_t(t)] = s;
                improved = true;
            }
        }
        improved = rotateThreePairs(weight, partner) || improved;
        if (!improved)
            break;
    }
    // Two pairings each joining ends nearly alike (bars with bars, feet with feet), where the
    // exchange joins each one end with a many end at the same cost, give way to the exchange:
    // the ways alone cannot tell them apart.
    for (int p = 0; p < n; ++p) {
        for (int r = 0; r < n; ++r) {
            const int q = partner[size_t(p)];
            const int s = partner[size_t(r)];
            if (q < 0 || s < 0 || r == p || r == q || !nearlyAlike(p, q) || !nearlyAlike(r, s)
                || ends(p, r) != EndKinds::OneAndMany || ends(q, s) != EndKinds::OneAndMany
                || !std::isfinite(cost[size_t(p)][size_t(r)]) || !std::isfinite(cost[size_t(q)][size_t(s)])
                || doubtful[size_t(p)][size_t(r)] || doubtful[size_t(q)][size_t(s)]
                || std::abs(cost[size_t(p)][size_t(r)] + cost[size_t(q)][size_t(s)] - cost[size_t(p)][size_t(q)]
                            - cost[size_t(r)][size_t(s)])
                    > AlikeWeight)
                continue;
            partner[size_t(p)] = r;
            partner[size_t(r)] = p;
            partner[size_t(q)] = s;
            partner[size_t(s)] = q;
        }
    }
    if (lcLinks().isDebugEnabled())
        logPairing(cost, partner);
    const auto boxPair = [&](int p, int q) {
        return std::pair<int, int>(std::min(boxOf(p), boxOf(q)), std::max(boxOf(p), boxOf(q)));
    };
    QSet<QPair<int, int>> joined;
    QHash<QPair<int, int>, int> bareJoin;  // per pair joined: the join made by a bare port, else -1
    // The chains some pairing, sure or not, runs along: a stretch no pairing explains is a
    // line between two tracks.
    std::vector<uchar> covered(m_chains.size(), 0);
    const auto coverPair = [&](int p, int q) {
        if (ways[size_t(p)].arrival.empty() || ways[size_t(p)].arrival[size_t(q)] < 0)
            cover(ways[size_t(q)], p, covered);
        else
            cover(ways[size_t(p)], q, covered);
    };
    // Lines that end side by side at one place of a box may be paired either way round at
    // about the same cost: the links are the same, but which line's marks are whose is not
    // known, and such ports keep the contact of their whole end.
    std::vector<uchar> interchangeable(size_t(n), 0);
    for (int p = 0; p < n; ++p) {
        const int q = partner[size_t(p)];
        for (int r = 0; r < n && q >= 0; ++r) {
            const int s = partner[size_t(r)];
            if (r == p || r == q || s < 0)
                continue;
            const double now = cost[size_t(p)][size_t(q)] + cost[size_t(r)][size_t(s)];
            if (m_ports[size_t(r)].end == m_ports[size_t(q)].end
                && cost[size_t(p)][size_t(r)] + cost[size_t(q)][size_t(s)] <= now + PairingTolerance)
                interchangeable[size_t(q)] = interchangeable[size_t(r)] = 1;
        }
    }
    const auto joinContact = [&](int port) {
        const Port &one = m_ports[size_t(port)];
        return interchangeable[size_t(port)] ? m_ends[size_t(one.end)].contact
            : !one.meets.isNull()              ? one.meets
            : !one.own.isNull()                ? one.own
                                               : contactOf(one);
    };
    // Whether a port's line leaves its box along a row or column, not at a slant.
    const auto leavesSquare = [&](int port) {
        const QPointF d = m_ports[size_t(port)].direction;
        return std::min(std::abs(d.x()), std::abs(d.y())) <= SquareSlant * std::max(std::abs(d.x()), std::abs(d.y()));
    };
    const auto join = [&](int p, int q) {
        qCDebug(lcLinks).nospace() << "  join ports " << p << "-" << q;
        coverPair(p, q);
        // A line going on under its box ends at none there, but where its boxes meet.
        const bool hidden = hiddenBetween(p, q);
        if ((m_ports[size_t(p)].runsOn || m_ports[size_t(q)].runsOn) && !hidden)
            return;
        const int oneBox = boxOf(p);
        const int otherBox = boxOf(q);
        const QPair<int, int> pair(std::min(oneBox, otherBox), std::max(oneBox, otherBox));
        const int first = oneBox < otherBox ? p : q;
        const int second = oneBox < otherBox ? q : p;
        const ConnectorJoin made{boxOf(first),
                                 boxOf(second),
                                 contactSpread(joinContact(first)),
                                 contactSpread(joinContact(second)),
                                 joinContact(first),
                                 joinContact(second),
                                 hidden,
                                 leavesSquare(first),
                                 leavesSquare(second)};
        // Another line joining the same two boxes at other places of both is kept too: its
        // ends may show the marks the first one's do not.
        const bool apart = !made.firstContact.isNull() && !made.secondContact.isNull()
            && std::none_of(joins.cbegin(), joins.cend(), [&](const ConnectorJoin &other) {
                   return other.first == made.first && other.second == made.second
                       && (other.firstContact.intersects(made.firstContact)
                           || other.secondContact.intersects(made.secondContact));
               });
        // A line meeting its box bare where most lines show marks is doubtful: another line
        // joining the same boxes, with no bare end, stands for the pair instead.
        const bool bare = m_ports[size_t(p)].bare || m_ports[size_t(q)].bare;
        if (joined.contains(pair) && !apart) {
            const auto first = bareJoin.constFind(pair);
            if (bare || first == bareJoin.cend() || first.value() < 0)
                return;
            joins[size_t(first.value())] = made;
            bareJoin[pair] = -1;
            return;
        }
        joined.insert(pair);
        bareJoin.insert(pair, bare ? int(joins.size()) : -1);
        joins.push_back(made);
    };
    // The chains the pairing's ways run along.
    std::vector<uchar> explained(m_chains.size(), 0);
    for (int p = 0; p < n; ++p) {
        const int q = partner[size_t(p)];
        if (q > p)
            cover(ways[size_t(p)], q, explained);
    }
    // Each port's cheapest way.
    std::vector<double> cheapest(size_t(n), infinity);
    for (int p = 0; p < n; ++p)
        cheapest[size_t(p)] = *std::min_element(cost[size_t(p)].cbegin(), cost[size_t(p)].cend());
    // A pair whose ports both have far cheaper ways, taken by others: two lines whose own ends
    // were shared with other lines, left over and joined by a long detour, not a line.
    const auto leftover = [&](int r, int s) {
        return cost[size_t(r)][size_t(s)] > cheapest[size_t(r)] + LeftoverDetour
            && cost[size_t(r)][size_t(s)] > cheapest[size_t(s)] + LeftoverDetour;
    };
    // Each pairing's way, read once for the exchanges below.
    std::vector<std::vector<Arm>> pairedWay(static_cast<size_t>(n));
    for (int p = 0; p < n; ++p) {
        if (partner[size_t(p)] >= 0)
            pairedWay[size_t(p)] = wayBetween(ways, p, partner[size_t(p)]);
    }
    // The ports whose pairing was left uncertain.
    std::vector<uchar> unsure(size_t(n), 0);
    for (int p = 0; p < n; ++p) {
        const int q = partner[size_t(p)];
        if (q < p)
            continue;
        // A pairing that is its ports' cheapest way is not put in doubt by exchanging with
        // leftovers: the tie is only that of their detour running along its track.
        const bool cheapestOfBoth = cost[size_t(p)][size_t(q)] <= cheapest[size_t(p)] + PairingTolerance
            && cost[size_t(p)][size_t(q)] <= cheapest[size_t(q)] + PairingTolerance;
        bool sure = true;
        for (int r = 0; r < n && sure; ++r) {
            const int s = partner[size_t(r)];
            // A port left alone may share another's end, which contradicts nothing.
            if (r == p || r == q || s < 0)
                continue;
            if (cheapestOfBoth && leftover(r, s))
                continue;
            const double now = cost[size_t(p)][size_t(q)] + cost[size_t(r)][size_t(s)];
            using Links = std::pair<std::pair<int, int>, std::pair<int, int>>;
            const auto both = [&](int a, int b, int c, int d) {
                return Links(std::min(boxPair(a, b), boxPair(c, d)), std::max(boxPair(a, b), boxPair(c, d)));
            };
            const Links links = both(p, q, r, s);
            // Two lines going together round a corner may as well part either way, whatever
            // the detour; the exchanged ways are read only where the pairing's share a turn.
            const bool roundCorner = sharedTurnSpan(pairedWay[size_t(p)], pairedWay[size_t(r)]);
            // p's line may as well end at r and q's at s, or the other way round; that matters
            // when it links other boxes, unless the two lines each join a one end with a many
            // end and the other way round would join ends alike, or nearly, twice.
            const bool fitting = ends(p, q) == EndKinds::OneAndMany && ends(r, s) == EndKinds::OneAndMany;
            // Or one does and the other joins ends known and not alike, where the other way
            // round one line would join ends alike.
            const auto notAlike = [&](int x, int y) { return known(x) && known(y) && ends(x, y) != EndKinds::Alike; };
            const bool partlyFitting = (ends(p, q) == EndKinds::OneAndMany && notAlike(r, s))
                || (ends(r, s) == EndKinds::OneAndMany && notAlike(p, q));
            for (const auto &[a, b] : {std::pair{p, q}, std::pair{q, p}}) {
                // An exchange into a way that turns where both lines could go on is no likelier.
                const double other = cost[size_t(a)][size_t(r)] + cost[size_t(b)][size_t(s)]
                    + DoubtfulTurnPenalty * (doubtful[size_t(a)][size_t(r)] + doubtful[size_t(b)][size_t(s)]);
                const bool unfitting = nearlyAlike(a, r) && nearlyAlike(b, s);
                const bool plainlyUnfitting =
                    unfitting && (ends(a, r) == EndKinds::Alike || ends(b, s) == EndKinds::Alike);
                // A line stepping aside across a short stretch it shares with another going on
                // straight is likelier than two lines turning onto it and off it again at once.
                if (std::isfinite(other) && both(a, r, b, s) != links && !(fitting && unfitting)
                    && !(partlyFitting && plainlyUnfitting) && namedJoins(a, r, b, s) >= namedJoins(p, q, r, s)
                    && ((other <= now + PairingTolerance
                         && !((jogs(ways, p, q) || jogs(ways, r, s)) && !jogs(ways, a, r) && !jogs(ways, b, s)))
                        || (roundCorner
                            && sameChains(pairedWay[size_t(p)], pairedWay[size_t(r)], wayBetween(ways, a, r),
                                          wayBetween(ways, b, s))))) {
                    sure = false;
                    qCDebug(lcLinks).nospace() << "  uncertain ports " << p << "-" << q << ": " << a << "-" << r
                                               << " and " << b << "-" << s << " cost " << other << " against " << now;
                }
            }
        }
        // A way turning where lines cross, no corner shown, may as well be two lines going on;
        // two lines passing each other are two lines. Where the boxes' rows name each other,
        // the pairing holds: lines drawn over each other along a trunk part at such crossings,
        // their corners hidden in the ink.
        if (sure && doubtful[size_t(p)][size_t(q)] && !names(p, q)) {
            sure = false;
            qCDebug(lcLinks).nospace() << "  uncertain ports " << p << "-" << q << ": turns where both lines could go on, or passes";
        }
        // Where a line turns off a track the way shares with another line, and no other
        // pairing's way explains it, it may as well be this pairing's line.
        const std::vector<int> leaving = sure ? leavingShared(wayBetween(ways, p, q)) : std::vector<int>();
        if (std::any_of(leaving.cbegin(), leaving.cend(), [&](int chain) { return !explained[size_t(chain)]; })) {
            sure = false;
            qCDebug(lcLinks).nospace() << "  uncertain ports " << p << "-" << q << ": a line leaves the track they share";
        }
        if (sure && alongBox[size_t(p)][size_t(q)]) {
            sure = false;
            qCDebug(lcLinks).nospace() << "  uncertain ports " << p << "-" << q << ": back along their box";
        }
        // A port left alone whose cheapest way leads to p or q may share its end.
        const auto mayShareEnd = [&](int r) {
            return r != p && r != q && partner[size_t(r)] < 0 && m_ports[size_t(r)].terminal
                && std::min(cost[size_t(r)][size_t(p)], cost[size_t(r)][size_t(q)])
                       <= cheapest[size_t(r)] + PairingTolerance;
        };
        // The line joining their way may as well end at either port, sharing its end, so the
        // ports stay open to a line left without a port of its own.
        const bool joined = sure && joinedUnexplained(ways, p, q, explained, mayShareEnd);
        if (joined)
            qCDebug(lcLinks).nospace() << "  uncertain ports " << p << "-" << q << ": a line no pairing explains joins their way";
        if (!sure || joined) {
            coverPair(p, q);
            ++*uncertain;
            unsure[size_t(p)] = unsure[size_t(q)] = joined ? 0 : 1;
            continue;
        }
        join(p, q);
    }
    // Two lines going in under two boxes that meet, each paired with a line it links nothing
    // with at no less than they cost together: one line, its ends hidden where the boxes meet.
    for (int p = 0; p < n; ++p) {
        for (int r = p + 1; r < n; ++r) {
            const int q = partner[size_t(p)];
            const int s = partner[size_t(r)];
            if (q == r || unsure[size_t(p)] || unsure[size_t(r)] || !std::isfinite(cost[size_t(p)][size_t(r)])
                || !hiddenBetween(p, r))
                continue;
            const double now = (q >= 0 ? cost[size_t(p)][size_t(q)] : 0.0) + (s >= 0 ? cost[size_t(r)][size_t(s)] : 0.0);
            const double other = cost[size_t(p)][size_t(r)] + (q >= 0 && s >= 0 ? cost[size_t(q)][size_t(s)] : 0.0);
            if (other <= now + PairingTolerance)
                join(p, r);
        }
    }
    // A line left without a port of its own ends where another line ends, sharing its ink
    // there, as lines running into one place of a box along one track do: at the one end
    // its way reaches clearly most cheaply. Where the pairing could not tell whose line that
    // end is, the ink shared with it tells no more; nor does a way turning where both lines
    // could go on.
    for (int p = 0; p < n; ++p) {
        if (partner[size_t(p)] >= 0 || !m_ports[size_t(p)].terminal)
            continue;
        int best = -1;
        for (int q = 0; q < n; ++q) {
            if (boxOf(q) != boxOf(p) && std::isfinite(cost[size_t(p)][size_t(q)])
                && (best < 0 || cost[size_t(p)][size_t(q)] < cost[size_t(p)][size_t(best)]))
                best = q;
        }
        if (best < 0)
            continue;
        // A port paired already whose ink meets its border as one line's end has no room for
        // another where the best one meets it wider, as lines ending side by side do.
        const bool bestWide = contactSpread(contactOf(m_ports[size_t(best)])) > MaxForkSpread;
        const auto full = [&](int q) {
            return bestWide && partner[size_t(q)] >= 0 && contactSpread(contactOf(m_ports[size_t(q)])) <= MaxForkSpread;
        };
        const bool clear = std::none_of(m_ports.cbegin(), m_ports.cend(), [&](const Port &port) {
            const int q = int(&port - m_ports.data());
            return q != best && boxOf(q) != boxOf(best) && !full(q)
                && cost[size_t(p)][size_t(q)] <= cost[size_t(p)][size_t(best)] + PairingTolerance;
        });
        if (clear && cost[size_t(p)][size_t(best)] <= MaxSharingDetour && !unsure[size_t(best)]
            && !doubtful[size_t(p)][size_t(best)]) {
            join(p, best);
        } else {
            qCDebug(lcLinks).nospace() << "  uncertain shared end of port " << p << " with " << best;
            coverPair(p, best);
            ++*uncertain;
        }
    }
    // A stretch of line that no way used runs between two tracks: it is followed both ways to
    // the pair of ports it joins most cheaply.
    int stretches = 0;
    // The turns a way makes at junctions, where it leaves a track other lines run on.
    const auto junctionTurns = [&](const Ways &way, int port) {
        const std::vector<Arm> arms = wayArms(way, port);
        int turned = 0;
        for (size_t k = 0; k + 1 < arms.size(); ++k) {
            const Arm back{arms[k].chain, !arms[k].atFrom};
            turned += m_arms[size_t(otherNode(arms[k]))].size() > 2 && bend(back, arms[k + 1]) < StraightCosine;
        }
        return turned;
    };
    // The nodes each pairing's way passes, in order.
    std::vector<std::vector<int>> wayNodes;
    for (int p = 0; p < n; ++p) {
        if (partner[size_t(p)] <= p || pairedWay[size_t(p)].empty())
            continue;
        const std::vector<Arm> &arms = pairedWay[size_t(p)];
        std::vector<int> nodes{otherNode(Arm{arms.front().chain, !arms.front().atFrom})};
        for (const Arm &arm : arms)
            nodes.push_back(otherNode(arm));
        wayNodes.push_back(std::move(nodes));
    }
    // A short stretch leaving a paired line's way and coming back to it a step or two on, no
    // further off than a circle is wide, is the other half of an optional end's circle drawn
    // larger than the application draws it: a ring on that line, no line of its own.
    const auto ringOnPairedLine = [&](size_t c) {
        const Chain &chain = m_chains[c];
        const QPoint span = m_grid.point(chain.cells.front()) - m_grid.point(chain.cells.back());
        if (int(chain.cells.size()) > m_ringArcLength || span.manhattanLength() > m_ringArcLength)
            return false;
        const int from = node(chain.from);
        const int to = node(chain.to);
        return std::any_of(wayNodes.cbegin(), wayNodes.cend(), [&](const std::vector<int> &nodes) {
            for (size_t i = 0; i < nodes.size(); ++i) {
                for (size_t j = i; j < std::min(nodes.size(), i + 3); ++j) {
                    if ((nodes[i] == from && nodes[j] == to) || (nodes[i] == to && nodes[j] == from))
                        return true;
                }
            }
            return false;
        });
    };
    for (size_t c = 0; c < m_chains.size() && stretches < MaxFollowedStretches; ++c) {
        if (covered[c] || m_chains[c].removed || int(m_chains[c].cells.size()) <= spurLength())
            continue;
        if (ringOnPairedLine(c)) {
            qCDebug(lcLinks).nospace() << "  stretch " << c << " rings a paired line";
            continue;
        }
        ++stretches;
        const Ways ahead = reach({Arm{int(c), true}});
        const Ways behind = reach({Arm{int(c), false}});
        std::vector<std::tuple<double, int, int>> options;
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                if (std::isfinite(ahead.cost[size_t(a)]) && std::isfinite(behind.cost[size_t(b)]) && boxOf(a) != boxOf(b))
                    options.push_back({detour(a, b, ahead.cost[size_t(a)] + behind.cost[size_t(b)] - m_lengths[c]), a, b});
            }
        }
        if (options.empty())
            continue;
        std::sort(options.begin(), options.end());
        const auto &[least, a, b] = options.front();
        const bool clear = std::none_of(options.cbegin() + 1, options.cend(), [&](const auto &option) {
            return std::get<0>(option) <= least + PairingTolerance
                && boxPair(std::get<1>(option), std::get<2>(option)) != boxPair(a, b);
        });
        cover(ahead, a, covered);
        cover(behind, b, covered);
        if (clear && least <= MaxSharingDetour && junctionTurns(ahead, a) + junctionTurns(behind, b) <= MaxStretchTurns) {
            join(a, b);
        } else {
            qCDebug(lcLinks).nospace() << "  uncertain stretch between ports " << a << " and " << b;
            ++*uncertain;
        }
    }
    return joins;
}

// Lines the thickened ink merged are told apart as drawn: drops the joins whose line, followed
// as drawn from one end, leads only to other boxes, where from the other end no way the line
// may go comes back; gives how many were dropped. A join of boxes whose rows name each other
// (named) is kept: the follower goes straight on across other lines, where lines drawn over
// each other along a trunk turn off it at a crossing.
int dropLinesLeadingElsewhere(std::vector<ConnectorJoin> &joins, const TracedConnector &connector,
                              const QList<QRectF> &boxes, const QImage &drawn, const NamedBoxPairs *named)
{
    const DrawnLineFollower follower(drawn, boxes);
    enum class Followed { Unknown, Lost, Tangled, There, Possible, Elsewhere, Short };
    const auto followed = [&](int from, const QRect &contact, int to) {
        // A contact wider than a crow's foot is lines side by side or one along the border: no
        // one line leaves it.
        if (contact.isNull() || contactSpread(contact) > MaxForkSpread)
            return Followed::Unknown;
        const FollowedWays ways = follower.follow(from, contact, connector.bridged);
        const auto meets = [&](const FollowedLine &line) { return line.boxes.back() == to; };
        // A line whose ink stops short of the box it is paired with, among that box's marks,
        // turns off there: it does not end at the box.
        if (ways.lost && !ways.tangled && ways.shortOf == to)
            return Followed::Short;
        if (ways.lost)
            return ways.tangled ? Followed::Tangled : Followed::Lost;
        if (ways.lines.empty())
            return Followed::Unknown;
        if (std::any_of(ways.lines.cbegin(), ways.lines.cend(), meets))
            return std::all_of(ways.lines.cbegin(), ways.lines.cend(), meets) ? Followed::There : Followed::Possible;
        // Past a turn it could not take, a way going on straight may have left its line.
        return ways.passedTurns ? Followed::Tangled : Followed::Elsewhere;
    };
    // A line whose other end cannot be followed at all, or only straight out to where its ink
    // goes on as no line drawn square does, may be drawn as the follower does not read lines,
    // slanting: that it leads elsewhere tells nothing. One lost among other lines past a turn
    // is as far from coming back as one leading elsewhere.
    const auto against = [](Followed from, Followed back) {
        return (from == Followed::Elsewhere || from == Followed::Short)
            && (back == Followed::Elsewhere || back == Followed::Unknown || back == Followed::Tangled);
    };
    const auto kept = std::remove_if(joins.begin(), joins.end(), [&](const ConnectorJoin &join) {
        if (join.first == join.second || (named && named->contains(namedPairOf(join.first, join.second))))
            return false;
        const Followed one = followed(join.first, join.firstContact, join.second);
        const Followed other = followed(join.second, join.secondContact, join.first);
        const bool wrong = against(one, other) || against(other, one);
        if (wrong)
            qCDebug(lcLinks) << "drawn line leads elsewhere" << join.first << join.second << join.firstContact
                             << join.secondContact;
        return wrong;
    });
    const int dropped = int(joins.end() - kept);
    joins.erase(kept, joins.end());
    return dropped;
}

} // namespace

// Whether a connector that meets only one box leaves it and comes back: it meets the border
// at two places apart and gets well away from the box in between, as the line of a box's
// relationship with itself does.
bool loopsBackTo(int box, const TracedConnector &connector, const QList<QRectF> &boxes, double loopReach)
{
    std::vector<QRect> ends;
    for (const auto &[pixel, touched] : connector.contacts) {
        if (touched != box)
            continue;
        const auto near = std::find_if(ends.begin(), ends.end(), [&](const QRect &end) {
            return end.adjusted(-EndMergeDistance, -EndMergeDistance, EndMergeDistance, EndMergeDistance)
                .contains(pixel);
        });
        if (near == ends.end())
            ends.push_back(QRect(pixel, QSize(1, 1)));
        else
            *near |= QRect(pixel, QSize(1, 1));
    }
    if (ends.size() < 2)
        return false;
    const QRectF around = boxes.at(box).adjusted(-loopReach, -loopReach, loopReach, loopReach);
    return std::any_of(connector.pixels.cbegin(), connector.pixels.cend(),
                       [&](const QPoint &p) { return !around.contains(QPointF(p)); });
}

std::vector<int> contactBoxes(const TracedConnector &connector)
{
    std::vector<int> boxes;
    for (const auto &contact : connector.contacts) {
        if (std::find(boxes.cbegin(), boxes.cend(), contact.second) == boxes.cend())
            boxes.push_back(contact.second);
    }
    return boxes;
}

std::vector<ConnectorJoin> connectorJoins(const TracedConnector &connector, const QList<QRectF> &boxes, int *uncertain,
                                          const QImage *drawn, double rowScale, const NamedBoxPairs *named)
{
    const double loopReach = SelfLoopReach * (rowScale >= SmallestLoopScale ? rowScale : 1.0);
    // A circle drawn larger has longer arcs; drawn smaller its arcs stay within the length.
    const int ringArcLength = grownWithRows(RingArcLength, rowScale);
    const std::vector<int> met = contactBoxes(connector);
    if (met.size() == 1 && loopsBackTo(met.front(), connector, boxes, loopReach))
        return {ConnectorJoin{met.front(), met.front(), 0, 0, {}, {}}};
    if (met.size() < 2)
        return connector.bandBoxes.size() < 2 ? std::vector<ConnectorJoin>() : allPairs(connector.bandBoxes, connector);
    if (connector.pixels.size() > MaxNetworkPixels)
        return allPairs(met, connector);
    if (met.size() == 2) {
        // Every line joins the two boxes, but one may also leave a box and come back to it,
        // crossing the other line: a relationship of that box with itself.
        if (!loopsBackTo(met.front(), connector, boxes, loopReach)
            && !loopsBackTo(met.back(), connector, boxes, loopReach)) {
            std::vector<ConnectorJoin> joins = allPairs(met, connector);
            // A line going in under each of two boxes that meet, its marks hidden there.
            joins.front().hidden = runsOnAt(connector, met.front()) && runsOnAt(connector, met.back())
                && meetOnlyEachOther(boxes, met.front(), met.back());
            return joins;
        }
        const Network network(connector, boxes, drawn, loopReach, ringArcLength);
        int ignored = 0;
        std::vector<ConnectorJoin> joins =
            network.isFollowed() ? network.joins(&ignored, named) : std::vector<ConnectorJoin>();
        const bool linked = std::any_of(joins.cbegin(), joins.cend(), [](const ConnectorJoin &join) {
            return join.first != join.second;
        });
        if (!linked) {
            const std::vector<ConnectorJoin> pair = allPairs(met, connector);
            joins.insert(joins.begin(), pair.cbegin(), pair.cend());
        }
        return joins;
    }
    const Network network(connector, boxes, drawn, loopReach, ringArcLength);
    if (!network.isFollowed())
        return allPairs(met, connector);
    int left = 0;
    std::vector<ConnectorJoin> joins = network.joins(&left, named);
    // A line going in under each of two boxes that meet, its marks hidden there, though the
    // pairing did not know its ends for bare.
    for (ConnectorJoin &join : joins) {
        join.hidden = join.hidden
            || (runsOnAtContact(connector, join.firstContact) && runsOnAtContact(connector, join.secondContact)
                && meetOnlyEachOther(boxes, join.first, join.second));
    }
    if (drawn && !drawn->isNull())
        left += dropLinesLeadingElsewhere(joins, connector, boxes, *drawn, named);
    if (uncertain)
        *uncertain += left;
    return joins;
}
