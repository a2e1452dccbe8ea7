#pragma once

#include <exception>
#include <functional>

#include <QMetaObject>
#include <QObject>
#include <QThread>

// Runs `work` on a thread of its own while this thread's events go on
// (paints, timers, queued calls; holding a window's input off is the
// caller's part), and returns once it is done, rethrowing what it threw.
void RunAside(const std::function<void()>& work);

// Runs `call` on the thread of `context` and waits for its result: how work
// running aside puts a question to the operator. On that thread itself it
// just runs it. What `call` throws is rethrown here.
template <class T>
T OnThreadOf(QObject* context, const std::function<T()>& call)
{
    if (QThread::currentThread() == context->thread())
        return call();
    T result{};
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        context,
        [&] {
            try {
                result = call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    return result;
}
