#include "core/Clock.h"

#include <atomic>

namespace {

// The fixed day as its Julian day number; 0 while the clock speaks.
std::atomic<qint64> gFixedDay{0};

}  // namespace

QDate Today() {
  const qint64 fixed = gFixedDay.load(std::memory_order_relaxed);
  return fixed ? QDate::fromJulianDay(fixed) : QDate::currentDate();
}

void SetTodayForTest(const QDate& day) { gFixedDay.store(day.isValid() ? day.toJulianDay() : 0); }
