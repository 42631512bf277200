/*
 * Supplies Date with the moment it was made, from the system's local clock or a test clock. It
 * formats that moment as a French long date, a time without zone and an SQL date. The test clock,
 * and the monotonic clock with its sleep, live in function-local statics that SeamScope replaces
 * and puts back. The monotonic clock and sleep are replaced as one, so a fake clock never runs
 * beside a real sleep.
 */
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <thread>

#include "platform/text/qt_text.h"
#include "platform/text/text.h"

namespace platform {

namespace {

std::function<CivilTime()>& Clock() {
  static std::function<CivilTime()> clock;
  return clock;
}

CivilTime SystemNow() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

}  // namespace

SeamScope SetClockForTesting(std::function<CivilTime()> clock) { return SeamScope(Clock(), std::move(clock)); }

namespace {
// The monotonic clock and its sleep, replaced together.
struct MonotonicSeam {
  std::function<std::chrono::steady_clock::time_point()> clock;
  std::function<void(std::chrono::steady_clock::duration)> sleep;
};
MonotonicSeam& Monotonic() {
  static MonotonicSeam seam;
  return seam;
}
}  // namespace

std::chrono::steady_clock::time_point MonotonicNow() {
  const MonotonicSeam& seam = Monotonic();
  return seam.clock ? seam.clock() : std::chrono::steady_clock::now();
}

void MonotonicSleep(std::chrono::steady_clock::duration length) {
  const MonotonicSeam& seam = Monotonic();
  // With a test clock but no sleep function it returns at once: time moves only when the test
  // moves its clock.
  if (!seam.clock)
    std::this_thread::sleep_for(length);
  else if (seam.sleep)
    seam.sleep(length);
}

SeamScope SetMonotonicClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock,
                                      std::function<void(std::chrono::steady_clock::duration)> sleep) {
  // With no clock the system's sleep is used whatever sleep holds, so sleep is cleared to make the
  // stored pair say just that.
  if (!clock) sleep = nullptr;
  return SeamScope(Monotonic(), MonotonicSeam{std::move(clock), std::move(sleep)});
}

// The clock is read once here, so every formatter of this Date shows the same moment however late
// it is called.
Date::Date() : moment_(Clock() ? Clock()() : SystemNow()) {}

namespace {

// The application speaks French whatever the user's locale: its dates are French ones.
const QLocale& French() {
  static const QLocale french(QLocale::French, QLocale::France);
  return french;
}

}  // namespace

String Date::LongDate() const {
  const QDate date(moment_.year, moment_.month, moment_.day);
  return FromQString(French().toString(date, QLocale::LongFormat));
}

String Date::LongTime() const {
  // The long time format names the time zone as well ("HH:mm:ss t"); the system shows the
  // time alone, with its seconds.
  static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
  QString format = French().timeFormat(QLocale::LongFormat);
  format.replace(zone, QStringLiteral(" "));
  const QTime time(moment_.hour, moment_.minute, moment_.second);
  // Trimming drops the blank that the zone left at an end: "HH:mm:ss t" becomes "HH:mm:ss " and
  // then "HH:mm:ss".
  return FromQString(French().toString(time, format.trimmed()));
}

String Date::SQLDate() const {
  // Each field is padded with zeros to its pattern's width: year 987, month 3 and day 5 give
  // "0987-03-05".
  return StrInteger(moment_.year, "0000") + "-" + StrInteger(moment_.month, "00") + "-" +
         StrInteger(moment_.day, "00");
}

}  // namespace platform
