/*
 * Reads a JSON document for opening and writes bytes back as one replacement of the target,
 * turning a failure into a log line and a sentence for the user. A read passes through a
 * size-bounded read, the JSON parse and documentKind(), and the caller's object is filled only
 * when all three succeed. The reason helpers run after a failure and work it out from what is left
 * behind: the file object or the parse result.
 */
#include "projectfiles.h"

#include "applog.h"
#include "boundedfile.h"
#include "projectitem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include <algorithm>

namespace projectfiles {

namespace {

// A missing key gives an undefined value, which is no array, while an empty array counts as
// present.
bool hasArray(const QJsonObject &root, QLatin1String key)
{
    return root.value(key).isArray();
}

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

// The system's words ("Permission denied") as a sentence.
QString systemSentence(const QString &error)
{
    QString text = error.trimmed();
    if (text.isEmpty())
        return QCoreApplication::translate("projectfiles", "The system gave no reason.");
    // Indexing the first character relies on the empty case having returned above. "permission
    // denied" becomes "Permission denied."
    text[0] = text.at(0).toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// Must be called before the file is closed, as isOpen() tells a refused read from a failed open.
// The path is looked at first, so a missing file or a folder gets its own sentence instead of the
// system's.
QString readFailure(QFile &file, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QCoreApplication::translate("projectfiles", "The file does not exist.");
    if (info.isDir())
        return QCoreApplication::translate("projectfiles", "It is a folder, not a file.");
    if (file.isOpen() && file.size() > MaxOpenFileBytes) {
        return QCoreApplication::translate("projectfiles", "The file is %1 MiB, larger than the limit of %2 MiB.")
            .arg(file.size() / (1024 * 1024))
            .arg(MaxOpenFileBytes / (1024 * 1024));
    }
    // Open, no error recorded and a size within the limit: the bounded read stopped although
    // size() did not show too much, so the sentence quotes only the limit.
    if (file.isOpen() && file.error() == QFileDevice::NoError) {
        return QCoreApplication::translate("projectfiles", "The file is larger than the limit of %1 MiB.")
            .arg(MaxOpenFileBytes / (1024 * 1024));
    }
    return systemSentence(file.errorString());
}

// Expects JSON that parsed but that documentKind() or the object test refused. That is why a
// project document arriving here can only be one whose "data" is not an object.
QString unusableDocumentReason(const QJsonDocument &parsed)
{
    if (!parsed.isObject())
        return QCoreApplication::translate("projectfiles", "It holds JSON, but its top level is not an object.");
    if (ProjectItem::isProjectDocument(parsed.object()))
        return QCoreApplication::translate("projectfiles", "It is a project file whose \"data\" is not an object.");
    return QCoreApplication::translate("projectfiles", "It holds JSON, but neither a project nor a diagram.");
}

} // namespace

DocumentKind documentKind(const QJsonObject &root)
{
    // The project test decides first, so a project document with unusable "data" is not taken for
    // a diagram even if it also has an "entities" array.
    if (ProjectItem::isProjectDocument(root))
        return root.value(QLatin1String("data")).isObject() ? DocumentKind::Project : DocumentKind::Unusable;
    if (root.value(QLatin1String("type")).toString() == QLatin1String("er-diagram")
        || hasArray(root, QLatin1String("entities")) || hasArray(root, QLatin1String("edges"))
        || hasArray(root, QLatin1String("annotations"))) {
        return DocumentKind::Diagram;
    }
    return DocumentKind::Unusable;
}

bool readOpenableDocument(const QString &path, QJsonObject *document, QString *reason)
{
    QFile file(path);
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly) || !readBoundedFile(file, MaxOpenFileBytes, &bytes)) {
        qCWarning(lcApp) << "Cannot open file:" << path;
        setReason(reason, readFailure(file, path));
        return false;
    }
    file.close();
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
    // A failed parse yields a null document, which is no object, so syntax errors enter this
    // branch too and are told apart below.
    if (!parsed.isObject() || documentKind(parsed.object()) == DocumentKind::Unusable) {
        qCWarning(lcApp) << "Invalid JSON file:" << path;
        // True for zero bytes as well as for whitespace only. It is tested before the parse error,
        // since a blank file is also invalid JSON. The uchar cast keeps bytes from 0x80 up from
        // turning negative.
        const bool blank = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return QChar::isSpace(uchar(c)); });
        if (blank) {
            setReason(reason, QCoreApplication::translate("projectfiles", "The file is empty."));
        } else if (error.error != QJsonParseError::NoError) {
            setReason(reason, QCoreApplication::translate("projectfiles", "It is not valid JSON: %1 at byte %2.")
                                  .arg(error.errorString())
                                  .arg(error.offset));
        } else {
            setReason(reason, unusableDocumentReason(parsed));
        }
        return false;
    }
    // The parsed document does not refer to the raw text, whose last reader was the blank test
    // above, so its memory can go now.
    bytes.clear();
    *document = parsed.object();
    return true;
}

// Unbuffered, a short write shows at once and the next write gives the system's reason
// (a full disk). Through the buffer a short write when the buffer is flushed went by
// unnoticed, and commit() replaced the file with its beginning.
bool writeAll(QSaveFile &file, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        // Zero counts as failure too, or the loop would never end. With 10 bytes and a first step
        // of 6, the next call offers the remaining 4 from offset 6.
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    // The order matters: commit() is reached only after every byte was written, so a partial file
    // never replaces the target.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAll(file, bytes) || !file.commit()) {
        qCWarning(lcApp) << "Cannot save file:" << file.errorString();
        // The error text is read before cancelWriting(), which can set an error of its own.
        setReason(reason, systemSentence(file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

QSet<QString> projectColumnIds(const QJsonObject &document)
{
    // A missing or wrongly typed level converts to an empty object or array, so its loop does
    // nothing and no error is raised. Equal ids collapse into one entry.
    QSet<QString> ids;
    const QJsonObject data = document.value(QLatin1String("data")).toObject();
    const QJsonArray models = data.value(QLatin1String("models")).toArray();
    for (const QJsonValue &model : models) {
        const QJsonArray tables = model.toObject().value(QLatin1String("tables")).toArray();
        for (const QJsonValue &table : tables) {
            const QJsonArray columns = table.toObject().value(QLatin1String("columns")).toArray();
            for (const QJsonValue &column : columns)
                ids.insert(column.toObject().value(QLatin1String("id")).toString());
        }
    }
    return ids;
}

} // namespace projectfiles
