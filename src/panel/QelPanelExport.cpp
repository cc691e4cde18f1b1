#include "panel/QelPanelExport.h"

#include "board/QelData.h"
#include "board/QelRouteDiameter.h"
#include "panel/PanelDrawingHooks.h"
#include "platform/Clock.h"
#include "platform/Codec1252.h"
#include "platform/NameValue.h"
#include "platform/UserFormat.h"
#include "platform/ZipHelpers.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace {

bool isEmptyStream(QIODevice& s) {
  return s.size() == 0;
}

void putMember(QIODevice& zip, const QString& name, const QByteArray& bytes) {
  QBuffer member;
  member.setData(bytes);
  member.open(QIODevice::ReadOnly);
  ZipReplaceFile(zip, member, name);
}

// CreatedBy: the application named in the publishing information, without the company's names.
QString createdBy(const QString& header) {
  const QStringList lines = header.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  for (const QString& line : lines) {
    if (!line.startsWith(QLatin1String("Application name: "), Qt::CaseInsensitive)) continue;
    QString v = line;
    v.remove(QStringLiteral("Application name: "), Qt::CaseSensitive);
    v.remove(QStringLiteral("Tarnis"), Qt::CaseInsensitive);
    v.remove(QStringLiteral("Brenvik"), Qt::CaseInsensitive);
    return v.trimmed();
  }
  return QString();
}

}  // namespace

void AddPanelDocumentsToZip(TQelStepContainer& APanel,
                            QIODevice& AZipStream,
                            const QString& AReportHeader,
                            const QString& ATitles) {
  const QString report = APanel.GetPanelReport(AReportHeader);
  const QString crlf = QStringLiteral("\r\n");
  const QString tag = APanel.Tag() == 0 ? QString() : QString::number(APanel.Tag());
  PanelTitleBlock title;
  title.CreatedBy = createdBy(AReportHeader);
  title.Owner = QStringLiteral("Tarnis");
  if (APanel.Tag() != 0) title.Title += tag + crlf;
  if (!APanel.Name().isEmpty()) title.Title += APanel.Name() + crlf;
  title.DrawingNr = QStringLiteral("PNL-") + tag;
  title.DocType = QStringLiteral("Panel drawing");
  title.Rev = QStringLiteral("A");
  title.Date = DateToStr(currentDateTime().date(), userFormat());
  title.Sheet = QStringLiteral("1/1");
  // However the user leaves the editor, the documents are made with what it leaves.
  const PanelTitleOptions options =
      editPanelTitleBlock(tag, title, QStringLiteral("Add dimension lines to panel drawing"),
                          QStringLiteral("Include slots and break-off tabs in panel drawing"),
                          QString());
  const PanelDrawingHooks& hooks = panelDrawingHooks();
  QByteArray drawing;
  if (hooks.PanelDrawing)
    drawing = hooks.PanelDrawing(APanel, title, (options & panelTitleFirstOption) == 0,
                                 (options & panelTitleSecondOption) != 0);
  const QStringList titles = ATitles.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")),
                                           Qt::SkipEmptyParts);
  QByteArray stackup;
  const QString cbd = NameValue::Value(titles, QStringLiteral("CBD"));
  if (!cbd.isEmpty() && hooks.ProductStackupDrawing) {
    PanelTitleBlock st = title;
    const QString name = NameValue::Value(titles, QStringLiteral("STACKUPNAME"));
    if (!name.isEmpty()) st.Title += name + crlf;
    if (st.DrawingNr == QStringLiteral("PNL-") + tag)
      st.DrawingNr = NameValue::Value(titles, QStringLiteral("STACKUPID")) + QLatin1Char('-') + tag;
    st.DocType = QStringLiteral("Stackup drawing");
    QStringList drills;
    for (qsizetype l = 0; l < APanel.FLayers.Count(); ++l)
      if (APanel.FLayers.GetItem(l)->FLayerID.IsDrill())
        drills << QString::number(APanel.FLayers.GetItem(l)->LayerID());
    stackup = hooks.ProductStackupDrawing(cbd, st, drills.join(QLatin1Char(',')));
  }
  putMember(AZipStream, QStringLiteral("PanelReport.txt"), Codec1252::encode(report));
  if (!drawing.isEmpty()) putMember(AZipStream, QStringLiteral("PanelDrawing.pdf"), drawing);
  if (!stackup.isEmpty()) putMember(AZipStream, QStringLiteral("StackupDrawing.pdf"), stackup);
}

void UpdateFresedimInZip(QIODevice& AZipStream, TQelStepItem& AFlat) {
  if (isEmptyStream(AZipStream)) return;
  TQelLayerItem* rout = AFlat.FLayers.GetFirstItemWithLayerID(256);
  if (!rout) return;
  const std::unique_ptr<QBuffer> member = ZipExtractFile(AZipStream, QStringLiteral("fresedim.txt"));
  if (!member) return;
  const QString text = Codec1252::decode(member->data());
  const QString rebuilt = RebuildFresedimText(*rout, &text);
  if (rebuilt.size() > 2 && rebuilt != text)
    putMember(AZipStream, QStringLiteral("fresedim.txt"), Codec1252::encode(rebuilt));
}
