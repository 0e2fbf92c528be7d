// ListStatements.h — the statements the main window's lists run, in the
// dialect the datasets take: a category's entries, a search of them, and its
// favourites; the order they show entries in; and the reading of such a
// statement back, by which a list says what it shows and a search is answered
// from the category's copy in memory. The window, the copy and the tests all
// take them from here, so that a change to a statement is a change to what
// reads it back.
#pragma once

#include "store/engine/JetSql.h"

#include <QString>

#include <limits>
#include <optional>

// The lists' order: by title in Serbian, then by the date entered, the
// favourite flag and the key, so that entries of the same title keep one
// order. The index the lists are read by holds these columns after the
// category, and the key as every index does, so a statement ordered by title
// alone reads them in this order; the copy orders its keys by the whole of
// it.
inline constexpr char kListOrderColumns[] = "Title COLLATE SERBIAN, Entered, Favorite";
inline QString ListOrder() { return QLatin1String(kListOrderColumns) + QStringLiteral(", NoteID"); }

// All the category's entries.
inline QString BrowseStatement(qint64 category) {
  return QStringLiteral("select * from notes where Cat_id=") + QString::number(category) +
         QStringLiteral(" order by Title");
}

// The category's entries whose title or body holds `text` as typed: quotes
// and the pattern's wildcards in it are escaped, so it is matched literally
// and no text can break the statement. An empty text finds every entry.
inline QString SearchStatement(qint64 category, const QString& text) {
  const QString escaped = EscapeJetLikeText(text);
  return QStringLiteral("select * from notes where (Title like \"%") + escaped +
         QStringLiteral("%\" or Body like \"%") + escaped + QStringLiteral("%\") and Cat_id=") +
         QString::number(category) + QStringLiteral(" order by Title");
}

// What a search of every category shows in place of a category: no category
// has this key (a statement's category is read back from its digits, so never
// as this), and the copies keep the whole notebook's text under it.
inline constexpr qint64 kEveryCategory = std::numeric_limits<qint64>::min();

// The order a search of every category shows its entries in: the lists' order,
// written out to the key, since no index gives it and entries of the same
// title, date and flag in two categories are otherwise in no order at all.
inline constexpr char kEveryCategoryOrder[] = "Title, Entered, Favorite, NoteID";

// The entries of every category whose title or body holds `text`, matched as
// SearchStatement matches it.
inline QString SearchEveryCategoryStatement(const QString& text) {
  const QString escaped = EscapeJetLikeText(text);
  return QStringLiteral("select * from notes where (Title like \"%") + escaped +
         QStringLiteral("%\" or Body like \"%") + escaped + QStringLiteral("%\") order by ") +
         QLatin1String(kEveryCategoryOrder);
}

// The category's favourites.
inline QString FavouritesStatement(qint64 category) {
  return QStringLiteral("select * from notes where Cat_id =") + QString::number(category) +
         QStringLiteral("  and Favorite=1 order by Title");
}

// What a statement of the lists shows of one category: all its entries, its
// favourites, or those whose title or body a LIKE pattern matches; or, for a
// search of every category, those of the whole notebook (the category is
// kEveryCategory then). Read from the statements above as they are, or with
// keywords and names in another case and other spacing; any other text shows
// none.
struct TCategoryStatement {
  enum class Kind { List, Favourites, Search };
  Kind kind;
  qint64 category;
  QString pattern;  // of a search, as the statement's literal holds it
  // The text searched for, when the statement is one SearchStatement makes:
  // the pattern holds that text literally and nothing else, so the
  // category's copy may answer it.
  std::optional<QString> searched;
};
std::optional<TCategoryStatement> ReadCategoryStatement(const QString& jet);
