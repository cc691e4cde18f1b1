/*
 * Builds a board's marking text from the choices of base material, surface finish, solder alloys,
 * coating and separator. A change to one of these runs Compose, which takes a snapshot through
 * Choice, lets ComposeIpc609 join it and shows either the text or an error. The OK button doubles
 * as the validity state: Compose enables it for a good text, and MakeString looks at it before
 * returning one. Button ids carry the codes, so the tables and the ids must stay in step.
 */
#include "dlgIPC609.h"

#include "platform/Messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
TdlgIPC609::ExecHook& execHook() {
  static TdlgIPC609::ExecHook hook;
  return hook;
}
// The index is the button id in grpCoating, and the first two letters are the code that Choice
// cuts out, so id 2 gives "AR". A new entry has to keep this form.
const char* const kCoatings[] = {"ER: Epoxy resin", "UR: Urethane resin", "AR: Acrylic resin", "SR: Silicone resin",
                                 "XY: Paraxylylene"};

// Builds one alloy box and adds it to the layout; reflow and wave share it and differ in title and
// verb. The returned group belongs to the box, so it lives as long as the dialog.
QButtonGroup* alloyGroup(QWidget* owner, QVBoxLayout* layout, const QString& title, const QString& verb) {
  auto* box = new QGroupBox(title, owner);
  auto* g = new QGridLayout(box);
  g->addWidget(new QLabel(QStringLiteral("Select the solder alloy to be used for %1 soldering.\r\nBegin by going down the "
                                         "left, then middle, then right column until a match is found.").arg(verb), box),
               0, 0, 1, 3);
  auto* group = new QButtonGroup(box);
  auto* ex = new QRadioButton(QStringLiteral("Exclude"), box);
  ex->setChecked(true);
  // Qt takes -1 as a request for an automatic id, which is negative but not -1 itself. Choice
  // therefore tests for ids >= 0 instead of comparing with -1.
  group->addButton(ex, -1);
  g->addWidget(ex, 1, 0);
  // The order is the search order that the prompt describes, not the numeric one; the number
  // beside each caption is the digit after "e" in the marking.
  const std::pair<const char*, int> alloys[] = {
      {"e0: Contains Lead (Pb)", 0}, {"e6: Contains Bismuth (Bi)", 6}, {"e4: Contains Ag, Au, Ni or Pd (no Sn)", 4},
      {"e7: Contains Indium (In), melts <150°C", 7}, {"e3: Contains only Tin (Sn)", 3}, {"e1: SnAgCu (Ag>1.5%)", 1},
      {"e8: SnAgCu (Ag<1.5%)", 8}, {"e5: Contains Zinc (Zn)", 5}, {"e2: Other Sn alloys", 2}};
  int k = 0;
  for (const auto& [caption, code] : alloys) {
    auto* rb = new QRadioButton(QString::fromUtf8(caption), box);
    group->addButton(rb, code);
    // Fills column by column, three to a column, to match the prompt: e3 has k = 4 and lands in
    // row 3, column 1.
    g->addWidget(rb, 2 + k % 3, k / 3);
    ++k;
  }
  layout->addWidget(box);
  return group;
}
}  // namespace

TdlgIPC609::ExecHook TdlgIPC609::setExecHook(ExecHook hook) {
  ExecHook old = std::move(execHook());
  execHook() = std::move(hook);
  return old;
}

