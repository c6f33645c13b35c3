/*
 * Writes a minidump of one crashed thread to an open file from inside a signal handler, so it
 * works in fixed buffers and allocates nothing. It first reads the process's memory map, because
 * the stack and module memory it copies is checked against that map. It then reserves room for the
 * header and directory, appends the streams one after another while noting where each landed, and
 * finally goes back to fill in the start. All output passes through append, which tracks the
 * offset and keeps a failure flag; once that is set, nothing more is written and the dump is
 * reported as failed.
 */
#include "platform/minidumpwriter.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#if defined(__x86_64__)
#include <cpuid.h>
#endif
#include <elf.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

// glibc: the stack pointer the process started with. Above it lie argc, the
// argument and environment pointers, the auxiliary vector and their strings.
extern "C" void* __libc_stack_end;

namespace torvane {

namespace {

// The minidump format's constants.
constexpr std::uint32_t kSignature = 0x504d444d; // "MDMP"
constexpr std::uint32_t kVersion = 0xa793;
constexpr std::uint32_t kThreadListStream = 3;
constexpr std::uint32_t kModuleListStream = 4;
constexpr std::uint32_t kMemoryListStream = 5;
constexpr std::uint32_t kExceptionStream = 6;
constexpr std::uint32_t kSystemInfoStream = 7;
constexpr std::uint32_t kLinuxCpuInfoStream = 0x47670003;
constexpr std::uint32_t kLinuxProcStatusStream = 0x47670004;
constexpr std::uint32_t kLinuxLsbReleaseStream = 0x47670005;
constexpr std::uint32_t kLinuxCmdLineStream = 0x47670006;
constexpr std::uint32_t kLinuxAuxvStream = 0x47670008;
constexpr std::uint32_t kLinuxMapsStream = 0x47670009;
// Sizes both the reserved directory and the entries array in write, so it must grow together with
// the streams stored there.
constexpr unsigned kStreamCount = 11;

// Sizes of the format's packed records. They are filled through byte offsets rather than C++
// structs, whose padding would differ: a module record begins with a 64-bit field, so a struct
// would be rounded up from 108 to 112 bytes.
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDirectoryEntrySize = 12;
constexpr std::size_t kThreadSize = 48;
constexpr std::size_t kMemoryDescriptorSize = 16;
constexpr std::size_t kExceptionStreamSize = 168;
constexpr std::size_t kSystemInfoSize = 56;
constexpr std::size_t kModuleSize = 108;

constexpr std::uint16_t kArchitectureAmd64 = 9;
constexpr std::uint32_t kPlatformLinux = 0x8201;
constexpr std::uint32_t kFixedFileInfoSignature = 0xfeef04bd;

// The AMD64 thread context: 1232 bytes; the offsets of its fields.
constexpr std::size_t kContextSize = 1232;
constexpr std::uint32_t kContextAmd64 = 0x00100000;
constexpr std::uint32_t kContextControl = 0x1;
constexpr std::uint32_t kContextInteger = 0x2;
constexpr std::uint32_t kContextSegments = 0x4;
constexpr std::uint32_t kContextFloatingPoint = 0x8;
constexpr std::size_t kContextFlagsAt = 0x30;
constexpr std::size_t kMxCsrAt = 0x34;
constexpr std::size_t kSegCsAt = 0x38;
constexpr std::size_t kSegFsAt = 0x3e;
constexpr std::size_t kSegGsAt = 0x40;
constexpr std::size_t kSegSsAt = 0x42;
constexpr std::size_t kEFlagsAt = 0x44;
// Sixteen 8-byte registers follow from here: 0x78 + 16 * 8 = 0xf8, which is where Rip stands.
constexpr std::size_t kRaxAt = 0x78;
constexpr std::size_t kRipAt = 0xf8;
constexpr std::size_t kFloatSaveAt = 0x100;
constexpr std::size_t kFloatSaveSize = 512;

// CodeView record of an ELF module: this signature, then the build id.
constexpr std::uint32_t kCodeViewElfBuildId = 0x4270454c; // "BpEL"

// Stores a field at any address; memcpy is needed because fields can be unaligned, such as the
// 64-bit stack start at byte 28 of the thread list. Callers name T explicitly, since it decides
// how many bytes are written.
template <typename T>
void put(std::uint8_t* at, T value) noexcept
{
    std::memcpy(at, &value, sizeof value);
}

bool isHex(char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads hex digits up to the first other character and leaves p there, so the caller can go on
// with the separator; no digits give 0. Setting bit 0x20 turns upper case into lower: "1F" gives 1
// * 16 + 15 = 31.
std::uint64_t parseHex(const char*& p, const char* end) noexcept
{
    std::uint64_t value = 0;
    while (p < end && isHex(*p)) {
        const char c = *p++;
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

std::uint64_t parseDecimal(const char*& p, const char* end) noexcept
{
    std::uint64_t value = 0;
    while (p < end && *p >= '0' && *p <= '9')
        value = value * 10 + static_cast<std::uint64_t>(*p++ - '0');
    return value;
}

void skip(const char*& p, const char* end, char c) noexcept
{
    while (p < end && *p == c)
        ++p;
}

void skipUntil(const char*& p, const char* end, char c) noexcept
{
    while (p < end && *p != c)
        ++p;
}

bool startsWith(const char* text, std::size_t length, const char* prefix) noexcept
{
    const std::size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

// One read, resumed when a signal interrupts it.
ssize_t readResumed(int fd, void* buffer, std::size_t length) noexcept
{
    ssize_t n = 0;
    do {
        n = ::read(fd, buffer, length);
    } while (n < 0 && errno == EINTR);
    return n;
}

std::size_t textLength(const char* text, std::size_t capacity) noexcept
{
    std::size_t n = 0;
    while (n < capacity && text[n] != '\0')
        ++n;
    return n;
}

} // namespace

MinidumpWriter::MinidumpWriter() noexcept = default;

// Asks for the processor count ahead of a crash, so that write only has to read a number. A failed
// query counts as one processor.
void MinidumpWriter::prepare() noexcept
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    m_processors = count > 0 ? static_cast<unsigned>(count) : 1;
}

// Writes at the current offset and returns where the data begins, which callers store as its
// position in the dump. Each write carries its own position, so the descriptor's is neither used
// nor moved. After a failure the call does nothing and returns the unchanged offset; callers need
// not check, since write reports the flag at the end.
std::uint32_t MinidumpWriter::append(const void* data, std::size_t length) noexcept
{
    const std::uint32_t at = m_offset;
    if (m_failed)
        return at;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < length) {
        // The system call itself: the stack copied here holds the poisoned
        // guard bytes of an address-sanitized build, which its pwrite
        // wrapper would report instead of writing.
        const auto n = static_cast<ssize_t>(
            ::syscall(SYS_pwrite64, m_fd, bytes + done, length - done, static_cast<off_t>(m_offset + done)));
        if (n < 0 && errno == EINTR)
            continue;
        // An unreadable source address makes the system call return an error instead of raising a
        // second fault, so it ends here like a full disk.
        if (n <= 0) {
            m_failed = true;
            return at;
        }
        done += static_cast<std::size_t>(n);
    }
    // Positions in the dump are 32 bits wide, so data that would move the offset past 0xffffffff
    // fails the whole dump instead of wrapping.
    if (m_offset + length > 0xffffffffu) {
        m_failed = true;
        return at;
    }
    m_offset += static_cast<std::uint32_t>(length);
    return at;
}

// Pads with zeros to the next multiple of 8: offset 164 gets 4 bytes and becomes 168. It has to
// come before the append whose position is stored.
void MinidumpWriter::align() noexcept
{
    static const char zeros[8] = {};
    if (m_offset % 8 != 0)
        append(zeros, 8 - m_offset % 8);
}

// Stores text as the format's string: a 32-bit length in bytes without the terminator, then the
// UTF-16 units and a null unit. For "abc" the length is 6 and 8 bytes follow.
std::uint32_t MinidumpWriter::appendString(const char* text, std::size_t length) noexcept
{
    // UTF-8 to UTF-16; a byte that starts no valid sequence stands for U+FFFD.
    std::size_t units = 0;
    std::size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    auto continuation = [&](std::size_t at) { return at < length && (s[at] & 0xc0) == 0x80; };
    // One pass can add a surrogate pair, so it starts only while two units fit; longer text is
    // cut.
    while (i < length && units + 2 <= kNameCapacity) {
        std::uint32_t code = 0xfffd;
        std::size_t size = 1;
        const unsigned char c = s[i];
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xe0) == 0xc0 && continuation(i + 1)) {
            code = (c & 0x1fu) << 6 | (s[i + 1] & 0x3fu);
            size = code >= 0x80 ? 2 : 1;
            code = code >= 0x80 ? code : 0xfffd;
        } else if ((c & 0xf0) == 0xe0 && continuation(i + 1) && continuation(i + 2)) {
            code = (c & 0x0fu) << 12 | (s[i + 1] & 0x3fu) << 6 | (s[i + 2] & 0x3fu);
            size = 3;
            // Overlong forms and encoded surrogates are replaced as a whole: ed a0 80 decodes to
            // 0xd800 and gives a single U+FFFD.
            if (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))
                code = 0xfffd;
        } else if ((c & 0xf8) == 0xf0 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
            code = (c & 0x07u) << 18 | (s[i + 1] & 0x3fu) << 12 | (s[i + 2] & 0x3fu) << 6 | (s[i + 3] & 0x3fu);
            size = 4;
            if (code < 0x10000 || code > 0x10ffff)
                code = 0xfffd;
        }
        i += size;
        // Splits a code above 0xffff: 0x1f600 less 0x10000 is 0xf600, whose upper bits give 0xd83d
        // and whose lower ten give 0xde00.
        if (code >= 0x10000) {
            code -= 0x10000;
            m_name[units++] = static_cast<char16_t>(0xd800 + (code >> 10));
            m_name[units++] = static_cast<char16_t>(0xdc00 + (code & 0x3ff));
        } else {
            m_name[units++] = static_cast<char16_t>(code);
        }
    }
    m_name[units] = 0;
    align();
    const std::uint32_t bytes = static_cast<std::uint32_t>(units * sizeof(char16_t));
    const std::uint32_t at = append(&bytes, sizeof bytes);
    append(m_name, (units + 1) * sizeof(char16_t));
    return at;
}

