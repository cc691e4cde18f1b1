#include "backend/LoggedInServerTest.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "server/ServerDb.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "widgets/OpenDocument.h"
#include "widgets/OpenDocumentCopy.h"
#include "specs/fraProdSpecAssy.h"
#include "specs/fraProdSpecMech.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

// Failures show texts as texts.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

const QByteArray kPdf = "%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";

// The specification frames against the local server, logged in as the demo company.
class SpecFramesServer : public LoggedInServerTest {
protected:
  void SetUp() override {
    LoggedInServerTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(dmAccessZIV, access.get());
  }

  // A product published with these lines (and members), related to others; its ID.
  static int32_t publish(const QString& nvps,
                         const QList<std::pair<QString, QByteArray>>& members = {},
                         const QList<int32_t>& related = {}) {
    std::unique_ptr<QBuffer> zipStream;
    QByteArray zip;
    if (!members.isEmpty()) {
      ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
      for (const auto& [name, bytes] : members) archive.Add(name, bytes);
      zip = archive.Commit();
      zipStream = std::make_unique<QBuffer>(&zip);
      zipStream->open(QIODevice::ReadOnly);
    }
    return dmBrowserZIV().PublishProduct(nvps, 0, zipStream.get(), related);
  }

  static std::unique_ptr<TtrnProduct> stored(int32_t id) {
    auto p = std::make_unique<TtrnProduct>(
        dmBrowserZIV().GetProductSpecs(id)->FieldByName(u"nvps"_s).AsString());
    p->SetProdID(id);
    return p;
  }
};

// Records what would be handed to the desktop.
struct Launcher {
  Launcher() {
    previous = setDocumentLauncher([this](const QUrl& url) {
      opened << url;
      return true;
    });
  }
  ~Launcher() { setDocumentLauncher(previous); }
  QList<QUrl> opened;
  DocumentLauncher previous;
};

}  // namespace

