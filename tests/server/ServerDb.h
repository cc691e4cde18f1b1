#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

// What one statement on a test server's database gave: the first column of its rows, and the ID
// of the row it inserted.
struct ServerDbResult {
  QVariantList rows;
  QVariant insertedId;
};

// Runs one statement, its values bound in order, on a test server's database from outside the
// server (which reads the file on every call), as another application or an older version would
// have left it. A database that does not open or a statement that fails fails the test.
inline ServerDbResult serverDb(const QString& dbPath, const QString& sql, const QVariantList& values = {}) {
  ServerDbResult result;
  const QString connection = QUuid::createUuid().toString();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(dbPath);
    if (!db.open()) {
      ADD_FAILURE() << "cannot open " << dbPath.toStdString() << ": " << db.lastError().text().toStdString();
    } else {
      QSqlQuery q(db);
      q.prepare(sql);
      for (const QVariant& v : values) q.addBindValue(v);
      if (!q.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      } else {
        while (q.next()) result.rows << q.value(0);
        result.insertedId = q.lastInsertId();
      }
    }
  }
  QSqlDatabase::removeDatabase(connection);
  return result;
}
