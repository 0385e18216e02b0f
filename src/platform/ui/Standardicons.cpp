#include "platform/ui/Standardicons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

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
