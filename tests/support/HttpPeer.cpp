/*
 * Runs a Python server script as a child process, reads its port from standard output and kills it
 * on destruction.
 */
#include "support/HttpPeer.h"

THttpPeer::~THttpPeer()
{
    if (Process.state() != QProcess::NotRunning) {
        Process.kill();
        Process.waitForFinished(10000);
    }
}

bool THttpPeer::Start(const QString& folder, const QStringList& options)
{
    Process.start(QStringLiteral(BRIMLET_PYTHON3),
                  QStringList{QStringLiteral(BRIMLET_SOURCE_DIR "/tests/support/HttpPeer.py"), folder} + options);
    if (!Process.waitForStarted(10000)) {
        Why = Process.errorString();
        return false;
    }
    QByteArray line;
    // Output may arrive in pieces, so it accumulates until a newline, for at most 300 waits of 100
    // ms (30 s).
    for (int i = 0; i < 300 && !line.contains('\n'); ++i) {
        Process.waitForReadyRead(100);
        line += Process.readAllStandardOutput();
    }
    // Empty or non-numeric output converts to 0, which counts as failure.
    PortNumber = line.trimmed().toInt();
    if (PortNumber <= 0)
        Why = QString::fromLocal8Bit(Process.readAllStandardError());
    return PortNumber > 0;
}
