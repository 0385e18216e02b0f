#pragma once

// The printed project report as a family writes its part of a converter's pages: bands of texts
// and lines placed as on a form of 96 pixels per inch, each band printed below the one before
// (a band that does not fit on the rest of a page begins the next). The application lays the
// bands out and prints them (app/Projectreport).

#include <QString>
#include <QStringList>

class TReportWriter {
public:
    enum class TStyle {
        Normal,
        Bold,
        BoldUnderline,
        ItemCaption,   // the caption of a meter, lamp or group
        Mark,          // a group mark
    };
    // Every band is this wide.
    static constexpr qreal BandWidth = 718.0;

    virtual ~TReportWriter() = default;

    // Starts a band at least height high, on a page of its own when asked.
    virtual void NewBand(qreal height, bool newPage = false) = 0;
    // A text at x,y of the current band; with a width it wraps there and may make the band taller.
    virtual void AddText(qreal x, qreal y, const QString& text, TStyle style = TStyle::Normal, qreal width = 0) = 0;
    // A horizontal line at x,y, cut at the band's right edge.
    virtual void AddLine(qreal x, qreal y, qreal width) = 0;

    // The column heads of a register list (meters and EIB groups) in the current band, and one
    // band per register below it.
    void AddRegisterHeads();
    void AddRegisterRows(const QStringList& references, const QStringList& types, const QStringList& texts);

    // Caption of a group mark: a crossed box for a member, an empty box otherwise.
    static QString GroupMark(bool member);
};
