#include "mbus/Mbuslibrary.h"

#include "comm/Logsink.h"
#include "platform/Exception.h"
#include "platform/Modelbudget.h"
#include "platform/Programfolder.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace {

const QString kRootName = QStringLiteral("database");
const QString kTypeName = QStringLiteral("type");
const QString kLibraryType = QStringLiteral("MBUS METERS");
const QString kManufacturer = QStringLiteral("manufacturer");
const QString kMeter = QStringLiteral("meter");
const QString kName = QStringLiteral("name");

// The reader and the store refuse the same roots, in the same words: a file the reader refuses
// would lose a stored meter at the next start.
bool IsLibraryRoot(QStringView name, std::optional<QStringView> type)
{
    return name == kRootName && type && *type == kLibraryType;
}

const QString kNotALibrary = QStringLiteral("not an M-Bus meter library (its root element is not \"database\" of type "
                                            "\"MBUS METERS\")");

// A text of the library that held characters no XML file can carry: the log names it.
void LogNonXmlText(const QString& item)
{
    if (TLogSink* log = ApplicationLog())
        log->Log(nullptr, QStringLiteral("Saving the meter library: ") + NonXmlTextNote(item));
}

void WriteMeters(TXmlFileWriter& file, const std::vector<TTreeNode*>& nodes)
{
    for (TTreeNode* node : nodes)
        if (const auto* meter = NodeObject<TMBusMeter>(node)) {
            const bool unfit = file.WritePart([meter](TXmlWriter& w) {
                w.writeStartElement(kMeter);
                meter->SaveToXML(w);
                w.writeEndElement();
            });
            if (unfit)
                LogNonXmlText(QStringLiteral("meter \"%1\"").arg(meter->Caption));
        }
}

// The pending meters by manufacturer name, names in the order they first come. Each group goes
// into the first manufacturer element of its name in the file, or into a new one at the end.
struct TPendingGroup {
    QString Name;
    std::vector<TTreeNode*> Nodes;
    bool Placed = false;
};

std::vector<TPendingGroup> GroupByManufacturer(const std::vector<TTreeNode*>& pending)
{
    std::vector<TPendingGroup> groups;
    for (TTreeNode* node : pending) {
        const QString name = node->Parent() ? node->Parent()->Text() : QString();
        auto it = std::find_if(groups.begin(), groups.end(), [&](const TPendingGroup& g) { return g.Name == name; });
        if (it == groups.end())
            it = groups.insert(groups.end(), TPendingGroup{name, {}});
        it->Nodes.push_back(node);
    }
    return groups;
}

void WriteNewManufacturers(TXmlFileWriter& file, const std::vector<TPendingGroup>& groups)
{
    TXmlWriter& w = file.Writer();
    for (const TPendingGroup& group : groups) {
        if (group.Placed)
            continue;
        w.writeStartElement(kManufacturer);
        QString name = group.Name;
        if (ReplaceNonXmlCharacters(name))
            LogNonXmlText(QStringLiteral("manufacturer \"%1\"").arg(name));
        w.writeAttribute(kName, name);
        WriteMeters(file, group.Nodes);
        w.writeEndElement();
    }
}

// What the writer has produced goes to the file in parts of about this many characters.
constexpr qsizetype kFlushChars = 1 << 16;

