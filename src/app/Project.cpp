#include "app/Project.h"

#include <QFileInfo>
#include <typeinfo>

#include "app/Converterfamilies.h"
#include "app/Logging.h"
#include "catalogue/Modelcatalogue.h"
#include "catalogue/Reconst.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "knx/Eibconverter.h"
#include "mbus/Mbusconverter.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <QDomElement>
#include <memory>

namespace {

// ---- The factory: the model's family creates the converter, the model's row sets its transport --

void SetTransportDefaults(TBaseConverter& converter, const TTransportDefaults& defaults)
{
    if (defaults.Device)
        converter.SetDevice(QString::fromLatin1(defaults.Device));
    if (defaults.Ip)
        converter.SetIp(QString::fromLatin1(defaults.Ip));
    if (defaults.Port)
        converter.SetPort(QString::fromLatin1(defaults.Port));
}

// ---- Paste of items: by the type code of the selected converter ---------------------------------

// Copies the clipboard item (the data of a level-2 node) into the converter, under its node.
using TPasteItem = void (*)(TBaseConverter& target, void* item);

void PasteMeter(TBaseConverter& target, void* item)
{
    auto& mbus = dynamic_cast<TMBusConverter&>(target);
    mbus.Meters.AddCopy(mbus.GetTreeNode(), *static_cast<TMBusMeter*>(item));
}

void PasteLamp(TBaseConverter& target, void* item)
{
    auto& dali = dynamic_cast<TDaliConverter&>(target);
    dali.lamps->AddCopy(dali.GetTreeNode(), *static_cast<TDaliLamp*>(item));
}

void PasteGroup(TBaseConverter& target, void* item)
{
    auto& eib = dynamic_cast<TEibConverter&>(target);
    eib.Groups.AddCopy(eib.GetTreeNode(), *static_cast<TEibGroup*>(item));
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
    {2, 3, &PasteLamp},
    {5, 5, &PasteGroup},
    {11, 11, &PasteGroup},
};

// Level 3: the items in the two folders of the newer DALI gateways; the folder follows from the
// kind (image) of the copied item.
void PasteIntoDaliFolder(TBaseConverter& target, const TTreeNode& clipboard, TLogging* log)
{
    auto* dali = dynamic_cast<TDaliConverter*>(&target);
    TTreeNode* node = target.GetTreeNode();
    if (!dali || !node || node->Count() < 2)
        return;
    if (clipboard.ImageIndex() == ImgDaliLamp) {
        if (log)
            log->Log(&target, QStringLiteral("Pasting new dali lamp"));
        dali->lamps->AddCopy(node->Item(0), *static_cast<TDaliLamp*>(clipboard.Data()));
    } else if (clipboard.ImageIndex() == ImgDaliDevice) {
        if (log)
            log->Log(&target, QStringLiteral("Pasting new dali 2.0 device"));
        dali->devices->AddCopy(node->Item(1), *static_cast<TDaliDevice*>(clipboard.Data()));
    }
}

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

// ---- Nodes ----------------------------------------------------------------------------------------

TProjectTreeNode::TProjectTreeNode(const QString& text, void* data, int imageIndex) : QStandardItem(text)
{
    setEditable(false);
    SetData(data);
    setData(imageIndex, ImageRole);
}

void* TProjectTreeNode::Data() const { return reinterpret_cast<void*>(data(DataRole).value<quintptr>()); }

void TProjectTreeNode::SetData(void* object) { setData(QVariant::fromValue(reinterpret_cast<quintptr>(object)), DataRole); }

int TProjectTreeNode::ImageIndex() const
{
    const QVariant v = data(ImageRole);
    return v.isValid() ? v.toInt() : -1;
}

TProjectTreeNode* TProjectTreeNode::ParentNode() const { return static_cast<TProjectTreeNode*>(parent()); }

TTreeNode* TProjectTreeNode::Parent() const { return ParentNode(); }

int TProjectTreeNode::Level() const
{
    int level = 0;
    for (const QStandardItem* p = parent(); p; p = p->parent())
        ++level;
    return level;
}

TProjectTreeNode* TProjectTreeNode::ChildNode(int index) const
{
    return index >= 0 && index < rowCount() ? static_cast<TProjectTreeNode*>(child(index)) : nullptr;
}

TTreeNode* TProjectTreeNode::Item(int index) const { return ChildNode(index); }

TTreeNode* TProjectTreeNode::AddChild(const QString& text, void* data, int imageIndex)
{
    auto* node = new TProjectTreeNode(text, data, imageIndex);
    appendRow(node);
    return node;
}

void TProjectTreeNode::Expand() { setData(true, ExpandedRole); }

bool TProjectTreeNode::Expanded() const { return data(ExpandedRole).toBool(); }

void TProjectTreeNode::Delete()
{
    // Through the model, so that the tree's deletion handler sees every node that goes.
    if (QStandardItem* p = parent())
        p->removeRow(row());
    else if (model())
        model()->removeRow(row());
    else
        delete this;
}

// ---- Tree -----------------------------------------------------------------------------------------

TProjectTree::TProjectTree(QObject* owner)
    : QStandardItemModel(owner), Logging(TLogging::Instance()), Selection(new QItemSelectionModel(this, this))
{
    Caption = LoadResString(SNewProject);
    appendRow(new TProjectTreeNode(Caption, nullptr, -1));
    // Log lines name a converter by the position of its node among the project's converters.
    TLogging::SetDeviceIndexFunction([](const TBaseConverter* converter) {
        const TTreeNode* node = converter ? converter->GetTreeNode() : nullptr;
        return node && node->Level() == 1 ? node->Index() : -1;
    });
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TProjectTree::OnRowsAboutToBeRemoved);
}

