#include "comm/ui/Editionparts.h"
#include "legacy/ui/Olderbuild.h"
#include "platform/Edition.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

// Every test program gets a QApplication so widget and model code run alike; without a display
// the offscreen platform stands in.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The tests run the older build too: its own parts are there as in Brimlet2020.
    SupplyEditionParts(Edition2020(), OlderBuildParts());
    // A box or dialog that a test did not script would wait for a click that never comes: fail
    // the test and answer it the cautious way instead.
    SetMessageBoxHook([](QWidget*, const TMessageBoxRequest& request) {
        ADD_FAILURE() << "unscripted message box \"" << request.Caption.toStdString() << "\": "
                      << request.Text.toStdString();
        return request.Buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Ok;
    });
    SetFileDialogHook([](QWidget*, const TFileDialogRequest& request) {
        ADD_FAILURE() << "unscripted file dialog \"" << request.Title.toStdString() << "\"";
        return QString();
    });
    SetInputBoxHook([](QWidget*, const TInputBoxRequest& request) -> std::optional<QString> {
        ADD_FAILURE() << "unscripted input box \"" << request.Caption.toStdString() << "\": "
                      << request.Prompt.toStdString();
        return std::nullopt;
    });
    SetDialogHook([](QDialog& dialog) {
        ADD_FAILURE() << "unscripted dialog \"" << dialog.objectName().toStdString() << "\" \""
                      << dialog.windowTitle().toStdString() << "\"";
        return int(QDialog::Rejected);
    });
    return RUN_ALL_TESTS();
}
