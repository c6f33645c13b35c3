/*
 * Reads a whole dump into one string and decodes it by fixed byte offsets into plain fields that a
 * test can compare. load() fills the string and calls parse(), which checks the header, builds the
 * stream directory and then decodes the streams it knows; parse() can also run alone on bytes set
 * by the caller. The lists are appended to, so each dump needs a fresh reader. On false, error
 * holds the reason and the lists keep what was decoded before it. elfBuildId() works apart from
 * this and gives a hex id to compare with a module's.
 */
#pragma once

// A small reader of minidumps for the tests: the header, the stream
// directory, the thread list with each thread's x86-64 context, the memory
// list, the module list with the CodeView build ids, the exception, the
// system information and the raw bytes of any other stream. Every offset is
// checked against the file, so a broken dump fails to load with a reason.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <elf.h>

namespace torvane::test {

class MinidumpReader {
public:
    struct Stream {
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        // An offset from the start of the file, like the other rva fields here, not an address in
        // the dumped process.
        std::uint32_t rva = 0;
    };
    struct Memory {
        std::uint64_t start = 0;
        std::uint32_t size = 0;
        std::uint32_t rva = 0;
        // The range is half open: with start 0x1000 and size 0x100, 0x10ff is covered and 0x1100
        // is not.
        bool covers(std::uint64_t address) const { return start <= address && address < start + size; }
    };
    struct Thread {
        std::uint32_t id = 0;
        Memory stack;
        std::uint32_t contextFlags = 0;
        std::uint64_t rip = 0;
        std::uint64_t rsp = 0;
    };
    struct Module {
        std::uint64_t base = 0;
        std::uint32_t size = 0;
        std::string name;
        // The GNU build id of a "BpEL" CodeView record, in hex.
        std::string buildId;
        bool contains(std::uint64_t address) const { return base <= address && address < base + size; }
    };
    struct Exception {
        std::uint32_t threadId = 0;
        std::uint32_t code = 0;
        std::uint32_t flags = 0;
        std::uint64_t address = 0;
        std::uint32_t contextRva = 0;
    };
    struct SystemInfo {
        std::uint16_t architecture = 0;
        std::uint8_t processors = 0;
        std::uint32_t platform = 0;
        std::string version;
    };

    // parse() decodes the types from here to kSystemInfo; a dump without one of them still loads,
    // and the matching fields keep their defaults.
    static constexpr std::uint32_t kThreadList = 3;
    static constexpr std::uint32_t kModuleList = 4;
    static constexpr std::uint32_t kMemoryList = 5;
    static constexpr std::uint32_t kException = 6;
    static constexpr std::uint32_t kSystemInfo = 7;
    // parse() does not decode the types from here down; a test takes their raw contents from
    // streamBytes().
    static constexpr std::uint32_t kLinuxCpuInfo = 0x47670003;
    static constexpr std::uint32_t kLinuxProcStatus = 0x47670004;
    static constexpr std::uint32_t kLinuxLsbRelease = 0x47670005;
    static constexpr std::uint32_t kLinuxCmdLine = 0x47670006;
    static constexpr std::uint32_t kLinuxEnviron = 0x47670007;
    static constexpr std::uint32_t kLinuxAuxv = 0x47670008;
    static constexpr std::uint32_t kLinuxMaps = 0x47670009;

    bool load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        // A file that cannot be opened leaves the string empty, so parse() reports it as a missing
        // signature.
        content << in.rdbuf();
        bytes = content.str();
        return parse();
    }

