#pragma once

// A test that needs a process of its own (one that ends without the usual shut-down, or is
// killed) runs a test of this same program as its child.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// Starts this test program in `child` with the one test `test` ("Suite.Name", disabled or not),
// in this process's environment plus `extra`. The variables of a sharded run stay behind: the
// child would count its one test into a shard of its own and, in most shards, run nothing.
inline void StartChildTest(QProcess& child, const QString& test, const QProcessEnvironment& extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* sharding : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        environment.remove(QString::fromLatin1(sharding));
    environment.insert(extra);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
}
