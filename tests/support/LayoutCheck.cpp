#include "support/LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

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

// A page: a scroll area that lays its content out to its own width (the main window's pages, a
// dialog's content). Lists and text boxes scroll their items; a page should not need to.
QScrollArea* AsPage(QWidget& widget)
{
    auto* page = qobject_cast<QScrollArea*>(&widget);
    return page && page->widgetResizable() && page->widget() ? page : nullptr;
}

// The viewport of a list, table or text box: what lies in it scrolls by design.
bool IsItemViewport(const QWidget& widget)
{
    auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget && !qobject_cast<const QScrollArea*>(area);
}

QString Caption(const QWidget& widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text();
    return QString();
}

QString Described(const QWidget& root, const QWidget& widget)
{
    const QString caption = Caption(widget);
    const QString kind = QLatin1String(widget.metaObject()->className());
    return caption.isEmpty() ? QStringLiteral("%1 (%2)").arg(WidgetPath(root, widget), kind)
                             : QStringLiteral("%1 (%2 \"%3\")").arg(WidgetPath(root, widget), kind, caption);
}

// What a user reads or works: a control, or a label with a text.
bool IsReadOrWorked(const QWidget& widget)
{
    if (auto* label = qobject_cast<const QLabel*>(&widget))
        return !label->text().isEmpty();
    return IsOneControl(widget) && !qobject_cast<const QScrollBar*>(&widget);
}

// A control that reaches past the right edge of a widget it lies in is cut there (or, on a page,
// only reached by scrolling sideways). The widget that cuts it first is named.
void CheckRightEdge(QWidget& root, QWidget& widget, QStringList& faults)
{
    if (!IsReadOrWorked(widget) || widget.width() <= 0 || qobject_cast<QTabBar*>(widget.parentWidget()))
        return;
    int right = widget.width();
    for (QWidget* at = &widget; at != &root && at->parentWidget() && !IsItemViewport(*at->parentWidget());
         at = at->parentWidget()) {
        right += at->x();
        QWidget* up = at->parentWidget();
        if (right > up->width() + 1) {
            // Past the edge of a page that scrolls sideways: the page's own fault names it.
            if (auto* page = qobject_cast<QScrollArea*>(up->parentWidget());
                page && page->viewport() == up && page->horizontalScrollBar()->isVisible())
                return;
            faults << QStringLiteral("%1 ends at %2, past the right edge of %3 (%4 px wide)")
                          .arg(Described(root, widget))
                          .arg(right)
                          .arg(WidgetPath(root, *up))
                          .arg(up->width());
            return;
        }
    }
}

// A tool bar too narrow for its commands hides the rest behind its extension button.
void CheckToolBar(QWidget& root, QToolBar& bar, QStringList& faults)
{
    bool extended = false;
    for (QObject* child : bar.children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible() && w->inherits("QToolBarExtension"))
            extended = true;
    if (!extended)
        return;
    QStringList hidden;
    for (QAction* action : bar.actions()) {
        QWidget* shown = bar.widgetForAction(action);
        if (action->isVisible() && !action->isSeparator() && shown && !shown->isVisible())
            hidden << action->text().remove(QLatin1Char('&'));
    }
    faults << QStringLiteral("%1 shows its \u00bb button; behind it: %2").arg(WidgetPath(root, bar), hidden.join(", "));
}

// A list, grid or text box that may grow (it is the page's main content, or the part of it
// placed last) and is the lowest thing on its page reaches the page's foot: no empty band is
// left below it.
void CheckPageFoot(QWidget& root, QScrollArea& page, QStringList& faults)
{
    QWidget* content = page.widget();
    int lowest = 0;
    QAbstractScrollArea* lowestList = nullptr;
    int lowestListBottom = -1;
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(content) || widget->isWindow())
            continue;
        bool nested = false;
        for (QWidget* up = widget->parentWidget(); up && up != content; up = up->parentWidget())
            nested = nested || qobject_cast<QAbstractScrollArea*>(up);
        if (nested)
            continue;
        const int bottom = widget->mapTo(content, QPoint(0, widget->height())).y();
        lowest = std::max(lowest, bottom);
        auto* list = qobject_cast<QAbstractScrollArea*>(widget);
        if (list && (list->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)
            && list->maximumHeight() >= QWIDGETSIZE_MAX && bottom > lowestListBottom) {
            lowestList = list;
            lowestListBottom = bottom;
        }
    }
    constexpr int Margins = 12;
    if (!lowestList || lowestListBottom < lowest - Margins)
        return;
    const int foot = content->height();
    if (lowest < foot - Margins)
        faults << QStringLiteral("%1 ends %2 px above the foot of its page %3")
                      .arg(Described(root, *lowestList))
                      .arg(foot - lowestListBottom)
                      .arg(WidgetPath(root, page));
}

