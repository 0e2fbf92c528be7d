// What a search found in the entry a reading pane shows: every place the
// search finds marked, by the rule that found the entry, one of them current
// and scrolled into view.
#pragma once

#include "store/engine/JetSql.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

// The marks follow the pane's text by themselves: a text shown anew is
// marked anew.
class TSearchMarks : public QObject {
  Q_OBJECT
public:
  explicit TSearchMarks(QPlainTextEdit* pane);

  // The search the list shows, whose places are marked; none marks nothing.
  // A change marks the places again.
  void SetSearch(const std::optional<QString>& search);
  // Marks the places in the text the pane shows now, the first one current.
  void Update();
  // Makes the next (or the prior) place current, round from the last to the
  // first; false when there is none.
  bool Next();
  bool Prior();

  const std::vector<TTextPlace>& Places() const { return FPlaces; }
  // The current place's number among them; -1 when there is none.
  int Current() const { return FCurrent; }

private:
  void Show();
  QPointer<QPlainTextEdit> FPane;
  std::optional<QString> FSearch;
  std::vector<TTextPlace> FPlaces;
  int FCurrent = -1;
};
