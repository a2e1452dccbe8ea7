#pragma once

#include <stdexcept>
#include <string>

// The project's one failure type: every error that reaches the operator is an
// EError (or derived) carrying the message the error box shows. Messages are
// UTF-8.
class EError : public std::runtime_error {
public:
    explicit EError(const std::string& message) : std::runtime_error(message) {}
};

// "Cannot open file "%s". %s"
class EFOpenError : public EError {
public:
    EFOpenError(const std::string& path, int osError);
    EFOpenError(const std::string& path, const std::string& reason);
};

// "Cannot create file "%s". %s"
class EFCreateError : public EError {
public:
    EFCreateError(const std::string& path, int osError);
    EFCreateError(const std::string& path, const std::string& reason);
};

// "List index out of bounds (%d)"
class EListError : public EError {
public:
    explicit EListError(long long index);
};

// Input/output error of the run-time library: the text follows the error code.
class EInOutError : public EError {
public:
    explicit EInOutError(int code);
    static std::string MessageFor(int code);
};

// The operating system's description of errno value `osError`, with trailing
// blanks and full stops removed.
std::string OsErrorText(int osError);
std::string TrimTrailingBlanksAndStops(std::string text);

// The run-time library's code for an errno value, as EInOutError expects it
// (2 file not found, 3 path not found, 4 too many open files, 5 access denied).
int InOutCodeFromErrno(int osError);
