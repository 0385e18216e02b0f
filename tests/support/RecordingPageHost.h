#pragma once

// The shell's side of a family page, recorded, for tests that run a page without the main
// window: log lines, busy mode, registered commands and the commands run with their errors. The
// selected node is a converter node; the selected converter and the shown page are the test's.

#include "comm/Projectitem.h"
#include "comm/ui/Pagehost.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"

#include <QList>
#include <QStringList>
#include <exception>
#include <functional>

class TRecordingPageLog : public TPageLog {
public:
    void Log(const TBaseConverter*, const QString& text) override { Lines << text; }
    void LogText(const TBaseConverter*, const QString& tag, const QString& value) override { Lines << tag + ": " + value; }
    void LogInt(const TBaseConverter*, const QString& tag, qint32 number) override
    {
        Lines << tag + ": " + QString::number(number);
    }
    void LogError(const TBaseConverter*, const QString& message) override { Lines << "ERROR: " + message; }
    QStringList Lines;
};

class TConverterNode : public TTreeNode {
public:
    QString Text() const override { return QString(); }
    void SetText(const QString&) override {}
    TProjectItem* Object() const override { return nullptr; }
    void SetObject(TProjectItem*) override {}
    TItemKind Kind() const override { return TItemKind::Converter; }
    int Level() const override { return 1; }
};

class TRecordingPageHost : public TPageHost {
public:
    void SetBusy(bool busy) override { Busy = busy; }
    void ShowStatus(TBaseConverter*, const QString&, int) override {}
    TBaseConverter* SelectedConverter() override { return Selected; }
    void ShowConverterInfo(TBaseConverter*) override {}
    TPageLog* Log() override { return &Lines; }
    bool IsBusy() const override { return Busy; }
    TTreeNode* SelectedNode() override { return &Node; }
    TConverterFamilyPage* FamilyPageOf(const TBaseConverter&) override { return Shown; }
    void SetProjectActions(bool, bool) override {}
    void BindTestBench(TfrmTestBench*) override {}
    // A failure is kept in Errors; a host that shows it overrides Failed.
    void RunCommand(const std::function<void()>& command) override
    {
        ++Commands;
        try {
            command();
        } catch (const std::exception& e) {
            Failed(e);
        }
    }
    virtual void Failed(const std::exception& e) { Errors << QString::fromUtf8(e.what()); }
    void RegisterCommand(QAction* action) override { Registered << action; }
    void ChangeNodeNameOnExit(QLineEdit*) override {}
    bool IsAbortRequested() const override { return false; }
    void LowerAbortFlag() override {}
    bool IsPageFilling() const override { return false; }
    void SetPageFilling(bool) override {}
    bool IsTestModeOn() const override { return TestMode; }

    bool Busy = false;
    bool TestMode = false;
    TBaseConverter* Selected = nullptr;
    TConverterFamilyPage* Shown = nullptr;
    TConverterNode Node;
    TRecordingPageLog Lines;
    QList<QAction*> Registered;
    QStringList Errors;
    int Commands = 0;
};

// A host that shows an unhandled error in the platform's error box, as the shell does.
class TErrorBoxPageHost : public TRecordingPageHost {
public:
    void Failed(const std::exception& e) override { ShowErrorBox(nullptr, ExceptionText(e), QStringLiteral("Brimlet")); }
};
