#include "backend/ZivQelSession.h"

#include "BackendFixture.h"
#include "board/QelChangeDef.h"

#include <gtest/gtest.h>

namespace {
// Installs a session for the board model for one test and uninstalls it after.
class InstalledSession {
public:
  explicit InstalledSession(const TdmAccessZIV& access) : fSession(access) {
    fPrevious = setQelSession(&fSession);
  }
  ~InstalledSession() { setQelSession(fPrevious); }

private:
  ZivQelSession fSession;
  QelSession* fPrevious = nullptr;
};
}  // namespace

using QelSessionTest = BackendTest;

// A change record made after login carries the server's user and this application.
TEST_F(QelSessionTest, ChangeRecordTakesLoggedInUserAndApp) {
  const auto demo = loggedIn(QStringLiteral("demo"));
  InstalledSession installed(*demo);

  const TQelChangeDef change(csSave, QStringLiteral("saved"), QString());
  EXPECT_EQ(change.UserID(), 1001);
  EXPECT_EQ(change.FUserName, QStringLiteral("demo"));
  EXPECT_EQ(change.UserName(), QStringLiteral("1001: demo"));
  EXPECT_EQ(change.AppID(), int32_t(AIENGINEERS));
  EXPECT_EQ(change.AppName(), QStringLiteral("Engineers"));
  EXPECT_TRUE(change.AppDescr().startsWith(QStringLiteral("Engineers build ")));

  // The panel editor running inside the program records itself.
  demo->ConnectionInfo.AppId = AIPANEL;
  const TQelChangeDef panel(csPanel, QString(), QString());
  EXPECT_EQ(panel.AppID(), int32_t(AIPANEL));
  EXPECT_EQ(panel.AppName(), QStringLiteral("Panel Editor"));
}

// Names read back from a stored record map to IDs without case; an unknown name is 0, never the
// table's "not found" value.
TEST_F(QelSessionTest, AppNameLookup) {
  const auto demo = loggedIn(QStringLiteral("demo"));
  InstalledSession installed(*demo);

  const struct {
    const char* name;
    int32_t id;
  } cases[] = {
      {"Engineers", 1}, {"panel editor", 19}, {"ADMINISTRATION", 21}, {"Unknown", 0},
      {"No Such Tool", 0}, {"", 0}, {" Engineers", 0},
  };
  for (const auto& c : cases) {
    TQelChangeDef change;
    change.FAppID = 7;
    change.SetAppName(QString::fromLatin1(c.name));
    EXPECT_EQ(change.AppID(), c.id) << c.name;
  }
}

// Without a session, and after logout, the user and application are unknown.
TEST_F(QelSessionTest, NoSessionOrLoggedOutLeavesUserAndAppUnknown) {
  ASSERT_EQ(qelSession(), nullptr);
  const TQelChangeDef none(csUser, QString(), QString());
  EXPECT_EQ(none.UserID(), 0);
  EXPECT_TRUE(none.FUserName.isEmpty());
  EXPECT_EQ(none.UserName(), QStringLiteral("License nr 0"));
  EXPECT_EQ(none.AppID(), 0);
  EXPECT_TRUE(none.AppName().isEmpty());
  TQelChangeDef named;
  named.SetAppName(QStringLiteral("Engineers"));
  EXPECT_EQ(named.AppID(), 0);

  const auto demo = loggedIn(QStringLiteral("demo"));
  InstalledSession installed(*demo);
  demo->Logout();
  const TQelChangeDef after(csUser, QString(), QString());
  EXPECT_EQ(after.UserID(), 0);
  EXPECT_TRUE(after.FUserName.isEmpty());
}
