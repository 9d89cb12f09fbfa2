// window_demo drives the real window: a file that opens gives exit code 0, one that does
// not gives 1 with a sentence on stderr, and a bad command line 2.
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each row runs the program as a process of its own, so the exit code and stderr are what a shell
// would see.
class TestWindowDemo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");
        const QString project = testsupport::dataPath(QStringLiteral("app/data/sample-project.json"));
        // This test's own source serves as a file that exists but does not parse, so the failure
        // is not that of a missing file.
        const QString notJson = testsupport::dataPath(QStringLiteral("app/tst_windowdemo.cpp"));
        QTest::newRow("opens the project")
            << QStringList{"--theme", "dark", "--open", project, "--quit-after", "500"} << 0 << QString();
        QTest::newRow("file that is not JSON")
            << QStringList{"--open", notJson, "--quit-after", "500"} << 1
            << QStringLiteral("window_demo: could not open");
        QTest::newRow("explorer steps")
            << QStringList{"--open", project, "--search", "ord", "--hide", "view,diagram", "--select-all",
                           "--quit-after", "500"}
            << 0 << QString();
        QTest::newRow("drop on a new diagram")
            << QStringList{"--open", project, "--new-diagram", "--drop", "customer,order@0,0", "--quit-after", "500"}
            << 0 << QString();
        // The option is well formed, so the command line is accepted and the run itself fails with
        // 1. The next row lacks the "@x,y" part and is refused with 2.
        QTest::newRow("drop of an unknown name")
            << QStringList{"--open", project, "--drop", "nothing@0,0", "--quit-after", "500"} << 1
            << QStringLiteral("--drop");
        QTest::newRow("drop without a point") << QStringList{"--drop", "customer"} << 2 << QStringLiteral("--drop");
        const QString mermaid = testsupport::dataPath(QStringLiteral("interchange/data/mermaid/customer_orders.mmd"));
        // Both exports go to the test object's temporary directory, which is removed with it.
        const QString svg = m_dir.filePath(QStringLiteral("demo.svg"));
        const QString pdf = m_dir.filePath(QStringLiteral("demo.pdf"));
        QTest::newRow("import and export steps")
            << QStringList{"--import-mermaid", mermaid, "--export-svg", svg, "--export-pdf", pdf, "--quit-after", "200"}
            << 0 << QString();
        // A directory cannot be opened as a file to write, so this fails whatever rights the user
        // running the test has.
        QTest::newRow("export to a directory")
            << QStringList{"--open", project, "--export-pdf", m_dir.path(), "--quit-after", "200"} << 1
            << QStringLiteral("window_demo: Export to PDF: Could not write the PDF file.");
        QTest::newRow("unknown kind") << QStringList{"--hide", "tables"} << 2 << QStringLiteral("--hide");
        QTest::newRow("unknown theme") << QStringList{"--theme", "blue"} << 2 << QStringLiteral("--theme");
        QTest::newRow("option without value") << QStringList{"--open"} << 2 << QStringLiteral("--open");
        QTest::newRow("zoom and fit")
            << QStringList{"--open", project, "--zoom", "75", "--zoom", "fit", "--quit-after", "200"} << 0 << QString();
        QTest::newRow("zoom without a percentage") << QStringList{"--zoom", "big"} << 2 << QStringLiteral("--zoom");
        QTest::newRow("zoom without bounds") << QStringList{"--zoom", "inf"} << 2 << QStringLiteral("--zoom");
    }

    void exitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        // New for each row, so no settings carry over from one run to the next.
        QTemporaryDir home;
        QProcess demo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the window run on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The window must not read or write the user's settings.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        demo.setProcessEnvironment(env);
        // QStringLiteral needs a literal, so the build has to define WINDOW_DEMO_PATH as a quoted
        // string.
        demo.start(QStringLiteral(WINDOW_DEMO_PATH), arguments);
        // False also when the program could not be started, so a wrong path fails here and not at
        // the exit code.
        QVERIFY(demo.waitForFinished(60000));
        const QString errors = QString::fromUtf8(demo.readAllStandardError());
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
        QVERIFY2(demo.exitCode() == exitCode, qPrintable(errors));
        // A null stderrHas is contained in any text, so those rows accept whatever the program
        // prints, warnings included.
        QVERIFY2(errors.contains(stderrHas), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(TestWindowDemo)
#include "tst_windowdemo.moc"
