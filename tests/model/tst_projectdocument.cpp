/*
 * Checks how a whole project is written to and read from one JSON document. The models stand under
 * "data", while the drawing content of their diagrams stands in a separate top-level "diagrams"
 * list, joined to them by id on load. Many tests load faulty documents and compare what was kept,
 * what was dropped and what the user is told. Others demand that the output depends on content
 * alone, by round trips, by comparison with a golden file, and by building the document in parts
 * while the project changes.
 */
#include "columnitem.h"
#include "diagramitem.h"
#include "documentitem.h"
#include "jsontext.h"
#include "mappingitem.h"
#include "modelitem.h"
#include "projectdocumentbuilder.h"
#include "projectitem.h"
#include "sequenceitem.h"
#include "tableitem.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_ProjectDocument : public QObject
{
    Q_OBJECT

private slots:
    void newProjectWritesEmptyDocument();
    void isProjectDocument_data();
    void isProjectDocument();
    void notAProjectChangesNothing();
    void dataNotAnObjectLoadsEmptyProjectWithWarning();
    void missingNameKeepsUntitled();
    void diagramsWrittenModelsByIdThenDiagramsByName();
    void storedDocumentIdReplacedOnWriteStrippedOnRead();
    void orphanDiagramsGoToFirstModelById();
    void orphanDiagramsDroppedWithoutModels();
    void diagramsNotAnArrayIsIgnored();
    void duplicateModelIdsLaterWins();
    void loadTellsWhatWasLeftOut_data();
    void loadTellsWhatWasLeftOut();
    void modelByNameAndFindDiagram();
    void projectListsAndRemoval();
    void roundTripThroughFreshProject();
    void fixtureResavesToGoldenFile();
    void writtenInPartsEqualsWholeDocument_data();
    void writtenInPartsEqualsWholeDocument();
};

// Comparing the indented text compares the whole document at once, including the ids and the order
// of the arrays.
static QByteArray indented(const ProjectItem &project)
{
    return indentedJsonText(project.toDocument());
}

static QStringList elementIds(const QJsonArray &array)
{
    QStringList ids;
    for (const QJsonValue &value : array)
        ids << value.toObject().value("id"_L1).toString();
    return ids;
}

void tst_ProjectDocument::newProjectWritesEmptyDocument()
{
    ProjectItem project;
    const QJsonObject document = project.toDocument();
    // The keys of a QJsonObject come out sorted, so this list is alphabetical and checks that
    // there is no further key.
    QCOMPARE(document.keys(), (QStringList{u"data"_s, u"diagrams"_s, u"type"_s, u"version"_s}));
    QCOMPARE(document.value("version"_L1), QJsonValue(u"2.0"_s));
    QCOMPARE(document.value("type"_L1), QJsonValue(u"corva-project"_s));
    QCOMPARE(document.value("diagrams"_L1), QJsonValue(QJsonArray()));
    const QJsonObject data = document.value("data"_L1).toObject();
    QCOMPARE(data.value("name"_L1), QJsonValue(u"Untitled Project"_s));
    QCOMPARE(data.value("id"_L1).toString().size(), 36);
    for (const char *key : {"models", "mappings", "documents"})
        QCOMPARE(data.value(QLatin1StringView(key)), QJsonValue(QJsonArray()));
    // The five keys are the id, the name and the three arrays.
    QCOMPARE(data.size(), 5);
}

// A document counts as a project when "type" is exactly the expected string and the key "data"
// exists. What "data" holds does not matter, and neither does the version, so a document that
// passes can still load as an empty project.
void tst_ProjectDocument::isProjectDocument_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("expected");
    QTest::newRow("data object") << QByteArray(R"j({"type": "corva-project", "data": {}})j") << true;
    QTest::newRow("data number") << QByteArray(R"j({"type": "corva-project", "data": 1})j") << true;
    // A null value still counts, because the key is present. Only the row without the key fails.
    QTest::newRow("data null") << QByteArray(R"j({"type": "corva-project", "data": null})j") << true;
    QTest::newRow("version 1.0") << QByteArray(R"j({"version": "1.0", "type": "corva-project", "data": {}})j") << true;
    QTest::newRow("no data") << QByteArray(R"j({"type": "corva-project"})j") << false;
    QTest::newRow("other case") << QByteArray(R"j({"type": "Corva-Project", "data": {}})j") << false;
    QTest::newRow("padded type") << QByteArray(R"j({"type": " corva-project", "data": {}})j") << false;
    QTest::newRow("no type") << QByteArray(R"j({"data": {}})j") << false;
    // The type must be a string itself. A list holding the right string is not accepted.
    QTest::newRow("type not a string") << QByteArray(R"j({"type": ["corva-project"], "data": {}})j") << false;
    QTest::newRow("diagram document") << QByteArray(R"j({"type": "er-diagram", "entities": []})j") << false;
}