TEST_F(SpecFramesServer, MechanicalPartDocuments) {
  const int32_t id = publish(
      u"ProductTypeID=25\r\nProductNumber=P100\r\nProductName=Bracket\r\nStyleID=11\r\nSizeX=40"_s,
      {{u"BoardSpecs.txt"_s, "ProductName=Bracket"},
       {u"PublishInfo.txt"_s, "x"},
       {u"part.stl"_s, "solid x"},
       {u"part.vrml"_s, "#VRML"},
       {u"drawing.pdf"_s, kPdf}});
  ASSERT_GT(id, 0);
  std::unique_ptr<TtrnProduct> stored_ = stored(id);
  TtrnProduct& p = *stored_;
  TfraProdSpecMech f;
  f.EnableProductControls(true);
  f.SetProduct(&p);
  ASSERT_EQ(f.DocCount(), 1);
  EXPECT_EQ(f.GetDocName(0), u"drawing.pdf"_s);
  EXPECT_EQ(f.pnlDocs->title(), u"1 attached document file"_s);

  // Attaching: specification, publish and 3-D files and duplicates are refused.
  QTemporaryDir dir;
  for (const QString& name :
       {u"BoardSpecs.txt"_s, u"model.step"_s, u"model.vrml"_s, u"DRAWING.pdf"_s, u"notes.txt"_s}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes\n");
  }
  {
    ScriptedMessages messages;
    ScriptedInputs inputs({}, {dir.filePath(u"BoardSpecs.txt"_s), dir.filePath(u"model.step"_s),
                               dir.filePath(u"model.vrml"_s), dir.filePath(u"DRAWING.pdf"_s), u""_s,
                               dir.filePath(u"notes.txt"_s)});
    for (int i = 0; i < 6; ++i) f.AddFile();
    EXPECT_EQ(messages.texts(),
              (QStringList{u"BoardSpecs.txt may not be attached to a mechanical product"_s,
                           u"model.step may not be attached to a mechanical product"_s,
                           u"model.vrml may not be attached to a mechanical product"_s,
                           u"A file named DRAWING.pdf already exists in this product"_s}));
    EXPECT_EQ(inputs.fileRequests()[0].title, u"Attach file to product"_s);
    EXPECT_TRUE(inputs.fileRequests()[0].filters.startsWith(u"PDF files (*.pdf)"_s));
  }
  EXPECT_EQ(f.DocCount(), 2);
  EXPECT_EQ(f.pnlDocs->title(), u"2 attached document files"_s);
  EXPECT_TRUE(dmBrowserZIV().GetProductFileList(id).contains(u"notes.txt"_s));
  EXPECT_EQ(dmBrowserZIV().GetProductContent(id, u"notes.txt"_s)->data(), QByteArray("notes\n"));

  // "Save as" proposes the product number in front, and writes the server's bytes.
  {
    const QString target = dir.filePath(u"saved.pdf"_s);
    ScriptedInputs inputs({}, {target});
    f.SaveDocAs(0);
    ASSERT_EQ(inputs.fileRequests().size(), 1u);
    EXPECT_EQ(inputs.fileRequests()[0].fileName, u"P100-drawing.pdf"_s);
    EXPECT_EQ(inputs.fileRequests()[0].title, u"Save file as..."_s);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), kPdf);
  }

  // A member name from the server never leaves the private folder; only documents open. The
  // server refuses such names when adding them, but an archive stored before (or by another
  // server) may still carry them: the archive is put in place as such a server left it.
  const int32_t odd = publish(u"ProductTypeID=25\r\nProductNumber=P101\r\nProductName=Odd names"_s,
                              {{u"x.pdf"_s, kPdf}});
  ASSERT_GT(odd, 0);
  {
    ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
    archive.Add(u"../x.pdf"_s, kPdf);
    archive.Add(u"tool.sh"_s, "#!/bin/sh\nrm -rf ~\n");
    serverDb(server->DbPath(), u"UPDATE products SET archive = ? WHERE id = ?"_s, {archive.Commit(), odd});
  }
  std::unique_ptr<TtrnProduct> oddProduct = stored(odd);
  f.SetProduct(oddProduct.get());
  const QStringList names = [&] {
    QStringList l;
    for (int i = 0; i < f.DocCount(); ++i) l << f.GetDocName(i);
    return l;
  }();
  ASSERT_TRUE(names.contains(u"../x.pdf"_s)) << names.join(u',').toStdString();
  Launcher launcher;
  f.OpenDoc(static_cast<int>(names.indexOf(u"../x.pdf"_s)));
  const QString copy = f.LastOpenedCopy();
  ASSERT_FALSE(copy.isEmpty());
  EXPECT_EQ(QFileInfo(copy).absolutePath() + u"/"_s,
            QFileInfo(documentCopyFolder()).absoluteFilePath());
  EXPECT_EQ(QFileInfo(copy).fileName(), u"x.pdf"_s);
  EXPECT_FALSE(QFile::exists(QFileInfo(documentCopyFolder() + u"../x.pdf"_s).absoluteFilePath()));
  ASSERT_EQ(launcher.opened.size(), 1);
  EXPECT_EQ(launcher.opened[0].toLocalFile(), QFileInfo(copy).absoluteFilePath());
  {
    ScriptedMessages messages{mrNo};
    f.OpenDoc(static_cast<int>(names.indexOf(u"tool.sh"_s)));
    EXPECT_EQ(
        messages.texts(),
        QStringList{
            u"tool.sh is not a document that can be opened here.\r\nDo you wish to save it as a file?"_s});
  }
  EXPECT_EQ(launcher.opened.size(), 1);
  EXPECT_TRUE(f.LastOpenedCopy().isEmpty());
}

// A listed document that the server no longer holds (the archive changed since the list was
// read): one error box naming it, and neither the desktop nor a save dialog is reached.
TEST_F(SpecFramesServer, MechanicalPartDocumentTheServerCannotDeliver) {
  const int32_t id = publish(u"ProductTypeID=25\r\nProductNumber=P102\r\nProductName=Gone"_s,
                             {{u"drawing.pdf"_s, kPdf}});
  ASSERT_GT(id, 0);
  std::unique_ptr<TtrnProduct> p = stored(id);
  TfraProdSpecMech f;
  f.SetProduct(p.get());
  ASSERT_EQ(f.DocCount(), 1);
  {
    ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
    archive.Add(u"other.pdf"_s, kPdf);
    serverDb(server->DbPath(), u"UPDATE products SET archive = ? WHERE id = ?"_s,
             {archive.Commit(), id});
  }
  Launcher launcher;
  ScriptedMessages messages;
  ScriptedInputs noFileQuestion;
  EXPECT_FALSE(f.GetDoc(0).has_value());
  f.OpenDoc(0);
  f.SaveDocAs(0);
  EXPECT_EQ(messages.texts(), QStringList(3, u"Failed to retrieve drawing.pdf"_s));
  EXPECT_TRUE(launcher.opened.isEmpty());
  EXPECT_TRUE(f.LastOpenedCopy().isEmpty());
}

