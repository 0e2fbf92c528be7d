// The window events the saver hooks: the window's own handlers are kept and
// chained, a vetoed close saves nothing, errors are shown and the window
// goes on, and a saver that goes away leaves no hook behind.
#include "PropSaverTestSupport.h"

#include "platform/Placement.h"

using namespace saver;
using namespace uitest;

namespace {

// Panel7 carries the width that the lines save; Part1 gives later tests a readable Number of 5
// and, through FailOnAccess, a property that fails.
const QString kBody = QStringLiteral(R"(  object Panel7: TPanel
    Width = 150
  end
  object Part1: TKindsPart
    Number = 5
  end)");

// Fixture whose windows name their own creation and close-query handlers. Each handler records its
// name in `events`, so a test can check the order in which the window's handlers and the saver's
// hooks run.
class PropSaverHookTest : public SaverTest {
protected:
  // A window whose own close query answers `allow` and records itself.
  std::unique_ptr<TForm> BuildWindow(const QString& saverExtra = QString(), const QString& formExtra = QString(),
                                     const QStringList& lines = {QStringLiteral("Panel7.Width")}) {
    // saverExtra is added to the saver object and formExtra to the form; OnCreate and OnCloseQuery
    // are always assigned to the window's own handlers.
    return BuildForm(
        SaverWindow(kBody, lines, saverExtra,
                    QStringLiteral("  OnCreate = FormCreate\n  OnCloseQuery = FormCloseQuery\n") + formExtra),
        [this](THandlerTable& t) {
          handlers.Notify(t, "FormCreate", [this](TObject*) { events.push_back(QStringLiteral("FormCreate")); });
          // The handler changes the panel before the saver's hook reads it, so the stored width
          // shows whether the window's handler ran first.
          handlers.CloseQuery(t, "FormCloseQuery", [this](TObject* sender, bool& canClose) {
            events.push_back(QStringLiteral("FormCloseQuery"));
            // What the saver stores is what the window's own handler left.
            auto* form = qobject_cast<TForm*>(sender);
            // Zero leaves the width alone; any other value replaces it.
            if (widthOnQuery)
              qobject_cast<TPanel*>(form->FindComponent(QStringLiteral("Panel7")))->SetWidth(widthOnQuery);
            canClose = allow;
          });
          // These names are always registered, but they only run when formExtra or saverExtra
          // assigns them to an event.
          handlers.Notify(t, "FormHide", [this](TObject*) { events.push_back(QStringLiteral("FormHide")); });
          handlers.Notify(t, "FormShow", [this](TObject*) { events.push_back(QStringLiteral("FormShow")); });
          handlers.Notify(t, "FormDestroy", [this](TObject*) { events.push_back(QStringLiteral("FormDestroy")); });
          handlers.Notify(t, "SaverAfterSave", [this](TObject*) { events.push_back(QStringLiteral("saved")); });
        });
  }
  // The answer the window's own close-query handler gives; false vetoes the close.
  bool allow = true;
  // The width that the close-query handler gives Panel7; 0 means no change.
  int widthOnQuery = 0;
};

TEST_F(PropSaverHookTest, AVetoedCloseSavesNothingAndEachAllowedQuerySaves) {
  // OnAfterSave records "saved", so each save shows in `events`.
  auto form = BuildWindow(QStringLiteral("    OnAfterSave = SaverAfterSave"));
  events.clear();
  allow = false;
  form->Close();
  EXPECT_EQ(events, std::vector<QString>{QStringLiteral("FormCloseQuery")});
  // Passing true also lists the saver's FormPlacement key; after the veto there is not even that.
  EXPECT_TRUE(SectionKeys(*form, true).isEmpty()) << SectionKeys(*form, true).join(QLatin1Char(' ')).toStdString();

  allow = true;
  widthOnQuery = 177;
  events.clear();
  // Order matters: the handler sets 177, the saver stores 177, and only then is "saved" recorded.
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("FormCloseQuery"), QStringLiteral("saved")}))
      << "the window's own handler runs first";
  EXPECT_EQ(SectionKeys(*form), QStringList{QStringLiteral("Panel7.Width=integer:177")});

  // Each allowed query saves again and overwrites the earlier value, 177 with 188.
  widthOnQuery = 188;
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_EQ(SectionKeys(*form), QStringList{QStringLiteral("Panel7.Width=integer:188")})
      << "a second query saves again";
  EXPECT_EQ(std::count(events.begin(), events.end(), QStringLiteral("saved")), 2);
  EXPECT_TRUE(SectionKeys(*form, true).join(QLatin1Char(' ')).contains(QLatin1String("FormPlacement=text:0,1,")));
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(PropSaverHookTest, HandlersTheDefinitionAssignsAfterTheSaverAreChainedToo) {
  // The value is stored in the scripted data before the window exists, so loading on creation has
  // something to apply.
  Seed(QStringLiteral("Panel7.Width"), Int(180));
  // OnCreate and OnCloseQuery come after the saver object, so they are assigned after the saver
  // has already hooked the events.
  const QString definition = QStringLiteral(R"(object TestWindow: TForm
  object Panel7: TPanel
    Width = 150
  end
  object rsStorage1: TrsStorage
    Active = True
    StorageData = rsData1
  end
  object rsData1: TScriptedData
  end
  object rsPropSaver1: TrsPropSaver
    Storage = rsStorage1
    RootSection = 'TestWindow.rsPropSaver1'
    Properties = ('Panel7.Width')
    WhenLoad = wlOnCreate
    WhenSave = wsOnClose
  end
  OnCreate = FormCreate
  OnCloseQuery = FormCloseQuery
end)");
  int widthSeen = 0;
  // The handlers capture locals by reference; the window is built and used within this test, so
  // they remain valid.
  auto form = BuildForm(definition, [&](THandlerTable& t) {
    handlers.Notify(t, "FormCreate", [&](TObject* sender) {
      events.push_back(QStringLiteral("FormCreate"));
      widthSeen = Find<TPanel>(qobject_cast<TForm*>(sender), "Panel7")->Width();
    });
    handlers.CloseQuery(t, "FormCloseQuery", [&](TObject*, bool& canClose) {
      events.push_back(QStringLiteral("FormCloseQuery"));
      canClose = allow;
    });
  });
  EXPECT_EQ(events, std::vector<QString>{QStringLiteral("FormCreate")});
  // The saver applies the stored 180 before the window's own creation handler reads the width.
  EXPECT_EQ(widthSeen, 180) << "loaded before the window's own creation handler";
  Find<TPanel>(form.get(), "Panel7")->SetWidth(190);
  allow = false;
  EXPECT_FALSE(form->CloseQuery());
  EXPECT_EQ(events.back(), QStringLiteral("FormCloseQuery"));
  // After the veto the only key is still the seeded 180, not the new 190; there is no placement
  // key either.
  EXPECT_EQ(SectionKeys(*form, true), QStringList{QStringLiteral("Panel7.Width=integer:180")})
      << "vetoed: nothing saved";
  allow = true;
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_EQ(SectionKeys(*form), QStringList{QStringLiteral("Panel7.Width=integer:190")});
}

