/*
 * Runs WebUpdateRun against a local HTTP server, then tests the HTTP client and its parsers alone.
 * A test serves files with chosen modification times and signatures, writes an ini with server,
 * key and last update time, scripts the answers to the questions and starts the run. It then
 * judges the program folder, the list in Extractor.txt, the log and the stored time. StartServer()
 * comes before WriteSettings(), because the ini carries the server's port unless another is
 * passed. Settings and log are shared by the process, so after a run that returns false the tests
 * call ShutDown() before they judge what finally reached the disk.
 */
#include "app/Logging.h"
#include "app/Program.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "app/Tcpupdate.h"
#include "platform/Httpclient.h"
#include "platform/Inifile.h"
#include "platform/Programfolder.h"
#include "support/HttpPeer.h"
#include "support/LocalTcpServer.h"
#include "support/ScarceResources.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sodium.h>

namespace {

// The extractor stands in as a shell script that notes its argument.
const QByteArray kExtractor = "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/extractor-ran\"\n";
// 17 + 200000 = 200017 bytes, more than the 100000-byte limit, the small disk and the 20000 bytes
// of the injected disk used below, so each of those faults hits this file.
const QByteArray kMeterLibrary = QByteArray("PK meter library ") + QByteArray(200000, 'm');
const QByteArray kPackage = "PK program package";

// The questions are also the keys of TScriptedUi::Answers and are compared in full. If the
// program's wording changes, the scripted Yes is no longer found and the question is answered No.
const QString kLibraryQuestion =
    "There is an update for the M-Bus meter Database available!\nDo you want to install the update?";
const QString kPackageQuestion = "There is an update for the Brimlet available!\nDo you want to install the update?";

// How Serve() signs a file: over its own bytes, over other bytes, not at all, or over the right
// bytes under another file's name.
enum class TSignature { Good, Bad, Missing, OtherName };

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {})
{
    // Creates the folders on the way, so names such as "../elsewhere/MeterLibrary.zip" can be
    // served without further preparation.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    // The bytes must be out before the time is set: a buffered write at closing would set the
    // modification time to now again.
    ASSERT_TRUE(f.flush());
    if (modified.isValid()) {
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// Signs as the maker does: Ed25519ph over the file's name, a zero byte and the file's bytes.
struct TKeyPair {
    unsigned char Public[crypto_sign_PUBLICKEYBYTES];
    unsigned char Secret[crypto_sign_SECRETKEYBYTES];
    // Each fixture gets a key pair of its own; the program learns the public half from the
    // PublicKey setting that WriteSettings() writes.
    TKeyPair() { crypto_sign_keypair(Public, Secret); }
    QByteArray Sign(const QString& name, const QByteArray& bytes) const
    {
        // The zero byte marks where the name ends. Without it, name "ab" with bytes "c" and name
        // "a" with bytes "bc" would give the same message and share a signature.
        const QByteArray message = name.toUtf8() + '\0' + bytes;
        // The init, update and final calls are libsodium's prehashed variant, Ed25519ph. A
        // signature made with crypto_sign_detached over the same message would not match it.
        crypto_sign_state state;
        crypto_sign_init(&state);
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(message.constData()), message.size());
        QByteArray signature(crypto_sign_BYTES, '\0');
        // The length output may be null because a signature has the fixed size crypto_sign_BYTES,
        // which the buffer already has.
        crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr, Secret);
        return signature;
    }
    QString PublicHex() const { return QByteArray(reinterpret_cast<const char*>(Public), sizeof Public).toHex(); }
};

// What the splash window would see, and the user's scripted answers.
struct TScriptedUi {
    std::map<QString, bool> Answers;   // by question text; a question not listed is answered No
    QStringList Questions, Statuses;
    // -1 marks a gauge that was never set.
    qint64 GaugePosition = -1, GaugeMaximum = -1;
    int Refreshes = 0;

    // The callbacks hold a pointer to this object, so it must stay alive and in place while the
    // returned TWebUpdateUi is in use.
    TWebUpdateUi Ui()
    {
        TWebUpdateUi ui;
        ui.SetStatus = [this](const QString& text) { Statuses.append(text); };
        ui.SetGauge = [this](qint64 position, qint64 maximum) {
            GaugePosition = position;
            GaugeMaximum = maximum;
        };
        ui.Refresh = [this] { ++Refreshes; };
        ui.Ask = [this](const QString& caption, const QString& text) {
            EXPECT_EQ(caption, "Web update");
            Questions.append(text);
            // Looks up with find(), as operator[] would add an entry for a question that was not
            // scripted.
            const auto answer = Answers.find(text);
            return answer != Answers.end() && answer->second;
        };
        return ui;
    }
};

class WebUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // sodium_init() returns 1 when the library is already initialised, as in later tests of
        // the same process; only a negative value is a failure.
        ASSERT_GE(sodium_init(), 0);
        TSettings::Release();
        TLogging::Release();
        ASSERT_TRUE(Temp.isValid());
        Program = Temp.filePath("prog");
        Served = Temp.filePath("served");
        // File names are appended to Files without a separator, so the path constant has to begin
        // and end with a slash.
        Files = Served + WebUpdatePathPrimary;
        QDir().mkpath(Program);
        QDir().mkpath(Files);
        Folders = std::make_unique<TScopedProgramFolders>(Program, Temp.filePath("user"), "Brimlet2025");
        Ini = Program + "/Brimlet2025.ini";
    }
    void TearDown() override
    {
        TSettings::Release();
        TLogging::Release();
        // Last, because the releases above may still write the ini and the log into the test's
        // program folder.
        Folders.reset();
    }

    void StartServer(const QStringList& options = {})
    {
        ASSERT_TRUE(Server.Start(Served, options)) << Server.Error().toStdString();
        Port = Server.Port();
    }

    // Settings as the maker's ini would carry them, pointing at the test server and key.
    void WriteSettings(const QDateTime& lastUpdate = {}, int port = 0, qint64 maxFileBytes = 0)
    {
        // Port 0 means the port of the running server. Another value lets a test name a port where
        // nobody listens.
        QByteArray ini = "[Update]\r\nServer=127.0.0.1:" + QByteArray::number(port ? port : Port)
                         + "\r\nPublicKey=" + Key.PublicHex().toLatin1() + "\r\n";
        // An invalid time leaves the key out, which is what the program finds at a first start.
        if (lastUpdate.isValid())
            ini += "Last-Update=" + lastUpdate.toString(Qt::ISODate).toLatin1() + "\r\n";
        // 0 leaves the key out as well, so the run works with whatever applies without the
        // setting.
        if (maxFileBytes > 0)
            ini += "MaxFileBytes=" + QByteArray::number(maxFileBytes) + "\r\n";
        WriteFile(Ini, ini);
    }

    void Serve(const QString& name, const QByteArray& bytes, const QDateTime& modified,
               TSignature signature = TSignature::Good)
    {
        WriteFile(Files + name, bytes, modified);
        // The signature covers only the last part of the name: "../elsewhere/MeterLibrary.zip" is
        // signed as "MeterLibrary.zip" and so verifies as that file even when it is fetched from
        // another folder.
        const QString fileName = QFileInfo(name).fileName();
        if (signature == TSignature::Good)
            WriteFile(Files + name + ".sig", Key.Sign(fileName, bytes));
        else if (signature == TSignature::Bad)
            WriteFile(Files + name + ".sig", Key.Sign(fileName, bytes + "tampered"));
        else if (signature == TSignature::OtherName)   // the maker's signature, for another file
            WriteFile(Files + name + ".sig",
                      Key.Sign(fileName == "Extractor.exe" ? "MeterLibrary.zip" : "Extractor.exe", bytes));
    }
    void ServeAll(const QDateTime& modified)
    {
        Serve("Extractor.exe", kExtractor, modified);
        Serve("Brimlet.zip", kPackage, modified);
        Serve("MeterLibrary.zip", kMeterLibrary, modified);
    }

    // After a run that did not end the program, shut down as the main window would.
    void ShutDown()
    {
        TSettings::Release();
        TLogging::Release();
    }
    // Reads the file through an ini object of its own, not through TSettings, and so shows what is
    // on disk while a newer time may still be held in memory.
    QDateTime StoredLastUpdate() const { return TIniFile(Ini).ReadDateTime("Update", "Last-Update"); }
    QString LogText() const
    {
        return QString::fromUtf8(ReadAll(Program + "/Log/" + QDate::currentDate().toString("yyyy_MM_dd") + ".log"));
    }
    QStringList ProgramFiles() const
    {
        // Lists files only, so the Log folder does not appear, but includes hidden ones, so a
        // leftover with a leading dot would show up. The sorting by name lets tests compare with a
        // fixed list.
        return QDir(Program).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The extractor runs as a process of its own; give it time to leave its note.
    QString ExtractorArgument(int waitMs = 20000) const
    {
        // The shell makes the file before it writes the argument into it.
        const QString marker = Program + "/extractor-ran";
        // Returns as soon as the note has content. A test that expects no start waits the whole
        // time, which is why those pass 500 ms instead of the default 20 s.
        for (int waited = 0; waited < waitMs && QFileInfo(marker).size() == 0; waited += 50)
            QTest::qWait(50);
        return QFile::exists(marker) ? QString::fromUtf8(ReadAll(marker)) : QString();
    }

    // Members are destroyed in reverse order, so Server goes before the folder it serves is
    // deleted.
    QTemporaryDir Temp;
    QString Program, Served, Files, Ini;
    std::unique_ptr<TScopedProgramFolders> Folders;
    THttpPeer Server;
    int Port = 0;
    TKeyPair Key;
    TScriptedUi Script;
};

// Whole seconds, as the ini file keeps them.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
// Files dated three days before kNow are newer than this by 397 days and count as updates; a file
// dated 30 days before it does not.
const QDateTime kLongAgo = kNow.addDays(-400);

TEST_F(WebUpdate, FirstStartAcceptingTheMeterLibraryHandsItToTheExtractorAndEnds)
{
    ServeAll(kNow.addDays(-3));
    StartServer();
    WriteSettings();    // no "Last-Update": the first start
    Script.Answers[kLibraryQuestion] = true;

    EXPECT_TRUE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));

    // The program package is not offered before a first update is stored.
    EXPECT_EQ(Script.Questions, QStringList{kLibraryQuestion});
    // The extractor arrives without a question of its own; the user is asked only about the
    // library.
    EXPECT_EQ(ReadAll(Program + "/Extractor.exe"), kExtractor);
    EXPECT_EQ(ReadAll(Program + "/MeterLibrary.zip"), kMeterLibrary);
    EXPECT_FALSE(QFile::exists(Program + "/Brimlet.zip"));
    // The list names what the extractor has to handle, one name to a line with CR LF. The
    // extractor itself is not on it.
    EXPECT_EQ(ReadAll(Program + "/Extractor.txt"), "MeterLibrary.zip\r\n");
    // The script noted its first argument, which shows that it was started with the path of the
    // running program.
    EXPECT_EQ(ExtractorArgument(), QCoreApplication::applicationFilePath());
    // The extractor's signature is kept beside it, while none is kept for the library.
    EXPECT_EQ(ProgramFiles(), (QStringList{"Brimlet2025.ini", "Extractor.exe", "Extractor.exe.sig",
                                           "Extractor.txt", "MeterLibrary.zip", "extractor-ran"}));
    EXPECT_TRUE(QFileInfo(Program + "/Extractor.exe").isExecutable());

    // The run released settings and log itself: both are on disk now.
    const QDateTime stored = StoredLastUpdate();
    ASSERT_TRUE(stored.isValid());
    // The stored time is that of the run, not that of the files: their date lies three days back,
    // or 259200 s, far outside the margin of 3600 s.
    EXPECT_LT(qAbs(stored.secsTo(QDateTime::currentDateTime())), 3600);
    EXPECT_TRUE(LogText().contains("{main} - Web update: M-Bus meter Database\r\n"));
    // Fetching the extractor shows up in the status texts but gets no such line in the log.
    EXPECT_FALSE(LogText().contains("Web update: File extractor"));
    EXPECT_TRUE(LogText().endsWith("{main} - Closing log\r\n"));

    // The extractor is a script of under 100 bytes, so these values come from the library, which
    // was transferred after it.
    EXPECT_EQ(Script.GaugeMaximum, kMeterLibrary.size());
    EXPECT_EQ(Script.GaugePosition, kMeterLibrary.size());
    EXPECT_TRUE(Script.Statuses.contains("Connecting to update server..."));
    EXPECT_TRUE(Script.Statuses.contains("Searching for available updates..."));
    EXPECT_TRUE(Script.Statuses.contains("Loading update of File extractor..."));
    EXPECT_TRUE(Script.Statuses.contains("Loading update of M-Bus meter Database..."));
}

