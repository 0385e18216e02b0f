#include "app/Startup.h"

#include "app/Versioninfo.h"
#include "platform/ui/Plainlabel.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>

TwinStartup* winStartup = nullptr;

namespace {

// The splash picture, 800 x 600, drawn here rather than shipped as a file. It is painted straight
// into the window where the window needs it, never kept as a picture of its own: a picture that
// size is two megabytes to allocate and fill, for a window that paints it once (its gauge and
// status repaint without the parts of the picture they do not touch).
void PaintSplashPicture(QPainter& p, const QRect& area)
{
    const QSize size(800, 600);
    QLinearGradient background(0, 0, 0, size.height());
    background.setColorAt(0.0, QColor(16, 44, 84));
    background.setColorAt(1.0, QColor(6, 18, 40));
    p.fillRect(QRect(QPoint(0, 0), size), background);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect emblem(size.width() / 2 - 113, 230 - 113, 226, 226);
    if (area.intersects(emblem)) {
        p.setPen(QPen(QColor(255, 204, 0), 6));
        p.drawEllipse(QPoint(size.width() / 2, 230), 110, 110);
        p.setPen(QPen(QColor(255, 204, 0), 4));
        p.drawLine(size.width() / 2 - 60, 230, size.width() / 2 + 60, 230);
        p.drawLine(size.width() / 2, 170, size.width() / 2, 290);
    }
    const QRect titleBox(0, 360, size.width(), 80);
    if (area.intersects(titleBox)) {
        QFont title(QStringLiteral("Sans Serif"));
        title.setPixelSize(56);
        title.setBold(true);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(titleBox, Qt::AlignCenter, QStringLiteral("TULK's Brimlet"));
    }
    const QRect subtitleBox(0, 440, size.width(), 40);
    if (area.intersects(subtitleBox)) {
        QFont sub(QStringLiteral("Sans Serif"));
        sub.setPixelSize(20);
        p.setFont(sub);
        p.setPen(QColor(200, 210, 230));
        p.drawText(subtitleBox, Qt::AlignCenter, QStringLiteral("Configuration and test of Modbus gateways"));
    }
}

// The picture label, 800 x 600 over the whole fixed-size window.
class TSplashPicture : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);   // clipped to the region being painted
        PaintSplashPicture(p, event->rect());
    }
};

// A bold white label over the picture. Only a label inside the client area is sized to its text:
// measuring text is the costly part of making it, and the others never show.
QLabel* TransparentLabel(QWidget* parent, const QString& text, int x, int y, int pixelSize,
                         const QString& family = QString())
{
    auto* label = PlainTextLabel(text, parent);
    QFont font = label->font();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->move(x, y);
    // A label given no size is sized to its text when the window shows: the others get a fixed
    // box for a line of status.
    if (parent->rect().contains(label->pos()))
        label->adjustSize();
    else
        label->resize(300, 20);
    return label;
}

} // namespace

TwinStartup::TwinStartup(QWidget* owner) : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("winStartup"));
    setFixedSize(800, 600);

    Image1 = new TSplashPicture(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 800, 600);
    Image1->setAttribute(Qt::WA_OpaquePaintEvent);

    // Both lie outside the client area, as the form was designed: their texts never show.
    Label1 = TransparentLabel(this, QString(), 862, 679, 13);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight);
    labStatus = TransparentLabel(this, QString(), 325, 620, 13);
    labStatus->setObjectName(QStringLiteral("labStatus"));

    Label2 = TransparentLabel(this, QStringLiteral("June 2025"), 8, 8, 21, QStringLiteral("Arial"));
    Label2->setObjectName(QStringLiteral("Label2"));

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(16, 568, 777, 21);
    ProgressBar->setTextVisible(false);
    ProgressBar->setStyleSheet(QStringLiteral("QProgressBar { background: palette(window); border: 1px solid gray; }"
                                              "QProgressBar::chunk { background: yellow; }"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(50);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(720, 568, 75, 25);
    btnClose->setVisible(false);
    connect(btnClose, &QPushButton::clicked, this, &TwinStartup::btnCloseClick);

    Label1->setText(QStringLiteral("Version ") + VersionInfo().GetFileVersionText());
}

void TwinStartup::Refresh()
{
    // Only the gauge and the status change between two refreshes; the rest of the window is
    // painted by the pending update of its first show.
    ProgressBar->repaint();
    labStatus->repaint();
    QCoreApplication::processEvents();
}

void TwinStartup::btnCloseClick() { close(); }
