// The CAM pre-checks and package rules of TManuf on products and boards made in memory.
#include "manuf/Manuf.h"

#include "ScopedUserFormat.h"
#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/ZipArchive.h"
#include "readers/QelInParser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <ostream>
#include <tuple>
#include <utility>

// Checks the exact log lines, layer changes and package members that a TManuf gives for small
// boards and products put together in code. A typical test makes an Offline, sets a property,
// target or layer of its run, calls one check and then compares fMsgs or fLayers; a check may
// rename, renumber, add or remove layers as well as log, so state is set before the call and read
// after it. Clock, message handler, template source and assembly lists are process-wide, and the
// tests that replace them undo that before they end. Coordinates and widths are whole numbers with
// 1,000,000 to the millimetre.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// GoogleTest finds these printers by argument-dependent lookup, so they must be in the namespace
// Qt's types are in, which the surrounding macros open when Qt is built with one. Without them a
// failed comparison of logs would fall back to generic output that is hard to read.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(QStringLiteral(" | ")).toStdString(); }
QT_END_NAMESPACE

namespace {

// Sets just the number and the type and leaves the rest at its defaults. The type decides which
// rules speak: the tests use 1 for a rigid board, 2 for a stencil, 5 for flex, 9 for rigid-flex,
// 13 and 15 for alu boards, 18 for an assembly and 24 for a test fixture.
std::unique_ptr<TManufProduct> product(const QString& nr, int32_t type) {
  auto p = std::make_unique<TManufProduct>();
  p->SetProdNr(nr);
  p->SetProdTypeID(type);
  return p;
}

// A manufacturer run on a board 12345 that is signed for CAM, without network access.
struct Offline {
  // Public so that a test can set targets, properties and layers directly. The run owns the
  // products and the board handed to Assign, so references that a test takes to layers or shapes
  // are good only while this object lives.
  TManuf m;
  // The defaults give a rigid board outside CAM mode. Pass cam as true where Info lines, ranges or
  // layer findings are expected, since several checks log less without it.
  explicit Offline(int32_t type = 1, bool cam = false) {
    auto p = product(QStringLiteral("12345"), type);
    // Signed here so that the line about a product not signed for CAM does not turn up in logs
    // that are compared whole. Tests of the signature itself overwrite the name afterwards.
    p->SetCamUserName(QStringLiteral("Anna Berg"));
    // No bare board is handed over, and the tests then reach the same product through fProdB: its
    // specification text shows the number 12345. The board must come with its step, because the
    // tests add layers to fBoard->Step() at once.
    m.Assign(std::move(p), nullptr, std::make_unique<TQelBoard>(true));
    m.fIsCAM = cam;
  }
};

// Covers the small text rules of a product on their own, with no run around it: the number without
// its letters, what counts as a CAM signature, and how one comment field is split between the
// readers its tags address.
TEST(ManufProduct, NumbersNamesAndComments) {
  TManufProduct p;
  p.SetProdNr(QStringLiteral("12345AB"));
  EXPECT_EQ(p.ProdNumeric(), QStringLiteral("12345"));
  // A name field that is empty, blank or filled with one of the two placeholder words counts as
  // unsigned. Were one of these taken as a name, a product that nobody had signed would pass the
  // release checks.
  for (const char* n : {"", "Unknown", "None", "  "}) {
    p.SetCamUserName(QString::fromLatin1(n));
    EXPECT_FALSE(p.HasCAM()) << n;
  }
  // Three words give three initials, and the ones typed in lower case are raised: a, m and B
  // become AMB.
  p.SetCamUserName(QStringLiteral("anna maria Berg"));
  EXPECT_TRUE(p.HasCAM());
  EXPECT_EQ(p.CAMInitials(), QStringLiteral("AMB"));
  // Traced line by line: a tag in the middle of a line loses its @ but the line stays; the blank
  // line, the line that begins with @ASSY, the line about a customer requirement and the
  // lower-case @oc line go; the last line stays. The survivors are joined by CR LF with no break
  // at the end.
  EXPECT_EQ(TManufProduct::StripCmt(QStringLiteral("keep @Product\r\n\r\n@ASSY: no\r\nCustomer requires UL\r\n@oc: x\nlast")),
            QStringLiteral("keep Product\r\nlast"));
  // The owner's comment and the product's comment both feed CmtOC, the owner's first. The untagged
  // line "plain" is left out, the text after @OC: counts even when another tag stands before it on
  // the line, and the blank at its end is trimmed.
  p.fOwnerCmt = QStringLiteral("@OC: IPC=3\r\nplain");
  p.SetCmtPopup(QStringLiteral("@MANU @OC: KAPTON tape "));
  EXPECT_EQ(p.CmtOC(), QStringLiteral("IPC=3\r\nKAPTON tape"));
}

// A product reads the row of its order position; the bare board of an assembly reads its own
// first row, and the order's ship-to and order comment always come from the assembly.
TEST(ManufProduct, SpecificationRowsOfTheProductAndOfItsBareBoard) {
  // An in-memory table plays the result of the specification query, so the reading rules can be
  // tried without a database.
  MemTable rows;
  // The fields are all strings, so the reading has to turn "22" into the number 22, "True" and
  // "False" into the hold flag, and "1" and "0" into the waste flag.
  for (const char* f : {"OwnerName", "OwnerId", "OnHold", "CamName", "ProdCmt", "Waste", "OwnerCmt",
                        "ShipCmt", "ShipCoID", "ShipName", "OrderCmt", "PosId"})
    rows.AddField(QString::fromLatin1(f), FieldType::String);
  // Builds the texts of a row from its owner name, so an expected value such as "First comment"
  // tells by itself which row it was read from.
  const auto addRow = [&rows](const char* owner, const char* id, const char* onHold,
                              const char* cam, const char* waste, const char* pos) {
    const QString o = QString::fromLatin1(owner);
    rows.Append();
    // Held as pairs of field and value, so that one loop fills the row by field name and the order
    // in which the fields were added does not matter.
    const std::pair<const char*, QString> values[] = {{"OwnerName", o},
                                                      {"OwnerId", QString::fromLatin1(id)},
                                                      {"OnHold", QString::fromLatin1(onHold)},
                                                      {"CamName", QString::fromLatin1(cam)},
                                                      {"ProdCmt", o + " comment"},
                                                      {"Waste", QString::fromLatin1(waste)},
                                                      {"OwnerCmt", o + " owner comment"},
                                                      {"ShipCmt", o + " ship comment"},
                                                      {"ShipCoID", QString::fromLatin1(id)},
                                                      {"ShipName", o + " ship"},
                                                      {"OrderCmt", o + " order"},
                                                      {"PosId", QString::fromLatin1(pos)}};
    for (const auto& [field, value] : values) rows.SetFieldValue(QString::fromLatin1(field), value);
  };
  // The two rows differ in each value compared below, flags included, so a value read from the
  // wrong row cannot pass by chance. Position 0 marks the row without an order position, and it
  // comes first on purpose: the ordered row must be found and not just met.
  addRow("First", "11", "True", "Anna Berg", "1", "0");
  addRow("Ordered", "22", "False", "Bo Lind", "0", "7");

  TManufProduct assembly;
  // No position is given beforehand. The row with position 7 is expected although it is the second
  // one, and 7 ends up in fPosId.
  assembly.ReadSpecRows(rows);
  EXPECT_EQ(assembly.OwnerName(), QStringLiteral("Ordered"));
  EXPECT_EQ(assembly.OwnerID(), 22);
  EXPECT_FALSE(assembly.OnHold());
  EXPECT_FALSE(assembly.fWaste);
  EXPECT_EQ(assembly.fShipName, QStringLiteral("Ordered ship"));
  EXPECT_EQ(assembly.fPosId, 7);

  TManufProduct board;
  // The assembly has to be read before this call, because the bare board takes its ship-to and
  // order comment from that object and the rest from the first row.
  board.ReadBareBoardRows(rows, assembly);
  EXPECT_EQ(board.OwnerName(), QStringLiteral("First"));
  EXPECT_EQ(board.OwnerID(), 11);
  EXPECT_TRUE(board.OnHold());
  EXPECT_EQ(board.CamUserName(), QStringLiteral("Anna Berg"));
  EXPECT_EQ(board.CmtPopup(), QStringLiteral("First comment"));
  EXPECT_TRUE(board.fWaste);
  EXPECT_EQ(board.fOwnerCmt, QStringLiteral("First owner comment"));
  // From here the values come from the assembly although the first row has ship and order texts of
  // its own; "First ship comment" here would mean that the row had won.
  EXPECT_EQ(board.fShipCmt, QStringLiteral("Ordered ship comment"));
  EXPECT_EQ(board.fShipID, 22);
  EXPECT_EQ(board.fShipName, QStringLiteral("Ordered ship"));
  EXPECT_EQ(board.fOrderCmt, QStringLiteral("Ordered order"));

  // Without a row of its own the bare board is the assembly's in every one of these.
  assembly.SetOnHold(true);
  // Hold and waste are false in the ordered row, so setting them on the object alone shows that
  // the fallback copies the assembly as it stands now and does not read its row again.
  assembly.fWaste = true;
  // With the rows gone, the assembly object is the only source left for the values compared below.
  rows.EmptyTable();
  TManufProduct unlisted;
  unlisted.ReadBareBoardRows(rows, assembly);
  EXPECT_EQ(unlisted.OwnerName(), QStringLiteral("Ordered"));
  EXPECT_EQ(unlisted.OwnerID(), 22);
  EXPECT_TRUE(unlisted.OnHold());
  EXPECT_EQ(unlisted.CamUserName(), QStringLiteral("Bo Lind"));
  EXPECT_EQ(unlisted.CmtPopup(), QStringLiteral("Ordered comment"));
  EXPECT_TRUE(unlisted.fWaste);
  EXPECT_EQ(unlisted.fOwnerCmt, QStringLiteral("Ordered owner comment"));
  EXPECT_EQ(unlisted.fOrderCmt, QStringLiteral("Ordered order"));
}

// Runs one line of the tool list at a time and compares the whole log, so a line that passes must
// leave nothing behind.
TEST(ManufChecks, FresedimLines) {
  struct Case {
    const char* line;
    bool flex;
    const char* expected;  // "" when the line passes
  };
  // The rows probe the ends of the ranges. D60 at 0.4 and D69 at 10.0 pass, D70 at 3.5 is over the
  // 3.0 of the D7x tools, and a flex board lowers the lower end to 0.1, so 0.1 passes and 0.09
  // does not. A decimal comma is no number here, and codes outside the list, such as 59 and 95,
  // are refused before their diameter is looked at.
  const Case cases[] = {
      {"61=0,35", false, "Error: Invalid Diameter in fresedim.txt: 61=0,35"},
      {"95=2.0", false, "Error: Invalid D-Code in fresedim.txt: 95=2.0"},
      {"59=2.0", false, "Error: Invalid D-Code in fresedim.txt: 59=2.0"},
      {"nothing", false, "Error: Invalid D-Code in fresedim.txt: nothing"},
      {"69=10.0", false, ""},
      {"60=0.4", false, ""},
      {"70=3.5", false, "Warning: Out of range (0.4 to 3.0) diameter in fresedim.txt: 70=3.5"},
      {"61=0.3", false, "Warning: Out of range (0.4 to 10.0) diameter in fresedim.txt: 61=0.3"},
      {"71=0.1", true, ""},
      {"71=0.09", true, "Warning: Out of range (0.1 to 3.0) diameter in fresedim.txt: 71=0.09"},
  };
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  for (const Case& c : cases) {
    Offline r(c.flex ? 5 : 1, true);
    // The empty second entry is what splitting a text with a break at its end leaves. It must be
    // passed over: a row expects one message at most, and an empty line read as a tool would add a
    // second.
    r.m.fDims = {QString::fromLatin1(c.line), QString()};
    r.m.CheckFresedim();
    EXPECT_EQ(r.m.fMsgs.join(QStringLiteral("|")), QString::fromLatin1(c.expected)) << c.line;
  }
  // In CAM mode a list without entries is itself a finding, so a package cannot go on silently
  // without its tool diameters.
  Offline empty(1, true);
  empty.m.CheckFresedim();
  EXPECT_EQ(empty.m.fMsgs, QStringList{QStringLiteral("Warning: fresedim.txt is missing or empty")});
  // The same 70=3.5 that warns in CAM mode is quiet outside it; the range warnings belong to the
  // CAM run.
  Offline quiet(1, false);
  quiet.m.fDims = {QStringLiteral("70=3.5")};
  quiet.m.CheckFresedim();
  EXPECT_TRUE(quiet.m.fMsgs.isEmpty());
}

// Feeds the texts of the Gerber reader to the two translators, which turn them into log lines a
// CAM operator can act on.
TEST(ManufChecks, ReaderMessages) {
  Offline r;
  r.m.ReportUndefinedDCodes(QStringLiteral("Undefined D-code encountered: D91 at line 3, D62 at 9, D7x"));
  // The patterns are tried in the order D6, D7, D8, D9 from the scan position: D62 is taken,
  // the scan moves past it, and the D91 before it is never seen again; "D7x" is no number.
  EXPECT_EQ(r.m.fMsgs, QStringList{QStringLiteral("Error: D62 is not correctly defined or is missing from fresedim.txt.")});
  r.m.fMsgs.clear();
  // Here the codes stand in rising order, so the scan meets them all. D75 is named twice and
  // reported twice: duplicates are not merged, which makes three lines.
  r.m.ReportUndefinedDCodes(QStringLiteral("Undefined D-code encountered: D61, D75, D75"));
  EXPECT_EQ(r.m.fMsgs.size(), 3);
  r.m.fMsgs.clear();
  r.m.ReportUndefinedDCodes(QStringLiteral("bad aperture"));
  // This text is recognised by its wording and reported as an unsupported command with the
  // reader's text kept in full, while a text of no known wording, such as the next one, becomes an
  // unknown exception.
  r.m.ReportReaderError(QStringLiteral("Extended Gerber mass parameter ignored: %IR%"));
  r.m.ReportReaderError(QStringLiteral("boom"));
  EXPECT_EQ(r.m.fMsgs, (QStringList{QStringLiteral("Error: Unknown D-code error encountered: bad aperture"),
                                    QStringLiteral("Error: Unsupported Gerber command encountered: Extended Gerber mass "
                                                   "parameter ignored: %IR%"),
                                    QStringLiteral("Error: Unknown exception encountered: boom")}));
}

TEST(ManufChecks, ProductFiles) {
  Offline r(1, false);
  // The result is no verdict on the files: it is true here although two of them are refused in the
  // log. The names are split at CR LF, and the tool list counts in upper case as well.
  EXPECT_TRUE(r.m.CheckProductFiles(QStringLiteral("12345-02.gbr\r\nFRESEDIM.TXT\r\nDescription.txt\r\nx-DT1.gbr")));
  EXPECT_EQ(r.m.fMsgs, (QStringList{QStringLiteral("Error: Product contains illegal file: Description.txt"),
                                    QStringLiteral("Error: Product contains illegal file: x-DT1.gbr")}));
  // A stencil gives false for the same tool list, so the result depends on the kind of product and
  // not just on the names.
  Offline stencil(2, false);
  EXPECT_FALSE(stencil.m.CheckProductFiles(QStringLiteral("fresedim.txt")));
}

// The same facts weigh differently by target: a finding that stops a manufacturer package is only
// a warning on upload, and for customer, CAM and paste packages an unsigned product is not
// mentioned at all.
TEST(ManufChecks, ReleaseStateByTarget) {
  struct Case {
    TManufTarget target;
    bool cam, hold, signedCAM;
    const char* expected;
    // Last and with a default, so that the rows that are not about the wastebasket can leave it
    // out.
    bool waste = false;
  };
  // Each row that expects a line sets a single cause, so the joined log is that one line. A signed
  // product is used in the hold and waste rows, because the missing signature would otherwise add
  // its own.
  const Case cases[] = {
      {mtManuf, false, false, false,
       "Error: This product has not been signed for CAM. It is not ready for production (price "
       "MIGHT be okay)."},
      {mtCust, false, false, false, ""},
      {mtCAM, false, false, false, ""},
      {mtPaste, false, false, false, ""},
      {mtUpload, false, false, false,
       "Warning: This product has not been signed for CAM. Please do so (if CAM is completed)."},
      {mtManuf, false, true, true,
       "Error: This product has been locked (i.e. put ON HOLD in Tarnis Quorvane). Please re-check "
       "if this product is "
       "correct!"},
      {mtManuf, false, false, true,
       "Error: This product is in a Tarnis Quorvane WASTEBASKET (i.e. it should not be ordered). "
       "Please re-check if "
       "this product is correct!",
       true},
      {mtUpload, false, false, true,
       "Warning: This product is in a Tarnis Quorvane WASTEBASKET (i.e. it should not be ordered). "
       "Please re-check if "
       "this product is correct!",
       true},
  };
  for (const Case& c : cases) {
    Offline r;
    r.m.fTarget = c.target;
    r.m.fIsCAM = c.cam;
    r.m.fProd->SetOnHold(c.hold);
    r.m.fProd->fWaste = c.waste;
    // Replaces the signature Offline gave the product; an empty name makes it unsigned again.
    r.m.fProd->SetCamUserName(c.signedCAM ? QStringLiteral("Anna") : QString());
    r.m.RunChecks();
    r.m.fMsgs.removeAll(QStringLiteral("Error: Contour file (---.gbr) is missing."));  // the empty board has no rout layer
    EXPECT_EQ(r.m.fMsgs.join(QStringLiteral("|")), QString::fromLatin1(c.expected)) << int(c.target);
  }
  // An assembly names its bare board, which is the one on hold.
  TManuf m;
  // For an assembly the hold flag of the bare board has to count too, since the board is what gets
  // made. The flag is set on 777 and not on 888, and the line must name 777 so that the reader
  // knows where to look.
  auto board = product(QStringLiteral("777"), 1);
  board->SetOnHold(true);
  board->SetCamUserName(QStringLiteral("Anna"));
  auto assy = product(QStringLiteral("888"), 18);
  assy->SetAssyStatus(70);
  // Both products are handed over here, so fProd is the assembly and fProdB the bare board; the
  // tests with a single product pass null as the second argument.
  m.Assign(std::move(assy), std::move(board), std::make_unique<TQelBoard>(true));
  m.fTarget = mtManuf;
  m.RunChecks();
  EXPECT_TRUE(m.fMsgs.contains(QStringLiteral("Error: This product (or PCB 777) has been locked (i.e. put ON HOLD in "
                                              "Tarnis Quorvane). Please re-check if this product is correct!")))
      << m.LogText().toStdString();
}

// An assembly must have reached "Ready for quotation" for an RFQ package and "Ready for
// manufacture" otherwise; its component layers bring the four assembly hints.
TEST(ManufChecks, AssemblyStatusDecidesAndComponentsBringTheHints) {
  // clang-format off
  const struct { const char* name; bool rfq; int32_t status; const char* error; } cases[] = {
      {"QuotationAt30",     true,  30, "Error: PCBA product modification status is No changes by customer, which is not sufficient for RFQ."},
      {"QuotationAt50",     true,  50, nullptr},
      {"ManufactureAt50",   false, 50, "Error: PCBA product modification status is Ready for quotation, which is not sufficient for manufacture."},
      {"ManufactureAt70",   false, 70, nullptr},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TManuf m;
    auto board = product(QStringLiteral("777"), 1);
    board->SetCamUserName(QStringLiteral("Anna"));
    auto assy = product(QStringLiteral("888"), 18);
    // The rows walk the two thresholds: 30 is too low for a quotation, 50 is enough for it but not
    // for manufacture, and 70 is enough for manufacture.
    assy->SetAssyStatus(c.status);
    auto doc = std::make_unique<TQelBoard>(true);
    // The component layer is what makes the run give its assembly hints. They do not hang on the
    // status, so four are expected in each row, with or without the error.
    doc->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(4240),
                              QStringLiteral("Components top"));
    m.Assign(std::move(assy), std::move(board), std::move(doc));
    m.fTarget = mtManuf;
    m.fIsRFQ = c.rfq;
    m.RunChecks();
    // Narrowed to the status line, because this board has no rout layer and RunChecks reports such
    // things as well.
    const QStringList errors = m.fMsgs.filter(QRegularExpression(QStringLiteral("^Error: PCBA")));
    EXPECT_EQ(errors, c.error ? QStringList{QString::fromLatin1(c.error)} : QStringList());
    EXPECT_EQ(m.fMsgs.filter(QRegularExpression(QStringLiteral(" @ASSY$"))).size(), 4)
        << m.LogText().toStdString();
  }
}

