#include <QApplication>
#include <gtest/gtest.h>

// Every test program gets a QApplication so widget and model code run alike; without a display
// the offscreen platform stands in.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
