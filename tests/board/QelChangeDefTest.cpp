/*
 * Tests the change-history entry and its list: the values a new entry takes from the global
 * session and clock, its display texts, the list's searches and the byte layout of both when
 * written to a stream. Tests that need a known user or time create a SessionScope first, since
 * entries and SetAppName consult whatever session is installed at that moment. One test requires
 * that no session is installed, so each scope has to put back what it replaced. Lists take
 * ownership of the entries added, and the tests keep the raw pointers that Add returns to check
 * identity.
 */
#include "board/QelChangeDef.h"

#include "board/QelSession.h"
#include "platform/BinaryStream.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

class FakeSession : public QelSession {
public:
  int32_t UserLicenseID() const override { return 42; }
  QString UserName() const override { return QStringLiteral("Ann"); }
  int32_t AppID() const override { return 19; }
  QString AppName() const override { return QStringLiteral("Panel Editor"); }
  // Ignoring case lets "PANEL EDITOR" resolve to 19. Other names give 0, the value SetAppName then
  // leaves in FAppID.
  int32_t AppIDOfName(const QString& AName) const override {
    return AName.compare(QLatin1String("panel editor"), Qt::CaseInsensitive) == 0 ? 19 : 0;
  }
};

// Installs the fake session and a fixed clock for one test.
class SessionScope {
public:
  SessionScope() : fPrevious(setQelSession(&fSession)) {
    setClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(12, 0)); });
  }
  // The destructor body runs before the members are destroyed, so the global pointer is moved off
  // fSession while that object still exists.
  ~SessionScope() {
    setQelSession(fPrevious);
    setClockForTesting({});
  }

private:
  // Must stay declared before fPrevious: members are initialised in declaration order, and the
  // initialiser of fPrevious installs the address of this one.
  FakeSession fSession;
  QelSession* fPrevious;
};

// Sets the fields directly, so a test chooses exact stamps without needing a clock. The caller
// owns the entry until it is moved into a list.
std::unique_ptr<TQelChangeDef> entry(TQelChangeStyle style, double timeStamp) {
  auto e = std::make_unique<TQelChangeDef>();
  e->FStyle = style;
  e->FTimeStamp = timeStamp;
  return e;
}

}  // namespace

TEST(QelChangeDef, NewEntryTakesSessionClockAndBuild) {
  SessionScope scope;
  const TQelChangeDef e(csSave, QStringLiteral(" as given "), QStringLiteral("detail"));
  EXPECT_EQ(e.FUserID, 42);
  EXPECT_EQ(e.UserName(), QStringLiteral("42: Ann"));
  EXPECT_EQ(e.FAppID, 19);
  EXPECT_EQ(e.AppName(), QStringLiteral("Panel Editor"));
  // Delphi dates count days from 30 December 1899 with the time as a fraction, so noon on this day
  // is 46085.5. Exact comparison holds because both sides convert the same fixed time.
  EXPECT_EQ(e.FTimeStamp, toDelphiDateTime(QDateTime(QDate(2026, 3, 4), QTime(12, 0))));
  EXPECT_EQ(e.Summary(), QStringLiteral(" as given "));  // only the setter trims
  EXPECT_EQ(e.Detail(), QStringLiteral("detail"));
  // The expected text uses the entry's own build number, so the test does not depend on how the
  // test program was numbered.
  EXPECT_EQ(e.AppDescr(), QStringLiteral("Panel Editor build ") + QString::number(e.FAppBuild));
}

TEST(QelChangeDef, WithoutSessionTheUserAndApplicationAreUnknown) {
  // Stops here if an earlier test left a session installed, as the expectations below would then
  // fail for a misleading reason.
  ASSERT_EQ(qelSession(), nullptr);
  TQelChangeDef e(csUser, {}, {});
  EXPECT_EQ(e.FUserID, 0);
  EXPECT_EQ(e.UserName(), QStringLiteral("License nr 0"));
  EXPECT_EQ(e.AppName(), QString());
  e.SetAppName(QStringLiteral("Panel Editor"));
  // The lookup goes through the session, so even a name the fake session knows gives 0 here.
  EXPECT_EQ(e.FAppID, 0);
}

