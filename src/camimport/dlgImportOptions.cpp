/*
 * Lets the user edit the import defaults kept in an ini file. The constructor builds the controls
 * and then calls FormShow, which reads an ImportSettings from the file and spreads it over them;
 * Settings gathers the controls back into such a record and SaveSettings writes it. OK leads to
 * done, which checks the folders first and may refuse to close. Radio buttons carry their stored
 * number in a "tag" property, most combo boxes carry it as item data, and rbUserClick depends on
 * the object names.
 */
#include "camimport/dlgImportOptions.h"

#include "backend/dmAccessZIV.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "widgets/UpDownScrollArea.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One hook serves the whole process. As a local static it is constructed at first use, so it is
// ready however early a caller sets it. An empty hook means the dialog runs normally.
std::function<int(TdlgImportOptions&)>& execHook() {
  static std::function<int(TdlgImportOptions&)> hook;
  return hook;
}

// Each id is stored as item data, which is what selectByTag and selectedTag work with; the row
// number has no meaning. The visible limit is raised to the item count so that the list opens
// without scrolling.
void fillList(QComboBox* box, const std::vector<OptionItem>& items) {
  box->clear();
  for (const OptionItem& i : items) box->addItem(i.text, i.id);
  box->setMaxVisibleItems(box->count());
}

// An id that is not in the list makes findData return -1, which clears the selection rather than
// picking a wrong entry.
void selectByTag(QComboBox* box, int32_t tag) {
  box->setCurrentIndex(box->findData(tag));  // -1: nothing selected
}