TProjectTree::~TProjectTree()
{
    // The converters belong to the tree: free them while their nodes still exist.
    TProjectTreeNode* root = Root();
    for (int i = 0; i < root->rowCount(); ++i)
        ClearConverterNode(root->ChildNode(i));
    Logging = nullptr;
    if (root->rowCount() > 0)
        root->removeRows(0, root->rowCount());
}

void TProjectTree::SetImages(const QList<QIcon>& images)
{
    Images = images;
    emit layoutChanged();
}

QVariant TProjectTree::data(const QModelIndex& idx, int role) const
{
    if (role == Qt::DecorationRole) {
        const QVariant image = QStandardItemModel::data(idx, TProjectTreeNode::ImageRole);
        if (image.isValid() && image.toInt() >= 0 && image.toInt() < Images.size())
            return Images.at(image.toInt());
    }
    return QStandardItemModel::data(idx, role);
}

TProjectTreeNode* TProjectTree::Root() const { return static_cast<TProjectTreeNode*>(item(0)); }

TProjectTreeNode* TProjectTree::Selected() const
{
    const QModelIndex current = Selection->currentIndex();
    auto* node = current.isValid() ? static_cast<TProjectTreeNode*>(itemFromIndex(current)) : nullptr;
    return node ? node : Root();
}

void TProjectTree::Select(TTreeNode* node)
{
    if (node)
        Selection->setCurrentIndex(indexFromItem(NodeOf(node)), QItemSelectionModel::ClearAndSelect);
}

