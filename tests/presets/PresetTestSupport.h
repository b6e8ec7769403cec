// Shared fixtures of the preset and project-state tests: a snapshot of the
// five parameter values, a preset folder emptied before every test, blocks
// built by hand, and byte buffers that end right at an unreadable page.
#pragma once

#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "PresetLibrary.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/fsuid.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace juce
{
// Readable failure messages for the JUCE types the tests compare.
inline void PrintTo (const MemoryBlock& block, std::ostream* os) { *os << block.getSize() << " bytes: " << block.toBase64Encoding(); }
inline void PrintTo (const StringArray& strings, std::ostream* os) { *os << "[" << strings.joinIntoString (" | ") << "]"; }
} // namespace juce

using ParameterValues = std::array<float, marrowtone::parameterTable.size()>;

// Values in host index order, compared bit for bit by ==.
inline ParameterValues parameterValues (TapeAudioProcessor& processor)
{
    ParameterValues values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = parameterValue (processor, marrowtone::parameterTable[i].id);
    return values;
}

inline void setParameterValues (TapeAudioProcessor& processor, const ParameterValues& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        setParameter (processor, marrowtone::parameterTable[i].id, values[i]);
}

// Sets values away from every default and every factory preset, and returns
// them as the parameters hold them once snapped to their steps.
inline ParameterValues setUnusualValues (TapeAudioProcessor& processor)
{
    setParameterValues (processor, { 7.77f, 12345.0f, -33.33f, 55.55f, 0.01f });
    return parameterValues (processor);
}