// The counterpart of selectByTag; a box with nothing selected gives 0.
int32_t selectedTag(const QComboBox* box) {
  return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

// Adds at most one slash: "/work/jobs" becomes "/work/jobs/", and "/work/jobs/" stays as it is, so
// repeated calls do no harm.
QString withSeparator(QString folder) {
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

}  // namespace

// Passing an empty function brings back the normal modal run in Execute.
void TdlgImportOptions::setExecHookForTesting(std::function<int(TdlgImportOptions&)> hook) {
  execHook() = std::move(hook);
}

// The window flags give a title bar without a close button, which leaves OK, Cancel and the
// keyboard as ways out. mruPath is only displayed; it is not part of what gets saved.
TdlgImportOptions::TdlgImportOptions(const QString& mruPath,
                                     const QString& iniPath,
                                     bool office,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      fIniPath(iniPath),
      fOffice(office) {
  setWindowTitle(QStringLiteral("Options"));
  // The groups scroll up and down above OK and Cancel: together they are taller than a screen of
  // 800 pixels, which left the buttons below its edge.
  auto* outer = new QVBoxLayout(this);
  auto* groups = new QWidget(this);
  auto* layout = new QVBoxLayout(groups);
  layout->setContentsMargins(0, 0, 0, 0);

  // The two folder groups share their shape; names keep the form's "In" and "Out".
  auto folderGroup = [this, layout](const QString& title, const QString& side, QRadioButton*& mru,
                                    QRadioButton*& doc, QRadioButton*& pwd, QRadioButton*& user,
                                    QLabel*& lMru, QLabel*& lDoc, QLabel*& lPwd, QLineEdit*& edit) {
    auto* g = new QGroupBox(title, this);
    auto* grid = new QGridLayout(g);
    const char* texts[] = {"Most recently used folder", "MyDocuments folder",
                           "Current working directory", "User specified folder:"};
    const char* names[] = {"MRU", "MyDoc", "PWD", "User"};
    // Radio buttons with the same parent exclude each other, so each group box holds one
    // independent choice.
    QRadioButton* buttons[4];
    for (int i = 0; i < 4; ++i) {
      buttons[i] = new QRadioButton(QString::fromLatin1(texts[i]), g);
      // Gives names such as "rbInUser" and "rbOutMRU". rbUserClick reads the side and the kind
      // from them, so a changed name also changes its behaviour.
      buttons[i]->setObjectName(QStringLiteral("rb") + side + QLatin1String(names[i]));
      // Tags run from 1 to 4 in the order of the texts: MRU 1, MyDoc 2, PWD 3, User 4. Settings
      // saves these numbers and FormShow turns them back into buttons, so reordering the array
      // would change the meaning of stored files.
      buttons[i]->setProperty("tag", i + 1);
      grid->addWidget(buttons[i], i, 0);
      // The button pointer is copied into the lambda because the array is gone once the group is
      // built. The signal is clicked, so checking a button from code does not run rbUserClick.
      connect(buttons[i], &QRadioButton::clicked, this, [this, b = buttons[i]] { rbUserClick(b); });
    }
    mru = buttons[0], doc = buttons[1], pwd = buttons[2], user = buttons[3];
    mru->setChecked(true);
    lMru = new QLabel(g), lDoc = new QLabel(g), lPwd = new QLabel(g);
    grid->addWidget(lMru, 0, 1);
    grid->addWidget(lDoc, 1, 1);
    grid->addWidget(lPwd, 2, 1);
    edit = new QLineEdit(g);
    edit->setObjectName(QStringLiteral("edt") + side + QStringLiteral("User"));
    // The edit must have its parent and object name by now, since directoryEdit derives the browse
    // button's from them.
    grid->addLayout(directoryEdit(edit), 3, 1);
    layout->addWidget(g);
    return g;
  };
  grpImport = folderGroup(QStringLiteral("Default import folder"), QStringLiteral("In"), rbInMRU,
                          rbInMyDoc, rbInPWD, rbInUser, lblInMRU, lblInMyDoc, lblInPWD, edtInUser);
  grpExport =
      folderGroup(QStringLiteral("Default export folder"), QStringLiteral("Out"), rbOutMRU,
                  rbOutMyDoc, rbOutPWD, rbOutUser, lblOutMRU, lblOutMyDoc, lblOutPWD, edtOutUser);

  auto valuesGroup = [this, layout](const QString& title, QComboBox*& finish, QComboBox*& solder,
                                    QComboBox*& legend, QComboBox** cut) {
    auto* g = new QGroupBox(title, this);
    auto* form = new QFormLayout(g);
    finish = new QComboBox(g);
    finish->setToolTip(QStringLiteral(
        "Default surface finish for exposed copper.\nNOTE: Choosing a finish other than \n"
        "Lead-free HASL may lead to increased cost."));
    solder = new QComboBox(g);
    solder->setToolTip(
        QStringLiteral("Default color of solder mask.\nNOTE: Choosing a color other than \n"
                       "green may lead to increased cost."));
    legend = new QComboBox(g);
    legend->setToolTip(QStringLiteral(
        "Default color of legend (notation) layer.\nNOTE: Choosing a color other than \n"
        "white may lead to increased cost."));
    form->addRow(QStringLiteral("Surface finish"), finish);
    form->addRow(QStringLiteral("Solder mask"), solder);
    form->addRow(QStringLiteral("Legend"), legend);
    // Only the first group has a cutter box; the prototype group passes nullptr and gets no such
    // row.
    if (cut) {
      *cut = new QComboBox(g);
      (*cut)->addItems(CutterDiameterTexts());  // the window knows the fifth cutter too
      (*cut)->setCurrentIndex(2);
      (*cut)->setToolTip(QStringLiteral(
          "Default diameter of cutting tool for contour objects.\nThis diameter will be "
          "used for automatically created\nouter and inner contours."));
      auto* row = new QHBoxLayout;
      row->addWidget(*cut);
      row->addWidget(new QLabel(QStringLiteral("mm"), g));
      form->addRow(QStringLiteral("Contour dia"), row);
    }
    layout->addWidget(g);
    return g;
  };
  grpDefault =
      valuesGroup(QStringLiteral("Default values"), cmbFinish, cmbSolder, cmbLegend, &cmbCutDia);
  grpPrototype = valuesGroup(QStringLiteral("Default values for prototypes"), cmbFinishP,
                             cmbSolderP, cmbLegendP, nullptr);

  auto* additional = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  grpAutolink = new QGroupBox(QStringLiteral("Autolink state at startup"), this);
  auto* al = new QVBoxLayout(grpAutolink);
  rbLinkName = new QRadioButton(QStringLiteral("Link by analyzing file names"), grpAutolink);
  rbLinkFilter = new QRadioButton(QStringLiteral("Link using link filters"), grpAutolink);
  rbLinkOff = new QRadioButton(QStringLiteral("Autolinking off"), grpAutolink);
  for (QRadioButton* b : {rbLinkName, rbLinkFilter, rbLinkOff}) al->addWidget(b);
  left->addWidget(grpAutolink);
  grpMinWarn = new QGroupBox(QStringLiteral("Warn if estimated minimum features less than"), this);
  auto* mw = new QFormLayout(grpMinWarn);
  auto micro = [this](QSpinBox*& box) {
    box = new QSpinBox(grpMinWarn);
    // The range must be set before FormShow assigns a value, because a spin box clamps to its
    // limits: a stored 10 shows as 25, and a stored 600 as 500. The clamped value is also what OK
    // writes.
    box->setRange(25, 500);
    box->setSuffix(QString::fromUtf8(" µm"));
    return box;
  };
  mw->addRow(QStringLiteral("Min track/clearance"), micro(edtTol));
  mw->addRow(QStringLiteral("Min annular ring"), micro(edtRing));
  left->addWidget(grpMinWarn);
  additional->addLayout(left);
  grpOptions = new QGroupBox(QStringLiteral("Additional options"), this);
  auto* ol = new QVBoxLayout(grpOptions);
  chkAutoOpenFiles = new QCheckBox(
      QStringLiteral("Run the File|New command when Import module opens"), grpOptions);
  chkDisableEstimates =
      new QCheckBox(QStringLiteral("Disable estimating minimum feature sizes"), grpOptions);
  chkDisableEstimates->setToolTip(
      QStringLiteral("Prevents estimation of minimum feature sizes. This may be useful if your CAD "
                     "system generates larger objects "
                     "by drawing them with many small, overlapping lines, thereby giving "
                     "consistently incorrect estimates. When "
                     "estimation is disabled, you must always enter the minimum feature size "
                     "values before publishing."));
  chkTitleBlock = new QCheckBox(
      QStringLiteral("Show title block editor when creating stackup drawing"), grpOptions);
  for (QCheckBox* c : {chkAutoOpenFiles, chkDisableEstimates, chkTitleBlock}) ol->addWidget(c);
  ol->addStretch();
  additional->addWidget(grpOptions);
  layout->addLayout(additional);

  grpInternal = new QGroupBox(QStringLiteral("Internal version options"), this);
  auto* il = new QGridLayout(grpInternal);
  il->addWidget(new QLabel(QStringLiteral("Output path for Test menu:"), grpInternal), 0, 0);
  edtTestPath = new QLineEdit(grpInternal);
  edtTestPath->setObjectName(QStringLiteral("edtTestPath"));
  il->addLayout(directoryEdit(edtTestPath), 0, 1);
  chkShowWarnings =
      new QCheckBox(QStringLiteral("Show warnings from Gerber file parsing"), grpInternal);
  il->addWidget(chkShowWarnings, 1, 0, 1, 2);
  layout->addWidget(grpInternal);
  scrOptions = new UpDownScrollArea(groups, this);
  scrOptions->setObjectName(QStringLiteral("scrOptions"));
  outer->addWidget(scrOptions, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  outer->addLayout(bottom);
  // accept ends in the overridden done, so the folder checks and the saving need no slot of their
  // own.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The file is read here, once for each dialog object, and not on showing. Every control must
  // exist by this point.
  FormShow();
  for (QLabel* l : {lblInMRU, lblOutMRU}) l->setText(mruPath), l->setToolTip(mruPath);
  // Comes last because label texts and the hidden internal group change the size hint; it replaces
  // the size FormShow set with adjustSize.
  fitToScreen();
}

// Returns a layout without a parent, which the caller must add to its own. The edit needs a parent
// widget and its final object name before the call.
QHBoxLayout* TdlgImportOptions::directoryEdit(QLineEdit* edit) {
  auto* browse = new QToolButton(edit->parentWidget());
  browse->setObjectName(edit->objectName() + QStringLiteral("Browse"));
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, [this, edit] {
    // The state is tested at the click, so the button follows each change rbUserClick makes
    // without being enabled or disabled itself.
    if (edit->isReadOnly()) return;
    const QString dir =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), edit->text());
    // An empty result means the user cancelled the folder dialog, and the old text stays.
    if (!dir.isEmpty()) edit->setText(withSeparator(dir));
  });
  auto* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(browse);
  return row;
}