// Copies a file into the dump in pieces until it ends or the cap is reached. It reads to the end
// rather than asking for the size, because files under /proc commonly report 0. A file that cannot
// be opened does not set the failure flag, so the dump goes on without its content.
MinidumpWriter::Location MinidumpWriter::appendFile(const char* path) noexcept
{
    align();
    Location location;
    location.rva = m_offset;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return location;
    std::size_t total = 0;
    while (total < kMaxFileStreamBytes) {
        std::size_t want = sizeof m_io;
        if (want > kMaxFileStreamBytes - total)
            want = kMaxFileStreamBytes - total;
        const ssize_t n = readResumed(fd, m_io, want);
        if (n <= 0)
            break;
        append(m_io, static_cast<std::size_t>(n));
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    location.size = static_cast<std::uint32_t>(total);
    return location;
}

// Loads the memory map and splits it into m_mappings. The text must stay in m_maps for the rest of
// the dump: names are offsets into it, and write stores it as a stream of its own.
void MinidumpWriter::readMaps() noexcept
{
    m_mapsLength = 0;
    m_mappingCount = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (m_mapsLength < kMapsCapacity) {
        const ssize_t n = readResumed(fd, m_maps + m_mapsLength, kMapsCapacity - m_mapsLength);
        if (n <= 0)
            break;
        m_mapsLength += static_cast<std::size_t>(n);
    }
    ::close(fd);

    // "start-end perms offset dev inode   path", one mapping a line, sorted.
    const char* p = m_maps;
    const char* const end = m_maps + m_mapsLength;
    while (p < end && m_mappingCount < kMaxMappings) {
        const char* lineEnd = p;
        skipUntil(lineEnd, end, '\n');
        if (lineEnd == end)
            break; // a line cut by a full buffer
        // The slot is filled in place and counts only once m_mappingCount is raised. For a line
        // such as "10000-12000 r-xp 2000 08:01 77 /lib/a.so" it holds start 0x10000, end 0x12000,
        // readable, offset 0x2000, inode 77 and the path; the device is skipped.
        Mapping& m = m_mappings[m_mappingCount];
        m.start = parseHex(p, lineEnd);
        skip(p, lineEnd, '-');
        m.end = parseHex(p, lineEnd);
        skip(p, lineEnd, ' ');
        m.readable = p < lineEnd && *p == 'r';
        skipUntil(p, lineEnd, ' ');
        skip(p, lineEnd, ' ');
        m.offset = parseHex(p, lineEnd);
        skip(p, lineEnd, ' ');
        skipUntil(p, lineEnd, ' ');
        skip(p, lineEnd, ' ');
        m.inode = parseDecimal(p, lineEnd);
        skip(p, lineEnd, ' ');
        m.nameOffset = static_cast<std::uint32_t>(p - m_maps);
        m.nameLength = static_cast<std::uint32_t>(lineEnd - p);
        const char* name = m_maps + m.nameOffset;
        // Pages whose reading has side effects or may fault are never read.
        if (startsWith(name, m.nameLength, "[vvar") || startsWith(name, m.nameLength, "/dev/"))
            m.readable = false;
        if (m.end > m.start)
            ++m_mappingCount;
        p = lineEnd + 1;
    }
}

// Binary search for the first mapping that ends above the address; it relies on the ascending
// order of the map. With 0x1000-0x2000 and 0x3000-0x4000, address 0x2000 finds the second one,
// which starts too late, so the result is null.
const MinidumpWriter::Mapping* MinidumpWriter::mappingAt(std::uint64_t address) const noexcept
{
    std::size_t low = 0;
    std::size_t high = m_mappingCount;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (m_mappings[mid].end <= address)
            low = mid + 1;
        else
            high = mid;
    }
    if (low < m_mappingCount && m_mappings[low].start <= address && address < m_mappings[low].end)
        return &m_mappings[low];
    return nullptr;
}

