#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

class ModelItem;
class ProjectItem;
class TableItem;

// ProjectItem::toDocument() written a part at a time. The tables, the bulk of a large
// project, are written a few at a time, so that a caller on the GUI thread can let the
// event loop paint between the parts; the rest is written in one go at the end. A model
// whose tables were added or removed meanwhile has its tables written again then.
class ProjectDocumentBuilder
{
public:
    explicit ProjectDocumentBuilder(const ProjectItem *project);

    // Writes tables until budgetMs milliseconds have passed; true once the document is
    // complete (or the project is gone: the document is then empty).
    bool advance(qint64 budgetMs);
    bool isDone() const { return m_done; }
    QJsonObject takeDocument();

private:
    struct ModelTables
    {
        QPointer<const ModelItem> model;
        QString modelId;
        QList<TableItem *> tables;
        QList<QPointer<TableItem>> guards;
        QJsonArray written;
    };

    void finish();

    QPointer<const ProjectItem> m_project;
    QList<ModelTables> m_models;
    qsizetype m_model = 0;
    qsizetype m_table = 0;
    QJsonObject m_document;
    bool m_done = false;
};
