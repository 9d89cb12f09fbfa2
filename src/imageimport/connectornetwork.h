#pragma once

#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QPoint>
#include <QRectF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// How each connector's lines were paired, and which links were held back and why.
Q_DECLARE_LOGGING_CATEGORY(lcLinks)

// The widest a crow's foot meets its box, in working pixels, in a picture drawn at up to twice
// the size.
inline constexpr int MaxForkSpread = 24;
// Lines ending side by side along a border span less than this: a contact longer is a line
// running along it.
inline constexpr int AlongBorderSpread = 4 * MaxForkSpread;
// A length measured at the application's size, in a picture whose boxes' rows are drawn
// rowScale as large: grown with larger rows, never shrunk below it.
inline int grownWithRows(int length, double rowScale)
{
    return std::max(length, int(std::lround(length * rowScale)));
}
// Boxes whose borders lie within this many pixels of each other, or overlap, meet: one drawn
// over the other's edge hides what ends there, and a gap this narrow leaves no room for a
// line's marks to show.
inline constexpr qreal MeetingGap = 8.0;

// Pairs of boxes, the lower index first, where a row of one names the other: a foreign key
// and the box it refers to.
using NamedBoxPairs = QSet<QPair<int, int>>;
// The pair of boxes a and b as NamedBoxPairs holds it.
inline QPair<int, int> namedPairOf(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

// What the line meeting box along contact shows there: a mark (1), none (-1), or it cannot be
// told (0).
int endMarking(const QImage &inked, const QRectF &box, const QRect &contact);

// One piece of connected ink traced outside the boxes, with what it meets. Lines that share
// a track, meet at a T or cross are one piece; the boxes it joins are found from its ends.
struct TracedConnector
{
    std::vector<QPoint> pixels;                   // in trace order
    std::vector<int> bandBoxes;                   // boxes whose touch band holds a pixel, first touch first
    std::vector<std::pair<QPoint, int>> contacts; // pixels beside a box's border, with that box
    std::vector<QPoint> bridged;                  // pixels joining a line across a box drawn over it
    std::vector<QRect> runsOn;                    // where bare lines go in under a box, not coming out across it
};

// Two boxes one line of a connector joins, with the length of the line's contact along each
// box's border (0 for none): a crow's foot meets its box with a wider contact. The contacts
// themselves tell where to read each end's marks.
struct ConnectorJoin
{
    int first = -1;
    int second = -1;
    int firstSpread = 0;
    int secondSpread = 0;
    QRect firstContact;   // where the line meets each box's border; null when it meets none
    QRect secondContact;
    bool hidden = false;  // both ends go in under boxes meeting each other: no marks to read
    // The line leaves each box square to its side, where it was followed to find that.
    bool firstSquare = false;
    bool secondSquare = false;
};

// The boxes whose borders a connector meets, each once, first met first.
std::vector<int> contactBoxes(const TracedConnector &connector);

// The pairs of boxes the lines of one connector join, in a fixed order: a pair once, or once
// more for each line that joins it at other places of both boxes; a connector that leaves one
// box and comes back to it joins that box with itself.
// A connector that meets no more than one box's border links the boxes whose bands it
// touches; one that meets two borders joins those two. In one that meets more, each line
// leaving a box is followed through the connector's crossings and junctions, straight on or
// round a corner, and the lines' ends are paired with the least total length and turns. A
// pairing that another of about the same cost contradicts is left out and counted in
// *uncertain, unless named, when given, links the boxes of one of the two and not the other's.
// drawn, when given, is the picture's ink before it was thickened, in the same pixels: where
// lines cross it shows the rounded corner of a line turning there, and at the boxes which lines
// meet them without a mark. rowScale is how large the picture draws its boxes' rows against
// the application's own: a loop back to a box keeps off it by as much more or less.
std::vector<ConnectorJoin> connectorJoins(const TracedConnector &connector, const QList<QRectF> &boxes,
                                          int *uncertain = nullptr, const QImage *drawn = nullptr,
                                          double rowScale = 1.0, const NamedBoxPairs *named = nullptr);
