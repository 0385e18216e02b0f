#include "support/LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

QString NameOf(const QWidget& widget)
{
    return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
}

QString SizeText(const QSize& size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// Controls whose inner widgets are the control's own business: the control is checked as a whole.
bool IsOneControl(const QWidget& widget)
{
    return qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget)
           || qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractButton*>(&widget)
           || qobject_cast<const QTabBar*>(&widget) || qobject_cast<const QScrollBar*>(&widget)
           || qobject_cast<const QHeaderView*>(&widget);
}

bool IsEdit(const QWidget& widget)
{
    return qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget)
           || qobject_cast<const QComboBox*>(&widget);
}

// The width a button needs for its caption and icon. The size hint of a captioned push button
// also carries a minimum width the style likes (80 px in Qt's own style): a narrower "..." button
// shows all it has to show, so that part is not asked for.
int NeededWidth(const QAbstractButton& button)
{
    const int hint = button.sizeHint().width();
    const auto* push = qobject_cast<const QPushButton*>(&button);
    if (!push)
        return hint;
    QStyleOptionButton option;
    option.initFrom(push);
    option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    option.text = push->text();
    option.icon = push->icon();
    option.iconSize = push->iconSize();
    const QFontMetrics metrics = push->fontMetrics();
    QSize contents(metrics.size(Qt::TextShowMnemonic, push->text()).width(), metrics.height());
    if (!push->icon().isNull())
        contents.rwidth() += push->iconSize().width() + 4;
    const int margins = 2 * (push->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, push)
                             + push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, push));
    return std::min(hint, contents.width() + margins);
}

// Qt places a tab widget's bar over the frame of its pages, and a splitter's handle reaches into
// its neighbours to be easier to grab, on purpose.
bool OverlapWanted(const QWidget& parent, const QWidget& a, const QWidget& b)
{
    if (qobject_cast<const QSplitterHandle*>(&a) || qobject_cast<const QSplitterHandle*>(&b))
        return true;
    if (qobject_cast<const QTabWidget*>(&parent)) {
        const bool aBar = qobject_cast<const QTabBar*>(&a) != nullptr;
        const bool bBar = qobject_cast<const QTabBar*>(&b) != nullptr;
        return aBar != bBar;
    }
    return false;
}

void CheckSize(QWidget& root, QWidget& widget, QStringList& faults)
{
    if (widget.width() <= 0 || widget.height() <= 0)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        // The buttons of tab bars and table corners are sized by their owners.
        if (qobject_cast<QTabBar*>(widget.parentWidget()) || widget.inherits("QTableCornerButton"))
            return;
        const QSize needed(NeededWidth(*button), button->sizeHint().height());
        if (widget.width() < needed.width() || widget.height() < needed.height())
            faults << QStringLiteral("%1 (%2 \"%3\") is %4, needs %5")
                          .arg(WidgetPath(root, widget), QLatin1String(widget.metaObject()->className()),
                               button->text(), SizeText(widget.size()), SizeText(needed));
        return;
    }
    if (IsEdit(widget)) {
        const int height = widget.sizeHint().height();
        const int width = widget.minimumSizeHint().width();
        if (widget.height() < height || (qobject_cast<QLineEdit*>(&widget) && widget.width() < width))
            faults << QStringLiteral("%1 (%2) is %3, needs %4")
                          .arg(WidgetPath(root, widget), QLatin1String(widget.metaObject()->className()),
                               SizeText(widget.size()), SizeText(QSize(width, height)));
    }
}

void Check(QWidget& root, QWidget& parent, QStringList& faults)
{
    CheckSize(root, parent, faults);
    if (IsOneControl(parent))
        return;
    QList<QWidget*> shown;
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->isVisible())
            shown << child;
    }
    const QRect area = parent.rect();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QRect a = shown[i]->geometry() & area;
        if (a.isEmpty())
            continue;
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const QRect both = a & shown[j]->geometry();
            if (both.isEmpty() || OverlapWanted(parent, *shown[i], *shown[j]))
                continue;
            faults << QStringLiteral("%1 overlaps %2 by %3 at %4,%5")
                          .arg(WidgetPath(root, *shown[i]), NameOf(*shown[j]), SizeText(both.size()))
                          .arg(both.x())
                          .arg(both.y());
        }
    }
    for (QWidget* child : std::as_const(shown))
        Check(root, *child, faults);
}

void SettleLayouts()
{
    // Layouts are carried out on posted requests, nested ones one round after another.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

void CheckTabs(QWidget& root, QWidget& scope, QStringList& faults, QSet<QString>& seen)
{
    // The outermost tab widgets below `scope`; the ones inside their pages come with each tab.
    QList<QTabWidget*> outer;
    for (QTabWidget* tabs : scope.findChildren<QTabWidget*>()) {
        bool nested = false;
        for (QWidget* up = tabs->parentWidget(); up && up != &scope; up = up->parentWidget())
            nested = nested || qobject_cast<QTabWidget*>(up);
        if (!nested && tabs->isVisible())
            outer << tabs;
    }
    for (QTabWidget* tabs : std::as_const(outer)) {
        const int shownTab = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // A disabled tab is checked too: the model that enables it shows it as it stands.
            if (!tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            SettleLayouts();
            QStringList tabFaults;
            Check(root, *tabs, tabFaults);
            for (const QString& fault : std::as_const(tabFaults))
                if (!seen.contains(fault)) {
                    seen.insert(fault);
                    faults << fault;
                }
            if (QWidget* page = tabs->widget(i))
                CheckTabs(root, *page, faults, seen);
        }
        tabs->setCurrentIndex(shownTab);
        SettleLayouts();
    }
}

} // namespace

QString WidgetPath(const QWidget& root, const QWidget& widget)
{
    QStringList names;
    for (const QWidget* at = &widget; at; at = at->parentWidget()) {
        names.prepend(NameOf(*at));
        if (at == &root)
            break;
    }
    return names.join(QLatin1Char('/'));
}

QStringList LayoutFaults(QWidget& root)
{
    SettleLayouts();
    QStringList faults;
    if (root.isVisible())
        Check(root, root, faults);
    return faults;
}

QStringList LayoutFaultsOfEveryTab(QWidget& root)
{
    QStringList faults = LayoutFaults(root);
    QSet<QString> seen(faults.begin(), faults.end());
    if (root.isVisible())
        CheckTabs(root, root, faults, seen);
    return faults;
}
