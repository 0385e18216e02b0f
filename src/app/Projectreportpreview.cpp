#include "app/Projectreportpreview.h"

#include "app/Projectreport.h"
#include "platform/ui/Dialogs.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {
TReportPreviewHandler PreviewHandler;
}

void ShowProjectReportPreview(QWidget* parent, const TProjectReport& report)
{
    if (PreviewHandler) {
        PreviewHandler(parent, report);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    report.SetupPrinter(printer);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(report.Title());
    // The dialog repaints the pages on every change of zoom or printer, and prints through its
    // print button (a printer or, in the print dialog, a PDF file).
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter* target) { report.Print(*target); });
    ExecDialog(preview);
}

TReportPreviewHandler SetReportPreviewHandler(TReportPreviewHandler handler)
{
    TReportPreviewHandler previous = std::move(PreviewHandler);
    PreviewHandler = std::move(handler);
    return previous;
}