void tst_ProjectDocument::isProjectDocument()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, expected);
    QCOMPARE(ProjectItem::isProjectDocument(QJsonDocument::fromJson(json).object()), expected);
}

void tst_ProjectDocument::notAProjectChangesNothing()
{
    ProjectItem project;
    ModelItem *model = project.addModel();
    const QByteArray before = indented(project);
    // The type differs only in case, yet the load must refuse the document before touching
    // anything, as the rest of it would empty the project.
    QVERIFY(!project.loadProjectDocument(QJsonDocument::fromJson(
        R"j({"type": "CORVA-PROJECT", "data": {"name": "x", "models": []}})j").object()));
    QCOMPARE(indented(project), before);
    // The same pointer shows that the model was never replaced, which equal text alone would not
    // prove.
    QCOMPARE(project.model(model->id()), model);
}

void tst_ProjectDocument::dataNotAnObjectLoadsEmptyProjectWithWarning()
{
    ProjectItem project;
    project.setName(u"Kept"_s);
    const QString id = project.id();
    QPointer<ModelItem> model = project.addModel();
    project.addMapping();

    // The warning has to be expected before the load. The load itself still succeeds, since the
    // document is recognised as a project.
    QTest::ignoreMessage(QtWarningMsg, "loadProjectDocument: \"data\" is not an object; the project is empty");
    QVERIFY(project.loadProjectDocument(QJsonDocument::fromJson(
        R"j({"type": "corva-project", "data": 5, "diagrams": [{"id": "d"}]})j").object()));
    // The former model is already destroyed when the load returns, with no deferred deletion to
    // wait for.
    QVERIFY(model.isNull());
    QVERIFY(project.models().isEmpty());
    QVERIFY(project.mappings().isEmpty());
    // With no object to read them from, the project keeps its own id and name, while its models
    // and mappings are gone.
    QCOMPARE(project.id(), id);
    QCOMPARE(project.name(), u"Kept"_s);
}

void tst_ProjectDocument::missingNameKeepsUntitled()
{
    ProjectItem project;
    // A name that is not a string is treated like a missing one, so the number 3 leaves the
    // default name. The id beside it is still read.
    QVERIFY(project.loadProjectDocument(QJsonDocument::fromJson(
        R"j({"type": "corva-project", "data": {"id": "p", "name": 3}})j").object()));
    QCOMPARE(project.name(), u"Untitled Project"_s);
    QCOMPARE(project.id(), u"p"_s);
}

void tst_ProjectDocument::diagramsWrittenModelsByIdThenDiagramsByName()
{
    ProjectItem project;
    // Insert in an order unlike the expected one, so hash order cannot pass by luck.
    for (const QString &modelId : {u"zeta"_s, u"Alpha"_s, u"mid"_s}) {
        // Changing the id of a model does not change the id it was filed under when it was added,
        // hence the round trip below.
        ModelItem *model = project.addModel();
        model->setId(modelId);
    }
    // Re-key the models under their new ids through a round trip.
    ProjectItem keyed;
    keyed.fromJson(project.toJson());
    for (ModelItem *model : keyed.models()) {
        // The names go in as beta, alpha, and the expected list has them the other way round
        // within each model. Putting the model id into the diagram id makes both levels of the
        // order visible in one list.
        for (const QString &name : {u"beta"_s, u"alpha"_s}) {
            DiagramItem *diagram = model->ensureDiagram(model->id() + u'-' + name);
            diagram->setName(name);
        }
    }
    const QJsonArray diagrams = keyed.toDocument().value("diagrams"_L1).toArray();
    QCOMPARE(elementIds(diagrams),
             (QStringList{u"Alpha-alpha"_s, u"Alpha-beta"_s, u"mid-alpha"_s, u"mid-beta"_s,
                          u"zeta-alpha"_s, u"zeta-beta"_s}));
    // Writing twice gives the same bytes, so saving without an edit does not alter the file.
    QCOMPARE(indented(keyed), indented(keyed));
}

