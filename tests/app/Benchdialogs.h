#pragma once

// The scripted dialogs of the tests, for units that also include the main window's header (whose
// own message-box seam clashes with the dialog layer's names): boxes and file dialogs as plain
// records.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct TBenchBox {
    QString Text;
    QString Caption;
    bool ErrorIcon = false;
};

class TBenchDialogs {
public:
    TBenchDialogs();
    ~TBenchDialogs();
    void ChooseFile(const QString& path);
    std::vector<TBenchBox> Boxes() const;
    QStringList FileDialogTitles() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};
