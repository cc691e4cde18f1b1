/*
 * Builds in-memory tables that stand in for server answers, so that a test can feed rows to the
 * code under test. The two schema functions go through one generic builder and return a table with
 * columns but no rows; a test then appends one record per call, filling fields by name. Columns
 * therefore have to exist before the first row is added.
 */
#pragma once

#include "platform/Dataset.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

// Small tables shaped like the server's answers, built row by row in the tests.
inline MemTable makeTable(std::initializer_list<std::pair<const char*, FieldType>> fields) {
  MemTable t;
  // Columns are added in the order of the list, and their names pass through Latin-1.
  for (const auto& [name, type] : fields) t.AddField(QString::fromLatin1(name), type);
  return t;
}

inline void addRow(MemTable& t, std::initializer_list<std::pair<const char*, QVariant>> values) {
  t.Append();
  // Sets the named fields of the record just appended; names have to match the columns given to
  // makeTable.
  for (const auto& [name, value] : values) t.SetFieldValue(QString::fromLatin1(name), value);
}

// The order-history table of browser/prodorderhistory.
inline MemTable orderEventsTable() {
  // Ordered is a Float here but a String in myOrdersTable, so a row written for one table does not
  // fit the other.
  return makeTable({{"OrderID", FieldType::Integer},      {"eventtypeid", FieldType::Integer},
                    {"OrderNo", FieldType::String},       {"CustOrderNo", FieldType::String},
                    {"OrderedBy", FieldType::String},     {"ShippedTo", FieldType::String},
                    {"Ordered", FieldType::Float},        {"Due", FieldType::Float},
                    {"quotationhours", FieldType::Integer}, {"amount", FieldType::Integer},
                    {"price", FieldType::Float},          {"eventdate", FieldType::Float},
                    {"PackList", FieldType::Integer},     {"postreference", FieldType::String},
                    {"OrderCoID", FieldType::Integer},    {"InvCoID", FieldType::Integer},
                    {"InvOffice", FieldType::Integer},    {"invoicenumber", FieldType::Integer},
                    {"InvDate", FieldType::Float},        {"InvDue", FieldType::Float},
                    {"InvAmt", FieldType::Float},         {"InvoicedTo", FieldType::String},
                    {"PosID", FieldType::Integer}});
}

// The company's orders of browser/myorderhistory.
inline MemTable myOrdersTable() {
  return makeTable({{"ordered", FieldType::String},      {"productnumber", FieldType::String},
                    {"id", FieldType::Integer},          {"producttypeid", FieldType::Integer},
                    {"internordernumber", FieldType::Integer}, {"dm2", FieldType::Float},
                    {"Retail", FieldType::Integer},      {"Qty", FieldType::Integer},
                    {"quotationhours", FieldType::Integer}, {"stackup", FieldType::Integer},
                    {"late", FieldType::Integer}});
}
