// Raster preparation: any picture into the black-and-white working image of box detection
// and text recognition (ink 0, background 255).
#include "recognitionsteps.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// Grey darker than half the paper by this much is ink whatever the picture's threshold.
constexpr int HalfGreyMargin = 4;

using Histogram = std::array<qint64, 256>;

// Transparent pixels would turn into the grey of their hidden colour, usually black.
QImage flattenedOverWhite(const QImage &picture)
{
    QImage flat(picture.size(), QImage::Format_ARGB32_Premultiplied);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

QImage greyOf(QImage picture, int sizeLimit)
{
    if (picture.width() > sizeLimit || picture.height() > sizeLimit)
        picture = picture.scaled(sizeLimit, sizeLimit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (picture.isNull())
        return QImage();
    if (picture.hasAlphaChannel())
        picture = flattenedOverWhite(picture);
    return picture.convertToFormat(QImage::Format_Grayscale8);
}

Histogram histogramOf(const QImage &grey)
{
    Histogram counts{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++counts[line[x]];
    }
    return counts;
}

double meanOf(const Histogram &counts, qint64 pixels)
{
    double sum = 0;
    for (int v = 0; v < 256; ++v)
        sum += double(v) * double(counts[v]);
    return sum / double(std::max<qint64>(pixels, 1));
}

void invert(QImage &grey, Histogram &counts)
{
    for (int y = 0; y < grey.height(); ++y) {
        uchar *line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            line[x] = uchar(255 - line[x]);
    }
    std::reverse(counts.begin(), counts.end());
}

// Otsu's threshold: the first grey value with the largest between-class variance; 128
// when no value splits the picture.
int otsuThreshold(const Histogram &counts, qint64 pixels)
{
    double total = 0;
    for (int t = 0; t < 256; ++t)
        total += double(t) * double(counts[t]);
    double weightBelow = 0;
    double sumBelow = 0;
    double bestVariance = -1.0;
    int best = 128;
    for (int t = 0; t < 256; ++t) {
        weightBelow += double(counts[t]);
        if (weightBelow == 0)
            continue;
        const double weightAbove = double(pixels) - weightBelow;
        if (weightAbove == 0)
            break;
        sumBelow += double(t) * double(counts[t]);
        const double meanBelow = sumBelow / weightBelow;
        const double meanAbove = (total - sumBelow) / weightAbove;
        const double variance = weightBelow * weightAbove * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (variance > bestVariance) {
            bestVariance = variance;
            best = t;
        }
    }
    return best;
}

QImage thresholded(const QImage &grey, int threshold)
{
    QImage binary(grey.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *out = binary.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            out[x] = in[x] >= threshold ? 255 : 0;
    }
    return binary;
}

// One pass over the interior pixels into a copy: a pixel of value `from` becomes `to`
// when one of its four direct neighbours has value `to`.
QImage closingPass(const QImage &source, uchar from, uchar to)
{
    QImage result = source.copy();
    for (int y = 1; y + 1 < source.height(); ++y) {
        const uchar *above = source.constScanLine(y - 1);
        const uchar *line = source.constScanLine(y);
        const uchar *below = source.constScanLine(y + 1);
        uchar *out = result.scanLine(y);
        for (int x = 1; x + 1 < source.width(); ++x) {
            if (line[x] == from
                && (above[x] == to || below[x] == to || line[x - 1] == to || line[x + 1] == to))
                out[x] = to;
        }
    }
    return result;
}

// A flat fill just darker than the split: a grey taking this share of the picture, this many
// times as common as the greys this far to either side of it, a third of whose pixels lie
// inside an area of it (a line two pixels wide has none inside; the letters on a highlighted
// row leave less than half). A grey over half the picture is its paper.
constexpr double FillShare = 0.005;
constexpr int FillPeakRatio = 3;
constexpr int FillPeakReach = 4;
constexpr int FillSpread = 2;
// How far under the split a fill is looked for, and how far under the fill the split is moved.
constexpr int FillReach = 8;
constexpr int FillMargin = 3;

// Whether a third of the pixels of level have their four neighbours of it too (within FillSpread).
bool fillsAreas(const QImage &grey, int level)
{
    const auto near = [level](uchar v) { return std::abs(int(v) - level) <= FillSpread; };
    qint64 inside = 0;
    qint64 all = 0;
    for (int y = 1; y + 1 < grey.height(); ++y) {
        const uchar *above = grey.constScanLine(y - 1);
        const uchar *line = grey.constScanLine(y);
        const uchar *below = grey.constScanLine(y + 1);
        for (int x = 1; x + 1 < grey.width(); ++x) {
            if (line[x] != level)
                continue;
            ++all;
            inside += near(above[x]) && near(below[x]) && near(line[x - 1]) && near(line[x + 1]) ? 1 : 0;
        }
    }
    return 3 * inside >= all && all > 0;
}

int inkThresholdOf(const QImage &grey, const Histogram &counts)
{
    const qint64 pixels = qint64(grey.width()) * grey.height();
    const int split = std::clamp(otsuThreshold(counts, pixels) - 4, 80, 220);
    // Many light greys (a selection's glow, shadows) lift the split into the fill of a
    // highlighted row, which would turn into ink and join the letters on it into blocks that
    // cut a box's region apart. A fill is no ink: the split goes under it.
    for (int level = split - 1; level >= split - FillReach; --level) {
        const qint64 count = counts[size_t(level)];
        const bool peak = FillPeakRatio * counts[size_t(level - FillPeakReach)] <= count
            && FillPeakRatio * counts[size_t(std::min(level + FillPeakReach, 255))] <= count;
        if (double(count) < FillShare * double(pixels) || 2 * count > pixels || !peak)
            continue;
        if (fillsAreas(grey, level))
            return std::max(80, level - FillMargin);
    }
    return split;
}

} // namespace

int workingSideLimit(const QSize &size)
{
    if (qint64(size.width()) * size.height() <= WorkingPixelLimit)
        return std::max({WorkingSizeLimit, size.width(), size.height()});
    // Scaled down to WorkingPixelLimit pixels, a drawing far wider than tall keeps most of its
    // scale, where fitting its width into WorkingSizeLimit would leave it far less.
    const QSize within = fittedWithinPixels(size, WorkingPixelLimit);
    return std::max({WorkingSizeLimit, within.width(), within.height()});
}

QSize fittedWithinPixels(const QSize &size, qint64 pixels)
{
    const double factor = std::sqrt(double(pixels) / (double(size.width()) * double(size.height())));
    return QSize(std::max(1, int(size.width() * factor)), std::max(1, int(size.height() * factor)));
}

QImage inkGreyImage(QImage picture, int sizeLimit, bool *inverted)
{
    if (picture.isNull())
        return QImage();
    QImage grey = greyOf(std::move(picture), sizeLimit);
    if (grey.isNull())
        return QImage();
    Histogram counts = histogramOf(grey);
    const bool dark = meanOf(counts, qint64(grey.width()) * grey.height()) < 110.0;
    if (dark)
        invert(grey, counts);
    if (inverted)
        *inverted = dark;
    return grey;
}

int inkThreshold(const QImage &grey)
{
    return inkThresholdOf(grey, histogramOf(grey));
}

QImage thresholdGrey(const QImage &grey)
{
    if (grey.isNull())
        return QImage();
    // A line a pixel wide drawn between two pixel rows shows as two rows half way between ink
    // and paper (the commonest grey): where the picture's only dark ink is text, the threshold
    // between text and paper falls just short of them, and every box and line would be lost.
    const Histogram counts = histogramOf(grey);
    const int paper = int(std::max_element(counts.cbegin(), counts.cend()) - counts.cbegin());
    const int threshold = inkThresholdOf(grey, counts);
    return thresholded(grey, std::max(threshold, paper / 2 + HalfGreyMargin));
}

QImage thresholdImage(QImage picture, int sizeLimit)
{
    return thresholdGrey(inkGreyImage(std::move(picture), sizeLimit));
}

QImage closeInk(QImage binary)
{
    if (binary.width() < 3 || binary.height() < 3)
        return binary;
    binary = closingPass(binary, 255, 0);
    binary = closingPass(binary, 255, 0);
    return closingPass(binary, 0, 255);
}

QImage binarizeImage(QImage picture)
{
    const int sizeLimit = workingSideLimit(picture.size());
    return closeInk(thresholdImage(std::move(picture), sizeLimit));
}