TEST(ManufChecks, SummaryOfCheckOnlyRun) {
  Offline r(1, false);
  // One message of each sort goes in. The two opening lines and the three overlap lines fold into
  // one counted line each, whatever the case of the tag; the Info line goes outside CAM mode; the
  // comment's text stays, indented in place of its prefix; and "note", which has no known prefix,
  // is dropped.
  r.m.fMsgs = {QStringLiteral("Info: dropped outside CAM mode"),
               QStringLiteral("Warning: overlap one @HO"),
               QStringLiteral("Warning: overlap two @HO"),
               QStringLiteral("Error: kept"),
               QStringLiteral("Warning: overlap three @ho"),
               QStringLiteral("Comment content: text"),
               QStringLiteral("Warning: Pad without opening @SPT"),
               QStringLiteral("Info: Hole without opening @SHB"),
               QStringLiteral("note")};
  r.m.SummarizeChecks();
  // The counted lines move to the front, openings before overlaps, and the lines that are kept
  // follow in their old order.
  EXPECT_EQ(r.m.fMsgs, (QStringList{QStringLiteral("Warning: 2 possible SM opening found. See Check list for details."),
                                    QStringLiteral("Warning: 3 locations where holes overlap found. See Check list for "
                                                   "details."),
                                    QStringLiteral("Error: kept"), QStringLiteral("    text")}));
  // In CAM mode Info lines survive, but those tagged @ASSY or @3T are folded into one pointer to
  // the check list each. A single tagged line is enough for that.
  Offline cam(1, true);
  cam.m.fMsgs = {QStringLiteral("Info: kept in CAM mode"), QStringLiteral("Info: x @ASSY"), QStringLiteral("Info: y @3T")};
  cam.m.SummarizeChecks();
  EXPECT_EQ(cam.m.fMsgs,
            (QStringList{QStringLiteral("Info: If product for assembly, see check list for details for assembly check list."),
                         QStringLiteral("Info: If produced at 3Tech, see check list for details of comments that would "
                                        "minimize EQ."),
                         QStringLiteral("Info: kept in CAM mode")}));
}

// MessagesOfKind changes the log as well as reading it: what is not of the kind asked for is
// thrown away, so a caller that still needs the warnings must take them first.
TEST(ManufChecks, MessagesOfKindKeepsOnlyThatKind) {
  Offline r;
  r.m.fMsgs = {QStringLiteral("Error: a"), QStringLiteral("Warning: b"), QStringLiteral("error: c")};
  EXPECT_TRUE(r.m.HasMessages(1));
  // Kind 0 is the errors and kind 1 the warnings. The prefix is compared without regard to case,
  // and each line of the result ends with CR LF, the last one too.
  EXPECT_EQ(r.m.MessagesOfKind(0), QStringLiteral("Error: a\r\nerror: c\r\n"));
  EXPECT_FALSE(r.m.HasMessages(1));

  // What a panel's reading added stops the load only with an error of its own: not an error
  // logged before it, nor a warning about its damaged files.
  r.m.fMsgs = {QStringLiteral("Error: Invalid Diameter in fresedim.txt: 61=0,35"),
               QStringLiteral("Warning: 12345-02.gbr: The file is cut short.")};
  // The argument is the index of the first message that counts. From 1 only the warning is seen,
  // from 0 the older error as well, and a start at the size of the log finds nothing and is no
  // failure.
  EXPECT_FALSE(r.m.HasErrorsFrom(1));
  EXPECT_TRUE(r.m.HasErrorsFrom(0));
  r.m.fMsgs << QStringLiteral("error: Unknown exception encountered: damaged");
  EXPECT_TRUE(r.m.HasErrorsFrom(1));
  EXPECT_FALSE(r.m.HasErrorsFrom(3));
}

TEST(ManufChecks, StencilAndFixtureLines) {
  Offline s(2, false);
  s.m.fProd->SetStyleID(0);
  // The thickness is taken out of the style name and what is left goes into the message. From "120
  // Step" that is " Step" with its blank, hence the two blanks in the expected text; the name
  // "120" leaves nothing and brings no line.
  s.m.fProd->SetStyleName(QStringLiteral("120 Step"));
  s.m.CheckStencil();
  EXPECT_EQ(s.m.fMsgs, QStringList{QStringLiteral("Info: This stencil is a  Step. Should perhaps be ordered from special "
                                                  "supplier.")});
  Offline plain(2, false);
  plain.m.fProd->SetStyleName(QStringLiteral("120"));
  plain.m.CheckStencil();
  EXPECT_TRUE(plain.m.fMsgs.isEmpty());

  Offline jig(24, true);
  // Style 5000 is the 3D printed fixture. Only the start of its line is compared, up to the point
  // where the one who prepares it is named.
  jig.m.fProd->SetStyleID(5000);
  jig.m.CheckTestFixture();
  ASSERT_EQ(jig.m.fMsgs.size(), 2);
  EXPECT_TRUE(jig.m.fMsgs[0].startsWith(QStringLiteral("Warning: 3D printed test jig. Must be prepared by ")));
}

TEST(ManufChecks, LayerPreparationForStencils) {
  Offline s(2, false);
  s.m.fTarget = mtManuf;
  TQelStepItem& step = *s.m.fBoard->Step();
  // One layer for each fate: 256 and 264 are removed, 260 gets the outline's file name, the
  // negative ID is replaced by the first internal one, 2048, and 775 is left as it is, without a
  // name.
  for (int32_t id : {256, 260, 264, -5, 775}) step.AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
  s.m.CheckStencil();
  QStringList seen;
  for (qsizetype i = 0; i < step.Layers().Count(); ++i)
    seen << QStringLiteral("%1:%2").arg(step.Layers().GetItem(i)->LayerID()).arg(step.Layers().GetItem(i)->Name());
  // ID and name are compared together and in order, so a layer renumbered in the wrong place or
  // removed by mistake shows up at once.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("260:12345---.gbr"), QStringLiteral("2048:"), QStringLiteral("775:")}));
}

TEST(ManufPackage, MemberDescriptions) {
  struct Case {
    TManufTarget target;
    const char* name;
    const char* expected;
  };
  // The text depends on name and target together. A binary file is described to the customer but
  // not to the manufacturer, and a numbered Gerber file gets no text because its layer describes
  // it. The stack-up is known by a "-stackup" in the name, so StackupDrawing.pdf is not matched,
  // and FRESEDIM.TXT shows that case is ignored.
  const Case cases[] = {
      {mtCust, "12345-Notes.pdf", "Additional documentation related to the product"},
      {mtManuf, "12345-Notes.pdf", "Additional documentation related to the product"},
      {mtManuf, "12345-02.gbr", ""},
      {mtCust, "drawing.bin", "Binary file"},
      {mtManuf, "drawing.bin", ""},
      {mtCust, "12345.ipc", "IPC netlist file used to generate electrical test"},
      {mtCust, "board-stackup.pdf", "Stackup drawing or description"},
      {mtCust, "StackupDrawing.pdf", ""},
      {mtCust, "PanelReport.txt", "Panelization specification in Tarnis text format"},
      {mtCAM, "FRESEDIM.TXT", "Dimension(s) used for the routing file (diameters in mm)"},
      {mtCAM, "MessageToCAM.txt", "CAM warnings from Tarnis Import module"},
      {mtCust, "12345-ftm.gbr", "Test fixture - material type"},
      {mtCust, "12345-info.gbr", "Additional information about the product."},
  };
  for (const Case& c : cases) {
    Offline r;
    r.m.fTarget = c.target;
    EXPECT_EQ(r.m.DescribeMember(QString::fromLatin1(c.name), true), QString::fromLatin1(c.expected)) << c.name;
  }
}

// The bare board's specification as the assembly reads it: the assembly standard for the
// board's, nothing of the board after its surface finish, no build-up lines, and the component
// counts at the end.
TEST(ManufPackage, AssemblySpecificationOfABareBoard) {
  Offline r(1, false);
  TManufProduct& p = *r.m.fProdB;
  p.SetLayers(4);
  p.SetStyleID(1021);
  p.SetStyleName(QStringLiteral("Build to IPC-601x"));
  // Read by the rows expected below: 1600 µm in all, 35 µm inner copper and 18 µm outer foil,
  // which is shown as 38 because 20 µm of plating is added. The part after the brace is the
  // thickness tolerance.
  p.SetBuildups(0, QStringLiteral("1600=P 18 x 35 x 35 x 18 P{0.1mm"));
  p.SetFinishID(3);
  p.SetSizeX(100);
  p.SetSizeY(80);
  // Only two of the four component counts are set. The other two stay 0 and must be printed as a
  // dash and not as a number.
  p.SetCmpSMT(12);
  p.SetCmpPTH(3);
  // The board's own specification is taken first and must contain the lines the assembly leaves
  // out. Otherwise the second comparison could pass merely because the product had nothing to
  // print there.
  const QString board = r.m.SpecificationText(p, false);
  for (const char* kept : {"Construction:", "Thickness tolerance:", "Special Build up:", "Solder mask top color:", "IPC-601x"})
    ASSERT_TRUE(board.contains(QLatin1String(kept))) << kept << "\n" << board.toStdString();
  // A label with its colon fills 46 columns and the value follows. Building the rows this way
  // holds the layout to account as well as the words.
  const auto row = [](const char* label, const char* value) {
    return (QLatin1String(label) + QStringLiteral(":")).leftJustified(46) + QLatin1String(value);
  };
  // Splitting at CR LF and comparing the list checks order and completeness. The standard in the
  // stack-up row changes from the board's to the assembly's, and the empty string is the blank
  // line before the component counts.
  EXPECT_EQ(r.m.SpecificationText(p, true).split(QStringLiteral("\r\n")),
            (QStringList{row("Product number (Part designation)", "12345"), row("Board type", "Rigid"),
                         row("Board size", "100.0 x 80.0 mm"), row("Conductive layers", "4"),
                         row("Stackup", "Build to IPC-A-610"), row("Total thickness", "1600 um (nominal thickness)"),
                         row("Inner copper thickness", "35 um"), row("Outer copper thickness", "38 um"),
                         row("Surface finish", "ENIG gold (Ni/Au) min 1.97u\" Au"), QString(),
                         row("PnP top side components", "12"), row("PnP bottom side components", "-"),
                         row("Non-PNP components", "3"), row("Number of different components", "-")}));
}

TEST(ManufPackage, LayerDescriptions) {
  Offline r;
  TQelLayerItem contour(256), outline(264), internal(2050), none(0);
  // A layer with an internal ID has no description of its own, so its file name gives one: the
  // product number with its dash and the extension are cut, and "scoring" is left. A layer with ID
  // 0 and no name gives an empty text.
  internal.SetName(QStringLiteral("12345-scoring.gbr"));
  EXPECT_EQ(r.m.DescribeLayer(contour), QStringLiteral("Tarnis contour"));
  EXPECT_EQ(r.m.DescribeLayer(outline), QStringLiteral("Original file for outline"));
  EXPECT_EQ(r.m.DescribeLayer(internal), QStringLiteral("scoring"));
  EXPECT_EQ(r.m.DescribeLayer(none), QString());
  TQelLayerItem top(1280);
  EXPECT_EQ(r.m.DescribeLayer(top), QStringLiteral("Copper top"));
}

// Text members: stored below 256 bytes, deflated from 256, lines in CR LF, Windows-1252; read
// back by the zip tools.
TEST(ManufPackage, TextMembersStoredOrDeflatedBySize) {
  // Empty bytes in ReadWrite mode start a new archive, which exists only in memory until Commit
  // returns its bytes.
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  const QString line253 = QString(253, QLatin1Char('a'));  // + CR LF = 255 bytes
  TManuf::AddTextMember(line253, QStringLiteral("small.txt"), zip);
  // One character more makes 254 + 2 = 256 bytes with the line end, the first size that is
  // deflated. The limit is thus measured on the bytes written and not on the text passed in.
  TManuf::AddTextMember(line253 + QStringLiteral("b"), QStringLiteral("big.txt"), zip);
  // Three rules at once: a bare line feed becomes CR LF, the last line gets one too, and the
  // letters outside ASCII take one byte each. The path in front of the name is dropped.
  TManuf::AddTextMember(QStringLiteral("Gr\u00f6\u00dfe\nzwei"), QStringLiteral("../evil.txt"), zip);
  // A text of nothing but blanks adds no member, which is why three names are expected below and
  // not four.
  TManuf::AddTextMember(QStringLiteral("   "), QStringLiteral("blank.txt"), zip);
  const QByteArray bytes = zip.Commit();
  ZipArchive back(bytes);
  EXPECT_EQ(back.Names(), (QStringList{QStringLiteral("small.txt"), QStringLiteral("big.txt"), QStringLiteral("evil.txt")}));
  // The literal is split in two because a hex escape takes as many hex digits as follow: written
  // in one piece, the "e" would be read as part of the escape.
  EXPECT_EQ(back.Read(QStringLiteral("evil.txt")), QByteArray("Gr\xf6\xdf" "e\r\nzwei\r\n"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.zip"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  QProcess zi;
  // Asks the tool for the verbose listing, since the compression method of each member is what
  // matters here. The test needs zipinfo and unzip on the path; if either cannot be started, the
  // wait returns false and the assertion ends the test.
  zi.start(QStringLiteral("zipinfo"), {QStringLiteral("-v"), path});
  ASSERT_TRUE(zi.waitForFinished(-1));
  const QString info = QString::fromLatin1(zi.readAllStandardOutput());
  // The listing follows the order of the members, so the text between the two names belongs to the
  // small one. Its method must be looked for in that stretch alone, because the bigger member is
  // described in the same output.
  const qsizetype small = info.indexOf(QStringLiteral("small.txt")), big = info.indexOf(QStringLiteral("big.txt"));
  ASSERT_GT(big, small);
  EXPECT_TRUE(info.mid(small, big - small).contains(QStringLiteral("compression method:                             none (stored)")))
      << info.toStdString();
  EXPECT_TRUE(info.mid(big).contains(QStringLiteral("deflated")));
  QProcess ut;
  ut.start(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
  ASSERT_TRUE(ut.waitForFinished(-1));
  // With -t the tool unpacks each member and checks its checksum, so exit code 0 confirms that the
  // archive is readable by a program other than the one that wrote it.
  EXPECT_EQ(ut.exitCode(), 0);
}

TEST(ManufPackage, MemberNamesCannotEscapeTheFolder) {
  // The names mix both slashes, drive prefixes and parent steps. Only the part after the last
  // separator or colon may be left, so "z:B:x2.txt" gives "x2.txt".
  const char* const names[] = {"../evil.txt", "/abs.txt", "a\\b.txt", "C:x.txt", "..", "dir/../../up.txt", "z:B:x2.txt"};
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const char* n : names) TManuf::AddTextMember(QStringLiteral("x"), QString::fromLatin1(n), zip);
  // Seven names give six members: ".." has no file name left once the path is gone and is not
  // added.
  EXPECT_EQ(zip.Names(), (QStringList{QStringLiteral("evil.txt"), QStringLiteral("abs.txt"), QStringLiteral("b.txt"),
                                      QStringLiteral("x.txt"), QStringLiteral("up.txt"), QStringLiteral("x2.txt")}));
}

TEST(ManufPackage, AssemblyListsHookIsEmptyUntilInstalled) {
  // Runs on the process-wide hook, so it counts on the tests before it having left none installed.
  EXPECT_FALSE(manufAssemblyLists().PnP);
  EXPECT_FALSE(manufAssemblyLists().BOM);
  TManufAssemblyLists lists;
  lists.PnP = [](TQelStepItem&) { return QByteArray("R1\t1\t2\r\n"); };
  // The setter returns what was installed before. It is put back below, because a list source left
  // behind would add its data to packages built by later tests.
  const TManufAssemblyLists old = setManufAssemblyLists(lists);
  EXPECT_TRUE(manufAssemblyLists().PnP);
  setManufAssemblyLists(old);
  EXPECT_FALSE(manufAssemblyLists().PnP);
}

TEST(ManufPackage, WorkOrdersAreRefused) {
  QString rpt;
  std::unique_ptr<QBuffer> a, b;
  // The calls that would need a loaded work order must answer no, or with a message, and not touch
  // their outputs: the buffer passed in is still null at the end.
  EXPECT_FALSE(TManuf::DownloadWO(12, rpt, a, b, false, false, false, false));
  EXPECT_FALSE(TManuf::CheckCanDownload(12, {}));
  EXPECT_EQ(TManuf::CheckForChanges(12), QStringLiteral("Exception encountered"));
  EXPECT_FALSE(TManuf::CheckWarnings(12, {}));
  EXPECT_FALSE(a);
}

}  // namespace

namespace {

TEST(ManufPackage, OfflinePackagesKeepEveryLayerAndDescribeOnlyWhatIsListed) {
  // The smallest file the reader takes as a layer with content: millimetres with six decimals, a
  // round 0.5 mm aperture D10 and one flash at 1, 1 mm.
  static const QByteArray kPad = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX1000000Y1000000D03*\nM02*\n";
  Offline cust;
  cust.m.fTarget = mtCust;
  // Top and bottom copper get the same file name on purpose, with a path in front of it. The
  // package has to keep both and lose the path.
  for (int32_t id : {1280, 1281}) {
    // Each layer gets a copy of its own, since the buffer wants a byte array it may write to and
    // the shared one is const.
    QByteArray g = kPad;
    QBuffer b(&g);
    b.open(QIODevice::ReadOnly);
    QString report;
    auto layer = TQelInParser::Parse(b, QStringLiteral("../same.gbr"), id, report);
    ASSERT_TRUE(layer);
    cust.m.fBoard->Step()->AddLayerItem(std::move(layer), QStringLiteral("../same.gbr"));
  }
  cust.m.BuildPackage();
  ZipArchive zip(cust.m.fOutput->data());
  const QStringList names = zip.Names();
  EXPECT_TRUE(names.contains(QStringLiteral("same.gbr"))) << names.join(",").toStdString();
  // Two Gerber members prove that the second layer was renamed; had it kept the name, one of the
  // two would be lost to whoever unpacks the archive.
  EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("\\.gbr$"))).size(), 2) << names.join(",").toStdString();
  for (const QString& n : names) EXPECT_FALSE(n.contains(QLatin1Char('/'))) << n.toStdString();
  EXPECT_TRUE(zip.IndexOf(QStringLiteral("Description.txt")) >= 0);

  // A paste package of a board without paste layers lists nothing but itself: no description.
  Offline paste;
  paste.m.fTarget = mtPaste;
  paste.m.fProd->SetName(QStringLiteral("Board"));
  paste.m.fProd->SetDescription(QStringLiteral("two sides"));
  paste.m.BuildPackage();
  ZipArchive p(paste.m.fOutput->data());
  EXPECT_EQ(p.Names(), QStringList{QStringLiteral("Identification.txt")});
  // The product's name is followed by the word stencil, because that is what the package is for.
  // The description is appended to its label without a blank, and the comparison covers each byte,
  // line ends included.
  EXPECT_EQ(p.Read(0), QByteArray("Stencil based on product number: 12345\r\nProduct name: Board stencil\r\n"
                                  "Product description:two sides\r\n"));
}

}  // namespace

#include "board/QelFeItems.h"
#include "board/QelShapes.h"

#include <random>

namespace {

// The pairwise loop the sweep must agree with.
int64_t pairwise(const std::vector<THoleAt>& h, std::vector<std::pair<int, int>>& first) {
  // The list may come in filled by an earlier call, so it is emptied here and the count starts
  // from nothing.
  first.clear();
  int64_t n = 0;
  for (size_t i = 0; i < h.size(); ++i)
    for (size_t j = i + 1; j < h.size(); ++j) {
      // Worked in double: the square of a distance of some millimetres in these units does not fit
      // 32 bits.
      const double d = std::hypot(double(h[i].X) - h[j].X, double(h[i].Y) - h[j].Y);
      // Two holes overlap when their distance is below the sum of their radii; both sides are
      // doubled so that no width has to be halved. The comparison is strict, so holes that just
      // touch do not count.
      if (2 * d < double(h[i].W) + h[j].W) {
        ++n;
        // Only the first five pairs are kept, ordered by the lower index and then by the higher.
        // The sweep visits holes in another order but has to report these same pairs, so this
        // order is part of the rule.
        if (first.size() < 5) first.emplace_back(int(i), int(j));
      }
    }
  return n;
}

TEST(ManufHoles, SweepAgreesWithThePairwiseLoop) {
  // The seed is a constant, so a board number printed by a failure leads to the same board on the
  // next run.
  std::mt19937 rng(37);
  for (int board = 0; board < 200; ++board) {
    // Up to 59 holes of 0.1 to 3 mm on a field of 20 x 20 mm: crowded enough for many overlaps,
    // with sparse boards in between.
    std::uniform_int_distribution<int32_t> pos(0, 20000000), width(100000, 3000000);
    // The count can be 0 or 1, so boards without any pair are tried as well.
    std::vector<THoleAt> holes(size_t(rng() % 60));
    for (THoleAt& h : holes) h = {pos(rng), pos(rng), width(rng)};
    std::vector<std::pair<int, int>> a, b;
    // An assertion and not an expectation, because both calls fill the lists compared next, and
    // those say little once the counts differ.
    ASSERT_EQ(FindHoleOverlaps(holes, 5, a), pairwise(holes, b)) << board;
    EXPECT_EQ(a, b) << board;
  }
  std::vector<std::pair<int, int>> l;
  // Two 1 mm holes 0.99 mm apart overlap; at exactly 1 mm, in the next line, they only touch and
  // the count is 0.
  EXPECT_EQ(FindHoleOverlaps({{0, 0, 1000000}, {990000, 0, 1000000}}, 5, l), 1);
  EXPECT_EQ(FindHoleOverlaps({{0, 0, 1000000}, {1000000, 0, 1000000}}, 5, l), 0);
  EXPECT_EQ(ManufMmText(1000000), QStringLiteral("1.0mm"));
  EXPECT_EQ(ManufMmText(1250000), QStringLiteral("1.25mm"));
}

// A through-drill layer with tools tagged as the reader numbers them; its holes plated, as a reader
// takes them unless the file says otherwise.
TQelLayerItem& drillLayer(TQelStepItem& step, const std::vector<std::tuple<int32_t, int32_t, const char*>>& tools,
                          const std::vector<std::tuple<int, int32_t, int32_t>>& holes, int32_t layerId = 766) {
  // The tools are given as tag, width and name, the holes as tool, x and y. Layer 766 is the
  // plated through drill; other IDs make blind, buried or unplated ones.
  step.AddLayerItem(std::make_unique<TQelLayerItem>(layerId), QString());
  TQelLayerItem& l = *step.LastLayer();
  std::vector<TQelShape*> shapes;
  for (const auto& [tag, width, name] : tools) {
    auto t = std::make_unique<TQelShDrillTool>(width, true);
    t->SetTag(tag);
    t->SetName(QString::fromLatin1(name));
    // The plain pointer is taken before the tool is moved into the layer, which owns it from then
    // on. The holes need it, and the move does not change the tool's address.
    shapes.push_back(t.get());
    l.FShapes.Add(std::move(t));
  }
  // A feature is added to the layer's last set, so there has to be one before the first hole.
  l.AddSetItem(0);
  // The first number of a hole is the position of its tool in the list above and not the tool's
  // tag: {0, x, y} drills with the first tool even when that is D10. The holes are made plated,
  // and a test that wants another state changes it afterwards.
  for (const auto& [tool, x, y] : holes) l.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint{x, y}, shapes[size_t(tool)], true));
  return l;
}

