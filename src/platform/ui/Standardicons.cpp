#include "platform/ui/Standardicons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

#include <array>
#include <optional>

namespace {

// The pictures Qt's own style draws for the standard icons the program uses, as it ships them:
// each size a file of its own, the open state (folders) a second picture. Pictures whose pixels
// are not the size their name gives (the yes button's) are left to the style: Qt's choice among
// them changes once one is read, so only the style's one icon draws them as before.
struct TStandardPicture {
    QStyle::StandardPixmap Which;
    const char* Closed;
    const char* Open;    // nullptr: one picture for both states
    bool AllSizes;       // 16, 32 and 128 pixels; otherwise 16 only
};

constexpr TStandardPicture StandardPictures[] = {
    {QStyle::SP_ComputerIcon, "computer", nullptr, false},
    {QStyle::SP_DialogHelpButton, "standardbutton-help", nullptr, true},
    {QStyle::SP_DialogOpenButton, "standardbutton-open", nullptr, true},
    {QStyle::SP_DialogSaveButton, "standardbutton-save", nullptr, true},
    {QStyle::SP_DirHomeIcon, "dirclosed", "diropen", true},
    {QStyle::SP_DirIcon, "dirclosed", "diropen", true},
    {QStyle::SP_DriveFDIcon, "floppy", nullptr, false},
    {QStyle::SP_DriveNetIcon, "networkdrive", nullptr, false},
    {QStyle::SP_FileDialogContentsView, "filecontents", nullptr, true},
    {QStyle::SP_FileDialogDetailedView, "viewdetailed", nullptr, true},
    {QStyle::SP_FileDialogInfoView, "fileinfo", nullptr, true},
    {QStyle::SP_FileDialogNewFolder, "newdirectory", nullptr, true},
    {QStyle::SP_FileIcon, "file", nullptr, true},
    {QStyle::SP_TrashIcon, "trash", nullptr, true},
};

constexpr std::array<int, 3> PictureSizes = {16, 32, 128};

QString PictureFile(const char* name, int size)
{
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(QLatin1String(name)).arg(size);
}

// The style makes these icons from its own pictures only while no icon theme is in use (a theme
// may have its own picture for any of them) and only in Qt's own style.
bool StyleDrawsItsOwnPictures()
{
    static const bool own = QIcon::themeName().isEmpty()
                            && QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
    return own;
}

const TStandardPicture* PicturesOf(QStyle::StandardPixmap which)
{
    if (!StyleDrawsItsOwnPictures())
        return nullptr;
    for (const TStandardPicture& picture : StandardPictures) {
        if (picture.Which != which)
            continue;
        // A Qt that ships other pictures leaves the icon to the style.
        const int largest = picture.AllSizes ? PictureSizes.back() : PictureSizes.front();
        if (!QFile::exists(PictureFile(picture.Closed, largest))
            || (picture.Open && !QFile::exists(PictureFile(picture.Open, largest))))
            return nullptr;
        return &picture;
    }
    return nullptr;
}

// Stands for the style's icon. Where the style draws its own pictures, a drawing at one size reads
// only the pictures up to the first one that covers that size: the style's icon decodes all of
// them, the 128-pixel ones most of all, and the tool bar draws 24 pixels. Qt picks the smallest
// picture that covers the size asked for and scales it (or makes the disabled look from it) itself,
// so an icon of just those pictures draws the same pixels. Anything else (other sizes listed, a
// theme, another style) asks the style once, the first time it is needed.
class TStandardIconEngine : public QIconEngine {
public:
    explicit TStandardIconEngine(QStyle::StandardPixmap which) : Which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        ForSize(rect.size() * scale).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return ForSize(size).pixmap(size, mode, state);
    }
    // The size comes in device pixels: Qt asks this for drawings at a pixel ratio above one.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return ForSize(size).pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return ForSize(size).actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Whole().availableSizes(mode, state);
    }
    // Every standard picture the program asks for exists in the styles it runs with (a test keeps
    // that true), so the answer needs no decoding: tool buttons ask it while they are laid out.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TStandardIconEngine"); }
    QIconEngine* clone() const override { return new TStandardIconEngine(*this); }

