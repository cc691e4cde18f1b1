#include "fileset/ImportFiles.h"

#include "fileset/MappedFileBuffer.h"
#include "fileset/trnFileMapper.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

std::unique_ptr<QBuffer> bytes(const QByteArray& data) {
  auto b = std::make_unique<QBuffer>();
  b->setData(data);
  return b;
}

TImportFile* add(
    TImportFiles& set, int32_t id, const char* name, TFileType ft, const QByteArray& data = "x") {
  return set.Add(std::make_unique<TImportFile>(id, QString::fromUtf8(name), ft, bytes(data)));
}

QByteArray orgBytes(const TImportFile& f) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  f.GetOrgStream(out);
  return out.data();
}

}  // namespace

// The three common parts differ in what they collect and in how short a result may be.
TEST(ImportFiles, CommonParts) {
  struct Case {
    std::vector<std::pair<const char*, TFileType>> files;
    const char* part;
    const char* drill;
    const char* ext;
  };
  const Case cases[] = {
      {{{"board-top.gbr", ftXGerber}, {"board-bot.gbr", ftXGerber}, {"board-gto.gbr", ftXGerber}},
       "board-",
       "board-",
       ".gbr"},
      {{{"x.GTL", ftXGerber}, {"x.GBL", ftXGerber}, {"x.GTO", ftXGerber}}, "", "x", ".G"},
      // "ab" is too short to be the common part of the Gerber names, not of the drill names.
      {{{"ab1.gbr", ftXGerber},
        {"ab2.gbr", ftXGerber},
        {"ab1.drl", ftExcellon},
        {"ab2.drl", ftDrill}},
       "",
       "ab",
       ".gbr"},
      // Containment anywhere: a one-letter prefix ends the search (and is too short for the
      // Gerber part); no common prefix at all: the suffix pass.
      {{{"top_proj.gbr", ftGerber}, {"proj_bot.gbr", ftGerber}}, "", "t", ".gbr"},
      {{{"xproject.gbr", ftGerber}, {"myproject.gbr", ftGerber}}, "project", "project", ".gbr"},
      // Without Gerber files every file counts; a single name is kept whole.
      {{{"readme.txt", ftText}}, "readme", "readme", ".txt"},
      {{}, "", "", ""},
  };
  for (const Case& c : cases) {
    TImportFiles set;
    int32_t id = 1;
    for (const auto& [name, ft] : c.files) add(set, id++, name, ft);
    SCOPED_TRACE(c.files.empty() ? "empty" : c.files.front().first);
    EXPECT_EQ(set.CommonPart(), QString::fromUtf8(c.part));
    EXPECT_EQ(set.CommonPartDrill(), QString::fromUtf8(c.drill));
    EXPECT_EQ(set.CommonExtStr(), QString::fromUtf8(c.ext));
  }
}

// A hostile name must not make the common-part search slow or fail.
TEST(ImportFiles, CommonPartOfLongNames) {
  const QString a = QString(4096, QLatin1Char('7')) + QStringLiteral("x");
  const QString b = QStringLiteral("y") + QString(4096, QLatin1Char('7'));
  EXPECT_EQ(CommonPartOf({a, b}, 3), QString(4096, QLatin1Char('7')));
  EXPECT_FALSE(StartsWithInt32(a));  // 4096 digits are no 32-bit number
  EXPECT_TRUE(StartsWithInt32(QStringLiteral("2147483647x")));
  EXPECT_FALSE(StartsWithInt32(QStringLiteral("2147483648x")));
}

// Both kinds of header come off again: what is published is what the customer sent.
TEST(ImportFiles, HeadersAndOriginalBytes) {
  const QByteArray body = "%FSLAX24Y24*%\r\n%MOIN*%\r\nG04 comment*\r\nX0Y0D02*\r\nM02*\r\n";
  const QString header = QStringLiteral("G04 \u00e9t\u00e9*\r\n%ADD10C,0.01*%\r\n");
  const QByteArray header1252 = "G04 \xe9t\xe9*\r\n%ADD10C,0.01*%\r\n";

  TImportFiles set;
  TImportFile* front = add(set, 1, "a.gbr", ftGerber, body);
  front->AddHeader(header);
  EXPECT_EQ(front->Stream().data(), header1252 + body);
  EXPECT_EQ(front->OrgPos(), header1252.size());
  EXPECT_EQ(orgBytes(*front), body);
  EXPECT_EQ(front->Stream().pos(), 0);

  TImportFile* inserted = add(set, 2, "b.gbr", ftGerber, body);
  inserted->InsertHeader(header);
  const qsizetype at = body.indexOf("G04");
  EXPECT_EQ(inserted->Stream().data(), body.left(at) + header1252 + body.mid(at));
  EXPECT_EQ(inserted->OrgPos(), at + header1252.size());
  EXPECT_EQ(orgBytes(*inserted), body);

  // No '%' at all, and a file that is nothing but parameter blocks.
  for (const QByteArray& other : {QByteArray("G04 x*\nM02*\n"), QByteArray("%MOIN*%\r\n")}) {
    TImportFile* f = add(set, 3, "c.gbr", ftGerber, other);
    f->InsertHeader(QStringLiteral("H"));
    EXPECT_EQ(f->Stream().data(), other.startsWith('%') ? other + "H" : "H" + other);
    EXPECT_EQ(orgBytes(*f), other);
  }
}

