// The list box: its items and its widget's rows stay in step, and the
// selected item follows the widget.
#include "UiTestSupport.h"

#include "platform/TypeInfo.h"

#include <QListWidget>

using namespace uitest;

namespace {

class ListBoxTest : public UiTest {
protected:
  // Reads the texts straight from the widget's rows, in order, so the rows can be compared with
  // what Items reports instead of trusting Items alone.
  static QStringList Rows(const TListBox& list) {
    QStringList out;
    for (int i = 0; i < list.ListWidget()->count(); ++i) out << list.ListWidget()->item(i)->text();
    return out;
  }
};

TEST_F(ListBoxTest, ItemsAndWidgetRowsStayInStep) {
  auto form = BuildForm(QStringLiteral(R"(object F: TForm
  object List1: TListBox
    Items = ('b' 'a')
  end
end)"));
  auto* list = Find<TListBox>(form.get(), "List1");
  TStrings* items = list->Items();
  int changes = 0;
  // Counts one notification per edit, so the four edits below must give exactly 4.
  items->OnChange = [&] { ++changes; };
  EXPECT_EQ(Rows(*list), (QStringList{"b", "a"}));

  // Traced from b, a: Add gives b, a, c; Insert at 0 gives first, b, a, c; Put at 2 replaces a
  // with A; Delete at 1 removes b, which leaves first, A, c.
  items->Add(QStringLiteral("c"));
  items->Insert(0, QStringLiteral("first"));
  items->Put(2, QStringLiteral("A"));
  items->Delete(1);
  EXPECT_EQ(items->ToList(), (QStringList{"first", "A", "c"}));
  EXPECT_EQ(Rows(*list), items->ToList());
  EXPECT_EQ(changes, 4);

  // With three items, Put, Get and Delete accept 0 to 2 and Insert accepts 0 to 3, so 3, 4 and -1
  // each lie just outside and must throw EListError.
  EXPECT_THROW(items->Put(3, QStringLiteral("x")), EListError);
  EXPECT_THROW(items->Insert(4, QStringLiteral("x")), EListError);
  EXPECT_THROW(items->Delete(-1), EListError);
  EXPECT_THROW((void)items->Get(3), EListError);

  TStringList other(QStringList{"x", "y"});
  // SetItems copies the lines of other into the list box's own Items object instead of taking
  // other's pointer, so the earlier items pointer still sees the new lines.
  list->SetItems(&other);
  EXPECT_EQ(list->Items(), items) << "assigning copies the lines into the same list";
  EXPECT_EQ(Rows(*list), (QStringList{"x", "y"}));
  items->Clear();
  EXPECT_EQ(list->ListWidget()->count(), 0);
}

TEST_F(ListBoxTest, ItemIndexSelectsOneRowOrNone) {
  TForm form;
  auto* list = new TListBox(&form);
  list->Items()->SetList({"a", "b", "c"});
  EXPECT_EQ(list->ItemIndex(), -1);
  // An index from 0 to 2 selects exactly that row, while 3 (past the end) and any negative index
  // clear the selection to -1 with no row selected; the 1 after 3 shows that an out-of-range value
  // leaves nothing behind.
  const struct { int set, expected; } cases[] = {{1, 1}, {2, 2}, {0, 0}, {3, -1}, {1, 1}, {-1, -1}, {-5, -1}};
  for (const auto& c : cases) {
    list->SetItemIndex(c.set);
    EXPECT_EQ(list->ItemIndex(), c.expected) << "set " << c.set;
    EXPECT_EQ(list->ListWidget()->selectedItems().size(), c.expected < 0 ? 0 : 1) << "set " << c.set;
  }
  list->SetItemIndex(2);
  // Replacing the text of the selected row must not drop the selection.
  list->Items()->Put(2, QStringLiteral("C"));
  EXPECT_EQ(list->ItemIndex(), 2) << "renaming the selected line keeps it selected";
}

TEST_F(ListBoxTest, IsKnownToDefinitionsWithItsPublishedProperties) {
  // The class must be registered by name and expose these properties through type info, so
  // definition texts can create it and set them.
  EXPECT_TRUE(FindComponentClass(QStringLiteral("TListBox")));
  TListBox list;
  for (const char* name : {"Items", "ItemIndex", "Font", "ParentFont", "Color"})
    EXPECT_TRUE(GetPropInfo(&list, QLatin1String(name)).IsValid()) << name;
  EXPECT_TRUE(list.inherits("TCustomListControl"));
}

}  // namespace