private:
    TStandardIconEngine(const TStandardIconEngine&) = default;

    const QIcon& Whole()
    {
        if (WholeIcon.isNull())
            WholeIcon = QApplication::style()->standardIcon(Which);
        return WholeIcon;
    }

    const QIcon& ForSize(const QSize& deviceSize)
    {
        if (!Pictures)
            Pictures = PicturesOf(Which);
        if (!*Pictures)
            return Whole();
        const TStandardPicture& pictures = **Pictures;
        const int sizes = pictures.AllSizes ? int(PictureSizes.size()) : 1;
        // Up to the first picture that covers the size in both directions, or all of them.
        int count = 1;
        while (count < sizes && PictureSizes[count - 1] < qMax(deviceSize.width(), deviceSize.height()))
            ++count;
        QIcon& partial = Partial[count - 1];
        if (partial.isNull()) {
            for (int i = 0; i < count; ++i) {
                const QSize size(PictureSizes[i], PictureSizes[i]);
                partial.addFile(PictureFile(pictures.Closed, PictureSizes[i]), size, QIcon::Normal, QIcon::Off);
                if (pictures.Open)
                    partial.addFile(PictureFile(pictures.Open, PictureSizes[i]), size, QIcon::Normal, QIcon::On);
            }
        }
        return partial;
    }

    QStyle::StandardPixmap Which;
    std::optional<const TStandardPicture*> Pictures;
    std::array<QIcon, PictureSizes.size()> Partial;
    QIcon WholeIcon;
};

} // namespace

QIcon StandardIcon(QStyle::StandardPixmap which)
{
    // Never destroyed: a static table would free its pixmaps after the application object is gone.
    static auto* made = new QHash<int, QIcon>;
    auto at = made->constFind(int(which));
    if (at == made->constEnd())
        at = made->insert(int(which), QIcon(new TStandardIconEngine(which)));
    return *at;
}

namespace {

// A sheet of paper with two lines of text, its top left corner at (x, y), 9 by 11 units.
void DrawSheet(QPainter& p, qreal x, qreal y)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x + 0.5, y + 0.5, 8, 10));
    p.setPen(QPen(QColor(120, 140, 170), 1));
    for (int line = 0; line < 3; ++line)
        p.drawLine(QPointF(x + 2.5, y + 3.5 + 2 * line), QPointF(x + 6.5, y + 3.5 + 2 * line));
}

// The pictures on a 16 by 16 grid.
void DrawCommand(QPainter& p, TCommandIcon which)
{
    switch (which) {
    case TCommandIcon::Copy:
        DrawSheet(p, 1, 1);
        DrawSheet(p, 6, 4);
        break;
    case TCommandIcon::Paste:
        p.setPen(QPen(QColor(110, 70, 30), 1));
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(1.5, 2.5, 11, 13), 1.5, 1.5);
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(4.5, 1.5, 5, 3));
        DrawSheet(p, 6, 5);
        break;
    case TCommandIcon::Print:
        DrawSheet(p, 3.5, 0);
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(QColor(170, 170, 170));
        p.drawRoundedRect(QRectF(0.5, 6.5, 15, 6), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 10.5, 9, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 170, 60));
        p.drawRect(QRectF(12, 8, 2, 1.5));
        break;
    case TCommandIcon::Mail: {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(250, 245, 225));
        p.drawRect(QRectF(0.5, 3.5, 15, 10));
        QPainterPath flap;
        flap.moveTo(0.5, 3.5);
        flap.lineTo(8, 9.5);
        flap.lineTo(15.5, 3.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(flap);
        break;
    }
    }
}

class TCommandIconEngine : public QIconEngine {
public:
    explicit TCommandIconEngine(TCommandIcon which) : Which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap picture(rect.size() * scale);
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal side = qMin(picture.width(), picture.height());
            p.translate((picture.width() - side) / 2, (picture.height() - side) / 2);
            p.scale(side / 16.0, side / 16.0);
            DrawCommand(p, Which);
        }
        picture.setDevicePixelRatio(scale);
        // The disabled and selected looks come from the style, as for the style's own icons.
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        painter->drawPixmap(rect, picture);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        paint(&p, QRect(QPoint(), size), mode, state);
        return picture;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TCommandIconEngine"); }
    QIconEngine* clone() const override { return new TCommandIconEngine(Which); }

private:
    TCommandIcon Which;
};

} // namespace

QIcon CommandIcon(TCommandIcon which)
{
    static auto* made = new QHash<int, QIcon>;
    auto at = made->constFind(int(which));
    if (at == made->constEnd())
        at = made->insert(int(which), QIcon(new TCommandIconEngine(which)));
    return *at;
}
