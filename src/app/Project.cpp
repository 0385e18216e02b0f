#include "app/Project.h"

#include <QFileInfo>
#include <typeinfo>

#include "app/Logging.h"
#include "app/Modelcatalogue.h"
#include "app/Reconst.h"
#include "comm/Baseconverter.h"
#include "mbus/Mbusconverter.h"
#include "platform/Edition.h"
#include "platform/Xmldocument.h"

namespace {

// ---- The factory: type codes to classes, then transport defaults -------------------------------

using TCreateConverter = TBaseConverter* (*)(int typeCode);
template <class T> TBaseConverter* Create(int typeCode) { return new T(typeCode); }

struct TFactoryRow {
    int First;
    int Last;
    TCreateConverter CreateFn;
};

// 115 type codes; every other code is refused.
constexpr TFactoryRow kFactory[] = {
    {0, 1, &Create<TMBusConverter>},
    {8, 9, &Create<TMBusConverter>},
    {61, 64, &Create<TMBusConverter>},
    {117, 126, &Create<TMBusConverter>},
};

const TFactoryRow* FactoryRow(int typeCode)
{
    if (typeCode < 0 || typeCode > Edition().LastTypeCode)
        return nullptr;
    for (const TFactoryRow& row : kFactory)
        if (typeCode >= row.First && typeCode <= row.Last)
            return &row;
    return nullptr;
}

// Transport defaults the factory sets after construction; null keeps the transport's own.
struct TTransportRow {
    int TypeCode;
    const char* Device;
    const char* Ip;
    const char* Port;
};

constexpr TTransportRow kTransport[] = {
    {61, "MB/TCP", nullptr, nullptr},
    {62, "MB/TCP", nullptr, nullptr},
    {63, "MB/TCP", nullptr, nullptr},
    {64, "MB/TCP", nullptr, nullptr},
    {67, "MB/TCP", nullptr, nullptr},
    {66, "MB/TCP", "192.168.0.220", "502"},
    {112, "MB/TCP", "192.168.0.220", "502"},
    {71, "MB/TCP", "192.168.0.50", "502"},
    {89, "MB/TCP", "192.168.0.50", "502"},
    {91, "MB/TCP", "192.168.0.40", "502"},
    {93, "MB/TCP", "192.168.0.41", "502"},
    {95, "MB/TCP", "192.168.0.42", "502"},
    {97, "MB/TCP", "192.168.0.43", "502"},
    {99, "MB/TCP", "192.168.0.44", "502"},
    {101, "MB/TCP", "192.168.0.51", "502"},
    {103, "MB/TCP", "192.168.0.52", "502"},
    {105, "MB/TCP", "192.168.0.53", "502"},
    {107, "MB/TCP", "192.168.0.60", "502"},
    {110, "MB/TCP", "192.168.0.190", "502"},
    {114, "MB/TCP", "192.168.0.225", "502"},
    {122, "MB/TCP", "192.168.0.210", "502"},
    {123, "MB/TCP", "192.168.0.211", "502"},
    {124, "MB/TCP", "192.168.0.212", "502"},
    {125, "MB/TCP", "192.168.0.213", "502"},
    {126, "MB/TCP", "192.168.0.214", "502"},
    {128, "MB/TCP", "192.168.0.191", "502"},
    {130, "MB/TCP", "192.168.0.20", "502"},
    {132, "MB/TCP", "192.168.0.21", "502"},
    {134, "MB/TCP", "192.168.0.45", "502"},
    {135, "MB/TCP", "192.168.1.10", "502"},
    {136, "MB/TCP", "192.168.1.11", "502"},
    {138, "MB/TCP", "192.168.1.13", "502"},
    {139, "MB/TCP", "192.168.1.14", "502"},
    {141, "MB/TCP", "192.168.1.16", "502"},
    {142, "MB/TCP", "192.168.1.17", "502"},
    {145, "MB/TCP", "192.168.1.20", "502"},
    {151, "MB/TCP", "192.168.1.26", "502"},
    {152, "MB/TCP", "192.168.1.27", "502"},
    {153, "MB/TCP", "192.168.1.28", "502"},
    {176, "MB/TCP", "192.168.1.51", "502"},
    {177, "MB/TCP", "192.168.1.52", "502"},
    {178, "MB/TCP", "192.168.1.53", "502"},
    {180, "MB/TCP", "192.168.1.55", "502"},
    {181, "MB/TCP", "192.168.1.56", "502"},
};

void SetTransportDefaults(TBaseConverter& converter, int typeCode)
{
    for (const TTransportRow& row : kTransport) {
        if (row.TypeCode != typeCode)
            continue;
        converter.SetDevice(QString::fromLatin1(row.Device));
        if (row.Ip)
            converter.SetIp(QString::fromLatin1(row.Ip));
        if (row.Port)
            converter.SetPort(QString::fromLatin1(row.Port));
        return;
    }
}

// ---- Paste of items: by the type code of the selected converter ---------------------------------

// Copies the clipboard item (the data of a level-2 node) into the converter below its node.
using TPasteItem = void (*)(TBaseConverter& target, TTreeNode* targetNode, void* item);

void PasteMeter(TBaseConverter& target, TTreeNode* targetNode, void* item)
{
    auto& mbus = dynamic_cast<TMBusConverter&>(target);
    mbus.Meters.AddCopy(targetNode, *static_cast<TMBusMeter*>(item));
}

struct TPasteRow {
    int First;
    int Last;
    TPasteItem PasteFn;
};

constexpr TPasteRow kPasteLevel2[] = {
    {0, 1, &PasteMeter},
    {8, 9, &PasteMeter},
    {61, 64, &PasteMeter},
    {117, 126, &PasteMeter},
};

TPasteItem Level2Paster(int typeCode)
{
    for (const TPasteRow& row : kPasteLevel2)
        if (typeCode >= row.First && typeCode <= row.Last)
            return row.PasteFn;
    return nullptr;
}

TBaseConverter* ConverterOf(const TTreeNode* node) { return NodeObject<TBaseConverter>(node); }

const QString kOldProjectCaption = QStringLiteral("OLD PROJECT FILE");
const QString kOldProjectText = QStringLiteral(
    "You open a very old project! Choose YES to open the project with the current module list, "
    "choose no to use the old module list for very old projects ?");

} // namespace

