/*
 * Checks how an IPC-609 marking is put together from a choice of fields, and how its slash sheet
 * and finish code are preset from a material text and a finish number. The composing test changes
 * one choice step by step, so each expectation builds on the fields set before it.
 */
#include "camimport/Ipc609.h"

#include <gtest/gtest.h>

TEST(Ipc609, ComposesAndRefusesBadSlashSheets) {
  QString error;
  TIpc609Choice c;
  EXPECT_EQ(ComposeIpc609(c, error), QStringLiteral("[/21 b1]"));
  c.includeBase = false;
  EXPECT_EQ(ComposeIpc609(c, error), QStringLiteral("[b1]"));
  c = {};
  c.slashSheet = "/129";
  c.halogenFree = true;
  c.finish = "b4";
  c.reflow = "e1";
  c.separator = u'/';
  EXPECT_EQ(ComposeIpc609(c, error), QStringLiteral("[/129/HF/b4/e1]"));
  c.wave = "e3";
  c.coating = "AR";
  c.separator = u'-';
  EXPECT_EQ(ComposeIpc609(c, error), QStringLiteral("[/129-HF-b4-e1-e3-AR]"));
  c.slashSheet = "/21A";
  EXPECT_EQ(ComposeIpc609(c, error), QString());
  EXPECT_EQ(error, QStringLiteral("/21A is not a valid slash sheet identifier"));
  // Without the base the bad sheet is not checked, HF is left out with it, and the earlier error
  // text is cleared.
  c.includeBase = false;
  EXPECT_EQ(ComposeIpc609(c, error), QStringLiteral("[b4-e1-e3-AR]"));
  EXPECT_TRUE(error.isEmpty());
}

TEST(Ipc609, PresetsFromMaterialAndFinish) {
  struct Case {
    const char* matl;
    const char* sheet;
  };
  for (const Case& c : {Case{"IPC-4101/126", "/126"}, Case{"IPC-4101/21 FR-4", "/21"}, Case{"ipc-4101/24", "/24"},
                        Case{"IPC-4202/1", "4202/1"}, Case{"Rogers IPC-4103/11", "4103/11"}, Case{"FR-4 Tg150", "/21"},
                        Case{"IPC-4101/", "/21"}, Case{"IPC-4101 no sheet", "/21"}, Case{"", "/21"}})
    EXPECT_EQ(Ipc609SlashSheet(c.matl), QString::fromLatin1(c.sheet)) << c.matl;
  // The index is the finish number, so the entries must match the loop's 0 to 12.
  const char* finish[] = {"b0", "b1", "b1", "b4", "b2", "b3", "b1", "b4", "b6", "b4", "b0", "b0", "b0"};
  for (int id = 0; id <= 12; ++id) EXPECT_EQ(Ipc609Finish(id), QString::fromLatin1(finish[id])) << id;
}