TEST(ManufHoles, OverlapLinesAndCounts) {
  Offline r(1, true);
  std::vector<std::tuple<int, int32_t, int32_t>> holes;
  for (int i = 0; i < 7; ++i) {  // seven pairs 0.5 mm apart
    // Within a pair the 1 mm holes are 0.5 mm apart and overlap; the pairs are 10 mm apart and do
    // not meet, so there are exactly seven overlaps.
    holes.emplace_back(0, i * 10000000, 0);
    holes.emplace_back(0, i * 10000000 + 500000, 0);
  }
  drillLayer(*r.m.fBoard->Step(), {{10, 1000000, ""}}, holes);
  // The count and the smallest size (1000 µm for the 1 mm tool) are set to fit the file, which
  // keeps the lines about a mismatch out of the log.
  r.m.fProdB->SetHolesPT(14);
  r.m.fProdB->SetMinThru(1000);
  r.m.CheckHoles();
  const QStringList ho = r.m.fMsgs.filter(QStringLiteral("@HO"));
  // Seven overlaps give five lines with their places and one more for the remaining two, 7 - 5 =
  // 2. That last line is tagged too, so six lines carry the tag.
  ASSERT_EQ(ho.size(), 6) << r.m.LogText().toStdString();
  EXPECT_EQ(ho[0], QStringLiteral("Warning: Overlapping holes (1.0mm and 1.0mm) at 0.0, 0.0 @HO"));
  EXPECT_EQ(ho[5], QStringLiteral("Info: There are 2 additional overlapping holes (are shown. There are totally (which "
                                   "are not listed here) @HO"));
  EXPECT_FALSE(r.m.fMsgs.join(QString()).contains(QStringLiteral("Plated hole count")));
  EXPECT_TRUE(r.m.fMsgs.contains(QStringLiteral("Warning: This board has plated holes, which are not supported on boards "
                                                "with less than 2 Cu layers. Please correct.")));
  // The summary of a check-only run counts all six.
  r.m.SummarizeChecks();
  EXPECT_EQ(r.m.fMsgs.value(0), QStringLiteral("Warning: 6 locations where holes overlap found. See Check list for details."));
}

// Plated holes need copper on both sides: a one-layer board is warned about, a two-layer one is not.
TEST(ManufHoles, PlatedHolesNeedTwoCopperLayers) {
  const QString warning = QStringLiteral("Warning: This board has plated holes, which are not supported on boards "
                                         "with less than 2 Cu layers. Please correct.");
  for (const int copper : {1, 2}) {
    SCOPED_TRACE(copper);
    Offline r(1, true);
    // The IDs 1280 and 1281 are copper top and copper bottom, so the loop gives the board one side
    // or both.
    for (int i = 0; i < copper; ++i) r.m.fBoard->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(1280 + i), QString());
    drillLayer(*r.m.fBoard->Step(), {{10, 800000, ""}}, {{0, 0, 0}});
    r.m.fProdB->SetHolesPT(1);
    r.m.CheckHoles();
    EXPECT_EQ(r.m.fMsgs.contains(warning), copper < 2) << r.m.LogText().toStdString();
  }
}

// The customer's own unplated drill file: its holes count as unplated whatever its tools are called,
// linked as the unplated through drill or, from a package that tells plating by file name only, as an
// NP drill.
TEST(ManufHoles, HolesOfTheUnplatedDrillFileCountAsUnplated) {
  for (const int32_t npLayer : {528, 765}) {
    SCOPED_TRACE(npLayer);
    Offline r(1, true);
    drillLayer(*r.m.fBoard->Step(), {{10, 800000, ""}}, {{0, 0, 0}, {0, 5000000, 0}});
    // The tool has no name that says unplated, and drillLayer makes its holes plated. Only the
    // layer they are on can tell, and that is the point of the case.
    drillLayer(*r.m.fBoard->Step(), {{10, 3000000, ""}},
               {{0, 0, 9000000}, {0, 5000000, 9000000}, {0, 9000000, 9000000}}, npLayer);
    // The properties match 2 plated and 3 unplated holes, so any line about a hole count means
    // that holes were put to the wrong kind.
    r.m.fProdB->SetHolesPT(2);
    r.m.fProdB->SetHolesNP(3);
    r.m.CheckHoles();
    EXPECT_FALSE(r.m.LogText().contains(QStringLiteral("hole count"))) << r.m.LogText().toStdString();
    if (npLayer != 765) continue;  // only the unplated through drill has its tools renamed
    const TQelLayerItem* np = r.m.fLayers->GetFirstItemWithLayerID(765);
    ASSERT_TRUE(np);
    EXPECT_EQ(np->FShapes.GetItem(0)->Name(), QStringLiteral("NP"));
    // The check marks the holes themselves as unplated and not just their tool. The hole on the
    // ordinary through drill, looked at next, must keep its plating.
    EXPECT_FALSE(dynamic_cast<const TQelFeMech*>(np->FSets.GetItem(0)->FFeatures.GetItem(2))->Plating());
    EXPECT_TRUE(dynamic_cast<const TQelFeMech*>(
                    r.m.fLayers->GetFirstItemWithLayerID(766)->FSets.GetItem(0)->FFeatures.GetItem(0))
                    ->Plating());
  }
}

TEST(ManufHoles, UnplatedToolsMoveToTheirOwnLayer) {
  Offline r(1, false);
  r.m.fTarget = mtManuf;
  // The tool named "np" is unplated by its name, in lower case, although its holes are made
  // plated. The first hole uses the other tool, so one hole has to stay and two have to go.
  drillLayer(*r.m.fBoard->Step(), {{3, 800000, ""}, {12, 3000000, "np"}}, {{0, 0, 0}, {1, 5000000, 0}, {1, 9000000, 0}});
  r.m.CheckHoles();
  // The whole log is compared: outside CAM mode the move is told and nothing else.
  EXPECT_EQ(r.m.fMsgs, QStringList{QStringLiteral("Unplated drill tool D12 moved to -np.gbr")});
  TQelLayerItem* thru = r.m.fLayers->GetFirstItemWithLayerID(766);
  TQelLayerItem* np = r.m.fLayers->GetFirstItemWithLayerID(765);
  ASSERT_TRUE(thru && np);
  EXPECT_EQ(thru->FShapes.GetItem(0)->Tag(), 13);  // D3 renumbered above the highest tag
  EXPECT_EQ(thru->FeatureCount(), 1);
  EXPECT_EQ(np->FeatureCount(), 2);
  // The new layer takes the product number and the suffix of its layer ID, the way the other files
  // of a package are named.
  EXPECT_EQ(np->Name(), QStringLiteral("12345") + np->FLayerID.FileSuffix(false));
  auto* moved = dynamic_cast<TQelFeMech*>(np->FSets.GetItem(0)->FFeatures.GetItem(0));
  ASSERT_TRUE(moved);
  EXPECT_FALSE(moved->Plating());
  // The name has done its work once the tool is on the unplated layer, so it is cleared there and
  // would not mark the tool a second time.
  EXPECT_TRUE(moved->Shape()->Name().isEmpty());
}

}  // namespace

namespace {

TEST(ManufStackup, FlexConstructionNeedsAManuComment) {
  Offline r(9, true);  // rigid-flex
  r.m.fProdB->SetLayers(6);
  r.m.fProdB->SetFlexLayers(2);
  // The first argument says whether the board has a flex/rigid area, the second whether it has
  // layers that belong to a flex board. The values here must bring the error about the area, while
  // the second is no surprise on a rigid-flex board and stays silent.
  r.m.CheckStackup(false, true);
  const QString log = r.m.LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("Warning: Layer count in file (0) does not match layer count product property (6).")));
  EXPECT_TRUE(log.contains(QStringLiteral("Error: Rigid flex PCB MUST contain info about flex/rigid area. Include a "
                                          "gerber-file called \"-FlexArea.gbr\" or \"-RigidArea.gbr\".")));
  EXPECT_TRUE(log.contains(QStringLiteral("Error: For rigid flex boards, there MUST be a MANU comment with details such "
                                          "as \"6layer rigid, 2 flex in center with cover layer\".")))
      << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("but is not set as such")));
  // Five hints carry this tag on a flex construction. The rigid board below has to get none of
  // them.
  EXPECT_EQ(r.m.fMsgs.filter(QStringLiteral("@3T")).size(), 5);

  Offline rigid(1, true);
  rigid.m.fProdB->SetLayers(2);
  // This style is an alu stack-up while the product type is an ordinary rigid board, which is the
  // contradiction the last warning tells about.
  rigid.m.fProdB->SetStyleID(1015);
  rigid.m.CheckStackup(false, true);
  EXPECT_TRUE(rigid.m.fMsgs.contains(QStringLiteral("Warning: This board has layers for flex/rigid-flex boards, but is not "
                                                    "set as such.")));
  EXPECT_TRUE(rigid.m.fMsgs.contains(QStringLiteral("Warning: Alu stackup but board is not selected as MBB in Ostrel.")));
  EXPECT_EQ(rigid.m.fMsgs.filter(QStringLiteral("@3T")).size(), 0);
}

}  // namespace

#include "board/QelFeText.h"
#include "board/QelFeSegment.h"
#include "platform/Clock.h"

namespace {

TEST(ManufChecks, TestFixtureReceptaclesAndLegend) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  struct Case {
    std::vector<int32_t> widths;
    const char* expected;
  };
  // 1.3 mm is still small enough for the warning and 1.31 mm is not. In the last row only 1.5 and
  // 2.0 are listed: the 5 mm tool is too wide to be counted as a receptacle, so it does not add a
  // third diameter.
  const Case cases[] = {
      {{1300000}, "Warning: There are R75 or smaller receptacles. Please check that test pin heights are appropriate for "
                  "the press pins."},
      {{1310000}, ""},
      {{1500000, 2000000, 5000000}, "Warning: There are multiple receptacle diameters: 1.5, 2.0"},
  };
  for (const Case& c : cases) {
    Offline r(24, true);
    r.m.fBoard->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(4178), QString());
    for (int32_t w : c.widths) {
      auto t = std::make_unique<TQelShDrillTool>(w, false);
      // The name would mark the tool as unplated; the check clears it, as the last comparison of
      // the loop shows.
      t->SetName(QStringLiteral("np"));
      r.m.fBoard->Step()->LastLayer()->FShapes.Add(std::move(t));
    }
    r.m.CheckTestFixture();
    EXPECT_EQ(r.m.fMsgs.filter(QStringLiteral("recept")).join(QStringLiteral("|")), QString::fromLatin1(c.expected));
    EXPECT_TRUE(r.m.fBoard->Step()->LastLayer()->FShapes.GetItem(0)->Name().isEmpty());
  }

  Offline legend(24, false);
  // The text layer is added for a manufacturer package. It is wanted with the three texts at the
  // end in this order: owner, board name and the number of the product the fixture is based on,
  // and not the fixture's own number.
  legend.m.fTarget = mtManuf;
  legend.m.fProd->SetOwnerName(QStringLiteral("Owner"));
  legend.m.fProd->SetName(QStringLiteral("Jig"));
  legend.m.fProd->SetBasedOn(QStringLiteral("55555"));
  legend.m.CheckTestFixture();
  EXPECT_EQ(legend.m.fMsgs, QStringList{QStringLiteral("Info: Added text layer (-tfn.gbr) with BV-number, customer and "
                                                       "board names. Move to correct position in CAM.")});
  TQelLayerItem* l = legend.m.fLayers->GetFirstItemWithLayerID(4180);
  ASSERT_TRUE(l);
  ASSERT_EQ(l->FeatureCount(), 3);
  QStringList texts;
  for (qsizetype i = 0; i < 3; ++i) {
    auto* t = dynamic_cast<TQelFeTextItem*>(l->FSets.GetItem(0)->FFeatures.GetItem(i));
    ASSERT_TRUE(t && t->Font());
    EXPECT_EQ(t->Font()->CellHeight(), 4000000);  // 4 mm
    EXPECT_EQ(t->Name(), QStringLiteral("N"));
    texts << t->Text();
  }
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Owner"), QStringLiteral("Jig"), QStringLiteral("55555")}));
}

}  // namespace

namespace {

TEST(ManufChecks, RoundStencilPadsMayBeFiducials) {
  // Pads from 8 mm on are reported, so 8 and 16 mm warn and 7.99 mm does not.
  for (const auto& [width, warned] : {std::pair<int32_t, bool>{8000000, true}, {16000000, true}, {7990000, false}}) {
    Offline r(2, true);
    // A style name that is just the thickness leaves nothing over for the line about special
    // stencils, and the log can then be compared whole.
    r.m.fProd->SetStyleName(QString::number(r.m.fProd->StencilThickness()));
    // The width is written into the aperture in millimetres with two decimals, enough for 7.99;
    // the number is formatted without regard to the locale, as the file format requires.
    const QByteArray g = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C," + QByteArray::number(width / 1e6, 'f', 2) +
                         "*%\nD10*\nX1000000Y1000000D03*\nM02*\n";
    QByteArray bytes = g;
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    QString report;
    r.m.fBoard->Step()->AddLayerItem(TQelInParser::Parse(b, QStringLiteral("p.gbr"), 1031, report), QString());
    r.m.CheckStencil();
    EXPECT_EQ(r.m.fMsgs, warned ? QStringList{QStringLiteral("Warning: Bottom stencil layer has round pad(s) - Could be "
                                                             "fiducials.")}
                                : QStringList{})
        << width;
  }
}

}  // namespace

namespace {

// Templates as a firm that holds them would give them: every name asked for is recorded and, when
// known, answered with a small Gerber layer.
struct Templates {
  // Filled in the order of the questions, so a test can check both which templates were wanted and
  // in what order.
  QStringList asked;
  QStringList known;
  // What was installed before this object. Two of these in one scope work because they are
  // destroyed in reverse order, so the first one made puts the outermost source back.
  TManufTemplateSource previous;
  explicit Templates(QStringList names) : known(std::move(names)) {
    // The function keeps a pointer to this object, so the object must not be copied or moved while
    // it is installed.
    previous = setManufTemplateSource([this](const QString& name) -> std::unique_ptr<QBuffer> {
      // Recorded before the name is looked up, so a request for a template that is not there is
      // seen too.
      asked << name;
      // A null result is how a source says that it has no such template.
      if (!known.contains(name)) return nullptr;
      auto b = std::make_unique<QBuffer>();
      b->setData("%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX0Y0D02*\nX9000000Y0D01*\nM02*\n");
      // Handed over open and at its start, ready to be read as a Gerber file.
      b->open(QIODevice::ReadOnly);
      return b;
    });
  }
  ~Templates() { setManufTemplateSource(std::move(previous)); }
};

// Lists the layers as ID and name, in order, and leaves out the ones without a name, so a test
// sees just what a package would take as files.
QStringList layersNamed(const TManuf& m) {
  QStringList names;
  for (qsizetype i = 0; i < m.fLayers->Count(); ++i)
    if (!m.fLayers->GetItem(i)->Name().isEmpty())
      names << QStringLiteral("%1:%2")
                   .arg(m.fLayers->GetItem(i)->LayerID())
                   .arg(m.fLayers->GetItem(i)->Name());
  return names;
}

// The fixture's material by its coating and style, its thickness with the reduction in whole
// millimetres (halves to even), and the edge connector's cover; only manufacturer packages of
// fixtures that are not 3D printed get them, and never an RFQ package.
TEST(ManufChecks, TestFixtureMaterialTemplates) {
  const QStringList all = {
      QStringLiteral("FixMat-Plexiglass.gbr"), QStringLiteral("FixMat-Bakelite-Brown.gbr"),
      QStringLiteral("FixMat-Bakelite-Black.gbr"), QStringLiteral("FixMatThi.gbr"),
      QStringLiteral("FixProtectiveCover.gbr")};
  struct Case {
    bool coated;
    const char* style;
    const char* material;
  };
  // The style decides where it names a material, and the coating only where it does not: a coated
  // fixture of style "bakelite" is brown, and an uncoated "Transparent" one is plexiglass. "BLACK"
  // shows that case is ignored.
  const Case cases[] = {
      {false, "", "FixMat-Bakelite-Brown.gbr"},
      {true, "", "FixMat-Plexiglass.gbr"},
      {true, "Anti static BLACK", "FixMat-Bakelite-Black.gbr"},
      {true, "bakelite", "FixMat-Bakelite-Brown.gbr"},
      {false, "Transparent", "FixMat-Plexiglass.gbr"},
  };
  for (const Case& c : cases) {
    Templates t(all);
    Offline r(24, false);
    r.m.fTarget = mtManuf;
    r.m.fProd->SetCoated(c.coated);
    r.m.fProd->SetStyleName(QLatin1String(c.style));
    r.m.fProd->SetReduction(2500);
    r.m.CheckTestFixture();
    // Exactly two requests, material before thickness. The cover is not asked for, since this
    // fixture has no edge connector.
    EXPECT_EQ(t.asked, (QStringList{QLatin1String(c.material), QStringLiteral("FixMatThi.gbr")}))
        << c.style;
  }

  Templates t(all);
  Offline r(24, false);
  r.m.fTarget = mtManuf;
  r.m.fProd->SetEdgeConn(true);
  // 3500 µm is 3.5 mm, and the half goes to the even number 4, the text looked for below.
  r.m.fProd->SetReduction(3500);
  r.m.CheckTestFixture();
  // Prepared as every layer of the fixture: from the last, each gets the next internal ID.
  EXPECT_EQ(
      layersNamed(r.m),
      (QStringList{QStringLiteral("2050:12345-ftm.gbr"), QStringLiteral("2049:12345-fth.gbr"),
                   QStringLiteral("2048:12345-ftp.gbr"), QStringLiteral("4180:12345-tfn.gbr")}));
  const TQelLayerItem* thickness = nullptr;
  for (qsizetype i = 0; i < r.m.fLayers->Count(); ++i)
    if (r.m.fLayers->GetItem(i)->Name() == QStringLiteral("12345-fth.gbr"))
      thickness = r.m.fLayers->GetItem(i);
  ASSERT_TRUE(thickness);
  const TQelFeTextItem* text = nullptr;
  // Both loops also stop as soon as a text is found, so the first text of the layer is the one
  // compared. The template itself holds only a line, so the text must have been added by the
  // check.
  for (qsizetype s = 0; s < thickness->FSets.Count() && !text; ++s)
    for (qsizetype f = 0; f < thickness->FSets.GetItem(s)->FFeatures.Count() && !text; ++f)
      text = dynamic_cast<const TQelFeTextItem*>(thickness->FSets.GetItem(s)->FFeatures.GetItem(f));
  ASSERT_TRUE(text && text->Font());
  EXPECT_EQ(text->Text(), QStringLiteral("4"));
  EXPECT_EQ(text->Font()->CellHeight(), 26224500);

  // Each row breaks one of the three conditions: a quotation, the 3D printed style and a customer
  // package.
  for (const auto& [rfq, style, target] :
       {std::tuple{true, 0, mtManuf}, std::tuple{false, 5000, mtManuf},
        std::tuple{false, 0, mtCust}}) {
    // The source knows all the templates, so an empty list of requests means that it was not
    // asked, and not that it had nothing to give.
    Templates none(all);
    Offline o(24, false);
    o.m.fIsRFQ = rfq;
    o.m.fProd->SetStyleID(style);
    o.m.fTarget = target;
    o.m.CheckTestFixture();
    EXPECT_TRUE(none.asked.isEmpty()) << rfq << " " << style << " " << int(target);
  }
}

// A stencil's frame protection and fiducial side notes: added once, as the layers 299 and 300,
// with a line each; a template that is missing adds neither layer nor line.
TEST(ManufChecks, StencilNoteTemplates) {
  const QStringList both = {QStringLiteral("ProtectFrameCNUK.gbr"),
                            QStringLiteral("FiducialsOnBothSidesCNUK.gbr")};
  Templates t(both);
  Offline s(2, false);
  s.m.fTarget = mtManuf;
  // Keeps the line about special stencils away, as the style is only the thickness.
  s.m.fProd->SetStyleName(QString::number(s.m.fProd->StencilThickness()));
  s.m.fProd->SetProtectFrame(true);
  s.m.fProd->SetFidSide(true);
  s.m.CheckStencil();
  EXPECT_EQ(layersNamed(s.m), (QStringList{QStringLiteral("299:12345-prot.gbr"),
                                           QStringLiteral("300:12345-fids.gbr")}));
  EXPECT_TRUE(s.m.fMsgs.contains(QStringLiteral("Info: Added frame protection text layer")));
  EXPECT_TRUE(s.m.fMsgs.contains(QStringLiteral("Info: Added fiducial side text layer")));
  s.m.fMsgs.clear();
  // Runs on the same board a second time: the notes are recognised by their layers, so repeated
  // checks do not stack copies of them.
  s.m.CheckStencil();  // the layers exist: nothing more
  EXPECT_EQ(s.m.fLayers->Count(), 2);
  EXPECT_FALSE(s.m.fMsgs.contains(QStringLiteral("Info: Added fiducial side text layer")));

  // Both notes are wanted but one template is known. The one that can be had must still be added,
  // and no line may claim the other.
  Templates frameOnly({QStringLiteral("ProtectFrameCNUK.gbr")});
  Offline f(2, false);
  f.m.fTarget = mtManuf;
  f.m.fProd->SetProtectFrame(true);
  f.m.fProd->SetFidSide(true);
  f.m.CheckStencil();
  EXPECT_EQ(layersNamed(f.m), QStringList{QStringLiteral("299:12345-prot.gbr")});
  EXPECT_FALSE(f.m.fMsgs.contains(QStringLiteral("Info: Added fiducial side text layer")));

  // Still runs with the source installed that knows the frame note, so it is the customer target
  // alone that keeps the layer away.
  Offline cust(2, false);
  cust.m.fTarget = mtCust;
  cust.m.fProd->SetProtectFrame(true);
  cust.m.CheckStencil();
  EXPECT_TRUE(layersNamed(cust.m).isEmpty());
}

}  // namespace