// True when the whole range lies in readable mappings, which may be several as long as they touch.
// An empty range and one that wraps past the top of the address space are refused.
bool MinidumpWriter::isReadable(std::uint64_t address, std::uint64_t length) const noexcept
{
    if (length == 0 || address + length < address)
        return false;
    const std::uint64_t last = address + length;
    while (true) {
        const Mapping* m = mappingAt(address);
        if (!m || !m->readable)
            return false;
        if (last <= m->end)
            return true;
        address = m->end;
    }
}

// Finds the GNU build id of the ELF image mapped at base and copies it to out, which must hold
// kMaxBuildIdBytes; longer ids are cut. Returns the length, or 0 when the headers do not fit or no
// such note is found.
std::size_t MinidumpWriter::buildId(std::uint64_t base, std::uint8_t* out) const noexcept
{
    // Read from the module's own mapped pages, each range checked first.
    if (!isReadable(base, sizeof(Elf64_Ehdr)))
        return 0;
    Elf64_Ehdr header;
    std::memcpy(&header, reinterpret_cast<const void*>(base), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > 4096)
        return 0;
    const std::uint64_t tableAt = base + header.e_phoff;
    if (!isReadable(tableAt, std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr)))
        return 0;
    const auto* table = reinterpret_cast<const Elf64_Phdr*>(tableAt);
    std::uint64_t lowest = ~std::uint64_t{0};
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        if (table[i].p_type == PT_LOAD && table[i].p_vaddr < lowest)
            lowest = table[i].p_vaddr;
    }
    if (lowest == ~std::uint64_t{0})
        return 0;
    // Distance between the addresses in the file and those in memory. A shared object linked from
    // 0 and mapped at 0x7f0000400000 gets that base as its bias, so a note at 0x2a8 is read at
    // 0x7f00004002a8. A fixed-address executable needs none.
    const std::uint64_t bias = header.e_type == ET_DYN ? base - (lowest & ~std::uint64_t{0xfff}) : 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        if (table[i].p_type != PT_NOTE)
            continue;
        const std::uint64_t notes = bias + table[i].p_vaddr;
        const std::uint64_t size = table[i].p_memsz;
        if (!isReadable(notes, size))
            continue;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(notes);
        std::uint64_t at = 0;
        while (at + sizeof(Elf64_Nhdr) <= size) {
            Elf64_Nhdr note;
            std::memcpy(&note, bytes + at, sizeof note);
            const std::uint64_t nameAt = at + sizeof note;
            // Name and descriptor are each padded to 4 bytes: a 12-byte header, "GNU" with its
            // null and a 20-byte id put the next note 36 bytes on. The sizes are widened to 64
            // bits first so that large ones cannot wrap.
            const std::uint64_t descAt = nameAt + ((std::uint64_t{note.n_namesz} + 3) & ~std::uint64_t{3});
            const std::uint64_t next = descAt + ((std::uint64_t{note.n_descsz} + 3) & ~std::uint64_t{3});
            // The whole note must lie inside the checked range before its name or id is read.
            if (next > size)
                break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(bytes + nameAt, "GNU", 4) == 0 &&
                note.n_descsz > 0) {
                const std::size_t n = note.n_descsz < kMaxBuildIdBytes ? note.n_descsz : kMaxBuildIdBytes;
                std::memcpy(out, bytes + descAt, n);
                return n;
            }
            at = next;
        }
    }
    return 0;
}

