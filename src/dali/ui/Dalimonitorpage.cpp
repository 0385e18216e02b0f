// The DALI gateway page's bus monitor (tab "DALI Monitor"): while its box is ticked, the timer
// keeps the gateway open and fetches the frames the gateway saw on the DALI line; the list can be
// cleared and saved.
#include "dali/ui/Dalipage.h"

#include "dali/Daliconverter.h"
#include "dali/Dalimonitorlist.h"
#include "dali/ui/Dalipageparts.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// Builds the widgets and wires the two buttons. The check box gets no handler here:
// DALIMonitorTimerTimer reads its state on the next tick, so ticking it takes effect up to a
// second later. MonitorList is parented to the page because setModel does not take ownership of a
// model.
void TDaliPage::BuildMonitorTab()
{
    auto* layout = new QVBoxLayout(tsDALIMonitor);
    auto* bar = new QHBoxLayout;
    cbDALIMonitor = Named(new QCheckBox(QStringLiteral("Enable DALI monitor"), tsDALIMonitor), "cbDALIMonitor");
    Button34 = Named(new QPushButton(QStringLiteral("Clear log"), tsDALIMonitor), "Button34");
    Button35 = Named(new QPushButton(QStringLiteral("Save log.."), tsDALIMonitor), "Button35");
    bar->addWidget(cbDALIMonitor);
    bar->addWidget(Button34);
    bar->addWidget(Button35);
    bar->addStretch(1);
    layout->addLayout(bar);
    MonitorList = new TDaliMonitorList(this);
    lDALIMonitor = Named(new QTableView(tsDALIMonitor), "lDALIMonitor");
    lDALIMonitor->setModel(MonitorList);
    lDALIMonitor->setSelectionBehavior(QAbstractItemView::SelectRows);
    lDALIMonitor->verticalHeader()->hide();
    lDALIMonitor->horizontalHeader()->setStretchLastSection(true);
    lDALIMonitor->setColumnWidth(TMonitorRow::Description, 360);
    layout->addWidget(lDALIMonitor, 1);
    connect(Button34, &QPushButton::clicked, this, [this] { MonitorList->Clear(); });
    connect(Button35, &QPushButton::clicked, this, [this] { Button35Click(); });
}

// Unticks the box and runs the tick handler directly, so the gateway is closed before this returns
// rather than at the next tick. The direct call also goes past RunTick, which would drop it while
// a command runs. A gateway still held after the box was unticked is closed too.
void TDaliPage::StopMonitor()
{
    // The older build's page has no monitor.
    if (!cbDALIMonitor || (!cbDALIMonitor->isChecked() && !MonitorConverter))
        return;
    cbDALIMonitor->setChecked(false);
    DALIMonitorTimerTimer();
}

// One step of the monitor. The timer is stopped first and restarted at the end, so the interval
// counts from the end of a step and a slow poll cannot pile up ticks.
void TDaliPage::DALIMonitorTimerTimer()
{
    DALIMonitorTimer->stop();
    if (!Edition().HasDaliMonitor)
        return;
    if (cbDALIMonitor->isChecked()) {
        DALIMonitorTimer->setInterval(100);
        // State 0 means no start was tried since the box was ticked. It becomes 100 before the
        // attempt, so a failed start is not repeated ten times a second; unticking the box sets it
        // back to 0.
        if (MonitorState == 0) {
            MonitorState = 100;
            TTreeNode* node = Host().SelectedNode();
            if (node && (node->Level() == 1 || node->Level() == 2)) {
                TDaliConverter* gateway = nullptr;
                try {
                    gateway = dynamic_cast<TDaliConverter*>(Host().SelectedConverter());
                    if (gateway) {
                        gateway->OpenDali(false, true);
                        gateway->monitorActive = true;
                        // Set last, after everything that may throw: the handler below takes a
                        // null MonitorConverter as a failed start and closes the port.
                        MonitorConverter = gateway;
                    }
                } catch (const std::exception&) {
                    // A failed start is silent; the port it may have opened is not left open.
                    if (gateway && !MonitorConverter) {
                        try {
                            gateway->Close();
                        } catch (const std::exception&) {
                        }
                    }
                }
            }
        } else if (MonitorConverter) {
            MonitorConverter->PollMonitor(*MonitorList);
        }
    } else {
        MonitorState = 0;
        DALIMonitorTimer->setInterval(1000);
        if (MonitorConverter) {
            // The flag falls before the port closes, and the pointer is dropped even when Close
            // throws, so later ticks do not poll this gateway.
            MonitorConverter->monitorActive = false;
            try {
                MonitorConverter->Close();
            } catch (const std::exception&) {
            }
            MonitorConverter = nullptr;
        }
    }
    DALIMonitorTimer->start();
}

void TDaliPage::Button35Click()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Title = QStringLiteral("SAVE DALIMonitor log...");
    request.Filter = QStringLiteral("DALIMonitor files|*.txt|All files|*.*");
    request.DefaultExt = QStringLiteral("txt");
    request.FileName = QStringLiteral(".");
    // An empty path means the dialog was cancelled, and nothing is written.
    const QString path = ShowFileDialog(Host().DialogParent(), request);
    if (path.isEmpty())
        return;
    try {
        SaveDaliMonitorLog(*MonitorList, path);
    } catch (const Exception& e) {
        ShowErrorBox(Host().DialogParent(), ExceptionText(e), QStringLiteral("SAVE ERRROR"));
    }
}
