#include "platform/ui/Standardicons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>

namespace {

// Stands for the style's icon and asks the style for it only when it is first drawn or measured:
// making a standard icon decodes every size of its pictures, and most of the icons the window
// makes at start-up (menus, tree images of kinds not in the project) are not drawn then.
class TStandardIconEngine : public QIconEngine {
public:
    explicit TStandardIconEngine(QStyle::StandardPixmap which) : Which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Real().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Real().availableSizes(mode, state);
    }
    // Every standard picture the program asks for exists in the styles it runs with (a test keeps
    // that true), so the answer needs no decoding: tool buttons ask it while they are laid out.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("TStandardIconEngine"); }
    QIconEngine* clone() const override { return new TStandardIconEngine(Which, Made); }

private:
    TStandardIconEngine(QStyle::StandardPixmap which, const QIcon& made) : Which(which), Made(made) {}
    const QIcon& Real()
    {
        if (Made.isNull())
            Made = QApplication::style()->standardIcon(Which);
        return Made;
    }

    QStyle::StandardPixmap Which;
    QIcon Made;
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
