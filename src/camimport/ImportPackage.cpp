/*
 * Collects the members of a publish package and works out the names and texts they carry. A sink,
 * set on construction to a folder, a zip or an encrypted stream, takes members one at a time,
 * either as finished bytes or through a callback that writes them, and records each name once its
 * member is stored. Commit comes last, since the zip and encrypted forms are completed only there.
 * The free functions around it keep no state: they turn layer rows, file names and messages into
 * strings, and those that pick a free name rely on the caller to pass the names already in use.
 */
#include "camimport/ImportPackage.h"

#include "board/QelData.h"
#include "geometry/QelLayers.h"
#include "platform/Exception.h"
#include "platform/SafeFileName.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

// Surrounding blanks and a sign are accepted, so " 12 " and "-5" pass; an empty text, "1.5" and a
// number beyond 64 bits do not.
bool isWholeNumber(const QString& s) {
  bool ok = false;
  s.trimmed().toLongLong(&ok);
  return ok;
}

// The index counts every shape, including those that keep their name, and starts again for each
// layer of each step: shapes named "12", "" and "x" end up as "12", "91" and "92".
void nameShapesOf(TQelStepItem& step) {
  for (int32_t id : {256, 260}) {
    TQelLayerItem* layer = step.FLayers.GetFirstItemWithLayerID(id);
    if (!layer) continue;
    for (qsizetype i = 0; i < layer->ShapeCount(); ++i) {
      TQelShape* shape = layer->Shapes().GetItem(i);
      if (!isWholeNumber(shape->Name())) shape->SetName(QString::number(90 + i));
    }
  }
}

}  // namespace

// The last line gets its line end too; an empty list gives no bytes at all.
QByteArray PackageText(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text.toLocal8Bit();
}

// In folder mode fZip stays null, which is how Add recognises that mode. The two factories start
// from the empty folder and then replace the memory zip made here.
TPackageSink::TPackageSink(const QString& folder) : fFolder(folder) {
  if (fFolder.isEmpty())
    fZip = std::make_unique<ZipArchive>(QByteArray(), ZipArchive::Mode::ReadWrite);
}

TPackageSink TPackageSink::ZipFile(const QString& path) {
  TPackageSink sink;
  sink.fZip = ZipArchive::NewFile(path);
  return sink;
}

TPackageSink TPackageSink::EncryptedZip(QIODevice& out, const QString& passphrase) {
  TPackageSink sink;
  // Without this, Commit would return the bytes of the unused memory zip after closing the
  // encrypted archive.
  sink.fZip.reset();
  sink.fEncrypted = std::make_unique<TraditionalEncryptedZipWriter>(passphrase, out);
  return sink;
}

// The encrypted case must be tested first: fZip is null there as well, so the folder branch would
// otherwise take the member.
void TPackageSink::Add(const QString& name, const QByteArray& bytes) {
  if (fEncrypted) {
    addEncrypted(name, [&] { fEncrypted->Add(name, bytes); });
    return;
  }
  if (!fZip) {
    // The name may come from a product name or a customer's file: one plain file name only.
    const QString safe = SafeFileName(name);
    if (safe.isEmpty()) throw Exception(QStringLiteral("Unable to save file: invalid name \"") + name + u'"');
    const QString path = QDir(fFolder).filePath(safe);
    // QSaveFile replaces the target only at commit, so a failed write leaves an earlier file of
    // that name intact.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
      throw Exception(QStringLiteral("Unable to save ") + path + QStringLiteral(": ") + out.errorString());
    fNames << safe;
    return;
  }
  fZip->Add(name, bytes);
  fNames << name;
}

bool TPackageSink::AddWritten(const QString& name, const std::function<bool(QIODevice&)>& write) {
  // Empty means either that there is no folder or that the name is refused; both go on to the
  // temporary file, and the refusal is raised only after write() has produced something.
  const QString safe = FolderMode() ? SafeFileName(name) : QString();
  if (!safe.isEmpty()) {
    const QString path = QDir(fFolder).filePath(safe);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
      throw Exception(QStringLiteral("Unable to save ") + path + QStringLiteral(": ") + out.errorString());
    if (!write(out) || out.size() == 0) {
      out.cancelWriting();
      return false;
    }
    if (!out.commit())  // also fails when any write to it failed
      throw Exception(QStringLiteral("Unable to save ") + path + QStringLiteral(": ") + out.errorString());
    fNames << safe;
    return true;
  }
  // The zip's member, or a folder member under a name that is refused once it turns out to have
  // bytes (as Add refuses it).
  QTemporaryFile temp;
  if (!temp.open())
    throw Exception(QStringLiteral("Unable to create a temporary file: ") + temp.errorString());
  if (!write(temp) || temp.size() == 0) return false;
  // A full disk must not pass for a shorter member.
  if (!temp.flush() || temp.error() != QFileDevice::NoError)
    throw Exception(QStringLiteral("Unable to write ") + name + QStringLiteral(": ") + temp.errorString());
  if (fEncrypted) {
    // write() left the position behind its last byte; the encrypted member has to be read from the
    // start.
    temp.seek(0);
    addEncrypted(name, [&] { fEncrypted->Add(name, temp); });
    return true;
  }
  if (!fZip) throw Exception(QStringLiteral("Unable to save file: invalid name \"") + name + u'"');
  // The zip gets the file by path, so the flush above must already have put the buffered bytes on
  // disk.
  fZip->AddFile(name, temp.fileName());
  fNames << name;
  return true;
}

