#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

/// The message with what differs from one composition to the next made the same: the Date, the
/// Message-ID and the boundaries, so that two compositions of one message compare byte for byte.
inline QByteArray withoutFreshParts(QByteArray message)
{
    static const QRegularExpression boundary(QStringLiteral("boundary=\"?([^\";\r\n]+)\"?"));
    QStringList boundaries;
    for (auto it = boundary.globalMatch(QString::fromLatin1(message)); it.hasNext();)
        boundaries.append(it.next().captured(1));
    for (qsizetype i = 0; i < boundaries.size(); ++i)
        message.replace(boundaries.at(i).toLatin1(), QByteArray("BOUNDARY-" + QByteArray::number(i)));
    static const QRegularExpression fresh(QStringLiteral("^(Date|Message-ID): [^\r\n]*(\r\n[ \t][^\r\n]*)*"),
                                          QRegularExpression::MultilineOption |
                                              QRegularExpression::CaseInsensitiveOption);
    return QString::fromLatin1(message).replace(fresh, QStringLiteral("\\1: -")).toLatin1();
}
