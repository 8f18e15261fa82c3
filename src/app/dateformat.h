#pragma once
// The program's short date format (Qt's date-format letters) and the check that
// adapts the user's format at start-up.

#include <QDate>
#include <QLocale>
#include <QString>

// The short date format used for dates the program writes and reads back.
QString ShortDateFormat();
void SetShortDateFormat(const QString& format);

struct DateFormatCheck {
    QString format;  // the format to use
    QString message; // the warning to show, empty when the format was fine
};

// A format with a weekday ("ddd", "dddd") cannot represent a date uniquely: each
// "ddd" loses characters until only "dd" remains. A format that cannot read back
// 29 December 1999 is replaced by "MM/dd/yyyy", which the message calls
// "MM/DD/YYYY".
DateFormatCheck CheckDateFormat(const QString& userFormat, const QLocale& locale, const QDate& today);
