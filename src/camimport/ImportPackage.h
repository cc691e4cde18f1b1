#pragma once

// The publish package of the import without windows: where its members go (a zip in memory or
// loose files in a folder), the rules that name and order them, and the small rules of the
// specification commands ("Import board product specs", "Import CircuitData specs", "Make
// prototype"). The window gathers the facts and writes; the tests drive these directly.

#include "exchange/CircuitData.h"
#include "panel/PanelDrawingHooks.h"
#include "platform/Archive.h"
#include "platform/ZipArchive.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;
class TQelStepContainer;
class TtrnProduct;

// A text member: CR LF lines in the system's code page, without a byte-order mark.
QByteArray PackageText(const QStringList& lines);

// Where the members of a package go. Without a folder they are zipped in memory (no password:
// the work file seals its members itself); with one each member becomes a file of that folder.
// A member name is a single safe file name, so nothing is written outside the folder.
class TPackageSink {
public:
  explicit TPackageSink(const QString& folder = {});
  // Zipped into the file at path as they come (what it held is replaced), so a package that is
  // uploaded is never held in memory; Commit completes the file.
  static TPackageSink ZipFile(const QString& path);
  // Encrypted with the passphrase into out as they come (the work file): a member written is
  // read back from its temporary file in pieces, so no member is held whole. Commit completes
  // the archive.
  static TPackageSink EncryptedZip(QIODevice& out, const QString& passphrase);
  bool FolderMode() const { return !fFolder.isEmpty(); }
  // Raises an Exception naming the file when the folder file cannot be written, and when the
  // name is refused (empty once made safe).
  void Add(const QString& name, const QByteArray& bytes);
  // A member write() makes on a device: the folder's file itself, or a temporary file the zip
  // deflates from disk at once, so a layer of hundreds of megabytes is never held whole in memory
  // nor waits there for the others. A write that returns false or writes nothing leaves the member
  // out (an existing folder file stays as it was); returns whether it was added. Raises as Add
  // does, and when the device cannot be written.
  bool AddWritten(const QString& name, const std::function<bool(QIODevice& device)>& write);
  // The names written so far, in order.
  const QStringList& Names() const { return fNames; }
  // The zip's bytes; empty in folder mode and for a zip file or device.
  QByteArray Commit();

private:
  void addEncrypted(const QString& name, const std::function<void()>& add);

  QString fFolder;
  std::unique_ptr<ZipArchive> fZip;
  std::unique_ptr<TraditionalEncryptedZipWriter> fEncrypted;
  QStringList fNames;
};

// The contour export's message, line by line: a line naming a "UL-mark" is asked as a question
// (the last answer decides), a line that is a whole number is a depth-routing layer the export
// made and joins the export list. Returns whether the package goes on.
bool ApplyContourMessage(const QString& message,
                         QStringList& layerIds,
                         const std::function<bool(const QString& question)>& ask);

// Before a panel is flattened for the package, the shapes of its contour (256) and outline (260)
// layers, and of its embedded steps', whose names are no whole numbers are named 90 + their
// index: the flattening keeps those names as the route tools' D-codes.
void NameContourShapes(TQelStepContainer& panel);

// One row of the ODB++ layer tree as the package reads it: the matrix layer's name, the linked
// layer (0 none) and its name, and the drill span of a drill layer.
struct TOdbRow {
  QString Name;
  int32_t Layer = 0;
  QString LayerName;
  int32_t Span = 0;
};
// "span=id,id" per drill span of the rows whose layer is a drill layer, in tree order.
QStringList OdbDrillSpanLines(const QList<TOdbRow>& rows);
// The spans of those rows, comma-separated, repeats included.
QString OdbDrillDepths(const QList<TOdbRow>& rows);

// The package member of a file linked to a documentation layer: the layer's fixed name with the
// file's extension, the file's own (safe) name for other documentation layers; "" when the layer
// is not packaged (150, 151).
QString DocumentationMemberName(int32_t layer, const QString& fileName);

// The package's own member names, which a customer's file of the same name must not take.
const QStringList& PackageFixedNames();
// name, or when it is taken (case-insensitive) name with "_2", "_3" ... before its extension.
QString FreeMemberName(const QString& name, const QStringList& taken);

// The member name of an imported file in the package of originals: base name + the layer's
// suffix, or the file's own name for "-zz.gbr", the assistance request ("importhelp") and ODB++.
QString OriginalMemberName(const QString& baseName,
                           const QString& suffix,
                           const QString& fileName,
                           bool odb);

// The "Filter (as actually mapped)" key of a linked file: 766 for every drill layer, else the
// layer; ".1", ".2" ... until it is free among the keys already used.
QString MappedFilterKey(int32_t layer, bool drill, const QStringList& used);
// Its value: the file name less the first (case-sensitive) occurrence of the common name,
// trimmed and in upper case.
QString MappedFilterValue(const QString& fileName, const QString& commonName);

// The title block of the stack-up drawing for the product name N, created by the publishing user
// (by the program, less "Import", when no user is logged in).
PanelTitleBlock StackupTitleBlock(const QString& name,
                                  int32_t styleId,
                                  const QString& styleName,
                                  const QString& appTitle,
                                  const QString& userName,
                                  const QDate& today);

// The lines of "MessageToCAM.txt": the editor's message, the old order package's texts, the
// message to the fabricator and a reopened work file's message, the empty ones left out.
QStringList MessageToCamLines(const QString& editor,
                              const QStringList& oldPackage,
                              const QString& remarks,
                              const QString& reopened);

// "Make prototype": the description with "Prototype " in front, once.
QString PrototypeDescription(const QString& description);

// "Import board product specs": a copied product's name, article or description. The current
// value stays unless both are set and the user takes the copy's (ask answers the question).
QString SettleCopiedText(const QString& current,
                         const QString& copied,
                         const QString& question,
                         const std::function<bool(const QString&)>& ask);
// The copy no longer names the product it came from nor its panel counts.
void ForgetPublishedIdentity(TtrnProduct& copy);

// "Import CircuitData specs": the file's package turned into a product. On a reader error the
// product is null and error reads "could not read <file>: <reason>".
struct TCircuitDataImport {
  std::unique_ptr<TtrnProduct> Product;
  QStringList Messages;  // the package's own, shown once by the caller
  QString Error;
};
TCircuitDataImport ReadCircuitDataProduct(const QString& file);
