#include "app/Project.h"

#include <QFileInfo>
#include <QSignalBlocker>
#include <typeinfo>

#include "app/Converterfamilies.h"
#include "app/Logging.h"
#include "catalogue/Modelcatalogue.h"
#include "catalogue/Reconst.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "knx/Eibconverter.h"
#include "mbus/Mbusconverter.h"
#include "platform/Modelbudget.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"
#include "platform/ui/Plainlabel.h"

#include <algorithm>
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

// ---- Paste of items --------------------------------------------------------------------------

// What a paste logs before it adds a copy of an item of the kind (with the converter as
// subject); the other kinds log nothing of their own.
struct TPasteLogRow {
    TItemKind Kind;
    const char* Text;
};

constexpr TPasteLogRow kPasteLog[] = {
    {TItemKind::Dali10Lamp, "Pasting new dali lamp"},
    {TItemKind::Dali20Device, "Pasting new dali 2.0 device"},
};

const char* PasteLogOf(TItemKind kind)
{
    for (const TPasteLogRow& row : kPasteLog)
        if (row.Kind == kind)
            return row.Text;
    return nullptr;
}

TBaseConverter* ConverterOf(const TTreeNode* node) { return NodeObject<TBaseConverter>(node); }

const QString kOldProjectCaption = QStringLiteral("OLD PROJECT FILE");
const QString kOldProjectText = QStringLiteral(
    "You open a very old project! Choose YES to open the project with the current module list, "
    "choose no to use the old module list for very old projects ?");

} // namespace

// ---- Nodes ----------------------------------------------------------------------------------------

TProjectTreeNode::TProjectTreeNode(const QString& text, TProjectItem* object, TItemKind kind)
    : QStandardItem(text), Shown(object), NodeKind(kind)
{
    setEditable(false);
}

QVariant TProjectTreeNode::data(int role) const
{
    switch (role) {
    case ObjectRole:
        return QVariant::fromValue(reinterpret_cast<quintptr>(Shown));
    case KindRole:
        return int(NodeKind);
    case FlagsRole:
        return Flags < 0 ? QVariant() : QVariant(Flags);
    default:
        return QStandardItem::data(role);
    }
}

void TProjectTreeNode::setData(const QVariant& value, int role)
{
    switch (role) {
    case ObjectRole:
        Shown = reinterpret_cast<TProjectItem*>(value.value<quintptr>());
        break;
    case KindRole:
        NodeKind = TItemKind(value.toInt());
        break;
    case FlagsRole:
        Flags = value.isValid() ? value.toInt() : -1;
        break;
    default:
        QStandardItem::setData(value, role);
        return;
    }
    emitDataChanged();
}

TProjectItem* TProjectTreeNode::Object() const { return Shown; }

void TProjectTreeNode::SetObject(TProjectItem* object)
{
    Shown = object;
    emitDataChanged();
}

TItemKind TProjectTreeNode::Kind() const { return NodeKind; }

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