// Copies the library file into the writer as it reads it, token by token (attributes keep their
// order, the layout is the writer's), adding each group of pending meters at the end of the first
// manufacturer element of its name and the others in new elements at the end of the root. One
// pass over the file; the file is checked as it goes, and a refusal (not a library, not
// well-formed, a copy too large to read again) raises before the new file replaces anything.
void CopyWithPendingMeters(const QString& base, TXmlFileWriter& file, std::vector<TPendingGroup>& groups)
{
    std::unique_ptr<TXmlTokenReader> reader;
    // What the writer holds is the read's, until the reader goes.
    const auto charging = qScopeGuard([&file] { file.ChargeTo(nullptr); });
    const auto next = [&] {
        try {
            if (!reader) {
                reader = std::make_unique<TXmlTokenReader>(OpenXmlFile(base));
                file.ChargeTo(reader.get());
            }
            return reader->Next();
        } catch (const EXmlError& e) {
            throw Exception(QStringLiteral("\"%1\" cannot be read: %2; it was left as it is.").arg(base, e.Message()));
        }
    };
    TPendingGroup* into = nullptr;   // the group that goes into the open manufacturer element
    QString blanks;                  // white space that, so far, is all the open element holds
                                     // (emptied with resize, which keeps its room)
    bool onlyBlanks = false;
    for (TXmlToken token = next(); token != TXmlToken::EndDocument; token = next()) {
        const TXmlTokenReader& r = *reader;
        const int depth = r.Depth();
        switch (token) {
        case TXmlToken::StartElement:
            if (depth == 1) {
                if (!IsLibraryRoot(r.Name(), r.FindAttribute(kTypeName)))
                    throw Exception(QStringLiteral("\"%1\" is %2; it was left as it is.").arg(base, kNotALibrary));
            } else if (depth == 2 && r.Name() == kManufacturer) {
                if (const std::optional<QStringView> name = r.FindAttribute(kName)) {
                    const auto it = std::find_if(groups.begin(), groups.end(), [&](const TPendingGroup& g) { return g.Name == *name; });
                    into = it != groups.end() && !it->Placed ? &*it : nullptr;
                    if (into)
                        into->Placed = true;
                }
            }
            file.CopyToken(r);
            blanks.resize(0);
            onlyBlanks = true;
            break;
        case TXmlToken::EndElement:
            if (onlyBlanks && !blanks.isEmpty())
                file.WriteText(blanks);
            blanks.resize(0);
            onlyBlanks = false;
            if (depth == 2 && into) {
                WriteMeters(file, into->Nodes);
                into = nullptr;
            }
            if (depth == 1)
                WriteNewManufacturers(file, groups);
            file.CopyToken(r);
            file.Flush(kFlushChars);
            break;
        case TXmlToken::Characters:
            if (r.IsWhitespace()) {
                if (onlyBlanks) {
                    // Kept until the element ends, so their room is asked before they are kept.
                    file.Room(blanks.size() + r.Text().size());
                    blanks += r.Text();
                }
                break;
            }
            blanks.resize(0);
            onlyBlanks = false;
            file.CopyToken(r);
            break;
        case TXmlToken::Comment:
        case TXmlToken::ProcessingInstruction:
            blanks.resize(0);
            onlyBlanks = false;
            file.CopyToken(r);
            break;
        case TXmlToken::EndDocument:
            break;
        }
    }
}

} // namespace

TMBusLibrary::TMBusLibrary(const TMBusLibraryFiles& files)
    : LibraryMeters(std::numeric_limits<int32_t>::max()), Files(files)
{
}

TMBusLibrary::~TMBusLibrary()
{
    // The nodes belong to the view, which may go first.
    LibraryMeters.UnlinkTreeNodes();
}

QString TMBusLibrary::MakerPath() const { return ProgramFolder() + u'/' + QString::fromLatin1(Files.MakerFile); }
QString TMBusLibrary::UserPath() const { return UserDataFolder() + u'/' + QString::fromLatin1(Files.UserFile); }
QString TMBusLibrary::OlderUserPath() const { return ProgramFolder() + u'/' + QString::fromLatin1(Files.UserFile); }

void TMBusLibrary::Load(TTreeNode& makerRoot, TTreeNode& userRoot)
{
    Adopt(Read(MakerPath(), UserReadPath()), makerRoot, userRoot);
}

QString TMBusLibrary::UserReadPath() const
{
    const QString user = UserPath();
    return QFileInfo::exists(user) ? user : OlderUserPath();
}

