#pragma once

// What the benchmarks that measure numbered items, each beside its goal, share: the options that
// choose the items and their sizes, numbers in groups of three, the files they write and read
// back, and the machine's load, which shows in every wall time.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

// --quick (smaller sizes for a quick look; the goals are set for the full ones) and --items 1,3
// (only those items).
struct TItemOptions {
    bool Quick = false;
    std::set<int> Only;

    bool Wanted(int item) const { return Only.empty() || Only.count(item) > 0; }
    // Takes argv[i] (and the value after it) when it is one of these options.
    bool Take(int argc, char** argv, int& i)
    {
        if (std::strcmp(argv[i], "--quick") == 0) {
            Quick = true;
            return true;
        }
        if (std::strcmp(argv[i], "--items") == 0 && i + 1 < argc) {
            for (const QString& part : QString::fromLatin1(argv[++i]).split(QLatin1Char(',')))
                Only.insert(part.toInt());
            return true;
        }
        return false;
    }
};

inline std::string Grouped(long long n)
{
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

inline long long FileBytes(const QString& path) { return QFile(path).size(); }

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline std::string LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toStdString() : std::string("?");
}

// The last line of a run: how many goals were met, how long it took, the load at its end.
inline void PrintGoalsMet(int goals, int missed, double wholeRunMs)
{
    std::printf("%d of %d goals met; whole run %.0f s; load average at the end: %s\n", goals - missed, goals,
                wholeRunMs / 1000.0, LoadAverage().c_str());
    std::fflush(stdout);
}
