#include "platform/ui/Screenroom.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

std::optional<QRect>& RoomGiven()
{
    static std::optional<QRect> room;
    return room;
}

// Sizes the dialog before it shows: Qt centres a dialog on its show event, so the size is set
// first and the dialog is centred as it will be drawn. A dialog kept for the program's run is
// shown again and again: the size the user gave it last time holds, the designed size only until
// then.
class TScreenFit : public QObject {
public:
    TScreenFit(QDialog& dialog, QScrollArea& area)
        : QObject(&dialog), Dialog(dialog), Area(area),
          Designed(dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : QSize())
    {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &Dialog && event->type() == QEvent::Show)
            Fit();
        else if (watched == &Dialog && event->type() == QEvent::Hide && Dialog.size() != Fitted)
            Chosen = Dialog.size();
        return false;
    }

private:
    void Fit()
    {
        QWidget* content = Area.widget();
        QSize wanted = Chosen.isValid() ? Chosen : Designed.isValid() ? Designed : content->sizeHint();
        wanted = wanted.expandedTo(content->minimumSizeHint());
        const QRect room = ScreenRoom(Dialog);
        if (!room.isEmpty()) {
            const int frameWidth = Dialog.frameGeometry().width() - Dialog.geometry().width();
            wanted = wanted.boundedTo(QSize(room.width() - frameWidth, room.height() - WindowFrameHeight(Dialog)));
        }
        Dialog.resize(wanted);
        Fitted = Dialog.size();
    }

    QDialog& Dialog;
    QScrollArea& Area;
    const QSize Designed;
    // As the dialog was fitted at its last show, and as the user left it (a size other than the
    // fitted one) when it was hidden: a size cut to a small room is no choice of the user's.
    QSize Fitted;
    QSize Chosen;
};

} // namespace

QRect ScreenRoom(const QWidget& widget)
{
    if (RoomGiven())
        return *RoomGiven();
    const QWidget* shownOver = widget.parentWidget() ? widget.parentWidget()->window() : &widget;
    const QScreen* screen = shownOver->screen();
    return screen ? screen->availableGeometry() : QRect();
}

TScopedScreenRoom::TScopedScreenRoom(const QRect& room) : Previous(RoomGiven()) { RoomGiven() = room; }

TScopedScreenRoom::~TScopedScreenRoom() { RoomGiven() = Previous; }

int WindowFrameHeight(const QWidget& window)
{
    // A frame smaller than a title bar is a window system that draws none (or has not yet
    // framed the window): the window must still fit once a desktop frames it.
    const int framed = window.frameGeometry().height() - window.geometry().height();
    return std::max(framed, 3 * window.fontMetrics().height());
}

void KeepDialogWithinScreen(QDialog& dialog)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("DialogContent"));
    // Takes the layout and the widgets in it over from the dialog.
    content->setLayout(dialog.layout());
    auto* area = new QScrollArea(&dialog);
    area->setObjectName(QStringLiteral("DialogScroller"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    new TScreenFit(dialog, *area);
}
