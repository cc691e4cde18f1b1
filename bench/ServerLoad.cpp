// Load test of the local application server: 8 clients x 500 mixed calls over loopback, each
// client logging in first and checking that its product file comes back byte-identical. Reports
// calls per second, p50 and p99 latency per call and p99 of the logins (all clients log in at
// once); exits non-zero on any error or corrupted file. A tool, not a timed test.
// The clients stand for users of an office behind one address: each logs in under a name of its
// own (copies of the demo user), against a server started with no special options; with
// --login-every N each logs in again every N calls (the logins of a day, all at once).
//   server_load [--clients N] [--calls N] [--login-every N]
#include "TestPaths.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "platform/ZipArchive.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The kinds of call the clients make, in the order of their loop.
const char* const kKinds[] = {"product specs", "holidays",   "product id",
                              "product file",  "file added", "file contents"};

struct ClientResult {
  std::vector<double> latenciesMs;
  std::vector<double> byKind[6];
  double loginMs = 0;
  std::vector<double> loginsMs;  // the logins after the first
  int errors = 0;
  int corrupted = 0;
  QString firstError;
};

void runClient(const QString& url, int index, int calls, int loginEvery, ClientResult& result) {
  TdmAccessZIV access;
  access.SetServerUrl(url);
  TdmBrowserZIV browser(access);
  QRandomGenerator random(quint32(1000 + index));
  int kind = -1;  // of the call being timed; -1: login and publish
  const auto timed = [&](auto&& call) {
    QElapsedTimer t;
    t.start();
    try {
      call();
    } catch (const Exception& e) {
      if (result.errors++ == 0) result.firstError = e.Message();
    }
    result.latenciesMs.push_back(t.nsecsElapsed() / 1e6);
    if (kind >= 0) result.byKind[kind].push_back(result.latenciesMs.back());
  };
  timed([&] { access.Login(QStringLiteral("load%1").arg(index), QStringLiteral("demo")); });
  result.loginMs = result.latenciesMs.back();

  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  QByteArray payload(64 * 1024, Qt::Uninitialized);
  for (char& c : payload) c = char(random.bounded(256));
  zip.Add(QStringLiteral("payload.bin"), payload);
  QByteArray productFile = zip.Commit();
  productFile.replace(0, 3, "QEL");
  int productId = 0;
  timed([&] {
    QBuffer stream(&productFile);
    stream.open(QIODevice::ReadOnly);
    productId = browser.PublishProduct(QStringLiteral("ProductName=Load %1\r\nProductTypeID=1").arg(index), 0, &stream, {});
  });
  QByteArray added;
  for (int i = 0; i < calls; ++i) {
    if (loginEvery > 0 && i > 0 && i % loginEvery == 0) {
      kind = -1;
      timed([&] { access.Login(QStringLiteral("load%1").arg(index), QStringLiteral("demo")); });
      result.loginsMs.push_back(result.latenciesMs.back());
    }
    kind = i % 6;
    switch (i % 6) {
      case 0: timed([&] { browser.GetProductSpecs(1); }); break;
      case 1: timed([&] { browser.GetHolidays(); }); break;
      case 2: timed([&] { browser.GetProductId(QStringLiteral("10000%1").arg(1 + i % 5)); }); break;
      case 3:
        timed([&] {
          if (browser.GetProduct(productId)->data().mid(3) != productFile.mid(3) && added.isEmpty()) ++result.corrupted;
        });
        break;
      case 4:
        timed([&] {
          added = QByteArray::number(i) + QByteArray(1000 + int(random.bounded(5000)), char('a' + i % 26));
          QBuffer stream(&added);
          stream.open(QIODevice::ReadOnly);
          browser.AddFileToProductFile(productId, QStringLiteral("added/%1.txt").arg(i), stream);
        });
        break;
      case 5:
        timed([&] {
          const auto back = browser.GetProductContent(productId, QStringLiteral("added/%1.txt").arg(i - 1));
          if (!back || back->data() != added) ++result.corrupted;
          const auto first = browser.GetProductContent(productId, QStringLiteral("payload.bin"));
          if (!first || first->data() != payload) ++result.corrupted;
        });
        break;
    }
  }
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  int clients = 8;
  int calls = 500;
  int loginEvery = 0;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == u"--clients") clients = std::clamp(args[i + 1].toInt(), 1, 256);
    if (args[i] == u"--calls") calls = std::clamp(args[i + 1].toInt(), 1, 100000);
    if (args[i] == u"--login-every") loginEvery = std::clamp(args[i + 1].toInt(), 0, 100000);
  }
  QTemporaryDir dir;
  QProcess server;
  server.setProcessChannelMode(
      QProcess::ForwardedErrorChannel);  // the server's warnings with the figures
  server.start(qelserverPath(), {QStringLiteral("--port"), QStringLiteral("0"),
                                 QStringLiteral("--db"), dir.filePath(QStringLiteral("load.db"))});
  if (!server.waitForStarted(10000) || !server.waitForReadyRead(30000)) {
    std::fprintf(stderr, "server_load: qelserver did not start\n");
    return 2;
  }
  const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(server.readLine().trimmed()));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("load"));
    db.setDatabaseName(dir.filePath(QStringLiteral("load.db")));
    bool ok = db.open();
    for (int c = 0; c < clients && ok; ++c) {
      QSqlQuery q(db);
      ok = q.prepare(QStringLiteral(
          "INSERT INTO users SELECT 50000 + ?, 'load' || ?, salt, hash, iterations, companyid, "
          "officeid, currencyid, currencyabbr, countryid, countryabbr, mail, fulladdress, rights "
          "FROM users WHERE username = 'demo'"));
      q.addBindValue(c);
      q.addBindValue(c);
      ok = ok && q.exec();
    }
    db.close();
    if (!ok) {
      std::fprintf(stderr, "server_load: cannot add the load users\n");
      return 2;
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("load"));

  std::vector<ClientResult> results(static_cast<size_t>(clients));
  std::vector<QThread*> threads;
  QElapsedTimer wall;
  wall.start();
  for (int c = 0; c < clients; ++c)
    threads.push_back(
        QThread::create([&, c] { runClient(url, c, calls, loginEvery, results[size_t(c)]); }));
  for (QThread* t : threads) t->start();
  for (QThread* t : threads) {
    t->wait();
    delete t;
  }
  const double seconds = wall.elapsed() / 1000.0;
  server.terminate();
  server.waitForFinished(5000);

  std::vector<double> all;
  std::vector<double> logins;
  std::vector<double> relogins;
  int errors = 0;
  int corrupted = 0;
  for (const ClientResult& r : results) {
    all.insert(all.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    logins.push_back(r.loginMs);
    relogins.insert(relogins.end(), r.loginsMs.begin(), r.loginsMs.end());
    errors += r.errors;
    corrupted += r.corrupted;
    if (!r.firstError.isEmpty()) std::fprintf(stderr, "first error: %s\n", qPrintable(r.firstError));
  }
  std::printf("clients %d, calls %zu in %.2f s (%.0f calls/s)\n", clients, all.size(), seconds, all.size() / seconds);
  std::printf("latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(all, 0.50), percentile(all, 0.99),
              percentile(all, 1.0));
  std::printf("login p50 %.2f ms, p99 %.2f ms\n", percentile(logins, 0.50), percentile(logins, 0.99));
  if (!relogins.empty())
    std::printf("%zu logins again: p50 %.2f ms, p99 %.2f ms\n", relogins.size(),
                percentile(relogins, 0.50), percentile(relogins, 0.99));
  for (int k = 0; k < 6; ++k) {
    std::vector<double> kindAll;
    for (const ClientResult& r : results)
      kindAll.insert(kindAll.end(), r.byKind[k].begin(), r.byKind[k].end());
    std::printf("  %-14s p50 %.2f ms, p99 %.2f ms\n", kKinds[k], percentile(kindAll, 0.50),
                percentile(kindAll, 0.99));
  }
  std::printf("errors %d, corrupted files %d\n", errors, corrupted);
  return errors == 0 && corrupted == 0 ? 0 : 1;
}