    bool parse()
    {
        // The number is "MDMP" read as a little-endian integer. The 32 bytes are the header, so
        // the fields read next are known to be present.
        if (!need(0, 32) || u32(0) != 0x504d444d)
            return fail("no MDMP signature");
        version = u32(4);
        const std::uint32_t count = u32(8);
        const std::uint32_t directory = u32(12);
        // The product is taken in 64 bits so that a huge count cannot wrap: 0x15555556 entries
        // would come out as just 8 bytes in 32 bits.
        if (!need(directory, std::uint64_t{count} * 12))
            return fail("stream directory outside the file");
        for (std::uint32_t i = 0; i < count; ++i) {
            Stream s{u32(directory + i * 12), u32(directory + i * 12 + 4), u32(directory + i * 12 + 8)};
            // An empty stream passes whatever its offset, since there is nothing to read from it.
            if (s.size > 0 && !need(s.rva, s.size))
                return fail("stream " + std::to_string(s.type) + " outside the file");
            streams.push_back(s);
        }
        if (const Stream* s = stream(kThreadList)) {
            const std::uint32_t n = u32(s->rva);
            // A 4-byte count comes before entries of 48 bytes, so two threads need 4 + 2 * 48 =
            // 100 bytes; a longer stream is accepted.
            if (s->size < 4 + n * 48u)
                return fail("thread list too short");
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t at = s->rva + 4 + i * 48;
                Thread t;
                t.id = u32(at);
                t.stack = {u64(at + 24), u32(at + 32), u32(at + 36)};
                const std::uint32_t contextSize = u32(at + 40);
                const std::uint32_t contextRva = u32(at + 44);
                // 1232 bytes is the size of the x86-64 CONTEXT structure. The register offsets
                // below hold for that layout alone, so any other size is refused before they are
                // used.
                if (contextSize != 1232 || !need(contextRva, contextSize))
                    return fail("thread context is not an AMD64 context");
                if (t.stack.size > 0 && !need(t.stack.rva, t.stack.size))
                    return fail("thread stack outside the file");
                t.contextFlags = u32(contextRva + 0x30);
                t.rsp = u64(contextRva + 0x98);
                t.rip = u64(contextRva + 0xf8);
                threads.push_back(t);
            }
        }
        if (const Stream* s = stream(kMemoryList)) {
            const std::uint32_t n = u32(s->rva);
            if (s->size < 4 + n * 16u)
                return fail("memory list too short");
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t at = s->rva + 4 + i * 16;
                Memory m{u64(at), u32(at + 8), u32(at + 12)};
                // Unlike a thread's stack, an empty range must still have its offset within the
                // file.
                if (!need(m.rva, m.size))
                    return fail("memory range outside the file");
                memory.push_back(m);
            }
        }
        if (const Stream* s = stream(kModuleList)) {
            const std::uint32_t n = u32(s->rva);
            if (s->size < 4 + n * 108u)
                return fail("module list too short");
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t at = s->rva + 4 + i * 108;
                Module m;
                m.base = u64(at);
                m.size = u32(at + 8);
                if (!readString(u32(at + 20), m.name))
                    return fail("module name outside the file");
                const std::uint32_t cvSize = u32(at + 76);
                const std::uint32_t cvRva = u32(at + 80);
                // A module without a CodeView record is accepted and keeps an empty build id.
                if (cvSize >= 4) {
                    if (!need(cvRva, cvSize))
                        return fail("CodeView record outside the file");
                    // Everything after the 4-byte signature is the id: a 24-byte record gives 20
                    // bytes, which are 40 hex digits. Records of another kind are passed over.
                    if (u32(cvRva) == 0x4270454c)
                        m.buildId = hex(bytes.substr(cvRva + 4, cvSize - 4));
                }
                modules.push_back(m);
            }
        }
        if (const Stream* s = stream(kException)) {
            // The last field read is the 4-byte context offset at 164, which ends at 168.
            if (s->size < 168)
                return fail("exception stream too short");
            exception = {u32(s->rva), u32(s->rva + 8), u32(s->rva + 12), u64(s->rva + 24), u32(s->rva + 164)};
        }
        if (const Stream* s = stream(kSystemInfo)) {
            if (s->size < 56)
                return fail("system information too short");
            system.architecture = u16(s->rva);
            system.processors = static_cast<std::uint8_t>(bytes[s->rva + 6]);
            system.platform = u32(s->rva + 20);
            if (!readString(u32(s->rva + 24), system.version))
                return fail("system version outside the file");
        }
        return true;
    }

    // When a type occurs twice, the first directory entry wins. The pointer leads into streams, so
    // it holds only until that vector changes.
    const Stream* stream(std::uint32_t type) const
    {
        for (const Stream& s : streams) {
            if (s.type == type)
                return &s;
        }
        return nullptr;
    }
    // A missing stream gives an empty string, not an error; stream() tells whether it is there.
    std::string streamBytes(std::uint32_t type) const
    {
        const Stream* s = stream(type);
        return s ? bytes.substr(s->rva, s->size) : std::string();
    }
    // Finds the first module whose range holds an address, such as a thread's rip; null when none
    // does.
    const Module* moduleAt(std::uint64_t address) const
    {
        for (const Module& m : modules) {
            if (m.contains(address))
                return &m;
        }
        return nullptr;
    }

    std::string bytes;
    std::string error;
    std::uint32_t version = 0;
    std::vector<Stream> streams;
    std::vector<Thread> threads;
    std::vector<Memory> memory;
    std::vector<Module> modules;
    Exception exception;
    SystemInfo system;

