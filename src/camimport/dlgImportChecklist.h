#pragma once

// The approval checklist the user confirms before a product is published: the customer's items,
// the factory's items (for internal users), and the confirmation box that alone decides approval.
// Not modal and on top of the other windows.

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;
class QSplitter;
class QWidget;

class TdlgImportChecklist final : public QDialog {
  Q_OBJECT
public:
  explicit TdlgImportChecklist(QWidget* parent = nullptr);

  bool Internal() const { return fInternal; }
  void SetInternal(bool internal);
  bool Approved() const;
  bool Cancelled() const { return fCancelled; }
  // While publishing, "Close" reads "Publish" and "Cancel" shows.
  void SetPublishing(bool publishing);
  // The office record's "url" field, for the terms of sale.
  void SetOfficeUrl(const QString& url) { fOfficeUrl = url; }
  QString TermsAddress() const;
  // After the dialog closed while publishing: true when the product may be published; a closed but
  // unconfirmed checklist tells the user why not.
  bool MayPublish() const;

  QListWidget* eltCust = nullptr;
  QListWidget* eltFactory = nullptr;
  QCheckBox* chkConfirm = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnTerms = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  void checkAll(bool checked);
  void arrange();

  bool fCancelled = false;
  bool fInternal = false;
  QString fOfficeUrl;
  QWidget* pnlCust = nullptr;
  QWidget* pnlFactory = nullptr;
  QWidget* pnlConfirm = nullptr;
};
