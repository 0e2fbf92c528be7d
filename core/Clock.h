// Today's date, the one place the program asks the clock for it, so that a
// test can fix the day and never meets midnight halfway.
#pragma once

#include <QDate>

// Today on this machine's clock, or the day a test has fixed.
QDate Today();

// Fixes Today() at `day`; an invalid date gives the clock back.
void SetTodayForTest(const QDate& day);