void tst_ProjectDocument::storedDocumentIdReplacedOnWriteStrippedOnRead()
{
    ProjectItem project;
    DiagramItem *diagram = project.addModel()->addDiagram();
    // The stored document carries an id of its own that differs from the id of the diagram, as may
    // happen with content taken from elsewhere.
    diagram->setSceneJson(QJsonObject{{"id"_L1, u"stale"_s}, {"type"_L1, u"er-diagram"_s}});
    const QJsonObject element = project.toDocument().value("diagrams"_L1).toArray().first().toObject();
    // The written element takes the id of the diagram in place of "stale". The id is what joins
    // the element to its diagram on the next load.
    QCOMPARE(element, (QJsonObject{{"id"_L1, diagram->id()}, {"type"_L1, u"er-diagram"_s}}));

    ProjectItem copy;
    QVERIFY(copy.loadProjectDocument(project.toDocument()));
    // On reading the id is taken out again, so the stored document does not repeat what the
    // diagram already knows.
    QCOMPARE(copy.findDiagram(diagram->id())->sceneJson(), (QJsonObject{{"type"_L1, u"er-diagram"_s}}));

    // A diagram with an empty stored document still writes an element with its id.
    DiagramItem *empty = project.model(diagram->modelId())->addDiagram();
    QVERIFY(elementIds(project.toDocument().value("diagrams"_L1).toArray()).contains(empty->id()));
}

void tst_ProjectDocument::orphanDiagramsGoToFirstModelById()
{
    // The diagrams are listed under no model, so they go to the first model by id. Ignoring case,
    // m-A1 comes before m-a2, M-b and m-c. Comparing character codes would pick M-b, and file
    // order would pick m-c.
    const QByteArray json = R"j({
        "type": "corva-project",
        "data": {"models": [{"id": "m-c"}, {"id": "M-b"}, {"id": "m-a2"}, {"id": "m-A1"}]},
        "diagrams": [{"id": "o1", "name": "Loose", "entities": [1]}, {"id": "o2", "name": 4}]
    })j";
    // Repeating the load in fresh projects makes it harder for a choice that follows hash order to
    // pass by luck.
    for (int run = 0; run < 3; ++run) {
        ProjectItem project;
        QVERIFY(project.loadProjectDocument(QJsonDocument::fromJson(json).object()));
        DiagramItem *first = project.findDiagram(u"o1"_s);
        DiagramItem *second = project.findDiagram(u"o2"_s);
        QVERIFY(first && second);
        QCOMPARE(first->modelId(), u"m-A1"_s);
        // The diagram must be filed in the model as well as carry its id, so both ways to it
        // agree.
        QCOMPARE(project.model(u"m-A1"_s)->diagram(u"o1"_s), first);
        QCOMPARE(first->name(), u"Loose"_s);
        // The name 4 is not a string, so the diagram falls back to the default name.
        QCOMPARE(second->name(), u"Diagram"_s);
        // The name is copied to the diagram but also stays in the stored document. Only the id is
        // removed.
        QCOMPARE(first->sceneJson(), (QJsonObject{{"name"_L1, u"Loose"_s}, {"entities"_L1, QJsonArray{1}}}));
    }
}

void tst_ProjectDocument::orphanDiagramsDroppedWithoutModels()
{
    ProjectItem project;
    // Diagrams live inside models, so with no model there is nowhere to put this one. The load
    // still succeeds and the next save writes no trace of it.
    QVERIFY(project.loadProjectDocument(QJsonDocument::fromJson(
        R"j({"type": "corva-project", "data": {}, "diagrams": [{"id": "o1"}]})j").object()));
    QCOMPARE(project.findDiagram(u"o1"_s), nullptr);
    QCOMPARE(project.toDocument().value("diagrams"_L1), QJsonValue(QJsonArray()));
}