// With 800 pixels available the limit is 760: a hint of 900 gives a height of 760 and the groups
// scroll, while a hint of 600 is used as it is. Without a screen the hint applies unchanged.
void TdlgImportOptions::fitToScreen() {
  const QSize whole = sizeHint();
  // The screen's height less the title bar the window manager adds.
  const int room = screen() ? screen()->availableGeometry().height() - 40 : whole.height();
  resize(whole.width(), std::min(whole.height(), room));
}

// Loads the file into the controls. The lists are filled before a selection is made, because
// selectByTag can only find items that are already there.
void TdlgImportOptions::FormShow() {
  const QString pwd = QDir::currentPath();
  const QString docs = GetDocumentsFolder();
  for (QLabel* l : {lblInPWD, lblOutPWD}) l->setText(pwd), l->setToolTip(pwd);
  for (QLabel* l : {lblInMyDoc, lblOutMyDoc}) l->setText(docs), l->setToolTip(docs);

  const TIniFile ini(fIniPath);
  const ImportSettings s = ImportSettings::Read(ini, pwd);
  auto folders = [](int32_t mode, const QString& path, QRadioButton* mru, QRadioButton* doc,
                    QRadioButton* cwd, QRadioButton* user, QLineEdit* edit) {
    // Modes 2, 3 and 4 select their own button; any other number, such as 0 from a damaged file,
    // falls back to the most recently used folder.
    QRadioButton* chosen = mode == 2 ? doc : mode == 3 ? cwd : mode == 4 ? user : mru;
    chosen->setChecked(true);
    edit->setText(path);
  };
  folders(s.LoadMode, s.LoadPath, rbInMRU, rbInMyDoc, rbInPWD, rbInUser, edtInUser);
  folders(s.SaveMode, s.SavePath, rbOutMRU, rbOutMyDoc, rbOutPWD, rbOutUser, edtOutUser);
  // Checking a button from code emits no clicked signal, so the handler is called by hand to set
  // the edit's read-only state and colour for each side.
  rbUserClick(rbInMRU->isChecked()     ? rbInMRU
              : rbInMyDoc->isChecked() ? rbInMyDoc
              : rbInPWD->isChecked()   ? rbInPWD
                                       : rbInUser);
  rbUserClick(rbOutMRU->isChecked()     ? rbOutMRU
              : rbOutMyDoc->isChecked() ? rbOutMyDoc
              : rbOutPWD->isChecked()   ? rbOutPWD
                                        : rbOutUser);

  for (QComboBox* b : {cmbFinish, cmbFinishP}) fillList(b, SurfaceFinishItems());
  for (QComboBox* b : {cmbSolder, cmbSolderP}) fillList(b, SolderMaskItems());
  for (QComboBox* b : {cmbLegend, cmbLegendP}) fillList(b, LegendItems());
  selectByTag(cmbFinish, s.DefaultFinish);
  selectByTag(cmbSolder, s.DefaultSolder);
  selectByTag(cmbLegend, s.DefaultLegend);
  // The cutter is stored as a row number, unlike the other boxes, which store ids. It is therefore
  // range-checked here, and a number outside the list leaves the box without a selection.
  cmbCutDia->setCurrentIndex(
      s.DefaultContour >= 0 && s.DefaultContour < cmbCutDia->count() ? s.DefaultContour : -1);
  selectByTag(cmbFinishP, s.ProtoFinish);
  selectByTag(cmbSolderP, s.ProtoSolder);
  selectByTag(cmbLegendP, s.ProtoLegend);

  (s.NameLinking ? rbLinkName : s.AutoLink ? rbLinkFilter : rbLinkOff)->setChecked(true);
  edtTol->setValue(s.MinTol);
  edtRing->setValue(s.MinRing);
  chkAutoOpenFiles->setChecked(s.OpenFiles);
  chkDisableEstimates->setChecked(s.DisableEstimates);
  chkTitleBlock->setChecked(s.TitleBlockStackup);

  grpInternal->setVisible(fOffice);
  // For other users the test path stays empty and the box unticked, whatever the file holds;
  // SaveSettings passes on that the group is hidden.
  if (fOffice) {
    edtTestPath->setText(s.TestPath);
    chkShowWarnings->setChecked(s.ShowWarnings);
  }
  adjustSize();
}