TEST_F(PropSaverHookTest, AnInactiveSaverOnlyChainsTheWindowsHandlers) {
  Seed(QStringLiteral("Panel7.Width"), Int(99));
  // An inactive saver still chains the window's handlers but neither loads nor saves.
  auto form = BuildWindow(QStringLiteral("    Active = False"));
  EXPECT_EQ(events, std::vector<QString>{QStringLiteral("FormCreate")});
  // The seeded 99 is ignored, so the definition's 150 stays.
  EXPECT_EQ(Find<TPanel>(form.get(), "Panel7")->Width(), 150);
  widthOnQuery = 120;
  EXPECT_TRUE(form->CloseQuery());
  // The handler's 120 is not stored; the seeded 99 stays.
  EXPECT_EQ(SectionKeys(*form, true), QStringList{QStringLiteral("Panel7.Width=integer:99")}) << "nothing saved";
}

TEST_F(PropSaverHookTest, ChoosingOtherEventsGivesTheOldOnesTheirHandlersBack) {
  auto form = BuildWindow(QString(), QStringLiteral("  OnHide = FormHide\n  OnShow = FormShow\n"));
  TrsPropSaver* saver = Saver(*form);
  ASSERT_NE(saver, nullptr);

  // Moving the save to hiding puts the window's own handler back on the close query, as its Name
  // shows.
  saver->SetWhenSave(wsOnHide);
  EXPECT_EQ(form->OnCloseQuery().Name, QStringLiteral("FormCloseQuery"));
  events.clear();
  widthOnQuery = 130;
  EXPECT_TRUE(form->CloseQuery());
  EXPECT_EQ(events, std::vector<QString>{QStringLiteral("FormCloseQuery")});
  EXPECT_TRUE(SectionKeys(*form).isEmpty()) << "the close query no longer saves";

  // Calling OnHide directly runs the saver's new hook, which saves the handler's 130 and then
  // chains FormHide.
  form->OnHide()(form.get());
  EXPECT_EQ(events.back(), QStringLiteral("FormHide"));
  EXPECT_EQ(SectionKeys(*form), QStringList{QStringLiteral("Panel7.Width=integer:130")}) << "hiding saves";

  // Loading moves from creation to showing.
  Storage(*form)->FindKey(QStringLiteral("Panel7.Width"), true)->Value = Int(140);
  // Before this switch the stored width was changed to 140, so loading on creation and loading on
  // showing give different results.
  saver->SetWhenLoad(wlOnShow);
  events.clear();
  // Creation only runs FormCreate now; the panel keeps 130.
  form->OnCreate()(form.get());
  EXPECT_EQ(events, std::vector<QString>{QStringLiteral("FormCreate")});
  EXPECT_EQ(Find<TPanel>(form.get(), "Panel7")->Width(), 130) << "creation no longer loads";
  form->OnShow()(form.get());
  EXPECT_EQ(Find<TPanel>(form.get(), "Panel7")->Width(), 140);
  EXPECT_EQ(events.back(), QStringLiteral("FormShow"));

  // With both set to manual, the saver unhooks showing and hiding, and both events get the
  // window's own handlers back.
  saver->SetWhenLoad(wlManual);
  saver->SetWhenSave(wsManual);
  EXPECT_EQ(form->OnShow().Name, QStringLiteral("FormShow"));
  EXPECT_EQ(form->OnHide().Name, QStringLiteral("FormHide"));
  Storage(*form)->FindKey(QStringLiteral("Panel7.Width"), true)->Value = Int(141);
  events.clear();
  form->OnShow()(form.get());
  form->OnHide()(form.get());
  EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("FormShow"), QStringLiteral("FormHide")}));
  // The stored 141 is not applied; the width stays at the 140 loaded earlier.
  EXPECT_EQ(Find<TPanel>(form.get(), "Panel7")->Width(), 140) << "manual: no hook loads";
}

