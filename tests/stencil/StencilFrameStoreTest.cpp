/*
 * Checks how stencil frames get from a server table into the frame list, how one frame becomes the
 * record sent back, and how the frame system combo is filled. frameTable builds the server's
 * answer in memory, so the loading code runs on known rows without a session. ComboRecorder takes
 * the place of a real combo box and keeps what it is given.
 */
#include "stencil/uStencilFrameStore.h"

#include "backend/ZivRecords.h"
#include "platform/Dataset.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

namespace {

// Captions and tags are appended together, so index i in one list belongs to index i in the other;
// Count follows the captions.
struct ComboRecorder : TStComboItems {
  QStringList captions;
  QList<int32_t> tags;
  int Count() const override { return static_cast<int>(captions.size()); }
  void AddItem(const QString& c, int32_t t) override { captions << c; tags << t; }
};

// Without a company the column is left out altogether, not just left empty, so the loader has to
// cope with a missing field.
MemTable frameTable(bool withCompany) {
  MemTable t;
  for (const char* f : {"ID", "OwnerID", "DefThickness", "DefReduction", "FrameTypeId"}) t.AddField(QString::fromLatin1(f), FieldType::Integer);
  t.AddField(QStringLiteral("SizeX"), FieldType::Float);
  t.AddField(QStringLiteral("SizeY"), FieldType::Float);
  t.AddField(QStringLiteral("Name"), FieldType::String);
  if (withCompany) t.AddField(QStringLiteral("companyname"), FieldType::String);
  t.AddField(QStringLiteral("Active"), FieldType::Boolean);
  t.AddField(QStringLiteral("Licensed"), FieldType::Boolean);
  // The two flags are opposite within each row, and the second row has different, fractional
  // sizes, so swapped or truncated fields show up in the checks.
  const struct {
    int id, owner;
    double x, y;
    const char* name;
    bool active, licensed;
  } rows[] = {{10782, 0, 584, 584, "Campaign", true, false}, {1234, 7, 450.5, 550.25, "Own frame", false, true}};
  for (const auto& r : rows) {
    t.Append();
    t.SetFieldValue(QStringLiteral("ID"), r.id);
    t.SetFieldValue(QStringLiteral("OwnerID"), r.owner);
    t.SetFieldValue(QStringLiteral("DefThickness"), 120);
    t.SetFieldValue(QStringLiteral("DefReduction"), -1);
    t.SetFieldValue(QStringLiteral("FrameTypeId"), 3);
    t.SetFieldValue(QStringLiteral("SizeX"), r.x);
    t.SetFieldValue(QStringLiteral("SizeY"), r.y);
    t.SetFieldValue(QStringLiteral("Name"), QString::fromLatin1(r.name));
    if (withCompany) t.SetFieldValue(QStringLiteral("companyname"), QStringLiteral("Co %1").arg(r.owner));
    t.SetFieldValue(QStringLiteral("Active"), r.active);
    t.SetFieldValue(QStringLiteral("Licensed"), r.licensed);
  }
  return t;
}

}  // namespace

TEST(StencilFrameStore, FrameListFromTheServersTable) {
  for (bool withCompany : {true, false}) {
    MemTable t = frameTable(withCompany);
    TStencilFrameList list;
    // A frame already in the list shows that loading replaces the content: appending the two rows
    // would give a count of 3.
    list.Add(std::make_unique<TStencilFrame>(1, 0, 0, 0, 0, 1, 1, QString(), QString(), true, false, false));
    LoadStencilFrames(list, t);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Items(0)->Campaign());
    EXPECT_EQ(list.Items(1)->Name(), QStringLiteral("Own frame"));
    EXPECT_EQ(list.Items(1)->SizeY(), 550.25);
    EXPECT_TRUE(list.Items(1)->LicensedFrame());
    EXPECT_FALSE(list.Items(1)->Active());
    EXPECT_FALSE(list.Items(1)->StoredLocal());
    EXPECT_EQ(list.Items(1)->CompanyName(), withCompany ? QStringLiteral("Co 7") : QString());
  }
  // Without a session (offline) the list ends empty.
  TStencilFrameList list;
  list.Add(std::make_unique<TStencilFrame>(1, 0, 0, 0, 0, 1, 1, QString(), QString(), true, false, false));
  LoadStencilFrames(list);
  EXPECT_EQ(list.Count(), 0);
}

TEST(StencilFrameStore, RecordAndFrameSystems) {
  // The sizes test both directions of rounding: 450.506 gives 45050.6 and goes up to 45051, while
  // 550.254 gives 55025.4 and goes down to 55025.
  const TStencilFrame f(1234, 7, 150, -10, 3, 450.506, 550.254, QStringLiteral("F"), QString(), true, true, false);
  TZivStencilFrame r;
  StencilFrameToRecord(f, r);
  EXPECT_EQ(r.OwnerId, 7);
  EXPECT_EQ(r.SizeX, 45051.0f);  // hundredths of a millimetre, rounded
  EXPECT_EQ(r.SizeY, 55025.0f);
  EXPECT_EQ(r.DefThickness, 150);
  EXPECT_EQ(r.DefReduction, -10);
  EXPECT_TRUE(r.Licensed);

  ComboRecorder combo;
  FillFrameSystemCombo(combo);
  ASSERT_GT(combo.Count(), 0);
  // Each tag equals its item's position, so with n items the tags run from 0 to n - 1 and code n
  // is the first without a name.
  for (int i = 0; i < combo.Count(); ++i) EXPECT_EQ(combo.tags[i], i);
  EXPECT_TRUE(TtrnProduct::SpecCodeName(3, combo.Count()).isEmpty());  // stops at the first gap
  FillFrameSystemCombo(combo);
  EXPECT_EQ(combo.tags.size(), combo.Count());
}
