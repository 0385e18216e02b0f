#include "app/Projectreport.h"

#include "app/Project.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "knx/Eibconverter.h"
#include "mbus/Mbusconverter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// The report is laid out as a form of 96 pixels per inch; every band is this wide.
constexpr qreal FormDpi = 96.0;
constexpr qreal BandWidth = 718.0;
constexpr qreal MarginMm = 10.0;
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

bool IsNewerMBus(int typeCode) { return typeCode >= 117 && typeCode <= 126; }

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
        bool Wrap = false;
    };

    bool NewPage = false;
    qreal Height = 0;
    std::vector<TItem> Items;

    // A text at x,y; with a width it wraps there and may make the band taller.
    void AddText(qreal x, qreal y, const QString& text, const QFont& font = Font(), qreal width = 0)
    {
        const QFontMetricsF metrics(font);
        QRectF rect;
        if (width > 0)
            rect = metrics.boundingRect(QRectF(x, y, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        else
            rect = QRectF(x, y, metrics.horizontalAdvance(text), metrics.height());
        rect.moveTopLeft(QPointF(x, y));
        if (width > 0)
            rect.setWidth(width);
        Items.push_back({TKind::Text, rect, text, font, width > 0});
        Height = std::max(Height, rect.bottom());
    }
    void AddLine(qreal x, qreal y, qreal width)
    {
        Items.push_back({TKind::Line, QRectF(x, y, std::min(width, BandWidth - x), 0), QString(), QFont(), false});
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

QString TProjectReport::GroupMark(bool member)
{
    return member ? QString(QChar(0x2612)) : QString(QChar(0x2610));   // crossed box, empty box
}

void TProjectReport::Build(const TProjectTree& project, const QString& applicationTitle)
{
    Bands.clear();
    ReportTitle = project.Caption;
    auto newBand = [this](qreal height, bool newPage = false) -> TBand& {
        Bands.push_back(std::make_unique<TBand>());
        Bands.back()->Height = height;
        Bands.back()->NewPage = newPage;
        return *Bands.back();
    };
    // The column heads of a register list (meters and EIB groups).
    auto addRegisterHeads = [](TBand& band) {
        band.AddText(16, 56, QStringLiteral("Modbus register"), Font(BaseFontPixels, true), 57);
        band.AddText(88, 72, QStringLiteral("Datatype"), Font(BaseFontPixels, true));
        band.AddText(288, 72, QStringLiteral("Content"), Font(BaseFontPixels, true));
        band.AddLine(16, 88, 705);
    };
    auto addRegisterRows = [&](const QStringList& references, const QStringList& types, const QStringList& texts) {
        for (int i = 0; i < references.size(); ++i) {
            TBand& detail = newBand(20);
            detail.AddText(16, 0, references[i], Font(), 57);
            detail.AddText(88, 0, types.value(i), Font(), 193);
            detail.AddText(288, 0, texts.value(i), Font(), 433);
        }
    };

    TBand& title = newBand(99);
    title.Items.push_back({TBand::TKind::Logo, QRectF(0, 0, 169, 73), QString(), QFont(), false});
    title.AddText(176, 16, applicationTitle, Font(24, true));
    title.AddText(176, 56, QStringLiteral("Project report:"), Font(16, true));
    title.AddText(296, 56, project.Caption, Font(16));
    title.Height = std::max<qreal>(title.Height, 99);

    QStringList captions;
    project.GetConverterCaptions(captions);
    for (int c = 0; c < captions.size(); ++c) {
        TBaseConverter* converter = project.GetConverter(c);
        if (!converter)
            continue;
        // Every converter begins on a page of its own, so the title stands alone on the first.
        TBand& band = newBand(96, true);
        band.AddLine(0, 0, 721);
        band.AddText(0, 8, captions[c], CaptionFont());
        band.AddText(8, 32, QStringLiteral("Settings:"), Font(BaseFontPixels, true));
        QStringList settings;
        converter->GetInfoText(settings);
        band.AddLines(8, 48, settings);
        band.Height = std::max<qreal>(band.Height, 96);

        if (auto* mbus = dynamic_cast<TMBusConverter*>(converter); mbus && !IsNewerMBus(mbus->GetTypeCode())) {
            QStringList meters;
            mbus->Meters.GetCaptions(meters);
            for (int m = 0; m < meters.size(); ++m) {
                const TMBusMeter& meter = *mbus->Meters.GetMeter(m);
                TBand& meterBand = newBand(96);
                meterBand.AddLine(8, 0, 713);
                meterBand.AddText(8, 8, meters[m], ItemCaptionFont());
                const bool secondary = meter.AddressMode != 0;
                meterBand.AddText(16, 32, secondary ? QStringLiteral("Secondary address:") : QStringLiteral("Primary address:"),
                                  Font(BaseFontPixels, true));
                meterBand.AddText(152, 32, secondary ? meter.GetSecondaryAddressText() : QString::number(meter.PrimaryAddress));
                addRegisterHeads(meterBand);
                meterBand.Height = std::max<qreal>(meterBand.Height, 96);
                QStringList references, types, texts;
                mbus->Meters.GetRegisterList(m, references, types, texts);
                addRegisterRows(references, types, texts);
            }
        }

        if (auto* dali = dynamic_cast<TDaliConverter*>(converter)) {
            QStringList lamps;
            dali->lamps->GetCaptions(lamps);
            for (int l = 0; l < lamps.size(); ++l) {
                const TDaliLamp& lamp = *dali->lamps->GetLamp(l);
                // Forms of the lamp's parameter texts.
                constexpr int Level = 0, FadeTime = 1, FadeRate = 2;
                TBand& lampBand = newBand(252);
                lampBand.AddLine(0, 0, BandWidth);
                lampBand.AddText(8, 8, lamps[l], ItemCaptionFont());
                const struct {
                    qreal X, Y;
                    const char* Label;
                    QString Value;
                } pairs[] = {
                    {16, 32, "Short address:", QString::number(lamp.short_address)},
                    {344, 32, "Physical minimum:", TDaliLamp::ParameterText(Level, lamp.physical_min, lamp.physical_min_dt)},
                    {16, 56, "Minimum value:", TDaliLamp::ParameterText(Level, lamp.min_value, lamp.min_value_dt)},
                    {344, 56, "Maximum value:", TDaliLamp::ParameterText(Level, lamp.max_value, lamp.max_value_dt)},
                    {16, 80, "Power up value:", TDaliLamp::ParameterText(Level, lamp.startup_value, lamp.startup_value_dt)},
                    {344, 80, "Bus fault value:", TDaliLamp::ParameterText(Level, lamp.bus_fault_value, lamp.bus_fault_value_dt)},
                    {16, 104, "Fade time [s]:", TDaliLamp::ParameterText(FadeTime, lamp.dimming_time, lamp.dimming_time_dt)},
                    {344, 104, "Fade rate [steps/s]:", TDaliLamp::ParameterText(FadeRate, lamp.dimming_rate, lamp.dimming_rate_dt)},
                };
                for (const auto& pair : pairs) {
                    lampBand.AddText(pair.X, pair.Y, QLatin1String(pair.Label), Font(BaseFontPixels, true));
                    lampBand.AddText(pair.X + 128, pair.Y, pair.Value);
                }
                lampBand.AddText(16, 128, QStringLiteral("Scenes:"), Font(BaseFontPixels, true, true));
                for (int s = 0; s < 16; ++s) {
                    const qreal x = 16 + 72 * (s % 8);
                    const qreal y = s < 8 ? 152 : 176;
                    lampBand.AddText(x, y, QString::number(s) + QLatin1Char(':'), Font(BaseFontPixels, true));
                    lampBand.AddText(x + 24, y, lamp.SceneText(s, false));
                }
                lampBand.AddText(16, 200, QStringLiteral("Groups:"), Font(BaseFontPixels, true, true));
                QFont markFont = Font(16);
                markFont.setFamily(QStringLiteral("DejaVu Sans"));
                for (int g = 0; g < 16; ++g) {
                    const qreal x = 16 + 40 * g;
                    lampBand.AddText(x, 224, GroupMark(lamp.InGroup(g)), markFont);
                    lampBand.AddText(x + 16, 224, QString::number(g), Font(BaseFontPixels, true));
                }
                lampBand.Height = std::max<qreal>(lampBand.Height, 252);
            }
        }

        if (auto* eib = dynamic_cast<TEibConverter*>(converter)) {
            eib->Groups.RecalcOffsets();
            QStringList groups;
            eib->Groups.GetCaptions(groups);
            for (int g = 0; g < groups.size(); ++g) {
                TBand& groupBand = newBand(96);
                groupBand.AddLine(0, 0, BandWidth);
                groupBand.AddText(8, 8, groups[g], ItemCaptionFont());
                groupBand.AddText(16, 32, QStringLiteral("Datapoint type:"), Font(BaseFontPixels, true));
                groupBand.AddText(128, 32, eib->Groups.Get(g)->GetDatatypeName());
                addRegisterHeads(groupBand);
                groupBand.Height = std::max<qreal>(groupBand.Height, 96);
                QStringList references, names, types;
                eib->Groups.GetRegisterMap(g, references, names, types);
                addRegisterRows(references, types, names);
            }
        }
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

void TProjectReport::SetupPrinter(QPrinter& printer) const
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter));
    printer.setFullPage(false);
    printer.setDocName(ReportTitle);
}

int TProjectReport::Print(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const qreal scale = printer.resolution() / FormDpi;
    const qreal pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height() / scale;
    std::vector<qreal> tops;
    const std::vector<int> pages = Paginate(Bands, pageHeight, &tops);
    painter.scale(scale, scale);
    int page = 0;
    for (size_t i = 0; i < Bands.size(); ++i) {
        if (pages[i] != page) {
            printer.newPage();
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
                painter.drawText(rect, (item.Wrap ? Qt::TextWordWrap : 0) | Qt::AlignLeft | Qt::AlignTop, item.Text);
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
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(partial);
        SetupPrinter(printer);
        if (Print(printer) == 0) {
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
