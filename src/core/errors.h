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

    // What failed, for messages of other forms (the command line's).
    const std::string& Path() const { return m_path; }
    // The errno value, or 0 when the reason was given as a text.
    int OsError() const { return m_osError; }
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_path;
    int m_osError = 0;
    std::string m_reason;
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