namespace {

// A layer of the offline board with round apertures or rout tools by tag, and an empty dark set.
struct LayerKit {
  // Refers to a layer that the board owns. The kit is just a handle, so it may go out of scope
  // while the layer stays, but it must not outlive the run.
  TQelLayerItem& l;
  LayerKit(TManuf& m, int32_t id, const QString& name = QString()) : l(add(m, id, name)) {}
  // Static because it provides the reference that the constructor has to bind before any member
  // function could be used. Tests that want an empty layer call it directly.
  static TQelLayerItem& add(TManuf& m, int32_t id, const QString& name) {
    m.fBoard->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(id), name);
    TQelLayerItem& l = *m.fBoard->Step()->LastLayer();
    // Features go to the last set of a layer, so one is made here for the lines and pads that
    // follow.
    l.AddSetItem(0);
    return l;
  }
  // The tag is the D-code that appears in the messages. The layer owns the aperture and the
  // pointer is returned for use in line and pad.
  TQelShape* round(int32_t tag, int32_t width) {
    auto s = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
    s->SetTag(tag);
    return l.FShapes.Add(std::move(s));
  }
  TQelShape* tool(int32_t tag, int32_t width) {
    auto s = std::make_unique<TQelShDrillTool>(width, true);
    s->SetTag(tag);
    return l.FShapes.Add(std::move(s));
  }
  void line(TQelShape* s, TQelPoint a, TQelPoint b) { l.AddFeature(std::make_unique<TQelFeLine>(a, b, s)); }
  void pad(TQelShape* s, TQelPoint a) { l.AddFeature(std::make_unique<TQelFePadItem>(a, s)); }
};

// One millimetre in board units, which makes the unit a nanometre. A 32-bit coordinate reaches a
// little over 2,147 mm.
constexpr int32_t mm = 1000000;

// A board outline 100 x 80 mm on layer 260 drawn with D10, plus the given rout tools drawn once each.
TQelLayerItem& outline(TManuf& m, const std::vector<std::pair<int32_t, int32_t>>& tools) {
  // Returning the layer from here is fine although the kit ends with the function, since the layer
  // belongs to the board.
  LayerKit k(m, 260, QStringLiteral("12345---.gbr"));
  // The pen is 0.1 mm wide and centred on the outline, so the drawn extent is 100.1 x 80.1 mm. D10
  // is not a rout tool, and CheckContour in CAM mode says so for each such board.
  TQelShape* pen = k.round(10, 100000);
  const TQelPoint c[] = {{0, 0}, {100 * mm, 0}, {100 * mm, 80 * mm}, {0, 80 * mm}};
  // The remainder leads the fourth line back to the first corner and closes the outline. These
  // four are the first features of the layer, and the feature counts in the tests build on that.
  for (int i = 0; i < 4; ++i) k.line(pen, c[i], c[(i + 1) % 4]);
  // The tools' lines are 10 mm long and stacked 5 mm apart inside the board, so they neither touch
  // the outline nor each other at the widths used.
  int32_t y = 10 * mm;
  for (const auto& [tag, width] : tools) {
    k.line(k.round(tag, width), {10 * mm, y}, {20 * mm, y});
    y += 5 * mm;
  }
  return k.l;
}

TEST(ManufContour, RoutToolsAgainstFresedim) {
  struct Case {
    bool cam;
    std::vector<std::pair<int32_t, int32_t>> tools;
    QStringList dims;
    QStringList expected;  // log lines other than D10's
  };
  const QString notUsed = QStringLiteral(" in fresedim.txt is not used in contour layer!");
  // Each row puts drawn tools against the diameters listed for them. Several need CAM mode to
  // speak: a D60 without a diameter is told there and is silent outside it. D70 is expected at 2.4
  // mm, so with 2.0 in the list the drawn 2.0 no longer matches in CAM mode either. For slots 6.2
  // mm passes, while 6.21 and 0.49 mm are out of range.
  const Case cases[] = {
      // D71 is not missing, so D81 stays unassigned.
      {false, {{71, 2 * mm}}, {"71=2.0", "81=2.0"}, {"Error: D81" + notUsed}},
      {true, {{70, 2 * mm}}, {"70=2.0"},
       {"Error: D70 in fresedim.txt is not 2.4 mm (as it is should be). Please change to D7x or D70=2.4",
        "Error: Diameter of D70 in fresedim.txt (2400000) does not match diameter in step (2000000)! Please correct."}},
      {false, {{70, 2 * mm}}, {"70=2.0"},
       {"Error: D70 in fresedim.txt is not 2.4 mm (as it is should be). Please change to D7x or D70=2.4"}},
      {true, {{60, 2 * mm}}, {}, {"Warning: D60 does not exist in fresedim.txt!"}},
      {false, {{60, 2 * mm}, {61, 2 * mm}}, {}, {}},
      {true, {{61, 2 * mm}}, {}, {"Error: D61 does not exist in fresedim.txt!"}},
      {true, {{65, 6200000}}, {"65=6.2"}, {}},
      {true, {{65, 6210000}}, {"65=6.21"}, {"Warning: Diameter of D65 is out of range for slots (track routing)."}},
      {true, {{65, 490000}}, {"65=0.49"}, {"Warning: Diameter of D65 is out of range for slots (track routing)."}},
      {true, {{70, 2400000}}, {"70=2.4"}, {}},  // D70 is never tested for the slot range
      // The compensated tool is missing and one unplated diameter stands idle: it is taken over.
      {true, {{81, 2 * mm}}, {"71=2.0"},
       {"Error: D81 does not exist in fresedim.txt!", "Error: D71" + notUsed,
        "Warning: Fresedim.txt diameter for D71 has been assigned to D81."}},
  };
  for (const Case& c : cases) {
    Offline r(1, c.cam);
    // Tools below D70 are plated slots. The property is set to fit the drawn tools, so the line
    // about that mismatch does not mix with the ones compared here.
    r.m.fProdB->SetPlatedSlots(std::any_of(c.tools.begin(), c.tools.end(), [](auto t) { return t.first < 70; }));
    outline(r.m, c.tools);
    r.m.fDims = c.dims;
    r.m.CheckContour();
    QStringList log = r.m.fMsgs;
    // The outline's own pen and the hint about the absent dot come with this board whatever the
    // row says, so they are taken out before the comparison.
    log.removeAll(QStringLiteral("Warning: D10 found in rout file. This is not allowed!"));
    log.removeAll(QStringLiteral("Info: No Bv-dot is found in route layer. Please add one, if needed!"));
    EXPECT_EQ(log, c.expected) << c.dims.join(',').toStdString();
  }
  // The takeover has to reach the tool list and not just the log: D81 is drawn, only D71 is
  // listed, and afterwards the list must have D81 with the 2.0 mm of D71.
  Offline assigned(1, false);
  outline(assigned.m, {{81, 2 * mm}});
  assigned.m.fDims = {QStringLiteral("71=2.0")};
  assigned.m.CheckContour();
  EXPECT_TRUE(assigned.m.fDims.contains(QStringLiteral("81=2.0"))) << assigned.m.fDims.join(',').toStdString();
}

TEST(ManufContour, ULBoxSizes) {
  const struct {
    double a, b;
    bool small;
  } cases[] = {{28, 2, false}, {25, 5, false}, {17, 7.5, false}, {27.9, 2, true}, {24.9, 5, true},
               {24.9, 7.4, true}, {16.9, 7.5, true}, {100, 1.9, true}};
  // A box is large enough if it encloses one of 28 x 2, 25 x 5 or 17 x 7.5 mm. 24.9 x 7.4 shows
  // that the sizes are not mixed: it is too short for the second and too low for the third.
  for (const auto& c : cases) {
    // Rounded and not cut off, because a product such as 27.9 x 1,000,000 may land just below the
    // whole number.
    const int64_t a = std::llround(c.a * mm), b = std::llround(c.b * mm);
    // The shorter side goes first; the function is given the sides sorted, so the way a box is
    // turned does not matter.
    EXPECT_EQ(TManuf::ULBoxTooSmall(std::min(a, b), std::max(a, b)), c.small) << c.a << " x " << c.b;
  }
}

TEST(ManufContour, DateCodesOnTheLegend) {
  // Stops the clock on 15 January 2025, which is in week 3, so the code is week 03 and year 25:
  // BV0325 and then the product number.
  setClockForTesting([] { return QDateTime(QDate(2025, 1, 15), QTime(12, 0)); });
  for (TManufTarget target : {mtManuf, mtCust}) {
    Offline r(1, false);
    r.m.fTarget = target;
    TQelLayerItem& rout = outline(r.m, {});
    // The tag has to be set before the aperture goes into the layer as a plain shape, hence the
    // small function that is called on the spot. D53 is the mark for a code on the bottom side,
    // turned by 270 degrees.
    TQelShape* d53 = rout.FShapes.Add([] {
      auto s = std::make_unique<TQelShBasic>(300000, ShRound, 0.0f);
      s->SetTag(53);
      return s;
    }());
    rout.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint{10 * mm, 20 * mm}, d53));
    LayerKit bottom(r.m, 1025, QStringLiteral("12345-13.gbr"));
    // A placeholder text on the bottom legend. It has to go in both packages, whether or not a
    // code takes its place.
    bottom.l.PlaceText({5 * mm, 5 * mm}, QStringLiteral("MMWWYY.12345"), 1748300, 0, true, true, QString());
    r.m.CheckContour();
    EXPECT_EQ(r.m.DateCodeText(), QStringLiteral("BV0325.12345"));
    EXPECT_EQ(d53->Tag(), 53);
    // The mark's aperture was 0.3 mm wide and is narrowed to 0.1 mm by the check, while its tag
    // stays.
    EXPECT_EQ(static_cast<TQelShBasic*>(d53)->Width(), 100000);
    // Four features are the four lines of the outline, so the mark's pad is gone.
    EXPECT_EQ(rout.FeatureCount(), 4) << "the mark leaves the rout layer";
    EXPECT_EQ(r.m.fChanges, QStringList{QStringLiteral("Text on ") + TQelLayerID(1025).LayerName() +
                                        QStringLiteral(", with 270 deg. rotation, at (10.0, 20.0) must be "
                                                       "changed to: BV0325.12345")});
    QStringList texts;
    TQelFeTextItem* placed = nullptr;
    for (qsizetype s = 0; s < bottom.l.SetCount(); ++s)
      for (qsizetype i = 0; i < bottom.l.FSets.GetItem(s)->FeatureCount(); ++i)
        if (auto* t = dynamic_cast<TQelFeTextItem*>(bottom.l.FSets.GetItem(s)->FFeatures.GetItem(i))) {
          texts << t->Text();
          placed = t;
        }
    // Only the manufacturer package gets the real code, mirrored because it is on the bottom side.
    // A customer package loses the placeholder and gets nothing for it, although the change is
    // listed in fChanges in both cases.
    if (target == mtManuf) {
      ASSERT_EQ(texts, QStringList{QStringLiteral("BV0325.12345")}) << "the placeholder is gone, the code is placed";
      EXPECT_TRUE(placed->Mirrored());
      EXPECT_FLOAT_EQ(placed->Rotation(), 270.0f);
    } else {
      EXPECT_TRUE(texts.isEmpty());
    }
  }
  // The third argument is the number of characters, 12 for BV0325.12345. For D53 the text is
  // shifted away from the mark, so that its length matters; for D50 it starts at the mark itself.
  EXPECT_EQ(TManuf::MarkTextPosition(53, {10 * mm, 20 * mm}, 12), (TQelPoint{11059000, 32587760}));
  EXPECT_EQ(TManuf::MarkTextPosition(50, {10 * mm, 20 * mm}, 12), (TQelPoint{10 * mm, 20 * mm}));
  // Takes the stopped clock away again, so that later tests do not run on that day.
  setClockForTesting({});
}

TEST(ManufContour, RoutingLayersOfThePackages) {
  Offline r(1, false);
  r.m.fTarget = mtManuf;
  // An unplated tool, a compensated one and a scoring tool, one line each. Together with the
  // outline that makes seven features on the rout layer.
  TQelLayerItem& rout = outline(r.m, {{71, 2 * mm}, {81, 2 * mm}, {95, 200000}});
  r.m.fDims = {QStringLiteral("71=2.0"), QStringLiteral("81=2.0")};
  r.m.CheckContour();
  TQelLayerItem* unplated = r.m.fLayers->GetFirstItemWithLayerID(258);
  TQelLayerItem* scoring = r.m.fLayers->GetFirstItemWithLayerID(259);
  ASSERT_TRUE(unplated && scoring);
  // D71 and D81 both go to the unplated routing, and D95 goes to the scoring layer alone.
  EXPECT_EQ(unplated->FeatureCount(), 2);
  EXPECT_EQ(scoring->FeatureCount(), 1);
  EXPECT_EQ(scoring->LastShape()->Tag(), 95);
  EXPECT_EQ(r.m.fLayers->GetFirstItemWithLayerID(257), nullptr) << "no plated slots, no plated routing layer";
  EXPECT_EQ(rout.FeatureCount(), 7) << "copies stay on the rout layer";
  // The scoring tool drawn at 0.2 mm is widened to 0.5 mm on the rout layer.
  EXPECT_EQ(static_cast<TQelShBasic*>(rout.FShapes.GetItemByTag(95))->Width(), 500000);
  EXPECT_TRUE(r.m.fMsgs.filter(QStringLiteral("Error")).isEmpty()) << r.m.LogText().toStdString();
}

TEST(ManufContour, ULMarksCheckedAndMoved) {
  Offline r(1, true);
  r.m.fTarget = mtManuf;
  TQelLayerItem& rout = outline(r.m, {});
  // D40 is the UL mark on the rout layer. It is expected on its own layer 4113 afterwards, with
  // the rout layer back at its four outline lines.
  rout.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint{50 * mm, 50 * mm}, rout.FShapes.Add([] {
    auto s = std::make_unique<TQelShBasic>(1000000, ShRound, 0.0f);
    s->SetTag(40);
    return s;
  }())));
  LayerKit legend(r.m, 769, QStringLiteral("12345-03.gbr"));
  TQelShape* pen = legend.round(10, 100000);
  // Boxes for the mark are found by this set name, so the four sides of each box have to go into
  // it and not into the layer's first set.
  TQelSetItem* ul = legend.l.GetOrCreateSet(QStringLiteral("BV/UL"));
  auto box = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
    const TQelPoint c[] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i) ul->AddFeature(std::make_unique<TQelFeLine>(c[i], c[(i + 1) % 4], pen));
  };
  // The first box has exactly the permitted 28 x 2 mm. The second is 0.1 mm too short and is
  // reported by its centre: 10 + 27.9 / 2 = 23.95 and 40 + 1 = 41.
  box(10 * mm, 10 * mm, 28 * mm, 2 * mm);
  box(10 * mm, 40 * mm, 27900000, 2 * mm);
  // A new set, because pads go to the last one: without it the pad would become part of the mark's
  // set and could not be in conflict with it.
  legend.l.AddSetItem(0);
  legend.pad(pen, {20 * mm, 11 * mm});  // something printed inside the first box
  r.m.CheckContour();
  const QString name = TQelLayerID(769).LayerName();
  EXPECT_TRUE(r.m.fMsgs.contains(QStringLiteral("Info: UL mark rectangle must be large enough to enclose one of these "
                                                "sizes: 28x2, 25x5 or 17x7.5 mm")));
  EXPECT_EQ(r.m.fMsgs.filter(QStringLiteral("too small")),
            QStringList{QStringLiteral("Warning: UL-mark box is too small on layer ") + name +
                        QStringLiteral(" centered at: (23.95, 41.0)")});
  EXPECT_EQ(r.m.fMsgs.filter(QStringLiteral("conflict")).size(), 1) << r.m.LogText().toStdString();
  EXPECT_TRUE(r.m.fHasUL);
  // The whole set leaves the legend once its boxes have been checked, since the mark is now
  // carried by the layer below.
  EXPECT_EQ(legend.l.FSets.GetItemByName(QStringLiteral("BV/UL")), nullptr);
  TQelLayerItem* mark = r.m.fLayers->GetFirstItemWithLayerID(4113);
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->FeatureCount(), 1);
  EXPECT_EQ(mark->LastShape()->Tag(), 40);
  EXPECT_EQ(rout.FeatureCount(), 4);
}

