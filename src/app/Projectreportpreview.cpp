/*
 * Opens the print preview of a finished report through a module loaded at run time.
 * ShowProjectReportPreview gives the report to the installed handler if there is one; otherwise it
 * resolves the module's entry function, shows an error box when that fails, and passes callbacks
 * through which the module reaches the report and runs its dialog. The outcome of the first module
 * search is kept for the life of the process.
 */
#include "app/Projectreportpreview.h"

#include "app/Projectreport.h"
#include "app/modules/Reportpreview.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLibrary>
#include <QPagedPaintDevice>
#include <QStringList>

namespace {

TReportPreviewHandler PreviewHandler;

// The module beside the program: in lib/ next to the program's folder (the build tree and an
// installed tree alike), else in the program's own folder. Never a path the user's data names.
TReportPreviewEntry PreviewEntry(QString* error)
{
    static TReportPreviewEntry entry = nullptr;
    static QString failure;
    // A failure is remembered as well as a success, so later calls repeat the stored message
    // without searching again.
    if (entry || !failure.isEmpty()) {
        *error = failure;
        return entry;
    }
    const QString folder = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral(BRIMLET_REPORT_PREVIEW_MODULE);
    QStringList problems;
    for (const QString& path : {folder + QStringLiteral("/../lib/") + name, folder + u'/' + name}) {
        QLibrary module(path);
        if (!module.load()) {
            problems += module.errorString();
            continue;
        }
        // The address stays valid after module goes out of scope: QLibrary unloads a library only
        // on an explicit unload().
        entry = reinterpret_cast<TReportPreviewEntry>(module.resolve(ReportPreviewEntryName));
        if (entry)
            return entry;
        problems += module.errorString();
    }
    failure = QStringLiteral("The print preview cannot be opened: %1").arg(problems.join(QStringLiteral("; ")));
    *error = failure;
    return nullptr;
}

} // namespace

void ShowProjectReportPreview(QWidget* parent, const TProjectReport& report)
{
    if (PreviewHandler) {
        PreviewHandler(parent, report);
        return;
    }
    QString error;
    const TReportPreviewEntry preview = PreviewEntry(&error);
    if (!preview) {
        ShowErrorBox(parent, error, QStringLiteral("ERROR"));
        return;
    }
    const QString title = report.Title();
    // The lambdas capture nothing; the report reaches them as the context pointer, and those that
    // use it cast it back to const.
    preview(
        parent, &title,
        [](QPagedPaintDevice* device, void* context) { static_cast<const TProjectReport*>(context)->SetupPrinter(*device); },
        [](QPagedPaintDevice* device, void* context) { static_cast<const TProjectReport*>(context)->Print(*device); },
        [](QDialog* dialog, void*) { return ExecDialog(*dialog); }, const_cast<TProjectReport*>(&report));
}

TReportPreviewHandler SetReportPreviewHandler(TReportPreviewHandler handler)
{
    TReportPreviewHandler previous = std::move(PreviewHandler);
    PreviewHandler = std::move(handler);
    return previous;
}
