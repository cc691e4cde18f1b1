#include "AppServer.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <thread>

using server::Exec;
using server::HttpError;
using server::ThreadDatabase;
using server::Transaction;

namespace {

int rows(QSqlDatabase& db) {
  QSqlQuery q = Exec(db, QStringLiteral("SELECT count(*) FROM t"));
  return q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

// A read of a connection still under way when that connection begins to write holds a snapshot
// that another connection's commit can make stale, and then SQLite refuses the write however long
// it is retried: a call that happened to meet such a commit failed after half a minute. Such a
// write is refused at once, every time, so that no handler keeps a read open into its writes
// unnoticed. A finished read, or one inside the write's own transaction, is no hazard.
TEST(LingeringRead, AWriteBehindAnOpenReadOfItsConnectionIsRefusedAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("lingering.db"));
  std::thread([&] {  // a worker's connection, as the handlers run on
    QSqlDatabase& db = ThreadDatabase(path);
    Exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    Exec(db, QStringLiteral("CREATE TABLE t(x INTEGER)"));
    Exec(db, QStringLiteral("INSERT INTO t VALUES(1), (2)"));

    QSqlQuery open = Exec(db, QStringLiteral("SELECT x FROM t ORDER BY x"));
    ASSERT_TRUE(open.next());
    try {
      Exec(db, QStringLiteral("INSERT INTO t VALUES(3)"));
      ADD_FAILURE() << "a write behind an open read was taken";
    } catch (const HttpError& e) {
      EXPECT_EQ(e.status, 500);
    }
    try {
      Transaction tx(db);
      ADD_FAILURE() << "a transaction begun behind an open read was taken";
    } catch (const HttpError& e) {
      EXPECT_EQ(e.status, 500);
    }
    EXPECT_EQ(open.value(0).toInt(), 1);  // the read itself is left as it was
    open.finish();
    EXPECT_EQ(rows(db), 2);

    Exec(db, QStringLiteral("INSERT INTO t VALUES(3)"));  // the read finished
    {
      Transaction tx(db);  // read and written in one transaction
      QSqlQuery inside = Exec(db, QStringLiteral("SELECT x FROM t ORDER BY x"));
      ASSERT_TRUE(inside.next());
      Exec(db, QStringLiteral("INSERT INTO t VALUES(4)"));
      tx.Commit();
    }
    EXPECT_EQ(rows(db), 4);
  }).join();
}