void TProjectTree::SetCaption(const QString& text)
{
    Caption = text;
    Root()->setText(text);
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

bool TProjectTree::IsCreatable(int typeCode) { return CreatingFamilyOf(typeCode) != nullptr; }

TBaseConverter* TProjectTree::AddDevice(int typeCode)
{
    const TConverterFamily* family = CreatingFamilyOf(typeCode);
    const ModelCatalogueEntry& model = ModelCatalogue::Entry(typeCode);
    std::unique_ptr<TBaseConverter> converter(family ? family->Create(model.Class, typeCode) : nullptr);
    if (!converter)
        throw EProjectError(QStringLiteral("Could not add device!"));
    SetTransportDefaults(*converter, model.Transport);
    BindStatus(*converter);
    TTreeNode* node = Root()->AddChild(converter->GetCaption(), converter.get(), ImgConverter);
    TBaseConverter* result = converter.release();
    result->SetTreeNode(node);
    Root()->Expand();
    if (model.IsDali2()) {
        node->AddChild(QStringLiteral("DALI 1.0 lamps"), nullptr, ImgDaliLampsFolder);
        node->AddChild(QStringLiteral("DALI 2.0 devices"), nullptr, ImgDaliDevicesFolder);
        node->Expand();
    }
    return result;
}

// The converter reports to whatever handler the tree has at the time of the report.
void TProjectTree::BindStatus(TBaseConverter& converter)
{
    converter.OnStatus = [this](TBaseConverter* sender, const QString& text, int progress) {
        if (OnConverterStatus)
            OnConverterStatus(sender, text, progress);
    };
}

TBaseConverter* TProjectTree::GetConverterOfNode(const TTreeNode* node) const
{
    if (!node || node->Level() == 0)
        throw EProjectError(QStringLiteral("No device selected!"));
    while (node->Level() > 1)
        node = node->Parent();
    return ConverterOf(node);
}

TBaseConverter* TProjectTree::GetSelectedConverter() const { return GetConverterOfNode(Selected()); }

TBaseConverter* TProjectTree::GetConverter(int index) const { return ConverterOf(Root()->ChildNode(index)); }

int TProjectTree::GetConverterCount() const { return Root()->rowCount(); }

void TProjectTree::GetConverterCaptions(QStringList& list) const
{
    list.clear();
    for (int i = 0; i < GetConverterCount(); ++i)
        if (TBaseConverter* c = GetConverter(i))
            list << c->GetCaption();
}

bool TProjectTree::IsConverterSelected() const { return Selected()->Level() > 0; }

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
    const TProjectTreeNode* selected = Selected();
    const int level = ClipboardNode->Level();
    if (level != selected->Level() + 1)
        return false;
    if (level == 2) {
        const TBaseConverter* source = ConverterOf(ClipboardNode->Parent());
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
    const int level = ClipboardNode->Level();
    if (level == 1) {
        if (TBaseConverter* source = ConverterOf(ClipboardNode))
            AddDevice(source->GetTypeCode())->Assign(*source);
        return;
    }
    TBaseConverter* target = GetSelectedConverter();
    void* item = ClipboardNode->Data();
    if (!target || !item)
        return;
    if (level == 2) {
        if (TPasteItem paste = Level2Paster(target->GetTypeCode()))
            paste(*target, item);
        return;
    }
    if (level == 3 && (target->GetTypeCode() == 127 || target->GetTypeCode() == 128))
        PasteIntoDaliFolder(*target, *ClipboardNode, Logging);
}

void TProjectTree::ClearConverterNode(TTreeNode* converterNode)
{
    if (!converterNode)
        return;
    for (int i = 0; i < converterNode->Count(); ++i)
        converterNode->Item(i)->SetData(nullptr);
    if (TBaseConverter* converter = ConverterOf(converterNode))
        converter->UnlinkTreeNodes();
}

void TProjectTree::NewProject()
{
    Select(Root());
    TProjectTreeNode* root = Root();
    for (int i = 0; i < root->rowCount(); ++i)
        ClearConverterNode(root->ChildNode(i));
    if (root->rowCount() > 0)
        root->removeRows(0, root->rowCount());
    SetCaption(LoadResString(SNewProject));
    FileName.clear();
    HasFile = false;
}

void TProjectTree::DeleteNode(TTreeNode* node)
{
    if (node && node->Level() > 0)
        node->Delete();
}

void TProjectTree::OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (MovingNodes)
        return;
    QStandardItem* parentItem = parent.isValid() ? itemFromIndex(parent) : invisibleRootItem();
    for (int row = first; row <= last; ++row)
        RunDeletionHandler(static_cast<TProjectTreeNode*>(parentItem->child(row)));
}

// Children first, while every node still exists: a converter destroyed after its item nodes'
// handlers ran may still clear the data of those nodes.
void TProjectTree::RunDeletionHandler(TTreeNode* node)
{
    if (!node)
        return;
    for (int i = 0; i < node->Count(); ++i)
        RunDeletionHandler(node->Item(i));
    DeleteNodeData(node);
}

void TProjectTree::DeleteNodeData(TTreeNode* node)
{
    if (node && node->Level() == 1) {
        if (TBaseConverter* converter = ConverterOf(node)) {
            node->SetData(nullptr);
            try {
                Log(converter, QStringLiteral("Deleting device"));
            } catch (...) {
            }
            try {
                // Items and the converter clear their nodes' data as they go; the converter's own
                // link is dropped first, since its node goes with it.
                converter->SetTreeNode(nullptr);
                delete converter;
            } catch (...) {
            }
        }
    }
    if (node && node == static_cast<TTreeNode*>(ClipboardNode))
        ClipboardNode = nullptr;
}

// ---- Project file ---------------------------------------------------------------------------------

bool TProjectTree::SaveToFile()
{
    LogText(QStringLiteral("Saving project"), FileName);
    TXmlFileWriter file(QStringLiteral("Brimlet Project"));
    QXmlStreamWriter& w = file.Writer();
    w.writeStartElement(QStringLiteral("project"));
    w.writeAttribute(QStringLiteral("caption"), Caption);
    for (int i = 0; i < GetConverterCount(); ++i) {
        w.writeStartElement(QStringLiteral("converter"));
        if (TBaseConverter* converter = GetConverter(i))
            converter->SaveToXML(w);
        w.writeEndElement();
    }
    w.writeEndElement();
    try {
        file.SaveToFile(FileName);
    } catch (const Exception& e) {
        throw EProjectError(e.Message());
    }
    HasFile = true;
    return true;
}

