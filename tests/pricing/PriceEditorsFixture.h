#pragma once

#include "SeedPriceLists.h"
#include "platform/UserFormat.h"
#include "pricing/trnPrice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// What the price editors' tests share: the seeded price lists in memory and a scripted user
// that acts on a modal dialog once it shows.
namespace editors {

// The seeded list of that number (1, 13 or 21), read into the program's collection once.
inline TtrnPriceList& seededList(int no) {
  if (TtrnPriceList* list = PriceLists().GetItemByID(no, 1)) return *list;
  return *PriceLists().Put(std::make_unique<TtrnPriceList>(server::seededPriceList(no)));
}

// Runs action on the next modal dialog of type T that nobody acted on yet. A dialog the action
// leaves open fails the test and is closed, so a broken script cannot hang the run.
template <class T>
void whenShown(std::function<void(T&)> action, int attempts = 500) {
  QTimer::singleShot(10, [action, attempts] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || dialog->property("scripted").toBool()) {
      if (attempts > 0)
        whenShown<T>(action, attempts - 1);
      else
        ADD_FAILURE() << "no dialog appeared";
      return;
    }
    dialog->setProperty("scripted", true);
    action(*dialog);
    QTimer::singleShot(20000, dialog, [dialog] {
      if (!dialog->isVisible()) return;
      ADD_FAILURE() << "the dialog stayed open after the script";
      dialog->done(0);
    });
  });
}

// The user's number format of the run (German under LC_ALL=de_DE.UTF-8), written into texts
// the way a user would type them.
inline QString userNumber(const char* invariant) {
  return QString::fromLatin1(invariant).replace(u'.', userFormat().DecimalSeparator);
}

}  // namespace editors