TEST(ImportFiles, LookupsAndCounts) {
  TImportFiles empty;
  EXPECT_EQ(empty.IndexOf(1), -1);
  EXPECT_EQ(empty.CountImageFiles(), 0);
  EXPECT_TRUE(empty.CommonExt());
  EXPECT_TRUE(empty.CommonGbrFileCount());
  EXPECT_TRUE(empty.NamesOnlyByNumbers());
  EXPECT_EQ(empty.GetIndexOfMaxReadmeHits(), -1);

  TImportFiles set;
  TImportFile* a = add(set, 7, "dir/1-top.GBR", ftXGerber);
  TImportFile* b = add(set, 8, "dir\\2-bot.gbr", ftGerber);
  TImportFile* c = add(set, 9, "holes.drl", ftExcellon);
  add(set, 10, "readme.txt", ftText);
  EXPECT_EQ(a->Name(), QStringLiteral("1-top.GBR"));
  EXPECT_EQ(b->Path(), QStringLiteral("dir\\"));
  EXPECT_EQ(a->Ext(), QStringLiteral(".GBR"));
  EXPECT_EQ(set.IndexOfName(QStringLiteral("1-TOP.gbr")), 0);
  EXPECT_EQ(set.IndexOf(9), 2);

  a->SetLayer(TQelLayerID(1280));
  b->SetLayer(TQelLayerID(1280));
  EXPECT_EQ(set.FileIDOf(1280), 7);  // the first of two on one layer
  EXPECT_EQ(set.NameOfLayerId(1280), QStringLiteral("1-top.GBR"));
  EXPECT_THROW(set.NameOfLayerId(1281), EListError);
  EXPECT_EQ(set.LayerOf(99).ID, 0);  // an unknown file is "Not used", not "Not selected"
  EXPECT_EQ(set.LayerOf(9).ID, -1);

  b->UserLinked = true;
  b->SetFileType(ftGerber);  // the same type still unlinks
  EXPECT_EQ(b->Layer().ID, -1);
  EXPECT_FALSE(b->UserLinked);

  EXPECT_EQ(set.CountImageFiles(), 3);
  EXPECT_EQ(set.CountGerberFiles(), 1);
  EXPECT_EQ(set.CountDrillFiles(), 1);
  EXPECT_EQ(set.ImageNames(), QStringLiteral("1-top.GBR\r\n2-bot.gbr\r\nholes.drl\r\n"));
  EXPECT_TRUE(set.CommonExt());  // compared upper-cased
  EXPECT_TRUE(set.CommonGbrFileCount());
  add(set, 11, "top.gbr", ftXGerber);
  EXPECT_FALSE(set.CommonGbrFileCount());

  c->Style = lyInner;
  c->LayerNumber = 2;
  a->Style = lyInnerNeg;
  EXPECT_EQ(set.GetNextIlNumber(), 3);
  EXPECT_EQ(set.GetNextIlLayerId(true), 1284);
  EXPECT_EQ(set.GetNextIlLayerId(false), 1540);
  EXPECT_EQ(set.CountLayerNuOfIL(2), 1);
  EXPECT_EQ(set.IndexOfStyles(lyInner), TIntArray{2});
  c->Side = lsInner;
  EXPECT_TRUE(set.IsPresent(lsInner, lyInner));
  EXPECT_FALSE(set.IsPresent(lsTop, lyInner));
  EXPECT_EQ(set.CountGerberDrillFiles(), 0);
  a->Style = lyNPDrill;     // an RS-274X file that carries drill data
  set[1]->Style = lyDrill;  // basic Gerber: not counted
  EXPECT_EQ(set.CountGerberDrillFiles(), 1);
  a->Style = lyInnerNeg;
  EXPECT_FALSE(set.HasNonCuLayerNu());
  set[4]->Style = lySolder;
  set[4]->LayerNumber = 0;
  EXPECT_FALSE(set.HasNonCuLayerNu());
  set[4]->LayerNumber = 1;
  EXPECT_TRUE(set.HasNonCuLayerNu());

  set[1]->ReadMeMatchCnt = 3;
  set[3]->ReadMeMatchCnt = 3;
  EXPECT_EQ(set.GetIndexOfMaxReadmeHits(), 1);
  set.ResetTextLink(false);
  EXPECT_EQ(c->Style, lyNone);
  EXPECT_EQ(c->GuessedLayerId, -2);
  EXPECT_EQ(set[1]->ReadMeMatchCnt, 3);
  EXPECT_EQ(a->Layer().ID, 1280);  // links stay
  set.ResetTextLink(true);
  EXPECT_EQ(set[1]->ReadMeMatchCnt, -1);
  set.ResetReadMeText();
  EXPECT_EQ(set[1]->ReadMeMatchCnt, 0);

  const TtrnFile t = a->AsTtrnFile();
  EXPECT_EQ(t.Name, QStringLiteral("1-top.GBR"));
  EXPECT_EQ(t.LayerID, 1280);
  EXPECT_EQ(t.Stream, &a->Stream());  // shared, not copied
}