// The rout layer's findings in CAM mode: each row changes one thing on the 100 x 80 mm outline and
// names the lines of these checks it brings, no more and no fewer.
TEST(ManufContour, FindingsOfTheRoutLayer) {
  using Change = std::function<void(Offline&, TQelLayerItem&)>;
  // Copied into the rows' functions by value, as are the other helpers, so a row does not depend
  // on the order in which they are used.
  const auto shape = [](TQelLayerItem& l, int32_t tag, int32_t width) {
    auto s = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
    s->SetTag(tag);
    return l.FShapes.Add(std::move(s));
  };
  const auto line = [=](int32_t tag, TQelPoint a, TQelPoint b) {
    return [=](Offline& r, TQelLayerItem& rout) {
      // Lists the tool with the 2 mm it is drawn with, so that no line about an absent or
      // different diameter gets in.
      r.m.fDims << QString::number(tag) + QStringLiteral("=2.0");
      rout.AddFeature(std::make_unique<TQelFeLine>(a, b, shape(rout, tag, 2 * mm)));
    };
  };
  const auto scoring = [](Offline& r, TQelLayerItem&) { r.m.fProdB->SetScoring(true); };
  // Applies two changes in turn. The rows use it to set a property together with the drawing that
  // fits it, so only the fault under test is left.
  const auto both = [](Change a, Change b) { return [=](Offline& r, TQelLayerItem& l) { a(r, l); b(r, l); }; };
  const auto owner = [](const char* cmt, bool ship) {
    return [=](Offline& r, TQelLayerItem&) { (ship ? r.m.fProdB->fShipCmt : r.m.fProdB->fOwnerCmt) = QString::fromLatin1(cmt); };
  };
  const auto layer = [](int32_t id, int shapes) {
    return [=](Offline& r, TQelLayerItem&) {
      LayerKit k(r.m, id);
      // The widths differ by shape, so two shapes are two tools: the depth routing line is an Info
      // with one tool and a Warning with a contact line with two.
      for (int i = 0; i < shapes; ++i) k.round(10 + i, 100000 * (i + 1));
    };
  };
  const QString origin = QStringLiteral("Warning: D9x is not in 0,0. Please move.");
  const QString arc = QStringLiteral("Error: An arc is marked as a scoring line. This is not allowed.");
  const QString slant = QStringLiteral("Warning: Scoring line is not horizontal or vertical.");
  const QString scoringProperty = QStringLiteral("Warning: Scoring product property does not match contour layer");
  const QString slotsProperty = QStringLiteral("Warning: Plated Slots product property does not match contour layer");
  const QString ulTwice = QStringLiteral("Error: UL mark layer is present and D4x is found in ---.gbr. This is not allowed!");
  const QString ulLayer = QStringLiteral("Error: Ul mark layer for ") + TQelLayerID(769).LayerName() +
                          QStringLiteral(" found. Must be converted to D40!");
  const QString ulWanted = QStringLiteral("Warning: Customer requires UL-mark, but no UL-mark D-code found. Please check.");
  const QString depth = QStringLiteral("There is depth routing from the top side. Be sure this info is in the product comment.");
  const QString depthContact = QStringLiteral("Please read the MessageToCAM.txt file and, if necessary, download the files "
                                              "without suppressing X2 attributes and read the Gerber file. (") +
                               manufConfig().DepthRoutingContact + QStringLiteral(")");
  const QString prohibited = QStringLiteral("Info: This board is marked as Disallow Manufacturer marking. Do NOT add UL-mark or BV-dot.");
  const QString dotKept = QStringLiteral("Warning: This board is marked as Disallow manufacturer marking, but BV-dot is defined "
                                         "at (10.0, 20.0)! The BV text WILL BE generated.");
  // clang-format off
  const struct { const char* name; Change change; QStringList lines; } kRows[] = {
      {"D91 touching the origin", line(91, {mm, mm}, {5 * mm, mm}), {}},
      {"D91 left of the origin", line(91, {-5 * mm, 0}, {0, 0}), {origin}},
      {"D94 below the origin", line(94, {5 * mm, -2 * mm}, {5 * mm, 5 * mm}), {origin}},
      // The 2 mm tool reaches 1 mm past the line's ends: a tenth of a millimetre past the origin is tolerated.
      {"D91 0.05 mm west of the origin", line(91, {950000, mm}, {5 * mm, mm}), {}},
      {"D91 0.15 mm west of the origin", line(91, {850000, mm}, {5 * mm, mm}), {origin}},
      {"D94 0.05 mm south of the origin", line(94, {5 * mm, 950000}, {5 * mm, 5 * mm}), {}},
      {"D94 0.15 mm south of the origin", line(94, {5 * mm, 850000}, {5 * mm, 5 * mm}), {origin}},
      {"horizontal scoring", both(scoring, line(95, {0, 30 * mm}, {100 * mm, 30 * mm})), {}},
      {"slanted scoring", both(scoring, line(95, {0, 30 * mm}, {100 * mm, 40 * mm})), {slant}},
      {"scoring arc", both(scoring, [=](Offline&, TQelLayerItem& rout) {
         rout.AddFeature(std::make_unique<TQelFeArc>(TQelPoint{0, 30 * mm}, TQelPoint{100 * mm, 30 * mm},
                                                     TQelPoint{50 * mm, 0}, true, shape(rout, 95, 200000)));
       }), {arc}},
      {"foreign D-code", line(12, {10 * mm, 10 * mm}, {20 * mm, 10 * mm}), {QStringLiteral("Warning: D12 found in rout file. This is not allowed!")}},
      {"scoring property without scoring", scoring, {scoringProperty}},
      {"scoring without the property", line(95, {0, 30 * mm}, {100 * mm, 30 * mm}), {scoringProperty}},
      {"plated slots without the property", line(61, {10 * mm, 10 * mm}, {20 * mm, 10 * mm}), {slotsProperty}},
      {"plated slots property without slots", [](Offline& r, TQelLayerItem&) { r.m.fProdB->SetPlatedSlots(true); }, {slotsProperty}},
      {"UL layer", layer(4113, 1), {ulLayer}},
      {"UL layer and D40", both(layer(4113, 1), [=](Offline&, TQelLayerItem& rout) {
         rout.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint{50 * mm, 50 * mm}, shape(rout, 40, mm)));
       }), {ulTwice, ulLayer}},
      {"owner requires UL", owner("customer requires UL marking", false), {ulWanted}},
      {"ship-to requires UL", owner("Requires UL", true), {ulWanted}},
      {"UL required and marked", both(owner("requires UL", false), [=](Offline&, TQelLayerItem& rout) {
         rout.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint{50 * mm, 50 * mm}, shape(rout, 40, mm)));
       }), {}},
      {"one depth rout", layer(272, 1), {QStringLiteral("Info: ") + depth}},
      {"depth rout of two tools", layer(272, 2), {QStringLiteral("Warning: ") + depth, depthContact}},
      {"marking prohibited", [](Offline& r, TQelLayerItem&) { r.m.fProdB->SetProhibitMark(true); }, {prohibited}},
      {"marking prohibited but a dot", [=](Offline& r, TQelLayerItem& rout) {
         r.m.fProdB->SetProhibitMark(true);
         rout.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint{10 * mm, 20 * mm}, shape(rout, 50, 300000)));
       }, {prohibited, dotKept}},
  };
  // clang-format on
  QSet<QString> checked;
  // The lines of the table form the watch list. A row that brings a line belonging to another row
  // therefore fails, while lines that no row names are ignored.
  for (const auto& row : kRows) checked.unite(QSet<QString>(row.lines.begin(), row.lines.end()));
  checked << QStringLiteral("Warning: D12 found in rout file. This is not allowed!");
  const auto run = [&](const Change& change) {
    Offline r(1, true);
    TQelLayerItem& rout = outline(r.m, {});
    // An empty function means no change; the baseline run uses that.
    if (change) change(r, rout);
    r.m.CheckContour();
    QStringList seen;
    for (const QString& l : r.m.fMsgs)
      if (checked.contains(l)) seen << l;
    return seen;
  };
  // The outline alone must bring none of the watched lines, otherwise the rows could not be put
  // down to their change.
  EXPECT_EQ(run(nullptr), QStringList());
  for (const auto& row : kRows) EXPECT_EQ(run(row.change), row.lines) << row.name;
}

// A manufacturer package cuts with the compensated path of an unplated D8x slot wider than
// 0.3 mm; a D7x slot and a narrow D8x one stay as drawn. A narrow D8x tool whose fresedim
// diameter is larger takes that diameter as its original width and is compensated too (the offset
// itself is the slot's: half the tool's width). The rout layer keeps the drawn paths.
TEST(ManufContour, CompensatedSlotsOfTheUnplatedRouting) {
  // The inset is the expected shrinkage on each side: 1 mm for the 2 mm D81 slot, half its width;
  // none for the 0.3 mm one and for D71. In the last row the list gives 2.0 mm for a tool drawn
  // with 0.3 mm, so it is compensated, but by half of the drawn width, 150,000 units.
  const struct { int32_t tag, width; const char* dim; int32_t inset; } kCases[] = {
      {81, 2 * mm, "2.0", mm}, {81, 300000, "0.3", 0}, {71, 2 * mm, "2.0", 0}, {81, 300000, "2.0", 150000}};
  for (const auto& c : kCases) {
    Offline r(1, false);
    r.m.fTarget = mtManuf;
    TQelLayerItem& rout = outline(r.m, {});
    auto tool = std::make_unique<TQelShDrillTool>(c.width, false);
    tool->SetTag(c.tag);
    TQelShape* t = rout.FShapes.Add(std::move(tool));
    rout.AddFeature(std::make_unique<TQelFeSlotItem>(TQelBox{10 * mm, 10 * mm, 30 * mm, 20 * mm}, t));
    r.m.fDims = {QString::number(c.tag) + QStringLiteral("=") + QLatin1String(c.dim)};
    r.m.CheckContour();
    const TQelLayerItem* unplated = r.m.fLayers->GetFirstItemWithLayerID(258);
    ASSERT_TRUE(unplated) << c.tag;
    ASSERT_EQ(unplated->FeatureCount(), 1);
    const auto* cut = dynamic_cast<const TQelFeSlotItem*>(unplated->FSets.GetItem(0)->FFeatures.GetItem(0));
    ASSERT_TRUE(cut);
    const int32_t in = c.inset;
    // With an inset of 1 mm the path of 10 to 30 by 10 to 20 mm becomes 11 to 29 by 11 to 19 mm.
    EXPECT_EQ(cut->ToPolygon()->CalculateBoundingBox(), (TQelBox{10 * mm + in, 10 * mm + in, 30 * mm - in, 20 * mm - in}))
        << c.tag << " of " << c.width;
    // Index 4 is the slot, since the four outline lines come before it. Its path must be as drawn:
    // the compensation belongs to the copy on the routing layer only.
    const auto* drawn = dynamic_cast<const TQelFeSlotItem*>(rout.FSets.GetItem(0)->FFeatures.GetItem(4));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->ToPolygon()->CalculateBoundingBox(), (TQelBox{10 * mm, 10 * mm, 30 * mm, 20 * mm}));
  }
}

TEST(ManufBoardLayers, SizePasteRenameDrawsAndNegativeLooks) {
  struct SizeCase {
    double x, y;
    bool error;
  };
  for (const SizeCase& c : {SizeCase{100.4, 80.6, false}, SizeCase{101, 81, true}, SizeCase{100, 90, false}}) {
    Offline r(1, false);
    r.m.fProdB->SetSizeX(float(c.x));
    r.m.fProdB->SetSizeY(float(c.y));
    outline(r.m, {});
    r.m.CheckBoardLayers();
    EXPECT_EQ(r.m.fMsgs.filter(QStringLiteral("Board size")).size(), c.error ? 1 : 0) << c.x << r.m.LogText().toStdString();
    // The error quotes the outline as drawn (its 0.1 mm pen included), not the product's size.
    if (c.error) {
      EXPECT_TRUE(r.m.fMsgs.contains(
          QStringLiteral("Error: Board size in product description does not match size in QEL, which is: ") +
          TQelPoint{100 * mm + 100000, 80 * mm + 100000}.AsText()))
          << r.m.LogText().toStdString();
    }
  }

  Offline r(1, true);
  r.m.fProdB->SetSizeX(100);
  r.m.fProdB->SetSizeY(80);
  outline(r.m, {});
  // A paste file that came in on the remark layer 4096. Its extension gives it away, and the check
  // is expected to move it to layer 1031 and name it as the bottom paste.
  LayerKit paste(r.m, 4096, QStringLiteral("12345-13.pma"));
  LayerKit cu(r.m, 1280, QStringLiteral("12345-02.gbr"));
  TQelShape* padShape = cu.round(10, 1 * mm);
  // A rectangle cannot draw a line of even width, so each of the lines drawn with it below is an
  // error. There are sixteen, one more than the fifteen that are listed one by one.
  TQelShape* rect = cu.l.FShapes.Add([] {
    auto s = std::make_unique<TQelShRect>(500000, 300000, ShRect, 0.0f);
    s->SetTag(11);
    return s;
  }());
  for (int i = 0; i < 16; ++i) cu.line(rect, {i * mm, 5 * mm}, {i * mm, 6 * mm});
  for (int i = 0; i < 30; ++i) cu.pad(padShape, {i * mm, 20 * mm});
  LayerKit legend(r.m, 769, QStringLiteral("12345-03.gbr"));
  // Three legend apertures around the limit: 0.12 and 0.095 mm are listed as very small and 0.13
  // is not. The bottom copper further down has a 0.12 mm pad too, and no line is expected for it,
  // so the limit depends on the kind of layer.
  legend.pad(legend.round(12, 120000), {5 * mm, 5 * mm});
  legend.pad(legend.round(13, 130000), {6 * mm, 5 * mm});
  legend.pad(legend.round(14, 95000), {7 * mm, 5 * mm});
  LayerKit cu2(r.m, 1281, QStringLiteral("12345-13.gbr"));
  cu2.pad(cu2.round(12, 120000), {5 * mm, 5 * mm});
  {
    // The smallest size is written in the user's number format.
    const ScopedUserFormat german(ScopedUserFormat::german());
    r.m.CheckBoardLayers();
  }
  EXPECT_EQ(paste.l.LayerID(), 1031);
  EXPECT_EQ(paste.l.Name(), QStringLiteral("12345-pb.gbr"));
  EXPECT_EQ(r.m.fMsgs.filter(QStringLiteral("Error: Draw with non round/square shape D11")).size(), 15);
  EXPECT_TRUE(r.m.fMsgs.contains(QStringLiteral("Info: Only the first 15 of 16 invalid draw errors are listed.")));
  // 30 pads, no polygons, 16 short segments: looks negative.
  EXPECT_EQ(r.m.fMsgs.filter(TQelLayerID(1280).LayerName() + QStringLiteral(" might be a negative layer")).size(), 1);
  // One pad and nothing drawn also counts (more pads than 1.5 x the segments).
  EXPECT_EQ(r.m.fMsgs.filter(TQelLayerID(1281).LayerName() + QStringLiteral(" might be a negative layer")).size(), 1);
  EXPECT_EQ(r.m.fMsgs.filter(QStringLiteral("very small apertures")),
            QStringList{QStringLiteral("Warning: There are very small apertures (down to 0,095) on layer ") +
                        TQelLayerID(769).LayerName() + QStringLiteral(" with D-codes: 12,14")})
      << r.m.LogText().toStdString();
  // The outline came in as layer 260 and leaves as the contour, 256, under the same name; nothing
  // is left on 260.
  TQelLayerItem* contour = r.m.fLayers->GetFirstItemWithLayerID(256);
  ASSERT_TRUE(contour);
  EXPECT_EQ(contour->Name(), QStringLiteral("12345---.gbr"));
  EXPECT_EQ(r.m.fLayers->GetFirstItemWithLayerID(260), nullptr);
}

// Only plain round and square apertures (and rout tools) may draw; a ring may not, whatever its form.
TEST(ManufBoardLayers, DrawsWithAperturesThatCannotDraw) {
  using Make = std::function<std::unique_ptr<TQelShape>()>;
  const struct { const char* name; Make make; bool bad; } kCases[] = {
      {"round", [] { return std::make_unique<TQelShBasic>(200000, ShRound, 0.0f); }, false},
      {"square", [] { return std::make_unique<TQelShBasic>(200000, ShSquare, 0.0f); }, false},
      {"rout tool", [] { return std::make_unique<TQelShDrillTool>(200000, true); }, false},
      {"round ring", [] { return std::make_unique<TQelShDonut>(400000, 200000, ShRound, 0.0f); }, true},
      {"square ring", [] { return std::make_unique<TQelShDonut>(400000, 200000, ShSquare, 0.0f); }, true},
      {"rectangle", [] { return std::make_unique<TQelShRect>(500000, 300000, ShRect, 0.0f); }, true},
  };
  for (const auto& c : kCases) {
    Offline r(1, true);
    outline(r.m, {});
    LayerKit cu(r.m, 1280, QStringLiteral("12345-02.gbr"));
    auto s = c.make();
    s->SetTag(20);
    // A single line, so a single message if any. The text quotes the line's start point, 3, 5 mm,
    // with the layer's file name.
    cu.line(cu.l.FShapes.Add(std::move(s)), {3 * mm, 5 * mm}, {9 * mm, 5 * mm});
    r.m.CheckBoardLayers();
    const QString line = QStringLiteral("Error: Draw with non round/square shape D20 in layer 12345-02.gbr at ") +
                         TQelPoint{3 * mm, 5 * mm}.AsText();
    EXPECT_EQ(r.m.fMsgs.filter(QStringLiteral("Error: Draw")), c.bad ? QStringList{line} : QStringList{}) << c.name;
  }
}

// A shape of no known kind is reported and still sized for the very-small list.
TEST(ManufBoardLayers, UndefinedShapesAreSized) {
  Offline r(1, true);
  outline(r.m, {});
  LayerKit cu(r.m, 1280, QStringLiteral("12345-02.gbr"));
  auto tab = std::make_unique<TQelShTab>(mm, 0, 0, 0, 0, 0);
  tab->SetTag(17);
  // The box is set by hand, 0.08 x 1 mm, and the expected size is the smaller side. The shape has
  // no width the check knows how to ask for, so the box is all it can go by.
  tab->BoundBox = TQelBox{-40000, -500000, 40000, 500000};
  cu.pad(cu.l.FShapes.Add(std::move(tab)), {5 * mm, 5 * mm});
  // An ordinary line beside the pad, because a lone pad would also make the layer look negative.
  cu.line(cu.round(10, 300000), {mm, mm}, {mm, 2 * mm});
  r.m.CheckBoardLayers();
  const QString name = TQelLayerID(1280).LayerName();
  EXPECT_TRUE(r.m.fMsgs.contains(QStringLiteral("Error: Undefined shape D17 on layer ") + name + QStringLiteral(": TQelShTab")));
  EXPECT_TRUE(r.m.fMsgs.contains(QStringLiteral("Warning: There are very small apertures (down to 0.08) on layer ") + name +
                                 QStringLiteral(" with D-codes: 17")))
      << r.m.LogText().toStdString();
}

// The single mask set goes onto the legend of each side, unless that side has a cover layer.
TEST(ManufBoardLayers, ScratchSetOnTheLegend) {
  struct Side {
    int32_t mask, legend, cover;
    const char* warning;
  };
  for (const Side& side : {Side{768, 769, 384, "Can not create scratch data for layer Legend top"},
                           Side{1024, 1025, 385, "Can not create scratch data for layer Legend bottom"}})
    for (bool cover : {false, true})
      for (bool twoSets : {false, true})
        for (bool cam : {false, true}) {
          SCOPED_TRACE(testing::Message() << side.mask << (cover ? " cover" : "") << (twoSets ? " two sets" : "")
                                          << (cam ? " cam" : ""));
          Offline r(1, cam);
          r.m.fTarget = mtManuf;
          outline(r.m, {});
          LayerKit mask(r.m, side.mask, QStringLiteral("12345-05.gbr"));
          mask.pad(mask.round(10, mm), {mm, mm});
          // A mask of two sets cannot be taken over as one cut-out, so nothing is copied and in
          // CAM mode a warning tells why.
          if (twoSets) mask.l.AddSetItem(QelClearColor);
          LayerKit legend(r.m, side.legend, QStringLiteral("12345-03.gbr"));
          // Only the cover layer's presence counts, so it is added without any features.
          if (cover) LayerKit::add(r.m, side.cover, QStringLiteral("12345-40.gbr"));
          r.m.CheckBoardLayers();
          const bool warned = !r.m.fMsgs.filter(QLatin1String(side.warning)).isEmpty();
          // The warning needs all three: two sets, CAM mode and no cover layer. With a cover
          // nothing was to be copied anyway.
          EXPECT_EQ(warned, twoSets && cam && !cover);
          // The copy itself does not hang on CAM mode, unlike the warning.
          const bool copied = !twoSets && !cover;
          // The legend starts with the empty set the kit gave it. The copied one is the second and
          // last and is in the clear colour, so it cuts the legend away where the mask is open.
          EXPECT_EQ(legend.l.SetCount(), copied ? 2 : 1);
          if (copied) {
            EXPECT_EQ(legend.l.LastSet()->Color(), QelClearColor);
            EXPECT_EQ(legend.l.LastSet()->FeatureCount(), 1);
          }
        }
}

TEST(ManufBoardLayers, SolderMaskOpenings) {
  Offline r(1, true);
  outline(r.m, {});
  // The first hole is 0.6 mm and counts as a via, the other two are 0.8 mm. The third is made
  // unplated below, so one hole stands for each rule.
  drillLayer(*r.m.fBoard->Step(), {{1, 600000, ""}, {2, 800000, ""}},
             {{0, 10 * mm, 10 * mm}, {1, 20 * mm, 10 * mm}, {1, 30 * mm, 10 * mm}});
  auto* np = dynamic_cast<TQelFeMech*>(r.m.fLayers->GetFirstItemWithLayerID(766)->FSets.GetItem(0)->FFeatures.GetItem(2));
  np->SetPlating(false);
  LayerKit cu(r.m, 1280, QStringLiteral("12345-02.gbr"));
  LayerKit mask(r.m, 768, QStringLiteral("12345-05.gbr"));
  TQelShape* p = cu.round(10, 1500000);
  TQelShape* m = mask.round(10, 1600000);
  // Pads on one column: every one of them is matched by location, not just the first with that X.
  for (int i = 0; i < 5; ++i) {
    // The mask pads are 50 units off in x, a twentieth of a micrometre, so the match has to allow
    // for small differences in place.
    cu.pad(p, {40 * mm, i * 3 * mm});
    mask.pad(m, {40 * mm + 50, i * 3 * mm});
  }
  cu.pad(p, {10 * mm, 10 * mm});  // over the 0.6 mm via: no finding
  cu.pad(p, {20 * mm, 10 * mm});  // over a 0.8 mm hole: a finding
  r.m.CheckSolderMaskOpenings();
  const QString name = TQelLayerID(1280).LayerName();
  // The whole log: pads are told before unplated holes. The unplated hole has no pad over it and
  // is still expected to have an opening, while the via under its pad brings nothing.
  EXPECT_EQ(r.m.fMsgs, (QStringList{QStringLiteral("Warning: Possible missing SM opening for PAD on ") + name +
                                        QStringLiteral(" at: (20.0, 10.0) @SPT"),
                                    QStringLiteral("Warning: Possible missing SM opening for NP-HOLE on ") + name +
                                        QStringLiteral(" at: (30.0, 10.0) @SHT")}));
}

}  // namespace

