/*
 * Builds the about text as HTML from a fixed library table and the program's version values, and
 * shows it in a modal dialog. The text is made without a window; the constructor fetches it, adds
 * the caller's lines and hands the whole to a text browser.
 */
#include "widgets/AboutBox.h"

#include "platform/AppPaths.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The three strings go into the HTML table unescaped and are read as Latin-1, so an entry with &
// or < must be written as markup.
struct Library {
  const char* name;
  const char* use;
  const char* licence;
};
// clang-format off
const Library kLibraries[] = {
    {"Qt 6",                 "windows, network, PDF, printing",        "LGPL-3.0"},
    {"Clipper 6",            "polygon clipping and offsetting",        "Boost Software License 1.0"},
    {"zlib",                 "deflate",                                "zlib licence"},
    {"libzip",               "zip archives",                           "BSD-3-Clause"},
    {"libarchive",           "tar, gzip and RAR archives",             "BSD-2-Clause"},
    {"QtKeychain",           "the desktop's secret store",             "BSD-3-Clause"},
    {"qpdf",                 "PDF document information",               "Apache-2.0"},
    {"famfamfam flag icons", "country flags",                          "public domain"},
};
// clang-format on

}  // namespace

QString TAboutBox::aboutText() {
  // The four values go to one arg() call, which fills the placeholders in a single pass, so a %1
  // inside a value stays as it is. qVersion() gives the Qt version running, which can differ from
  // the one built against.
  QString html = QStringLiteral("<h2>%1</h2><p>Version %2, build %3<br>Qt %4</p>")
                     .arg(QString::fromLatin1(kApplicationTitle).toHtmlEscaped(),
                          GetVersionInfoValue(QStringLiteral("FileVersion")).toHtmlEscaped(),
                          GetBuildNumberText().toHtmlEscaped(), QString::fromLatin1(qVersion()));
  html += QStringLiteral("<p>Built on these libraries:</p><table cellpadding=2>");
  for (const Library& l : kLibraries)
    html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
                .arg(QString::fromLatin1(l.name), QString::fromLatin1(l.use),
                     QString::fromLatin1(l.licence));
  html += QStringLiteral("</table>");
  return html;
}

TAboutBox::TAboutBox(QWidget* parent, const QStringList& userLines) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(kApplicationTitle));
  auto* text = new QTextBrowser(this);
  text->setObjectName(QStringLiteral("txtAbout"));
  QString html = aboutText();
  // Each line is escaped before the join, so the <br> between lines stays markup while "a<b" in a
  // line shows as typed.
  if (!userLines.isEmpty()) {
    QStringList escaped;
    for (const QString& l : userLines) escaped << l.toHtmlEscaped();
    html += QStringLiteral("<p>") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
  }
  text->setHtml(html);
  text->setMinimumSize(580, 400);  // every library without scrolling
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(buttons);
}

void TAboutBox::Execute(const QStringList& userLines) {
  // With no active window the parent is null and the box stands alone. exec() blocks until it
  // closes, so the box can live on the stack.
  TAboutBox box(QApplication::activeWindow(), userLines);
  box.exec();
}

#include "moc_AboutBox.cpp"
