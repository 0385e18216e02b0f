#include "app/Program.h"

#include "platform/Edition.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int RunBrimlet(const TEditionProfile& edition, int argc, char** argv)
{
    FixEdition(edition);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(edition.ProgramName));

    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(edition.ProgramName));
    window.resize(1024, 700);
    window.show();

    // Start-up check for scripts and tests: report the shown window and leave.
    if (qEnvironmentVariableIsSet("BRIMLET_SMOKE")) {
        QTimer::singleShot(0, &app, [&] {
            std::printf("%s %s\n", window.isVisible() ? "shown" : "hidden",
                        qPrintable(window.windowTitle()));
            std::fflush(stdout);
            app.quit();
        });
    }
    return app.exec();
}