TEST_F(WebUpdate, DecliningEveryQuestionFetchesOnlyTheExtractorAndStartUpGoesOn)
{
    ServeAll(kNow.addDays(-3));
    StartServer();
    WriteSettings(kLongAgo);
    WriteFile(Program + "/Extractor.exe", "old extractor");

    EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));

    // Checked from the last file to the first.
    EXPECT_EQ(Script.Questions, (QStringList{kLibraryQuestion, kPackageQuestion}));
    EXPECT_EQ(ReadAll(Program + "/Extractor.exe"), kExtractor);
    // Empty, not "<missing>": the list is written even when nothing was accepted.
    EXPECT_EQ(ReadAll(Program + "/Extractor.txt"), "");
    EXPECT_FALSE(QFile::exists(Program + "/MeterLibrary.zip"));
    EXPECT_FALSE(QFile::exists(Program + "/Brimlet.zip"));
    EXPECT_EQ(ExtractorArgument(500), QString());
    // The new time reaches the file at shut-down.
    EXPECT_EQ(StoredLastUpdate(), kLongAgo);
    ShutDown();
    const QDateTime stored = StoredLastUpdate();
    ASSERT_TRUE(stored.isValid());
    EXPECT_LT(qAbs(stored.secsTo(QDateTime::currentDateTime())), 3600);
    EXPECT_FALSE(LogText().contains("Web update"));
}

TEST_F(WebUpdate, AcceptingThePackageAfterAnEarlierUpdateFetchesItInOrder)
{
    ServeAll(kNow.addDays(-3));
    StartServer();
    WriteSettings(kLongAgo);
    Script.Answers[kPackageQuestion] = true;

    EXPECT_TRUE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));

    EXPECT_EQ(ReadAll(Program + "/Brimlet.zip"), kPackage);
    EXPECT_EQ(ReadAll(Program + "/Extractor.txt"), "Brimlet.zip\r\n");
    EXPECT_FALSE(QFile::exists(Program + "/MeterLibrary.zip"));
    EXPECT_EQ(ExtractorArgument(), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(LogText().contains("{main} - Web update: Brimlet\r\n"));
    const qsizetype extractor = Script.Statuses.indexOf("Loading update of File extractor...");
    const qsizetype package = Script.Statuses.indexOf("Loading update of Brimlet...");
    // indexOf() gives -1 for a text not found. Without this check a missing extractor status would
    // let the next comparison pass, since 0 is greater than -1.
    EXPECT_GE(extractor, 0);
    EXPECT_GT(package, extractor);
}

TEST_F(WebUpdate, NothingNewerWritesNothing)
{
    ServeAll(kNow.addDays(-3));
    StartServer();
    // The stored time lies three days after the served files, so not even the extractor is
    // fetched.
    WriteSettings(kNow);
    const QByteArray ini = ReadAll(Ini);

    EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));
    ShutDown();

    EXPECT_TRUE(Script.Questions.isEmpty());
    EXPECT_EQ(ProgramFiles(), QStringList{"Brimlet2025.ini"});
    // The same bytes as before the run: a check that finds nothing newer does not move the stored
    // time.
    EXPECT_EQ(ReadAll(Ini), ini);
}

// A file counts as newer only when its time lies more than one day after the stored update.
struct TOneDayCase {
    int HoursAfterLastUpdate;
    bool Offered;
};

class WebUpdateOneDay : public WebUpdate, public ::testing::WithParamInterface<TOneDayCase> {};

TEST_P(WebUpdateOneDay, OffersOnlyFilesMoreThanADayNewer)
{
    const QDateTime lastUpdate = kNow.addDays(-10);
    // 23 hours are 82800 s, less than the 86400 s of a day, and give no offer; 25 hours are 90000
    // s and give one. With 24 * 30 hours the file is dated 20 days in the future and is still
    // offered.
    Serve("MeterLibrary.zip", kMeterLibrary, lastUpdate.addSecs(3600 * GetParam().HoursAfterLastUpdate));
    StartServer();
    WriteSettings(lastUpdate);

    EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));

    // Answers is empty, so an offered library is declined. The run returns false in every case,
    // and the question list alone tells them apart.
    EXPECT_EQ(Script.Questions, GetParam().Offered ? QStringList{kLibraryQuestion} : QStringList{});
    EXPECT_EQ(ProgramFiles(), QStringList{"Brimlet2025.ini"});
}

INSTANTIATE_TEST_SUITE_P(Hours, WebUpdateOneDay,
                         ::testing::Values(TOneDayCase{-48, false}, TOneDayCase{0, false}, TOneDayCase{23, false},
                                           TOneDayCase{25, true}, TOneDayCase{24 * 30, true}));

