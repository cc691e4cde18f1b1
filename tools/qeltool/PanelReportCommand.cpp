// A panel report read and shown as the drawings and designers see it.
#include "Commands.h"
#include "exchange/PnlRpt.h"
#include "platform/Exception.h"

#include <QFile>
#include <QTextStream>

namespace panel_report_command {

constexpr const char* kUsage = "Usage: qeltool panelreport REPORT.txt\n";

QString pt(TQelPoint p) { return QStringLiteral("%1 %2").arg(p.X).arg(p.Y); }
// The order is west, south, east, north: a box from 0 0 to 5000 3000 prints as "0 0 5000 3000".
QString box(const TQelBox& b) { return QStringLiteral("%1 %2 %3 %4").arg(b.W).arg(b.S).arg(b.E).arg(b.N); }

// One line per field and per list entry, lengths in nanometres.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  if (args.size() != 1) {
    err << kUsage;
    return kExitUsage;
  }
  QFile f(args.at(0));
  // An unreadable file raises, whereas a wrong argument count returns the usage code; nothing in
  // this function catches the exception.
  if (!f.open(QIODevice::ReadOnly)) throw EFileError(QStringLiteral("Cannot open file \"%1\"").arg(args.at(0)));
  TPnlRpt r;
  // Create reads from the device, so the file must already be open, and everything printed below
  // comes from r.
  r.Create(&f);
  // Enumerations and flags are cast to int and print as numbers, so reordering an enumeration's
  // values changes this output. pt serves for pairs of counts too: an InstCnt of 3 by 2 prints
  // "InstCnt=3 2", which is no length.
  out << "Active=" << (r.Active ? 1 : 0) << "\nSize=" << pt(r.Size) << "\nRoutDia=" << r.RoutDia
      << "\nFrame=" << box(r.Frame) << "\nCorner=" << int(r.Corner) << "\nCuFill=" << r.CuFill
      << "\nCoupon=" << int(r.Coupon) << "\nDeliverAsBrds=" << int(r.DeliverAsBrds) << "\nInstCnt=" << pt(r.InstCnt)
      << "\nInstSpace=" << pt(r.InstSpace) << "\nStep=" << pt(r.Step) << "\nIsArray=" << int(r.IsArray())
      << "\nTabCnt=" << r.TabCnt << "\nUniqTabCnt=" << r.UniqTabCnt << "\nTabWidth=" << r.TabWidth
      << "\nTabDia=" << r.TabDia << "\nTabSpace=" << r.TabSpace << "\nTabOffset=" << r.TabOffset
      << "\nVCut=" << int(r.VCutX) << ' ' << int(r.VCutY) << "\nVLock=" << int(r.VLockX) << ' ' << int(r.VLockY)
      << "\nFirstInstanceBox=" << box(r.FirstInstanceBox()) << '\n';
  for (const TPnlRptEmbedded& e : r.Embeddeds) out << "Embedded=" << e.Name << ' ' << pt(e.Size) << '\n';
  // Counted by index because InstanceBox takes the instance's position in the list, not the
  // instance itself. Marks are given only as a number.
  for (size_t i = 0; i < r.Instances.size(); ++i) {
    const TPnlRptInstance& n = r.Instances[i];
    out << "Instance=" << n.Name << ' ' << pt(n.Location) << " rot " << n.Rotation << (n.Mirrored ? " mirrored" : "")
        << " marks " << n.Marks.size() << " box " << box(r.InstanceBox(int(i))) << '\n';
  }
  for (const TPnlRptTab& t : r.UniqTabs) out << "UniqTab=" << t.InstIdx << ' ' << pt(t.Location) << " style " << int(t.Style) << '\n';
  // The entries keep the report's order, and an empty list prints no line at all.
  for (const TPnlRptHole& h : r.Holes)
    out << "Hole=" << int(h.Style) << (h.Slot ? " slot " : " hole ") << pt(h.Location) << " dia " << h.Dia << " len "
        << h.Len << " anchor " << int(h.Distance.Anchor) << ' ' << pt(h.Distance.Distance) << '\n';
  // Each flag becomes a word: a pad with Bad and Panel unset and Bottom set starts with "fid" and
  // shows "bottom" after its shape.
  for (const TPnlRptPad& p : r.Pads)
    out << "Pad=" << (p.Bad ? "bad " : "fid ") << pt(p.Location) << " size " << p.Size << " shape " << p.Shape
        << (p.Bottom ? " bottom" : " top") << (p.Panel ? " panel" : "") << " anchor " << int(p.Distance.Anchor) << ' '
        << pt(p.Distance.Distance) << '\n';
  return 0;
}

// The initializer does the work: it registers the command during static initialization, and the
// variable itself is not read here.
[[maybe_unused]] const bool registered =
    registerCommand({"panelreport", "a panel report as the drawings read it", &run});

}  // namespace panel_report_command
