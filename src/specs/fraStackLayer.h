#pragma once

#include "product/trnCompactBuild.h"

#include <QFrame>
#include <QString>
#include <QStringList>

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

// One row of the custom stack-up editor: one item of a build with its thickness, flags and
// material. It writes itself as one token of the compact build description and reads itself
// back from one; the editor creates, orders and frees the rows.
class TfraStackLayer final : public QFrame {
  Q_OBJECT
public:
  explicit TfraStackLayer(QWidget* parent = nullptr);

  TCBDLayerStyle Style() const { return fStyle; }
  void SetStyle(TCBDLayerStyle style);
  // µm; -1 not set (free or nominal).
  int32_t Thick() const;
  void SetThick(int32_t thick);
  int32_t ThickField() const { return fThick; }
  bool IsFree() const { return fIsFree; }
  void SetIsFree(bool free);
  bool IsInner() const { return fIsInner; }
  void SetIsInner(bool inner);
  bool IsFlex() const;
  void SetIsFlex(bool flex);
  int32_t Layer() const { return fLayer; }
  void SetLayer(int32_t layer);
  TCBDMatl Matl() const;
  void SetMatl(const TCBDMatl& m);
  const QStringList& Matls() const { return fMatls; }
  void SetMatls(const QStringList& list);
  bool IsThermal() const { return fStyle == clsThermal; }

  // Reads one token; Cu tells whether a plain number is copper (true) or a dielectric.
  void SetCBD(const QString& Value, bool Cu);
  // The row's token, ending with a blank.
  QString CBD() const;

  // "Choose another" is shown and ticked.
  bool HasOwnMaterial() const;
  // The row's own material is named in its caption (the row menu's "Edit material description").
  bool CanEditMaterial() const;
  QString StyleCaption() const;
  // The thickness box's text ("" when it shows none) and the row's own material text ("" without).
  QString ThickText() const;
  QString MaterialText() const;
  // Takes a thickness text and value as another row shows them (the editor's mirror filling).
  void SetThickFromText(const QString& text, int32_t thick);
  void SetChooseAnotherVisible(bool visible);
  bool ChooseAnotherVisible() const;

  // The controls, for the editor and for tests.
  QComboBox* cmbThick = nullptr;
  QComboBox* cmbMatl = nullptr;
  QLabel* lblLay = nullptr;
  QLabel* lblStyle = nullptr;
  QLabel* lblThick = nullptr;
  QLabel* lblMatl = nullptr;
  QRadioButton* rbCore = nullptr;
  QRadioButton* rbPrepreg = nullptr;
  QRadioButton* rbEither = nullptr;
  QCheckBox* chkFlex = nullptr;
  QCheckBox* chkImpedance = nullptr;
  QCheckBox* chkSpecial = nullptr;

  void cmbThickChange();
  void cmbMatlChange();
  void chkSpecialClick();

signals:
  void OnChange(QObject* sender);

private:
  bool isDielectric() const;
  void updateVisibility();
  void setThickText(const QString& text);
  void showOwnMaterial();
  void restoreDefaultCaption();
  QString defaultCaption() const;

  TCBDLayerStyle fStyle = clsOther;
  int32_t fThick = 0;
  bool fIsFree = false;
  bool fIsInner = false;
  int32_t fLayer = 0;
  TCBDMatl fMatl;
  QStringList fMatls;
  bool fLoading = false;
  bool fThickShown = true;  // the thickness box; kept apart from widget visibility for offscreen use
  QButtonGroup* fRadios = nullptr;
};