// ---- Tree -----------------------------------------------------------------------------------------

TProjectTree::TProjectTree(QObject* owner)
    : QStandardItemModel(owner), Logging(TLogging::Instance()), Selection(new QItemSelectionModel(this, this))
{
    auto* root = new TTreeNode(LoadResString(SNewProject));
    root->setEditable(false);
    appendRow(root);
    Caption = LoadResString(SNewProject);
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TProjectTree::OnRowsAboutToBeRemoved);
}

TProjectTree::~TProjectTree()
{
    // Converters belong to the tree: free them before the model drops its items.
    NewProject();
}

void TProjectTree::SetImages(const QList<QIcon>& images)
{
    Images = images;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(0, 0));
}

QVariant TProjectTree::data(const QModelIndex& idx, int role) const
{
    if (role == Qt::DecorationRole) {
        const QVariant image = QStandardItemModel::data(idx, NodeImageRole);
        if (image.isValid() && image.toInt() >= 0 && image.toInt() < Images.size())
            return Images.at(image.toInt());
    }
    return QStandardItemModel::data(idx, role);
}

TTreeNode* TProjectTree::Root() const { return item(0); }

TTreeNode* TProjectTree::Selected() const
{
    const QModelIndex current = Selection->currentIndex();
    TTreeNode* node = current.isValid() ? itemFromIndex(current) : nullptr;
    return node ? node : Root();
}

void TProjectTree::Select(TTreeNode* node)
{
    if (node)
        Selection->setCurrentIndex(indexFromItem(node), QItemSelectionModel::ClearAndSelect);
}

void TProjectTree::SetCaption(const QString& text)
{
    Caption = text;
    SetNodeText(Root(), text);
}

void TProjectTree::Log(TBaseConverter* subject, const QString& text) const
{
    if (Logging)
        Logging->Log(subject, text);
}

void TProjectTree::LogText(const QString& tag, const QString& value) const
{
    if (Logging)
        Logging->LogText(nullptr, tag, value);
}

bool TProjectTree::IsCreatable(int typeCode) { return FactoryRow(typeCode) != nullptr; }

TBaseConverter* TProjectTree::AddDevice(int typeCode)
{
    const TFactoryRow* row = FactoryRow(typeCode);
    if (!row)
        throw EProjectError(QStringLiteral("Could not add device!"));
    std::unique_ptr<TBaseConverter> converter(row->CreateFn(typeCode));
    SetTransportDefaults(*converter, typeCode);
    if (OnConverterStatus)
        converter->OnStatus = [this](TBaseConverter* sender, const QString& text, int progress) {
            if (OnConverterStatus)
                OnConverterStatus(sender, text, progress);
        };
    TTreeNode* node = AddChildNode(Root(), converter->GetCaption(), converter.get(), ImgConverter);
    TBaseConverter* result = converter.release();
    result->SetTreeNode(node);
    ExpandNode(Root());
    if (typeCode == 127 || typeCode == 128) {
        AddChildNode(node, QStringLiteral("DALI 1.0 lamps"), nullptr, ImgDaliLampsFolder);
        AddChildNode(node, QStringLiteral("DALI 2.0 devices"), nullptr, ImgDaliDevicesFolder);
        ExpandNode(node);
    }
    return result;
}

