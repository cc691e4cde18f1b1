#pragma once

#include "specs/ConnRules.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextBrowser;
class QVBoxLayout;
class TfraConnChooser;

// One variant parameter of a connector: its label and drop-down over the frame's variant model.
// A parameter with fewer than two options stays hidden but still gives its fragment.
class TfraConnChooseParam final : public QWidget {
  Q_OBJECT
public:
  TfraConnChooseParam(TfraConnChooser& frame, int index, QWidget* parent);

  QString Pnr() const;
  QString Spec() const;
  int Linked() const;
  // Shows the model's options and choice again (after a linked parameter moved).
  void Sync();

  QLabel* lbl;
  QComboBox* cmb;

signals:
  void OnParamChange(int index, int chosen);

private:
  const ConnVariantParam& param() const;
  TfraConnChooser& fFrame;
  int fIndex;
  bool fSyncing = false;
};

// A connector of the catalogue with its variant parameters: the part number built from the
// choices, the readable description (the visible choices, then the fixed specification) and a
// price example. The connector chooser prices and buys exactly that name and text.
class TfraConnChooser final : public QWidget {
  Q_OBJECT
public:
  explicit TfraConnChooser(QWidget* parent = nullptr);

  void Load(const QString& desc, const QString& vars, const QString& spec, const QString& pri);
  QString Description() const;
  void SetDescription(const QString& v);
  QString ProdName() const;
  QString ProdNr() const;
  void SetProdNr(const QString& v);
  void SetSpecs(const QString& v) { fSpecs = v; }
  void SetVariants(const QString& v);
  void SetPrice(const QString& v);
  // The description as it goes into the product ("ProdText"): one line per visible choice, then
  // the fixed specification.
  QString DescriptionText() const { return fText; }
  void Clear();
  void ClearPanels();
  // Picks option `chosen` of parameter i as the user would.
  void Choose(int i, int chosen);

  ConnVariant& Variant() { return fVariant; }
  const std::vector<TfraConnChooseParam*>& Panels() const { return fVarPnls; }

  QWidget* pnlIdent;
  QLabel* lblProdNr;
  QLineEdit *edtProdNr, *edtName, *edtDescr;
  QTextBrowser* memText;
  QWidget* pnlPrice;
  QLabel* lblPrice;
  QPlainTextEdit* memPrice;

signals:
  void OnProdChange(QObject* sender);

private:
  void ProductChange(int changed);

  ConnVariant fVariant;
  QString fVariants;
  QString fSpecs;
  QString fText;
  std::vector<TfraConnChooseParam*> fVarPnls;  // children of pnlParams
  QWidget* pnlParams;
  QVBoxLayout* fParamsLayout;
  bool fLoading = true;
};
