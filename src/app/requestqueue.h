#pragma once

#include <functional>

// Runs the window's requests (page turns, file choices) one at a time. A
// page build pumps events, so a new request can arrive while one runs; it
// is not run inside the running one but kept, the latest only, and run as
// soon as the running one returns. A page turn does not displace a waiting
// file choice: the file choice replaces the document the page turn was
// aimed at, and the list's selection must end up on the file shown.
//
// Each request's failure goes to the error box; the next request still runs.
class TRequestQueue {
public:
    enum class TKind { PageTurn, FileChoice };
    using TRequest = std::function<void()>;

    void Submit(TKind kind, TRequest request);
    bool Running() const { return m_running; }

    // Runs `close` once the running request has returned, at once when none
    // runs; waiting requests are dropped.
    void CloseWhenIdle(std::function<void()> close);

private:
    bool m_running = false;
    TKind m_waitingKind = TKind::PageTurn;
    TRequest m_waiting;
    std::function<void()> m_close;
};