// Translates the registers saved at the signal into the format's AMD64 context; fields not set
// here stay zero. On another architecture it sets the failure flag, so write returns false.
MinidumpWriter::Location MinidumpWriter::writeContext(const ucontext_t& context) noexcept
{
    std::uint8_t bytes[kContextSize] = {};
#if defined(__x86_64__)
    const greg_t* g = context.uc_mcontext.gregs;
    put<std::uint32_t>(bytes + kContextFlagsAt,
                       kContextAmd64 | kContextControl | kContextInteger | kContextSegments | kContextFloatingPoint);
    // One saved 64-bit value packs four 16-bit selectors in the order cs, gs, fs, ss, which is not
    // the order of the context's fields.
    const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    put<std::uint16_t>(bytes + kSegCsAt, static_cast<std::uint16_t>(segments));
    put<std::uint16_t>(bytes + kSegGsAt, static_cast<std::uint16_t>(segments >> 16));
    put<std::uint16_t>(bytes + kSegFsAt, static_cast<std::uint16_t>(segments >> 32));
    put<std::uint16_t>(bytes + kSegSsAt, static_cast<std::uint16_t>(segments >> 48));
    put<std::uint32_t>(bytes + kEFlagsAt, static_cast<std::uint32_t>(g[REG_EFL]));
    // Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi, R8 to R15, in the context's order.
    const int order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                         REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    for (std::size_t i = 0; i < sizeof order / sizeof order[0]; ++i)
        put<std::uint64_t>(bytes + kRaxAt + 8 * i, static_cast<std::uint64_t>(g[order[i]]));
    put<std::uint64_t>(bytes + kRipAt, static_cast<std::uint64_t>(g[REG_RIP]));
    // The floating-point state is kept in the FXSAVE layout, as the context's is.
    if (const auto* fp = context.uc_mcontext.fpregs) {
        static_assert(sizeof(*fp) >= kFloatSaveSize, "FXSAVE area");
        std::memcpy(bytes + kFloatSaveAt, fp, kFloatSaveSize);
        put<std::uint32_t>(bytes + kMxCsrAt, fp->mxcsr);
    }
#else
    // Only the x86-64 context is known to this writer.
    (void)context;
    m_failed = true;
#endif
    align();
    Location location;
    location.size = kContextSize;
    location.rva = append(bytes, sizeof bytes);
    return location;
}

