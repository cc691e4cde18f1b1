#include "camimport/fraMainGraphic.h"

#include "board/QelData.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "shell/dmToolBar.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfraMainGraphic::TfraMainGraphic(QWidget* parent) : QWidget(parent) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  pnlToolbars = new QWidget(this);
  auto* dock = new QHBoxLayout(pnlToolbars);
  dock->setContentsMargins(0, 0, 0, 0);
  barSelect = new QToolBar(QStringLiteral("Selection mode"), pnlToolbars);
  const QStringList buttons{QStringLiteral("Chain"), QStringLiteral("Select"), QStringLiteral("Add"),
                            QStringLiteral("Subtract")};
  for (int tag = 0; tag < buttons.size(); ++tag) {
    QAction* a = barSelect->addAction(buttons[tag]);
    a->setCheckable(true);
    a->setChecked(tag == 0);
    connect(a, &QAction::triggered, this, [this, tag] {
      guarded([&] { fGraphic->btnSelectClick(tag); });
      for (int i = 0; i < barSelect->actions().size(); ++i)
        barSelect->actions()[i]->setChecked(i == tag);
    });
  }
  connect(barSelect->addAction(QStringLiteral("Clear")), &QAction::triggered, this,
          [this] { guarded([&] { fGraphic->btnSelectClearClick(); }); });
  barSelect->addAction(QStringLiteral("Draw"))->setCheckable(true);
  barSelect->addAction(QStringLiteral("Quick"))->setCheckable(true);
  chkEndpoints = new QCheckBox(QStringLiteral("Show endpoints"), barSelect);
  barSelect->addWidget(chkEndpoints);
  connect(chkEndpoints, &QCheckBox::toggled, this, [this](bool on) {
    guarded([&] {
      if (on)
        fGraphic->ShowEndpoints();
      else
        fGraphic->HideEndpoints();
      fGraphic->Redraw();
    });
  });
  TdmToolBar::StyleBar(*barSelect);
  dock->addWidget(barSelect);
  dock->addStretch();
  pnlToolbars->hide();
  root->addWidget(pnlToolbars);

  fImg = new TQelImage(this);
  root->addWidget(fImg, 1);
  fImg->hide();

  auto* bottom = new QWidget(this);
  auto* bar = new QHBoxLayout(bottom);
  bar->setContentsMargins(4, 2, 4, 2);
  pnlView = new QLabel(QStringLiteral("Normal view"), bottom);
  pnlBound = new QLabel(bottom);
  pnlPos = new QLabel(bottom);
  pnlUnit = new QLabel(QStringLiteral("mm"), bottom);
  for (QLabel* l : {pnlView, pnlBound, pnlPos, pnlUnit}) bar->addWidget(l, l == pnlBound ? 1 : 0);
  QPalette pal = pnlPos->palette();
  pal.setColor(QPalette::Window, TdmToolBar::Instance().DockColor());
  pnlPos->setAutoFillBackground(true);
  pnlPos->setPalette(pal);
  root->addWidget(bottom);

  FViewer = std::make_unique<TQelViewer>(fImg);
  // The image gets its size from the layout after the board was first drawn: draw again then.
  fImg->onResize = [this] {
    guarded([&] {
      if (FViewer->Board() && fImg->isVisible()) FViewer->DrawStepItem(false);
    });
  };
  FViewer->SetSupressUpdate(true);
  FViewer->SetMM(true);

  fGraphic = std::make_unique<TMainGraphic>();
  TMainGraphic::ViewHooks& v = fGraphic->View;
  v.showBoard = [this](TQelBoard* b) { showBoard(b); };
  v.redraw = [this] {
    FViewer->DrawStepItem(true);
    FViewer->Refresh();
  };
  v.boardSizeChanged = [this] { ShowBoardSize(); };
  v.setColors = [this](TQelLayerColors* c) {
    if (FViewer->Visitor()) FViewer->Visitor()->SetLayerColors(c);
  };
  v.releaseBoard = [this](TQelBoard* freed) {
    if (FViewer->Board() == freed) FViewer->SetBoard(fGraphic->Board());
  };
  FViewer->SetBoard(fGraphic->Board());
  if (FViewer->Visitor()) FViewer->Visitor()->SetLayerColors(const_cast<TQelLayerColors*>(&fGraphic->ColorScheme()));
  ShowBoardSize();
  ShowUnit();
  ShowViewMode();
}

TfraMainGraphic::~TfraMainGraphic() {
  // The viewer looks at the model's board: it goes first, and the image calls it no more.
  fImg->onResize = nullptr;
  FViewer.reset();
}

template <class F>
void TfraMainGraphic::guarded(F&& body) {
  try {
    body();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromLocal8Bit(e.what()), MsgKind::Error);
  }
}

void TfraMainGraphic::showBoard(TQelBoard* board) {
  FViewer->SetBoard(board);
  fImg->show();
  FViewer->DrawStepItem(true);
  FViewer->Initialize(false);
  FViewer->DrawStepItem(true);
  FViewer->Refresh();
}

void TfraMainGraphic::Clear() {
  fGraphic->Clear();
  for (int i = 0; i < 4; ++i) barSelect->actions()[i]->setChecked(i == 0);  // "Chain" pressed
  fImg->hide();
  FViewer->SetMM(true);
  pnlPos->clear();
  pnlUnit->setText(QStringLiteral("mm"));
  pnlView->setText(QStringLiteral("Normal view"));
  ShowBoardSize();
}

void TfraMainGraphic::ShowBoardSize() {
  if (!fGraphic->ValidContour()) {
    pnlBound->setText(QStringLiteral("Board outline not yet defined"));
  } else {
    const TQelBox b = fGraphic->BoardSize();
    const bool mm = FViewer->MM();
    const double div = mm ? 1e6 : 25.4e6;
    pnlBound->setText(QStringLiteral("Board: ") +
                      FormatFloat(QStringLiteral("0.0#"), b.GetWidth() / div, userFormat()) +
                      QStringLiteral(" X ") +
                      FormatFloat(QStringLiteral("0.0#"), b.GetHeight() / div, userFormat()) +
                      (mm ? QStringLiteral(" mm") : QStringLiteral(" inch")));
  }
  ShowViewMode();
}

void TfraMainGraphic::ShowUnit() { pnlUnit->setText(FViewer->MM() ? QStringLiteral("mm") : QStringLiteral("inch")); }

void TfraMainGraphic::ShowViewMode() { pnlView->setText(FViewer->ViewMode()); }
