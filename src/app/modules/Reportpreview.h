#pragma once

// The entry point of the report's print preview module (app/modules/Reportpreview.cpp): a C
// function the program looks up by name once it has opened the module by path. The report is
// reached only through the callbacks, so the module links Qt alone.

class QDialog;
class QPagedPaintDevice;
class QString;
class QWidget;

// Runs the preview of a report titled `title`: `setup` sets a printer's page up, `paint` paints
// the pages on it, `exec` runs the dialog modally; each gets `context` back.
using TReportPreviewEntry = void (*)(QWidget* parent, const QString* title,
                                     void (*setup)(QPagedPaintDevice* device, void* context),
                                     void (*paint)(QPagedPaintDevice* device, void* context),
                                     int (*exec)(QDialog* dialog, void* context), void* context);
inline constexpr char ReportPreviewEntryName[] = "BrimletReportPreview";