TEST_F(WebUpdate, LowerCaseLastModifiedIsNotRecognised)
{
    ServeAll(kNow.addDays(-3));
    // The dates are the same as in tests where these files are offered. When the header name comes
    // in lower case no date is found, and even the extractor, which needs no question, stays away.
    StartServer({"--lowercase"});
    WriteSettings(kLongAgo);

    EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));

    EXPECT_TRUE(Script.Questions.isEmpty());
    EXPECT_EQ(ProgramFiles(), QStringList{"Brimlet2025.ini"});
}

TEST_F(WebUpdate, ServerDownLetsStartUpContinue)
{
    WriteSettings(kLongAgo, TLocalTcpServer::UnusedPort());
    const QByteArray ini = ReadAll(Ini);

    EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));
    ShutDown();

    EXPECT_TRUE(Script.Questions.isEmpty());
    // "Searching for available updates..." is missing: without a connection the run stops after
    // its first step.
    EXPECT_EQ(Script.Statuses, QStringList{"Connecting to update server..."});
    EXPECT_EQ(ProgramFiles(), QStringList{"Brimlet2025.ini"});
    EXPECT_EQ(ReadAll(Ini), ini);
}

// A download that fails or does not verify leaves the installed file as it was, is not handed
// over, stores no update time, starts nothing and does not end the program.
struct TFaultCase {
    const char* Name;
    const char* FaultyFile;         // the file the fault hits
    // Applies to the faulty file only; the other one is served with a good signature.
    TSignature Signature;
    QStringList ServerOptions;      // "{port}" stands for the server's own port
    const char* Reason;             // part of the logged failure
    qint64 MaxFileBytes = 0;        // the setting; 0: not set
    int GetDeadlineMs = 0;          // 0: the real one
};

class WebUpdateFault : public WebUpdate, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(WebUpdateFault, KeepsTheOldFilesAndDoesNotEnd)
{
    const TFaultCase& fault = GetParam();
    // Selects between two expected outcomes, since a fault in one file does not stop the other
    // from being fetched.
    const bool extractorFault = QString(fault.FaultyFile) == "Extractor.exe";
    Serve("Extractor.exe", kExtractor, kNow.addDays(-3), extractorFault ? fault.Signature : TSignature::Good);
    Serve("MeterLibrary.zip", kMeterLibrary, kNow.addDays(-3), extractorFault ? TSignature::Good : fault.Signature);
    // A signed copy elsewhere on the same machine, reachable only through a refused redirect.
    Serve("../elsewhere/MeterLibrary.zip", kMeterLibrary, kNow.addDays(-3));
    const QByteArray installedExtractor = "#!/bin/sh\ntouch \"$(dirname \"$0\")/old-extractor-ran\"\n";
    WriteFile(Program + "/Extractor.exe", installedExtractor);
    WriteFile(Program + "/MeterLibrary.zip", "old library");

    StartServer(fault.ServerOptions);
    WriteSettings(kLongAgo, 0, fault.MaxFileBytes);
    Script.Answers[kLibraryQuestion] = true;
    // Keeps the real deadlines unless the case sets one, so only "BodyOneByteAtATime" depends on a
    // short time.
    TUpdateDeadlines deadlines;
    if (fault.GetDeadlineMs > 0)
        deadlines.GetMs = fault.GetDeadlineMs;

    EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui(), deadlines));

    ShutDown();
    // With the old time kept, the files still count as newer at the next start.
    EXPECT_EQ(StoredLastUpdate(), kLongAgo);
    if (extractorFault) {
        EXPECT_EQ(ReadAll(Program + "/Extractor.exe"), installedExtractor);
        // The library did arrive and is listed, but it is not handed over, because the extractor
        // that would have to take it failed.
        EXPECT_EQ(ReadAll(Program + "/MeterLibrary.zip"), kMeterLibrary);
        EXPECT_EQ(ReadAll(Program + "/Extractor.txt"), "MeterLibrary.zip\r\n");
        EXPECT_TRUE(LogText().contains("{main} - Web update failed: File extractor: "));
    } else {
        EXPECT_EQ(ReadAll(Program + "/Extractor.exe"), kExtractor);
        EXPECT_EQ(ReadAll(Program + "/MeterLibrary.zip"), "old library");
        // The failed library is left off the list, so the list is empty although the user said
        // Yes.
        EXPECT_EQ(ReadAll(Program + "/Extractor.txt"), "");
        EXPECT_TRUE(LogText().contains("{main} - Web update failed: M-Bus meter Database: "));
        EXPECT_FALSE(LogText().contains("Web update: M-Bus meter Database"));
    }
    EXPECT_TRUE(LogText().contains(fault.Reason)) << LogText().toStdString();
    // No temporary download is left behind.
    for (const QString& name : ProgramFiles())
        EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
    EXPECT_EQ(ExtractorArgument(500), QString());
    EXPECT_FALSE(QFile::exists(Program + "/old-extractor-ran"));
    EXPECT_TRUE(Script.Statuses.contains("Web update failed, the installed files are kept"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WebUpdateFault,
    ::testing::Values(
        TFaultCase{"BadSignature", "MeterLibrary.zip", TSignature::Bad, {}, "signature does not match"},
        TFaultCase{"MissingSignature", "MeterLibrary.zip", TSignature::Missing, {}, "no signature (HTTP status 404"},
        TFaultCase{"DroppedConnection", "MeterLibrary.zip", TSignature::Good, {"--drop=MeterLibrary.zip"},
                   "connection dropped after"},
        TFaultCase{"RedirectToAnotherHost", "MeterLibrary.zip", TSignature::Good,
                   {"--redirect=/tulk/software/files/MeterLibrary.zip>http://localhost:{port}/tulk/software/elsewhere/MeterLibrary.zip"},
                   "redirect to another host refused"},
        TFaultCase{"ExtractorBadSignature", "Extractor.exe", TSignature::Bad, {}, "signature does not match"},
        TFaultCase{"ExtractorDroppedConnection", "Extractor.exe", TSignature::Good, {"--drop=Extractor.exe"},
                   "connection dropped after"},
        // A file signed by the maker, but for another name: the meter library cannot pass as the
        // extractor, nor the other way round.
        TFaultCase{"SignedUnderAnotherName", "MeterLibrary.zip", TSignature::OtherName, {}, "signature does not match"},
        TFaultCase{"ExtractorSignedUnderAnotherName", "Extractor.exe", TSignature::OtherName, {},
                   "signature does not match"},
        // Hostile servers: a body without end, a body larger than the limit, a body at one byte
        // at a time (the deadline, not the idle time-out, ends it).
        TFaultCase{"EndlessBody", "MeterLibrary.zip", TSignature::Good, {"--endless=MeterLibrary.zip"},
                   "answer is larger than the limit of 100000 bytes", 100000},
        TFaultCase{"BodyLargerThanTheLimit", "MeterLibrary.zip", TSignature::Good, {},
                   "is larger than the limit of 100000 bytes", 100000},
        TFaultCase{"BodyOneByteAtATime", "MeterLibrary.zip", TSignature::Good, {"--slow-body=MeterLibrary.zip"},
                   "no complete answer within 0.5 s", 0, 500}),
    [](const ::testing::TestParamInfo<TFaultCase>& info) { return std::string(info.param.Name); });

// A server that sends the HEAD's answer header one byte at a time kept start-up waiting for
// minutes: the HEAD's deadline ends it, the file counts as not newer and start-up goes on.
TEST_F(WebUpdate, HeaderOneByteAtATimeEndsAtTheHeadDeadline)
{
    Serve("MeterLibrary.zip", kMeterLibrary, kNow.addDays(-3));
    WriteFile(Program + "/MeterLibrary.zip", "old library");
    StartServer({"--slow-header=MeterLibrary.zip"});
    WriteSettings(kLongAgo);
    // With Yes scripted, a file that did count as newer would be fetched, and the old library
    // would not survive the checks below.
    Script.Answers[kLibraryQuestion] = true;
    TUpdateDeadlines deadlines;
    // Only the HEAD deadline is shortened, so it is this one that ends the trickling header.
    deadlines.HeadMs = 500;

    EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui(), deadlines));

    EXPECT_TRUE(Script.Questions.isEmpty());
    EXPECT_EQ(ReadAll(Program + "/MeterLibrary.zip"), "old library");
    ShutDown();
    EXPECT_EQ(StoredLastUpdate(), kLongAgo);
    EXPECT_EQ(ProgramFiles(), (QStringList{"Brimlet2025.ini", "MeterLibrary.zip"}));
}

// A download that fills the disk stops there: the part file goes, the installed file stays, and
// the log says that the disk is full.
class WebUpdateFullDisk : public WebUpdate, public ::testing::WithParamInterface<TDiskKind> {};

TEST_P(WebUpdateFullDisk, DownloadSaysTheDiskIsFullAndKeepsTheOldFile)
{
    TFullDisk disk(GetParam());
    // Where the disk cannot be set up, the case is reported as skipped with the reason, not as
    // failed.
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why().toStdString();
    // The program's folder is on the disk that fills: the small disk holds 64 KiB, the library
    // is 200 KB; the injected disk takes 20000 bytes more.
    Program = disk.Folder();
    // Program and Ini are changed together with the override below, because the fixture's helpers
    // read the log, the ini and the file list through them.
    Ini = Program + "/Brimlet2025.ini";
    TScopedProgramFolders folders(Program, Temp.filePath("user"), "Brimlet2025");
    Serve("MeterLibrary.zip", kMeterLibrary, kNow.addDays(-3));
    WriteFile(Program + "/MeterLibrary.zip", "old library");
    StartServer();
    WriteSettings(kLongAgo);
    Script.Answers[kLibraryQuestion] = true;
    // Only now, after the old library and the ini are written; otherwise they would use up part of
    // the 20000 bytes. The download of 200017 bytes then breaks off on its way.
    if (GetParam() == TDiskKind::Injected)
        disk.MakeFull(20000);

    EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));

    // Room is made before ShutDown(), which may write the ini and the log to this same disk.
    disk.MakeRoom();
    ShutDown();
    EXPECT_EQ(ReadAll(Program + "/MeterLibrary.zip"), "old library");
    EXPECT_EQ(StoredLastUpdate(), kLongAgo);
    EXPECT_TRUE(LogText().contains(
        "{main} - Web update failed: M-Bus meter Database: cannot write the download: the disk is full\r\n"))
        << LogText().toStdString();
    for (const QString& name : ProgramFiles())
        EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
    EXPECT_TRUE(Script.Statuses.contains("Web update failed, the installed files are kept"));
}

INSTANTIATE_TEST_SUITE_P(Disks, WebUpdateFullDisk, ::testing::Values(TDiskKind::SmallDisk, TDiskKind::Injected),
                         DiskKindName);

