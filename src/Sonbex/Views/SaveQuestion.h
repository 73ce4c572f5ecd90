#pragma once
// The question a graph window asks before unsaved data is lost when it
// closes: "&Yes", "&No", "&Cancel" and "N&o To All". One question object
// serves every window of a frame, so that after "N&o To All" the windows that
// close with it (Close All, quitting) close without asking again; the frame
// (or its owner) resets it once that round of closing is over.
//
// The four-button box is shown by a presenter (a message box on the desktop,
// a scripted answer in tests), since the prompt service knows three buttons.
// Threads: the GUI thread.

#include <functional>
#include <string>

namespace sonbex::views {

inline constexpr const char* kConfirmCaption = "Confirm";

enum class SaveAnswer { Yes, No, Cancel, NoToAll };

class SaveQuestion {
public:
    // Shows the question (text, caption) and returns the button chosen.
    using Presenter = std::function<SaveAnswer(const std::string& text, const std::string& caption)>;

    explicit SaveQuestion(Presenter presenter) : presenter_(std::move(presenter)) {}

    // Yes, No or Cancel; "N&o To All" answers No now and for every later
    // question until Reset. Without a presenter: Cancel (nothing is lost).
    SaveAnswer Ask();
    // True right after an "N&o To All" (until Reset).
    bool NoToAll() const { return noToAll_; }
    void Reset() { noToAll_ = false; }

private:
    Presenter presenter_;
    bool noToAll_ = false;
};

}  // namespace sonbex::views