void tst_ProjectDocument::diagramsNotAnArrayIsIgnored()
{
    ProjectItem project;
    // The object has the id of an existing diagram, but it is not a list and must not be taken for
    // a single element. The diagram stays and its stored document remains empty.
    QVERIFY(project.loadProjectDocument(QJsonDocument::fromJson(
        R"j({"type": "corva-project", "data": {"models": [{"id": "m", "diagrams": [{"id": "d"}]}]},
            "diagrams": {"id": "d", "x": 1}})j").object()));
    QVERIFY(project.findDiagram(u"d"_s)->sceneJson().isEmpty());
}

void tst_ProjectDocument::duplicateModelIdsLaterWins()
{
    ProjectItem project;
    // Models and mappings are separate collections with one warning for each repeated id. Both
    // messages must appear, or the test fails.
    QTest::ignoreMessage(QtWarningMsg, "ProjectItem::fromJson: duplicate id, later element wins: m");
    QTest::ignoreMessage(QtWarningMsg, "ProjectItem::fromJson: duplicate id, later element wins: pm");
    QVERIFY(project.loadProjectDocument(QJsonDocument::fromJson(R"j({
        "type": "corva-project",
        "data": {"models": [{"id": "m", "name": "first"}, {"id": "m", "name": "second"}],
                 "mappings": [{"id": "pm"}, {"id": "pm", "name": "later"}]}
    })j").object()));
    QCOMPARE(project.models().size(), 1);
    QCOMPARE(project.model(u"m"_s)->name(), u"second"_s);
    QCOMPARE(project.mappings().first()->name(), u"later"_s);
    // Counting the direct children shows that the replaced objects are gone and not merely missing
    // from the look-up.
    QCOMPARE(project.findChildren<ModelItem *>(Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(project.findChildren<MappingItem *>(Qt::FindDirectChildrenOnly).size(), 1);
}

// Each row gives a document, the log warnings it causes and the sentences meant for the user. The
// two lists differ on purpose, as some losses are reported only through the list and not in the
// log.
void tst_ProjectDocument::loadTellsWhatWasLeftOut_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("expected");

    // The arguments are pasted in as raw JSON, so a row can pass a number or an object where a
    // list belongs. Without a second argument the list of stored diagrams is empty.
    const auto project = [](const char *data, const char *diagrams = "[]") {
        return QByteArray(R"j({"type": "corva-project", "data": )j") + data
               + R"j(, "diagrams": )j" + diagrams + "}";
    };
    QTest::newRow("nothing left out")
        << project(R"j({"models": [{"id": "m", "name": "Sales", "tables": [{"id": "t"}],
                        "diagrams": [{"id": "d"}]}]})j", R"j([{"id": "d"}])j")
        << QStringList() << QStringList();
    // The sentence counts direct children only: the lost model takes 2 tables and 1 diagram, and
    // the two columns inside t1 are not mentioned. Words follow the count, so one diagram is in
    // the singular.
    QTest::newRow("repeated model id")
        << project(R"j({"models": [
               {"id": "m", "name": "first", "tables": [{"id": "t1", "columns": [{}, {}]}, {"id": "t2"}],
                "diagrams": [{"id": "d"}]},
               {"id": "m", "name": "second"}]})j")
        << QStringList{u"ProjectItem::fromJson: duplicate id, later element wins: m"_s}
        << QStringList{u"The model \"first\" with id \"m\" was left out: a later model of the project "
                       "has the same id. It took 2 tables and 1 diagram with it."_s};
    // The owner is named in the sentence, because table ids need only be unique within their
    // model.
    QTest::newRow("repeated table id")
        << project(R"j({"models": [{"id": "m", "name": "Sales", "tables": [
               {"id": "t", "name": "a", "columns": [{}, {}], "indexes": [{}]}, {"id": "t", "name": "b"}]}]})j")
        << QStringList{u"ModelItem::fromJson: duplicate id, later element wins: t"_s}
        << QStringList{u"The table \"a\" with id \"t\" was left out: a later table of model \"Sales\" "
                       "has the same id. It took 2 columns and 1 index with it."_s};
    // Items without a name are told apart by id instead, both the mapping and its model. A mapping
    // with no children also drops the sentence about what it took along.
    QTest::newRow("repeated mapping id without a name")
        << project(R"j({"models": [{"id": "m", "mappings": [{"id": "x"}, {"id": "x"}]}]})j")
        << QStringList{u"ModelItem::fromJson: duplicate id, later element wins: x"_s}
        << QStringList{u"The mapping with id \"x\" was left out: a later mapping of the model with id "
                       "\"m\" has the same id."_s};
    QTest::newRow("data not an object")
        << project("5") << QStringList{u"loadProjectDocument: \"data\" is not an object; the project is empty"_s}
        << QStringList{u"\"data\" is not an object; the project is empty."_s};
    // The entry is not skipped: an empty mapping takes its place, and the message says so.
    QTest::newRow("member not an object")
        << project(R"j({"mappings": [3]})j") << QStringList()
        << QStringList{u"An entry of \"mappings\" of the project is not an object; an empty mapping was read "
                       "in its place."_s};
    QTest::newRow("collection not a list")
        << project(R"j({"models": {"id": "m"}})j") << QStringList()
        << QStringList{u"\"models\" of the project is not a list; no model was read from it."_s};
    // Both an object without an id and an entry that is no object lead to the same sentence, once
    // for each entry, so the list may hold equal lines.
    QTest::newRow("stored diagrams without id")
        << project(R"j({"models": [{"id": "m"}]})j", R"j([{"name": "x"}, 4])j") << QStringList()
        << QStringList{u"A stored diagram without an id was left out."_s,
                       u"A stored diagram without an id was left out."_s};
    // The "data" object is empty here, so the project has no model that could take the orphan.
    QTest::newRow("stored diagram without a model")
        << project("{}", R"j([{"id": "o1"}])j") << QStringList()
        << QStringList{u"The stored diagram \"o1\" was left out: the project has no model to hold it."_s};
    // The repeated "d" gives one sentence. The diagram "e" is unknown to the model but is adopted
    // by it, so nothing is lost and nothing is said.
    QTest::newRow("stored diagram twice")
        << project(R"j({"models": [{"id": "m", "diagrams": [{"id": "d"}]}]})j",
                   R"j([{"id": "d", "n": 1}, {"id": "d", "n": 2}, {"id": "e"}])j")
        << QStringList()
        << QStringList{u"The stored diagram \"d\" appears more than once; only the last one was kept."_s};
    QTest::newRow("stored diagrams not a list")
        << project(R"j({"models": [{"id": "m"}]})j", R"j({"id": "d"})j") << QStringList()
        << QStringList{u"\"diagrams\" is not a list; no stored diagram was read from it."_s};
}

