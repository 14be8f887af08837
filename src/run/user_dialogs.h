#pragma once
// The run's only contact with the user.

#include <cstdint>
#include <optional>
#include <string>

#include "run/ending_detail.h"

namespace transformacja {

class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;

    // Shows text (UTF-8; point numbers and paths inside it are the file's own bytes)
    // in a modal box with one OK button; returns when the user has closed it.
    virtual void ShowMessageBox(const std::string& text) = 0;

    // Shows the box that ends a run: text as ShowMessageBox shows it, and beneath it
    // where and why the run ended (detail.Text empty: nothing to add). Shows text alone
    // unless overridden.
    virtual void ShowClosingBox(const std::string& text, const TEndingDetail& detail) {
        (void)detail;
        ShowMessageBox(text);
    }

    // Asks for the point list: the full path chosen or typed (it need not exist), or
    // nothing when the user cancels.
    virtual std::optional<std::string> ChooseInputFile() = 0;

    // Called between blocks of a conversion with how far the input has been read, so
    // that a long run can show that it is alive. Does nothing unless overridden.
    virtual void ShowProgress(std::uint64_t bytesRead, std::uint64_t totalBytes) {
        (void)bytesRead;
        (void)totalBytes;
    }
};

}  // namespace transformacja
