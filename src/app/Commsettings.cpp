/*
 * Maps the device scan's settings and the last-project choice to sections and keys of an ini file,
 * through one TIniFile held for the object's lifetime. Reads ask that TIniFile directly and give a
 * default for a missing key. The public writers put their values into it and end in Flush, which
 * has the file updated and passes the outcome back. The Put helpers only set values, so WriteAll
 * can gather the whole set and flush once. The edition decides whether a file is used at all: the
 * constructor picks the path by it and Flush asks again.
 */
#include "app/Commsettings.h"

#include "platform/Edition.h"
#include "platform/Inifile.h"

#include <QDir>

namespace {

const QString SectionBaudRate = QStringLiteral("BAUDRATE");
const QString SectionParity = QStringLiteral("PARITY");
const QString SectionStopBits = QStringLiteral("STOPBITS");
const QString SectionSearch = QStringLiteral("SEARCH");
const QString SectionPorts = QStringLiteral("PORTS");
const QString SectionProject = QStringLiteral("PROJECT");

// The key carries the rate's text and not its position: index 6 gives "BR_9600". Entries of an
// existing file therefore keep their meaning when the list is reordered. The index is not checked
// here; callers stay within the list.
QString BaudRateKey(int index) { return QStringLiteral("BR_") + QLatin1String(ScanBaudRateTexts[size_t(index)]); }

// Both defaults serve twice, for a key the file lacks and for edit text that is no number, so
// either case ends at the full range 1 to 255.
constexpr int DefaultStart = 1;
constexpr int DefaultEnd = 255;
// A port the file does not name counts as checked.
constexpr int PortDefault = 255;

} // namespace

QString TCommunicationIni::DefaultPath()
{
    // The constructor stores the resulting path, so a later change of the current directory does
    // not move the file of an existing object.
    return QDir::current().filePath(QString::fromLatin1(CommunicationIniName));
}

TCommunicationIni::TCommunicationIni(const QString& fileName)
    : Path(fileName.isEmpty() ? DefaultPath() : fileName)
{
    // The older build has no such file: it neither reads one that happens to be there nor
    // creates one.
    Ini = std::make_unique<TIniFile>(Enabled() ? Path : QString());
}

// Defined here because the header only forward-declares TIniFile, and unique_ptr needs the
// complete type to delete it.
TCommunicationIni::~TCommunicationIni() = default;

bool TCommunicationIni::Enabled() const { return Edition().HasCommunicationIni; }

