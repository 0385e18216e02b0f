#include "app/Tcpupdate.h"

#include <utility>

TTcpUpdate::TTcpUpdate(TWebUpdateUi ui) : Ui(std::move(ui)) {}
void TTcpUpdate::AddFile(const QString&, const QString&, bool) {}
void TTcpUpdate::SetStatus(const QString&) {}
bool TTcpUpdate::ConnectToServer() { return false; }
bool TTcpUpdate::IsFileNewer(const QDateTime&) { return false; }
bool TTcpUpdate::FetchFile(QString*) { return false; }
bool TTcpUpdate::CheckForUpdates(const QDateTime&) { return false; }
bool TTcpUpdate::DownloadUpdates() { return false; }
bool TTcpUpdate::VerifyFile(const QString&, const QByteArray&, QString*) const { return false; }
bool TTcpUpdate::StartExtractor(const QString&, QString*) { return false; }
void TTcpUpdate::Refresh() {}
void TTcpUpdate::RemoveEntry(qsizetype) {}
bool WebUpdateRun(const QString&, const TWebUpdateUi&) { return false; }