// Works on the edit of the sender's side: "rbInUser" makes edtInUser writable and white, while
// "rbOutMRU" makes edtOutUser read-only and gives it the button colour. The path text is kept in
// both cases.
void TdlgImportOptions::rbUserClick(QRadioButton* sender) {
  QLineEdit* edit = sender->objectName().contains(QLatin1String("rbIn")) ? edtInUser : edtOutUser;
  const bool user = sender->objectName().contains(QLatin1String("User"));
  edit->setReadOnly(!user);
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Base, user ? QColor(Qt::white) : palette().color(QPalette::Button));
  edit->setPalette(pal);
}

// The separator is added even when the folder need not exist, so the saved path has it in either
// case. A missing folder is created with its parents if the user agrees; a refusal or a failed
// creation returns false.
bool TdlgImportOptions::checkFolder(QLineEdit* edit, bool mustExist) {
  edit->setText(withSeparator(edit->text()));
  if (!mustExist || QDir(edit->text()).exists()) return true;
  if (AskYesNo(edit->text() + QStringLiteral(" does not exist. Do you wish to create it?")))
    return QDir().mkpath(edit->text());
  return false;
}

// Using &= instead of && runs each check even after one has failed, so the user is asked about all
// missing folders in one go. A user folder must exist only while its radio button is chosen.
bool TdlgImportOptions::FormCloseQuery() {
  bool canClose = true;
  canClose &= checkFolder(edtInUser, rbInUser->isChecked());
  canClose &= checkFolder(edtOutUser, rbOutUser->isChecked());
  // isVisibleTo tells whether the group would show inside this dialog, so the answer is right even
  // when the dialog itself is not on screen, as under the test hook.
  canClose &= checkFolder(edtTestPath, grpInternal->isVisibleTo(this));
  return canClose;
}

