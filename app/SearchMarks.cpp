#include "app/SearchMarks.h"

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// As a browser marks what it found: every place in a light colour, the
// current one stronger, both readable over the pane's pale yellow.
const QColor kPlaceColour(255, 214, 128);
const QColor kCurrentColour(255, 150, 50);

}  // namespace

TSearchMarks::TSearchMarks(QPlainTextEdit* pane) : FPane(pane) {
  connect(pane, &QPlainTextEdit::textChanged, this, &TSearchMarks::Update);
}

void TSearchMarks::SetSearch(const std::optional<QString>& search) {
  // An empty search found every entry and marks nothing.
  std::optional<QString> marked = search && !search->isEmpty() ? search : std::nullopt;
  if (marked == FSearch) return;
  FSearch = std::move(marked);
  Update();
}

void TSearchMarks::Update() {
  if (!FPane) return;
  // The document's raw text counts every character and each line break as
  // one, as the pane's cursor positions do.
  FPlaces = FSearch ? JetSearchPlaces(*FSearch, FPane->document()->toRawText()) : std::vector<TTextPlace>();
  FCurrent = FPlaces.empty() ? -1 : 0;
  Show();
}

bool TSearchMarks::Next() {
  if (FPlaces.empty()) return false;
  FCurrent = (FCurrent + 1) % int(FPlaces.size());
  Show();
  return true;
}

bool TSearchMarks::Prior() {
  if (FPlaces.empty()) return false;
  FCurrent = (FCurrent + int(FPlaces.size()) - 1) % int(FPlaces.size());
  Show();
  return true;
}

void TSearchMarks::Show() {
  if (!FPane) return;
  QList<QTextEdit::ExtraSelection> marks;
  marks.reserve(qsizetype(FPlaces.size()));
  for (int i = 0; i < int(FPlaces.size()); ++i) {
    const TTextPlace& place = FPlaces[std::size_t(i)];
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(FPane->document());
    mark.cursor.setPosition(int(place.start));
    mark.cursor.setPosition(int(place.start + place.length), QTextCursor::KeepAnchor);
    mark.format.setBackground(i == FCurrent ? kCurrentColour : kPlaceColour);
    marks.push_back(mark);
  }
  FPane->setExtraSelections(marks);
  if (FCurrent < 0) return;
  // The cursor goes to the place, without selecting it, so the pane scrolls
  // there and the keys read on from it.
  const TTextPlace& current = FPlaces[std::size_t(FCurrent)];
  QTextCursor at(FPane->document());
  at.setPosition(int(current.start));
  FPane->setTextCursor(at);
  FPane->ensureCursorVisible();
}