TTreeNode* TProjectTreeNode::AddChild(const QString& text, TProjectItem* object, TItemKind kind)
{
    auto* node = new TProjectTreeNode(text, object, kind);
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
    : QStandardItemModel(owner), Logging(ApplicationLog() ? ApplicationLog() : TLogging::Instance()), Selection(new QItemSelectionModel(this, this))
{
    Caption = LoadResString(SNewProject);
    appendRow(new TProjectTreeNode(Caption, nullptr, TItemKind::None));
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
        const QVariant kind = QStandardItemModel::data(idx, TProjectTreeNode::KindRole);
        const int image = kind.isValid() ? ItemKindImage(TItemKind(kind.toInt())) : -1;
        if (image >= 0 && image < Images.size())
            return Images.at(image);
    }
    // A row shows its name on one line, as a name field does (OneLineText): a name pasted with two
    // lines or read so from a file would otherwise cut its row after the first line, or, on the
    // root whose height every row takes, make every row two lines high. A name of millions of
    // characters read from a file reaches the view cut, not laid out whole at every paint.
    if (role == Qt::DisplayRole) {
        const QVariant text = QStandardItemModel::data(idx, role);
        return text.typeId() == QMetaType::QString ? QVariant(OneLineText(text.toString())) : text;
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
    TTreeNode* node = Root()->AddChild(converter->GetCaption(), converter.get(), TItemKind::Converter);
    TBaseConverter* result = converter.release();
    result->SetTreeNode(node);
    Root()->Expand();
    if (model.IsDali2()) {
        node->AddChild(QStringLiteral("DALI 1.0 lamps"), nullptr, TItemKind::DaliLampsFolder);
        node->AddChild(QStringLiteral("DALI 2.0 devices"), nullptr, TItemKind::DaliDevicesFolder);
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

TBaseConverter* TProjectTree::ConverterByIndex(int index) const
{
    if (index < 0 || index >= GetConverterCount())
        throw EProjectError(QStringLiteral("Index exeeds Count!"));
    return GetConverter(index);
}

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
    // An item goes to a converter that keeps items of its kind (a meter to an M-Bus gateway, a
    // DALI 1.0 lamp to a DALI-2 gateway's lamp folder, ...), whichever node of it is selected.
    TBaseConverter* target = GetSelectedConverter();
    const TProjectItem* item = ClipboardNode->Object();
    if (!target || !item || !target->KeepsItems(item->Kind()))
        return;
    if (const char* text = PasteLogOf(item->Kind()))
        Log(target, QString::fromLatin1(text));
    target->AddItemCopy(*item);
}

void TProjectTree::ClearConverterNode(TTreeNode* converterNode)
{
    if (!converterNode)
        return;
    for (int i = 0; i < converterNode->Count(); ++i)
        converterNode->Item(i)->SetObject(nullptr);
    if (TBaseConverter* converter = ConverterOf(converterNode))
        converter->UnlinkTreeNodes();
}

void TProjectTree::NewProject()
{
    Select(Root());
    ReplaceConverters(nullptr);
    SetCaption(LoadResString(SNewProject));
    FileName.clear();
    HasFile = false;
}

// One reset of the model, so that a view lets go of all rows at once rather than following the
// teardown node by node (each node's data is cleared as its item goes). Inside it every node
// still goes through the deletion handler, in tree order, while it is in the tree.
void TProjectTree::ReplaceConverters(TProjectTree* source)
{
    TProjectTreeNode* root = Root();
    beginResetModel();
    for (int i = 0; i < root->rowCount(); ++i)
        ClearConverterNode(root->ChildNode(i));
    if (root->rowCount() > 0)
        root->removeRows(0, root->rowCount());
    if (source && source->Root()->rowCount() > 0) {
        // Qt moves a row by looking it up from a stale position (the time grows with the square
        // of the rows), and inserts a list of rows without handing its model down to the nodes
        // below them. A whole column of nodes moves with everything below it in one step.
        TProjectTreeNode* from = source->Root();
        source->MovingNodes = true;
        const QList<QStandardItem*> nodes = from->takeColumn(0);
        from->setRowCount(0);
        source->MovingNodes = false;
        root->setColumnCount(0);
        root->insertColumn(0, nodes);
    }
    endResetModel();
    // The reset leaves no node current. The root was before it and is again, as the commands
    // expect; nobody needs to hear of it.
    const QSignalBlocker quiet(Selection);
    Selection->setCurrentIndex(indexFromItem(root), QItemSelectionModel::ClearAndSelect);
}

void TProjectTree::DeleteNode(TTreeNode* node)
{
    if (!node || node->Level() == 0)
        return;
    node->Delete();
    // The selection model moves the current node to a neighbour (whose page then shows) but
    // drops the highlight with the removed row; with no neighbour left it has no current node.
    // The node shown becomes the one selected and highlighted, so the next command acts on what
    // the user sees.
    Select(Selected());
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
            node->SetObject(nullptr);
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

bool TProjectTree::SaveToFile(const QString& path)
{
    LogText(QStringLiteral("Saving project"), path);
    // The text goes to the file part by part as it is produced, so a large project never stands
    // in memory as one text and one block of bytes.
    constexpr qsizetype kFlushCharacters = 256 * 1024;
    try {
        TXmlFileWriter file(QStringLiteral("Brimlet Project"));
        file.BeginFile(path);
        TXmlWriter& w = file.Writer();
        w.writeStartElement(QStringLiteral("project"));
        QString caption = Caption;
        if (ReplaceNonXmlCharacters(caption))
            Log(nullptr, QStringLiteral("Saving project: ") + NonXmlTextNote(QStringLiteral("the project caption")));
        w.writeAttribute(QStringLiteral("caption"), caption);
        for (int i = 0; i < GetConverterCount(); ++i) {
            TBaseConverter* converter = GetConverter(i);
            // Text with such characters is made fit where it enters the program; should any
            // still reach the file, the log names the converter that held it.
            const bool unfit = file.WritePart([converter](TXmlWriter& part) {
                part.writeStartElement(QStringLiteral("converter"));
                if (converter)
                    converter->SaveToXML(part);
                part.writeEndElement();
            });
            if (unfit && converter)
                Log(converter, QStringLiteral("Saving project: ")
                                   + NonXmlTextNote(QStringLiteral("device \"%1\"").arg(converter->GetName())));
            file.Flush(kFlushCharacters);
        }
        w.writeEndElement();
        file.SaveToFile(path);
    } catch (const EXmlError& e) {
        throw EProjectError(e.Message());
    }
    FileName = path;
    HasFile = true;
    return true;
}

namespace {

// The type code a converter element stands for, or -1 for an unknown model.
int TypeCodeOf(const TXmlElement& element, const std::function<bool(const QString&, const QString&)>& askOld)
{
    const int type = int(XmlInteger(element, QStringLiteral("type"), -32768, 32767));
    if (element.hasAttribute(QStringLiteral("typename")))
        return ModelCatalogue::FindByTypeName(element.attribute(u"typename"), type);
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
        std::unique_ptr<QFile> file = OpenXmlFile(FileName);
        const qint64 bytes = file->size();
        TXmlChildReader reader(std::move(file));
        // What the file builds is counted as it is built, with what the reader holds: a small
        // element must not make a large model unnoticed.
        TModelBudget model(bytes, &reader.SharedBudget());
        const TXmlElement root = reader.ReadRoot();
        if (root.tagName() != QLatin1String("project")) {
            Log(nullptr, QStringLiteral("ERROR: project file is invalid!"));
            LastLoadError = QStringLiteral("%1: the root element is \"%2\", not \"project\"").arg(FileName, root.tagName());
            return false;
        }
        loaded.SetCaption(XmlRequiredAttribute(root, QStringLiteral("caption")));
        // Only converters are read; anything else is checked as it passes and never built.
        const QLatin1String converterTag("converter");
        for (TXmlElement element = reader.NextChild(converterTag); !element.isNull(); element = reader.NextChild(converterTag)) {
            const QString where =
                QStringLiteral("converter element at line %1, column %2").arg(reader.ChildLine()).arg(reader.ChildColumn());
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
                model.Charge(element, converter->ModelBytes());
            } catch (const std::exception& e) {
                throw EProjectError(QStringLiteral("%1: %2").arg(where, ExceptionText(e)));
            }
        }
    } catch (const std::exception& e) {
        throw EProjectError(QStringLiteral("%1: %2").arg(FileName, ExceptionText(e)));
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
    Select(Root());
    ReplaceConverters(&source);
    // Their status reports went to the other tree, which is about to go.
    for (int i = 0; i < GetConverterCount(); ++i)
        if (TBaseConverter* converter = GetConverter(i))
            BindStatus(*converter);
}