void TPackageSink::addEncrypted(const QString& name, const std::function<void()>& add) {
  // The writer takes any name; a second member of one name is refused as the zip in memory does.
  if (fNames.contains(name))
    throw EZipError(QStringLiteral("The zip archive already has a member \"%1\"").arg(name));
  // Recorded after the call, so an add that throws leaves no name in the list.
  add();
  fNames << name;
}

// A folder needs nothing here, as each of its files was committed when it was added.
QByteArray TPackageSink::Commit() {
  if (fEncrypted) fEncrypted->Close();
  return fZip ? fZip->Commit() : QByteArray();
}

// A refusal does not end the loop, so layer lines after it still join layerIds. Without an ask
// callback a "UL-mark" line counts as refused.
bool ApplyContourMessage(const QString& message,
                         QStringList& layerIds,
                         const std::function<bool(const QString& question)>& ask) {
  bool go = true;
  for (const QString& raw : message.split(QLatin1Char('\n'))) {
    const QString line = QString(raw).remove(QLatin1Char('\r'));
    if (line.contains(QStringLiteral("UL-mark"), Qt::CaseInsensitive)) {
      go = ask && ask(line + QStringLiteral("Do you wish to continue?"));
    } else if (isWholeNumber(line)) {
      // Rewriting the number drops blanks and leading zeros, so "260" and " 0260" are one layer
      // and are listed once.
      const QString id = QString::number(line.trimmed().toLongLong());
      if (!layerIds.contains(id)) layerIds << id;
    }
  }
  return go;
}

void NameContourShapes(TQelStepContainer& panel) {
  nameShapesOf(panel);
  for (qsizetype e = 0; e < panel.Embeddeds().Count(); ++e) nameShapesOf(*panel.Embeddeds().GetItem(e));
}

QStringList OdbDrillSpanLines(const QList<TOdbRow>& rows) {
  // Holds the order of first appearance, which the hash does not keep. Drill rows with spans 2, 1,
  // 2 and layers a, b, c give "2=a,c" and then "1=b".
  QList<int32_t> spans;
  QHash<int32_t, QStringList> layers;
  for (const TOdbRow& r : rows) {
    if (r.Layer <= 0 || !TQelLayerID(r.Layer).IsDrill()) continue;
    if (!layers.contains(r.Span)) spans << r.Span;
    layers[r.Span] << QString::number(r.Layer);
  }
  QStringList lines;
  for (int32_t span : spans) lines << QString::number(span) + QLatin1Char('=') + layers[span].join(QLatin1Char(','));
  return lines;
}

QString OdbDrillDepths(const QList<TOdbRow>& rows) {
  QStringList spans;
  for (const TOdbRow& r : rows)
    if (r.Layer > 0 && TQelLayerID(r.Layer).IsDrill()) spans << QString::number(r.Span);
  return spans.join(QLatin1Char(','));
}

QString DocumentationMemberName(int32_t layer, const QString& fileName) {
  const QFileInfo info(fileName);
  const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  switch (layer) {
    case 144: return QStringLiteral("AssyInstructions") + ext;
    case 145: return QStringLiteral("AssyDrawing") + ext;
    case 146: return QStringLiteral("AssyDrawingBot") + ext;
    case 147: return QStringLiteral("AssyPartList") + ext;
    // The two placement lists are named .txt whatever extension the linked file has.
    case 148: return QStringLiteral("AssyPnP.txt");
    case 149: return QStringLiteral("AssyPnPBot.txt");
    case 150:
    case 151: return {};
    default: return SafeFileName(info.fileName());
  }
}

const QStringList& PackageFixedNames() {
  static const QStringList names{QStringLiteral("fresedim.txt"),        QStringLiteral("BoardSpecs.txt"),
                                 QStringLiteral("PublishInfo.txt"),     QStringLiteral("StackupDrawing.pdf"),
                                 QStringLiteral("TarnisOrderInfo.txt"), QStringLiteral("TarnisRemarks.txt"),
                                 QStringLiteral("MessageToCAM.txt")};
  return names;
}

// Only the last extension is split off: with "a.b.txt" taken the result is "a.b_2.txt". The caller
// must add the result to taken before asking for the next name.
QString FreeMemberName(const QString& name, const QStringList& taken) {
  const QFileInfo info(name);
  const QString stem = info.completeBaseName();
  const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  QString free = name;
  for (int n = 2; taken.contains(free, Qt::CaseInsensitive); ++n) free = stem + QStringLiteral("_%1").arg(n) + ext;
  return free;
}

QString OriginalMemberName(const QString& baseName, const QString& suffix, const QString& fileName, bool odb) {
  if (odb || suffix == QStringLiteral("-zz.gbr") || baseName == QStringLiteral("importhelp"))
    return SafeFileName(QFileInfo(fileName).fileName());
  return baseName + suffix;
}