private:
    bool fail(const std::string& reason)
    {
        error = reason;
        return false;
    }
    // The range may end exactly at the end of the file: of 100 bytes, offset 96 with length 4
    // passes and 97 does not.
    bool need(std::uint64_t at, std::uint64_t length) const { return at + length <= bytes.size(); }
    template <typename T>
    T read(std::uint64_t at) const
    {
        // memcpy is used because offsets in a dump need not be aligned for T. Beyond the file the
        // result is zero, so callers check with need() first where a zero could pass for data.
        T value{};
        if (need(at, sizeof value))
            std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    }
    std::uint16_t u16(std::uint64_t at) const { return read<std::uint16_t>(at); }
    std::uint32_t u32(std::uint64_t at) const { return read<std::uint32_t>(at); }
    std::uint64_t u64(std::uint64_t at) const { return read<std::uint64_t>(at); }

    // A length-prefixed UTF-16 string; ASCII kept, everything else as '?'.
    bool readString(std::uint32_t at, std::string& out) const
    {
        if (!need(at, 4))
            return false;
        const std::uint32_t length = u32(at);
        // The length counts bytes and leaves out the 2-byte terminator: "ab" has length 4 and
        // takes 4 + 4 + 2 = 10 bytes in the file.
        if (length % 2 != 0 || !need(at + 4, length + 2))
            return false;
        for (std::uint32_t i = 0; i < length; i += 2) {
            const std::uint16_t unit = u16(at + 4 + i);
            out += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return true;
    }
    static std::string hex(const std::string& raw)
    {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        // The unsigned type matters: a negative char would give a negative index into digits.
        for (unsigned char c : raw) {
            out += digits[c >> 4];
            out += digits[c & 0xf];
        }
        return out;
    }

public:
    // The GNU build id of an ELF file in hex, read from its section headers'
    // notes; empty when it has none.
    static std::string elfBuildId(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        const std::string file = content.str();
        // A file that cannot be opened reads as empty and ends here as well.
        if (file.size() < sizeof(Elf64_Ehdr))
            return {};
        Elf64_Ehdr header;
        std::memcpy(&header, file.data(), sizeof header);
        for (unsigned i = 0; i < header.e_shnum; ++i) {
            const std::uint64_t at = header.e_shoff + std::uint64_t{i} * sizeof(Elf64_Shdr);
            if (at + sizeof(Elf64_Shdr) > file.size())
                return {};
            Elf64_Shdr section;
            std::memcpy(&section, file.data() + at, sizeof section);
            // Sections other than notes, or reaching beyond the file, are skipped and the search
            // goes on.
            if (section.sh_type != SHT_NOTE || section.sh_offset + section.sh_size > file.size())
                continue;
            std::uint64_t offset = section.sh_offset;
            const std::uint64_t end = section.sh_offset + section.sh_size;
            while (offset + sizeof(Elf64_Nhdr) <= end) {
                Elf64_Nhdr note;
                std::memcpy(&note, file.data() + offset, sizeof note);
                const std::uint64_t name = offset + sizeof note;
                // Name and descriptor are each padded to a multiple of 4, so a name of 5 bytes
                // takes 8. For a GNU build id the descriptor starts 12 + 4 = 16 bytes after the
                // note does.
                const std::uint64_t desc = name + ((note.n_namesz + 3u) & ~3u);
                if (desc + note.n_descsz > end)
                    break;
                // The name size counts the terminating zero, hence 4 for the three letters
                // compared.
                if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && file.compare(name, 3, "GNU") == 0)
                    return hex(file.substr(desc, note.n_descsz));
                offset = desc + ((note.n_descsz + 3u) & ~3u);
            }
        }
        return {};
    }
};

} // namespace torvane::test
