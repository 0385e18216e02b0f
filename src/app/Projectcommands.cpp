// The project commands, the add-model menu and the two generic device commands of the main
// window.

#include "app/Addmodel.h"
#include "app/Logging.h"
#include "app/Main.h"
#include "app/Project.h"
#include "app/Removequestions.h"
#include "catalogue/Modelcatalogue.h"
#include "catalogue/Reconst.h"
#include "comm/Baseconverter.h"
#include "comm/ui/Devicecommand.h"
#include "comm/ui/Entryfields.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Frametestbench.h"
#include "dali/Daliconverter.h"
#include "knx/Eibconverter.h"
#include "mbus/Mbusconverter.h"
#include "mbus/ui/Mbusdatabase.h"
#include "mbus/ui/Mbusdatabase2020.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

namespace {

const QString ProjectFilter = QStringLiteral("Brimlet Project|*.bpj");
const QString ProjectExtension = QStringLiteral("bpj");

TFileDialogRequest OpenProjectDialog()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Title = QStringLiteral("Projekt öffnen");
    request.Filter = ProjectFilter;
    request.DefaultExt = ProjectExtension;
    request.FileMustExist = true;
    return request;
}

TFileDialogRequest SaveProjectDialog()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = QStringLiteral("Projekt speichern");
    request.Filter = ProjectFilter;
    request.DefaultExt = ProjectExtension;
    request.OverwritePrompt = true;
    return request;
}

// Converters whose pasted items change the rows of the M-Bus page's value grid.
bool PasteRelaysOutMBusGrid(int type)
{
    const ModelCatalogueEntry& model = ModelCatalogue::Entry(type);
    return model.IsMBus() || model.IsEib();
}

// Lays out the grid of the page's frame again. The frame keeps the converter of the page it showed
// last, which may have left the project since: such a frame is left alone, and so is a page that
// was never built (its frame has shown nothing).
void RelayOut(const TProjectTree& tree, TConverterFamilyPage* page)
{
    TfrmTestBench* frame = page ? page->TestBench() : nullptr;
    if (!frame || !frame->GetConverter())
        return;
    for (int i = 0; i < tree.GetConverterCount(); ++i)
        if (tree.GetConverter(i) == frame->GetConverter()) {
            frame->SetupValueGrid();
            return;
        }
}

} // namespace

void TwinMain::BuildProjectCommands()
{
    const std::pair<QAction*, void (TwinMain::*)()> commands[] = {
        {actNewProject, &TwinMain::actNewProjectExecute},
        {actOpenProject, &TwinMain::actOpenProjectExecute},
        {actSaveProject, &TwinMain::actSaveProjectExecute},
        {actProjectSaveAs, &TwinMain::actProjectSaveAsExecute},
        {actAddToProject, &TwinMain::actAddToProjectExecute},
        {actRemoveFromProject, &TwinMain::actRemoveFromProjectExecute},
        {actCopy, &TwinMain::actCopyExecute},
        {actPaste, &TwinMain::actPasteExecute},
        {actTestConnection, &TwinMain::actTestConnectionExecute},
        {actConverterDownload, &TwinMain::actConverterDownloadExecute},
    };
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this, [this, handler = handler] { RunCommand([&] { (this->*handler)(); }); });
    actTestConnection->setStatusTip(QStringLiteral("Tests the connection with this device"));
    actTestConnection->setToolTip(actTestConnection->statusTip());

    txtProjectName->setMaxLength(255);
    txtProjectName->setToolTip(QStringLiteral("Hit [ENTER] to confirm changes."));
    txtProjectName->setStatusTip(txtProjectName->toolTip());
    ConnectExitHandler(txtProjectName, &TwinMain::txtProjectNameExit);
}

QMenu* TwinMain::EnsureAddModelMenu()
{
    if (!MenuAddConverter)
        BuildAddModelMenu();
    return MenuAddConverter;
}

