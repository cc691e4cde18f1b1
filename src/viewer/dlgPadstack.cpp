#include "viewer/dlgPadstack.h"

#include "geometry/QelLayers.h"
#include "platform/NumberFormat.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum Col { cID, cLayer, cStyle, cSize, cRing };

QString mm(double nm) {
  return FormatFloat(QStringLiteral("0.000"), nm / 1000000.0);
}

QStringList reportLines(const QString& s) {
  return s.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
}

QString layerName(int32_t id) {
  return TQelLayerID(id).LayerName();
}
}  // namespace

TPadDesc TPadDesc::Create(const QString& s) {
  TPadDesc d;
  if (s.isEmpty()) return d;
  const QStringList items = s.split(QLatin1Char(','));
  d.Style = items.value(0);
  d.W = d.Dia = StrToInt(items.value(1).trimmed());
  d.H = 0;
  d.Size = mm(d.W);
  if (items.size() > 2) {
    d.H = StrToInt(items.value(2).trimmed());
    d.Size += QStringLiteral("x") + mm(d.H);
    d.Dia = std::min(d.W, d.H);
  }
  d.Size += QStringLiteral(" mm");
  return d;
}

TdlgPadstack::TdlgPadstack(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Padstack report"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* v = new QVBoxLayout(this);
  elt = new QTreeWidget(this);
  elt->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Layer"), QStringLiteral("Style"),
                        QStringLiteral("Size"), QStringLiteral("Annular ring")});
  v->addWidget(elt);
  auto* bottom = new QHBoxLayout();
  pnlUnit = new QWidget(this);
  auto* u = new QHBoxLayout(pnlUnit);
  rbMm = new QRadioButton(QStringLiteral("mm"), pnlUnit);
  rbMil = new QRadioButton(QStringLiteral("mil"), pnlUnit);
  rbMm->setChecked(true);
  u->addWidget(rbMm);
  u->addWidget(rbMil);
  pnlUnit->hide();
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setDefault(true);
  bottom->addWidget(pnlUnit);
  bottom->addStretch();
  bottom->addWidget(btnClose);
  v->addLayout(bottom);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(rbMm, &QRadioButton::clicked, this, [this] { rbMmClick(); });
  connect(rbMil, &QRadioButton::clicked, this, [this] { rbMmClick(); });
  resize(530, 320);
}

void TdlgPadstack::ShowReport(const QString& s) {
  if (s.isEmpty()) return;
  const QStringList lines = reportLines(s);
  auto nameOf = [](const QString& l) { return StrToIntDef(l.section(QLatin1Char('='), 0, 0).trimmed(), 0); };
  auto valueOf = [](const QString& l) { return l.section(QLatin1Char('='), 1); };
  auto find = [&](int32_t id) -> const QString* {
    for (const QString& l : lines)
      if (nameOf(l) == id) return &l;
    return nullptr;
  };
  const QString* drill = nullptr;
  for (const QString& l : lines)
    if (TQelLayerID(nameOf(l)).IsDrill()) {
      drill = &l;
      break;
    }
  if (!drill) return;
  // Everything is read before the dialog exists: a malformed value raises to the caller.
  const int32_t drillDia = StrToInt(valueOf(*drill).trimmed());
  const TPadDesc top = find(1280) ? TPadDesc::Create(valueOf(*find(1280))) : TPadDesc();
  const TPadDesc bot = find(1281) ? TPadDesc::Create(valueOf(*find(1281))) : TPadDesc();
  std::vector<int32_t> order = {768, 1280, 1536};
  for (int32_t id = 1282; id <= 1301; ++id) order.insert(order.end(), {id, id + 256});
  order.insert(order.end(), {1281, 1537, 1024});
  struct Row {
    int32_t id;
    TPadDesc pad;
    int32_t ring;
  };
  std::vector<Row> rows;
  for (size_t i = 0; i < order.size(); ++i) {
    const QString* l = find(order[i]);
    if (!l) continue;
    const TPadDesc pad = TPadDesc::Create(valueOf(*l));
    const int32_t ref = i == 0 ? top.Dia : i + 1 == order.size() ? bot.Dia : drillDia;
    rows.push_back({order[i], pad, (pad.Dia - ref) / 2});
  }

  TdlgPadstack dlg(QApplication::activeWindow());
  auto* d = new QTreeWidgetItem(dlg.elt);
  d->setText(cID, valueOf(*drill).isEmpty() ? QString() : drill->section(QLatin1Char('='), 0, 0));
  d->setText(cLayer, QStringLiteral("Drill hole"));
  d->setText(cSize, mm(drillDia) + QStringLiteral(" mm"));
  d->setData(cSize, TagRole, drillDia);
  for (const Row& r : rows) {
    auto* it = new QTreeWidgetItem(dlg.elt);
    it->setText(cID, QString::number(r.id));
    it->setText(cLayer, layerName(r.id));
    it->setText(cStyle, r.pad.Style);
    it->setData(cStyle, TagRole, r.pad.H);
    it->setText(cSize, r.pad.Size);
    it->setData(cSize, TagRole, r.pad.W);
    it->setText(cRing, mm(r.ring) + QStringLiteral(" mm"));
    it->setData(cRing, TagRole, r.ring);
  }
  dlg.pnlUnit->show();
  dlg.exec();
}