void tst_ProjectDocument::loadTellsWhatWasLeftOut()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, expected);
    // Warnings are announced before the load, and one that never comes fails the row.
    for (const QString &warning : std::as_const(warnings))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

    const QJsonObject document = QJsonDocument::fromJson(json).object();
    // Malformed text would parse to an empty object, so this stops a typing error in a row from
    // passing as a test of the loader.
    QVERIFY(!document.isEmpty());
    ProjectItem project;
    // The list starts with an entry, so the comparison also shows that the load replaces old
    // content and does not append to it.
    QStringList dropped{u"stale"_s};
    QVERIFY(project.loadProjectDocument(document, &dropped));
    QCOMPARE(dropped, expected);
}

void tst_ProjectDocument::modelByNameAndFindDiagram()
{
    ProjectItem project;
    project.fromJson(QJsonDocument::fromJson(R"j({"models": [
        {"id": "b", "name": "Sales", "diagrams": [{"id": "shared"}]},
        {"id": "a", "name": "SALES", "diagrams": [{"id": "shared"}, {"id": "own"}]}
    ]})j").object());
    // Names match without regard to case, so both models fit "sales". The one with id "a" wins
    // although it comes second in the text.
    QCOMPARE(project.modelByName(u"sales"_s), project.model(u"a"_s));
    QCOMPARE(project.modelByName(u"none"_s), nullptr);
    // Two models may hold diagrams with the same id. The search over the project then settles on
    // the one in model "a", in a fixed way and not by file order.
    QCOMPARE(project.findDiagram(u"shared"_s), project.model(u"a"_s)->diagram(u"shared"_s));
    QCOMPARE(project.findDiagram(u"own"_s)->modelId(), u"a"_s);
    QCOMPARE(project.findDiagram(u"missing"_s), nullptr);
}