// The older build's HELP button of a page sits in the upper part of the page, under the page's
// tool bar. A HELP button inside a group belongs to the group (beside the group's explanation).
void CheckHelpButtons(QWidget& root, QScrollArea& page, QStringList& faults)
{
    QWidget* content = page.widget();
    const int upperPart = page.viewport()->height() / 3;
    for (QPushButton* button : content->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(content) || button->text().remove(QLatin1Char('&')) != QLatin1String("HELP"))
            continue;
        bool inGroup = false;
        for (QWidget* up = button->parentWidget(); up && up != content; up = up->parentWidget())
            inGroup = inGroup || qobject_cast<QGroupBox*>(up);
        if (inGroup)
            continue;
        const int top = button->mapTo(content, QPoint(0, 0)).y();
        if (top > upperPart)
            faults << QStringLiteral("%1 is at %2 px from the top of its page, below its upper part (%3 px)")
                          .arg(Described(root, *button))
                          .arg(top)
                          .arg(upperPart);
    }
}

// What a page that scrolls sideways shows only when scrolled: the controls past its right edge.
QStringList PastPageEdge(QScrollArea& page)
{
    QStringList past;
    QWidget* content = page.widget();
    const int edge = page.viewport()->width();
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(content) || !IsReadOrWorked(*widget))
            continue;
        bool inControl = false;
        for (QWidget* up = widget->parentWidget(); up && up != content; up = up->parentWidget())
            inControl = inControl || IsOneControl(*up) || qobject_cast<QAbstractScrollArea*>(up);
        if (!inControl && widget->mapTo(content, QPoint(widget->width(), 0)).x() + content->x() > edge + 1) {
            const QString caption = Caption(*widget);
            past << (caption.isEmpty() ? NameOf(*widget) : QStringLiteral("%1 \"%2\"").arg(NameOf(*widget), caption));
        }
    }
    return past;
}

void CheckPage(QWidget& root, QScrollArea& page, QStringList& faults)
{
    if (page.horizontalScrollBar()->isVisible())
        faults << QStringLiteral("%1 scrolls sideways: its content needs %2 px, the page is %3 px wide; past its "
                                 "right edge: %4")
                      .arg(WidgetPath(root, page))
                      .arg(page.widget()->minimumSizeHint().width())
                      .arg(page.viewport()->width())
                      .arg(PastPageEdge(page).join(", "));
    CheckPageFoot(root, page, faults);
    CheckHelpButtons(root, page, faults);
}

// What a group box holds stays inside the room its style leaves within the frame (where a layout
// puts it): a control drawn on the frame's lines, or past them, is crowded or cut by them.
void CheckGroupFrame(QWidget& root, QGroupBox& box, QStringList& faults)
{
    if (box.isFlat())
        return;
    const QRect inside = box.contentsRect();
    for (QObject* object : box.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisible() || inside.contains(child->geometry()))
            continue;
        QStringList sides;
        const QRect at = child->geometry();
        if (at.top() < inside.top())
            sides << QStringLiteral("top");
        if (at.bottom() > inside.bottom())
            sides << QStringLiteral("bottom");
        if (at.left() < inside.left())
            sides << QStringLiteral("left");
        if (at.right() > inside.right())
            sides << QStringLiteral("right");
        faults << QStringLiteral("%1 touches the %2 frame of its group: it lies at %3,%4 %5, the frame leaves %6,%7 %8")
                      .arg(Described(root, *child), sides.join(QStringLiteral(" and ")))
                      .arg(at.x())
                      .arg(at.y())
                      .arg(SizeText(at.size()))
                      .arg(inside.x())
                      .arg(inside.y())
                      .arg(SizeText(inside.size()));
    }
}

// A list, tab widget or group that is shown but has no room at all to draw in.
void CheckDrawn(QWidget& root, QWidget& widget, QStringList& faults)
{
    if (qobject_cast<QSplitter*>(widget.parentWidget()))
        return;
    const bool container = qobject_cast<QTabWidget*>(&widget) || qobject_cast<QAbstractScrollArea*>(&widget)
                           || qobject_cast<QGroupBox*>(&widget);
    if (!container && !IsReadOrWorked(widget))
        return;
    // A tab whose page has less room than a line of text shows its caption over nothing.
    if (auto* tabs = qobject_cast<QTabWidget*>(&widget); tabs && tabs->currentWidget()) {
        const int line = tabs->fontMetrics().height();
        if (tabs->currentWidget()->height() < line)
            faults << QStringLiteral("%1 shows its tab \"%2\" with a page %3 px high, less than a line of text (%4 px)")
                          .arg(Described(root, widget), tabs->tabText(tabs->currentIndex()))
                          .arg(tabs->currentWidget()->height())
                          .arg(line);
    }
    const QSize needed = widget.minimumSizeHint();
    if ((widget.height() <= 0 && needed.height() > 0) || (widget.width() <= 0 && needed.width() > 0))
        faults << QStringLiteral("%1 is drawn %2, needs %3")
                      .arg(Described(root, widget), SizeText(widget.size()), SizeText(needed));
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
    CheckDrawn(root, parent, faults);
    CheckRightEdge(root, parent, faults);
    if (auto* bar = qobject_cast<QToolBar*>(&parent))
        CheckToolBar(root, *bar, faults);
    if (auto* box = qobject_cast<QGroupBox*>(&parent))
        CheckGroupFrame(root, *box, faults);
    if (QScrollArea* page = AsPage(parent))
        CheckPage(root, *page, faults);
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
    // What is not shown cannot be looked at: that is a fault, not a pass.
    if (!root.isVisible())
        faults << QStringLiteral("%1 is not shown: nothing of it could be checked").arg(NameOf(root));
    else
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