TEST(QelChangeDef, SummaryAndUserNameTexts) {
  TQelChangeDef e;
  e.FStyle = csPanel;
  // An empty summary falls back to the text of the style; the stored field stays empty, which
  // StreamRecord relies on.
  EXPECT_EQ(e.Summary(), QStringLiteral("Panelized file saved"));
  e.SetSummary(QStringLiteral("  x  "));
  EXPECT_EQ(e.FSummary, QStringLiteral("x"));
  EXPECT_EQ(e.Summary(), QStringLiteral("x"));

  e.FUserID = 42;
  // Without a name the text shows only the license number; once a name is set, it becomes ID,
  // colon and trimmed name.
  EXPECT_EQ(e.UserName(), QStringLiteral("License nr 42"));
  e.SetUserName(QStringLiteral(" Ann "));
  EXPECT_EQ(e.UserName(), QStringLiteral("42: Ann"));
}

TEST(QelChangeDef, AppNameSetterLooksTheNameUp) {
  SessionScope scope;
  TQelChangeDef e;
  e.SetAppName(QStringLiteral("PANEL EDITOR"));
  EXPECT_EQ(e.FAppID, 19);
  e.SetAppName(QStringLiteral("no such program"));
  // An unknown name overwrites the earlier 19 with 0 instead of keeping the old ID.
  EXPECT_EQ(e.FAppID, 0);
}

TEST(QelChangeDef, StyleTexts) {
  // clang-format off
  const struct { int style; const char* text; } cases[] = {
      {0, "User-specified change"},  {1, "Saved to product cache"},
      {2, "Download from Tarnis server"}, {3, "Created for RFQ"},
      {5, "Product file saved"},     {6, "Panelized file saved"},
      {7, "Assembly data added to product file"}, {8, "Saved as temporary file"},
      {9, ""}, {255, ""},  // bytes of newer streams
  };
  // clang-format on
  for (const auto& c : cases) {
    TQelChangeDef e;
    // The cast lets numbers without a style text, such as 9 and 255, reach StyleDescr, which must
    // answer with an empty string.
    e.FStyle = static_cast<TQelChangeStyle>(c.style);
    EXPECT_EQ(e.StyleDescr(), QString::fromLatin1(c.text)) << c.style;
  }
  TQelChangeDef reserved;
  reserved.FStyle = csReserved;
  // Only the presence of a text is required for this style, not its wording.
  EXPECT_FALSE(reserved.StyleDescr().isEmpty());
}

TEST(QelChangeDefList, LatestPrefersTheLaterOfEqualStampsAndSkipsOldDates) {
  TQelChangeDefList list;
  TQelChangeDef* first = list.Add(entry(csSave, 46000.5));
  TQelChangeDef* second = list.Add(entry(csSave, 46000.5));
  list.Add(entry(csCache, 45000));
  EXPECT_EQ(list.Latest(csSave), second);
  EXPECT_EQ(list.Latest(), second);
  EXPECT_EQ(list.Latest(csCache), list.GetItem(2));
  EXPECT_EQ(list.Latest(csQuote), nullptr);
  // Lowering the stamp after Add makes the first entry win (46000.5 against 46000.4), so Latest
  // has to compare current stamps rather than remember an earlier result.
  second->FTimeStamp = 46000.4;
  EXPECT_EQ(list.Latest(csSave), first);

  TQelChangeDefList old;
  old.Add(entry(csUser, -1));  // before 30 December 1899
  EXPECT_EQ(old.Latest(csUser), nullptr);
  EXPECT_EQ(old.Latest(), nullptr);
  // Stamp 0 is accepted while -1 is not, so the lower bound is inclusive. Callers must expect null
  // even from a list that has entries.
  TQelChangeDef* dayZero = old.Add(entry(csUser, 0));
  EXPECT_EQ(old.Latest(), dayZero);
}

