// Opens one of the price editors on an element of the seeded price lists, as the off-the-shelf
// product screens will: for looking at them and for screenshots. Nothing in the program opens
// them yet.
//
//   priceeditors_demo
//   curve-editor|curve-editor-targets|curve|constant|constraint|checklist[-open]|share|selector[-menu]|view|country
#include "SeedPriceLists.h"
#include "pricing/dlgCrvEdit.h"
#include "pricing/dlgPriceElement.h"
#include "pricing/trnPrice.h"
#include "widgets/MessageDialog.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Returns the first match in list order, or null when none matches. The pointer is borrowed: the
// list keeps the element, so callers clone it before handing it to a dialog.
TtrnPriceElement* find(const TtrnPriceElementList& list,
                       const std::function<bool(const TtrnPriceElement&)>& match) {
  for (const auto& e : list)
    if (match(*e)) return e.get();
  return nullptr;
}

}  // namespace

// Picks an element by the first argument, clones or builds it, then opens its dialog from inside
// the event loop and prints the element's text once the dialog has closed. Without an argument it
// shows the curve.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  applySmokeyQuartzKamri(app);  // the program's own look
  installMessageDialog();
  const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("curve");
  for (int no : {1, 21, 13})
    PriceLists().Put(std::make_unique<TtrnPriceList>(server::seededPriceList(no)));
  TtrnPriceList& list = *PriceLists().GetItemByID(1, 1);

  // Elements are told apart by their runtime class, which is what makes the static_cast to
  // TtrnPriceCurve further down valid.
  const auto isCurve = [](const TtrnPriceElement& e) {
    return dynamic_cast<const TtrnPriceCurve*>(&e) != nullptr;
  };
  const auto isLayerSelector = [](const TtrnPriceElement& e) {
    return dynamic_cast<const TtrnPriceCategory*>(&e) && e.FParamID == 547;
  };
  // The dialogs edit copies: the demo never changes the lists it shows.
  std::unique_ptr<TtrnPriceElement> element;
  // True for both curve-editor and curve-editor-targets. Plain "curve" does not start with this
  // prefix, so it gets the same element but goes on to TdlgPriceElement::Edit.
  const bool curveEditor = which.startsWith(QLatin1String("curve-editor"));
  if (curveEditor || which == QLatin1String("curve"))
    element = find(list.FFBase, isCurve)->Clone();
  else if (which == QLatin1String("constant"))
    element = list.FShip[0]->Clone();
  else if (which == QLatin1String("constraint"))
    element = list.FLimits[2]->Clone();
  else if (which.startsWith(QLatin1String("checklist")))
    element = std::make_unique<TtrnPriceConstraint>(537, 9, 0, 0, QStringLiteral("3,8,12"));
  else if (which == QLatin1String("share"))
    element = list.FTarnis->ElsePrice()->Clone();
  else if (which == QLatin1String("country"))
    element = std::make_unique<TtrnPriceCategory>(1, 0, 0.0f, 0.0f, QString());
  else if (which.startsWith(QLatin1String("selector")) || which == QLatin1String("view"))
    element = find(list.FFBase, isLayerSelector)->Clone();
  // An argument that no branch knows leaves element null, and the program ends with 2 before any
  // event loop runs.
  if (!element) {
    std::fprintf(stderr,
                 "usage: priceeditors_demo "
                 "curve-editor|curve-editor-targets|curve|constant|constraint|checklist[-open]|"
                 "share|selector[-menu]|view|country\n");
    return 2;
  }

  // Runs once exec below has started, since quit would have no effect before that. Capturing by
  // reference works because main's locals outlive exec.
  QTimer::singleShot(0, [&] {
    // The script has to be queued before the dialog opens: the modal call further down blocks
    // here, and its own event loop fires the timer 300 ms later.
    if (which == QLatin1String("curve-editor-targets")) {
      // Targets from the curve and its segments drawn, as a user comparing them would.
      QTimer::singleShot(300, [] {
        if (auto* dlg = qobject_cast<TdlgCrvEdit*>(QApplication::activeModalWidget())) {
          dlg->LoadTargetsFromCurve(false);
          dlg->spinMax->setValue(2000);
          dlg->chkShowSegments->setChecked(true);
        }
      });
    }
    if (which == QLatin1String("selector-menu") || which == QLatin1String("checklist-open")) {
      // The context menu on the second row, or the value list opened.
      QTimer::singleShot(300, [which] {
        auto* dlg = qobject_cast<TdlgPriceElement*>(QApplication::activeModalWidget());
        // Null when no modal widget is active or it is of another class; the script then does
        // nothing.
        if (!dlg) return;
        if (which == QLatin1String("checklist-open")) {
          dlg->chkList->showPopup();
          return;
        }
        // Rows count from 0, so item 1 is the second row.
        dlg->elt->setCurrentItem(dlg->elt->topLevelItem(1));
        dlg->PrepareSelectorMenu(false);
        // The rectangle is in viewport coordinates, so the viewport, not the tree widget, maps its
        // centre to the screen.
        const QRect row = dlg->elt->visualItemRect(dlg->elt->topLevelItem(1));
        dlg->popCategory->popup(dlg->elt->viewport()->mapToGlobal(row.center()));
      });
    }
    if (which == QLatin1String("country")) {
      int32_t value = 0;
      const bool picked = TdlgPriceElement::QuerySelectorValue(
          *static_cast<TtrnPriceCategory*>(element.get()), true, value,
          QStringLiteral("Add price item to selector"));
      std::printf("picked %d: %d\n", picked, value);
    } else if (curveEditor) {
      std::printf("OK: %d\n", TdlgCrvEdit::Execute(*static_cast<TtrnPriceCurve*>(element.get())));
    } else if (which == QLatin1String("view")) {
      TdlgPriceElement::View(*element);
    } else {
      std::printf("OK: %d\n", TdlgPriceElement::Edit(*element, false));
    }
    // Printed however the dialog was closed, so the output shows what it left in the copy.
    std::printf("%s", qPrintable(element->Write()));
    QApplication::quit();
  });
  return QApplication::exec();
}