// Which product types each link offers: a stencil of either kind, a panel of any panel type.
TEST_F(SpecFramesServer, AssemblyLinksOfferTheFittingTypes) {
  const struct {
    int32_t type;
    const char* number;
  } published[] = {{1, "T1"},   {2, "T2"},   {3, "T3"},   {4, "T4"},   {5, "T5"},  {6, "T6"},
                   {7, "T7"},   {8, "T8"},   {9, "T9"},   {11, "T11"}, {12, "T12"}, {14, "T14"},
                   {15, "T15"}, {16, "T16"}, {17, "T17"}};
  std::vector<int32_t> ids;
  for (const auto& row : published)
    ASSERT_GT(ids.emplace_back(publish(u"ProductTypeID="_s + QString::number(row.type) + u"\r\nProductNumber="_s +
                          QString::fromLatin1(row.number) + u"\r\nProductName=Kind"_s,
                      {}, {3})),
              0)
        << row.type;
  std::unique_ptr<TtrnProduct> p = stored(3);
  TfraProdSpecAssy f;
  f.EnableProductControls(true);
  f.SetProduct(p.get());
  auto numbers = [&](int tag) {
    QStringList got;
    for (const QString& entry : f.LinkCandidates(tag)) got << entry.section(u':', 0, 0);
    got.sort();
    return got;
  };
  EXPECT_EQ(numbers(2), (QStringList{u"T2"_s, u"T6"_s}));
  EXPECT_EQ(numbers(3), (QStringList{u"T11"_s, u"T12"_s, u"T15"_s, u"T16"_s, u"T3"_s, u"T4"_s,
                                     u"T7"_s, u"T8"_s}));
  // The server is shared by the suite: the next test sees none of these.
  for (int32_t id : ids)
    serverDb(server->DbPath(), u"DELETE FROM related WHERE productid = ? OR relatedid = ?"_s, {id, id});
}

TEST_F(SpecFramesServer, AssemblyLinkChooser) {
  // The seeded assembly 100003 on board 100001; a stencil related to it and to the panel.
  const int32_t stencil =
      publish(u"ProductTypeID=2\r\nProductNumber=S900\r\nProductName=Top stencil"_s, {}, {3, 2});
  ASSERT_GT(stencil, 0);
  std::unique_ptr<TtrnProduct> stored_ = stored(3);
  TtrnProduct& p = *stored_;
  ASSERT_TRUE(p.IsAssy());
  p.SetAssyPanel(u"100002"_s);
  TfraProdSpecAssy f;
  f.EnableProductControls(true);
  f.SetProduct(&p);
  // Related to both bases, listed once.
  const QStringList once = f.LinkCandidates(2);
  ASSERT_EQ(once.size(), 1) << once.join(u'|').toStdString();
  EXPECT_EQ(once[0], u"S900: Top stencil"_s);  // published without article or description
  {
    ScriptedMessages messages{mrYes};
    f.btnClick(2);
    EXPECT_EQ(messages.texts(),
              QStringList{u"Do you wish to attach stencil product S900 to this PCBA product?"_s});
  }
  EXPECT_EQ(f.edtStencil->text(), u"S900"_s);

  // A second candidate: the unlink entry first, then the other stencil, in a choice.
  const int32_t other =
      publish(u"ProductTypeID=6\r\nProductNumber=S901\r\nProductName=Step stencil"_s, {}, {3});
  ASSERT_GT(other, 0);
  {
    ScriptedMessages messages{mrFirstCommand + 1};
    f.btnClick(2);
    ASSERT_EQ(messages.requests().size(), 1u);
    const MessageRequest& r = messages.requests()[0];
    EXPECT_EQ(r.text, u"Select a stencil product to attach to this PCBA product"_s);
    EXPECT_EQ(r.caption, u"Select stencil product"_s);
    ASSERT_EQ(r.buttons.size(), 2);
    EXPECT_EQ(r.buttons[0], u"None (unlink S900)\r\n"_s);
    EXPECT_TRUE(r.buttons[1].startsWith(u"S901: Step stencil\r\n"_s));
  }
  EXPECT_EQ(f.edtStencil->text(), u"S901"_s);
  f.Product();
  EXPECT_EQ(p.AssyStencil(), u"S901"_s);

  // Nothing of the kind: the information names the bases.
  {
    ScriptedMessages messages;
    f.btnClick(26);
    EXPECT_EQ(
        messages.texts(),
        QStringList{u"There are no depanel fixture products based on product 100001 or 100002"_s});
  }
  f.edtPanel->clear();
  {
    ScriptedMessages messages;
    f.btnClick(23);
    EXPECT_EQ(messages.texts(),
              QStringList{u"There are no solder pallet products based on product 100001"_s});
  }
}