// Copies the stack from just below the stack pointer upward, where the callers' frames lie, and
// sets start to the first address copied. With no readable mapping there, as with a wild stack
// pointer, nothing is written and start keeps the caller's value.
MinidumpWriter::Location MinidumpWriter::writeStack(std::uint64_t stackPointer, std::uint64_t& start) noexcept
{
    Location location;
    // A leaf function may keep live data in the red zone below the stack pointer, so that is
    // copied too, unless it begins outside readable memory.
    std::uint64_t low = stackPointer >= kRedZoneBytes ? stackPointer - kRedZoneBytes : stackPointer;
    if (!isReadable(low, 1))
        low = stackPointer;
    const Mapping* mapping = mappingAt(low);
    if (!mapping || !mapping->readable)
        return location;
    std::uint64_t high = mapping->end;
    // A deep stack loses its outermost frames, not those nearest the crash.
    if (high - low > kMaxStackBytes)
        high = low + kMaxStackBytes;
    // The main thread's stack ends where the arguments and the environment begin.
    const auto environmentAt = reinterpret_cast<std::uint64_t>(__libc_stack_end);
    if (low < environmentAt && environmentAt < high)
        high = environmentAt;
    align();
    start = low;
    location.size = static_cast<std::uint32_t>(high - low);
    location.rva = append(reinterpret_cast<const void*>(low), high - low);
    return location;
}

