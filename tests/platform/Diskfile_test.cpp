// Writers on a full disk: every file written atomically keeps its old content and the caller
// learns that the disk is full; appended records are whole or absent. Each case runs on a real
// small tmpfs (where this machine lets the test mount one) and on the injected full disk.

#include "platform/Diskfile.h"
#include "platform/Inifile.h"
#include "platform/Textfile.h"
#include "platform/Xmldocument.h"
#include "support/ScarceResources.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// One writer of the program: saves new content to path; the error text, empty on success.
struct TWriterCase {
    const char* Name;
    QByteArray OldContent;
    std::function<QString(const QString& path)> Save;
};

const QByteArray kNewBytes(2000, 'n');   // well below the 16 KiB of Qt's write buffer

const TWriterCase kWriters[] = {
    {"WriteFileAtomically", "old content\r\n",
     [](const QString& path) {
         QString error;
         return WriteFileAtomically(path, kNewBytes, &error) ? QString() : error;
     }},
    {"TextLines", "old line\r\n",
     [](const QString& path) {
         QString error;
         return WriteTextLines(path, {QString(kNewBytes)}, EncodingUtf8, &error) ? QString() : error;
     }},
    {"IniFile", "[S]\r\nK=old\r\n",
     [](const QString& path) {
         TIniFile ini(path);
         ini.WriteString("S", "K", QString(kNewBytes));
         QString error;
         return ini.UpdateFile(&error) ? QString() : error;
     }},
    {"XmlFile", "<project caption=\"old\"/>\r\n",
     [](const QString& path) {
         TXmlFileWriter file(QStringLiteral("Brimlet Project"));
         file.Writer().writeStartElement("project");
         file.Writer().writeAttribute("caption", QString(kNewBytes));
         file.Writer().writeEndElement();
         try {
             file.SaveToFile(path);
         } catch (const EXmlError& e) {
             return e.Message();
         }
         return QString();
     }},
};

class FullDisk : public ::testing::TestWithParam<TDiskKind> {};

TEST_P(FullDisk, AtomicWritersKeepTheOldFileAndSayTheDiskIsFull)
{
    for (const TWriterCase& writer : kWriters) {
        SCOPED_TRACE(writer.Name);
        TFullDisk disk(GetParam());
        if (!disk.Ready())
            GTEST_SKIP() << disk.Why().toStdString();
        const QString path = disk.Folder() + "/saved.file";
        WriteFile(path, writer.OldContent);
        ASSERT_TRUE(disk.MakeFull(100));

        const QString error = writer.Save(path);

        EXPECT_TRUE(error.contains("the disk is full")) << error.toStdString();
        EXPECT_EQ(ReadAll(path), writer.OldContent);
        EXPECT_EQ(disk.Files(), QStringList{"saved.file"}) << "a temporary file was left";
    }
}

TEST_P(FullDisk, AppendedRecordsAreWholeOrAbsent)
{
    TFullDisk disk(GetParam());
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why().toStdString();
    const QString path = disk.Folder() + "/records.txt";
    ASSERT_TRUE(AppendWholeRecord(path, "first\r\n"));
    ASSERT_TRUE(disk.MakeFull(3));

    // Longer than what is left of the file's last page on the small disk, so part of it lands.
    const QByteArray cut = QByteArray(6000, 'c') + "\r\n";
    QString error;
    EXPECT_FALSE(AppendWholeRecord(path, cut, &error));
    EXPECT_EQ(error, "the disk is full");
    EXPECT_EQ(ReadAll(path), "first\r\n");

    disk.MakeRoom();
    ASSERT_TRUE(AppendWholeRecord(path, "third\r\n"));
    EXPECT_EQ(ReadAll(path), "first\r\nthird\r\n");
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk, ::testing::Values(TDiskKind::SmallDisk, TDiskKind::Injected),
                         DiskKindName);

TEST(DiskFile, ErrorTextsNameAFullDisk)
{
    EXPECT_EQ(FileErrorText(ENOSPC), "the disk is full");
    EXPECT_EQ(FileErrorText(EDQUOT), "the disk is full");
    EXPECT_EQ(FileErrorText(EACCES), "Permission denied");
    EXPECT_EQ(FileErrorText(EROFS), "Read-only file system");
}

TEST(DiskFile, ReadAtMostCostsWhatTheFileHoldsNotTheLimit)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    WriteFile(temp.filePath("small"), "22 bytes of a project");
    QFile file(temp.filePath("small"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = ReadAtMost(file, 1LL << 30);
    EXPECT_EQ(bytes, "22 bytes of a project");
    EXPECT_LT(bytes.capacity(), 64 * 1024);

    QBuffer buffer;
    buffer.setData(QByteArray(300000, 'b'));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadAtMost(buffer, 200001).size(), 200001);
}

TEST(DiskFile, WritesToMemoryAreNoDiskWrites)
{
    TScopedDiskSpace none(0);
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(WriteAllBytes(buffer, "abc", 3));
    EXPECT_EQ(buffer.data(), "abc");
}

} // namespace
