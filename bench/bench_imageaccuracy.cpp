#include "bench.h"
#include "imagebench.h"

#include "applicationsetup.h"
#include "erscene.h"
#include "imageaccuracy.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// One picture of the workload: a committed diagram drawn by render_diagram with options, and
// the group whose figures it counts towards. A diagram given as a path is not a committed one.
struct Picture
{
    QString group;
    QString diagram;
    QString file;
    QStringList options;
};

// The image-raster workload's 120 boxes and 150 lines, written as a document for render_diagram,
// so that its picture has a truth too; empty when it cannot be written. Another seed draws the
// same grid with the relationships elsewhere.
QString writeDenseDiagram(const QDir &dir, std::uint64_t seed)
{
    ERScene scene;
    buildImageBenchDiagram(scene, seed);
    const QString path = dir.filePath(seed == ImageBenchSeed ? QStringLiteral("dense-120.json")
                                                             : QStringLiteral("dense-120-seed%1.json").arg(seed));
    QSaveFile file(path);
    const QByteArray bytes = QJsonDocument(scene.toJson()).toJson(QJsonDocument::Compact);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

// The seeds of the dense pictures scored beside the timed one: lines a change was not tuned on.
// VELMORA_DENSE_SEEDS=5,6,7 scores others.
QList<std::uint64_t> otherDenseSeeds()
{
    const QString given = qEnvironmentVariable("VELMORA_DENSE_SEEDS", QStringLiteral("1,2,3,4"));
    QList<std::uint64_t> seeds;
    for (const QString &word : given.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qulonglong seed = word.trimmed().toULongLong(&ok);
        if (ok && seed != ImageBenchSeed && !seeds.contains(seed))
            seeds.append(seed);
    }
    return seeds;
}

QStringList themeOptions(const QString &theme, const QString &suffix)
{
    QStringList options{QStringLiteral("--theme"), theme};
    // Formats without transparency are drawn without the grid, as a screenshot pasted into a
    // document usually is.
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
        options.append(QStringLiteral("--no-grid"));
    return options;
}

// denseDiagrams: the timed dense diagram first, then the other seeds', each with its seed.
QList<Picture> workloadPictures(const QList<std::pair<QString, std::uint64_t>> &denseDiagrams)
{
    QList<Picture> pictures;
    // The fixtures of the accuracy tests.
    for (const char *name : {"shop", "medium", "long-names"}) {
        const QString diagram = QLatin1String(name);
        for (const auto &[theme, suffix] : {std::pair{"light", "png"}, std::pair{"dark", "png"}, std::pair{"light", "jpg"},
                                            std::pair{"light", "bmp"}}) {
            pictures.append({QStringLiteral("fixtures raster"), diagram,
                             QStringLiteral("%1-%2.%3").arg(diagram, QLatin1String(theme), QLatin1String(suffix)),
                             themeOptions(QLatin1String(theme), QLatin1String(suffix))});
        }
        pictures.append({QStringLiteral("fixtures svg"), diagram, diagram + QLatin1String(".svg"), {}});
    }
    // The application's own drawing at other scales, from half to three times its size, as a
    // zoomed view or a display scaled up or down shows it.
    for (const char *scale : {"0.5", "0.6", "0.75", "0.8", "0.9", "1.25", "1.5", "2", "3"}) {
        const QString group = QStringLiteral("scale %1").arg(QLatin1String(scale));
        for (const char *name : {"shop", "medium", "passing"}) {
            for (const auto &[theme, suffix] : {std::pair{"light", "png"}, std::pair{"dark", "png"},
                                                std::pair{"light", "jpg"}, std::pair{"light", "bmp"}}) {
                pictures.append({group, QLatin1String(name),
                                 QStringLiteral("%1-%2-%3.%4").arg(QLatin1String(name), QLatin1String(scale),
                                                                   QLatin1String(theme), QLatin1String(suffix)),
                                 themeOptions(QLatin1String(theme), QLatin1String(suffix))
                                     + QStringList{QStringLiteral("--scale"), QLatin1String(scale)}});
            }
        }
    }
    // The application's drawing at its size, then resized by an image viewer: its letters lie
    // at any fraction of a pixel, their strokes softened.
    for (const char *factor : {"0.75", "0.9", "1.25"}) {
        const QString group = QStringLiteral("resized %1").arg(QLatin1String(factor));
        for (const char *name : {"shop", "medium", "passing", "shop8", "long-names"}) {
            for (const char *theme : {"light", "dark"}) {
                pictures.append({group, QLatin1String(name),
                                 QStringLiteral("%1-r%2-%3.png").arg(QLatin1String(name), QLatin1String(factor),
                                                                     QLatin1String(theme)),
                                 themeOptions(QLatin1String(theme), QStringLiteral("png"))
                                     + QStringList{QStringLiteral("--resample"), QLatin1String(factor)}});
            }
        }
    }
    // The application's drawing light on dark, grid and all, saved as a JPEG, as a screenshot
    // shared from a chat often is: ringing all round its light strokes.
    for (const char *scale : {"0.75", "1", "1.25"}) {
        for (const char *name : {"shop", "medium", "passing", "shop8", "long-names"}) {
            pictures.append({QStringLiteral("dark jpeg"), QLatin1String(name),
                             QStringLiteral("%1-%2-dark.jpg").arg(QLatin1String(name), QLatin1String(scale)),
                             {QStringLiteral("--theme"), QStringLiteral("dark"), QStringLiteral("--scale"),
                              QLatin1String(scale)}});
        }
    }
    // A screenshot taken with everything selected: square handles over the lines' ends, the
    // rows they join highlighted, a glow round every box and line.
    for (const char *scale : {"0.75", "1", "1.25"}) {
        for (const char *name : {"shop", "medium", "passing", "shop8", "long-names"}) {
            for (const char *theme : {"light", "dark"}) {
                pictures.append({QStringLiteral("selected"), QLatin1String(name),
                                 QStringLiteral("%1-%2-%3-selected.png")
                                     .arg(QLatin1String(name), QLatin1String(scale), QLatin1String(theme)),
                                 {QStringLiteral("--theme"), QLatin1String(theme), QStringLiteral("--scale"),
                                  QLatin1String(scale), QStringLiteral("--select-all")}});
            }
        }
    }
    // A schema as users draw one: 19 tables, lines the router sets side by side in the corridors
    // between neighbouring boxes, two pairs of tables joined twice; at the sizes a view is zoomed
    // to, on both grounds, as drawn and with everything selected.
    for (const bool selected : {false, true}) {
        for (const char *scale : {"0.75", "0.9", "1", "1.25", "1.5", "2"}) {
            for (const char *theme : {"light", "dark"}) {
                QStringList options{QStringLiteral("--theme"), QLatin1String(theme), QStringLiteral("--scale"),
                                    QLatin1String(scale)};
                if (selected)
                    options.append(QStringLiteral("--select-all"));
                pictures.append({selected ? QStringLiteral("staff selected") : QStringLiteral("staff"),
                                 QStringLiteral("staff"),
                                 QStringLiteral("staff-%1-%2%3.png")
                                     .arg(QLatin1String(scale), QLatin1String(theme),
                                          selected ? QStringLiteral("-selected") : QString()),
                                 options});
            }
        }
    }
    // A drawing wider than the 3600 pixels the working image keeps.
    for (const auto &[theme, suffix] : {std::pair{"light", "png"}, std::pair{"dark", "png"}, std::pair{"light", "jpg"}}) {
        pictures.append({QStringLiteral("wide"), QStringLiteral("wide"),
                         QStringLiteral("wide-%1.%2").arg(QLatin1String(theme), QLatin1String(suffix)),
                         themeOptions(QLatin1String(theme), QLatin1String(suffix))});
    }
    // The same drawing at other scales, the larger ones past the working cap: its lines along
    // shared trunks and side by side out of one border are read differently at each.
    for (const char *theme : {"light", "dark"}) {
        for (const char *scale : {"0.75", "0.9", "1.1", "1.25", "1.5", "2"}) {
            pictures.append({QStringLiteral("wide at scales"), QStringLiteral("wide"),
                             QStringLiteral("wide-%1-%2.png").arg(QLatin1String(scale), QLatin1String(theme)),
                             themeOptions(QLatin1String(theme), QStringLiteral("png"))
                                 + QStringList{QStringLiteral("--scale"), QLatin1String(scale)}});
        }
    }
    // Links that are easy to take for others: a line passing close to a third box, lines
    // sharing a trunk into one box, a box's relationship with itself, every cardinality; as
    // the application exports them to SVG and as pictures.
    for (const char *name : {"shop8", "passing"}) {
        const QString diagram = QLatin1String(name);
        pictures.append({QStringLiteral("links svg"), diagram, diagram + QLatin1String(".svg"), {}});
        for (const auto &[theme, suffix] : {std::pair{"light", "png"}, std::pair{"dark", "png"}, std::pair{"light", "jpg"}}) {
            pictures.append({QStringLiteral("links raster"), diagram,
                             QStringLiteral("%1-%2.%3").arg(diagram, QLatin1String(theme), QLatin1String(suffix)),
                             themeOptions(QLatin1String(theme), QLatin1String(suffix))});
        }
    }
    // The same diagrams drawn in other sans-serif faces: two common on Linux desktops and the
    // application's own interface face.
    for (const char *face : {"DejaVu Sans", "Liberation Sans", "Inter"}) {
        const QString group = QStringLiteral("face %1").arg(QLatin1String(face));
        const QString tag = QString::fromLatin1(face).remove(u' ').toLower();
        for (const char *name : {"shop", "medium", "long-names"}) {
            for (const char *theme : {"light", "dark"}) {
                pictures.append({group, QLatin1String(name),
                                 QStringLiteral("%1-%2-%3.png").arg(QLatin1String(name), tag, QLatin1String(theme)),
                                 themeOptions(QLatin1String(theme), QStringLiteral("png"))
                                     + QStringList{QStringLiteral("--entity-font"), QLatin1String(face)}});
            }
        }
    }
    // The same faces drawn smaller, as a zoomed-out view of another tool shows them.
    for (const char *face : {"DejaVu Sans", "Liberation Sans", "Inter"}) {
        const QString group = QStringLiteral("face %1 75-90 %").arg(QLatin1String(face));
        const QString tag = QString::fromLatin1(face).remove(u' ').toLower();
        for (const char *scale : {"0.75", "0.8", "0.9"}) {
            for (const char *name : {"shop", "medium", "long-names"}) {
                pictures.append({group, QLatin1String(name),
                                 QStringLiteral("%1-%2-%3-light.png").arg(QLatin1String(name), tag, QLatin1String(scale)),
                                 themeOptions(QStringLiteral("light"), QStringLiteral("png"))
                                     + QStringList{QStringLiteral("--entity-font"), QLatin1String(face),
                                                   QStringLiteral("--scale"), QLatin1String(scale)}});
            }
        }
    }
    // The dense picture the raster route is timed on, at the 3600 pixels it is timed at: a line
    // traced wrongly there links boxes that have no relationship.
    // The same grid with other relationships tells a rule that reads lines in general from one
    // that fits the timed picture's.
    for (const auto &[diagram, seed] : denseDiagrams) {
        const bool timed = seed == ImageBenchSeed;
        pictures.append({timed ? QStringLiteral("dense 120") : QStringLiteral("dense other seeds"), diagram,
                         timed ? QStringLiteral("dense-120-light.png")
                               : QStringLiteral("dense-120-seed%1-light.png").arg(seed),
                         themeOptions(QStringLiteral("light"), QStringLiteral("png"))
                             + QStringList{QStringLiteral("--max-size"), QStringLiteral("3600")}});
    }
    return pictures;
}

// The fixtures of the accuracy tests and pictures at other scales, wider than the working
// image and in other faces, rendered here by render_diagram from the committed diagrams and
// scored per picture and per group as the floor tests score them.
void imageAccuracy()
{
    configureApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    const QString render = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("render_diagram"));
    const QDir sources(QStringLiteral(VELMORA_SOURCE_DIR "/tests/imageimport/data"));
    QTemporaryDir dir;
    // VELMORA_ACCURACY_KEEP=1 leaves the pictures and their truth files for a look at them.
    if (qEnvironmentVariableIntValue("VELMORA_ACCURACY_KEEP") != 0) {
        dir.setAutoRemove(false);
        bench::report(QStringLiteral("pictures kept in"), dir.path());
    }
    // VELMORA_ACCURACY_EXTRA=<folder> scores the pictures there instead, each with the truth file
    // beside it (<picture>.truth.json): pictures other tools drew (tools/image_peers).
    if (const QString extra = qEnvironmentVariable("VELMORA_ACCURACY_EXTRA"); !extra.isEmpty()) {
        const QDir given(extra);
        const QStringList kinds{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.bmp"), QStringLiteral("*.svg")};
        for (const QString &name : given.entryList(kinds, QDir::Files, QDir::Name)) {
            imageaccuracy::Figures figures;
            QString failure;
            QElapsedTimer timer;
            timer.start();
            const QString path = given.filePath(name);
            if (!imageaccuracy::scorePicture(path, path + QLatin1String(".truth.json"), &figures, &failure))
                bench::report(QStringLiteral("cannot score"), failure);
            else
                bench::report(name, imageaccuracy::describe(figures) + QStringLiteral(", %1 ms").arg(timer.elapsed()));
        }
        return;
    }
    QStringList groups;
    QHash<QString, imageaccuracy::Figures> totals;
    QHash<QString, qint64> slowest;
    QList<std::pair<QString, std::uint64_t>> dense;
    for (const std::uint64_t seed : QList<std::uint64_t>{ImageBenchSeed} + otherDenseSeeds()) {
        const QString path = writeDenseDiagram(QDir(dir.path()), seed);
        if (path.isEmpty()) {
            bench::report(QStringLiteral("cannot write the dense diagram to"), dir.path());
            return;
        }
        dense.append({path, seed});
    }
    // VELMORA_ACCURACY_GROUPS=wide,dense scores only the groups named, to look into one.
    const QStringList only = qEnvironmentVariable("VELMORA_ACCURACY_GROUPS").split(u',', Qt::SkipEmptyParts);
    for (const Picture &picture : workloadPictures(dense)) {
        if (!only.isEmpty() && std::none_of(only.cbegin(), only.cend(), [&](const QString &name) {
                return picture.group.startsWith(name);
            }))
            continue;
        const QString document = QDir::isAbsolutePath(picture.diagram)
                                     ? picture.diagram
                                     : sources.filePath(QStringLiteral("diagrams/%1.json").arg(picture.diagram));
        const QString path = dir.filePath(picture.file);
        const QString truth = path + QLatin1String(".truth.json");
        QProcess process;
        process.start(render, picture.options + QStringList{QStringLiteral("--truth"), truth, document, path});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            bench::report(QStringLiteral("render_diagram failed for"), path);
            return;
        }
        imageaccuracy::Figures figures;
        QString failure;
        QElapsedTimer timer;
        timer.start();
        if (!imageaccuracy::scorePicture(path, truth, &figures, &failure)) {
            bench::report(QStringLiteral("cannot score"), failure);
            return;
        }
        const qint64 ms = timer.elapsed();
        bench::report(picture.file, imageaccuracy::describe(figures) + QStringLiteral(", %1 ms").arg(ms));
        if (!groups.contains(picture.group))
            groups.append(picture.group);
        totals[picture.group].add(figures);
        slowest[picture.group] = std::max(slowest.value(picture.group), ms);
    }
    for (const char *drawing : {"rects-and-lines", "groups-and-tspans", "paths"}) {
        const QString base = sources.filePath(QStringLiteral("svg/%1").arg(QLatin1String(drawing)));
        imageaccuracy::Figures figures;
        QString failure;
        if (!imageaccuracy::scorePicture(base + QLatin1String(".svg"), base + QLatin1String(".truth.json"), &figures,
                                         &failure)) {
            bench::report(QStringLiteral("cannot score"), failure);
            return;
        }
        bench::report(QLatin1String(drawing) + QLatin1String(".svg"), imageaccuracy::describe(figures));
        totals[QStringLiteral("fixtures svg")].add(figures);
    }
    for (const QString &group : std::as_const(groups)) {
        bench::report(group, imageaccuracy::describe(totals.value(group))
                                 + QStringLiteral(", slowest %1 ms").arg(slowest.value(group)));
    }
}

} // namespace

VELMORA_BENCH("image-accuracy",
              "image import: accuracy per picture and per group (test fixtures, other scales, pictures resized "
              "after drawing, dark JPEGs, selected, a schema drawn as users draw one, a wide drawing at several "
              "scales, links easy to confuse, other faces, the dense 120-box picture of image-raster and its grid "
              "with other relationships), as the floor tests measure it",
              imageAccuracy);
