#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class TBusDocServices;

// An order confirmation as the backend returns it: one Name=Value page per order position.
struct TOrderConfRec {
  QStringList Pages;

  void Initialize() { Pages.clear(); }
  int32_t Count() const { return int32_t(Pages.size()); }
  // A header value of the first page, i = 0..6: the order mailbox of the selling office, the
  // office's name, its phone, the internal order number, the contact, the seller, the buyer's
  // order number. Empty without pages.
  QString GetInfo(int32_t i) const;
};

// The confirmation as a PDF, one page per position; empty without pages.
QByteArray CreateOrderConfPdf(const TOrderConfRec& conf, TBusDocServices& services);

// The comments of a position and, through the out parameters, the option lines that go into the
// specification block and under the price table (exposed for tests).
QString PositionComments(const QString& page, QString& extraInfo, QString& optionLines);