TEST_F(WebUpdate, RedirectOnTheSameServerIsFollowed)
{
    Serve("MeterLibrary.zip", kMeterLibrary, kNow.addDays(-3));
    Serve("../elsewhere/MeterLibrary.zip", kMeterLibrary, kNow.addDays(-3));
    // The server has no extractor here, so the run has to use the installed one. It needs the
    // right to execute and a signature beside it, or the test would fail for a reason that has
    // nothing to do with the redirect.
    WriteFile(Program + "/Extractor.exe", kExtractor);
    QFile::setPermissions(Program + "/Extractor.exe", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    WriteFile(Program + "/Extractor.exe.sig", Key.Sign("Extractor.exe", kExtractor));
    // The target is a path without a host, so the request stays on the same server, unlike the
    // refused redirect to localhost among the fault cases.
    StartServer({"--redirect=/tulk/software/files/MeterLibrary.zip>/tulk/software/elsewhere/MeterLibrary.zip"});
    WriteSettings(kLongAgo);
    Script.Answers[kLibraryQuestion] = true;

    EXPECT_TRUE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui())) << Script.Statuses.join('|').toStdString();
    EXPECT_EQ(ReadAll(Program + "/MeterLibrary.zip"), kMeterLibrary);
    EXPECT_EQ(ExtractorArgument(), QCoreApplication::applicationFilePath());
}

// The extractor already installed (not newer on the server) is checked before it starts: by the
// signature kept beside it, else by the server's.
struct TInstalledExtractorCase {
    const char* Name;
    // Whether the server holds a signature for the extractor; LocalSignature says the same of the
    // program folder.
    bool ServerHasSignature;
    bool LocalSignature;
    bool Tampered;
    bool Starts;
};

class WebUpdateInstalledExtractor : public WebUpdate,
                                    public ::testing::WithParamInterface<TInstalledExtractorCase> {};

TEST_P(WebUpdateInstalledExtractor, StartsOnlyWhenItVerifies)
{
    const TInstalledExtractorCase& c = GetParam();
    // Dated 30 days before the stored update, so the extractor is not fetched again and the
    // installed one is used.
    Serve("Extractor.exe", kExtractor, kLongAgo.addDays(-30),
          c.ServerHasSignature ? TSignature::Good : TSignature::Missing);
    Serve("MeterLibrary.zip", kMeterLibrary, kNow.addDays(-3));
    // The added line would leave a note of its own if it ran. Both signatures cover the script
    // without that line, so neither matches the changed file.
    const QByteArray installed = c.Tampered ? kExtractor + "touch \"$(dirname \"$0\")/tampered-ran\"\n" : kExtractor;
    WriteFile(Program + "/Extractor.exe", installed);
    // The right to execute is given in every case, so that a refused start comes from the
    // signature and not from the file's permissions.
    QFile::setPermissions(Program + "/Extractor.exe", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner);
    if (c.LocalSignature)
        WriteFile(Program + "/Extractor.exe.sig", Key.Sign("Extractor.exe", kExtractor));
    StartServer();
    WriteSettings(kLongAgo);
    Script.Answers[kLibraryQuestion] = true;

    EXPECT_EQ(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()), c.Starts);

    // Expected in all cases: the library is fetched and listed even when the extractor is then not
    // started.
    EXPECT_EQ(ReadAll(Program + "/Extractor.txt"), "MeterLibrary.zip\r\n");
    EXPECT_EQ(ExtractorArgument(c.Starts ? 20000 : 500),
              c.Starts ? QCoreApplication::applicationFilePath() : QString());
    EXPECT_FALSE(QFile::exists(Program + "/tampered-ran"));
    ShutDown();
    if (c.Starts) {
        EXPECT_NE(StoredLastUpdate(), kLongAgo);
        // In the "ServerSignature" case nothing was there before, so the run saved the server's
        // signature beside the extractor. Signing again gives the same bytes because Ed25519
        // signatures are deterministic.
        EXPECT_EQ(ReadAll(Program + "/Extractor.exe.sig"), Key.Sign("Extractor.exe", kExtractor));
    } else {
        EXPECT_EQ(StoredLastUpdate(), kLongAgo);
        EXPECT_TRUE(LogText().contains("{main} - Web update failed: Extractor.exe is not signed"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebUpdateInstalledExtractor,
    ::testing::Values(TInstalledExtractorCase{"LocalSignature", false, true, false, true},
                      TInstalledExtractorCase{"ServerSignature", true, false, false, true},
                      TInstalledExtractorCase{"NoSignature", false, false, false, false},
                      TInstalledExtractorCase{"Tampered", true, true, true, false}),
    [](const ::testing::TestParamInfo<TInstalledExtractorCase>& info) { return std::string(info.param.Name); });

TEST_F(WebUpdate, ExtractorThatCannotStartDoesNotEndTheProgram)
{
    // Served with a good signature, so it passes the check and fails only when the system is asked
    // to run it.
    const QByteArray notAProgram = "no program at all";
    Serve("Extractor.exe", notAProgram, kNow.addDays(-3));
    Serve("MeterLibrary.zip", kMeterLibrary, kNow.addDays(-3));
    StartServer();
    WriteSettings(kLongAgo);
    Script.Answers[kLibraryQuestion] = true;

    EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));

    EXPECT_EQ(ReadAll(Program + "/Extractor.exe"), notAProgram);
    // What was fetched stays in place; only the start failed.
    EXPECT_EQ(ReadAll(Program + "/MeterLibrary.zip"), kMeterLibrary);
    ShutDown();
    // Not stored: the next start offers the update again.
    EXPECT_EQ(StoredLastUpdate(), kLongAgo);
    EXPECT_TRUE(LogText().contains("{main} - Web update failed: Extractor.exe could not be started"));
}

TEST_F(WebUpdate, MalformedKeySettingChecksNothing)
{
    // Newer files are on offer, so the missing questions and downloads come from the key setting
    // and not from the dates.
    ServeAll(kNow.addDays(-3));
    StartServer();
    // Too short, and the right length with one character that is not hexadecimal.
    for (const QByteArray& key : {QByteArray("abc"), QByteArray(63, 'a') + 'g'}) {
        SCOPED_TRACE(key.toStdString());
        WriteFile(Ini, "[Update]\r\nServer=127.0.0.1:" + QByteArray::number(Port) + "\r\nPublicKey=" + key + "\r\n");
        EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));
    }
    ShutDown();
    EXPECT_TRUE(Script.Questions.isEmpty());
    EXPECT_EQ(ProgramFiles(), QStringList{"Brimlet2025.ini"});
    EXPECT_EQ(LogText().count("Web update failed: invalid update key setting"), 2);
}