TBaseConverter* TProjectTree::GetConverterOfNode(const TTreeNode* node) const
{
    if (!node || NodeLevel(node) == 0)
        throw EProjectError(QStringLiteral("No device selected!"));
    while (NodeLevel(node) > 1)
        node = node->parent();
    return ConverterOf(node);
}

TBaseConverter* TProjectTree::GetSelectedConverter() const { return GetConverterOfNode(Selected()); }

TBaseConverter* TProjectTree::GetConverter(int index) const
{
    TTreeNode* root = Root();
    if (index < 0 || index >= root->rowCount())
        return nullptr;
    return ConverterOf(root->child(index));
}

int TProjectTree::GetConverterCount() const { return Root()->rowCount(); }

void TProjectTree::GetConverterCaptions(QStringList& list) const
{
    list.clear();
    for (int i = 0; i < GetConverterCount(); ++i)
        if (TBaseConverter* c = GetConverter(i))
            list << c->GetCaption();
}

bool TProjectTree::IsConverterSelected() const { return NodeLevel(Selected()) > 0; }

bool TProjectTree::Copy()
{
    if (IsConverterSelected()) {
        Log(GetSelectedConverter(), QStringLiteral("Copy"));
        ClipboardNode = Selected();
        return true;
    }
    ClipboardNode = nullptr;
    return false;
}

bool TProjectTree::CanPaste() const
{
    if (!ClipboardNode)
        return false;
    const TTreeNode* selected = Selected();
    const int level = NodeLevel(ClipboardNode);
    if (level != NodeLevel(selected) + 1)
        return false;
    if (level == 2) {
        const TBaseConverter* source = ConverterOf(ClipboardNode->parent());
        const TBaseConverter* target = GetConverterOfNode(selected);
        return source && target && typeid(*source) == typeid(*target);
    }
    return true;
}

void TProjectTree::Paste()
{
    if (!CanPaste())
        return;
    Log(nullptr, QStringLiteral("Paste"));
    const int level = NodeLevel(ClipboardNode);
    if (level == 1) {
        TBaseConverter* source = ConverterOf(ClipboardNode);
        if (!source)
            return;
        TBaseConverter* pasted = AddDevice(source->TypeCode);
        pasted->Assign(*source);
        return;
    }
    TBaseConverter* target = GetSelectedConverter();
    void* item = NodeData(ClipboardNode);
    if (!target || !item)
        return;
    if (level == 2) {
        if (TPasteItem paste = Level2Paster(target->TypeCode))
            paste(*target, target->TreeNode, item);
        return;
    }
    // Level 3: DALI 1.0 lamps and DALI-2 devices of the newer DALI gateways; the folder follows
    // from the kind of the item, not from the node that happens to be selected.
}

void TProjectTree::ClearConverterNode(TTreeNode* converterNode)
{
    if (!converterNode)
        return;
    for (int i = 0; i < converterNode->rowCount(); ++i)
        SetNodeData(converterNode->child(i), nullptr);
    if (TBaseConverter* converter = ConverterOf(converterNode))
        converter->UnlinkTreeNodes();
}

void TProjectTree::NewProject()
{
    Select(Root());
    TTreeNode* root = Root();
    for (int i = 0; i < root->rowCount(); ++i)
        ClearConverterNode(root->child(i));
    if (root->rowCount() > 0)
        root->removeRows(0, root->rowCount());
    SetCaption(LoadResString(SNewProject));
    FileName.clear();
    HasFile = false;
}

void TProjectTree::DeleteNode(TTreeNode* node)
{
    if (!node || NodeLevel(node) == 0)
        return;
    node->parent()->removeRow(node->row());
}

void TProjectTree::OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    TTreeNode* parentNode = parent.isValid() ? itemFromIndex(parent) : invisibleRootItem();
    for (int row = first; row <= last; ++row)
        RunDeletionHandler(parentNode->child(row));
}

// Children first, as the nodes go: a converter destroyed after its item nodes' handlers ran can
// still clear the data of those nodes, which exist until the model drops the rows.
void TProjectTree::RunDeletionHandler(TTreeNode* node)
{
    if (!node)
        return;
    for (int i = 0; i < node->rowCount(); ++i)
        RunDeletionHandler(node->child(i));
    DeleteNodeData(node);
}

void TProjectTree::DeleteNodeData(TTreeNode* node)
{
    if (NodeLevel(node) == 1) {
        if (TBaseConverter* converter = ConverterOf(node)) {
            SetNodeData(node, nullptr);
            try {
                Log(converter, QStringLiteral("Deleting device"));
            } catch (...) {
            }
            try {
                // The node is going: the converter must not touch it from its destructor.
                converter->SetTreeNode(nullptr);
                delete converter;
            } catch (...) {
            }
        }
    }
    if (node == ClipboardNode)
        ClipboardNode = nullptr;
}

