#include "mbus/Mbuslibrary.h"

#include "platform/Exception.h"
#include "platform/Programfolder.h"
#include "platform/Xmldocument.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace {

const QString kRootName = QStringLiteral("database");
const QString kTypeName = QStringLiteral("type");
const QString kLibraryType = QStringLiteral("MBUS METERS");
const QString kManufacturer = QStringLiteral("manufacturer");
const QString kMeter = QStringLiteral("meter");
const QString kName = QStringLiteral("name");

bool IsLibraryRoot(const TXmlElement& root)
{
    return root.tagName() == kRootName && root.attribute(kTypeName) == kLibraryType;
}

QString NotALibrary(const QString& path)
{
    return QStringLiteral("\"%1\" is not an M-Bus meter library (its root element is not \"database\" of "
                          "type \"MBUS METERS\")")
        .arg(path);
}

void WriteMeters(QXmlStreamWriter& w, const std::vector<TTreeNode*>& nodes)
{
    for (TTreeNode* node : nodes)
        if (const auto* meter = NodeObject<TMBusMeter>(node)) {
            w.writeStartElement(kMeter);
            meter->SaveToXML(w);
            w.writeEndElement();
        }
}

// Where the pending meters go: to the first manufacturer element already in the file that has
// their manufacturer's name (by its position among the root's children), or to a manufacturer
// element appended at the end, one per new name.
struct TSavePlan {
    std::map<int, std::vector<TTreeNode*>> ToExisting;
    std::vector<std::pair<QString, std::vector<TTreeNode*>>> ToNew;
};

TSavePlan PlanSave(const std::vector<std::optional<QString>>& names, const std::vector<TTreeNode*>& pending)
{
    TSavePlan plan;
    for (TTreeNode* node : pending) {
        const QString name = node->Parent() ? node->Parent()->Text() : QString();
        int found = -1;
        for (size_t i = 0; i < names.size() && found < 0; ++i)
            if (names[i] && *names[i] == name)
                found = int(i);
        if (found >= 0) {
            plan.ToExisting[found].push_back(node);
            continue;
        }
        auto it = std::find_if(plan.ToNew.begin(), plan.ToNew.end(), [&](const auto& entry) { return entry.first == name; });
        if (it == plan.ToNew.end())
            it = plan.ToNew.insert(plan.ToNew.end(), {name, {}});
        it->second.push_back(node);
    }
    return plan;
}

void WriteNewManufacturers(QXmlStreamWriter& w, const TSavePlan& plan)
{
    for (const auto& [name, nodes] : plan.ToNew) {
        w.writeStartElement(kManufacturer);
        w.writeAttribute(kName, name);
        WriteMeters(w, nodes);
        w.writeEndElement();
    }
}

// Copies a checked document into the writer token by token (attributes keep their order, the
// layout is the writer's), adding the planned meters at the ends of their elements.
void CopyWithPendingMeters(const QByteArray& bytes, QXmlStreamWriter& w, const TSavePlan& plan)
{
    QXmlStreamReader r(bytes);
    int depth = 0;
    int child = -1;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth == 2)
                ++child;
            w.writeCurrentToken(r);
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 2)
                if (const auto it = plan.ToExisting.find(child); it != plan.ToExisting.end())
                    WriteMeters(w, it->second);
            if (depth == 1)
                WriteNewManufacturers(w, plan);
            w.writeCurrentToken(r);
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!r.isWhitespace())
                w.writeCurrentToken(r);
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            w.writeCurrentToken(r);
            break;
        default: // the declaration is the file writer's; the checking pass let no DTD through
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

void Problem(QStringList& problems, const QString& path, qint64 line, const QString& what)
{
    problems << (line > 0 ? QStringLiteral("%1, line %2: %3").arg(path).arg(line).arg(what)
                          : QStringLiteral("%1: %2").arg(path, what));
}

// One library file read apart from any library. Numbered names of meters without a caption count
// on from meters, the meters read before.
struct TFileReading {
    std::vector<TMBusLibraryShelf>& Shelves;
    QStringList& Problems;
    int& Meters;

    bool Read(const QString& path)
    {
        if (!QFileInfo::exists(path))
            return false;
        try {
            TXmlChildReader reader(ReadXmlFileBytes(path));
            if (!IsLibraryRoot(reader.ReadRoot())) {
                Problem(Problems, path, 0, QStringLiteral("not an M-Bus meter library (the root element is not \"database\" "
                                                          "of type \"MBUS METERS\"); nothing was read"));
                return false;
            }
            for (TXmlElement child = reader.NextChild(); !child.isNull(); child = reader.NextChild())
                ReadManufacturer(child, path, reader.ChildLine());
        } catch (const std::exception& e) {
            Problem(Problems, path, 0, ExceptionText(e) + QStringLiteral("; the rest of the file was skipped"));
            return false;
        }
        return true;
    }