// Builds the record that identifies processor and kernel. The uname text is appended ahead of the
// record, because the record holds the text's position.
MinidumpWriter::Location MinidumpWriter::writeSystemInfo() noexcept
{
    std::uint8_t bytes[kSystemInfoSize] = {};
    put<std::uint16_t>(bytes + 0, kArchitectureAmd64);

#if defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        put<std::uint32_t>(bytes + 32, b);
        put<std::uint32_t>(bytes + 36, d);
        put<std::uint32_t>(bytes + 40, c);
    }
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        // Family and model are spread over base and extended fields. For 0x906ea the family is 6
        // and the model 0xe with 9 above it, 0x9e; with stepping 0xa the revision becomes 0x9e0a.
        unsigned family = (a >> 8) & 0xf;
        unsigned model = (a >> 4) & 0xf;
        if (family == 0xf)
            family += (a >> 20) & 0xff;
        if (family == 0x6 || family >= 0xf)
            model |= ((a >> 16) & 0xf) << 4;
        put<std::uint16_t>(bytes + 2, static_cast<std::uint16_t>(family));
        put<std::uint16_t>(bytes + 4, static_cast<std::uint16_t>(model << 8 | (a & 0xf)));
        put<std::uint32_t>(bytes + 44, a);
        put<std::uint32_t>(bytes + 48, d);
    }
#endif
    bytes[6] = static_cast<std::uint8_t>(m_processors > 255 ? 255 : m_processors);
    put<std::uint32_t>(bytes + 20, kPlatformLinux);

    // The kernel's release as three numbers, and uname's whole text.
    struct utsname names {};
    std::uint32_t csd = 0;
    if (::uname(&names) == 0) {
        const char* p = names.release;
        const char* const end = names.release + textLength(names.release, sizeof names.release);
        std::uint32_t numbers[3] = {};
        // "6.8.0-45-generic" gives 6, 8 and 0; parsing ends at the first number not followed by a
        // dot, and numbers not reached stay 0.
        for (std::uint32_t& number : numbers) {
            number = static_cast<std::uint32_t>(parseDecimal(p, end));
            if (p < end && *p == '.')
                ++p;
            else
                break;
        }
        put<std::uint32_t>(bytes + 8, numbers[0]);
        put<std::uint32_t>(bytes + 12, numbers[1]);
        put<std::uint32_t>(bytes + 16, numbers[2]);
        char text[sizeof names.sysname + sizeof names.release + sizeof names.version + sizeof names.machine + 4];
        std::size_t n = 0;
        for (const char* part : {names.sysname, names.release, names.version, names.machine}) {
            if (n > 0)
                text[n++] = ' ';
            const std::size_t length = textLength(part, sizeof names.release);
            std::memcpy(text + n, part, length);
            n += length;
        }
        csd = appendString(text, n);
    }
    put<std::uint32_t>(bytes + 24, csd);
    align();
    Location location;
    location.size = kSystemInfoSize;
    location.rva = append(bytes, sizeof bytes);
    return location;
}