void TdlgPadstack::rbMmClick() {
  const bool isMm = rbMm->isChecked();
  auto text = [isMm](int32_t nm) {
    return isMm ? FormatFloat(QStringLiteral("0.000"), nm / 1000000.0)
                : FormatFloat(QStringLiteral("0.0"), nm / 25400.0);
  };
  const QString unit = isMm ? QStringLiteral(" mm") : QStringLiteral(" mil");
  for (int i = 0; i < elt->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = elt->topLevelItem(i);
    for (int c : {int(cSize), int(cRing)}) {
      const int32_t tag = it->data(c, TagRole).toInt();
      if (tag == 0) {
        it->setText(c, QString());
        continue;
      }
      QString t = text(tag);
      const int32_t h = it->data(cStyle, TagRole).toInt();
      if (c == cSize && h > 0) t += QStringLiteral("x") + text(h);
      it->setText(c, t + unit);
    }
  }
}

void TdlgPadstack::ShowObjects(const QString& s) {
  const QStringList lines = reportLines(s);
  if (lines.isEmpty() || !lines.first().startsWith(QLatin1Char('<'))) return;
  TdlgPadstack dlg(QApplication::activeWindow());
  dlg.setWindowTitle(QStringLiteral("Object report"));
  dlg.elt->setColumnCount(1);
  dlg.elt->setHeaderHidden(true);
  dlg.elt->setRootIsDecorated(true);
  QTreeWidgetItem* layerNode = nullptr;
  QTreeWidgetItem* setNode = nullptr;
  QStringList collected;
  int32_t prevId = 0;
  QString prevSet;
  auto attach = [&] {
    if (setNode && !collected.isEmpty()) {
      auto* first = new QTreeWidgetItem(setNode, {collected.first()});
      for (qsizetype i = 1; i < collected.size(); ++i)
        if (!collected[i].trimmed().isEmpty()) new QTreeWidgetItem(first, {collected[i]});
    }
    collected.clear();
  };
  for (const QString& l : lines) {
    if (!l.startsWith(QLatin1Char('<'))) {
      collected << l;
      continue;
    }
    const QString h = l.mid(1, l.size() - 2);
    const int32_t id = StrToIntDef(h.section(QLatin1Char('='), 0, 0), 0);
    const QString setDescr = h.section(QLatin1Char('='), 1);
    attach();
    if (id != prevId || !layerNode) {
      layerNode = new QTreeWidgetItem(dlg.elt, {layerName(id)});
      setNode = new QTreeWidgetItem(layerNode, {setDescr});
    } else if (setDescr != prevSet) {
      setNode = new QTreeWidgetItem(layerNode, {setDescr});
    }
    prevId = id;
    prevSet = setDescr;
  }
  attach();
  dlg.elt->expandAll();
  dlg.resize(530, dlg.height());
  dlg.exec();
}
