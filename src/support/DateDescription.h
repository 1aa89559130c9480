#pragma once

#include <QDateTime>
#include <QString>

/// The standard description of a moment used in run markers and the log: "YYYY-MM-DD HH:MM:SS ±HHMM"
/// in local time.
QString standardDateDescription(const QDateTime& moment = QDateTime::currentDateTime());
