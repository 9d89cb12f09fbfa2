/*
 * Takes a list of each model's tables up front, turns them into JSON over repeated advance()
 * calls, and then lets the project assemble the document around them. The position is kept in
 * m_model and m_table, so each call resumes where the last one stopped. takeDocument() is for use
 * after advance() has returned true.
 */
#include "projectdocumentbuilder.h"

#include "modelitem.h"
#include "projectitem.h"
#include "tableitem.h"

#include <QElapsedTimer>

ProjectDocumentBuilder::ProjectDocumentBuilder(const ProjectItem *project)
    : m_project(project)
{
    if (!project)
        return;
    for (const ModelItem *model : project->models()) {
        if (!model)
            continue;
        ModelTables entry{model, model->id(), model->tablesInIdOrder(), {}, {}};
        entry.guards.reserve(entry.tables.size());
        for (TableItem *table : std::as_const(entry.tables))
            entry.guards.append(table);
        m_models.append(std::move(entry));
    }
}

// With a budget of 0 and one model of 40 tables, the calls write 16, 16 and 8 tables, and the
// third finishes.
bool ProjectDocumentBuilder::advance(qint64 budgetMs)
{
    if (m_done)
        return true;
    QElapsedTimer clock;
    clock.start();
    while (m_model < m_models.size()) {
        ModelTables &entry = m_models[m_model];
        while (m_table < entry.guards.size()) {
            if (const TableItem *table = entry.guards.at(m_table))
                entry.written.append(table->toJson());
            ++m_table;
            // The clock is read every few tables: a table is written in microseconds.
            if (m_table % 16 == 0 && clock.elapsed() >= budgetMs)
                return false;
        }
        ++m_model;
        m_table = 0;
    }
    finish();
    return true;
}

void ProjectDocumentBuilder::finish()
{
    m_done = true;
    if (!m_project)
        return;
    QHash<QString, QJsonArray> writtenTables;
    // Equal pointer lists alone prove little, since a new table may reuse a deleted one's address;
    // the guard of the deleted table is null and reveals it.
    for (ModelTables &entry : m_models) {
        // Written tables stand only for a model whose tables are still the same ones.
        if (entry.model && entry.model->id() == entry.modelId && entry.model->tablesInIdOrder() == entry.tables
            && !entry.guards.contains(nullptr)) {
            writtenTables.insert(entry.modelId, std::move(entry.written));
        }
    }
    m_models.clear();
    m_document = m_project->toDocument(writtenTables);
}

QJsonObject ProjectDocumentBuilder::takeDocument()
{
    // Moves the document out, so a second call returns an empty object.
    return std::exchange(m_document, {});
}
