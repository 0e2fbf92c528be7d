/*
 * Fills a new notebook with made-up categories and entries for the benchmarks, drawn from one
 * seeded generator so that the same shape always gives the same notebook. The category names are
 * made first. Each entry's category is then fixed in a list that gives the first category its
 * large share, the second its small share and the rest in turn, and that list is shuffled. The
 * entries are written in one pass inside CreateNotebook's callback, with their dates rising evenly
 * across a fixed span.
 */
#include "Generate.h"

#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"

#include <QDate>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Words of both languages; the Serbian ones hold č ć đ š ž in both cases.
const char* const kWords[] = {
    "kuća",    "posao",       "čaša",      "ćup",       "šuma",       "žaba",      "đak",     "recept",    "sastanak",
    "račun",   "lozinka",     "adresa",    "telefon",   "knjiga",     "putovanje", "lekar",   "ključ",     "banka",
    "večera",  "ručak",       "doručak",   "šećer",     "brašno",     "jaje",      "mleko",   "čokolada",  "pečenje",
    "sir",     "kafa",        "čaj",       "škola",     "učiteljica", "žena",      "dete",    "grad",      "selo",
    "reka",    "more",        "planina",   "Čačak",     "Ćuprija",    "Šabac",     "Žabljak", "Đurđevdan", "Niš",
    "Beograd", "Užice",       "ČEVAPI",    "ŠKOLA",     "ŽIVOT",      "ĆUP",       "ĐAK",     "sutra",     "juče",
    "danas",   "obavezno",    "zapamtiti", "proveriti", "važno",      "plaćeno",   "note",    "meeting",   "password",
    "address", "invoice",     "trip",      "recipe",    "book",       "garden",    "house",   "remember",  "call",
    "doctor",  "appointment", "budget",    "project",   "report",     "deadline",  "weekend", "holiday",   "ticket",
    "flight",  "hotel",       "museum",    "concert",   "the",        "and",       "for",     "with",      "i",
    "u",       "na",          "za",        "od",        "do",         "je",        "se",      "da",        "ne"};

// Every word is equally likely; bounded takes an exclusive upper end, so the table's size reaches
// its last word.
QString Word(QRandomGenerator& rng) {
  return QString::fromUtf8(kWords[rng.bounded(static_cast<quint32>(std::size(kWords)))]);
}

// Words to a length of 20 to 60 characters, the first capitalised.
QString Title(QRandomGenerator& rng) {
  // A word that would take the title past 60 characters ends the loop early, so 60 is a hard cap
  // even when `least` has not been reached.
  const int least = 20 + static_cast<int>(rng.bounded(41u));  // 20..60
  QString t;
  while (t.size() < least) {
    const QString w = Word(rng);
    if (t.size() + 1 + w.size() > 60) break;
    if (!t.isEmpty()) t += QLatin1Char(' ');
    t += w;
  }
  while (t.size() < 20) t += QLatin1Char('.');
  // The title is never empty here: `least` is at least 20, so the loop adds at least one word.
  t[0] = t[0].toUpper();
  return t;
}

// Sentences of words, a line break now and then, cut to the byte size, or to
// the shape's number of characters.
QString Body(QRandomGenerator& rng, const TBenchNotebook& shape) {
  int bytes = 0, characters = 0;
  // Even bodies draw a length in characters, uniform from shortestBody to longestBody inclusive.
  // The others draw a byte size skewed towards small: u⁴ averages 1/5, so the size averages about
  // 200 + 3896/5 ≈ 979 bytes.
  if (shape.evenBodies) {
    characters = shape.shortestBody +
                 static_cast<int>(rng.bounded(static_cast<quint32>(shape.longestBody - shape.shortestBody + 1)));
  } else {
    const double u = rng.generateDouble();
    bytes = 200 + static_cast<int>(3896.0 * u * u * u * u);  // 200 B .. 4 KB, about 1 KB on average
  }
  QString text;
  int size = 0;
  int inSentence = 0;
  while (shape.evenBodies ? text.size() < characters : size < bytes) {
    QString w = Word(rng);
    if (inSentence == 0) w[0] = w[0].toUpper();
    // A sentence ends after 6 to 15 words, and about one sentence in four ends with a line break.
    const bool ends = ++inSentence >= 6 + static_cast<int>(rng.bounded(10u));
    if (ends) {
      w += rng.bounded(4u) == 0 ? QStringLiteral(".\n") : QStringLiteral(". ");
      inSentence = 0;
    } else {
      w += QLatin1Char(' ');
    }
    text += w;
    // The size is counted in UTF-8 bytes rather than characters, because č, ć, đ, š and ž take two
    // bytes each.
    size += static_cast<int>(w.toUtf8().size());
  }
  // This may cut a word in half, but the body keeps exactly the drawn number of characters.
  if (shape.evenBodies) return text.left(characters);
  // Cut at a character's start, never inside one.
  QByteArray utf8 = text.toUtf8();
  int cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  utf8.truncate(cut);
  return QString::fromUtf8(utf8).trimmed();
}

}  // namespace

