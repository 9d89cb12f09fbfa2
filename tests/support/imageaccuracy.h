#pragma once

// The accuracy of image import on a picture whose truth is known: the picture is recognised
// and imported into a scene as the application imports it, and its boxes, titles, rows, keys
// and relationships are compared with a truth file that render_diagram (or a person) wrote.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace imageaccuracy {

// What a truth file says a picture shows.
struct TruthRow
{
    QString name;
    bool primaryKey = false;
    bool foreignKey = false;
};

struct TruthEntity
{
    QString title;
    QRectF rect;
    QList<TruthRow> rows;
};

struct TruthLink
{
    int from = -1;
    int to = -1;
    int startCard = 0;
    int endCard = 0;
    bool underBox = false;
};

// Reads a truth file: the boxes in the order the relationships index them. False when it
// cannot be read or holds no JSON object.
bool readTruth(const QString &path, QList<TruthEntity> &entities, QList<TruthLink> &links);

struct Figures
{
    int truthEntities = 0;
    int matchedEntities = 0;
    int spuriousBoxes = 0;
    int titles = 0;
    int truthRows = 0;
    int rowsFound = 0;
    int truthKeys = 0;
    int keysFound = 0;
    int truthLinks = 0;
    int linksFound = 0;
    int truthLinksInSight = 0;  // links whose line runs under no other box
    int linksInSightFound = 0;
    int orientable = 0;
    int oriented = 0;
    int linksMade = 0;   // edges after the import (of a box with itself too)
    int wrongLinks = 0;  // of those, edges between boxes with no relationship, or to a spurious box
    int wrongBetweenFound = 0;  // of those, edges between two boxes of the picture: lines taken wrongly
    int endsRead = 0;    // links found whose cardinalities at both ends are those drawn
    int wrongKeys = 0;   // rows found flagged as a primary or foreign key they are not

    void add(const Figures &other);

    // Shares in percent; a share of nothing is 100.
    double entities() const;
    double titleShare() const;
    double attributeNames() const;
    double keys() const;
    double links() const;
    double linksInSight() const;
    double orientedShare() const;
    double endsShare() const;  // of the links found
};

// Recognises the picture, imports it into a scene of its own and compares the outcome with
// the truth file. False, with the reason, when the truth cannot be read; a picture in which
// nothing is recognised scores zero.
bool scorePicture(const QString &picturePath, const QString &truthPath, Figures *figures, QString *failure);

// One line with every figure, its counts, the spurious boxes and the wrong links.
QString describe(const Figures &figures);

} // namespace imageaccuracy