// Successive drill files get "766", "766.1", "766.2", provided the caller adds each key to used.
QString MappedFilterKey(int32_t layer, bool drill, const QStringList& used) {
  const QString base = drill ? QStringLiteral("766") : QString::number(layer);
  QString key = base;
  for (int n = 1; used.contains(key); ++n) key = base + QLatin1Char('.') + QString::number(n);
  return key;
}

QString MappedFilterValue(const QString& fileName, const QString& commonName) {
  QString value = fileName;
  if (!commonName.isEmpty()) {
    const qsizetype at = value.indexOf(commonName, 0, Qt::CaseSensitive);
    // The test matters because QString::remove counts a negative position from the end, so -1
    // would cut the last character.
    if (at >= 0) value.remove(at, commonName.size());
  }
  return value.trimmed().toUpper();
}

PanelTitleBlock StackupTitleBlock(const QString& name,
                                  int32_t styleId,
                                  const QString& styleName,
                                  const QString& appTitle,
                                  const QString& userName,
                                  const QDate& today) {
  PanelTitleBlock t;
  t.Owner = QStringLiteral("Tarnis");
  t.CreatedBy =
      !userName.trimmed().isEmpty()
          ? userName.trimmed()
          : QString(appTitle).remove(QStringLiteral("Import"), Qt::CaseInsensitive).trimmed();
  // Drops the first six characters of the style name; a shorter name leaves the style line empty.
  const QString style = styleName.mid(6).trimmed();
  if (isWholeNumber(name) && !name.trimmed().isEmpty()) {
    t.Title = name + QStringLiteral("\r\n") + name + QStringLiteral("\r\n") + style;
    t.DrawingNr = QString::number(styleId) + QLatin1Char('-') + name;
  } else {
    t.Title = name + QStringLiteral("\r\n") + style;
    // Only a name that is no whole number is cut: style 3 with "Controller board" gives
    // "3-Controller".
    t.DrawingNr = QString::number(styleId) + QLatin1Char('-') + name.left(10);
  }
  t.DocType = QStringLiteral("Stackup drawing");
  t.Date = DateToStr(today, userFormat());
  t.Sheet = QStringLiteral("1/1");
  return t;
}

QStringList MessageToCamLines(const QString& editor,
                              const QStringList& oldPackage,
                              const QString& remarks,
                              const QString& reopened) {
  QStringList lines;
  // Only trailing line ends go, blank lines inside a text stay: "a\r\n\r\nb\r\n" adds "a", "" and
  // "b". A text of nothing but line ends adds nothing.
  const auto add = [&lines](QString text) {
    while (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);  // a remark's own line end
    if (!text.isEmpty()) lines << text.split(QStringLiteral("\r\n"));
  };
  add(editor);
  for (const QString& l : oldPackage) add(l);
  add(remarks);
  add(reopened);
  return lines;
}

// The word counts anywhere and in any case, and such a description is returned untouched. An empty
// one becomes "Prototype", the trim removing the trailing blank.
QString PrototypeDescription(const QString& description) {
  if (description.contains(QStringLiteral("Prototype"), Qt::CaseInsensitive)) return description;
  return (QStringLiteral("Prototype ") + description).trimmed();
}

QString SettleCopiedText(const QString& current,
                         const QString& copied,
                         const QString& question,
                         const std::function<bool(const QString&)>& ask) {
  // A name the user already typed is not lost to an empty or refused copy.
  if (current.isEmpty() || copied.isEmpty()) return current;
  // The question is put only when both texts are set; without an ask callback the current text
  // stays.
  return ask && ask(question) ? copied : current;
}

void ForgetPublishedIdentity(TtrnProduct& copy) {
  // A new product supplies the reset values, so they follow the class's own defaults.
  const TtrnProduct fresh;
  copy.SetProdID(fresh.ProdID());
  copy.SetProdNr(fresh.ProdNr());
  copy.SetBasedOn(fresh.BasedOn());
  copy.SetBrdsOnPanel(fresh.BrdsOnPanel());
  copy.SetProdsOnPanel(fresh.ProdsOnPanel());
}

// On return either Product or Error is set, not both. Only Exception is caught here; anything else
// passes to the caller.
TCircuitDataImport ReadCircuitDataProduct(const QString& file) {
  TCircuitDataImport result;
  const QString shown = QFileInfo(file).fileName();
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    result.Error = QStringLiteral("could not read ") + shown + QStringLiteral(": ") + in.errorString();
    return result;
  }
  try {
    TCircuitData cd = TCircuitData::Create(in);
    result.Product = cd.GetProduct();
    // Taken over before the product is checked, so the messages also reach the caller when the
    // package yields no product.
    result.Messages = cd.Msgs;
    if (!result.Product) result.Error = QStringLiteral("could not read ") + shown + QStringLiteral(": no product");
  } catch (const Exception& e) {
    result.Product.reset();
    result.Error = QStringLiteral("could not read ") + shown + QStringLiteral(": ") + e.Message();
  }
  return result;
}