namespace {

TEST(ManufPackage, CustomerAdditionsAskButHaveNoTemplates) {
  struct Case {
    int32_t owner, style;
    TManufTarget target;
    const char* asked;  // the start of the question, or "" for none
    QStringList log;
  };
  // Each owner has a rule of its own: one brings a fixed warning, others a question. For the owner
  // with the specification question the style decides too: 1021 asks and 1000 does not.
  const Case cases[] = {
      {1760, 0, mtManuf, "", {QStringLiteral("Warning: This customer's products must be prepared by the office of company 306.")}},
      {1984, 0, mtManuf, "This customer requires RoHS marks", {}},
      {3521, 0, mtCAM, "This customer requires UL, lead-free and laser marks", {}},
      {8606, 1021, mtManuf, "Which MBB specification do you wish to add to product 12345 (owned by Owner)?", {}},
      {8606, 1000, mtManuf, "", {}},
      {1984, 0, mtCust, "", {}},   // customer packages get no additions
      {1984, 0, mtPaste, "", {}},
  };
  for (const Case& c : cases) {
    Offline r(1, true);
    r.m.fTarget = c.target;
    r.m.fProdB->SetOwnerID(c.owner);
    r.m.fProdB->SetOwnerName(QStringLiteral("Owner"));
    r.m.fProdB->SetStyleID(c.style);
    QStringList asked;
    // The handler writes into a local list, so it must be taken out again before that list goes.
    // That is done right after the call and before any comparison.
    const MessageHandler previous = setMessageHandler([&](const MessageRequest& q) {
      asked << q.text;
      // A question without buttons of its own is answered with Yes. So the user agrees each time,
      // and it is only the absence of template data that keeps a layer from being added.
      return q.buttons.isEmpty() ? mrYes : 100;  // Yes, or the first command button
    });
    const qsizetype layers = r.m.fLayers->Count();
    r.m.AddCustomerLayers();
    setMessageHandler(previous);
    EXPECT_EQ(asked.size(), *c.asked ? 1 : 0) << c.owner;
    if (*c.asked) {
      EXPECT_TRUE(asked.value(0).startsWith(QString::fromLatin1(c.asked))) << asked.value(0).toStdString();
    }
    EXPECT_EQ(r.m.fMsgs, c.log) << c.owner;
    EXPECT_EQ(r.m.fLayers->Count(), layers) << "no template data, no layer";
  }
  Offline names(1, true);
  // A free name is used as it is; once a layer has it, a two-digit number is put behind it,
  // beginning with 01.
  EXPECT_EQ(names.m.NumberedLayerName(QStringLiteral("info")), QStringLiteral("12345-info.gbr"));
  names.m.fBoard->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(4096), QStringLiteral("12345-info.gbr"));
  EXPECT_EQ(names.m.NumberedLayerName(QStringLiteral("info")), QStringLiteral("12345-info01.gbr"));
}

}  // namespace

namespace {

// Layers are found by their layer ID; an object ID that happens to equal it must not count.
TEST(ManufPackage, LayersAreFoundByLayerIDNotObjectID) {
  Offline r(1, false);
  r.m.fBoard->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(1280), QStringLiteral("12345-02.gbr"));
  TQelLayerItem* copper = r.m.fBoard->Step()->LastLayer();
  // Gives the copper layer an object ID equal to the layer ID that is looked up next. A search
  // that mixed the two would return the copper layer as the scoring layer.
  copper->SetID(259);
  TQelLayerItem* scoring = r.m.LayerFor(259);
  ASSERT_NE(scoring, copper);
  EXPECT_EQ(scoring->LayerID(), 259);
  // The first call had to create the layer; the second must find it and not make another.
  EXPECT_EQ(r.m.LayerFor(259), scoring);
  // The same trap for free numbers: an object ID of 2048 does not occupy the layer ID 2048, so the
  // loose layer still gets the first internal number.
  copper->SetID(2048);
  auto temp = std::make_unique<TQelLayerItem>(-1);
  r.m.AssignInternalLayerID(*temp);
  EXPECT_EQ(temp->LayerID(), 2048);
}

}  // namespace


