// vemko-relink PAGE-ADDRESS: reads a page on standard input, relinks it as a Send would, with the
// extension table loaded as at launch, and writes the result to standard output.

#include "HtmlRelinker.h"
#include "InternetConfig.h"
#include "UrlResolution.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// All of standard input. A regular file is mapped whole, its pages taken straight from the
/// page cache; anything else is read in growing blocks, into memory that nothing fills first.
class Input
{
public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    ~Input()
    {
        if (m_mapped)
            ::munmap(m_mapped, m_size);
    }

    bool readAll(int fd)
    {
        struct stat status = {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at == 0 && status.st_size > 0) {
                const auto size = static_cast<std::size_t>(status.st_size);
                void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
                if (mapped != MAP_FAILED) {
                    m_mapped = mapped;
                    m_size = size;
                    return true;
                }
            }
        }
        for (;;) {
            if (m_size == m_capacity)
                reserve(std::max(m_capacity * 2, std::size_t{1} << 16));
            const ssize_t n = ::read(fd, m_bytes.get() + m_size, m_capacity - m_size);
            if (n == 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
            m_size += static_cast<std::size_t>(std::max<ssize_t>(n, 0));
        }
    }

    std::string_view bytes() const { return {m_mapped ? static_cast<const char*>(m_mapped) : m_bytes.get(), m_size}; }

private:
    void reserve(std::size_t capacity)
    {
        std::unique_ptr<char[]> bytes(new char[capacity]);
        if (m_size > 0)
            std::memcpy(bytes.get(), m_bytes.get(), m_size);
        m_bytes = std::move(bytes);
        m_capacity = capacity;
    }

    void* m_mapped = nullptr;
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

/// Writes all of the bytes to standard output; false once any write has failed.
bool writeOut(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vemko-relink PAGE-ADDRESS < page > relinked-page\n");
        return 2;
    }
    const QCoreApplication application(argc, argv);
    loadExtensionMappings();

    Input input;
    if (!input.readAll(STDIN_FILENO)) {
        std::perror("vemko-relink: reading the page");
        return 1;
    }
    const std::string_view page = input.bytes();

    // The relinked page comes in blocks; a failed write leaves the rest unwritten.
    bool written = true;
    const auto write = [&written](std::string_view block) { written = written && writeOut(block); };
    if (const auto base = baseAddressForRelinking(argv[1])) {
        FixedString address;
        address.assign(*base);
        relinkPage(address, page, extensionMappingTable(), write);
    } else {
        write(page);
    }
    if (!written) {
        std::perror("vemko-relink: writing the page");
        return 1;
    }
    return 0;
}