int TCommunicationIni::EditNumber(const QString& text, int fallback)
{
    bool ok = false;
    // Surrounding blanks are dropped and the rest must be a whole int: " 12 " gives 12, while "",
    // "12a" and a number too large for int give the fallback. The value is not limited to a range,
    // so "300" stays 300.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool TCommunicationIni::BaudRateChecked(int index) const
{
    // Must come before BaudRateKey, which would index past the array; an index outside the list
    // reads as unchecked.
    if (index < 0 || index >= int(ScanBaudRateTexts.size()))
        return false;
    return Ini->ReadInteger(SectionBaudRate, BaudRateKey(index), 0) != 0;
}

int TCommunicationIni::Parity() const { return Ini->ReadInteger(SectionParity, QStringLiteral("PARITY"), 0); }

int TCommunicationIni::StopBits() const { return Ini->ReadInteger(SectionStopBits, QStringLiteral("STOPBITS"), 0); }

int TCommunicationIni::SearchStart() const
{
    return Ini->ReadInteger(SectionSearch, QStringLiteral("START"), DefaultStart);
}

int TCommunicationIni::SearchEnd() const { return Ini->ReadInteger(SectionSearch, QStringLiteral("END"), DefaultEnd); }

bool TCommunicationIni::PortChecked(const QString& port) const
{
    // Only a value that reads as 0 unchecks a port; the default merely has to be something else.
    return Ini->ReadInteger(SectionPorts, port, PortDefault) != 0;
}

bool TCommunicationIni::LoadLastProject() const
{
    return Ini->ReadInteger(SectionProject, QStringLiteral("LOADLASTPRJ"), 0) != 0;
}

QString TCommunicationIni::ProjectFile() const { return Ini->ReadString(SectionProject, QStringLiteral("PRJFILE")); }

TCommunicationSettings TCommunicationIni::Read(const QStringList& ports) const
{
    TCommunicationSettings settings;
    for (int i = 0; i < int(ScanBaudRateTexts.size()); ++i)
        settings.BaudRates[size_t(i)] = BaudRateChecked(i);
    settings.Parity = Parity();
    settings.StopBits = StopBits();
    settings.SearchStart = SearchStart();
    settings.SearchEnd = SearchEnd();
    // The caller's list decides which ports appear and in what order; a port that only the file
    // names is left out.
    for (const QString& port : ports)
        settings.Ports.append({port, PortChecked(port)});
    settings.LoadLastProject = LoadLastProject();
    settings.ProjectFile = ProjectFile();
    return settings;
}

bool TCommunicationIni::Flush()
{
    // Having nothing to write counts as success, so callers in the older build see no failed
    // write.
    if (!Enabled())
        return true;
    return Ini->UpdateFile();
}

void TCommunicationIni::PutBaudRates(const std::array<bool, ScanBaudRateTexts.size()>& checked)
{
    // Unchecked rates are written as 0 instead of being skipped, so that clearing a box replaces
    // an earlier 1.
    for (int i = 0; i < int(checked.size()); ++i)
        Ini->WriteInteger(SectionBaudRate, BaudRateKey(i), checked[size_t(i)] ? 1 : 0);
}

void TCommunicationIni::PutPorts(const QList<TScanPort>& ports)
{
    // Touches just the ports in the list; the entry of a port that is absent from it is not
    // changed here.
    for (const TScanPort& port : ports)
        Ini->WriteString(SectionPorts, port.Name, port.Checked ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TCommunicationIni::WriteBaudRates(const std::array<bool, ScanBaudRateTexts.size()>& checked)
{
    PutBaudRates(checked);
    return Flush();
}

bool TCommunicationIni::WriteParity(int item)
{
    Ini->WriteInteger(SectionParity, QStringLiteral("PARITY"), item);
    return Flush();
}

bool TCommunicationIni::WriteStopBits(int item)
{
    Ini->WriteInteger(SectionStopBits, QStringLiteral("STOPBITS"), item);
    return Flush();
}

bool TCommunicationIni::WriteSearchStart(const QString& text)
{
    // The file gets a number even when the edit holds none: "abc" is stored as 1.
    Ini->WriteInteger(SectionSearch, QStringLiteral("START"), EditNumber(text, DefaultStart));
    return Flush();
}

bool TCommunicationIni::WriteSearchEnd(const QString& text)
{
    Ini->WriteInteger(SectionSearch, QStringLiteral("END"), EditNumber(text, DefaultEnd));
    return Flush();
}

bool TCommunicationIni::WritePorts(const QList<TScanPort>& ports)
{
    PutPorts(ports);
    return Flush();
}

bool TCommunicationIni::WriteLoadLastProject(bool load)
{
    Ini->WriteInteger(SectionProject, QStringLiteral("LOADLASTPRJ"), load ? 1 : 0);
    return Flush();
}

bool TCommunicationIni::WriteProjectFile(const QString& fileName)
{
    Ini->WriteString(SectionProject, QStringLiteral("PRJFILE"), fileName);
    return Flush();
}

bool TCommunicationIni::WriteAll(const TCommunicationSettings& settings)
{
    // Everything is put before the single Flush; going through the public writers would update the
    // file once per setting. Start and end are already integers here, so EditNumber and its
    // fallbacks play no part.
    PutBaudRates(settings.BaudRates);
    Ini->WriteInteger(SectionSearch, QStringLiteral("START"), settings.SearchStart);
    Ini->WriteInteger(SectionSearch, QStringLiteral("END"), settings.SearchEnd);
    Ini->WriteInteger(SectionStopBits, QStringLiteral("STOPBITS"), settings.StopBits);
    Ini->WriteInteger(SectionParity, QStringLiteral("PARITY"), settings.Parity);
    PutPorts(settings.Ports);
    Ini->WriteInteger(SectionProject, QStringLiteral("LOADLASTPRJ"), settings.LoadLastProject ? 1 : 0);
    Ini->WriteString(SectionProject, QStringLiteral("PRJFILE"), settings.ProjectFile);
    return Flush();
}
