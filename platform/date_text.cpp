/*
 * Turns a count of seconds since 1970 into local date or time text through Qt's date types and the
 * system locale.
 */
#include "platform/date_text.h"

#include <QDateTime>
#include <QLocale>

namespace ly {

std::string LongDateText(std::int64_t seconds) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    return QLocale::system().toString(when.date(), QLocale::LongFormat).toStdString();
}

std::string TimeText(std::int64_t seconds) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    const QLocale locale = QLocale::system();
    // The long form with its seconds, less the zone ("t").
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Taking out the zone letter can leave a space at the end, which trimmed() drops.
    format.remove(QLatin1Char('t'));
    return locale.toString(when.time(), format.trimmed()).toStdString();
}

}  // namespace ly
