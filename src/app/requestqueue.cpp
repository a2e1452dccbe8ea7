/*
 * Runs requests in a loop inside the outermost Submit(), while nested calls only leave their
 * request in a single waiting slot.
 */
#include "requestqueue.h"

#include "errorbox.h"

#include <utility>

void TRequestQueue::Submit(TKind kind, TRequest request)
{
    if (m_running) {
        if (m_close)
            return;
        // The one case where the newer request is lost: a page turn arriving behind a waiting file
        // choice.
        if (!(m_waiting && m_waitingKind == TKind::FileChoice && kind == TKind::PageTurn)) {
            m_waiting = std::move(request);
            m_waitingKind = kind;
        }
        return;
    }

    // Clears the flag on every way out of the block, before the close below is called.
    struct TRunning {
        bool& flag;
        explicit TRunning(bool& f) : flag(f) { flag = true; }
        ~TRunning() { flag = false; }
    };
    {
        TRunning running(m_running);
        TRequest next = std::move(request);
        while (next) {
            Guarded(next);
            // The exchange empties the slot, so the request that runs next can fill it again.
            next = m_close ? TRequest() : std::exchange(m_waiting, TRequest());
        }
    }
    if (m_close)
        std::exchange(m_close, {})();
}

void TRequestQueue::CloseWhenIdle(std::function<void()> close)
{
    if (!m_running) {
        close();
        return;
    }
    m_close = std::move(close);
    m_waiting = {};
}