TEST_F(WebUpdate, StartUpRunShowsTheTransferOnTheSplashWindow)
{
    // Only the extractor is newer: fetched without a question, so no box blocks the test.
    Serve("Extractor.exe", kExtractor + QByteArray(100000, '#'), kNow.addDays(-3));
    StartServer();
    WriteSettings(kLongAgo);
    TwinStartup splash;
    // A maximum that differs from the expected one, so the check below shows that the transfer set
    // it.
    splash.ProgressBar->setMaximum(100);
    splash.show();
    // The call below passes no callbacks; the run finds the splash window through this global
    // pointer.
    winStartup = &splash;

    const bool ended = WebUpdateRun(QString::fromLatin1(UpdateServerPaths[0]));
    // Cleared before splash goes out of scope, so the global never points to a destroyed window.
    winStartup = nullptr;

    EXPECT_FALSE(ended);
    // The extractor was the last file with anything to do, so its status is still showing after
    // the run.
    EXPECT_EQ(splash.labStatus->text(), "Loading update of File extractor...");
    EXPECT_EQ(splash.ProgressBar->maximum(), kExtractor.size() + 100000);
    EXPECT_EQ(splash.ProgressBar->value(), kExtractor.size() + 100000);
    EXPECT_EQ(ReadAll(Program + "/Extractor.txt"), "");
}

// The server chooses the reason phrase of its answers, which reaches the splash status: the
// label shows it as it stands, never as markup.
TEST_F(WebUpdate, ServerTextOnTheSplashIsShownAsItStands)
{
    // The missing signature makes the server answer with an error, and its reason phrase becomes
    // part of the failure status.
    Serve("Extractor.exe", kExtractor, kNow.addDays(-3), TSignature::Missing);
    StartServer({"--reason=<b>Gone</b> <img src=\"x.png\">"});
    WriteSettings(kLongAgo);
    EXPECT_FALSE(WebUpdateRun(WebUpdatePathPrimary, Script.Ui()));
    ShutDown();
    const QStringList fromServer = Script.Statuses.filter("<b>Gone</b>");
    // Stops here on an empty list, as first() below needs at least one entry.
    ASSERT_FALSE(fromServer.isEmpty()) << Script.Statuses.join('\n').toStdString();

    // A window of its own that no run writes to: the text is set by hand, so the test checks how
    // the label is set up.
    TwinStartup splash;
    splash.labStatus->setText(fromServer.first());
    EXPECT_EQ(splash.labStatus->textFormat(), Qt::PlainText);
    // Shown as plain text, the tags take their room on the line.
    EXPECT_GE(splash.labStatus->sizeHint().width(),
              splash.labStatus->fontMetrics().horizontalAdvance(fromServer.first()));
}

TEST(WebUpdateDefaults, BuiltInKeyIsAPublicKey)
{
    // Two hexadecimal digits make one byte. fromHex() skips other characters, so a digit lost or
    // mistyped in the constant would leave the result short.
    EXPECT_EQ(QByteArray::fromHex(DefaultUpdatePublicKey).size(), int(crypto_sign_PUBLICKEYBYTES));
    EXPECT_TRUE(ParseHttpHost(DefaultUpdateServer).Valid);
}

// ---- the HTTP layer on its own ---------------------------------------------------------------

struct TDateCase {
    const char* Text;
    QDateTime Utc;   // invalid: refused
};

class HttpDate : public ::testing::TestWithParam<TDateCase> {};

TEST_P(HttpDate, ParsesTheThreeFormsAndNothingElse)
{
    // Refused texts expect {}, an invalid time; the comparison relies on two invalid QDateTime
    // values being equal.
    EXPECT_EQ(ParseHttpDate(QString::fromLatin1(GetParam().Text)), GetParam().Utc) << GetParam().Text;
}

const QDateTime kRfcExample(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);

// Two-digit years fall into different centuries: 94 is read as 1994 and 36 as 2036. The third form
// pads the day with a blank, not a zero. The refused texts show how strict the parser is: no
// numeric offset, no impossible day or hour, two digits for the hour, the month in its exact case,
// and the weekday present.
INSTANTIATE_TEST_SUITE_P(
    Forms, HttpDate,
    ::testing::Values(TDateCase{"Sun, 06 Nov 1994 08:49:37 GMT", kRfcExample},
                      TDateCase{"Sunday, 06-Nov-94 08:49:37 GMT", kRfcExample},
                      TDateCase{"Sun Nov  6 08:49:37 1994", kRfcExample},
                      TDateCase{"Thu, 01 Jan 2026 00:00:00 GMT", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)},
                      TDateCase{"Friday, 29-Feb-36 23:59:59 GMT", QDateTime(QDate(2036, 2, 29), QTime(23, 59, 59), Qt::UTC)},
                      TDateCase{"Sun, 06 Nov 1994 08:49:37 +0100", {}},
                      TDateCase{"Sun, 31 Feb 1994 08:49:37 GMT", {}},
                      TDateCase{"Sun, 06 Nov 1994 24:49:37 GMT", {}},
                      TDateCase{"Sun, 06 Nov 1994 8:49:37 GMT", {}},
                      TDateCase{"Sun, 06 nov 1994 08:49:37 GMT", {}},
                      TDateCase{"06 Nov 1994 08:49:37 GMT", {}},
                      TDateCase{"", {}}));

struct TTargetCase {
    const char* Text;
    bool Valid;
    const char* Host;
    int Port;
    const char* Path;
};

