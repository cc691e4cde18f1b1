/*
 * Exercises the title block editor that is reached through replaceable hooks, first with none
 * installed and then with one that records what it is given. The hooks are shared state, so each
 * test holds a guard that installs its own set and hands the earlier one back at the end.
 */
#include "panel/PanelDrawingHooks.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Puts back whatever was installed before the test.
struct HooksGuard {
  // Setting new hooks returns the ones they replace, which are kept for the destructor.
  explicit HooksGuard(PanelDrawingHooks hooks) : previous(setPanelDrawingHooks(std::move(hooks))) {}
  ~HooksGuard() { setPanelDrawingHooks(std::move(previous)); }
  PanelDrawingHooks previous;
};

}  // namespace

TEST(PanelDrawingHooks, WithoutAnEditorEveryOfferedOptionCountsAsTicked) {
  HooksGuard guard{PanelDrawingHooks{}};
  PanelTitleBlock title;
  title.Owner = QStringLiteral("Tarnis");
  const PanelTitleBlock before = title;
  EXPECT_EQ(editPanelTitleBlock(QStringLiteral("7"), title, QStringLiteral("a"), QStringLiteral("b"),
                                QString()),
            panelTitleFirstOption | panelTitleSecondOption);
  EXPECT_EQ(title, before);
  EXPECT_FALSE(panelDrawingHooks().PanelDrawing);
}

TEST(PanelDrawingHooks, TheInstalledEditorAnswersAndMayChangeTheTitleBlock) {
  PanelDrawingHooks hooks;
  QString seenProdNr, seenOpt1;
  // The editor writes to the test's locals by reference. They are declared before the guard, so
  // they outlive the time it is installed.
  hooks.EditTitleBlock = [&](const QString& prodNr, PanelTitleBlock& t, const QString& o1,
                             const QString&, const QString&) {
    seenProdNr = prodNr;
    seenOpt1 = o1;
    t.Rev = QStringLiteral("B");
    return panelTitleSecondOption;
  };
  HooksGuard guard{std::move(hooks)};
  PanelTitleBlock title;
  // Both options are offered, yet the editor's own answer comes back unchanged.
  EXPECT_EQ(editPanelTitleBlock(QStringLiteral("12"), title, QStringLiteral("first"),
                                QStringLiteral("second"), QString()),
            panelTitleSecondOption);
  EXPECT_EQ(title.Rev, QStringLiteral("B"));
  EXPECT_EQ(seenProdNr, QStringLiteral("12"));
  EXPECT_EQ(seenOpt1, QStringLiteral("first"));
}
