#pragma once

#include "comm/Baseconverter.h"

// One device operation's hold on a converter's port: whatever the operation opens through it
// (or after Attach), the session closes when it ends, on every path out, exceptions included.
// A converter is never left open between commands; a failed open leaves the port to be closed
// too, which the session does.
//
//   TDeviceSession session(converter);
//   session.Open(true);          // raises on failure; the port is closed all the same
//   converter.DownloadConfig();
class TDeviceSession {
public:
    TDeviceSession() = default;
    explicit TDeviceSession(TBaseConverter& converter) : Converter(&converter) {}
    ~TDeviceSession() { Close(); }
    TDeviceSession(const TDeviceSession&) = delete;
    TDeviceSession& operator=(const TDeviceSession&) = delete;

    // Takes over a converter opened elsewhere (or about to be): it is closed when the session
    // ends. A converter held before is closed now.
    void Attach(TBaseConverter& converter)
    {
        if (Converter != &converter)
            Close();
        Converter = &converter;
    }
    // TBaseConverter::Open or Connect of the held converter.
    bool Open(bool skipSettings = false) { return Converter->Open(skipSettings); }
    bool Connect() { return Converter->Connect(); }
    // Closes the held converter now; the session then holds none.
    void Close() noexcept
    {
        TBaseConverter* converter = Converter;
        Converter = nullptr;
        if (!converter)
            return;
        try {
            converter->Close();
        } catch (...) {
            // Closing is a final step: nothing of the operation's outcome may be lost to it.
        }
    }
    TBaseConverter* Held() const { return Converter; }

private:
    TBaseConverter* Converter = nullptr;
};
