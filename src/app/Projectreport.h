#pragma once

// The printed project report: a title block, then one page per converter with its caption, its
// settings text and the objects below it (M-Bus meters with their register map, DALI lamps with
// their parameters, scenes and groups, EIB groups with their register map).
//
// The report is laid out in bands as a form of 96 pixels per inch would place them, on A4
// portrait with 10 mm margins, and painted on any paged device (the preview's printer, a PDF
// file). It needs no widget; the preview window lives in Projectreportpreview.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class TProjectTree;

class TProjectReport {
public:
    TProjectReport();
    ~TProjectReport();
    TProjectReport(const TProjectReport&) = delete;
    TProjectReport& operator=(const TProjectReport&) = delete;

    // Reads the whole project into bands: the title (application title, project caption) and, for
    // every converter in tree order, its page. Raises what a converter's services raise.
    void Build(const TProjectTree& project, const QString& applicationTitle);

    // The report title (the project's caption): the document name of the print job.
    const QString& Title() const { return ReportTitle; }

    // Sets the device's page up for the report (A4 portrait, 10 mm margins); the document name is
    // the title.
    void SetupPrinter(QPagedPaintDevice& device) const;
    // Paints every page on the device (set up by SetupPrinter). Returns the pages painted.
    int Print(QPagedPaintDevice& device) const;
    // The pages as laid out for the printer's resolution (1 for the title page alone).
    int PageCount() const;
    // Prints into a PDF file (replaced). False when the file cannot be written.
    bool PrintToPdf(const QString& fileName) const;

    // Caption of a group mark: a crossed box for a member, an empty box otherwise.
    static QString GroupMark(bool member);

    // One printed band (exposed for the tests of the layout).
    struct TBand;

private:
    class TBandWriter;
    QString ReportTitle;
    std::vector<std::unique_ptr<TBand>> Bands;
};
