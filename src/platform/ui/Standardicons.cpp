#include "platform/ui/Standardicons.h"

#include <QApplication>
#include <QHash>

QIcon StandardIcon(QStyle::StandardPixmap which)
{
    // Never destroyed: a static table would free its pixmaps after the application object is gone.
    static auto* made = new QHash<int, QIcon>;
    auto at = made->constFind(int(which));
    if (at == made->constEnd())
        at = made->insert(int(which), QApplication::style()->standardIcon(which));
    return *at;
}
