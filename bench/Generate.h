// The benchmark's notebook: a user's years of entries, made through the
// store's own schema.
#pragma once

#include <QString>
#include <QStringList>

struct TBenchNotebook {
  int entries = 100000;
  int categories = 20;
  // The two categories the benchmark works on, and their sizes; the other
  // entries are shared out evenly among the remaining categories.
  int largeCategory = 50000;
  int smallCategory = 5000;
  int favouritePercent = 5;
  // Bodies of 200 bytes to 4 KB, most short; or, with `evenBodies`, of
  // `shortestBody` to `longestBody` characters, every length as likely.
  bool evenBodies = false;
  int shortestBody = 200;
  int longestBody = 2100;
  quint32 seed = 20261213;
};

// The names of the categories, in the order they are made: the large one
// first, the small one second.
QStringList BenchCategoryNames(const TBenchNotebook& shape);
inline const QString kCommonWord = QStringLiteral("kuća");
inline const QString kMissingText = QStringLiteral("nema-ovoga-nigde");
// Two words seldom side by side, typed without diacritics.
inline const QString kRareText = QStringLiteral("sastanak museum");
inline const QString kTwoLetters = QStringLiteral("ka");

// Makes the notebook at `path` (which must not exist): entries of Serbian and
// English words with č ć đ š ž in both cases, titles of 20 to 60 characters,
// bodies of 200 bytes to 4 KB (most short, about 1 KB on average) or of the
// shape's even spread of lengths, dates over
// ten years in the order the entries were written, the categories mixed as a
// notebook grows. Raises EDatabaseError.
void GenerateBenchNotebook(const QString& path, const TBenchNotebook& shape);