// Returning without the base call keeps the dialog open. Saving comes before the base call, so the
// file is written by the time exec returns. Cancel and Escape arrive as Rejected and skip both
// steps.
void TdlgImportOptions::done(int result) {
  if (result == QDialog::Accepted) {
    if (!FormCloseQuery()) return;
    SaveSettings();  // only OK writes
  }
  QDialog::done(result);
}

ImportSettings TdlgImportOptions::Settings() const {
  ImportSettings s;
  // Gives the tag of the checked button, or 0 if none is checked.
  auto mode = [](std::initializer_list<QRadioButton*> group) {
    for (QRadioButton* b : group)
      if (b->isChecked()) return b->property("tag").toInt();
    return 0;
  };
  s.LoadMode = mode({rbInMRU, rbInMyDoc, rbInPWD, rbInUser});
  s.LoadPath = edtInUser->text();
  s.SaveMode = mode({rbOutMRU, rbOutMyDoc, rbOutPWD, rbOutUser});
  s.SavePath = edtOutUser->text();
  s.DefaultFinish = selectedTag(cmbFinish);
  s.DefaultSolder = selectedTag(cmbSolder);
  s.DefaultLegend = selectedTag(cmbLegend);
  // No selection is saved as row 0.
  s.DefaultContour = cmbCutDia->currentIndex() < 0 ? 0 : cmbCutDia->currentIndex();
  s.ProtoFinish = selectedTag(cmbFinishP);
  s.ProtoSolder = selectedTag(cmbSolderP);
  s.ProtoLegend = selectedTag(cmbLegendP);
  // The three radio buttons become two flags, both false when autolinking is off. They are never
  // both true here; if a file has both set, FormShow lets name linking win.
  s.AutoLink = rbLinkFilter->isChecked();
  s.NameLinking = rbLinkName->isChecked();
  s.MinTol = edtTol->value();
  s.MinRing = edtRing->value();
  s.OpenFiles = chkAutoOpenFiles->isChecked();
  s.DisableEstimates = chkDisableEstimates->isChecked();
  s.TitleBlockStackup = chkTitleBlock->isChecked();
  s.TestPath = edtTestPath->text();
  s.ShowWarnings = chkShowWarnings->isChecked();
  return s;
}

// The flag tells Write whether the internal group is in use, by the same test that FormCloseQuery
// applies to the test path.
void TdlgImportOptions::SaveSettings() {
  TIniFile ini(fIniPath);
  Settings().Write(ini, grpInternal->isVisibleTo(this));
}

// Without an access module the user counts as not being from the office. A hook receives the
// dialog filled but not yet shown, and its return value is dropped, so it must call accept itself
// if the settings are to be saved.
void TdlgImportOptions::Execute(const QString& AMRUPath) {
  const bool office = dmAccessZIV && dmAccessZIV->AllowOffice();
  TdlgImportOptions dlg(AMRUPath, ConfigIniPath(), office, QApplication::activeWindow());
  if (const QScreen* screen = dlg.screen())
    dlg.move(screen->availableGeometry().center() - dlg.rect().center());
  if (execHook())
    execHook()(dlg);
  else
    dlg.exec();
}

#include "moc_dlgImportOptions.cpp"
