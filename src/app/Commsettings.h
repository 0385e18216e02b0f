#pragma once

// The communication settings file "TULK_COMMUNICATION.ini" in the current directory: the device
// scan's settings of the project page and the last-project choice. Only the current build keeps
// the file; in the older build every read gives its default and nothing is written.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class TIniFile;

inline constexpr char CommunicationIniName[] = "TULK_COMMUNICATION.ini";

// The entries of the page's baud-rate list, in list order.
inline constexpr std::array<const char*, 15> ScanBaudRateTexts = {
    "300", "600", "900", "1200", "2400", "4800", "9600", "19200", "38400", "57600",
    "115200", "128000", "230400", "250000", "256000"};

struct TScanPort {
    QString Name;             // "COM3", or a device path
    bool Checked = true;
    bool operator==(const TScanPort&) const = default;
};

// Everything the file holds, as the project page shows it.
struct TCommunicationSettings {
    std::array<bool, ScanBaudRateTexts.size()> BaudRates{}; // checked entries
    int Parity = 0;           // item of the parity group: 0 none, 1 even, 2 odd
    int StopBits = 0;         // item of the stop-bit group: 0 one, 1 two
    int SearchStart = 1;
    int SearchEnd = 255;
    QList<TScanPort> Ports;
    bool LoadLastProject = false;
    QString ProjectFile;
};

class TCommunicationIni {
public:
    // The file in the current directory.
    static QString DefaultPath();

    // Reads the file (a missing or unreadable file reads as empty). fileName "" means DefaultPath().
    explicit TCommunicationIni(const QString& fileName = QString());
    ~TCommunicationIni();
    TCommunicationIni(const TCommunicationIni&) = delete;
    TCommunicationIni& operator=(const TCommunicationIni&) = delete;

    // False in the older build: reads give defaults, writes do nothing.
    bool Enabled() const;
    const QString& FileName() const { return Path; }

    // Reads, each with its default when the key is missing.
    bool BaudRateChecked(int index) const;          // "BAUDRATE" "BR_<text>", default 0
    int Parity() const;                              // "PARITY" "PARITY", default 0
    int StopBits() const;                            // "STOPBITS" "STOPBITS", default 0
    int SearchStart() const;                         // "SEARCH" "START", default 1
    int SearchEnd() const;                           // "SEARCH" "END", default 255
    bool PortChecked(const QString& port) const;     // "PORTS" <port>, default 255 = checked
    bool LoadLastProject() const;                    // "PROJECT" "LOADLASTPRJ", default 0
    QString ProjectFile() const;                     // "PROJECT" "PRJFILE", default ""

    // The whole file as the page shows it; ports: the given ones, checked as the file says.
    TCommunicationSettings Read(const QStringList& ports) const;

    // Writes; each goes to the disk at once (false when the file could not be written).
    bool WriteBaudRates(const std::array<bool, ScanBaudRateTexts.size()>& checked);
    bool WriteParity(int item);
    bool WriteStopBits(int item);
    // The edit's text: its integer value, 1 (start) or 255 (end) when it is not a number.
    bool WriteSearchStart(const QString& text);
    bool WriteSearchEnd(const QString& text);
    bool WritePorts(const QList<TScanPort>& ports);  // "1" / "0" as text
    bool WriteLoadLastProject(bool load);
    bool WriteProjectFile(const QString& fileName);
    // The whole file, in the order: every "BR_" key, START, END, STOPBITS, PARITY, every port,
    // LOADLASTPRJ, PRJFILE.
    bool WriteAll(const TCommunicationSettings& settings);

    // The integer value of an edit's text, or the fallback when it is not a number.
    static int EditNumber(const QString& text, int fallback);

private:
    bool Flush();
    void PutBaudRates(const std::array<bool, ScanBaudRateTexts.size()>& checked);
    void PutPorts(const QList<TScanPort>& ports);

    QString Path;
    std::unique_ptr<TIniFile> Ini;
};