void tst_ProjectDocument::projectListsAndRemoval()
{
    ProjectItem project;
    for (const QString &name : {u"b"_s, QString(), u"a"_s})
        project.addModel()->setName(name);
    QStringList names;
    for (const ModelItem *model : project.models())
        names << model->name();
    // Models are listed by name with the unnamed one first, as the tables of a model are.
    QCOMPARE(names, (QStringList{QString(), u"a"_s, u"b"_s}));
    QVERIFY(project.models().first()->dialect().isEmpty());

    project.addDocument()->setFileName(u"z"_s);
    project.addDocument()->setFileName(u"y"_s);
    QCOMPARE(project.documents().first()->fileName(), u"y"_s);

    MappingItem *mapping = project.addMapping();
    // This is the unnamed model, first in the list. The guarded pointer shows below when it is
    // really destroyed.
    QPointer<ModelItem> model = project.models().first();
    project.removeModel(model->id());
    project.removeMapping(mapping->id());
    project.removeModel(u"missing"_s);
    // Three models less the removed one leave two. The unknown id changes nothing.
    QCOMPARE(project.models().size(), 2);
    QVERIFY(project.mappings().isEmpty());
    // A removed model lives on until deferred deletions are delivered, so pointers to it stay
    // usable for the rest of the current call.
    QVERIFY(!model.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(model.isNull());
}

void tst_ProjectDocument::roundTripThroughFreshProject()
{
    ProjectItem project;
    project.setName(u"Round trip"_s);
    for (int m = 0; m < 2; ++m) {
        ModelItem *model = project.addModel();
        model->setName(u"Model %1"_s.arg(m));
        model->setDialect(u"mysql"_s);
        TableItem *table = model->addTable();
        table->setName(u"t"_s);
        table->addColumn()->setName(u"id"_s);
        // This number is 2^53 + 1, the first whole number a double cannot hold. If it passed
        // through a double it would come back as 9007199254740992.
        model->addSequence()->setIncrement(Q_INT64_C(9007199254740993));
        for (int d = 0; d < 2; ++d) {
            DiagramItem *diagram = model->addDiagram();
            diagram->setName(u"Diagram %1"_s.arg(d));
            // The number differs between the two diagrams of a model, so a stored document joined
            // to the wrong diagram would be noticed.
            diagram->setSceneJson(QJsonObject{{"type"_L1, u"er-diagram"_s}, {"n"_L1, d}});
        }
    }
    project.addMapping()->setName(u"pm"_s);
    project.addDocument()->setFileName(u"pd"_s);

    ProjectItem copy;
    QVERIFY(copy.loadProjectDocument(project.toDocument()));
    // The ids are part of the text, so equal text means that the copy kept them and did not
    // generate new ones.
    QCOMPARE(indented(copy), indented(project));
    QCOMPARE(copy.id(), project.id());
    for (const ModelItem *model : project.models()) {
        const ModelItem *loaded = copy.model(model->id());
        QVERIFY(loaded);
        QCOMPARE(loaded->sequences().first()->increment(), Q_INT64_C(9007199254740993));
        for (const DiagramItem *diagram : model->diagrams()) {
            // The stored documents travel apart from the models, so they are checked diagram by
            // diagram through the id that joins them.
            QCOMPARE(loaded->diagram(diagram->id())->sceneJson(), diagram->sceneJson());
            QCOMPARE(loaded->diagram(diagram->id())->modelId(), model->id());
        }
    }
}

void tst_ProjectDocument::fixtureResavesToGoldenFile()
{
    const QJsonDocument fixture =
        QJsonDocument::fromJson(testsupport::readFileBytes(testsupport::dataPath(u"model/data/project-fixture.json"_s)));
    QVERIFY(fixture.isObject());

    ProjectItem project;
    // The fixture contains a repeated table id, so loading it must give this one warning.
    QTest::ignoreMessage(QtWarningMsg, "ModelItem::fromJson: duplicate id, later element wins: t-dup");
    QVERIFY(project.loadProjectDocument(fixture.object()));
    const QByteArray saved = indented(project);
    QCOMPARE(indented(project), saved);

    const QByteArray golden = testsupport::readFileBytes(testsupport::dataPath(u"model/data/project-golden.json"_s));
    // The actual output is saved before the comparison, because QCOMPARE leaves the function when
    // it fails. The file can then be compared with the golden one in full.
    if (saved != golden) {
        QFile actual(QDir(testsupport::outputDir(u"tst_projectdocument"_s)).filePath(u"project-actual.json"_s));
        if (actual.open(QIODevice::WriteOnly))
            actual.write(saved);
    }
    QCOMPARE(saved, golden);

    // Reading the saved file gives the same bytes again.
    ProjectItem reread;
    // No warning is expected this time, as the repeated id was resolved by the first load. The
    // golden text is therefore a fixed point of loading and saving.
    QVERIFY(reread.loadProjectDocument(QJsonDocument::fromJson(saved).object()));
    QCOMPARE(indented(reread), golden);
}

QTEST_GUILESS_MAIN(tst_ProjectDocument)
#include "tst_projectdocument.moc"

void tst_ProjectDocument::writtenInPartsEqualsWholeDocument_data()
{
    // The value picks a branch in the test function. "none" matches no branch there, which makes
    // it the plain case without an edit.
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing changes") << u"none"_s;
    QTest::newRow("a table is added between parts") << u"add table"_s;
    QTest::newRow("a written table is removed between parts") << u"remove table"_s;
    QTest::newRow("a model is added between parts") << u"add model"_s;
}

// The parts are those of the document written at once, even where the tables of a model
// change between two of them.
void tst_ProjectDocument::writtenInPartsEqualsWholeDocument()
{
    QFETCH(QString, change);
    ProjectItem project;
    for (int m = 0; m < 2; ++m) {
        ModelItem *model = project.addModel();
        model->setName(u"Model %1"_s.arg(m + 1));
        // Two models with 40 tables each give enough tables to need several small batches.
        for (int t = 0; t < 40; ++t) {
            TableItem *table = model->addTable();
            table->setName(u"table_%1"_s.arg(t));
            table->addColumn()->setName(u"id"_s);
        }
        model->addDiagram()->setSceneJson(QJsonObject{{u"entities"_s, QJsonArray()}});
    }
    // The list is in name order, so this is "Model 1" whatever ids were generated.
    ModelItem *first = project.models().first();

    // The builder works on the live project and gets no copy from here, which is why edits between
    // two parts matter.
    ProjectDocumentBuilder builder(&project);
    // With no time to spend, each part writes one small batch of tables.
    QVERIFY(!builder.advance(0));
    // Each edit touches a different assumption a half-built document could make: the table count
    // of a model, a table that still exists, and the number of models. The removed table is the
    // first in id order, the order in which arrays are written.
    if (change == "add table"_L1)
        first->addTable()->setName(u"late"_s);
    else if (change == "remove table"_L1)
        first->removeTable(first->tablesInIdOrder().first()->id());
    else if (change == "add model"_L1)
        project.addModel()->setName(u"Model 3"_s);
    // Removal only schedules the deletion. Delivering it here means the builder goes on after the
    // table is really gone, as it would once control has returned to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The count starts at one for the call made before the edit. The last call, which returns
    // true, is not counted.
    int parts = 1;
    while (!builder.advance(0))
        ++parts;

    // At least three calls had to leave work over, which shows that the writing was really divided
    // and not done in one go.
    QVERIFY(parts > 2);
    QVERIFY(builder.isDone());
    // The expected text is written from the project after the edit. Parts finished earlier must
    // therefore reflect the change too, and a mix of old and new content would fail.
    QCOMPARE(indentedJsonText(builder.takeDocument()), indented(project));
}
