/*
 * Builds a short HTML text that names the user's sales office and shows it in a small dialog. The
 * text comes from the connection's office table when a session is running, and otherwise is a
 * fixed hint to log in. It is composed once, in the constructor, so an open window does not follow
 * a later login.
 */
#include "widgets/dlgTeamViewer.h"

#include "backend/dmAccessZIV.h"
#include "widgets/OpenDocument.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

QString TdlgTeamViewer::contactText(TdmAccessZIV* access) {
  // The null test comes first because the other conditions use the pointer. Any one of them
  // selects the fixed text.
  if (!access || access->OfflineMode() || !access->LoggedIn() || access->FDMTOfficeInfo.IsEmpty())
    return QStringLiteral(
        "<p>Remote support is arranged by your sales office.</p><p>Log in to see how to reach "
        "it.</p>");
  MemTable& office = access->FDMTOfficeInfo;
  // This is the connection's own table, not a copy, so its current record moves to the first row.
  office.First();
  const QString name = office.FieldByName(QStringLiteral("name")).AsString().toHtmlEscaped();
  QString url = office.FieldByName(QStringLiteral("url")).AsString().trimmed();
  QString html =
      QStringLiteral("<p>Remote support is arranged by your sales office:</p><p><b>%1</b>")
          .arg(name);
  if (!url.isEmpty()) {
    if (!url.contains(QStringLiteral("://"))) url.prepend(QStringLiteral("https://"));
    // Escaping covers quotes too, so the value cannot end the href attribute early.
    html += QStringLiteral("<br><a href=\"%1\">%1</a>").arg(url.toHtmlEscaped());
  }
  // Each piece is filled in before it is joined, so a "%1" inside the office name is not taken for
  // a placeholder.
  html += QStringLiteral(
              "</p><p>Please contact the office and tell them your user name, <b>%1</b>.</p>")
              .arg(access->UserName().toHtmlEscaped());
  return html;
}

TdlgTeamViewer::TdlgTeamViewer(TdmAccessZIV* access, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgTeamViewer"));
  setWindowTitle(QStringLiteral("Remote support"));
  auto* label = new QLabel(contactText(access), this);
  label->setObjectName(QStringLiteral("lblContact"));
  label->setWordWrap(true);
  // Links go through OpenDocument, which opens web pages but never programs.
  connect(label, &QLabel::linkActivated, this, [](const QString& link) { OpenDocument(link); });
  label->setMinimumWidth(380);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(buttons);
}

void TdlgTeamViewer::Execute(TdmAccessZIV* access) {
  TdlgTeamViewer dlg(access, QApplication::activeWindow());
  dlg.exec();
}

#include "moc_dlgTeamViewer.cpp"
