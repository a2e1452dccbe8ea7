#include "errors.h"

#include <cerrno>
#include <cstring>

std::string TrimTrailingBlanksAndStops(std::string text)
{
    while (!text.empty()) {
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
    if (osError == EWOULDBLOCK)
        return "The process cannot access the file because it is being used by another process";
    return TrimTrailingBlanksAndStops(std::strerror(osError));
}

EFOpenError::EFOpenError(const std::string& path, int osError) : EFOpenError(path, OsErrorText(osError)) {}

EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : EError("Cannot open file \"" + path + "\". " + TrimTrailingBlanksAndStops(reason))
{
}

EFCreateError::EFCreateError(const std::string& path, int osError) : EFCreateError(path, OsErrorText(osError)) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& reason)
    : EError("Cannot create file \"" + path + "\". " + TrimTrailingBlanksAndStops(reason))
{
}

EListError::EListError(long long index) : EError("List index out of bounds (" + std::to_string(index) + ")") {}

EInOutError::EInOutError(int code) : EError(MessageFor(code)) {}

std::string EInOutError::MessageFor(int code)
{
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

int InOutCodeFromErrno(int osError)
{
    switch (osError) {
    case ENOENT: return 3;
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    case ENOSPC: return 101;
    case ENOTDIR: return 267;
    default: return osError;
    }
}