namespace {

// The release gate on an order put together in place of a loaded work order: assembly 888 on
// bare board 777 (a stencil, so that no board check speaks), both signed for CAM.
struct ReleaseOrder {
  TManuf m;
  // The text of each box shown, in order, so that a test can check both the wording and that there
  // was no further box.
  QStringList boxes;
  // Replies for the boxes, used from the front. A box that finds none left is answered with OK,
  // which is right for plain notices.
  std::vector<int> answers;
  MessageHandler previous;
  ReleaseOrder() {
    auto assy = product(QStringLiteral("888"), 18);
    // Status 70 is enough for manufacture, so the order starts without an error and each test adds
    // its own.
    assy->SetAssyStatus(70);
    assy->SetCamUserName(QStringLiteral("Anna"));
    assy->SetOwnerName(QStringLiteral("Acme"));
    auto board = product(QStringLiteral("777"), 2);
    board->SetCamUserName(QStringLiteral("Anna"));
    board->SetOwnerName(QStringLiteral("Acme"));
    m.Assign(std::move(assy), std::move(board), std::make_unique<TQelBoard>(true));
    m.fIsCheck = true;
    // The handler refers to this object, so the object has to stay where it is until the
    // destructor has put the earlier handler back.
    previous = setMessageHandler([this](const MessageRequest& r) {
      boxes << r.text;
      if (answers.empty()) return mrOk;
      const int a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  ~ReleaseOrder() { setMessageHandler(previous); }
};

const QString kNotReady = QStringLiteral("It is not ready for download to the manufacturer.");

// The gate stops at the first thing that speaks: signature, errors, warnings, then comments. The
// first two only inform and refuse; the last two ask, and the answer decides.
TEST(ManufRelease, SignaturesErrorsWarningsAndCommentsDecide) {
  // clang-format off
  const struct { const char* name; std::function<void(TManuf&)> setUp; int answer; bool released; QString box; } kCases[] = {
      {"Unsigned", [](TManuf& m) { m.fProdB->SetCamUserName(QStringLiteral("None")); }, 0, false,
       QStringLiteral("Product 888 and/or product 777 has not been signed for CAM.\r\n") + kNotReady},
      {"Errors", [](TManuf& m) { m.fProd->SetAssyStatus(50); }, 0, false,
       QStringLiteral("There are errors on product 888.\r\n") + kNotReady + QStringLiteral("\r\n\r\nError: PCBA product "
       "modification status is %1, which is not sufficient for manufacture.\r\n")},
      {"WarningsAccepted", [](TManuf& m) { m.fProdB->SetCmtPopup(QStringLiteral("777-Assy.pdf")); }, mrYes, true,
       QStringLiteral("There are warnings on product 888.\r\nDo you accept the warnings, and release the product for "
       "manufacture?\r\n\r\nWarning: File name 777-Assy.pdf in PCB product 777 will NOT be included in the PCBA product "
       "download.\r\n\r\n\r\nPRODUCT comment for 777\r\n777-Assy.pdf")},
      {"WarningsRefused", [](TManuf& m) { m.fProdB->SetCmtPopup(QStringLiteral("777-Assy.pdf")); }, mrNo, false, QString()},
      {"CommentsRefused", [](TManuf& m) {
         // Owner and ship-to are the same on both products, so their comments are shown once, from
         // the assembly. The bare board's blank order comment is passed over, and the texts are
         // trimmed before they are put into the box.
         m.fProd->SetCmtPopup(QStringLiteral("check gold\r\n"));
         m.fProd->fOwnerCmt = QStringLiteral("  ship fast ");
         m.fProdB->fOwnerCmt = QStringLiteral("same owner: not shown");
         m.fProd->fShipName = m.fProdB->fShipName = QStringLiteral("Beta");
         m.fProd->fShipCmt = QStringLiteral("dock 4");
         m.fProdB->fShipCmt = QStringLiteral("same ship-to: not shown");
         m.fProd->fOrderCmt = QStringLiteral("rush");
         m.fProdB->fOrderCmt = QStringLiteral("   ");
       }, mrNo, false,
       QStringLiteral("There are comments on product 888.\r\nDo you accept the comments, and release the product for "
       "manufacture?\r\n\r\nPRODUCT comment for 888\r\ncheck gold\r\n\r\nCUSTOMER comment for Acme\r\nship fast\r\n\r\n"
       "LAST SHIP TO CUSTOMER comment for Beta\r\ndock 4\r\n\r\nLAST ORDER comment for 888\r\nrush")},
      {"Clean", [](TManuf&) {}, 0, true, QString()},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ReleaseOrder order;
    c.setUp(order.m);
    if (c.answer) order.answers.push_back(c.answer);
    QString box = c.box;
    // The status text is taken from the product after the row's change, so the table does not have
    // to repeat its wording.
    if (box.contains(QStringLiteral("%1"))) box = box.arg(order.m.fProd->AssyStatusDescr());
    EXPECT_EQ(order.m.ConfirmRelease(), c.released);
    // A row without a text to compare expects no box at all when it queues no answer. With an
    // answer queued, the check that it was used up shows that the question was put.
    if (!box.isEmpty()) {
      EXPECT_EQ(order.boxes, QStringList{box});
    } else if (!c.answer) {
      EXPECT_TRUE(order.boxes.isEmpty());
    }
    EXPECT_TRUE(order.answers.empty());
  }
}

// Lines that hang on the target, the order check or the owner rather than on the layers.
TEST(ManufChecks, LinesOfTheTargetTheOrderAndTheOwner) {
  const QString upload = QStringLiteral("Warning: Upload of stencil files is NOT recommended; especially if there are fiducials!");
  // The warning belongs to uploads alone; the same stencil in a manufacturer package does not get
  // it.
  for (const TManufTarget target : {mtUpload, mtManuf}) {
    Offline stencil(2, true);
    stencil.m.fTarget = target;
    stencil.m.RunChecks();
    EXPECT_EQ(stencil.m.fMsgs.contains(upload), target == mtUpload) << stencil.m.LogText().toStdString();
  }

  const QString assy = QStringLiteral("Warning: The PCB product has @ASSY comments which will NOT be included in the PCBA "
                                      "specifications.");
  for (const bool check : {true, false}) {
    ReleaseOrder order;
    // ReleaseOrder turns this flag on; the second pass turns it off again, and the line about
    // comments that will not reach the specification goes with it.
    order.m.fIsCheck = check;
    order.m.fProdB->SetCmtPopup(QStringLiteral("@ASSY: glue the heat sink"));
    order.m.RunChecks();
    EXPECT_EQ(order.m.fMsgs.contains(assy), check) << order.m.LogText().toStdString();
  }

  // The firm's lines for the owner that wants them, on every package but not on a plain check.
  const struct { int32_t owner; TManufTarget target; bool lines; } kOwners[] = {
      {ManufCompany::kOutlineRules, mtManuf, true},
      {ManufCompany::kOutlineRules, mtNone, false},
      {ManufCompany::kOutlineRules + 1, mtManuf, false},
  };
  for (const auto& c : kOwners) {
    Offline r(1, true);
    r.m.fProdB->SetOwnerID(c.owner);
    r.m.fTarget = c.target;
    r.m.RunChecks();
    QStringList firms;
    // Keeps only the configured lines, in the order of the log, and compares them with the whole
    // configured list: none may be left out or come in another order.
    for (const QString& line : r.m.fMsgs)
      if (manufConfig().Company2378Lines.contains(line)) firms << line;
    EXPECT_EQ(firms, c.lines ? manufConfig().Company2378Lines : QStringList()) << c.owner << " " << int(c.target);
  }
}

TEST(ManufRelease, DownloadNeedsAnOrderWithoutErrors) {
  ReleaseOrder clean;
  EXPECT_TRUE(clean.m.ConfirmCanDownload());
  EXPECT_TRUE(clean.boxes.isEmpty());
  ReleaseOrder early;
  early.m.fProd->SetAssyStatus(40);
  early.m.fProdB->SetCmtPopup(QStringLiteral("777-Assy.pdf"));  // a warning is not shown
  EXPECT_FALSE(early.m.ConfirmCanDownload());
  // The one box lists the errors and not the warning set above. Comparing the whole list also
  // shows that no further question followed, unlike in ConfirmRelease.
  EXPECT_EQ(early.boxes, QStringList{QStringLiteral("This product has errors and is not ready for download.\r\nYou must "
                                                    "contact a CAM engineer to resolve the issues.\r\nError: PCBA product "
                                                    "modification status is ") +
                                     early.m.fProd->AssyStatusDescr() +
                                     QStringLiteral(", which is not sufficient for manufacture.\r\n")});
}


// Millimetres in messages follow the user's number format, not the program's locale.
TEST(ManufChecks, RangesAndReceptaclesInTheUsersNumberFormat) {
  // The program's locale is set to a decimal point and the user's format to a comma, so the commas
  // expected below can only come from the user's format.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const ScopedUserFormat german(ScopedUserFormat::german());
  Offline rout(1, true);
  rout.m.fDims = {QStringLiteral("70=3.5")};
  rout.m.CheckFresedim();
  Offline jig(24, true);
  jig.m.fBoard->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(4178), QString());
  for (int32_t w : {1500000, 2000000}) jig.m.fLayers->GetItem(0)->FShapes.Add(std::make_unique<TQelShDrillTool>(w, false));
  jig.m.CheckTestFixture();
  EXPECT_EQ(rout.m.fMsgs, QStringList{QStringLiteral("Warning: Out of range (0,4 to 3,0) diameter in fresedim.txt: 70=3.5")});
  EXPECT_TRUE(jig.m.fMsgs.contains(QStringLiteral("Warning: There are multiple receptacle diameters: 1,5, 2,0")))
      << jig.m.LogText().toStdString();
}

// A check-only run of a test fixture prepares its layers as a package would: the contour goes,
// the outline is named, the receptacle layers stay.
TEST(ManufChecks, TestFixtureLayersArePreparedForEveryTarget) {
  for (TManufTarget target : {mtNone, mtManuf}) {
    Offline r(24, false);
    r.m.fTarget = target;
    // One layer for each treatment: the contour 256 goes, the outline 260 is named, the receptacle
    // layer 4178 is left alone and -1 gets the first internal ID.
    for (int32_t id : {256, 260, 4178, -1})
      r.m.fBoard->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
    r.m.CheckTestFixture();
    QStringList layers;
    for (qsizetype i = 0; i < r.m.fLayers->Count(); ++i)
      layers << QString::number(r.m.fLayers->GetItem(i)->LayerID()) + QLatin1Char(':') + r.m.fLayers->GetItem(i)->Name();
    // Only the manufacturer package adds this layer, so it is taken out and both targets can be
    // held to the same list.
    layers.removeAll(QStringLiteral("4180:12345-tfn.gbr"));  // the legend a package adds
    EXPECT_EQ(layers, (QStringList{QStringLiteral("260:12345---.gbr"), QStringLiteral("4178:"), QStringLiteral("2048:")}))
        << int(target);
  }
}

}  // namespace

namespace {

// The lines of a log that one check writes, in order.
QStringList linesWith(const QStringList& log, const QRegularExpression& re) { return log.filter(re); }

TEST(ManufHoles, SizesAndBuriedLayersAgainstTheProduct) {
  using Setup = std::function<void(TManuf&)>;
  // Makes the setup for one plated through hole of the given width. Widths are in board units and
  // the properties in micrometres, so 800000 is to match a property of 800.
  const auto thru = [](int32_t width) {
    return [width](TManuf& m) { drillLayer(*m.fBoard->Step(), {{1, width, ""}}, {{0, 0, 0}}); };
  };
  // Layer 4608 is a buried drill and 736 a blind one from the top. One such layer makes a buried
  // depth of 1, which is what the property is compared with.
  const auto buried = [](TManuf& m) { drillLayer(*m.fBoard->Step(), {{1, 300000, ""}}, {{0, 0, 0}}, 4608); };
  const auto blind = [](TManuf& m) { drillLayer(*m.fBoard->Step(), {{1, 200000, ""}}, {{0, 0, 0}}, 736); };
  // clang-format off
  const struct { const char* name; Setup layers; int32_t minThru, minBlind, minBuried, buriedDepths; QStringList expected; } kCases[] = {
      {"ThroughMatches", thru(800000), 800, 0, 0, 0, {}},
      {"ThroughDiffers", thru(800000), 600, 0, 0, 0,
       {QStringLiteral("Warning: Minimum through hole size in file (800 µm) does not match the product property size (600 µm).")}},
      // A stray 10 µm tool beside the 0.8 mm holes is no hole: the layer's smallest is still 800 µm.
      {"StrayToolPassedOver", [](TManuf& m) { drillLayer(*m.fBoard->Step(), {{1, 800000, ""}, {2, 10000, ""}}, {{0, 0, 0}}); },
       800, 0, 0, 0, {}},
      // Whole micrometres round half to even: 800.5 µm is 800, 801.5 µm is 802.
      {"HalfDownToEven", thru(800500), 800, 0, 0, 0, {}},
      {"HalfUpToEven", thru(801500), 802, 0, 0, 0, {}},
      {"NoThroughFilesAt10mm", [](TManuf&) {}, 10000, 0, 0, 0, {}},
      {"NoThroughFiles", [](TManuf&) {}, 800, 0, 0, 0,
       {QStringLiteral("Warning: There are no through hole files. The minimum hole product property size should be set to 10.0 mm.")}},
      {"At6.5mm", thru(6500000), 6500, 0, 0, 0, {}},
      {"Above6.5mm", thru(6510000), 6510, 0, 0, 0,
       {QStringLiteral("Warning: Found drill hole diameter larger than 6.5 mm. Should be converted to routing.")}},
      {"BuriedMatches", [&](TManuf& m) { thru(800000)(m); buried(m); }, 800, 0, 300, 1, {}},
      {"BuriedDepthAndSize", [&](TManuf& m) { thru(800000)(m); buried(m); }, 800, 0, 250, 2,
       {QStringLiteral("Warning: The buried depths product property is incorrect. It should be 1. (Count the number of buried via layers)"),
        QStringLiteral("Warning: Minimum buried via size in file (300 µm) does not match the product property size (250 µm).")}},
      {"NoBuriedFiles", thru(800000), 800, 0, 0, 1,
       {QStringLiteral("Warning: This board has no buried via files, but the buried depths product property is non-zero.")}},
      {"BlindDiffers", [&](TManuf& m) { thru(800000)(m); blind(m); }, 800, 150, 0, 0,
       {QStringLiteral("Warning: Minimum blind via size in file (200 µm) does not match the product property size (150 µm).")}},
  };
  // clang-format on
  const QRegularExpression sizes(QStringLiteral("Minimum|buried|6\\.5 mm|no through"));
  // The expression keeps the lines about sizes and buried layers, because the hole counts are not
  // set here and bring lines of their own.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Offline r(1, true);
    c.layers(r.m);
    r.m.fProdB->SetMinThru(c.minThru);
    r.m.fProdB->SetMinBlind(c.minBlind);
    r.m.fProdB->SetMinBuried(c.minBuried);
    r.m.fProdB->SetBuriedDepths(c.buriedDepths);
    r.m.CheckHoles();
    EXPECT_EQ(linesWith(r.m.fMsgs, sizes), c.expected);
  }
}

TEST(ManufStackup, BuildUpAgainstTheProduct) {
  using Setup = std::function<void(TManufProduct&)>;
  // Sets all four track and space values to 100 µm and runs the row's extra step last, so that a
  // row can lower one of them. In the build-up text the number before the equals sign is the total
  // thickness, plain numbers are copper, "x" is an unnamed dielectric, "-c" marks a core and
  // "1x1080" a prepreg; a tolerance follows "{" and the material "|".
  const auto build = [](int32_t layers, int32_t style, const char* cbd, Setup more = {}) {
    return [=](TManufProduct& p) {
      p.SetLayers(layers);
      p.SetStyleID(style);
      p.SetBuildups(0, QString::fromUtf8(cbd));
      p.SetClearO(100);
      p.SetTrackO(100);
      p.SetClearI(100);
      p.SetTrackI(100);
      if (more) more(p);
    };
  };
  const QString outerLimit = QStringLiteral("Warning: Minimum OUTER track/space is below minimum limit for 47 micron copper.");
  const QString thinScoring = QStringLiteral("Warning: This board might be too thin for scoring. Please consider.");
  // clang-format off
  const struct { const char* name; Setup setUp; QStringList present, absent; } kCases[] = {
      // Outer copper 27 + 20 µm plating: 47 µm is held to 90 µm, 48 µm is not held at all.
      {"Outer47", build(2, 1, "1600=P 27 x 27 P", [](TManufProduct& p) { p.SetClearO(80); }), {outerLimit}, {}},
      {"Outer48", build(2, 1, "1600=P 28 x 28 P", [](TManufProduct& p) { p.SetClearO(80); }),
       {QStringLiteral("Info: Minimum track/space not checked against OUTER copper thickness."),
        QStringLiteral("Info: Outer copper thickness is 48 um")}, {}},
      {"InnerBelow", build(4, 1, "1600=P 18 x 35 x 35 x 18 P", [](TManufProduct& p) { p.SetTrackI(90); }),
       {QStringLiteral("Warning: Minimum INNER track/space is below minimum limit for 35 micron copper.")}, {}},
      {"InnerAtLimit", build(4, 1, "1600=P 18 x 35 x 35 x 18 P"), {},
       {QStringLiteral("Warning: Minimum INNER track/space is below minimum limit for 35 micron copper.")}},
      // Style ...21 is a free build: neither its description nor track/space is held to a standard.
      {"FreeStyle", build(2, 2021, "1600=P 27 x 27 P", [](TManufProduct& p) { p.SetClearO(80); }), {},
       {outerLimit, QStringLiteral("Warning: Buildup description (CBD) does not match the CBD for Stackup 2021.")}},
      {"StandardCBD", build(4, 4001, "1600=P 18 x 35 x 35 x 18 P"), {},
       {QStringLiteral("Warning: Buildup description (CBD) does not match the CBD for Stackup 4001.")}},
      {"OtherCBD", build(4, 4001, "1600=P 18 x 70 x 70 x 18 P"),
       {QStringLiteral("Warning: Buildup description (CBD) does not match the CBD for Stackup 4001.")}, {}},
      {"TwoCoresOutside", build(4, 1, "1500=P 18 1x1080 35 600-c 35 600-c 18 P"),
       {QStringLiteral("Warning: Stackup consists of two consecutive cores in construction. This is not common. Double check!"),
        QStringLiteral("Warning: Stackup is defined with a core in the outmost dielectric layer. This is not common. Double check!"),
        QStringLiteral("Warning: Stackup seems to be defined with too many cores. Double check!")}, {}},
      {"OnlyPrepregs", build(4, 1, "1600=P 18 1x1080 35 1x1080 35 1x1080 18 P"),
       {QStringLiteral("Warning: Stackup consists of only prepregs. This is not common. Double check!"),
        QStringLiteral("Warning: Stackup consists of two consecutive prepregs but doesn't have blind vias. This is not common. Double check!")}, {}},
      {"PrepregsWithBlindVias", build(4, 1, "1600=P 18 1x1080 35 1x1080 35 1x1080 18 P", [](TManufProduct& p) { p.SetHolesBT(4); }),
       {}, {QStringLiteral("Warning: Stackup consists of two consecutive prepregs but doesn't have blind vias. This is not common. Double check!")}},
      {"ThickPrepreg", build(4, 1, "1600=P 18 6x7628 35 700-c 35 1x1080 18 P"),
       {QStringLiteral("Warning: Max prepreg thickness might be thicker than 1080. It is not recommended.")},
       {QStringLiteral("Warning: Stackup is defined with a core in the outmost dielectric layer. This is not common. Double check!"),
        QStringLiteral("Warning: Stackup seems to be defined with too many cores. Double check!")}},
      {"ThinForScoringAndHasl", build(2, 1, "700=P 18 x 18 P{10%", [](TManufProduct& p) { p.SetScoring(true); p.SetFinishID(1); p.SetGoldAreaTop(2); }),
       {thinScoring, QStringLiteral("Info: Board has non standard thickness tolerance of: 10%"),
        QStringLiteral("Warning: HASL surface finish with hard gold will probably not be producible. Please reconsider.")},
       {QStringLiteral("Warning: This board might be too thin for HASL surface finish. Please consider.")}},
      {"ThinForHasl", build(2, 1, "550=P 18 x 18 P{0.1mm", [](TManufProduct& p) { p.SetFinishID(6); }),
       {QStringLiteral("Warning: This board might be too thin for HASL surface finish. Please consider.")},
       {thinScoring, QStringLiteral("Info: Board has non standard thickness tolerance of: 0.1mm")}},
      {"StandardTolerance", build(2, 1, "1600=P 18 x 18 P{+/-10%", [](TManufProduct& p) { p.SetScoring(true); }), {},
       {thinScoring, QStringLiteral("Info: Board has non standard thickness tolerance of: +/-10%")}},
      {"RogersUnderUL", build(2, 1, "1550=P 18 x 18 P|[\"RO4003C^4103/10^280^N^Rogers\"]", [](TManufProduct&) {}),
       {QStringLiteral("Warning: Rogers 4003C is not UL approved, but board should be marked as UL approved. This is not allowed.")}, {}},
      {"UncommonLaminate", build(2, 1, "1600=P 18 x 18 P|[\"Laminate^4103/24\"]"),
       {QStringLiteral("Info: Not standard FR4 (low,mid or high Tg.) Material is: [\"Laminate^4103/24\"]")}, {}},
      {"StandardFR4", build(2, 1, "1600=P 18 x 18 P|[\"FR-4 High-Tg^4101/129^170\"]"), {},
       {QStringLiteral("Info: Not standard FR4 (low,mid or high Tg.) Material is: [\"FR-4 High-Tg^4101/129^170\"]")}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Offline r(1, true);
    c.setUp(*r.m.fProdB);
    // Set by hand in the one row that is about UL approval, since CheckContour, which finds the
    // mark, is not run here.
    r.m.fHasUL = QString::fromLatin1(c.name) == QStringLiteral("RogersUnderUL");
    // Both facts about flex are false: these are plain rigid boards, and the lines about areas and
    // cover layers have no part in the table.
    r.m.CheckStackup(false, false);
    // Other lines are allowed beside the ones listed, as a build-up often breaks more than one
    // rule. A row guards its neighbours by naming the lines that must stay away.
    for (const QString& line : c.present) EXPECT_TRUE(r.m.fMsgs.contains(line)) << line.toStdString() << "\n" << r.m.LogText().toStdString();
    for (const QString& line : c.absent) EXPECT_FALSE(r.m.fMsgs.contains(line)) << line.toStdString();
  }
  // A flex board: polyimide of the flex sheet is standard, another one is named.
  for (const auto& [matl, named] : {std::pair{"[\"Polyimide (Flex)^4204/1\"]", false}, {"[\"Polyimide^4101/1\"]", true}}) {
    Offline flex(5, true);
    flex.m.fProdB->SetLayers(2);
    flex.m.fProdB->SetBuildups(0, QStringLiteral("50=P 18 x 18 P|") + QString::fromUtf8(matl));
    flex.m.CheckStackup(false, false);
    EXPECT_EQ(flex.m.fMsgs.contains(QStringLiteral("Info: Not standard polyimide (flex). Material is: ") + QString::fromUtf8(matl)),
              named)
        << matl;
  }
}

// Each copper thickness class holds the smaller of track and space to its own limit: one micron
// below it warns, the limit itself does not.
TEST(ManufStackup, TrackAndSpaceByCopperThickness) {
  // clang-format off
  const struct { const char* cbd; int32_t layers; bool outer; int32_t copper, limit; } kRows[] = {
      // Outer copper is the foil plus 20 µm of plating.
      {"1600=P 18 x 18 P", 2, true, 38, 90},
      {"1600=P 50 x 50 P", 2, true, 70, 150},
      {"1600=P 85 x 85 P", 2, true, 105, 200},
      {"1600=P 120 x 120 P", 2, true, 140, 300},
      {"1600=P 18 x 18 x 18 x 18 P", 4, false, 18, 70},
      {"1600=P 18 x 35 x 35 x 18 P", 4, false, 35, 100},
      {"1600=P 18 x 70 x 70 x 18 P", 4, false, 70, 200},
      {"1600=P 18 x 105 x 105 x 18 P", 4, false, 105, 300},
      {"1600=P 18 x 140 x 140 x 18 P", 4, false, 140, 400},
  };
  // clang-format on
  for (const auto& row : kRows) {
    // 90 for outer copper of 38 µm means that 89 warns and 90 does not; each class is tried on
    // both sides of its limit in this way.
    for (const int32_t value : {row.limit - 1, row.limit}) {
      Offline r(1, true);
      TManufProduct& p = *r.m.fProdB;
      p.SetLayers(row.layers);
      p.SetStyleID(1);
      p.SetBuildups(0, QString::fromLatin1(row.cbd));
      // 1000 µm is far above the highest limit, 400, so only the value set next can bring the
      // warning, through track alone as the smaller of the two.
      for (const auto set : {&TManufProduct::SetClearO, &TManufProduct::SetTrackO, &TManufProduct::SetClearI,
                             &TManufProduct::SetTrackI})
        (p.*set)(1000);
      (p.*(row.outer ? &TManufProduct::SetTrackO : &TManufProduct::SetTrackI))(value);
      r.m.CheckStackup(false, false);
      const QString side = row.outer ? QStringLiteral("OUTER") : QStringLiteral("INNER");
      const QStringList expected =
          value < row.limit ? QStringList{QStringLiteral("Warning: Minimum %1 track/space is below minimum limit for %2 "
                                                         "micron copper.")
                                              .arg(side)
                                              .arg(row.copper)}
                            : QStringList();
      // Only the lines of the side under test are taken. The other copper of the same build-up is
      // checked too, but its values of 1000 µm pass.
      EXPECT_EQ(r.m.fMsgs.filter(QStringLiteral("Minimum ") + side + QStringLiteral(" track/space")), expected)
          << row.cbd << " at " << value << "\n" << r.m.LogText().toStdString();
    }
  }
}

// Copper in the file and the track/space checks by layer count: outer copper is checked on any
// board with layers, inner copper only from four layers on, and a thickness outside the table is
// reported as not checked.
TEST(ManufStackup, CopperAndTrackSpaceByLayerCount) {
  const QString noCopper = QStringLiteral("Warning: There are no copper layers on this board, but surface finish is not "
                                          "set to None. Please check.!");
  const QString outerUnchecked = QStringLiteral("Info: Minimum track/space not checked against OUTER copper thickness.");
  const QString innerUnchecked = QStringLiteral("Info: Minimum track/space not checked against INNER copper thickness.");
  // No row expects this line. It is watched to show that copper of 25 µm, which is in no row of
  // the table, is not held to the limit of a neighbouring thickness.
  const QString innerBelow = QStringLiteral("Warning: Minimum INNER track/space is below minimum limit for 25 micron copper.");
  // clang-format off
  const struct { const char* name; int32_t layers, finish; const char* cbd; QStringList lines; } kCases[] = {
      {"NoCopperWithAFinish",   0, 1, "1600=x", {noCopper}},
      {"NoCopperWithoutFinish", 0, 2, "1600=x", {}},
      // 25 µm is in no inner row; three layers are not held to the inner table at all.
      {"InnerOutsideTheTable",  4, 2, "1600=P 18 x 25 x 25 x 18 P", {innerUnchecked}},
      {"ThreeLayers",           3, 2, "1600=P 18 x 25 x 18 P", {}},
      {"OuterOutsideTheTable",  2, 2, "1600=P 30 x 30 P", {outerUnchecked}},
  };
  // clang-format on
  const QStringList watched = {noCopper, outerUnchecked, innerUnchecked, innerBelow};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Offline r(1, true);
    TManufProduct& p = *r.m.fProdB;
    p.SetLayers(c.layers);
    p.SetStyleID(1);
    p.SetFinishID(c.finish);
    p.SetBuildups(0, QString::fromLatin1(c.cbd));
    for (const auto set : {&TManufProduct::SetClearO, &TManufProduct::SetTrackO, &TManufProduct::SetClearI,
                           &TManufProduct::SetTrackI})
      (p.*set)(50);  // below every limit: a checked thickness would warn
    r.m.CheckStackup(false, false);
    QStringList seen;
    // Lines outside the watch list do occur: with outer copper of 18 + 20 = 38 µm the 50 µm values
    // are below the limit of 90. They belong to the test of the limits and are ignored here.
    for (const QString& line : r.m.fMsgs)
      if (watched.contains(line)) seen << line;
    EXPECT_EQ(seen, c.lines) << r.m.LogText().toStdString();
  }
}

// A flex board's MANU comment names the construction without a rigid part; a short one is not
// enough. A board alone is delivered in unit form; a rigid-flex board without flex layers is
// questioned.
TEST(ManufStackup, FlexLinesAndTheManuComment) {
  const QString manu = QStringLiteral("Error: For flex boards, there MUST be a MANU comment with details such as "
                                      "\"2layer flex board with stiffener bottom and cover layer\".");
  const QString unit = QStringLiteral("Info:    Delivered in unit form, Neutral packing@3T");
  const QString noFlexLayers = QStringLiteral("Warning: This board is defined as rigid flex, but flexible layer count is "
                                              "set to 0. Please check.");
  // clang-format off
  const struct { const char* name; int32_t type; const char* comment; QStringList present, absent; } kCases[] = {
      {"FlexWithoutComment", 5, "",                  {manu, unit}, {noFlexLayers}},
      {"FlexWithComment",    5, "@MANU: 2L flex/PI", {unit}, {manu}},
      {"FlexShortComment",   5, "@MANU: flex",       {manu}, {}},
      {"RigidFlexNoFlex",    9, "@MANU: 2L flex/PI", {noFlexLayers}, {manu}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Offline r(c.type, true);
    r.m.fProdB->SetLayers(2);
    // No boards on a panel means delivery in unit form, which is the line that both flex rows
    // name.
    r.m.fProdB->SetBrdsOnPanel(0);
    r.m.fProdB->SetCmtPopup(QString::fromLatin1(c.comment));
    // The flex area is reported as present, so the error about it cannot hide what this test is
    // about.
    r.m.CheckStackup(true, false);
    for (const QString& line : c.present) EXPECT_TRUE(r.m.fMsgs.contains(line)) << line.toStdString() << "\n" << r.m.LogText().toStdString();
    for (const QString& line : c.absent) EXPECT_FALSE(r.m.fMsgs.contains(line)) << line.toStdString();
  }
}

// Lines of the board's kind: single-sided copper on top, metal base, flex panels and the
// rigid-flex boundary.
TEST(ManufStackup, LinesOfTheBoardKind) {
  const QString topCopper = QStringLiteral("Warning: Single sided PCB with copper on top side. Please change to copper "
                                           "bottom for Brenvik Mix (remember to MIRROR the data!).");
  const QString aluHoles = QStringLiteral("Warning: Min through hole on alu-boards might have restrictions. Please check "
                                          "with manufacturer for min hole size on alu-boards.");
  const QString aluLayers = QStringLiteral("Warning: Please check and specify which holes must go through the alu carrier "
                                           "and which only must go through the FR4.");
  const QString xOuts = QStringLiteral("Info: Ask customer to accept x-outs. Flex or Rigid-flex prices depend much on this.");
  const QString boundary = QStringLiteral("Info: Check that there are no holes near the flex/rigid boundary.");
  using Setup = std::function<void(TManuf&)>;
  // Adds one copper layer to the file: 1280 is the top and 1281 the bottom. For the warning, the
  // side, the single layer and the style 1001 have to come together.
  const auto copper = [](int32_t id) {
    return [id](TManuf& m) { m.fBoard->Step()->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString()); };
  };
  // clang-format off
  const struct { const char* name; int32_t type, layers, style; Setup setUp; QStringList lines; } kCases[] = {
      {"TopCopperSingleSided", 1, 1, 1001, copper(1280), {topCopper}},
      {"BottomCopperSingleSided", 1, 1, 1001, copper(1281), {}},
      {"TopCopperOtherStyle", 1, 1, 1002, copper(1280), {}},
      {"AluSmallHoles", 13, 2, 1, [](TManuf& m) { m.fProdB->SetMinThru(800); }, {aluHoles, aluLayers}},
      {"AluOneLayer", 15, 1, 1, [](TManuf& m) { m.fProdB->SetMinThru(1000); }, {}},
      {"FlexPanelOfTwo", 5, 2, 1, [](TManuf& m) { m.fProdB->SetBrdsOnPanel(2); }, {xOuts}},
      {"FlexPanelOfOne", 5, 2, 1, [](TManuf& m) { m.fProdB->SetBrdsOnPanel(1); }, {}},
      {"RigidFlex", 9, 4, 1, [](TManuf& m) { m.fProdB->SetFlexLayers(2); }, {boundary}},
  };
  // clang-format on
  const QStringList watched = {topCopper, aluHoles, aluLayers, xOuts, boundary};
  // The alu rows differ in two ways at once: 800 µm holes bring the line about small holes and
  // 1000 µm do not, and two layers bring the one about the carrier while one layer does not. A
  // flex panel speaks from two boards on.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Offline r(c.type, true);
    r.m.fProdB->SetLayers(c.layers);
    r.m.fProdB->SetStyleID(c.style);
    c.setUp(r.m);
    r.m.CheckStackup(true, false);
    QStringList seen;
    for (const QString& line : r.m.fMsgs)
      if (watched.contains(line)) seen << line;
    EXPECT_EQ(seen, c.lines) << r.m.LogText().toStdString();
  }
}

// Each kind of hole is counted against its own product property.
TEST(ManufHoles, EachHoleKindIsCountedAgainstItsProperty) {
  // clang-format off
  const struct { const char* kind; int32_t layer; const char* tool; void (TManufProduct::*set)(int32_t); } kKinds[] = {
      {"Plated", 766, "", &TManufProduct::SetHolesPT},
      {"Unplated", 766, "NP", &TManufProduct::SetHolesNP},
      {"Blind Top", 736, "", &TManufProduct::SetHolesBT},
      {"Blind Bottom", 720, "", &TManufProduct::SetHolesBB},
  };
  // clang-format on
  for (const auto& k : kKinds) {
    // The file has two holes in each case. The property is 2 to match and 3 to differ, and the
    // line must name the kind whose property was set.
    for (const bool matches : {true, false}) {
      Offline r(1, true);
      // The holes are 5 mm apart, so no overlap line gets in. Plated and unplated share layer 766
      // and are told apart by the tool's name alone.
      drillLayer(*r.m.fBoard->Step(), {{1, 800000, k.tool}}, {{0, 0, 0}, {0, 5000000, 0}}, k.layer);
      (r.m.fProdB->*k.set)(matches ? 2 : 3);
      r.m.CheckHoles();
      const QStringList expected =
          matches ? QStringList()
                  : QStringList{QStringLiteral("Warning: ") + QLatin1String(k.kind) +
                                QStringLiteral(" hole count in file does not match the product property.")};
      EXPECT_EQ(r.m.fMsgs.filter(QStringLiteral("hole count")), expected) << k.kind << " " << matches;
    }
  }
}

// The 100 x 80 mm outline of a board that wants no special layer: masks and legends of colour 2.
void plainBoard(TManuf& m) {
  // Colour 2 is the one that asks for no mask or legend, so the bare outline agrees with the
  // product. Without these four settings the lines about absent layers would be in each log.
  outline(m, {});
  TManufProduct& p = *m.fProdB;
  p.SetSolderTopID(2);
  p.SetSolderBotID(2);
  p.SetLegendTopID(2);
  p.SetLegendBotID(2);
}

// Each special layer is wanted exactly when its property says so.
TEST(ManufBoardLayers, SpecialLayersAgainstTheirProperties) {
  using Want = std::function<void(TManufProduct&)>;
  // clang-format off
  const struct { int32_t layer; Want want; const char* text; } kRows[] = {
      {393, [](TManufProduct& p) { p.SetStiffenerTop(true); }, "Stiffener Top property"},
      {394, [](TManufProduct& p) { p.SetStiffenerBot(true); }, "Stiffener Bottom property"},
      {384, [](TManufProduct& p) { p.SetCoverLayerTop(3); }, "CoverLayer Top property"},
      {385, [](TManufProduct& p) { p.SetCoverLayerBot(3); }, "CoverLayer Bottom property"},
      {272, [](TManufProduct& p) { p.SetDepthRoutT(true); }, "Depth Rout Top property"},
      {280, [](TManufProduct& p) { p.SetDepthRoutB(true); }, "Depth Rout Bottom property"},
      {771, [](TManufProduct& p) { p.SetGoldAreaTop(0.5f); }, "Gold Area Top property"},
      {1027, [](TManufProduct& p) { p.SetGoldAreaBot(0.5f); }, "Gold Area Bottom property"},
      {768, [](TManufProduct& p) { p.SetSolderTopID(1); }, "Solder Mask Top color property"},
      {1024, [](TManufProduct& p) { p.SetSolderBotID(1); }, "Solder Mask Bottom color property"},
      {769, [](TManufProduct& p) { p.SetLegendTopID(1); }, "Legend Top color property"},
      {1025, [](TManufProduct& p) { p.SetLegendBotID(1); }, "Legend Bottom color property"},
      {772, [](TManufProduct& p) { p.SetPeelOffTop(true); }, "Peel Off Top property"},
      {1028, [](TManufProduct& p) { p.SetPeelOffBot(true); }, "Peel Off Bottom property"},
  };
  // clang-format on
  const QRegularExpression presence(QStringLiteral("does not match layer presence/absence"));
  // With a cover layer of 1 or 2 the board wants no cover layer either.
  const auto board = [](Offline& r, int32_t cover) {
    // The cover is set after the plain settings and before the row's own wish, which may overwrite
    // it.
    plainBoard(r.m);
    r.m.fProdB->SetCoverLayerTop(cover);
  };
  for (int32_t cover : {1, 2}) {
    Offline r(1, true);
    board(r, cover);
    r.m.CheckBoardLayers();
    EXPECT_TRUE(linesWith(r.m.fMsgs, presence).isEmpty()) << r.m.LogText().toStdString();
  }
  for (const auto& row : kRows) {
    for (const bool wanted : {false, true}) {
      // All four combinations are run: the line is due when exactly one of wish and layer is
      // there, and not when both or neither are.
      for (const bool present : {false, true}) {
        Offline r(1, true);
        board(r, 0);
        if (wanted) row.want(*r.m.fProdB);
        if (present) {
          LayerKit k(r.m, row.layer);
          // Gives the layer a feature, so that it is present with content and not just by its ID.
          k.pad(k.round(10, 1000000), {1000000, 1000000});
        }
        r.m.CheckBoardLayers();
        const QStringList lines = linesWith(r.m.fMsgs, presence);
        const QStringList expected =
            wanted == present ? QStringList()
                              : QStringList{QStringLiteral("Warning: ") + QLatin1String(row.text) +
                                            QStringLiteral(" does not match layer presence/absence.")};
        EXPECT_EQ(lines, expected) << row.layer << " wanted " << wanted << " present " << present;
      }
    }
  }
}


// The findings of the layer walk and the product cross-checks: each row changes one thing on a
// board that has none of them and names the lines of these checks that change brings, no more and
// no fewer (the stack-up check's own lines are left to its tests).
TEST(ManufBoardLayers, LayerAndProductFindings) {
  using Change = std::function<void(Offline&)>;
  const auto layer = [](int32_t id) { return [id](Offline& r) { LayerKit k(r.m, id); }; };
  // Long lines are 2 mm and short ones 0.5 mm, in rows of their own at different heights. Pads,
  // long and short lines are given apart because the guess about a negative layer weighs all
  // three.
  const auto cu = [](int pads, int longLines, int shortLines) {
    return [=](Offline& r) {
      LayerKit k(r.m, 1280, QStringLiteral("12345-02.gbr"));
      TQelShape* s = k.round(10, 300000);
      for (int i = 0; i < pads; ++i) k.pad(s, {i * mm, 20 * mm});
      for (int i = 0; i < longLines; ++i) k.line(s, {i * mm, 30 * mm}, {i * mm, 32 * mm});
      for (int i = 0; i < shortLines; ++i) k.line(s, {i * mm, 40 * mm}, {i * mm, 40 * mm + 500000});
    };
  };
  // One pad with the given aperture, and one line so that the pad alone does not look negative.
  const auto cuWith = [](std::function<std::unique_ptr<TQelShape>()> make) {
    return [make](Offline& r) {
      LayerKit k(r.m, 1280, QStringLiteral("12345-02.gbr"));
      auto s = make();
      s->SetTag(17);
      k.pad(k.l.FShapes.Add(std::move(s)), {5 * mm, 5 * mm});
      k.line(k.round(10, 300000), {mm, mm}, {mm, 2 * mm});
    };
  };
  const auto both = [](Change a, Change b) { return [=](Offline& r) { a(r); b(r); }; };
  const QString cuName = TQelLayerID(1280).LayerName();
  // The guess rests on the proportion of pads to lines. With 3 segments the bound is 1.5 x 3 =
  // 4.5, rounded to 4, so 5 pads are suspicious and 4 are not.
  const QString negative = QStringLiteral("Warning: Layer ") + cuName +
                           QStringLiteral(" might be a negative layer even though it is set to positive. Please check.");
  const QString viaFilling = QStringLiteral("Warning: Via Filling property does not match the most complex Via Filling layer (if any).");
  const QString rohs = QStringLiteral("Warning: This board might be set to \"Standard ROHS\". It should be set to Lead-Free HASL to avoid confusion.");
  const QString brenvik = QStringLiteral("Warning: This board has standard surface and MIGHT only have been product at Brenvik Factory. "
                                         "Please check the surface is correct (customer might expect electroless tin).");
  const QString masks = QStringLiteral("Info: Soldermask colors on top and bottom side are different. It is easier to produce with the same colors.");
  const QString legends = QStringLiteral("Info: Legend colors on top and bottom side are different. It is easier to produce with the same colors.");
  // clang-format off
  const struct { const char* name; Change change; QStringList lines; } kRows[] = {
      {"negative copper", layer(1540), {QStringLiteral("Warning: Negative copper layer ") + TQelLayerID(1540).LayerName() + QStringLiteral(" found. Convert to positive!!")}},
      {"remarks", layer(4096), {QStringLiteral("Warning: This file contains a Remark layer. It will be included in the files to the manufacturer.")}},
      {"macro aperture", cuWith([] {
         // A macro aperture with a single round part; the kind of the shape matters, not what is
         // in it.
         auto s = std::make_unique<TQelShUserShape>();
         s->AddShape(std::make_unique<TQelShBasic>(mm, ShRound, 0.0f), 0, 0, true);
         return s;
       }), {QStringLiteral("Info: There are macro apertures on layer ") + cuName}},
      {"undefined aperture", cuWith([] { return std::make_unique<TQelShTab>(mm, 0, 0, 0, 0, 0); }),
       {QStringLiteral("Error: Undefined shape D17 on layer ") + cuName + QStringLiteral(": TQelShTab")}},
      {"30 pads, 10 long and 12 short lines", cu(30, 10, 12), {negative}},
      {"26 pads, 20 long and 19 short lines", cu(26, 20, 19), {}},
      {"30 pads, 25 long and 25 short lines", cu(30, 25, 25), {}},
      {"40 pads and 50 long lines", cu(40, 50, 0), {}},
      // 1.5 x 3 segments is 4.5, a whole 4 (halves to even): five pads are more.
      {"5 pads and 3 short lines", cu(5, 0, 3), {negative}},
      {"4 pads and 3 short lines", cu(4, 0, 3), {}},
      {"via filling without its layer", [](Offline& r) { r.m.fProdB->SetViaFilling(1); }, {viaFilling}},
      {"via filling layer without the property", layer(370), {viaFilling}},
      {"the most complex via filling layer", both(both(layer(370), layer(371)), [](Offline& r) { r.m.fProdB->SetViaFilling(3); }), {}},
      {"a less complex via filling", both(both(layer(370), layer(371)), [](Offline& r) { r.m.fProdB->SetViaFilling(2); }), {viaFilling}},
      {"impedance control", [](Offline& r) { r.m.fProdB->SetImpCtl(true); },
       {QStringLiteral("Info: Board has impedance control. There MUST be info about impedances in comment or separate file.")}},
      {"half-moon holes", [](Offline& r) { r.m.fProdB->SetHalfMoon(true); },
       {QStringLiteral("Info: Board has castellated/half-moon holes. Please check if this is correct.")}},
      {"countersink", [](Offline& r) { r.m.fProdB->SetCountersink(true); },
       {QStringLiteral("Info: Board has countersink holes. Please add info about the countersink.")}},
      {"hi-res legend", both(layer(1025), [](Offline& r) { r.m.fProdB->SetLegendBotID(11); }),
       {QStringLiteral("Warning: Board has Hi-res notation. This is not recommended. Please enlarge texts if possible and set to standard resolution.")}},
      {"legend colour 10", both(layer(769), [](Offline& r) { r.m.fProdB->SetLegendTopID(10); }), {}},
      {"IPC class 3", [](Offline& r) { r.m.fProdB->SetIPCClass(3); }, {QStringLiteral("Info: IPC class is: 3")}},
      {"IPC class 4", [](Offline& r) { r.m.fProdB->SetIPCClass(4); }, {QStringLiteral("Info: IPC class is: 2+")}},
      {"finish 1, new product", [](Offline& r) { r.m.fProdB->SetFinishID(1); r.m.fProdB->SetProdID(208000); }, {rohs}},
      {"finish 1, old product", [](Offline& r) { r.m.fProdB->SetFinishID(1); r.m.fProdB->SetProdID(207999); }, {brenvik}},
      {"two colours of mask and legend", [&](Offline& r) {
         // The four layers are added because colours 1 and 3 want them; without them the lines
         // about absent layers would come too. Both sides then differ in mask and legend, which is
         // the pair of lines expected.
         for (int32_t id : {768, 1024, 769, 1025}) layer(id)(r);
         TManufProduct& p = *r.m.fProdB;
         p.SetLayers(2); p.SetSolderTopID(1); p.SetSolderBotID(3); p.SetLegendTopID(1); p.SetLegendBotID(3);
       }, {masks, legends}},
      {"two colours of a single-sided board", [&](Offline& r) {
         for (int32_t id : {768, 1024}) layer(id)(r);
         TManufProduct& p = *r.m.fProdB;
         p.SetLayers(1); p.SetSolderTopID(1); p.SetSolderBotID(3);
       }, {}},
      {"one side without mask", [&](Offline& r) {
         // Only the top has a mask, and colour 2 on the bottom wants none. Two different numbers
         // are then no difference in colour, so nothing is said.
         layer(768)(r);
         TManufProduct& p = *r.m.fProdB;
         p.SetLayers(2); p.SetSolderTopID(1); p.SetSolderBotID(2);
       }, {}},
      {"paste download without paste", [](Offline& r) { r.m.fTarget = mtPaste; },
       {QStringLiteral("Error: Download customer paste mask file, but no paste files exists.")}},
      {"paste download with paste", both(layer(1031), [](Offline& r) { r.m.fTarget = mtPaste; }), {}},
  };
  // clang-format on
  const auto run = [](const Change& change) {
    Offline r(1, true);
    plainBoard(r.m);
    if (change) change(r);
    r.m.CheckBoardLayers();
    return r.m.fMsgs;
  };
  // As with the rout layer, each line in the table is watched in each row, so a change that also
  // triggers another row's line is caught.
  QSet<QString> checked;
  for (const auto& row : kRows) checked.unite(QSet<QString>(row.lines.begin(), row.lines.end()));
  // The unchanged board is run once and must have none of the watched lines. Its other lines are
  // not compared.
  const QStringList plain = run(nullptr);
  for (const QString& line : plain) EXPECT_FALSE(checked.contains(line)) << line.toStdString();
  for (const auto& row : kRows) {
    QStringList added;
    for (const QString& line : run(row.change))
      if (checked.contains(line)) added << line;
    EXPECT_EQ(added, row.lines) << row.name;
  }
}

// The layers of a board tell the stack-up check whether it has the flex/rigid area (by name,
// ignoring case, or by its layer) and whether it has the cover layers or stiffeners of a flex board.
TEST(ManufBoardLayers, FlexAreaAndCoverLayersReachTheStackupCheck) {
  const QString noArea = QStringLiteral("Error: Rigid flex PCB MUST contain info about flex/rigid area. Include a "
                                        "gerber-file called \"-FlexArea.gbr\" or \"-RigidArea.gbr\".");
  const QString notFlex = QStringLiteral("Warning: This board has layers for flex/rigid-flex boards, but is not set as such.");
  // clang-format off
  const struct { int32_t type; int32_t layer; const char* name; bool cam; QStringList present, absent; } kCases[] = {
      {9, 0,    "",                   true,  {noArea}, {}},
      {9, 4096, "12345-FLEX.gbr",     true,  {}, {noArea}},
      {9, 4096, "12345-Area.gbr",     true,  {}, {noArea}},
      {9, 4096, "12345-rigid.gbr",    true,  {}, {noArea}},
      {9, 284,  "12345-21.gbr",       true,  {}, {noArea}},
      {1, 0,    "",                   true,  {}, {notFlex}},
      {1, 384,  "12345-cvt.gbr",      true,  {notFlex}, {}},
      {1, 385,  "12345-cvb.gbr",      true,  {notFlex}, {}},
      {1, 393,  "12345-stt.gbr",      true,  {notFlex}, {}},
      {1, 394,  "12345-stb.gbr",      true,  {notFlex}, {}},
      {1, 272,  "12345-drt.gbr",      true,  {}, {notFlex}},
      {9, 393,  "12345-stt.gbr",      true,  {noArea}, {notFlex}},
      // Outside CAM mode the board is not held against its stack-up.
      {9, 0,    "",                   false, {}, {noArea}},
      {1, 393,  "12345-stt.gbr",      false, {}, {notFlex}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    // Names type, layer, file and mode, because several rows share the first two and a failure has
    // to tell them apart.
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.layer) + " " + c.name + (c.cam ? " CAM" : ""));
    Offline r(c.type, c.cam);
    plainBoard(r.m);
    r.m.fProdB->SetLayers(2);
    // Two flexible layers on the rigid-flex boards fit the type, so the warning about a flexible
    // count of 0 stays out.
    r.m.fProdB->SetFlexLayers(c.type == 9 ? 2 : 0);
    // Layer 0 in a row means that no layer is added.
    if (c.layer) {
      LayerKit k(r.m, c.layer, QString::fromLatin1(c.name));
      k.pad(k.round(10, mm), {mm, mm});
    }
    // Starts from the layer walk and not from CheckStackup, because the point is that the walk
    // finds the two facts and passes them on. A remark layer counts by a word in its name, layer
    // 284 by its ID, and a depth rout layer is no sign of a flex board.
    r.m.CheckBoardLayers();
    for (const QString& line : c.present) EXPECT_TRUE(r.m.fMsgs.contains(line)) << r.m.LogText().toStdString();
    for (const QString& line : c.absent) EXPECT_FALSE(r.m.fMsgs.contains(line)) << line.toStdString();
  }
}

