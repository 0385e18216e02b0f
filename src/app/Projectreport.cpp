#include "app/Projectreport.h"

#include "app/Converterfamilies.h"
#include "app/Project.h"
#include "catalogue/Modelcatalogue.h"
#include "comm/Baseconverter.h"
#include "comm/Reportwriter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace {

// The report is laid out as a form of 96 pixels per inch; every band is this wide.
constexpr qreal FormDpi = 96.0;
constexpr qreal BandWidth = TReportWriter::BandWidth;
constexpr qreal MarginMm = 10.0;
// A PDF file is painted as a high-resolution printer paints it.
constexpr int PdfDpi = 1200;
constexpr int BaseFontPixels = 13;
const char* const ReportFont = "Arial";
// A4 portrait less the margins, in form pixels: the page height a band must fit in.
constexpr qreal DefaultPageHeight = (297.0 - 2 * MarginMm) / 25.4 * FormDpi;

QFont Font(int pixels = BaseFontPixels, bool bold = false, bool underline = false)
{
    QFont font{QLatin1String(ReportFont)};
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

const QFont& CaptionFont()
{
    static const QFont font = Font(19, true, true);
    return font;
}
const QFont& ItemCaptionFont()
{
    static const QFont font = Font(15, true, true);
    return font;
}

// The font of a text style of the families' report sections.
QFont StyleFont(TReportWriter::TStyle style)
{
    using S = TReportWriter::TStyle;
    switch (style) {
    case S::Bold:
        return Font(BaseFontPixels, true);
    case S::BoldUnderline:
        return Font(BaseFontPixels, true, true);
    case S::ItemCaption:
        return ItemCaptionFont();
    case S::Mark: {
        QFont font = Font(16);
        font.setFamily(QStringLiteral("DejaVu Sans"));
        return font;
    }
    case S::Normal:
        break;
    }
    return Font();
}

} // namespace

// What a band prints: texts (wrapped within their width when one is given), horizontal lines
// and the logo, at positions relative to the band's top.
struct TProjectReport::TBand {
    enum class TKind { Text, Line, Logo };
    struct TItem {
        TKind Kind;
        QRectF Rect;
        QString Text;
        QFont Font;
        int WrapFlags = 0;   // how a text given a width wraps there (0: it does not)
    };

    bool NewPage = false;
    qreal Height = 0;
    std::vector<TItem> Items;
    // A name wrapped onto more lines than one pushes what the band places below its first line
    // down by the lines it added: (first line's bottom as placed, lines' height added).
    std::vector<std::pair<qreal, qreal>> Pushes;

    qreal Pushed(qreal y) const
    {
        qreal by = 0;
        for (const auto& [from, extra] : Pushes)
            if (y >= from)
                by += extra;
        return by;
    }

    // A name (project, converter, meter, lamp, group) at x,y: however long, it wraps at the band's
    // right edge, and what lies below it moves down with it.
    void AddName(qreal x, qreal y, const QString& text, const QFont& font)
    {
        AddText(x, y, text, font, BandWidth - x);
        const qreal extra = Items.back().Rect.height() - QFontMetricsF(font).height();
        if (extra > 0) {
            Pushes.emplace_back(y + QFontMetricsF(font).height(), extra);
            Height += extra;
        }
    }

    // A text at x,y; with a width it wraps there and may make the band taller.
    void AddText(qreal x, qreal y, const QString& text, const QFont& font = Font(), qreal width = 0)
    {
        y += Pushed(y);
        const QFontMetricsF metrics(font);
        QRectF rect;
        int wrap = 0;
        if (width > 0) {
            // Between words; a word wider than the room (a name without blanks) anywhere.
            wrap = Qt::TextWordWrap;
            for (const QString& word : text.split(QLatin1Char(' ')))
                if (metrics.horizontalAdvance(word) > width)
                    wrap = Qt::TextWrapAnywhere;
            rect = metrics.boundingRect(QRectF(x, y, width, 1e6), wrap | Qt::AlignLeft | Qt::AlignTop, text);
        } else {
            rect = QRectF(x, y, metrics.horizontalAdvance(text), metrics.height());
        }
        rect.moveTopLeft(QPointF(x, y));
        if (width > 0)
            rect.setWidth(width);
        Items.push_back({TKind::Text, rect, text, font, wrap});
        Height = std::max(Height, rect.bottom());
    }
    void AddLine(qreal x, qreal y, qreal width)
    {
        y += Pushed(y);
        Items.push_back({TKind::Line, QRectF(x, y, std::min(width, BandWidth - x), 0), QString(), QFont(), 0});
    }
    // The lines of a memo at x,y, one under the other; the band grows with them.
    void AddLines(qreal x, qreal y, const QStringList& lines)
    {
        const qreal step = QFontMetricsF(Font()).lineSpacing();
        for (const QString& line : lines) {
            AddText(x, y, line, Font(), BandWidth - x);
            y += std::max(step, Items.back().Rect.height());
        }
    }
};

TProjectReport::TProjectReport() = default;
TProjectReport::~TProjectReport() = default;

QString TProjectReport::GroupMark(bool member) { return TReportWriter::GroupMark(member); }

// The families write their sections into the report's bands.
class TProjectReport::TBandWriter : public TReportWriter {
public:
    explicit TBandWriter(std::vector<std::unique_ptr<TBand>>& bands) : Bands(bands) {}

