#pragma once

// Qt-free: runs inside a signal handler.

#include <sys/types.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>

namespace torvane {

// What the dump tells of the fault.
struct CrashInfo {
    // Kernel id of the faulting thread.
    pid_t threadId = 0;
    int signal = 0;
    // The signal's si_code.
    int code = 0;
    // The faulting address (si_addr) for a fault the kernel raised, else 0.
    std::uint64_t address = 0;
    // The thread's registers at the fault.
    const ucontext_t* context = nullptr;
};

// Writes a minidump of the calling process (x86-64 Linux) in the public
// minidump format: header and stream directory, system information, the
// exception, the faulting thread with its full register context and its
// stack (from 128 bytes below the stack pointer, at most kMaxStackBytes), a
// memory list of that stack, the modules mapped from files with their GNU
// build ids as CodeView records, and the Linux streams of /proc/cpuinfo,
// /proc/self/status, /etc/os-release, /proc/self/cmdline, /proc/self/auxv
// and /proc/self/maps. Neither the environment nor memory beyond the stack
// goes in: the copied stack stops where the process's argument and
// environment block begins.
//
// write() is async-signal-safe: it allocates nothing and calls only open,
// read, pwrite, close and uname; every buffer is a member, so an object is
// large (keep it in static storage or on the heap) and writes one dump at a
// time.
class MinidumpWriter {
public:
    static constexpr std::size_t kMaxStackBytes = 64 * 1024;
    static constexpr std::size_t kRedZoneBytes = 128;
    static constexpr std::size_t kMapsCapacity = 1024 * 1024;
    static constexpr std::size_t kMaxMappings = 16384;
    static constexpr std::size_t kMaxModules = 2048;
    static constexpr std::size_t kMaxFileStreamBytes = 1024 * 1024;
    static constexpr std::size_t kMaxBuildIdBytes = 64;
    static constexpr std::size_t kNameCapacity = 4096;

    MinidumpWriter() noexcept;
    MinidumpWriter(const MinidumpWriter&) = delete;
    MinidumpWriter& operator=(const MinidumpWriter&) = delete;

    // Reads what is better not read inside a signal handler (the processor
    // count); call once outside one.
    void prepare() noexcept;

    // Writes the dump into fd, a new empty file open for writing. False when
    // the dump could not be completed.
    bool write(int fd, const CrashInfo& info) noexcept;

private:
    struct Mapping {
        std::uint64_t start;
        std::uint64_t end;
        std::uint64_t offset;
        std::uint64_t inode;
        std::uint32_t nameOffset;
        std::uint32_t nameLength;
        bool readable;
    };
    struct Module {
        std::uint64_t base;
        std::uint64_t size;
        std::uint32_t nameRva;
        std::uint32_t cvRva;
        std::uint32_t cvSize;
    };
    struct Location {
        std::uint32_t size = 0;
        std::uint32_t rva = 0;
    };

    void readMaps() noexcept;
    bool isReadable(std::uint64_t address, std::uint64_t length) const noexcept;
    const Mapping* mappingAt(std::uint64_t address) const noexcept;
    std::size_t buildId(std::uint64_t base, std::uint8_t* out) const noexcept;

    std::uint32_t append(const void* data, std::size_t length) noexcept;
    void align() noexcept;
    std::uint32_t appendString(const char* text, std::size_t length) noexcept;
    Location appendFile(const char* path) noexcept;

    Location writeContext(const ucontext_t& context) noexcept;
    Location writeStack(std::uint64_t stackPointer, std::uint64_t& start) noexcept;
    Location writeSystemInfo() noexcept;
    Location writeModules() noexcept;

    int m_fd = -1;
    std::uint32_t m_offset = 0;
    bool m_failed = false;
    unsigned m_processors = 1;

    char m_maps[kMapsCapacity];
    std::size_t m_mapsLength = 0;
    Mapping m_mappings[kMaxMappings];
    std::size_t m_mappingCount = 0;
    Module m_modules[kMaxModules];
    char16_t m_name[kNameCapacity + 1];
    char m_io[64 * 1024];
};

} // namespace torvane