TEST_F(PropSaverHookTest, EventsWithoutOwnHandlersAreHookedAndLeftEmptyAgain) {
  // The definition assigns neither event, so the saver's hooks are all they hold.
  auto form = BuildForm(SaverWindow(kBody, {QStringLiteral("Panel7.Width")}));
  EXPECT_TRUE(static_cast<bool>(form->OnCreate()));
  EXPECT_TRUE(static_cast<bool>(form->OnCloseQuery()));
  // The saver's destruction empties the events it had filled, rather than leaving hooks to a
  // destroyed object.
  delete Saver(*form);
  EXPECT_FALSE(static_cast<bool>(form->OnCreate()));
  EXPECT_FALSE(static_cast<bool>(form->OnCloseQuery()));
  // Closing then runs without hooks and shows no error.
  form->Close();
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(PropSaverHookTest, ADestroyedSaverPutsTheWindowsHandlersBack) {
  auto form = BuildWindow();
  // Destroying the saver puts back the window's own handlers, so the close query and creation run
  // only those and store nothing.
  delete Saver(*form);
  events.clear();
  widthOnQuery = 111;
  EXPECT_TRUE(form->CloseQuery());
  form->OnCreate()(form.get());
  EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("FormCloseQuery"), QStringLiteral("FormCreate")}));
  EXPECT_TRUE(SectionKeys(*form).isEmpty());
}

