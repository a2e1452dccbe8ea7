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

// The operating system's description of errno value `osError`, with trailing
// blanks and full stops removed.
std::string OsErrorText(int osError);
std::string TrimTrailingBlanksAndStops(std::string text);

