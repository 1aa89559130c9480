/*
 * Builds random HTML-like text for comparing relinkers. The constructor fills a pool of 36
 * references: 24 composed ones, six fixed odd ones and six case variants. page() then strings
 * together fragments that draw from this pool until the wanted size is reached. One random
 * generator serves the pool and the pages, so within one build the same seed and the same sequence
 * of calls give the same pages, and a second page() call continues where the first stopped.
 */
#pragma once

#include <random>
#include <string>
#include <vector>

/// Pages made of the constructs the relinker looks at, with a small pool of references so that
/// keys repeat, differ only in letter case, nest in each other and stand side by side.
class PageGenerator
{
public:
    explicit PageGenerator(unsigned seed)
        : m_random(seed)
    {
        const std::vector<std::string> prefixes = {
            "", "", "", "./", "../", "../../", "/", "//cdn/", "http://other/", "#", "mailto:", "img/"};
        // The endings fall on both sides of the extension rule in ReferenceRelinker.cpp. Without
        // an entry in the table, ".htm" passes by its shape, while ".abcdef" is too long and
        // ".1234", ".a1" and ".x" have no letter after their first character.
        const std::vector<std::string> endings = {".gif", ".GIF", ".png", ".html",   ".htm", ".c",    ".pdf",
                                                  ".js",  ".css", ".x",   ".abcdef", "",     ".1234", ".a1"};
        for (int i = 0; i < 24; ++i) {
            std::string name = pick(prefixes) + word() + pick(endings);
            if (chance(10))
                name += "#part";
            if (chance(10))
                name += "?q=" + word();
            m_references.push_back(name);
        }
        m_references.push_back("");
        m_references.push_back("javascript:show('x')");
        m_references.push_back("javascript:go()");
        m_references.push_back("a\"b.gif");
        m_references.push_back("(x).gif");
        // At 304 bytes this is longer than the 255 bytes a FixedString holds.
        m_references.push_back(std::string(300, 'L') + ".gif");
        // Case variants of some of the pool.
        for (int i = 0; i < 6; ++i) {
            // A copy, because push_back may move the vector's contents and the original has to
            // stay in the pool beside its variant.
            std::string variant = m_references[static_cast<std::size_t>(i)];
            for (char& c : variant) {
                if (c >= 'a' && c <= 'z' && chance(2))
                    c = static_cast<char>(c - 'a' + 'A');
            }
            m_references.push_back(variant);
        }
    }

    // The last fragment is kept whole, so the result may be longer than size. A size of 0 gives an
    // empty page.
    std::string page(std::size_t size)
    {
        std::string text;
        while (text.size() < size)
            text += fragment();
        return text;
    }

private:
    std::string fragment()
    {
        // Drawn before the switch, so even fragments without a reference use up a random number.
        const std::string r = pick(m_references);
        switch (m_random() % 24) {
        case 0:
            return "<img src=\"" + r + "\">";
        case 1:
            return "<IMG SRC='" + r + "'>";
        case 2:
            return "<img src=" + r + " alt=x>";
        case 3:
            return "<img Src=" + r + ">";
        case 4:
            return "<a href=\"" + r + "\">link</a>";
        case 5:
            return "<a HREF=" + r + ">";
        case 6:
            return "<a href=" + r + " title=t>";
        case 7:
            return "<a Href='" + r + "'>";
        case 8:
            return "<td background=\"" + r + "\">";
        case 9:
            return "<td BACKGROUND='" + r + "'>";
        case 10:
            return "<td background=" + r + ">";
        case 11:
            return "<td background=" + r + " x>";
        case 12:
            return "url(" + r + ")";
        case 13:
            return "url('" + r + "')";
        case 14:
            return "url(\"" + r + "\")";
        case 15:
            return " \"" + r + "\" ";
        case 16:
            // Two references share the middle quote, so a replacement of the first has to leave
            // that quote in place for the second to be found.
            return "\"" + r + "\"" + pick(m_references) + "\"";
        case 17:
            return "Some text. With " + word() + "." + word() + " in it.\n";
        case 18:
            // This and the next case are attribute names cut short, which must not be taken for
            // HREF or SRC unless the following text completes them.
            return "HRE";
        case 19:
            return "SR";
        case 20:
            return "\r\n";
        case 21:
            return "(" + r + ")(" + pick(m_references) + ")";
        case 22:
            return noise();
        default:
            return "<p>" + word() + " " + word() + "</p>";
        }
    }

    std::string noise()
    {
        static const std::string alphabet = "\"'()<>.= #:/HREFSRCbackground\nx.gifa";
        std::string text;
        const int n = static_cast<int>(m_random() % 12);
        for (int i = 0; i < n; ++i)
            text += alphabet[m_random() % alphabet.size()];
        return text;
    }

    std::string word()
    {
        static const std::string letters = "abcdefghijklmnopqrstuvwxyz";
        std::string text;
        const int n = 1 + static_cast<int>(m_random() % 6);
        for (int i = 0; i < n; ++i)
            text += letters[m_random() % letters.size()];
        return text;
    }

    bool chance(unsigned oneIn) { return m_random() % oneIn == 0; }
    // The list must not be empty, since its size is the divisor. The result refers into the list,
    // so a caller that changes the list needs a copy.
    const std::string& pick(const std::vector<std::string>& from) { return from[m_random() % from.size()]; }

    std::mt19937 m_random;
    std::vector<std::string> m_references;
};