class HttpTarget : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(HttpTarget, SplitsHostPortAndPath)
{
    const TTargetCase& c = GetParam();
    const THttpTarget t = ParseHttpTarget(QString::fromLatin1(c.Text));
    ASSERT_EQ(t.Valid, c.Valid) << c.Text;
    // For refused texts only Valid counts; the empty host, port 0 and empty path in those rows
    // just fill the columns.
    if (c.Valid) {
        EXPECT_EQ(t.Host, c.Host);
        EXPECT_EQ(t.Port, c.Port);
        EXPECT_EQ(t.Path, c.Path);
    }
}

// Without a port 80 applies and without a path "/". The brackets of an IPv6 address are dropped,
// and the port must lie within 1 to 65535. A blank or a line break in the path is refused: it
// would end up in the request line, where CR LF starts a new header line.
INSTANTIATE_TEST_SUITE_P(
    Texts, HttpTarget,
    ::testing::Values(TTargetCase{"update.tulk.example/tulk/software/files/x", true, "update.tulk.example", 80,
                                  "/tulk/software/files/x"},
                      TTargetCase{"127.0.0.1:8080/a", true, "127.0.0.1", 8080, "/a"},
                      TTargetCase{"[::1]:81/a", true, "::1", 81, "/a"},
                      TTargetCase{"host", true, "host", 80, "/"},
                      TTargetCase{"host:0/a", false, "", 0, ""},
                      TTargetCase{"host:65536/a", false, "", 0, ""},
                      TTargetCase{"host:x/a", false, "", 0, ""},
                      TTargetCase{"/a", false, "", 0, ""},
                      TTargetCase{"host/a b", false, "", 0, ""},
                      TTargetCase{"host/a\r\nX-Injected: 1", false, "", 0, ""}));

TEST(HttpClient, SilentServerTimesOut)
{
    // Accepts the connection and never answers.
    QTcpServer server;
    // Port 0 lets the system pick a free port, which serverPort() then reports, so tests running
    // side by side do not collide.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    THttpClient client;
    client.TimeoutMs = 300;
    int idles = 0;
    // Called while the client waits; the count shows that the caller gets its turn during a
    // blocking request.
    client.Idle = [&] { ++idles; };
    const THttpResponse r = client.Head(QStringLiteral("127.0.0.1:%1/x").arg(server.serverPort()));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.startsWith("no answer within")) << r.Error.toStdString();
    EXPECT_GT(idles, 0);
}

TEST(HttpClient, DeadlineEndsAnAnswerThatTricklesIn)
{
    // One byte every 10 ms: the idle time-out, restarted by every byte, never runs out.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // At one byte every 10 ms the body alone would take 1000 s, so the answer cannot be complete
    // before the deadline.
    const QByteArray answer = "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100000, 'x');
    // Becomes null when the socket is deleted, so the timer below does not write to a dead peer.
    QPointer<QTcpSocket> peer;
    int sent = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { peer = server.nextPendingConnection(); });
    QTimer drip;
    // Timer, server and client share one thread. The bytes flow only because Get() lets events be
    // processed while it waits.
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (peer && sent < answer.size())
            peer->write(answer.mid(sent++, 1));
    });
    drip.start(10);
    THttpClient client;
    client.TimeoutMs = 20000;
    // Far below the idle time-out of 20000 ms, so the error text tells which of the two limits
    // ended the request.
    client.DeadlineMs = 300;
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    const THttpResponse r = client.Get(QStringLiteral("127.0.0.1:%1/x").arg(server.serverPort()), &body);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "no complete answer within 0.3 s");
    EXPECT_GT(sent, 0);
}

TEST(HttpClient, RefusesARequestWhileOneRuns)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    THttpClient client;
    client.TimeoutMs = 300;
    THttpResponse nested;
    client.Idle = [&] {
        // The first refusal is kept. Without this test each further Idle call would send another
        // nested request and overwrite the result.
        if (nested.Error.isEmpty())
            nested = client.Head(QStringLiteral("127.0.0.1:%1/y").arg(server.serverPort()));
    };
    // Its own result does not matter: the server never answers, and the time-out of 300 ms ends it
    // after Idle has run.
    client.Head(QStringLiteral("127.0.0.1:%1/x").arg(server.serverPort()));
    EXPECT_FALSE(nested.Ok);
    EXPECT_EQ(nested.Error, "another request is running");
}

TEST(HttpClient, SendsAnHttp10RequestWithHostAndReadsABodyWithoutLength)
{
    // Answers the first request with a body that only the closed connection ends.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray request;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = server.nextPendingConnection();
        // The pointer is captured by value because the local variable is gone by the time data
        // arrives. The peer is also the context object, so the connection ends with it.
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
            request += peer->readAll();
            // The request may arrive in pieces; the answer waits for the blank line that ends the
            // header.
            if (request.endsWith("\r\n\r\n")) {
                peer->write("HTTP/1.0 200 OK\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\nthe body");
                // Closes only after the pending bytes are written. The answer names no length, so
                // this close is what tells the client that the body is complete.
                peer->disconnectFromHost();
            }
        });
    });
    THttpClient client;
    client.TimeoutMs = 20000;
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    const THttpResponse r =
        client.Get(QStringLiteral("127.0.0.1:%1/tulk/software/files/Brimlet.zip").arg(server.serverPort()), &body);
    // Compares the whole request, so a changed order of the header lines or an added one fails
    // here too.
    EXPECT_EQ(request, QStringLiteral("GET /tulk/software/files/Brimlet.zip HTTP/1.0\r\nHost: 127.0.0.1:%1\r\n"
                                      "Accept: */*\r\nUser-Agent: Brimlet\r\n\r\n")
                           .arg(server.serverPort())
                           .toLatin1());
    EXPECT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Status, 200);
    // The status line and the closing blank line are not among the header lines.
    EXPECT_EQ(r.HeaderLines, QStringList{"Date: Sun, 06 Nov 1994 08:49:37 GMT"});
    EXPECT_EQ(body.data(), "the body");
}

} // namespace