// Lists the mapped ELF files. Names and build ids are appended while the map is scanned, and only
// then the count and the fixed-size records, because the list must be one unbroken block that
// refers to them by position.
MinidumpWriter::Location MinidumpWriter::writeModules() noexcept
{
    // A module: a file mapped from its start, up to the last mapping of the
    // same file before another file's.
    std::size_t count = 0;
    for (std::size_t i = 0; i < m_mappingCount && count < kMaxModules; ++i) {
        const Mapping& m = m_mappings[i];
        const char* name = m_maps + m.nameOffset;
        // The readability check has to come before the comparison, which reads the mapped page
        // itself.
        if (m.offset != 0 || m.inode == 0 || m.nameLength == 0 || name[0] != '/' || !isReadable(m.start, SELFMAG) ||
            std::memcmp(reinterpret_cast<const void*>(m.start), ELFMAG, SELFMAG) != 0)
            continue;
        std::uint64_t end = m.end;
        for (std::size_t j = i + 1; j < m_mappingCount; ++j) {
            const Mapping& next = m_mappings[j];
            // Anonymous memory between two parts of a file neither ends the module nor extends it.
            if (next.nameLength == 0)
                continue;
            if (next.nameLength != m.nameLength || std::memcmp(m_maps + next.nameOffset, name, m.nameLength) != 0)
                break;
            if (next.offset == 0)
                break; // the same file mapped once more
            end = next.end;
        }
        Module& module = m_modules[count++];
        module.base = m.start;
        module.size = end - m.start;
        module.nameRva = appendString(name, m.nameLength);

        std::uint8_t record[4 + kMaxBuildIdBytes];
        put<std::uint32_t>(record, kCodeViewElfBuildId);
        const std::size_t idLength = buildId(m.start, record + 4);
        module.cvRva = 0;
        module.cvSize = 0;
        if (idLength > 0) {
            align();
            module.cvSize = static_cast<std::uint32_t>(4 + idLength);
            module.cvRva = append(record, module.cvSize);
        }
    }

    align();
    Location location;
    const std::uint32_t number = static_cast<std::uint32_t>(count);
    location.rva = append(&number, sizeof number);
    for (std::size_t i = 0; i < count; ++i) {
        const Module& module = m_modules[i];
        std::uint8_t bytes[kModuleSize] = {};
        put<std::uint64_t>(bytes + 0, module.base);
        put<std::uint32_t>(bytes + 8, static_cast<std::uint32_t>(module.size));
        put<std::uint32_t>(bytes + 20, module.nameRva);
        put<std::uint32_t>(bytes + 24, kFixedFileInfoSignature);
        put<std::uint32_t>(bytes + 28, 0x00010000u);
        put<std::uint32_t>(bytes + 76, module.cvSize);
        put<std::uint32_t>(bytes + 80, module.cvRva);
        append(bytes, sizeof bytes);
    }
    location.size = static_cast<std::uint32_t>(4 + count * kModuleSize);
    return location;
}