QStringList BenchCategoryNames(const TBenchNotebook& shape) {
  // The two fixed names come first. The rest cycle through the list and, once it repeats, get
  // their index appended so names stay distinct: with 22 categories, i = 20 gives "Knjige 20".
  QStringList names{QStringLiteral("Posao i kuća"), QStringLiteral("Šećer i čokolada")};
  const char* const others[] = {"Knjige",       "Filmovi", "Putovanja", "Recepti",  "Zdravlje", "Škola",
                                "Računi",       "Lozinke", "Adrese",    "Telefoni", "Đaci",     "Žurke",
                                "Ćevabdžinice", "Čitanje", "Garden",    "Projects", "Travel",   "Music"};
  for (int i = 2; i < shape.categories; ++i) {
    const QString base = QString::fromUtf8(others[(i - 2) % std::size(others)]);
    names << (i - 2 < static_cast<int>(std::size(others)) ? base : base + QStringLiteral(" %1").arg(i));
  }
  return names;
}

void GenerateBenchNotebook(const QString& path, const TBenchNotebook& shape) {
  const QStringList names = BenchCategoryNames(shape);
  // Which category each entry goes to, in the order they are written.
  std::vector<int> categoryOf;
  categoryOf.reserve(static_cast<size_t>(shape.entries));
  // Each share is capped by what is left, so the list never holds more than `entries` items.
  const int large = std::min(shape.largeCategory, shape.entries);
  const int small = std::min(shape.smallCategory, shape.entries - large);
  categoryOf.insert(categoryOf.end(), static_cast<size_t>(large), 0);
  categoryOf.insert(categoryOf.end(), static_cast<size_t>(small), 1);
  // The rest go round-robin over the categories from the third on, or over all of them when there
  // are two or fewer.
  const int others = std::max(1, shape.categories - 2);
  for (int i = 0; categoryOf.size() < static_cast<size_t>(shape.entries); ++i)
    categoryOf.push_back(shape.categories > 2 ? 2 + i % others : i % shape.categories);
  QRandomGenerator rng(shape.seed);
  // The generator continues from this shuffle into titles, bodies and favourites, so changing the
  // order of any draw changes everything drawn after it.
  std::shuffle(categoryOf.begin(), categoryOf.end(), rng);

  CreateNotebook(path, kNotebookPassword, [&](TSqlDatabase& db) {
    TSqlStatement category = db.Prepare(QStringLiteral("INSERT INTO kategorije (Category) VALUES (?)"));
    std::vector<qint64> ids;
    for (const QString& name : names) {
      category.Bind(1, name);
      category.Step();
      category.Reset();
      // `ids` holds each category's row id at its index in `names`, which is how the indexes in
      // categoryOf are turned into Cat_id.
      ids.push_back(db.LastInsertRowId());
    }
    TSqlStatement note =
        db.Prepare(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES (?, ?, ?, ?, ?)"));
    const QDate first(2016, 12, 13);
    const qint64 days = first.daysTo(QDate(2026, 12, 12));
    for (int i = 0; i < shape.entries; ++i) {
      note.Bind(1, Title(rng));
      note.Bind(2, Body(rng, shape));
      // Entry i gets day days·i/entries, so the first entry falls on the first day and the dates
      // never fall in write order; max(1, …) keeps an empty shape from dividing by zero.
      note.Bind(3, first.addDays(days * i / std::max(1, shape.entries)).toString(QStringLiteral("yyyy-MM-dd")));
      note.Bind(4, QVariant(ids[static_cast<size_t>(categoryOf[static_cast<size_t>(i)])]));
      // bounded(100) gives 0 to 99, so a favouritePercent of 25 marks about a quarter of the
      // entries.
      note.Bind(5, QVariant(qint64(static_cast<int>(rng.bounded(100u)) < shape.favouritePercent ? 1 : 0)));
      note.Step();
      note.Reset();
    }
  });
}