// ---- Project file ---------------------------------------------------------------------------------

bool TProjectTree::SaveToFile()
{
    LogText(QStringLiteral("Saving project"), FileName);
    TXmlDocument doc;
    doc.Comment = QStringLiteral("Brimlet Project");
    TXmlElement& root = doc.SetRoot(QStringLiteral("project"));
    root.SetAttribute(QStringLiteral("caption"), Caption);
    for (int i = 0; i < GetConverterCount(); ++i) {
        TXmlElement& element = root.AppendChild(QStringLiteral("converter"));
        if (TBaseConverter* converter = GetConverter(i))
            converter->SaveToXML(element);
    }
    try {
        doc.SaveToFile(FileName);
    } catch (const Exception& e) {
        throw EProjectError(e.Message());
    }
    HasFile = true;
    return true;
}

bool TProjectTree::LoadFromFile()
{
    LastLoadError.clear();
    LogText(QStringLiteral("Loading project"), FileName);
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) {
        Log(nullptr, QStringLiteral("ERROR: project file doesn't exist!"));
        LastLoadError = QStringLiteral("%1: the file does not exist").arg(FileName);
        return false;
    }
    TProjectTree loaded;
    loaded.Logging = nullptr; // a discarded attempt leaves no "Deleting device" lines
    loaded.OnOldProjectFile = OnOldProjectFile;
    loaded.OnConverterStatus = OnConverterStatus;
    loaded.FileName = FileName;
    TXmlDocument doc;
    try {
        doc = TXmlDocument::LoadFromFile(FileName);
    } catch (const Exception& e) {
        throw EProjectError(QStringLiteral("%1: %2").arg(FileName, e.Message()));
    }
    if (doc.Root->Name() != QLatin1String("project")) {
        Log(nullptr, QStringLiteral("ERROR: project file is invalid!"));
        LastLoadError = QStringLiteral("%1: the root element is \"%2\", not \"project\"")
                            .arg(FileName, doc.Root->Name());
        return false;
    }
    try {
        const TXmlElement& root = *doc.Root;
        loaded.SetCaption(root.RequiredAttribute(QStringLiteral("caption")));
        for (const auto& child : root.Children()) {
            const TXmlElement& element = *child;
            if (element.Name() != QLatin1String("converter"))
                continue;
            const int type = int(element.IntAttribute(QStringLiteral("type"), -32768, 32767));
            int typeCode = -1;
            if (element.HasAttribute(QStringLiteral("typename"))) {
                typeCode = ModelCatalogue::FindByTypeName(element.Attribute(QStringLiteral("typename")), type);
            } else {
                const bool current = !OnOldProjectFile || OnOldProjectFile(kOldProjectCaption, kOldProjectText);
                QString name;
                if (current && ModelCatalogue::IsModelTypeCode(type))
                    name = ModelCatalogue::ModelName(type);
                else if (!current && type >= 0 && type < ModelCatalogue::OldListCount)
                    name = ModelCatalogue::OldModelName(type);
                if (!name.isEmpty())
                    typeCode = ModelCatalogue::FindByTypeName(name);
            }
            TBaseConverter* converter = nullptr;
            try {
                converter = loaded.AddDevice(typeCode);
            } catch (const Exception& e) {
                const QString model = element.HasAttribute(QStringLiteral("typename"))
                                          ? element.Attribute(QStringLiteral("typename"))
                                          : QStringLiteral("type %1").arg(type);
                throw EProjectError(QStringLiteral("%1: %2 (model \"%3\")")
                                        .arg(element.Where(), e.Message(), model));
            }
            converter->LoadFromXML(element);
        }
    } catch (const Exception& e) {
        throw EProjectError(QStringLiteral("%1: %2").arg(FileName, e.Message()));
    }
    AdoptConvertersOf(loaded);
    SetCaption(loaded.Caption);
    HasFile = true;
    ExpandNode(Root());
    return true;
}

// Moves the converter nodes of a completely loaded tree into this one, which is emptied first;
// the nodes keep their converters and item links, only their model changes.
void TProjectTree::AdoptConvertersOf(TProjectTree& source)
{
    const QString fileName = FileName;
    NewProject();
    FileName = fileName;
    TTreeNode* from = source.Root();
    TTreeNode* to = Root();
    while (from->rowCount() > 0) {
        // takeRow does not delete: no deletion handler runs for the moved nodes.
        QList<QStandardItem*> row = from->takeRow(0);
        to->appendRow(row);
    }
}
