/*
 * Guards a value against being read as a formula, then quotes it where CSV needs it.
 */
#include "CsvField.h"

namespace {

bool startsLikeFormula(QStringView value)
{
    if (value.isEmpty())
        return false;
    switch (value.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

} // namespace

QString csvField(QStringView value)
{
    QString field = startsLikeFormula(value) ? u'\'' + value.toString() : value.toString();
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    // The guard ends up inside the quotes: =a"b becomes '=a"b and then "'=a""b".
    return u'"' + field.replace(u'"', QLatin1String("\"\"")) + u'"';
}
