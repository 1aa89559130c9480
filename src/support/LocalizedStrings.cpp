#include "LocalizedStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <unordered_map>

namespace {

struct QStringHash
{
    std::size_t operator()(const QString& s) const noexcept { return qHash(s); }
};

// Node-based, so references handed out stay valid as the cache grows.
std::unordered_map<QString, QString, QStringHash>& cache()
{
    static std::unordered_map<QString, QString, QStringHash> entries;
    return entries;
}

} // namespace

const QString& localizedString(const char* key)
{
    return cachedLocalizedString(QString::fromUtf8(key ? key : ""));
}

const QString& cachedLocalizedString(const QString& key)
{
    auto& entries = cache();
    if (const auto it = entries.find(key); it != entries.end())
        return it->second;
    const QByteArray utf8 = key.toUtf8();
    QString text = QCoreApplication::translate("LocalizedStrings", utf8.constData());
    return entries.emplace(key, std::move(text)).first->second;
}

QString fillPlaceholders(QString format, const QStringList& arguments)
{
    qsizetype from = 0;
    for (const QString& argument : arguments) {
        const qsizetype at = format.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        format.replace(at, 2, argument);
        from = at + argument.size(); // an argument holding "%@" is not filled again
    }
    return format;
}

bool installLocalizedStrings(const QLocale& locale)
{
    // The translators live as long as the process, like the answers cached from them.
    static bool installed = false;
    if (installed)
        return true;
    // Each catalogue ships as <name>_<language>.qm; every catalogue that has the locale's language
    // is loaded, so the windows' texts and the localized strings come from the same locale.
    QStringList catalogues;
    const QStringList files = QDir(QStringLiteral(":/i18n")).entryList({QStringLiteral("*.qm")}, QDir::Files);
    for (const QString& file : files) {
        const QString name = file.left(file.indexOf(QLatin1Char('_')));
        if (!name.isEmpty() && !catalogues.contains(name))
            catalogues << name;
    }
    for (const QString& name : std::as_const(catalogues)) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        // English is the sources' language, but its plural forms ("1 person", "2 people") come from
        // a catalogue too: it also serves every language Vemko has no catalogue for.
        if (translator->load(locale, name, QStringLiteral("_"), QStringLiteral(":/i18n")) ||
            translator->load(name + QStringLiteral("_en"), QStringLiteral(":/i18n"))) {
            QCoreApplication::installTranslator(translator);
            installed = true;
        } else {
            delete translator;
        }
    }
    // Qt's own texts (standard buttons, file dialogs, context menus) in the same language, when the
    // system has them (package qt6-translations-l10n).
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (installed && qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    return installed;
}
