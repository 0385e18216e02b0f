// The print preview of the project report, in a module of its own: Qt's printing library is
// loaded only when the user asks for the preview, not with the program at every start.
//
// The one entry point is a C function; the program opens the module by path and looks it up by
// name (app/modules/Reportpreview.h).

#include "app/modules/Reportpreview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

extern "C" __attribute__((visibility("default"))) void BrimletReportPreview(
    QWidget* parent, const QString* title, void (*setup)(QPagedPaintDevice*, void*),
    void (*paint)(QPagedPaintDevice*, void*), int (*exec)(QDialog*, void*), void* context)
{
    // The compiler holds the definition to the program's type of the entry point.
    [[maybe_unused]] constexpr TReportPreviewEntry checked = &BrimletReportPreview;
    QPrinter printer(QPrinter::HighResolution);
    setup(&printer, context);
    printer.setFullPage(false);
    printer.setDocName(*title);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(*title);
    // The dialog repaints the pages on every change of zoom or printer, and prints through its
    // print button (a printer or, in the print dialog, a PDF file).
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [paint, context](QPrinter* target) { paint(target, context); });
    exec(&preview, context);
}