void TwinMain::BuildAddModelMenu()
{
    MenuAddConverter = new QMenu(this);
    MenuAddConverter->setObjectName(QStringLiteral("MenuAddConverter"));
    QList<QMenu*> submenus;
    for (const char* caption : AddModelSubmenus())
        submenus << MenuAddConverter->addMenu(QString::fromLatin1(caption));
    for (const TAddModelItem& item : AddModelItems()) {
        QMenu* submenu = submenus.at(item.Submenu);
        if (item.SeparatorBefore)
            submenu->addSeparator();
        QAction* action = submenu->addAction(QString::fromLatin1(item.Caption));
        action->setObjectName(QString::fromLatin1(item.Name));
        action->setStatusTip(AddModelHint(item));
        action->setToolTip(AddModelHint(item));
        // The older build has no class for the newer models: their items are not offered.
        action->setVisible(!item.Hidden && TProjectTree::IsCreatable(item.TypeCode));
        connect(action, &QAction::triggered, this, [this, &item] { RunCommand([&] { AddModelExecute(item); }); });
        AddModelActions << action;
    }
    // A submenu whose items the edition does not offer would open empty: it is not shown.
    for (QMenu* submenu : std::as_const(submenus)) {
        const QList<QAction*> items = submenu->actions();
        submenu->menuAction()->setVisible(std::any_of(items.begin(), items.end(), [](const QAction* action) {
            return action->isVisible() && !action->isSeparator();
        }));
    }
    // Entries of the menu itself stand only where the edition creates their model.
    for (const TAddModelItem& item : AddModelMenuEntries()) {
        if (!TProjectTree::IsCreatable(item.TypeCode))
            continue;
        QAction* action = MenuAddConverter->addAction(QString::fromLatin1(item.Caption));
        action->setObjectName(QString::fromLatin1(item.Name));
        action->setStatusTip(AddModelHint(item));
        action->setToolTip(AddModelHint(item));
        action->setVisible(!item.Hidden);
        connect(action, &QAction::triggered, this, [this, &item] { RunCommand([&] { AddModelExecute(item); }); });
        AddModelActions << action;
    }
}

// ---- project commands -------------------------------------------------------------------------

void TwinMain::actNewProjectExecute()
{
    if (!ConfirmWarning(this,
                        QStringLiteral("Do you really want to create a new empty project and to discharge the current "
                                       "project with all maybe unsaved contents ?"),
                        QStringLiteral("NEW PROJECT")))
        return;
    ShowStatus(nullptr, QString(), 0);
    Logging->Log(nullptr, QStringLiteral("new project"));
    // A monitor must not go on polling a gateway the new project frees.
    StopPageMonitors();
    ProjectTree->NewProject();
    UpdateCaption(LoadResString(SUnnamed));
    // The root was selected (and the page filled) while the project still had its old caption.
    ShowProjectCaption();
}

void TwinMain::actOpenProjectExecute()
{
    ShowStatus(nullptr, QString(), 0);
    const QString path = ShowFileDialog(this, OpenProjectDialog());
    if (path.isEmpty())
        return;
    OpenProjectFile(path);
    // A file that is missing or is no project is only logged by the loader: the user who chose
    // it is told why nothing changed.
    if (ProjectTree->FileName != path && !ProjectTree->LoadError().isEmpty())
        ShowErrorBox(this, ProjectTree->LoadError(), LoadResString(SError));
}

// A file the project could not be saved to does not become its file: the title, the next Save
// and the last project recorded at the close keep naming the file that was open.
void TwinMain::actSaveProjectExecute()
{
    ShowStatus(nullptr, QString(), 0);
    QString path = ProjectTree->FileName;
    if (!ProjectTree->HasFile) {
        path = ShowFileDialog(this, SaveProjectDialog());
        if (path.isEmpty())
            return;
    }
    if (ProjectTree->SaveToFile(path))
        UpdateCaption(path);
}

void TwinMain::actProjectSaveAsExecute()
{
    ShowStatus(nullptr, QString(), 0);
    Logging->Log(nullptr, QStringLiteral("Save project as"));
    const QString path = ShowFileDialog(this, SaveProjectDialog());
    if (path.isEmpty())
        return;
    if (ProjectTree->SaveToFile(path))
        UpdateCaption(path);
}