// Produces the whole dump in fd, which the caller opened and still has to close. Returns false for
// a negative descriptor, a null context or a failed write; the file may then hold a partial dump.
bool MinidumpWriter::write(int fd, const CrashInfo& info) noexcept
{
    if (fd < 0 || !info.context)
        return false;
    m_fd = fd;
    m_offset = 0;
    m_failed = false;
    readMaps();

    // Header and directory first, filled in last.
    std::uint8_t head[kHeaderSize + kStreamCount * kDirectoryEntrySize] = {};
    // Reserves 32 + 11 * 12 = 164 zero bytes; where the streams lie is known only after they are
    // written.
    append(head, sizeof head);
    struct Entry {
        std::uint32_t type;
        Location location;
    } entries[kStreamCount];
    unsigned streams = 0;

    // The context and stack go out first, because the records below refer to their positions.
    const Location context = writeContext(*info.context);
    std::uint64_t stackStart = 0;
#if defined(__x86_64__)
    const auto stackPointer = static_cast<std::uint64_t>(info.context->uc_mcontext.gregs[REG_RSP]);
#else
    const std::uint64_t stackPointer = 0;
#endif
    const Location stack = writeStack(stackPointer, stackStart);

    {
        std::uint8_t bytes[4 + kThreadSize] = {};
        put<std::uint32_t>(bytes + 0, 1);
        std::uint8_t* thread = bytes + 4;
        put<std::uint32_t>(thread + 0, static_cast<std::uint32_t>(info.threadId));
        put<std::uint64_t>(thread + 24, stackStart);
        put<std::uint32_t>(thread + 32, stack.size);
        put<std::uint32_t>(thread + 36, stack.rva);
        put<std::uint32_t>(thread + 40, context.size);
        put<std::uint32_t>(thread + 44, context.rva);
        align();
        entries[streams++] = {kThreadListStream, {sizeof bytes, append(bytes, sizeof bytes)}};
    }
    {
        std::uint8_t bytes[4 + kMemoryDescriptorSize] = {};
        // Without a copied stack the list is only its count of 0, 4 bytes long.
        const std::uint32_t ranges = stack.size > 0 ? 1 : 0;
        put<std::uint32_t>(bytes + 0, ranges);
        put<std::uint64_t>(bytes + 4, stackStart);
        put<std::uint32_t>(bytes + 12, stack.size);
        put<std::uint32_t>(bytes + 16, stack.rva);
        const std::uint32_t size = ranges > 0 ? sizeof bytes : 4;
        align();
        entries[streams++] = {kMemoryListStream, {size, append(bytes, size)}};
    }
    {
        std::uint8_t bytes[kExceptionStreamSize] = {};
        put<std::uint32_t>(bytes + 0, static_cast<std::uint32_t>(info.threadId));
        // The signal number takes the place of the exception code and si_code that of the flags;
        // the context is the same block the thread record points to.
        put<std::uint32_t>(bytes + 8, static_cast<std::uint32_t>(info.signal));
        put<std::uint32_t>(bytes + 12, static_cast<std::uint32_t>(info.code));
        put<std::uint64_t>(bytes + 24, info.address);
        put<std::uint32_t>(bytes + 160, context.size);
        put<std::uint32_t>(bytes + 164, context.rva);
        align();
        entries[streams++] = {kExceptionStream, {sizeof bytes, append(bytes, sizeof bytes)}};
    }
    entries[streams++] = {kSystemInfoStream, writeSystemInfo()};
    entries[streams++] = {kModuleListStream, writeModules()};
    entries[streams++] = {kLinuxCpuInfoStream, appendFile("/proc/cpuinfo")};
    entries[streams++] = {kLinuxProcStatusStream, appendFile("/proc/self/status")};
    entries[streams++] = {kLinuxLsbReleaseStream, appendFile("/etc/os-release")};
    entries[streams++] = {kLinuxCmdLineStream, appendFile("/proc/self/cmdline")};
    entries[streams++] = {kLinuxAuxvStream, appendFile("/proc/self/auxv")};
    align();
    entries[streams++] = {kLinuxMapsStream, {static_cast<std::uint32_t>(m_mapsLength), append(m_maps, m_mapsLength)}};

    put<std::uint32_t>(head + 0, kSignature);
    put<std::uint32_t>(head + 4, kVersion);
    put<std::uint32_t>(head + 8, streams);
    put<std::uint32_t>(head + 12, static_cast<std::uint32_t>(kHeaderSize));
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    put<std::uint32_t>(head + 20, static_cast<std::uint32_t>(now.tv_sec));
    for (unsigned i = 0; i < streams; ++i) {
        std::uint8_t* entry = head + kHeaderSize + i * kDirectoryEntrySize;
        put<std::uint32_t>(entry + 0, entries[i].type);
        put<std::uint32_t>(entry + 4, entries[i].location.size);
        put<std::uint32_t>(entry + 8, entries[i].location.rva);
    }
    // Goes back to the start to overwrite the reserved bytes through append. After an earlier
    // failure append does nothing, so the header is left unfilled.
    const std::uint32_t end = m_offset;
    m_offset = 0;
    append(head, sizeof head);
    m_offset = end;
    m_fd = -1;
    return !m_failed;
}

} // namespace torvane