namespace {

// What is skipped, counted past the list's bound.
constexpr TProblemKind kFilesNotRead{"file not read", "files not read"};
constexpr TProblemKind kManufacturersSkipped{"manufacturer skipped with its meters", "manufacturers skipped with their meters"};
constexpr TProblemKind kMetersSkipped{"meter skipped", "meters skipped"};

void Problem(TProblemList& problems, const TProblemKind& kind, const QString& path, qint64 line,
             const std::function<QString()>& what)
{
    problems.Add(kind, [&] {
        return line > 0 ? QStringLiteral("%1, line %2: %3").arg(path).arg(line).arg(what()) : QStringLiteral("%1: %2").arg(path, what());
    });
}

// One library file read apart from any library. What it builds is counted as it is built, against
// a budget in proportion to the file (TModelBudget): a file of millions of empty meters is refused
// at the meter that passes it, before the machine's memory goes into it and into the dialog's
// tree. A manufacturer is counted with the row the dialog makes for it at once, a meter with its
// place in its shelf (twice its pointer, as the array doubles) and the small record the dialog
// keeps of it until its manufacturer is opened.
struct TFileReading {
    static constexpr qint64 kMeterPlaceBytes = 2 * qint64(sizeof(void*)) + 48;

    std::vector<TMBusLibraryShelf>& Shelves;
    TProblemList& Problems;
    const TXmlChildReader* Reading = nullptr; // the problems are the read's memory while it goes on
    TModelBudget* Model = nullptr;            // what the file builds, while it is read

    // A file past its budget is refused at that element, and what it had built goes (the budget's
    // words say so).
    void Charge(const TXmlElement& e, qint64 bytes) const
    {
        if (Model)
            Model->Charge(e, bytes);
    }

    void Note(const TProblemKind& kind, const QString& path, qint64 line, const std::function<QString()>& what)
    {
        Problem(Problems, kind, path, line, what);
        if (Reading)
            Reading->Keep(Problems.Bytes());
    }

    bool Read(const QString& path)
    {
        if (!QFileInfo::exists(path))
            return false;
        const size_t shelvesBefore = Shelves.size();
        try {
            std::unique_ptr<QFile> file = OpenXmlFile(path);
            const qint64 bytes = file->size();
            TXmlChildReader reader(std::move(file));
            TModelBudget model(bytes, &reader.SharedBudget());
            Reading = &reader;
            Model = &model;
            const auto reading = qScopeGuard([this] {
                Reading = nullptr;
                Model = nullptr;
            });
            const TXmlElement root = reader.ReadRoot();
            if (!IsLibraryRoot(root.tagName(), root.findAttribute(kTypeName))) {
                Problem(Problems, kFilesNotRead, path, 0, [] { return kNotALibrary + QStringLiteral("; nothing was read"); });
                return false;
            }
            // Only manufacturers are read; anything else is checked as it passes and never built.
            for (TXmlElement child = reader.NextChild(kManufacturer); !child.isNull(); child = reader.NextChild(kManufacturer))
                ReadManufacturer(child, path, reader.ChildLine());
        } catch (const EModelPastBudget& e) {
            Shelves.erase(Shelves.begin() + qsizetype(shelvesBefore), Shelves.end());
            Problem(Problems, kFilesNotRead, path, 0, [&] { return e.Message(); });
            return false;
        } catch (const std::exception& e) {
            Problem(Problems, kFilesNotRead, path, 0, [&] { return ExceptionText(e) + QStringLiteral("; the rest of the file was skipped"); });
            return false;
        }
        return true;
    }

    void ReadManufacturer(const TXmlElement& e, const QString& path, qint64 line)
    {
        if (!e.hasAttribute(kName)) {
            Note(kManufacturersSkipped, path, line,
                    [] { return QStringLiteral("a manufacturer without \"name\" was skipped with its meters"); });
            return;
        }
        TMBusLibraryShelf& shelf = Shelves.emplace_back();
        shelf.Name = e.attribute(kName);
        Charge(e, 2 * qint64(sizeof(TMBusLibraryShelf)) + HeapBytes(shelf.Name) + TProjectItem::kTreeRowBytes);
        int number = 0;
        const auto skip = [&](const auto& why) {
            Note(kMetersSkipped, path, line, [&] {
                return QStringLiteral("manufacturer %1, meter %2 was skipped: %3").arg(QuotedName(shelf.Name)).arg(number).arg(why());
            });
        };
        for (TXmlElement m = e.firstChildElement(kMeter); !m.isNull(); m = m.nextSiblingElement(kMeter)) {
            ++number;
            // A refused meter is reported, not raised: a library may hold millions of them.
            auto meter = std::make_unique<TMBusMeter>();
            TXmlFaults faults;
            try {
                meter->LoadFromXML(m, faults);
            } catch (const std::exception& x) {
                skip([&] { return ExceptionText(x); });
                continue;
            }
            if (faults) {
                skip([&] { return faults.Text(); });
                continue;
            }
            Charge(m, meter->ModelBytes() + kMeterPlaceBytes);
            shelf.Meters.push_back(std::move(meter));
        }
    }
};

} // namespace