void TwinMain::actAddToProjectExecute()
{
    StopPageMonitors();
    ShowStatus(nullptr, QString(), 0);
    TProjectTreeNode* node = ProjectTree->Selected();
    const int level = node->Level();
    if (level == 0) {
        EnsureAddModelMenu()->popup(mapToGlobal(QPoint(130, 60)));
        return;
    }
    TBaseConverter* converter = ProjectTree->GetSelectedConverter();
    const ModelCatalogueEntry& model = ModelCatalogue::Entry(converter->GetTypeCode());
    if (level == 1) {
        if (model.IsMBus()) {
            // The library of the gateway's group offers a meter; without OK a new one is added.
            // (A main window without start-up has no library dialog and adds a new meter.)
            auto& mbus = dynamic_cast<TMBusConverter&>(*converter);
            TwinMBusDatabase* library = mbus.IsNewerGroup() ? MBusDatabase2020Window() : MBusDatabaseWindow();
            if (library && library->ShowModal() == QDialog::Accepted) {
                Logging->Log(converter, QStringLiteral("Adding m-bus meter from database"));
                mbus.Meters.AddMeter(node, 0)->Assign(*library->ResultMeter);
            } else {
                Logging->Log(converter, QStringLiteral("Adding new m-bus meter"));
                mbus.Meters.AddMeter(node, 0);
            }
            RelayOut(*ProjectTree, BuiltFamilyPage(TPageKind::MBus));
        } else if (model.IsOlderDali()) {
            Logging->Log(converter, QStringLiteral("Adding new dali lamp"));
            dynamic_cast<TDaliConverter&>(*converter).lamps->Add(node, 0);
        } else if (model.IsEib()) {
            Logging->Log(converter, QStringLiteral("Adding new knx group"));
            dynamic_cast<TEibConverter&>(*converter).Groups.AddGroup(node);
            RelayOut(*ProjectTree, BuiltFamilyPage(TPageKind::Eib));
        }
        return;
    }
    if (level == 2 && model.IsDali2()) {
        auto& dali = dynamic_cast<TDaliConverter&>(*converter);
        if (node->ImageIndex() == ImgDaliLampsFolder) {
            Logging->Log(converter, QStringLiteral("Adding new dali lamp"));
            dali.lamps->Add(node, 255);
        } else if (node->ImageIndex() == ImgDaliDevicesFolder) {
            Logging->Log(converter, QStringLiteral("Adding new dali 2.0 device"));
            dali.devices->Add(node, 255);
        }
    }
}

void TwinMain::actRemoveFromProjectExecute()
{
    ShowStatus(nullptr, QString(), 0);
    TProjectTreeNode* node = ProjectTree->Selected();
    const int level = node->Level();
    if (level == 0)
        return;
    TBaseConverter* converter = ProjectTree->GetSelectedConverter();
    const int type = converter->GetTypeCode();
    if (level == 1) {
        const TRemoveQuestion* question = ConverterRemoveQuestion(type);
        if (!question
            || !ConfirmWarning(this, QString::fromLatin1(question->Question), QString::fromLatin1(question->Caption)))
            return;
        // A monitor holding this gateway would poll a freed converter.
        StopPageMonitors();
        ProjectTree->DeleteNode(node);
        return;
    }
    // An item is asked about and removed by its kind; folders and datapoints have no question.
    TProjectItem* item = node->Object();
    const TRemoveQuestion* question = item ? item->RemoveQuestion() : nullptr;
    if (!question || !ConfirmWarning(this, QString::fromLatin1(question->Question), QString::fromLatin1(question->Caption)))
        return;
    Logging->LogInt(converter, QString::fromLatin1(question->LogTag), node->Index());
    converter->DeleteItem(*item);
    ProjectTree->DeleteNode(node);
}

void TwinMain::actCopyExecute()
{
    ShowStatus(nullptr, QString(), 0);
    ProjectTree->Copy();
    ShowClipboardCommands();
}

void TwinMain::actPasteExecute()
{
    ShowStatus(nullptr, QString(), 0);
    StopPageMonitors();
    ProjectTree->Paste();
    if (ProjectTree->Selected()->Level() == 1 && PasteRelaysOutMBusGrid(ProjectTree->GetSelectedConverter()->GetTypeCode()))
        RelayOut(*ProjectTree, BuiltFamilyPage(TPageKind::MBus));
}

void TwinMain::txtProjectNameExit(QLineEdit*)
{
    // No project goes without a name: an emptied edit shows the one that stands.
    if (txtProjectName->text().isEmpty())
        txtProjectName->setText(ProjectTree->Caption);
    else if (!ShowsOnlyTheStartOf(*txtProjectName, ProjectTree->Caption))
        ProjectTree->SetCaption(EntryName(txtProjectName));
}

// ---- add-model menu ---------------------------------------------------------------------------

void TwinMain::AddModelExecute(const TAddModelItem& item)
{
    ShowStatus(nullptr, QString(), 0);
    AddModelToProject(*ProjectTree, item, Logging);
}

// ---- device commands --------------------------------------------------------------------------

void TwinMain::actTestConnectionExecute()
{
    RunDeviceCommand(*this, QString::fromLatin1(TestConnectionTag), TestConnectionOperation);
}

void TwinMain::actConverterDownloadExecute()
{
    RunDeviceCommand(*this, QString::fromLatin1(DownloadConfigTag), DownloadConfigOperation);
}
