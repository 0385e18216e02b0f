#pragma once

// Trace files of a run against stored ones. The three time fields at the start of every line
// differ from run to run and are replaced by "#"; everything else must match byte for byte, line
// ends included. Written under the locale English (United Kingdom), so that the time fields have
// one known shape. A deliberate change rewrites the stored file with BRIMLET_WRITE_TRACE_GOLDEN=1
// and is reviewed in its diff.

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <string_view>

// A run that writes trace files: an empty current folder of its own and the locale the stored
// files were written under, both as they were again when it ends.
class TTraceGoldenRun {
public:
    TTraceGoldenRun() : PreviousDir(QDir::currentPath())
    {
        Ok = Dir.isValid() && QDir::setCurrent(Dir.path());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    ~TTraceGoldenRun()
    {
        QDir::setCurrent(PreviousDir);
        QLocale::setDefault(PreviousLocale);
    }
    TTraceGoldenRun(const TTraceGoldenRun&) = delete;
    TTraceGoldenRun& operator=(const TTraceGoldenRun&) = delete;

    QString Folder() const { return Dir.path(); }
    bool Ok = false;

private:
    QTemporaryDir Dir;
    const QString PreviousDir;
    const QLocale PreviousLocale;
};

// "15/12/2026 14:03:07:4006504987.250:12345.679:" becomes "#:"; a line of another shape is kept
// as it is, so that the stored file shows it.
inline QByteArray MaskedTraceLine(const QByteArray& line)
{
    const auto shape = std::string_view("dd/dd/dddd dd:dd:dd:");
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (line.size() < qsizetype(shape.size()))
        return line;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !digit(line[qsizetype(i)]) : line[qsizetype(i)] != shape[i])
            return line;
    qsizetype at = qsizetype(shape.size());
    for (int number = 0; number < 2; ++number) {   // digits "." three digits ":"
        const qsizetype start = at;
        while (at < line.size() && digit(line[at]))
            ++at;
        if (at == start || at + 5 > line.size() || line[at] != '.' || !digit(line[at + 1]) || !digit(line[at + 2])
            || !digit(line[at + 3]) || line[at + 4] != ':')
            return line;
        at += 5;
    }
    return "#:" + line.mid(at);
}

// Every trace file of the module in the folder, in name order, each line masked.
inline QByteArray MaskedTraceFiles(const QString& folder, const char* moduleWord)
{
    QByteArray all;
    const QDir dir(folder);
    const QString pattern = QStringLiteral("TULK_%1_LOG_*.TXT").arg(QLatin1String(moduleWord));
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype end = text.indexOf('\n', from);
            end = end < 0 ? text.size() : end + 1;
            all += MaskedTraceLine(text.mid(from, end - from));
            from = end;
        }
    }
    return all;
}

// Compares with the stored file under tests/fixtures/trace (or rewrites it, see above).
inline void ExpectTraceGolden(const QByteArray& now, const QString& fixture)
{
    const QString path = QStringLiteral(BRIMLET_FIXTURES_DIR "/trace/") + fixture;
    if (qEnvironmentVariableIsSet("BRIMLET_WRITE_TRACE_GOLDEN")) {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(now);
        ASSERT_TRUE(file.commit());
        GTEST_SKIP() << "wrote " << path.toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing " << path.toStdString();
    const QByteArray stored = file.readAll();
    ASSERT_FALSE(now.isEmpty());
    if (now == stored)
        return;
    // The first line that differs, with its number.
    const QList<QByteArray> a = stored.split('\n'), b = now.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray expected = i < a.size() ? a[i] : QByteArray("<end of file>");
        const QByteArray actual = i < b.size() ? b[i] : QByteArray("<end of file>");
        ASSERT_EQ(actual.toStdString(), expected.toStdString()) << "line " << i + 1 << " of " << fixture.toStdString();
    }
    FAIL() << "the files differ";
}
