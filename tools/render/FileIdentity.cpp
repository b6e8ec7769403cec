#include "FileIdentity.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace marrowtone::render
{
#ifdef _WIN32
// Windows' stat() leaves the file number at zero, which would make every
// file the same; the handle's information holds the real one. A folder
// opens only with backup semantics.
std::optional<FileIdentity> identityOf (const juce::File& file)
{
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION information {};
    const auto known = GetFileInformationByHandle (handle, &information) != 0;
    CloseHandle (handle);
    if (!known)
        return std::nullopt;

    return FileIdentity { information.dwVolumeSerialNumber,
                          ((std::uint64_t) information.nFileIndexHigh << 32) | information.nFileIndexLow };
}
#else
std::optional<FileIdentity> identityOf (const juce::File& file)
{
    struct stat status
    {
    };
    if (stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;

    return FileIdentity { (std::uint64_t) status.st_dev, (std::uint64_t) status.st_ino };
}
#endif
} // namespace marrowtone::render