TMBusLibraryContent TMBusLibrary::Read(const QString& makerPath, const QString& userPath)
{
    TMBusLibraryContent content;
    TFileReading{content.Maker, content.Problems}.Read(makerPath);
    TFileReading{content.User, content.Problems}.Read(userPath);
    return content;
}

void TMBusLibrary::Adopt(TMBusLibraryContent content, TTreeNode& makerRoot, TTreeNode& userRoot)
{
    MakerRoot = &makerRoot;
    UserRoot = &userRoot;
    AdoptShelves(content.Maker, makerRoot);
    AdoptShelves(content.User, userRoot);
    Problems.Append(content.Problems);
}

void TMBusLibrary::AdoptShelves(std::vector<TMBusLibraryShelf>& shelves, TTreeNode& root)
{
    // The meters join their manufacturers without opening them, as showing each the usual way
    // (ShowUnder) would: a tree that makes rows only for what is open then costs little for a
    // library of millions of meters until the user looks into it.
    for (TMBusLibraryShelf& shelf : shelves) {
        TTreeNode* node = root.AddChild(shelf.Name, nullptr, TItemKind::None);
        for (std::unique_ptr<TMBusMeter>& meter : shelf.Meters) {
            TMBusMeter* kept = LibraryMeters.Add(std::move(meter));
            kept->TreeNode = node->AddChild(kept->Caption, kept, TItemKind::MBusMeter);
        }
        shelf.Meters.clear();
        shelf.Meters.shrink_to_fit();
    }
}

bool TMBusLibrary::LoadFromFile(const QString& path, TTreeNode& root)
{
    std::vector<TMBusLibraryShelf> shelves;
    const bool read = TFileReading{shelves, Problems}.Read(path);
    AdoptShelves(shelves, root);
    return read;
}

TTreeNode* TMBusLibrary::AddManufacturer(const QString& name)
{
    return UserRoot ? UserRoot->AddChild(name, nullptr, TItemKind::None) : nullptr;
}

TMBusMeter* TMBusLibrary::StoreMeter(const TMBusMeter& meter, TTreeNode& manufacturer, const QString& caption)
{
    TMBusMeter* copy = LibraryMeters.AddCopy(&manufacturer, meter);
    copy->SetName(caption);
    PendingMeters.push_back(copy->GetTreeNode());
    return copy;
}

void TMBusLibrary::SaveToFile() { SaveToFile(UserPath()); }

void TMBusLibrary::SaveToFile(const QString& path)
{
    // The entries already stored stay: the file is copied with the pending meters added (from an
    // older user file beside the executable when this one does not exist yet).
    QString base;
    if (QFileInfo::exists(path))
        base = path;
    else if (path == UserPath() && QFileInfo::exists(OlderUserPath()))
        base = OlderUserPath();

    std::vector<TPendingGroup> groups = GroupByManufacturer(PendingMeters);
    TXmlFileWriter file;
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        // The new file is written beside the old one as the copy goes and replaces it only once
        // complete; any failure before leaves the old file as it was.
        file.BeginFile(path);
        if (base.isEmpty()) {
            TXmlWriter& w = file.Writer();
            w.writeStartElement(kRootName);
            w.writeAttribute(kTypeName, kLibraryType);
            WriteNewManufacturers(file, groups);
            w.writeEndElement();
        } else {
            CopyWithPendingMeters(base, file, groups);
        }
        file.SaveToFile(path);
    } catch (const EXmlError& e) {
        throw Exception(e.Message());
    }
    PendingMeters.clear();
}
