#pragma once

#include <functional>

class QWidget;
class TProjectReport;

// Shows the report in the print preview, from which the user prints (to a printer or, through
// the print dialog, to a PDF file). Tests replace the preview with a handler.
void ShowProjectReportPreview(QWidget* parent, const TProjectReport& report);

using TReportPreviewHandler = std::function<void(QWidget* parent, const TProjectReport& report)>;
// Installs a handler (an empty one restores the preview window); returns the one it replaces.
TReportPreviewHandler SetReportPreviewHandler(TReportPreviewHandler handler);