TdlgIPC609::TdlgIPC609(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("IPC/JEDEC J-STD-609A Compliant PCB Marking"));
  auto* v = new QVBoxLayout(this);

  auto* base = new QGroupBox(QStringLiteral("PCB Base Material"), this);
  auto* bl = new QGridLayout(base);
  bl->addWidget(new QLabel(QStringLiteral("Enter the appropriate slash sheet number from IPC-4101\r\n      (or if from IPC-4103 or "
                                          "IPC-4202, preceded by the standard number).\r\nIf more than one slash sheet "
                                          "applies, specify the slash sheet with the lowest temperature rating.\r\nSet a check "
                                          "mark if the (all) base material(s) is (are) halogen free."), base),
                0, 0, 1, 5);
  rbBaseExclude = new QRadioButton(QStringLiteral("Exclude"), base);
  rbBaseInclude = new QRadioButton(QStringLiteral("Include"), base);
  rbBaseInclude->setChecked(true);
  bl->addWidget(rbBaseExclude, 1, 0);
  bl->addWidget(rbBaseInclude, 1, 1);
  bl->addWidget(new QLabel(QStringLiteral("Slash sheet:"), base), 1, 2);
  edtBase = new QLineEdit(QStringLiteral("/21"), base);
  bl->addWidget(edtBase, 1, 3);
  btnBase = new QPushButton(QStringLiteral("..."), base);
  bl->addWidget(btnBase, 1, 4);
  chkBase = new QCheckBox(QStringLiteral("Halogen-free"), base);
  bl->addWidget(chkBase, 2, 3);
  v->addWidget(base);

  auto* surface = new QGroupBox(QStringLiteral("PCB Surface finish"), this);
  auto* sl = new QGridLayout(surface);
  sl->addWidget(new QLabel(QStringLiteral("Select the predominant surface finish on the bare board (prior to assembly)."), surface), 0, 0, 1, 4);
  grpSurface = new QButtonGroup(surface);
  const char* finishes[] = {"b0: Contains Lead", "b1: Lead-free HASL", "b2: Silver", "b3: Tin", "b4: Gold", "b5: Carbon", "b6: OSP"};
  for (int i = 0; i < 7; ++i) {
    auto* rb = new QRadioButton(QLatin1String(finishes[i]), surface);
    rb->setObjectName(QStringLiteral("rbB%1").arg(i));
    // The id is the digit of the finish code, which Choice and Preset rely on.
    grpSurface->addButton(rb, i);
    sl->addWidget(rb, 1 + i / 4, i % 4);
  }
  // Together with "/21", the excluded alloys and coating and the space separator, this default
  // matches the text that edtOut starts with.
  grpSurface->button(1)->setChecked(true);
  v->addWidget(surface);

  grpReflow = alloyGroup(this, v, QStringLiteral("Reflow solder alloy"), QStringLiteral("reflow"));
  grpWave = alloyGroup(this, v, QStringLiteral("Wave solder alloy"), QStringLiteral("wave"));

  auto* coating = new QGroupBox(QStringLiteral("Conformal coating"), this);
  auto* cl = new QGridLayout(coating);
  cl->addWidget(new QLabel(QStringLiteral("Select the conformal coating material to be used after assembly."), coating), 0, 0, 1, 3);
  grpCoating = new QButtonGroup(coating);
  auto* cex = new QRadioButton(QStringLiteral("Exclude"), coating);
  cex->setChecked(true);
  grpCoating->addButton(cex, -1);
  cl->addWidget(cex, 1, 0);
  for (int i = 0; i < 5; ++i) {
    auto* rb = new QRadioButton(QString::fromLatin1(kCoatings[i]), coating);
    grpCoating->addButton(rb, i);
    // Exclude holds the first cell, so the coatings are shifted by one: i = 2 goes to row 2,
    // column 0.
    cl->addWidget(rb, 1 + (i + 1) / 3, (i + 1) % 3);
  }
  v->addWidget(coating);

  auto* out = new QGroupBox(QStringLiteral("J-STD-609A compliant marking"), this);
  auto* ol = new QGridLayout(out);
  ol->addWidget(new QLabel(QStringLiteral("Marking text:"), out), 0, 0);
  edtOut = new QLineEdit(QStringLiteral("[/21 b1]"), out);
  edtOut->setReadOnly(true);
  ol->addWidget(edtOut, 0, 1, 1, 3);
  ol->addWidget(new QLabel(QStringLiteral("The marking should be placed:\r\na) On the top side near the lower right corner of the "
                                          "board, or\r\nb) Next to the part number or serial number, or\r\nc) Next to the company logo"), out),
                1, 0, 1, 4);
  ol->addWidget(new QLabel(QStringLiteral("Separator:"), out), 2, 0);
  grpSeparator = new QButtonGroup(out);
  const char* seps[] = {"Slash (/)", "Space ( )", "Hyphen (-)"};
  for (int i = 0; i < 3; ++i) {
    auto* rb = new QRadioButton(QLatin1String(seps[i]), out);
    grpSeparator->addButton(rb, i);
    ol->addWidget(rb, 2, 1 + i);
  }
  grpSeparator->button(1)->setChecked(true);
  v->addWidget(out);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOK = buttons->button(QDialogButtonBox::Ok);
  btnOK->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(buttons);

  // The signals are connected after the defaults are set, so building the dialog does not run
  // Compose, which needs edtOut and btnOK to exist.
  const auto recompose = [this] { Compose(); };
  for (QButtonGroup* g : {grpSurface, grpReflow, grpWave, grpCoating, grpSeparator})
    connect(g, &QButtonGroup::idToggled, this, [this](int, bool on) {
      // A switch within a group reports the old button going off and the new one going on;
      // reacting to "on" composes once for each switch.
      if (on) Compose();
    });
  // Include and Exclude share a parent and are mutually exclusive, so listening to one of them
  // catches both directions.
  connect(rbBaseInclude, &QRadioButton::toggled, this, recompose);
  connect(chkBase, &QCheckBox::toggled, this, recompose);
  connect(edtBase, &QLineEdit::textChanged, this, recompose);
  connect(btnBase, &QPushButton::clicked, this, [this] { ChooseBase(); });
}