// The bottom side pairs its own copper and mask, and past 15 findings of a kind only the count is told.
TEST(ManufBoardLayers, SolderMaskOpeningsOfTheBottomSideStopAtFifteen) {
  Offline r(1, true);
  std::vector<std::tuple<int, int32_t, int32_t>> holes;
  // Sixteen holes, 3 mm apart: one more than is listed in full.
  for (int32_t i = 0; i < 16; ++i) holes.emplace_back(0, i * 3 * mm, 0);
  TQelLayerItem& drill = drillLayer(*r.m.fBoard->Step(), {{1, 1000000, ""}}, holes);
  for (qsizetype i = 0; i < 16; ++i)
    dynamic_cast<TQelFeMech*>(drill.FSets.GetItem(0)->FFeatures.GetItem(i))->SetPlating(false);
  LayerKit cu(r.m, 1281, QStringLiteral("12345-09.gbr"));
  LayerKit mask(r.m, 1024, QStringLiteral("12345-07.gbr"));
  LayerKit topMask(r.m, 768, QStringLiteral("12345-05.gbr"));  // openings on the wrong side count for nothing
  TQelShape* p = cu.round(10, 1500000);
  TQelShape* m = topMask.round(10, 1600000);
  for (int32_t i = 0; i < 16; ++i) {
    // Copper pads on the bottom, matched by openings on the top mask only. The unplated holes get
    // top openings as well, so a check that took the wrong side's mask would find nothing to
    // report.
    cu.pad(p, {i * 3 * mm, 50 * mm});
    topMask.pad(m, {i * 3 * mm, 50 * mm});
    topMask.pad(m, {i * 3 * mm, 0});
  }
  r.m.CheckSolderMaskOpenings();
  const QString name = TQelLayerID(1281).LayerName();
  QStringList expected;
  // Pads and holes are counted apart, so each kind lists its own fifteen and then its own closing
  // line. The x values run 0.0, 3.0 and so on up to 42.0 mm.
  for (int i = 0; i < 15; ++i)
    expected << QStringLiteral("Warning: Possible missing SM opening for PAD on ") + name +
                    QStringLiteral(" at: (%1.0, 50.0) @SPB").arg(i * 3);
  expected << QStringLiteral("Info: Only the first 15 of 16 missing SM openings warnings are listed. @SPB");
  for (int i = 0; i < 15; ++i)
    expected << QStringLiteral("Warning: Possible missing SM opening for NP-HOLE on ") + name +
                    QStringLiteral(" at: (%1.0, 0.0) @SHB").arg(i * 3);
  expected << QStringLiteral("Info: Only the first 15 of 16 missing SM openings warnings are listed. @SHB");
  EXPECT_EQ(r.m.fMsgs, expected);
}

// The opening check reads at most 10,001 holes and says that it stopped.
TEST(ManufBoardLayers, SolderMaskOpeningsStopAfterTenThousandHoles) {
  Offline r(1, true);
  std::vector<std::tuple<int, int32_t, int32_t>> holes;
  // 10 µm apart, so the hole at index 10000 is at 10000 x 10000 = 100,000,000 units, the 100.0 mm
  // in the expected line. The holes overlap, which this check does not look at.
  for (int32_t i = 0; i < 10002; ++i) holes.emplace_back(0, i * 10000, 0);
  TQelLayerItem& drill = drillLayer(*r.m.fBoard->Step(), {{1, 300000, ""}}, holes);
  // The last hole that is read and the first one that is not are made unplated. Only the former
  // may be reported, and that pins the stop to exactly 10,001 holes.
  for (qsizetype i : {qsizetype(10000), qsizetype(10001)})
    dynamic_cast<TQelFeMech*>(drill.FSets.GetItem(0)->FFeatures.GetItem(i))->SetPlating(false);
  LayerKit cu(r.m, 1280);
  LayerKit mask(r.m, 768);
  r.m.CheckSolderMaskOpenings();
  EXPECT_EQ(r.m.fMsgs,
            (QStringList{QStringLiteral("Warning: Board has 10002 through holes. Only the first 10k holes have been checked for "
                                        "solder mask openings."),
                         QStringLiteral("Warning: Possible missing SM opening for NP-HOLE on ") + TQelLayerID(1280).LayerName() +
                             QStringLiteral(" at: (100.0, 0.0) @SHT")}));
}
}  // namespace

// In CAM mode an order-specification word in an @OC line asks for the product's specification,
// and the comment blocks follow in their order, each under its title.
TEST(ManufChecks, CamCommentsWarnAndFollowInTheirOrder) {
  Offline r(1, true);
  TManufProduct& p = *r.m.fProd;
  // Two @OC lines with an ordinary one between them. Only the first holds a specification word,
  // IPC=3, so only that one is to be moved to the specification; "ship friday" is just listed.
  p.SetCmtPopup(QStringLiteral("@OC: IPC=3 please\r\nDeliver in one box\r\n@OC: ship friday"));
  p.fOwnerCmt = QStringLiteral("Owner says hello");
  p.SetOwnerName(QStringLiteral("Acme"));
  // With the customer target the titles say that the comments were not added to the specification,
  // so somebody has to act on them.
  r.m.fTarget = mtCust;
  r.m.RunChecks();
  EXPECT_EQ(
      r.m.fMsgs.filter(QRegularExpression(QStringLiteral("^(Comment|Warning: the following @OC)"))),
      (QStringList{
          QStringLiteral("Warning: the following @OC-comment should be deleted and added to "
                         "product/order specifications: @OC: IPC=3 please"),
          QStringLiteral("Comment: PRODUCT comment, NOT added to specification.txt:"),
          QStringLiteral("Comment content: Deliver in one box"),
          QStringLiteral("Comment: OC comments NOT added to specification.txt:"),
          QStringLiteral("Comment content: IPC=3 please"),
          QStringLiteral("Comment content: ship friday"),
          QStringLiteral("Comment: CUSTOMER (Acme) comment, NOT added to specification.txt:"),
          QStringLiteral("Comment content: Owner says hello")}));
}

// A comment typed line by line ends with a break; it lists its lines and no empty one after them.
TEST(ManufChecks, CommentLinesEndWithTheLastTypedLine) {
  Offline r(1, true);
  // Starts from an empty log, so the title and the two lines are compared as the whole result.
  r.m.fMsgs.clear();
  // Ends with CR LF, so splitting leaves an empty third piece; no "Comment content" line may be
  // written for it.
  r.m.AddCommentLines(QStringLiteral("first\r\nsecond\r\n"), QStringLiteral("Comment"));
  EXPECT_EQ(r.m.fMsgs, (QStringList{QStringLiteral("Comment: Comment added to specification.txt:"),
                                    QStringLiteral("Comment content: first"),
                                    QStringLiteral("Comment content: second")}));
}
