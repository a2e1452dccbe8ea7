/*
 * Composes the texts of the error types. Constructors given an errno value turn it into words and
 * delegate to the ones that take a reason.
 */
#include "errors.h"

#include <cerrno>
#include <cstring>

std::string TrimTrailingBlanksAndStops(std::string text)
{
    while (!text.empty()) {
        // Unsigned, so that the bytes of a UTF-8 character do not count as blanks where char is
        // signed.
        const unsigned char c = static_cast<unsigned char>(text.back());
        if (c == '.' || c <= ' ')
            text.pop_back();
        else
            break;
    }
    return text;
}

std::string OsErrorText(int osError)
{
    // The error a non-blocking flock gives when another holder has the lock.
    if (osError == EWOULDBLOCK)
        return "The process cannot access the file because it is being used by another process";
    return TrimTrailingBlanksAndStops(std::strerror(osError));
}

EFOpenError::EFOpenError(const std::string& path, int osError) : EFOpenError(path, OsErrorText(osError))
{
    // Set after delegating, since the other constructor leaves it 0.
    m_osError = osError;
}

EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : EError("Cannot open file \"" + path + "\". " + TrimTrailingBlanksAndStops(reason)), m_path(path),
      m_reason(TrimTrailingBlanksAndStops(reason))
{
}

EFCreateError::EFCreateError(const std::string& path, int osError) : EFCreateError(path, OsErrorText(osError)) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& reason)
    : EError("Cannot create file \"" + path + "\". " + TrimTrailingBlanksAndStops(reason))
{
}

EListError::EListError(long long index) : EError("List index out of bounds (" + std::to_string(index) + ")") {}
