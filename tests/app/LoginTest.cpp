// The login window, the start-up's server check and the calls that need a session, against the
// local application server on an ephemeral port.
#include "widgets/FakeSecretStore.h"
#include "server/ServerProcess.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "widgets/DocumentRegistry.h"
#include "app/MainWindow.h"
#include "widgets/ShellUtils.h"
#include "app/Startup.h"
#include "widgets/dlgLogin.h"
#include "widgets/dlgTeamViewer.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

// Handed to the server at its start and typed by the tests, so both sides agree. The tests also
// search the configuration file for this text, so it must not occur there for another reason.
const QString kPassword = QStringLiteral("Quartz-7731");  // the seeded users' password here

// One server process serves the whole suite, while googletest builds a new fixture for each test.
// The scratch directory, the configuration file and the session object therefore start fresh every
// time, and no login carries over from one test to the next.
class LoginTest : public ServerSuite {
protected:
  static void SetUpTestSuite() {
    server = new ServerProcess({QStringLiteral("--demo-password"), kPassword});
  }
  void SetUp() override {
    // A fatal failure in SetUp() keeps the test body from running, so no test goes on without a
    // server.
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    // The login window receives only this path, not an address, so the server's URL has to be in
    // the file before the first window is built.
    iniPath = dir.filePath("tarnis.ini");
    ConnectionSettings settings;
    settings.ServerUrl = server->Url();
    settings.TimeoutSeconds = 20;
    settings.Save(iniPath);
  }
  QByteArray iniText() const {
    QFile f(iniPath);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  // Fills the window and presses "Log in", as the user would.
  static void logIn(TdlgLogin& dlg,
                    const QString& user,
                    const QString& password,
                    bool remember = false) {
    dlg.userEdit()->setText(user);
    dlg.passwordEdit()->setText(password);
    // Set on every call, also to false, because a window that found a stored password opens with
    // the box already ticked.
    dlg.rememberBox()->setChecked(remember);
    // click() runs the handler before it returns, so callers can check the outcome on the next
    // line without an event loop or exec().
    dlg.loginButton()->click();
  }

  QTemporaryDir dir;
  QString iniPath;
  TdmAccessZIV access;
};

TEST_F(LoginTest, SeededUsersLogInAndTheUserNameIsKept) {
  for (const char* user : {"demo", "viewer", "office"}) {
    SCOPED_TRACE(user);
    FakeSecretStore store;
    TdlgLogin dlg(access, &store, iniPath, AIENGINEERS);
    logIn(dlg, user, kPassword);
    EXPECT_EQ(dlg.outcome(), TdlgLogin::Outcome::LoggedIn);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(access.LoggedIn());
    EXPECT_EQ(access.UserName(), user);
    EXPECT_EQ(TIniFile(iniPath).ReadString("Login", "UserName", ""), user);
    // All three users share one session object, so each must be logged out before the next one
    // logs in.
    access.Logout();
  }
  // The next window proposes the last user.
  TdlgLogin next(access, nullptr, iniPath, AIENGINEERS);
  // "office" is the last name in the loop above. The logout ended the session but left the stored
  // name alone.
  EXPECT_EQ(next.userEdit()->text(), "office");
  EXPECT_EQ(next.serverEdit()->text(), server->Url());
}

TEST_F(LoginTest, WrongPasswordShowsTheServersTextAndTheUserRetries) {
  TdlgLogin dlg(access, nullptr, iniPath, AIENGINEERS);
  // A child widget counts as visible only while its window is shown. Without this the visibility
  // checks below would fail whatever the label does.
  dlg.show();
  logIn(dlg, "demo", "wrong");
  // Cancelled is also what a window reports after a failed try, so this alone does not mean it was
  // closed; the visibility check tells that.
  EXPECT_EQ(dlg.outcome(), TdlgLogin::Outcome::Cancelled);
  EXPECT_TRUE(dlg.isVisible());  // still open for another try
  EXPECT_TRUE(dlg.errorLabel()->isVisible());
  EXPECT_TRUE(dlg.errorLabel()->text().startsWith("Invalid user name or password"))
      << dlg.errorLabel()->text().toStdString();
  EXPECT_FALSE(access.LoggedIn());
  logIn(dlg, "demo", kPassword);
  EXPECT_EQ(dlg.outcome(), TdlgLogin::Outcome::LoggedIn);
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(LoginTest, ServerDownShowsTheConnectionErrorInTheWindow) {
  // Load, change and save, so that only the address differs from what SetUp() wrote.
  ConnectionSettings settings = ConnectionSettings::Load(iniPath);
  settings.ServerUrl = "http://127.0.0.1:1/";  // nobody listens there
  settings.Save(iniPath);
  TdlgLogin dlg(access, nullptr, iniPath, AIENGINEERS);
  logIn(dlg, "demo", kPassword);
  EXPECT_EQ(dlg.outcome(), TdlgLogin::Outcome::Cancelled);
  // The error text is expected to name the request that failed, which tells a connection error
  // from a refused password.
  EXPECT_TRUE(dlg.errorLabel()->text().contains("credentials/login"))
      << dlg.errorLabel()->text().toStdString();
}

TEST_F(LoginTest, WorkOfflineAndCancel) {
  {
    TdlgLogin dlg(access, nullptr, iniPath, AIENGINEERS);
    dlg.offlineButton()->click();
    EXPECT_EQ(dlg.outcome(), TdlgLogin::Outcome::Offline);
    // Offline mode is kept in the session object, not in the window, so it outlives this block and
    // is the starting state of the second window.
    EXPECT_TRUE(access.OfflineMode());
  }
  // "Log in…" while offline: a failed try, then Cancel, leaves the program offline.
  TdlgLogin dlg(access, nullptr, iniPath, AIENGINEERS);
  dlg.show();
  logIn(dlg, "demo", "wrong");
  dlg.reject();
  EXPECT_EQ(dlg.outcome(), TdlgLogin::Outcome::Cancelled);
  EXPECT_TRUE(access.OfflineMode());
  EXPECT_TRUE(access.LoggedIn());  // offline counts as logged in for the model's calls
}

TEST_F(LoginTest, RemembersThePasswordOnlyInTheSecretStore) {
  FakeSecretStore store;
  // The same function builds the key for the real-store test, from server address and user name. A
  // password is thus kept per server and user.
  const QString key = loginSecretKey(server->Url(), "demo");
  {
    TdlgLogin dlg(access, &store, iniPath, AIENGINEERS);
    // The window is never shown here, so isVisible() would be false either way; isHidden() still
    // tells whether the box was hidden on purpose.
    EXPECT_FALSE(dlg.rememberBox()->isHidden());
    logIn(dlg, "demo", kPassword, true);
    ASSERT_EQ(dlg.outcome(), TdlgLogin::Outcome::LoggedIn);
  }
  EXPECT_EQ(store.fSecrets.value(key), kPassword);
  // The digest is searched for as well, in lower-case hex as toHex() writes it, so storing a hash
  // instead of the plain text would fail too.
  const QByteArray md5 =
      QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Md5).toHex();
  EXPECT_FALSE(iniText().contains(kPassword.toUtf8()));
  EXPECT_FALSE(iniText().contains(md5));
  access.Logout();

  // The next window fills the remembered password in.
  TdlgLogin again(access, &store, iniPath, AIENGINEERS);
  EXPECT_EQ(again.passwordEdit()->text(), kPassword);
  EXPECT_TRUE(again.rememberBox()->isChecked());
  // Unticked, it is forgotten.
  logIn(again, "demo", kPassword, false);
  EXPECT_FALSE(store.fSecrets.contains(key));
  access.Logout();

  // A stored password the server refuses is deleted.
  store.fSecrets[key] = "outdated";
  TdlgLogin stale(access, &store, iniPath, AIENGINEERS);
  ASSERT_EQ(stale.passwordEdit()->text(), "outdated");
  // Clicks directly instead of calling logIn(), which would overwrite the password the window
  // filled in from the store.
  stale.loginButton()->click();
  EXPECT_EQ(stale.outcome(), TdlgLogin::Outcome::Cancelled);
  EXPECT_FALSE(store.fSecrets.contains(key));
  EXPECT_FALSE(stale.rememberBox()->isChecked());
}

TEST_F(LoginTest, WithoutASecretStoreNothingIsOfferedOrKept) {
  FakeSecretStore store(false);
  TdlgLogin dlg(access, &store, iniPath, AIENGINEERS);
  EXPECT_TRUE(dlg.rememberBox()->isHidden());
  // Ticks the box although it is hidden: even then nothing may reach the store or the file.
  logIn(dlg, "demo", kPassword, true);
  EXPECT_EQ(dlg.outcome(), TdlgLogin::Outcome::LoggedIn);
  EXPECT_TRUE(store.fSecrets.isEmpty());
  EXPECT_FALSE(iniText().contains(kPassword.toUtf8()));
}

TEST_F(LoginTest, TheApplicationIdIsSentWithTheLogin) {
  // The other tests pass AIENGINEERS; a different id here shows that the window hands on the one
  // it was given.
  TdlgLogin dlg(access, nullptr, iniPath, AIPANEL);
  logIn(dlg, "demo", kPassword);
  ASSERT_EQ(dlg.outcome(), TdlgLogin::Outcome::LoggedIn);
  EXPECT_EQ(access.ConnectionInfo.AppId, AIPANEL);
}

TEST_F(LoginTest, StartupAsksUntilTheServerAnswersOrTheUserChooses) {
  TdmAccessZIV down;
  down.SetServerUrl("http://127.0.0.1:1/");
  down.SetTimeoutMs(5000);
  int optionsShown = 0;
  {
    // Settings, then the server still down: asked again; Offline.
    ScriptedMessages messages{mrFirstCommand, mrFirstCommand + 1};
    EXPECT_EQ(ensureServerAvailable(down, [&] { ++optionsShown; }), ServerChoice::Offline);
    EXPECT_EQ(optionsShown, 1);
    EXPECT_TRUE(down.OfflineMode());
    ASSERT_EQ(messages.requests().size(), 2u);
    EXPECT_EQ(messages.requests()[0].caption, "Server not available");
    EXPECT_TRUE(messages.requests()[0].buttons[0].startsWith("&Settings"));
    EXPECT_TRUE(messages.requests()[0].buttons[1].startsWith("&Offline"));
    EXPECT_TRUE(messages.requests()[0].buttons[2].startsWith("&Quit"));
  }
  {
    // The session is still offline from the block above, yet the question is asked again and this
    // answer decides.
    ScriptedMessages messages{mrFirstCommand + 2};
    EXPECT_EQ(ensureServerAvailable(down, [] {}), ServerChoice::Quit);
  }
  {
    ScriptedMessages messages{mrCancel};  // closing the box quits too
    EXPECT_EQ(ensureServerAvailable(down, [] {}), ServerChoice::Quit);
  }
  {
    // The settings fix the address: no further question.
    QTemporaryDir scratch;
    // One answer is enough: Settings runs the callback, which sets the working address, and the
    // next check succeeds.
    ScriptedMessages messages{mrFirstCommand};
    access.SetServerUrl("http://127.0.0.1:1/");
    EXPECT_EQ(ensureServerAvailable(access, [&] { access.SetServerUrl(server->Url()); }),
              ServerChoice::Online);
  }
  ScriptedMessages none;
  access.SetServerUrl(server->Url());
  EXPECT_EQ(ensureServerAvailable(access, [] {}), ServerChoice::Online);
}

TEST_F(LoginTest, ProductNameConflictChoices) {
  access.SetServerUrl(server->Url());
  access.Login("demo", kPassword);
  TdmBrowserZIV browser(access);
  MemTable* names = browser.GetProductNamesByCompany(0);
  // Fatal, because the lines below read the first record and every conflict case is built on its
  // name.
  ASSERT_TRUE(names && !names->IsEmpty());
  names->First();
  const QString taken = names->FieldByName("ProdName").AsString();
  ASSERT_FALSE(taken.isEmpty());

  // clang-format off
  const struct { const char* name; QString product; bool allowRename; std::vector<int> answers; int expected; } cases[] = {
      {"FreeName",        "No such product 4711",  true,  {},                  kNameNoConflict},
      {"Ignore",          taken,                   true,  {mrFirstCommand},     kNameNoConflict},
      {"Rename",          taken.toUpper(),         true,  {mrFirstCommand + 1}, kNameRename},
      {"CancelButton",    taken,                   true,  {mrFirstCommand + 2}, kNameCancel},
      {"Dismissed",       taken,                   false, {mrCancel},           kNameCancel},
  };
  // clang-format on
  for (const auto& c : cases) {
    // "Rename" passes the taken name in upper case and still expects a conflict, so the comparison
    // must ignore case. "FreeName" has no answers because no question is expected.
    SCOPED_TRACE(c.name);
    ScriptedMessages messages;
    for (int a : c.answers) messages.add(a);
    EXPECT_EQ(CheckProductNameConflict(c.product, c.allowRename, access, browser), c.expected);
    // Without a question there is no request to look at.
    if (c.answers.empty()) continue;
    const MessageRequest& asked = messages.requests().at(0);
    EXPECT_EQ(asked.caption, "Product name conflict");
    EXPECT_TRUE(asked.buttons[0].startsWith("&Ignore\r\n"));
    // The Rename slot stays in the list with an empty text, so Cancel keeps index 2 and
    // mrFirstCommand + 2 means the same in both forms.
    EXPECT_EQ(asked.buttons[1].isEmpty(), !c.allowRename);  // Rename offered only when allowed
    EXPECT_TRUE(asked.buttons[2].startsWith("&Cancel\r\n"));
  }
  access.Logout();
  access.SetOfflineMode(true);
  ScriptedMessages none;
  // The same name that conflicted online passes without a question when offline.
  EXPECT_EQ(CheckProductNameConflict(taken, true, access, browser), kNameNoConflict);
}

TEST_F(LoginTest, RemoteSupportNamesTheUsersOffice) {
  // Must come before the login: without a session the text asks the user to log in.
  EXPECT_TRUE(TdlgTeamViewer::contactText(&access).contains("Log in"));
  access.SetServerUrl(server->Url());
  access.Login("demo", kPassword);
  const QString text = TdlgTeamViewer::contactText(&access);
  EXPECT_TRUE(text.contains("Tarnis Europe")) << text.toStdString();
  EXPECT_TRUE(text.contains("https://europe.example.com")) << text.toStdString();
  EXPECT_TRUE(text.contains("<b>demo</b>"));
}

TEST_F(LoginTest, ModuleCommandsNeedTheirRight) {
  DocumentRegistry registry;
  int runs = 0;
  // The command registered with 0 and false is expected for each user and offline, the one with 1
  // for demo and office, the one with 10 for office only.
  registry.RegisterModule({"&Panelize PCB", {}, "Make a panel", 1, true, [&] { ++runs; }});
  registry.RegisterModule({"&Connectors", {}, "Connector chooser", 0, false, [&] { ++runs; }});
  registry.RegisterModule({"&Office tools", {}, "For the office", 10, true, [&] { ++runs; }});
  // Declared after the registry, so it is destroyed before it.
  MainWindow window(registry, &access, nullptr, QString());
  // Reads the menu anew on each call and takes every action, visible or not. A command the user
  // may not run must therefore be absent from the menu, not merely hidden.
  const auto captions = [&] {
    QStringList list;
    for (QAction* a : window.modulesMenu()->actions()) list << a->text();
    return list;
  };
  // clang-format off
  const struct { const char* user; QStringList visible; } cases[] = {
      {"demo",   {"&Panelize PCB", "&Connectors"}},
      {"viewer", {"&Connectors"}},
      {"office", {"&Panelize PCB", "&Connectors", "&Office tools"}},
  };
  // clang-format on
  access.SetServerUrl(server->Url());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    access.Login(c.user, kPassword);
    // The login goes through the session object behind the window's back, so the window has to be
    // told to rebuild its menu and labels.
    window.updateSession();
    EXPECT_EQ(captions(), c.visible);
    EXPECT_TRUE(window.userLabel()->text().startsWith(c.user));
    EXPECT_FALSE(window.loginAction()->isVisible());
    access.Logout();
  }
  access.SetOfflineMode(true);
  window.updateSession();
  EXPECT_EQ(captions(), QStringList{"&Connectors"});
  EXPECT_EQ(window.userLabel()->text(), "Offline");
  EXPECT_EQ(window.serverLabel()->text(), server->Url());
  EXPECT_TRUE(window.loginAction()->isVisible());  // "Log in…" while offline
  // Only "&Connectors" is left, so index 0 is that command. All three commands share the counter;
  // 1 means it ran once and none ran earlier.
  window.modulesMenu()->actions().at(0)->trigger();
  EXPECT_EQ(runs, 1);
}