inline juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// A project-state block around the given text, with the length field the
// plug-in itself writes unless another is given.
inline juce::MemoryBlock stateBlock (const std::string& text, juce::uint32 magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline std::string stateText (const juce::MemoryBlock& block)
{
    return block.getSize() < 9 ? std::string() : std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

inline const std::string xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// Bytes placed so that the first byte past their end lies on a page that
// cannot be read: any read beyond the block crashes the test instead of
// passing unnoticed.
class GuardedBytes
{
public:
    explicit GuardedBytes (const juce::MemoryBlock& bytes)
    {
        const auto page = pageSize();
        const auto dataPages = (bytes.getSize() + page - 1) / page;
        mappedSize = (dataPages + 1) * page;
        mapping = mapPages (mappedSize);
        if (mapping == nullptr)
            throw std::bad_alloc();
        auto* guardPage = mapping + dataPages * page;
        makeUnreadable (guardPage, page);
        start = guardPage - bytes.getSize();
        if (bytes.getSize() > 0)
            std::memcpy (start, bytes.getData(), bytes.getSize());
        size = (int) bytes.getSize();
    }

    ~GuardedBytes() { unmapPages (mapping, mappedSize); }

    GuardedBytes (const GuardedBytes&) = delete;
    GuardedBytes& operator= (const GuardedBytes&) = delete;

    const void* data() const { return start; }
    int getSize() const { return size; }

private:
#ifdef _WIN32
    static size_t pageSize()
    {
        SYSTEM_INFO info {};
        GetSystemInfo (&info);
        return info.dwPageSize;
    }
    static char* mapPages (size_t bytes) { return static_cast<char*> (VirtualAlloc (nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)); }
    static void makeUnreadable (char* pages, size_t bytes)
    {
        DWORD previous = 0;
        VirtualProtect (pages, bytes, PAGE_NOACCESS, &previous);
    }
    static void unmapPages (char* pages, size_t) { VirtualFree (pages, 0, MEM_RELEASE); }
#else
    static size_t pageSize() { return (size_t) sysconf (_SC_PAGESIZE); }
    static char* mapPages (size_t bytes)
    {
        auto* pages = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return pages == MAP_FAILED ? nullptr : static_cast<char*> (pages);
    }
    static void makeUnreadable (char* pages, size_t bytes) { mprotect (pages, bytes, PROT_NONE); }
    static void unmapPages (char* pages, size_t bytes) { munmap (pages, bytes); }
#endif

    char* mapping = nullptr;
    size_t mappedSize = 0;
    char* start = nullptr;
    int size = 0;
};

// Root reads and writes through permission bits. So when the tests run as
// root, this thread takes a plain user's file-system identity for as long as
// this lives (setfsuid affects the calling thread only), and the folders
// above the given one, all inside the tests' scratch home, are opened for
// that user to pass through.
// A Windows folder's read-only attribute does not stop files being created
// in it, and Wine, where the Windows tests run, does not enforce access
// control lists: there the tests that need it are skipped.
class PlainUserAccess
{
public:
#ifdef _WIN32
    static constexpr bool possible = false;
    explicit PlainUserAccess (const juce::File&) {}
#else
    static constexpr bool possible = true;

    explicit PlainUserAccess (const juce::File& folder)
    {
        if (geteuid() != 0)
            return;

        const juce::File home (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
        for (auto dir = folder.getParentDirectory(); dir.isAChildOf (home) || dir == home; dir = dir.getParentDirectory())
        {
            using Status = struct stat;
            Status info {};
            stat (dir.getFullPathName().toRawUTF8(), &info);
            openedFolders.push_back ({ dir, info.st_mode & 07777 });
            chmod (dir.getFullPathName().toRawUTF8(), (info.st_mode & 07777) | 0111);
        }

        setfsuid (65534);
        tookOtherIdentity = true;
    }

    ~PlainUserAccess()
    {
        if (tookOtherIdentity)
            setfsuid (0);

        for (const auto& [dir, mode] : openedFolders)
            chmod (dir.getFullPathName().toRawUTF8(), mode);
    }

private:
    std::vector<std::pair<juce::File, mode_t>> openedFolders;
    bool tookOtherIdentity = false;
#endif

public:
    PlainUserAccess (const PlainUserAccess&) = delete;
    PlainUserAccess& operator= (const PlainUserAccess&) = delete;
};

// A file's or folder's permission bits, changed for as long as this lives.
class PermissionsWhileAlive
{
public:
    PermissionsWhileAlive (const juce::File& fileToChange, int mode, int restoredMode) :
        file (fileToChange),
        restored (restoredMode)
    {
        set (mode);
    }

    ~PermissionsWhileAlive() { set (restored); }

    PermissionsWhileAlive (const PermissionsWhileAlive&) = delete;
    PermissionsWhileAlive& operator= (const PermissionsWhileAlive&) = delete;

private:
    void set ([[maybe_unused]] int mode) const
    {
#ifndef _WIN32
        chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode);
#endif
    }

    juce::File file;
    int restored;
};

// A file or folder with other permission bits, seen as a plain user, for as
// long as this lives. The members go in reverse: root's identity comes back
// before the bits are restored.
class PlainUserSees
{
public:
    static constexpr bool possible = PlainUserAccess::possible;

    PlainUserSees (const juce::File& entry, int mode, int restoredMode, const juce::File& folderToPassThrough) :
        permissions (entry, mode, restoredMode),
        access (folderToPassThrough)
    {
    }

private:
    PermissionsWhileAlive permissions;
    PlainUserAccess access;
};

// Makes a folder read-only for as long as it lives.
struct ReadOnlyFolder : PlainUserSees
{
    explicit ReadOnlyFolder (const juce::File& folder) :
        PlainUserSees (folder, 0555, 0755, folder)
    {
    }
};

// Makes a file unreadable for as long as it lives, as a file of another
// owner with mode 600 is.
struct UnreadableFile : PlainUserSees
{
    explicit UnreadableFile (const juce::File& file) :
        PlainUserSees (file, 0, 0644, file.getParentDirectory())
    {
    }
};

// Every test starts from an empty preset folder, whatever ran before it in
// the same process.
class PresetFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = marrowtone::preparePresetFolder();
        folder.deleteRecursively();
        folder.createDirectory();
    }

    // Also removes anything a test placed beside the folder.
    void TearDown() override { folder.getParentDirectory().deleteRecursively(); }

    juce::File userFile (const juce::String& name) const { return folder.getChildFile (name + ".mtpreset"); }

    // Every entry of the folder, hidden ones included, as sorted names.
    juce::StringArray folderEntries() const
    {
        juce::StringArray names;
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (entry.getFileName());
        names.sort (false);
        return names;
    }

    juce::File folder;
};