    void ReadManufacturer(const TXmlElement& e, const QString& path, qint64 line)
    {
        if (e.tagName() != kManufacturer)
            return;
        if (!e.hasAttribute(kName)) {
            Problem(Problems, path, line, QStringLiteral("a manufacturer without \"name\" was skipped with its meters"));
            return;
        }
        TMBusLibraryShelf& shelf = Shelves.emplace_back();
        shelf.Name = e.attribute(kName);
        int number = 0;
        for (TXmlElement m = e.firstChildElement(kMeter); !m.isNull(); m = m.nextSiblingElement(kMeter)) {
            ++number;
            // As TMBusMeters::AddMeter makes it.
            auto meter = std::make_unique<TMBusMeter>();
            meter->Caption = QStringLiteral("Meter %1").arg(Meters + 1);
            try {
                meter->LoadFromXML(m);
            } catch (const std::exception& x) {
                Problem(Problems, path, line,
                        QStringLiteral("manufacturer \"%1\", meter %2 was skipped: %3").arg(shelf.Name).arg(number).arg(ExceptionText(x)));
                continue;
            }
            shelf.Meters.push_back(std::move(meter));
            ++Meters;
        }
    }
};

} // namespace

TMBusLibraryContent TMBusLibrary::Read(const QString& makerPath, const QString& userPath)
{
    TMBusLibraryContent content;
    int meters = 0;
    TFileReading{content.Maker, content.Problems, meters}.Read(makerPath);
    TFileReading{content.User, content.Problems, meters}.Read(userPath);
    return content;
}

void TMBusLibrary::Adopt(TMBusLibraryContent content, TTreeNode& makerRoot, TTreeNode& userRoot)
{
    MakerRoot = &makerRoot;
    UserRoot = &userRoot;
    AdoptShelves(content.Maker, makerRoot);
    AdoptShelves(content.User, userRoot);
    Problems += content.Problems;
}

void TMBusLibrary::AdoptShelves(std::vector<TMBusLibraryShelf>& shelves, TTreeNode& root)
{
    for (TMBusLibraryShelf& shelf : shelves) {
        TTreeNode* node = root.AddChild(shelf.Name, nullptr, TItemKind::None);
        for (std::unique_ptr<TMBusMeter>& meter : shelf.Meters)
            LibraryMeters.Add(std::move(meter), node);
    }
}

bool TMBusLibrary::LoadFromFile(const QString& path, TTreeNode& root)
{
    std::vector<TMBusLibraryShelf> shelves;
    int meters = LibraryMeters.Count();
    const bool read = TFileReading{shelves, Problems, meters}.Read(path);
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
    // The entries already stored stay: the file is read first (an older user file beside the
    // executable when this one does not exist yet).
    QString base;
    if (QFileInfo::exists(path))
        base = path;
    else if (path == UserPath() && QFileInfo::exists(OlderUserPath()))
        base = OlderUserPath();

    QByteArray bytes;
    std::vector<std::optional<QString>> names; // per child of the root: its manufacturer name
    if (!base.isEmpty()) {
        try {
            bytes = ReadXmlFileBytes(base);
            TXmlChildReader reader(bytes);
            if (!IsLibraryRoot(reader.ReadRoot()))
                throw Exception(NotALibrary(base) + QStringLiteral("; it was left as it is."));
            for (TXmlElement child = reader.NextChild(); !child.isNull(); child = reader.NextChild())
                names.push_back(child.tagName() == kManufacturer && child.hasAttribute(kName)
                                    ? std::optional<QString>(child.attribute(kName))
                                    : std::nullopt);
        } catch (const EXmlError& e) {
            throw Exception(QStringLiteral("\"%1\" cannot be read: %2; it was left as it is.").arg(base, e.Message()));
        }
    }

    const TSavePlan plan = PlanSave(names, PendingMeters);
    TXmlFileWriter file;
    QXmlStreamWriter& w = file.Writer();
    if (base.isEmpty()) {
        w.writeStartElement(kRootName);
        w.writeAttribute(kTypeName, kLibraryType);
        WriteNewManufacturers(w, plan);
        w.writeEndElement();
    } else {
        CopyWithPendingMeters(bytes, w, plan);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        file.SaveToFile(path);
    } catch (const EXmlError& e) {
        throw Exception(e.Message());
    }
    PendingMeters.clear();
}
