#pragma once

#include "specs/ProdSpecRules.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class TtrnProduct;

// What every type frame of the specification container does: hold the product it is given (not
// owned; the embedding window owns it), fill its controls from it while loading, write its
// controls back into that same object when asked, switch between read-only and editable, check
// its fields before a save, mark extra-cost values, and tell the container about changes.
//
// Check boxes run their change handler on every state change, also when set from code (the
// container's free-price mode depends on it); the loading flag keeps such changes from being
// reported while the frame fills itself.
class ProdSpecTypeFrame : public QWidget {
  Q_OBJECT
public:
  explicit ProdSpecTypeFrame(QWidget* parent = nullptr);

  // The setter ignores nullptr; otherwise it keeps the product and fills the controls.
  void SetProduct(TtrnProduct* p);
  // Writes the frame's own fields into the product and returns it; nullptr without one.
  TtrnProduct* Product();
  TtrnProduct* HeldProduct() const { return fProduct; }

  virtual void EnableProductControls(bool Editable) = 0;
  // False for no product; true for a product not of the frame's kind; otherwise the first
  // failing check is shown in an error box.
  virtual bool CanSave() = 0;
  // Marks the controls whose values cost extra; true when any is marked.
  virtual bool HighlightControls() { return false; }

  bool OstrelMode() const { return fOstrelMode; }
  virtual void SetOstrelMode(bool v) { fOstrelMode = v; }
  bool IsFree() const { return fIsFree; }
  void SetIsFree(bool v) { fIsFree = v; }
  bool ImportMode() const { return fImportMode; }
  void SetImportMode(bool v) { fImportMode = v; }
  ProdSpecHost Host() const { return fHost; }
  void SetHost(ProdSpecHost h) { fHost = h; }
  bool Loading() const { return fLoading; }

signals:
  void OnProdChange(QObject* sender);

protected:
  virtual void loadProduct() = 0;
  virtual void writeProduct() = 0;
  // Raises OnProdChange with the frame as sender unless loading, when the condition holds.
  void notifyChange(bool condition);
  // Extra-cost marks: red (and bold on edits) or the window-text colour.
  static void mark(QWidget* w, bool on);
  // Read-only or writable edit with the matching background.
  static void setEditable(QLineEdit* e, bool editable);
  // A name from a catalogue (a build-up, a finish, a tariff code with its kind) is read whole: the
  // edit is at least as wide as its text, or as a text of least width, so that the frame asks the
  // window for the room instead of showing the text's start.
  static void fitToText(QLineEdit* e, int least = 0);
  static void setBoxEditable(QWidget* w, bool editable);
  // Whether the frame marks at all: not while loading, nor for an unsaved product outside
  // import mode.
  bool mayHighlight() const;

  TtrnProduct* fProduct = nullptr;  // owned by the embedding window
  bool fLoading = false;
  bool fOstrelMode = false;
  bool fIsFree = false;
  bool fImportMode = false;
  ProdSpecHost fHost = ProdSpecHost::Plain;
};

// Sets fLoading for a scope, also when filling raises.
class LoadingGuard {
public:
  explicit LoadingGuard(bool& flag) : fFlag(flag), fPrevious(flag) { fFlag = true; }
  ~LoadingGuard() { fFlag = fPrevious; }
  LoadingGuard(const LoadingGuard&) = delete;
  LoadingGuard& operator=(const LoadingGuard&) = delete;

private:
  bool& fFlag;
  bool fPrevious;
};
