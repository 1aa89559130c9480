/*
 * Turns an error text from the socket layer, the resolver or the TLS library into a translated
 * clause by looking for known English fragments in it. The fragments stand in one constant table,
 * and the first row that fits decides, so the order of the rows is part of the logic. The words
 * are only marked for translation in the table. They are translated at each lookup, so the result
 * follows the translators installed at that moment.
 */
#include "SystemErrorText.h"

#include <QCoreApplication>
#include <iterator>

namespace {

// One row of the table: a fragment to look for and the untranslated words that replace it. Both
// point at string literals, so nothing here is owned or freed.
struct KnownText
{
    // Compared as Latin-1, so keep it to plain ASCII. Several needles may share the same words,
    // which then need one translation between them.
    const char* needle; ///< found anywhere in the text, ignoring case
    const char* words;
};

// The more particular needles come first: OpenSSL names the certificate's fault before the
// "certificate verify failed" that ends every such handshake, and a resolver's message can
// carry "timed out" as well as its own news.
constexpr KnownText kKnownTexts[] = {
    {"certificate has expired", QT_TRANSLATE_NOOP("SystemErrorText", "the server's certificate has expired")},
    {"certificate is not yet valid", QT_TRANSLATE_NOOP("SystemErrorText", "the server's certificate is not valid yet")},
    {"self-signed certificate",
     QT_TRANSLATE_NOOP("SystemErrorText", "the server's certificate is signed by nobody this computer trusts")},
    {"self signed certificate",
     QT_TRANSLATE_NOOP("SystemErrorText", "the server's certificate is signed by nobody this computer trusts")},
    {"unable to get local issuer certificate",
     QT_TRANSLATE_NOOP("SystemErrorText", "the server's certificate is signed by nobody this computer trusts")},
    {"unable to get issuer certificate",
     QT_TRANSLATE_NOOP("SystemErrorText", "the server's certificate is signed by nobody this computer trusts")},
    {"certificate revoked", QT_TRANSLATE_NOOP("SystemErrorText", "the server's certificate has been revoked")},
    {"certificate verify failed",
     QT_TRANSLATE_NOOP("SystemErrorText", "the server's certificate could not be verified")},
    {"wrong version number",
     QT_TRANSLATE_NOOP("SystemErrorText", "the server does not answer in TLS on this port (check the port number)")},
    {"unsupported protocol",
     QT_TRANSLATE_NOOP("SystemErrorText", "the server offers only an old TLS version that is no longer safe")},
    {"handshake failure",
     QT_TRANSLATE_NOOP("SystemErrorText", "the server and Vemko have no TLS version or cipher in common")},
    {"unexpected eof", QT_TRANSLATE_NOOP("SystemErrorText", "the server closed the connection unexpectedly")},
    {"connection refused",
     QT_TRANSLATE_NOOP("SystemErrorText", "the server refused the connection (check the server's address and port)")},
    {"host not found", QT_TRANSLATE_NOOP("SystemErrorText", "no server of that name is known (check its spelling)")},
    {"name or service not known",
     QT_TRANSLATE_NOOP("SystemErrorText", "no server of that name is known (check its spelling)")},
    {"no address found", QT_TRANSLATE_NOOP("SystemErrorText", "the server's name has no address")},
    {"temporary dns error",
     QT_TRANSLATE_NOOP("SystemErrorText", "the name could not be looked up (is this computer online?)")},
    {"temporary failure in name resolution",
     QT_TRANSLATE_NOOP("SystemErrorText", "the name could not be looked up (is this computer online?)")},
    {"net unreachable",
     QT_TRANSLATE_NOOP("SystemErrorText", "the network cannot be reached (is this computer online?)")},
    {"network is unreachable",
     QT_TRANSLATE_NOOP("SystemErrorText", "the network cannot be reached (is this computer online?)")},
    {"host unreachable", QT_TRANSLATE_NOOP("SystemErrorText", "there is no route to the server")},
    {"no route to host", QT_TRANSLATE_NOOP("SystemErrorText", "there is no route to the server")},
    {"connection reset", QT_TRANSLATE_NOOP("SystemErrorText", "the server broke off the connection")},
    {"broken pipe", QT_TRANSLATE_NOOP("SystemErrorText", "the server broke off the connection")},
    {"connection aborted", QT_TRANSLATE_NOOP("SystemErrorText", "the connection was broken off on this computer")},
    {"software caused connection abort",
     QT_TRANSLATE_NOOP("SystemErrorText", "the connection was broken off on this computer")},
    {"timed out", QT_TRANSLATE_NOOP("SystemErrorText", "the server did not answer in time")},
    {"timeout", QT_TRANSLATE_NOOP("SystemErrorText", "the server did not answer in time")},
};

} // namespace

// The position of a fragment in the text plays no part, only its row: "certificate verify failed
// (self-signed certificate)" contains two needles and gives the self-signed words, because that
// row comes earlier.
QString systemErrorInOwnWords(QStringView original)
{
    for (const KnownText& known : kKnownTexts) {
        // The context must be the one used in the table's QT_TRANSLATE_NOOP marks, or the lookup
        // misses. Without a translation the English words come back, so a known text still gives a
        // non-empty result.
        if (original.contains(QLatin1String(known.needle), Qt::CaseInsensitive))
            return QCoreApplication::translate("SystemErrorText", known.words);
    }
    // An empty text ends here too, since no needle is empty.
    return {};
}