TIpc609Choice TdlgIPC609::Choice() const {
  TIpc609Choice c;
  c.includeBase = rbBaseInclude->isChecked();
  c.slashSheet = edtBase->text();
  c.halogenFree = chkBase->isChecked();
  // With no finish checked the id is -1, and the lower bound turns that into b0.
  c.finish = QStringLiteral("b%1").arg(std::max(0, grpSurface->checkedId()));
  // An excluded alloy leaves the field at its default; id 3 becomes "e3".
  if (grpReflow->checkedId() >= 0) c.reflow = QStringLiteral("e%1").arg(grpReflow->checkedId());
  if (grpWave->checkedId() >= 0) c.wave = QStringLiteral("e%1").arg(grpWave->checkedId());
  if (grpCoating->checkedId() >= 0) c.coating = QString::fromLatin1(kCoatings[grpCoating->checkedId()]).left(2);
  const int sep = grpSeparator->checkedId();
  // Id 1 and an empty selection both give a space.
  c.separator = sep == 0 ? u'/' : sep == 2 ? u'-' : u' ';
  return c;
}

void TdlgIPC609::Compose() {
  // A call that arrives while one is still running, for instance during the error message, returns
  // at once, so messages do not nest.
  if (fComposing) return;
  fComposing = true;
  // The old text and the OK button go first, so after an error the dialog shows no outdated
  // marking and cannot be confirmed with OK.
  edtOut->clear();
  btnOK->setEnabled(false);
  QString error;
  const QString text = ComposeIpc609(Choice(), error);
  if (!error.isEmpty()) {
    ShowMsg(error, MsgKind::Error);
  } else {
    edtOut->setText(text);
    btnOK->setEnabled(true);
  }
  fComposing = false;
}

// Setting the fields may already compose through their signals, but values equal to the current
// ones send none. The call at the end brings the text up to date in either case.
void TdlgIPC609::Preset(const QString& matl, int surfaceid) {
  edtBase->setText(Ipc609SlashSheet(matl));
  // The digits after the first letter select the button, so "b4" checks id 4. The number must be 0
  // to 6, because button() returns null for an unknown id.
  grpSurface->button(Ipc609Finish(surfaceid).mid(1).toInt())->setChecked(true);
  Compose();
}

// Offers typical materials as message buttons and copies the chosen sheet number into the field,
// whose textChanged signal then composes the text.
void TdlgIPC609::ChooseBase() {
  static const std::pair<const char*, const char*> choices[] = {
      {"FR-4 Standard Tg>110° (/21)", "/21"}, {"FR-4 Medium Tg>150° (/24)", "/24"}, {"FR-4 High Tg>170° (/129)", "/129"},
      {"Polyimide (/41)", "/41"}, {"Flex (Kapton or Polyimide) (4202/1)", "4202/1"}, {"Rogers 4003C (4103/10)", "4103/10"},
      {"Rogers 4350B (4103/11)", "4103/11"}, {"CEM-1 (/10)", "/10"}, {"CEM-3 (/12)", "/12"}, {"Cancel", nullptr}};
  QStringList buttons;
  for (const auto& c : choices) buttons << QString::fromUtf8(c.first);
  const int r = ShowMsg(QStringLiteral("Select a base material"), MsgKind::Information, buttons, false,
                        QStringLiteral("Typical base material values"));
  // Button results count up from mrFirstCommand in the order of the table, so index 3 means "/41".
  const int i = r - mrFirstCommand;
  // Cancel has no sheet number, and a result outside the table matches no entry; both leave the
  // field as it was.
  if (i >= 0 && i < int(std::size(choices)) && choices[i].second) edtBase->setText(QLatin1String(choices[i].second));
}

QString TdlgIPC609::MakeString(const QString& matl, int surfaceid) {
  TdlgIPC609 dlg;
  dlg.Preset(matl, surfaceid);
  const int result = execHook() ? execHook()(dlg) : dlg.exec();
  // A hook can return Accepted even when OK is disabled, so the button is tested too; an invalid
  // choice then gives an empty string, as cancelling does.
  return result == QDialog::Accepted && dlg.btnOK->isEnabled() ? dlg.edtOut->text() : QString();
}

#include "moc_dlgIPC609.cpp"
