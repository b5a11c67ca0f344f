#include "host/close_question.hpp"

namespace quellorn::host {

CloseQuestion::Step CloseQuestion::requested(bool page_can_be_asked) {
    // A second request while the page decides is the same request.
    if (asking_) return Step::Wait;
    if (!page_can_be_asked) return Step::Close;
    asking_ = true;
    return Step::AskPage;
}

CloseQuestion::Step CloseQuestion::answered(std::optional<bool> keep_open) {
    if (!asking_) return Step::Wait;
    asking_ = false;
    return keep_open.value_or(false) ? Step::KeepOpen : Step::Close;
}

CloseQuestion::Step CloseQuestion::timed_out() {
    if (!asking_) return Step::Wait;
    asking_ = false;
    return Step::Close;
}

}  // namespace quellorn::host
