#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

/// The subject of a message (an .eml file's bytes), decoded; none when the bytes are no message
/// or it has no subject.
std::optional<QString> messageSubject(const QByteArray& rfc5322);
