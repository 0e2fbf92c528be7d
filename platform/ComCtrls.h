// Page controls with their pages, and the status bar.
#pragma once

#include "platform/Controls.h"

class QTabWidget;
class QStatusBar;
class QLabel;
class TPageControl;

// One page of a page control; its caption is the tab's text.
class TTabSheet : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
  Q_PROPERTY(TPageControl* PageControl READ PageControl WRITE SetPageControl)
  Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
  Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
  Q_PROPERTY(TNotifyEvent OnShow READ OnShow WRITE SetOnShow)
public:
  // Makes its own page widget, with a filled background.
  explicit TTabSheet(TComponent* owner = nullptr);
  ~TTabSheet() override;
  TPageControl* PageControl() const;
  void SetPageControl(TPageControl* pc);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool v);
  // Position in the control's page list, -1 when the page has no page control.
  int PageIndex() const;
  TNotifyEvent OnShow() const { return FOnShow; }
  void SetOnShow(const TNotifyEvent& e) { FOnShow = e; }

protected:
  // The control fires the page's OnShow; the page refreshes its tab through UpdateTab and reads
  // the page list.
  friend class TPageControl;
  void SetText(const QString& text) override;
  // The tab widget places and shows the page, so geometry and visibility are left to it.
  void ApplyGeometry() override {}
  void ApplyVisibility() override {}
  bool PlacedByToolkit() const override { return true; }
  // Hides only the tab; the page stays in the page list and keeps its index.
  bool FTabVisible = true;
  TNotifyEvent FOnShow;
};

// Tabbed pages; one page shows at a time.
class TPageControl : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(TTabSheet* ActivePage READ ActivePage WRITE SetActivePage)
  Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
  Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
  Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
public:
  explicit TPageControl(TComponent* owner = nullptr);
  ~TPageControl() override;
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const;
  // A null page is ignored; a page not yet placed is kept as pending and made current once
  // InsertControl adds it.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  // Raises for an index outside the page list, through Pages.
  void SetActivePageIndex(int index);
  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& e) { FOnChange = e; }
  QTabWidget* Tabs() const { return FTabs; }

protected:
  friend class TTabSheet;
  // A tab sheet also joins the page list and gets a tab; any other control is only inserted.
  void InsertControl(TControl* control) override;
  void RemoveControl(TControl* control) override;
  void UpdateTab(TTabSheet* page);
  QTabWidget* FTabs;
  // In order of insertion, which is also the order the tabs were added in.
  std::vector<TTabSheet*> FPages;
  // Guarded pointer, so a pending page that is destroyed reads as null; RemoveControl clears it
  // too.
  QPointer<TTabSheet> FPendingActive;
  // Fired through Dispatch after the active page's OnShow when the current tab changes, but not
  // while loading or while the control or its owner is being destroyed.
  TNotifyEvent FOnChange;
};

// The bar at the bottom of a window; it shows one simple text.
class TStatusBar : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
  Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
  Q_PROPERTY(bool SimplePanel READ SimplePanel WRITE SetSimplePanel)
  Q_PROPERTY(QString SimpleText READ SimpleText WRITE SetSimpleText)
  Q_PROPERTY(bool SizeGrip READ SizeGrip WRITE SetSizeGrip)
public:
  explicit TStatusBar(TComponent* owner = nullptr);
  bool SimplePanel() const { return FSimplePanel; }
  // Only stored; the bar shows the simple text either way.
  void SetSimplePanel(bool v) { FSimplePanel = v; }
  QString SimpleText() const { return FSimpleText; }
  void SetSimpleText(const QString& v);
  // Read from and written to the status bar widget itself, with no field of its own.
  bool SizeGrip() const;
  void SetSizeGrip(bool v);

private:
  QStatusBar* FBar;
  QLabel* FLabel;
  bool FSimplePanel = false;
  QString FSimpleText;
};