    TBand& Band(qreal height, bool newPage)
    {
        Bands.push_back(std::make_unique<TBand>());
        Bands.back()->Height = height;
        Bands.back()->NewPage = newPage;
        return *Bands.back();
    }
    void NewBand(qreal height, bool newPage) override { Band(height, newPage); }
    void AddText(qreal x, qreal y, const QString& text, TStyle style, qreal width) override
    {
        if (style == TStyle::ItemCaption)
            Bands.back()->AddName(x, y, text, StyleFont(style));
        else
            Bands.back()->AddText(x, y, text, StyleFont(style), width);
    }
    void AddLine(qreal x, qreal y, qreal width) override { Bands.back()->AddLine(x, y, width); }

private:
    std::vector<std::unique_ptr<TBand>>& Bands;
};

void TProjectReport::Build(const TProjectTree& project, const QString& applicationTitle)
{
    Bands.clear();
    ReportTitle = project.Caption;
    TBandWriter writer(Bands);

    TBand& title = writer.Band(99, false);
    title.Items.push_back({TBand::TKind::Logo, QRectF(0, 0, 169, 73), QString(), QFont(), 0});
    title.AddText(176, 16, applicationTitle, Font(24, true));
    title.AddText(176, 56, QStringLiteral("Project report:"), Font(16, true));
    title.AddName(296, 56, project.Caption, Font(16));
    title.Height = std::max<qreal>(title.Height, 99);

    QStringList captions;
    project.GetConverterCaptions(captions);
    for (int c = 0; c < captions.size(); ++c) {
        TBaseConverter* converter = project.GetConverter(c);
        if (!converter)
            continue;
        // Every converter begins on a page of its own, so the title stands alone on the first.
        TBand& band = writer.Band(96, true);
        band.AddLine(0, 0, 721);
        band.AddName(0, 8, captions[c], CaptionFont());
        band.AddText(8, 32, QStringLiteral("Settings:"), Font(BaseFontPixels, true));
        QStringList settings;
        converter->GetInfoText(settings);
        band.AddLines(8, 48, settings);
        band.Height = std::max<qreal>(band.Height, 96);

        // Then the objects below the converter, as its family prints them.
        const TConverterFamily* family = FindConverterFamily(ModelCatalogue::Entry(converter->GetTypeCode()).Family);
        if (family && family->ReportSection)
            family->ReportSection(writer, *converter);
    }
}

namespace {

// The page of every band for a page height: a band that does not fit on the rest of the page, or
// that asks for a new page, begins the next one.
std::vector<int> Paginate(const std::vector<std::unique_ptr<TProjectReport::TBand>>& bands, qreal pageHeight,
                          std::vector<qreal>* tops = nullptr)
{
    std::vector<int> pages;
    int page = 0;
    qreal y = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        const TProjectReport::TBand& band = *bands[i];
        if (i > 0 && (band.NewPage || (y > 0 && y + band.Height > pageHeight))) {
            ++page;
            y = 0;
        }
        pages.push_back(page);
        if (tops)
            tops->push_back(y);
        y += band.Height;
    }
    return pages;
}

void PaintLogo(QPainter& painter, const QRectF& rect)
{
    painter.save();
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(2, 2, -2, -2), 10, 10);
    painter.fillPath(path, QColor(0x1F, 0x4E, 0x8C));
    QFont font{QLatin1String(ReportFont)};
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, QStringLiteral("TULK"));
    painter.restore();
}

} // namespace

int TProjectReport::PageCount() const
{
    const std::vector<int> pages = Paginate(Bands, DefaultPageHeight);
    return pages.empty() ? 1 : pages.back() + 1;
}

void TProjectReport::SetupPrinter(QPagedPaintDevice& device) const
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter));
}

int TProjectReport::Print(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    // A paged device's resolution is its logical one (a printer's and a PDF writer's alike).
    const int resolution = device.logicalDpiY();
    const qreal scale = resolution / FormDpi;
    const qreal pageHeight = device.pageLayout().paintRectPixels(resolution).height() / scale;
    std::vector<qreal> tops;
    const std::vector<int> pages = Paginate(Bands, pageHeight, &tops);
    painter.scale(scale, scale);
    int page = 0;
    for (size_t i = 0; i < Bands.size(); ++i) {
        if (pages[i] != page) {
            device.newPage();
            page = pages[i];
        }
        const TBand& band = *Bands[i];
        const qreal top = tops[i];
        for (const TBand::TItem& item : band.Items) {
            const QRectF rect = item.Rect.translated(0, top);
            switch (item.Kind) {
            case TBand::TKind::Text:
                painter.setFont(item.Font);
                painter.setPen(Qt::black);
                painter.drawText(rect, item.WrapFlags | Qt::AlignLeft | Qt::AlignTop, item.Text);
                break;
            case TBand::TKind::Line:
                painter.setPen(QPen(Qt::black, 1));
                painter.drawLine(rect.topLeft(), rect.topRight());
                break;
            case TBand::TKind::Logo:
                PaintLogo(painter, rect);
                break;
            }
        }
    }
    painter.end();
    return page + 1;
}

bool TProjectReport::PrintToPdf(const QString& fileName) const
{
    // Painted into a file beside the target first, so that a failed print leaves no half file.
    const QString partial = fileName + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setResolution(PdfDpi);
        writer.setTitle(ReportTitle);
        SetupPrinter(writer);
        if (Print(writer) == 0) {
            QFile::remove(partial);
            return false;
        }
    }
    QFile::remove(fileName);
    if (!QFile::rename(partial, fileName)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}
