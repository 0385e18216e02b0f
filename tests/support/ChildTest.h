#pragma once

// A test that needs a process of its own (one that ends without the usual shut-down, or is
// killed, or runs on another platform) runs a test of this same program as its child.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// This process's environment plus `extra`. The variables of a sharded run stay behind: the child
// would count its one test into a shard of its own and, in most shards, run nothing.
inline QProcessEnvironment ChildTestEnvironment(const QProcessEnvironment& extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* sharding : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        environment.remove(QString::fromLatin1(sharding));
    environment.insert(extra);
    return environment;
}

// This test program with the one test `test` ("Suite.Name", disabled or not).
inline QStringList ChildTestCommand(const QString& test)
{
    return {QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=") + test};
}

// Starts this test program in `child` with the one test `test`, in this process's environment
// plus `extra`.
inline void StartChildTest(QProcess& child, const QString& test, const QProcessEnvironment& extra)
{
    child.setProcessEnvironment(ChildTestEnvironment(extra));
    QStringList command = ChildTestCommand(test);
    const QString program = command.takeFirst();
    child.start(program, command);
}

// The same on an X server of the child's own (xvfb-run -a, a screen of `screen` such as
// "1280x800x24") and Qt's xcb platform. False when xvfb-run is not installed: the caller's check
// cannot run and must fail.
inline bool StartChildTestOnAnXServer(QProcess& child, const QString& test, const QProcessEnvironment& extra,
                                      const QString& screen = QStringLiteral("1280x800x24"))
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        return false;
    QProcessEnvironment environment = ChildTestEnvironment(extra);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.start(xvfbRun, QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen} +
                             ChildTestCommand(test));
    return true;
}