TEST(QelChangeDefList, ClearCacheLeavesOtherEntries) {
  TQelChangeDefList list;
  list.Add(entry(csCache, 1));
  TQelChangeDef* save = list.Add(entry(csSave, 2));
  list.Add(entry(csCache, 3));
  list.Add(entry(csCache, 4));  // neighbours: a forward loop deleting by index skips one
  EXPECT_TRUE(list.HasStyle(csCache));
  list.ClearCache();
  ASSERT_EQ(list.Count(), 1);
  // The survivor moves from index 1 to 0 but remains the same object, so pointers to entries of
  // other styles stay valid.
  EXPECT_EQ(list.GetItem(0), save);
  EXPECT_FALSE(list.HasStyle(csCache));
  EXPECT_TRUE(list.HasStyle(csSave));
}

TEST(QelChangeDefList, LookupsAreTyped) {
  TQelChangeDefList list;
  TQelChangeDef* e = list.Add(entry(csUser, 1));
  e->SetName(QStringLiteral("first"));
  e->SetTag(7);
  EXPECT_EQ(list.GetItemByID(e->ID()), e);
  EXPECT_EQ(list.GetItemByName(QStringLiteral("first")), e);
  EXPECT_EQ(list.GetItemByTag(7), e);
  EXPECT_EQ(list.GetItemByTag(8), nullptr);
}

// The record: class 74, ID, name, then the fields as stored (untrimmed, no style text).
TEST(QelChangeDef, StreamRecord) {
  TQelChangeDef e;
  e.SetName(QStringLiteral("n"));
  e.FAppBuild = 1234;
  e.FAppID = 19;
  e.FStyle = csADM;
  e.FDetail = QStringLiteral("d");
  // A quarter has an exact binary form, and the value is stored as a double, so it can be compared
  // for equality after reading.
  e.FTimeStamp = 46000.25;
  e.FUserID = -5;
  e.FUserName = QStringLiteral("Ann");
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  e.WriteToStream(buffer);
  // Writing leaves the position at the end, so the buffer is rewound before reading.
  buffer.seek(0);
  using namespace BinaryStream;
  // The reads must follow the writing order and widths exactly: one field moved or resized shifts
  // those after it.
  EXPECT_EQ(readUInt8(buffer), 74);
  EXPECT_EQ(readInt32(buffer), e.ID());
  EXPECT_EQ(readString(buffer), QStringLiteral("n"));
  EXPECT_EQ(readInt32(buffer), 1234);
  EXPECT_EQ(readInt32(buffer), 19);
  EXPECT_EQ(readUInt8(buffer), 7);
  EXPECT_EQ(readString(buffer), QStringLiteral("d"));
  EXPECT_EQ(readString(buffer), QString());  // the empty summary, not "Assembly data added..."
  EXPECT_EQ(readDouble(buffer), 46000.25);
  EXPECT_EQ(readInt32(buffer), -5);
  EXPECT_EQ(readString(buffer), QStringLiteral("Ann"));
  // Catches a field appended to the record, which the reads above would not notice.
  EXPECT_TRUE(buffer.atEnd());

  TQelChangeDefList list;
  list.Add(std::make_unique<TQelChangeDef>());
  QBuffer listBuffer;
  listBuffer.open(QIODevice::ReadWrite);
  list.WriteToStream(listBuffer);
  listBuffer.seek(0);
  // A list writes its own class byte 77 and a 32-bit count, then its entries, each opening with
  // its class byte 74.
  EXPECT_EQ(readUInt8(listBuffer), 77);
  EXPECT_EQ(readInt32(listBuffer), 1);
  EXPECT_EQ(readUInt8(listBuffer), 74);
}

TEST(QelFinishAndRuleLists, LookupsAreTyped) {
  TQelFinishDefList finishes;
  auto* finish = finishes.Add(std::make_unique<TQelFinishDef>());
  finish->SetName(QStringLiteral("ENIG"));
  EXPECT_EQ(finishes.GetItemByName(QStringLiteral("ENIG")), finish);
  EXPECT_EQ(finishes.GetItemByID(finish->ID()), finish);
  TQelRuleDefList rules;
  auto* rule = rules.Add(std::make_unique<TQelRuleDef>());
  rule->SetTag(3);
  rule->FStyle = RuRing;
  EXPECT_EQ(rules.GetItemByTag(3), rule);
  // A name that is not in the list gives null, as an unmatched tag does in the change list.
  EXPECT_EQ(rules.GetItemByName(QStringLiteral("none")), nullptr);
}
