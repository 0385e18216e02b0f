#pragma once

// Pictures of widgets as a user sees them, for a look at the layout: kept in the folder that
// BRIMLET_SCREENSHOTS names, else written to the test's scratch folder.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

class TScreenshots {
public:
    explicit TScreenshots(const QString& scratch)
        : Folder(qEnvironmentVariableIsSet("BRIMLET_SCREENSHOTS") ? qEnvironmentVariable("BRIMLET_SCREENSHOTS") : scratch)
    {
        QDir().mkpath(Folder);
    }
    // The widget's picture, once pending events have run, as <name>.png.
    void Take(QWidget& widget, const QString& name) const
    {
        QCoreApplication::processEvents();
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(Folder + "/" + name + ".png")) << name.toStdString();
    }

    const QString Folder;
};
