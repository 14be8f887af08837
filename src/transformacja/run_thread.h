#pragma once
// A run on a thread of its own, so that the window's thread never waits on the file
// system (a FIFO without a writer, a stalled share): the window repaints and its
// progress box answers while the run opens, reads, converts and writes. The run's
// dialogs are still shown on the window's thread, modal and in the run's order: the
// run's thread waits for each to be closed.

#include <QObject>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "run/user_dialogs.h"

namespace transformacja {

// IUserDialogs for a run on another thread: each call is made on shown's own thread,
// through receiver's event queue, and waited for; ShowProgress is handed on without
// waiting.
class TThreadDialogs : public IUserDialogs {
public:
    // receiver lives on the thread of shown; both must outlive the object.
    TThreadDialogs(QObject* receiver, IUserDialogs& shown) : receiver_(receiver), shown_(shown) {}

    void ShowMessageBox(const std::string& text) override;
    void ShowClosingBox(const std::string& text, const TEndingDetail& detail) override;
    std::optional<std::string> ChooseInputFile() override;
    void ShowProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) override;

private:
    QObject* receiver_;
    IUserDialogs& shown_;
};

// Runs run on a thread of its own, marked as the run's (platform/run_stop.h), while the
// calling thread goes on with its events; returns once run has returned, with what it
// raised, if anything.
std::exception_ptr RunOnThreadOfItsOwn(const std::function<void()>& run);

}  // namespace transformacja
