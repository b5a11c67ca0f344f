// Whether a request to close the window may end the program now. The page is
// asked first: it keeps the window open while it asks the user about work that
// would stop, and closes the window itself once the user agrees. A page that
// cannot be asked, has nothing to ask about, fails to answer or does not answer
// in time lets the window close, so the program can always be closed.
#pragma once

#include <chrono>
#include <optional>

namespace quellorn::host {

// How long the page has to answer before the window closes without it.
inline constexpr std::chrono::milliseconds kCloseAnswerTime{3000};

class CloseQuestion {
public:
    enum class Step {
        AskPage,   // put the question to the page and start the answer timer
        Close,     // end the program
        KeepOpen,  // the page asks the user and closes the window itself if they agree
        Wait,      // nothing to do: a question is pending, or this answer came too late
    };

    // A close request (window manager, title bar, the page's own close).
    Step requested(bool page_can_be_asked);
    // The page's answer: true keeps the window open; false or no answer (the
    // question failed) closes it.
    Step answered(std::optional<bool> keep_open);
    // The answer timer ran out.
    Step timed_out();

    bool asking() const { return asking_; }

private:
    bool asking_ = false;
};

}  // namespace quellorn::host