namespace {

// The type code a converter element stands for, or -1 for an unknown model.
int TypeCodeOf(const QDomElement& element, const std::function<bool(const QString&, const QString&)>& askOld)
{
    const int type = int(XmlInteger(element, QStringLiteral("type"), -32768, 32767));
    if (element.hasAttribute(QStringLiteral("typename")))
        return ModelCatalogue::FindByTypeName(element.attribute(QStringLiteral("typename")), type);
    // A very old file numbers its models by either list; only the user knows which.
    const bool current = !askOld || askOld(kOldProjectCaption, kOldProjectText);
    QString name;
    if (current && ModelCatalogue::IsModelTypeCode(type))
        name = ModelCatalogue::ModelName(type);
    else if (!current)
        name = ModelCatalogue::OldModelName(type);
    return name.isEmpty() ? -1 : ModelCatalogue::FindByTypeName(name);
}

} // namespace

bool TProjectTree::LoadFromFile()
{
    LastLoadError.clear();
    LogText(QStringLiteral("Loading project"), FileName);
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) {
        Log(nullptr, QStringLiteral("ERROR: project file doesn't exist!"));
        LastLoadError = QStringLiteral("%1: the file does not exist").arg(FileName);
        return false;
    }
    // Read into a tree of its own: the open project changes only when the whole file was read.
    TProjectTree loaded;
    loaded.Logging = nullptr; // a discarded attempt leaves no "Deleting device" lines
    try {
        // One converter element at a time: a large project never stands in memory as one DOM.
        TXmlChildReader reader(ReadXmlFileBytes(FileName));
        const QDomElement root = reader.ReadRoot();
        if (root.tagName() != QLatin1String("project")) {
            Log(nullptr, QStringLiteral("ERROR: project file is invalid!"));
            LastLoadError = QStringLiteral("%1: the root element is \"%2\", not \"project\"").arg(FileName, root.tagName());
            return false;
        }
        loaded.SetCaption(XmlRequiredAttribute(root, QStringLiteral("caption")));
        for (QDomElement element = reader.NextChild(); !element.isNull(); element = reader.NextChild()) {
            if (element.tagName() != QLatin1String("converter"))
                continue;
            const QString where = QStringLiteral("converter element at line %1").arg(reader.ChildLine());
            try {
                const int typeCode = TypeCodeOf(element, OnOldProjectFile);
                TBaseConverter* converter = nullptr;
                try {
                    converter = loaded.AddDevice(typeCode);
                } catch (const Exception& e) {
                    const QString model = element.hasAttribute(QStringLiteral("typename"))
                                              ? element.attribute(QStringLiteral("typename"))
                                              : QStringLiteral("type ") + element.attribute(QStringLiteral("type"));
                    throw EProjectError(QStringLiteral("%1 (unknown model \"%2\")").arg(e.Message(), model));
                }
                converter->LoadFromXML(element);
            } catch (const std::exception& e) {
                throw EProjectError(QStringLiteral("%1: %2").arg(where, QString::fromUtf8(e.what())));
            }
        }
    } catch (const std::exception& e) {
        throw EProjectError(QStringLiteral("%1: %2").arg(FileName, QString::fromUtf8(e.what())));
    }
    AdoptConvertersOf(loaded);
    SetCaption(loaded.Caption);
    HasFile = true;
    Root()->Expand();
    return true;
}

// Empties this tree and moves the converter nodes of a completely loaded tree into it; the
// nodes keep their converters and item links, only their model changes.
void TProjectTree::AdoptConvertersOf(TProjectTree& source)
{
    const QString fileName = FileName;
    NewProject();
    FileName = fileName;
    TProjectTreeNode* from = source.Root();
    TProjectTreeNode* to = Root();
    source.MovingNodes = true;
    while (from->rowCount() > 0)
        to->appendRow(from->takeRow(0));
    source.MovingNodes = false;
    // Their status reports went to the other tree, which is about to go.
    for (int i = 0; i < GetConverterCount(); ++i)
        if (TBaseConverter* converter = GetConverter(i))
            BindStatus(*converter);
}