// The real store: a private D-Bus session with its own keyring in a scratch home. What the login
// window remembered is found by the desktop's own tool, and nowhere in the configuration file.
TEST_F(LoginTest, RemembersThroughTheDesktopsSecretStore) {
  for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"})
    if (QStandardPaths::findExecutable(tool).isEmpty())
      QEL_PEER_MISSING(tool);
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Home, data and runtime directories point into the scratch directory and the inherited bus
  // address is removed, so the child processes neither read nor change the keyring of whoever runs
  // the tests.
  env.insert("HOME", home.path());
  env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
  env.insert("XDG_RUNTIME_DIR", home.path());
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  const QString key = loginSecretKey(server->Url(), "demo");
  QProcess probe;
  probe.setProcessEnvironment(env);
  // The shell gets its values as arguments, which spares quoting them: $0 is this test program, $1
  // to $3 are server, file and password, $4 and $5 the attributes for the lookup. The daemon reads
  // its unlock password from standard input. The program then runs itself as the probe, and a
  // failing probe ends the script with its own exit code before the lookup.
  probe.start(
      "dbus-run-session",
      {"--", "sh", "-c",
       "printf unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; "
       "\"$0\" --probe-secret-store \"$1\" \"$2\" \"$3\" || exit $?; "
       "printf 'stored: '; secret-tool lookup user \"$4\" server \"$5\"",
       QCoreApplication::applicationFilePath(), server->Url(), iniPath, kPassword, key,
       QString::fromLatin1(kSecretService)});
  ASSERT_TRUE(probe.waitForFinished(-1));
  const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
  // Exit code 2 is kept apart from other failures: the keyring did not answer, so the test is
  // skipped rather than failed.
  if (probe.exitCode() == 2)
    GTEST_SKIP() << "the keyring did not answer on the private bus: " << out.toStdString();
  ASSERT_EQ(probe.exitCode(), 0) << out.toStdString() << probe.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains("refilled\n")) << out.toStdString();
  // The lookup is the script's last command, so its output must end the text.
  EXPECT_TRUE(out.endsWith("stored: " + kPassword)) << out.toStdString();
  EXPECT_FALSE(iniText().contains(kPassword.toUtf8()));
  // The user name shows that the probe did write this file, which gives the missing password above
  // its meaning.
  EXPECT_TRUE(iniText().contains("UserName=demo"));
}

}  // namespace
