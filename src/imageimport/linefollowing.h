#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>

#include <utility>
#include <vector>

// Where a drawn line leads: the boxes it meets in turn, those it passes under first and the
// one it ends at last, and its last pixel before that box; no boxes where it cannot be told.
struct FollowedLine
{
    std::vector<int> boxes;
    QPoint end;
};

// The ways a drawn line may go, each followed to the box it ends at; none where it could not
// be followed: lost where a way ends in nothing the follower reads as a line (a slanting one,
// or a break), not where the ways are too many.
struct FollowedWays
{
    std::vector<FollowedLine> lines;
    bool lost = false;
    // Lost where no line leaves the contact, or among other lines past a turn or a branch,
    // not on the first straight run of a line that may go on slanting.
    bool tangled = false;
    // Lost where its ink stops within the reach of a box's marks, short of its border, the box
    // straight ahead: the line turns off there among the marks, not ending at that box. -1 for
    // none.
    int shortOf = -1;
    // A way went on past a line turning off beside it that it could not turn into: where the
    // ways lead is less sure.
    bool passedTurns = false;
};

// Follows lines through the picture as drawn, before closing thickened them: lines a few
// pixels apart that the thickened ink merges stay apart there.
class DrawnLineFollower
{
public:
    // drawn: Grayscale8, ink 0, in the pixels boxes are given in.
    DrawnLineFollower(const QImage &drawn, const QList<QRectF> &boxes);

    // Where the line leaving boxes[box] at contact may lead. The line is drawn along rows and
    // columns, turning round rounded corners: it goes straight on across other lines and
    // turns where its ink ends and a line goes on square to it on one side only, or on both
    // where the corner shows on one. Where a line coming its way turns off at a line it
    // passes, or the corner of a T is not shown, it may go either way. None where a way ends
    // in nothing or there are too many.
    // bridged: the pixels joining lines across boxes drawn over them.
    FollowedWays follow(int box, const QRect &contact, const std::vector<QPoint> &bridged) const;

private:
    struct Walk;
    struct Stop
    {
        enum Kind { Ended, Lost, TurnsOff } kind;
        int side = 0;     // TurnsOff: the side the line goes off on
        double arm = 0;   // and the middle of that line along the walk
    };
    int boxAt(const QPoint &p, int grow) const;
    bool bandInk(const Walk &walk, int a) const;
    bool goesOn(Walk &walk, int from, int reach) const;
    void settle(Walk &walk) const;
    std::pair<int, int> runAcross(const Walk &walk, int a, int j) const;
    bool armAt(const Walk &walk, int a, int side) const;
    int cornerInk(const Walk &walk, int at, int side, int back) const;
    int curveSide(const Walk &walk, int from, int to) const;
    Stop walk(Walk &walk) const;
    std::vector<std::pair<int, double>> onwardTurns(const Walk &walk) const;
    bool intoMarks(const Walk &walk, int side, double at) const;
    Walk turned(const Walk &walk, int side, double at) const;
    bool passUnder(Walk &walk, int box, const std::vector<QPoint> &bridged) const;

    const QImage &m_drawn;
    const QList<QRectF> &m_boxes;
    int m_cellColumns = 0;
    int m_cellRows = 0;
    std::vector<std::vector<int>> m_cells;  // per cell of the picture: the boxes reaching into it
};
