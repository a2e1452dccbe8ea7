#pragma once

#include "errortext.h"

#include <exception>
#include <utility>
#include <string>

#include <QString>

// The application's error box and its top-level error handler. Qt does not
// let an exception cross its event loop, so every entry point from Qt into
// our code runs through Guarded(), which hands any failure to the box.

// The executable's file name cut at its first ".", every letter after the
// first in lower case: "spooltab" gives "Spooltab".
QString ApplicationTitle();
QString ApplicationTitleFor(const QString& executablePath);

// The error box (through the operator-box seam): the critical icon, the
// application title, the message with its full stop, one "OK" button.
void ShowErrorBox(const QString& message);
void HandleException(std::exception_ptr error) noexcept;

template <class F>
void Guarded(F&& f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        HandleException(std::current_exception());
    }
}