TEST_F(PropSaverHookTest, AHookBuriedUnderAnotherHandlerOutlivesItsSaverHarmlessly) {
  auto form = BuildWindow();
  // Someone chains over the saver's hook; the saver cannot take itself out.
  const TCloseQueryEvent below = form->OnCloseQuery();
  TCloseQueryEvent over = below;
  // The lambda keeps its own copy of the hook, and that copy is still called after the saver is
  // deleted.
  over.Fn = [below](TObject* sender, bool& canClose) { below(sender, canClose); };
  form->SetOnCloseQuery(over);
  delete Saver(*form);
  events.clear();
  EXPECT_TRUE(form->CloseQuery());
  // The buried hook only passes the call on to the window's handler and stores nothing for the
  // deleted saver.
  EXPECT_EQ(events, std::vector<QString>{QStringLiteral("FormCloseQuery")}) << "the window's handler still runs";
  EXPECT_TRUE(SectionKeys(*form).isEmpty());
}

TEST_F(PropSaverHookTest, AnErrorWhileSavingIsShownAndTheCloseGoesOn) {
  auto form =
      BuildWindow(QString(), QString(),
                  {QStringLiteral("Part1.Number"), QStringLiteral("Part1.Failing"), QStringLiteral("Panel7.Width")});
  // Reading Part1.Failing fails with the message checked below; the lines put it between Number
  // and Panel7.Width.
  Find<TKindsPart>(form.get(), "Part1")->FailOnAccess = true;
  // Showing and processing events make this a real window close, not a direct CloseQuery call.
  form->Show();
  Process();
  form->Close();
  Process();
  EXPECT_EQ(host.Errors(), std::vector<QString>{QStringLiteral("Failing cannot be read")});
  EXPECT_FALSE(IsWindowVisible(*form)) << "the window closed";
  // Number, read before the failing line, is stored. Panel7.Width, which comes after it, is not,
  // and neither is a placement key.
  EXPECT_EQ(SectionKeys(*form, true), QStringList{QStringLiteral("Part1.Number=integer:5")})
      << "what was stored before the error stays, nothing after it";
}

TEST_F(PropSaverHookTest, DestructionHookSavesBeforeTheStorageWritesOnce) {
  {
    auto form =
        BuildWindow(QStringLiteral("    WhenSave = wsOnDestroy"), QStringLiteral("  OnDestroy = FormDestroy\n"));
    Find<TPanel>(form.get(), "Panel7")->SetWidth(166);
    events.clear();
  }
  // Only the window's own FormDestroy is recorded, because `events` was cleared after creation and
  // this saver has no OnAfterSave.
  EXPECT_EQ(events, std::vector<QString>{QStringLiteral("FormDestroy")});
  // Saves() collects every write of the scripted data; exactly one write must hold the saver's
  // destruction-time value 166.
  ASSERT_EQ(TScriptedData::Saves().size(), 1u) << "the tree is written once, when the window goes";
  const QStringList written = TScriptedData::Saves().front();
  EXPECT_TRUE(written.contains(QStringLiteral("Panel7.Width=integer:166")))
      << written.join(QLatin1Char(' ')).toStdString();
}

TEST_F(PropSaverHookTest, TheStorageWritesOnceAtDestructionWhateverTheOrder) {
  // The saver before the storage in the definition: it goes last.
  const QString definition = QStringLiteral(R"(object TestWindow: TForm
  object Panel7: TPanel
    Width = 150
  end
  object rsPropSaver1: TrsPropSaver
    Storage = rsStorage1
    RootSection = 'TestWindow.rsPropSaver1'
    Properties = ('Panel7.Width')
    WhenLoad = wlOnCreate
    WhenSave = wsOnClose
  end
  object rsStorage1: TrsStorage
    Active = True
    StorageData = rsData1
  end
  object rsData1: TScriptedData
  end
end)");
  // Round 0 lists the saver before its storage; round 1 uses the support's standard SaverWindow
  // layout.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Saves() is shared by every scripted data object, so it is cleared before each round.
    TScriptedData::Saves().clear();
    auto form = BuildForm(round == 0 ? definition : SaverWindow(kBody, {QStringLiteral("Panel7.Width")}));
    EXPECT_TRUE(form->CloseQuery());
    // The close query only fills the tree in memory; the data is written when the window is
    // destroyed, once, with the width 150.
    EXPECT_TRUE(TScriptedData::Saves().empty()) << "closing writes only the tree in memory";
    form.reset();
    ASSERT_EQ(TScriptedData::Saves().size(), 1u);
    EXPECT_TRUE(TScriptedData::Saves().front().contains(QStringLiteral("Panel7.Width=integer:150")));
  }
  EXPECT_TRUE(host.Errors().empty());
}

}  // namespace
