#pragma once

#include <QIcon>
#include <QItemSelectionModel>
#include <QList>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "comm/Projectitem.h"
#include "platform/Exception.h"

class TBaseConverter;
class TLogSink;
class TProjectTree;

// A node of the project tree: an item of the tree model that implements the model classes'
// node interface. Every item of a TProjectTree is one of these.
class TProjectTreeNode : public QStandardItem, public TTreeNode {
public:
    TProjectTreeNode(const QString& text, TProjectItem* object, TItemKind kind);

    QString Text() const override { return text(); }
    void SetText(const QString& text) override { setText(text); }
    TProjectItem* Object() const override;
    void SetObject(TProjectItem* object) override;
    TItemKind Kind() const override;
    TTreeNode* Parent() const override;
    int Level() const override;
    int Index() const override { return row(); }
    int Count() const override { return rowCount(); }
    TTreeNode* Item(int index) const override;
    TTreeNode* AddChild(const QString& text, TProjectItem* object, TItemKind kind) override;
    void Expand() override;
    bool Expanded() const override;
    void Delete() override;

    TProjectTreeNode* ParentNode() const;
    TProjectTreeNode* ChildNode(int index) const;

    // The object, the kind and the flags are plain fields, answered as their roles: a project of a
    // hundred thousand meters has as many rows, and each role kept as data is a value and a
    // reallocation more per row.
    QVariant data(int role = Qt::UserRole + 1) const override;
    void setData(const QVariant& value, int role = Qt::UserRole + 1) override;

    enum Role : int {
        ObjectRole = Qt::UserRole + 1, // quintptr of the TProjectItem shown, 0 for none
        KindRole,                      // TItemKind
        ExpandedRole,                  // shown expanded: set by Expand; the main window's view
                                       // follows it and keeps in it what the user opens or closes
    };

private:
    // QStandardItem keeps an item's flags as data of this role.
    static constexpr int FlagsRole = Qt::UserRole - 1;
    TProjectItem* Shown = nullptr;
    TItemKind NodeKind = TItemKind::None;
    int Flags = -1; // none set: QStandardItem's own
};

// Raised by the factory, the selection queries and the project file; the text is the message the
// user sees ("Could not add device!", "No device selected!", "<file>: line 3: ...").
class EProjectError : public Exception {
public:
    explicit EProjectError(const QString& text) : Exception(text) {}
};

// The project: a tree model whose one root row stands for the project and whose level-1 rows carry
// the converters. The tree owns the converters (freed when their nodes are deleted); converters
// own their items; nodes only point to them. The main window shows it in a QTreeView with
// setModel(tree) and setSelectionModel(tree->SelectionModel()), so that the selection the
// commands work on is the one the user sees; tests drive the same selection without a window.
class TProjectTree : public QStandardItemModel {
    Q_OBJECT
public:
    explicit TProjectTree(QObject* owner = nullptr);
    ~TProjectTree() override;

    QString Caption;                // project name, root node text, "caption" of the file
    QString FileName;               // path of the project file, "" for a new project
    // The application log, not owned; null logs nothing. A tree logs where the application log
    // is installed (ApplicationLog()); only when none is does it start the program's day log.
    TLogSink* Logging;
    bool HasFile = false;           // saved to or loaded from FileName
    TProjectTreeNode* ClipboardNode = nullptr; // node remembered by Copy

    // Answers the "OLD PROJECT FILE" question of a very old file: true = Yes (current model
    // list), false = No (old list). The main window binds its message box; unbound means Yes.
    std::function<bool(const QString& caption, const QString& text)> OnOldProjectFile;

    // Every converter the factory creates reports its progress here (the main window's status
    // bar). The converter is passed as sender.
    std::function<void(TBaseConverter* sender, const QString& text, int progress)> OnConverterStatus;

    // Tree images (index = TTreeImage); the model shows the image of each node's kind, and each
    // node's text as a row shows it (OneLineText: on one line, a long text cut); the node keeps
    // its text as it is.
    void SetImages(const QList<QIcon>& images);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    TProjectTreeNode* Root() const;
    QItemSelectionModel* SelectionModel() const { return Selection; }
    TProjectTreeNode* Selected() const; // the current node; the root when nothing is current
    void Select(TTreeNode* node);
    static TProjectTreeNode* NodeOf(TTreeNode* node) { return static_cast<TProjectTreeNode*>(node); }

    void SetCaption(const QString& text);
    void SetFileName(const QString& text) { FileName = text; }

    // The factory: the only place converters of a project are created. Raises "Could not add
    // device!" for a type code that no class takes; the tree is then unchanged.
    TBaseConverter* AddDevice(int typeCode);
    static bool IsCreatable(int typeCode);

    TBaseConverter* GetSelectedConverter() const;
    TBaseConverter* GetConverterOfNode(const TTreeNode* node) const;
    TBaseConverter* GetConverter(int index) const; // null past the last converter
    // The converter at a position of the project (from 0, in tree order); raises "Index exeeds
    // Count!" for a position that holds none.
    TBaseConverter* ConverterByIndex(int index) const;
    int GetConverterCount() const;
    void GetConverterCaptions(QStringList& list) const;
    bool IsConverterSelected() const;

    bool Copy();
    bool CanPaste() const;
    void Paste();

    void NewProject();
    void ClearConverterNode(TTreeNode* converterNode);
    // Deletes a node below the root with its children; the deletion handler runs for each. The
    // node that becomes current (a neighbour, else the parent) is selected and highlighted.
    void DeleteNode(TTreeNode* node);
    // The deletion handler: destroys a converter shown by the node, empties the clipboard when it
    // held the node. Runs for every node removed from the model, whoever removes it.
    void DeleteNodeData(TTreeNode* node);

    // The project file. SaveToFile writes FileName; given a path, it writes that file, which
    // becomes FileName once it was written whole. Both raise on failure: the file that was there
    // stays as it was, and so do FileName and HasFile, so that the next save writes the file that
    // was open.
    // LoadFromFile reads FileName into a fresh tree and takes its converters over only when the
    // whole file was read: false for a missing file or a root that is not "project" (LoadError
    // says why), an EProjectError naming the file for anything else; in both cases this tree is
    // left as it was.
    bool SaveToFile() { return SaveToFile(FileName); }
    bool SaveToFile(const QString& path);
    bool LoadFromFile();
    QString LoadError() const { return LastLoadError; }

private:
    void OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void RunDeletionHandler(TTreeNode* node);
    void AdoptConvertersOf(TProjectTree& source);
    // Removes the converters and their nodes; with a source, its converters' nodes take their
    // place.
    void ReplaceConverters(TProjectTree* source);
    void BindStatus(TBaseConverter& converter);
    void Log(TBaseConverter* subject, const QString& text) const;
    void LogText(const QString& tag, const QString& value) const;

    QItemSelectionModel* Selection;
    QList<QIcon> Images;
    QString LastLoadError;
    bool MovingNodes = false; // nodes taken over from another tree are not deleted
};