TEST(ImportFiles, MissingFileRaises) {
  EXPECT_THROW(TImportFile(1, QStringLiteral("/nonexistent/x.gbr"), ftGerber, nullptr), EFileError);
}

// A large file is kept as a copy of its own: whatever becomes of the original after it was added,
// the file still shows, publishes and reads back the bytes the customer sent.
TEST(ImportFiles, LargeFileKeepsItsBytesWhateverBecomesOfTheOriginal) {
  QByteArray body = "%FSLAX24Y24*%\r\n%MOIN*%\r\n";
  for (int i = 0; body.size() < MappedFileBuffer::kMinSize + 4096; ++i)
    body += "X" + QByteArray::number(i * 7) + "Y" + QByteArray::number(i * 13) + "D03*\r\n";
  body += "M02*\r\n";
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.gbr"));
  const auto writeOriginal = [&](const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));  // rewritten in place
    ASSERT_EQ(f.write(bytes), bytes.size());
  };
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"left alone", [] {}},
      {"rewritten in place", [&] { writeOriginal(QByteArray(body.size(), 'Z')); }},
      {"truncated", [&] { writeOriginal(QByteArray()); }},
      {"deleted", [&] { ASSERT_TRUE(QFile::remove(path)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeOriginal(body);
    TImportFile f(1, path, ftGerber, nullptr);
    auto* mapped = dynamic_cast<MappedFileBuffer*>(&f.Stream());
    ASSERT_NE(mapped, nullptr);
    c.change();
    mapped->ReleasePages();  // read again from the copy, not from memory
    EXPECT_EQ(f.Size(), body.size());
    EXPECT_TRUE(f.Stream().data() == body);
    EXPECT_TRUE(orgBytes(f) == body);
    const std::unique_ptr<QFile> copy = mapped->OpenCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->readAll() == body);
    // The copy has no name in the temporary folder, so nothing is left behind there.
    EXPECT_EQ(QDir(GetTempFolder()).entryList({QStringLiteral("import-*")}, QDir::Files), QStringList());

    // A header is written into a private copy of the bytes: the customer's stay as they were, and
    // the reader is no longer handed the file, which lacks the header.
    f.AddHeader(QStringLiteral("G04 header*\r\n"));
    EXPECT_TRUE(f.Stream().data() == "G04 header*\r\n" + body);
    EXPECT_TRUE(orgBytes(f) == body);
    EXPECT_EQ(mapped->OpenCopy(), nullptr);
  }
}

// Small files are held in memory as they always were.
TEST(ImportFiles, SmallFileIsHeldInMemory) {
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("small.gbr"));
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("%MOIN*%\r\nM02*\r\n");
  out.close();
  const TImportFile f(1, path, ftGerber, nullptr);
  EXPECT_EQ(dynamic_cast<MappedFileBuffer*>(&f.Stream()), nullptr);
  EXPECT_EQ(f.Stream().data(), QByteArray("%MOIN*%\r\nM02*\r\n"));
}

// A file whose size changes while it is copied is refused with its name, not kept cut short or
// with bytes of two versions; the size stands in for a writer still at work on it.
TEST(ImportFiles, LargeFileChangingWhileCopiedIsRefused) {
  struct Growing : QFile {
    using QFile::QFile;
    qint64 extra = 0;
    qint64 size() const override { return QFile::size() + extra; }
  };
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("moving.gbr"));
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QByteArray(MappedFileBuffer::kMinSize, 'X'));
  out.close();
  for (const qint64 extra : {qint64(0), qint64(1), qint64(-1)}) {
    SCOPED_TRACE(extra);
    Growing f(path);
    f.extra = extra;
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    if (extra == 0) {
      const auto copy = MappedFileBuffer::Copy(f);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->data(), QByteArray(MappedFileBuffer::kMinSize, 'X'));
      continue;
    }
    try {
      MappedFileBuffer::Copy(f);
      ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
      EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QStringLiteral("changed while it was being read")));
    }
  }
}
