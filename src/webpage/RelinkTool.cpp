// vemko-relink PAGE-ADDRESS: reads a page on standard input, relinks it as a Send would, with the
// extension table loaded as at launch, and writes the result to standard output.

#include "HtmlRelinker.h"
#include "InternetConfig.h"
#include "UrlResolution.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vemko-relink PAGE-ADDRESS < page > relinked-page\n");
        return 2;
    }
    const QCoreApplication application(argc, argv);
    loadExtensionMappings();

    std::string page;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        page.append(buffer, n);
    if (std::ferror(stdin)) {
        std::perror("vemko-relink: reading the page");
        return 1;
    }

    GrowableText text;
    text.assign(std::string_view(page));
    if (const auto base = baseAddressForRelinking(argv[1])) {
        FixedString address;
        address.assign(*base);
        relinkPage(address, text);
    }
    const std::string_view result = text.view();
    if (std::fwrite(result.data(), 1, result.size(), stdout) != result.size() || std::fflush(stdout) != 0) {
        std::perror("vemko-relink: writing the page");
        return 1;
    }
    return 0;
}
