#pragma once

#include "errorbox.h"

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include <QObject>

// Connections into our code through the application's guard (Guarded):
// whatever a slot throws goes to the error box there, and never back
// through the emit that called it. Every connection from Qt into the
// window's code is made with ConnectGuarded; a call site never writes the
// guard by hand.

namespace GuardedDetail {

// A slot run through the guard. It takes as many of the signal's
// arguments as the slot does: Qt asks by trying the calls.
template <class Slot>
struct TGuardedSlot {
    Slot slot;

    template <class... Args>
        requires std::invocable<Slot&, Args...>
    void operator()(Args&&... args)
    {
        Guarded([&] { std::invoke(slot, std::forward<Args>(args)...); });
    }
};

} // namespace GuardedDetail

// `slot` is a callable, or a member function of `receiver`, which is also
// the connection's context: the connection goes with it.
template <class Sender, class Signal, class Receiver, class Slot>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver, Slot slot,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    if constexpr (std::is_member_function_pointer_v<Slot>) {
        auto bound = [receiver, slot](auto&&... args)
            -> decltype(std::invoke(slot, receiver, std::forward<decltype(args)>(args)...)) {
            return std::invoke(slot, receiver, std::forward<decltype(args)>(args)...);
        };
        return QObject::connect(sender, signal, receiver, GuardedDetail::TGuardedSlot<decltype(bound)>{bound}, type);
    } else {
        return QObject::connect(sender, signal, receiver, GuardedDetail::TGuardedSlot<Slot>{std::move(slot)}, type);
    }
}
